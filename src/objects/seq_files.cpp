// Files of "seq" and "follow": reading and writing standard MIDI files and
// text sequences ("time byte byte ...;" per event), the "print" listing and
// the byte "dump". Reading builds the new event list outside the object's
// lock and swaps it in under it; the old list is freed after.
#include "objects/seq_private.h"
#include "objects/seq_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "files/path_files_min.h"
#include "kernel/builtin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Picks the path of each read or write by file type: MIDI files go through the event list's own
// "read" and "write" methods, text through a binbuf whose atoms become events or come from them.
// seq_read and seq_write move themselves to the main thread, then take a name from the message or
// from a dialog. The lock is held for the whole walk over the events when writing or printing, but
// only for the pointer exchange when reading. seq_dump shows a file from disk, not the object's
// events.
constexpr kiv_uint32 kTypeMidi = KIV_FOURCC('M', 'i', 'd', 'i');
constexpr kiv_uint32 kTypeText = KIV_TYPE_TEXT;
// Limits both the events seq_print lists and the bytes print_sysex shows of one event.
constexpr int kPrintEvents = 16;

kiv_symbol *sym_read()
{
    static kiv_symbol *s = gensym("read");
    return s;
}

kiv_symbol *sym_write()
{
    static kiv_symbol *s = gensym("write");
    return s;
}

void *as_ptr(kiv_atom_long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// Puts a new event list in place of the object's and frees the old one.
void swap_in(t_seq *x, kiv_object *fresh)
{
    kiv_object *old;
    {
        seq_locked l(x);
        old = x->events;
        x->events = fresh;
    }
    if (old)
        freeobject(old);
}

bool read_midi(t_seq *x, const char *name, short path)
{
    kiv_object *fresh = seq_new_eventlist();
    // Zero from the list's "read" means success. After any other result the new list is dropped
    // and the object keeps its present events.
    if (fresh && intptr_t(object_method(fresh, sym_read(), const_cast<char *>(name), as_ptr(path))) == 0) {
        swap_in(x, fresh);
        return true;
    }
    if (fresh)
        freeobject(fresh);
    object_error(x, "%s: can't open", name);
    return false;
}

// The messages of a text sequence into the list, in order, until the first
// that does not begin with a time; false after a malformed message (the
// events before it stay).
bool text_to_events(t_seq *x, kiv_binbuf *b, kiv_object *events)
{
    kiv_atom_long ti = 0, vo = 0;
    kiv_atom a;
    for (;;) {
        // ti and vo hold the place in the binbuf between calls. Given "0 144 60 100; 500 128 60
        // 0;", this line reads the times 0 and 500, and the inner loop adds three bytes for each.
        if (binbuf_getatom(b, &ti, &vo, &a) != 0 || a.type != KIV_A_LONG)
            return true;
        const double time = double(a.w.l);
        for (;;) {
            const bool end = binbuf_getatom(b, &ti, &vo, &a) != 0;
            if (!end && a.type == KIV_A_LONG) {
                seq_addbyte(events, time, a.w.l);
                continue;
            }
            // Only a semicolon closes an event properly. The end of the text or a float inside it
            // counts as malformed, so a last event without its semicolon gives false although its
            // bytes were added.
            if (!end && a.type == KIV_A_SEMI)
                break;
            object_error(x, "bad MIDI file (truncated)");
            return false;
        }
    }
}

bool read_text(t_seq *x, const char *name, short path)
{
    kiv_binbuf *b = binbuf_new();
    if (!b || binbuf_read(b, name, path, 0) != 0) {
        if (b)
            freeobject(b);
        object_error(x, "%s: read failed", name);
        return false;
    }
    kiv_object *fresh = seq_new_eventlist();
    object_post(x, "reading %s", name);
    // Unlike in read_midi, a malformed file still replaces the events, with what was read up to
    // the fault; only the result tells the caller.
    const bool whole = text_to_events(x, b, fresh);
    freeobject(b);
    swap_in(x, fresh);
    return whole;
}

bool has_text_extension(const char *name)
{
    // Only the last extension counts, in the four spellings listed: "a.mid.txt" is text, "a.Txt"
    // is not and is written as MIDI.
    const char *dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    for (const char *e : {".txt", ".text", ".TXT", ".TEXT"})
        if (std::strcmp(dot, e) == 0)
            return true;
    return false;
}

bool ends_with(const char *s, const char *tail)
{
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

bool is_nonzero_number(const kiv_atom &a)
{
    return (a.type == KIV_A_LONG && a.w.l != 0) || (a.type == KIV_A_FLOAT && a.w.f != 0);
}

void write_midi(t_seq *x, const char *given, short path, kiv_atom_long layout)
{
    char name[KIV_PATH_MAX];
    // The limit leaves four bytes free for the ".mid" that strcat may add.
    if (!path_copyname_min(name, sizeof name - 4, given)) {
        object_error(x, "%s: can't create", given);
        return;
    }
    if (!ends_with(name, ".mid"))
        std::strcat(name, ".mid");
    intptr_t r;
    {
        seq_locked l(x);
        // The lock stays held during the write so that swap_in cannot take the list away and free
        // it. A missing list counts as a failure.
        r = x->events ? intptr_t(object_method(x->events, sym_write(), name, as_ptr(path), as_ptr(layout))) : -1;
    }
    if (r != 0)
        object_error(x, "%s: can't create", name);
}

void write_text(t_seq *x, const char *name, short path)
{
    object_post(x, "writing: %s", name);
    kiv_binbuf *b = binbuf_new();
    if (!b)
        return;
    {
        seq_locked l(x);
        const kiv_atom_long n = seq_numevents(x);
        std::vector<kiv_atom> msg;
        kiv_midievent ev;
        for (kiv_atom_long i = 0; i < n; i++) {
            // Empty events and those that begin with 0xFF, the mark of a meta event, are left out
            // of the text form.
            if (!seq_getevent(x, i, &ev) || ev.size <= 0 || !ev.data || ev.data[0] == 0xFF)
                continue;
            // Two more atoms hold the time and the semicolon: 144 60 100 at 500.7 becomes the five
            // atoms 500, 144, 60, 100 and ";". text_to_events needs that semicolon to close the
            // event.
            msg.resize(size_t(ev.size) + 2);
            atom_setlong(&msg[0], flow_trunc(ev.time));
            for (kiv_int32 k = 0; k < ev.size; k++)
                atom_setlong(&msg[size_t(k) + 1], ev.data[k]);
            msg.back().type = KIV_A_SEMI;
            msg.back().w.l = 0;
            binbuf_append(b, nullptr, kiv_atom_long(msg.size()), msg.data());
        }
    }
    binbuf_write(b, name, path, 0);
    freeobject(b);
}

void deferred_read(void *ob, kiv_symbol *s, short ac, kiv_atom *av)
{
    seq_read(static_cast<t_seq *>(ob), s, ac, av);
}

void deferred_write(void *ob, kiv_symbol *s, short ac, kiv_atom *av)
{
    seq_write(static_cast<t_seq *>(ob), s, ac, av);
}

// True on the main thread; elsewhere the call is posted there (they may show
// dialogs) and false.
bool on_main_thread(t_seq *x, kiv_deferfn again, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (systhread_ismainthread())
        return true;
    // The deferred call carries its count as a short, so ac is clamped first; a plain cast of
    // 40000 would give -25536.
    defer_low(x, again, s, short(ac < 0 ? 0 : ac > 32767 ? 32767 : ac), av);
    return false;
}

// A line of a system-exclusive event: true when it holds its F7.
bool print_sysex(t_seq *x, long t, const unsigned char *data, kiv_int32 size)
{
    object_post(x, "(%ld) -> sysex start", t);
    std::string text;
    char num[8];
    bool found = false;
    kiv_int32 i = 1;
    for (int taken = 0; i < size && taken < kPrintEvents; taken++) {
        std::snprintf(num, sizeof num, "%d ", int(data[i]));
        text += num;
        if (data[i++] == 0xF7) {
            found = true;
            break;
        }
    }
    // For a 20-byte event ending in F7, bytes 1 to 16 were printed and i is 17; the search of the
    // last three bytes finds the F7, and the line ends in "... 247".
    if (!found && i < size) {
        text += "... ";
        if (std::memchr(data + i, 0xF7, size_t(size - i))) {
            found = true;
            text += "247";
        }
    }
    object_post(x, " -> %s", text.c_str());
    return found;
}

} // namespace

// ---- file types ----

void seq_fileformats_init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kiv_symbol *kind = gensym("midifile");
        fileformat_define(".mid", kTypeMidi, 0, kind, nullptr);
        fileformat_define(".midi", kTypeMidi, 0, kind, nullptr);
        // "MThd" opens a standard MIDI file, so the type can be told from the content and not only
        // from the extension.
        fileformat_installsniffer(kTypeMidi, nullptr, 4, "MThd");
        filekind_define(kind, kTypeMidi);
    });
}

// ---- reading ----

seq_readresult seq_locate_and_read(t_seq *x, const char *given)
{
    char name[KIV_PATH_MAX];
    if (!given || !path_copyname_min(name, sizeof name, given))
        return seq_readresult::notfound;
    path_name_fixencoding(name);
    const kiv_uint32 types[2] = {kTypeMidi, kTypeText};
    short path = 0;
    kiv_uint32 type = 0;
    // The lookup finds the path, and the sniff then settles the type of the located file. A type
    // other than the two handled below also ends as notfound.
    if (locatefile_extended(name, &path, &type, types, 2) != 0 || fileformat_sniffname(name, path, &type) != 0)
        return seq_readresult::notfound;
    bool ok;
    if (type == kTypeMidi)
        ok = read_midi(x, name, path);
    else if (type == kTypeText)
        ok = read_text(x, name, path);
    else
        return seq_readresult::notfound;
    return ok ? seq_readresult::ok : seq_readresult::failed;
}

void seq_read(t_seq *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!on_main_thread(x, deferred_read, s, ac, av))
        return;
    if (ac > 0 && av && av[0].type == KIV_A_SYM && av[0].w.s) {
        if (seq_locate_and_read(x, av[0].w.s->name) == seq_readresult::notfound)
            object_error(x, "could not locate %s", av[0].w.s->name);
        return;
    }
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    kiv_uint32 type = 0;
    const kiv_uint32 types[2] = {kTypeMidi, kTypeText};
    if (open_dialog(name, &path, &type, types, 2) != 0)
        return;
    // Any type but MIDI is read as text here, without the sniff that seq_locate_and_read makes.
    if (type == kTypeMidi)
        read_midi(x, name, path);
    else
        read_text(x, name, path);
}

// ---- writing ----

void seq_write(t_seq *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!on_main_thread(x, deferred_write, s, ac, av))
        return;
    if (ac > 0 && av && av[0].type == KIV_A_SYM && av[0].w.s) {
        const char *name = av[0].w.s->name;
        // The extension picks the format. For MIDI, a nonzero number after the name sets layout to
        // 1, as in "write song 1", which creates song.mid.
        if (has_text_extension(name))
            write_text(x, name, 0);
        else
            write_midi(x, name, 0, ac > 1 && is_nonzero_number(av[1]) ? 1 : 0);
        return;
    }
    char name[KIV_PATH_MAX];
    if (!path_copyname_min(name, sizeof name, x->filename ? x->filename->name : "Untitled.mid"))
        path_copyname_min(name, sizeof name, "Untitled.mid");
    short path = 0;
    kiv_uint32 type = kTypeMidi;
    const kiv_uint32 types[2] = {kTypeMidi, kTypeText};
    if (saveasdialog_extended(name, &path, &type, types, 2) != 0)
        return;
    // With no name in the message, the layout flag is the first atom instead of the second.
    if (type == kTypeText)
        write_text(x, name, path);
    else
        write_midi(x, name, path, ac > 0 && av && is_nonzero_number(av[0]) ? 1 : 0);
}

// ---- listing ----

void seq_print(t_seq *x)
{
    // Held through the listing, since ev.data may point into the list that swap_in would free.
    seq_locked l(x);
    const kiv_atom_long n = seq_numevents(x);
    if (n <= 0) {
        object_post(x, "no sequence");
        return;
    }
    object_post(x, "midiseq:");
    bool sysex_open = false; // the last system-exclusive line ended without F7
    kiv_midievent ev;
    for (kiv_atom_long i = 0; i < n && i < kPrintEvents; i++) {
        if (!seq_getevent(x, i, &ev))
            break;
        const long t = long(flow_trunc(ev.time));
        if (ev.size <= 0 || !ev.data) {
            object_post(x, "(%ld)-> empty", t);
            continue;
        }
        const unsigned char status = ev.data[0];
        // An F7 event continues a system-exclusive one only while the last such line lacked its
        // F7; otherwise it is reported as erroneous. Other events in between leave the flag as it
        // is.
        if (status == 0xF0 || (status == 0xF7 && sysex_open))
            sysex_open = !print_sysex(x, t, ev.data, ev.size);
        else if (status == 0xF7)
            object_post(x, "(%ld) -> erroneous sysex end marker", t);
        else if (status == 0xFF)
            object_post(x, "(%ld) -> meta event", t);
        else if (ev.size == 3)
            object_post(x, "(%ld) %d %d %d", t, int(ev.data[0]), int(ev.data[1]), int(ev.data[2]));
        else if (ev.size == 2)
            object_post(x, "(%ld) %d %d", t, int(ev.data[0]), int(ev.data[1]));
        else
            object_post(x, "(%ld) -> unknown event %02x", t, unsigned(status));
    }
    if (n > kPrintEvents)
        object_post(x, "...");
}

bool seq_dump_text(const char *name, short path, std::vector<char> &text)
{
    kiv_filehandle fh = nullptr;
    if (!name || path_opensysfile(name, path, &fh, KIV_READ_PERM) != 0 || !fh)
        return false;
    kiv_handle h = nullptr;
    const kiv_err err = sysfile_readtohandle(fh, &h);
    // Closed before the result is tested, so a failed read does not leave the file open.
    sysfile_close(fh);
    if (err || !h)
        return false;
    const kiv_atom_long n = sysmem_handlesize(h);
    text.clear();
    text.reserve(size_t(n) * 4 + 1);
    char num[8];
    for (kiv_atom_long i = 0; i < n; i++) {
        // The cast keeps bytes from 128 up positive where char is signed, so 0xFF prints as 255
        // and not -1.
        const int len = std::snprintf(num, sizeof num, "%d ", int(static_cast<unsigned char>(h->data[i])));
        text.insert(text.end(), num, num + len);
        if (i % 8 == 7)
            text.push_back('\n');
    }
    // seq_dump passes text.data() on without a length, so the text must end in a null.
    text.push_back('\0');
    sysmem_freehandle(h);
    return true;
}

void seq_dump(t_seq *x)
{
    char name[KIV_PATH_MAX] = "";
    if (x->filename)
        path_copyname_min(name, sizeof name, x->filename->name);
    short path = 0;
    kiv_uint32 type = 0;
    const kiv_uint32 types[1] = {kTypeMidi};
    if (open_dialog(name, &path, &type, types, 1) != 0)
        return;
    std::vector<char> text;
    if (!seq_dump_text(name, path, text)) {
        object_error(x, "%s: can't open", x->filename ? x->filename->name : name);
        return;
    }
    seq_dump_window_pending(text.data(), "utf-8");
}

// A patcher's life around its document: notifications of its views (from any
// thread), new untitled patchers, the enclosing patchers, saving, and the
// "appversion" record.
//
// Calls from other threads are handed to the main thread by patcher id and
// box id, never by pointer: the patcher or the box may be freed before the
// call runs, and then the call is dropped.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/hooks.h"
#include "patcher/patcher_seams.h"
#include "patcher/templates/templates.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr kiv_uint32 kTypeDevice = 0x616B7664;   // 'akvd'
constexpr kiv_uint32 kTypeSnapshot = 0x6B536E70; // 'kSnp'
constexpr kiv_uint32 kTypeJSON = 0x4A534F4E;     // 'JSON'

// The next number to hand out, shared by jpatcher_new_untitled, which takes it, and
// jpatcher_untitled_seen, which can only raise it.
std::atomic<kiv_int32> g_untitled{1};

using MainFn = void (*)(kiv_patcher *p, kiv_symbol *msg, void *box);

// The deferred call: [function, patcher id, box id or empty], selector msg.
void run_byid(void *, kiv_symbol *msg, short ac, kiv_atom *av)
{
    if (ac != 3)
        return;
    // The function pointer travels as the pointer of an object atom; this undoes the cast made in
    // patcher_defer_byid, and the two must stay in step.
    auto fn = reinterpret_cast<MainFn>(reinterpret_cast<void *>(av[0].w.o));
    kiv_patcher *p = patcher_cast(patcher_fromid(atom_getsym(av + 1)));
    if (!p || !fn)
        return;
    void *box = nullptr;
    kiv_symbol *boxid = atom_getsym(av + 2);
    // An empty id means the call was made without a box, and fn then gets null. An id that no
    // longer finds its box drops the call instead, so fn never mistakes a vanished box for no box.
    if (boxid && boxid->name[0]) {
        box = jpatcher_getboxbyid(p, boxid);
        if (!box)
            return;
    }
    fn(p, msg, box);
}

void send_views(kiv_patcher *p, kiv_symbol *msg)
{
    patcher_tellviews(p, psyms().patchernotify, msg, p);
}

void views_main(kiv_patcher *p, kiv_symbol *msg, void *)
{
    send_views(p, msg);
}

// Tells the patcher's own views first. A title change is then passed on to the patcher that holds
// this one as a tab, as "tabschanged", which is not passed further up.
void patchernotify_main(kiv_patcher *p, kiv_symbol *msg, void *)
{
    send_views(p, msg);
    if (msg == psyms().title && p->tabowner)
        if (kiv_patcher *owner = patcher_cast(p->tabowner))
            jpatcher_patchernotify(owner, psyms().tabschanged);
}

// The program's version word: bits 8-11 major, 4-7 minor, 0-3 revision.
kiv_atom_long version_part(int shift)
{
    // For a version word of 0x0862, shifts of 8, 4 and 0 give 8, 6 and 2.
    return (kiv_atom_long(kivversion()) >> shift) & 0xF;
}

// Upper-cases the ASCII letters of a four-character code and keeps the byte order: 'json'
// (0x6A736F6E) becomes 'JSON' (0x4A534F4E). Digits, spaces and other bytes pass through.
kiv_uint32 upper(kiv_uint32 t)
{
    kiv_uint32 r = 0;
    for (int i = 3; i >= 0; i--) {
        unsigned char c = (t >> (8 * i)) & 0xFF;
        if (c >= 'a' && c <= 'z')
            c = c - 'a' + 'A';
        r = (r << 8) | c;
    }
    return r;
}

// "makeakvd" to the application object after a device was written.
void announce_device(kiv_patcher *p, const char *filename, short path)
{
    void *app = gensym("kiv")->thing;
    if (!app || object_isnogood(app))
        return;
    // "audio" also stands for a patcher without a live project and for a project type other than
    // the two tested below.
    const char *kind = "audio";
    void *project = p->project && !object_isnogood(p->project) ? p->project : nullptr;
    if (project) {
        auto code = kiv_uint32(reinterpret_cast<kiv_ptr_int>(object_method(project, gensym("getakvdtype"))));
        if (code == 0x69696969) // 'iiii'
            kind = "instrument";
        else if (code == 0x6D6D6D6D) // 'mmmm'
            kind = "midi";
    }
    // Kind, file name and path are always sent; the fourth atom goes along only when the project
    // has a non-empty text, so the count is 3 or 4.
    kiv_atom av[4];
    atom_setsym(&av[0], gensym(kind));
    atom_setsym(&av[1], gensym(filename));
    atom_setlong(&av[2], path);
    short ac = 3;
    if (project) {
        // an attribute: a message of that name would set it
        kiv_symbol *text = object_attr_getsym(project, gensym("browsertext"));
        if (text && text->name[0])
            atom_setsym(&av[ac++], text);
    }
    typedmess(app, gensym("makeakvd"), ac, av);
}

void send_linenotify(kiv_patcher *p, kiv_symbol *msg, void *line)
{
    static kiv_symbol *const s_linenotify = gensym("linenotify");
    patcher_tellviews(p, s_linenotify, msg, line);
}

// The deferred cord notification: [patcher id, cord, cord serial].
void linenotify_byid(void *, kiv_symbol *msg, short ac, kiv_atom *av)
{
    if (ac != 3)
        return;
    kiv_patcher *p = patcher_cast(patcher_fromid(atom_getsym(av)));
    void *line = atom_getobj(av + 1);
    // The serial is compared before the cord is used: the address alone could by now belong to
    // another object.
    if (p && object_islive(line, uint64_t(atom_getlong(av + 2))))
        send_linenotify(p, msg, line);
}

} // namespace

// On the main thread the views are told before this returns. From another thread the cord goes by
// pointer together with its serial, since it has no id to be looked up by here.
extern "C" KIV_EXPORT void jpatcher_sendlinenotify(void *x, void *line, kiv_symbol *msg)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !msg)
        return;
    if (systhread_ismainthread()) {
        send_linenotify(p, msg, line);
        return;
    }
    kiv_atom av[3];
    atom_setsym(&av[0], p->patcherid);
    atom_setobj(&av[1], line);
    atom_setlong(&av[2], kiv_atom_long(object_serial(line)));
    defer_low(nullptr, linenotify_byid, msg, 3, av);
}

// On the main thread fn runs at once, so its effects are there when this returns; from other
// threads it runs later through defer_low. Callers must not count on either timing unless they
// know their thread.
void patcher_defer_byid(kiv_patcher *p, void *box, kiv_symbol *msg, MainFn fn)
{
    if (systhread_ismainthread()) {
        fn(p, msg, box);
        return;
    }
    kiv_symbol *boxid = psyms().empty;
    if (box) {
        boxid = jbox_get_id(box);
        if (!boxid || !boxid->name[0])
            return; // a box without an id cannot be found again
    }
    kiv_atom av[3];
    atom_setobj(&av[0], reinterpret_cast<void *>(fn));
    atom_setsym(&av[1], p->patcherid);
    atom_setsym(&av[2], boxid);
    defer_low(nullptr, run_byid, msg, 3, av);
}

extern "C" KIV_EXPORT kiv_linklist *jpatcher_viewlist(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? p->views : nullptr;
}

extern "C" KIV_EXPORT void jpatcher_patchernotify(void *x, kiv_symbol *msg)
{
    if (kiv_patcher *p = patcher_cast(x); p && msg)
        patcher_defer_byid(p, nullptr, msg, patchernotify_main);
}

// Unlike jpatcher_patchernotify, this reaches the patcher's own views only: a title message sent
// this way does not tell the tab owner.
extern "C" KIV_EXPORT void jpatcher_notifyviews(void *x, kiv_symbol *msg)
{
    if (kiv_patcher *p = patcher_cast(x); p && msg)
        patcher_defer_byid(p, nullptr, msg, views_main);
}

extern "C" KIV_EXPORT void jpatcher_redrawsoon(void *x)
{
    jpatcher_patchernotify(x, psyms().redraw);
}

extern "C" KIV_EXPORT void jpatcher_setdirty(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    // Climbs from the patcher through its parents and stops after the first one with a path, the
    // one a file stands behind. A subpatcher two levels inside a saved patcher thus marks three
    // patchers. The depth limit ends the climb if the parents ever form a loop.
    for (int depth = 0; p && depth < 256; depth++) {
        jpatcher_notifyviews(p, psyms().dirty);
        if (p->path != 0)
            break;
        p = patcher_cast(jpatcher_findparentpatcher(p));
    }
}

extern "C" KIV_EXPORT void *jpatcher_findparentpatcher(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return nullptr;
    // The sources are asked in order and the first non-null answer wins: the box the patcher sits
    // in, then its associated object if that has a "parentpatcher" method, then the recorded
    // parent.
    if (p->box && !object_isnogood(p->box))
        if (void *bp = jbox_get_patcher(p->box))
            return bp;
    if (p->assoc && !object_isnogood(p->assoc))
        if (kiv_method m = zgetfn(p->assoc, gensym("parentpatcher")))
            if (void *pp = reinterpret_cast<void *(*)(void *)>(reinterpret_cast<void (*)(void)>(m))(p->assoc))
                return pp;
    // The recorded parent is a plain pointer that may outlive its object, so it counts only while
    // its serial still matches.
    return p->parent && object_islive(p->parent, p->parent_serial) ? p->parent : nullptr;
}

extern "C" KIV_EXPORT kiv_uint32 jpatcher_getfiletype(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return 0;
    kiv_uint32 t = p->filetype ? p->filetype : kTypeJSON;
    // These two codes contain lower-case letters and must come back unchanged, or the comparisons
    // with them in jpatcher_saveto would fail.
    return t == kTypeDevice || t == kTypeSnapshot ? t : upper(t);
}

void patcher_opendrawer_ifpreferred(kiv_patcher *p, const char *preference)
{
    void *view = jpatcher_get_firstview(p);
    kiv_symbol *open = gensym("opendrawerwithpatcherview");
    if (view && !object_isnogood(view) && preferences_getchar(gensym(preference)) && zgetfn(view, open))
        object_method(view, open, nullptr);
}

extern "C" KIV_EXPORT void *jpatcher_new_untitled(void)
{
    // When the template lookup yields a patcher, it is returned as it is: no number is used up and
    // none of the setup below runs.
    if (void *t = template_find(psyms().box))
        return t;
    void *x = object_new_typed_byname(psyms().nobox, psyms().jpatcher, 0, nullptr, 0);
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return nullptr;
    // fetch_add returns the value before the increment, so the first name is "Untitled1" and two
    // threads never get the same number.
    std::string name = "Untitled" + std::to_string(g_untitled.fetch_add(1));
    p->name = gensym(name.c_str());
    p->locked = 0;
    // no place of its own: its window takes the next cascade place
    p->rect[0] = p->rect[1] = p->defrect[0] = p->defrect[1] = 0;
    object_method(p, psyms().vis);
    patcher_opendrawer_ifpreferred(p, "newpatchershowsdrawer");
    for (const char *n : {"loadbang_start", "loadbang_parameter", "loadbang_pattr", "loadbang_internal",
                          "loadbang_loadbang", "loadbang_end", "aftersnapshotrestore"})
        object_notify(p, gensym(n), nullptr);
    return p;
}

extern "C" KIV_EXPORT void jpatcher_untitled_seen(const char *name)
{
    if (!name || std::strncmp(name, "Untitled", 8) != 0)
        return;
    char *end = nullptr;
    long n = std::strtol(name + 8, &end, 10);
    // Refuses a name without digits, with anything after them, or with a number whose successor
    // would not fit in 32 bits. "Untitled7" makes the next number at least 8; "Untitled7x" changes
    // nothing.
    if (end == name + 8 || *end || n < 1 || n >= 0x7FFFFFFF)
        return;
    kiv_int32 want = kiv_int32(n + 1), cur = g_untitled.load();
    // A failed exchange reloads cur, so the loop also ends when another thread has already raised
    // the counter far enough. The counter never goes down.
    while (cur < want && !g_untitled.compare_exchange_weak(cur, want)) {
    }
}

extern "C" KIV_EXPORT kiv_err jpatcher_appendappversion(kiv_dictionary *d)
{
    kiv_dictionary *v = dictionary_new();
    // The version dictionary is made before d is checked, so it has to be freed here when d is
    // null.
    if (!d || !v) {
        if (v)
            freeobject(v);
        return KIV_ERR_GENERIC;
    }
    const PatcherSyms &s = psyms();
    dictionary_appendlong(v, s.major, version_part(8));
    dictionary_appendlong(v, s.minor, version_part(4));
    dictionary_appendlong(v, s.revision, version_part(0));
    dictionary_appendsym(v, s.architecture, s.x64);
    dictionary_appendlong(v, s.modernui, 1);
    return dictionary_appenddictionary(d, s.appversion, v) == 0 ? 0 : KIV_ERR_GENERIC;
}

// The major version of the document being loaded, read from its "appversion" record, or from the
// document itself when it has no such record. With no document loading or no major entry found,
// the program's own version is the answer.
extern "C" KIV_EXPORT kiv_atom_long jpatcher_dictionary_version(void)
{
    kiv_dictionary *d = patcher_loadingdocument();
    if (!d)
        return version_part(8);
    void *v = nullptr;
    kiv_dictionary *where = d;
    if (dictionary_getdictionary(d, psyms().appversion, &v) == 0 && v)
        where = static_cast<kiv_dictionary *>(v);
    kiv_atom_long major = 0;
    return dictionary_getlong(where, psyms().major, &major) == 0 ? major : version_part(8);
}

extern "C" KIV_EXPORT kiv_err jpatcher_saveto(void *x, void *, const char *filename, short path)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !filename || !filename[0])
        return KIV_ERR_GENERIC;
    p->pendingsave = 0;
    // The saver gets the first chance. If it reports that it took the save, nothing below runs: no
    // file is written here, and the file name and dirty state are left alone. Any text it hands
    // back is freed unused.
    if (p->saver && !object_isnogood(p->saver)) {
        kiv_handle text = nullptr;
        char took = 0;
        object_method(p->saver, gensym("goandsave"), p, &text, &took);
        if (text)
            sysmem_freehandle(text);
        if (took)
            return 0;
    }
    kiv_symbol *target = gensym(filename);
    // Must be worked out before patcher_setfilename changes the name and path it compares with.
    // Symbols are unique per string, so comparing pointers compares names; a path of 0 never
    // counts as the same file.
    const bool samefile = target == p->filename && path != 0 && path == p->path;
    p->savingpath = path;
    const kiv_uint32 type = jpatcher_getfiletype(p);
    const bool device = type == kTypeDevice;
    kiv_handle devicetext = nullptr;
    void *frozen = nullptr;
    // Only a device with a "frozen" entry is built by its project. If the build fails or there is
    // no live project, the save ends here, before the target file is touched.
    if (device && object_obex_lookup(p, gensym("frozen"), &frozen) == 0 && frozen) {
        post("freezing device...");
        void *project = p->project && !object_isnogood(p->project) ? p->project : nullptr;
        kiv_err r = project ? kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(
                                  project, gensym("buildtohandle"), &devicetext, reinterpret_cast<void *>(1),
                                  nullptr)))
                            : KIV_ERR_GENERIC;
        // savingpath is set only while the type is read and the device built, so this exit must
        // clear it just as the normal way does.
        if (r) {
            p->savingpath = 0;
            if (devicetext)
                sysmem_freehandle(devicetext);
            return r;
        }
        post("freeze complete");
    }
    p->savingpath = 0;

    kiv_err err;
    if (devicetext) {
        err = file_write_replacing(filename, path, type, devicetext->data, size_t(sysmem_handlesize(devicetext)),
                                   -1, nullptr);
    } else {
        kiv_handle text = patcher_document_text(p);
        err = text ? patcher_writetext(text->data, filename, path, nullptr) : KIV_ERR_GENERIC;
        if (text)
            sysmem_freehandle(text);
    }
    if (devicetext)
        sysmem_freehandle(devicetext);
    // After a failed write the patcher keeps its old file name and dirty state, as both are
    // updated only further down.
    if (err) {
        error("jpatcher_saveto: error %d writing %s", int(err), filename);
        return err;
    }
    if (preferences_getchar(gensym("savesingletons")) && type != kTypeSnapshot && !kiv::kernel_hooks.context_project()) {
        char full[KIV_PATH_MAX];
        if (path_topotentialname(path, filename, full, 0) == 0)
            path_addfiletocache(full);
    }
    if (device)
        announce_device(p, filename, path);

    p->changedsincefreeze = 0;
    kiv_patcher *parent = patcher_cast(jpatcher_findparentpatcher(p));
    // An embedded patcher written to some other file is only a copy, so it keeps its name and
    // dirty state. They are updated when it has no parent, is an edited abstraction, or was
    // written to its own file.
    const bool embedded = parent && !p->editedabstraction;
    if (!(embedded && !samefile)) {
        patcher_setfilename(p, target, path);
        patcher_setdirtystate(p, false);
    }
    p->sourcefile = nullptr;
    if (void *project = p->embeddedproject;
        project && object_islive(project, p->embeddedproject_serial)) {
        // The project gets its new path before the message, so that its handler already finds the
        // new value.
        object_attr_setlong(project, gensym("pluginvol"), path);
        object_method(project, gensym("parentpatcher_changed"));
    }
    return 0;
}

// The MIDI port system: the sysmidi object bound to "#SM", its driver and
// port lists, the port lookups and the notices to MIDI objects.
//
// Invariants:
// - Each list is a kernel linklist with its own lock; a port record stays in
//   its list from sysmidi_createport until sysmidi_deletemarked takes it out.
// - A record is freed by the last release of its references: the list holds
//   one, and every packet being delivered holds one, so a port deleted while
//   packets for it are queued or being distributed is never read after free.
// - Notices go to every live object that registered with sysmidi_watch (the
//   MIDI port objects), whether or not its patcher is shown.
#include "objects/midi/midi_object.h"
#include "objects/midi/midi_private.h"
#include "objects/midi/sched_midi.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <new>
#include <vector>

namespace {

kiv_class *g_class = nullptr;
// Published with release order at the end of sysmidi_make and read with acquire order in
// sysmidi_current, so a thread that sees the pointer also sees the finished lists and queue.
std::atomic<kiv_sysmidi *> g_sysmidi{nullptr};
// Ids start at 1 because the MIDI objects' constructor takes id 0 as "no particular port".
std::atomic<kiv_int32> g_nextid{1};

// The serial tells a registered object from a later one at the same address; object_islive checks
// both before a notice is sent.
struct Watcher {
    void *x;
    uint64_t serial;
};

std::mutex &watch_lock()
{
    // Allocated and not destroyed, so objects freed late during program exit can still take the
    // lock. The list in watchers() is kept the same way.
    static std::mutex *m = new std::mutex;
    return *m;
}

std::vector<Watcher> &watchers()
{
    static auto *v = new std::vector<Watcher>;
    return *v;
}

// The ports of a list, in order; only the unmarked ones when asked.
std::vector<kiv_midiport *> snapshot(kiv_linklist *l, bool unmarked)
{
    // Callers walk a copy, so a callback that adds or removes ports does not disturb their loop.
    std::vector<kiv_midiport *> out = midi_listcopy<kiv_midiport>(l);
    if (unmarked) {
        size_t k = 0;
        // Compacts in place: k is at most the position being read, so no entry is overwritten
        // before it has been looked at.
        for (kiv_midiport *p : out)
            if (p && !p->marked)
                out[k++] = p;
        out.resize(k);
    }
    return out;
}

// Returns the first port in list order that match accepts, or null without a port system. match is
// passed by address through the void argument, so a predicate can count by reference between
// calls. The result carries no reference: use sysmidi_portretain to keep it.
template <class F>
kiv_midiport *find_port(kiv_int32 isinput, F match)
{
    kiv_linklist *l = sysmidi_portlist(isinput);
    if (!l)
        return nullptr;
    void *hit = nullptr;
    linklist_findfirst(l, &hit,
                       [](void *obj, void *arg) -> kiv_atom_long {
                           return obj && (*static_cast<F *>(arg))(static_cast<kiv_midiport *>(obj)) ? 1 : 0;
                       },
                       &match);
    return static_cast<kiv_midiport *>(hit);
}

void free_record(kiv_midiport *p)
{
    auto *r = midiport_rec(p);
    // The record was built with placement new in sysmem memory, so its destructor is called by
    // hand and the block goes back to sysmem, not to delete.
    r->~kiv_midiport_rec();
    sysmem_freeptr(r);
}

void *sysmidi_new()
{
    return object_alloc(g_class);
}

void sysmidi_free(kiv_sysmidi *x)
{
    kiv_sysmidi *self = x;
    // Clears the global pointer only if it still names this object; a half-made object from a
    // failed sysmidi_make was not published and changes nothing. self is a copy because a failed
    // exchange writes the found value into it.
    g_sysmidi.compare_exchange_strong(self, nullptr);
    if (gensym("#SM")->thing == &x->ob)
        gensym("#SM")->thing = nullptr;
    for (kiv_linklist **l : {&x->inports, &x->outports}) {
        if (!*l)
            continue;
        // Gives up the list's reference to each port. A record that a packet still holds lives on
        // until midi_packet_done or another holder releases it.
        for (kiv_midiport *p : snapshot(*l, false))
            sysmidi_portrelease(p);
        linklist_chuck(*l);
        *l = nullptr;
    }
    if (x->drivers)
        linklist_chuck(x->drivers);
    x->drivers = nullptr;
    midiqueue_free(x->queue);
    x->queue = nullptr;
}

} // namespace

// ---- internal ----

kiv_sysmidi *sysmidi_current(void)
{
    return g_sysmidi.load(std::memory_order_acquire);
}

int sysmidi_hasdrivers(void)
{
    kiv_sysmidi *x = sysmidi_current();
    return x && x->drivers && linklist_getsize(x->drivers) > 0 ? 1 : 0;
}

// Null when there is no port system, which find_port turns into "not found".
kiv_linklist *sysmidi_portlist(kiv_int32 isinput)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x)
        return nullptr;
    return isinput ? x->inports : x->outports;
}

kiv_midiport *sysmidi_indextoport(kiv_int32 index, kiv_int32 isinput)
{
    if (index < 0)
        return nullptr;
    kiv_int32 i = 0;
    // i advances for unmarked ports only, since && stops early. With A, a marked B, and C in the
    // list, index 1 is C.
    return find_port(isinput, [&](kiv_midiport *p) { return !p->marked && i++ == index; });
}

// The reverse of sysmidi_indextoport. A null port matches nothing, so the walk reaches the end and
// returns the number of unmarked ports; a port that is marked or absent gives -1.
kiv_int32 sysmidi_porttoindex(kiv_midiport *port, kiv_int32 isinput)
{
    kiv_int32 i = 0;
    bool found = false;
    find_port(isinput, [&](kiv_midiport *p) {
        if (p == port && !p->marked)
            return found = true;
        if (!p->marked)
            ++i;
        return false;
    });
    if (!port)
        return i;
    return found ? i : -1;
}

kiv_midiport *sysmidi_abbrevtoport(kiv_int32 letter, kiv_int32 isinput)
{
    // 0 means "no letter", and newly created ports hold it, so searching for it would return an
    // unrelated port.
    if (letter <= 0)
        return nullptr;
    return find_port(isinput, [&](kiv_midiport *p) { return !p->marked && p->abbrev == letter; });
}

kiv_midiport *sysmidi_offsettoport(kiv_int32 offset, kiv_int32 isinput)
{
    return find_port(isinput, [&](kiv_midiport *p) { return !p->marked && p->offset == offset; });
}

kiv_int32 sysmidi_idtooffset(kiv_int32 id, kiv_int32 isinput)
{
    kiv_midiport *p = sysmidi_idtoport(id, isinput);
    // An unknown id gives 0, the same as a port at offset 0; callers that must tell them apart
    // should use sysmidi_idtoport.
    return p ? p->offset : 0;
}

// Tries the exact name, then a single lower-case letter, then falls back to the first port, or -1
// without ports. A port actually named "b" therefore wins over the port with letter b (2). found
// stays 0 for the fallback.
kiv_int32 sysmidi_nametoid(kiv_symbol *name, kiv_int32 isinput, int16_t *abbrev, kiv_int32 *found)
{
    if (found)
        *found = 0;
    if (abbrev)
        *abbrev = 0;
    if (kiv_midiport *p = find_port(isinput, [&](kiv_midiport *q) { return !q->marked && q->name == name; })) {
        if (found)
            *found = 1;
        if (abbrev)
            *abbrev = p->abbrev;
        return p->id;
    }
    const char *t = name && name->name ? name->name : "";
    if (t[0] >= 'a' && t[0] <= 'z' && !t[1]) {
        if (kiv_midiport *p = sysmidi_abbrevtoport(t[0] - 'a' + 1, isinput)) {
            if (found)
                *found = 1;
            if (abbrev)
                *abbrev = p->abbrev;
            return p->id;
        }
    }
    kiv_midiport *first = sysmidi_indextoport(0, isinput);
    return first ? first->id : -1;
}

kiv_midiport *sysmidi_textinport(const char *text, kiv_int32 isinput)
{
    if (!text)
        return nullptr;
    // The match is case-sensitive and may start anywhere in the name; the earliest port in the
    // list wins.
    return find_port(isinput, [&](kiv_midiport *p) {
        return !p->marked && p->name && p->name->name && std::strstr(p->name->name, text);
    });
}

kiv_int32 sysmidi_channelcount(kiv_int32 isinput)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x)
        return 16;
    return isinput ? x->inchans : x->outchans;
}

// 1 gives 'a' and 26 gives 'z'. Anything else gives 0, which callers must replace before printing.
char sysmidi_letter(kiv_int32 abbrev)
{
    return abbrev >= 1 && abbrev <= 26 ? char('a' + abbrev - 1) : 0;
}

void sysmidi_countchannels(kiv_sysmidi *x)
{
    if (!x)
        return;
    // From here on sysmidi_createport and sysmidi_deletemarked recount by themselves. Until the
    // first call the counts stay at the 16 set in sysmidi_make.
    x->counted = true;
    auto count = [](kiv_linklist *l) {
        kiv_atom_long n = 16 * linklist_getsize(l);
        // The fields have 16 bits: 4096 ports would make 65536 channels and wrap to 0, so the
        // count stops at 65535.
        return uint16_t(n > 65535 ? 65535 : n);
    };
    x->inchans = count(x->inports);
    x->outchans = count(x->outports);
}

void sysmidi_notifyobjects(kiv_midiport *port, kiv_int32 isinput, kiv_int32 deleted)
{
    kiv_symbol *sel = gensym(isinput ? (deleted ? "inportdeleted" : "inportupdate")
                                     : (deleted ? "outportdeleted" : "outportupdate"));
    // The registry is copied under the lock and the methods run without it, because a handler may
    // create or free a MIDI object, and taking this mutex twice on one thread would deadlock.
    std::vector<Watcher> list;
    {
        std::lock_guard<std::mutex> g(watch_lock());
        list = watchers();
    }
    for (const Watcher &w : list) {
        if (!object_islive(w.x, w.serial))
            continue;
        kiv_method m = zgetfn(w.x, sel);
        if (!m)
            continue;
        // The two kinds of notice have different signatures: a deletion passes the port alone, an
        // update also the direction. Handlers must be declared to match.
        if (deleted)
            fn_as<void *(*)(void *, kiv_midiport *)>(m)(w.x, port);
        else
            fn_as<void *(*)(void *, kiv_midiport *, kiv_atom_long)>(m)(w.x, port, isinput);
    }
}

void sysmidi_watch(void *x)
{
    uint64_t serial = object_serial(x);
    // An object without a serial could not be checked for being alive later, so it is not
    // registered.
    if (!serial)
        return;
    std::lock_guard<std::mutex> g(watch_lock());
    watchers().push_back({x, serial});
}

void sysmidi_unwatch(void *x)
{
    std::lock_guard<std::mutex> g(watch_lock());
    auto &v = watchers();
    for (auto it = v.begin(); it != v.end(); ++it) {
        // Matches by address and removes one entry, undoing one sysmidi_watch; an object that was
        // not registered is ignored.
        if (it->x == x) {
            v.erase(it);
            return;
        }
    }
}

void sysmidi_openports(void *plug)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x || x->portsopened)
        return;
    if (plug && object_attr_getlong(plug, gensym("plugcontext")) != 2)
        return;
    // Set before the drivers are called, so that a nested call made while they open returns at
    // once and no driver is opened twice.
    x->portsopened = 1;
    for (kiv_mididriver *d : midi_listcopy<kiv_mididriver>(x->drivers))
        if (zgetfn(d, gensym("openports")))
            object_method(d, gensym("openports"));
}

void sysmidi_postports(void)
{
    for (int input = 1; input >= 0; input--) {
        post(input ? "input ports" : "output ports");
        long i = 1;
        for (kiv_midiport *p : snapshot(sysmidi_portlist(input), false)) {
            char letter = sysmidi_letter(p->abbrev);
            kiv_symbol *dn = p->driver ? p->driver->name : nullptr;
            // The columns are position, name, driver, letter or "-", refnum, id and offset. Ports
            // marked for deletion are listed too.
            post(" %ld -- %s (%s) %c %ld %ld %ld", i++, p->name ? p->name->name : "",
                 dn && dn->name ? dn->name : "", letter ? letter : '-', long(p->refnum), long(p->id),
                 long(p->offset));
        }
    }
}

void sysmidi_setportenable(kiv_midiport *p, bool on)
{
    char previous = p->enabled;
    p->enabled = on ? 1 : 0;
    // The driver is told after the change and receives the previous state as its last argument, so
    // it can see whether anything changed. Drivers without the method are passed over.
    if (p->driver && zgetfn(p->driver, gensym("portenable")))
        object_method(p->driver, gensym("portenable"), p, reinterpret_cast<void *>(kiv_ptr_int(previous)));
}

void sysmidi_portretain(kiv_midiport *p)
{
    // Relaxed order is enough, because the caller must already hold the port through some
    // reference; adding one publishes no data.
    if (p)
        midiport_rec(p)->refs.fetch_add(1, std::memory_order_relaxed);
}

void sysmidi_portrelease(kiv_midiport *p)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' writes to the record visible before it is
    // freed.
    if (p && midiport_rec(p)->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        free_record(p);
}

kiv_mididriver *sysmidi_finddriver(kiv_symbol *name)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x || !name)
        return nullptr;
    void *hit = nullptr;
    linklist_findfirst(x->drivers, &hit,
                       [](void *obj, void *arg) -> kiv_atom_long {
                           auto *d = static_cast<kiv_mididriver *>(obj);
                           const char *a = d && d->name ? d->name->name : nullptr;
                           const char *b = static_cast<kiv_symbol *>(arg)->name;
                           // Driver names match without regard to case, unlike port names, which
                           // are compared as symbols.
                           return a && strcasecmp(a, b) == 0 ? 1 : 0;
                       },
                       name);
    return static_cast<kiv_mididriver *>(hit);
}

kiv_sysmidi *sysmidi_make(void)
{
    // There is one port system at a time: a second call returns null, not the existing object, and
    // so does a call before sysmidi_initclass.
    if (sysmidi_current() || !g_class)
        return nullptr;
    auto *x = static_cast<kiv_sysmidi *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->queue = midiqueue_new();
    x->inchans = x->outchans = 16;
    x->drivers = linklist_new();
    x->inports = linklist_new();
    x->outports = linklist_new();
    if (!x->queue || !x->drivers || !x->inports || !x->outports) {
        // Runs sysmidi_free, which accepts lists that were not made.
        freeobject(x);
        return nullptr;
    }
    linklist_flags(x->drivers, KIV_LL_NOFREE);
    // Port records are plain memory with a reference count, not kernel objects, so the list must
    // not free them as objects; sysmidi_portrelease does that.
    linklist_flags(x->inports, KIV_LL_NOTOBJ);
    linklist_flags(x->outports, KIV_LL_NOTOBJ);
    object_register_unique(ksyms().nobox, gensym("sysmidi"), x);
    gensym("#SM")->thing = &x->ob;
    kiv::sched_set_midi(sched_midi_turn()); // the scheduler's passes take MIDI turns from now on
    kiv::kernel_hooks.midi_openports = [] { sysmidi_openports(nullptr); };
    kiv::kernel_hooks.midi_feedback = midi_sendfeedback;
    // Stored last. A scheduler pass or hook that runs before this line finds no port system and
    // does nothing.
    g_sysmidi.store(x, std::memory_order_release);
    return x;
}

// ---- exported ----

extern "C" KIV_EXPORT kiv_midiport *sysmidi_createport(kiv_int32 id, kiv_int32 refnum, kiv_symbol *name,
                                                      kiv_mididriver *driver, kiv_int32 isinput, kiv_int32 flags)
{
    kiv_sysmidi *x = sysmidi_current();
    if (!x)
        return nullptr;
    void *mem = sysmem_newptrclear(sizeof(kiv_midiport_rec));
    if (!mem)
        return nullptr;
    auto *r = new (mem) kiv_midiport_rec();
    // This first reference belongs to the list and is given up by sysmidi_deletemarked or
    // sysmidi_free.
    r->refs.store(1);
    kiv_midiport *p = &r->pub;
    p->name = name ? name : ksyms().empty;
    p->driver = driver;
    p->refnum = refnum;
    p->id = id;
    p->enabled = (flags & KIV_MIDIPORT_ENABLED) ? 1 : 0;
    p->dynamic = (flags & KIV_MIDIPORT_DYNAMIC) ? 1 : 0;
    p->saved = (flags & KIV_MIDIPORT_SAVED) ? 1 : 0;
    p->mapping = isinput ? 1 : 0;
    if (linklist_append(isinput ? x->inports : x->outports, p) < 0) {
        // No one else has seen the record yet, so it is freed directly without going through the
        // count.
        free_record(p);
        return nullptr;
    }
    if (x->counted)
        sysmidi_countchannels(x);
    return p;
}

extern "C" KIV_EXPORT kiv_int32 sysmidi_uniqueid(void)
{
    return g_nextid.fetch_add(1);
}

extern "C" KIV_EXPORT kiv_midiport *sysmidi_nametoport(kiv_symbol *name, kiv_int32 isinput)
{
    // Unlike the lookups by index, letter or offset, this one and the two below also find ports
    // marked for deletion until sysmidi_deletemarked removes them.
    return find_port(isinput, [&](kiv_midiport *p) { return p->name == name; });
}

extern "C" KIV_EXPORT kiv_midiport *sysmidi_idtoport(kiv_int32 id, kiv_int32 isinput)
{
    return find_port(isinput, [&](kiv_midiport *p) { return p->id == id; });
}

extern "C" KIV_EXPORT kiv_midiport *sysmidi_data1toport(void *value, kiv_int32 isinput)
{
    return find_port(isinput, [&](kiv_midiport *p) { return p->data1 == value; });
}

extern "C" KIV_EXPORT kiv_symbol *sysmidi_indextoname(kiv_int32 index, kiv_int32 isinput)
{
    kiv_linklist *l = sysmidi_portlist(isinput);
    // Counts places in the raw list, marked ports included, so while marked ports remain the index
    // can differ from that of sysmidi_indextoport.
    auto *p = l ? static_cast<kiv_midiport *>(linklist_getindex(l, index)) : nullptr;
    return p ? p->name : nullptr;
}

extern "C" KIV_EXPORT kiv_int32 sysmidi_numinports(void)
{
    kiv_linklist *l = sysmidi_portlist(1);
    // Without a port system the answer is 1, in line with the 16 channels sysmidi_channelcount
    // reports then.
    return l ? kiv_int32(linklist_getsize(l)) : 1;
}

extern "C" KIV_EXPORT kiv_int32 sysmidi_numoutports(void)
{
    kiv_linklist *l = sysmidi_portlist(0);
    return l ? kiv_int32(linklist_getsize(l)) : 1;
}

extern "C" KIV_EXPORT void sysmidi_iterate(void (*fn)(kiv_midiport *, void *), void *arg, kiv_int32 isinput)
{
    if (!fn)
        return;
    for (kiv_midiport *p : snapshot(sysmidi_portlist(isinput), false))
        fn(p, arg);
}

extern "C" KIV_EXPORT void sysmidi_deletemarked(kiv_int32 isinput)
{
    kiv_sysmidi *x = sysmidi_current();
    kiv_linklist *l = sysmidi_portlist(isinput);
    if (!l)
        return;
    for (;;) {
        // Searches from the head again after each removal, because the notice below runs object
        // code that may change the list.
        kiv_midiport *p = find_port(isinput, [](kiv_midiport *q) { return q->marked != 0; });
        if (!p)
            break;
        // The order matters. Out of the list first, so an object following its letter cannot find
        // this port again; then the notice, while the record is still valid; then the release,
        // which may free it.
        linklist_chuckobject(l, p);
        sysmidi_notifyobjects(p, isinput, 1);
        sysmidi_portrelease(p);
    }
    if (x && x->counted)
        sysmidi_countchannels(x);
}

extern "C" KIV_EXPORT void *sysmidi_getinstance(void)
{
    return sysmidi_current();
}

void sysmidi_initclass(void)
{
    // A repeated call keeps the class already made. g_class is set last, so a failed class_new
    // leaves it null and sysmidi_make refuses to run.
    if (g_class)
        return;
    kiv_class *c = class_new("sysmidi", kmeth(sysmidi_new), kmeth(sysmidi_free), sizeof(kiv_sysmidi), nullptr, 0);
    if (!c)
        return;
    sysmidi_addmethods(c);
    class_register(ksyms().nobox, c);
    g_class = c;
}

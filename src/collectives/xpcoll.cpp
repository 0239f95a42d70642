// Collectives: the "xpcoll" object that owns an open collective file and its
// "xpcentry" records, the list of open collectives in order of creation,
// their volume numbers, references, opening by file, and the classes.
//
// A collective's busy count holds it: it is freed when a dereference brings
// the count to 0 or below, except a collective made from named data, whose
// idle clock frees it 60 s after the last dereference. Volume numbers count
// up once for the whole run, from 10, and are never reused.
#include "collectives/xpcoll.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"


#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr kiv_int32 kFirstVolume = 10;
constexpr kiv_int32 kVolumeEnd = 32767;  // the in-memory folder, never a volume

struct Index {
    std::mutex lock;
    std::unordered_map<kiv_symbol *, std::vector<kiv_xpcentry *>> byname;
};

struct Module {
    kiv_linklist *all = nullptr;
    kiv_int32 nextvolume = kFirstVolume;
    kiv_class *collclass = nullptr;
    kiv_class *entryclass = nullptr;
};

Module &mod()
{
    static Module m;
    return m;
}

void make_classes();

kiv_linklist *all_list()
{
    Module &m = mod();
    if (!m.all) {
        m.all = linklist_new();
        linklist_flags(m.all, KIV_LL_NOFREE);
    }
    return m.all;
}

Index *index_of(kiv_xpcoll *x)
{
    return static_cast<Index *>(x->index);
}

void coll_free(kiv_xpcoll *x)
{
    if (kiv_linklist *all = mod().all)
        linklist_chuckobject(all, x);
    if (x->entries) {
        const std::vector<kiv_xpcentry *> all = kiv::coll::entry_array(x);
        linklist_chuck(x->entries);
        x->entries = nullptr;
        for (kiv_xpcentry *e : all)
            freeobject(e);
    }
    delete index_of(x);
    x->index = nullptr;
    if (x->idleclock)
        clock_free(x->idleclock);
    x->idleclock = nullptr;
    if (x->file)
        sysfile_close(x->file);
    x->file = nullptr;
    if (x->tempfolder)
        path_deletefolder(x->tempfolder, nullptr);
    x->tempfolder = 0;
}

// ---- methods (callable from code only) ----

void *m_fopen(kiv_xpcoll *x)
{
    xpcoll_reference(x);
    return nullptr;
}

void *m_fclose(kiv_xpcoll *x)
{
    xpcoll_dereference(x);
    return nullptr;
}

// Merges and their conflicts are not built: no conflicts, nothing merged.
kiv_atom_long m_nothing(kiv_xpcoll *)
{
    return 0;
}

kiv_atom_long m_haslowpriority(kiv_xpcoll *x)
{
    for (kiv_xpcentry *e : kiv::coll::entry_array(x))
        if (e->flags & KIV_XPCENTRY_LOWPRIORITY)
            return 1;
    return 0;
}

kiv_xpcentry *entry_named(kiv_xpcoll *x, kiv_symbol *name)
{
    return x && name ? xpcoll_findentry(x, name, 0) : nullptr;
}

void *m_renameentry(kiv_xpcoll *x, kiv_symbol *name, kiv_symbol *newname)
{
    kiv_xpcentry *e = entry_named(x, name);
    if (e && newname && newname->name[0])
        kiv::coll::entry_rename(e, newname);
    return nullptr;
}

kiv_atom_long m_getentryflags(kiv_xpcoll *x, kiv_symbol *name)
{
    kiv_xpcentry *e = entry_named(x, name);
    return e ? kiv_atom_long(e->flags) : 0;
}

void *m_setentryflags(kiv_xpcoll *x, kiv_symbol *name, kiv_atom_long flags)
{
    if (kiv_xpcentry *e = entry_named(x, name))
        e->flags = kiv_uint32(flags);
    return nullptr;
}

}  // namespace

namespace kiv::coll {

kiv_xpcentry *entry_new(kiv_xpcoll *x)
{
    make_classes();
    auto *e = static_cast<kiv_xpcentry *>(object_alloc(mod().entryclass));
    if (!e)
        return nullptr;
    kiv_symbol *empty = gensym("");
    e->collective = x;
    e->lowername = empty;
    e->name = empty;
    e->resname = empty;
    e->author = empty;
    e->decryptor = empty;
    e->mergeaction = 2;
    e->inbounds = 1;
    return e;
}

void entry_append(kiv_xpcoll *x, kiv_xpcentry *e)
{
    e->collective = x;
    linklist_append(x->entries, e);
    if (Index *ix = index_of(x)) {
        std::lock_guard<std::mutex> g(ix->lock);
        ix->byname[e->lowername].push_back(e);
    }
}

void entry_rename(kiv_xpcentry *e, kiv_symbol *name)
{
    kiv_xpcoll *x = e->collective;
    std::string cut = clean_name(name->name, std::strlen(name->name));
    kiv_symbol *lower = lower_name(cut.c_str());
    Index *ix = x ? index_of(x) : nullptr;
    if (ix) {
        std::lock_guard<std::mutex> g(ix->lock);
        auto &old = ix->byname[e->lowername];
        std::erase(old, e);
        // keep list order among the entries of the new name
        auto &now = ix->byname[lower];
        now.clear();
        for (kiv_xpcentry *o : entry_array(x))
            if (o == e || o->lowername == lower)
                now.push_back(o);
    }
    e->name = gensym(cut.c_str());
    e->lowername = lower;
}

}  // namespace kiv::coll

std::vector<kiv_xpcentry *> kiv::coll::entry_array(kiv_xpcoll *x)
{
    const kiv_int32 n = x && x->entries ? linklist_getsize(x->entries) : 0;
    std::vector<kiv_xpcentry *> v(size_t(n > 0 ? n : 0));
    if (n > 0)
        v.resize(size_t(std::max<kiv_int32>(0, linklist_makearray(x->entries, reinterpret_cast<void **>(v.data()), n))));
    return v;
}

// The entries of a name, in list order (under the index's lock).
std::vector<kiv_xpcentry *> kiv::coll::entries_named(kiv_xpcoll *x, kiv_symbol *lower)
{
    Index *ix = x ? index_of(x) : nullptr;
    if (!ix)
        return {};
    std::lock_guard<std::mutex> g(ix->lock);
    auto it = ix->byname.find(lower);
    return it == ix->byname.end() ? std::vector<kiv_xpcentry *>() : it->second;
}

extern "C" {

KIV_EXPORT short xpcoll_nextvolume(void)
{
    Module &m = mod();
    while (m.nextvolume < kVolumeEnd && xpcoll_findbyvolume(short(m.nextvolume)))
        m.nextvolume++;
    if (m.nextvolume >= kVolumeEnd) {
        error("collective: no volume number is left for another collective");
        return 0;
    }
    return short(m.nextvolume++);
}

KIV_EXPORT void xpcoll_setnextvolume(kiv_int32 next)
{
    mod().nextvolume = next < kFirstVolume ? kFirstVolume : next;
}

KIV_EXPORT kiv_xpcoll *xpcoll_new(kiv_symbol *name, short folder, kiv_filehandle fh, short volume)
{
    make_classes();
    if (volume <= 0)
        return nullptr;
    auto *x = static_cast<kiv_xpcoll *>(object_alloc(mod().collclass));
    if (!x)
        return nullptr;
    x->name = name ? name : gensym("");
    x->entries = linklist_new();
    if (x->entries)
        linklist_flags(x->entries, KIV_LL_NOFREE);
    x->index = new Index;
    x->volume = volume;
    x->folder = folder;
    x->file = fh;
    x->countsstale = 1;
    x->tempfolder = xpcoll_maketempfolder(x);
    linklist_append(all_list(), x);
    return x;
}

KIV_EXPORT kiv_err xpcoll_readdirectory(kiv_xpcoll *x)
{
    return kiv::coll::read_directory(x);
}

KIV_EXPORT kiv_xpcoll *xpcoll_openinpath(kiv_symbol *name, short folder)
{
    if (!name)
        return nullptr;
    kiv_filehandle fh = nullptr;
    if (path_opensysfile(name->name, folder, &fh, KIV_READ_PERM) != 0 || !fh)
        return nullptr;
    const short volume = xpcoll_nextvolume();
    kiv_xpcoll *x = volume ? xpcoll_new(name, folder, fh, volume) : nullptr;
    if (!x)
        sysfile_close(fh);
    return x;
}

KIV_EXPORT kiv_xpcoll *xpcoll_findbyvolume(short volume)
{
    kiv_linklist *all = mod().all;
    void *found = nullptr;
    if (all && volume > 0)
        linklist_findfirst(all, &found, [](void *o, void *v) -> kiv_atom_long {
            return static_cast<kiv_xpcoll *>(o)->volume == short(reinterpret_cast<kiv_ptr_int>(v));
        }, reinterpret_cast<void *>(kiv_ptr_int(volume)));
    return static_cast<kiv_xpcoll *>(found);
}

KIV_EXPORT kiv_xpcoll *xpcoll_findcontaining(kiv_symbol *name)
{
    kiv_linklist *all = mod().all;
    if (!name || !all)
        return nullptr;
    kiv_symbol *lower = kiv::coll::lower_name(name->name);
    const kiv_int32 n = linklist_getsize(all);
    std::vector<kiv_xpcoll *> colls(size_t(n > 0 ? n : 0));
    if (n > 0)
        colls.resize(size_t(std::max<kiv_int32>(0, linklist_makearray(all, reinterpret_cast<void **>(colls.data()), n))));
    for (kiv_xpcoll *x : colls) {
        if (!x || (x->flags & 1))
            continue;
        // resource entries are hidden from look-ups by name
        for (kiv_xpcentry *e : kiv::coll::entries_named(x, lower))
            if (!(e->flags & KIV_XPCENTRY_RESOURCE))
                return x;
    }
    return nullptr;
}

KIV_EXPORT kiv_int32 xpcoll_count(void)
{
    return mod().all ? linklist_getsize(mod().all) : 0;
}

KIV_EXPORT void xpcoll_reference(kiv_xpcoll *x)
{
    if (!x)
        return;
    x->busy++;
    if (x->idleclock)
        clock_unset(x->idleclock);
}

KIV_EXPORT void xpcoll_dereference(kiv_xpcoll *x)
{
    if (!x)
        return;
    x->busy--;
    if (x->idleclock)
        clock_delay(x->idleclock, 60000);
    else if (x->busy <= 0)
        freeobject(x);
}

KIV_EXPORT short xpcoll_getvol(kiv_xpcoll *x)
{
    return x ? x->volume : 0;
}

KIV_EXPORT void xpcoll_setclientcallback(kiv_xpcoll *x, void *client, kiv_xpcoll_clientfn fn)
{
    if (!x)
        return;
    x->client = client;
    x->clientfn = fn;
}

KIV_EXPORT kiv_err xpcoll_unfreezedevice(kiv_xpcoll *, void *, void *)
{
    return KIV_ERR_GENERIC;
}

KIV_EXPORT kiv_xpcoll *xpcoll_open(const char *name, short path, kiv_uint32 type, short load, short ac,
                                   kiv_atom *av)
{
    if (!name)
        return nullptr;
    kiv_xpcoll *x = type == KIV_TYPE_COLLECTIVE ? xpcoll_openinpath(gensym(name), path) : nullptr;
    if (!x) {
        error("%s: error opening file", name);
        return nullptr;
    }
    if (kiv_err e = xpcoll_readdirectory(x)) {
        error("%s: error %d making directory", name, int(e));
        freeobject(x);
        return nullptr;
    }
    if (load)
        xpcoll_load(x, ac, av);
    else
        kiv::coll::open_pass(x);
    return x;
}

KIV_EXPORT kiv_xpcoll *xpcoll_opensysfile(const char *name, kiv_uint32 type, kiv_filehandle fh, short load,
                                          short ac, kiv_atom *av)
{
    if (!name || !fh)
        return nullptr;
    const short volume = xpcoll_nextvolume();
    kiv_xpcoll *x = volume ? xpcoll_new(gensym(name), kXpcollInMemory, fh, volume) : nullptr;
    if (!x) {
        error("%s: error opening file", name);
        return nullptr;
    }
    kiv_err e = KIV_ERR_NONE;
    if (type == KIV_TYPE_COLLECTIVE || type == KIV_FOURCC('k', 'i', 'v', 'c') || type == KIV_FOURCC('k', 'v', 'f', 'r')) {
        e = xpcoll_readdirectory(x);
    } else if (kiv_xpcentry *entry = kiv::coll::entry_new(x)) {
        kiv_ptr_int size = kiv::coll::collective_size(x);
        entry->offset = 0;
        entry->size = size > 0 && size <= kiv_ptr_int(UINT32_MAX) ? kiv_uint32(size) : 0;
        entry->type = type;
        entry->name = gensym(kiv::coll::clean_name(name, std::strlen(name)).c_str());
        entry->lowername = kiv::coll::lower_name(name);
        entry->flags = KIV_XPCENTRY_OPENATLOAD;
        kiv::coll::entry_append(x, entry);
    } else {
        e = KIV_ERR_OUT_OF_MEM;
    }
    if (e) {
        error("%s: error %d making directory", name, int(e));
        x->file = nullptr;  // the caller's file stays open
        freeobject(x);
        return nullptr;
    }
    if (load)
        xpcoll_load(x, ac, av);
    else
        kiv::coll::open_pass(x);
    return x;
}

KIV_EXPORT void xpcoll_init(void)
{
    make_classes();
    all_list();
    xpcoll_setnextvolume(kFirstVolume);
    static const unsigned char pattern[4] = {'k', 'v', '@', 'c'};
    static std::once_flag registered;
    std::call_once(registered, [] {
        fileformat_define(".kvf", KIV_TYPE_COLLECTIVE, 0, gensym("collective"), nullptr);
        fileformat_installsniffer(KIV_TYPE_COLLECTIVE, nullptr, 4, pattern);
    });
    xpcoll_cleartempfolder();
    xpcoll_inittempfolder();
}

KIV_EXPORT void xpcoll_cleanup(void)
{
    Module &m = mod();
    while (m.all && linklist_getsize(m.all) > 0)
        freeobject(linklist_getindex(m.all, 0));
    xpcoll_cleartempfolder();
}

}  // extern "C"

namespace {

// The two classes, made on first use; every method takes native arguments.
void make_classes()
{
    static std::once_flag made;
    std::call_once(made, [] {
        Module &m = mod();
        kiv_class *c = class_new("xpcoll", nullptr, kmeth(coll_free), sizeof(kiv_xpcoll), nullptr, 0);
        const struct {
            const char *name;
            kiv_method fn;
        } methods[] = {
            {"fopen", kmeth(m_fopen)},
            {"fclose", kmeth(m_fclose)},
            {"initmerge", kmeth(m_nothing)},
            {"numconflicts", kmeth(m_nothing)},
            {"numunresolvedconflicts", kmeth(m_nothing)},
            {"nummergeaction", kmeth(m_nothing)},
            {"nummergeactionusedisk", kmeth(m_nothing)},
            {"nummergeactionusecollective", kmeth(m_nothing)},
            {"merge", kmeth(m_nothing)},
            {"haslowpriority", kmeth(m_haslowpriority)},
            {"renameentry", kmeth(m_renameentry)},
            {"getentryflags", kmeth(m_getentryflags)},
            {"setentryflags", kmeth(m_setentryflags)},
        };
        for (const auto &me : methods)
            class_addmethod(c, me.fn, me.name, KIV_A_CANT, 0);
        class_register(gensym("nobox"), c);
        m.collclass = c;
        kiv_class *e = class_new("xpcentry", nullptr, nullptr, sizeof(kiv_xpcentry), nullptr, 0);
        class_register(gensym("nobox"), e);
        m.entryclass = e;
    });
}

}  // namespace

// Loading collectives: the open pass every new collective gets, the load that
// opens the documents a collective marks, collectives made from named data
// with their idle clock, the application's own collective, and the two
// settings the application receiver writes here.
#include "collectives/xpcoll.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "files/fileload_text.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::atomic<char> g_dump{0};
std::atomic<char> g_cantclose{0};
kiv_xpcoll *g_standalone = nullptr;
std::string g_standalone_name;
short g_standalone_folder = 0;
short g_standalone_volume = 0;


bool is_document_type(kiv_uint32 t)
{
    return t == KIV_TYPE_TEXT || t == KIV_TYPE_KIVB || t == KIV_TYPE_JSON;
}

// Text documents send their messages and make no object.
void *open_document(kiv_xpcoll *x, kiv_xpcentry *e)
{
    if (e->type == KIV_TYPE_TEXT) {
        fileload_loadwithplaceholders(e->name->name, x->volume, e->type);
        return nullptr;
    }
    return fileload_internal(e->name->name, x->volume, e->type, 0);
}

void open_as_document(kiv_xpcoll *x, kiv_xpcentry *e)
{
    void *opened = open_document(x, e);
    if (x->clientfn) {
        x->clientfn(x->client, x, opened);
        return;
    }
    if (x->loading && opened) {
        const kiv_atom_long flag = path_isstandalone() && g_cantclose.load() ? 1 : 0;
        object_method(opened, gensym("frontcoll"), x, reinterpret_cast<void *>(flag));
    }
}

void idle_tick(kiv_xpcoll *x)
{
    if (x->busy < 1)
        freeobject(x);
}

}  // namespace

namespace kiv::coll {

void open_pass(kiv_xpcoll *x)
{
    x->busy++;
    for (kiv_xpcentry *e : kiv::coll::entry_array(x)) {
        kiv_symbol *kind = nullptr;
        const bool java = filekind_findbysuffix(e->name->name, e->type, &kind) == 0 && kind == gensym("java");
        if (e->type == KIV_FOURCC('a', 'P', 'c', 's'))
            xpcoll_extractlibrary(x, e);
        else if (java || (e->flags & KIV_XPCENTRY_COPYTOTEMP))
            xpcoll_extractentry(x, e);
    }
    kiv::coll::load_libraries();
    x->busy--;
}

}  // namespace kiv::coll

extern "C" {

KIV_EXPORT void xpcoll_load(kiv_xpcoll *x, short ac, kiv_atom *av)
{
    if (!x)
        return;
    x->busy++;
    kiv::coll::open_pass(x);
    x->loadac = ac;
    x->loadav = av;
    x->loading = 1;
    const std::vector<kiv_xpcentry *> entries = kiv::coll::entry_array(x);
    for (kiv_xpcentry *e : entries)
        if (e->type == KIV_TYPE_TEXT && std::strncmp(e->lowername->name, "init*", 5) == 0)
            open_as_document(x, e);
    for (kiv_xpcentry *e : entries)
        if ((e->flags & KIV_XPCENTRY_OPENATLOAD) && is_document_type(e->type))
            open_as_document(x, e);
    x->loading = 0;
    x->loadac = 0;
    x->loadav = nullptr;
    x->busy--;
}

KIV_EXPORT kiv_xpcoll *xpcoll_fromnameddata(kiv_handle data, kiv_int32 flag, kiv_symbol *name)
{
    if (!name)
        return nullptr;
    if (kiv_xpcoll *x = xpcoll_findcontaining(name))
        return x;
    if (!data || !flag)
        return nullptr;
    kiv_handle h = sysmem_newhandle(0);
    kiv_filehandle fh = nullptr;
    if (!h || sysfile_openhandle(h, 0, &fh) != 0) {
        if (h)
            sysmem_freehandle(h);
        return nullptr;
    }
    static long counter = 0;
    char unique[64];
    std::snprintf(unique, sizeof unique, "#nameddata-%ld", ++counter);
    const short volume = xpcoll_nextvolume();
    kiv_xpcoll *x = volume ? xpcoll_new(gensym(unique), kXpcollInMemory, fh, volume) : nullptr;
    if (!x) {
        sysfile_close(fh);
        return nullptr;
    }
    x->idleclock = clock_new(x, reinterpret_cast<kiv_clockfn>(idle_tick));
    if (!xpcoll_addhandle(x, data, name, fileformat_suffixtotype(name->name), 0, 0, 0, 0)) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

// ---- the application's collective ----

KIV_EXPORT void standalone_collectivename(char *name)
{
    if (!name)
        return;
    name[0] = 0;
    char exe[KIV_PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return;
    exe[n] = 0;
    std::string base = path_lastcomponent(exe);
    if (const char *app = fileformat_typetosuffix(KIV_FOURCC('A', 'P', 'P', 'L'))) {
        const size_t s = std::strlen(app);
        if (base.size() > s && strcasecmp(base.c_str() + base.size() - s, app) == 0)
            base.resize(base.size() - s);
    }
    const char *suffix = fileformat_typetosuffix(KIV_TYPE_COLLECTIVE);
    base += suffix ? suffix : ".kvf";
    if (base.size() < KIV_FILENAME_MAX)
        std::memcpy(name, base.c_str(), base.size() + 1);
}

KIV_EXPORT kiv_int32 standalone_opencollective(void)
{
    if (g_standalone || !path_isstandalone())
        return g_standalone != nullptr;
    char name[KIV_FILENAME_MAX];
    standalone_collectivename(name);
    const short app = path_getapppath();
    if (!name[0] || !app)
        return 0;
    kiv_xpcoll *x = xpcoll_openinpath(gensym(name), app);
    if (!x) {
        error("%s: error opening file", name);
        return 0;
    }
    if (kiv_err e = xpcoll_readdirectory(x)) {
        error("%s: error %d making directory", name, int(e));
        freeobject(x);
        return 0;
    }
    kiv::coll::open_pass(x);
    g_standalone = x;
    g_standalone_name = name;
    g_standalone_folder = app;
    g_standalone_volume = x->volume;
    return 1;
}

KIV_EXPORT void standalone_loadcollective(void)
{
    if (!g_standalone || xpcoll_findbyvolume(g_standalone_volume) != g_standalone)
        return;
    kiv_fileinfo info{};
    if (path_fileinfo_internal(&info, g_standalone_folder, g_standalone_name.c_str()) != 0)
        return;
    xpcoll_load(g_standalone, 0, nullptr);
}

KIV_EXPORT kiv_xpcoll *standalone_collective(void)
{
    return g_standalone;
}

KIV_EXPORT void xpcoll_setdump(char on)
{
    g_dump.store(on);
}

KIV_EXPORT char xpcoll_getdump(void)
{
    return g_dump.load();
}

KIV_EXPORT void xpcoll_setcantclosetoplevelpatchers(char on)
{
    g_cantclose.store(on);
}

KIV_EXPORT char xpcoll_getcantclosetoplevelpatchers(void)
{
    return g_cantclose.load();
}

}  // extern "C"

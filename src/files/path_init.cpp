// Start-up of the path services and the application receiver's path messages.
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "files/files_private.h"
#include "platform/posix_folders.h"

namespace {

// Enters the fixed folders into the path table, decides whether the program is a standalone, and
// gives the application receiver its path messages. The message methods turn atoms or symbols into
// calls on the path, file kind and dialog folder functions and report bad input in the console
// without returning an error. The standalone flag is atomic because it is written once by
// path_init and read without a lock; the help path has a lock of its own.
std::atomic<kiv_int32> g_standalone{0};
std::mutex g_lock;
// Null while no help path is set. The symbol is only referred to here and never freed.
kiv_symbol *g_helppath = nullptr;

// The name of the running program (the last component of its file).
std::string program_name()
{
    const std::string file = kiv::plat::file_executable();
    return file.empty() ? std::string() : path_lastcomponent(file.c_str());
}

}  // namespace

// The fixed folders enter the path table; the support folder (with its
// sub-folders) starts the search path; a collective named after the program
// beside it makes this a standalone.
extern "C" KIV_EXPORT kiv_err path_init(void)
{
    short app = path_getapppath();
    short support = path_getsupportpath();
    // These three calls are made for their effect on the path table; their ids are not needed
    // here.
    path_usersettingsfolder();
    path_userdocfolder();
    path_tempfolder();
    if (support)
        path_addpath(support, 1, 0);
    std::string name = program_name();
    char full[KIV_PATH_MAX];
    // A program named "Synth" is a standalone if "Synth.kvf" exists in the application folder. The
    // full name itself is not used further.
    g_standalone.store(app && !name.empty() && path_topotentialname(app, (name + ".kvf").c_str(), full, 1) == 0);
    // Only a missing application folder fails the start-up; a missing support folder just leaves
    // the search path without it.
    return app ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_int32 path_isstandalone(void)
{
    return g_standalone.load();
}

extern "C" KIV_EXPORT kiv_symbol *path_gethelppath(void)
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_helppath;
}

// ---- the receiver's path messages ----

namespace {

// The cast accepts any signature, so the compiler cannot check a method against the argument types
// given to class_addmethod. The two must be changed together.
template <typename F>
kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

void m_dumppathcache(void *)
{
    pathcache_fast_dump();
}

// Reports where a name is found. Without a name it posts the default path; with path id 0 it
// searches, and with another id it looks in that folder alone.
void m_pathtest(void *, kiv_symbol *name, kiv_atom_long path)
{
    if (!name || !*name->name) {
        post("pathtest: default path %d", int(path_getdefault()));
        return;
    }
    char buf[KIV_PATH_MAX], full[KIV_PATH_MAX];
    // The search takes a writable name, so it works on a copy; the symbol's own text is shared and
    // must not change.
    std::snprintf(buf, sizeof buf, "%s", name->name);
    short p = short(path);
    kiv_uint32 type = 0;
    if (p == 0 && locatefile_extended(buf, &p, &type, nullptr, 0) != 0) {
        post("pathtest: %s not found", name->name);
        return;
    }
    if (path_topotentialname(p, buf, full, 1) != 0) {
        post("pathtest: %s not found in path %d", buf, int(p));
        return;
    }
    post("pathtest: %s in path %d: %s", buf, int(p), full);
}

// Sends the application folder's full name, as a bare selector, to the object
// bound to the symbol.
void m_sendapppath(void *, kiv_symbol *target)
{
    kiv_pathrecord *r = path_indexlookup(path_getapppath());
    if (!target || !target->thing || !r)
        return;
    object_method(target->thing, gensym(r->name));
}

// Replaces the search path: it is cleared before the new folders are looked at, so a message with
// no usable folder does not bring the old path back. Entries that are not symbols are passed over
// silently, while a name that is no folder is reported, and the rest are still added in their
// order.
void setsearchpath(short ac, kiv_atom *av, kiv_int32 recursive)
{
    path_clearsearchpath();
    for (short i = 0; i < ac; i++) {
        if (av[i].type != KIV_A_SYM || !av[i].w.s)
            continue;
        char native[KIV_PATH_MAX];
        if (path_nameconform(av[i].w.s->name, native, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) != 0 ||
            !kiv::plat::file_stat(native).is_dir) {
            error("setsearchpath: %s is not a folder", av[i].w.s->name);
            continue;
        }
        short id = kiv::files::folder_enter(native);
        if (id)
            path_addpath(id, recursive, 0);
    }
}

void m_setsearchpath(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    setsearchpath(ac, av, 1);
}

void m_setsearchpath_nonrecursive(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    setsearchpath(ac, av, 0);
}

// A missing or empty symbol clears the help path.
void m_sethelppath(void *, kiv_symbol *s)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_helppath = s && *s->name ? s : nullptr;
}

// Packs a symbol of exactly four characters into a type code, so "TEXT" becomes KIV_FOURCC('T',
// 'E', 'X', 'T'). The result 0 stands for no valid type, which both callers test.
kiv_uint32 type_of(const kiv_atom &a)
{
    if (a.type != KIV_A_SYM || !a.w.s || std::strlen(a.w.s->name) != 4)
        return 0;
    const char *t = a.w.s->name;
    return KIV_FOURCC(t[0], t[1], t[2], t[3]);
}

// kind type... : each four-character type joins the kind.
void m_definekind(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (ac < 2 || av[0].type != KIV_A_SYM) {
        error("definekind: kind and types expected");
        return;
    }
    // A bad type is reported and skipped; the types after it still join the kind.
    for (short i = 1; i < ac; i++) {
        kiv_uint32 t = type_of(av[i]);
        if (t)
            filekind_define(av[0].w.s, t);
        else
            error("definekind: bad file type");
    }
}

// type suffix...: each suffix is registered for the type.
void m_definesniffer(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    // The count is tested before the first atom is read, since an empty message has none.
    kiv_uint32 t = ac > 0 ? type_of(av[0]) : 0;
    if (!t || ac < 2) {
        error("definesniffer: type and suffixes expected");
        return;
    }
    for (short i = 1; i < ac; i++)
        if (av[i].type == KIV_A_SYM && av[i].w.s)
            fileformat_define(av[i].w.s->name, t, 0, nullptr, nullptr);
}

void m_dumpkinds(void *)
{
    filekind_dump();
}

void m_setdialogpath(void *, kiv_symbol *key, kiv_symbol *pathname)
{
    if (!key || !pathname || dialogpath_set(key->name, pathname->name) != 0)
        error("setdialogpath: cannot use %s", pathname ? pathname->name : "");
}

}  // namespace

// Adds the path messages to the application receiver's class.
extern "C" KIV_EXPORT void path_receiver_addmethods(kiv_class *c)
{
    if (!c)
        return;
    // Each type list ends with 0. Methods registered with KIV_A_GIMME receive the selector, the
    // atom count and the atoms, and check the types themselves.
    class_addmethod(c, meth(m_dumppathcache), "dumppathcache", 0);
    class_addmethod(c, meth(m_pathtest), "pathtest", KIV_A_OPTSYM, KIV_A_OPTLONG, 0);
    class_addmethod(c, meth(m_sendapppath), "sendapppath", KIV_A_SYM, 0);
    class_addmethod(c, meth(m_setsearchpath), "setsearchpath", KIV_A_GIMME, 0);
    class_addmethod(c, meth(m_setsearchpath_nonrecursive), "setsearchpath_nonrecursive", KIV_A_GIMME, 0);
    class_addmethod(c, meth(m_sethelppath), "sethelppath", KIV_A_OPTSYM, 0);
    class_addmethod(c, meth(m_definesniffer), "definesniffer", KIV_A_GIMME, 0);
    class_addmethod(c, meth(m_definekind), "definekind", KIV_A_GIMME, 0);
    class_addmethod(c, meth(m_dumpkinds), "dumpkinds", 0);
    class_addmethod(c, meth(m_setdialogpath), "setdialogpath", KIV_A_SYM, KIV_A_SYM, 0);
}

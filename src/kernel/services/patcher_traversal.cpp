// Box-kind tests, subpatcher walks, generic-box queries and folder tests.
// Everything reaches patchers and windows through messages only.
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patchertraversal.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/objlive.h"
#include "kernel/flow/outlet_convert.h"
#include "kernel/services/patcher_traversal_seams.h"
#include "kernel/objects/pending.h"
#include "kernel/objects/understands.h"

#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

bool class_is(void *x, const char *name)
{
    // Comparing pointers is enough because gensym gives one symbol per name; a null x answers
    // false before anything reads its class.
    return x && object_classname(x) == gensym(name);
}

// One of these lives for a single patcher_eachdo call: the callback, its argument and the table
// that all the windows of that walk share.
struct EachContext {
    kiv_patcher_eachfn fn;
    void *arg;
    kiv_hashtab *visited;
};

// Whether sub only stands for its container (asked of the visited object's
// own patcher, or of itself).
bool stands_for_container(void *sub)
{
    // Both answers start as null, so a message that writes nothing counts as "no". A containing
    // box or a parent patcher is enough for true.
    void *v = nullptr, *parent = nullptr;
    object_method(sub, gensym("getvnewobj"), &v);
    if (v)
        return true;
    object_method(sub, gensym("getparent"), &parent);
    return parent != nullptr;
}

// Called by the window class for each window's assoc (the window itself is
// the third argument).
void *visit(void *obj, EachContext *ctx, void *)
{
    if (!obj || !objlive_valid(obj))
        return nullptr;
    void *own = object_attr_getobj(obj, gensym("patcher"));
    kiv_atom_long index = 0;
    // object_subpatcher advances index on every call that reaches the method, so the continue
    // below moves on to the next subpatcher instead of meeting the same one again. The first null
    // ends the loop.
    while (void *sub = object_subpatcher(obj, &index, ctx->arg)) {
        // An object may list itself or its own patcher. That one is skipped when it sits in a box
        // or has a parent; a top-level patcher goes on to traverseunique.
        if ((sub == obj || sub == own) && stands_for_container(sub))
            continue;
        // Cleared for each subpatcher. A non-null value ends only this object's loop, since visit
        // returns null either way.
        void *stop = nullptr;
        object_method(sub, gensym("traverseunique"), reinterpret_cast<void *>(ctx->fn), ctx->arg, ctx->visited,
                      &stop);
        if (stop)
            break;
    }
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT int ispatcher(void *x)
{
    return class_is(x, "jpatcher") ? 1 : 0;
}

extern "C" KIV_EXPORT int isbpatcher(void *x)
{
    return class_is(x, "bpatcher") ? 1 : 0;
}

extern "C" KIV_EXPORT int isnewex(void *x)
{
    return class_is(x, "newobj") ? 1 : 0;
}

extern "C" KIV_EXPORT void helpstring(void *, char *)
{
}

extern "C" KIV_EXPORT void *object_subpatcher(void *x, kiv_atom_long *index, void *arg)
{
    if (!x || !index || !objlive_valid(x))
        return nullptr;
    static kiv_symbol *const s = gensym("subpatcher");
    kiv_messlist *m = class_mess(kobj_class(x), s);
    // The symbol is compared as well, so an entry for some other selector counts as no method.
    if (!m || m->m_sym != s || !m->m_fun)
        return nullptr;
    // The index moves on before the call, whatever the method answers: with *index at 0 the method
    // gets 0 and the caller's next call passes 1. It stays put when there is no such method.
    kiv_atom_long n = (*index)++;
    // Methods of this type take the index as one atom and answer through rv, and arg does not
    // reach them. rv starts as KIV_A_END, so a method that sets nothing yields null.
    if (static_cast<unsigned char>(m->m_type[0]) == KIV_A_GIMMEBACK) {
        kiv_atom a, rv;
        atom_setlong(&a, n);
        rv.type = KIV_A_END;
        rv.w.o = nullptr;
        using gb = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *);
        fn_as<gb>(m->m_fun)(x, s, 1, &a, &rv);
        return rv.type == KIV_A_OBJ ? rv.w.o : nullptr;
    }
    return fn_as<void *(*)(void *, kiv_atom_long, void *)>(m->m_fun)(x, n, arg);
}

extern "C" KIV_EXPORT void patcher_eachdo(kiv_patcher_eachfn fn, void *arg)
{
    kiv_class *c = class_getifloaded(ksyms().nobox, gensym("jwind"));
    kiv_symbol *iterate = gensym("iterate");
    kiv_messlist *m = c ? class_mess(c, iterate) : nullptr;
    if (!m || m->m_sym != iterate || !m->m_fun)
        return;
    // The table is shared across windows so that traverseunique can tell what an earlier window
    // already led to. The walk also runs when no table could be made.
    EachContext ctx{fn, arg, hashtab_new(0)};
    if (ctx.visited)
        hashtab_flags(ctx.visited, 1); // refers only
    using iter = void *(*)(void *, void *);
    // ctx is on this stack frame and the table is freed just below, so the iterate method has to
    // finish all its visits before it returns.
    fn_as<iter>(m->m_fun)(reinterpret_cast<void *>(&visit), &ctx);
    if (ctx.visited)
        freeobject(ctx.visited);
}

long long kiv_understands_reply(void *obj, kiv_symbol *selector)
{
    kiv_symbol *understands = gensym("understands");
    if (!obj || !objlive_valid(obj)) {
        post_warning("method %s called on invalid object", understands->name);
        return 0;
    }
    kiv_atom a, rv;
    atom_setsym(&a, selector);
    rv.type = KIV_A_END;
    rv.w.l = 0;
    object_method_typed(obj, understands, 1, &a, &rv);
    long long n = 0;
    // Long replies are taken as they are, floats are truncated and symbols are read as decimal
    // text, so "12abc" gives 12. A null symbol or another type leaves 0.
    if (rv.type == KIV_A_LONG)
        n = rv.w.l;
    else if (rv.type == KIV_A_FLOAT)
        n = flow_trunc(rv.w.f);
    else if (rv.type == KIV_A_SYM && rv.w.s && std::sscanf(rv.w.s->name, "%lld", &n) != 1) {
        error("%s: bad number", rv.w.s->name);
        n = 0;
    }
    return n;
}

extern "C" KIV_EXPORT short newex_knows(void *box, kiv_symbol *selector)
{
    if (!isnewex(box) || !selector)
        return 0;
    // Yes is -1, not 1, so callers should test for non-zero. Zero and negative replies both mean
    // no.
    return kiv_understands_reply(jbox_contained(box), selector) > 0 ? short(-1) : 0;
}

extern "C" KIV_EXPORT void *patcher_newwithrect(double left, double top, double right, double bottom)
{
    // A patcher bound to this symbol is handed out once and the rectangle is ignored; unbinding it
    // makes the next call create a new one.
    kiv_symbol *po = gensym("#PO");
    if (po->thing) {
        void *p = po->thing;
        po->thing = nullptr;
        return p;
    }
    kiv_atom av[6];
    atom_setfloat(&av[0], left);
    // Corners become a position and a size: left 100 and right 500 give a width of 400.
    atom_setfloat(&av[1], top);
    atom_setfloat(&av[2], right - left);
    atom_setfloat(&av[3], bottom - top);
    atom_setlong(&av[4], 1);
    atom_setlong(&av[5], 0);
    return object_new_typed_byname(ksyms().nobox, gensym("jpatcher"), 6, av, 0);
}

// ---- folder tests ----

namespace {

bool ends_with(const std::string &s, const char *tail)
{
    size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Never follows a link: lstat sees the link itself, which counts as a file.
int folder_empty(const std::string &folder, int depth)
{
    // Whatever can't be looked into, by depth here or by a failed opendir below, is reported as
    // not empty.
    if (depth > 64)
        return 0;
    DIR *d = opendir(folder.c_str());
    if (!d)
        return 0;
    int empty = 1;
    while (dirent *e = readdir(d)) {
        // Dot names cover "." and "..", which would otherwise send the recursion round in circles,
        // and also hidden files, so a folder holding only those is empty.
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        std::string full = folder + "/" + name;
        struct stat st {};
        // Nested folders count as content only if something is in them: a/b with nothing in b
        // leaves a empty, while a/b/c.txt does not. A folder named *.kvo counts as content without
        // being opened.
        if (lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ends_with(name, ".kvo") ||
            !folder_empty(full, depth + 1)) {
            empty = 0;
            // Leaves by break, not return, so that the folder is still closed below.
            break;
        }
    }
    closedir(d);
    return empty;
}

} // namespace

extern "C" KIV_EXPORT int path_folder_isempty_name(const char *folder)
{
    return folder && *folder ? folder_empty(folder, 0) : 0;
}

extern "C" KIV_EXPORT int path_folder_isempty(short path)
{
    char name[4096];
    if (kiv_path_foldername_seam(path, name, sizeof name) != 0)
        return 0;
    return path_folder_isempty_name(name);
}

// Loading patcher documents from files: the file read into a dictionary, the
// patcher made from its "patcher" entry, the load notifications of an
// outermost load, and patcher files loaded by name for the boxes that name
// them (abstractions).
//
// The loader keeps a stack of the files being loaded; a patcher made from a
// file knows its name and folder before its boxes are made, so that they find
// their files beside it (in a collective's volume too). A file that is already
// on it (a document that holds itself, directly or through others) is refused
// with an error, so a box that asks for it stays a placeholder.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_loadbang.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/loadbang_queue.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Loading {
    short path;
    kiv_symbol *name;
    kiv_dictionary *doc; // the document read, until its patcher asks for its name
};

std::vector<Loading> g_stack;

kiv_dictionary *read_document(const char *filename, short path, kiv_dictionary **file)
{
    *file = nullptr;
    kiv_dictionary *d = nullptr;
    kiv_err e = patcher_document_read(filename, path, &d);
    if (e != 0 || !d) {
        if (d)
            freeobject(d);
        error("%s: can't read this document", filename);
        return nullptr;
    }
    void *doc = nullptr;
    if (dictionary_getdictionary(d, psyms().patcher, &doc) != 0 || !doc) {
        error("%s: not a patcher document (no \"patcher\" entry)", filename);
        freeobject(d);
        return nullptr;
    }
    *file = d;
    return static_cast<kiv_dictionary *>(doc);
}

// The arguments of a load, "#1" to "#9" of its boxes: up to nine of av, the
// missing ones 0 (the boxes' "#0" is 0).
void add_arguments(kiv_dictionary *doc, kiv_atom_long ac, const kiv_atom *av)
{
    kiv_atom args[9];
    for (int i = 0; i < 9; i++) {
        if (i < ac && av)
            args[i] = av[i];
        else
            atom_setlong(&args[i], 0);
    }
    dictionary_appendatoms(doc, gensym("arguments"), 9, args);
}

void *load(const char *filename, short path, bool witharguments, kiv_atom_long ac, const kiv_atom *av,
           kiv_symbol *ns, bool abstraction)
{
    if (!filename || !filename[0])
        return nullptr;
    kiv_symbol *name = gensym(filename);
    for (const Loading &l : g_stack)
        if (l.path == path && l.name == name) {
            error("%s: this document is already being loaded and is not loaded inside itself", filename);
            return nullptr;
        }
    const bool outermost = g_stack.empty();
    if (outermost && loadbang_suspendcount() == 0 && !loadbang_dequeuing())
        loadbang_clearqueue();
    kiv_dictionary *file = nullptr;
    kiv_dictionary *doc = read_document(filename, path, &file);
    if (!doc)
        return nullptr;
    if (witharguments)
        add_arguments(doc, ac, av);
    kiv_symbol *cns = gensym("classnamespace");
    if (ns && ns != psyms().box && ns->name[0] && !dictionary_hasentry(doc, cns))
        dictionary_appendsym(doc, cns, ns);
    g_stack.push_back({path, name, doc});
    kiv_atom a;
    atom_setobj(&a, doc);
    // the document read is freed after: its box records are used in place
    patcher_document_own_push(doc);
    void *x = object_new_typed(psyms().nobox, psyms().jpatcher, 1, &a);
    patcher_document_own_pop();
    g_stack.pop_back();
    freeobject(file);
    kiv_patcher *p = patcher_cast(x);
    if (!p) {
        error("%s: the patcher could not be made", filename);
        return nullptr;
    }
    patcher_setfilename(p, name, path);
    p->abstraction = abstraction ? 1 : 0;
    patcher_setdirtystate(p, false);
    if (outermost && loadbang_suspendcount() == 0) {
        eventcontext_begin(KIV_EVENTCONTEXT_LOADING, KIV_EVENTVARIANT_LOADBANG, 0, p);
        jpatcher_sendloadbang(p);
        eventcontext_end();
        loadbang_clearqueue();
    }
    return patcher_cast(x) ? x : nullptr;
}

} // namespace

bool patcher_fileload_claim(kiv_dictionary *d, kiv_symbol **name, short *path)
{
    if (g_stack.empty() || !d || g_stack.back().doc != d)
        return false;
    g_stack.back().doc = nullptr;
    *name = g_stack.back().name;
    *path = g_stack.back().path;
    return true;
}

int patcher_fileload_depth()
{
    return int(g_stack.size());
}

void *patcher_loadabstraction(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    if (!name || !name->name[0] || std::strchr(name->name, '/'))
        return nullptr;
    static const kiv_uint32 types[] = {KIV_TYPE_JSON};
    char file[KIV_PATH_MAX];
    std::snprintf(file, sizeof file, "%s.kivpat", name->name);
    short path = 0;
    kiv_uint32 type = 0;
    if (locatefile_extended(file, &path, &type, types, 1) != 0)
        return nullptr;
    kiv_patcher *building = patcher_cast(psyms().sharp_P->thing);
    return load(file, path, true, ac, av, building ? building->classnamespace : nullptr, true);
}

extern "C" KIV_EXPORT void *jpatcher_load_namespace(const char *filename, short path, kiv_atom_long ac, kiv_atom *av,
                                                    kiv_symbol *classnamespace)
{
    return load(filename, path, ac > 0 && av, ac, av, classnamespace, false);
}

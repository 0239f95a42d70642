// The receiver's listings: the installed external classes with where they
// came from, the path lists, and the externals of the resources folder that
// lack the maker's factory mark.
#include "app/receiver/receiver_internal.h"
#include "app/receiver/receiver_private.h"

#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace kiv::app;

namespace {

// Prints three kinds of listing to the console, each started by a message without arguments. The
// class listing copies and sorts the registered names, then resolves each one to where it was
// loaded from. The folder report walks a tree recursively and posts the externals whose factory
// property is not "yes". The handlers keep no state between calls and answer null, so their result
// is the posted text. The table at the end ties them to their selectors.
kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

void *m_externs(kiv_app *)
{
    post("%s", str_tr("Installed external objects"));
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    if (class_namespace_getnames(sym("box"), &n, &names) != 0 || !names)
        return nullptr;
    // The names are copied so that the array can be freed at once. The symbols themselves are not
    // freed.
    std::vector<kiv_symbol *> sorted(names, names + n);
    sysmem_freeptr(names);
    // strcmp orders by byte value, so "Zed" comes before "abs".
    std::sort(sorted.begin(), sorted.end(),
              [](kiv_symbol *a, kiv_symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    for (kiv_symbol *name : sorted) {
        kiv_class *c = class_getifloaded(sym("box"), name);
        // The sign of the path picks the line: negative is looked up in the path index, positive
        // means a collective, and 0 (no loaded class, or no path) posts nothing.
        const short vol = c ? class_getpath(c) : 0;
        if (vol < 0) {
            const kiv_pathrecord *rec = path_indexlookup(vol);
            if (!rec)
                continue;
            std::string line = rec->name;
            // Exactly one slash joins folder and name: "/ext" and "foo" give "/ext/foo", and so
            // does "/ext/".
            if (line.empty() || line.back() != '/')
                line += '/';
            post(" %s%s", line.c_str(), name->name);
        } else if (vol > 0) {
            post(" %s (%s)", name->name, str_tr("installed from a collective"));
        }
    }
    return nullptr;
}

void post_folder(short path)
{
    if (const kiv_pathrecord *rec = path ? path_indexlookup(path) : nullptr)
        post("%s", rec->name);
}

void *m_paths(kiv_app *)
{
    post("-- startup paths:");
    post("-- search paths:");
    path_postsearchpath();
    post("-- help paths:");
    if (kiv_symbol *help = path_gethelppath())
        post("%s", help->name);
    post("-- action paths:");
    post("-- current default paths:");
    post_folder(path_getdefault());
    return nullptr;
}

void report_folder(short path, int depth)
{
    if (depth > 64)
        return; // a folder nested this deep is a loop of links
    kiv_pathfolder *folder = path_folder_open_internal(path);
    if (!folder)
        return;
    // The entry is local to this call, so the recursion below cannot overwrite the one in use
    // here.
    kiv_pathentry e;
    while (path_folder_next_internal(&e, folder)) {
        if (e.type == KIV_TYPE_FOLDER) {
            short sub = 0;
            if (path_getsubfolder(path, e.name, &sub) == 0)
                report_folder(sub, depth + 1);
        } else if (e.type == KIV_TYPE_EXTERNAL) {
            kiv_symbol *mark = external_getobjectproperty(sym(e.name), path, sym("oslfactoryexternal"));
            // Symbols are unique per name, so comparing pointers is enough. A missing property
            // differs from "yes" too and is reported.
            if (mark != sym("yes"))
                post("%s: non-factory external\n", e.name);
        }
    }
    path_closefolder(folder);
}

void *m_reportnonfactoryexternals(kiv_app *)
{
    short resources = 0;
    // Without a resources folder the message ends silently.
    if (path_getsubfolder(path_getapppath(), "resources", &resources) == 0)
        report_folder(resources, 0);
    return nullptr;
}

const Method kMethods[] = {
    {"externs", kmeth(m_externs), {}, Doc::Shown},
    {"paths", kmeth(m_paths), {}, Doc::Shown},
    {"reportnonfactoryexternals", kmeth(m_reportnonfactoryexternals), {}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> listing_methods()
{
    return kMethods;
}

} // namespace kiv::app

// The resources folder's report, from a given folder (tests; start-up uses
// the folder beside the program).
extern "C" KIV_EXPORT void receiver_reportnonfactory_folder(short path)
{
    report_folder(path, 0);
}

// The workspace singleton ("kivworkspace"): per-document data kept in
// memory, the restoring count and flag, and the quit snapshot.
#include "patcher/kivworkspace.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstdio>

namespace {

// Keeps one process-wide object that maps document names to dictionaries in memory.
// kivworkspace_get registers the class and makes the object on first use, and the other calls that
// take a workspace, apart from kivworkspace_write, pass their argument through cast, so a pointer
// other than the current singleton does nothing or gets an error value. At quit,
// kivworkspace_beginquit clones the data into a separate snapshot, which is later written or
// dropped. These globals hold the class and the object, and workspace_free clears the object
// pointer.
kiv_class *g_class = nullptr;
kiv_workspace *g_workspace = nullptr;

void save_task(void *)
{
}

void *workspace_new()
{
    auto *w = static_cast<kiv_workspace *>(object_alloc(g_class));
    if (!w)
        return nullptr;
    w->data = dictionary_new();
    w->documents = linklist_new();
    w->second = linklist_new();
    w->saveqelem = qelem_new(w, save_task);
    // One failed allocation gives up the whole object; workspace_free tests each pointer before
    // releasing it, so it can take a half-made workspace.
    if (!w->data || !w->documents || !w->second || !w->saveqelem) {
        freeobject(w);
        return nullptr;
    }
    linklist_flags(w->documents, KIV_LL_NOFREE);
    linklist_flags(w->second, KIV_LL_NOFREE);
    return w;
}

void workspace_free(kiv_workspace *w)
{
    for (kiv_dictionary **d : {&w->data, &w->snapshot}) {
        if (*d)
            freeobject(*d);
        *d = nullptr;
    }
    if (w->saveqelem)
        qelem_free(w->saveqelem);
    w->saveqelem = nullptr;
    for (kiv_linklist **l : {&w->documents, &w->second}) {
        if (*l)
            linklist_chuck(*l);
        *l = nullptr;
    }
    // A half-made workspace was never published here, so only the real singleton clears the
    // pointer.
    if (g_workspace == w)
        g_workspace = nullptr;
}

void free_at_quit(void *)
{
    if (g_workspace)
        freeobject(g_workspace);
}

kiv_workspace *cast(kiv_workspace *w)
{
    // Only addresses are compared and w is not read, so a pointer left from a freed workspace is
    // refused too.
    return w && w == g_workspace ? w : nullptr;
}

void changed(kiv_workspace *w)
{
    if (w->saveqelem)
        qelem_set(w->saveqelem);
}

} // namespace

extern "C" KIV_EXPORT kiv_workspace *kivworkspace_get(void)
{
    if (g_workspace)
        return g_workspace;
    if (!g_class) {
        kiv_class *c = class_new("kivworkspace", kmeth(workspace_new), kmeth(workspace_free), sizeof(kiv_workspace),
                                 nullptr, 0);
        // g_class is set only after registration succeeds, so a failure is tried again at the next
        // call, and the quit task is installed once.
        if (!c || class_register(gensym("nobox"), c) != 0)
            return nullptr;
        g_class = c;
        quittask_install(free_at_quit, nullptr);
    }
    g_workspace = static_cast<kiv_workspace *>(workspace_new());
    if (g_workspace)
        if (void *app = gensym("kiv")->thing)
            object_obex_storeflags(app, gensym("workspace"), g_workspace, 1);
    return g_workspace;
}

extern "C" KIV_EXPORT kiv_symbol *kivworkspace_datakey(kiv_symbol *name)
{
    // The prefix and dash take 17 characters, leaving 110 for the name before the terminator;
    // longer names are cut. A null name gives just "kivworkspacedata-".
    char key[128];
    std::snprintf(key, sizeof key, "%s-%s", "kivworkspacedata", name ? name->name : "");
    return gensym(key);
}

extern "C" KIV_EXPORT kiv_err kivworkspace_getdata(kiv_workspace *x, kiv_symbol *name, kiv_dictionary **out)
{
    // Cleared before the checks, so a caller that ignores the error still finds null.
    if (out)
        *out = nullptr;
    kiv_workspace *w = cast(x);
    if (!w || !out)
        return KIV_ERR_GENERIC;
    void *d = nullptr;
    kiv_err e = dictionary_getdictionary(w->data, kivworkspace_datakey(name), &d);
    *out = static_cast<kiv_dictionary *>(d);
    return e;
}

extern "C" KIV_EXPORT kiv_err kivworkspace_setdata(kiv_workspace *x, kiv_symbol *name, kiv_dictionary *d)
{
    kiv_workspace *w = cast(x);
    if (!w || !d)
        return KIV_ERR_GENERIC;
    kiv_err e = dictionary_appenddictionary(w->data, kivworkspace_datakey(name), d);
    changed(w);
    return e;
}

extern "C" KIV_EXPORT void kivworkspace_deletedata(kiv_workspace *x, kiv_symbol *name)
{
    if (kiv_workspace *w = cast(x)) {
        dictionary_deleteentry(w->data, kivworkspace_datakey(name));
        changed(w);
    }
}

extern "C" KIV_EXPORT kiv_atom_long kivworkspace_holds(kiv_workspace *x, void *obj)
{
    kiv_workspace *w = cast(x);
    return w && obj && linklist_objptr2index(w->documents, obj) >= 0;
}

extern "C" KIV_EXPORT kiv_atom_long kivworkspace_restoring(kiv_workspace *x, char flag)
{
    kiv_workspace *w = cast(x);
    if (!w)
        return -1;
    // The answer is the step just applied, not the resulting count.
    w->restoring += flag ? 1 : -1;
    return flag ? 1 : -1;
}

extern "C" KIV_EXPORT kiv_atom_long kivworkspace_isrestoring(kiv_workspace *x, char *flag)
{
    kiv_workspace *w = cast(x);
    if (flag)
        *flag = w ? char(w->restoreflag) : 0;
    return w && w->restoring > 0;
}

extern "C" KIV_EXPORT void kivworkspace_setrestoreflag(kiv_workspace *x, char flag)
{
    if (kiv_workspace *w = cast(x))
        w->restoreflag = flag ? 1 : 0;
}

extern "C" KIV_EXPORT void kivworkspace_snapshot(kiv_workspace *x)
{
    kiv_workspace *w = cast(x);
    if (!w)
        return;
    w->quitting = 1;
    // A second snapshot replaces the first, so only the latest state is held.
    if (w->snapshot)
        freeobject(w->snapshot);
    w->snapshot = dictionary_new();
    if (w->snapshot)
        dictionary_clone_to_existing(w->data, w->snapshot);
}

extern "C" KIV_EXPORT void kivworkspace_dropsnapshot(kiv_workspace *x)
{
    kiv_workspace *w = cast(x);
    if (!w)
        return;
    w->quitting = 0;
    if (w->snapshot)
        freeobject(w->snapshot);
    w->snapshot = nullptr;
}

extern "C" KIV_EXPORT void kivworkspace_writesnapshot(kiv_workspace *x)
{
    kiv_workspace *w = cast(x);
    if (w && w->snapshot)
        kivworkspace_write(w);
    // Runs whatever the write answered, and ends the quitting state even when there was no
    // snapshot; a null w is ignored there.
    kivworkspace_dropsnapshot(w);
}

extern "C" KIV_EXPORT kiv_err kivworkspace_write(kiv_workspace *)
{
    return KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void kivworkspace_beginquit(void)
{
    // This makes the workspace when none exists yet, and the snapshot is then taken of empty data.
    kivworkspace_snapshot(kivworkspace_get());
}

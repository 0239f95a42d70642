// The workspace ("kivworkspace"): one object of the process that keeps, per
// document name, a dictionary the patcher code stores and restores while the
// program runs, its restoring state, and the snapshot taken when quitting.
// Nothing of it is kept on disk.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>

struct kiv_qelem;

struct kiv_workspace {
    kiv_object ob;
    kiv_dictionary *data;    // "kivworkspacedata-<name>" -> dictionary
    kiv_linklist *documents; // not owning
    kiv_linklist *second;    // not owning
    kiv_qelem *saveqelem;
    kiv_int32 restoring;
    unsigned char restoreflag;
    unsigned char quitting;
    kiv_dictionary *snapshot;
};

KIV_BEGIN_DECLS
// The singleton, made on first use.
KIV_EXPORT kiv_workspace *kivworkspace_get(void);
KIV_EXPORT kiv_symbol *kivworkspace_datakey(kiv_symbol *name);
KIV_EXPORT kiv_err kivworkspace_getdata(kiv_workspace *w, kiv_symbol *name, kiv_dictionary **out);
// The workspace takes the dictionary.
KIV_EXPORT kiv_err kivworkspace_setdata(kiv_workspace *w, kiv_symbol *name, kiv_dictionary *d);
KIV_EXPORT void kivworkspace_deletedata(kiv_workspace *w, kiv_symbol *name);
KIV_EXPORT kiv_atom_long kivworkspace_holds(kiv_workspace *w, void *obj);
// Adds 1 (flag true) or takes 1 from the restore count; answers 1 or -1.
KIV_EXPORT kiv_atom_long kivworkspace_restoring(kiv_workspace *w, char flag);
// Sets *flag (when given) to the restore flag; answers whether the count is above 0.
KIV_EXPORT kiv_atom_long kivworkspace_isrestoring(kiv_workspace *w, char *flag);
// The restore flag: set while documents come back after an abnormal end.
KIV_EXPORT void kivworkspace_setrestoreflag(kiv_workspace *w, char flag);
KIV_EXPORT void kivworkspace_snapshot(kiv_workspace *w);
KIV_EXPORT void kivworkspace_writesnapshot(kiv_workspace *w);
KIV_EXPORT void kivworkspace_dropsnapshot(kiv_workspace *w);
// Writes nothing: -1.
KIV_EXPORT kiv_err kivworkspace_write(kiv_workspace *w);
// The quit sequence's first step: the snapshot before windows are asked to close.
KIV_EXPORT void kivworkspace_beginquit(void);
KIV_END_DECLS

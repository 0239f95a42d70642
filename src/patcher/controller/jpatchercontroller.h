// The patcher controller: the object through which every undoable edit of a
// patcher runs. Here its record, its undo manager and the serial numbers the
// patcher's changed state rests on; its transactions and commands build on it.
#pragma once

#include <kiv/kiv_object.h>

#include <cstdint>

struct kiv_undomanager;

struct kiv_jpatchercontroller {
    kiv_object ob;
    void *obex;
    void *patcher;                // not owned
    kiv_undomanager *undomanager; // owned
    void *transaction;            // the open transaction, or null
    kiv_int32 nesting;
};

// Registers "jpatchercontroller" (name space "nobox").
kiv_err jpatchercontroller_classinit();

KIV_BEGIN_DECLS
// The controller's undo manager, or null.
KIV_EXPORT kiv_undomanager *jpatchercontroller_getundomanager(void *controller);
// The serial number the patcher compares with its saved one: the top undo
// entry's, else the undo manager's saved serial number (0 for a null controller).
KIV_EXPORT int64_t jpatchercontroller_topserialnumber(void *controller);
KIV_END_DECLS

// The undo manager of a patcher controller: its two stacks of committed
// commands, the serial counter and the saved serial number.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>

#include <cstdint>

// One committed (or open) command: a name, its serial number and the do and
// undo lists of invocations (recording them comes with editing).
struct kiv_undoable_command {
    kiv_object ob;
    char *name;            // owned
    int64_t serial;        // 0 until committed
    kiv_linklist *dolist;  // owned
    kiv_linklist *undolist;
    void *doindex, *undoindex;
    kiv_symbol *category;
};

struct kiv_undomanager {
    kiv_object ob;
    void *owner;           // the controller that made it (not owned)
    kiv_linklist *undo;    // top first, owned
    kiv_linklist *redo;    // top first, owned
    int64_t serial;        // the last serial number given out
    int64_t savedserial;   // the serial of the state below the oldest undo entry
    void *current;         // the command being undone or redone
    void *logwriter;       // the log writer's qelem (made with the log)
    unsigned char undoing, redoing, restoring;
};

// Registers "undomanager" (name space "nobox").
kiv_err undomanager_classinit();

KIV_BEGIN_DECLS
// A manager with two empty stacks and counters 0, owned by the controller.
KIV_EXPORT kiv_undomanager *undomanager_new(void *owner);
// The top undo entry's serial number, or the saved serial number when the
// undo stack is empty (0 for a null manager).
KIV_EXPORT int64_t undomanager_topserialnumber(kiv_undomanager *m);
KIV_END_DECLS

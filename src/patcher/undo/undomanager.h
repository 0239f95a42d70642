// The undo manager of a patcher controller: its two stacks of committed
// commands, the serial counter and the saved serial number; the commands
// (a name, a serial, do and undo lists) and the invocations they hold; the
// log of unsaved commands written for recovery after a crash.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>

#include <cstdint>

struct kiv_dictionary;
struct kiv_qelem;

// One recorded message: sent to its target with its own copy of the atoms.
// Object atoms belong to the invocation.
struct kiv_invocation {
    kiv_object ob;
    void *target;
    kiv_symbol *selector;
    kiv_int32 ac;
    kiv_atom *av; // owned block
};

// One committed (or open) command.
struct kiv_undoable_command {
    kiv_object ob;
    char *name;            // owned
    int64_t serial;        // 0 until committed
    kiv_linklist *dolist;  // owned, run in list order to redo
    kiv_linklist *undolist;
    void *doindex, *undoindex; // merge indexes (key -> invocation), made on first keyed recording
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
    kiv_qelem *logwriter;  // writes the log once after a run of changes
    unsigned char undoing, redoing, restoring;
    // A commit freed a redo entry at or below the patcher's saved serial: the
    // saved state can no longer be reached by replay, so no log is written
    // until the patcher is saved again (its saved serial leaves lostsaved).
    unsigned char savedlost;
    int64_t lostsaved;
};

// Merging of undoable_command_addinvocation.
typedef kiv_atom_long (*kiv_invocation_matchfn)(kiv_invocation *recorded, kiv_invocation *fresh);
typedef kiv_atom_long (*kiv_invocation_keyfn)(kiv_invocation *inv);

// Registers "undomanager", "invocation" and "undoable_command" ("nobox").
kiv_err undomanager_classinit();

KIV_BEGIN_DECLS
// ---- invocations ----
// Copies the atoms (object atoms by pointer: the invocation takes those objects).
KIV_EXPORT kiv_invocation *invocation_new(void *target, kiv_symbol *selector, kiv_atom_long ac, const kiv_atom *av);
// Sends the message to the target; the answer is discarded.
KIV_EXPORT void invocation_invoke(kiv_invocation *inv);
// A copy with the atoms cloned (object atoms cloned).
KIV_EXPORT kiv_invocation *invocation_clone(kiv_invocation *inv);
// Replaces each object atom by its clone, so that an invocation can own the
// atoms; false (atoms as they were) when an object cannot be cloned.
bool invocation_cloneobjects(kiv_atom_long ac, kiv_atom *av);

// ---- commands ----
KIV_EXPORT kiv_undoable_command *undoable_command_new(const char *name);
KIV_EXPORT void undoable_command_setname(kiv_undoable_command *c, const char *name);
KIV_EXPORT void undoable_command_setcategory(kiv_undoable_command *c, kiv_symbol *category);
// Records inv on list (c's do or undo list) with merging; c takes inv.
// flags 2 (or 1 on the do list): a recorded equal invocation takes the new contents.
KIV_EXPORT void undoable_command_addinvocation(kiv_undoable_command *c, kiv_linklist *list, kiv_atom_long flags,
                                               kiv_invocation *inv, kiv_invocation_matchfn match,
                                               kiv_invocation_keyfn key);
// The two fixed forms: in front of the undo list; on the do list with flags 2.
KIV_EXPORT void undoable_command_addundo(kiv_undoable_command *c, kiv_invocation *inv);
KIV_EXPORT void undoable_command_adddo(kiv_undoable_command *c, kiv_invocation *inv, kiv_invocation_matchfn match,
                                       kiv_invocation_keyfn key);
// Appends a clone of inv to c's do list (inv stays the caller's).
KIV_EXPORT void undoable_command_appenddoclone(kiv_undoable_command *c, kiv_invocation *inv);
// Clones of other's undo invocations, in their order, in front of c's undo list.
KIV_EXPORT void undoable_command_prependundo(kiv_undoable_command *c, kiv_undoable_command *other);
KIV_EXPORT void undoable_command_runundo(kiv_undoable_command *c);
KIV_EXPORT void undoable_command_runredo(kiv_undoable_command *c);
// Frees both merge indexes (the invocations stay in their lists).
void undoable_command_freeindexes(kiv_undoable_command *c);

// ---- the manager ----
// A manager with two empty stacks and counters 0, owned by the controller.
KIV_EXPORT kiv_undomanager *undomanager_new(void *owner);
KIV_EXPORT void undomanager_push(kiv_undomanager *m, kiv_undoable_command *c);
// 0, or -1 when the stack is empty.
KIV_EXPORT kiv_err undomanager_undo(kiv_undomanager *m);
KIV_EXPORT kiv_err undomanager_redo(kiv_undomanager *m);
KIV_EXPORT const char *undomanager_topundoname(kiv_undomanager *m);
KIV_EXPORT const char *undomanager_topredoname(kiv_undomanager *m);
KIV_EXPORT kiv_symbol *undomanager_topundocategory(kiv_undomanager *m);
KIV_EXPORT kiv_symbol *undomanager_topredocategory(kiv_undomanager *m);
// The top undo entry's serial number, or the saved serial number when the
// undo stack is empty (0 for a null manager).
KIV_EXPORT int64_t undomanager_topserialnumber(kiv_undomanager *m);
KIV_EXPORT kiv_atom_long undomanager_canundo(kiv_undomanager *m);
KIV_EXPORT kiv_atom_long undomanager_canredo(kiv_undomanager *m);
// Non-zero while an undo or a redo runs (the controller's replay mode).
KIV_EXPORT kiv_atom_long undomanager_replaying(kiv_undomanager *m);
KIV_EXPORT kiv_atom_long undomanager_isrestoring(kiv_undomanager *m);
KIV_EXPORT kiv_undoable_command *undomanager_current(kiv_undomanager *m);
// Raises (1) or lowers (0) the undoing count, for a cancel that reverts.
void undomanager_setundoing(kiv_undomanager *m, bool on);

// ---- the log (undolog.cpp) ----
// Adds the "undo" entry of the unsaved commands; -1 (nothing added) when none.
KIV_EXPORT kiv_err undomanager_todictionary(kiv_undomanager *m, kiv_dictionary *d);
// Replaces both stacks from d's "undo" dictionary; -1 when it has none.
KIV_EXPORT kiv_err undomanager_fromdictionary(kiv_undomanager *m, kiv_dictionary *d);
// The commands of the dictionary atoms, in order (a new list, never null).
KIV_EXPORT kiv_linklist *undomanager_readstack(kiv_undomanager *m, kiv_atom_long ac, kiv_atom *av);
// The stack's commands between the saved and the current serial (a new list
// not owning them), or null when none.
KIV_EXPORT kiv_linklist *undomanager_unsavedcommands(kiv_undomanager *m, kiv_linklist *stack);
// One command read back from its record, its invocations aimed at target; null when none.
KIV_EXPORT kiv_undoable_command *undoable_command_fromdictionary(kiv_dictionary *d, void *target);
// The log writer's task: writes (or deletes) the controller's log now.
KIV_EXPORT void undomanager_writehistory(kiv_undomanager *m);
// Reloads the controller's log and replays it onto the document as opened.
KIV_EXPORT void undomanager_restorefromlog(kiv_undomanager *m);
// Sets the log writer.
void undomanager_schedulehistory(kiv_undomanager *m);
// The saved serial of the owner's patcher.
int64_t undomanager_patchersaved(kiv_undomanager *m);
KIV_END_DECLS

// The patcher controller ("jpatchercontroller"): transactions, undo and redo,
// the undo queries and the helpers its undoable commands share. The
// class-init is last.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_interfaces.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"

#include <cstring>
#include <string>

namespace {

// Stays null until jpatchercontroller_classinit has registered the class; until then
// controller_cast answers null for every object.
kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Carries an integer in the pointer-sized answer the direct methods return, so a refusal of -1
// reaches the caller as -1 cast to a pointer.
void *as_result(kiv_atom_long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The controller is of no use without an undo manager, so when none can be made the object is
// freed again and the caller gets null.
void *controller_new(void *patcher)
{
    auto *c = static_cast<kiv_jpatchercontroller *>(object_alloc(g_class));
    if (!c)
        return nullptr;
    c->patcher = patcher;
    c->pasteoffset[0] = c->pasteoffset[1] = 15;
    c->undomanager = undomanager_new(c);
    if (!c->undomanager) {
        freeobject(c);
        return nullptr;
    }
    return c;
}

// An open transaction is thrown away here, not reverted: its recorded undo does not run and the
// document keeps the changes. The owned pointers are cleared once freed, so nothing reached later
// in the teardown finds a dangling one.
void controller_free(kiv_jpatchercontroller *c)
{
    controller_typing_free(c);
    if (c->transaction)
        freeobject(c->transaction);
    c->transaction = nullptr;
    c->nesting = 0;
    if (c->undomanager)
        freeobject(c->undomanager);
    c->undomanager = nullptr;
    // A held log is deleted along with its controller. The folder number tells whether there is
    // one; the name alone does not.
    if (c->logpath != 0)
        path_deletefile(c->logname, c->logpath);
    c->logpath = 0;
    c->logname[0] = 0;
}

// Tells the controller's view, else every view of the patcher.
void announce(kiv_jpatchercontroller *c, kiv_symbol *what)
{
    // The controller does not own the view, which may have been freed since it was set, so the
    // pointer is tested before it is told anything.
    if (c->view && !object_isnogood(c->view))
        object_notify(c->view, what, nullptr);
    else
        jpatcher_notifyviews(c->patcher, what);
}

// Closes one level. At the outermost a transaction with something to redo
// becomes a new entry, or, given an entry of the undo stack, joins it.
kiv_atom_long end_one(kiv_jpatchercontroller *c, kiv_undoable_command *into = nullptr)
{
    // With no level open the call is refused and the count stays at zero; an unmatched end cannot
    // drive it negative.
    if (c->nesting < 1)
        return -1;
    if (--c->nesting > 0)
        return 0;
    kiv_undoable_command *t = c->transaction;
    // Detached before anything else runs: code called from the undo steps or the notifications
    // below sees no open transaction, and one it opens starts fresh instead of nesting into the
    // one being closed.
    c->transaction = nullptr;
    if (!t)
        return 0;
    if (linklist_getsize(t->dolist) == 0) {
        // an applied change with nothing to redo cannot become an entry: take
        // it back, so the document is as the patcher says it is
        if (linklist_getsize(t->undolist) > 0) {
            // While this is set the manager counts as undoing, so the recorded steps run as a
            // replay and not as new edits. It must be cleared again afterwards, or later edits
            // would be taken for replay too.
            undomanager_setundoing(c->undomanager, true);
            undoable_command_runundo(t);
            undomanager_setundoing(c->undomanager, false);
        }
        freeobject(t);
        return 0;
    }
    undoable_command_freeindexes(t);
    // The later edit must be redone last and undone first. If the entry did A and this transaction
    // did B, the joined entry redoes A, B and undoes B, A; hence do steps are appended and undo
    // steps go in front. The do steps are cloned because the transaction that holds them is freed
    // just after.
    if (into) {
        for (kiv_int32 i = 0, n = linklist_getsize(t->dolist); i < n; i++)
            undoable_command_appenddoclone(into, static_cast<kiv_invocation *>(linklist_getindex(t->dolist, i)));
        undoable_command_prependundo(into, t);
        freeobject(t);
        undomanager_schedulehistory(c->undomanager);
    } else {
        // The manager takes the transaction over on this path, so it is not freed here.
        undomanager_push(c->undomanager, t);
    }
    // Reached only when an outermost transaction left an entry or extended one. Inner ends and
    // transactions with nothing to redo return earlier, without marking the patcher dirty or
    // announcing an end.
    jpatcher_setdirty(c->patcher);
    announce(c, S("endtransaction"));
    return 0;
}

// Only the cancel that closes the outermost level has an effect. At nesting 2 the first cancel
// just lowers the count to 1 and its revert flag is ignored; the transaction stays open and may
// still be ended normally.
kiv_atom_long cancel_one(kiv_jpatchercontroller *c, bool revert)
{
    if (c->nesting < 1 || !c->transaction)
        return -1;
    if (--c->nesting > 0)
        return 0;
    kiv_undoable_command *t = c->transaction;
    c->transaction = nullptr;
    // Without revert the edits stay in the document and only their record is dropped, so they
    // cannot be undone.
    if (revert) {
        undomanager_setundoing(c->undomanager, true);
        undoable_command_runundo(t);
        undomanager_setundoing(c->undomanager, false);
    }
    freeobject(t);
    return 0;
}

// The view's selection is emptied first because the replayed commands add their targets to it
// through controller_select_replayed. Afterwards the selection shows what the step touched, not a
// mix with what was selected before.
kiv_atom_long undo_or_redo(kiv_jpatchercontroller *c, bool undo)
{
    if (c->view && !object_isnogood(c->view)) {
        object_attr_setvalueof(c->view, S("selectedboxes"), 0, nullptr);
        object_attr_setvalueof(c->view, S("selectedlines"), 0, nullptr);
    }
    kiv_err e = undo ? undomanager_undo(c->undomanager) : undomanager_redo(c->undomanager);
    // Called after the stacks have moved, since the patcher compares the top serial number with
    // its saved one.
    jpatcher_setdirty(c->patcher);
    return e ? -1 : 0;
}

// ---- the direct methods ----

void *m_begintransaction(kiv_jpatchercontroller *c, const char *name)
{
    // The name is used as it stands; the "transactions" table is not consulted here, unlike in
    // jpatchercontroller_begintransaction.
    return as_result(controller_open(c, name));
}

void *m_endtransaction(kiv_jpatchercontroller *c)
{
    return as_result(end_one(c));
}

void *m_canceltransaction(kiv_jpatchercontroller *c, char revert)
{
    return as_result(cancel_one(c, revert != 0));
}

void *m_canundo(kiv_jpatchercontroller *c)
{
    return as_result(undomanager_canundo(c->undomanager));
}

void *m_canredo(kiv_jpatchercontroller *c)
{
    return as_result(undomanager_canredo(c->undomanager));
}

void *m_topundoname(kiv_jpatchercontroller *c)
{
    // The cast only fits the text to the method's return type; callers must not write through it.
    return const_cast<char *>(undomanager_topundoname(c->undomanager));
}

void *m_topredoname(kiv_jpatchercontroller *c)
{
    return const_cast<char *>(undomanager_topredoname(c->undomanager));
}

void *m_topserialnumber(kiv_jpatchercontroller *c)
{
    return as_result(kiv_atom_long(undomanager_topserialnumber(c->undomanager)));
}

void *m_topundocategory(kiv_jpatchercontroller *c)
{
    return undomanager_topundocategory(c->undomanager);
}

void *m_topredocategory(kiv_jpatchercontroller *c)
{
    return undomanager_topredocategory(c->undomanager);
}

void *m_undo(kiv_jpatchercontroller *c)
{
    return as_result(undo_or_redo(c, true));
}

void *m_redo(kiv_jpatchercontroller *c)
{
    return as_result(undo_or_redo(c, false));
}

} // namespace

// ---- shared by the commands ----

std::string controller_tablename(const char *key)
{
    // Stays null when the table has no text for the key, and the key then serves as the name. A
    // null key is looked up as the empty string and can end as an empty name.
    const char *text = nullptr;
    interfaces_lookup(S("transactions"), S(key ? key : ""), &text);
    return text ? text : (key ? key : "");
}

kiv_jpatchercontroller *controller_cast(void *x)
{
    // The order matters: the pointer must prove to be a live object before its class is read.
    return x && g_class && objlive_valid(x) && kobj_class(x) == g_class ? static_cast<kiv_jpatchercontroller *>(x)
                                                                        : nullptr;
}

bool controller_recording(kiv_jpatchercontroller *c)
{
    return !undomanager_replaying(c->undomanager);
}

kiv_linklist *controller_list(kiv_jpatchercontroller *c, bool dolist)
{
    if (!c->transaction)
        return nullptr;
    // The list belongs to the open transaction, so the pointer must not be kept past the end or
    // cancel that closes it.
    return dolist ? c->transaction->dolist : c->transaction->undolist;
}

void *controller_resolve(kiv_jpatchercontroller *c, const kiv_atom *a)
{
    kiv_patcher *p = patcher_cast(c->patcher);
    return a && p ? patcher_atombox(p, *a) : nullptr;
}

std::vector<void *> controller_boxes(kiv_jpatchercontroller *c, kiv_atom_long ac, const kiv_atom *av)
{
    // The result can be shorter than the input, so its indexes need not match those of the atoms.
    // A box named twice appears twice, and a null atom array gives an empty result.
    std::vector<void *> v;
    for (kiv_atom_long i = 0; i < ac && av; i++)
        if (void *b = controller_resolve(c, av + i); b && object_classname(b) != S("jpatchline"))
            v.push_back(b);
    return v;
}

kiv_symbol *controller_name(const kiv_atom *a)
{
    if (a->type == KIV_A_SYM)
        return a->w.s;
    // The object is checked for life and class before its text is read; any other kind of atom, a
    // number included, falls through to null.
    if (a->type == KIV_A_OBJ && a->w.o && !object_isnogood(a->w.o) && object_classname(a->w.o) == S("string"))
        return gensym(string_getptr(reinterpret_cast<kiv_string *>(a->w.o)));
    return nullptr;
}

void *controller_status(kiv_atom *rv, kiv_atom_long v)
{
    // The result atom is optional; the same status goes back either way.
    if (rv)
        atom_setlong(rv, v);
    return as_result(v);
}

kiv_invocation *controller_invocation(kiv_jpatchercontroller *c, const char *selector, kiv_atom_long ac,
                                      const kiv_atom *av)
{
    return invocation_new(c, S(selector), ac, av);
}

kiv_atom_long controller_open(kiv_jpatchercontroller *c, const char *name)
{
    // A nested open only deepens the count and its name is ignored. Opening "Move" and then
    // "Resize" inside it gives one entry called "Move", which needs two ends to close.
    if (c->transaction) {
        c->nesting++;
        return 0;
    }
    // The controller's fields are set only once the command exists, so a failed open leaves no
    // level to close.
    kiv_undoable_command *t = undoable_command_new(name);
    if (!t)
        return -1;
    c->transaction = t;
    c->nesting = 1;
    // Sent after the transaction is in place, so a view that reacts by opening one nests into it.
    announce(c, S("begintransaction"));
    return 0;
}

kiv_atom_long controller_end_into(kiv_jpatchercontroller *c, kiv_undoable_command *into)
{
    return end_one(c, into);
}

kiv_atom_long controller_open_table(kiv_jpatchercontroller *c, const char *key)
{
    // The looked-up name is a temporary that lives only until this call returns.
    return controller_open(c, controller_tablename(key).c_str());
}

kiv_atom_long controller_open_command(kiv_jpatchercontroller *c, const char *command)
{
    const char *label = controller_commandlabel_seam(S(command));
    // A command without a label gives an empty name; unlike controller_tablename, this does not
    // fall back on the key.
    return controller_open(c, label ? label : "");
}

void controller_select_replayed(kiv_jpatchercontroller *c, void *target)
{
    // Outside a replay the selection is the user's and is left alone, and so it is while the
    // manager is restoring.
    if (controller_recording(c) || undomanager_isrestoring(c->undomanager) || !c->view || !target)
        return;
    controller_view_select_seam(c->view, target, object_classname(target) == S("jpatchline"));
}

// ---- the interface ----

extern "C" KIV_EXPORT kiv_undomanager *jpatchercontroller_getundomanager(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? c->undomanager : nullptr;
}

extern "C" KIV_EXPORT int64_t jpatchercontroller_topserialnumber(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? undomanager_topserialnumber(c->undomanager) : 0;
}

extern "C" KIV_EXPORT void jpatchercontroller_setpatcherview(void *x, void *view)
{
    // The pointer is stored without taking ownership. Setting null sends later announcements to
    // every view of the patcher.
    if (kiv_jpatchercontroller *c = controller_cast(x))
        c->view = view;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_begintransactionname(void *x, const char *name)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? controller_open(c, name) : -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_begintransaction(void *x, kiv_symbol *key)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? controller_open_table(c, key ? key->name : "") : -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_begincommandtransaction(void *x, kiv_symbol *command)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? controller_open_command(c, command ? command->name : "") : -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_beginmenutransaction(void *x, kiv_symbol *menu,
                                                                            kiv_symbol *command)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c)
        return -1;
    constexpr size_t kMax = 2047;
    std::string name;
    // The name is the menu's title, a space and the command's label: title "Arrange" and label
    // "Align" give "Arrange Align". A part that is not found is left out, and the result is cut to
    // kMax bytes.
    if (const char *title = menu ? controller_menutitle_seam(menu) : nullptr)
        name = title;
    if (const char *label = command ? controller_commandlabel_seam(command) : nullptr)
        name += std::string(" ") + label;
    if (name.size() > kMax)
        name.resize(kMax);
    return controller_open(c, name.c_str());
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_endtransaction(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? end_one(c) : -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_canceltransaction(void *x, char revert)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? cancel_one(c, revert != 0) : -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_finishtransaction(void *x, char drop)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    // During an undo or redo nothing is closed, whichever way drop is set. The answer is 0 on
    // every path, even when end_one refuses.
    if (!c || undomanager_replaying(c->undomanager))
        return 0;
    if (!drop) {
        end_one(c);
        return 0;
    }
    // Dropping closes one level, and at the outermost discards the record without running its
    // undo: the edits stay, with no entry and no announcement. From nesting 2 it only goes down to
    // 1.
    if (c->transaction && --c->nesting <= 0) {
        c->nesting = 0;
        freeobject(c->transaction);
        c->transaction = nullptr;
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_renametransaction(void *x, kiv_symbol *key)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !c->transaction)
        return -1;
    // Works at any depth and replaces the name the outermost open gave, so an inner step can name
    // the whole entry.
    undoable_command_setname(c->transaction, controller_tablename(key ? key->name : "").c_str());
    return 0;
}

extern "C" KIV_EXPORT kiv_symbol *jpatchercontroller_gettransactionname(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !c->transaction || !c->transaction->name)
        return nullptr;
    // The answer is a symbol, so it stays valid after the transaction and its own text are freed.
    return gensym(c->transaction->name);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_undo(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? undo_or_redo(c, true) : -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_redo(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? undo_or_redo(c, false) : -1;
}

kiv_err jpatchercontroller_classinit()
{
    // A second call does nothing, so the class is built only once.
    if (g_class)
        return 0;
    kiv_class *c = class_new("jpatchercontroller", kmeth(controller_new), kmeth(controller_free),
                             sizeof(kiv_jpatchercontroller), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_obexoffset_set(c, kiv_int32(offsetof(kiv_jpatchercontroller, obex)));
    struct Direct {
        const char *name;
        kiv_method fn;
    };
    // These methods are called with plain C arguments, not atoms, so a function's signature must
    // match what its callers pass.
    for (const Direct &d : {Direct{"begintransaction", kmeth(m_begintransaction)},
                            Direct{"endtransaction", kmeth(m_endtransaction)},
                            Direct{"canceltransaction", kmeth(m_canceltransaction)},
                            Direct{"canundo", kmeth(m_canundo)}, Direct{"canredo", kmeth(m_canredo)},
                            Direct{"topundoname", kmeth(m_topundoname)},
                            Direct{"topredoname", kmeth(m_topredoname)},
                            Direct{"topserialnumber", kmeth(m_topserialnumber)},
                            Direct{"topundocategory", kmeth(m_topundocategory)},
                            Direct{"topredocategory", kmeth(m_topredocategory)}, Direct{"undo", kmeth(m_undo)},
                            Direct{"redo", kmeth(m_redo)}})
        class_addmethod(c, d.fn, d.name, KIV_A_CANT, 0);
    // Each part adds its commands to the class while it is still being built, before it is
    // registered below.
    controller_geometry_register(c);
    controller_arrange_register(c);
    controller_layer_register(c);
    controller_create_register(c);
    controller_remove_register(c);
    controller_attrs_register(c);
    controller_paste_register(c);
    controller_typing_register(c);
    controller_groups_register(c);
    // On failure the unfinished class is freed and g_class stays null, so a later call can start
    // over.
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

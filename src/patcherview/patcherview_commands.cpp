// The patcher view's commands table (the clipboard commands through the
// patcher's controller, the mapping commands), performing a command
// and asking whether one is enabled (its owner first), its two queued
// refreshes (find results; the toolbar and the menu bar) and what schedules
// them.
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/encapsulate.h"
#include "patcherview/patcherview_mapping.h"
#include "patcherview/patcherview_window.h"
#include "ui/windows/KivMenuModel.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace kiv::patcherview {

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The module's table of command names: 1 marks those that go to the view the
// window's frame shows.
std::map<kiv_symbol *, long> &command_names()
{
    static std::map<kiv_symbol *, long> names;
    return names;
}

std::atomic<long> g_refreshes{0}, g_finds{0};

struct Selection {
    std::vector<kiv_atom> boxes, cords;
};

Selection selection(t_patcherview *v)
{
    Selection s;
    if (!v->component)
        return s;
    for (auto [set, out] : {std::pair{&v->component->selectedBoxes, &s.boxes},
                            std::pair{&v->component->selectedCords, &s.cords}}) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        selectedcomponentset_getatoms(set, 0, 0, &n, &av);
        out->assign(av, av + (av ? n : 0));
        sysmem_freeptr(av);
    }
    return s;
}

// The patcher's controller, editing from this view.
void *controller(t_patcherview *v)
{
    void *c = jpatcher_get_controller(v->patcher);
    if (c)
        jpatchercontroller_setpatcherview(c, v);
    return c;
}

kiv_atom_long send_controller(t_patcherview *v, const char *selector, std::vector<kiv_atom> av)
{
    void *c = controller(v);
    if (!c)
        return -1;
    kiv_atom r;
    atom_setlong(&r, -1);
    object_method_typed(c, S(selector), kiv_atom_long(av.size()), av.data(), &r);
    return atom_getlong(&r);
}

kiv_atom_long answer(kiv_atom *rv, kiv_atom_long r)
{
    if (rv)
        atom_setlong(rv, r);
    return r;
}

kiv_atom_long cmd_copy(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    Selection s = selection(v);
    if (s.boxes.empty() && !(v->component && v->component->editBox))
        return answer(rv, 0);
    if (v->component) {
        if (cmd == S("cut"))
            v->component->cutCommand();
        else
            v->component->copyCommand(cmd == S("copycompressed"));
        return answer(rv, 0);
    }
    const char *selector = cmd == S("cut") ? "cut" : cmd == S("copycompressed") ? "copycompressed" : "copy";
    return answer(rv, send_controller(v, selector, s.boxes));
}

kiv_atom_long cmd_paste(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (v->component) {
        v->component->pasteCommand(cmd == S("contextualpaste"));
        return answer(rv, 0);
    }
    return answer(rv, send_controller(v, "paste", {}));
}

kiv_atom_long cmd_clr(t_patcherview *v, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (v->component) {
        v->component->clearCommand();
        return answer(rv, 0);
    }
    Selection s = selection(v);
    kiv_atom_long r = 0;
    // the cords first: removing a box frees its cords
    if (!s.cords.empty())
        r = send_controller(v, "removelines", s.cords);
    if (!s.boxes.empty())
        r = send_controller(v, "removeobjects", s.boxes);
    return answer(rv, r);
}

kiv_atom_long cmd_dup(t_patcherview *v, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (v->component) {
        v->component->duplicateCommand();
        return answer(rv, 0);
    }
    Selection s = selection(v);
    return answer(rv, s.boxes.empty() ? 0 : send_controller(v, "duplicate", s.boxes));
}

// The view's table of transforms is never filled: nothing to apply.
kiv_atom_long cmd_none(t_patcherview *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    return answer(rv, 0);
}

// The clipboard commands are off while a modal component elsewhere keeps
// events from the view's surface, or while a toolkit text editor outside
// every box's text field has the keyboard focus.
bool blocked(t_patcherview *v)
{
    if (v->component && v->component->isCurrentlyBlockedByAnotherModalComponent())
        return true;
    juce::Component *f = juce::Component::getCurrentlyFocusedComponent();
    if (!dynamic_cast<juce::TextEditor *>(f))
        return false;
    for (juce::Component *c = f; c; c = c->getParentComponent())
        if (dynamic_cast<TextfieldComponent *>(c))
            return false;
    return true;
}

// The box whose text is edited, when it has an open editor.
BoxComponent *edited(t_patcherview *v)
{
    BoxComponent *b = v->component ? v->component->editBox : nullptr;
    return b && b->textfieldComponent() && b->textfieldComponent()->isEditing() ? b : nullptr;
}

// The open text editor's highlighted text, in a box that lets its text be
// selected.
bool editor_selection(t_patcherview *v)
{
    BoxComponent *b = edited(v);
    return b && !b->ignoresTextField() && b->textfieldComponent()->hasSelection();
}

// The focused box's object (else the box), when it keeps the commands: in
// a locked view always, unlocked only with a continuous focus.
void *focused_box(t_patcherview *v)
{
    BoxComponent *b = v->component ? v->component->getFocusedBoxComponent() : nullptr;
    if (!b)
        return nullptr;
    void *o = jbox_get_object(b->box());
    if (!v->locked && !(o && zgetfn(o, S("unlockedinteraction_continuousfocus")) &&
                        object_method(o, S("unlockedinteraction_continuousfocus"))))
        return nullptr;
    return o ? o : b->box();
}

// A focused box decides a box-level command: its "menuitem_enable" answer,
// else whether it has a method of that name.
kiv_atom_long box_decides(void *o, const char *boxcommand)
{
    if (!boxcommand)
        return 0;
    static kiv_symbol *const enable = S("menuitem_enable");
    if (zgetfn(o, enable))
        return object_method(o, enable, S(boxcommand)) ? 1 : 0;
    return zgetfn(o, S(boxcommand)) ? 1 : 0;
}

// The clipboard's kinds of data (1 text, 2 old patcher text, 4 JSON patcher
// data, 8 a bitmap, 16 other JSON); the reads in progress are counted.
std::atomic<long> g_clipboard_reads{0};

kiv_atom_long clipboard_kinds()
{
    void *clip = object_new(S("nobox"), S("clipboard"));
    if (!clip)
        return 0;
    static kiv_symbol *const kinds = S("datatypes");
    g_clipboard_reads++;
    const auto bits = zgetfn(clip, kinds) ? kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(clip, kinds))) : 0;
    g_clipboard_reads--;
    freeobject(clip);
    return bits;
}

bool paused()
{
    return kernel_debuggerpaused() != 0;
}

kiv_atom_long en_copy(t_patcherview *v, kiv_symbol *cmd)
{
    if (!v->component || blocked(v))
        return 0;
    if (cmd == S("cut") && paused())
        return 0;
    if (edited(v))
        return editor_selection(v) ? 1 : 0;
    if (void *o = focused_box(v))
        return box_decides(o, cmd == S("cut") ? "bcut" : cmd == S("copy") ? "bcopy" : nullptr);
    return !v->locked && v->component->getSelectedBoxCount() > 0;
}

// Never while a box's text is edited or a box has the focus.
kiv_atom_long en_dup(t_patcherview *v, kiv_symbol *)
{
    if (!v->component || blocked(v) || edited(v) || focused_box(v))
        return 0;
    return !v->locked && v->component->getSelectedBoxCount() > 0;
}

kiv_atom_long en_clr(t_patcherview *v, kiv_symbol *)
{
    if (!v->component || blocked(v) || paused())
        return 0;
    if (edited(v))
        return 1;
    if (void *o = focused_box(v))
        return box_decides(o, "bclear");
    return !v->locked && (v->component->getSelectedBoxCount() > 0 || v->component->getSelectedCordCount() > 0);
}

// The clipboard's kinds: 1 text, 2 the old patcher text, 4 JSON patcher
// data. An edited text takes plain text; the view takes patcher data.
kiv_atom_long en_paste(t_patcherview *v, kiv_symbol *)
{
    if (!v->component || blocked(v))
        return 0;
    if (edited(v)) {
        const kiv_atom_long kinds = clipboard_kinds();
        return (kinds & 1) && !(kinds & 4) ? 1 : 0;
    }
    if (void *o = focused_box(v))
        return box_decides(o, "bpaste");
    if (v->locked)
        return 0;
    return (clipboard_kinds() & (2 | 4)) ? 1 : 0;
}

kiv_atom_long en_transform(t_patcherview *v, kiv_symbol *)
{
    return v->component && v->component->getSelectedBoxCount() > 0;
}

// "undo" and "redo": one step of the patcher's history, through its
// controller; not while a box's text is edited (its editor has its own).
kiv_atom_long cmd_history(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    void *c = edited(v) ? nullptr : controller(v);
    if (!c)
        return answer(rv, 0);
    return answer(rv, cmd == S("redo") ? jpatchercontroller_redo(c) : jpatchercontroller_undo(c));
}

kiv_atom_long en_history(t_patcherview *v, kiv_symbol *cmd)
{
    void *c = jpatcher_get_controller(v->patcher);
    if (!c || edited(v) || blocked(v))
        return 0;
    return object_method(c, cmd == S("redo") ? S("canredo") : S("canundo")) != nullptr;
}

// "find": the find bar opens on its present text, in an unlocked view.
kiv_atom_long cmd_find(t_patcherview *v, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (v->locked)
        return answer(rv, 0);
    char *text = nullptr;
    object_method(v, S("getfindtext"), &text);
    object_method(v, S("executefind"), gensym(text ? text : ""));
    sysmem_freeptr(text);
    return answer(rv, 0);
}

kiv_atom_long en_find(t_patcherview *v, kiv_symbol *)
{
    return v->component && !v->locked;
}

void refresh_call(void *arg, void *)
{
    auto *v = static_cast<t_patcherview *>(arg);
    // (set and cleared atomically: a rebuild is never entered twice)
    if (std::atomic_ref<char>(v->refreshing).exchange(1))
        return;
    g_refreshes++;
    invalidate_frame_toolbars(v);
    if (kiv::windows::KivMenuModel *m = kiv::windows::KivMenuModel::existing())
        m->refresh();
    std::atomic_ref<char>(v->refreshing).store(0);
}

// One search per pass of the main loop, however many changes asked for it.
void find_call(void *arg)
{
    g_finds++;
    run_find(static_cast<t_patcherview *>(arg));
}

void *m_commandupdate(t_patcherview *v)
{
    schedule_refresh(v);
    return nullptr;
}

// The view that takes the command: the view the window shows for the
// frame's commands, else this one.
t_patcherview *command_target(t_patcherview *v, kiv_symbol *cmd)
{
    static kiv_symbol *const assoc = S("assoc");
    if (command_goes_to_frame(cmd))
        if (void *w = live_window(v); w && object_attr_get(w, assoc))
            if (t_patcherview *shown = view_cast(object_attr_getobj(w, assoc)))
                return shown;
    return v;
}

// The target's owner when it is live and has the method.
void *owner_with(t_patcherview *v, kiv_symbol *s)
{
    return v->owner && object_islive(v->owner, v->owner_serial) && zgetfn(v->owner, s) ? v->owner : nullptr;
}

void set_activeview(void *owner, t_patcherview *v)
{
    static kiv_symbol *const activeview = S("activeview");
    if (object_attr_get(owner, activeview))
        object_attr_setobj(owner, activeview, v);
}

// Whether the owner's answer counts as done: a whole number or a float
// (truncated) that is not 0, a symbol read as a decimal whole number.
bool owner_done(const kiv_atom &r)
{
    switch (r.type) {
    case KIV_A_LONG:
        return atom_getlong(&r) != 0;
    case KIV_A_FLOAT: {
        const double d = atom_getfloat(&r);
        return std::isfinite(d) && std::trunc(d) != 0;
    }
    case KIV_A_SYM: {
        kiv_symbol *s = atom_getsym(&r);
        const char *text = s && s->name ? s->name : "";
        char *end = nullptr;
        errno = 0;
        const long long n = std::strtoll(text, &end, 10);
        if (end == text || *end || errno == ERANGE) {
            post("%s: bad number", text);
            return false;
        }
        return n != 0;
    }
    default:
        return false;
    }
}

// "command": the owner's method of the command's name first,
// else the view class's action; then the toolbars and menus refresh.
void *m_command(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av->type != KIV_A_SYM || !atom_getsym(av))
        return nullptr;
    kiv_symbol *cmd = atom_getsym(av);
    // an editing operation in progress takes no command
    if (kiv_jpatchercontroller *c = controller_cast(jpatcher_get_controller(v->patcher));
        c && (c->transaction || c->creatingobject))
        return nullptr;
    t_patcherview *target = command_target(v, cmd);
    bool done = false;
    if (void *owner = owner_with(target, cmd)) {
        kiv_atom r;
        atom_setlong(&r, 0);
        set_activeview(owner, target);
        const kiv_err e = object_method_typed(owner, cmd, ac - 1, av + 1, &r);
        if (object_islive(owner, target->owner_serial))
            set_activeview(owner, nullptr);
        done = e == 0 && owner_done(r);
    }
    if (!done) {
        kiv_atom r;
        object_handlecommand(target, cmd, ac - 1, av + 1, &r);
    }
    schedule_refresh(target);
    return nullptr;
}

// "updatecommand" (command, out: handled): the owner's answer when it gives
// one, else the class's enabler (none: disabled).
void *m_updatecommand(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long *handled)
{
    static kiv_symbol *const update = S("updatecommand");
    if (!cmd)
        return nullptr;
    t_patcherview *target = command_target(v, cmd);
    if (void *owner = owner_with(target, update)) {
        kiv_atom_long flag = 0;
        set_activeview(owner, target);
        void *r = object_method(owner, update, cmd, &flag);
        if (object_islive(owner, target->owner_serial))
            set_activeview(owner, nullptr);
        if (flag) {
            if (handled)
                *handled = 1;
            return r;
        }
    }
    return reinterpret_cast<void *>(kiv_ptr_int(object_commandenabled(target, cmd) != 0 ? 1 : 0));
}

// "encapsulate" (with "plexa" for that kind) and "deencapsulate".
void *m_encapsulate(t_patcherview *v, kiv_symbol *kind)
{
    patcherview_encapsulate(v, kind == S("plexa") ? 1 : 0);
    return nullptr;
}

void *m_deencapsulate(t_patcherview *v)
{
    patcherview_deencapsulate(v);
    return nullptr;
}

} // namespace

void make_queues(t_patcherview *v)
{
    v->findqelem = qelem_new(v, find_call);
    v->refreshqelem = object_new_imp(nullptr, S("sysqelem"), v, reinterpret_cast<void *>(refresh_call), nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr);
}

void free_queues(t_patcherview *v)
{
    if (v->findqelem)
        qelem_free(static_cast<kiv_qelem *>(v->findqelem));
    v->findqelem = nullptr;
    free_find(v);
    if (v->refreshqelem)
        freeobject(v->refreshqelem);
    v->refreshqelem = nullptr;
}

void schedule_refresh(t_patcherview *v)
{
    if (v->refreshqelem)
        sysqelem_enqueue(v->refreshqelem);
}

void schedule_find(t_patcherview *v)
{
    if (v->findqelem)
        qelem_set(static_cast<kiv_qelem *>(v->findqelem));
}

bool command_goes_to_frame(kiv_symbol *name)
{
    auto it = command_names().find(name);
    return it != command_names().end() && it->second == 1;
}

void add_commands(kiv_class *c)
{
    struct Command {
        const char *name;
        kiv_method action, enabler;
        long value;
    } commands[] = {
        {"transform_object", kmeth(cmd_none), kmeth(en_transform), 0},
        {"cut", kmeth(cmd_copy), kmeth(en_copy), 0},
        {"copy", kmeth(cmd_copy), kmeth(en_copy), 0},
        {"copycompressed", kmeth(cmd_copy), kmeth(en_copy), 0},
        {"paste", kmeth(cmd_paste), kmeth(en_paste), 0},
        {"contextualpaste", kmeth(cmd_paste), kmeth(en_paste), 0},
        {"clr", kmeth(cmd_clr), kmeth(en_clr), 0},
        {"dup", kmeth(cmd_dup), kmeth(en_dup), 0},
        {"showmappings", kmeth(cmd_drawertab), kmeth(en_drawertab), 1},
        {"enablemidimapping", kmeth(cmd_enablemapping), kmeth(en_enablemapping), 0},
        {"enablekeymapping", kmeth(cmd_enablemapping), kmeth(en_enablemapping), 0},
        {"midimap", kmeth(cmd_sourcemap), kmeth(en_sourcemap), 0},
        {"keymap", kmeth(cmd_sourcemap), kmeth(en_sourcemap), 0},
        {"enableformapping", kmeth(cmd_enableformapping), kmeth(en_enableformapping), 0},
        {"deletemapping", kmeth(cmd_deletemapping), kmeth(en_deletemapping), 0},
        {"showsidebarsearch", kmeth(cmd_drawertab), kmeth(en_drawertab), 1},
        {"undo", kmeth(cmd_history), kmeth(en_history), 0},
        {"redo", kmeth(cmd_history), kmeth(en_history), 0},
        {"find", kmeth(cmd_find), kmeth(en_find), 0},
    };
    for (const Command &k : commands) {
        class_addcommand(c, k.action, k.enabler, nullptr, k.name);
        command_names()[S(k.name)] = k.value;
    }
    class_addmethod(c, kmeth(m_commandupdate), "commandupdate", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_command), "command", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_updatecommand), "updatecommand", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_encapsulate), "encapsulate", KIV_A_OPTSYM, 0);
    class_addmethod(c, kmeth(m_deencapsulate), "deencapsulate", 0);
}

} // namespace kiv::patcherview

extern "C" KIV_EXPORT long kiv_patcherview_test_refreshes(void)
{
    return kiv::patcherview::g_refreshes.load();
}

extern "C" KIV_EXPORT long kiv_patcherview_test_finds(void)
{
    return kiv::patcherview::g_finds.load();
}

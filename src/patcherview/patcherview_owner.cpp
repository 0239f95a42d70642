// The patcher view's remaining methods: progress in a box, drags over the
// view and its drop-target indicator, disabling its input, the questions it
// passes to its owner (drags, files, types), saving to a file, the menus of
// the patcher's parents and of a box's general help, and the reference
// command with its label.
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"

#include <string>
#include <vector>

namespace kiv::patcherview {

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

BoxComponent *box_component(t_patcherview *v, void *box)
{
    return v->component && box ? v->component->getBoxComponent(box) : nullptr;
}

// The owner when it is live and has the method.
void *owner_with(t_patcherview *v, kiv_symbol *s)
{
    return v->owner && object_islive(v->owner, v->owner_serial) && zgetfn(v->owner, s) ? v->owner : nullptr;
}

void *m_startprogress(t_patcherview *v, void *box, double *progress)
{
    if (BoxComponent *b = box_component(v, box))
        b->startProgress(progress);
    return nullptr;
}

void *m_stopprogress(t_patcherview *v, void *box)
{
    if (BoxComponent *b = box_component(v, box))
        b->stopProgress();
    return nullptr;
}

void *m_dragactive(t_patcherview *v, kiv_atom_long on)
{
    PatcherComponent *c = v->component;
    if (!c)
        return nullptr;
    if (c->dragInProgress != (on != 0)) {
        c->dragInProgress = on != 0;
        c->canvas()->repaint();
    }
    return nullptr;
}

// The indicator: a small marker in the handle layer at the point.
class DropTargetIndicator final : public juce::Component {
public:
    DropTargetIndicator() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        g.setColour(juce::Colour(PatcherComponent::selectionBackgroundColour()));
        g.drawEllipse(getLocalBounds().toFloat().reduced(1.0f), 2.0f);
    }
};

void *m_showtarget(t_patcherview *v, kiv_atom_long on, double x, double y)
{
    PatcherComponent *c = v->component;
    if (!c)
        return nullptr;
    if (!on) {
        c->dropTargetIndicator.reset();
        return nullptr;
    }
    if (!c->dropTargetIndicator) {
        c->dropTargetIndicator = std::make_unique<DropTargetIndicator>();
        c->handleLayer->addAndMakeVisible(*c->dropTargetIndicator);
    }
    const juce::Point<int> at = c->patcherToCanvas(x, y);
    c->dropTargetIndicator->setBounds(at.x - 8, at.y - 8, 16, 16);
    return nullptr;
}

void *m_disableui(t_patcherview *v, kiv_atom_long disable)
{
    PatcherComponent *c = v->component;
    if (!c)
        return nullptr;
    if (!disable) {
        c->disableScreen.reset();
    } else if (!c->disableScreen) {
        c->disableScreen = std::make_unique<PatcherComponentDisableScreen>(c);
        c->addAndMakeVisible(*c->disableScreen);
    }
    return nullptr;
}

// ---- the owner's questions ----

void *m_isinterestedinfiledrag(t_patcherview *v)
{
    static kiv_symbol *const s = S("isinterestedinfiledrag"), *const drop = S("dropfiles");
    if (void *o = owner_with(v, s))
        return object_method(o, s, v);
    return reinterpret_cast<void *>(kiv_ptr_int(owner_with(v, drop) ? 1 : 0));
}

// "dragenter", "dragmove", "dragexit" and "dropfiles": the owner's function
// of the name gets the view, the point and the drag data.
template <const char *Name>
void *m_ownerdrag(t_patcherview *v, kiv_pt *pt, void *data)
{
    kiv_symbol *s = S(Name);
    if (void *o = owner_with(v, s))
        return object_method(o, s, v, pt, data);
    return nullptr;
}
constexpr char kDragEnter[] = "dragenter", kDragMove[] = "dragmove", kDragExit[] = "dragexit",
               kDropFiles[] = "dropfiles";

void *m_getdeftype(t_patcherview *v, kiv_uint32 *type)
{
    static kiv_symbol *const s = S("getdeftype");
    if (void *o = owner_with(v, s))
        return object_method(o, s, type);
    if (type)
        *type = jpatcher_getfiletype(v->patcher);
    return nullptr;
}

// A list of one type, the patcher's file type: a new block (sysmem) that
// the caller frees.
void *m_gettypelist(t_patcherview *v, kiv_atom_long *count, kiv_uint32 **types)
{
    static kiv_symbol *const s = S("gettypelist");
    if (void *o = owner_with(v, s))
        return object_method(o, s, count, types);
    if (!count || !types)
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    *types = static_cast<kiv_uint32 *>(sysmem_newptr(sizeof(kiv_uint32)));
    *count = *types ? 1 : 0;
    if (*types)
        (*types)[0] = jpatcher_getfiletype(v->patcher);
    return nullptr;
}

// "saveto" (file name, path id, flag), as the window sends it to save: the
// owner's when it has one, else the patcher's document is written there; 0
// when written.
void *m_saveto(t_patcherview *v, char *name, void *path, void *flag)
{
    static kiv_symbol *const s = S("saveto");
    if (void *o = owner_with(v, s))
        return object_method(o, s, name, path, flag);
    if (!name || !name[0])
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    const kiv_err e = jpatcher_saveto(v->patcher, nullptr, name, short(reinterpret_cast<kiv_ptr_int>(path)));
    return reinterpret_cast<void *>(kiv_ptr_int(e));
}

// ---- menus ----

std::string parent_label(void *p)
{
    kiv_symbol *name = jpatcher_get_name(p);
    if (name && name->name[0])
        return name->name;
    kiv_symbol *title = jpatcher_get_title(p);
    if (title && title->name[0])
        return title->name;
    return name ? name->name : "";
}

// The patcher's parents, outermost first, as items 1, 2, ... of the menu.
void *m_listparents(t_patcherview *v, kiv_jpopupmenu *menu)
{
    if (!menu)
        return nullptr;
    std::vector<void *> parents;
    for (void *p = jpatcher_get_parentpatcher(v->patcher); p && parents.size() < 256; p = jpatcher_get_parentpatcher(p))
        parents.push_back(p);
    kiv_atom_long id = 1;
    for (auto it = parents.rbegin(); it != parents.rend(); ++it)
        jpopupmenu_additem(menu, id++, parent_label(*it).c_str(), nullptr, 0, 0, nullptr);
    return nullptr;
}

// One item per entry of the box's general help list, each with a fresh
// command id.
void *m_listboxgeneralhelp(t_patcherview *, void *box, kiv_jpopupmenu *menu)
{
    if (!menu || !box || object_isnogood(box))
        return nullptr;
    kiv_atom_long n = 0;
    kiv_symbol **texts = nullptr;
    helpcategory_collect(box, &n, nullptr, &texts);
    for (kiv_atom_long i = 0; texts && i < n; i++)
        if (texts[i])
            jpopupmenu_additem(menu, jcommand_allocid(texts[i]), texts[i]->name, nullptr, 0, 0, nullptr);
    sysmem_freeptr(texts);
    return nullptr;
}

// The name to show for a box's object: the typed name for a placeholder,
// else its class name; none for a box without an object.
std::string shown_name(void *box)
{
    static kiv_symbol *const jbogus = S("jbogus"), *const helpname = S("helpname");
    void *obj = box ? jbox_get_object(box) : nullptr;
    if (!obj || obj == box || object_isnogood(obj))
        return {};
    if (object_classname(obj) == jbogus && zgetfn(obj, helpname)) {
        char typed[256] = "";
        object_method(obj, helpname, typed);
        typed[255] = 0;
        return typed;
    }
    kiv_symbol *name = object_classname(obj);
    return name && name->name ? name->name : "";
}

// "reference_enable" (command): the command's label on each of its menu
// items, "Open <name> Reference" for one selected box, "Reference for
// Selected Object" when it has no name; always enabled.
kiv_atom_long m_reference_enable(t_patcherview *v, kiv_symbol *command)
{
    static kiv_symbol *const reference = S("reference"), *const box = S("box");
    kiv_symbol *name = command && command->name ? command : reference;
    kiv_jcommand *cmd = jcommand_lookup(name);
    kiv_symbol *own = cmd ? object_attr_getsym(cmd, S("label")) : nullptr;
    const std::string base = own && own->name[0] ? own->name : str_tr("Reference");
    std::string text = base;
    if (v->component && v->component->getSelectedBoxCount() == 1) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        v->component->getSelectedBoxesAsAtoms(&n, &av);
        const std::string shown = shown_name(n > 0 ? atom_getobj(av) : nullptr);
        sysmem_freeptr(av);
        kiv_symbol *group = object_attr_getsym(v->patcher, S("classnamespace"));
        if (!shown.empty() && (name == reference || !group || group == box))
            text = std::string(str_tr("Open")) + " " + shown + " " + base;
        else
            text = base + " for Selected Object";
    }
    if (cmd)
        jmenu_command_settext(name, text.c_str());
    return 1;
}

// "reference": the surface opens the reference of the selection.
void *m_reference(t_patcherview *v)
{
    if (v->component)
        v->component->openReference();
    return nullptr;
}

void *m_nothing(t_patcherview *)
{
    return nullptr;
}

} // namespace

void add_owner_methods(kiv_class *c)
{
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"startprogress", kmeth(m_startprogress)},
        {"stopprogress", kmeth(m_stopprogress)},
        {"dragactive", kmeth(m_dragactive)},
        {"disableui", kmeth(m_disableui)},
        {"isinterestedinfiledrag", kmeth(m_isinterestedinfiledrag)},
        {"dragenter", kmeth(m_ownerdrag<kDragEnter>)},
        {"dragmove", kmeth(m_ownerdrag<kDragMove>)},
        {"dragexit", kmeth(m_ownerdrag<kDragExit>)},
        {"dropfiles", kmeth(m_ownerdrag<kDropFiles>)},
        {"getdeftype", kmeth(m_getdeftype)},
        {"gettypelist", kmeth(m_gettypelist)},
        {"saveto", kmeth(m_saveto)},
        {"listparents", kmeth(m_listparents)},
        {"listboxgeneralhelp", kmeth(m_listboxgeneralhelp)},
        {"reference_enable", kmeth(m_reference_enable)},
        {"reference", kmeth(m_reference)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_showtarget), "showtarget", KIV_A_LONG, KIV_A_FLOAT, KIV_A_FLOAT, 0);
    for (const char *n : {"listgeneralhelp", "listprototypes", "listboxprototype", "saveboxprototype",
                          "applyboxprototype", "listtransforms", "listboxtransform", "boxcontextitems",
                          "listboxcontextitems"})
        class_addmethod(c, kmeth(m_nothing), n, KIV_A_CANT, 0);
}

} // namespace kiv::patcherview

// What the surface shows of a box's progress, a drag, the drop-target
// indicator and the disabled state.
extern "C" KIV_EXPORT void kiv_patcherview_test_surfacestate(void *view, void *box, int *progress, int *dragging,
                                                            int *target, int *disabled)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    PatcherComponent *c = v ? v->component : nullptr;
    BoxComponent *b = c && box ? c->getBoxComponent(box) : nullptr;
    *progress = 0;
    if (b)
        for (juce::Component *child : b->getChildren())
            *progress += dynamic_cast<juce::ProgressBar *>(child) != nullptr;
    *dragging = c && c->dragInProgress;
    *target = c && c->dropTargetIndicator ? 1 : 0;
    *disabled = c && c->disableScreen ? 1 : 0;
}

// Runs the lock and presentation switch as the view does, with or without
// Shift held, and answers its time; *gliding counts the boxes animated.
extern "C" KIV_EXPORT int kiv_patcherview_test_modetime(void *view, int animate, int shift, int *gliding)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    PatcherComponent *c = v ? v->component : nullptr;
    if (!c)
        return -1;
    const juce::ModifierKeys kept = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers =
        shift ? kept.withFlags(juce::ModifierKeys::shiftModifier) : kept.withoutFlags(juce::ModifierKeys::shiftModifier);
    c->updateViewMode(animate != 0);
    juce::ModifierKeys::currentModifiers = kept;
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    int n = 0;
    for (auto &b : c->boxComponents)
        n += animator.isAnimating(b.get());
    if (gliding)
        *gliding = n;
    for (auto &b : c->boxComponents)
        animator.cancelAnimation(b.get(), true);
    return c->lastModeTime;
}

// Puts the view's surface in a window of its own at (x, y) on the screen
// (on 1) or takes it off (on 0); answers the window's native handle.
extern "C" KIV_EXPORT unsigned long kiv_patcherview_test_ondesktop(void *view, int on, int x, int y, int w, int h)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    PatcherComponent *c = v ? v->component : nullptr;
    if (!c)
        return 0;
    if (!on) {
        if (c->isOnDesktop())
            c->removeFromDesktop();
        return 0;
    }
    c->setBounds(x, y, w, h);
    c->setVisible(true);
    c->addToDesktop(0);
    c->toFront(false);
    juce::ComponentPeer *peer = c->getPeer();
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

// Starts a move (1) or a resize from the bottom-right square (2) of the
// view's selection and takes it (dx, dy) on; 0 only reads. Answers
// 1 while a move runs, 2 while a resize runs.
extern "C" KIV_EXPORT int kiv_patcherview_test_transform(void *view, int start, double dx, double dy)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    PatcherComponent *c = v ? v->component : nullptr;
    if (!c)
        return -1;
    if (start == 1) {
        c->beginMoveSelection(true);
        c->moveSelectionBy(dx, dy);
    } else if (start == 2) {
        c->beginSizingSelection(4);
        c->sizeBoxesBy(dx, dy);
    }
    return (c->moving ? 1 : 0) | (c->sizing ? 2 : 0);
}

// Makes a component modal: one of its own elsewhere (1), the view's surface
// (2), or none (0: the last one made modal leaves that state).
extern "C" KIV_EXPORT void kiv_patcherview_test_modal(void *view, int which)
{
    static juce::Component *elsewhere = nullptr;
    static juce::Component::SafePointer<juce::Component> last;
    if (last)
        last->exitModalState(0);
    last = nullptr;
    t_patcherview *v = kiv::patcherview::view_cast(view);
    if (which == 1) {
        if (!elsewhere)
            elsewhere = new juce::Component("modal elsewhere");
        last = elsewhere;
    } else if (which == 2 && v && v->component) {
        last = v->component;
    }
    if (last)
        last->enterModalState(false);
    if (which == 0) {
        delete elsewhere;
        elsewhere = nullptr;
    }
}

// The magnifier's lens: finding the patcher under a point, the floating view
// made on it and moved to show that point at twice its size, the watched
// attributes copied between the two views, the pointer, the settings menu,
// and the lens's outline.
#include "ui/magnifier/PatcherMagnifier.h"

#include "graphics/colours/jrgba_shared.h"
#include "graphics/input/jinput_shared.h"
#include "kernel/builtin.h"
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include <cmath>
#include <vector>

namespace {

// Equal names give the same symbol, which is why the code below can compare symbols by pointer.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// syncAllAttributes copies these in this order, and syncAttribute ignores a name that isn't among
// them.
const char *const kWatched[] = {"presentation", "locked", "selectedboxes", "selectedlines"};
// Entry i becomes menu item i + 1, and that number goes to setMode as the mode, so the order must
// follow the mode constants.
const char *const kModeNames[] = {"Magnify Under Cursor", "Magnify Under Cursor (Alt Down)",
                                  "Magnify Under Magnifier"};

// The lens's last place on the screen, kept across hides.
struct {
    int x = 0, y = 0, w = 0, h = 0;
} g_last;

// Set while syncAttribute writes to a view. If that write reports back through syncAttribute, the
// inner call returns at once instead of bouncing the value between the two views. All lenses share
// it.
bool g_syncing = false;

void set_doubles(void *x, const char *attr, std::initializer_list<double> v)
{
    std::vector<kiv_atom> a(v.size());
    size_t i = 0;
    for (double d : v)
        atom_setfloat(&a[i++], d);
    object_attr_setvalueof(x, S(attr), kiv_atom_long(a.size()), a.data());
}

void set_object(void *x, const char *attr, void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    object_attr_setvalueof(x, S(attr), 1, &a);
}

// The outermost patcher component that holds c (c itself included), or null.
PatcherComponent *outermost(juce::Component *c)
{
    PatcherComponent *found = nullptr;
    for (; c; c = c->getParentComponent())
        if (auto *pc = dynamic_cast<PatcherComponent *>(c))
            found = pc;
    return found;
}

} // namespace

PatcherMagnifierComponent::PatcherMagnifierComponent(void *magnifier) : magnifier_(magnifier)
{
    settings_ = std::make_unique<kiv::graphics::SettingsButtonComponent>(this);
    content_ = std::make_unique<ClippedToPathComponent>();
    addAndMakeVisible(content_.get());
    // Added after the content so that the button lies above the magnified view.
    addAndMakeVisible(settings_.get());
    setAlwaysOnTop(true);
    // The size comes last because resized() uses both children.
    setBounds(100, 100, 200, 200);
}

PatcherMagnifierComponent::~PatcherMagnifierComponent()
{
    // While shown, toggle() is the hide path. It takes off the global mouse listener, which would
    // otherwise keep a pointer to a deleted component.
    if (shown_)
        toggle();
    releaseView();
    content_.reset();
}

// Answers the view only while the object is live under the serial recorded in rebuild(), so
// callers get null rather than a stale pointer.
void *PatcherMagnifierComponent::floatingView() const
{
    return floating_ && object_islive(floating_, floatingSerial_) ? floating_ : nullptr;
}

void *PatcherMagnifierComponent::sourceView() const
{
    return source_ && object_islive(source_, sourceSerial_) ? source_ : nullptr;
}

juce::Rectangle<int> PatcherMagnifierComponent::settingsBounds() const
{
    return settings_->getBounds();
}

void PatcherMagnifierComponent::setObjectViews(void *source, void *floating)
{
    if (!magnifier_ || object_isnogood(magnifier_))
        return;
    set_object(magnifier_, "patcherview", source);
    set_object(magnifier_, "floatingpatcherview", floating);
}

// Lets go of a view without freeing it, unlike releaseView(). A view that is neither of the two
// changes nothing.
void PatcherMagnifierComponent::forgetView(void *view)
{
    if (view && view == floating_) {
        floating_ = nullptr;
        floatingSerial_ = 0;
        if (content_)
            content_->setContent(nullptr);
    }
    if (view && view == source_) {
        source_ = nullptr;
        sourceSerial_ = 0;
    }
}

// Clears every reference to the floating view before freeing it: a forgetView() call made during
// the free then finds no match, and the content no longer holds the view's component when that is
// deleted. It does no harm to call it with no view.
void PatcherMagnifierComponent::releaseView()
{
    void *floating = floatingView();
    floating_ = nullptr;
    floatingSerial_ = 0;
    source_ = nullptr;
    sourceSerial_ = 0;
    setObjectViews(nullptr, nullptr);
    if (content_)
        content_->setContent(nullptr);
    if (floating)
        freeobject(floating);
    repaint();
}

void PatcherMagnifierComponent::toggle()
{
    const bool display = kiv::graphics::toolkit_has_display();
    if (!shown_) {
        shown_ = true;
        setVisible(true);
        // Before the first hide both are 0, and the lens is centred in the primary display
        // instead.
        if (g_last.x != 0 && g_last.y != 0) {
            setTopLeftPosition(g_last.x, g_last.y);
        } else if (display) {
            if (const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                setCentrePosition(d->userArea.getCentre());
        }
        if (display)
            addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        // With this the lens hears the pointer in the program's other windows too, so the mouse
        // handlers below also get events whose component isn't the lens.
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        listening_ = true;
        follow();
        return;
    }
    // Read while the lens is still on the desktop, as the place to return to at the next show.
    const juce::Rectangle<int> r = getScreenBounds();
    g_last = {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
    if (listening_)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    listening_ = false;
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
    shown_ = false;
    releaseView();
    // Forgetting the patcher makes the next show rebuild the floating view even when the pointer
    // is over the same one.
    current_ = nullptr;
}

// Magnifies at the lens's own centre in the magnifier mode, otherwise at the pointer. Alt isn't
// tested here, only in mouseMove().
void PatcherMagnifierComponent::follow()
{
    const juce::Point<int> p = mode_ == UnderMagnifier ? getScreenBounds().getCentre()
                                                       : juce::Desktop::getMousePosition();
    magnifyAt(p);
}

void PatcherMagnifierComponent::setMode(int mode)
{
    // A number outside the modes, or the present mode, changes nothing, so a menu result can be
    // passed in unchecked.
    if (mode < UnderCursor || mode > UnderMagnifier || mode == mode_)
        return;
    mode_ = mode;
    follow();
}

// A patcher is refused if it has no usable view, or if its view is the lens's own, which would
// magnify itself. A live owner must also have an "allowmagnifier" method that answers nonzero; a
// view without an owner skips that test.
bool PatcherMagnifierComponent::refused(PatcherComponent *pc) const
{
    void *view = pc->view;
    if (!view || object_isnogood(view) || view == floatingView())
        return true;
    void *owner = nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(view, S("owner"), &ac, &av) == 0 && ac > 0 && av[0].type == KIV_A_OBJ)
        owner = atom_getobj(&av[0]);
    // The attribute call allocated the array, and the owner was read out of it before this.
    sysmem_freeptr(av);
    if (owner && !object_isnogood(owner) &&
        (!zgetfn(owner, S("allowmagnifier")) || !object_method(owner, S("allowmagnifier"))))
        return true;
    kiv_symbol *toolbar = object_attr_getsym(view, S("toolbarid"));
    return toolbar == S("");
}

void PatcherMagnifierComponent::magnifyAt(juce::Point<int> screen)
{
    juce::Desktop &desk = juce::Desktop::getInstance();
    juce::Component *under = nullptr;
    // The desktop lists its windows from back to front, so the search runs backwards to meet the
    // frontmost first. The lens and its content holder are skipped, or they would hide the patcher
    // beneath them.
    for (int i = desk.getNumComponents() - 1; i >= 0 && !under; i--) {
        juce::Component *top = desk.getComponent(i);
        if (!top || !top->isVisible() || top == this || (content_ && top == &content_->holder()))
            continue;
        if (top->getScreenBounds().contains(screen))
            under = top->getComponentAt(top->getLocalPoint(nullptr, screen));
    }
    if (!under)
        return;
    // Over a window without a patcher this passes null, and the lens goes on following the point
    // in the patcher it already shows.
    magnifyComponent(outermost(under), screen);
}

void PatcherMagnifierComponent::magnifyComponent(PatcherComponent *pc, juce::Point<int> screen)
{
    bool rebuilt = false;
    // A rebuild is needed for another patcher, and also when currentRef_ has become null although
    // the address in current_ still matches.
    if (pc && (pc != current_ || !currentRef_)) {
        // Returning before current_ changes keeps the earlier picture when the new patcher is
        // refused.
        if (refused(pc))
            return;
        current_ = pc;
        currentRef_ = pc;
        rebuild(pc);
        rebuilt = true;
    }
    if (!current_ || !currentRef_ || !floatingView() || !sourceView())
        return;
    updateAt(screen);
    // Only a new view needs all the attributes; later changes have to come through syncAttribute()
    // one by one.
    if (rebuilt)
        syncAllAttributes();
}

void PatcherMagnifierComponent::rebuild(PatcherComponent *pc)
{
    // The old view goes first, so the lens has at most one floating view at a time.
    releaseView();
    kiv_atom a[2];
    atom_setobj(&a[0], pc->patcher);
    atom_setsym(&a[1], S(""));
    void *v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    if (!v)
        return;
    void *fc = nullptr;
    object_method(v, S("patchercomponent"), &fc);
    auto *f = static_cast<PatcherComponent *>(fc);
    if (f) {
        f->viewport->disableConstrain();
        object_attr_setlong(v, S("enablehscroll"), 0);
        object_attr_setlong(v, S("enablevscroll"), 0);
        content_->setContent(f);
        // the lens never takes the edit box or the keys of the window's view
        f->setWantsKeyboardFocus(false);
        f->setMouseClickGrabsKeyboardFocus(false);
    }
    object_attr_setlong(v, S("visible"), 1);
    floating_ = v;
    // The serials are taken with the pointers; floatingView() and sourceView() depend on the pairs
    // matching.
    floatingSerial_ = object_serial(v);
    source_ = pc->view;
    sourceSerial_ = object_serial(pc->view);
    setObjectViews(source_, floating_);
    rebuilds++;
}

// Both views must be live, which magnifyComponent() has checked.
void PatcherMagnifierComponent::updateAt(juce::Point<int> screen)
{
    void *source = sourceView(), *floating = floatingView();
    const int W = getWidth(), H = getHeight();
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(source, S("rect"), 4, r);
    // The span reaches half a lens beyond each edge, so that even a corner of the patcher can be
    // centred. For a lens of 200 by 200 and a source of 600 by 400 it is -100, -100, 800, 600.
    set_doubles(floating, "minimumviewspan", {-W / 2.0, -H / 2.0, r[2] + W, r[3] + H});
    kiv_pt c{0, 0};
    object_method(source, S("screentocanvas"), reinterpret_cast<void *>(kiv_ptr_int(screen.x)),
                  reinterpret_cast<void *>(kiv_ptr_int(screen.y)), &c);
    const int a = W / 2, b = H / 2;
    // Half the lens's size in canvas units fills the whole lens, hence the doubling. With a lens
    // of 200 by 200 and the canvas point 300, 200, the rectangle is 250, 150, 100, 100.
    set_doubles(floating, "visiblecanvasrect", {c.x - a / 2.0, c.y - b / 2.0, double(a), double(b)});
    repaint();
}

// Copies one watched attribute from one view to the other, in the direction fromSource gives. It
// does nothing unless both views are live.
void PatcherMagnifierComponent::syncAttribute(kiv_symbol *attribute, bool fromSource)
{
    if (g_syncing || !attribute)
        return;
    bool watched = false;
    for (const char *w : kWatched)
        watched = watched || attribute == S(w);
    void *source = sourceView(), *floating = floatingView();
    if (!watched || !source || !floating)
        return;
    void *from = fromSource ? source : floating, *to = fromSource ? floating : source;
    g_syncing = true;
    if (attribute == S("locked")) {
        patcherview_set_locked(to, patcherview_get_locked(from)); // the attribute ignores sets
    } else {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (object_attr_getvalueof(from, attribute, &ac, &av) == 0)
            object_attr_setvalueof(to, attribute, ac, av);
        sysmem_freeptr(av);
    }
    // No path may return between setting the flag and this line, or all later syncing would stop.
    g_syncing = false;
}

void PatcherMagnifierComponent::syncAllAttributes()
{
    for (const char *w : kWatched)
        syncAttribute(S(w), true);
}

// Only the disc and the corner tab take the pointer; the rest of the square window lets it
// through.
bool PatcherMagnifierComponent::hitTest(int x, int y)
{
    return lens_.contains(float(x), float(y), 1.0f) || tab_.contains(float(x), float(y), 1.0f);
}

void PatcherMagnifierComponent::mouseMove(const juce::MouseEvent &e)
{
    // Events may come from other windows, so the point is taken in screen coordinates.
    if (mode_ == UnderCursor || (mode_ == UnderCursorWithAlt && e.mods.isAltDown()))
        magnifyAt(e.getScreenPosition());
}

// The pointer entering one of the program's windows is a move too: the
// toolkit reports the first move into a window as the enter alone.
void PatcherMagnifierComponent::mouseEnter(const juce::MouseEvent &e)
{
    mouseMove(e);
}

void PatcherMagnifierComponent::mouseDown(const juce::MouseEvent &e)
{
    const juce::Point<float> p = e.position;
    if (lens_.contains(p, 1.0f) || tab_.contains(p, 1.0f)) {
        ignoreDrag_ = false;
        // Only a press on the lens itself sets the point from which mouseDrag() moves it.
        if (e.eventComponent == this)
            dragOrigin_ = getScreenPosition();
    } else {
        ignoreDrag_ = true;
    }
}

void PatcherMagnifierComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (ignoreDrag_ || menuOpen_)
        return;
    // A drag in another window doesn't move the lens; it counts as a pointer move.
    if (e.eventComponent != this) {
        mouseMove(e);
        return;
    }
    // Each step starts from the place at the press, not from the last step: from 100, 100 an
    // offset of 30, -10 gives 130, 90.
    setTopLeftPosition(dragOrigin_ + e.getOffsetFromDragStart());
    // In this mode the magnified point is the lens's centre, which has just moved.
    if (mode_ == UnderMagnifier)
        follow();
}

void PatcherMagnifierComponent::settingsButtonClicked(const juce::MouseEvent &)
{
    if (menuOpen_)
        return;
    // While the menu is open this blocks a second one and stops drags from moving the lens.
    menuOpen_ = true;
    kiv_jpopupmenu *menu = jpopupmenu_create();
    for (int i = 0; i < 3; i++)
        jpopupmenu_additem(menu, i + 1, symbol_tr(S(kModeNames[i]))->name, nullptr, mode_ == i + 1, 0, nullptr);
    const juce::Rectangle<int> r = settings_->getScreenBounds();
    const kiv_atom_long chosen = jpopupmenu_popup_belowrect(
        menu, kiv_rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())}, mode_);
    jpopupmenu_destroy(menu);
    menuOpen_ = false;
    setMode(int(chosen));
}

void PatcherMagnifierComponent::resized()
{
    const float W = float(getWidth()), H = float(getHeight());
    content_->setBounds(getLocalBounds());
    lens_.clear();
    lens_.addEllipse(5, 5, W - 10, H - 10);
    content_->setClipPath(lens_);
    tab_.clear();
    // Angles run clockwise from the top, so this is the quarter from the right side to the bottom.
    // The line to the corner closes it into the tab that holds the settings button.
    tab_.addArc(5, 5, W - 10, H - 10, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi, true);
    tab_.lineTo(W - 5, H - 5);
    tab_.closeSubPath();
    const double r = getWidth() / 2.0;
    // The distance from the circle to the window's corner along the diagonal. For 200 by 200 it is
    // 141.4 - 100 = 41.4.
    const double d = std::sqrt(std::pow(getWidth() / 2.0, 2) + std::pow(getHeight() / 2.0, 2)) - r;
    // The side of the square whose diagonal is d, 29 in that example. The button takes the upper
    // left part of it: at 171, 171, with sides of 29 / 2 = 14.
    const int s = int(std::lround(std::sqrt(d * d / 2)));
    settings_->setBounds(getWidth() - s, getHeight() - s, s / 2, s / 2);
}

void PatcherMagnifierComponent::paint(juce::Graphics &g)
{
    kiv_uint32 ring = 0;
    jcolor_getpackedcolour(S("formatpalette_background"), &ring);
    // With no live view to show, the disc is darkened instead of left empty.
    if (!floatingView()) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.fillPath(lens_);
    }
    g.setColour(juce::Colour(ring));
    g.strokePath(lens_, juce::PathStrokeType(ring_));
    g.fillPath(tab_);
    g.strokePath(tab_, juce::PathStrokeType(ring_));
}


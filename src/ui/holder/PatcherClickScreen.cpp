// The click screen over a holder's patcher component: every pointer and key
// event becomes a question to the target object ("trackaction",
// "clickaction", "doubleclickaction", "keyaction", "caption", "specialcount",
// "specialclick"), whose answer highlights a box, hides the holder or hands
// the event on to the box underneath.
#include "ui/holder/PatcherHolder.h"

#include "graphics/input/jinput_shared.h"
#include "kernel/builtin.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/PatcherComponent.h"
#include "ui/floating/floating.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Lies over a patcher's component and lets the target object decide what each mouse and key event
// does. An event is first matched to a box, ask() sends that box with the owner and the view to
// the target, and the answer highlights the box, hides the view or passes the event on. The
// highlighted box, its serial, its component, the caption and the special button are one shared
// state, which paint() draws from. A question can run any code, even code that frees the box, so
// handlers check their box again before they use it after an answer.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// A symbol answer, or a string's text as one; null for anything else.
kiv_symbol *symbol_answer(const kiv_atom &a)
{
    // Both kinds of answer end as symbols, so callers can compare them by pointer.
    if (a.type == KIV_A_SYM)
        return atom_getsym(&a);
    if (a.type == KIV_A_OBJ) {
        void *o = atom_getobj(&a);
        if (o && !object_isnogood(o) && object_classname_compare(o, S("string")))
            if (const char *t = string_getptr(static_cast<kiv_string *>(o)))
                return S(t);
    }
    return nullptr;
}

// Skips a null object and one without a method for the selector.
void send_plain(void *x, const char *selector)
{
    if (x && zgetfn(x, S(selector)))
        object_method(x, S(selector));
}

} // namespace

// Must be called while x is alive, since its serial is read here. The reference does not keep the
// object alive.
void kiv::holder::HeldObject::set(void *x)
{
    object = x;
    serial = x ? object_serial(x) : 0;
}

// The address alone is not enough, as a new object may have been given the same one; the serial
// tells them apart.
void *kiv::holder::HeldObject::live() const
{
    return object && object_islive(object, serial) ? object : nullptr;
}

PatcherClickScreen::PatcherClickScreen(juce::Component *holder, juce::Component *covered, void *owner, void *target,
                                       void *view)
    : holder_(holder), covered_(covered)
{
    owner_.set(owner);
    target_.set(target);
    view_.set(view);
    setInterceptsMouseClicks(true, true);
    if (covered) {
        // Listening keeps this screen as large as the component and tells it when the component
        // goes. Adding it as a child does not make the component its owner.
        covered->addComponentListener(this);
        covered->addAndMakeVisible(this);
        setBounds(covered->getLocalBounds());
    }
    setVisible(true);
}

PatcherClickScreen::~PatcherClickScreen()
{
    // The button was built with this screen and a box component, so it goes before either
    // reference is dropped.
    prototype_.reset();
    forgetSpecialComponent();
    // The component may have been deleted before this screen; then there is nothing to leave.
    if (juce::Component *c = covered_.getComponent())
        c->removeComponentListener(this);
}

void PatcherClickScreen::componentBeingDeleted(juce::Component &c)
{
    if (&c == covered_.getComponent()) {
        c.removeComponentListener(this);
        return;
    }
    if (&c == listened_) { // a highlighted box going (no longer a box component by now)
        // Cleared first, so that forgetSpecialComponent(), called by clearHighlight(), does not
        // touch the component being deleted.
        listened_ = nullptr;
        clearHighlight();
    }
}

// listened_ is the component the listener was added to, and each highlight adds it once. Dropping
// the highlight without this would leave that component calling back here.
void PatcherClickScreen::forgetSpecialComponent()
{
    if (listened_)
        listened_->removeComponentListener(this);
    listened_ = nullptr;
    specialComponent_ = nullptr;
}

void PatcherClickScreen::componentMovedOrResized(juce::Component &c, bool, bool wasResized)
{
    if (&c != covered_.getComponent()) {
        repaint(); // the highlighted box moved
        return;
    }
    // The local bounds start at 0, 0, so a move alone needs no message to the target; only a new
    // size is reported.
    setBounds(c.getLocalBounds());
    if (!wasResized)
        return;
    if (void *t = target_.object) {
        kiv_atom av[2];
        atom_setfloat(&av[0], c.getWidth());
        atom_setfloat(&av[1], c.getHeight());
        // The stored pointer is tested before its life, so a target that was never set is silent
        // and one that has gone is reported.
        if (!target_.live()) {
            error("method %s called on invalid object", "resizeaction");
            return;
        }
        kiv_atom rv{};
        object_method_typed(t, S("resizeaction"), 2, av, &rv);
    }
}

kiv_atom PatcherClickScreen::ask(const char *selector, void *box, kiv_atom_long extra, bool withExtra)
{
    kiv_atom rv{};
    // Marks "no answer". If the target leaves it untouched, symbol_answer() gives null and
    // answerNumber() gives 0.
    rv.type = KIV_A_END;
    void *t = target_.object;
    if (!t)
        return rv;
    if (!target_.live()) {
        error("method %s called on invalid object", selector);
        return rv;
    }
    kiv_atom av[4];
    // The arguments are the owner, the view and the box, each null when there is none, and for
    // "keyaction" also the key code.
    atom_setobj(&av[0], owner_.live());
    atom_setobj(&av[1], view_.live());
    atom_setobj(&av[2], box);
    atom_setlong(&av[3], extra);
    object_method_typed(t, S(selector), withExtra ? 4 : 3, av, &rv);
    return rv;
}

kiv_atom_long PatcherClickScreen::answerNumber(const kiv_atom &a) const
{
    if (a.type == KIV_A_LONG)
        return atom_getlong(&a);
    // Floats are cut to the range of a long, not wrapped.
    if (a.type == KIV_A_FLOAT)
        return kiv_double_to_long_sat(atom_getfloat(&a));
    if (a.type == KIV_A_SYM) {
        const char *text = atom_getsym(&a)->name;
        char *end = nullptr;
        errno = 0;
        const long long v = std::strtoll(text, &end, 10);
        // The whole text must be a number in range: "-1" gives -1, while "1x" and an empty text
        // are reported and count as 0. errno is cleared before because strtoll sets it only on
        // failure.
        if (end == text || *end != '\0' || errno == ERANGE) {
            error("%s: bad number", text);
            return 0;
        }
        return v;
    }
    return 0;
}

// Every reader of the highlighted box comes through here, so a freed box counts as no highlight.
void *PatcherClickScreen::liveSpecialBox() const
{
    return special_ && object_islive(special_, specialSerial_) ? special_ : nullptr;
}

void *PatcherClickScreen::specialBox() const
{
    return liveSpecialBox();
}

BoxComponent *PatcherClickScreen::boxUnderPointer(juce::Point<int> screenPos)
{
    juce::Component *top = getTopLevelComponent();
    if (!top)
        return nullptr;
    // With both flags off, neither this screen nor its special button is hit, and the search finds
    // what lies below. They must be switched on again before anything returns, or the screen would
    // stop receiving the mouse.
    setInterceptsMouseClicks(false, false);
    juce::Component *hit = top->getComponentAt(top->getLocalPoint(nullptr, screenPos));
    setInterceptsMouseClicks(true, true);
    auto *box = dynamic_cast<BoxComponent *>(hit);
    // the text editor open over a box is the box's
    for (juce::Component *c = hit; !box && c; c = c->getParentComponent())
        if (dynamic_cast<TextfieldComponent *>(c))
            box = dynamic_cast<BoxComponent *>(c->getParentComponent());
    // A box that is being removed, or whose object is no longer good, counts as empty space.
    return box && !box->going() && box->box() && !object_isnogood(box->box()) ? box : nullptr;
}

// The target is asked first, while the view is still shown. "showtarget" then goes to the view
// after a click, and to the owner after a double click or a key.
void PatcherClickScreen::hide(bool toView)
{
    ask("invisaction", nullptr, 0, false);
    if (void *v = view_.live())
        object_attr_setlong(v, S("visible"), 0);
    send_plain(toView ? view_.live() : owner_.live(), "showtarget");
}

void PatcherClickScreen::setSpecialBox(BoxComponent *c)
{
    void *box = c ? static_cast<void *>(c->box()) : nullptr;
    // Both must match: the same box with a newly made component needs the listener and the button
    // set up again.
    if (box == liveSpecialBox() && c == specialComponent_.getComponent())
        return;
    prototype_.reset();
    forgetSpecialComponent();
    // The state is complete before the target is asked below, so code run by the question sees the
    // new highlight.
    special_ = box;
    specialSerial_ = box ? object_serial(box) : 0;
    specialComponent_ = c;
    if (c) {
        c->addComponentListener(this);
        listened_ = c;
    }
    auto *pc = dynamic_cast<PatcherComponent *>(covered_.getComponent());
    // Only a box of the covered patcher itself gets a button, not one that lies in a patcher shown
    // inside a box.
    if (c && pc && pc->getBoxComponent(box) == c) {
        const kiv_atom_long n = answerNumber(ask("specialcount", box, 0, false));
        // ask() may have run anything: use the box only while it is still there
        if (n != 0 && specialComponent_.getComponent() == c && liveSpecialBox()) {
            // Any number but 0 makes a button, and a negative one is passed on as it is.
            const int count = int(std::clamp<kiv_atom_long>(n, INT32_MIN, INT32_MAX));
            prototype_ = std::make_unique<PrototypeButtonComponent>(c, count, this);
            addAndMakeVisible(prototype_.get());
            prototype_->updateTransform();
        }
    }
    repaint();
}

// Ends the forwarding that a "__track__" answer began. The box received plain mouse moves, so it
// also has to see an exit; no real event exists for that, and one is made up here.
void PatcherClickScreen::clearTracked()
{
    if (BoxComponent *t = tracked_.getComponent()) {
        const juce::MouseEvent e = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                                                    juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, t, t,
                                                    juce::Time::getCurrentTime(), {}, juce::Time(), 0, false);
        t->mouseExit(e);
    }
    tracked_ = nullptr;
}

// Drops the whole highlight at once. Unlike clearTracked() it sends no exit to the tracked box.
void PatcherClickScreen::clearHighlight()
{
    special_ = nullptr;
    specialSerial_ = 0;
    forgetSpecialComponent();
    caption_ = nullptr;
    tracked_ = nullptr;
    prototype_.reset();
    repaint();
}

void PatcherClickScreen::mouseMove(const juce::MouseEvent &e)
{
    const juce::Point<int> pos = e.getScreenPosition();
    // The toolkit can report a move while the pointer stands still; asking again would undo a
    // highlight set by the keyboard.
    if (pos == lastPointer_)
        return;
    // For 100 ms after a key, moves are ignored so that the pointer does not take the highlight
    // from the key. The unsigned difference stays right when the counter wraps. The position is
    // not stored, so a later event at the same place still counts.
    if (juce::Time::getMillisecondCounter() - lastKeyTime < 100)
        return;
    lastPointer_ = pos;
    BoxComponent *c = boxUnderPointer(pos);
    kiv_symbol *caption = nullptr;
    if (!c) {
        setMouseCursor(juce::MouseCursor::NormalCursor);
    } else {
        juce::Component::SafePointer<BoxComponent> keep(c);
        const kiv_atom a = ask("trackaction", c->box(), 0, false);
        if (!keep)
            return; // the answer freed the box
        kiv_symbol *s = symbol_answer(a);
        // Without a usable answer the caption is empty, not null: the box is still outlined, only
        // without text.
        caption = s ? s : S("");
        // The box handles the pointer itself: it gets the move, is remembered for its exit, and is
        // not highlighted, because the caption becomes null.
        if (caption == S("__track__")) {
            c->mouseMove(e.getEventRelativeTo(c));
            caption = nullptr;
            tracked_ = c;
        }
        setMouseCursor(c->getMouseCursor());
    }
    // The pointer has moved from the tracked box to another one or to empty space.
    if (BoxComponent *t = tracked_.getComponent(); t && t != c) {
        clearTracked();
        jclue_settext(-1, "", "");
    }
    caption_ = caption;
    setSpecialBox(caption ? c : nullptr);
}

void PatcherClickScreen::mouseDown(const juce::MouseEvent &e)
{
    BoxComponent *c = boxUnderPointer(e.getScreenPosition());
    juce::Component *holder = holder_.getComponent();
    // Pressing empty space takes the focus and starts moving the whole window.
    if (!c) {
        if (holder && !holder->hasKeyboardFocus(true))
            holder->grabKeyboardFocus();
        if (juce::Component *top = getTopLevelComponent()) {
            dragger_.startDraggingComponent(top, e.getEventRelativeTo(top));
            draggingWindow_ = true;
        }
        return;
    }
    juce::Component::SafePointer<BoxComponent> keep(c);
    const kiv_atom_long n = answerNumber(ask("clickaction", c->box(), 0, false));
    // 1 hides the view and -1 gives the press to the box; any other answer, or none, swallows it.
    if (n == 1) {
        hide(true);
    } else if (n == -1 && keep) {
        // Remembered so that the drag and the release reach the same box, even when the pointer
        // has left it.
        pressed_ = c;
        c->mouseDown(e.getEventRelativeTo(c));
        // Taken back only if the press moved the focus out of the holder; a text editor opened
        // inside it keeps the focus.
        if (holder_ && !holder_->hasKeyboardFocus(true))
            holder_->grabKeyboardFocus();
    }
}

void PatcherClickScreen::mouseDrag(const juce::MouseEvent &e)
{
    // If the pressed box has been deleted, the drag goes nowhere, since draggingWindow_ is not set
    // for a press on a box.
    if (BoxComponent *p = pressed_.getComponent()) {
        p->mouseDrag(e.getEventRelativeTo(p));
        setMouseCursor(p->getMouseCursor());
    } else if (draggingWindow_) {
        if (juce::Component *top = getTopLevelComponent())
            dragger_.dragComponent(top, e.getEventRelativeTo(top), nullptr);
    }
}

void PatcherClickScreen::mouseUp(const juce::MouseEvent &e)
{
    // Both kinds of drag end here, whether or not the pressed box still exists.
    draggingWindow_ = false;
    if (BoxComponent *p = pressed_.getComponent())
        p->mouseUp(e.getEventRelativeTo(p));
    pressed_ = nullptr;
}

void PatcherClickScreen::mouseDoubleClick(const juce::MouseEvent &e)
{
    BoxComponent *c = boxUnderPointer(e.getScreenPosition());
    if (!c) {
        if (holder_ && !holder_->hasKeyboardFocus(true))
            holder_->grabKeyboardFocus();
        return;
    }
    juce::Component::SafePointer<BoxComponent> keep(c);
    const kiv_atom_long n = answerNumber(ask("doubleclickaction", c->box(), 0, false));
    // The answers mean the same as for a click, except that hiding sends "showtarget" to the
    // owner.
    if (n == 1) {
        hide(false);
    } else if (n == -1 && keep) {
        c->mouseDoubleClick(e.getEventRelativeTo(c));
        if (holder_ && !holder_->hasKeyboardFocus(true))
            holder_->grabKeyboardFocus();
    }
}

bool PatcherClickScreen::keyPressed(const juce::KeyPress &key)
{
    // mouseMove() reads this to hold back the pointer.
    lastKeyTime = juce::Time::getMillisecondCounter();
    const int code = key.getKeyCode();
    const bool tab = code == juce::KeyPress::tabKey;
    if (tab)
        prototype_.reset();
    // The target gets the highlighted box, or null, and the key, and answers with the box to go
    // to, or with 1 to hide.
    const kiv_atom a = ask("keyaction", liveSpecialBox(), jkeyboard_translatekeycode(code), true);
    if (a.type == KIV_A_OBJ) {
        void *box = atom_getobj(&a);
        // only a live box of this view's patcher names a box to highlight
        auto *pc = dynamic_cast<PatcherComponent *>(covered_.getComponent());
        BoxComponent *c = box && pc && !object_isnogood(box) ? pc->getBoxComponent(box) : nullptr;
        if (c) {
            // The highlight stays where it is and the key counts as unused.
            if (box == liveSpecialBox())
                return false;
            clearTracked();
            caption_ = nullptr;
            juce::Component::SafePointer<BoxComponent> keep(c);
            setSpecialBox(c);
            // setSpecialBox() may have asked "specialcount", which can free the box, so it is
            // checked again before its caption is asked for.
            if (keep && liveSpecialBox()) {
                kiv_symbol *s = symbol_answer(ask("caption", box, 0, false));
                caption_ = s ? s : S("");
            }
            repaint();
            return true;
        }
    } else if (a.type == KIV_A_LONG && atom_getlong(&a) == 1) {
        // Only a whole number 1 hides here; a float or a symbol is not converted as it is for
        // clicks.
        hide(false);
        return true;
    }
    // A Tab that led to no box removes the highlight, and false lets the key go on.
    if (tab) {
        special_ = nullptr;
        specialSerial_ = 0;
        forgetSpecialComponent();
        caption_ = nullptr;
        repaint();
    }
    return false;
}

void PatcherClickScreen::specialClick(BoxComponent *box)
{
    // Read before the state is cleared. The question comes last, so anything it highlights is not
    // wiped out afterwards.
    void *b = box ? static_cast<void *>(box->box()) : nullptr;
    special_ = nullptr;
    specialSerial_ = 0;
    caption_ = nullptr;
    forgetSpecialComponent();
    prototype_.reset(); // the button that called returns at once
    if (answerNumber(ask("specialclick", b, 0, false)) != 0)
        repaint();
}

void PatcherClickScreen::paint(juce::Graphics &g)
{
    void *box = liveSpecialBox();
    BoxComponent *c = specialComponent_.getComponent();
    // The outline needs both the live object for its rectangle and the component for its zoom.
    if (!box || !c)
        return;
    double d[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(box, S("patching_rect"), 4, d) != 4)
        return;
    const kiv_rect r{d[0], d[1], d[2], d[3]};
    // the box's rectangle in this screen (the view's zoom and scrolling)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The margin of 4 is in patcher units and scales with the zoom: a box of 50 by 22 at 10, 20 is
    // outlined from 6, 16 to 64, 46.
    PatcherZoomState::patcherToComponent(c->zoomState(), this, r.x - 4, r.y - 4, &x0, &y0);
    PatcherZoomState::patcherToComponent(c->zoomState(), this, r.x + r.width + 4, r.y + r.height + 4, &x1, &y1);
    const float X = float(x0), Y = float(y0), W = float(x1 - x0), H = float(y1 - y0);
    g.setColour(juce::Colours::white);
    g.drawRoundedRectangle(X, Y, W, H, 4.0f, 2.0f);
    if (!caption_ || !caption_->name[0])
        return;
    const juce::Font font("Arial", 14.0f, juce::Font::bold);
    const juce::String text = juce::String::fromUTF8(caption_->name);
    // Rounded up so that the last letter is not cut off.
    const float t = std::ceil(font.getStringWidthFloat(text));
    const float cx = X + W / 2;
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    // The caption sits 2 below the outline and is centred on it. With a text 40 wide and the
    // middle at 100, the panel runs from 77 to 127 and the text starts at 82.
    g.fillRoundedRectangle(cx - t / 2 - 3, Y + H + 2, t + 10, 17, 4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(text, juce::Rectangle<float>(cx - t / 2 + 2, Y + H + 4, t + 4, 14).toNearestInt(),
               juce::Justification::centredLeft, false);
}


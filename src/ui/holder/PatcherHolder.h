// A patcher shown as a picker in a window of its own: the holder window
// (JPatcherHolderComponent, the on-screen part of a "jpatcherholder"
// object), the click screen laid over its patcher component that asks a
// target object what each click and key means (PatcherClickScreen), and the
// count badge over the highlighted box (PrototypeButtonComponent).
//
// The click screen keeps the owner, the target and the view with their
// serials and asks the kernel whether each is still live before it sends
// anything; the boxes and components it points at are kept as safe
// pointers and the highlighted box with its serial, so a box freed while it
// is highlighted only clears the highlight.
#pragma once

#include <kiv/kiv_types.h>

#include "graphics/widgets/small_widgets.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/ZoomableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class PatcherClickScreen;

namespace kiv::holder {

// An object pointer kept with its serial.
struct HeldObject {
    void *object = nullptr;
    uint64_t serial = 0;
    void set(void *x);
    // The object while it is the live object that was set, else null.
    void *live() const;
};

} // namespace kiv::holder

class PrototypeButtonComponent : public ZoomableComponent, public juce::ComponentListener {
public:
    PrototypeButtonComponent(BoxComponent *boxComponent, int count, PatcherClickScreen *clickScreen);
    ~PrototypeButtonComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;

    int count() const { return count_; }
    int buttonWidth() const { return textWidth_ + 14; }
    int buttonHeight() const { return textHeight_ + 6; }
    static juce::Font buttonFont();

private:
    int textWidth_ = 0;
    int textHeight_ = 14;
    juce::uint32 colour_ = 0xff667c2e;
    bool hovered_ = false;
    bool pressed_ = false;
    juce::DropShadowEffect shadow_;
    PatcherClickScreen *clickScreen_;
    int count_;
    juce::Component::SafePointer<BoxComponent> box_;
};

class PatcherClickScreen : public juce::Component, public juce::ComponentListener {
public:
    PatcherClickScreen(juce::Component *holder, juce::Component *covered, void *owner, void *target, void *view);
    ~PatcherClickScreen() override;

    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted(juce::Component &c) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &key) override;

    // A prototype button released without a drag.
    void specialClick(BoxComponent *box);
    // The holder shows again: no highlight, caption, tracked box or button.
    void clearHighlight();

    // What the tests read.
    void *specialBox() const;
    kiv_symbol *caption() const { return caption_; }
    PrototypeButtonComponent *prototypeButton() const { return prototype_.get(); }
    BoxComponent *trackedComponent() const { return tracked_.getComponent(); }
    BoxComponent *pressedComponent() const { return pressed_.getComponent(); }
    bool draggingWindow() const { return draggingWindow_; }
    // The time of the last key press (the toolkit's millisecond counter).
    juce::uint32 lastKeyTime = 0;

private:
    BoxComponent *boxUnderPointer(juce::Point<int> screenPos);
    // The target's answer to a question about a box (type 0: none).
    kiv_atom ask(const char *selector, void *box, kiv_atom_long extra, bool withExtra);
    kiv_atom_long answerNumber(const kiv_atom &a) const;
    void hide(bool toView);
    void setSpecialBox(BoxComponent *c);
    void clearTracked();
    void forgetSpecialComponent();
    void *liveSpecialBox() const;

    juce::Component::SafePointer<juce::Component> holder_;
    kiv::holder::HeldObject owner_, target_, view_;
    juce::ComponentDragger dragger_;
    bool draggingWindow_ = false;
    void *special_ = nullptr;
    uint64_t specialSerial_ = 0;
    juce::Component::SafePointer<BoxComponent> specialComponent_;
    juce::Component *listened_ = nullptr; // the highlighted box's component, while it lives
    kiv_symbol *caption_ = nullptr;
    juce::Point<int> lastPointer_{-1000000, -1000000};
    juce::Component::SafePointer<BoxComponent> tracked_, pressed_;
    juce::Component::SafePointer<juce::Component> covered_;
    std::unique_ptr<PrototypeButtonComponent> prototype_;
};

class JPatcherHolderComponent : public kiv::graphics::RoundedResizableWindow {
public:
    JPatcherHolderComponent(void *view, void *owner, void *target);
    ~JPatcherHolderComponent() override;

    bool keyPressed(const juce::KeyPress &key) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    int getDesktopWindowStyleFlags() const override;
    void userTriedToCloseWindow() override;
    void paint(juce::Graphics &g) override;

    // The holder object's operations.
    void vis();
    void invis();
    void getRect(double *x, double *y, double *w, double *h);
    void setRect(double x, double y, double w, double h);
    // Hides when the keyboard focus is no longer in the window.
    void focusMoved();

    PatcherClickScreen *clickScreen() const { return clickScreen_.get(); }
    juce::ComponentBoundsConstrainer *holderConstrainer() const { return constrainer_.get(); }
    // The fill colour: the patcher's "locked_bgcolor".
    juce::Colour fillColour() const;

private:
    kiv::holder::HeldObject view_, owner_, target_;
    std::unique_ptr<PatcherClickScreen> clickScreen_;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer_;
    bool closing_ = false;
};

KIV_BEGIN_DECLS
// Registers "jpatcherholder" (name space "nobox", once).
KIV_EXPORT kiv_err jpatcherholder_classinit(void);
// The holder window of a "jpatcherholder" object, or null.
KIV_EXPORT JPatcherHolderComponent *jpatcherholder_window(void *holder);
KIV_END_DECLS

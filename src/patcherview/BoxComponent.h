// BoxComponent: the on-screen component of one box in one patcher view. It
// is 7 units larger than the box on every side, owns the box's cached
// drawing layers in this view and paints the box through them.
#pragma once

#include <kiv/kiv_jbox.h>

#include "boxes/box_layers.h"
#include "boxes/box_paint.h"
#include "patcherview/DragRecipient.h"
#include "patcherview/ZoomableComponent.h"

class PatcherComponent;
class BoxComponentMouseListener;
class TextfieldComponent;

class BoxComponent : public SelectableComponent, public juce::TooltipClient, public DragRecipient {
public:
    BoxComponent(PatcherComponent *patcherComponent, kiv_jbox *box);
    ~BoxComponent() override;

    void focusGained(FocusChangeType) override {}
    void resized() override;
    void positionAttachedChild();
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void paintOverChildrenInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getRectInView(double *x, double *y, double *width, double *height) override;
    void *getObject() override { return box_; }
    kiv_symbol *getKindSymbol() override;
    bool canChangeSelection() override;
    void selectionChanged(bool selected) override;
    virtual void paintInletsOutlets(kiv_jgraphics *g, const kiv_jboxdrawparams &dp);
    virtual void lockedChanged(bool locked);
    virtual bool ignoresTextField() { return false; }
    // ---- the box's menus (BoxMenus.cpp) ----
    // The modify menu of the inspector button, and the menu of an inlet
    // pressed with the right button: built, shown and carried out; each
    // returns when the menu closed (this component may be gone by then).
    void showModifyMenu(PatcherComponent *patcherComponent);
    void showInletMenu(void *view);
    // The inspector button's icon, in an 18-pixel square.
    static void paintInspectorButtonIcon(juce::Graphics &g, bool over, bool pressed);
    // Whether the view's inspector button shows for the mouse at this point.
    virtual bool acceptsInspectorButton(const juce::MouseEvent &) const { return true; }
    virtual void releaseContainedComponent() {}
    // ---- the component it holds (ViewHolderBoxComponent.cpp) ----
    juce::Component *containedComponent() const { return contained_.getComponent(); }
    // Lets go of the held component without deleting it.
    void forgetContainedComponent();

    juce::String getTooltip() override;
    int getTooltipDelay();
    void *getDropTargetObject() override { return box_; }
    void *getDropTargetView() override;

    // Text editing, in the text field component's editor; true when
    // editing started.
    bool startEditing(const juce::Point<int> *position = nullptr);
    bool canStartEditing();
    void endEditing();
    void setTextSelection(int start, int length);
    void insertText(const char *text);
    // The text field's component (null for a box without a text field).
    TextfieldComponent *textfieldComponent() const { return textField_.get(); }
    void setTextInset(double inset);
    void showClue();
    void notifyPresentation();
    void invalidateCachedLayers();
    void setContainedComponent(juce::Component *c);
    void startProgress(double *progress);
    void stopProgress();
    bool handlesDoubleClick();
    bool isOverInspectorZone(const juce::MouseEvent &e);
    void applyLockToFocus(bool locked);
    void sendMouseDownOnChar(long position, long character, kiv_symbol *word);
    void setText(const char *text);

    // The box's own image cache (BoxImageCache) on or off; it stands in for
    // the toolkit's.
    void setBufferedToImage(bool on);

    kiv_jbox *box() const { return box_; }
    PatcherComponent *patcherComponent() const { return patcherComponent_; }
    kiv::boxes::BoxLayerTable &layers() { return layers_; }
    kiv::boxes::BoxPaintState &paintState() { return paintState_; }
    // The margin in pixels at the view's zoom: 7 × zoom, rounded.
    int margin() const;
    // The box is being freed: its release ends the press and nothing more.
    void markGoing() { going_ = true; }
    bool going() const { return going_; }
    // ---- input: mouse, wheel, keys and focus as box messages
    // (BoxComponentMouse.cpp) ----
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    bool hitTest(int x, int y) override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    // The method's result, or null when the event was dropped.
    void *sendMouseMessage(const juce::MouseEvent &e, kiv_symbol *selector);
    void addActiveSource(int type, int index);
    void removeActiveSource(int type, int index);
    bool hasActiveSource(int type, int index) const;
    bool filterKey(juce::KeyPress &key);
    void handleFocusGained();
    void handleFocusLost();
    // The event's position in patcher units from the box's corner.
    kiv_pt boxPoint(const juce::MouseEvent &e) const;
    struct Source {
        int type, index;
    };
    std::vector<Source> activeSources;
    bool gestureOpened = false;
    int dragAnchorX = 0, dragAnchorY = 0;
    juce::Component::SafePointer<juce::Component> forwardTarget;
    juce::MouseCursor savedCursor;
    std::unique_ptr<BoxComponentMouseListener> mouseListener;
    bool mouseOver = false;
    bool hoverIO = false;
    bool clueShown = false;
    bool focusSent = false;

private:
    void *view() const;

    PatcherComponent *patcherComponent_;
    kiv_jbox *box_;
    kiv::boxes::BoxLayerTable layers_;
    kiv::boxes::BoxPaintState paintState_;
    juce::Component::SafePointer<juce::Component> contained_;
    bool containedInterceptsClicks_ = true, containedInterceptsChildClicks_ = true;
    std::unique_ptr<juce::ProgressBar> progressBar_;
    std::unique_ptr<TextfieldComponent> textField_;
    bool going_ = false;

    JUCE_DECLARE_NON_COPYABLE(BoxComponent)
};

// Tells the patcher's box listeners of the mouse over a box: move, enter,
// exit, press and release, with the box and the view.
class BoxComponentMouseListener final : public juce::MouseListener {
public:
    explicit BoxComponentMouseListener(BoxComponent &owner);
    ~BoxComponentMouseListener() override;
    void mouseMove(const juce::MouseEvent &) override { tell("boxmousemove"); }
    void mouseEnter(const juce::MouseEvent &) override { tell("boxmouseenter"); }
    void mouseExit(const juce::MouseEvent &) override { tell("boxmouseleave"); }
    void mouseDown(const juce::MouseEvent &) override { tell("boxmousedown"); }
    void mouseUp(const juce::MouseEvent &) override { tell("boxmouseup"); }

private:
    void tell(const char *selector);
    BoxComponent &owner;
};

// A box component's image, kept like the toolkit's buffered image but drawn
// only over the part that holds ink: the margin around a box is mostly
// clear, and clear pixels leave what lies below as it is.
class BoxImageCache : public juce::CachedComponentImage {
public:
    explicit BoxImageCache(juce::Component &owner) : owner(owner) {}
    void paint(juce::Graphics &g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int> &area) override;
    void releaseResources() override { image = juce::Image(); }

private:
    juce::Image image;
    juce::RectangleList<int> validArea;
    juce::Rectangle<int> inked; // (image pixels)
    juce::Component &owner;
};

// PatcherComponent: the editing surface of one patcher view. The fixed
// canvas with its six layers, a component per box and per cord kept in step
// with the document, the viewport with the content component, zoom,
// scrolling and content bounds, and the selection, lookup and focus
// services. The view record is PatcherZoomState (ZoomableComponent.h), also
// called PatcherViewTransform here.
//
// Two descriptions of the surface use different names for the same things;
// the ones on the left are the names in this code:
//   PatcherViewTransform      PatcherZoomState
//   backgroundLayer           second box layer
//   foregroundLayer           box layer
//   cordLayer                 inlet-and-outlet layer
//   guideLayer                inspector layer
//   handleLayer               overlay layer
//   badgeLayer                top layer
//   pressedComponent          the pressed box of the press record
//   editBox                   the box being text-edited
//   setHoverTarget            setHoverState
//   updateContentBounds       (no other name)
//   scrollRectToVisible       scrollToShowRect
//   scrollToSelection         scrollSelectionIntoView
//
// The canvas is 65536 pixels a side with patcher (0, 0) at its middle, so it
// shows patcher coordinates within ±32768 / zoom (±8192 at zoom 4). Boxes
// beyond that are placed at the canvas edge (every map saturates), never
// past an int.
#pragma once

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_types.h>

#include "boxes/box_layers.h"
#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "patcherview/DragRecipient.h"
#include "patcherview/DragoverFeedbackBadgeComponent.h"
#include "patcherview/PatchlineComponent.h"
#include "patcherview/ZoomableComponent.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class BoxComponent;
class BoxScalingComponent;
class PatcherComponent;
struct kiv_jbox;

using PatcherViewTransform = PatcherZoomState;

// Told of the surface's events, newest listener first.
class PatcherComponentListener {
public:
    virtual ~PatcherComponentListener() = default;
    virtual const char *listenerName() const = 0;
    virtual void boxHoverBegan(PatcherComponent &) {}
    virtual void boxHoverEnded(PatcherComponent &) {}
    virtual void inletHoverBegan(PatcherComponent &) {}
    virtual void inletHoverEnded(PatcherComponent &) {}
    virtual void outletHoverBegan(PatcherComponent &) {}
    virtual void outletHoverEnded(PatcherComponent &) {}
    virtual void cordHoverBegan(PatcherComponent &) {}
    virtual void cordHoverEnded(PatcherComponent &) {}
    virtual void lockedCordHoverBegan(PatcherComponent &) {}
    virtual void lockedCordHoverEnded(PatcherComponent &) {}
    virtual void cordHoverMoved(PatcherComponent &) {}
    virtual void cordPressed(PatcherComponent &) {}
    virtual void cordHoveredAfterRelease(PatcherComponent &) {}
    virtual void windowGuideDragBegan(PatcherComponent &) {}
    virtual void windowGuideDragStep(PatcherComponent &) {}
    virtual void windowGuideDragEnded(PatcherComponent &) {}
    virtual void moveBegan(PatcherComponent &, bool /*byMouse*/) {}
    virtual void moveStep(PatcherComponent &) {}
    virtual void moveEnded(PatcherComponent &) {}
    virtual void resizeBegan(PatcherComponent &, bool /*byMouse*/) {}
    virtual void resizeStep(PatcherComponent &) {}
    virtual void resizeEnded(PatcherComponent &) {}
    virtual void cordDragBegan(PatcherComponent &) {}
    virtual void cordDragEnded(PatcherComponent &) {}
    virtual void mouseReleased(PatcherComponent &) {}
    virtual void cordComponentRemoved(PatcherComponent &, PatchlineComponent &) {}
    virtual void watchpointMessage(PatcherComponent &, PatchlineComponent &) {}
};

// Of the six the surface makes, the assistance and the two probes have
// files of their own.

// Marks the cord under the pointer and gives the pointer the shape of the
// segment that can be dragged.
class PatchlinePatcherComponentListener final : public PatcherComponentListener, public juce::Timer {
public:
    const char *listenerName() const override { return "PatchlinePatcherComponentListener"; }
    void outletHoverBegan(PatcherComponent &) override { clear(); }
    void inletHoverBegan(PatcherComponent &) override { clear(); }
    void boxHoverBegan(PatcherComponent &) override { clear(); }
    void cordHoverBegan(PatcherComponent &owner) override;
    void cordHoverEnded(PatcherComponent &) override;
    void cordComponentRemoved(PatcherComponent &, PatchlineComponent &c) override;
    void timerCallback() override { clear(); }
    void clear();

    PatcherComponent *owner = nullptr;
    juce::Component::SafePointer<juce::Component> hoveredCord;
    bool cursorSet = false;
};

// Marks the inlet, outlet or box under the mouse on its box component.
class BoxIOComponentListener final : public PatcherComponentListener {
public:
    const char *listenerName() const override { return "BoxIOComponentListener"; }
    void outletHoverBegan(PatcherComponent &owner) override;
    void outletHoverEnded(PatcherComponent &owner) override;
    void inletHoverBegan(PatcherComponent &owner) override;
    void inletHoverEnded(PatcherComponent &owner) override;
    void boxHoverBegan(PatcherComponent &owner) override;
    void boxHoverEnded(PatcherComponent &owner) override;

    juce::Component::SafePointer<BoxComponent> hoveredBox;
};

// Snaps moves and resizes (the alignment engine), shows the guides and the
// layout texts (PatcherComponentSizing.cpp).
class SizingPatcherComponentListener final : public PatcherComponentListener, public juce::Timer {
public:
    explicit SizingPatcherComponentListener(int guideHoldMs) : guideHoldMs(guideHoldMs), guideHoldTime(guideHoldMs) {}
    ~SizingPatcherComponentListener() override;
    const char *listenerName() const override { return "SizingPatcherComponentListener"; }
    void moveBegan(PatcherComponent &c, bool byMouse) override;
    void moveStep(PatcherComponent &c) override;
    void moveEnded(PatcherComponent &c) override;
    void resizeBegan(PatcherComponent &c, bool byMouse) override;
    void resizeStep(PatcherComponent &c) override;
    void resizeEnded(PatcherComponent &c) override;
    void windowGuideDragBegan(PatcherComponent &c) override;
    void windowGuideDragStep(PatcherComponent &c) override;
    void windowGuideDragEnded(PatcherComponent &c) override;
    void timerCallback() override
    {
        stopTimer();
        removeGuides(true);
    }
    void alignBoxes(PatcherComponent &c, kiv_atom_long n, kiv_atom *boxes, void *reference, long mask);
    void showLayoutBubble();
    void dismissLayoutBubble();
    void updateLayoutBubble(const kiv_rect &r, const char *text);
    void removeGuides(bool fade);

    const int guideHoldMs;
    juce::Component::SafePointer<juce::Component> layoutBubble;
    PatcherComponent *owner = nullptr;
    bool byMouse = true;
    std::unique_ptr<juce::Component> xGuide, yGuide;
    int guideHoldTime;
    std::string lastText; // the last layout text (for the tests)

private:
    void began(PatcherComponent &c, bool mouse);
    void ended();
    void showText(const kiv_rect &bounds, const char *title, const std::string &text);
};

// A layer of the canvas: no clicks of its own, its children take them.
class PatcherLayerComponent : public juce::Component {
public:
    PatcherLayerComponent();
    static void setBufferedToImage(PatcherLayerComponent *layer, bool on);
    // Paints a layer and its children as the toolkit's paintEntireComponent
    // does, finding the opaque children once per pass.
    static void paintLayer(juce::Component &layer, juce::Graphics &g);

    // The cord layer's cache: only the area its children cover.
    class PatcherLayerComponentImage : public juce::CachedComponentImage {
    public:
        explicit PatcherLayerComponentImage(juce::Component *owner) : owner(owner) {}
        void paint(juce::Graphics &g) override;
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int> &area) override;
        void releaseResources() override { image = juce::Image(); }

        juce::Image image;
        juce::RectangleList<int> validArea;
        juce::Component *owner;
        float scale = 1.0f;
        long redraws = 0; // passes that drew into the image
    };

    // Keeps nothing: routes a layer's paint through paintLayer, for the
    // layers that hold a component per box.
    class PatcherLayerComponentPainter : public juce::CachedComponentImage {
    public:
        explicit PatcherLayerComponentPainter(juce::Component *owner) : owner(owner) {}
        void paint(juce::Graphics &g) override;
        bool invalidateAll() override { return true; }
        bool invalidate(const juce::Rectangle<int> &) override { return true; }
        void releaseResources() override {}

        juce::Component *owner;
    };
};

class SelectedComponentSet : public juce::SelectedItemSet<SelectableComponent *> {
public:
    SelectedComponentSet() = default;
    void itemSelected(SelectableComponent *c) override;
    void itemDeselected(SelectableComponent *c) override;
    void itemChanged(SelectableComponent *c);
    // Makes the set exactly these components.
    void replaceSelection(const std::vector<SelectableComponent *> &components);
    void refreshForViewMode();
    void refreshSizingHandles(SelectableComponent *c);

    PatcherComponent *owner = nullptr;
    bool isBoxes = true;
};

// The selected objects as object atoms, after `leading` and before
// `trailing` empty atoms; allocates when *ac is 0.
kiv_err selectedcomponentset_getatoms(SelectedComponentSet *set, long leading, long trailing, kiv_atom_long *ac,
                                      kiv_atom **av);

class PatcherContentComponent : public juce::Component, public juce::TooltipClient {
public:
    explicit PatcherContentComponent(PatcherComponent *owner);
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    bool keyPressed(const juce::KeyPress &key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void paint(juce::Graphics &g) override;
    void paintOverChildren(juce::Graphics &g) override;
    juce::String getTooltip() override;

    PatcherComponent *owner;
    long gridMarks = 0; // dots and lines of the last grid drawn
};

class PatcherKeyboardFocusTraverser : public juce::KeyboardFocusTraverser {
public:
    explicit PatcherKeyboardFocusTraverser(PatcherComponent *owner) : owner(owner) {}
    juce::Component *getNextComponent(juce::Component *current) override;
    juce::Component *getPreviousComponent(juce::Component *current) override;

    PatcherComponent *owner;
};

class PatcherViewport : public juce::Viewport, public juce::Timer {
public:
    explicit PatcherViewport(PatcherComponent *owner);
    ~PatcherViewport() override;

    void scrollToPosition(int x, int y, int durationMs);
    void setViewPositionOrTarget(int x, int y);
    void constrainViewPosition();
    void disableConstrain() { constrain = false; }
    void paint(juce::Graphics &g) override;
    void visibleAreaChanged(const juce::Rectangle<int> &area) override;
    bool animating() const { return animationEnd != 0; }
    juce::Point<int> target() const { return {targetX, targetY}; }
    // One step of the animation (the timer's callback).
    void timerCallback() override;

    PatcherComponent *owner;
    juce::uint32 animationEnd = 0;
    int targetX = 0, targetY = 0;
    bool constrain = true;
    // the parameter-mapping overlay over the whole visible area (owned)
    std::unique_ptr<class ParameterMappingOverlay> overlay;
};

// The look of every patcher view's viewport: the program's, with the scroll
// bars following "setscrollbarmode".
class PatcherLookAndFeel : public kiv::graphics::KivLookAndFeel, public juce::DeletedAtShutdown {
public:
    int getDefaultScrollbarWidth() override;
    int getScrollbarFadeOutDelay() override;
};
PatcherLookAndFeel *patcherlookandfeel_instance();

class PatcherComponentDisableScreen : public juce::Component, public juce::ComponentListener {
public:
    explicit PatcherComponentDisableScreen(juce::Component *owner);
    ~PatcherComponentDisableScreen() override;
    void paint(juce::Graphics &g) override;
    void componentMovedOrResized(juce::Component &c, bool wasMoved, bool wasResized) override;

    juce::Component *owner;
};

// Hover kinds: 0 none, 1 box body, 2 inlet, 3 outlet, 5 cord, 6 cord in a
// locked view, 7 box body with its frame highlighted, 8 cord-end handle.
enum { kHoverNone = 0, kHoverBox = 1, kHoverInlet = 2, kHoverOutlet = 3, kHoverCord = 5, kHoverLockedCord = 6,
       kHoverBoxFrame = 7, kHoverHandle = 8 };

class PatcherComponent : public juce::Component,
                         public DragRecipient,
                         public juce::DragAndDropContainer,
                         public juce::TooltipClient,
                         public PatchlineView {
public:
    PatcherComponent(void *patcher, void *view);
    ~PatcherComponent() override;

    // ---- toolkit ----
    void mouseDoubleClick(const juce::MouseEvent &) override {}
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics &) override {}
    void paintOverChildren(juce::Graphics &) override {}
    bool keyStateChanged(bool) override { return false; }
    bool keyPressed(const juce::KeyPress &) override { return false; }
    void resized() override;
    void visibilityChanged() override { hiddenStateChanged(); }
    void parentHierarchyChanged() override { hiddenStateChanged(); }
    juce::String getTooltip() override;
    void *getDropTargetObject() override { return patcher; }
    void *getDropTargetView() override { return view; }

    // ---- the view interface of the cord components ----
    PatcherZoomState *zoomState() override { return transform.get(); }
    juce::Component *canvas() override { return canvasComponent.get(); }
    juce::Component *badgeLayer() override { return badgeLayerComponent.get(); }
    bool highlightSuppressed() override { return moving || sizing; }
    juce::Component *draggedHandle() override { return handleUnderMouse.getComponent(); }
    kiv_cordpaintrecord *drawRecord() override { return cordRecord.get(); }
    juce::Component *boxComponent(void *box) override;
    void highlightPin(juce::Component *box, bool outlet, int index) override;

    // ---- structure ----
    void addListener(PatcherComponentListener *l);
    const std::vector<std::unique_ptr<PatcherComponentListener>> &getListeners() const { return listeners; }
    void updateImageBuffering();
    void setLayerChildrenVisible(juce::Component *layer, bool visible);
    bool isForegroundVisible() const { return foregroundLayer->isVisible(); }
    bool isBackgroundVisible() const { return backgroundLayer->isVisible(); }
    bool isUnlockedInteraction() const;
    BoxComponent *hoveredBoxComponent() const;
    PatchlineComponent *hoveredCordComponent() const;
    juce::Component *handleComponentUnderMouse() const { return handleUnderMouse.getComponent(); }
    juce::Point<int> layerToScreen(int x, int y) const;
    juce::Point<int> screenToLayer(int x, int y) const;
    juce::Point<int> patcherToCanvas(double x, double y) const;
    BoxComponent *endEditingAndFindBox();
    void setEditCaret(int position);
    void setEditSelection(int start, int length);
    void startEditingBox(kiv_jbox *box, const char *text);
    static juce::uint32 toolbarActiveColour();
    static juce::uint32 consoleTextColour();
    static juce::uint32 selectionBackgroundColour();
    BoxComponent *hintBoxAtMouse();
    BoxComponent *findHintedBoxComponent(juce::Component *layer);
    void setHoverTarget(juce::Component *target, int kind, int index);

    // ---- components kept in step with the document ----
    // Every box and cord of the patcher, in the patcher's order (a new view).
    void populate();
    // The view's dispatch of a box or cord notification.
    void boxNotify(kiv_symbol *msg, void *box);
    void cordNotify(kiv_symbol *msg, void *cord);
    void addBoxComponent(kiv_jbox *box);
    void removeBoxComponent(kiv_jbox *box);
    void applyBoxHidden(kiv_jbox *box);
    void applyBoxCanHilite(kiv_jbox *box);
    void applyBoxIgnoreClick(kiv_jbox *box);
    void placeBoxInLayer(kiv_jbox *box);
    void applyBoxPresentation(kiv_jbox *box);
    void applyBoxOpaque(kiv_jbox *box);
    void applyBoxImageBuffer(kiv_jbox *box);
    void refreshBoxLayers(kiv_jbox *box);
    void refreshBoxPins(kiv_jbox *box);
    void repaintBox(kiv_jbox *box);
    void applyBoxTextInset(kiv_jbox *box);
    void redrawBox(kiv_jbox *box);
    void focusBox(kiv_jbox *box);
    void updateBoxTextField(kiv_jbox *box);
    void refreshBoxTextEditor(kiv_jbox *box);
    void refreshBoxTextClicks(kiv_jbox *box);
    void addCordComponent(void *cord);
    void removeCordComponent(void *cord);
    void applyCordHidden(void *cord);
    void refreshCord(void *cord);
    void repaintCord(void *cord);
    void refreshCordBadge(void *cord);
    void refreshCordAnimation(void *cord);
    void cordWatchpointHit(void *cord);
    void getHiddenBoxes(kiv_atom_long *count, kiv_atom **atoms);
    void getHiddenCords(kiv_atom_long *count, kiv_atom **atoms);
    void setHiddenBoxes(kiv_atom_long count, kiv_atom *atoms);
    void setHiddenCords(kiv_atom_long count, kiv_atom *atoms);
    int getSelectedBoxCount() const { return selectedBoxes.getNumSelected(); }
    int getSelectedCordCount() const { return selectedCords.getNumSelected(); }

    // ---- editing by mouse (PatcherComponentMouse.cpp: the box and canvas
    // handlers; PatcherComponentMove.cpp: moves, resizes and the lasso) ----
    static PatcherComponent *forView(void *view);
    static bool boxSelectedInView(void *view, void *box);
    bool autoLocksUnselectedBox(BoxComponent *box) const;
    bool isBoxOperated(BoxComponent *box) const;
    bool wantsBoxKey(BoxComponent *box) const;
    bool boxMayTakeKeys(BoxComponent *box) const { return wantsBoxKey(box); }
    bool boxMouseMove(const juce::MouseEvent &e, BoxComponent *box);
    bool boxMouseEnter(const juce::MouseEvent &e, BoxComponent *box);
    bool boxMouseExit(const juce::MouseEvent &e, BoxComponent *box);
    bool boxMouseDown(const juce::MouseEvent &e, BoxComponent *box, int hit, int index, bool forceOperate);
    bool boxMouseDrag(const juce::MouseEvent &e, BoxComponent *box);
    bool boxMouseUp(const juce::MouseEvent &e, BoxComponent *box);
    bool boxMouseDoubleClick(const juce::MouseEvent &e, BoxComponent *box);
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void recordPress(const juce::MouseEvent &e, juce::Component *component);
    bool isSamePress(const juce::MouseEvent &e) const;
    void clearPress();
    void addMouseHistoryPoint(juce::Point<int> canvasPoint);
    void clearMouseHistory() { mouseHistory.clear(); }
    void repaintLasso();
    PatchlineComponent *hitTestPatchlines(const juce::MouseEvent &e, long *segment);
    void hitTestWindowGuides(const juce::MouseEvent &e, bool *right, bool *bottom, bool *device);
    void pressPatchline(const juce::MouseEvent &e, PatchlineComponent *cord, long segment);
    void dragPatchlineSegment(juce::Point<int> canvasPoint);
    void newObjectAtMouse(const juce::MouseEvent &e);
    juce::Point<int> canvasPoint(const juce::MouseEvent &e) const;
    kiv_pt canvasToPatcher(juce::Point<int> canvasPoint) const;
    void notifyListeners(void (PatcherComponentListener::*op)(PatcherComponent &));
    // Moves of the selection and resizes by a handle.
    void beginMoveSelection(bool byMouse);
    void beginMove(kiv_atom_long argc, kiv_atom *argv, const char *action);
    void moveSelectionBy(double dx, double dy);
    void endMove();
    static void constrainAspect(int handle, double *x1, double *y1, double *x2, double *y2, const kiv_rect &original);
    void constrainProportions(int handle, double *x1, double *y1, double *x2, double *y2, const kiv_rect &original)
    {
        constrainAspect(handle, x1, y1, x2, y2, original);
    }
    void beginSizing(kiv_atom_long count, kiv_atom *boxes, int handle);
    void beginSizingSelection(int handle);
    void sizeBoxesBy(double dx, double dy);
    void endSizing();
    void commitTransformedBoxes();
    void selectInRect(bool includeCords, juce::Rectangle<int> rect, bool toggle);
    bool getSelectionColour(kiv_jrgba *out);
    // The group rule of a lasso: the box's group, or the box alone.
    void addGroupOfBox(BoxComponent *box, std::vector<SelectableComponent *> &list);
    // Selects the box's group (into out when given; a second click inside
    // the anchored group takes the box alone): false when it has none.
    bool selectBoxGroup(BoxComponent *box, std::vector<SelectableComponent *> *out);
    // Whether the box can be taken out of its cords, and doing it (a seam:
    // nothing can be taken out yet).
    bool canExtractBox(BoxComponent *box);
    void extractBox(BoxComponent *box);
    void duplicateSelectionInPlace();
    // The reference of the selection: each selected box's object is told
    // "reference"; else the edited box's class page; else the object browser.
    void openReference();
    // The snap switches of the view, with Shift and Ctrl applied.
    void getSnapSettings(bool *gridSnap, bool *snapToObjects);
    // The box last pressed for sizing in this view (an edit press on it);
    // cleared when it leaves the selection. Only it gets sizing squares.
    juce::Component::SafePointer<BoxComponent> sizingTarget;
    // The scaling overlay of the selection, at most one; it goes when the
    // selection changes, and while it is there no box has sizing squares.
    std::unique_ptr<BoxScalingComponent> scalingOverlay;
    void showScalingOverlay();
    void dropScalingOverlay();
    bool redragFromHandle = false; // cords are being picked up from a handle
    int connectionMode = 0; // above 0 while cords follow the mouse with no button held
    bool clickToConnect = false, startEditOnUp = false, selectionChangedThisPress = false, duplicated = false,
         firstMoveStep = false, rightClickSeen = false, rightClickToggle = false, cordAddedThisPress = false,
         cordChangedThisPress = false, handScroll = false, pressWhileLocked = false, dragStepRunning = false,
         guideRightEdge = false, guideBottomEdge = false, guideDeviceWidth = false, firstSegmentStep = false,
         moveMarker = false, moveByMouse = true;
    int pressIndex = 0, segmentIndex = 0;
    juce::uint32 pressTime = 0;
    kiv_rect guideStartRect{0, 0, 0, 0};
    juce::Component::SafePointer<PatchlineComponent> segmentCord;
    juce::Component::SafePointer<BoxComponent> doubleClickedBox;
    std::vector<kiv_pt> mouseHistory; // newest first, at most 10
    long newObjectsMade = 0, extractAsked = 0, groupRuleAsked = 0; // counts the tests read

    // ---- making and re-connecting cords (PatcherComponentCords.cpp) ----
    void redragPatchlinesFromHandle(juce::Point<int> canvasPoint);
    void moveDraggedPatchlines(juce::Point<int> canvasPoint);
    void findConnectionTarget(double x, double y);
    bool getMouseGesture(kiv_pt *from, kiv_pt *to) const;
    void insertMidpointAtMouse(void *cord, juce::Point<int> canvasPoint);
    void *startNewCord(void *box, kiv_int32 pin, bool fromOutlet);
    void completeCordDrag(const juce::MouseEvent &e);
    void endCordDrag(bool immediate);
    void updateCordInsertHover();
    void clearCordInsertHover();
    void insertBoxIntoCord();
    bool redragMoves = false;
    void *handleBox = nullptr;
    kiv_atom_long handleIndex = 0;
    double pinSpacing = 0;
    juce::Component::SafePointer<PatchlineComponent> insertCord;
    kiv_int32 insertSegment = 0;
    void *targetBox = nullptr; // the last target found (for the tests)
    kiv_atom_long targetPin = -1;
    long cordsRefused = 0;

    // ---- drops and drag-over badges (PatcherComponentDrop.cpp) ----
    void adjustDropPosition(const SourceDetails &details, juce::Point<int> &position) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;
    void filesDropped(const juce::StringArray &files, int x, int y) override;
    void deleteDropGuides();
    void updateDragoverFeedback(bool clearing);
    void addDragoverBadge(BoxComponent *c, void *other);
    void deleteDragoverBadges();
    DragoverFeedbackBadgeComponent *dragoverBadge(BoxComponent *c) const;
    void deleteDragoverBadge(BoxComponent *c);
    // The boxes of this view that carry a badge (weak: a box component that
    // goes takes its badge with it).
    struct DragoverBadge {
        juce::Component::SafePointer<BoxComponent> box;
        std::unique_ptr<DragoverFeedbackBadgeComponent> badge;
        bool under; // on a box under a moved one
    };
    std::vector<DragoverBadge> dragoverBadges;
    std::unique_ptr<juce::Component> dropGuideX, dropGuideY;

    // ---- zoom, scrolling and content bounds ----
    void updateContentBounds();
    // 0, or an error for a zoom that is not positive and finite.
    kiv_err setZoom(double zoom);
    void scrollRectToVisible(const kiv_rect &r, bool animated);
    void scrollToPoint(const kiv_pt &p, bool animated);
    void scrollToSelection(bool animated);
    void panByMouse(const juce::MouseEvent &e);
    void autoScrollForDrag(const juce::MouseEvent &e);
    void scheduleBoundsUpdate();

    // ---- selection, lookup and focus ----
    void setActiveBox(BoxComponent *box);
    void setEditBox(BoxComponent *box);
    void grabFocus();
    void selectBoxes(kiv_atom_long argc, kiv_atom *argv);
    void selectLines(kiv_atom_long argc, kiv_atom *argv);
    void addBoxesToSelection(kiv_atom_long argc, kiv_atom *argv);
    void addLinesToSelection(kiv_atom_long argc, kiv_atom *argv);
    void getSelectedBoxesAsAtoms(kiv_atom_long *count, kiv_atom **atoms);
    BoxComponent *getBoxComponent(void *box) const;
    PatchlineComponent *getPatchlineComponent(void *line) const;
    void setGrabbedPatchline(PatchlineComponent *c) { grabbedCord = c; }
    kiv_pt localToPatcher(juce::Point<int> p) const;
    juce::Point<int> patcherToTopLevel(double x, double y) const;
    void addSizingHandle(BoxComponent *box, int position, int kind);
    void removeSizingHandles(BoxComponent *box);
    int sizingHandleCount() const { return int(sizingHandles.size()); }
    void selectionChanged(kiv_symbol *kind);
    double getZoom() const { return transform->zoom; }
    bool isLocked() const;
    bool isPresentation() const;
    // The switch of lock and presentation (PatcherComponentMode.cpp).
    void updateViewMode(bool animate);
    void updateBackgroundClicks();
    // An image of the content, of an area in patcher coordinates, or of the
    // selection only (PatcherComponentSnapshot.cpp).
    juce::Image createSnapshot(juce::Image *out, const kiv_rect *area, bool onlySelection, bool stillImage);
    // ---- views inside boxes (ViewHolderBoxComponent.cpp), the offset and
    // the switch's time (PatcherComponentMode.cpp), the drag state
    // (patcherview_owner.cpp) ----
    // A ViewHolderBoxComponent for a box that shows a view, else a BoxComponent.
    std::unique_ptr<BoxComponent> makeBoxComponent(kiv_jbox *box);
    // Puts the patcher point (-x, -y) at the top-left of the visible area.
    void updateOffset(double x, double y);
    // A drag over the view is in progress; the drop-target indicator shown
    // at a patcher point (the view's "dragactive" and "showtarget").
    bool dragInProgress = false;
    std::unique_ptr<juce::Component> dropTargetIndicator;
    // The time the last lock or presentation switch took (0: at once).
    int lastModeTime = 0;

    // ---- painting ----
    // The context the box being painted draws with (the view's "getjgraphics").
    kiv_jgraphics *currentGraphics() const { return paintGraphics; }
    void setCurrentGraphics(kiv_jgraphics *g) { paintGraphics = g; }
    // A box's layer table in this view (the view's layer messages), or null.
    kiv::boxes::BoxLayerTable *boxLayers(void *box) const;
    // The cords at each inlet and outlet of a box, counted from the cord
    // components (empty lists for a box without cords).
    struct PinUse {
        std::vector<int> inlets, outlets;
    };
    const PinUse &pinUse(void *box) const;

    // ---- fields ----
    void *patcher;
    void *view;
    void *controller = nullptr;
    bool segmentedCords = false, cordContinued = false, startup = true;
    std::unique_ptr<PatcherViewTransform> transform;
    std::unique_ptr<kiv_cordpaintrecord> cordRecord;
    std::unique_ptr<PatcherViewport> viewport;
    std::unique_ptr<PatcherContentComponent> content;
    std::unique_ptr<juce::Component> canvasComponent;
    std::unique_ptr<PatcherLayerComponent> foregroundLayer, backgroundLayer, cordLayer, handleLayer, guideLayer,
        badgeLayerComponent;
    std::vector<std::unique_ptr<juce::Component>> sizingHandles;
    std::vector<BoxComponent *> sizingHandleOwners;
    std::unordered_map<void *, BoxComponent *> boxTable;
    std::unordered_map<void *, PatchlineComponent *> cordTable;
    std::vector<std::unique_ptr<BoxComponent>> boxComponents;
    std::vector<std::unique_ptr<PatchlineComponent>> cordComponents;
    SelectedComponentSet selectedBoxes, selectedCords;
    std::vector<BoxComponent *> transformBoxes;
    std::vector<void *> draggedCords;
    juce::Component::SafePointer<juce::Component> handleUnderMouse;
    bool cordsFromOutlet = false, pendingCordStart = false;
    bool lassoActive = false;
    juce::Rectangle<int> lassoRect;
    juce::Component *hoverTarget = nullptr;
    int hoverKind = kHoverNone, hoverIndex = 0;
    juce::Component::SafePointer<juce::Component> pressedComponent;
    int pressKind = 0, lastPressKind = 0, pressDetail = 0;
    juce::ModifierKeys pressMods;
    juce::Point<int> pressPoint;
    juce::Component::SafePointer<BoxComponent> editBoxRef;
    BoxComponent *editBox = nullptr;
    juce::Point<int> lastMousePoint;
    bool pressActive = false;
    int pressSourceType = 0, pressSourceIndex = -1;
    bool moving = false, sizing = false, transactionOpen = false, contentHighlight = false;
    int sizingHandle = 9;
    std::unique_ptr<juce::Component> transientOverlay;
    BoxComponent *transientOverlayBox = nullptr;
    std::vector<std::unique_ptr<PatcherComponentListener>> listeners;
    void *boundsUpdate = nullptr; // qelem
    bool transformRunning = false;
    std::unique_ptr<PatcherComponentDisableScreen> disableScreen;
    juce::Component::SafePointer<BoxComponent> activeBox;
    juce::Component::SafePointer<PatchlineComponent> grabbedCord;
    BoxComponent *groupAnchor = nullptr;
    kiv_rect rememberedRect{0, 0, 0, 0};
    bool selectionChangedDuringDrag = false;
    juce::Point<int> handScrollPoint;
    kiv_jgraphics *paintGraphics = nullptr;
    // counts the tests read
    long boundsUpdates = 0, cordRefreshes = 0, editsStarted = 0, endDragSent = 0;

    // ---- overlays and small services (PatcherComponentOverlays.cpp); the
    // view owns every overlay it shows ----
    std::unique_ptr<class PaletteTargetComponent> paletteTarget;
    std::vector<std::unique_ptr<class TingeComponent>> tinges; // every tinge shown
    std::vector<TingeComponent *> stayingTinges;                // those that stay until removed
    std::unique_ptr<class PatchlineDeleterComponent> cordDeleter;
    juce::Component::SafePointer<BoxComponent> revealedBox;
    bool isLockedEditEnabled() const;
    void setDisabled(bool disabled);
    void showPaletteTarget(kiv_int32 x, kiv_int32 y);
    // The tinge when it stays (until removeTinge), else null.
    TingeComponent *addTinge(const kiv_rect &r, bool scroll, bool animated, bool stay);
    // mode < 0: at once; else it fades out.
    void removeTinge(TingeComponent *tinge, kiv_int32 mode);
    void dropTinge(TingeComponent *tinge); // deletes it (a fade ended)
    void showCordDeleter(PatchlineComponent *cord, int x, int y);
    void dropCordDeleter();
    void dropOverlays();
    void setRevealedBox(BoxComponent *box, bool sendReveal);
    // Passes on, the source and the colour (or null) to the viewport's overlay.
    void setMappingMode(bool on, kiv_symbol *source, const double *colour);
    void showBoxModifyMenu(BoxComponent *box);
    // The inspector button over a hovered box, made or taken away
    // (PatcherComponentMouse.cpp); whether one shows, and taking it away.
    void updateInspectorButton(const juce::MouseEvent &e, BoxComponent *box, kiv_int32 hit);
    bool inspectorButtonShown() const;
    void removeInspectorButton();
    // A menu shown from a press may take its release: when no button is down
    // after it, the press ends here as the release would have ended it.
    void endPressAfterMenu();
    PatcherComponent *getOutermostPatcherComponent();

    // ---- keys and focus (PatcherComponentKeys.cpp) ----
    void focusGained(FocusChangeType) override;
    void lookAndFeelChanged() override;
    // Hover cleared and cached images dropped once the surface is hidden.
    void hiddenStateChanged();
    // The one key entry of the surface; true when the key was taken.
    bool handleKey(const juce::KeyPress &key);
    bool handleKeyPress(const juce::KeyPress &key) { return handleKey(key); }
    bool runKeyCommand(const juce::KeyPress &key);
    // "keyup" for every held key no longer down; false.
    bool releaseHeldKeys(bool isKeyDown);
    static bool isPassThroughKey(const juce::KeyPress &key);
    // True when box2 comes at or after box1 (answers true for equal boxes:
    // never a sort's order).
    static bool boxReadingOrder(void *view1, void *box1, void *view2, void *box2);
    static long heldKeyCount();
    // The focused box kept (null: none); with reveal the view reveals it.
    void setLearningFocus(BoxComponent *box, bool reveal = false);
    juce::Component::SafePointer<BoxComponent> learningFocus; // the box focused for mapping

    // ---- editing commands on the selection (PatcherComponentCommands.cpp) ----
    bool inMappingMode() const;
    void deleteSelection();
    void clearCommand();
    void cutCommand();
    void copyCommand(bool compressed);
    void pasteCommand(bool atPress);
    void duplicateCommand();
    BoxComponent *getFocusedBoxComponent();
    // 23 counts; place 8 keeps the caller's value.
    void getSelectionSummary(kiv_int32 *record);
    void toggleScalingOverlay();
    bool routeToFocusedBox(const char *message);
    kiv_rect lastDuplicateRect{0, 0, 0, 0}; // what the last duplicate copied

private:
    struct CordEnds {
        void *from;
        long outlet;
        void *to;
        long inlet;
    };
    void countCord(void *cord, bool add);
    std::unordered_map<void *, PinUse> pins_;
    std::unordered_map<void *, CordEnds> cordEnds_;
    void notifyViewAttr(const char *attr);
    BoxComponent *boxFromAtom(const kiv_atom &a) const;
    void removeTransientOverlayOf(BoxComponent *c);

    JUCE_DECLARE_NON_COPYABLE(PatcherComponent)
};

// A key to an object's key method ("key", "keyup") with the view, the key
// code, the modifiers (with the repeat bit) and the character; true when
// it took the key. False for a missing or always-false method.
bool jbox_sendkey(PatcherComponent *pc, void *object, const juce::KeyPress &key, kiv_symbol *selector);

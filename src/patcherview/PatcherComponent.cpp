// The editing surface's structure and life cycle, its services (selection,
// lookup, focus, point conversions) and the small accessors.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/colours/jcolor.h"
#include "kernel/builtin.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/cords/cord_paint.h"
#include "patcherview/AssistanceComponent.h"
#include "patcherview/EventProbeListener.h"
#include "patcherview/SignalProbeListener.h"
#include "patcherview/ViewOverlays.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/BoxScalingComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>

namespace {

// Builds the editing surface as a stack of layers on one large canvas inside a viewport, and takes
// it down again in a fixed order. Two tables lead from box and cord objects to their components,
// and selection, lookup and editing go through them. Changes of hover pass through
// setHoverTarget(), which tells the listeners, and points pass between patcher, canvas and screen
// by way of the shared transform. The edit box is limited to one surface at a time by g_editOwner.
// Recomputing the content bounds can be put off to a queue element, which holds a plain pointer to
// the surface and is therefore freed in the destructor.
struct SurfaceSyms {
    kiv_symbol *minimumviewspan, *devicewidth, *deviceheight, *boxmouseenter, *boxmousemove, *boxmouseleave,
        *ismappingenabled, *attr_modified, *resizenotify, *unlockedinteraction, *editbox, *enddrag, *box,
        *patchline;
};

const SurfaceSyms &ssyms()
{
    static const SurfaceSyms s{gensym("minimumviewspan"), gensym("devicewidth"),     gensym("deviceheight"),
                               gensym("boxmouseenter"),   gensym("boxmousemove"),    gensym("boxmouseleave"),
                               gensym("ismappingenabled"), gensym("attr_modified"),  gensym("resizenotify"),
                               gensym("unlockedinteraction"), gensym("editbox"),     gensym("enddrag"),
                               gensym("box"),             gensym("patchline")};
    return s;
}

// Shared colours, kept as packed ARGB (0 until found).
juce::uint32 g_toolbarActive = 0, g_consoleText = 0, g_selectionBackground = 0;

// kept is both the result and the fallback: when the name is unknown or its colour can't be read,
// the last value found is returned, or 0 if there was none.
juce::uint32 lookup_colour(const char *name, juce::uint32 &kept)
{
    kiv_jcolor *e = jcolor_lookupentry(gensym(name));
    if (!e)
        return kept;
    kiv_jrgba c{}, off{};
    if (jcolor_getcolor(gensym(name), &c, &off) != 0)
        return kept;
    // Clamps first, since a value outside 0..1 would not fit a byte, and cuts off the fraction:
    // 0.5 gives 127. Alpha is passed on as a float instead.
    auto byte = [](double v) { return juce::uint8(std::clamp(v, 0.0, 1.0) * 255.0); };
    kept = juce::Colour(byte(c.red), byte(c.green), byte(c.blue), float(c.alpha)).getARGB();
    return kept;
}

// "patcher_boxsnapmargin": the gap the alignment keeps between boxes.
kiv_atom_long g_snapMargin = 2;

kiv_err snapmargin_get(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return 0;
    // A caller without room for one atom gets a new one through av; otherwise its own array is
    // filled.
    if (*ac < 1 || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    atom_setlong(*av, g_snapMargin);
    return 0;
}

kiv_err snapmargin_set(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    // A negative margin becomes 0, so -3 is kept as 0. Atoms after the first are ignored.
    g_snapMargin = std::max<kiv_atom_long>(0, atom_getlong(av));
    return 0;
}

void first_construction()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so that a surface constructed in the course of it would not start it
    // again.
    done = true;
    ssyms();
    lookup_colour("toolbar_background_active", g_toolbarActive);
    lookup_colour("kivwindow_posttext", g_consoleText);
    lookup_colour("box_selection_background", g_selectionBackground);
    preferences_define("patcher_boxsnapmargin", "long", "Box Snap Margin", nullptr, "Patching", 0,
                       kmeth(snapmargin_get), kmeth(snapmargin_set), 0);
}

void bounds_qfn(void *x)
{
    static_cast<PatcherComponent *>(x)->updateContentBounds();
}

// The edit box of the program: one patcher component at a time has one.
juce::Component::SafePointer<PatcherComponent> g_editOwner;

// On failure *out is left as it was, so callers set their default before the call.
bool view_long(void *view, kiv_symbol *attr, long *out)
{
    if (!view || object_isnogood(view) || !object_attr_get(view, attr))
        return false;
    *out = long(object_attr_getlong(view, attr));
    return true;
}

} // namespace

void patchercomponent_register(PatcherComponent *pc, bool add);

// ---- construction and destruction ----

PatcherComponent::PatcherComponent(void *patcher, void *view) : DragRecipient(this), patcher(patcher), view(view)
{
    first_construction();
    selectedBoxes.owner = selectedCords.owner = this;
    selectedCords.isBoxes = false;
    // The queue element gets this as a raw pointer; the destructor has to free it before the
    // surface is gone.
    boundsUpdate = qelem_new(this, bounds_qfn);

    content = std::make_unique<PatcherContentComponent>(this);
    canvasComponent = std::make_unique<juce::Component>();
    backgroundLayer = std::make_unique<PatcherLayerComponent>();
    foregroundLayer = std::make_unique<PatcherLayerComponent>();
    cordLayer = std::make_unique<PatcherLayerComponent>();
    handleLayer = std::make_unique<PatcherLayerComponent>();
    guideLayer = std::make_unique<PatcherLayerComponent>();
    badgeLayerComponent = std::make_unique<PatcherLayerComponent>();
    PatcherLayerComponent::setBufferedToImage(cordLayer.get(), true);
    for (PatcherLayerComponent *layer : {backgroundLayer.get(), foregroundLayer.get()})
        layer->setCachedComponentImage(new PatcherLayerComponent::PatcherLayerComponentPainter(layer));
    // The canvas itself lets clicks through while its children can take them. The cord layer takes
    // none, neither itself nor through children, so it does not block the boxes below it.
    canvasComponent->setInterceptsMouseClicks(false, true);
    cordLayer->setInterceptsMouseClicks(false, false);

    transform = std::make_unique<PatcherViewTransform>();
    transform->owner = this;
    transform->ownerComponent = this;
    transform->canvas = canvasComponent.get();
    cordRecord = std::make_unique<kiv_cordpaintrecord>();
    cordRecord->graphics = nullptr;

    controller = patcher ? jpatcher_get_controller(patcher) : nullptr;

    // setHoverTarget() walks the listeners from last to first, so the order here decides who hears
    // of a hover first: the event probe comes before the others.
    addListener(new AssistancePatcherComponentListener);
    addListener(new SizingPatcherComponentListener(950));
    addListener(new SignalProbePatcherComponentListener);
    addListener(new PatchlinePatcherComponentListener);
    addListener(new BoxIOComponentListener);
    addListener(new EventProbePatcherComponentListener(this));

    content->addAndMakeVisible(*canvasComponent);
    // The order sets what lies on top: each layer goes in front of the ones before it, so cords
    // are drawn over boxes, then guides, handles and badges.
    for (PatcherLayerComponent *layer : {backgroundLayer.get(), foregroundLayer.get(), cordLayer.get(), guideLayer.get(),
                                         handleLayer.get(), badgeLayerComponent.get()})
        canvasComponent->addAndMakeVisible(*layer);

    viewport = std::make_unique<PatcherViewport>(this);
    addAndMakeVisible(*viewport);
    viewport->setLookAndFeel(patcherlookandfeel_instance());
    // The false keeps the viewport from deleting the content, which this surface owns.
    viewport->setViewedComponent(content.get(), false);

    // Puts the middle of the canvas, (32768, 32768), on the content's origin and so leaves room on
    // all sides. The layers fill the canvas from (0, 0), which is why a point has the same
    // coordinates in any of them and in the canvas.
    canvasComponent->setBounds(-32768, -32768, 65536, 65536);
    for (int i = 0; i < canvasComponent->getNumChildComponents(); i++)
        canvasComponent->getChildComponent(i)->setBounds(0, 0, 65536, 65536);
    updateImageBuffering();
    // Registered last, when the layers, transform and viewport exist for whoever finds the surface
    // there.
    patchercomponent_register(this, true);
}

PatcherComponent::~PatcherComponent()
{
    // the inspector button listens to its box: it goes before the boxes
    transientOverlay.reset();
    transientOverlayBox = nullptr;
    dropOverlays();
    // Taken off the register before the parts go, so that it can't be found there half destroyed.
    patchercomponent_register(this, false);
    // Editing ends while the box components still exist, since it works on one of them.
    if (editBox)
        editBox->endEditing();
    deleteDragoverBadges();
    deleteDropGuides();
    if (g_editOwner.getComponent() == this)
        g_editOwner = nullptr;
    sizingHandles.clear();
    sizingHandleOwners.clear();
    selectedCords.deselectAll();
    hoverTarget = nullptr;
    // Cords go before boxes. The table entry is erased first, because its key is read from the
    // component and because a lookup must not return one that is being destroyed.
    while (!cordComponents.empty()) {
        cordTable.erase(cordComponents.back()->getObject());
        cordComponents.pop_back();
    }
    selectedBoxes.deselectAll();
    groupAnchor = nullptr;
    editBox = nullptr;
    transformBoxes.clear();
    while (!boxComponents.empty()) {
        boxTable.erase(boxComponents.back()->box());
        boxComponents.pop_back();
    }
    transientOverlay.reset();
    handleLayer.reset();
    guideLayer.reset();
    badgeLayerComponent.reset();
    disableScreen.reset();
    if (viewport) {
        // The viewport lets go of the content and the shared look before it is deleted; the
        // content itself is deleted further down, after its layers.
        viewport->setViewedComponent(nullptr, false);
        viewport->setLookAndFeel(nullptr);
    }
    viewport.reset();
    boxTable.clear();
    cordTable.clear();
    handleUnderMouse = nullptr;
    pressedComponent = nullptr;
    activeBox = nullptr;
    grabbedCord = nullptr;
    editBoxRef = nullptr;
    // From here on no queued bounds update can reach this surface.
    qelem_free(static_cast<kiv_qelem *>(boundsUpdate));
    listeners.clear();
    cordLayer.reset();
    foregroundLayer.reset();
    backgroundLayer.reset();
    canvasComponent.reset();
    content.reset();
    transform.reset(); // last
}

// ---- toolkit ----

bool PatcherComponent::hitTest(int x, int y)
{
    // A view inside a box that scrolls by a locked drag gives Ctrl-Shift
    // presses to that box; there is no such holder without box views.
    return juce::Component::hitTest(x, y);
}

void PatcherComponent::resized()
{
    // The viewport gets its new size first, so that the view's "resizenotify" handler and the
    // bounds update work with it.
    viewport->setBounds(0, 0, getWidth(), getHeight());
    if (view && !object_isnogood(view) && zgetfn(view, ssyms().resizenotify))
        object_method(view, ssyms().resizenotify);
    updateContentBounds();
}

juce::String PatcherComponent::getTooltip()
{
    // Hints belong to the locked patcher; while it is unlocked the tooltip is empty.
    if (!isLocked())
        return {};
    BoxComponent *b = hintBoxAtMouse();
    return b ? b->getTooltip() : juce::String();
}

juce::Component *PatcherComponent::boxComponent(void *box)
{
    return getBoxComponent(box);
}

void PatcherComponent::highlightPin(juce::Component *box, bool outlet, int index)
{
    auto *b = dynamic_cast<BoxComponent *>(box);
    if (!b)
        return;
    (outlet ? b->paintState().highlightedOutlet : b->paintState().highlightedInlet) = index;
    b->repaint();
}

// ---- structure ----

void PatcherComponent::addListener(PatcherComponentListener *l)
{
    listeners.emplace_back(l);
}

void PatcherComponent::updateImageBuffering()
{
    // Buffering is switched on for boxes that ask for it, up to the largest zoom at which layers
    // are kept.
    for (auto &c : boxComponents)
        if (c->box()->b_useimagebuffer && getZoom() <= kiv::boxes::kLayerMaxZoom)
            c->setBufferedToImage(true);
    if (viewport)
        viewport->setCachedComponentImage(nullptr);
}

void PatcherComponent::setLayerChildrenVisible(juce::Component *layer, bool visible)
{
    if (!layer)
        return;
    // The component being pressed is passed over while the button is down, so that it does not
    // vanish or appear in the middle of a drag. This call does not come back to it later.
    const bool held = kiv::patcherview::input_state().buttonDown();
    for (int i = 0; i < layer->getNumChildComponents(); i++) {
        juce::Component *c = layer->getChildComponent(i);
        if (held && c == pressedComponent.getComponent())
            continue;
        c->setVisible(visible);
    }
}

bool PatcherComponent::isUnlockedInteraction() const
{
    long v = 0;
    // A view without the attribute counts as "no", as does a missing view.
    return view_long(view, ssyms().unlockedinteraction, &v) && v != 0;
}

BoxComponent *PatcherComponent::hoveredBoxComponent() const
{
    return dynamic_cast<BoxComponent *>(hoverTarget);
}

PatchlineComponent *PatcherComponent::hoveredCordComponent() const
{
    return dynamic_cast<PatchlineComponent *>(hoverTarget);
}

juce::Point<int> PatcherComponent::layerToScreen(int x, int y) const
{
    // The foreground layer stands for the others here, since they share one origin.
    return foregroundLayer->localPointToGlobal(juce::Point<int>(x, y));
}

juce::Point<int> PatcherComponent::screenToLayer(int x, int y) const
{
    return foregroundLayer->getLocalPoint(nullptr, juce::Point<int>(x, y));
}

juce::Point<int> PatcherComponent::patcherToCanvas(double x, double y) const
{
    int ox = 0, oy = 0;
    PatcherViewTransform::patcherToComponent(transform.get(), nullptr, x, y, &ox, &oy);
    return {ox, oy};
}

BoxComponent *PatcherComponent::endEditingAndFindBox()
{
    if (!editBox)
        return nullptr;
    // Ending the edit may replace the box, so its pointer can't be relied on afterwards. A
    // reference is taken first and resolved after the edit, which gives the box that now stands in
    // its place, or null if there is none.
    kiv_dictionary *ref = jpatchercontroller_makereference(patcher, editBox->box());
    editBox->endEditing();
    BoxComponent *found = nullptr;
    if (ref) {
        if (void *b = jpatcher_resolvereference(patcher, ref))
            found = getBoxComponent(b);
        freeobject(ref);
    }
    return found;
}

void PatcherComponent::setEditCaret(int position)
{
    // Without an edit box, a text field or an open editor this does nothing.
    if (TextfieldComponent *t = editBox ? editBox->textfieldComponent() : nullptr; t && t->editor)
        t->editor->setCaretPosition(position);
}

void PatcherComponent::setEditSelection(int start, int length)
{
    if (editBox)
        editBox->setTextSelection(start, length);
}

void PatcherComponent::startEditingBox(kiv_jbox *box, const char *text)
{
    BoxComponent *c = getBoxComponent(box);
    if (!c)
        return;
    // The selection is cleared before the attempt, so it is gone even when the box refuses to be
    // edited. A null text opens the editor without inserting anything.
    selectedBoxes.deselectAll();
    groupAnchor = nullptr;
    selectedCords.deselectAll();
    if (c->startEditing()) {
        editsStarted++;
        if (text)
            c->insertText(text);
    }
}

juce::uint32 PatcherComponent::toolbarActiveColour()
{
    // Looked up on each call, so a changed colour is picked up; the kept value serves when the
    // lookup fails.
    return lookup_colour("toolbar_background_active", g_toolbarActive);
}

juce::uint32 PatcherComponent::consoleTextColour()
{
    return lookup_colour("kivwindow_posttext", g_consoleText);
}

juce::uint32 PatcherComponent::selectionBackgroundColour()
{
    // Unlike the two colours above, this is the value found when the first surface was
    // constructed, with no new lookup.
    return g_selectionBackground;
}

BoxComponent *PatcherComponent::hintBoxAtMouse()
{
    // The foreground is searched first because it lies over the background.
    if (BoxComponent *b = findHintedBoxComponent(foregroundLayer.get()))
        return b;
    return findHintedBoxComponent(backgroundLayer.get());
}

BoxComponent *PatcherComponent::findHintedBoxComponent(juce::Component *layer)
{
    if (!layer)
        return nullptr;
    int sx = 0, sy = 0;
    kiv::patcherview::input_state().pointer(&sx, &sy);
    // Children are stored from back to front, so going down from the last finds the topmost box
    // first.
    for (int i = layer->getNumChildComponents() - 1; i >= 0; i--) {
        auto *b = dynamic_cast<BoxComponent *>(layer->getChildComponent(i));
        if (!b)
            continue;
        const juce::Point<int> p = b->getLocalPoint(nullptr, juce::Point<int>(sx, sy));
        // The right and bottom edges are outside: a box 40 wide covers x from 0 to 39.
        if (p.x < 0 || p.y < 0 || p.x >= b->getWidth() || p.y >= b->getHeight())
            continue;
        // A box without a hint does not end the search, so a hinted box beneath it can still
        // answer.
        if (b->box()->b_hint && b->box()->b_hint[0])
            return b;
    }
    return nullptr;
}

// Kind and index count as well as the component: going from inlet 0 to inlet 1 of one box ends the
// first hover and begins a second. A call that changes none of the three sends nothing.
void PatcherComponent::setHoverTarget(juce::Component *target, int kind, int index)
{
    if (target == hoverTarget && kind == hoverKind && index == hoverIndex)
        return;
    auto tell = [&](int k, bool began) {
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            PatcherComponentListener &l = **it;
            switch (k) {
            case kHoverBox:
            case kHoverBoxFrame: began ? l.boxHoverBegan(*this) : l.boxHoverEnded(*this); break;
            case kHoverInlet: began ? l.inletHoverBegan(*this) : l.inletHoverEnded(*this); break;
            case kHoverOutlet: began ? l.outletHoverBegan(*this) : l.outletHoverEnded(*this); break;
            case kHoverCord: began ? l.cordHoverBegan(*this) : l.cordHoverEnded(*this); break;
            case kHoverLockedCord: began ? l.lockedCordHoverBegan(*this) : l.lockedCordHoverEnded(*this); break;
            default: break;
            }
        }
    };
    // Listeners read the target from the surface, so the end is told while the old target is still
    // in place and the beginning once the new one is set.
    if (hoverTarget)
        tell(hoverKind, false);
    if (auto *b = dynamic_cast<BoxComponent *>(hoverTarget))
        b->mouseOver = false;
    hoverTarget = target;
    // No target means no kind and index 0, whatever the caller passed.
    hoverKind = target ? kind : kHoverNone;
    hoverIndex = target ? index : 0;
    // The flag is set for the box's frame alone; hovering over its inside shows the clue instead.
    if (auto *b = dynamic_cast<BoxComponent *>(hoverTarget))
        b->mouseOver = kind == kHoverBoxFrame;
    if (hoverTarget)
        tell(hoverKind, true);
    if (auto *b = dynamic_cast<BoxComponent *>(hoverTarget); b && hoverKind == kHoverBox)
        b->showClue();
}

// ---- selection, lookup and focus ----

void PatcherComponent::setActiveBox(BoxComponent *box)
{
    if (activeBox.getComponent() == box)
        return;
    if (BoxComponent *old = activeBox.getComponent())
        old->repaint();
    activeBox = box;
    if (box)
        box->repaint();
}

void PatcherComponent::setEditBox(BoxComponent *box)
{
    // The other surface gives up its edit box first. Its own call sets g_editOwner to null, so
    // this has to come before the assignment below.
    if (PatcherComponent *other = g_editOwner.getComponent(); other && other != this)
        other->setEditBox(nullptr);
    BoxComponent *old = editBox;
    editBox = box;
    editBoxRef = box;
    // Setting the same box again needs no redraw; a box that loses the editor has its cached
    // layers drawn afresh.
    if (old && old != box) {
        old->invalidateCachedLayers();
        old->repaint();
    }
    g_editOwner = box ? this : nullptr;
    notifyViewAttr("editbox");
}

void PatcherComponent::grabFocus()
{
    // The content can take the keyboard only while it is on screen; until then the surface asks
    // for itself.
    if (content && content->isShowing())
        content->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

// A symbol is taken as a box id. An object may be a box, found in the table, or the object inside
// a box, found by going through the components. Other atom types give null, as does a box with no
// component here.
BoxComponent *PatcherComponent::boxFromAtom(const kiv_atom &a) const
{
    void *box = nullptr;
    if (a.type == KIV_A_SYM)
        box = jpatcher_getboxbyid(patcher, a.w.s);
    else if (a.type == KIV_A_OBJ && a.w.o) {
        if (boxTable.count(a.w.o))
            box = a.w.o;
        else
            for (const auto &c : boxComponents)
                if (c->box()->b_object == a.w.o)
                    box = c->box();
    }
    return box ? getBoxComponent(box) : nullptr;
}

void PatcherComponent::selectBoxes(kiv_atom_long argc, kiv_atom *argv)
{
    std::vector<SelectableComponent *> list;
    // With no atoms the list stays empty, and replacing the selection with it deselects the boxes.
    // In presentation, boxes that are not part of it are left out.
    for (kiv_atom_long i = 0; argv && i < argc; i++) {
        BoxComponent *c = boxFromAtom(argv[i]);
        if (!c || (isPresentation() && !c->box()->b_presentation))
            continue;
        list.push_back(c);
    }
    selectedBoxes.replaceSelection(list);
}

void PatcherComponent::selectLines(kiv_atom_long argc, kiv_atom *argv)
{
    // Leaves the cord selection as it was in presentation, rather than clearing it.
    if (isPresentation())
        return;
    std::vector<SelectableComponent *> list;
    for (kiv_atom_long i = 0; argv && i < argc; i++)
        if (argv[i].type == KIV_A_OBJ)
            if (PatchlineComponent *c = getPatchlineComponent(argv[i].w.o))
                list.push_back(c);
    selectedCords.replaceSelection(list);
}

void PatcherComponent::addBoxesToSelection(kiv_atom_long argc, kiv_atom *argv)
{
    // The test is made just before each addition, so a box named twice in the atoms is added once.
    for (kiv_atom_long i = 0; argv && i < argc; i++)
        if (BoxComponent *c = boxFromAtom(argv[i]); c && !selectedBoxes.isSelected(c))
            if (!isPresentation() || c->box()->b_presentation)
                selectedBoxes.addToSelection(c);
}

void PatcherComponent::addLinesToSelection(kiv_atom_long argc, kiv_atom *argv)
{
    if (isPresentation())
        return;
    for (kiv_atom_long i = 0; argv && i < argc; i++)
        if (argv[i].type == KIV_A_OBJ)
            if (PatchlineComponent *c = getPatchlineComponent(argv[i].w.o); c && !selectedCords.isSelected(c))
                selectedCords.addToSelection(c);
}

void PatcherComponent::getSelectedBoxesAsAtoms(kiv_atom_long *count, kiv_atom **atoms)
{
    long mapping = 0;
    // While mapping is on, the selection is reported as empty even if boxes are selected.
    if (view_long(view, ssyms().ismappingenabled, &mapping) && mapping) {
        *count = 0;
        *atoms = nullptr;
        return;
    }
    *count = 0;
    *atoms = nullptr;
    selectedcomponentset_getatoms(&selectedBoxes, 0, 0, count, atoms);
}

BoxComponent *PatcherComponent::getBoxComponent(void *box) const
{
    // The key is the object's address, which is not dereferenced, so an unknown or null pointer
    // simply gives null.
    auto it = boxTable.find(box);
    return it == boxTable.end() ? nullptr : it->second;
}

PatchlineComponent *PatcherComponent::getPatchlineComponent(void *line) const
{
    auto it = cordTable.find(line);
    return it == cordTable.end() ? nullptr : it->second;
}

kiv_pt PatcherComponent::localToPatcher(juce::Point<int> p) const
{
    const juce::Point<int> c = canvasComponent->getLocalPoint(this, p);
    // The origin is in canvas units, so it is taken off before the zoom is undone. With originX
    // 32768 and a plain zoom of 2, canvas x 33168 gives 400 and then patcher x 200.
    float x = float(c.x - transform->originX), y = float(c.y - transform->originY);
    transform->inverse.transformPoint(x, y);
    return {double(x), double(y)};
}

juce::Point<int> PatcherComponent::patcherToTopLevel(double x, double y) const
{
    const juce::Point<int> c = patcherToCanvas(x, y);
    juce::Component *top = getTopLevelComponent();
    return top->getLocalPoint(canvasComponent.get(), c);
}

void PatcherComponent::addSizingHandle(BoxComponent *box, int position, int kind)
{
    auto h = std::make_unique<BoxSizingComponent>(box, unsigned(kind), unsigned(position));
    h->getProperties().set("position", position);
    h->getProperties().set("kind", kind);
    // Added without being shown; making the handle visible is a separate step.
    handleLayer->addChildComponent(*h);
    sizingHandles.push_back(std::move(h));
    // The two vectors run in parallel: the owner of handle i is at index i. Whatever adds or
    // removes in one must do the same in the other.
    sizingHandleOwners.push_back(box);
}

void PatcherComponent::removeSizingHandles(BoxComponent *box)
{
    // Runs backwards, so that erasing an entry does not shift the ones still to be looked at.
    for (size_t i = sizingHandles.size(); i-- > 0;)
        if (sizingHandleOwners[i] == box) {
            sizingHandles.erase(sizingHandles.begin() + long(i));
            sizingHandleOwners.erase(sizingHandleOwners.begin() + long(i));
        }
}

void PatcherComponent::selectionChanged(kiv_symbol *kind)
{
    // The scaling overlay and the remembered rectangle belong to the earlier selection, so both
    // are dropped at each change.
    dropScalingOverlay();
    rememberedRect = {0, 0, 0, 0};
    // Records that the selection changed while a press was under way.
    if (pressActive)
        selectionChangedDuringDrag = true;
    if (kind == ssyms().patchline)
        for (int i = 0; i < selectedCords.getNumSelected(); i++)
            if (auto *c = dynamic_cast<PatchlineComponent *>(selectedCords.getSelectedItem(i)))
                c->updateBadge();
}

bool PatcherComponent::isLocked() const
{
    // Without a live view the surface counts as unlocked, and likewise as not in presentation.
    return view && !object_isnogood(view) && patcherview_get_locked(view);
}

bool PatcherComponent::isPresentation() const
{
    return view && !object_isnogood(view) && patcherview_get_presentation(view);
}

kiv::boxes::BoxLayerTable *PatcherComponent::boxLayers(void *box) const
{
    BoxComponent *c = getBoxComponent(box);
    // Points into the component, so the result must not outlive it.
    return c ? &c->layers() : nullptr;
}

void PatcherComponent::notifyViewAttr(const char *attr)
{
    if (!view || object_isnogood(view))
        return;
    // The notification carries the attribute object, not its value; a view without that attribute
    // sends nothing.
    if (void *a = object_attr_get(view, gensym(attr)))
        object_notify(view, ssyms().attr_modified, a);
}

void PatcherComponent::scheduleBoundsUpdate()
{
    // Returns before the bounds are computed: bounds_qfn() does that when the queue element runs.
    // Code that needs the new bounds at once calls updateContentBounds() directly, as resized()
    // does.
    qelem_set(static_cast<kiv_qelem *>(boundsUpdate));
}

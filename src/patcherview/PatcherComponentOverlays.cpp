// The patcher component's overlays and small services: the disable cover,
// the palette target, tinges, the cord deleter, the revealed box, entering
// mapping mode, the box's modify menu and the outermost component. The
// component owns every overlay it shows and deletes what is left when it goes.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_seams.h"
#include "patcherframe/frame_messagebar.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/ParameterMappingOverlay.h"
#include "patcherview/PatchlineComponent.h"
#include "patcherview/ViewOverlays.h"
#include "patcherview/patcherview.h"

#include <algorithm>

// Puts covers, targets and tinges over a patcher view, takes them off again, and carries tinge
// requests from boxes and the message bar to the views that show those boxes. The unique_ptr
// members hold the overlays, so resetting or replacing a member is what removes one from the
// screen. Tinges sit in two lists: tinges owns them, and stayingTinges holds plain pointers to
// those a caller may remove later, so both must change together. install_tinge_paths connects the
// outside callers to tinge_boxes.
bool PatcherComponent::isLockedEditEnabled() const
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // ac and av go in empty, so the call supplies the memory and this function has to free it. The
    // value is therefore read into on before the free.
    if (!patcher || object_attr_getvalueof(patcher, gensym("lockededit"), &ac, &av) != 0)
        return false;
    const bool on = ac > 0 && av && atom_getlong(av) != 0;
    sysmem_freeptr(av);
    return on;
}

void PatcherComponent::setDisabled(bool disabled)
{
    // Dropping the old cover first means a second setDisabled(true) replaces it instead of
    // stacking another on top.
    disableScreen.reset();
    if (!disabled)
        return;
    disableScreen = std::make_unique<PatcherComponentDisableScreen>(this);
    disableScreen->setVisible(true);
    // addChildComponent does not show a child by itself, which is why the cover was made visible
    // first. toFront(false) then raises it without taking the keyboard focus.
    addChildComponent(disableScreen.get());
    disableScreen->toFront(false);
}

void PatcherComponent::showPaletteTarget(kiv_int32 x, kiv_int32 y)
{
    paletteTarget = std::make_unique<PaletteTargetComponent>(this, x, y);
    paletteTarget->setVisible(true);
    if (guideLayer)
        guideLayer->addAndMakeVisible(paletteTarget.get());
    paletteTarget->updateTransform();
}

// Gives the pointer back only for a staying tinge, because removeTinge accepts no other kind. A
// passing tinge returns null and is left to run out.
TingeComponent *PatcherComponent::addTinge(const kiv_rect &r, bool scroll, bool animated, bool stay)
{
    if (scroll && viewport && viewport->isHorizontalScrollBarShown() && viewport->isVerticalScrollBarShown())
        scrollRectToVisible(r, animated);
    tinges.push_back(std::make_unique<TingeComponent>(r.x, r.y, r.width, r.height, this));
    TingeComponent *t = tinges.back().get();
    t->start(stay);
    if (stay)
        stayingTinges.push_back(t);
    return stay ? t : nullptr;
}

// A pointer that is not in stayingTinges, such as null or a tinge already removed, is ignored
// without being dereferenced. A negative mode deletes the tinge at once; zero or more fades it,
// and it stays owned by tinges meanwhile.
void PatcherComponent::removeTinge(TingeComponent *tinge, kiv_int32 mode)
{
    auto it = std::find(stayingTinges.begin(), stayingTinges.end(), tinge);
    if (it == stayingTinges.end())
        return;
    stayingTinges.erase(it);
    // Gives memory back once less than half is in use: 3 entries in room for 8 shrink, 4 do not.
    if (stayingTinges.size() * 2 < stayingTinges.capacity())
        stayingTinges.shrink_to_fit();
    if (mode < 0) {
        // The area is marked for repaint while the tinge still has a parent and bounds to ask for.
        if (juce::Component *parent = tinge->getParentComponent())
            parent->repaint(tinge->getBounds());
        dropTinge(tinge);
        return;
    }
    tinge->fadeOut();
}

void PatcherComponent::dropTinge(TingeComponent *tinge)
{
    std::erase(stayingTinges, tinge);
    auto it = std::find_if(tinges.begin(), tinges.end(), [&](const auto &t) { return t.get() == tinge; });
    if (it == tinges.end())
        return;
    // Moving the pointer out delays the deletion to the end of the function, when neither list
    // holds the tinge and its owner is cleared.
    std::unique_ptr<TingeComponent> gone = std::move(*it);
    tinges.erase(it);
    gone->owner = nullptr;
}

void PatcherComponent::showCordDeleter(PatchlineComponent *cord, int x, int y)
{
    cordDeleter = std::make_unique<PatchlineDeleterComponent>(this, cord, x, y);
    addAndMakeVisible(cordDeleter.get());
    cordDeleter->updateTransform();
}

void PatcherComponent::dropCordDeleter()
{
    cordDeleter.reset();
}

void PatcherComponent::dropOverlays()
{
    cordDeleter.reset();
    // The plain pointers go before the tinges they point to, and each owner is cleared before any
    // tinge is deleted.
    stayingTinges.clear();
    for (auto &t : tinges)
        t->owner = nullptr;
    tinges.clear();
    paletteTarget.reset();
}

void PatcherComponent::setRevealedBox(BoxComponent *box, bool sendReveal)
{
    revealedBox = box;
    if (box && sendReveal && view) {
        kiv_atom a;
        atom_setobj(&a, box->box());
        object_method_typed(view, gensym("reveal"), 1, &a, nullptr);
    }
    // Repaints for a null box too, so that clearing the revealed box also reaches the screen.
    if (viewport && viewport->overlay)
        viewport->overlay->repaint();
}

void PatcherComponent::setMappingMode(bool on, kiv_symbol *source, const double *colour)
{
    if (viewport && viewport->overlay)
        viewport->overlay->setMappingMode(on, source, colour);
    if (!on) {
        setRevealedBox(nullptr, false);
        return;
    }
    selectedCords.deselectAll();
    // Must run before the boxes are deselected below. The first selected box with a parameter is
    // revealed; if none has one, the revealed box stays as it was.
    for (SelectableComponent *c : selectedBoxes) {
        auto *b = dynamic_cast<BoxComponent *>(c);
        if (b && param_getboxparameter(patcher, b->box())) {
            setRevealedBox(b, false);
            break;
        }
    }
    selectedBoxes.deselectAll();
    groupAnchor = nullptr;
}

void PatcherComponent::showBoxModifyMenu(BoxComponent *box)
{
    // The menu can lead to this component being deleted. The safe pointer then turns null, and the
    // function returns without touching a member.
    juce::Component::SafePointer<PatcherComponent> self(this);
    if (box)
        box->showModifyMenu(this);
    if (!self)
        return;
    transientOverlay.reset();
    transientOverlayBox = nullptr;
    juce::MouseInputSource main = juce::Desktop::getInstance().getMainMouseSource();
    // With the overlay gone, a fake move makes JUCE work out again what lies under the resting
    // mouse. During a drag it is left out.
    if (!main.isDragging())
        main.triggerFakeMove();
}

PatcherComponent *PatcherComponent::getOutermostPatcherComponent()
{
    PatcherComponent *outer = this;
    // Climbs to the top instead of stopping at the first match: for a patcher inside B inside C
    // the answer is C. With no patcher above, it is this component.
    for (juce::Component *c = getParentComponent(); c; c = c->getParentComponent())
        if (auto *pc = dynamic_cast<PatcherComponent *>(c))
            outer = pc;
    return outer;
}

// ---- the tinge path ----

namespace {

// Each box gets a tinge in every view of its patcher (or in the one view
// given); with front, the patcher's window comes up first.
void tinge_boxes(void *patcher, kiv_atom_long count, void **boxes, int front, void *onlyView)
{
    if (!patcher || object_isnogood(patcher) || count <= 0 || !boxes)
        return;
    if (front && zgetfn(patcher, gensym("front"))) // its window comes up first
        object_method(patcher, gensym("front"));
    for (void *v = jpatcher_get_firstview(patcher); v; v = patcherview_get_nextview(v)) {
        if (onlyView && v != onlyView)
            continue;
        PatcherComponent *pc = PatcherComponent::forView(v);
        if (!pc)
            continue;
        for (kiv_atom_long i = 0; i < count; i++) {
            kiv_rect r{};
            // The rectangle is read anew for each view, as a box can lie elsewhere in another one.
            // Boxes without a component in this view are skipped.
            if (boxes[i] && !object_isnogood(boxes[i]) && pc->getBoxComponent(boxes[i]) &&
                jbox_get_rect_for_view(boxes[i], v, &r) == 0)
                pc->addTinge(r, true, true, false);
        }
    }
}

class ViewTinge final : public kiv::boxes::BoxTinge {
public:
    void tinge(void *patcher, kiv_atom_long count, void **boxes, int front) override
    {
        tinge_boxes(patcher, count, boxes, front, nullptr);
    }
};

// The message bar's click: the box of the object that posted, in this view,
// or (reveal) in its own patcher's views, brought to the front.
void frame_tinge(void *view, void *sender, bool reveal)
{
    void *box = nullptr, *patcher = nullptr;
    if (!sender || object_isnogood(sender))
        return;
    object_obex_lookup(sender, gensym("#B"), &box);
    object_obex_lookup(sender, gensym("#P"), &patcher);
    if (!box || !patcher)
        return;
    // With reveal the limit to one view is dropped and the window comes up; without it only the
    // given view gets the tinge.
    tinge_boxes(patcher, 1, &box, reveal ? 1 : 0, reveal ? nullptr : view);
}

} // namespace

void kiv::patcherview::install_tinge_paths()
{
    // Static because its address is handed over and must stay valid after this function returns.
    static ViewTinge tinge;
    kiv::boxes::set_box_tinge(&tinge);
    frame_set_tinge_seam(frame_tinge);
}

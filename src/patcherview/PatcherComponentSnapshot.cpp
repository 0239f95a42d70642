// The editing surface's snapshot: the content, an area of it, or only the
// selected boxes and the cords between them, with no selection highlight.
// The surface's state is put back as it was (apart from repaints).
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/BoxComponent.h"

int patcherview_fadetime();
void patcherview_setfadetime(int ms);

// Works on the live component: hides what must not show, clears the selection, paints the content
// into an image, then undoes each change. There is no early return between the first change and
// the last restore, and a new one would leave boxes hidden or the fade time at 0.
juce::Image PatcherComponent::createSnapshot(juce::Image *out, const kiv_rect *area, bool onlySelection,
                                             bool stillImage)
{
    if (out)
        *out = juce::Image();
    const int fade = patcherview_fadetime();
    kiv_atom_long hiddenBoxes = 0, hiddenCords = 0;
    kiv_atom *hiddenBoxAtoms = nullptr, *hiddenCordAtoms = nullptr;
    if (onlySelection) {
        // The hidden boxes and cords are recorded before the loops below hide more, so those
        // hidden beforehand are still hidden after the restore.
        getHiddenBoxes(&hiddenBoxes, &hiddenBoxAtoms);
        getHiddenCords(&hiddenCords, &hiddenCordAtoms);
        for (const auto &c : boxComponents)
            if (!selectedBoxes.isSelected(c.get()))
                jbox_set_hidden(c->box(), 1);
        for (const auto &c : cordComponents) {
            void *cord = c->getObject();
            BoxComponent *a = getBoxComponent(jpatchline_get_box1(cord));
            BoxComponent *b = getBoxComponent(jpatchline_get_box2(cord));
            // A cord stays visible when both ends have a component and both are selected; a cord
            // from a selected box to an unselected one is hidden.
            if (!a || !b || !selectedBoxes.isSelected(a) || !selectedBoxes.isSelected(b))
                jpatchline_set_hidden(cord, 1);
        }
    }
    kiv_atom_long boxes = 0, cords = 0;
    kiv_atom *boxAtoms = nullptr, *cordAtoms = nullptr;
    // While mapping is enabled no atoms are gathered, so the counts stay 0 and the later restore
    // calls receive empty lists.
    if (!(view && object_attr_getlong(view, gensym("ismappingenabled")))) {
        selectedcomponentset_getatoms(&selectedBoxes, 0, 0, &boxes, &boxAtoms);
        selectedcomponentset_getatoms(&selectedCords, 0, 0, &cords, &cordAtoms);
    }
    selectBoxes(0, nullptr);
    selectLines(0, nullptr);

    juce::Rectangle<int> region = content->getLocalBounds();
    // An area without positive width and height is ignored and the whole content is taken.
    if (area && area->width > 0 && area->height > 0) {
        const juce::Point<int> a = content->getLocalPoint(canvasComponent.get(), patcherToCanvas(area->x, area->y));
        const juce::Point<int> b = content->getLocalPoint(
            canvasComponent.get(), patcherToCanvas(area->x + area->width, area->y + area->height));
        region = juce::Rectangle<int>(a, b);
    }
    if (stillImage)
        patcherview_setfadetime(0);
    // The cord layer paints directly during the snapshot, and its cache is rebuilt afterwards if
    // it had one.
    const bool buffered = cordLayer->getCachedComponentImage() != nullptr;
    if (buffered)
        PatcherLayerComponent::setBufferedToImage(cordLayer.get(), false);
    juce::Image image = content->createComponentSnapshot(region, true, 1.0f);
    if (buffered)
        PatcherLayerComponent::setBufferedToImage(cordLayer.get(), true);
    if (stillImage)
        patcherview_setfadetime(fade);

    selectBoxes(boxes, boxAtoms);
    selectLines(cords, cordAtoms);
    sysmem_freeptr(boxAtoms);
    sysmem_freeptr(cordAtoms);
    if (onlySelection) {
        setHiddenBoxes(hiddenBoxes, hiddenBoxAtoms);
        setHiddenCords(hiddenCords, hiddenCordAtoms);
        sysmem_freeptr(hiddenBoxAtoms);
        sysmem_freeptr(hiddenCordAtoms);
    }
    if (out)
        *out = image;
    return image;
}

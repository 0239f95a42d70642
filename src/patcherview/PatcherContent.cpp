// What the viewport scrolls: the content component (background, window-size
// frame, grid, lasso and highlight), the canvas layers with the cord layer's
// cache, the focus traverser of "nextfocus" and "prevfocus", and the
// selection sets.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/BoxComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

juce::Colour to_colour(const kiv_jrgba &c)
{
    // Components are clamped to 0..1 and truncated, so 0.5 becomes 127. Values that are not finite
    // become 0, because converting them to an integer is undefined.
    auto byte = [](double v) { return juce::uint8(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) * 255.0 : 0.0); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

// On failure out is left untouched, so a caller can preset its fallback colour and ignore the
// result.
bool attr_colour(void *x, const char *name, juce::Colour &out)
{
    kiv_symbol *s = gensym(name);
    if (!x || !object_attr_get(x, s))
        return false;
    kiv_jrgba c{};
    if (object_attr_getcolor(x, s, &c) != 0)
        return false;
    out = to_colour(c);
    return true;
}

// Reads one number of a possibly longer attribute. A missing attribute, a failed read and a list
// too short for index all give 0, so callers cannot tell them from a stored 0.
double attr_number(void *x, const char *name, int index = 0)
{
    kiv_symbol *s = gensym(name);
    if (!x || !object_attr_get(x, s))
        return 0;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    double v = 0;
    if (object_attr_getvalueof(x, s, &ac, &av) == 0 && av && ac > index)
        v = atom_getfloat(av + index);
    if (av)
        sysmem_freeptr(av);
    return v;
}

bool attr_on(void *x, const char *name)
{
    kiv_symbol *s = gensym(name);
    return x && !object_isnogood(x) && object_attr_get(x, s) && object_attr_getlong(x, s) != 0;
}

// Grid positions in [lo, hi) of a step from 0; a step under 3 pixels is
// widened to the first multiple of 3 pixels or more.
double grid_step(double step)
{
    if (!std::isfinite(step) || step <= 0)
        return 0;
    // Widening by a whole multiple keeps the marks on true grid positions: a step of 0.7 becomes
    // ceil(3 / 0.7) = 5 steps, or 3.5 pixels. The 0 returned above for an unusable step tells the
    // caller to draw no grid.
    return step >= 3 ? step : std::ceil(3.0 / step) * step;
}

// What the toolkit does to paint a child inside its parent's context.
void paint_child(juce::Component &c, juce::Graphics &g)
{
    // The moved origin is not undone here, so the caller must hold a saved graphics state around
    // the call.
    g.setOrigin(c.getPosition());
    if (juce::CachedComponentImage *cached = c.getCachedComponentImage())
        cached->paint(g);
    else
        c.paintEntireComponent(g, false);
}

} // namespace

// ---- layers ----

PatcherLayerComponent::PatcherLayerComponent()
{
    // The layer itself lets clicks through to what lies below, while its children can still
    // receive them.
    setInterceptsMouseClicks(false, true);
}

// A layer and its children painted as the toolkit paints them, except that
// the opaque children, which hide the ones before them, are found once per
// pass rather than once per child drawn (thousands of cords made that
// quadratic). The layer's own paint is not clipped around its opaque
// children: layers paint nothing themselves.
void PatcherLayerComponent::paintLayer(juce::Component &layer, juce::Graphics &g)
{
    // A component effect is applied by the toolkit's own painting, so such a layer is handed over
    // whole.
    if (layer.getComponentEffect()) {
        layer.paintEntireComponent(g, true);
        return;
    }
    {
        juce::Graphics::ScopedSaveState ss(g);
        layer.paint(g);
    }
    const int n = layer.getNumChildComponents();
    std::vector<juce::Component *> children(size_t(n), nullptr);
    std::vector<int> opaque; // indices of the children that hide what lies before them
    for (int i = 0; i < n; i++) {
        juce::Component *c = layer.getChildComponent(i);
        children[size_t(i)] = c;
        // A transformed child is left out because getBounds does not include its transform and
        // would cut away the wrong area.
        if (c->isOpaque() && c->isVisible() && !c->isTransformed())
            opaque.push_back(i);
    }
    const juce::Rectangle<int> clip = g.getClipBounds();
    size_t later = 0; // the first opaque child after the current one
    for (int i = 0; i < n; i++) {
        // The index only moves forward, so finding the next opaque child costs one pass in all.
        // With opaque children 2 and 5, reaching child 2 moves it on to the entry for 5.
        while (later < opaque.size() && opaque[later] <= i)
            later++;
        juce::Component &c = *children[size_t(i)];
        if (!c.isVisible())
            continue;
        if (c.isTransformed()) {
            juce::Graphics::ScopedSaveState ss(g);
            g.addTransform(c.getTransform());
            // reduceClipRegion returns false when nothing of the child remains in the clip, and
            // the child is then skipped.
            if ((c.isPaintingUnclipped() && !g.isClipEmpty()) || g.reduceClipRegion(c.getBounds()))
                paint_child(c, g);
        } else if (clip.intersects(c.getBounds())) {
            juce::Graphics::ScopedSaveState ss(g);
            if (c.isPaintingUnclipped()) {
                paint_child(c, g);
            } else if (g.reduceClipRegion(c.getBounds())) {
                // The areas of later opaque siblings are cut out of the clip, so pixels they will
                // cover are not drawn first.
                for (size_t j = later; j < opaque.size(); j++)
                    g.excludeClipRegion(children[size_t(opaque[j])]->getBounds());
                // Without a later opaque child nothing was excluded, and reduceClipRegion has
                // already shown that the clip is not empty.
                if (later == opaque.size() || !g.isClipEmpty())
                    paint_child(c, g);
            }
        }
    }
    // The layer's overlay comes last, on top of the children, with its changes to the graphics
    // state undone on return.
    juce::Graphics::ScopedSaveState ss(g);
    layer.paintOverChildren(g);
}

void PatcherLayerComponent::PatcherLayerComponentPainter::paint(juce::Graphics &g)
{
    // what the toolkit does for a layer without a cache
    if (owner->getAlpha() < 1.0f)
        owner->paintEntireComponent(g, false);
    else
        paintLayer(*owner, g);
}

// Turning the cache on twice keeps the existing image, while a cache of another class is replaced.
// The component owns the cache object it is given and deletes it when it is replaced or set to
// null.
void PatcherLayerComponent::setBufferedToImage(PatcherLayerComponent *layer, bool on)
{
    if (!layer)
        return;
    if (on) {
        if (!dynamic_cast<PatcherLayerComponentImage *>(layer->getCachedComponentImage()))
            layer->setCachedComponentImage(new PatcherLayerComponentImage(layer));
    } else if (layer->getCachedComponentImage()) {
        layer->setCachedComponentImage(nullptr);
    }
    layer->repaint();
}

// Keeps an image of the children's visible area, repaints what validArea does not cover, and draws
// the image to g. validArea is in the layer's coordinates, while the image starts at the top left
// of area.
void PatcherLayerComponent::PatcherLayerComponentImage::paint(juce::Graphics &g)
{
    // The image is made in physical pixels so that it stays sharp: an area 100 wide at a scale of
    // 2 needs an image 200 wide.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    scale = s > 0 ? s : 1.0f;
    juce::Rectangle<int> area;
    for (int i = 0; i < owner->getNumChildComponents(); i++) {
        const juce::Rectangle<int> b = owner->getChildComponent(i)->getBounds();
        area = area.isEmpty() ? b : area.getUnion(b);
    }
    juce::Rectangle<int> visible = owner->getLocalBounds();
    // The layer's bounds are cut by each ancestor except the topmost, so parts scrolled out of the
    // viewport take no image memory.
    for (juce::Component *a = owner->getParentComponent(); a && a->getParentComponent(); a = a->getParentComponent())
        visible = visible.getIntersection(owner->getLocalArea(a, a->getLocalBounds()));
    area = area.getIntersection(visible);
    if (area.isEmpty()) {
        // Nothing is drawn, and the next paint that has something to show starts with no valid
        // part.
        validArea.clear();
        return;
    }
    const int iw = std::max(1, int(std::ceil(area.getWidth() * scale))),
              ih = std::max(1, int(std::ceil(area.getHeight() * scale)));
    bool fresh = false; // (a new transparent image is clear already)
    // A change of size needs a new image, and its pixels hold nothing yet, so the valid area is
    // emptied with it.
    if (!image.isValid() || image.getWidth() != iw || image.getHeight() != ih) {
        image = juce::Image(owner->isOpaque() ? juce::Image::RGB : juce::Image::ARGB, iw, ih, !owner->isOpaque());
        validArea.clear();
        fresh = true;
    }
    if (!validArea.containsRectangle(area)) {
        // Beyond 10 rectangles the bookkeeping is dropped and the whole area is redrawn in one go.
        if (validArea.getNumRectangles() > 10)
            validArea.clear();
        juce::RectangleList<int> invalid(area);
        invalid.subtract(validArea);
        juce::Graphics ig(image);
        ig.addTransform(juce::AffineTransform::scale(scale));
        // The clip is first narrowed to one box around the invalid parts, and the valid parts
        // inside that box are then cut out.
        ig.reduceClipRegion(invalid.getBounds() - area.getPosition());
        for (const juce::Rectangle<int> &r : validArea)
            ig.excludeClipRegion(r - area.getPosition());
        // A translucent layer would blend over its old pixels, so the invalid parts are made
        // transparent first. The scaled rectangles are rounded outward to whole pixels.
        if (!owner->isOpaque() && !fresh)
            for (const juce::Rectangle<int> &r : invalid)
                image.clear(((r - area.getPosition()).toFloat() * scale).getSmallestIntegerContainer());
        ig.setColour(juce::Colours::black);
        ig.setOrigin(-area.getPosition());
        paintLayer(*owner, ig);
        redraws++;
    }
    validArea = juce::RectangleList<int>(area);
    // The layer's alpha is applied when the image is drawn, so the image holds the children
    // without it.
    g.setColour(juce::Colours::black.withAlpha(owner->getAlpha()));
    g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, iw, ih);
}

bool PatcherLayerComponent::PatcherLayerComponentImage::invalidateAll()
{
    // No drawing happens here; the next paint sees an empty valid area and redraws. Returning true
    // lets the toolkit pass the repaint on to the parents, without which that paint might not
    // come.
    validArea.clear();
    return true;
}

bool PatcherLayerComponent::PatcherLayerComponentImage::invalidate(const juce::Rectangle<int> &area)
{
    validArea.subtract(area);
    return true;
}

// ---- selection sets ----

void SelectedComponentSet::itemSelected(SelectableComponent *c)
{
    // A component that refuses selection is removed again at once. deselect then runs
    // itemDeselected, so its "selected" property ends as false.
    if (!c->canChangeSelection()) {
        deselect(c);
        return;
    }
    c->getProperties().set("selected", true);
    c->selectionChanged(true);
    c->repaint();
    itemChanged(c);
}

void SelectedComponentSet::itemDeselected(SelectableComponent *c)
{
    // A box that leaves the selection cannot stay the sizing target. The target is cleared before
    // itemChanged refreshes the handles.
    if (owner && isBoxes && owner->sizingTarget.getComponent() == c)
        owner->sizingTarget = nullptr;
    c->getProperties().set("selected", false);
    c->selectionChanged(false);
    c->repaint();
    itemChanged(c);
}

// Runs for each item added or removed: it notifies the view's selection attribute, renews the
// item's sizing handles, then tells the owner which kind of selection changed. A set without an
// owner does none of this.
void SelectedComponentSet::itemChanged(SelectableComponent *c)
{
    if (!owner)
        return;
    static kiv_symbol *const boxes = gensym("selectedboxes"), *const lines = gensym("selectedlines"),
                             *const modified = gensym("attr_modified"), *const box = gensym("box"),
                             *const patchline = gensym("patchline");
    if (void *v = owner->view; v && !object_isnogood(v))
        if (void *attr = object_attr_get(v, isBoxes ? boxes : lines))
            object_notify(v, modified, attr);
    refreshSizingHandles(c);
    owner->selectionChanged(isBoxes ? box : patchline);
}

// Applies just the difference, so items in both selections get no callbacks or repaints. Going
// from {A, B} to {B, C} deselects A, adds C and leaves B alone.
void SelectedComponentSet::replaceSelection(const std::vector<SelectableComponent *> &components)
{
    const std::unordered_set<SelectableComponent *> keep(components.begin(), components.end());
    // Walks backwards because deselect takes the item out of the list being walked.
    for (int i = getNumSelected(); i-- > 0;)
        if (SelectableComponent *c = getSelectedItem(i); !keep.count(c))
            deselect(c);
    // insert reports false for an item already present, which skips both the kept items and
    // duplicates in the argument.
    std::unordered_set<SelectableComponent *> have(begin(), end());
    for (SelectableComponent *c : components)
        if (c && have.insert(c).second)
            addToSelection(c);
}

// A locked view keeps no selection. In presentation, boxes that are not part of it are dropped;
// the cord set is left as it is.
void SelectedComponentSet::refreshForViewMode()
{
    if (!owner)
        return;
    if (owner->isLocked()) {
        deselectAll();
        return;
    }
    if (isBoxes && owner->isPresentation())
        for (int i = getNumSelected(); i-- > 0;)
            if (auto *b = dynamic_cast<BoxComponent *>(getSelectedItem(i)); b && !b->box()->b_presentation)
                deselect(b);
}

void SelectedComponentSet::refreshSizingHandles(SelectableComponent *c)
{
    auto *b = dynamic_cast<BoxComponent *>(c);
    if (!owner || !b || !isBoxes)
        return;
    // The old handles go first, so the call can be repeated, and a box that no longer qualifies
    // simply ends up without any.
    owner->removeSizingHandles(b);
    // Handles only for a selected box of a group or one that is the view's
    // sizing target, and none under the view's scaling overlay.
    if (!isSelected(b) || owner->scalingOverlay ||
        (owner->sizingTarget.getComponent() != b && !jboxgroup_ofbox(b->box())))
        return;
    kiv_jbox *box = b->box();
    const bool growy = box->b_growy || box->b_growboth;
    if (!owner->isPresentation()) {
        // Outside presentation there are four handles in either case. For a box with neither flag
        // only the last argument changes: the handle at 2 is passed 3, and the one at 6 is passed
        // 7.
        static const int corners[4] = {0, 2, 4, 6}, widthOnly[4] = {7, 3, 3, 7};
        for (int i = 0; i < 4; i++)
            owner->addSizingHandle(b, corners[i], growy ? corners[i] : widthOnly[i]);
        return;
    }
    // In presentation the two flags decide which handles appear. With neither there are 7 and 3;
    // with b_growy alone 0, 2, 4 and 6; with b_growboth alone all eight; with both flags, all but
    // 7 and 3.
    if (!box->b_growy) {
        owner->addSizingHandle(b, 7, 7);
        owner->addSizingHandle(b, 3, 3);
    }
    if (box->b_growboth) {
        owner->addSizingHandle(b, 1, 1);
        owner->addSizingHandle(b, 5, 5);
    }
    if (growy)
        for (int p : {0, 2, 4, 6})
            owner->addSizingHandle(b, p, p);
}

// Writes the objects of the selected items into an atom array, leaving room before and after them
// for the caller. With leading 1, three items and trailing 2, *ac becomes 6 and the items sit at 1
// to 3.
kiv_err selectedcomponentset_getatoms(SelectedComponentSet *set, long leading, long trailing, kiv_atom_long *ac,
                                      kiv_atom **av)
{
    if (!set || !ac || !av || leading < 0 || trailing < 0)
        return KIV_ERR_GENERIC;
    const kiv_atom_long n = set->getNumSelected(), total = leading + n + trailing;
    // A count of 0 or a null array asks for a new zeroed one, which the caller frees with
    // sysmem_freeptr. An empty result gives a null pointer and a count of 0. Any pointer passed
    // with a count of 0 is overwritten.
    if (*ac == 0 || !*av) {
        *av = total ? static_cast<kiv_atom *>(sysmem_newptrclear(total * kiv_atom_long(sizeof(kiv_atom)))) : nullptr;
        if (total && !*av)
            return KIV_ERR_GENERIC;
    } else if (*ac < total) {
        // A supplied array that is too short is refused before anything is written to it, and *ac
        // keeps its value.
        return KIV_ERR_GENERIC;
    }
    for (kiv_atom_long i = 0; i < n; i++)
        atom_setobj(*av + leading + i, set->getSelectedItem(int(i))->getObject());
    *ac = total;
    return 0;
}

// ---- content ----

PatcherContentComponent::PatcherContentComponent(PatcherComponent *owner) : owner(owner)
{
    setWantsKeyboardFocus(true);
    // Being a keyboard focus container is what makes the toolkit ask this component for the
    // traverser created below.
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
}

void PatcherContentComponent::mouseMove(const juce::MouseEvent &e)
{
    // The event is passed on unconverted, here and in the handlers below, so its position is
    // relative to this component and not to the owner.
    owner->mouseMove(e);
}

void PatcherContentComponent::mouseEnter(const juce::MouseEvent &e)
{
    owner->mouseEnter(e);
}

void PatcherContentComponent::mouseExit(const juce::MouseEvent &e)
{
    owner->mouseExit(e);
}

void PatcherContentComponent::mouseDown(const juce::MouseEvent &e)
{
    owner->mouseDown(e);
}

void PatcherContentComponent::mouseDrag(const juce::MouseEvent &e)
{
    owner->mouseDrag(e);
}

void PatcherContentComponent::mouseUp(const juce::MouseEvent &e)
{
    owner->mouseUp(e);
}

void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    owner->mouseDoubleClick(e);
}

std::unique_ptr<juce::ComponentTraverser> PatcherContentComponent::createKeyboardFocusTraverser()
{
    // A new traverser is made for each request and belongs to the caller.
    return std::make_unique<PatcherKeyboardFocusTraverser>(owner);
}

juce::String PatcherContentComponent::getTooltip()
{
    return owner->getTooltip();
}

// A locked patcher gets a flat fill and nothing else. Otherwise the background, the frame's area,
// the grid and last the frame's outline are painted, each over the one before.
void PatcherContentComponent::paint(juce::Graphics &g)
{
    void *p = owner->patcher;
    if (owner->isLocked()) {
        // White remains when the patcher has no such attribute, because attr_colour then leaves
        // the variable alone.
        juce::Colour c = juce::Colours::white;
        attr_colour(p, "locked_bgcolor", c);
        g.fillAll(c);
        return;
    }
    int ox = 0, oy = 0;
    PatcherViewTransform::patcherToComponent(owner->transform.get(), this, 0, 0, &ox, &oy);
    juce::Colour bg = juce::Colours::white;
    attr_colour(p, "editing_bgcolor", bg);
    // the window-size frame, when the view shows the mode the patcher opens in
    bool frame = attr_on(owner->view, "presentation") == attr_on(p, "openinpresentation");
    double W = attr_number(p, "devicewidth"), H = attr_number(p, "deviceheight");
    const double ow = attr_number(p, "openrect", 2), oh = attr_number(p, "openrect", 3);
    // Each axis falls back on its own: a device width of 0 takes the third number of openrect, a
    // device height of 0 the fourth.
    if (W == 0)
        W = ow;
    if (H == 0)
        H = oh;
    // The frame is given up when neither size is positive. With one positive size it is still
    // drawn, and the rectangle below is clamped so that it cannot get a negative extent.
    if (!(W > 0) && !(H > 0))
        frame = false;
    juce::Rectangle<int> F;
    if (frame) {
        int fx = 0, fy = 0;
        PatcherViewTransform::patcherToComponent(owner->transform.get(), this, W, H, &fx, &fy);
        F = juce::Rectangle<int>(ox, oy, std::max(0, fx - ox), std::max(0, fy - oy));
        // Only the part outside the frame gets the slightly contrasting colour, so no pixel is
        // filled twice.
        juce::RectangleList<int> outside(getLocalBounds());
        outside.subtract(F);
        g.setColour(bg.contrasting(0.05f));
        g.fillRectList(outside);
        g.setColour(bg);
        g.fillRect(F);
    } else {
        g.fillAll(bg);
    }
    // the grid, only where the clip reaches
    double gx = 0, gy = 0;
    // Counts the lines or dots drawn by this paint alone, so it starts again from 0.
    gridMarks = 0;
    if (p && jpatcher_get_gridsize(p, &gx, &gy) == 0) {
        const double z = owner->getZoom();
        // The grid size is scaled to pixels before the minimum is applied: a size of 15 at a zoom
        // of 0.1 is 1.5 pixels and becomes 3.
        const double sx = grid_step(gx * z), sy = grid_step(gy * z);
        const juce::Rectangle<int> clip = g.getClipBounds().getIntersection(getLocalBounds());
        if (sx > 0 && sy > 0 && !clip.isEmpty()) {
            // These are the first and last grid indices inside the clip. For a clip from 100 to
            // 199 and a step of 15 they are 7 and 13, giving marks from 105 to 195.
            const double x0 = std::ceil(clip.getX() / sx), x1 = std::floor((clip.getRight() - 1) / sx);
            const double y0 = std::ceil(clip.getY() / sy), y1 = std::floor((clip.getBottom() - 1) / sy);
            if (attr_on(owner->view, "grid")) {
                g.setColour(bg.contrasting(0.1f));
                for (double i = x0; i <= x1; i++, gridMarks++)
                    g.fillRect(juce::Rectangle<int>(int(std::floor(i * sx)), clip.getY(), 1, clip.getHeight()));
                for (double j = y0; j <= y1; j++, gridMarks++)
                    g.fillRect(juce::Rectangle<int>(clip.getX(), int(std::floor(j * sy)), clip.getWidth(), 1));
            } else {
                juce::RectangleList<int> dots;
                // The number of dots is known, so the storage is reserved once. It is held at 0 or
                // more because the last index can be one below the first when no mark falls in the
                // clip. Steps of at least 3 pixels keep the dots apart, so there is nothing to
                // merge.
                dots.ensureStorageAllocated(int(std::max(0.0, (x1 - x0 + 1) * (y1 - y0 + 1))));
                for (double j = y0; j <= y1; j++)
                    for (double i = x0; i <= x1; i++, gridMarks++)
                        dots.addWithoutMerging({int(std::floor(i * sx)), int(std::floor(j * sy)), 1, 1});
                g.setColour(bg.contrasting(0.2f));
                g.fillRectList(dots);
            }
        }
    }
    if (frame) {
        g.setColour(bg.contrasting(0.7f));
        // The outline lies one pixel outside the frame's area and is drawn after the grid, so the
        // grid cannot cover it.
        g.drawRect(juce::Rectangle<int>(F.getX() - 1, F.getY() - 1, std::max(0, F.getWidth() + 2),
                                        std::max(1, F.getHeight() + 2)),
                   1);
    }
}

void PatcherContentComponent::paintOverChildren(juce::Graphics &g)
{
    if (owner->lassoActive) {
        // lassoRect is in canvas coordinates, so it is shifted by the canvas's position inside
        // this component.
        const juce::Point<int> at = getLocalPoint(owner->canvas(), juce::Point<int>());
        const juce::Rectangle<int> r = owner->lassoRect + at;
        g.setColour(juce::Colours::white);
        g.drawRect(r, 1);
        g.setColour(juce::Colour(PatcherComponent::selectionBackgroundColour()));
        g.fillRect(r);
    }
    if (owner->contentHighlight) {
        static kiv_symbol *const s = gensym("getvisiblecanvasrect");
        kiv_rect r{};
        // The view is asked for its visible rectangle only when it has that method; otherwise no
        // highlight is drawn.
        if (owner->view && zgetfn(owner->view, s)) {
            object_method(owner->view, s, &r);
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            // Both corners are converted, so the outline follows the zoom as well as the position.
            PatcherViewTransform::patcherToComponent(owner->transform.get(), this, r.x, r.y, &x1, &y1);
            PatcherViewTransform::patcherToComponent(owner->transform.get(), this, r.x + r.width, r.y + r.height, &x2,
                                                     &y2);
            g.setColour(juce::Colour(0xFF0000CDu).withAlpha(0.25f));
            g.drawRect(juce::Rectangle<int>(x1, y1, x2 - x1, y2 - y1), 6);
        }
    }
}

// ---- keys: the surface's handler takes them ----

bool PatcherContentComponent::keyPressed(const juce::KeyPress &key)
{
    // The scope object must stay alive until handleKey returns, so that the key is handled inside
    // it.
    kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_KEYBOARD, owner->view);
    return owner->handleKey(key);
}

bool PatcherContentComponent::keyStateChanged(bool isKeyDown)
{
    return owner->releaseHeldKeys(isKeyDown);
}

// ---- focus ----

namespace {

// Finds the box that the current box names in attr. It returns null unless the patcher is locked
// and the current component is a box; named is set once a name is present, even if no usable box
// is found for it.
juce::Component *focus_target(PatcherComponent *owner, juce::Component *current, const char *attr, bool &named)
{
    named = false;
    auto *b = dynamic_cast<BoxComponent *>(current);
    if (!owner->isLocked() || !b)
        return nullptr;
    kiv_symbol *s = nullptr;
    kiv_symbol *a = gensym(attr);
    if (object_attr_get(b->box(), a))
        s = object_attr_getsym(b->box(), a);
    // An attribute that is missing, null or an empty symbol counts as no name.
    if (!s || !s->name[0])
        return nullptr;
    named = true;
    void *box = jpatcher_getboxbyvarname(owner->patcher, s);
    // The id is tried after the varname, so a box with a matching varname wins over one with a
    // matching id.
    if (!box)
        box = jpatcher_getboxbyid(owner->patcher, s);
    if (!box)
        return nullptr;
    BoxComponent *c = owner->getBoxComponent(box);
    // The box may have no component, or one that is disabled or does not want keys; focus is not
    // sent there.
    return c && c->getWantsKeyboardFocus() && c->isEnabled() ? c : nullptr;
}

} // namespace

juce::Component *PatcherKeyboardFocusTraverser::getNextComponent(juce::Component *current)
{
    bool named = false;
    if (juce::Component *c = focus_target(owner, current, "nextfocus", named))
        return c;
    // Without a usable "nextfocus" box, focus moves to the content component.
    return owner->content.get();
}

juce::Component *PatcherKeyboardFocusTraverser::getPreviousComponent(juce::Component *current)
{
    bool named = false;
    if (juce::Component *c = focus_target(owner, current, "prevfocus", named))
        return c;
    // Going backwards, the fallback is the surface itself and not its content.
    return owner;
}

// The box component: placement 7 units around the box, painting through the
// box's layers with the view's context, lock and presentation changes, the
// selection's messages to the box, the hint and the clue.
#include "patcherview/BoxComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_usergesture.h>

#include "graphics/context/jgraphics_shared.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A box appears in its view through this component, whose bounds follow the box's rectangle for
// that view. Both paint passes hand a context in patcher units and the shared paintState_ to the
// kiv::boxes painters. Lock, selection and presentation changes reach the box as messages, each
// sent only after zgetfn finds a method for it. The two cached layers are invalidated on size,
// lock and presentation changes. Text editing is passed on to the TextfieldComponent, and
// BoxImageCache keeps a rendered image for boxes that ask for one.
struct BoxSyms {
    kiv_symbol *framelayer, *bglayer, *gethintdelay, *box, *focusgained, *focuslost, *notify_locked,
        *notify_presentation, *freepatcherview, *settext, *mousedownonchar, *hint_disabled, *seteditview,
        *editwhenunlocked;
};

const BoxSyms &bsyms()
{
    // A function static, so the symbols are looked up once, at the first call, and later calls
    // only return the table.
    static const BoxSyms s{gensym("#framelayer"),
                           gensym("#bglayer"),
                           gensym("gethintdelay"),
                           gensym("box"),
                           gensym("focusgained"),
                           gensym("focuslost"),
                           gensym("patcherview_notify_locked"),
                           gensym("patcherview_notify_presentation"),
                           gensym("freepatcherview"),
                           gensym("settext"),
                           gensym("mousedownonchar"),
                           gensym("hint_disabled"),
                           gensym("seteditview"),
                           gensym("editwhenunlocked")};
    return s;
}

} // namespace

BoxComponent::BoxComponent(PatcherComponent *patcherComponent, kiv_jbox *box)
    : SelectableComponent(patcherComponent->zoomState()), DragRecipient(this), patcherComponent_(patcherComponent),
      box_(box)
{
    bsyms();
    if (box->b_opaque)
        setOpaque(true);
    if (box->b_useimagebuffer)
        setBufferedToImage(true);
    getProperties().set("selected", false);
    getProperties().set("BoxComponent", true);
    // Boxes without a text field leave textField_ null, so each use of it elsewhere is guarded.
    if (jbox_get_textfield(box)) {
        textField_ = std::make_unique<TextfieldComponent>(this);
        addAndMakeVisible(*textField_);
    }
    // Comes after the text field is made, since it also sets that field's click handling. The box
    // can therefore get its lock message while this component is still being constructed.
    lockedChanged(patcherComponent->isLocked());
    mouseListener = std::make_unique<BoxComponentMouseListener>(*this);
}

BoxComponent::~BoxComponent()
{
    if (gestureOpened) // (a box freed while pressed)
        usergesture_end();
    textField_.reset();
    layers_.invalidateAllLayers();
    // The view may be gone or already freed by now, so it is checked before it is passed to the
    // box.
    if (void *v = view(); v && !object_isnogood(v) && zgetfn(box_, bsyms().freepatcherview))
        object_method(box_, bsyms().freepatcherview, v);
    // The contained component is held by a SafePointer but owned here: it is deleted unless
    // something else has deleted it first.
    if (juce::Component *c = contained_.getComponent())
        delete c;
    progressBar_.reset();
}

// Hides JUCE's non-virtual method of the same name, so a call through a juce::Component pointer
// would install JUCE's own cache instead. An existing cache is kept, with its image, when
// buffering is asked for again.
void BoxComponent::setBufferedToImage(bool on)
{
    if (!on)
        setCachedComponentImage(nullptr);
    else if (!getCachedComponentImage())
        setCachedComponentImage(new BoxImageCache(*this));
}

void *BoxComponent::view() const
{
    return patcherComponent_->view;
}

int BoxComponent::margin() const
{
    // The 7-unit border in pixels, halves rounded away from zero: at zoom 1.5 it is 10.5, so 11.
    return int(std::lround(zoomState()->zoom * 7.0));
}

void BoxComponent::resized()
{
    // Past zoom 4 the box is painted directly, as the image's pixel count grows with the square of
    // the zoom: 16 times as many at zoom 4 as at 1.
    if (getCachedComponentImage() && !(box_->b_useimagebuffer && zoomState()->zoom <= 4.0))
        setBufferedToImage(false);
    layers_.invalidateLayer(bsyms().framelayer);
    layers_.invalidateLayer(bsyms().bglayer);
    positionAttachedChild();
}

void BoxComponent::positionAttachedChild()
{
    const int m = margin();
    // Takes the border off again. At zoom 2 a box of 100 x 20 units has a component of 228 x 68
    // and m is 14, which leaves 200 x 40 for the child.
    const juce::Rectangle<int> inner(m, m, getWidth() - 2 * m, getHeight() - 2 * m);
    if (juce::Component *c = contained_.getComponent())
        c->setBounds(inner);
    if (progressBar_)
        progressBar_->setBounds(inner);
    if (textField_)
        textField_->updateTransform();
}

void BoxComponent::getRectInView(double *x, double *y, double *width, double *height)
{
    kiv_rect r{0, 0, 0, 0};
    // The rectangle is widened by 7 units on each side; margin() and isOverInspectorZone() count
    // on the same 7, so they must change together.
    jbox_get_rect_for_view(box_, view(), &r);
    *x = r.x - 7;
    *y = r.y - 7;
    *width = r.width + 14;
    *height = r.height + 14;
}

namespace {

// A context whose origin is the box's corner in patcher units, at the zoom.
kiv_jgraphics *box_context(BoxComponent &c, juce::Graphics &g)
{
    kiv_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(c.box(), c.patcherComponent()->view, &r);
    int bx = 0, by = 0;
    PatcherViewTransform::patcherToComponent(c.zoomState(), &c, r.x, r.y, &bx, &by);
    const float z = float(c.zoomState()->zoom);
    // Scales by the zoom, then moves to the box's corner: at zoom 2 with the corner at pixel (14,
    // 14), the box's own point (10, 5) lands on (34, 24).
    const float m[6] = {z, 0, float(bx), 0, z, float(by)};
    return jgraphics_create_for_view(&g, m, c.getWidth(), c.getHeight());
}

} // namespace

void BoxComponent::paintInView(juce::Graphics &g, const juce::AffineTransform &)
{
    kiv_jgraphics *jg = box_context(*this, g);
    if (!jg)
        return;
    // The previous context is put back afterwards, so a paint nested in another one leaves the
    // outer context current. It is restored before jg is destroyed, so the view is not left
    // holding a dead context.
    kiv_jgraphics *before = patcherComponent_->currentGraphics();
    patcherComponent_->setCurrentGraphics(jg);
    paintState_.selected = isSelected();
    const PatcherComponent::PinUse &pins = patcherComponent_->pinUse(box_);
    // paintState_ keeps pointers into the view's pin record, so they are set afresh before each
    // use.
    paintState_.connectedInlets = &pins.inlets;
    paintState_.connectedOutlets = &pins.outlets;
    kiv::boxes::box_paint_in_view(box_, view(), jg, paintState_);
    patcherComponent_->setCurrentGraphics(before);
    jgraphics_destroy(jg);
}

void BoxComponent::paintOverChildrenInView(juce::Graphics &g, const juce::AffineTransform &)
{
    kiv_jgraphics *jg = box_context(*this, g);
    if (!jg)
        return;
    kiv_jgraphics *before = patcherComponent_->currentGraphics();
    patcherComponent_->setCurrentGraphics(jg);
    paintState_.selected = isSelected();
    // The hover state is filled in for this pass only, which draws above the child components.
    paintState_.mouseOver = mouseOver;
    paintState_.hoverIO = hoverIO;
    const PatcherComponent::PinUse &pins = patcherComponent_->pinUse(box_);
    paintState_.connectedInlets = &pins.inlets;
    paintState_.connectedOutlets = &pins.outlets;
    kiv::boxes::box_paint_over_children(box_, view(), jg, paintState_);
    patcherComponent_->setCurrentGraphics(before);
    jgraphics_destroy(jg);
}

void BoxComponent::paintInletsOutlets(kiv_jgraphics *g, const kiv_jboxdrawparams &dp)
{
    // Draws into the caller's context; the selection and hover fields of paintState_ keep what the
    // last paint put there.
    const PatcherComponent::PinUse &pins = patcherComponent_->pinUse(box_);
    paintState_.connectedInlets = &pins.inlets;
    paintState_.connectedOutlets = &pins.outlets;
    kiv::boxes::box_paint_inlets_outlets(box_, view(), g, dp, paintState_);
}

kiv_symbol *BoxComponent::getKindSymbol()
{
    return bsyms().box;
}

bool BoxComponent::canChangeSelection()
{
    return true;
}

void BoxComponent::selectionChanged(bool selected)
{
    void *v = view();
    if (!v || object_isnogood(v))
        return;
    // Focus messages run opposite to selection: selecting the box sends focuslost if focusSent is
    // set, while deselecting it sends focusgained, but only where autoLocksUnselectedBox() holds
    // and the box or one of its children has the keyboard focus.
    if (selected) {
        if (focusSent && zgetfn(box_, bsyms().focuslost))
            object_method(box_, bsyms().focuslost, v);
    } else if (patcherComponent_->autoLocksUnselectedBox(this) && hasKeyboardFocus(true)) {
        focusSent = true;
        if (zgetfn(box_, bsyms().focusgained))
            object_method(box_, bsyms().focusgained, v);
    }
}

void BoxComponent::lockedChanged(bool locked)
{
    applyLockToFocus(locked);
    layers_.invalidateLayer(bsyms().framelayer);
    layers_.invalidateLayer(bsyms().bglayer);
    if (void *v = view(); v && !object_isnogood(v) && zgetfn(box_, bsyms().notify_locked))
        object_method(box_, bsyms().notify_locked, v);
    if (textField_)
        textField_->updateInterceptsMouseClicks();
    // Unlocked, the contained component lets clicks through so that they reach the box for
    // editing. Locked, it gets back the settings it came with, saved by setContainedComponent().
    if (juce::Component *c = contained_.getComponent()) {
        if (locked)
            c->setInterceptsMouseClicks(containedInterceptsClicks_, containedInterceptsChildClicks_);
        else
            c->setInterceptsMouseClicks(false, false);
    }
}

void BoxComponent::applyLockToFocus(bool locked)
{
    // An unlocked box can always take the keyboard focus; a locked one only if it can be
    // highlighted.
    const bool wants = !locked || jbox_get_canhilite(box_);
    setWantsKeyboardFocus(wants);
    setMouseClickGrabsKeyboardFocus(wants);
}

juce::String BoxComponent::getTooltip()
{
    // Hints show only in a locked view. The box's own text comes first; a box without one asks the
    // box that hintBoxAtMouse() finds, except that a box of class "hint" stays silent.
    if (!patcherComponent_->isLocked())
        return {};
    void *v = view();
    if ((v && !object_isnogood(v) && object_attr_get(v, bsyms().hint_disabled) &&
         object_attr_getlong(v, bsyms().hint_disabled)) ||
        box_->b_hidden)
        return {};
    if (box_->b_hint && box_->b_hint[0])
        return juce::String::fromUTF8(box_->b_hint);
    if (object_classname(box_) == gensym("hint"))
        return {};
    BoxComponent *other = patcherComponent_->hintBoxAtMouse();
    // Without the test against this, a box that finds itself would call itself without end.
    return other && other != this ? other->getTooltip() : juce::String();
}

int BoxComponent::getTooltipDelay()
{
    // No tooltip means no delay. A hint borrowed from another box also gives 0, since the box is
    // asked only when it has a hint of its own; fractions are cut off.
    if (getTooltip().isEmpty())
        return 0;
    double delay = 0;
    if (box_->b_hint && box_->b_hint[0] && zgetfn(box_, bsyms().gethintdelay))
        object_method(box_, bsyms().gethintdelay, &delay);
    return int(delay);
}

void *BoxComponent::getDropTargetView()
{
    return view();
}

// Editing opens the text field component's editor over the box.
bool BoxComponent::startEditing(const juce::Point<int> *)
{
    if (!canStartEditing() || !textField_)
        return false;
    textField_->startEditing(nullptr);
    return true;
}

bool BoxComponent::canStartEditing()
{
    void *tf = jbox_get_textfield(box_);
    if (!tf || object_isnogood(tf))
        return false;
    PatcherComponent *pc = patcherComponent_;
    const bool unlockedEdit = object_attr_get(tf, bsyms().editwhenunlocked) &&
                              object_attr_getlong(tf, bsyms().editwhenunlocked) != 0;
    // Editing can start in a locked view, in a text field with editwhenunlocked set, or on an
    // unselected box that the view treats as locked. The attribute is looked up before it is read,
    // as not every text field need have it.
    return pc->isLocked() || unlockedEdit || (!isSelected() && pc->autoLocksUnselectedBox(this));
}

// Ending may replace the box: nothing of this component is touched after
// the text field component's end.
void BoxComponent::endEditing()
{
    if (textField_ && textField_->isEditing()) {
        textField_->endEditing();
        return;
    }
    // Reached when no editor is open here: if the view still names this as its edit box, the text
    // field's edit view is cleared and then the view's record.
    if (patcherComponent_->editBox != this)
        return;
    if (void *tf = jbox_get_textfield(box_))
        object_method(tf, bsyms().seteditview, nullptr);
    patcherComponent_->setEditBox(nullptr);
}

void BoxComponent::setTextSelection(int start, int length)
{
    // Does nothing without an open editor. A negative length counts as 0, so start 3 with length
    // -2 puts an empty selection at 3.
    if (textField_ && textField_->editor)
        textField_->editor->setHighlightedRegion({start, start + std::max(0, length)});
}

void BoxComponent::insertText(const char *text)
{
    if (textField_ && textField_->editor && text)
        textField_->editor->insertTextAtCaret(juce::String::fromUTF8(text));
}

void BoxComponent::setTextInset(double) {}

void BoxComponent::showClue()
{
    // Set even when there is no annotation to show, so that setText() tries the clue again after
    // the text changes.
    clueShown = true;
    if (!box_->b_annotation || !box_->b_annotation[0])
        return;
    // The annotation name is read from the box's object when it has one, else from the box itself.
    void *ob = box_->b_object ? box_->b_object : box_;
    static kiv_symbol *const an = gensym("annotation_name"), *const invisible = gensym("invisible");
    kiv_symbol *name = object_attr_get(ob, an) ? object_attr_getsym(ob, an) : nullptr;
    std::string headline;
    bool shown = true;
    // The headline is the annotation name, cut to 1023 bytes, else the class with the scripting
    // name, as in "toggle (gate)", else the box's description. The name "invisible" passes shown
    // as false.
    if (name && name->name[0]) {
        headline = std::string(name->name).substr(0, 1023);
        shown = name != invisible;
    } else if (box_->b_varname && box_->b_varname->name[0]) {
        headline = std::string(object_classname(ob)->name) + " (" + box_->b_varname->name + ")";
    } else {
        static kiv_symbol *const desc = gensym("description");
        kiv_symbol *d = object_attr_get(box_, desc) ? object_attr_getsym(box_, desc) : nullptr;
        headline = d ? d->name : "";
    }
    kiv::patcherview::desktop_overlays().clue(shown, headline.c_str(), box_->b_annotation);
}

void BoxComponent::notifyPresentation()
{
    void *v = view();
    if (v && !object_isnogood(v) && zgetfn(box_, bsyms().notify_presentation))
        object_method(box_, bsyms().notify_presentation, v);
    setVisible(jbox_ispresentationvisible(box_, v) == 0);
    setAlpha(1.0f);
    layers_.invalidateLayer(bsyms().framelayer);
    layers_.invalidateLayer(bsyms().bglayer);
    repaint();
}

void BoxComponent::invalidateCachedLayers()
{
    layers_.invalidateLayer(bsyms().framelayer);
    layers_.invalidateLayer(bsyms().bglayer);
    updateTransform();
}

void BoxComponent::setContainedComponent(juce::Component *c)
{
    if (!c)
        return;
    contained_ = c;
    bool self = false, children = false;
    // The click settings must be read before they are switched off below; otherwise locking the
    // view would restore false for both.
    c->getInterceptsMouseClicks(self, children);
    containedInterceptsClicks_ = self;
    containedInterceptsChildClicks_ = children;
    addAndMakeVisible(c);
    if (!patcherComponent_->isLocked())
        c->setInterceptsMouseClicks(false, false);
    // Called directly to place the new child inside the border, as this component's own size has
    // not changed.
    resized();
}

void BoxComponent::startProgress(double *progress)
{
    // A second start keeps the running bar. JUCE's ProgressBar holds a reference to the number and
    // reads it as it runs, so the caller must keep it alive until stopProgress().
    if (progressBar_ || !progress)
        return;
    progressBar_ = std::make_unique<juce::ProgressBar>(*progress);
    progressBar_->setPercentageDisplay(false);
    juce::Colour bg = juce::Colours::white;
    kiv_jrgba c{};
    static kiv_symbol *const bgcolor = gensym("bgcolor");
    if (object_attr_get(box_, bgcolor) && object_attr_getcolor(box_, bgcolor, &c) == 0)
        bg = juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    progressBar_->setColour(juce::ProgressBar::backgroundColourId, juce::Colours::transparentBlack);
    // The bar takes a colour that stands out from the box's background, at half strength: over
    // white it is a half-transparent black.
    progressBar_->setColour(juce::ProgressBar::foregroundColourId, bg.contrasting(1.0f).withAlpha(0.5f));
    addAndMakeVisible(*progressBar_);
    positionAttachedChild();
}

void BoxComponent::stopProgress()
{
    progressBar_.reset();
}

bool BoxComponent::handlesDoubleClick()
{
    static kiv_symbol *const dbl = gensym("dblclick"), *const mdc = gensym("mousedoubleclick");
    // When the box has an object, only that object's method counts; the box's own two are tried
    // only without one.
    if (box_->b_object)
        return zgetfn(box_->b_object, dbl) != nullptr;
    return zgetfn(box_, dbl) != nullptr || zgetfn(box_, mdc) != nullptr;
}

bool BoxComponent::isOverInspectorZone(const juce::MouseEvent &e)
{
    const kiv_pt p = patcherComponent_->localToPatcher(patcherComponent_->getLocalPoint(e.eventComponent,
                                                                                         e.getPosition()));
    double x = 0, y = 0, w = 0, h = 0;
    getRectInView(&x, &y, &w, &h);
    if (h < 8)
        return false;
    // A strip 6 units wide inside the box's left edge, kept clear of its top and bottom by a tenth
    // of the widened height. For a box at (50, 30) of 100 x 20, h is 34, so x runs from 50 up to
    // 56 and y from 33.4 up to 46.6.
    return p.x >= x + 7 && p.x < x + 13 && p.y >= y + 7 + 0.1 * h && p.y < y + 7 + (h - 14) - 0.1 * h;
}

void BoxComponent::sendMouseDownOnChar(long position, long character, kiv_symbol *word)
{
    if (zgetfn(box_, bsyms().mousedownonchar))
        object_method(box_, bsyms().mousedownonchar, reinterpret_cast<void *>(kiv_ptr_int(position)),
                      reinterpret_cast<void *>(kiv_ptr_int(character)), word);
}

void BoxComponent::setText(const char *text)
{
    if (zgetfn(box_, bsyms().settext))
        object_method(box_, bsyms().settext, const_cast<char *>(text));
    // The new text may have changed the box's rectangle, so the component is placed again.
    updateTransform();
    if (clueShown)
        showClue();
}

// ---- the image cache ----

namespace {

// The smallest rectangle holding every pixel that is not clear.
juce::Rectangle<int> inked_bounds(const juce::Image &image)
{
    const juce::Image::BitmapData d(image, juce::Image::BitmapData::readOnly);
    // Starts inside out, so the first inked pixel sets every edge and x1 still at -1 means none
    // was found. Ink at (2, 3) and (5, 4) gives the rectangle (2, 3, 4, 2).
    int x0 = d.width, y0 = d.height, x1 = -1, y1 = -1;
    for (int y = 0; y < d.height; y++) {
        const juce::uint8 *row = d.getLinePointer(y);
        for (int x = 0; x < d.width; x++) {
            const juce::uint8 *px = row + x * d.pixelStride;
            bool clear = true;
            for (int b = 0; b < d.pixelStride && clear; b++)
                clear = px[b] == 0;
            if (!clear) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                // Rows are scanned downwards, so the latest inked row is the lowest and needs no
                // max.
                y1 = y;
            }
        }
    }
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Whether the component or one it sits in has a transform of its own: the
// image is then resampled, and only the whole image samples as the
// toolkit's does.
bool transformed(const juce::Component &c)
{
    // One transform anywhere up the parent chain is enough, as it applies to everything inside it.
    for (const juce::Component *a = &c; a; a = a->getParentComponent())
        if (a->isTransformed())
            return true;
    return false;
}

} // namespace

void BoxImageCache::paint(juce::Graphics &g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> bounds = owner.getLocalBounds(), imageBounds = bounds * scale;
    const bool opaque = owner.isOpaque();
    // A new size or a new display scale both change imageBounds and force a new image: 100 x 40 at
    // scale 1.5 needs 150 x 60 pixels. Each side is at least 1, so an empty component still gets a
    // valid image.
    if (image.isNull() || image.getBounds() != imageBounds) {
        image = juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, std::max(1, imageBounds.getWidth()),
                            std::max(1, imageBounds.getHeight()), !opaque);
        validArea.clear();
    }
    if (!validArea.containsRectangle(bounds)) {
        {
            // The inner scope ends this Graphics, and with it the drawing, before the pixels are
            // read for inked.
            juce::Graphics ig(image);
            juce::LowLevelGraphicsContext &lg = ig.getInternalContext();
            lg.addTransform(juce::AffineTransform::scale(scale));
            // Parts still valid are cut out of the clip, so only the stale ones are drawn again.
            for (const juce::Rectangle<int> &r : validArea)
                lg.excludeClipRectangle(r);
            if (!opaque) {
                lg.setFill(juce::Colours::transparentBlack);
                // The true replaces pixels instead of blending; blending a transparent colour
                // would leave the old drawing in place.
                lg.fillRect(bounds, true);
                lg.setFill(juce::Colours::black);
            }
            // The true leaves the component's alpha out of the image; it is applied when the image
            // is drawn below.
            owner.paintEntireComponent(ig, true);
        }
        inked = opaque ? image.getBounds() : inked_bounds(image);
    }
    validArea = juce::RectangleList<int>(bounds);
    g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
    // (the part alone blends alike only at full alpha)
    if (imageBounds != bounds || opaque || owner.getAlpha() < 1.0f || transformed(owner)) {
        // Maps image pixels back to component units, so 150 pixels over a width of 100 are drawn
        // at two thirds.
        g.drawImageTransformed(image,
                               juce::AffineTransform::scale(float(bounds.getWidth()) / float(imageBounds.getWidth()),
                                                            float(bounds.getHeight()) / float(imageBounds.getHeight())),
                               false);
    } else if (!inked.isEmpty()) {
        // Only the inked part is drawn, moved back to its place in the component; a wholly clear
        // image draws nothing.
        g.drawImageTransformed(image.getClippedImage(inked),
                               juce::AffineTransform::translation(float(inked.getX()), float(inked.getY())), false);
    }
}

bool BoxImageCache::invalidateAll()
{
    validArea.clear();
    // True lets JUCE pass the repaint on to the parent; false would stop it here and leave the old
    // picture on screen.
    return true;
}

bool BoxImageCache::invalidate(const juce::Rectangle<int> &area)
{
    // Only this area is redrawn into the image at the next paint; the rest is reused.
    validArea.subtract(area);
    return true;
}

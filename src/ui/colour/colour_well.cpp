// The colour well's component (see colour_well.h).
#include "ui/colour/colour_well.h"

#include "boxes/jdrag.h"
#include "graphics/colours/jrgba_shared.h"
#include "graphics/fills/fill_toolkit.h"
#include "graphics/svg/jsvg_shared.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace kiv::ui {

namespace {

// Counts the terminator. "cp_" and ".svg" take 7 characters, which leaves 248 for the name: 248 +
// 7 + 1 = 256.
constexpr int kNameBuffer = 256; // "cp_%s.svg"

std::atomic<double (*)()> g_clock{nullptr};

double now_ms()
{
    // Loaded once into a local, so the null test and the call use the same pointer even if
    // setClock() runs in between.
    if (double (*clock)() = g_clock.load())
        return clock();
    return systimer_gettime();
}

// Turns a colour into a hashtab key: a number in the form of a pointer, which must never be
// dereferenced.
kiv_symbol *colour_key(juce::uint32 argb)
{
    return reinterpret_cast<kiv_symbol *>(static_cast<uintptr_t>(argb));
}

// The attribute's first value as a number, or fallback when it has none.
double attr_number(void *object, const char *name, double fallback)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    double v = fallback;
    // An error, an empty value or a first atom that isn't a number, such as a symbol, all leave
    // the fallback in place.
    if (object_attr_getvalueof(object, gensym(name), &ac, &av) == 0 && ac > 0 && av &&
        (atom_gettype(av) == KIV_A_FLOAT || atom_gettype(av) == KIV_A_LONG))
        v = atom_getfloat(av);
    // The atoms are allocated for the caller, so they are freed whatever their type was.
    if (av)
        sysmem_freeptr(av);
    return v;
}

// Four numbers of the attribute into c; false (c untouched) when it has fewer.
bool attr_colour(void *object, const char *name, kiv_jrgba &c)
{
    double v[4];
    if (object_attr_getdouble_array(object, gensym(name), 4, v) < 4)
        return false;
    c = {v[0], v[1], v[2], v[3]};
    return true;
}

juce::Colour packed(const kiv_jrgba &c)
{
    kiv_uint32 p = 0;
    jrgba_to_colour(&p, &c);
    return juce::Colour(p);
}

} // namespace

// Refuses whatever could make the built name something other than one plain file name: separators,
// "..", a leading dot, control characters, or a length that snprintf would cut. "blue.star"
// passes, "a/b" doesn't.
bool colour_well_preview_name_ok(const char *name)
{
    if (!name || !*name || name[0] == '.')
        return false;
    if (std::strlen(name) + std::strlen("cp_.svg") >= size_t(kNameBuffer))
        return false;
    if (std::strstr(name, ".."))
        return false;
    for (const char *p = name; *p; p++) {
        // Unsigned, because with a signed char the bytes of UTF-8 letters would be negative, fall
        // below 0x20 and be refused.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

// The preview and the background are read here and not again, so later changes to those attributes
// don't reach this component. The colour itself is read at each paint.
ColorWellComponent::ColorWellComponent(void *object) : object_(object)
{
    loadPreview();
    kiv_jrgba bg{0, 0, 0, 0};
    if (object_ && attr_colour(object_, "bgcolor", bg))
        background_ = packed(bg);
}

void ColorWellComponent::setClock(double (*clock)())
{
    g_clock.store(clock);
}

bool ColorWellComponent::pressedLook(int width, int mouseDownX, bool buttonDown)
{
    // At width 40 the limit is 26.8, so a press at 26 gives the pressed look and one at 27
    // doesn't.
    return buttonDown && double(width) * 0.67 >= double(mouseDownX);
}

void ColorWellComponent::loadPreview()
{
    if (!object_)
        return;
    kiv_symbol *name = object_attr_getsym(object_, gensym("preview"));
    if (!name || !name->name || !*name->name || !colour_well_preview_name_ok(name->name))
        return; // no preview, and nothing to say
    char file[kNameBuffer];
    std::snprintf(file, sizeof file, "cp_%s.svg", name->name);
    // Recorded before the load, so the name can be set while hasPreview() is still false.
    previewName_ = file;
    kiv_jsvg *svg = nullptr;
    jsvg_load_cached(gensym(file), &svg);
    if (!svg || !svg->drawable)
        return;
    // The preview and its remap are set together or not at all; an SVG without a drawable counts
    // as no preview.
    preview_ = svg;
    remap_.reset(new kiv::graphics::SvgColourRemap(svg->drawable));
}

void ColorWellComponent::send(const char *selector)
{
    if (object_)
        object_method(object_, gensym(selector));
}

void ColorWellComponent::mouseEnter(const juce::MouseEvent &)
{
    send("showcaption");
    repaint();
}

void ColorWellComponent::mouseExit(const juce::MouseEvent &)
{
    send("hidecaption");
    repaint();
}

void ColorWellComponent::mouseDown(const juce::MouseEvent &e)
{
    // Not cleared on release: buttonHeld() is what ends the pressed look.
    mouseDownX_ = e.x;
    send("hidecaption");
    repaint();
}

void ColorWellComponent::mouseUp(const juce::MouseEvent &e)
{
    // Comes before the early return, so the pressed look also goes away after a drag.
    repaint();
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    send("hidecaption");
    const double closed = object_ ? attr_number(object_, "popupclosetime", 0.0) : 0.0;
    // A release within 500 ms of the popup's closing doesn't open it again: closed at 10000, a
    // release at 10300 is ignored and one at 10501 opens it. Without the attribute the close time
    // counts as 0.
    if (now_ms() - closed > 500.0)
        send("showpopup");
}

void ColorWellComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!e.mouseWasDraggedSinceMouseDown() || !object_)
        return;
    if (object_attr_getlong(object_, gensym("draggable")) == 0)
        return;
    // While a drag runs its description must stay valid: the drag state is
    // made anew only for a drag that can start.
    juce::DragAndDropContainer *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container || !container->getCurrentDragDescription().isVoid())
        return;
    kiv_jdrag *drag = jdrag_reset();
    if (!drag)
        return;
    jdrag_additem(drag, object_, 1);
    const juce::String description = juce::String::fromUTF8(jdrag_describe(drag));
    if (isMouseOver())
        repaint();
    const int h = getHeight();
    if (h <= 0)
        return;
    // A square of the well's height, so a wider well is cut to its left part, where the swatch is.
    juce::Image image(juce::Image::ARGB, h, h, true);
    {
        // The inner scope ends this Graphics, and with it the drawing, before the alphas of the
        // image are changed.
        juce::Graphics ig(image);
        ig.fillAll(juce::Colour(0xFF53585Fu));
        paintEntireComponent(ig, false);
    }
    image.multiplyAllAlphas(0.9f);
    const juce::Point<int> offset(0, 0);
    container->startDragging(juce::var(description), this, juce::ScaledImage(image), false, &offset);
}

void ColorWellComponent::paint(juce::Graphics &g)
{
    const int h = getHeight(), w = getWidth();
    // Sized by the height alone: a well 20 high has a 14 x 14 swatch, whatever its width.
    const juce::Rectangle<int> swatch(3, 3, h - 6, h - 6);
    const bool fillMode = object_ && object_attr_getlong(object_, gensym("isfillattr")) != 0;
    kiv_jrgba c{0, 0, 0, 1};
    // An object without four colour numbers leaves c at opaque black.
    if (object_)
        attr_colour(object_, "color", c);
    const bool translucent = c.alpha != 1.0;
    const juce::Colour plain = packed(c);
    const juce::Colour shown =
        pressedLook(w, mouseDownX_, buttonHeld()) ? plain.darker(0.5f) : plain;

    if (!preview_ || !remap_) {
        if (fillMode) {
            fill_applytographics(&fill, 0, 0, h - 6, h - 6, &g);
        } else {
            g.setColour(shown);
        }
        g.fillRect(swatch);
        return;
    }
    if (popupShowing) {
        g.setColour(background_.darker(0.4f));
        g.fillRect(0, 0, h, h);
    }
    kiv::graphics::SvgColourRemap *remap = remap_.get();
    // In the preview, opaque black stands for the colour or fill and opaque white for this tone,
    // chosen to stand out from the background.
    const juce::uint32 contrast = background_.contrasting(0.6f).getARGB();
    // Taken ahead of the fill mode, and drawn from the plain colour, so a translucent well with a
    // preview shows neither its fill nor the pressed look.
    if (translucent) {
        // The colour over black in the top half and over white in the bottom
        // half. A fill gradient a hundredth of the picture long would make
        // this split, but the toolkit paints a gradient under a pixel long in
        // a single colour, so each half is a copy of its own, clipped.
        const juce::Colour halves[2] = {juce::Colours::black.overlaidWith(plain),
                                        juce::Colours::white.overlaidWith(plain)};
        // An odd height leaves the extra row to the bottom half: 15 splits into 7 and 8, with no
        // gap.
        const int top = swatch.getHeight() / 2;
        const juce::Rectangle<int> clips[2] = {swatch.withHeight(top), swatch.withTrimmedTop(top)};
        for (int half = 0; half < 2; half++) {
            remap->clear();
            kiv::graphics::jsvg_remap_storecolor(remap, 0xFF000000u, halves[half].withAlpha(1.0f).getARGB());
            kiv::graphics::jsvg_remap_storecolor(remap, 0xFFFFFFFFu, contrast);
            if (std::unique_ptr<juce::Drawable> copy = remap->perform()) {
                // Restores the clip after each half; otherwise the second region would be cut by
                // the first and nothing would be left of it.
                juce::Graphics::ScopedSaveState saved(g);
                g.reduceClipRegion(clips[half]);
                copy->drawWithin(g, swatch.toFloat(), juce::RectanglePlacement::centred, 1.0f);
            }
        }
        return;
    }
    // The remap is reused from paint to paint, so the entries of the last one are dropped first.
    remap->clear();
    if (!fillMode) {
        kiv::graphics::jsvg_remap_storecolor(remap, 0xFF000000u, shown.getARGB());
    } else if (kiv_dictionary *d = dictionary_new()) {
        fill_todictionary(&fill, d);
        // Once stored, the dictionary is left to the table; if the store fails it is still ours
        // and has to be freed here.
        if (hashtab_storeflags(remap->table(), colour_key(0xFF000000u), d, 0) != 0)
            freeobject(d);
    }
    kiv::graphics::jsvg_remap_storecolor(remap, 0xFFFFFFFFu, contrast);
    if (std::unique_ptr<juce::Drawable> copy = remap->perform())
        copy->drawWithin(g, swatch.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

} // namespace kiv::ui

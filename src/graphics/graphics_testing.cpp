// Entry points for the graphics tests and benchmarks; see graphics_testing.h.
#include "graphics/graphics_testing.h"

#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"
#include "graphics/colours/jrgba_internal.h"
#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "platform/toolkit_text.h"

#include <kiv/kiv_sysmem.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

#include <algorithm>
#include <mutex>
#include <vector>

using namespace kiv::graphics;

namespace {

// The function and its argument share one record so that a single pointer store publishes both,
// and a reader cannot pair a new function with an old argument.
struct FreedHook {
    kiv_graphics_freed_hook hook;
    void *arg;
};
// Null while no hook is set, which makes record_freed do nothing beyond the load.
std::atomic<const FreedHook *> g_hook{nullptr};

// The software renderer, counting the state saves and restores it is asked for.
struct CountingRenderer final : juce::LowLevelGraphicsSoftwareRenderer {
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    // These run from the renderer's creation and are not reset, so a test compares the values
    // before and after a step. They count what reaches the renderer, which can be fewer than the
    // calls made on juce::Graphics, as that holds a save back until something needs it.
    int saves = 0, restores = 0;
    void saveState() override
    {
        ++saves;
        juce::LowLevelGraphicsSoftwareRenderer::saveState();
    }
    void restoreState() override
    {
        ++restores;
        juce::LowLevelGraphicsSoftwareRenderer::restoreState();
    }
};

} // namespace

// A drawing target with its own renderer. The members are in order of dependence: graphics draws
// through renderer, which draws into image, so they must be built from the top down and released
// from the bottom up.
struct kiv_graphics_test_image {
    juce::Image image;
    std::unique_ptr<CountingRenderer> renderer;
    std::unique_ptr<juce::Graphics> graphics;
};

namespace kiv::graphics {

void record_freed(int kind, const void *record)
{
    // The acquire load pairs with the release store in the setter, so the record's two fields are
    // complete once its pointer is seen. The hook runs on whichever thread called this function.
    if (const FreedHook *h = g_hook.load(std::memory_order_acquire))
        h->hook(kind, record, h->arg);
}

} // namespace kiv::graphics

extern "C" KIV_EXPORT void kiv_graphics_test_set_freed_hook(kiv_graphics_freed_hook hook, void *arg)
{
    // Hooks are set a few times per test run; old records are kept so that a
    // free running on another thread never reads a freed one.
    static std::mutex lock;
    // The vector itself is never deleted, so the records also outlast the destruction of statics
    // at exit.
    static auto *kept = new std::vector<std::unique_ptr<FreedHook>>;
    // The lock only keeps setters apart while they grow the list; record_freed does not take it.
    std::lock_guard<std::mutex> held(lock);
    const FreedHook *h = nullptr;
    if (hook) {
        kept->push_back(std::make_unique<FreedHook>(FreedHook{hook, arg}));
        // The address stays good when the vector grows, because only the owning pointers move, not
        // the records.
        h = kept->back().get();
    }
    // A null hook stores null here, which switches the reports off.
    g_hook.store(h, std::memory_order_release);
}

extern "C" KIV_EXPORT kiv_uint32 kiv_graphics_test_surface_uses(kiv_jsurface *s)
{
    // A snapshot of an atomic count; other threads may change it straight after. A null surface
    // gives 0.
    return s ? s->count.load() : 0;
}

extern "C" KIV_EXPORT kiv_uint32 kiv_graphics_test_pattern_refs(kiv_jpattern *p)
{
    return p ? p->count.load() : 0;
}

// ---- images ----

extern "C" KIV_EXPORT kiv_graphics_test_image *kiv_graphics_test_image_new(kiv_jgraphics_format format, int width,
                                                                           int height)
{
    // The pixels come from the drawing interface's own surface call, so the test image has the
    // same format and backing as a surface made by the program.
    kiv_jsurface *s = jgraphics_image_surface_create(format, width, height);
    if (!s)
        return nullptr;
    // Copying a juce::Image copies a counted handle to the same pixels, so they outlive the
    // surface that is destroyed on the next line.
    auto *img = new kiv_graphics_test_image{s->image, nullptr, nullptr};
    jgraphics_surface_destroy(s);
    // The renderer is made from the handle stored in img, so what is drawn can be read back
    // through img->image.
    img->renderer = std::make_unique<CountingRenderer>(img->image);
    img->graphics = std::make_unique<juce::Graphics>(*img->renderer);
    return img;
}

extern "C" KIV_EXPORT void kiv_graphics_test_image_free(kiv_graphics_test_image *img)
{
    if (!img)
        return;
    // The graphics object refers to the renderer, so it has to go first.
    img->graphics.reset();
    img->renderer.reset();
    delete img;
}

extern "C" KIV_EXPORT void *kiv_graphics_test_image_graphics(kiv_graphics_test_image *img)
{
    // The pointer is borrowed: it stays owned by the image and ends with
    // kiv_graphics_test_image_free.
    return img ? img->graphics.get() : nullptr;
}

extern "C" KIV_EXPORT kiv_uint32 kiv_graphics_test_image_pixel(kiv_graphics_test_image *img, int x, int y)
{
    // A point outside the image also gives 0, as the toolkit reads it as transparent black.
    return img ? img->image.getPixelAt(x, y).getARGB() : 0;
}

extern "C" KIV_EXPORT void kiv_graphics_test_image_renderer_counts(kiv_graphics_test_image *img, int *saves,
                                                                   int *restores)
{
    // Either pointer may be null when only the other count is wanted; a null image reports 0 for
    // both.
    if (saves)
        *saves = img ? img->renderer->saves : 0;
    if (restores)
        *restores = img ? img->renderer->restores : 0;
}

extern "C" KIV_EXPORT kiv_jsurface *kiv_graphics_test_image_surface(kiv_graphics_test_image *img)
{
    // The image handle is passed on without copying pixels here, unlike
    // kiv_graphics_test_surface_copy, which makes a copy first.
    return img ? jgraphics_surface_wrapimage(img->image) : nullptr;
}

extern "C" KIV_EXPORT void kiv_graphics_test_reference_draw(kiv_graphics_test_image *img, kiv_jsurface *src, int dx,
                                                            int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                                                            double alpha)
{
    if (!img || !src)
        return;
    // drawImage takes only its opacity from the current colour, so black does not tint the
    // picture. The colour stays set afterwards.
    img->graphics->setColour(juce::Colours::black.withAlpha(float(alpha)));
    img->graphics->drawImage(src->image, dx, dy, dw, dh, sx, sy, sw, sh);
}

extern "C" KIV_EXPORT void kiv_graphics_test_paint_pattern(kiv_graphics_test_image *img, kiv_jpattern *p,
                                                           double alpha)
{
    if (!img || !p)
        return;
    img->graphics->setFillType(p->fill({}, alpha));
    // fillAll without a colour paints the whole clip region with the fill just set.
    img->graphics->fillAll();
}

extern "C" KIV_EXPORT void kiv_graphics_test_plain_save_restore(void *graphics, int pairs)
{
    auto *g = static_cast<juce::Graphics *>(graphics);
    for (int i = 0; i < pairs; i++) {
        // The toolkit delays a save until something is drawn or changed, so an empty pair like
        // this one costs little and does not reach the renderer.
        g->saveState();
        g->restoreState();
    }
}

extern "C" KIV_EXPORT kiv_jsurface *kiv_graphics_test_surface_copy(kiv_jsurface *s)
{
    // createCopy gives the new surface pixels of its own, so later drawing into the source does
    // not show in it.
    return s ? jgraphics_surface_wrapimage(s->image.createCopy()) : nullptr;
}

extern "C" KIV_EXPORT kiv_jsurface *kiv_graphics_test_surface_convert(kiv_jsurface *s, kiv_jgraphics_format format)
{
    if (!s)
        return nullptr;
    // A format other than ARGB32 and RGB24 ends up as a single channel.
    const auto f = format == KIV_JGRAPHICS_FORMAT_ARGB32  ? juce::Image::ARGB
                   : format == KIV_JGRAPHICS_FORMAT_RGB24 ? juce::Image::RGB
                                                          : juce::Image::SingleChannel;
    // When the image already has the wanted format, the toolkit returns the same image, so the
    // result may share its pixels with s.
    return jgraphics_surface_wrapimage(s->image.convertedToFormat(f));
}

extern "C" KIV_EXPORT int kiv_graphics_test_surface_type_id(kiv_jsurface *s)
{
    if (!s || !s->image.isValid())
        return 0;
    // The ID tells which kind of image store holds the pixels, not their pixel format;
    // kiv_graphics_test_surface_format gives that.
    return s->image.getPixelData()->createType()->getTypeID();
}

// Gives the bounding box of each subpath, worked out from its start and its straight lines; curve
// elements are passed over. The result counts all subpaths even when there are more than max: two
// rectangles with max 1 return 2 and write one box.
extern "C" KIV_EXPORT int kiv_graphics_test_path_rects(const kiv_jpath *p, kiv_rect *out, int max)
{
    if (!p)
        return 0;
    int n = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Stores the box of the subpath that has just ended. n counts the subpaths begun, so that box
    // belongs at n - 1, and before the first start there is nothing to store.
    auto flush = [&] {
        if (n > 0 && n <= max)
            out[n - 1] = {x0, y0, x1 - x0, y1 - y0};
    };
    juce::Path::Iterator it(p->path);
    while (it.next()) {
        if (it.elementType == juce::Path::Iterator::startNewSubPath) {
            flush();
            n++;
            // The box starts as a single point and the lines widen it. A start at (10, 20) with
            // lines to (10, 60), (40, 60) and (40, 20) ends as x 10, y 20, width 30, height 40.
            x0 = x1 = it.x1;
            y0 = y1 = it.y1;
        } else if (it.elementType == juce::Path::Iterator::lineTo) {
            x0 = std::min(x0, it.x1);
            x1 = std::max(x1, it.x1);
            y0 = std::min(y0, it.y1);
            y1 = std::max(y1, it.y1);
        }
    }
    // No further start follows the last subpath, so its box has to be stored here.
    flush();
    return n;
}

// ---- context state ----

extern "C" KIV_EXPORT void kiv_graphics_test_state_get(kiv_jgraphics *g, kiv_graphics_test_state *out)
{
    if (!g || !out)
        return;
    const GraphicsState &s = g->state();
    *out = {};
    // The surface and source are stored as they come, with no reference taken here, so they are
    // only good while something else holds them.
    out->surface = s.surface();
    out->source = s.source();
    out->source_colour = s.sourceColour;
    out->line_width = s.lineWidth;
    out->line_cap = s.lineCap;
    out->line_join = s.lineJoin;
    out->fill_rule = s.fillRule;
    if (const std::vector<float> *d = s.dashes()) {
        // The full number of dashes is reported although only the first four are copied. Six
        // dashes give a count of 6 and four values.
        out->dash_count = kiv_int32(d->size());
        for (size_t i = 0; i < std::min<size_t>(4, d->size()); i++)
            out->dashes[i] = (*d)[i];
    }
    out->dash_offset = s.dashOffset;
    from_transform(&out->user, s.user);
    from_transform(&out->inverse, s.inverseUser);
    from_transform(&out->device, s.device);
    from_transform(&out->source_matrix, s.sourceMatrix);
    out->font_height = s.font().getHeight();
    // A state without toolkit graphics leaves the clip at the zeros set above.
    if (juce::Graphics *tg = s.graphics()) {
        juce::Rectangle<int> c = tg->getClipBounds();
        out->clip[0] = c.getX();
        out->clip[1] = c.getY();
        out->clip[2] = c.getWidth();
        out->clip[3] = c.getHeight();
    }
    out->saved = int(g->depth());
    // path_length is a number of path elements (starts, lines, curves and closes), not a distance.
    juce::Path::Iterator it(g->path);
    while (it.next())
        out->path_length++;
    out->refs = g->refs;
}

extern "C" KIV_EXPORT void kiv_graphics_test_set_font_height(kiv_jgraphics *g, double height)
{
    // Only the height changes: withHeight copies the current font, and edit() supplies the state
    // that is written to.
    if (g)
        g->edit().setFont(g->state().font().withHeight(float(height)));
}

// ---- the plain toolkit's paths and strokes ----

extern "C" KIV_EXPORT kiv_jpath *kiv_graphics_test_path_new(void)
{
    return new kiv_jpath();
}

extern "C" KIV_EXPORT void kiv_graphics_test_path_add_arc(kiv_jpath *p, double x, double y, double w, double h,
                                                          double from, double to, int start_new)
{
    // The numbers go straight to the toolkit: the box encloses the full ellipse, and the angles
    // are radians clockwise from 12 o'clock. With start_new 0 the arc is joined to the current
    // subpath by a line.
    if (p)
        p->path.addArc(float(x), float(y), float(w), float(h), float(from), float(to), start_new != 0);
}

extern "C" KIV_EXPORT void kiv_graphics_test_path_add_pie(kiv_jpath *p, double x, double y, double w, double h,
                                                          double from, double to, double inner)
{
    // inner is the size of the hole as a share of the whole ellipse; 0 gives a full wedge.
    if (p)
        p->path.addPieSegment(float(x), float(y), float(w), float(h), float(from), float(to), float(inner));
}

extern "C" KIV_EXPORT void kiv_graphics_test_path_transform(kiv_jpath *p, const kiv_jmatrix *m)
{
    if (p && m)
        p->path.applyTransform(to_transform(*m));
}

extern "C" KIV_EXPORT void kiv_graphics_test_reference_stroke(kiv_graphics_test_image *img, const kiv_jpath *p,
                                                              double thickness, int joint, int cap,
                                                              kiv_uint32 colour)
{
    if (!img || !p)
        return;
    img->graphics->setColour(juce::Colour(colour));
    // joint and cap are cast as they are, so callers must pass the toolkit's enum values rather
    // than the drawing interface's line joins and caps.
    img->graphics->strokePath(p->path, juce::PathStrokeType(float(thickness),
                                                            juce::PathStrokeType::JointStyle(joint),
                                                            juce::PathStrokeType::EndCapStyle(cap)));
}

// ---- images on disk ----

extern "C" KIV_EXPORT int kiv_graphics_test_write_png(kiv_jsurface *s, const char *file)
{
    if (!s || !s->image.isValid() || !file)
        return -1;
    juce::File f(kiv::platform::toolkit_text(file));
    // A file stream opened on an existing file writes after its present content, so the old file
    // must go first or the new picture would be appended to it.
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat png;
    // The picture is encoded only if the file could be opened; failing at either step gives -1.
    return out.openedOk() && png.writeImageToStream(s->image, out) ? 0 : -1;
}

extern "C" KIV_EXPORT kiv_jsurface *kiv_graphics_test_read_png(const char *file)
{
    if (!file)
        return nullptr;
    juce::Image im = juce::ImageFileFormat::loadFrom(juce::File(kiv::platform::toolkit_text(file)));
    if (!im.isValid())
        return nullptr;
    // The decoder chooses a format by the file's content, for instance RGB without alpha.
    // Converting gives callers ARGB in all cases.
    return jgraphics_surface_wrapimage(im.convertedToFormat(juce::Image::ARGB));
}

// ---- the plain toolkit halves of the painting benchmarks ----

extern "C" KIV_EXPORT void kiv_graphics_test_plain_boxes(void *graphics, const kiv_rect *boxes, int n)
{
    auto &g = *static_cast<juce::Graphics *>(graphics);
    for (int i = 0; i < n; i++) {
        const kiv_rect &b = boxes[i];
        const float x = float(b.x), y = float(b.y), w = float(b.width), h = float(b.height);
        // The gradient and the path are built anew for each box, so that cost is part of what is
        // measured.
        juce::ColourGradient grad;
        grad.point1 = {x, y};
        // Same x at both ends makes the gradient vertical, from the box's top to its bottom, in
        // absolute coordinates.
        grad.point2 = {x, y + h};
        grad.addColour(0.0, juce::Colour(0xFF3366CCu));
        grad.addColour(1.0, juce::Colour(0xFFEEEEEEu));
        g.setGradientFill(grad);
        juce::Path r;
        r.addRectangle(x, y, w, h);
        // The rectangle is filled as a path, which sends it through the toolkit's path filling
        // instead of its quicker rectangle call.
        g.fillPath(r);
        g.setColour(juce::Colour(0xFF202020u));
        g.drawRect(juce::Rectangle<float>(x, y, w, h), 1.0f);
    }
}

extern "C" KIV_EXPORT void kiv_graphics_test_plain_boxframes(void *graphics, const kiv_rect *boxes, int n,
                                                              const double *pins, int npins)
{
    auto &g = *static_cast<juce::Graphics *>(graphics);
    for (int i = 0; i < n; i++) {
        const kiv_rect &b = boxes[i];
        const float x = float(b.x), y = float(b.y), w = float(b.width), h = float(b.height);
        g.setColour(juce::Colours::white);
        g.fillRect(juce::Rectangle<float>(x, y, w, h));
        juce::Path border;
        // The half-pixel inset keeps a stroke of width 1 inside the box. For x 10 and width 50 the
        // outline runs from 10.5 to 59.5, and its stroke covers 10 to 60.
        border.addRectangle(x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f);
        g.setColour(juce::Colour::fromFloatRGBA(0.3f, 0.3f, 0.3f, 1.0f));
        g.strokePath(border, juce::PathStrokeType(1.0f));
        for (int k = 0; k < npins; k++) {
            // A pin takes three numbers: x and y offsets from the box's corner, then a flag that
            // is not 0 for the lower half disc. pins must hold 3 * npins values, and the same pins
            // are drawn on each box.
            const double *pin = pins + 3 * k;
            const float cx = x + float(pin[0]), cy = y + float(pin[1]);
            const bool lower = pin[2] != 0;
            juce::Path half;
            // toolkit angles run clockwise from 12 o'clock
            half.addCentredArc(cx, cy, 3.5f, 3.5f, 0.0f, lower ? juce::MathConstants<float>::halfPi
                                                               : -juce::MathConstants<float>::halfPi,
                               lower ? juce::MathConstants<float>::halfPi * 3 : juce::MathConstants<float>::halfPi,
                               true);
            // Closing joins the arc's ends with a straight line, the flat side through the pin's
            // centre.
            half.closeSubPath();
            g.setColour(juce::Colour::fromFloatRGBA(0.6f, 0.6f, 0.6f, 1.0f));
            g.fillPath(half);
        }
    }
}

extern "C" KIV_EXPORT void kiv_graphics_test_plain_arcs(void *graphics, const double *arcs, int n, double scale,
                                                        double width)
{
    auto &g = *static_cast<juce::Graphics *>(graphics);
    const juce::AffineTransform t = juce::AffineTransform::scale(float(scale));
    // strokePath applies the transform to the path before outlining it, so the stroke width is not
    // scaled by t and must be multiplied here: width 2 at scale 3 needs a stroke of 6.
    const juce::PathStrokeType type(float(width * scale));
    g.setColour(juce::Colours::black);
    for (int i = 0; i < n; i++) {
        // An arc takes five numbers: centre x, centre y, radius, start angle and end angle.
        const double *a = arcs + 5 * i;
        juce::Path p;
        // The incoming angles start at 3 o'clock and the toolkit's at 12, both clockwise, hence
        // the added quarter turn: 0 becomes half pi.
        p.addCentredArc(float(a[0]), float(a[1]), float(a[2]), float(a[2]), 0.0f,
                        float(a[3] + juce::MathConstants<double>::halfPi),
                        float(a[4] + juce::MathConstants<double>::halfPi), true);
        g.strokePath(p, type, t);
    }
}

extern "C" KIV_EXPORT int kiv_graphics_test_plain_arc_path(const double *arcs, int n, double rotation)
{
    juce::Path p;
    for (int i = 0; i < n; i++) {
        const double *a = arcs + 5 * i;
        // Only the first arc starts a subpath; the later ones are joined to it by lines, giving
        // one continuous path.
        p.addCentredArc(float(a[0]), float(a[1]), float(a[2]), float(a[2]), 0.0f,
                        float(a[3] + juce::MathConstants<double>::halfPi),
                        float(a[4] + juce::MathConstants<double>::halfPi), i == 0);
    }
    // The rotation is about the origin and moves points only, so it does not alter the element
    // count returned.
    p.applyTransform(juce::AffineTransform::rotation(float(rotation)));
    int count = 0;
    for (juce::Path::Iterator it(p); it.next();)
        count++;
    return count;
}

// ---- image files and toolkit glue ----

extern "C" KIV_EXPORT kiv_jsurface *kiv_graphics_test_toolkit_load(const char *fullname)
{
    // The decoded image is wrapped in the format it was loaded in, without the ARGB conversion of
    // kiv_graphics_test_read_png. fullname must be an absolute path, as juce::File expects.
    return fullname ? jgraphics_surface_wrapimage(juce::ImageFileFormat::loadFrom(juce::File(fullname))) : nullptr;
}

extern "C" KIV_EXPORT void *kiv_graphics_test_toolkit_png(kiv_jsurface *s, kiv_atom_long *size)
{
    juce::MemoryOutputStream out;
    // On failure here *size is left as it was, so callers should test the returned pointer first.
    if (!s || !juce::PNGImageFormat().writeImageToStream(s->image, out) || out.getDataSize() == 0)
        return nullptr;
    // The stream's memory goes away on return, so the bytes move to a sysmem block that passes to
    // the caller.
    void *block = sysmem_newptr(kiv_atom_long(out.getDataSize()));
    if (block)
        std::memcpy(block, out.getData(), out.getDataSize());
    // If the block could not be allocated, the size is reported as 0 along with the null result.
    if (size)
        *size = block ? kiv_atom_long(out.getDataSize()) : 0;
    return block;
}

extern "C" KIV_EXPORT int kiv_graphics_test_surface_format(kiv_jsurface *s)
{
    if (!s || !s->image.isValid())
        return -1;
    // The reverse of the mapping in kiv_graphics_test_surface_convert: what is neither ARGB nor
    // RGB counts as A8.
    switch (s->image.getFormat()) {
    case juce::Image::ARGB:
        return KIV_JGRAPHICS_FORMAT_ARGB32;
    case juce::Image::RGB:
        return KIV_JGRAPHICS_FORMAT_RGB24;
    default:
        return KIV_JGRAPHICS_FORMAT_A8;
    }
}

extern "C" KIV_EXPORT void kiv_graphics_test_ideal_popup_size(const char *text, int *width, int *height)
{
    kiv::graphics::KivLookAndFeel look;
    int w = 0, h = 0;
    // Measured as an ordinary item, not a separator, with 0 for the standard height, so no fixed
    // row height is asked for.
    look.getIdealPopupMenuItemSize(kiv::platform::toolkit_text(text), false, 0, w, h);
    *width = w;
    *height = h;
}

// ---- fills ----

#include "graphics/fills/fill_toolkit.h"

namespace {

// Flattens a toolkit fill into plain numbers that tests can compare. Kind 0 is nothing painted, 1
// a solid colour, 2 a linear and 3 a radial gradient; an image fill also stays at 0.
void describe(const juce::FillType &f, kiv_graphics_test_fill *out)
{
    *out = {};
    if (f.isColour()) {
        // A fully transparent colour counts as painting nothing, though its value is still
        // recorded.
        out->kind = f.colour.isTransparent() ? 0 : 1;
        out->colour = f.colour.getARGB();
        return;
    }
    if (!f.isGradient())
        return;
    const juce::ColourGradient &g = *f.gradient;
    // The end points are given after the fill's transform, which is where the gradient really lies
    // when painted.
    juce::Point<float> a = g.point1.transformedBy(f.transform), b = g.point2.transformedBy(f.transform);
    out->kind = g.isRadial ? 3 : 2;
    out->x1 = a.x;
    out->y1 = a.y;
    out->x2 = b.x;
    out->y2 = b.y;
    // At most eight stops are described, and stops is capped with them: a gradient of ten reports
    // 8.
    out->stops = std::min(g.getNumColours(), 8);
    for (int i = 0; i < out->stops; i++) {
        out->positions[i] = g.getColourPosition(i);
        out->colours[i] = g.getColour(i).getARGB();
    }
}

} // namespace

extern "C" KIV_EXPORT void kiv_graphics_test_pattern_fill(kiv_jpattern *p, kiv_graphics_test_fill *out)
{
    *out = {};
    // The bare gradient is described without any transform, so the points are those the pattern
    // was made with. A null pattern or one of another kind leaves the zeroed result.
    if (auto *gp = dynamic_cast<GradientPattern *>(p))
        describe(juce::FillType(gp->gradient), out);
}

extern "C" KIV_EXPORT void kiv_graphics_test_fill_totoolkit(const kiv_jfill *f, double x, double y, double w,
                                                            double h, kiv_graphics_test_fill *out)
{
    describe(fill_totoolkit(*f, x, y, w, h), out);
}

extern "C" KIV_EXPORT void kiv_graphics_test_fill_from_dictionary(kiv_dictionary *d, double x, double y, double w,
                                                                  double h, kiv_graphics_test_fill *out)
{
    describe(jgraphics_fill_from_dictionary(d, x, y, w, h), out);
}

extern "C" KIV_EXPORT void kiv_graphics_test_image_apply_fill(kiv_graphics_test_image *img, const kiv_jfill *f,
                                                              kiv_dictionary *d, double x, double y, double w,
                                                              double h)
{
    // A given fill takes precedence; the dictionary is used only when f is null.
    if (f)
        fill_applytographics(f, x, y, w, h, img->graphics.get());
    else
        fill_applytographics_fromdictionary(d, x, y, w, h, img->graphics.get());
    // The whole clip is painted, not just the rectangle, so the end colours also show beyond the
    // gradient's ends.
    img->graphics->fillAll();
}

extern "C" KIV_EXPORT void kiv_graphics_test_plain_gradient_boxes(void *graphics, const kiv_rect *boxes, int n,
                                                                  kiv_uint32 c1, kiv_uint32 c2, double proportion)
{
    auto &g = *static_cast<juce::Graphics *>(graphics);
    for (int i = 0; i < n; i++) {
        const juce::Rectangle<float> r(float(boxes[i].x), float(boxes[i].y), float(boxes[i].width),
                                       float(boxes[i].height));
        // Both ends share the centre's x, so the gradient runs straight down from the top edge to
        // the bottom edge.
        juce::ColourGradient grad(juce::Colour(c1), r.getCentreX(), r.getY(), juce::Colour(c2), r.getCentreX(),
                                  r.getBottom(), false);
        if (proportion != 0.5)
            grad.addColour(proportion, grad.getColourAtPosition(0.5));
        g.setGradientFill(grad);
        g.fillRect(r);
        g.setColour(juce::Colour(0xFF202020u));
        g.drawRect(r, 1.0f);
    }
}

// ---- text and SVG pictures ----

#include "graphics/text/jfont_private.h"
#include "graphics/svg/jsvg_internal.h"

extern "C" KIV_EXPORT int kiv_graphics_test_plain_glyphs(const kiv_jfont *font, const char *text, int mode, double x,
                                                         double baseline, double w, double h, int just, int box_just,
                                                         double bx, double by, kiv_graphics_test_glyph *out, int max)
{
    juce::GlyphArrangement ga;
    const juce::String s = kiv::platform::toolkit_text(text);
    // Mode 0 lays out justified text that may wrap within w. Other modes give a single line cut at
    // w, and mode 2 ends a cut line with an ellipsis.
    if (mode == 0)
        ga.addJustifiedText(font->font, s, float(x), float(baseline), float(w), juce::Justification(just), 0.0f);
    else
        ga.addCurtailedLineOfText(font->font, s, float(x), float(baseline), float(w), mode == 2);
    // An optional second step moves the finished glyphs as a block within the box at (bx, by); 0
    // leaves them where the layout put them.
    if (box_just != 0)
        ga.justifyGlyphs(0, ga.getNumGlyphs(), float(bx), float(by), float(w), float(h),
                         juce::Justification(box_just));
    for (int i = 0; i < ga.getNumGlyphs() && i < max; i++) {
        const juce::PositionedGlyph &g = ga.getGlyph(i);
        out[i] = {kiv_int32(g.getCharacter()), g.getLeft(), g.getBaselineY(), g.getRight() - g.getLeft()};
    }
    // The full number of glyphs, which may be more than the max written, so a caller can tell that
    // its array was too small.
    return ga.getNumGlyphs();
}

extern "C" KIV_EXPORT void kiv_graphics_test_plain_layout(const kiv_jfont *font, const char *text, double x, double y,
                                                          double w, double h, int just)
{
    // One arrangement serves all calls, so it must be emptied before the next text is added, and
    // calls must not overlap.
    static juce::GlyphArrangement ga;
    ga.clear();
    // The toolkit wants a baseline, so the ascent is added to y to put the top of the first line
    // at y.
    ga.addJustifiedText(font->font, kiv::platform::toolkit_text(text), float(x), float(y) + font->font.getAscent(),
                        float(w), juce::Justification(just), 0.0f);
    // The lines are already placed across the width; this second pass also places the block
    // vertically in the height.
    ga.justifyGlyphs(0, ga.getNumGlyphs(), float(x), float(y), float(w), float(h), juce::Justification(just));
}

// Shortens text in place by trying the longest head first and measuring each one afresh. If not
// even the ellipsis alone fits, the text is left as it was.
extern "C" KIV_EXPORT void kiv_graphics_test_ellipsify_descending(const kiv_jfont *font, char *text, int size,
                                                                  double width)
{
    const juce::Font &f = font->font;
    const juce::String s = kiv::platform::toolkit_text(text);
    // Text narrower than the width needs no cut. A width exactly equal to the text's is not caught
    // here and goes on to the loop.
    if (size < 1 || width > double(f.getStringWidthFloat(s)))
        return;
    const juce::String dots = juce::String::charToString(juce::juce_wchar(0x2026));
    const double ellipsis = f.getStringWidthFloat(dots);
    // k counts characters, not bytes. It starts one below the full length, so at least one
    // character is dropped, and at 0 only the ellipsis is left.
    for (int k = s.length() - 1; k >= 0; k--) {
        const juce::String head = s.substring(0, k);
        // Head and ellipsis are measured apart and added: a head of 40 and an ellipsis of 10 just
        // fit a width of 50.
        if (width >= double(f.getStringWidthFloat(head)) + ellipsis) {
            const juce::String r = head + dots;
            // cut at whole characters so that the text and its NUL fit
            size_t used = 0;
            for (auto p = r.getCharPointer(); !p.isEmpty();) {
                const juce::juce_wchar c = p.getAndAdvance();
                const size_t n = juce::CharPointer_UTF8::getBytesRequiredFor(c);
                // The 1 keeps room for the NUL. With size 6 and "abc" plus the ellipsis, three
                // bytes are used and the ellipsis needs three more: 3 + 3 + 1 is over 6, so only
                // "abc" is written.
                if (used + n + 1 > size_t(size))
                    break;
                juce::CharPointer_UTF8(text + used).write(c);
                used += n;
            }
            text[used] = '\0';
            return;
        }
    }
}

extern "C" KIV_EXPORT void kiv_graphics_test_plain_svg_draw(kiv_graphics_test_image *img, const kiv_jsvg *svg,
                                                            double x, double y, double w, double h, double opacity)
{
    if (svg && svg->drawable)
        svg->drawable->drawWithin(*img->graphics, {float(x), float(y), float(w), float(h)},
                                  juce::RectanglePlacement::centred, float(opacity));
}

extern "C" KIV_EXPORT void kiv_graphics_test_svg_copy(const kiv_jsvg *svg)
{
    // The copy is destroyed at once, so the call amounts to the cost of copying the drawable and
    // freeing it again.
    if (svg && svg->drawable)
        svg->drawable->createCopy().reset();
}

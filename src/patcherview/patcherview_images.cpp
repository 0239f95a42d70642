// The patcher view's images: a canvas rectangle at a scale, one box at four
// times its size, and the PNG export at a resolution. Every image is refused
// before rendering when a side would pass the surfaces' size cap; the
// view's zoom, scroll position and selection are restored on every path.
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/context/jgraphics_shared.h"
#include "graphics/context/jsurface_shared.h"
#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace kiv::patcherview {

namespace {

// What an image changes of the view, put back when it goes.
class KeptViewState {
public:
    KeptViewState(PatcherComponent *c, bool selection) : c_(c)
    {
        // All state is read before anything changes. The selection is cleared only after it has
        // been copied into atom arrays, which this object then owns.
        zoom_ = c->getZoom();
        position_ = c->viewport->getViewPosition();
        if (selection) {
            c->getSelectedBoxesAsAtoms(&boxes_, &boxAtoms_);
            selectedcomponentset_getatoms(&c->selectedCords, 0, 0, &cords_, &cordAtoms_);
            kept_ = true;
            c->selectBoxes(0, nullptr);
            c->selectLines(0, nullptr);
        }
    }
    ~KeptViewState()
    {
        // The zoom goes back before the scroll position: a viewport limits its position to the
        // size of its content, which depends on the zoom, so the other order could leave the view
        // scrolled elsewhere. This also runs when a caller gives up halfway.
        c_->setZoom(zoom_);
        c_->viewport->setViewPosition(position_);
        if (kept_) {
            c_->selectBoxes(boxes_, boxAtoms_);
            c_->selectLines(cords_, cordAtoms_);
        }
        sysmem_freeptr(boxAtoms_);
        sysmem_freeptr(cordAtoms_);
    }

private:
    // Borrowed, so the component has to outlive this object.
    PatcherComponent *c_;
    double zoom_;
    juce::Point<int> position_;
    // Tells a selection that was saved while empty from one that was never touched. Without it,
    // restoring after render_rect() would select nothing and lose the user's selection.
    bool kept_ = false;
    kiv_atom_long boxes_ = 0, cords_ = 0;
    kiv_atom *boxAtoms_ = nullptr, *cordAtoms_ = nullptr;
};

// The pixel size of w x h at the scale, or false (posted) when a side is
// not positive or passes the cap.
bool image_size(double w, double h, double scale, int *pw, int *ph)
{
    // The finite test is needed besides the comparisons, since a NaN is neither above nor below
    // zero and would pass them. These cases fail silently; passing the cap posts an error.
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(scale) || w <= 0 || h <= 0 || scale <= 0)
        return false;
    // The sizes stay doubles until the cap has been checked, because converting a huge value to
    // int is undefined. A width of 100.4 at scale 2 gives 201 pixels, and one of 0.2 at scale 1
    // rounds to 0 and is raised to 1.
    const double sw = std::round(w * scale), sh = std::round(h * scale);
    const double cap = jgraphics_image_surface_get_size_cap();
    if (sw > cap || sh > cap) {
        error("patcherview: an image of %.0f x %.0f pixels is larger than %.0f a side", sw, sh, cap);
        return false;
    }
    *pw = std::max(1, int(sw));
    *ph = std::max(1, int(sh));
    return true;
}

kiv_jsurface *wrap(const juce::Image &image, int w, int h)
{
    // The snapshot is copied into a new surface of exactly w x h, which the caller owns and must
    // destroy.
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!s || !s->image.isValid())
        return s;
    juce::Graphics g(s->image);
    g.drawImageAt(image, 0, 0);
    return s;
}

bool finite_rect(const kiv_rect *r)
{
    return r && std::isfinite(r->x) && std::isfinite(r->y) && std::isfinite(r->width) && std::isfinite(r->height);
}

} // namespace

// The canvas rectangle at the scale, or none.
kiv_jsurface *render_rect(t_patcherview *v, const kiv_rect *r, double scale)
{
    PatcherComponent *c = v->component;
    int w = 0, h = 0;
    // The checks come before the view is touched, so a refused rectangle causes no change of zoom.
    if (!c || !finite_rect(r) || !image_size(r->width, r->height, scale, &w, &h))
        return nullptr;
    KeptViewState kept(c, false);
    if (c->setZoom(scale) != 0)
        return nullptr;
    // The corner is converted after the zoom is set, so that it is a position at the image's
    // scale. It then moves from the canvas to the content component, whose coordinates the
    // snapshot uses.
    const juce::Point<int> k = c->patcherToCanvas(r->x, r->y);
    const juce::Point<int> at = c->content->getLocalPoint(c->canvasComponent.get(), k);
    // The snapshot's own factor is 1 because the zoom has already scaled the content. The area is
    // clipped to the content's bounds, so the image can be smaller than w x h; the surface made by
    // wrap() still has the full size.
    const juce::Image image = c->content->createComponentSnapshot({at.x, at.y, w, h}, true, 1.0f);
    return wrap(image, w, h);
}

namespace {

void *m_getimage(t_patcherview *v, kiv_rect *r)
{
    return render_rect(v, r, 1.0);
}

void *m_getzoomedimage(t_patcherview *v, kiv_rect *r, double *scale)
{
    return scale ? render_rect(v, r, *scale) : nullptr;
}

// The box alone at four times its size, from its margin at (28, 28).
void *m_getboximage(t_patcherview *v, void *box, kiv_rect *r)
{
    PatcherComponent *c = v->component;
    int w = 0, h = 0;
    // Just the size of the rectangle matters here: 100 x 20 gives an image of 400 x 80, whatever
    // its x and y.
    if (!c || !finite_rect(r) || !image_size(r->width, r->height, 4.0, &w, &h))
        return nullptr;
    KeptViewState kept(c, !v->ismappingenabled);
    if (c->setZoom(4.0) != 0)
        return nullptr;
    BoxComponent *bc = c->getBoxComponent(box);
    if (!bc)
        return nullptr;
    // Not clipped to the box's component, so the image has the requested size even where the area
    // runs past it.
    const juce::Image image = bc->createComponentSnapshot({28, 28, w, h}, false, 1.0f);
    return wrap(image, w, h);
}

// The rectangle that covers the boxes in this view.
bool boxes_rect(t_patcherview *v, kiv_atom_long n, const kiv_atom *boxes, kiv_rect *out)
{
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (kiv_atom_long i = 0; i < n; i++) {
        void *b = atom_getobj(boxes + i);
        kiv_rect r{};
        // Null entries, dead boxes and boxes without a rectangle in this view are skipped. If no
        // box is left, the result is false and the rectangle is all zeros.
        if (!b || object_isnogood(b) || jbox_get_rect_for_view(b, v, &r) != 0)
            continue;
        if (!any) {
            x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
            any = true;
        } else {
            x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
            x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
        }
    }
    *out = {x0, y0, x1 - x0, y1 - y0};
    return any;
}

kiv_atom_long export_dpi(kiv_atom_long dpi)
{
    // A request below 1 falls back to the preference, and a preference below 1 to 96, the
    // resolution at which one patcher unit is one pixel.
    if (dpi >= 1)
        return dpi;
    const kiv_atom_long pref = preferences_getlong(gensym("export_dpi"));
    return pref >= 1 ? pref : 96;
}

} // namespace

} // namespace kiv::patcherview

using namespace kiv::patcherview;

extern "C" KIV_EXPORT kiv_jsurface *patcherview_makeexportimage(void *view, kiv_atom_long dpi, kiv_atom_long count,
                                                               kiv_atom *boxes, kiv_rect *rect, int, int)
{
    t_patcherview *v = view_cast(view);
    if (!v || !rect)
        return nullptr;
    dpi = export_dpi(dpi);
    kiv_rect r = *rect;
    // Written as a negated comparison so that a NaN size also counts as missing. A rectangle with
    // a positive size is used as given, and the boxes are ignored.
    if (!(r.width > 0) || !(r.height > 0)) {
        kiv_atom_long n = count;
        kiv_atom *av = boxes;
        bool own = false;
        // Without a list, the view's selected boxes are used. Their atoms are allocated for this
        // call and freed below, whereas a list passed in stays the caller's.
        if (!boxes || count <= 0) {
            n = 0;
            av = nullptr;
            if (v->component)
                v->component->getSelectedBoxesAsAtoms(&n, &av);
            own = true;
        }
        if (!boxes_rect(v, n, av, &r))
            r = {0, 0, 0, 0};
        if (own)
            sysmem_freeptr(av);
    }
    // At 192 dpi the scale is 2, so a rectangle 200 wide becomes 400 pixels. If no box gave a
    // rectangle, the zero size makes render_rect() return null.
    return render_rect(v, &r, double(dpi) / 96.0);
}

extern "C" KIV_EXPORT kiv_atom_long patcherview_exportimage(void *view, const char *filename, kiv_atom_long dpi,
                                                            kiv_rect *rect)
{
    t_patcherview *v = view_cast(view);
    if (!v)
        return 0;
    // Settled here because the PNG writer needs the same value; a result of at least 1 passes
    // through the second export_dpi() call unchanged.
    dpi = export_dpi(dpi);
    if (object_attr_getlong(v->patcher, gensym("count")) == 0) {
        post("export image: nothing to do since patcher is empty");
        return 0;
    }
    // the name: at most 511 characters; without one the save dialog asks,
    // proposing the patcher's name in its folder
    const std::string name = filename ? std::string(filename).substr(0, 511) : std::string();
    char file[4096] = "";
    short path = 0;
    if (name.empty()) {
        kiv_symbol *pn = jpatcher_get_name(v->patcher);
        std::string base = pn && pn->name[0] ? pn->name : "Untitled";
        // The last extension is dropped, so "a.b.c" proposes "a.b.png". A dot in first place is no
        // extension: ".abc" becomes ".abc.png".
        if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
            base.resize(dot);
        // The five characters held back are for ".png" and the terminating zero.
        std::snprintf(file, KIV_FILENAME_MAX, "%s.png", base.substr(0, KIV_FILENAME_MAX - 5).c_str());
        kiv_patcher *pp = patcher_cast(v->patcher);
        path = pp ? pp->path : 0;
        kiv_uint32 type = KIV_FOURCC('P', 'N', 'G', ' ');
        const kiv_uint32 types[1] = {type};
        if (saveasdialog_extended(file, &path, &type, types, 1) != 0 || !file[0])
            return 0; // cancelled: nothing written
    } else if (path_frompathname(name.c_str(), &path, file) != 0 || !file[0]) {
        return 0;
    }
    // Without a rectangle, the zero one makes the image function fall back to the selected boxes;
    // with nothing selected there is no image and the answer is 0.
    kiv_rect zero{0, 0, 0, 0};
    kiv_jsurface *s = patcherview_makeexportimage(view, dpi, 0, nullptr, rect ? rect : &zero, 1, 0);
    if (!s)
        return 0;
    const kiv_err e = jgraphics_image_surface_writepng(s, file, path, kiv_int32(dpi));
    // Destroyed whether or not the write succeeded; the error kept in e decides the answer.
    jgraphics_surface_destroy(s);
    return e == 0 ? 1 : 0;
}

namespace kiv::patcherview {

void add_image_methods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_getimage), "getimage", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getzoomedimage), "getzoomedimage", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getboximage), "getboximage", KIV_A_CANT, 0);
}

} // namespace kiv::patcherview

// The export benchmark's peer: the plain toolkit filling and framing the
// rectangles and writing each text in them, into an image of w x h written
// with the PNG writer at the resolution; 0 when written.
extern "C" KIV_EXPORT int kiv_patcherview_test_plain_export(const kiv_rect *rects, const char *const *texts, int n,
                                                            int w, int h, const char *file, short path, int dpi)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!s || !s->image.isValid())
        return -1;
    {
        // The block ends the drawing context before the surface is written to the file. Both rects
        // and texts must hold n entries.
        juce::Graphics g(s->image);
        g.fillAll(juce::Colours::white);
        g.setFont(juce::Font("DejaVu Sans", 12.0f, juce::Font::plain));
        for (int i = 0; i < n; i++) {
            const juce::Rectangle<float> r(float(rects[i].x), float(rects[i].y), float(rects[i].width),
                                           float(rects[i].height));
            g.setColour(juce::Colours::lightgrey);
            g.fillRect(r);
            g.setColour(juce::Colours::black);
            g.drawRect(r, 1.0f);
            g.drawText(texts[i], r.reduced(4.0f, 2.0f), juce::Justification::centredLeft, true);
        }
    }
    const kiv_err e = jgraphics_image_surface_writepng(s, file, path, dpi);
    jgraphics_surface_destroy(s);
    return int(e);
}

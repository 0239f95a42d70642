// Cached layers of boxes: the "boxlayer" class, the per-view layer table and
// the exported layer calls, which reach a view's table through messages.
#include "boxes/box_layers.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_private.h"
#include "graphics/context/jgraphics_shared.h"

#include <cmath>

using namespace kiv::boxes;

namespace {

// Keeps drawings of a box as image surfaces, so that a repaint can copy pixels. A painter calls
// jbox_start_layer, draws and calls jbox_end_layer if it got a context, and calls jbox_paint_layer
// in either case. These calls get the layer by sending the view a message; BoxLayerTable owns the
// layer objects and makes them on first request. Invalidation only sets a mark, so the old pixels
// stay until the next start.
kiv_class *g_layerclass = nullptr;

struct LayerSyms {
    kiv_symbol *getboxlayer, *invalidateboxlayer, *invalidateallboxlayers, *removeboxlayer,
        *getdevicescalefactor, *nextview;
};

const LayerSyms &lsym()
{
    static const LayerSyms s{gensym("getboxlayer"), gensym("invalidateboxlayer"), gensym("invalidateallboxlayers"),
                             gensym("removeboxlayer"), gensym("getdevicescalefactor"), gensym("nextview")};
    return s;
}

void *boxlayer_new(kiv_symbol *name)
{
    auto *l = static_cast<BoxLayer *>(object_alloc(g_layerclass));
    if (!l)
        return nullptr;
    l->name = name;
    l->invalid = 1;
    return l;
}

// The context goes before the surface it draws on; one is still open here if the layer is freed
// between start and end.
void boxlayer_free(BoxLayer *l)
{
    if (l->context)
        jgraphics_destroy(l->context);
    if (l->surface)
        jgraphics_surface_destroy(l->surface);
    l->context = nullptr;
    l->surface = nullptr;
}

void *boxlayer_invalidate(BoxLayer *l)
{
    l->invalid = 1;
    return nullptr;
}

BoxLayer *view_layer(void *box, void *view, kiv_symbol *name)
{
    if (!box || !view || !name || object_isnogood(view) || !zgetfn(view, lsym().getboxlayer))
        return nullptr;
    return static_cast<BoxLayer *>(object_method(view, lsym().getboxlayer, box, name));
}

// The view's pixels per screen unit: 1 unless the view says otherwise
// (its private "getdevicescalefactor" fills a double).
double device_scale(void *view)
{
    if (!zgetfn(view, lsym().getdevicescalefactor))
        return 1.0;
    // The start value holds if the method writes nothing. Zero, negative and non-finite answers
    // also become 1, because the scale multiplies the surface size.
    double scale = 1.0;
    object_method(view, lsym().getdevicescalefactor, &scale);
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

double view_zoom(void *view)
{
    const double z = patcherview_get_zoomfactor(view);
    return std::isfinite(z) && z > 0.0 ? z : 1.0;
}

// A null view means each view of the box's patcher in turn; the result is then that of the last
// view asked, or KIV_ERR_GENERIC when there is none.
kiv_err ask_views(void *box, void *view, kiv_symbol *sel, kiv_symbol *name, bool all_without_name)
{
    auto ask = [&](void *v) -> kiv_err {
        if (!v || object_isnogood(v))
            return KIV_ERR_GENERIC;
        // Invalidation passes true, so a null name there means all layers of the box; removal
        // sends the null name on as it is.
        if (all_without_name && !name)
            return kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(v, lsym().invalidateallboxlayers, box)));
        return kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(v, sel, box, name)));
    };
    if (view)
        return ask(view);
    kiv_err r = KIV_ERR_GENERIC;
    void *p = jbox_get_patcher(box);
    for (void *v = p ? jpatcher_get_firstview(p) : nullptr; v; v = object_attr_getobj(v, lsym().nextview))
        r = ask(v);
    return r;
}

} // namespace

namespace kiv::boxes {

// The table owns its layers, so pointers from getLayer or findLayer must not be used after this or
// after removeLayer.
BoxLayerTable::~BoxLayerTable()
{
    for (auto &[name, layer] : layers_)
        freeobject(layer);
}

BoxLayer *BoxLayerTable::getLayer(kiv_symbol *name)
{
    if (!name)
        return nullptr;
    if (BoxLayer *l = findLayer(name))
        return l;
    if (!g_layerclass)
        boxlayer_classinit();
    // A layer that could not be made is not stored, so the next request tries again.
    auto *l = static_cast<BoxLayer *>(object_new(bsym().nobox, gensym("boxlayer"), name));
    if (l)
        layers_[name] = l;
    return l;
}

BoxLayer *BoxLayerTable::findLayer(kiv_symbol *name) const
{
    auto it = layers_.find(name);
    return it == layers_.end() ? nullptr : it->second;
}

kiv_err BoxLayerTable::invalidateLayer(kiv_symbol *name)
{
    BoxLayer *l = findLayer(name);
    if (!l)
        return KIV_ERR_GENERIC;
    l->invalid = 1;
    return 0;
}

void BoxLayerTable::invalidateAllLayers()
{
    for (auto &[name, layer] : layers_)
        layer->invalid = 1;
}

kiv_err BoxLayerTable::removeLayer(kiv_symbol *name)
{
    auto it = layers_.find(name);
    if (it != layers_.end()) {
        freeobject(it->second);
        layers_.erase(it);
    }
    return 0;
}

} // namespace kiv::boxes

// Null means there is nothing to draw: either the cached surface still fits or no surface could be
// made. The two differ in jbox_paint_layer, which fails without a surface.
extern "C" KIV_EXPORT kiv_jgraphics *jbox_start_layer(void *box, void *view, kiv_symbol *name, double width,
                                                      double height)
{
    BoxLayer *l = view_layer(box, view, name);
    if (!l)
        return nullptr;
    const double scale = device_scale(view);
    if (width == 0.0 || height == 0.0) {
        kiv_rect r{};
        jbox_get_rect_for_view(box, view, &r);
        if (width == 0.0)
            width = r.width;
        if (height == 0.0)
            height = r.height;
    }
    const double zoom = view_zoom(view);
    const double ez = std::min(zoom, kLayerMaxZoom);
    // Stored even when the surface is kept: from zoom 4 to 5 the pixel size stays the same, but
    // jbox_paint_layer must now scale.
    l->zoom = zoom;
    l->effzoom = ez;
    // the sizes come from the document: test them as doubles (a NaN fails
    // every comparison) against the surfaces' own cap before any conversion
    const double cap = double(jgraphics_image_surface_get_size_cap());
    const double pw = std::trunc(ez * width * scale), ph = std::trunc(ez * height * scale);
    const bool drawable = pw >= 1.0 && ph >= 1.0 && pw <= cap && ph <= cap;
    // Zoom, device scale and size are compared through the pixel size alone: 100 units at zoom 1
    // and 1.5 give 100 and 150 pixels, so the surface is made anew.
    if (drawable && !l->invalid && l->surface && jgraphics_image_surface_get_width(l->surface) == int(pw) &&
        jgraphics_image_surface_get_height(l->surface) == int(ph))
        return nullptr;
    if (l->context) {
        jgraphics_destroy(l->context);
        l->context = nullptr;
    }
    if (l->surface) {
        jgraphics_surface_destroy(l->surface);
        l->surface = nullptr;
    }
    // The old surface is already gone, so an undrawable size makes jbox_paint_layer fail instead
    // of showing outdated pixels.
    if (!drawable)
        return nullptr;
    l->surface = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, int(pw), int(ph));
    if (!l->surface)
        return nullptr;
    l->width = width;
    l->height = height;
    // Cleared before the caller draws, so an invalidation between start and end still counts at
    // the next start.
    l->invalid = 0;
    l->context = jgraphics_create_zoomed(l->surface, scale * ez);
    return l->context;
}

extern "C" KIV_EXPORT kiv_err jbox_end_layer(void *box, void *view, kiv_symbol *name)
{
    BoxLayer *l = view_layer(box, view, name);
    if (!l || !l->context)
        return KIV_ERR_GENERIC;
    jgraphics_destroy(l->context);
    l->context = nullptr;
    return 0;
}

extern "C" KIV_EXPORT kiv_err jbox_paint_layer(void *box, void *view, kiv_symbol *name, double x, double y)
{
    BoxLayer *l = view_layer(box, view, name);
    kiv_jgraphics *g = l ? patcherview_get_jgraphics(view) : nullptr;
    if (!l || !l->surface || !g)
        return KIV_ERR_GENERIC;
    const double scale = device_scale(view);
    // The surface has the view's own resolution only if the zoom was not capped and the device
    // scale is 1.
    if (l->effzoom == l->zoom && scale == 1.0) {
        jgraphics_translate(g, x, y);
        jgraphics_image_surface_draw_fast(g, l->surface);
        jgraphics_translate(g, -x, -y);
    } else {
        // The source rectangle is in surface pixels, the target in patcher units: at zoom 6 and
        // scale 1, k is 4 and a width of 114 is read from 456 pixels.
        const double k = scale * l->effzoom;
        jgraphics_image_surface_draw(g, l->surface, kiv_rect{0, 0, l->width * k, l->height * k},
                                     kiv_rect{x, y, l->width, l->height});
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err jbox_invalidate_layer(void *box, void *view, kiv_symbol *name)
{
    if (!box)
        return KIV_ERR_GENERIC;
    return ask_views(box, view, lsym().invalidateboxlayer, name, true);
}

extern "C" KIV_EXPORT kiv_err jbox_remove_layer(void *box, void *view, kiv_symbol *name)
{
    if (!box)
        return KIV_ERR_GENERIC;
    return ask_views(box, view, lsym().removeboxlayer, name, false);
}

// May be called again. The pointer is set only after registration succeeds, so a failed call frees
// the class and can be repeated.
kiv_err boxlayer_classinit()
{
    if (g_layerclass)
        return 0;
    kiv_class *c = class_new("boxlayer", kmeth(boxlayer_new), kmeth(boxlayer_free), sizeof(BoxLayer), nullptr,
                             KIV_A_SYM, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(boxlayer_invalidate), "invalidate", 0);
    if (kiv_err e = class_register(bsym().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_layerclass = c;
    return 0;
}

// A view that holds the layer tables of the boxes it paints, as a box
// component does for its view: it answers the layer messages, its zoom, lock
// and presentation, its device scale and its current drawing context, and
// counts the layer messages it gets; its visible canvas is its image.
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_layers.h"
#include "kernel/objects/class_private.h"
#include "patcher/patcher_shared.h"

#include <cstddef>
#include <map>
#include <memory>

namespace graphicstest {

// Stands in for a box's view as a kernel object, so code under test reaches it by message and
// attribute name rather than by type. A layer message goes to the table kept for the box it names,
// and the table does the work. LayerCanvas builds an image, a context over it and a view, fills in
// the view's fields and then links the view into the patcher's list. Its destructor unlinks the
// view before freeing it, so the canvas must go before its patcher does.
struct LayerView {
    kiv_object ob;
    void *patcher;
    void *nextview;
    double zoomfactor;
    char presentation;
    char locked;
    double devicescale;
    kiv_rect visible; // the visible canvas rectangle
    kiv_jgraphics *g;
    long invalidations;
    std::map<void *, std::unique_ptr<kiv::boxes::BoxLayerTable>> *tables;

    // Creates the table on first use, so getting or invalidating a layer of an unknown box leaves
    // an empty table behind.
    kiv::boxes::BoxLayerTable &table(void *box)
    {
        auto &t = (*tables)[box];
        if (!t)
            t = std::make_unique<kiv::boxes::BoxLayerTable>();
        return *t;
    }
    // Only looks up and creates nothing, so a test can ask whether a layer exists without changing
    // the answer.
    kiv::boxes::BoxLayer *find(void *box, const char *name)
    {
        auto it = tables->find(box);
        return it == tables->end() ? nullptr : it->second->findLayer(gensym(name));
    }
};

inline void *layerview_graphics(LayerView *v)
{
    return v->g;
}
inline void *layerview_get(LayerView *v, void *box, kiv_symbol *name)
{
    return v->table(box).getLayer(name);
}
inline void *layerview_invalidate(LayerView *v, void *box, kiv_symbol *name)
{
    v->invalidations++;
    // The integer result travels back in the pointer-sized return value of a message; the cast
    // keeps a negative code intact.
    return reinterpret_cast<void *>(kiv_ptr_int(v->table(box).invalidateLayer(name)));
}
inline void *layerview_invalidateall(LayerView *v, void *box)
{
    v->invalidations++;
    v->table(box).invalidateAllLayers();
    return nullptr;
}
inline void *layerview_remove(LayerView *v, void *box, kiv_symbol *name)
{
    // Looks the box up directly instead of through table(), so removing from an unknown box
    // answers -1 and adds no table.
    auto it = v->tables->find(box);
    return reinterpret_cast<void *>(kiv_ptr_int(it == v->tables->end() ? -1 : it->second->removeLayer(name)));
}
inline void *layerview_scale(LayerView *v, double *out)
{
    *out = v->devicescale;
    return nullptr;
}
inline void *layerview_visible(LayerView *v, kiv_rect *r)
{
    *r = v->visible;
    return nullptr;
}
inline void layerview_free(LayerView *v)
{
    // The map is held by pointer because the object's storage comes from object_alloc, which runs
    // no C++ constructor or destructor for the fields.
    delete v->tables;
}

inline kiv_class *layerview_class()
{
    // The lambda runs on the first call only, so the class is built and registered once however
    // many canvases are made.
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_layerview", nullptr, kmeth(layerview_free), sizeof(LayerView), nullptr, 0);
        // The type name must agree with the field at the offset: float64 for a double, char for a
        // char.
        auto off = [&](const char *n, const char *type, std::size_t o) {
            class_addattr(k, attr_offset_new(n, gensym(type), 0, nullptr, nullptr, kiv_uint32(o)));
        };
        off("patcher", "object", offsetof(LayerView, patcher));
        off("nextview", "object", offsetof(LayerView, nextview));
        off("zoomfactor", "float64", offsetof(LayerView, zoomfactor));
        off("presentation", "char", offsetof(LayerView, presentation));
        off("locked", "char", offsetof(LayerView, locked));
        class_addmethod(k, kmeth(layerview_graphics), "getjgraphics", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(layerview_get), "getboxlayer", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(layerview_invalidate), "invalidateboxlayer", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(layerview_invalidateall), "invalidateallboxlayers", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(layerview_remove), "removeboxlayer", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(layerview_scale), "getdevicescalefactor", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(layerview_visible), "getvisiblecanvasrect", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A view of patcher p (after its other views) over a w x h image.
struct LayerCanvas {
    kiv_jsurface *surface;
    LayerView *view;
    LayerCanvas(void *p, int w, int h, double zoom = 1.0)
        : surface(jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)),
          view(static_cast<LayerView *>(object_alloc(layerview_class())))
    {
        view->patcher = p;
        view->zoomfactor = zoom;
        view->devicescale = 1.0;
        view->visible = {0, 0, double(w), double(h)};
        view->g = jgraphics_create(surface);
        view->tables = new std::map<void *, std::unique_ptr<kiv::boxes::BoxLayerTable>>;
        // The fields are set by now, so a view found through the patcher is complete. A null p
        // gives a view that stands alone.
        if (p) {
            kiv_linklist *views = jpatcher_viewlist(p);
            // On an empty list the index is -1 and no last view is linked. Otherwise the last view
            // gets its nextview set; the cast needs it to be a LayerView too.
            if (void *last = linklist_getindex(views, linklist_getsize(views) - 1))
                static_cast<LayerView *>(last)->nextview = view;
            linklist_append(views, view);
        }
    }
    ~LayerCanvas()
    {
        if (view->patcher) {
            kiv_linklist *views = jpatcher_viewlist(view->patcher);
            // Takes the view out of the list without freeing it; freeobject below does that.
            linklist_chuckobject(views, view);
        }
        // The context goes before the surface it draws on.
        jgraphics_destroy(view->g);
        freeobject(view);
        jgraphics_surface_destroy(surface);
    }
    // A copy would free the same view, context and surface twice.
    LayerCanvas(const LayerCanvas &) = delete;
    LayerCanvas &operator=(const LayerCanvas &) = delete;
};

} // namespace graphicstest

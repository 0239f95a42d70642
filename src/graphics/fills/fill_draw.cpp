// Painting with fill attributes: an object's fill as a context's source (its
// colours optionally modified), a rectangle filled with it, and the fill's
// colour at a position along its gradient.
#include "graphics/context/jgraphics_private.h"
#include "graphics/fills/fill_internal.h"

#include <kiv/kiv_symbol.h>


extern "C" KIV_EXPORT kiv_jpattern *jgraphics_attr_setfill(void *x, kiv_jgraphics *g, kiv_symbol *attrname,
                                                           const kiv_rect *area)
{
    kiv_jfill f{};
    object_attr_getfillspec(x, attrname, &f);
    return jgraphics_set_source_fill(g, &f, area);
}

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_attr_setfill_transformed(void *x, kiv_jgraphics *g,
                                                                       kiv_symbol *attrname, const kiv_rect *area,
                                                                       kiv_dictionary *modifiers)
{
    kiv_jfill f{};
    object_attr_getfillspec(x, attrname, &f);
    fill_modify(&f, modifiers);
    return jgraphics_set_source_fill(g, &f, area);
}

// A gradient fills the rectangle alone: a path the caller has pending survives.
extern "C" KIV_EXPORT void jgraphics_fillrect_with(kiv_jgraphics *g, const kiv_jfill *f, const kiv_rect *area)
{
    if (!g || !f || !area)
        return;
    kiv_jmatrix saved;
    jgraphics_get_matrix(g, &saved);
    jgraphics_translate(g, area->x, area->y);
    const kiv_rect local{0, 0, area->width, area->height};
    if (kiv_jpattern *p = jgraphics_set_source_fill(g, f, &local)) {
        kiv::graphics::fill_rectangle(g, 0, 0, local.width, local.height);
        jgraphics_pattern_destroy(p);
    } else {
        jgraphics_rectangle_fill_fast(g, 0, 0, local.width, local.height);
    }
    jgraphics_set_matrix(g, &saved);
}

extern "C" KIV_EXPORT void jgraphics_attr_fillrect(void *x, kiv_jgraphics *g, kiv_symbol *attrname,
                                                   const kiv_rect *area)
{
    if (!g || !area)
        return;
    kiv_jfill f{};
    object_attr_getfillspec(x, attrname, &f);
    jgraphics_fillrect_with(g, &f, area);
}

extern "C" KIV_EXPORT kiv_err object_attr_getfillcolor_atposition(void *x, const char *attrname, double position,
                                                                  kiv_jrgba *color)
{
    if (!color)
        return KIV_ERR_INVALID_PTR;
    kiv_jfill f{};
    kiv_err e = object_attr_getfillspec(x, gensym(attrname ? attrname : ""), &f);
    if (f.gradient)
        fill_colorat(&f, position, color);
    else
        *color = f.color;
    return e;
}

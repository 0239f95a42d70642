// The stroke record's point list and current values, the points added to
// it, and the parameters both stroke classes take.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstring>

#include "stroke.h"

namespace {

// Header and values share one block, with the doubles reached through stroke_row_values, so a
// single sysmem_freeptr releases a row. The block is cleared, so values start at zero.
t_stroke_row *row_new(kiv_int32 capacity)
{
    auto *r = static_cast<t_stroke_row *>(
        sysmem_newptrclear(kiv_atom_long(sizeof(t_stroke_row)) + kiv_atom_long(capacity) * kiv_atom_long(sizeof(double))));
    if (r)
        r->count = r->capacity = capacity;
    return r;
}

t_stroke_row *row_copy(const t_stroke_row *from)
{
    // The copy is independent of its source: later changes to the current values leave points
    // already in the list alone.
    t_stroke_row *r = row_new(from->capacity);
    if (r)
        std::memcpy(stroke_row_values(r), stroke_row_values(from), size_t(from->capacity) * sizeof(double));
    return r;
}

t_stroke_points *points_new(kiv_int32 nfields, const kiv_int32 *orders)
{
    auto *p = static_cast<t_stroke_points *>(sysmem_newptrclear(sizeof(t_stroke_points)));
    if (!p)
        return nullptr;
    p->nfields = nfields;
    p->orders = static_cast<kiv_int32 *>(sysmem_newptr(kiv_atom_long(nfields) * kiv_atom_long(sizeof(kiv_int32))));
    p->rows = linklist_new();
    // Either allocation may have failed alone, so both are checked together and whatever was made
    // is released before returning null.
    if (!p->orders || !p->rows) {
        if (p->rows)
            linklist_chuck(p->rows);
        sysmem_freeptr(p->orders);
        sysmem_freeptr(p);
        return nullptr;
    }
    // The rows come from sysmem in row_new, and this flag must match that, since points_free
    // leaves freeing them to the list.
    linklist_flags(p->rows, KIV_LL_SYSMEM);
    std::copy(orders, orders + nfields, p->orders);
    return p;
}

void points_free(t_stroke_points *p)
{
    linklist_clear(p->rows); // each row, by the list's flags
    linklist_chuck(p->rows);
    sysmem_freeptr(p->orders);
    sysmem_freeptr(p);
}

struct ParamSymbols {
    kiv_symbol *segments, *slices, *order;
};

const ParamSymbols &param_syms()
{
    // The symbols are looked up on the first call and kept; names are then compared by pointer.
    static const ParamSymbols s = {gensym("segments"), gensym("slices"), gensym("order")};
    return s;
}

kiv_int32 saturate(kiv_atom_long v)
{
    // Where the atom's integer is 64 bits wide, 4294967297 would become 1 in a plain cast; here it
    // becomes 2147483647.
    return kiv_int32(std::clamp<kiv_atom_long>(v, INT32_MIN, INT32_MAX));
}

} // namespace

bool stroke_setup(t_stroke *x, kiv_uint32 flags, kiv_int32 nfields, const double *initial, const kiv_int32 *orders)
{
    x->flags = flags;
    x->npoints = 0;
    x->segments = 20;
    x->points = points_new(nfields, orders);
    x->current = row_new(nfields);
    // Both pointers are stored before this test, so after a failure stroke_release can still find
    // and free the one that was made.
    if (!x->points || !x->current)
        return false;
    std::copy(initial, initial + nfields, stroke_row_values(x->current));
    return true;
}

void stroke_release(t_stroke *x)
{
    // The pointers are cleared after freeing, and a set-up that never got its point list passes
    // through here too.
    if (x->points) {
        points_free(x->points);
        x->points = nullptr;
    }
    sysmem_freeptr(x->current);
    x->current = nullptr;
}

void stroke_addpoint(t_stroke *x, kiv_atom_long ac, const kiv_atom *av, int ncoords)
{
    double *v = stroke_row_values(x->current);
    // Coordinates are rounded to float precision before being stored as doubles, unlike the values
    // of stroke_setvalues. Those beyond ac keep what the current row holds.
    for (kiv_atom_long k = 0; k < ncoords && k < ac; k++)
        v[k] = double(float(atom_getfloat(av + k)));
    t_stroke_row *r = row_copy(x->current);
    if (!r)
        return;
    // The list owns the row only after a successful append; until then it must be freed here.
    // npoints counts appended rows only.
    if (linklist_append(x->points->rows, r) < 0) {
        sysmem_freeptr(r);
        return;
    }
    x->npoints++;
}

void stroke_vary(t_stroke *x, kiv_int32 first, kiv_int32 count)
{
    // Before the first point a new value simply becomes the one every row will start from, so the
    // field can stay constant. Once a point exists, the rows may differ and the field has to be
    // sampled.
    if (x->npoints < 1)
        return;
    kiv_int32 *orders = x->points->orders;
    for (kiv_int32 f = first; f < first + count; f++)
        orders[f] = orders[0];
}

kiv_atom_long stroke_setvalues(t_stroke *x, kiv_int32 first, kiv_int32 count, kiv_atom_long ac,
                               const kiv_atom *av)
{
    // Answers how many values were stored: with count 4, three atoms give 3 and six give 4.
    // Callers use a result of 0 to leave the field's order alone.
    const kiv_atom_long n = std::min<kiv_atom_long>(std::max<kiv_atom_long>(ac, 0), count);
    double *v = stroke_row_values(x->current);
    for (kiv_atom_long k = 0; k < n; k++)
        v[first + k] = atom_getfloat(av + k);
    return n;
}

bool stroke_param_common(t_stroke *x, kiv_symbol *name, kiv_atom_long ac, const kiv_atom *av)
{
    const ParamSymbols &s = param_syms();
    if (name == s.segments || name == s.slices) {
        if (ac > 0)
            x->segments = saturate(atom_getlong(av));
        // Zero, negative values and a missing value on a bad setting all end at 1 or more, so each
        // span has at least one step.
        x->segments = std::max(x->segments, 1);
        return true;
    }
    if (name == s.order) {
        kiv_int32 *orders = x->points->orders;
        // The degree must fit the scratch arrays sized by kStrokeMaxOrder, so it is held between 1
        // and that; "order 0" gives 1. Without a value the present degree of field 0 is kept.
        const kiv_atom_long p =
            std::clamp<kiv_atom_long>(ac > 0 ? atom_getlong(av) : orders[0], 1, kStrokeMaxOrder);
        // Constant fields keep their order and stay constant. A field made to vary later copies
        // field 0 and so picks up this degree as well.
        for (kiv_int32 f = 0; f < x->points->nfields; f++)
            if (orders[f] > 0)
                orders[f] = kiv_int32(p);
        return true;
    }
    // False hands the name back to the calling class, which then tries its own parameters.
    return false;
}

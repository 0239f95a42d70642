// What the two stroke classes share: the stroke record, its point list of
// value rows, the evaluated stroke of B-spline samples, and the GL colour
// call of their drawing.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <cstdint>

#include "sketch_gl.h"

// Stroke flags.
enum : kiv_uint32 {
    STROKE_CLOSED = 1,
    STROKE_OUTLINE = 2,
    STROKE_OUTCOLOR = 4, // an outline colour was given
};

// Most samples one field of an evaluated stroke may have: more are refused
// before anything is allocated for them.
constexpr std::int64_t kStrokeMaxSamples = std::int64_t(1) << 24;
constexpr kiv_int32 kStrokeMaxOrder = 64;

// One point's values: count, capacity, then capacity doubles.
struct t_stroke_row {
    kiv_int32 count;
    kiv_int32 capacity;
};

inline double *stroke_row_values(t_stroke_row *r)
{
    return reinterpret_cast<double *>(r + 1);
}

inline const double *stroke_row_values(const t_stroke_row *r)
{
    return reinterpret_cast<const double *>(r + 1);
}

// The points: one order per field (0 or less: a constant field) and one
// value row per point, in the order received.
struct t_stroke_points {
    kiv_int32 flags; // STROKE_CLOSED
    kiv_int32 nfields;
    kiv_int32 *orders;
    kiv_linklist *rows; // rows are memory blocks, freed with the list
};

// The record of both stroke classes, after the object header.
struct t_stroke {
    kiv_object ob;
    kiv_uint32 flags;
    kiv_int32 npoints;
    kiv_int32 segments; // samples per span minus one, at least 1
    t_stroke_points *points;
    t_stroke_row *current; // the values the next point takes
};

// One field of an evaluated stroke: a single value for a constant field, the
// samples for a varying one.
struct t_stroke_field {
    double *values;
    kiv_int32 count;
    kiv_int32 order;
    double first; // the value in the first point
};

// The evaluated stroke, one memory block: the fields, then their values.
struct t_stroke_eval {
    kiv_int32 nfields;
    kiv_int32 nsamples; // samples of every varying field
    t_stroke_field *fields;
};

// Field f at sample i: its sample when it varies, otherwise its one value
// (also the first point's value while a varying field has no samples).
inline double stroke_at(const t_stroke_eval *e, kiv_int32 f, std::int64_t i)
{
    const t_stroke_field &fd = e->fields[f];
    if (fd.order > 0 && i < fd.count)
        return fd.values[i];
    return fd.first;
}

inline bool stroke_varies(const t_stroke_eval *e, kiv_int32 f)
{
    return e->fields[f].order > 0;
}

// ---- stroke_points.cpp ----

// Fills a new record: the flags, segments 20, a point list of nfields fields
// with the orders given, and the current values. False when memory fails
// (what was made stays in the record for stroke_release).
bool stroke_setup(t_stroke *x, kiv_uint32 flags, kiv_int32 nfields, const double *initial, const kiv_int32 *orders);
// Gives back the point list and the current values; safe to run again.
void stroke_release(t_stroke *x);
// "strokepoint": the first ncoords arguments replace the coordinates (in
// single precision), then a copy of the current values joins the list.
void stroke_addpoint(t_stroke *x, kiv_atom_long ac, const kiv_atom *av, int ncoords);
// Fields first .. first + count - 1 take the order of field 0 once points
// exist.
void stroke_vary(t_stroke *x, kiv_int32 first, kiv_int32 count);
// Up to count of the values into fields first ..; how many were given.
kiv_atom_long stroke_setvalues(t_stroke *x, kiv_int32 first, kiv_int32 count, kiv_atom_long ac,
                               const kiv_atom *av);
// "segments", "slices" and "order", shared by both classes: true when the
// name was one of them.
bool stroke_param_common(t_stroke *x, kiv_symbol *name, kiv_atom_long ac, const kiv_atom *av);

// ---- stroke_eval.cpp ----

// Samples per varying field of a list of n points at segments m, in 64 bits:
// (n - 1) spans of m + 1 samples, n spans for a closed list.
std::int64_t stroke_sample_count(kiv_int32 npoints, kiv_int32 flags, kiv_int32 segments);
// Evaluates the point list: null when it has no points, when the sample
// count is above kStrokeMaxSamples, or when memory fails (nothing is kept).
t_stroke_eval *stroke_evaluate(const t_stroke_points *points, kiv_int32 segments);
void stroke_eval_free(t_stroke_eval *e);

// The GL colour call, through the drawing commands' seam.
static inline void stroke_gl_color4f(double r, double g, double b, double a)
{
    SKETCH_GL_NOTE("glColor4f", double(float(r)), double(float(g)), double(float(b)), double(float(a)));
    glColor4f(GLfloat(r), GLfloat(g), GLfloat(b), GLfloat(a));
}

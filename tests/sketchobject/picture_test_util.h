// What the picture and view tests share: plain GL quads drawn in a sketch's
// target, the bytes of a pixel of the surface "getsurface" answers, and the
// three floats of a query's answer.
#pragma once

#include "object_test_util.h"

#include <GL/gl.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_jgraphics.h>

namespace objtest {

// The object's target made current, and a quad from (x0, y0) to (x1, y1) at
// depth z drawn in the colour given.
inline void draw_quad(t_sketch *x, float x0, float y0, float x1, float y1, const float *rgba, float z = 0)
{
    object_method_typed(x, sym("setcontext"), 0, nullptr, nullptr);
    glColor4fv(rgba);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glEnd();
}

inline kiv_jsurface *getsurface(t_sketch *x)
{
    return static_cast<kiv_jsurface *>(object_method(x, sym("getsurface")));
}

inline std::vector<kiv_atom_long> surface_size(kiv_jsurface *s)
{
    return {jgraphics_image_surface_get_width(s), jgraphics_image_surface_get_height(s)};
}

// The bytes of the pixel at (px, py) in memory order (blue, green, red, alpha).
inline std::vector<int> surface_bytes(kiv_jsurface *s, kiv_int32 px, kiv_int32 py)
{
    kiv_int32 stride = 0, ps = 0;
    const unsigned char *d = jgraphics_image_surface_lockpixels_readonly(
        s, 0, 0, jgraphics_image_surface_get_width(s), jgraphics_image_surface_get_height(s), &stride, &ps);
    std::vector<int> out;
    if (d) {
        const unsigned char *p = d + size_t(py) * size_t(stride) + size_t(px) * 4;
        out = {p[0], p[1], p[2], p[3]};
        jgraphics_image_surface_unlockpixels_readonly(s, d);
    }
    return out;
}

inline const std::vector<int> kRed = {0, 0, 254, 255}, kWhite = {254, 254, 254, 255};
inline const float kRedColour[4] = {1, 0, 0, 1};

struct Answer {
    kiv_err err = 0;
    std::vector<double> v;
};

// A query with float arguments; the atom array answered is freed here.
inline Answer ask(t_sketch *x, const char *query, std::vector<double> args = {})
{
    std::vector<kiv_atom> av(args.size());
    for (size_t i = 0; i < args.size(); i++)
        atom_setfloat(&av[i], args[i]);
    kiv_atom rv;
    atom_setlong(&rv, -1);
    Answer a;
    a.err = object_method_typed(x, sym(query), kiv_atom_long(av.size()), av.empty() ? nullptr : av.data(), &rv);
    if (atom_gettype(&rv) == KIV_A_FLOAT) {
        a.v = {atom_getfloat(&rv)};
    } else if (atom_gettype(&rv) == KIV_A_OBJ) {
        auto *arr = static_cast<kiv_atomarray *>(atom_getobj(&rv));
        kiv_atom_long ac = 0;
        kiv_atom *list = nullptr;
        atomarray_getatoms(arr, &ac, &list);
        for (kiv_atom_long i = 0; i < ac; i++)
            a.v.push_back(atom_getfloat(list + i));
        object_free(arr);
    }
    return a;
}

} // namespace objtest

// The view set-ups (default2d, default3d, ortho3d) and the coordinate
// queries between world and screen through the GL matrices and viewport.
#include <GL/gl.h>
#include <GL/glu.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <cmath>

#include "matrixstate.h"
#include "sketch.h"
#include "sketch_target.h"

namespace {

// Picks the variant that set_up builds. flat and ortho share one orthographic projection and
// differ in depth test and lighting; perspective has the depth test and lighting of ortho but its
// own projection.
enum class View { flat, perspective, ortho };

// Width over height of the target as built: its sides are at least 1, so
// the ratio is finite whatever the size attribute holds.
double target_aspect(const t_sketch *x)
{
    // These starting sides give a ratio of 1 when there is no target matrix to ask.
    kiv_atom_long v[2] = {1, 1};
    if (x->target && x->target->matrix)
        trq_attr_getlong_array(x->target->matrix, gensym("dim"), 2, v);
    if (v[0] < 1 || v[1] < 1)
        return 1.0;
    return double(v[0]) / double(v[1]);
}

// Makes the sketch's target current, resets the fixed GL state, loads projection and camera, then
// clears. The target must come first, since every GL call after it acts on whatever context is
// current.
void set_up(t_sketch *x, View view)
{
    sketch_setcontext(x, nullptr, 0, nullptr);
    // Stored before the target test, so the chosen mode is kept even when there is nothing to draw
    // into.
    x->defaultmode = view == View::flat ? 0 : view == View::perspective ? 1 : 2;
    if (!x->target)
        return; // nothing of ours is current to set up
    const float aspect = float(target_aspect(x));

    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    sketch_glerror_report(x, "sketch poly_mode");

    // With full-scene antialiasing on, drawing happens at twice the size, so points and lines are
    // doubled to keep their apparent width.
    const float width = sketch_fsaa_active(x) ? 2.0f : 1.0f;
    glPointSize(width);
    glLineWidth(width);
    sketch_glerror_report(x, "pointsize/linewidth");

    if (view == View::flat)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    sketch_glerror_report(x, "depthtest");

    glDisable(GL_FOG);
    sketch_glerror_report(x, "fog");

    glEnable(GL_TEXTURE_2D);
    // The environment mode stays in force for later texturing, while the wrap and filter settings
    // go to the texture bound at this moment. Texturing itself is left off.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDisable(GL_TEXTURE_2D);
    sketch_glerror_report(x, "texture");

    glColor4fv(x->color);
    glShadeModel(GL_SMOOTH);
    if (view == View::flat) {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
    } else {
        // The fourth component 0 makes this a directional light, shining from +z rather than from
        // a place.
        const GLfloat position[4] = {0, 0, 1, 0};
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glEnable(GL_NORMALIZE);
        // Under lighting, GL takes the surface colour from the material and not from glColor
        // unless colour material is enabled, so the sketch's colour is set in both ways.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    }
    sketch_glerror_report(x, "lighting/shading");

    // Both matrices are composed in the sketch's matrix state and handed over by
    // sketch_loadmatrices. The coordinate queries read GL's own matrices, so they see a change
    // only after that load.
    trq_gl_matrixstate *ms = x->mstate;
    trq_gl_matrixstate_matrixmode(ms, gensym("projection"));
    trq_gl_matrixstate_loadidentity(ms);
    // For a target of 640 by 320 the aspect is 2, and the orthographic volume spans x from -2 to 2
    // and y from -1 to 1. The perspective view shows nearly the same area at z = 0, because the
    // eye is 2 away and 2 * tan(26.5 degrees) is about 0.997.
    if (view == View::perspective)
        trq_gl_matrixstate_perspective(ms, 53.0f, aspect, 0.1f, 100.0f);
    else
        trq_gl_matrixstate_ortho(ms, -aspect, aspect, -1.0f, 1.0f, -1.0f, 100.0f);
    const float eye[3] = {0, 0, 2}, centre[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    trq_gl_matrixstate_matrixmode(ms, gensym("modelview"));
    trq_gl_matrixstate_loadidentity(ms);
    trq_gl_matrixstate_lookat(ms, eye, centre, up);
    sketch_loadmatrices(ms);
    sketch_glerror_report(x, "camera/view/lookat");

    // A set-up also erases: earlier drawing in the target is replaced by opaque white and the
    // depth buffer is reset. Later drawing blends by its source alpha.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// A snapshot of the transform in the types GLU takes. read() must run while the sketch's target is
// current, or it picks up another context's matrices.
struct Gl {
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble modelview[16] = {}, projection[16] = {};
    void read()
    {
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
    }
};

// Makes the object's target current for a query and puts the one found
// back afterwards.
struct Borrow {
    // Filled by the initialiser before the constructor body switches targets; the other way round,
    // the sketch's own target would be recorded. The destructor restores it on every return path,
    // and copying is barred because a copy would restore a second time.
    sketch_target *was;
    explicit Borrow(t_sketch *x) : was(sketch_target_getcurrent()) { sketch_setcontext(x, nullptr, 0, nullptr); }
    ~Borrow() { sketch_target_makecurrent(was); }
    Borrow(const Borrow &) = delete;
    Borrow &operator=(const Borrow &) = delete;
};

void zero(float *v)
{
    v[0] = v[1] = v[2] = 0;
}

// Three floats as an atom array in the result atom, when there is one.
void answer(kiv_atom *rv, const float *v)
{
    if (!rv)
        return;
    kiv_atom a[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(&a[i], v[i]);
    atom_setobj(rv, atomarray_new(3, a));
}

} // namespace

void sketch_default2d(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    set_up(x, View::flat);
}

void sketch_default3d(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    set_up(x, View::perspective);
}

void sketch_ortho3d(t_sketch *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    set_up(x, View::ortho);
}

// Returns 0, or -1 with screen zeroed when there is no target or GLU fails, so screen is written
// in every case. The result is in sketch pixels with y down, and its third value is the window
// depth that sketch_unproject takes back.
kiv_int32 sketch_project(t_sketch *x, const float *world, float *screen)
{
    if (!x->target) {
        zero(screen);
        return -1;
    }
    Borrow borrow(x);
    Gl gl;
    gl.read();
    GLdouble wx = 0, wy = 0, wz = 0;
    if (gluProject(world[0], world[1], world[2], gl.modelview, gl.projection, gl.viewport, &wx, &wy, &wz) !=
        GL_TRUE) {
        zero(screen);
        return -1;
    }
    // GL counts rows from the bottom. In a viewport 240 high, a window y of 200 becomes a screen y
    // of 40.
    const double h = gl.viewport[3];
    // The viewport holds two pixels per sketch pixel here, so both values are halved. x is cut to
    // a whole number after halving (101 gives 50), y before it, so y can end on a half.
    if (sketch_fsaa_active(x)) {
        screen[0] = float(std::trunc((wx + 0.5) * 0.5));
        screen[1] = float(std::trunc(h - wy + 0.5) * 0.5);
    } else {
        screen[0] = float(wx);
        screen[1] = float(h - wy);
    }
    screen[2] = float(wz);
    return 0;
}

// The way back from sketch_project, with the same failure results. sketch_text depends on the
// pair: it projects the pen, moves it on screen by the text width, and unprojects it.
kiv_int32 sketch_unproject(t_sketch *x, const float *screen, float *world)
{
    if (!x->target) {
        zero(world);
        return -1;
    }
    Borrow borrow(x);
    Gl gl;
    gl.read();
    const float h = float(gl.viewport[3]);
    float wx = screen[0], wy = h - screen[1];
    // Scaling comes before the flip: in a viewport 480 high, a screen y of 50 is window y 480 -
    // 100 = 380.
    if (sketch_fsaa_active(x)) {
        wx = 2 * screen[0];
        wy = h - 2 * screen[1];
    }
    GLdouble ox = 0, oy = 0, oz = 0;
    if (gluUnProject(wx, wy, screen[2], gl.modelview, gl.projection, gl.viewport, &ox, &oy, &oz) != GL_TRUE) {
        zero(world);
        return -1;
    }
    world[0] = float(ox);
    world[1] = float(oy);
    world[2] = float(oz);
    return 0;
}

kiv_err sketch_worldtoscreen(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    float world[3] = {0, 0, 0}, screen[3];
    for (int i = 0; i < 3; i++)
        atom_arg_getfloat(&world[i], i, ac, av);
    // The answer is sent even when the projection fails; it is then three zeros, and the return
    // value is -1.
    const kiv_int32 r = sketch_project(x, world, screen);
    answer(rv, screen);
    return r;
}

kiv_err sketch_screentoworld(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // The projected world origin supplies the values for arguments not given. With only x and y,
    // the point is therefore taken at the depth of the world origin.
    const float origin[3] = {0, 0, 0};
    float screen[3], world[3];
    sketch_project(x, origin, screen); // (0, 0, 0) when it fails
    for (int i = 0; i < 3; i++)
        atom_arg_getfloat(&screen[i], i, ac, av);
    const kiv_int32 r = sketch_unproject(x, screen, world);
    answer(rv, world);
    return r;
}

kiv_err sketch_depthatpixel(t_sketch *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    Borrow borrow(x);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    float px = 0, py = 0;
    atom_arg_getfloat(&px, 0, ac, av);
    atom_arg_getfloat(&py, 1, ac, av);
    if (sketch_fsaa_active(x)) {
        px *= 2;
        py *= 2;
    }
    // Also the answer when there is no target or the position is out of range.
    GLfloat depth = 0;
    if (!x->target) {
        if (rv)
            atom_setfloat(rv, depth);
        return 0;
    }
    // Kept in double so the range test can run before the casts, since casting an oversized value
    // to GLint is undefined. A NaN fails the comparisons and is skipped as well.
    const double column = px, row = double(viewport[3]) - py;
    // a position outside what GL can address reads nothing
    if (column > -2147483648.0 && column < 2147483647.0 && row > -2147483648.0 && row < 2147483647.0)
        glReadPixels(GLint(column), GLint(row), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    if (rv)
        atom_setfloat(rv, depth);
    return 0;
}

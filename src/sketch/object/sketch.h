// The "sketch" object: its record and the functions of its method table,
// one group per source file.
#pragma once

#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

struct kiv_class;
struct kiv_jgraphics;
struct kiv_jsurface;
struct sketch_target;
struct trq_gl_matrixstate;

struct t_sketch {
    kiv_object ob;
    void *obex;          // directly after the header
    sketch_target *target; // the drawing target (owned); null while none is made
    void *patcherview;   // the first view given by "patcherview" (not owned)
    kiv_int32 ownsroot;  // the target is the shared root target
    kiv_int32 size[2];   // width, height in pixels
    kiv_int32 defaultmode;
    kiv_int32 depthbuffer;
    kiv_int32 fsaa;
    kiv_int32 nofsaa;
    kiv_int32 quality;
    float color[4];      // r, g, b, a
    float pen[3];
    float orient[3];     // degrees about x, y, z
    kiv_int32 slices[2];
    kiv_int32 shapeprim; // a GL primitive
    char inbegin;        // a glbegin is open
    kiv_symbol *fontname;
    float fontsize;
    kiv_symbol *halign, *valign;
    kiv_int32 boundtex_id; // the GL name bound by glbindtexture, 0 when none
    kiv_symbol *boundtex_name;
    void *stroke;               // owned
    kiv_jgraphics *measure;     // owned: measures text
    kiv_jsurface *surface;      // owned: the picture handed out
    void *texture;              // owned: the object's own texture
    trq_gl_matrixstate *mstate; // owned
};

// FSAA is active while "fsaa" is on and "nofsaa" has not turned it off.
inline bool sketch_fsaa_active(const t_sketch *x)
{
    return x->fsaa && !x->nofsaa;
}

// sketch_class.cpp: the class, creation, release, attributes and the
// accepted no-ops.
kiv_class *sketch_class();
void sketch_nofsaa(t_sketch *x, kiv_atom_long flag);
void sketch_patcherview(t_sketch *x, void *view);
void sketch_restorecontext(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
kiv_err sketch_getsetpixel(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
// Registers "sketch" in "nobox": 0, or an error code with nothing registered.
kiv_err sketch_class_init();

// The release routine: gives back everything the object owns; safe to run
// again.
void sketch_free(t_sketch *x);

// sketch_target.cpp: drawing targets and context switching.
// Builds the object's target from scratch.
void sketch_makecontext(t_sketch *x);
// Applies a changed size or flag to the existing target.
void sketch_updatecontext(t_sketch *x);
void sketch_leavecontext(t_sketch *x);
void sketch_setcontext(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// sketch_picture.cpp: the picture read back, and the GL error report.
void *sketch_getsurface(t_sketch *x);
void sketch_swap(t_sketch *x);
// The target matrix (a matrix wrapper) with the picture just read into it,
// or null without a target.
void *sketch_readback(t_sketch *x);
// Alpha, red, green, blue cells made premultiplied blue, green, red, alpha
// pixels in place: each colour times alpha, shifted down by 8.
void sketch_premultiply(unsigned char *pixels, kiv_int32 width, kiv_int32 height, kiv_int32 rowstride);
// Posts the one GL error queued, if any, after the prefix made of label.
void sketch_glerror_report(void *ref, const char *label);

// sketch_view.cpp: view set-ups and coordinate queries.
// A world point in screen coordinates with its window depth: 0, or -1 with
// (0, 0, 0).
kiv_int32 sketch_project(t_sketch *x, const float *world, float *screen);
// The world point at a screen position and depth: 0, or -1 with (0, 0, 0).
kiv_int32 sketch_unproject(t_sketch *x, const float *screen, float *world);
void sketch_default2d(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_default3d(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_ortho3d(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
kiv_err sketch_worldtoscreen(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
kiv_err sketch_screentoworld(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
kiv_err sketch_depthatpixel(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);

// sketch_draw.cpp: the drawing prologue, the pen and the primitives.
// The prologue every drawing command runs first: the object's target made
// current (through setcontext) and a user's open glbegin block ended. False
// when the object has no target, and then nothing is drawn.
bool sketch_drawing_prologue(t_sketch *x);
void sketch_move(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_moveto(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_point(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_line(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_lineto(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_linesegment(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_quad(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_framequad(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_tri(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_frametri(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// sketch_shapes.cpp: the shape state and the flat shapes.
void sketch_shapeorient(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_shapeslice(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_shapeprim(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// "circle" and "framecircle"; told apart by s.
void sketch_circle(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// "ellipse" and "frameellipse"; told apart by s.
void sketch_ellipse(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_plane(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_roundedplane(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// sketch_solids.cpp: the solid shapes.
void sketch_sphere(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_cylinder(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_torus(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_cube(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// sketch_text.cpp: text.
void sketch_text(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_textalign(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
kiv_err sketch_gettextinfo(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);
void sketch_font(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_fontsize(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// sketch_stroke.cpp: strokes.
void sketch_beginstroke(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_endstroke(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// "strokepoint" and "strokeparam"; told apart by s.
void sketch_strokepoint(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// sketch_pixels.cpp: pixel copies.
void sketch_copypixels(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// sketch_glstate.cpp: the gl and glu commands, and what the pixel copy
// shares with them.
// Sends a texture the message with the texture unit 0 as its one argument.
void sketch_texture_send(void *texture, const char *message);
// The object's private texture, made on first use (then bound and unbound
// once); null without a target or when it cannot be made.
void *sketch_private_texture(t_sketch *x);
// The blend factor of the numbers 0 to 10; GL_ZERO for any other.
unsigned sketch_blendfactor_fromnumber(kiv_atom_long n);
void sketch_glbegin(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glbindtexture(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glblendfunc(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glclear(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glclearcolor(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glcleardepth(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glclipplane(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glcolor(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glcolormask(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glcolormaterial(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glcullface(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gldepthmask(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gldepthrange(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gldisable(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gledgeflag(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glenable(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glend(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glfinish(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glflush(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glfog(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glfrustum(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glhint(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gllightmodel(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gllight(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gllinestipple(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gllinewidth(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glloadidentity(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glloadmatrix(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gllogicop(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glmaterial(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glmatrixmode(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glmultmatrix(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glnormal(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glortho(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glpointsize(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glpolygonmode(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glpolygonoffset(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glpopattrib(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glpopmatrix(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glpushattrib(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glpushmatrix(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glrect(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glrotate(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glscale(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glscissor(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glshademodel(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gltexcoord(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gltexenv(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gltexgen(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gltexparameter(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gltranslate(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glvertex(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glviewport(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_glulookat(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gluortho2d(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void sketch_gluperspective(t_sketch *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// stroke_line.cpp and stroke_basic2d.cpp: the stroke classes, registered
// in "nobox": 0, or an error code with nothing registered.
kiv_err sketch_stroke_line_init();
kiv_err sketch_stroke_basic2d_init();

// The "sketch" class: creation, release, attributes, the accepted no-ops and
// the class set-up with the whole method table.
#include <GL/gl.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "matrixstate.h"
#include "sketch.h"
#include "sketch_symbols.h"
#include "sketch_target.h"

#include <algorithm>
#include <cstddef>

namespace {

// Null until sketch_class_init has registered the class. It serves both as the class sketch_new
// allocates from and as the mark that set-up is done.
kiv_class *g_class = nullptr;

// The cast drops the parameter list, so the compiler cannot check a table entry: the type code
// registered beside a function has to fit its real parameters.
template <typename F> kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

// These limits apply to the creation arguments only; size_set stores what it is given.
constexpr kiv_int32 kMinSide = 8, kMaxSide = 2048;

// Takes width, height and the root flag, all optional. Every state field gets its value here
// before sketch_makecontext runs; a failed allocation gives null.
void *sketch_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_sketch *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    const float black[4] = {0, 0, 0, 1};
    std::copy(black, black + 4, x->color);
    std::fill(x->pen, x->pen + 3, 0.0f);
    std::fill(x->orient, x->orient + 3, 0.0f);
    x->slices[0] = x->slices[1] = 40;
    x->shapeprim = GL_QUAD_STRIP;
    x->inbegin = 0;
    x->patcherview = nullptr;
    x->ownsroot = 0;
    // 32 stands for a side that is not given. Both sides are clamped further down, so the
    // arguments 4 and 5000 give a size of 8 by 2048.
    kiv_atom_long w = 32, h = 32;
    atom_arg_getlong(&w, 0, ac, av);
    atom_arg_getlong(&h, 1, ac, av);
    // Clamping before the narrowing keeps a large value nonzero: where kiv_atom_long has 64 bits,
    // 4294967296 cut to 32 bits would read as 0, but clamped it becomes INT32_MAX.
    if (ac > 2)
        x->ownsroot = kiv_int32(std::clamp<kiv_atom_long>(atom_getlong(av + 2), INT32_MIN, INT32_MAX));
    x->size[0] = kiv_int32(std::clamp<kiv_atom_long>(w, kMinSide, kMaxSide));
    x->size[1] = kiv_int32(std::clamp<kiv_atom_long>(h, kMinSide, kMaxSide));
    x->depthbuffer = 1;
    x->fsaa = 1;
    x->nofsaa = 0;
    x->quality = 0;
    x->defaultmode = 0;
    x->fontname = gensym("Arial");
    x->fontsize = 9.0f;
    x->halign = gensym("left");
    x->valign = gensym("bottom");
    // Null in an owned field means there is nothing to release, which is what sketch_free tests,
    // so each of them needs a defined value from the start.
    x->target = nullptr;
    x->texture = nullptr;
    x->stroke = nullptr;
    x->measure = nullptr;
    x->surface = nullptr;
    x->mstate = nullptr;
    x->boundtex_id = 0;
    x->boundtex_name = gensym("");
    // Comes last because the target is built from the size and flags set above. The outcome is not
    // reported here: the object is returned even if its target is still null.
    sketch_makecontext(x);
    return x;
}

} // namespace

// The release routine: leaves every owned reference null, so it can run again.
void sketch_free(t_sketch *x)
{
    if (x->stroke) {
        object_free(x->stroke);
        x->stroke = nullptr;
    }
    if (x->measure) {
        jgraphics_destroy(x->measure);
        x->measure = nullptr;
    }
    if (x->surface) {
        jgraphics_surface_destroy(x->surface);
        x->surface = nullptr;
    }
    // GL names belong to a context, so the object's own target is made current before the texture
    // work below.
    sketch_setcontext(x, nullptr, 0, nullptr);
    // The bound texture belongs to someone else and is looked up again by name instead of through
    // a kept pointer; if it is no longer registered, the unbind is skipped.
    if (x->boundtex_id != 0 && x->boundtex_name)
        if (void *tex = object_findregistered(gensym("torrel"), x->boundtex_name)) {
            kiv_atom unit;
            atom_setlong(&unit, 0);
            object_method_typed(tex, gensym("unbind"), 1, &unit, nullptr);
        }
    // Forgetting the binding keeps a second run from sending "unbind" again.
    x->boundtex_id = 0;
    x->boundtex_name = gensym("");
    if (x->texture) {
        // Disposing of the texture needs the target, so this has to stay ahead of
        // sketch_target_free.
        sketch_target_dispose_texture(x->target, x->texture);
        x->texture = nullptr;
    }
    if (x->mstate) {
        trq_gl_matrixstate_free(x->mstate);
        x->mstate = nullptr;
    }
    // The target is the last owned item to go, since the steps above work in its context or take
    // it as an argument.
    if (x->target) {
        sketch_target_free(x->target);
        x->target = nullptr;
    }
    // Leaves no target current now that this object's own has been released.
    sketch_target_makecurrent(nullptr);
    gensym("###_t_sketch_###")->thing = nullptr;
}

namespace {

// ---- attributes ----

kiv_int32 flag_of(const kiv_atom *a)
{
    // Turns any nonzero number into 1, so that set_flag sees 5 after 1 as no change.
    return atom_getlong(a) != 0 ? 1 : 0;
}

// A single value sets both sides: "size 256" gives 256 by 256. An empty message changes nothing
// and still reports success.
kiv_err size_set(t_sketch *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    // stored as given; the target limits its own sides
    auto side = [](const kiv_atom *a) {
        // Limits the value to the 32-bit range before the cast, so an oversized number ends at the
        // nearest limit instead of wrapping.
        return kiv_int32(std::clamp<kiv_atom_long>(atom_getlong(a), INT32_MIN, INT32_MAX));
    };
    x->size[0] = side(av);
    x->size[1] = side(ac > 1 ? av + 1 : av);
    // Runs even when the size is the same as before, unlike the flag setters, which go through
    // set_flag.
    sketch_updatecontext(x);
    return 0;
}

// Answers the effective state, not the stored flag: with fsaa 1 and nofsaa 1 it gives 0, although
// the field still holds 1.
kiv_err fsaa_get(t_sketch *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    // A caller's array with room for at least one atom is reused. Otherwise a new one is allocated
    // and handed to the caller through av.
    if (*ac < 1 || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        // On failure the caller sees a null array with a count of 0, so the two stay consistent.
        if (!*av) {
            *ac = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    *ac = 1;
    atom_setlong(*av, sketch_fsaa_active(x) ? 1 : 0);
    return 0;
}

// Stores the flag; reconfigures only when it changed.
void set_flag(t_sketch *x, kiv_int32 *field, kiv_int32 v)
{
    // Repeating a value costs nothing, because the target is left alone. The new value must be in
    // the field before sketch_updatecontext is called, as that function receives only the object.
    if (*field == v)
        return;
    *field = v;
    sketch_updatecontext(x);
}

// Writes only the fsaa field. While nofsaa is set, turning this on is remembered but fsaa_get goes
// on answering 0.
kiv_err fsaa_set(t_sketch *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        set_flag(x, &x->fsaa, flag_of(av));
    return 0;
}

kiv_err depthbuffer_set(t_sketch *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        set_flag(x, &x->depthbuffer, flag_of(av));
    return 0;
}

kiv_err quality_set(t_sketch *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        set_flag(x, &x->quality, flag_of(av));
    return 0;
}

// Keeps the whole number instead of reducing it to 0 or 1, so going from 2 to 3 counts as a change
// and updates the target.
kiv_err defaultmode_set(t_sketch *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        set_flag(x, &x->defaultmode, kiv_int32(std::clamp<kiv_atom_long>(atom_getlong(av), INT32_MIN, INT32_MAX)));
    return 0;
}

// The method table in registration order; pairs that share a function tell
// their messages apart by the selector.
struct Method {
    // The selector a message is sent by. Functions shared by two rows, such as sketch_circle and
    // sketch_strokepoint, receive it as s, so the spelling here must match what they test for.
    const char *name;
    kiv_method fn;
    // Says how arguments arrive: KIV_A_GIMME passes selector, count and atoms, KIV_A_GIMMEBACK
    // adds an atom for the answer, and KIV_A_CANT entries have parameter lists of their own.
    int code;
};

// sketch_class_init walks this table from top to bottom, so a new message needs only a row here
// and its function.
const Method kMethods[] = {
    {"getsurface", meth(sketch_getsurface), KIV_A_CANT},
    {"nofsaa", meth(sketch_nofsaa), KIV_A_CANT},
    {"swap", meth(sketch_swap), KIV_A_CANT},
    {"patcherview", meth(sketch_patcherview), KIV_A_CANT},
    {"leavecontext", meth(sketch_leavecontext), KIV_A_CANT},
    {"default2d", meth(sketch_default2d), KIV_A_GIMME},
    {"default3d", meth(sketch_default3d), KIV_A_GIMME},
    {"ortho3d", meth(sketch_ortho3d), KIV_A_GIMME},
    {"setcontext", meth(sketch_setcontext), KIV_A_GIMME},
    {"restorecontext", meth(sketch_restorecontext), KIV_A_GIMME},
    {"worldtoscreen", meth(sketch_worldtoscreen), KIV_A_GIMMEBACK},
    {"screentoworld", meth(sketch_screentoworld), KIV_A_GIMMEBACK},
    {"depthatpixel", meth(sketch_depthatpixel), KIV_A_GIMMEBACK},
    {"move", meth(sketch_move), KIV_A_GIMME},
    {"moveto", meth(sketch_moveto), KIV_A_GIMME},
    {"point", meth(sketch_point), KIV_A_GIMME},
    {"line", meth(sketch_line), KIV_A_GIMME},
    {"lineto", meth(sketch_lineto), KIV_A_GIMME},
    {"linesegment", meth(sketch_linesegment), KIV_A_GIMME},
    {"quad", meth(sketch_quad), KIV_A_GIMME},
    {"framequad", meth(sketch_framequad), KIV_A_GIMME},
    {"tri", meth(sketch_tri), KIV_A_GIMME},
    {"frametri", meth(sketch_frametri), KIV_A_GIMME},
    {"shapeorient", meth(sketch_shapeorient), KIV_A_GIMME},
    {"shapeslice", meth(sketch_shapeslice), KIV_A_GIMME},
    {"shapeprim", meth(sketch_shapeprim), KIV_A_GIMME},
    {"circle", meth(sketch_circle), KIV_A_GIMME},
    {"framecircle", meth(sketch_circle), KIV_A_GIMME},
    {"ellipse", meth(sketch_ellipse), KIV_A_GIMME},
    {"frameellipse", meth(sketch_ellipse), KIV_A_GIMME},
    {"sphere", meth(sketch_sphere), KIV_A_GIMME},
    {"cylinder", meth(sketch_cylinder), KIV_A_GIMME},
    {"torus", meth(sketch_torus), KIV_A_GIMME},
    {"cube", meth(sketch_cube), KIV_A_GIMME},
    {"plane", meth(sketch_plane), KIV_A_GIMME},
    {"roundedplane", meth(sketch_roundedplane), KIV_A_GIMME},
    {"text", meth(sketch_text), KIV_A_GIMME},
    {"textalign", meth(sketch_textalign), KIV_A_GIMME},
    {"gettextinfo", meth(sketch_gettextinfo), KIV_A_GIMMEBACK},
    {"font", meth(sketch_font), KIV_A_GIMME},
    {"fontsize", meth(sketch_fontsize), KIV_A_GIMME},
    {"beginstroke", meth(sketch_beginstroke), KIV_A_GIMME},
    {"endstroke", meth(sketch_endstroke), KIV_A_GIMME},
    {"strokepoint", meth(sketch_strokepoint), KIV_A_GIMME},
    {"strokeparam", meth(sketch_strokepoint), KIV_A_GIMME},
    {"copypixels", meth(sketch_copypixels), KIV_A_GIMME},
    {"getpixel", meth(sketch_getsetpixel), KIV_A_GIMMEBACK},
    {"setpixel", meth(sketch_getsetpixel), KIV_A_GIMME},
    {"glbegin", meth(sketch_glbegin), KIV_A_GIMME},
    {"glbindtexture", meth(sketch_glbindtexture), KIV_A_GIMME},
    {"glblendfunc", meth(sketch_glblendfunc), KIV_A_GIMME},
    {"glclear", meth(sketch_glclear), KIV_A_GIMME},
    {"glclearcolor", meth(sketch_glclearcolor), KIV_A_GIMME},
    {"glcleardepth", meth(sketch_glcleardepth), KIV_A_GIMME},
    {"glclipplane", meth(sketch_glclipplane), KIV_A_GIMME},
    {"glcolor", meth(sketch_glcolor), KIV_A_GIMME},
    {"glcolormask", meth(sketch_glcolormask), KIV_A_GIMME},
    {"glcolormaterial", meth(sketch_glcolormaterial), KIV_A_GIMME},
    {"glcullface", meth(sketch_glcullface), KIV_A_GIMME},
    {"gldepthmask", meth(sketch_gldepthmask), KIV_A_GIMME},
    {"gldepthrange", meth(sketch_gldepthrange), KIV_A_GIMME},
    {"gldisable", meth(sketch_gldisable), KIV_A_GIMME},
    {"gledgeflag", meth(sketch_gledgeflag), KIV_A_GIMME},
    {"glenable", meth(sketch_glenable), KIV_A_GIMME},
    {"glend", meth(sketch_glend), KIV_A_GIMME},
    {"glfinish", meth(sketch_glfinish), KIV_A_GIMME},
    {"glflush", meth(sketch_glflush), KIV_A_GIMME},
    {"glfog", meth(sketch_glfog), KIV_A_GIMME},
    {"glfrustum", meth(sketch_glfrustum), KIV_A_GIMME},
    {"glhint", meth(sketch_glhint), KIV_A_GIMME},
    {"gllightmodel", meth(sketch_gllightmodel), KIV_A_GIMME},
    {"gllight", meth(sketch_gllight), KIV_A_GIMME},
    {"gllinestipple", meth(sketch_gllinestipple), KIV_A_GIMME},
    {"gllinewidth", meth(sketch_gllinewidth), KIV_A_GIMME},
    {"glloadidentity", meth(sketch_glloadidentity), KIV_A_GIMME},
    {"glloadmatrix", meth(sketch_glloadmatrix), KIV_A_GIMME},
    {"gllogicop", meth(sketch_gllogicop), KIV_A_GIMME},
    {"glmaterial", meth(sketch_glmaterial), KIV_A_GIMME},
    {"glmatrixmode", meth(sketch_glmatrixmode), KIV_A_GIMME},
    {"glmultmatrix", meth(sketch_glmultmatrix), KIV_A_GIMME},
    {"glnormal", meth(sketch_glnormal), KIV_A_GIMME},
    {"glortho", meth(sketch_glortho), KIV_A_GIMME},
    {"glpointsize", meth(sketch_glpointsize), KIV_A_GIMME},
    {"glpolygonmode", meth(sketch_glpolygonmode), KIV_A_GIMME},
    {"glpolygonoffset", meth(sketch_glpolygonoffset), KIV_A_GIMME},
    {"glpopattrib", meth(sketch_glpopattrib), KIV_A_GIMME},
    {"glpopmatrix", meth(sketch_glpopmatrix), KIV_A_GIMME},
    {"glpushattrib", meth(sketch_glpushattrib), KIV_A_GIMME},
    {"glpushmatrix", meth(sketch_glpushmatrix), KIV_A_GIMME},
    {"glrect", meth(sketch_glrect), KIV_A_GIMME},
    {"glrotate", meth(sketch_glrotate), KIV_A_GIMME},
    {"glscale", meth(sketch_glscale), KIV_A_GIMME},
    {"glscissor", meth(sketch_glscissor), KIV_A_GIMME},
    {"glshademodel", meth(sketch_glshademodel), KIV_A_GIMME},
    {"gltexcoord", meth(sketch_gltexcoord), KIV_A_GIMME},
    {"gltexenv", meth(sketch_gltexenv), KIV_A_GIMME},
    {"gltexgen", meth(sketch_gltexgen), KIV_A_GIMME},
    {"gltexparameter", meth(sketch_gltexparameter), KIV_A_GIMME},
    {"gltranslate", meth(sketch_gltranslate), KIV_A_GIMME},
    {"glvertex", meth(sketch_glvertex), KIV_A_GIMME},
    {"glviewport", meth(sketch_glviewport), KIV_A_GIMME},
    {"glulookat", meth(sketch_glulookat), KIV_A_GIMME},
    {"gluortho2d", meth(sketch_gluortho2d), KIV_A_GIMME},
    {"gluperspective", meth(sketch_gluperspective), KIV_A_GIMME},
};

} // namespace

// Gives null until sketch_class_init has succeeded.
kiv_class *sketch_class()
{
    return g_class;
}

// Overrides fsaa without touching its stored value, so sending 0 later brings back whatever fsaa
// was set to.
void sketch_nofsaa(t_sketch *x, kiv_atom_long flag)
{
    set_flag(x, &x->nofsaa, flag != 0 ? 1 : 0);
}

// The first view given rebuilds the target; later ones change nothing.
void sketch_patcherview(t_sketch *x, void *view)
{
    // The test is on the stored pointer, so a null view leaves the slot open and the next call
    // still counts as the first.
    if (x->patcherview)
        return;
    x->patcherview = view;
    // Builds the target anew, where a changed size or flag only goes through sketch_updatecontext.
    sketch_makecontext(x);
}

// Accepted and ignored.
void sketch_restorecontext(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

// "getpixel" and "setpixel": accepted and ignored; "getpixel" answers nothing.
kiv_err sketch_getsetpixel(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    // The answer atom is not written, so a caller must not read a pixel value from it.
    return 0;
}

kiv_err sketch_class_init()
{
    // A repeated call is harmless and reports success without registering a second class.
    if (g_class)
        return 0;
    kiv_class *c = class_new("sketch", meth(sketch_new), meth(sketch_free), sizeof(t_sketch), nullptr, KIV_A_GIMME,
                             0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    // Tells the class where the obex pointer sits in the record; offsetof keeps this right if
    // fields are moved.
    class_obexoffset_set(c, offsetof(t_sketch, obex));

    kiv_symbol *lng = sketch_syms().common->s_long;
    // Each attribute has a setter because a change must reach the target as well as the field.
    // Only "fsaa" has a getter, since its answer is worked out from two fields.
    class_addattr(c, attr_offset_array_new("size", lng, 2, 0, nullptr, meth(size_set), 0, offsetof(t_sketch, size)));
    class_addattr(c, attr_offset_new("fsaa", lng, 0, meth(fsaa_get), meth(fsaa_set), offsetof(t_sketch, fsaa)));
    class_addattr(c, attr_offset_new("depthbuffer", lng, 0, nullptr, meth(depthbuffer_set),
                                     offsetof(t_sketch, depthbuffer)));
    class_addattr(c, attr_offset_new("quality", lng, 0, nullptr, meth(quality_set), offsetof(t_sketch, quality)));
    class_addattr(c, attr_offset_new("defaultmode", lng, 0, nullptr, meth(defaultmode_set),
                                     offsetof(t_sketch, defaultmode)));

    for (const Method &m : kMethods)
        class_addmethod(c, m.fn, m.name, m.code, 0);

    // A class that could not be registered is freed here, and g_class stays null, so a later call
    // can try again from the beginning.
    if (kiv_err e = class_register(sketch_syms().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    // Published only after registration has succeeded, which keeps a half-made class from being
    // used by sketch_new or returned by sketch_class.
    g_class = c;
    return 0;
}

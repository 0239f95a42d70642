// The texture object: its defaults, creation and freeing, the facts the
// framebuffer code reads, its information and erase colour, notifications,
// and the class-init.
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include <cstddef>
#include <cstring>

#include "gl_context.h"
#include "renderbuffer.h"
#include "scenegraph.h"
#include "texture_parts.h"

namespace {

// Sets up the texture class and the life of its objects, and answers what other code asks about a
// texture. The init function registers the class and its methods and must run first, because
// creation answers null while the class pointer is null. Creation fills in the defaults and makes
// the sub-region matrix; freeing detaches from other objects, then releases the GL texture and the
// owned objects. In between, notifications, facts and erase colour work on the same record, with
// symbols compared by pointer.
kiv_class *g_class = nullptr;

// The cast drops the function's signature, so the compiler cannot check it against the argument
// code given when the method is added; the two must be kept in step by hand.
kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

void set3(kiv_int32 *f, kiv_int32 a, kiv_int32 b, kiv_int32 c)
{
    f[0] = a, f[1] = b, f[2] = c;
}

void set4(float *f, float a, float b, float c, float d)
{
    f[0] = a, f[1] = b, f[2] = c, f[3] = d;
}

void defaults(trq_gl_texture *x)
{
    // The empty symbol, not null, stands for "none" in the name fields, and the code that detaches
    // or notifies compares with it.
    kiv_symbol *empty = sym("");
    set3(x->dim, 256, 256, 0);
    x->width = x->height = 256;
    x->depth = 0;
    x->adapt = x->rectangle = x->flip = x->autoscale = x->autoclear = 1;
    x->data_pending = 1;
    // 0 is GL's own name for no texture, so -1 marks that none was generated yet.
    x->texture_name = -1;
    x->gltarget = GL_TEXTURE_2D;
    x->file = x->compress = x->texgen = x->attached_matrix = x->capture_source = empty;
    x->type = x->colormode = sym("auto");
    x->apply = sym("modulate");
    x->correction = sym("nicest");
    x->wrap[0] = x->wrap[1] = x->wrap[2] = sym("clampedge");
    x->filter = sym("linear");
    x->mipmap = sym("none");
    x->function[0] = x->function[1] = sym("replace");
    for (int i = 0; i < 6; i += 2) {
        x->source[i] = sym("texture");
        x->source[i + 1] = sym("color");
        x->operand[i] = sym("color");
        x->operand[i + 1] = sym("alpha");
    }
    x->weight[0] = x->weight[1] = 1;
    set4(x->blendcolor, 0, 0, 0, 1);
    set4(x->bordercolor, 0.5f, 0.5f, 0.5f, 1);
    x->defaultimage = sym("checker");
    x->unpack_alignment = x->unpack_row_length = 1;
    x->capture_depthbits = 16;
    x->capture_buffer = sym("color");
    x->compare_mode = sym("none");
    x->compare_func = sym("lequal");
    x->texture_mode = sym("luminance");
    x->cubemap_face = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    set4(x->erase_color, 0.2f, 0.2f, 0.2f, 1);
    // While this is set, the erase colour above is not used and the root scenegraph's owner is
    // asked instead.
    x->erase_color_default = 1;
    // The ends are the last cell's indices, not sizes: 319 and 239 match the 320 by 240 sub-region
    // matrix.
    set3(x->srcdimend, 319, 239, 0);
    set3(x->dstdimend, 319, 239, 0);
}

void *make_subtex_matrix()
{
    // The defaults are filled in first, so the fields not set below still hold valid values.
    trq_matrix_info info{};
    trq_matrix_info_default(&info);
    info.type = sym("char");
    info.flags = TRQ_MATRIX_FLAG_ENGINE;
    info.dimcount = 2;
    info.dim[0] = 320;
    info.dim[1] = 240;
    info.planecount = 4;
    return trq_object_new_imp(sym("trq_matrix"), 1, &info);
}

void *texture_construct(kiv_symbol *drawto)
{
    return trq_gl_texture_new(drawto);
}

void *texture_destruct(trq_gl_texture *x)
{
    trq_gl_texture_free(x);
    return nullptr;
}

void *texture_facts(trq_gl_texture *x, trq_gl_texture_facts *f)
{
    if (!x || !f)
        return nullptr;
    f->target = kiv_uint32(x->gltarget);
    // Cast straight to unsigned, -1 would become 4294967295, which could pass for a real name; 0
    // reads as no texture.
    f->name = x->texture_name == -1 ? 0 : kiv_uint32(x->texture_name);
    f->format = kiv_uint32(x->glformat);
    f->internal = kiv_uint32(x->glinternal);
    f->type = kiv_uint32(x->gldatatype);
    f->width = x->width;
    f->height = x->height;
    f->depthbits = x->capture_depthbits;
    f->autoclear = x->autoclear;
    f->reset_pending = x->reset_pending;
    trq_gl_texture_erase_color(x, f->erase);
    f->readback = x->readback;
    // This points into the texture's own record, so what the reader writes through it lands in the
    // texture, and it must not be used after the texture is freed.
    f->capture = &x->capture_record;
    return nullptr;
}

trq_err register_texture(trq_gl_texture *x, kiv_symbol *name)
{
    return trq_object_register(x, name);
}

trq_gl_texture_life_fn g_life = nullptr;

} // namespace

trq_gl_texture_life_fn trq_gl_texture_set_life_hook(trq_gl_texture_life_fn f)
{
    // There is one hook at a time. The one replaced is answered so that the caller can put it
    // back.
    trq_gl_texture_life_fn was = g_life;
    g_life = f;
    return was;
}

trq_gl_texture *trq_gl_texture_new(kiv_symbol *drawto)
{
    if (!g_class)
        return nullptr;
    auto *x = static_cast<trq_gl_texture *>(trq_object_alloc(g_class));
    if (!x)
        return nullptr;
    ob3d_new(x, drawto);
    defaults(x);
    x->subtex_matrix = make_subtex_matrix();
    trq_attr_setlong(x, sym("automatic"), 0);
    trq_attr_setlong(x, sym("layer"), -999999);
    // The hook runs last, when the texture is fully set up; a creation that fails above is not
    // reported.
    if (g_life)
        g_life(x, 1);
    return x;
}

void trq_gl_texture_free(trq_gl_texture *x)
{
    if (!x)
        return;
    // The hook runs first, while the record is still whole, and pairs with the +1 sent at
    // creation.
    if (g_life)
        g_life(x, -1);
    kiv_symbol *empty = sym("");
    if (x->attached_matrix && x->attached_matrix != empty) {
        // Detaching comes before anything is released, so the matrix no longer has this texture
        // among those it notifies.
        trq_object_detach(x->attached_matrix, x);
        x->attached_matrix = empty;
    }
    if (x->capture_source && x->capture_source != empty)
        trq_object_detach(x->capture_source, x);
    trq_gl_texture_destroy(x);
    // The loop goes over the addresses of the fields, so each pointer can be set to null in the
    // record once its object is freed.
    for (void **owned : {&x->matrix, &x->convert_object, &x->readback, &x->subtex_matrix, &x->tomatrix_object})
        if (*owned) {
            trq_object_free(*owned);
            *owned = nullptr;
        }
    trq_gl_renderbuffer_free(x->capture_record.renderbuffer);
    x->capture_record.renderbuffer = nullptr;
    // The 3-D part goes last, after the steps above that still work on the whole object.
    ob3d_free(x);
}

trq_err trq_gl_texture_getinfo(trq_gl_texture *x, trq_gl_texture_info *info)
{
    if (!x || !info)
        return TRQ_ERR_INVALID_PTR;
    info->colormode = x->colormode;
    info->type = x->type;
    info->width = x->width;
    info->height = x->height;
    info->depth = x->depth;
    // Any target other than 1D and 3D counts as two dimensions, so rectangle textures and cube map
    // faces answer 2.
    info->dimcount = x->gltarget == GL_TEXTURE_1D ? 1 : x->gltarget == GL_TEXTURE_3D ? 3 : 2;
    return 0;
}

// Answers the context current at the time of the call, not the one stored in the texture.
trq_err trq_gl_texture_get_gl_context(trq_gl_texture *x, glcontext **out)
{
    if (!x || !out)
        return TRQ_ERR_INVALID_PTR;
    *out = glcontext_getcurrent();
    return 0;
}

trq_err trq_gl_texture_erase_color(trq_gl_texture *x, float *out)
{
    if (!x || !out)
        return TRQ_ERR_INVALID_PTR;
    // A colour of the texture's own wins. Otherwise the owner's "erase_color" attribute is read;
    // with no root or no owner, out keeps what the caller had in it and the answer is still 0.
    if (!x->erase_color_default) {
        std::memcpy(out, x->erase_color, sizeof x->erase_color);
        return 0;
    }
    // the owner of the drawing context's root scenegraph decides
    trq_gl_scenegraph *root = trq_gl_scenegraph_get_root_of(x);
    if (root && root->owner)
        trq_attr_getfloat_array(root->owner, sym("erase_color"), 4, out);
    return 0;
}

void trq_gl_texture_notify(trq_gl_texture *x, kiv_symbol *sender_name, kiv_symbol *message, void *sender, void *)
{
    if (!x || !sender_name)
        return;
    kiv_symbol *empty = sym("");
    if (sender_name == x->attached_matrix && x->attached_matrix != empty) {
        // Any of these messages ends the attachment, so a matrix that is modified or rebuilt must
        // be attached again before it is heard from.
        if (message == sym("rebuilding") || message == sym("modified") || message == sym("free")) {
            trq_object_detach(x->attached_matrix, x);
            x->attached_matrix = empty;
        }
    }
    // This is tested apart from the matrix above, not as an else, because one name may serve as
    // both.
    if (sender_name == x->capture_source && x->capture_source != empty)
        trq_gl_texture_capture_notify(x, message, sender);
}

trq_err trq_gl_texture_set_rebuild(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Only flags are raised here and no GL call is made, so no context has to be current.
    x->rebuild = 1;
    x->reset_pending = 1;
    return 0;
}

void trq_gl_texture_init()
{
    // A second call does nothing, while one that failed to make the class left the pointer null
    // and can be repeated.
    if (g_class)
        return;
    kiv_class *c = trq_class_new("trq_gl_texture_sketch", meth(&texture_construct), meth(&texture_destruct),
                                 sizeof(trq_gl_texture), KIV_A_OPTSYM, 0);
    if (!c)
        return;
    // The offset tells the 3-D base where in the record its pointer lies, so the field can move
    // within the struct without a change here.
    ob3d_setup(c, offsetof(trq_gl_texture, ob3d), 0x8478F);
    // The code decides how a method is called: those under M and G take the symbol, count and
    // atoms, while those under P are called with the plain arguments of their own signature.
    constexpr long P = KIV_A_CANT, M = KIV_A_GIMME, G = KIV_A_DEFER_LOW;
    struct Method {
        kiv_method m;
        const char *name;
        long code;
    };
    const Method methods[] = {
        {meth(&register_texture), "register", P},
        {meth(&trq_gl_texture_ob3d_draw), "ob3d_draw", P},
        {meth(&trq_gl_texture_dest_changed), "dest_changed", P},
        {meth(&trq_gl_texture_dest_closing), "dest_closing", P},
        {meth(&trq_gl_texture_bind), "bind", G},
        {meth(&trq_gl_texture_unbind), "unbind", G},
        {meth(&trq_gl_texture_force_create), "force_create", P},
        {meth(&trq_gl_texture_getinfo), "getinfo", P},
        {meth(&trq_gl_texture_setup_capture), "setup_capture", P},
        {meth(&trq_gl_texture_begin_capture), "begin_capture", G},
        {meth(&trq_gl_texture_end_capture), "end_capture", G},
        {meth(&trq_gl_texture_get_gl_context), "get_gl_context", P},
        {meth(&trq_gl_texture_copy_from), "trq_gl_texture", M},
        {meth(&trq_gl_texture_getmatrix), "getmatrix", P},
        {meth(&trq_gl_texture_trq_matrix), "trq_matrix", M},
        {meth(&trq_gl_texture_tomatrix), "tomatrix", M},
        {meth(&trq_gl_texture_subtex_matrix), "subtex_matrix", M},
        {meth(&trq_gl_texture_read), "read", M},
        {meth(&trq_gl_texture_screen_grab), "screen_grab", P},
        {meth(&trq_gl_texture_depth_grab), "depth_grab", P},
        {meth(&trq_gl_texture_set_rebuild), "set_rebuild", P},
        {meth(&trq_gl_texture_notify), "notify", P},
        {meth(&trq_gl_texture_clear), "clear", P},
        {meth(&trq_gl_texture_fromsurface), "fromsurface", P},
    };
    for (const Method &m : methods) {
        trq_class_addmethod(c, m.m, m.name, m.code, 0);
        // "read" alone gets a second, typed entry, whose function has an extra atom for the return
        // value. It is added right after the plain one of the same name.
        if (std::strcmp(m.name, "read") == 0)
            trq_class_addtypedwrapper(c, meth(&trq_gl_texture_read_typed), "read", KIV_A_GIMMEBACK, 0);
    }
    // what the framebuffer objects and the readback read
    trq_class_addmethod(c, meth(&texture_facts), "get_texture_facts", P, 0);
    trq_gl_texture_add_attributes(c);
    trq_class_register(c);
    // The results are dropped on purpose: gensym answers the same symbol for the same string, so
    // interning the words here is enough.
    for (const char *s : {"trq_gl_texture_sketch", "drawto", "getmatrix", "rtt", "ctt", "capture_complete", "type",
                          "capture_source", "free", "rebuilding", "modified"})
        gensym(s);
    trq_half_init();
    // The pointer is set last, so no texture can be made from a class whose methods and attributes
    // are not all in place.
    g_class = c;
}

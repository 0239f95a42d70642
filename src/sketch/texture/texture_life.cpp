// The texture's GL life: creating the texture name and its storage (plain
// 8-bit RGBA of the asked size until formats land), binding with the
// parameters of each bind, unbinding and destroying.
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_atom.h>

#include "gl_context.h"
#include "readback.h"
#include "texture.h"

namespace {

const trq_gl_texture_gl &gl()
{
    return trq_gl_texture_glcalls();
}

GLenum target_of(const trq_gl_texture *x)
{
    return GLenum(x->gltarget);
}

void take_support(trq_gl_texture *x)
{
    if (glcapabilities *caps = glcontext_getcaps())
        x->support = caps;
}

// Drops the GL texture and the readback's framebuffer, in the current context.
void drop_gl(trq_gl_texture *x)
{
    if (x->texture_name != -1) {
        const GLuint name = GLuint(x->texture_name);
        if (glcontext_getcurrent())
            gl().DeleteTextures(1, &name);
        x->texture_name = -1;
    }
    if (x->readback)
        trq_gl_readback_destroy(static_cast<trq_gl_readback *>(x->readback));
    x->glid = 0;
}

} // namespace

trq_err trq_gl_texture_create(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!glcontext_getcurrent())
        return TRQ_ERR_GENERIC;
    take_support(x);
    if (x->texture_name == -1) {
        GLuint name = 0;
        gl().GenTextures(1, &name);
        x->texture_name = kiv_int32(name);
        x->texture_context = glcontext_getcurrent();
    }
    const GLenum target = target_of(x);
    gl().BindTexture(target, GLuint(x->texture_name));
    gl().Enable(target);
    if (trq_err e = trq_gl_texture_apply_env(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_texgen(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_wrap(x))
        return e;
    x->width = x->dim[0] > 0 ? x->dim[0] : 1;
    x->height = x->dim[1] > 0 ? x->dim[1] : 1;
    x->depth = 0;
    x->glformat = GL_BGRA;
    x->glinternal = GL_RGBA8;
    x->gldatatype = GL_UNSIGNED_BYTE;
    x->gldatasize = 1;
    if (target == GL_TEXTURE_2D || target == GL_TEXTURE_RECTANGLE)
        gl().TexImage2D(target, 0, GL_RGBA8, x->width, x->height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    if (trq_err e = trq_gl_report_error("trq.gl.texture: creating texture storage."))
        return e;
    x->rebuild = 0;
    if (trq_err e = trq_gl_texture_enable_filter_mode(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_priority(x))
        return e;
    return trq_gl_texture_apply_border(x);
}

trq_err trq_gl_texture_bind(trq_gl_texture *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!glcontext_getcurrent())
        return TRQ_ERR_GENERIC;
    take_support(x);
    if (x->reset_pending) {
        drop_gl(x);
        x->reset_pending = 0;
        x->rebuild = 1;
    }
    if (x->texture_name == -1 || x->rebuild) {
        if (trq_err e = trq_gl_texture_create(x))
            return e;
    } else {
        gl().BindTexture(target_of(x), GLuint(x->texture_name));
        gl().Enable(target_of(x));
    }
    x->glid = x->texture_name;
    if (trq_err e = trq_gl_texture_apply_transform(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_compare(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_env(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_texgen(x))
        return e;
    return trq_gl_texture_enable_filter_mode(x);
}

trq_err trq_gl_texture_unbind(trq_gl_texture *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!glcontext_getcurrent())
        return TRQ_ERR_GENERIC;
    gl().MatrixMode(GL_TEXTURE);
    gl().PopMatrix();
    gl().MatrixMode(GL_MODELVIEW);
    trq_gl_texture_disable_texgen(x);
    gl().BindTexture(target_of(x), 0);
    gl().Disable(target_of(x));
    return 0;
}

trq_err trq_gl_texture_destroy(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    drop_gl(x);
    return 0;
}

trq_err trq_gl_texture_force_create(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    return trq_gl_texture_create(x);
}

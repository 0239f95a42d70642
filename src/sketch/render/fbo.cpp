// The framebuffer-object class: set-ups for a matrix, one texture and several
// textures, attaching, binding, destroying, the completeness check, and the
// number of colour targets a context takes.
#include "fbo.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_symbol.h>

#include <algorithm>

#include "gl_context.h"
#include "gl_symbols.h"
#include "glext_table.h"
#include "texture_facts.h"

// Fetches the extension function n through the table; the slot is chosen at compile time, so a
// misspelt name does not build.
#define GLX(n) glext_proc<glext_slot::n>()

namespace {

kiv_class *g_class = nullptr;

kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

GLint bound_framebuffer()
{
    // The set-ups and the attach use this to put back the caller's framebuffer when they are done.
    GLint b = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &b);
    return b;
}

// Forgets GL names without deleting them, so trq_glfbo_destroy deletes first. The colour pointer
// is left out on purpose of ownership: the callers free it or set it to null themselves.
void clear_fields(trq_gl_fbo *fbo)
{
    fbo->attachment = 0;
    fbo->count = 0;
    fbo->name = 0;
    fbo->saved = 0;
    fbo->depth = 0;
    fbo->format = fbo->internal = fbo->type = 0;
    fbo->width = fbo->height = 0;
}

// The depth renderbuffer at the object's size, attached to the bound framebuffer.
void make_depth(trq_gl_fbo *fbo)
{
    // Needs width and height set beforehand. It creates the storage only; each set-up then
    // attaches fbo->depth itself with its framebuffer bound.
    GLX(glGenRenderbuffersEXT)(1, &fbo->depth);
    GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, fbo->depth);
    GLX(glRenderbufferStorageEXT)(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, fbo->width, fbo->height);
    GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, 0);
}

void send_unit(void *texture, kiv_symbol *selector, kiv_int32 unit)
{
    kiv_atom a;
    trq_atom_setlong(&a, unit);
    trq_object_method_typed(texture, selector, 1, &a, nullptr);
}

void *fbo_new()
{
    return trq_gl_fbo_new();
}

void *fbo_free(trq_gl_fbo *fbo)
{
    // Freeing the object releases its GL names through the same path as an explicit destroy.
    trq_glfbo_destroy(fbo);
    return nullptr;
}

} // namespace

trq_gl_fbo *trq_gl_fbo_new()
{
    // Null until trq_gl_fbo_init has registered the class.
    if (!g_class)
        return nullptr;
    auto *fbo = static_cast<trq_gl_fbo *>(trq_object_alloc(g_class));
    if (!fbo)
        return nullptr;
    clear_fields(fbo);
    // Set apart because clear_fields does not touch it, and the set-up and destroy calls read it.
    fbo->colour = nullptr;
    return fbo;
}

kiv_uint32 trq_glfbo_attachment(kiv_int32 i)
{
    // Colour attachment points are consecutive in GL, so target 2 is GL_COLOR_ATTACHMENT0_EXT + 2.
    return GL_COLOR_ATTACHMENT0_EXT + kiv_uint32(i);
}

kiv_int32 trq_glfbo_target_count(kiv_int32 count)
{
    glcontext *rec = glcontext_getcurrent();
    if (!rec)
        return 0;
    // The limit is asked of the driver once per context and kept in its record. Zero means not
    // asked yet, which is why the stored value is at least 1.
    if (!rec->targets) {
        GLint attachments = 0, buffers = 0;
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &attachments);
        glGetIntegerv(GL_MAX_DRAW_BUFFERS_ARB, &buffers);
        // The smallest of the three limits counts: if the driver answers 8 attachments and 4 draw
        // buffers, and TRQ_GL_FBO_MAX_TARGETS is no lower than 4, a count of 6 gives 4.
        rec->targets = std::max<kiv_int32>(1, std::min<kiv_int32>({TRQ_GL_FBO_MAX_TARGETS, attachments, buffers}));
    }
    return std::clamp<kiv_int32>(count, 0, rec->targets);
}

trq_err trq_glfbo_setup_matrix(trq_gl_fbo *fbo, kiv_int32 width, kiv_int32 height)
{
    if (!fbo)
        return TRQ_ERR_INVALID_PTR;
    fbo->format = GL_RGBA;
    fbo->internal = GL_RGBA8;
    fbo->type = GL_UNSIGNED_BYTE;
    fbo->attachment = GL_COLOR_ATTACHMENT0_EXT;
    fbo->count = 1;
    fbo->width = width;
    fbo->height = height;
    // Read before the new framebuffer is bound, and bound again at the end, so the caller's target
    // survives the set-up.
    const GLint saved = bound_framebuffer();
    GLX(glGenFramebuffersEXT)(1, &fbo->name);
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, fbo->name);
    make_depth(fbo);
    GLX(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, fbo->depth);
    // The renderbuffer of an earlier set-up is released before its pointer is overwritten.
    trq_gl_renderbuffer_free(fbo->colour);
    fbo->colour = trq_gl_renderbuffer_new();
    if (fbo->colour)
        trq_gl_renderbuffer_create(fbo->colour, kiv_int32(fbo->internal), width, height, fbo->attachment);
    // The check looks at the bound framebuffer, so it must come before the restore. An incomplete
    // one is posted and does not change the return value.
    trq_glfbo_check(fbo, "trq.gl.fbo: error initializing capture");
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, saved);
    return 0;
}

void trq_glfbo_attach_texture(trq_gl_fbo *fbo, void *texture, kiv_uint32 attachment)
{
    if (!fbo)
        return;
    const trq_gl_symbols &s = trq_gl_syms();
    const GLint saved = bound_framebuffer();
    trq_gl_texture_facts facts;
    // Only a texture with a capture record is attached; for any other the call changes no
    // attachment.
    if (trq_gl_texture_facts_of(texture, &facts) && facts.capture) {
        facts.capture->attachment = attachment;
        trq_gl_report_error("trq.gl.fbo: pre-bind-attach");
        // Callers come with or without this framebuffer bound, so the bind is made only when
        // needed.
        if (kiv_uint32(bound_framebuffer()) != fbo->name)
            GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, fbo->name);
        trq_gl_report_error("trq.gl.fbo: bind-attach");
        // The texture has to be bound before its facts are read again, since the name used for the
        // attachment is valid only from then on.
        send_unit(texture, s.bind, 0);
        // the texture answers its GL name once bound
        trq_gl_texture_facts_of(texture, &facts);
        GLX(glFramebufferTexture2DEXT)(GL_FRAMEBUFFER_EXT, attachment, facts.target, facts.name, 0);
        send_unit(texture, s.unbind, 0);
    }
    // When called from trq_glfbo_setup_targets the saved framebuffer is this one, so it stays
    // bound for the next texture; from trq_glfbo_setup_texture the caller's comes back.
    if (bound_framebuffer() != saved)
        GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, saved);
    trq_gl_report_error("trq.gl.fbo: attach");
}

trq_err trq_glfbo_setup_texture(trq_gl_fbo *fbo, void *texture)
{
    if (!fbo)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_texture_facts facts;
    // Refused before any GL name is generated, so a failure here leaves nothing to delete.
    if (!trq_gl_texture_facts_of(texture, &facts))
        return TRQ_ERR_INVALID_PTR;
    fbo->format = facts.format;
    fbo->internal = facts.internal;
    fbo->type = facts.type;
    fbo->width = facts.width;
    fbo->height = facts.height;
    fbo->attachment = GL_COLOR_ATTACHMENT0_EXT;
    fbo->count = 1;
    // The name must exist before the attach below, which binds the framebuffer by it.
    GLX(glGenFramebuffersEXT)(1, &fbo->name);
    trq_glfbo_attach_texture(fbo, texture, fbo->attachment);
    make_depth(fbo);
    // The attach has restored the earlier framebuffer, so this one is bound again for the depth
    // buffer and the check.
    const GLint saved = bound_framebuffer();
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, fbo->name);
    GLX(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, fbo->depth);
    trq_glfbo_check(fbo, "trq.gl.fbo: error initializing capture");
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, saved);
    return 0;
}

trq_err trq_glfbo_setup_targets(trq_gl_fbo *fbo, kiv_int32 count, void **textures)
{
    if (!fbo)
        return TRQ_ERR_INVALID_PTR;
    if (count < 1 || !textures)
        return TRQ_ERR_GENERIC;
    // Asking for 8 on a context that takes 4 posts a message and goes on with the first four
    // textures.
    const kiv_int32 n = trq_glfbo_target_count(count);
    if (n < count)
        trq_gl_post_error(fbo, "trq.gl.fbo: %d capture targets asked, %d attached (the driver's limit)", int(count),
                          int(n));
    fbo->count = n;
    fbo->attachment = GL_COLOR_ATTACHMENT0_EXT;
    const GLint saved = bound_framebuffer();
    GLX(glGenFramebuffersEXT)(1, &fbo->name);
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, fbo->name);
    trq_err failed = 0;
    for (kiv_int32 i = 0; i < n && !failed; i++) {
        trq_gl_texture_facts facts;
        // A texture without facts or a capture record is passed over, but its index is not reused:
        // texture i always belongs to attachment i.
        if (!trq_gl_texture_facts_of(textures[i], &facts) || !facts.capture)
            continue;
        trq_gl_capture_record *cap = facts.capture;
        cap->format = facts.format;
        cap->internal = facts.internal;
        cap->type = facts.type;
        cap->width = facts.width;
        cap->height = facts.height;
        // The first texture gives the framebuffer its format and size, and make_depth later sizes
        // the depth buffer by them.
        if (i == 0) {
            fbo->format = facts.format;
            fbo->internal = facts.internal;
            fbo->type = facts.type;
            fbo->width = facts.width;
            fbo->height = facts.height;
        }
        // The capture record owns its renderbuffer, so the one from an earlier capture goes before
        // a new one is made at the present size.
        trq_gl_renderbuffer_free(cap->renderbuffer);
        cap->renderbuffer = trq_gl_renderbuffer_new();
        if (!cap->renderbuffer) {
            failed = TRQ_ERR_OUT_OF_MEMORY;
            break;
        }
        // A failure leaves the loop but not the function: the depth buffer is still made, the
        // caller's framebuffer is bound again, and the error is returned at the end.
        failed = trq_gl_renderbuffer_create(cap->renderbuffer, kiv_int32(facts.internal), facts.width,
                                            facts.height, trq_glfbo_attachment(i));
        if (failed)
            break;
        trq_glfbo_attach_texture(fbo, textures[i], trq_glfbo_attachment(i));
        // Records in the texture which framebuffer it is attached to.
        cap->framebuffer = fbo->name;
    }
    make_depth(fbo);
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, fbo->name);
    GLX(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, fbo->depth);
    trq_glfbo_check(fbo, "trq.gl.fbo: error initializing multiple render target capture");
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, saved);
    return failed;
}

trq_err trq_glfbo_bind(trq_gl_fbo *fbo)
{
    if (!fbo)
        return TRQ_ERR_INVALID_PTR;
    // If this framebuffer is already bound, its own name is saved, and the matching unbind leaves
    // it bound. There is one saved value, not a stack.
    fbo->saved = bound_framebuffer();
    if (kiv_uint32(fbo->saved) != fbo->name) {
        // Textures are unbound and switched off on the active unit first, since sampling a texture
        // that is also the render target gives undefined results in GL.
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, fbo->name);
    }
    return trq_gl_report_error("trq.gl.fbo: error binding fbo");
}

trq_err trq_glfbo_unbind(trq_gl_fbo *fbo)
{
    if (!fbo)
        return TRQ_ERR_INVALID_PTR;
    GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, kiv_uint32(fbo->saved));
    // Each bind allows one restore; a second unbind in a row would select framebuffer 0, the
    // default one.
    fbo->saved = 0;
    return trq_gl_report_error("trq.gl.fbo: error unbinding fbo");
}

trq_err trq_glfbo_destroy(trq_gl_fbo *fbo)
{
    if (!fbo)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_renderbuffer_free(fbo->colour);
    fbo->colour = nullptr;
    // GL names can only be deleted with a current context. Without one they are just forgotten by
    // clear_fields.
    if (glcontext_getcurrent()) {
        if (fbo->name && fbo->attachment == GL_COLOR_ATTACHMENT0_EXT)
            GLX(glDeleteFramebuffersEXT)(1, &fbo->name);
        if (fbo->depth)
            GLX(glDeleteRenderbuffersEXT)(1, &fbo->depth);
    }
    // With the names at zero, a repeated destroy has no GL objects left to delete.
    clear_fields(fbo);
    return trq_gl_report_error("trq.gl.fbo: error destroying fbo");
}

trq_err trq_glfbo_check(trq_gl_fbo *fbo, const char *label)
{
    glcontext *rec = glcontext_getcurrent();
    // The status call is an extension function, so support is confirmed before it is used; without
    // a context there is nothing to ask.
    if (!rec || !rec->caps || !rec->caps->word[TRQ_GL_SUPPORT_FBO]) {
        trq_gl_post_error(fbo, "trq.gl.fbo: unable to verify hardware support for framebuffer objects!");
        return TRQ_ERR_GENERIC;
    }
    const char *text = nullptr;
    // Examines whichever framebuffer is bound, so callers bind theirs first; fbo serves only as
    // the sender of the messages.
    switch (GLX(glCheckFramebufferStatusEXT)(GL_FRAMEBUFFER_EXT)) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        text = "trq.gl.fbo: framebuffer incomplete attachment";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        text = "trq.gl.fbo: framebuffer incomplete, missing attachments!";
        break;
    case 0x8CD8: // duplicate attachments, gone from the later headers
        text = "trq.gl.fbo: framebuffer incomplete, duplicate attachments!";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        text = "trq.gl.fbo: framebuffer incomplete, attachments must have same dimensions!";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        text = "trq.gl.fbo: framebuffer incomplete, attachments must be the same format!";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        text = "trq.gl.fbo: framebuffer incomplete, missing draw buffer!";
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        text = "trq.gl.fbo: framebuffer incomplete, missing read buffer!";
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        text = "trq.gl.fbo: unsupported framebuffer format!";
        break;
    case 0x8CDE:
        text = "trq.gl.fbo: framebuffer status error";
        break;
    // Takes in the complete status along with any value not listed above.
    default:
        return 0;
    }
    trq_gl_post_error(fbo, "%s", text);
    // The specific cause is posted first, then the caller's label saying what was being set up.
    if (label)
        trq_gl_post_error(fbo, "%s", label);
    return TRQ_ERR_GENERIC;
}

void trq_gl_fbo_init()
{
    if (g_class)
        return;
    kiv_class *c = trq_class_new("trq_gl_fbo_sketch", meth(&fbo_new), meth(&fbo_free), sizeof(trq_gl_fbo),
                                 KIV_A_CANT, 0);
    if (!c)
        return;
    trq_class_register(c);
    // Set last, so trq_gl_fbo_new never allocates from an unregistered class, and a call after a
    // failed creation tries again.
    g_class = c;
}

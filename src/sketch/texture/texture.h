// The texture class: its record, creation and freeing, its GL life cycle,
// the format and type tables, the matrix side (the data matrix, loading,
// sub-regions and reading back), the word converters, the parameters sent to
// GL while the texture is created or bound, and the small table of GL calls
// those make.
#pragma once

#include <GL/gl.h>

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>
#include <trqlib/trqlib.h>

#include "glsupport.h"
#include "ob3d.h"
#include "texture_facts.h"

struct glcontext;

struct trq_gl_texture {
    kiv_object header;
    trq_ob3d *ob3d;
    kiv_int32 dim[3];
    kiv_symbol *file;
    kiv_symbol *type;
    kiv_symbol *colormode;
    kiv_symbol *compress;
    void *matrix;
    void *convert_object;
    kiv_symbol *apply, *correction;
    kiv_symbol *wrap[3];
    kiv_symbol *filter, *mipmap, *texgen;
    kiv_symbol *function[2];
    kiv_symbol *source[6];  // source 0 RGB, source 0 alpha, source 1 RGB, ...
    kiv_symbol *operand[6]; // the same order
    kiv_int32 weight[2];
    kiv_int32 offset[3];
    float blendcolor[4];
    float bordercolor[4];
    kiv_int32 border_in_use;
    kiv_int32 anisotropy;
    kiv_int32 gltarget, gldatatype, gldatasize, glformat, glinternal;
    kiv_int32 adapt;
    kiv_int32 width, height, depth;
    float priority;
    kiv_int32 rectangle;
    kiv_symbol *defaultimage;
    kiv_int32 debug, flip, autoscale;
    kiv_int32 data_pending;
    kiv_int32 rebuild;
    kiv_int32 reset_pending;
    kiv_int32 regular_planemap;
    kiv_int32 texture_name; // -1 while none was generated
    kiv_int32 colormode_code;
    kiv_int32 unpack_alignment, unpack_row_length;
    kiv_symbol *attached_matrix;
    kiv_int32 capturing;
    trq_gl_support *support;
    glcontext *texture_context;
    void *tomatrix_object;
    void *readback;
    kiv_int32 glid;
    kiv_int32 capture_depthbits;
    kiv_symbol *capture_buffer, *capture_source;
    kiv_int32 capture_source_attached;
    kiv_symbol *compare_mode, *compare_func, *texture_mode;
    kiv_int32 cubemap_face;
    float erase_color[4];
    kiv_int32 srcdimstart[3], srcdimend[3], dstdimstart[3], dstdimend[3];
    kiv_int32 usesrcdim, usedstdim, autoclear;
    void *subtex_matrix;
    kiv_int32 subtex_pending;
    kiv_int32 shader_bound;
    kiv_int32 erase_color_default;
    kiv_int32 capture_format_toggle;
    // what a framebuffer object writes when it captures into the texture
    trq_gl_capture_record capture_record;
};

// ---- the class ----

// Registers "trq_gl_texture_sketch" (once).
void trq_gl_texture_init();
trq_gl_texture *trq_gl_texture_new(kiv_symbol *drawto);
// Called with +1 for every texture made and -1 for every texture freed (null
// for none); answers the hook it replaces. Tests count textures with it.
typedef void (*trq_gl_texture_life_fn)(trq_gl_texture *x, int change);
trq_gl_texture_life_fn trq_gl_texture_set_life_hook(trq_gl_texture_life_fn f);
void trq_gl_texture_free(trq_gl_texture *x);

struct trq_gl_texture_info {
    kiv_symbol *colormode, *type;
    kiv_int32 width, height, depth, dimcount;
};
trq_err trq_gl_texture_getinfo(trq_gl_texture *x, trq_gl_texture_info *info);
trq_err trq_gl_texture_get_gl_context(trq_gl_texture *x, glcontext **out);
trq_err trq_gl_texture_erase_color(trq_gl_texture *x, float *out);
void trq_gl_texture_notify(trq_gl_texture *x, kiv_symbol *sender_name, kiv_symbol *message, void *sender,
                           void *data);
trq_err trq_gl_texture_set_rebuild(trq_gl_texture *x);

// ---- GL life cycle ----

trq_err trq_gl_texture_bind(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_texture_unbind(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// The unit the arguments select (made active), or -1 when none is.
kiv_int32 trq_gl_texture_activate_unit(trq_gl_texture *x, kiv_atom_long ac, kiv_atom *av);
kiv_uint32 trq_gl_texture_choose_target(trq_gl_texture *x);
trq_err trq_gl_texture_create(trq_gl_texture *x);
trq_err trq_gl_texture_create_storage(trq_gl_texture *x, const void *data);
trq_err trq_gl_texture_submit(trq_gl_texture *x, const void *data);
trq_err trq_gl_texture_teximage(trq_gl_texture *x, const void *data);
trq_err trq_gl_texture_bind_target(trq_gl_texture *x);
trq_err trq_gl_texture_enable(trq_gl_texture *x);
trq_err trq_gl_texture_disable(trq_gl_texture *x);
void trq_gl_texture_delete(trq_gl_texture *x);
trq_err trq_gl_texture_destroy(trq_gl_texture *x);
void trq_gl_texture_reset(trq_gl_texture *x);
trq_err trq_gl_texture_force_create(trq_gl_texture *x);
trq_err trq_gl_texture_gen_name(trq_gl_texture *x);
bool trq_gl_texture_needs_create(const trq_gl_texture *x);
trq_err trq_gl_texture_dest_changed(trq_gl_texture *x);
trq_err trq_gl_texture_dest_closing(trq_gl_texture *x);
trq_err trq_gl_texture_ob3d_draw(trq_gl_texture *x);
void trq_gl_texture_draw_quad(trq_gl_texture *x, float x0, float y0, float x1, float y1);

// ---- formats ----

// Colormode codes: one bit each.
inline constexpr kiv_int32 TRQ_GL_LUMINANCE = 1, TRQ_GL_INTENSITY = 2, TRQ_GL_ALPHA = 4,
                           TRQ_GL_LUMINANCE_ALPHA = 8, TRQ_GL_RGB = 16, TRQ_GL_RGBA = 32, TRQ_GL_DEPTH = 64,
                           TRQ_GL_UYVY = 128;

kiv_uint32 trq_gl_texture_datatype(kiv_symbol *type);
kiv_uint32 trq_gl_texture_format(kiv_int32 colormode_code, kiv_symbol *type);
// GL_INVALID_ENUM for a pixel format the table lacks.
kiv_uint32 trq_gl_texture_internal_format(kiv_uint32 format, kiv_symbol *type);
kiv_int32 trq_gl_texture_planecount(kiv_uint32 format);
kiv_symbol *trq_gl_texture_matrix_type_of_gltype(kiv_uint32 gltype);
kiv_symbol *trq_gl_texture_matrix_type(kiv_symbol *type);
// The storage GL fills itself (capture, grabs): 0, 'INVP' or 'EROR' (posted).
trq_err trq_gl_texture_choose_internal_format(kiv_symbol *colormode, kiv_symbol *type, kiv_int32 *internal,
                                              kiv_int32 *format, kiv_int32 *datatype, kiv_int32 colormode_code);
// What the data matrix must be for the source: info comes in as the source's
// and goes out as the data matrix's; the copy's plane map is filled.
trq_err trq_gl_texture_matrix_format(trq_gl_texture *x, void *source, trq_matrix_info *info,
                                     trq_matrix_copy_info *copy);

// ---- the matrix side ----

trq_err trq_gl_texture_make_matrix(trq_gl_texture *x);
trq_err trq_gl_texture_load_matrix(trq_gl_texture *x, void *matrix);
void trq_gl_texture_conform_matrix(trq_gl_texture *x);
void *trq_gl_texture_getmatrix(trq_gl_texture *x);
trq_err trq_gl_texture_trq_matrix(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_texture_subtex_matrix(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_texture_tomatrix(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_texture_clear(trq_gl_texture *x);

// ---- capture, grabs, copies and loading ----

trq_err trq_gl_texture_setup_capture(trq_gl_texture *x, kiv_ptr_int mechanism);
trq_err trq_gl_texture_create_for_capture(trq_gl_texture *x);
// A readback, made when there is none, emptied.
trq_err trq_gl_texture_readback_ensure(trq_gl_texture *x);
trq_err trq_gl_texture_begin_capture(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_texture_end_capture(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// Makes other match first for a capture into both.
trq_err trq_gl_texture_conform(trq_gl_texture *first, trq_gl_texture *other);
trq_err trq_gl_texture_capture_format(trq_gl_texture *x);
trq_err trq_gl_texture_screen_grab(trq_gl_texture *x, kiv_ptr_int w, kiv_ptr_int h, kiv_ptr_int xoff,
                                   kiv_ptr_int yoff);
trq_err trq_gl_texture_depth_grab(trq_gl_texture *x, kiv_ptr_int w, kiv_ptr_int h);
// What the capture source sends: "capture_complete" grabs, "free" detaches.
void trq_gl_texture_capture_notify(trq_gl_texture *x, kiv_symbol *message, void *sender);
// The message "trq_gl_texture": the named texture drawn into this one.
trq_err trq_gl_texture_copy_from(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_texture_fromsurface(trq_gl_texture *x, kiv_jsurface *surface);
trq_err trq_gl_texture_read(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
trq_err trq_gl_texture_read_typed(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv);

// ---- words: texture, word, out enum -> 0, 'INVP' or 'EROR' (posted) ----

trq_err trq_gl_texture_get_apply_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_compare_func_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_compare_mode_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_correction_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_filter_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_function_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_mipmap_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_operand_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_source_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_texture_mode_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
trq_err trq_gl_texture_get_wrap_from_symbol(trq_gl_texture *x, kiv_symbol *s, kiv_uint32 *e);
// Whether the texture's support record is filled.
bool trq_gl_texture_support_ready(const trq_gl_texture *x);

// ---- parameters ----

trq_err trq_gl_texture_enable_filter_mode(trq_gl_texture *x);
trq_err trq_gl_texture_apply_wrap(trq_gl_texture *x);
trq_err trq_gl_texture_apply_border(trq_gl_texture *x);
trq_err trq_gl_texture_apply_priority(trq_gl_texture *x);
trq_err trq_gl_texture_apply_compare(trq_gl_texture *x);
trq_err trq_gl_texture_apply_env(trq_gl_texture *x);
trq_err trq_gl_texture_apply_texgen(trq_gl_texture *x);
trq_err trq_gl_texture_disable_texgen(trq_gl_texture *x);
trq_err trq_gl_texture_apply_transform(trq_gl_texture *x);

// ---- the GL calls of the texture, replaceable by tests ----

// GL 1.1 calls, then those reached through the context's extension table
// (TexImage3D, TexSubImage3D, ActiveTexture).

struct trq_gl_texture_gl {
    void (*TexParameteri)(GLenum, GLenum, GLint);
    void (*TexParameterf)(GLenum, GLenum, GLfloat);
    void (*TexParameterfv)(GLenum, GLenum, const GLfloat *);
    void (*TexEnvi)(GLenum, GLenum, GLint);
    void (*TexEnvfv)(GLenum, GLenum, const GLfloat *);
    void (*TexGeni)(GLenum, GLenum, GLint);
    void (*TexGenfv)(GLenum, GLenum, const GLfloat *);
    void (*Enable)(GLenum);
    void (*Disable)(GLenum);
    void (*Hint)(GLenum, GLenum);
    void (*MatrixMode)(GLenum);
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*LoadIdentity)();
    void (*Scalef)(GLfloat, GLfloat, GLfloat);
    void (*Translatef)(GLfloat, GLfloat, GLfloat);
    void (*Rotatef)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*GenTextures)(GLsizei, GLuint *);
    void (*DeleteTextures)(GLsizei, const GLuint *);
    void (*BindTexture)(GLenum, GLuint);
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *);
    void (*TexImage1D)(GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const void *);
    void (*TexSubImage1D)(GLenum, GLint, GLint, GLsizei, GLenum, GLenum, const void *);
    void (*TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *);
    void (*GetTexImage)(GLenum, GLint, GLenum, GLenum, void *);
    void (*PixelStorei)(GLenum, GLint);
    void (*TexImage3D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *);
    void (*TexSubImage3D)(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum,
                          const void *);
    void (*ActiveTexture)(GLenum);
    void (*CopyTexSubImage1D)(GLenum, GLint, GLint, GLint, GLint, GLsizei);
    void (*CopyTexSubImage2D)(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
    void (*CopyTexImage2D)(GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint);
};

// The table in use (plain GL unless replaced).
const trq_gl_texture_gl &trq_gl_texture_glcalls();
// Replaces the table (null puts plain GL back); answers the one before.
const trq_gl_texture_gl *trq_gl_texture_set_glcalls(const trq_gl_texture_gl *table);
// Plain GL (and the extension table).
const trq_gl_texture_gl &trq_gl_texture_plain_gl();

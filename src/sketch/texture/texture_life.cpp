// The texture's GL life: the target, texture units, creating the name and the
// storage, submitting the data matrix (a sub-image, or the whole image when
// GL refuses one), binding and unbinding in their order, deleting,
// destroying and resetting, the drawing context's rebuild and close, and the
// debug quad.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cstdint>

#include "gl_context.h"
#include "readback.h"
#include "scenegraph.h"
#include "texture_parts.h"

namespace {

// Most GL calls here go through this one table; the state queries, the GLU mipmap build and the
// debug quad call the library directly.
const trq_gl_texture_gl &gl()
{
    return trq_gl_texture_glcalls();
}

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

GLenum target_of(const trq_gl_texture *x)
{
    return GLenum(x->gltarget);
}

// Null support reads as a missing capability, so x->support can be tested through this before it
// has been fetched.
bool has(const trq_gl_texture *x, int w)
{
    return x->support && x->support->word[w];
}

bool multitexture(const trq_gl_texture *x)
{
    return has(x, TRQ_GL_SUPPORT_MULTITEXTURE);
}

// Returns the GL enum, GL_TEXTURE0 plus an index, and not the index that select_unit returns. The
// preset value is the answer if the query writes nothing.
GLint active_unit()
{
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    return unit;
}

// The unit the arguments ask for when the context has it, else -1.
kiv_int32 select_unit(trq_gl_texture *x, kiv_atom_long ac, kiv_atom *av)
{
    // Choosing a unit also makes it active in GL. A result of -1 means the active unit was left
    // alone, so the caller goes on with whichever unit was active.
    if (ac < 1 || !av)
        return -1;
    if (!trq_gl_texture_support_ready(x) || !multitexture(x))
        return -1;
    const kiv_atom_long unit = atom_getlong(av);
    // Shaders can sample from more units than the fixed pipeline has. With 8 texture units and 16
    // image units, unit 12 is accepted only while shader_bound is set.
    const bool shader_unit = x->shader_bound && unit < x->support->word[TRQ_GL_SUPPORT_TEXTURE_IMAGE_UNITS];
    if (unit < 0 || !(shader_unit || unit < x->support->word[TRQ_GL_SUPPORT_TEXTURE_UNITS]))
        return -1;
    gl().ActiveTexture(GLenum(GL_TEXTURE0 + unit));
    return kiv_int32(unit);
}

// Null when the object has no scenegraph or the graph has no root; callers then skip recording the
// unit.
trq_gl_matrixstate *root_state(trq_gl_texture *x)
{
    trq_gl_scenegraph *sg = trq_gl_scenegraph_of_ob3d(x);
    if (!sg)
        return nullptr;
    trq_gl_scenegraph *root = trq_gl_scenegraph_get_root(sg);
    return root ? root->state : nullptr;
}

trq_err readback_check(trq_gl_texture *x)
{
    return trq_gl_readback_check(static_cast<trq_gl_readback *>(x->readback), x);
}

// Clears the pointer and ends capturing along with the free, so a second call finds nothing to
// release and later code takes the data matrix path.
void free_readback(trq_gl_texture *x)
{
    if (x->readback)
        trq_object_free(x->readback);
    x->readback = nullptr;
    x->capturing = 0;
}

// The components GL reads or writes a pixel of that format with.
int gl_components(kiv_uint32 format)
{
    // Decides how many bytes per pixel trq_gl_texture_check_source expects. Formats not listed
    // count as four components, the largest answer.
    switch (format) {
    case GL_DEPTH_COMPONENT:
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_INTENSITY:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
    case GL_BGR:
        return 3;
    default:
        return 4;
    }
}

// The source of a submission: the sub-texture matrix while a sub-region waits.
void *submission_source(const trq_gl_texture *x, bool subtex)
{
    return subtex && x->subtex_matrix ? x->subtex_matrix : x->matrix;
}

// The size a create gives the storage for this source, as create takes it.
void storage_size_for(const trq_gl_texture *x, const trq_matrix_info &src, kiv_int32 size[3])
{
    // Dimensions the source lacks keep the texture's present size, because create updates only as
    // many sizes as the source has. A one-dimension matrix of 256 cells on a texture 64 high is
    // thus taken as 256x64.
    size[0] = src.dim[0];
    size[1] = src.dimcount >= 2 ? src.dim[1] : x->height;
    size[2] = src.dimcount >= 3 ? src.dim[2] : x->depth;
}

// Refuses (posted) a data matrix that holds less than create would read from it.
trq_err check_create_source(trq_gl_texture *x, GLenum target)
{
    trq_matrix_info src;
    // With capturing on, or with no matrix yet, create does not read from an existing matrix, so
    // there is nothing to measure. Failing matrix info is left for create to report.
    if (x->capturing || !x->matrix || !trq_gl_texture_matrix_info(x->matrix, &src))
        return 0;
    kiv_int32 size[3];
    storage_size_for(x, src, size);
    // The row length is in cells, as GL_UNPACK_ROW_LENGTH wants it. Format and type are derived as
    // create derives them, so the check measures the same read that follows.
    const kiv_int32 rowlen = src.dimstride[0] > 0 ? src.dimstride[1] / src.dimstride[0] : 0;
    const kiv_uint32 format = trq_gl_texture_format(x->colormode_code, src.type);
    const kiv_uint32 type = trq_gl_texture_datatype(src.type);
    const bool one = target == GL_TEXTURE_1D, three = target == GL_TEXTURE_3D;
    return trq_gl_texture_check_source(x, src, size[0], one ? 1 : size[1], three ? size[2] : 1, rowlen, format,
                                       type);
}

} // namespace

bool trq_gl_texture_matrix_info(void *m, trq_matrix_info *info)
{
    // Info is cleared before the query, so a matrix without a getinfo method leaves zeros and not
    // old values. The method reports through a pointer-sized result, which is read back as an
    // error code where 0 is success.
    if (!m || !info)
        return false;
    *info = trq_matrix_info{};
    return trq_object_getmethod(m, sym("getinfo")) &&
           reinterpret_cast<trq_err>(trq_object_method_imp(m, sym("getinfo"), 1, info)) == 0;
}

void *trq_gl_texture_matrix_data(void *m)
{
    return m ? trq_object_method_imp(m, sym("getdata"), 0) : nullptr;
}

// Compares the bytes GL would read with the bytes the matrix spans, and posts an error if they
// fall short. Both uploads in trq_gl_texture_submit and the one in trq_gl_texture_create depend on
// it, since GL itself cannot know how long the client memory is.
trq_err trq_gl_texture_check_source(trq_gl_texture *x, const trq_matrix_info &info, kiv_int32 w, kiv_int32 h,
                                    kiv_int32 d, kiv_int32 rowlen, kiv_uint32 format, kiv_uint32 type)
{
    if (w < 1)
        return 0;
    h = std::max<kiv_int32>(h, 1), d = std::max<kiv_int32>(d, 1);
    // Four bytes is the default and covers GL_INT, GL_UNSIGNED_INT and GL_FLOAT; only the smaller
    // types are listed.
    int64_t elem = 4;
    if (type == GL_UNSIGNED_BYTE || type == GL_BYTE)
        elem = 1;
    else if (type == GL_HALF_FLOAT || type == GL_SHORT || type == GL_UNSIGNED_SHORT)
        elem = 2;
    const int64_t pixel = elem * gl_components(format);
    const int64_t row = int64_t(rowlen > 0 ? std::max(rowlen, w) : w) * pixel;
    // The last row counts only its own pixels, without padding. For 100x50 pixels of 4 bytes and a
    // row length of 128, a row is 512 bytes and the need is 49 * 512 + 400 = 25488. The sums are
    // 64-bit because large sizes would overflow 32 bits.
    const int64_t need = (int64_t(d - 1) * h + (h - 1)) * row + int64_t(w) * pixel;
    int64_t have = 0;
    // The outermost stride times its count spans the whole matrix: 512 * 50 = 25600 in the
    // example, which is enough. A matrix without a positive cell stride has nothing counted and is
    // refused.
    if (info.dimcount >= 1 && info.dimcount <= TRQ_MATRIX_MAXDIMS && info.dimstride[0] > 0)
        have = int64_t(info.dimstride[info.dimcount - 1]) * std::max<kiv_int32>(info.dim[info.dimcount - 1], 0);
    if (info.dimstride[0] > 0 && need <= have)
        return 0;
    trq_gl_post_error(x, "trq.gl.texture: the data matrix (cell stride %d) does not hold a %dx%dx%d image, "
                         "nothing submitted", int(info.dimstride[0]), int(w), int(h), int(d));
    return TRQ_ERR_GENERIC;
}

// A texture name means something only in the context that generated it or one sharing with it. If
// the object's context cannot be set, the current one will do when it is the context recorded by
// trq_gl_texture_gen_name.
bool trq_gl_texture_own_context(trq_gl_texture *x)
{
    if (ob3d_set_context(x) == 0)
        return true;
    glcontext *current = glcontext_getcurrent();
    return current && current == x->texture_context;
}

// A supported rectangle request comes before a cube map, and the plain 2D target is the answer
// when the capabilities cannot be read.
kiv_uint32 trq_gl_texture_choose_target(trq_gl_texture *x)
{
    if (!glcontext_getcapabilities(&x->support))
        return GL_TEXTURE_2D;
    if (x->rectangle && has(x, TRQ_GL_SUPPORT_TEXTURE_RECT))
        return GL_TEXTURE_RECTANGLE;
    if (x->gltarget == GL_TEXTURE_CUBE_MAP)
        return GL_TEXTURE_CUBE_MAP;
    return GL_TEXTURE_2D;
}

kiv_int32 trq_gl_texture_activate_unit(trq_gl_texture *x, kiv_atom_long ac, kiv_atom *av)
{
    const kiv_int32 unit = select_unit(x, ac, av);
    if (ac >= 1 && av)
        trq_gl_report_error("trq.gl.texture: setting active texture target.");
    return unit;
}

// Brings the texture up to date before using it: reset, create, bind, submit, then the sampling
// state. The name must exist and be bound before data is sent, since GL uploads go to whatever is
// bound at the target.
trq_err trq_gl_texture_bind(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!x->support)
        x->support = glcontext_getcaps();
    kiv_symbol *empty = sym("");
    // A named capture source that is not yet attached is set again on each bind until
    // capture_source_attached is set.
    if (x->capture_source && x->capture_source != empty && !x->capture_source_attached)
        trq_attr_setsym(x, sym("capture_source"), x->capture_source);
    const bool multi = multitexture(x);
    // Remembered before the arguments can switch units, so that the caller's unit can be restored
    // at the end.
    const GLint before = multi ? active_unit() : GL_TEXTURE0;
    const kiv_int32 unit = trq_gl_texture_activate_unit(x, ac, av);
    if (!x->matrix && x->capturing == 0) {
        if (trq_err e = trq_gl_texture_make_matrix(x))
            return e;
        trq_gl_texture_conform_matrix(x);
        if (x->matrix)
            trq_gl_texture_create(x);
    }
    // Reset comes before the create test because it deletes the name. If rebuild was set, reset
    // has already created the texture and cleared the flag, so the test does not create it twice;
    // with data pending and no name, the test creates it.
    if (x->reset_pending)
        trq_gl_texture_reset(x);
    if (x->rebuild || x->gltarget < 0 || (x->data_pending && x->texture_name < 0)) {
        if (trq_err e = trq_gl_texture_create(x)) {
            trq_gl_post_error(x, "trq.gl.texture: unable to create texture!");
            return e;
        }
    }
    if (x->texture_name < 0 || x->gltarget < 0)
        return TRQ_ERR_GENERIC;
    trq_gl_report_error("trq.gl.texture: pre-enable");
    if (trq_err e = trq_gl_texture_enable(x))
        return e;
    trq_gl_report_error("trq.gl.texture: post-enable");
    trq_gl_texture_bind_target(x);
    trq_gl_texture_apply_transform(x);
    // Only a texture fed from a matrix submits here. While capturing is nonzero the contents do
    // not come from the matrix, and state 2 goes through the readback check instead.
    if (x->data_pending && x->capturing == 0) {
        void *source = submission_source(x, x->subtex_pending);
        if (!source) {
            object_error(x, "trq.gl.texture binding: no matrix for submission");
            return TRQ_ERR_GENERIC;
        }
        const void *data = trq_gl_texture_matrix_data(source);
        if (!data) {
            object_error(x, "trq.gl.texture binding: no data for submission");
            return TRQ_ERR_GENERIC;
        }
        trq_gl_texture_submit(x, data);
    } else if (x->capturing == 2) {
        if (trq_err e = readback_check(x))
            return e;
    }
    if (trq_err e = trq_gl_texture_apply_compare(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_env(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_texgen(x))
        return e;
    if (trq_err e = trq_gl_texture_enable_filter_mode(x))
        return e;
    if (multi && before != GL_TEXTURE0)
        gl().ActiveTexture(GLenum(before));
    // With no unit chosen, the scenegraph root records the texture under unit 0; unbind applies
    // the same rule, so both name the same slot when given the same arguments.
    if (trq_gl_matrixstate *ms = root_state(x))
        trq_gl_matrixstate_bind_texunit(ms, unit < 0 ? 0 : unit, x);
    return 0;
}

// Needs the same unit argument as the matching bind, because the enables, the texture matrix stack
// and the texgen state belong to the active unit.
trq_err trq_gl_texture_unbind(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (x->texture_name < 0 || x->gltarget < 0)
        return 0;
    const bool multi = multitexture(x);
    const GLint before = multi ? active_unit() : GL_TEXTURE0;
    const kiv_int32 unit = select_unit(x, ac, av);
    trq_gl_report_error("trq.gl.texture: error disabling texture unit");
    if (trq_gl_matrixstate *ms = root_state(x))
        trq_gl_matrixstate_unbind_texunit(ms, unit < 0 ? 0 : unit);
    if (x->capturing == 2)
        return readback_check(x);
    // The pop acts on the texture matrix stack, so that mode is selected first, and modelview is
    // selected again for the drawing that follows.
    gl().MatrixMode(GL_TEXTURE);
    gl().PopMatrix();
    gl().MatrixMode(GL_MODELVIEW);
    trq_gl_report_error("trq.gl.texture: error disabling transform");
    trq_gl_texture_disable_texgen(x);
    trq_gl_texture_disable(x);
    if (multi)
        gl().ActiveTexture(GLenum(before));
    return 0;
}

// Replaces the texture's name and storage. A cube map keeps its target and name; other textures
// get both anew, with the target chosen from x->dim or, when capturing, from the capabilities.
// Sizes, format and data type are then compared with the source, and a difference sets rebuild,
// which leads to the upload.
trq_err trq_gl_texture_create(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!x->support)
        x->support = glcontext_getcaps();
    if (x->gltarget != GL_TEXTURE_CUBE_MAP) {
        GLenum target;
        if (x->capturing >= 1)
            target = trq_gl_texture_choose_target(x);
        else if (x->dim[2] != 0)
            target = GL_TEXTURE_3D;
        else if (x->dim[1] != 0)
            target = trq_gl_texture_choose_target(x);
        else
            target = GL_TEXTURE_1D;
        // a data matrix that cannot fill the storage leaves the texture as it is
        if (trq_err e = check_create_source(x, target)) {
            // Clearing both flags stops the next bind from trying the same matrix again. The check
            // runs before the delete, so the old storage can still be used.
            x->rebuild = 0;
            x->data_pending = 0;
            return e;
        }
        // The delete has to precede the new target, because it disables the target the old texture
        // was using.
        trq_gl_texture_delete(x);
        x->gltarget = kiv_int32(target);
        if (x->texture_name < 1) {
            if (x->texture_name < 0)
                trq_gl_texture_gen_name(x);
            // This flag outlasts a successful create, so the bind that called it goes on to submit
            // the matrix to the new storage.
            x->data_pending = 1;
            x->rebuild = 1;
        }
        trq_gl_texture_bind_target(x);
    } else if (trq_err e = check_create_source(x, GL_TEXTURE_CUBE_MAP)) {
        x->rebuild = 0;
        x->data_pending = 0;
        return e;
    }
    trq_matrix_info src;
    // A capture has no matrix to describe it, so a two-dimension, four-plane source is made up
    // from the texture's current width and height.
    if (x->capturing >= 1) {
        trq_matrix_info_default(&src);
        src.type = x->type;
        src.dimcount = 2;
        src.dim[0] = x->width;
        src.dim[1] = x->height;
        src.planecount = 4;
    } else {
        if (!x->matrix)
            if (trq_err e = trq_gl_texture_make_matrix(x))
                return e;
        if (!trq_gl_texture_matrix_info(x->matrix, &src))
            return TRQ_ERR_GENERIC;
    }
    if (x->data_pending || x->rebuild) {
        if (!trq_gl_texture_support_ready(x)) {
            object_error(x, "trq.gl.texture creating texture: invalid support");
            return TRQ_ERR_GENERIC;
        }
        // Only the dimensions the source has are compared. A changed size is also written to
        // x->dim, which steers the choice of target at the next create.
        kiv_int32 *sizes[3] = {&x->width, &x->height, &x->depth};
        for (int i = 0; i < 3 && i < src.dimcount; i++)
            if (*sizes[i] != src.dim[i]) {
                *sizes[i] = src.dim[i];
                x->dim[i] = src.dim[i];
                x->rebuild = 1;
            }
        if (x->rebuild)
            trq_attr_user_touch(x, sym("dim"));
        const kiv_uint32 format = trq_gl_texture_format(x->colormode_code, src.type);
        if (kiv_int32(format) != x->glformat) {
            x->glformat = kiv_int32(format);
            x->glinternal = kiv_int32(trq_gl_texture_internal_format(format, src.type));
            if (x->glinternal == GL_INVALID_ENUM) {
                object_error(x, "trq.gl.texture setting internal format");
                return TRQ_ERR_GENERIC;
            }
            x->rebuild = 1;
        }
        const kiv_uint32 type = trq_gl_texture_datatype(src.type);
        if (kiv_int32(type) != x->gldatatype) {
            x->gldatatype = kiv_int32(type);
            x->rebuild = 1;
        }
    }
    if (x->gltarget == 0) {
        trq_gl_post_error(x, "trq.gl.texture: unable to enable invalid texture target");
        return TRQ_ERR_GENERIC;
    }
    gl().Enable(target_of(x));
    trq_gl_report_error("trq.gl.texture: error enabling texture target");
    if (trq_err e = trq_gl_texture_apply_env(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_texgen(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_wrap(x))
        return e;
    // A capture passes null data, which makes GL allocate storage without filling it. Matrices of
    // more than three dimensions or four planes have no GL image form here and are rejected.
    if (x->rebuild) {
        const void *data = nullptr;
        if (x->capturing == 0) {
            data = trq_gl_texture_matrix_data(x->matrix);
            if (!data || src.dimcount > 3 || src.planecount > 4)
                return TRQ_ERR_INVALID_PTR;
            // The strides give the padded row length in cells: a cell of 4 bytes and a row of 2560
            // give 640, even if the image is narrower.
            x->unpack_row_length = src.dimstride[0] > 0 ? src.dimstride[1] / src.dimstride[0] : 0;
        }
        gl().PixelStorei(GL_UNPACK_ROW_LENGTH, x->unpack_row_length);
        gl().PixelStorei(GL_UNPACK_ALIGNMENT, x->unpack_alignment);
        if (trq_err e = trq_gl_texture_create_storage(x, data))
            return e;
    }
    if (trq_err e = trq_gl_texture_enable_filter_mode(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_priority(x))
        return e;
    if (trq_err e = trq_gl_texture_apply_border(x))
        return e;
    // Pixel store settings belong to the context and not to the texture, so they are put back for
    // later uploads. Submissions count on the row length of 0 when they check their source.
    gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    trq_gl_report_error("trq.gl.texture: error restoring unpack alignment.");
    // Cleared only at the end. A create that fails after the source check leaves rebuild as it
    // stands, so a set flag makes the next bind try again.
    x->rebuild = 0;
    x->reset_pending = 0;
    return 0;
}

// Submits the whole image at the texture's target; a cube map face is built
// with its mipmaps only when cube is set.
static void tex_image(trq_gl_texture *x, const void *data, bool cube)
{
    const GLenum t = target_of(x), f = GLenum(x->glformat), ty = GLenum(x->gldatatype);
    const GLint in = x->glinternal;
    switch (t) {
    case GL_TEXTURE_1D:
        gl().TexImage1D(t, 0, in, x->width, 0, f, ty, data);
        break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE:
        gl().TexImage2D(t, 0, in, x->width, x->height, 0, f, ty, data);
        break;
    case GL_TEXTURE_3D:
        gl().TexImage3D(t, 0, in, x->width, x->height, x->depth, 0, f, ty, data);
        break;
    // GL_TEXTURE_CUBE_MAP names no image of its own, so the face in cubemap_face is the target of
    // the build.
    case GL_TEXTURE_CUBE_MAP:
        if (cube)
            gluBuild2DMipmaps(GLenum(x->cubemap_face), in, x->width, x->height, f, ty, data);
        break;
    default:
        break;
    }
}

// Data may be null, in which case the storage is allocated with undefined contents.
trq_err trq_gl_texture_create_storage(trq_gl_texture *x, const void *data)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    tex_image(x, data, true);
    return trq_gl_report_error("trq.gl.texture: error submitting texture data");
}

trq_err trq_gl_texture_teximage(trq_gl_texture *x, const void *data)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    tex_image(x, data, false);
    return trq_gl_report_error("trq.gl.texture: setting teximage during submission.");
}

// The data must belong to the matrix that submission_source picks at this moment, since the checks
// take their strides and sizes from that matrix. Null data returns at once and leaves the pending
// flags set.
trq_err trq_gl_texture_submit(trq_gl_texture *x, const void *data)
{
    if (!data)
        return 0;
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    const bool subtex = x->subtex_pending != 0;
    trq_matrix_info src;
    if (!trq_gl_texture_matrix_info(submission_source(x, subtex), &src)) {
        x->data_pending = 0;
        return TRQ_ERR_GENERIC;
    }
    const GLenum t = target_of(x);
    // Dimensions the target does not have count as 1, so a leftover height or depth does not
    // enlarge the size check.
    const kiv_int32 whole_h = t == GL_TEXTURE_1D ? 1 : x->height, whole_d = t == GL_TEXTURE_3D ? x->depth : 1;
    const kiv_uint32 f = kiv_uint32(x->glformat), ty = kiv_uint32(x->gldatatype);
    // the whole image again, from data that holds one
    auto whole = [&]() -> trq_err {
        if (trq_err e = trq_gl_texture_check_source(x, src, x->width, whole_h, whole_d, 0, f, ty))
            return e;
        return trq_gl_texture_teximage(x, data);
    };
    const trq_gl_support *s = x->support;
    // Version 1.3, for example, takes the whole-image path, while 1.4 and 2.0 go on to the
    // sub-image calls. The words are read only once support is known to be ready.
    if (!trq_gl_texture_support_ready(x) ||
        (s->word[TRQ_GL_SUPPORT_VERSION_MAJOR] < 2 && s->word[TRQ_GL_SUPPORT_VERSION_MINOR] < 4)) {
        const trq_err r = subtex ? 0 : whole();
        x->data_pending = 0;
        return r;
    }
    kiv_int32 extent[3];
    if (subtex) {
        for (int i = 0; i < 3; i++) {
            // A dimension the sub-matrix lacks covers one cell at offset 0.
            if (i >= src.dimcount) {
                extent[i] = 1;
                x->offset[i] = 0;
                continue;
            }
            if (x->usedstdim) {
                // The destination end is inclusive and the range is cut at the texture's edge.
                // With a size of 256, start 240 and end 300, the request is 61 cells but only 256
                // - 240 = 16 fit. A reversed range still gives one cell.
                const kiv_int32 start = std::clamp(x->dstdimstart[i], 0, std::max(x->dim[i] - 1, 0));
                x->offset[i] = start;
                const int64_t e = std::min<int64_t>(int64_t(x->dstdimend[i]) - x->dstdimstart[i] + 1,
                                                    int64_t(x->dim[i]) - start);
                extent[i] = e <= 1 ? 1 : kiv_int32(e);
            } else {
                extent[i] = src.dim[i];
                x->offset[i] = 0;
            }
            // Never takes more cells than the source has, whatever destination range was asked
            // for.
            extent[i] = std::min(extent[i], src.dim[i]);
        }
    } else {
        // Without a sub-region, the upload covers everything from the stored offset to the far
        // edge.
        extent[0] = x->width - x->offset[0];
        extent[1] = x->height - x->offset[1];
        extent[2] = x->depth - x->offset[2];
    }
    const kiv_int32 rows = t == GL_TEXTURE_1D ? 1 : extent[1], slices = t == GL_TEXTURE_3D ? extent[2] : 1;
    // Must come before the upload, which would otherwise read past the matrix. Both flags are
    // cleared on refusal so that the same data is not tried at every bind.
    if (trq_err e = trq_gl_texture_check_source(x, src, extent[0], rows, slices, 0, f, ty)) {
        x->subtex_pending = 0;
        x->data_pending = 0;
        return e;
    }
    switch (t) {
    case GL_TEXTURE_1D:
        gl().TexSubImage1D(t, 0, x->offset[0], extent[0], GLenum(f), GLenum(ty), data);
        break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE:
        gl().TexSubImage2D(t, 0, x->offset[0], x->offset[1], extent[0], extent[1], GLenum(f), GLenum(ty), data);
        break;
    case GL_TEXTURE_3D:
        gl().TexSubImage3D(t, 0, x->offset[0], x->offset[1], x->offset[2], extent[0], extent[1], extent[2],
                           GLenum(f), GLenum(ty), data);
        break;
    default:
        break;
    }
    x->subtex_pending = 0;
    trq_err r = 0;
    // A rejected sub-image usually means that the storage does not match, and a full image defines
    // the storage anew. An error still queued from an earlier call would also lead here.
    if (glGetError() != GL_NO_ERROR)
        r = whole();
    x->data_pending = 0;
    return r;
}

// Name 0 is not bound, and callers must not come here with -1: bind returns before this point, and
// create generates a name first. glid follows texture_name.
trq_err trq_gl_texture_bind_target(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    trq_gl_report_error("trq.gl.texture: PRE error binding texture to target");
    if (x->texture_name != 0)
        gl().BindTexture(target_of(x), GLuint(x->texture_name));
    x->glid = x->texture_name;
    trq_gl_report_error("trq.gl.texture: error binding texture to target");
    return 0;
}

// Rejects only a target of 0; a negative one, meaning not yet chosen, is caught earlier by
// trq_gl_texture_bind.
trq_err trq_gl_texture_enable(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (x->gltarget == 0) {
        trq_gl_post_error(x, "trq.gl.texture: unable to enable invalid texture target");
        return TRQ_ERR_GENERIC;
    }
    gl().Enable(target_of(x));
    trq_gl_report_error("trq.gl.texture: error enabling texture target");
    return 0;
}

trq_err trq_gl_texture_disable(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    gl().Disable(target_of(x));
    trq_gl_report_error("trq.gl.texture: error disabling texture target.");
    return 0;
}

// Needs the owning context current. Afterwards texture_name is -1, the value that lets
// trq_gl_texture_gen_name make a new one. The target, format and pending flags are not touched.
void trq_gl_texture_delete(trq_gl_texture *x)
{
    if (!x || x->texture_name <= 0)
        return;
    gl().Disable(target_of(x));
    const GLuint name = GLuint(x->texture_name);
    gl().DeleteTextures(1, &name);
    x->texture_name = -1;
}

// When no suitable context can be made current, the name and the readback are left in place,
// because deleting there could hit another context's texture of the same number.
trq_err trq_gl_texture_destroy(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    trq_err r = 0;
    if (x->texture_name >= 1) {
        if (!trq_gl_texture_own_context(x)) {
            trq_object_error(x, "error destroying texture data, possible memory leak");
        } else {
            trq_gl_texture_delete(x);
            free_readback(x);
            r = trq_gl_report_error("trq.gl.texture: destroying texture");
        }
    }
    x->reset_pending = 0;
    return r;
}

// Drops the GL texture and any capture, and builds anew only if rebuild was set. The matrix is
// conformed before the create so that create measures and uploads the adjusted one.
void trq_gl_texture_reset(trq_gl_texture *x)
{
    if (!x)
        return;
    trq_gl_texture_delete(x);
    free_readback(x);
    if (x->rebuild) {
        trq_gl_texture_conform_matrix(x);
        if (x->matrix)
            trq_gl_texture_create(x);
    }
    x->rebuild = 0;
    x->reset_pending = 0;
}

// Setting rebuild makes create upload storage even where sizes, format and type all match, as can
// happen with a cube map.
trq_err trq_gl_texture_force_create(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    x->rebuild = 1;
    const trq_err e = trq_gl_texture_create(x);
    if (e)
        trq_gl_post_error(x, "trq.gl.texture: unable to create texture!");
    return e;
}

trq_err trq_gl_texture_gen_name(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (x->texture_name < 0) {
        GLuint name = 0;
        gl().GenTextures(1, &name);
        x->texture_name = kiv_int32(name);
        // trq_gl_texture_own_context compares with this later, to decide whether the name may be
        // deleted.
        x->texture_context = glcontext_getcurrent();
    }
    return 0;
}

// The conditions are those under which trq_gl_texture_bind creates, plus a waiting reset; the two
// should be changed together.
bool trq_gl_texture_needs_create(const trq_gl_texture *x)
{
    return x && (x->reset_pending || (x->data_pending && x->texture_name < 0) || x->gltarget < 0 || x->rebuild);
}

// The capabilities are fetched again because another context may offer different ones. Existing
// textures are marked to send their data once more, and the capture source goes through its
// attribute setter again.
trq_err trq_gl_texture_dest_changed(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    x->support = glcontext_getcaps();
    if (x->texture_name > 0)
        x->data_pending = 1;
    trq_attr_setsym(x, sym("capture_source"), x->capture_source);
    return 0;
}

trq_err trq_gl_texture_dest_closing(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Has to come before the destroy, which sets the name to -1. Pending data together with no
    // name is what makes a later bind create the texture again.
    if (x->texture_name > 0)
        x->data_pending = 1;
    x->support = glcontext_getcaps();
    trq_gl_texture_destroy(x);
    return 0;
}

trq_err trq_gl_texture_ob3d_draw(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Binding without arguments uses whichever unit is active. The quad runs from -1 to 1 on both
    // axes, which fills the view when the transforms are identity.
    if (x->debug) {
        trq_gl_texture_bind(x, sym("bind"), 0, nullptr);
        trq_gl_texture_draw_quad(x, -1.f, -1.f, 1.f, 1.f);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    }
    return 0;
}

// Draws with whatever texture and matrices are current, so the caller binds first. Corners run
// counterclockwise when x0 < x1 and y0 < y1, with texture coordinate (0, 0) at (x0, y0).
void trq_gl_texture_draw_quad(trq_gl_texture *, float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.f, 0.f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.f, 0.f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.f, 1.f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.f, 1.f);
    glVertex2f(x0, y1);
    glEnd();
}

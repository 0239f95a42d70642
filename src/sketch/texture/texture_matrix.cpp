// The texture's matrix side: the data matrix with its default image, loading
// a matrix (uyvy through the converter), conforming after a rebuild, loading
// a region for sub-image submission, and reading the texture back into a
// matrix.
#include <GL/gl.h>
#include <GL/glext.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>

#include "gl_context.h"
#include "readback.h"
#include "texture_parts.h"

namespace {

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// The GL entry points come from the texture module's own table, and the readback below makes its
// pixel-store and image calls through it.
const trq_gl_texture_gl &gl()
{
    return trq_gl_texture_glcalls();
}

// Cells of 64 x 64: 1.5 where exactly one of x mod 16 >= 8 and y mod 16 >= 8
// holds, else 0.5.
const char *const kChecker =
    "((((cell[0]%(dim[0]/4))>=(dim[0]/8))||((cell[1]%(dim[1]/4))>=(dim[1]/8)))&&(((cell[0]%(dim[0]/4))<(dim[0]/"
    "8))||((cell[1]%(dim[1]/4))<(dim[1]/8))))+0.5";

// Side of the square image that make_matrix spreads over the data matrix. With 64 the checker
// expression divides evenly: dim/4 is 16 and dim/8 is 8.
constexpr kiv_int32 kDefaultSide = 64;

void *new_matrix(const trq_matrix_info *info)
{
    return trq_object_new_imp(sym("trq_matrix"), 1, info);
}

// Both argument slots are passed even when a selector takes fewer, the unused ones as null. The
// method's pointer-sized result is narrowed to an error code, so this suits only selectors that
// answer with a code, not with an object.
trq_err call(void *o, const char *selector, void *a = nullptr, void *b = nullptr)
{
    return reinterpret_cast<trq_err>(trq_object_method_imp(o, sym(selector), 2, a, b));
}

// A live object that answers as a matrix does.
bool is_matrix(void *o)
{
    return o && !object_isnogood(o) && trq_object_method_imp(o, sym("class_trq_matrix"), 0) != nullptr;
}

// Answers the state the matrix had before. Callers keep that value and hand it back through this
// same function, so a matrix that was already locked stays locked afterwards.
void *lock(void *m, void *state)
{
    return trq_object_method_imp(m, sym("lock"), 1, state);
}

void *one()
{
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}

// A matrix object, or the one registered under the name; a matrix wrapper
// stands for the matrix it holds.
void *matrix_of(const kiv_atom *a)
{
    // Stays null for any atom that is neither an object nor a symbol, and the final test turns
    // that into a null result.
    void *m = nullptr;
    if (atom_gettype(a) == KIV_A_OBJ)
        m = atom_getobj(a);
    else if (atom_gettype(a) == KIV_A_SYM)
        m = trq_object_findregistered(atom_getsym(a));
    if (m && !object_isnogood(m) && !is_matrix(m) && trq_object_classname(m) == sym("trq_matrix_wrapper"))
        m = trq_object_method_imp(m, sym("getmatrix"), 0);
    // Tested again because a registered name may belong to some other kind of object, and a
    // wrapper may answer with nothing.
    return is_matrix(m) ? m : nullptr;
}

// Writes only as many entries as are listed, and the rest keep what the copy info held before.
// Callers here list three or four planes.
void set_map(trq_matrix_copy_info *copy, std::initializer_list<kiv_int32> map)
{
    int i = 0;
    for (kiv_int32 p : map)
        copy->planemap[i++] = p;
}

// Compares only what decides the storage: planes, type and the dimensions in use. Flags and
// strides are ignored, as are entries past dimcount, so a leftover third dimension on a 2-D matrix
// doesn't count as a change.
bool same_layout(const trq_matrix_info &a, const trq_matrix_info &b)
{
    if (a.planecount != b.planecount || a.type != b.type || a.dimcount != b.dimcount)
        return false;
    for (int i = 0; i < a.dimcount && i < TRQ_MATRIX_MAXDIMS; i++)
        if (a.dim[i] != b.dim[i])
            return false;
    return true;
}

void *converter(trq_gl_texture *x)
{
    // Made on first need and kept on the texture, so whole loads and region loads share one
    // converter. A failed creation leaves the field null, and the next call tries again.
    if (!x->convert_object) {
        x->convert_object = trq_object_new_imp(sym("trq_uyvy2argb"), 0);
        if (x->convert_object)
            trq_attr_setlong(x->convert_object, sym("noalpha"), 1);
    }
    return x->convert_object;
}

trq_err no_cache(trq_gl_texture *x)
{
    trq_gl_post_error(x, "trq.gl.texture: unable to create cache: out of memory!");
    return TRQ_ERR_GENERIC;
}

// The data matrix's information for the texture's settings, and its code.
trq_matrix_info data_matrix_info(trq_gl_texture *x)
{
    trq_matrix_info info;
    trq_matrix_info_default(&info);
    // Only positive settings replace the defaults, so an unset dimension keeps the default size.
    for (int i = 0; i < 3; i++)
        if (x->dim[i] > 0)
            info.dim[i] = x->dim[i];
    kiv_symbol *t = x->type;
    if (t == sym("auto") || t == sym("char"))
        info.type = sym("char");
    else if (t == sym("long"))
        info.type = sym("long");
    else if (t == sym("half") || t == sym("float") || t == sym("float16") || t == sym("float32"))
        info.type = sym("float32");
    kiv_symbol *cm = x->colormode;
    struct Row {
        const char *word;
        kiv_int32 planes, code;
    };
    const Row rows[] = {{"auto", 4, TRQ_GL_RGBA},      {"argb", 4, TRQ_GL_RGBA},
                        {"alpha", 1, TRQ_GL_ALPHA},    {"depth", 1, TRQ_GL_DEPTH},
                        {"intensity", 1, TRQ_GL_INTENSITY}, {"luminance", 1, TRQ_GL_LUMINANCE},
                        {"lumalpha", 2, TRQ_GL_LUMINANCE_ALPHA}, {"rgb", 3, TRQ_GL_RGB},
                        {"uyvy", 3, TRQ_GL_UYVY}};
    // Besides filling the info, this sets colormode_code on the texture. A colormode not in the
    // table leaves both the default plane count and the earlier code. For uyvy the width doubles:
    // a dim of 320 gives 640 cells, and make_matrix then stores 640 as the texture's width.
    for (const Row &r : rows)
        if (cm == sym(r.word)) {
            info.planecount = r.planes;
            x->colormode_code = r.code;
            if (r.code == TRQ_GL_UYVY)
                info.dim[0] *= 2;
        }
    info.flags = TRQ_MATRIX_FLAG_ENGINE;
    return info;
}

// The default image into the data matrix, scaled from 64 x 64.
void fill_default_image(trq_gl_texture *x, const trq_matrix_info &shape)
{
    // The image takes the type and plane count of the data matrix, so the copy at the end only has
    // to scale and reorder planes.
    trq_matrix_info info = shape;
    info.dimcount = 2;
    info.dim[0] = info.dim[1] = kDefaultSide;
    void *image = new_matrix(&info);
    // Without an image the data matrix keeps its contents, and make_matrix still reports success.
    if (!image)
        return;
    const char *expr = x->defaultimage == sym("checker") ? kChecker : x->defaultimage == sym("white") ? "1." : "0.";
    kiv_atom av[2];
    atom_setsym(av, sym(expr));
    trq_object_method_typed(image, sym("exprfill"), 1, av, nullptr);
    atom_setlong(av, 0);
    atom_setsym(av + 1, sym("1."));
    trq_object_method_typed(image, sym("exprfill"), 2, av, nullptr);
    trq_matrix_copy_info copy;
    trq_matrix_copy_info_default(&copy);
    copy.flags = 0;
    if (shape.type == sym("float32"))
        set_map(&copy, {3, 0, 1, 2});
    else
        set_map(&copy, {3, 2, 1, 0});
    // a matrix of fewer planes takes the last plane it has in their place
    for (int p = 0; p < TRQ_MATRIX_MAXPLANES; p++)
        copy.planemap[p] = std::min(copy.planemap[p], std::max(info.planecount - 1, 0));
    call(x->matrix, "frommatrix", image, &copy);
    trq_object_free(image);
}

trq_err load_uyvy(trq_gl_texture *x, void *m)
{
    void *conv = converter(x);
    if (!conv) {
        trq_gl_post_error(x, "trq.gl.texture: couldn't create trq.uyvy2argb object!");
        return TRQ_ERR_GENERIC;
    }
    trq_matrix_info before, after;
    // The converter writes straight into the data matrix and may reshape it, so the layout is
    // taken on both sides of the call. Only a real change asks for a rebuild; a steady stream of
    // equal frames does not.
    trq_gl_texture_matrix_info(x->matrix, &before);
    call(conv, "matrix_calc", m, x->matrix);
    trq_gl_texture_matrix_info(x->matrix, &after);
    if (!same_layout(before, after))
        x->rebuild = 1;
    x->colormode_code = TRQ_GL_UYVY;
    return 0;
}

trq_err load_copy(trq_gl_texture *x, void *m)
{
    // Both matrices stay locked from reading their layouts until the copy is done. Every exit
    // after this point has to go through unlock, or they would stay locked.
    void *was_src = lock(m, one()), *was_dst = lock(x->matrix, one());
    auto unlock = [&] {
        lock(m, was_src);
        lock(x->matrix, was_dst);
    };
    trq_matrix_info decided, held;
    trq_gl_texture_matrix_info(m, &decided);
    trq_gl_texture_matrix_info(x->matrix, &held);
    // Kept before the format step, which may change decided to the layout wanted for the upload.
    // The clamp below needs the real source count: with 3 planes a map of 0 1 2 3 becomes 0 1 2 2,
    // and with 1 plane all entries become 0.
    const kiv_int32 source_planes = decided.planecount;
    trq_matrix_copy_info copy;
    trq_matrix_copy_info_default(&copy);
    copy.flags = 0;
    if (trq_err e = trq_gl_texture_matrix_format(x, m, &decided, &copy)) {
        unlock();
        return e;
    }
    decided.flags = TRQ_MATRIX_FLAG_ENGINE;
    // a source of fewer planes gives its last one in the others' place
    for (int p = 0; p < TRQ_MATRIX_MAXPLANES; p++)
        copy.planemap[p] = std::clamp(copy.planemap[p], 0, std::max(source_planes - 1, 0));
    // The matrix is reshaped only when the layout differs, and this must come before the copy,
    // which fills the shape it finds. If setinfo refuses, rebuild stays as it was.
    if (!same_layout(decided, held)) {
        if (trq_err e = call(x->matrix, "setinfo", &decided)) {
            unlock();
            return e;
        }
        x->rebuild = 1;
    }
    call(x->matrix, "frommatrix", m, &copy);
    unlock();
    return 0;
}

// The region's dimension count for the target.
kiv_int32 region_dims(kiv_int32 target, bool &named)
{
    named = true;
    switch (target) {
    case GL_TEXTURE_1D:
        return 1;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_RECTANGLE:
        return 2;
    case GL_TEXTURE_3D:
        return 3;
    default:
        // An unlisted target is treated as 2-D, but named tells the caller not to reshape the
        // region matrix on the strength of that assumption.
        named = false;
        return 2;
    }
}

// The staging matrix's shape for reading the whole texture back.
trq_matrix_info staging_info(const trq_gl_texture *x)
{
    trq_matrix_info info;
    trq_matrix_info_default(&info);
    info.flags |= TRQ_MATRIX_FLAG_ENGINE;
    info.planecount = trq_gl_texture_planecount(kiv_uint32(x->glformat));
    // The highest dimension larger than 1 decides: 640 x 480 x 1 is 2-D, 640 x 1 x 1 is 1-D.
    info.dimcount = x->depth > 1 ? 3 : x->height > 1 ? 2 : 1;
    info.dim[0] = x->width;
    info.dim[1] = x->height;
    info.dim[2] = x->depth;
    info.type = trq_gl_texture_matrix_type(x->type);
    return info;
}

// Reads level 0 into the staging matrix: 0, or the failing code.
trq_err read_texture(trq_gl_texture *x, void *staging, kiv_atom_long adapt, void *dest, trq_matrix_copy_info *copy)
{
    trq_matrix_info info = staging_info(x), dinfo, held;
    trq_gl_texture_matrix_info(dest, &dinfo);
    call(staging, "setinfo_ex", &info);
    // Read back after setinfo_ex because the strides and the shape really held are needed, not
    // those asked for.
    trq_gl_texture_matrix_info(staging, &held);
    void *data = trq_gl_texture_matrix_data(staging);
    if (!data)
        return TRQ_ERR_GENERIC;
    const GLenum t = GLenum(x->gltarget);
    // GL counts a row in pixels while the strides are in bytes. With 4-byte cells and rows padded
    // to 416 bytes, a 100-cell row gives 104, so each row lands on its padded start. A zero cell
    // stride gives 0, which tells GL to use the image's width.
    const kiv_int32 rowlen = held.dimstride[0] > 0 ? held.dimstride[1] / held.dimstride[0] : 0;
    // GL writes the whole level: the staging matrix must hold it
    if (trq_err e = trq_gl_texture_check_source(x, held, x->width, t == GL_TEXTURE_1D ? 1 : x->height,
                                                t == GL_TEXTURE_3D ? x->depth : 1, rowlen,
                                                kiv_uint32(x->glformat), kiv_uint32(x->gldatatype)))
        return e;
    // The check above comes before the bind, so its failure leaves nothing to unbind.
    if (trq_err e = trq_gl_texture_bind(x, sym("bind"), 0, nullptr))
        return e;
    gl().PixelStorei(GL_PACK_ROW_LENGTH, rowlen);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().GetTexImage(t, 0, GLenum(x->glformat), GLenum(x->gldatatype), data);
    gl().PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    const kiv_int32 planes = info.planecount;
    // Four planes come back in reversed order. With fewer planes and a destination of four or more
    // that isn't adapted, destination planes 1 to 3 take staging planes 0 to 2, leaving plane 0
    // outside the colours. An adapted destination has the staging matrix's own planes, so the
    // order is kept.
    if (planes == 4)
        set_map(copy, {3, 2, 1, 0});
    else if (planes >= 1 && planes <= 3 && !adapt && dinfo.planecount >= 4)
        set_map(copy, {0, 0, 1, 2});
    else if (planes >= 1 && planes <= 3)
        set_map(copy, {0, 1, 2});
    else
        set_map(copy, {0, 1, 2, 3});
    copy->flags = 0;
    return trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
}

} // namespace

trq_err trq_gl_texture_make_matrix(trq_gl_texture *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    const trq_matrix_info info = data_matrix_info(x);
    // An existing matrix is reshaped in place, so pointers to it stay valid. If that fails, the
    // sizes and data_pending are left untouched.
    if (x->matrix) {
        if (call(x->matrix, "setinfo_ex", const_cast<trq_matrix_info *>(&info)) != 0)
            return no_cache(x);
    } else if (!(x->matrix = new_matrix(&info))) {
        return no_cache(x);
    }
    x->data_pending = 1;
    // Taken from the info rather than from dim, so defaults and the doubled uyvy width are
    // included.
    x->width = info.dim[0];
    x->height = info.dim[1];
    x->depth = info.dim[2];
    fill_default_image(x, info);
    return 0;
}

trq_err trq_gl_texture_load_matrix(trq_gl_texture *x, void *matrix)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!matrix) {
        trq_gl_post_error(x, "trq.gl.texture: couldn't get matrix object!");
        return TRQ_ERR_GENERIC;
    }
    // A plain default matrix is enough here, with no default image, since the load that follows
    // gives it its layout and cells.
    if (!x->matrix) {
        trq_matrix_info info;
        trq_matrix_info_default(&info);
        info.flags = TRQ_MATRIX_FLAG_ENGINE;
        if (!(x->matrix = new_matrix(&info)))
            return no_cache(x);
    }
    const trq_err e = x->colormode == sym("uyvy") ? load_uyvy(x, matrix) : load_copy(x, matrix);
    if (e)
        return e;
    // Set only after a successful load, so a failed one doesn't announce new data.
    x->data_pending = 1;
    return 0;
}

void trq_gl_texture_conform_matrix(trq_gl_texture *x)
{
    if (!x || !x->matrix)
        return;
    // The settings are swapped for the length of one load and put back afterwards. With argb in
    // place, even a uyvy texture goes through load_copy, which is right because its cells were
    // already converted.
    const kiv_int32 adapt = x->adapt;
    kiv_symbol *colormode = x->colormode;
    // a depth texture stays one: its storage is made from depth values
    x->colormode = colormode == sym("depth") ? colormode : sym("argb");
    x->adapt = 0;
    x->regular_planemap = 1;
    void *old = x->matrix;
    // Clearing the field makes load_matrix create a fresh matrix. Otherwise the source and the
    // destination of the copy would be the same object. The old one must live until the copy has
    // been made.
    x->matrix = nullptr;
    trq_gl_texture_load_matrix(x, old);
    x->regular_planemap = 0;
    x->adapt = adapt;
    x->colormode = colormode;
    if (x->matrix)
        trq_object_free(old);
    else
        x->matrix = old; // no fresh one could be made: keep what there was
}

// The texture keeps ownership, so callers must not free the result. Conforming can replace and
// free this matrix, so ask again rather than hold the pointer across it.
void *trq_gl_texture_getmatrix(trq_gl_texture *x)
{
    return x ? x->matrix : nullptr;
}

trq_err trq_gl_texture_trq_matrix(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // The name may be that of a wrapper, as when trq_gl_texture_read passes its own; matrix_of
    // then finds the matrix inside. An argument that leads to no matrix is ignored with code 0 and
    // changes nothing.
    void *m = ac >= 1 && av ? matrix_of(av) : nullptr;
    if (!m)
        return 0;
    x->capturing = 0;
    // This has to come before the load, so that the new picture goes into a texture without its
    // readback.
    if (x->readback)
        trq_gl_texture_destroy(x);
    return trq_gl_texture_load_matrix(x, m);
}

trq_err trq_gl_texture_subtex_matrix(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    // Only a name is accepted here; an object atom is passed over with code 0, unlike in
    // trq_gl_texture_trq_matrix.
    if (ac < 1 || !av || atom_gettype(av) != KIV_A_SYM)
        return 0;
    void *src = matrix_of(av);
    if (!src) {
        trq_gl_post_error(x, "trq.gl.texture: couldn't get matrix object!");
        return TRQ_ERR_GENERIC;
    }
    if (!x->matrix)
        trq_gl_texture_make_matrix(x);
    if (!x->matrix) {
        trq_gl_post_error(x, "trq.gl.texture: couldn't create cached matrix!");
        return TRQ_ERR_GENERIC;
    }
    x->support = glcontext_getcaps();
    if (!x->support || !x->subtex_matrix)
        return TRQ_ERR_GENERIC;
    trq_matrix_info sub;
    trq_gl_texture_matrix_info(x->subtex_matrix, &sub);
    bool named = false;
    const kiv_int32 n = region_dims(x->gltarget, named);
    bool reshape = named && sub.dimcount != n;
    trq_matrix_copy_info copy;
    trq_matrix_copy_info_default(&copy);
    // The destination region always applies, the source region only when it has been set.
    copy.flags = x->usesrcdim ? TRQ_COPY_USE_SRCDIM | TRQ_COPY_USE_DSTDIM : TRQ_COPY_USE_DSTDIM;
    for (int i = 0; i < 3; i++) {
        copy.srcdimstart[i] = x->srcdimstart[i];
        copy.srcdimend[i] = x->srcdimend[i];
        copy.dstdimstart[i] = 0;
        // Ends are inclusive and the region matrix starts at 0, whatever the place in the texture.
        // A destination from 10 to 73 gives an end of 63, thus 64 cells; without one, a dim of 256
        // gives 255.
        if (i < n)
            copy.dstdimend[i] = x->usedstdim ? x->dstdimend[i] - x->dstdimstart[i] : x->dim[i] - 1;
        else
            copy.dstdimend[i] = 1;
    }
    void *was = lock(src, one());
    trq_matrix_info decided;
    trq_gl_texture_matrix_info(src, &decided);
    // The format step may choose a target for the source matrix. A region goes into the texture
    // that exists, so the target is put back, on failure as well.
    const kiv_int32 target = x->gltarget;
    const trq_err e = trq_gl_texture_matrix_format(x, src, &decided, &copy);
    x->gltarget = target;
    if (e) {
        lock(src, was);
        return e;
    }
    for (int i = 0; i < std::min(decided.dimcount, 3); i++)
        if (sub.dim[i] != copy.dstdimend[i] - copy.dstdimstart[i] + 1)
            reshape = true;
    // cells of another type or plane count would not be what the upload reads
    if (sub.type != decided.type || sub.planecount != decided.planecount)
        reshape = true;
    if (reshape) {
        trq_matrix_info info = sub;
        info.dimcount = n;
        for (int i = 0; i < 3; i++)
            info.dim[i] = i < n ? std::max(copy.dstdimend[i] - copy.dstdimstart[i] + 1, 0) : 1;
        info.type = decided.type;
        info.planecount = decided.planecount;
        info.flags = TRQ_MATRIX_FLAG_ENGINE;
        call(x->subtex_matrix, "setinfo_ex", &info);
        // The row length must match the cells actually held, so the info is read again after the
        // reshape.
        trq_gl_texture_matrix_info(x->subtex_matrix, &sub);
        x->unpack_alignment = 1;
        x->unpack_row_length = sub.dim[0];
    }
    if (x->colormode == sym("uyvy")) {
        if (void *conv = converter(x))
            call(conv, "matrix_calc", src, x->subtex_matrix);
    } else {
        call(x->subtex_matrix, "frommatrix", src, &copy);
    }
    lock(src, was);
    // Both flags are needed: one says that new data waits, the other that it is a region and not
    // the whole picture.
    x->subtex_pending = 1;
    x->data_pending = 1;
    return 0;
}

trq_err trq_gl_texture_tomatrix(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (ac < 1 || !av)
        return TRQ_ERR_GENERIC;
    // Exactly three arguments skip the switch to the texture's own context; the caller's context
    // is then used as it is.
    if (ac != 3 && !trq_gl_texture_own_context(x)) {
        trq_object_error(x, "error setting context during matrix readback");
        return TRQ_ERR_GENERIC;
    }
    if (!glcontext_getcaps())
        return TRQ_ERR_GENERIC;
    // Binding comes before the tests on name and target, so they see the state the bind leaves
    // behind.
    trq_gl_texture_bind(x, sym("bind"), 0, nullptr);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    if (x->texture_name <= 0 || x->gltarget <= 0)
        return TRQ_ERR_GENERIC;
    void *dest = matrix_of(av);
    const kiv_atom_long adapt = ac >= 2 ? atom_getlong(av + 1) : 0;
    if (!dest)
        return TRQ_ERR_GENERIC;
    // The staging wrapper is kept on the texture, so repeated readbacks don't create a new one
    // each time.
    if (!x->tomatrix_object)
        x->tomatrix_object = trq_object_new_imp(sym("trq_matrix_wrapper"), 0);
    void *staging = x->tomatrix_object ? trq_object_method_imp(x->tomatrix_object, sym("getmatrix"), 0) : nullptr;
    if (!staging)
        return TRQ_ERR_GENERIC;
    trq_matrix_copy_info copy;
    trq_matrix_copy_info_default(&copy);
    bool read = false;
    if (x->readback) {
        read = trq_gl_readback_read(static_cast<trq_gl_readback *>(x->readback), x, staging, &copy) == 0;
        trq_gl_report_error_for(x, "readback error");
    }
    // The plain GL read serves both a texture without a readback object and one whose readback
    // failed. Either path leaves its plane order in copy for the final step.
    if (!read)
        if (trq_err e = read_texture(x, staging, adapt, dest, &copy))
            return e;
    // The destination takes the staging matrix's shape before the copy; without adapt it keeps its
    // own.
    if (adapt) {
        trq_matrix_info info;
        trq_gl_texture_matrix_info(staging, &info);
        call(dest, "setinfo", &info);
    }
    call(dest, "frommatrix", staging, &copy);
    return 0;
}

// Clearing means going back to the default image at the current settings, which also marks the
// data for upload. The null test is made there too.
trq_err trq_gl_texture_clear(trq_gl_texture *x)
{
    return trq_gl_texture_make_matrix(x);
}

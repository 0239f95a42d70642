// The matrix wrapper "trq_matrix_wrapper" (a named matrix, still images read
// into it) and the uyvy converter "trq_uyvy2argb".
#include "trq_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using trq::meth;

// Longest name, in bytes, that wrapper_import lets through. The buffer in read_image has one byte
// more for the terminator, so a name of exactly 2048 bytes is still copied whole.
constexpr size_t kMaxName = 2048;

// The "dim" and "name" attributes reach these fields by offsetof. The wrapper owns matrix; dim is
// a copy of the matrix's own size, so code that resizes the matrix must refresh it, as shape and
// wrapper_import do.
struct Wrapper {
    kiv_object ob;
    void *matrix;
    kiv_symbol *name;
    kiv_int32 dimcount;
    kiv_int32 dim[2];
};

struct Uyvy {
    kiv_object ob;
    kiv_int32 noalpha;
};

kiv_class *g_wrapper_class = nullptr, *g_uyvy_class = nullptr;

// Passes two argument words, null where the caller gives none. The result is a bare pointer word:
// the caller casts it to trq_err or to a data pointer, depending on the selector.
void *call(void *o, const char *sel, void *a = nullptr, void *b = nullptr)
{
    return trq_object_method_imp(o, gensym(sel), 2, a, b);
}

trq_err shape(Wrapper *x, kiv_int32 w, kiv_int32 h)
{
    trq_matrix_info info;
    // Read first, so that setinfo changes the size and leaves the type and plane count as they
    // were.
    call(x->matrix, "getinfo", &info);
    info.dimcount = 2;
    info.dim[0] = w;
    info.dim[1] = h;
    trq_err e = trq_err(call(x->matrix, "setinfo", &info));
    // Read back even when setinfo refused, so that dim shows the size the matrix has, not the one
    // asked for.
    call(x->matrix, "getinfo", &info);
    x->dimcount = 2;
    x->dim[0] = info.dim[0];
    x->dim[1] = info.dim[1];
    return e;
}

// ---- the wrapper ----

void *wrapper_new()
{
    auto *x = static_cast<Wrapper *>(trq_object_alloc(g_wrapper_class));
    if (!x)
        return nullptr;
    x->matrix = trq_object_new_imp(gensym("trq_matrix"), 0);
    if (!x->matrix) {
        object_free(x);
        return nullptr;
    }
    shape(x, 1, 1);
    x->name = trq_symbol_unique();
    // A name that could not be registered is dropped, because wrapper_free takes a non-null name
    // to mean that there is a registration to undo.
    if (trq_object_register(x, x->name) != 0)
        x->name = nullptr;
    return x;
}

void wrapper_free(Wrapper *x)
{
    // Unregistered before the matrix goes, so that a lookup by name can't reach a wrapper whose
    // matrix is already freed.
    if (x->name)
        trq_object_unregister(x);
    if (x->matrix)
        trq_object_free(x->matrix);
    x->matrix = nullptr;
}

void *wrapper_getmatrix(Wrapper *x)
{
    return x->matrix;
}

// Setter of "dim": takes width and height, with a height of 1 when only one number is given. An
// empty list changes nothing. A refused size is posted as an error, but the call still returns 0.
kiv_err wrapper_dim_set(Wrapper *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    const kiv_atom_long w = atom_getlong(av), h = ac > 1 ? atom_getlong(av + 1) : 1;
    // Clamped before narrowing to 32 bits, where 4294967301 would turn into a plausible 5. A side
    // below 1 becomes 1; one that is too large becomes the limit plus one, so it stays over the
    // limit for setinfo to judge.
    auto side = [](kiv_atom_long v) { return kiv_int32(std::clamp<kiv_atom_long>(v, 1, TRQ_MATRIX_MAX_SIDE + 1)); };
    if (shape(x, side(w), side(h)) != 0)
        trq_object_error(x, "dim %ld %ld refused", long(w), long(h));
    return 0;
}

bool is_movie(const std::string &name)
{
    static const char *const kinds[] = {".mov", ".mp4", ".m4v", ".avi", ".mkv", ".webm", ".mpg", ".mpeg", ".wmv"};
    // Only what follows the last dot counts, in lower case: "clip.MOV" is a movie, "clip.mov.png"
    // is not.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char *k : kinds)
        if (ext == k)
            return true;
    return false;
}

// The surface of an image file found by name (a full path or along the
// search path).
kiv_jsurface *read_image(const char *given)
{
    char name[kMaxName + 1];
    // The lookup gets a local copy, so the symbol's shared text stays as it is. The file is then
    // opened with the name and path id as the lookup left them.
    std::snprintf(name, sizeof name, "%s", given);
    short path = 0;
    kiv_uint32 type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return nullptr;
    return jgraphics_image_surface_create_from_file(name, path);
}

// Answers the plain "importmovie" call and does the work for the typed one. The checks and the
// reading come before the matrix is touched, so a bad name or an unreadable file leaves it
// unchanged.
trq_err wrapper_import(Wrapper *x, kiv_symbol *s)
{
    if (!s || !s->name || !*s->name) {
        trq_object_error(x, "importmovie: no file name");
        return TRQ_ERR_GENERIC;
    }
    if (std::strlen(s->name) > kMaxName) {
        trq_object_error(x, "importmovie: file name too long");
        return TRQ_ERR_GENERIC;
    }
    if (is_movie(s->name)) {
        trq_object_error(x, "importmovie: %s: movies are not read", s->name);
        return TRQ_ERR_GENERIC;
    }
    kiv_jsurface *img = read_image(s->name);
    if (!img) {
        trq_object_error(x, "importmovie: can't read %s", s->name);
        return TRQ_ERR_GENERIC;
    }
    const trq_err e = trq_err(call(x->matrix, "from_image_surface", img));
    // The surface belongs to this function and is released whether or not the matrix accepted it.
    jgraphics_surface_destroy(img);
    trq_matrix_info info;
    call(x->matrix, "getinfo", &info);
    // The import may have changed the matrix size, so the copy is refreshed; a one-dimensional
    // matrix shows a height of 1.
    x->dim[0] = info.dim[0], x->dim[1] = info.dimcount > 1 ? info.dim[1] : 1;
    return e;
}

trq_err wrapper_importmovie(Wrapper *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // With no arguments a null symbol goes on, and wrapper_import reports the missing name.
    const trq_err e = wrapper_import(x, ac > 0 && av ? atom_getsym(av) : nullptr);
    if (rv)
        atom_setlong(rv, e);
    return e;
}

// ---- uyvy ----

void *uyvy_new()
{
    return trq_object_alloc(g_uyvy_class);
}

unsigned char clamp8(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// BT.601, studio range.
void uyvy_pixel(int y, int u, int v, unsigned char *argb)
{
    // Fixed point in 256ths: adding 128 rounds before the shift by 8. For y 81, u 90, v 240, c is
    // 19370, d is -38 and e is 112; the sums shift down to 255, 0 and -1, and clamp8 makes that
    // 255, 0, 0.
    const int c = 298 * (y - 16), d = u - 128, e = v - 128;
    argb[0] = 255;
    argb[1] = clamp8((c + 409 * e + 128) >> 8);
    argb[2] = clamp8((c - 100 * d - 208 * e + 128) >> 8);
    argb[3] = clamp8((c + 516 * d + 128) >> 8);
}

// Each input cell carries two pixels that share one u and one v, so the output is twice as wide:
// 320 cells give 640 pixels.
trq_err uyvy_matrix_calc(Uyvy *x, void *in, void *out)
{
    if (!in || !out)
        return TRQ_ERR_INVALID_PTR;
    if (!trq::matrix_is(in) || !trq::matrix_is(out)) {
        trq_object_error(x, "matrix_calc: input and output must be matrices");
        return TRQ_ERR_INVALID_OBJECT;
    }
    trq_matrix_info si, di;
    call(in, "getinfo", &si);
    if (si.type != gensym("char") || si.planecount != 4 || si.dimcount > 2) {
        trq_object_error(x, "matrix_calc: the input must be a char matrix of 4 planes and 2 dimensions");
        return TRQ_ERR_GENERIC;
    }
    const kiv_int32 w = si.dim[0], h = si.dimcount > 1 ? si.dim[1] : 1;
    call(out, "getinfo", &di);
    di.type = gensym("char");
    di.planecount = 4;
    di.dimcount = 2;
    // Compared with half the limit first, so that w * 2 can't overflow; a width that is too large
    // is handed to setinfo as the limit plus one.
    di.dim[0] = w > TRQ_MATRIX_MAX_SIDE / 2 ? TRQ_MATRIX_MAX_SIDE + 1 : w * 2;
    di.dim[1] = h;
    if (trq_err e = trq_err(call(out, "setinfo", &di)))
        return e;
    // The strides used below are those the matrix has after the resize, and the data pointers too
    // are fetched only after it.
    call(out, "getinfo", &di);
    const auto *src = static_cast<const unsigned char *>(call(in, "getdata"));
    auto *dst = static_cast<unsigned char *>(call(out, "getdata"));
    if (!src || !dst)
        return TRQ_ERR_INVALID_PTR;
    // A one-dimensional input has no second stride to read; its single row starts at offset 0.
    const size_t srow = si.dimcount > 1 ? size_t(si.dimstride[1]) : 0, drow = size_t(di.dimstride[1]);
    for (kiv_int32 r = 0; r < h; r++)
        for (kiv_int32 c = 0; c < w; c++) {
            const unsigned char *p = src + size_t(r) * srow + size_t(c) * 4;
            unsigned char *q = dst + size_t(r) * drow + size_t(c) * 8;
            // The cell's bytes are u, y0, v, y1. Cell c fills output pixels 2c and 2c + 1, four
            // bytes each.
            uyvy_pixel(p[1], p[0], p[2], q);
            uyvy_pixel(p[3], p[0], p[2], q + 4);
        }
    return 0;
}

// trq_object_new_imp reads its arguments as pointer-sized words, so the integers are cast to void
// * to match. The two null words stand where "dim" passes null and wrapper_dim_set.
void *make_attr(const char *name, const char *type, kiv_atom_long flags, size_t offset)
{
    return trq_object_new_imp(gensym("trq_attr_offset"), 6, name, gensym(type), reinterpret_cast<void *>(flags),
                              nullptr, nullptr, reinterpret_cast<void *>(offset));
}

} // namespace

namespace trq {

// Can be called again: a class already held or found by name is kept. Each global is set only
// after its class is registered, so a later call retries a failed one; if the second class fails,
// the first stays.
trq_err matrix_wrapper_class_init()
{
    if (!g_wrapper_class && !(g_wrapper_class = trq_class_findbyname(gensym("trq_matrix_wrapper")))) {
        kiv_class *c = trq_class_new("trq_matrix_wrapper", meth(wrapper_new), meth(wrapper_free), sizeof(Wrapper),
                                     KIV_A_CANT, 0);
        if (!c)
            return TRQ_ERR_OUT_OF_MEMORY;
        trq_class_addmethod(c, meth(wrapper_getmatrix), "getmatrix", KIV_A_CANT, 0);
        trq_class_addmethod(c, meth(wrapper_import), "importmovie", KIV_A_CANT, 0);
        // The same name is added twice: the plain method takes a symbol, this one takes atoms and
        // also puts the error code in the return atom.
        trq_class_addtypedwrapper(c, meth(wrapper_importmovie), "importmovie", KIV_A_GIMMEBACK, 0);
        // Eight words are as many as trq_object_new_imp passes on. The setter is given here
        // because a new "dim" has to resize the matrix, not just overwrite the two fields.
        trq_class_addattr(c, trq_object_new_imp(gensym("trq_attr_offset_array"), 8, "dim", gensym("long"),
                                                reinterpret_cast<void *>(2), reinterpret_cast<void *>(0x08040000),
                                                nullptr, meth(wrapper_dim_set),
                                                reinterpret_cast<void *>(offsetof(Wrapper, dimcount)),
                                                reinterpret_cast<void *>(offsetof(Wrapper, dim))));
        trq_class_addattr(c, make_attr("name", "symbol", 0x202, offsetof(Wrapper, name)));
        if (trq_err e = trq_class_register(c)) {
            class_free(c);
            return e;
        }
        g_wrapper_class = c;
    }
    if (!g_uyvy_class && !(g_uyvy_class = trq_class_findbyname(gensym("trq_uyvy2argb")))) {
        kiv_class *c = trq_class_new("trq_uyvy2argb", meth(uyvy_new), nullptr, sizeof(Uyvy), KIV_A_CANT, 0);
        if (!c)
            return TRQ_ERR_OUT_OF_MEMORY;
        trq_class_addmethod(c, meth(uyvy_matrix_calc), "matrix_calc", KIV_A_CANT, 0);
        trq_class_addattr(c, make_attr("noalpha", "long", 0x08040000, offsetof(Uyvy, noalpha)));
        if (trq_err e = trq_class_register(c)) {
            class_free(c);
            return e;
        }
        g_uyvy_class = c;
    }
    return 0;
}

} // namespace trq

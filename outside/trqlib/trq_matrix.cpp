// The matrix class "trq_matrix": information records, shaping, data, lock,
// copies with plane maps and ranges, filling by expression and taking an
// image surface.
#include "trq_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// A field added, widened or moved stops the build here. The gaps also fix the room for the arrays:
// dim and dimstride take 128 bytes each.
static_assert(offsetof(trq_matrix_info, type) == 8 && offsetof(trq_matrix_info, flags) == 16 &&
                  offsetof(trq_matrix_info, dimcount) == 20 && offsetof(trq_matrix_info, dim) == 24 &&
                  offsetof(trq_matrix_info, dimstride) == 152 && offsetof(trq_matrix_info, planecount) == 280 &&
                  sizeof(trq_matrix_info) == 288,
              "the information record's layout is fixed");

namespace trq {

// Element types: 1 char, 2 long, 3 float32, 4 float64; 0 for anything else.
int elem_kind(kiv_symbol *type)
{
    // Types are compared by symbol pointer, which relies on gensym giving one symbol per name. The
    // numbers order the kinds too: convert takes 3 and above as floating point.
    static kiv_symbol *const c = gensym("char"), *const l = gensym("long"), *const f = gensym("float32"),
                             *const d = gensym("float64");
    return type == c ? 1 : type == l ? 2 : type == f ? 3 : type == d ? 4 : 0;
}

size_t elem_size(int kind)
{
    // Indexed by the kinds of elem_kind, so the two must change together.
    static const size_t sizes[] = {0, 1, 4, 4, 8};
    return kind >= 0 && kind <= 4 ? sizes[kind] : 0;
}

unsigned char to_char(double v)
{
    if (!(v > 0)) // also NaN
        return 0;
    if (v >= 1)
        return 255;
    // The range tests above keep the product within 0..255 for the cast. 0.5 gives 127.5, which
    // rounds to 128.
    return static_cast<unsigned char>(std::lround(v * 255.0));
}

} // namespace trq

namespace {

using trq::elem_kind;
using trq::elem_size;
using trq::meth;

// The object header comes first so that the kernel can treat a Matrix as an object. The matrix
// owns data, which is bytes long and laid out as info says; apply_info changes the three together.
// lock is just a stored value that no method here consults.
struct Matrix {
    kiv_object ob;
    trq_matrix_info info;
    unsigned char *data;
    size_t bytes;
    kiv_ptr_int lock;
};

kiv_class *g_matrix_class = nullptr;

// Test hook: makes that are still to fail as if memory ran out.
std::atomic<int> g_fail_makes{0};

bool fail_this_make()
{
    // The exchange lets each of several threads take its own failure from the count, and a lost
    // race reloads pending. After a count of 2, two makes fail and the third goes through.
    int pending = g_fail_makes.load(std::memory_order_relaxed);
    while (pending > 0)
        if (g_fail_makes.compare_exchange_weak(pending, pending - 1))
            return true;
    return false;
}

// The most bytes a matrix holds: 16384 x 16384 cells of 4 float32 planes.
constexpr size_t kMaxBytes = size_t(1) << 32;

bool is_matrix(void *o)
{
    // Order matters: the object is checked before its class is asked for. Until matrix_class_init
    // has run, nothing counts as a matrix.
    return o && !object_isnogood(o) && g_matrix_class && object_class(o) == g_matrix_class;
}

// The shape of a record with derived strides, and its byte count: 0, 'EROR'
// for a bad type or count, 'OMEM' for a side over the cap or an overflow.
trq_err shape_of(const trq_matrix_info &in, trq_matrix_info &out, size_t &bytes)
{
    const int kind = elem_kind(in.type);
    if (!kind || in.dimcount < 1 || in.dimcount > TRQ_MATRIX_MAXDIMS || in.planecount < 1 ||
        in.planecount > TRQ_MATRIX_MAXPLANES)
        return TRQ_ERR_GENERIC;
    // The caller's strides are not read. Starting from zeros also clears the sides and strides
    // past dimcount.
    out = trq_matrix_info{};
    out.unused = in.unused;
    out.type = in.type;
    out.flags = in.flags;
    out.dimcount = in.dimcount;
    out.planecount = in.planecount;
    // Planes lie side by side within a cell, so the first stride is the cell's size. For 320 x 240
    // cells of 4 char planes the strides are 4 and 1280, and the total is 307200 bytes.
    size_t size = elem_size(kind) * size_t(in.planecount);
    for (int i = 0; i < in.dimcount; i++) {
        // A side below 1 counts as 1, so no matrix is empty and the walks below have at least one
        // cell.
        const kiv_int32 d = std::max<kiv_int32>(in.dim[i], 1);
        if (d > TRQ_MATRIX_MAX_SIDE)
            return TRQ_ERR_OUT_OF_MEMORY;
        // Only strides are held to 32 bits; the total after the last side may be larger. Cells of
        // 16 bytes at 16384 x 16384 have strides of 16 and 262144 and a total of 2^32, which is
        // just allowed.
        if (size > size_t(INT32_MAX)) // a stride must fit its 32-bit field
            return TRQ_ERR_OUT_OF_MEMORY;
        out.dim[i] = d;
        out.dimstride[i] = kiv_int32(size);
        // Tested by division before multiplying, since a wrapped product would look small and pass
        // the cap below.
        if (size > std::numeric_limits<size_t>::max() / size_t(d))
            return TRQ_ERR_OUT_OF_MEMORY;
        size *= size_t(d);
    }
    if (size > kMaxBytes)
        return TRQ_ERR_OUT_OF_MEMORY;
    bytes = size;
    return 0;
}

// Strides follow from the fields compared here. Flags are left out, so a change of flags alone
// keeps the cells.
bool same_shape(const trq_matrix_info &a, const trq_matrix_info &b)
{
    if (a.type != b.type || a.dimcount != b.dimcount || a.planecount != b.planecount)
        return false;
    for (int i = 0; i < a.dimcount; i++)
        if (a.dim[i] != b.dim[i])
            return false;
    return true;
}

// Puts a new shape in place, or leaves the matrix wholly unchanged on an error: the shape is
// worked out in a local record and the new block is obtained before the old one is released.
trq_err apply_info(Matrix *x, const trq_matrix_info *in)
{
    if (!in)
        return TRQ_ERR_INVALID_PTR;
    trq_matrix_info next;
    size_t bytes = 0;
    if (trq_err e = shape_of(*in, next, bytes))
        return e;
    // With the same shape, the cells keep their contents and their address, and just the flags and
    // the unused field can change.
    if (x->data && same_shape(x->info, next)) {
        x->info = next;
        return 0;
    }
    auto *data = static_cast<unsigned char *>(trq_newptr(kiv_atom_long(bytes)));
    if (!data)
        return TRQ_ERR_OUT_OF_MEMORY;
    std::memset(data, 0, bytes);
    // Pointers handed out earlier by matrix_getdata end here.
    if (x->data)
        trq_disposeptr(x->data);
    x->data = data;
    x->bytes = bytes;
    x->info = next;
    return 0;
}

// ---- methods ----

void *matrix_new(trq_matrix_info *info)
{
    if (fail_this_make())
        return nullptr;
    // apply_info tests data before anything here sets it, so the fields must come zeroed from the
    // allocation.
    auto *x = static_cast<Matrix *>(trq_object_alloc(g_matrix_class));
    if (!x)
        return nullptr;
    trq_matrix_info def;
    trq_matrix_info_default(&def);
    trq_err e = apply_info(x, info ? info : &def);
    // A bad record doesn't fail the make: the object starts as one cell of 4 char planes. If even
    // that can't be allocated, data stays null, which is why later methods test it.
    if (e != 0) {
        trq_object_error(x, "bad matrix information, the default is used");
        apply_info(x, &def);
    }
    return x;
}

void matrix_free(Matrix *x)
{
    if (x->data)
        trq_disposeptr(x->data);
    x->data = nullptr;
}

trq_err matrix_getinfo(Matrix *x, trq_matrix_info *out)
{
    if (!out)
        return TRQ_ERR_INVALID_PTR;
    *out = x->info;
    return 0;
}

trq_err matrix_setinfo(Matrix *x, trq_matrix_info *in)
{
    // A bad type or count is only returned as a code, while running out of memory or over a limit
    // is also posted.
    trq_err e = apply_info(x, in);
    if (e == TRQ_ERR_OUT_OF_MEMORY)
        trq_object_error(x, "matrix too large");
    return e;
}

// The pointer holds until a call changes the shape or the object is freed. It is null if no cells
// could be allocated.
void *matrix_getdata(Matrix *x)
{
    return x->data;
}

void *matrix_lock(Matrix *x, void *state)
{
    // Swaps in the new state and returns the old one, so that callers can nest: pass 1, keep the
    // answer, and pass it back when done. It doesn't wait or block.
    const kiv_ptr_int was = x->lock;
    x->lock = reinterpret_cast<kiv_ptr_int>(state);
    return reinterpret_cast<void *>(was);
}

// Answers 1: the object is a matrix.
void *matrix_is_one(Matrix *)
{
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}

// ---- elements ----

double read_elem(int kind, const unsigned char *p)
{
    // Char cells come out as 0..255, unlike the 0..1 that write_elem takes; convert bridges the
    // two. The bytes are copied out so that p needs no alignment.
    switch (kind) {
    case 1:
        return *p;
    case 2: {
        kiv_int32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 3: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

// Writes a value of the destination's own scale (char cells as 0..1).
void write_elem(int kind, unsigned char *p, double v)
{
    switch (kind) {
    case 1:
        *p = trq::to_char(v);
        break;
    case 2: {
        // Converting a double outside the 32-bit range is undefined, so both ends are clamped
        // first, and NaN leaves 0. Other values lose their fraction toward zero: 2.9 gives 2 and
        // -2.9 gives -2.
        kiv_int32 l = 0;
        if (v >= double(INT32_MAX))
            l = INT32_MAX;
        else if (v <= double(INT32_MIN))
            l = INT32_MIN;
        else if (v == v)
            l = kiv_int32(v);
        std::memcpy(p, &l, 4);
        break;
    }
    case 3: {
        float f = float(v);
        std::memcpy(p, &f, 4);
        break;
    }
    default:
        std::memcpy(p, &v, 8);
        break;
    }
}

// A source element on the destination's scale.
double convert(int from, int to, double v)
{
    // Char 128 becomes 128 / 255, about 0.502, in a float cell but stays 128 in a long one. A
    // float goes into char unchanged, because to_char multiplies by 255 itself.
    const bool ffloat = from >= 3, tfloat = to >= 3;
    if (from == 1 && to != 1)
        return tfloat ? v / 255.0 : v;
    // The division cancels the multiplication in to_char, so long 128 is stored as 128 and long
    // 300 is clamped to 255.
    if (to == 1 && from != 1)
        return ffloat ? v : v / 255.0; // a long into char keeps its number
    return v;
}

// ---- copies ----

// Byte offsets of the cells a dimension's copy visits, one pair per
// destination cell.
struct Walk {
    std::vector<size_t> dst, src;
};

kiv_int32 clampi(kiv_int32 v, kiv_int32 lo, kiv_int32 hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Lists the cells visited along dimension i. Range ends are inclusive and clamped to the matrix,
// and a start beyond its end walks backward, which mirrors the image.
Walk walk_of(const trq_matrix_info &d, const trq_matrix_info &s, const trq_matrix_copy_info *ci, int i)
{
    const kiv_int32 flags = ci ? ci->flags : 0;
    const kiv_int32 dlast = d.dim[i] - 1;
    kiv_int32 ds = 0, de = dlast;
    if (flags & TRQ_COPY_USE_DSTDIM)
        ds = clampi(ci->dstdimstart[i], 0, dlast), de = clampi(ci->dstdimend[i], 0, dlast);
    kiv_int32 ss = 0, se = 0;
    // A source with fewer dimensions is read at index 0 in the ones it lacks, so a flat image is
    // repeated through every layer of a deeper matrix.
    if (i < s.dimcount) {
        const kiv_int32 slast = s.dim[i] - 1;
        se = slast;
        if (flags & TRQ_COPY_USE_SRCDIM)
            ss = clampi(ci->srcdimstart[i], 0, slast), se = clampi(ci->srcdimend[i], 0, slast);
    }
    // Both are at least 1, so the division below is sound.
    const int64_t nd = std::abs(int64_t(de) - ds) + 1, ns = std::abs(int64_t(se) - ss) + 1;
    const int64_t dstep = de < ds ? -1 : 1, sstep = se < ss ? -1 : 1;
    Walk w;
    w.dst.reserve(size_t(nd));
    w.src.reserve(size_t(nd));
    for (int64_t k = 0; k < nd; k++) {
        // Scales by picking cells, without blending: 4 source cells into 2 take 0 and 2, and 2
        // into 4 take 0, 0, 1, 1. As k stays below nd, the quotient stays below ns and the source
        // range is not overrun.
        const int64_t di = ds + dstep * k, si = ss + sstep * (k * ns / nd);
        w.dst.push_back(size_t(di) * size_t(d.dimstride[i]));
        w.src.push_back(i < s.dimcount ? size_t(si) * size_t(s.dimstride[i]) : 0);
    }
    return w;
}

trq_err copy_cells(Matrix *x, const trq_matrix_info &s, const unsigned char *sdata, const trq_matrix_copy_info *ci)
{
    const trq_matrix_info &d = x->info;
    kiv_int32 map[TRQ_MATRIX_MAXPLANES];
    // map[p] is the source plane for destination plane p. The whole map is checked before the
    // first cell is written, so a bad one leaves the destination as it was.
    for (int p = 0; p < d.planecount; p++) {
        map[p] = ci ? ci->planemap[p] : p;
        // Without copy information a source with fewer planes repeats its last one: a single plane
        // fills all 4. An explicit map gets no such help and fails below.
        if (!ci && map[p] >= s.planecount)
            map[p] = s.planecount - 1;
        if (map[p] < 0 || map[p] >= s.planecount) {
            trq_object_error(x, "frommatrix: plane %d of a matrix of %d planes", int(map[p]), int(s.planecount));
            return TRQ_ERR_GENERIC;
        }
    }
    const int dk = elem_kind(d.type), sk = elem_kind(s.type);
    const size_t des = elem_size(dk), ses = elem_size(sk);
    std::vector<Walk> walks;
    for (int i = 0; i < d.dimcount; i++)
        walks.push_back(walk_of(d, s, ci, i));
    // Counts through dimensions 1 and up like an odometer, while dimension 0 is the inner loop and
    // its entry stays 0.
    std::vector<size_t> at(size_t(d.dimcount), 0);
    for (;;) {
        size_t doff = 0, soff = 0;
        for (int i = 1; i < d.dimcount; i++)
            doff += walks[size_t(i)].dst[at[size_t(i)]], soff += walks[size_t(i)].src[at[size_t(i)]];
        const Walk &w0 = walks[0];
        for (size_t k = 0; k < w0.dst.size(); k++) {
            unsigned char *dc = x->data + doff + w0.dst[k];
            const unsigned char *sc = sdata + soff + w0.src[k];
            for (int p = 0; p < d.planecount; p++) {
                const unsigned char *se = sc + size_t(map[p]) * ses;
                unsigned char *de = dc + size_t(p) * des;
                // Equal types are copied byte for byte, so floats keep values outside 0..1 and no
                // rounding takes place.
                if (dk == sk)
                    std::memcpy(de, se, des);
                else
                    write_elem(dk, de, convert(sk, dk, read_elem(sk, se)));
            }
        }
        int i = 1;
        // Steps the lowest dimension that has cells left and resets the ones before it. When all
        // have run out, or there is only dimension 0, the copy is complete.
        for (; i < d.dimcount; i++) {
            if (++at[size_t(i)] < walks[size_t(i)].dst.size())
                break;
            at[size_t(i)] = 0;
        }
        if (i >= d.dimcount)
            return 0;
    }
}

trq_err matrix_frommatrix(Matrix *x, void *source, trq_matrix_copy_info *ci)
{
    if (!source)
        return TRQ_ERR_INVALID_PTR;
    if (!is_matrix(source)) {
        trq_object_error(x, "frommatrix: the source is no matrix");
        return TRQ_ERR_INVALID_OBJECT;
    }
    auto *src = static_cast<Matrix *>(source);
    if (!x->data || !src->data)
        return TRQ_ERR_INVALID_PTR;
    // A mirrored or scaled copy onto itself would otherwise read cells it has already overwritten.
    if (src == x) { // the cells read are taken before any is written
        std::vector<unsigned char> copy(x->data, x->data + x->bytes);
        return copy_cells(x, src->info, copy.data(), ci);
    }
    return copy_cells(x, src->info, src->data, ci);
}

// ---- filling ----

// [plane] expression: the expression for every cell into that plane, or all.
trq_err matrix_exprfill(Matrix *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av) {
        trq_object_error(x, "exprfill: no expression");
        return TRQ_ERR_GENERIC;
    }
    kiv_atom_long plane = -1;
    const kiv_atom *text = av;
    // With two or more atoms the first must be a plane number, and atoms past the second are
    // ignored. A lone atom is the expression, even when it is a number.
    if (ac >= 2) {
        plane = atom_getlong(av);
        text = av + 1;
        if (plane < 0 || plane >= x->info.planecount) {
            trq_object_error(x, "exprfill: no plane %ld", long(plane));
            return TRQ_ERR_GENERIC;
        }
    }
    std::string src;
    if (atom_gettype(text) == KIV_A_SYM) {
        kiv_symbol *s = atom_getsym(text);
        src = s && s->name ? s->name : "";
    } else {
        // A number is turned into text for the same compiler; 17 digits bring the same double
        // back.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", atom_getfloat(text));
        src = buf;
    }
    trq::Expr expr;
    // Compiled once, before any cell is touched, so an expression that can't be read leaves the
    // matrix as it was.
    if (!trq::expr_compile(src.c_str(), expr)) {
        trq_object_error(x, "exprfill: can't read the expression \"%.64s\"", src.c_str());
        return TRQ_ERR_GENERIC;
    }
    if (!x->data)
        return TRQ_ERR_INVALID_PTR;
    const trq_matrix_info &d = x->info;
    const int kind = elem_kind(d.type);
    const size_t es = elem_size(kind);
    const int first = plane < 0 ? 0 : int(plane), last = plane < 0 ? d.planecount - 1 : int(plane);
    kiv_int32 cell[TRQ_MATRIX_MAXDIMS] = {};
    for (;;) {
        size_t off = 0;
        for (int i = 0; i < d.dimcount; i++)
            off += size_t(cell[i]) * size_t(d.dimstride[i]);
        // Evaluated once per cell, and the planes chosen share the value. In a char matrix 0.5 is
        // stored as 128.
        const double v = trq::expr_run(expr, cell, d.dim, d.dimcount);
        for (int p = first; p <= last; p++)
            write_elem(kind, x->data + off + size_t(p) * es, v);
        int i = 0;
        for (; i < d.dimcount; i++) {
            if (++cell[i] < d.dim[i])
                break;
            cell[i] = 0;
        }
        if (i >= d.dimcount)
            return 0;
    }
}

// The surface's pixels (bytes blue, green, red, alpha, premultiplied) as
// cells alpha, red, green, blue in straight colour.
trq_err matrix_from_image_surface(Matrix *x, kiv_jsurface *s)
{
    if (!s)
        return TRQ_ERR_INVALID_PTR;
    const kiv_int32 w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    if (w < 1 || h < 1)
        return TRQ_ERR_GENERIC;
    // Starts from the current record to keep its flags. The reshape comes before the pixels are
    // locked, so its error return has nothing to unlock; if the lock then fails, the new shape
    // remains.
    trq_matrix_info info = x->info;
    info.type = gensym("char");
    info.dimcount = 2;
    info.dim[0] = w;
    info.dim[1] = h;
    info.planecount = 4;
    if (trq_err e = matrix_setinfo(x, &info))
        return e;
    kiv_int32 stride = 0, ps = 0;
    const unsigned char *px = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, w, h, &stride, &ps);
    if (!px)
        return TRQ_ERR_GENERIC;
    trq::unpremultiply_into(px, stride, ps, w, h, x->data, size_t(x->info.dimstride[1]));
    jgraphics_image_surface_unlockpixels_readonly(s, px);
    return 0;
}

} // namespace

namespace trq {

void unpremultiply_into(const unsigned char *px, kiv_int32 stride, kiv_int32 ps, kiv_int32 w, kiv_int32 h,
                        unsigned char *cells, size_t rowstride)
{
    // Four bytes are read per pixel, so a smaller step is taken as 4.
    if (ps < 4)
        ps = 4;
    for (kiv_int32 y = 0; y < h; y++)
        for (kiv_int32 xx = 0; xx < w; xx++) {
            const unsigned char *p = px + size_t(y) * size_t(stride) + size_t(xx) * size_t(ps);
            unsigned char *c = cells + size_t(y) * rowstride + size_t(xx) * 4;
            const unsigned a = p[3];
            auto un = [a](unsigned v) -> unsigned char {
                if (a == 0)
                    return 0;
                // Adding half of alpha rounds to the nearest: blue 64 at alpha 128 gives (16320 +
                // 64) / 128 = 128. A colour above its alpha would pass 255 and is clamped, and
                // alpha 0 returns earlier because it can't divide.
                const unsigned s = (v * 255 + a / 2) / a;
                return static_cast<unsigned char>(s > 255 ? 255 : s);
            };
            c[0] = p[3], c[1] = un(p[2]), c[2] = un(p[1]), c[3] = un(p[0]);
        }
}

bool matrix_is(void *o)
{
    return is_matrix(o);
}

// May be called again: once the class is known it returns at once, and a class already registered
// under the name is adopted.
trq_err matrix_class_init()
{
    if (g_matrix_class)
        return 0;
    if (kiv_class *had = trq_class_findbyname(gensym("trq_matrix"))) {
        g_matrix_class = had;
        return 0;
    }
    kiv_class *c = trq_class_new("trq_matrix", meth(matrix_new), meth(matrix_free), sizeof(Matrix), KIV_A_CANT, 0);
    if (!c)
        return TRQ_ERR_OUT_OF_MEMORY;
    trq_class_addmethod(c, meth(matrix_getinfo), "getinfo", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(matrix_setinfo), "setinfo", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(matrix_setinfo), "setinfo_ex", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(matrix_getdata), "getdata", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(matrix_lock), "lock", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(matrix_frommatrix), "frommatrix", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(matrix_from_image_surface), "from_image_surface", KIV_A_CANT, 0);
    // The only method here that takes a list of atoms; the others take typed pointers, so their
    // signatures must match what callers pass.
    trq_class_addmethod(c, meth(matrix_exprfill), "exprfill", KIV_A_GIMME, 0);
    trq_class_addmethod(c, meth(matrix_is_one), "class_trq_matrix", KIV_A_CANT, 0);
    trq_err e = trq_class_register(c);
    // g_matrix_class is set only after registration succeeds, so after a failure the class is
    // freed and a later call can try again.
    if (e != 0) {
        class_free(c);
        return e;
    }
    g_matrix_class = c;
    return 0;
}

} // namespace trq

extern "C" {

TRQ_EXPORT trq_err trq_matrix_info_default(trq_matrix_info *info)
{
    if (!info)
        return TRQ_ERR_INVALID_PTR;
    *info = trq_matrix_info{};
    info->type = gensym("char");
    info->dimcount = 2;
    info->dim[0] = info->dim[1] = 1;
    info->planecount = 4;
    // One byte times 4 planes, the same strides that shape_of would derive, so the record is
    // usable without passing through a matrix.
    info->dimstride[0] = info->dimstride[1] = 4;
    return 0;
}

TRQ_EXPORT void trq_matrix_fail_next_makes(int n)
{
    // Replaces the pending count instead of adding to it, so 0 cancels failures not yet used.
    g_fail_makes.store(n, std::memory_order_relaxed);
}

TRQ_EXPORT trq_err trq_matrix_copy_info_default(trq_matrix_copy_info *info)
{
    if (!info)
        return TRQ_ERR_INVALID_PTR;
    *info = trq_matrix_copy_info{};
    // Each plane maps to itself. Unlike passing no information at all, this needs a source with at
    // least as many planes as the destination: one plane into 4 fails at plane 1.
    for (int i = 0; i < TRQ_MATRIX_MAXPLANES; i++)
        info->planemap[i] = i;
    return 0;
}

} // extern "C"

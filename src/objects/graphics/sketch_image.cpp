// The "sketch_image" image object: one ARGB surface edited by messages.
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_resample.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/graphics_convert.h"
#include "objects/graphics/mgraphics_private.h"
#include "objects/graphics/sketch_image.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Implements an image object whose pixels are edited in place by messages. Most messages follow
// one path: read arguments with defaults, lock the surface through Locked, then work on 4-byte
// pixels stored blue, green, red, alpha. Operations that change the size build a second surface
// and hand it to set_surface, which releases the old one and updates width and height. The object
// owns its surface, which may be null, and messages then do nothing. Copies and blends also accept
// a "sketch" object as source, and pixels can be exchanged with named matrices through a table of
// calls.
struct SketchImage {
    kiv_object ob;
    void *obex;
    kiv_int32 width;
    kiv_int32 height;
    kiv_jsurface *surface;
};

// Stays null until registration has succeeded; the file loader below relies on that to refuse
// early calls.
kiv_class *g_class = nullptr;

// A component 0..1 as a byte; NaN gives 0.
int to_byte(double v)
{
    // Written as a negated comparison because every comparison with NaN is false, so NaN lands
    // here too.
    if (!(v > 0))
        return 0;
    // The fraction is dropped: 0.5 × 255 = 127.5 becomes 127. Testing for 1 first keeps huge or
    // infinite values away from the conversion to int, which would be undefined for them.
    return v >= 1 ? 255 : int(v * 255);
}

// A whole number from a number atom, saturating; NaN gives 0.
kiv_int32 whole(const kiv_atom *a)
{
    // The clamp happens before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to
    // a negative number.
    return kiv_int32(std::clamp<kiv_atom_long>(atom_getlong(a), INT32_MIN, INT32_MAX));
}

// The default stands in only for a missing atom; an atom that is present is always converted,
// whatever its type.
double num(kiv_atom_long ac, kiv_atom *av, kiv_atom_long i, double dflt)
{
    return i < ac ? atom_getfloat(av + i) : dflt;
}

kiv_int32 inum(kiv_atom_long ac, kiv_atom *av, kiv_atom_long i, kiv_int32 dflt)
{
    return i < ac ? whole(av + i) : dflt;
}

// v × scale, fraction dropped, limited to [lo, hi]; NaN gives 0.
int64_t scaled(double v, double scale, int64_t lo, int64_t hi)
{
    return kiv::graphics::to_whole(v * scale, kiv::graphics::Round::Truncate, lo, hi);
}

// The result is also the byte offset of the channel inside a pixel, so the order of the names must
// match the memory layout. Unknown names and null give -1, on which the callers give up.
int channel_of(kiv_symbol *s)
{
    if (!s)
        return -1;
    static kiv_symbol *names[4] = {gensym("blue"), gensym("green"), gensym("red"), gensym("alpha")};
    for (int i = 0; i < 4; i++)
        if (s == names[i])
            return i;
    return -1;
}

// A missing atom selects the default channel, but an atom that is not a symbol gives null, so
// channel_of rejects the message instead of quietly using the default.
kiv_symbol *sym_at(kiv_atom_long ac, kiv_atom *av, kiv_atom_long i, const char *dflt)
{
    if (i < ac && av[i].type == KIV_A_SYM)
        return av[i].w.s;
    return i < ac ? nullptr : gensym(dflt);
}

// The whole surface locked for reading and writing, unlocked when done.
struct Locked {
    kiv_jsurface *s;
    unsigned char *data = nullptr;
    kiv_int32 stride = 0;
    kiv_int32 w = 0, h = 0;
    // A null surface, a refused lock or an unexpected pixel size leaves data null, so test the
    // object before using at(). w and h may be set even then.
    explicit Locked(kiv_jsurface *surface) : s(surface)
    {
        if (!s)
            return;
        w = jgraphics_image_surface_get_width(s);
        h = jgraphics_image_surface_get_height(s);
        kiv_int32 ps = 0;
        data = jgraphics_image_surface_lockpixels(s, 0, 0, w, h, &stride, &ps);
        // at() steps 4 bytes per pixel, so any other pixel size is refused. The lock has to be
        // given back here, because the destructor unlocks only when data is set.
        if (data && ps != 4) {
            jgraphics_image_surface_unlockpixels(s, data);
            data = nullptr;
        }
    }
    ~Locked()
    {
        if (data)
            jgraphics_image_surface_unlockpixels(s, data);
    }
    // A copy would unlock the same pixels a second time.
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    explicit operator bool() const { return data != nullptr; }
    // The offset is computed in size_t so that large images do not overflow 32-bit arithmetic.
    // Nothing is checked here: callers keep x and y inside w and h. Rows are stride bytes apart,
    // which may be more than w × 4.
    unsigned char *at(kiv_int32 x, kiv_int32 y) const { return data + size_t(y) * size_t(stride) + size_t(x) * 4; }
};

void fill(const Locked &l, const unsigned char bgra[4])
{
    for (kiv_int32 y = 0; y < l.h; y++)
        for (kiv_int32 x = 0; x < l.w; x++)
            std::memcpy(l.at(x, y), bgra, 4);
}

// Takes over the caller's reference to s. The old surface is released first, so s must not be the
// surface already held, and no lock on the old one may still be open. With null the object has no
// image but keeps its last width and height, which make_blank can then use.
void set_surface(SketchImage *x, kiv_jsurface *s)
{
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->surface = s;
    if (s) {
        x->width = jgraphics_image_surface_get_width(s);
        x->height = jgraphics_image_surface_get_height(s);
    }
}

// A new opaque black surface of the size, or null with the error posted.
kiv_jsurface *blank(kiv_int32 w, kiv_int32 h)
{
    // Negative sizes never reach the library; they take the same error path as a failed creation.
    kiv_jsurface *s = w < 0 || h < 0 ? nullptr : jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!s) {
        error("sketch_image: could not create image");
        return nullptr;
    }
    Locked l(s);
    const unsigned char black[4] = {0, 0, 0, 255};
    if (l)
        fill(l, black);
    return s;
}

// Uses the width and height already in the record, so set those first. If creation fails the
// surface stays null, and the messages then find nothing to lock.
void make_blank(SketchImage *x)
{
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->surface = blank(x->width, x->height);
}

// Step 5: read a file by name; the image keeps its state on failure.
void read_file(SketchImage *x, kiv_symbol *name)
{
    if (!name)
        return;
    char file[KIV_PATH_MAX];
    // snprintf may cut a long name short; the length test below rejects such a name before the
    // shortened form is looked up.
    std::snprintf(file, sizeof file, "%s", name->name);
    short path = 0;
    kiv_uint32 type = 0;
    if (!name->name[0] || std::strlen(name->name) >= sizeof file ||
        locatefile_extended(file, &path, &type, nullptr, 0) != 0) {
        error("sketch_image: can't find file %s", name->name);
        return;
    }
    kiv_jsurface *s = nullptr;
    // A file found under a positive path id is copied to a temporary file and read from there;
    // otherwise it is read where it is. The temporary file is deleted whether or not an image came
    // out of it.
    if (path > 0) {
        char temp[KIV_PATH_MAX] = {0};
        short temppath = 0;
        if (path_copytotempfile(path, file, &temppath, temp) != 0) {
            post("jgraphics_image_surface_create_from_file: unable to write temp file");
            return;
        }
        s = jgraphics_image_surface_create_from_file(temp, temppath);
        path_deletefile(temp, temppath);
    } else {
        s = jgraphics_image_surface_create_from_file(file, path);
    }
    // Only a successful read replaces the image, and the object then takes the size of the file's
    // picture.
    if (s)
        set_surface(x, s);
}

bool is_image(void *o)
{
    return o && !object_isnogood(o) && object_classname(o) == gensym("sketch_image");
}

// Copies src's pixels into a fresh surface of its size; un-premultiplies when asked.
kiv_jsurface *copy_surface(kiv_jsurface *src, bool unpremultiply)
{
    if (!src)
        return nullptr;
    const kiv_int32 w = jgraphics_image_surface_get_width(src), h = jgraphics_image_surface_get_height(src);
    kiv_int32 stride = 0, ps = 0;
    const unsigned char *in = jgraphics_image_surface_lockpixels_readonly(src, 0, 0, w, h, &stride, &ps);
    if (!in)
        return nullptr;
    kiv_jsurface *out = nullptr;
    // The copy is made only for 4-byte pixels; otherwise out stays null. Every path from here on
    // runs through the unlock of the source.
    if (ps == 4 && (out = blank(w, h))) {
        Locked l(out);
        for (kiv_int32 y = 0; l && y < h; y++)
            for (kiv_int32 xx = 0; xx < w; xx++) {
                unsigned char *d = l.at(xx, y);
                std::memcpy(d, in + size_t(y) * size_t(stride) + size_t(xx) * 4, 4);
                const int a = d[3];
                // Alpha 0 would divide by zero, and at 255 the colours are already right, so both
                // are left alone.
                if (unpremultiply && a > 0 && a < 255) {
                    // Fixed-point division by alpha: with a = 128, f is 512 and a component of 64
                    // becomes 64 × 512 >> 8 = 128. A component of 128 would give 256, hence the
                    // limit of 255.
                    const int f = 65536 / a;
                    for (int c = 0; c < 3; c++)
                        d[c] = (unsigned char)std::min((d[c] * f) >> 8, 255);
                }
            }
    }
    jgraphics_image_surface_unlockpixels_readonly(src, in);
    return out;
}

// Declared ahead because copy_from_object needs both, while their bodies rest on the copying
// helpers further down.
bool is_sketch(void *o);
void copy_from_sketch(SketchImage *x, void *o);

// Chooses by class name. Pixels of another sketch_image are taken as they are, while those from an
// mgraphics or a pattern have the alpha divided out of the colours. A copy that fails can leave x
// without a surface, so the caller checks for that afterwards.
void copy_from_object(SketchImage *x, void *o)
{
    if (!o || object_isnogood(o))
        return;
    kiv_symbol *cls = object_classname(o);
    if (cls == gensym("sketch_image"))
        set_surface(x, copy_surface(static_cast<SketchImage *>(o)->surface, false));
    else if (cls == gensym("mgraphics"))
        set_surface(x, copy_surface(mgraphics_get_surface_private(static_cast<kiv_mgraphics *>(o)), true));
    else if (cls == gensym("mgraphics_pattern") && zgetfn(o, gensym("get_surface_private")))
        set_surface(x, copy_surface(static_cast<kiv_jsurface *>(object_method(o, gensym("get_surface_private"))),
                                    true));
    else if (is_sketch(o))
        copy_from_sketch(x, o);
}

// ---- messages ----

void m_read(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Without an argument read_file gets null and leaves the image alone.
    read_file(x, ac > 0 ? atom_getsym(av) : nullptr);
}

void m_setpixel(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    Locked l(x->surface);
    const kiv_int32 px = inum(ac, av, 0, 0), py = inum(ac, av, 1, 0);
    // Coordinates outside the image are ignored rather than clamped to its edge.
    if (!l || px < 0 || py < 0 || px >= l.w || py >= l.h)
        return;
    unsigned char *d = l.at(px, py);
    // Arguments come as x, y, red, green, blue, alpha, but red is stored at byte 2 and blue at
    // byte 0. Missing colours are 0 and a missing alpha is opaque.
    d[2] = (unsigned char)to_byte(num(ac, av, 2, 0));
    d[1] = (unsigned char)to_byte(num(ac, av, 3, 0));
    d[0] = (unsigned char)to_byte(num(ac, av, 4, 0));
    d[3] = (unsigned char)to_byte(num(ac, av, 5, 1));
}

kiv_err m_getpixel(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // A position outside the image answers with these values, opaque black; only a missing surface
    // is an error.
    double rgba[4] = {0, 0, 0, 1};
    {
        // The block limits the lock to reading the pixel; it is released before the reply is
        // allocated.
        Locked l(x->surface);
        if (!l)
            return -1;
        const kiv_int32 px = inum(ac, av, 0, 0), py = inum(ac, av, 1, 0);
        if (px >= 0 && py >= 0 && px < l.w && py < l.h) {
            const unsigned char *d = l.at(px, py);
            rgba[0] = d[2] / 255.0;
            rgba[1] = d[1] / 255.0;
            rgba[2] = d[0] / 255.0;
            rgba[3] = d[3] / 255.0;
        }
    }
    kiv_atom out[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(out + i, rgba[i]);
    kiv_atomarray *arr = atomarray_new(4, out);
    if (!arr)
        return -1;
    // The array passes to the receiver through rv. Without rv nobody would own it, so it is freed.
    if (rv)
        atom_setobj(rv, arr);
    else
        object_free(arr);
    return 0;
}

void m_clear(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    Locked l(x->surface);
    if (!l)
        return;
    // Arguments are red, green, blue, alpha, picked here in memory order. Without arguments the
    // image becomes opaque black.
    const unsigned char c[4] = {(unsigned char)to_byte(num(ac, av, 2, 0)), (unsigned char)to_byte(num(ac, av, 1, 0)),
                                (unsigned char)to_byte(num(ac, av, 0, 0)), (unsigned char)to_byte(num(ac, av, 3, 1))};
    fill(l, c);
}

void m_clearchannel(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // With no arguments at all this sets red to 255 everywhere: the default channel is "red" and
    // the default value 1.
    const int ch = channel_of(sym_at(ac, av, 0, "red"));
    Locked l(x->surface);
    if (!l || ch < 0)
        return;
    const auto v = (unsigned char)to_byte(num(ac, av, 1, 1));
    for (kiv_int32 y = 0; y < l.h; y++)
        for (kiv_int32 px = 0; px < l.w; px++)
            l.at(px, y)[ch] = v;
}

void m_adjustchannel(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    const int ch = channel_of(sym_at(ac, av, 0, "red"));
    Locked l(x->surface);
    if (!l || ch < 0)
        return;
    // c × S stays in 64 bits: S and O are limited so no sum can overflow
    const int64_t S = scaled(num(ac, av, 1, 1), 256, -(int64_t(1) << 40), int64_t(1) << 40);
    // The scale is held in 256ths and the offset in byte steps. Scale 0.5 and offset 0.1 give S =
    // 128 and O = 25, so a byte of 200 becomes (200 × 128 >> 8) + 25 = 125. Scale -1 with offset 1
    // inverts the channel: 200 becomes -200 + 255 = 55.
    const int64_t O = scaled(num(ac, av, 2, 0), 255, -(int64_t(1) << 40), int64_t(1) << 40);
    for (kiv_int32 y = 0; y < l.h; y++)
        for (kiv_int32 px = 0; px < l.w; px++) {
            unsigned char *d = l.at(px, y) + ch;
            d[0] = (unsigned char)std::clamp<int64_t>(((int64_t(d[0]) * S) >> 8) + O, 0, 255);
        }
}

// Sets alpha by how close each pixel's colour is to a key colour, leaving the colours alone.
// Arguments are the key's red, green and blue, the tolerance, the fade width, then the alpha
// inside and outside the key.
void m_alphachroma(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    Locked l(x->surface);
    if (!l)
        return;
    const int r = to_byte(num(ac, av, 0, 0)), g = to_byte(num(ac, av, 1, 0)), b = to_byte(num(ac, av, 2, 0));
    const int64_t lim = int64_t(1) << 40;
    // The distance is a sum over three channels and so runs from 0 to 765; a tolerance of 1 covers
    // 256 of it. The sign of tolerance and fade is ignored, and the limit keeps T + F and the
    // products below within 64 bits.
    const int64_t T = scaled(std::fabs(num(ac, av, 3, 0)), 256, 0, lim);
    const int64_t F = scaled(std::fabs(num(ac, av, 4, 0)), 256, 0, lim);
    const int64_t I = to_byte(num(ac, av, 5, 0)), U = to_byte(num(ac, av, 6, 1));
    for (kiv_int32 y = 0; y < l.h; y++)
        for (kiv_int32 px = 0; px < l.w; px++) {
            unsigned char *d = l.at(px, y);
            // Up to T the alpha is I, from T + F on it is U, and between them it ramps. With T =
            // 25, F = 51, I = 0, U = 255 and a distance of 50: 25 × 256 / 51 = 125, then 125 × 255
            // >> 8 = 124. With F = 0 the middle case cannot be reached, so there is no division by
            // zero.
            const int64_t dist = std::abs(d[2] - r) + std::abs(d[1] - g) + std::abs(d[0] - b);
            int64_t a;
            if (dist <= T)
                a = I;
            else if (dist < T + F)
                a = I + (((((dist - T) * 256) / F) * (U - I)) >> 8);
            else
                a = U;
            d[3] = (unsigned char)std::clamp<int64_t>(a, 0, 255);
        }
}

// A source image of the copies and blends: a "sketch_image", or a "sketch"
// object's rendered surface (copied with a constant alpha, and at half size
// when it renders at double size).
struct Source {
    kiv_jsurface *surface = nullptr;
    bool constant_alpha = false;
    bool double_size = false;
};

bool is_sketch(void *o)
{
    return o && !object_isnogood(o) && object_classname(o) == gensym("sketch");
}

// Asks the sketch object by message for its surface and for its "fsaa" attribute. The surface is
// only borrowed: nothing here or in the callers releases it, and it may be null.
Source sketch_source(void *o)
{
    Source src;
    src.surface = static_cast<kiv_jsurface *>(object_method(o, gensym("getsurface")));
    src.constant_alpha = true;
    src.double_size = object_attr_getlong(o, gensym("fsaa")) != 0;
    return src;
}

// The source named by the first atom; false when it is neither kind.
bool source_of(kiv_atom_long ac, kiv_atom *av, Source *src)
{
    if (ac < 1 || av[0].type != KIV_A_OBJ)
        return false;
    void *o = av[0].w.o;
    if (is_image(o)) {
        // The surface may be null even though the result is true; the callers find out when their
        // lock fails.
        src->surface = static_cast<SketchImage *>(o)->surface;
        return true;
    }
    if (is_sketch(o)) {
        *src = sketch_source(o);
        return true;
    }
    return false;
}

// The source pixel at (x, y) of its own size (halved at double size: the
// average of a 2 x 2 block).
void source_pixel(const Locked &l, bool double_size, int64_t x, int64_t y, unsigned char out[4])
{
    if (!double_size) {
        std::memcpy(out, l.at(kiv_int32(x), kiv_int32(y)), 4);
        return;
    }
    // x and y count in the halved image, so the caller must keep 2x + 1 and 2y + 1 inside the
    // surface. copy_rect does so by halving the size with the fraction dropped, which leaves out
    // an odd last column or row.
    const unsigned char *a = l.at(kiv_int32(2 * x), kiv_int32(2 * y)), *b = l.at(kiv_int32(2 * x + 1), kiv_int32(2 * y));
    const unsigned char *c = l.at(kiv_int32(2 * x), kiv_int32(2 * y + 1));
    const unsigned char *d = l.at(kiv_int32(2 * x + 1), kiv_int32(2 * y + 1));
    // The mean is taken per byte, fraction dropped: 10, 20, 30 and 41 give 101 >> 2 = 25.
    for (int i = 0; i < 4; i++)
        out[i] = (unsigned char)((a[i] + b[i] + c[i] + d[i]) >> 2);
}

// Step 2: copy or blend a rectangle of the source into the destination.
void copy_rect(const Locked &dl, const Locked &sl, const Source &src, bool blend, double alpha, int64_t dx, int64_t dy,
               int64_t sx, int64_t sy, int64_t w, int64_t h)
{
    if (!dl || !sl)
        return;
    const int64_t sw0 = src.double_size ? sl.w >> 1 : sl.w, sh0 = src.double_size ? sl.h >> 1 : sl.h;
    const int64_t dw0 = dl.w, dh0 = dl.h;
    // A width or height below 1 means the whole source in that direction.
    int64_t sw = w < 1 ? sw0 : w, sh = h < 1 ? sh0 : h;
    // A negative source position is moved to 0 without shrinking the rectangle or shifting the
    // destination, unlike a negative destination below.
    sx = std::max<int64_t>(sx, 0);
    sy = std::max<int64_t>(sy, 0);
    // Captures by reference, so the second call judges the rectangle after it has been shifted.
    // The 64-bit coordinates keep these sums from overflowing even when the arguments were
    // saturated at 32 bits.
    auto out = [&] {
        return dx > dw0 || dy > dh0 || sx > sw0 || sy > sh0 || dx + sw <= 0 || dy + sh <= 0 || sx + sw <= 0 ||
               sy + sh <= 0;
    };
    if (out())
        return;
    // Cuts off what lies left of the destination and advances the source by the same amount: dx =
    // -10 with sx = 0 and sw = 100 becomes dx = 0, sx = 10, sw = 90.
    if (dx < 0) {
        sx -= dx;
        sw += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        sh += dy;
        dy = 0;
    }
    // Trims the right and bottom edges against both images; the pixel loop has no bounds check of
    // its own and relies on this.
    sw = std::min({sw, dw0 - dx, sw0 - sx});
    sh = std::min({sh, dh0 - dy, sh0 - sy});
    // Checked again because shifting the source may have pushed it past its edge, leaving nothing
    // to copy.
    if (out() || sw <= 0 || sh <= 0)
        return;
    const double a = std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0);
    // A constant alpha is written out as a byte and so must stop at 255. Otherwise A is a factor
    // in 256ths that multiplies the pixel's own alpha.
    const int64_t A = int64_t(a * (src.constant_alpha ? 255 : 256));
    for (int64_t y = 0; y < sh; y++)
        for (int64_t px = 0; px < sw; px++) {
            unsigned char *d = dl.at(kiv_int32(dx + px), kiv_int32(dy + y));
            unsigned char s[4];
            source_pixel(sl, src.double_size, sx + px, sy + y, s);
            if (!blend) {
                std::memcpy(d, s, 3);
                // In a plain copy the colours are taken unchanged, and only the alpha byte depends
                // on the kind of source.
                d[3] = src.constant_alpha ? (unsigned char)A : s[3];
                continue;
            }
            // The weight is in 256ths, and 255 is raised to 256 so that an opaque source replaces
            // the colour entirely. A source alpha of 128 at full alpha gives (200 × 128 + 100 ×
            // 128) >> 8 = 150 for source 200 over 100. The destination's own alpha is not changed
            // by a blend.
            int64_t wgt = src.constant_alpha ? A : (s[3] * A) >> 8;
            if (wgt == 255)
                wgt = 256;
            for (int c = 0; c < 3; c++)
                d[c] = (unsigned char)((s[c] * wgt + d[c] * (256 - wgt)) >> 8);
        }
}

// A copy of a "sketch" object's rendered image, at half its size when it
// renders at double size; neither blended nor with a constant alpha.
void copy_from_sketch(SketchImage *x, void *o)
{
    Source src = sketch_source(o);
    // Switched off so that copy_rect carries over the sketch's own alpha bytes instead of writing
    // one value everywhere.
    src.constant_alpha = false;
    if (!src.surface)
        return;
    kiv_int32 w = jgraphics_image_surface_get_width(src.surface), h = jgraphics_image_surface_get_height(src.surface);
    if (src.double_size) {
        w /= 2;
        h /= 2;
    }
    kiv_jsurface *s = blank(w, h);
    if (!s)
        return;
    {
        // The zero width and height ask copy_rect for the whole source, already halved to match s.
        // Both locks end with this block, before x takes s over.
        Locked dl(s), sl(src.surface);
        copy_rect(dl, sl, src, false, 1, 0, 0, 0, 0, 0, 0);
    }
    set_surface(x, s);
}

// Arguments are the source, then the alpha for a blend only, then dx, dy, sx, sy, width and
// height. An unsuitable source is silently ignored.
kiv_err pixels(SketchImage *x, kiv_atom_long ac, kiv_atom *av, bool blend)
{
    Source src;
    if (!source_of(ac, av, &src))
        return 0;
    kiv_atom_long i = 1;
    // The index advances only for a blend, which is what shifts the remaining arguments by one.
    const double alpha = blend ? num(ac, av, i++, 1) : 1;
    const int64_t dx = inum(ac, av, i, 0), dy = inum(ac, av, i + 1, 0), sx = inum(ac, av, i + 2, 0),
                  sy = inum(ac, av, i + 3, 0), w = inum(ac, av, i + 4, 0), h = inum(ac, av, i + 5, 0);
    Locked dl(x->surface);
    if (!dl)
        return 0;
    // one lock per surface: with itself as source the destination's lock serves
    const bool same = src.surface == x->surface;
    // Locking null does nothing, so sl_own is simply empty when the destination's lock is used.
    Locked sl_own(same ? nullptr : src.surface);
    copy_rect(dl, same ? dl : sl_own, src, blend, alpha, dx, dy, sx, sy, w, h);
    return 0;
}

void m_blendpixels(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    pixels(x, ac, av, true);
}

void m_copypixels(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    pixels(x, ac, av, false);
}

// Step 4: one channel of a source over the overlap of the two images.
kiv_err channel(SketchImage *x, kiv_atom_long ac, kiv_atom *av, bool blend)
{
    // Arguments are the source, the alpha for a blend only, the source channel, the destination
    // channel and an invert flag. Both images are aligned at the top left, and what lies outside
    // the overlap is untouched. The source's bytes are read at its surface's full size; the
    // double_size and constant_alpha settings play no part.
    Source src;
    if (!source_of(ac, av, &src))
        return -1;
    kiv_atom_long i = 1;
    // an alpha outside 0..1 is limited, as for the pixel blend
    const double alpha = blend ? num(ac, av, i++, 1) : 1;
    const int from = channel_of(sym_at(ac, av, i, "red")), to = channel_of(sym_at(ac, av, i + 1, "red"));
    const bool invert = num(ac, av, i + 2, 0) != 0;
    if (from < 0 || to < 0)
        return -1;
    Locked dl(x->surface);
    const bool same = src.surface == x->surface;
    Locked sl_own(same ? nullptr : src.surface);
    const Locked &sl = same ? dl : sl_own;
    if (!dl || !sl)
        return -1;
    // Alpha 1 gives exactly 256, so the source then replaces the old value completely. Alpha 0.25
    // gives 64: old 200 and source 40 make (200 × 192 + 40 × 64) >> 8 = 160.
    const int A = int(std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0) * 256);
    const kiv_int32 w = std::min(dl.w, sl.w), h = std::min(dl.h, sl.h);
    for (kiv_int32 y = 0; y < h; y++)
        for (kiv_int32 px = 0; px < w; px++) {
            int s = sl.at(px, y)[from];
            if (invert)
                s = 255 - s;
            unsigned char *d = dl.at(px, y) + to;
            *d = (unsigned char)(blend ? (*d * (256 - A) + s * A) >> 8 : s);
        }
    return 0;
}

// The channel messages reach patches as messages; code calling the method
// itself gets the result (-1 when nothing was done).
kiv_err m_blendchannel(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return channel(x, ac, av, true);
}

kiv_err m_copychannel(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return channel(x, ac, av, false);
}

void m_flip(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    Locked l(x->surface);
    if (!l)
        return;
    // Both directions default to on, so "flip" alone turns the image by 180 degrees; "flip 1 0"
    // mirrors left and right only.
    const bool hz = num(ac, av, 0, 1) != 0, vt = num(ac, av, 1, 1) != 0;
    if (hz)
        for (kiv_int32 y = 0; y < l.h; y++)
            for (kiv_int32 a = 0, b = l.w - 1; a < b; a++, b--)
                std::swap_ranges(l.at(a, y), l.at(a, y) + 4, l.at(b, y));
    // Swaps whole rows from the outside inwards; with an odd height the middle row stays put. Only
    // w × 4 bytes are exchanged, not any padding up to the stride.
    if (vt)
        for (kiv_int32 a = 0, b = l.h - 1; a < b; a++, b--)
            std::swap_ranges(l.at(0, a), l.at(0, a) + size_t(l.w) * 4, l.at(0, b));
}

void m_swapxy(SketchImage *x)
{
    kiv_jsurface *s = nullptr;
    {
        Locked l(x->surface);
        // Width and height trade places, so a 640 × 480 image needs a 480 × 640 surface. If it
        // cannot be made the old image stays.
        if (!l || !(s = blank(l.h, l.w)))
            return;
        Locked n(s);
        for (kiv_int32 y = 0; n && y < n.h; y++)
            for (kiv_int32 px = 0; px < n.w; px++)
                std::memcpy(n.at(px, y), l.at(y, px), 4);
    }
    // Comes after the block because set_surface destroys the old surface, whose lock must be
    // released first.
    set_surface(x, s);
}

void m_scale(SketchImage *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !x->surface)
        return;
    // Each side is at least 4 pixels. A missing height keeps the present one, so giving just a
    // width changes the proportions.
    const kiv_int32 w = std::max(inum(ac, av, 0, 4), 4), h = std::max(inum(ac, av, 1, x->height), 4);
    kiv_jsurface *s = blank(w, h);
    if (!s)
        return;
    // Starts as a failure, so a refused lock is handled like a failed resampling: the new surface
    // is dropped and the old image kept.
    kiv_err e = -1;
    {
        Locked from(x->surface), to(s);
        if (from && to) {
            const bitwrap_image src{from.data, from.w, from.h, from.stride, 4, 8};
            bitwrap_image dst{to.data, to.w, to.h, to.stride, 4, 8};
            e = bitwrap_interp(&src, &dst, bitwrap_mitchell_filter, 0);
        }
    }
    if (e != 0) {
        jgraphics_surface_destroy(s);
        return;
    }
    set_surface(x, s);
}

// ---- named matrices ----

// The fields of a matrix's information record.
struct MatrixInfo {
    // The record is kept as bytes with fixed offsets. Fields go in and out through memcpy, which
    // avoids alignment and aliasing trouble.
    unsigned char raw[kSketchImageMatrixInfoSize] = {};
    int32_t get32(size_t at) const
    {
        int32_t v;
        std::memcpy(&v, raw + at, 4);
        return v;
    }
    void set32(size_t at, int32_t v) { std::memcpy(raw + at, &v, 4); }
    kiv_symbol *type() const
    {
        kiv_symbol *s;
        std::memcpy(&s, raw + 8, sizeof s);
        return s;
    }
    void set_type(kiv_symbol *s) { std::memcpy(raw + 8, &s, sizeof s); }
    int32_t dimcount() const { return get32(20); }
    // The sizes start at byte 24 and the strides at 152, so there is room for (152 - 24) / 4 = 32
    // dimensions; i must stay below that.
    int32_t dim(int i) const { return get32(24 + 4 * size_t(i)); }
    int32_t stride(int i) const { return get32(152 + 4 * size_t(i)); }
    int32_t planes() const { return get32(280); }
};

// A matrix the pixels fit: two dimensions of "char" elements of 4 planes,
// 4 bytes apart, rows far enough apart to hold them.
bool usable(const MatrixInfo &i, const void *data)
{
    // The row test is done in 64 bits, since dim(0) × 4 could overflow 32 bits and let a matrix
    // with short rows through.
    return data && i.type() == gensym("char") && i.planes() == 4 && i.dimcount() == 2 && i.dim(0) > 0 &&
           i.dim(1) > 0 && i.stride(0) == 4 && int64_t(i.stride(1)) >= int64_t(i.dim(0)) * 4;
}

struct Matrix {
    const SketchImageMatrixCalls *calls;
    void *m;
    // Passes exactly one argument, null for selectors that need none.
    void *call(const char *sel, void *arg = nullptr) const { return calls->method(m, gensym(sel), arg); }
};

// Pixels bytes blue, green, red, alpha; matrix planes alpha, red, green, blue.
void to_matrix(const Locked &l, const MatrixInfo &i, unsigned char *data)
{
    // Only the area common to image and matrix is written, so a matrix that kept another size is
    // not overrun.
    const kiv_int32 w = std::min(l.w, i.dim(0)), h = std::min(l.h, i.dim(1));
    for (kiv_int32 y = 0; y < h; y++)
        for (kiv_int32 x = 0; x < w; x++) {
            const unsigned char *p = l.at(x, y);
            unsigned char *e = data + size_t(y) * size_t(i.stride(1)) + size_t(x) * 4;
            e[0] = p[3], e[1] = p[2], e[2] = p[1], e[3] = p[0];
        }
}

void from_matrix(const Locked &l, const MatrixInfo &i, const unsigned char *data)
{
    const kiv_int32 w = std::min(l.w, i.dim(0)), h = std::min(l.h, i.dim(1));
    for (kiv_int32 y = 0; y < h; y++)
        for (kiv_int32 x = 0; x < w; x++) {
            unsigned char *p = l.at(x, y);
            const unsigned char *e = data + size_t(y) * size_t(i.stride(1)) + size_t(x) * 4;
            p[3] = e[0], p[2] = e[1], p[1] = e[2], p[0] = e[3];
        }
}

kiv_err to_named(SketchImage *x, const Matrix &mx)
{
    if (!x->surface)
        return -1;
    MatrixInfo info;
    // The current record is read first so that the fields not set below, such as the plane count,
    // go back to the matrix unchanged. usable() later requires 4 planes.
    mx.call("getinfo", info.raw);
    info.set32(24, x->width);
    info.set32(28, x->height);
    info.set32(20, 2);
    info.set_type(gensym("char"));
    mx.call("setinfo", info.raw);
    // The result of "lock" is kept and handed back at the end, on failure too, so that a matrix
    // already locked by someone else stays so.
    void *was = mx.call("lock", reinterpret_cast<void *>(kiv_ptr_int(1)));
    mx.call("getinfo", info.raw); // the matrix may not have taken the new information
    auto *data = static_cast<unsigned char *>(mx.call("getdata"));
    kiv_err e = -1;
    if (usable(info, data)) {
        Locked l(x->surface);
        if (l) {
            to_matrix(l, info, data);
            e = 0;
        }
    }
    mx.call("lock", was);
    return e;
}

kiv_err from_named(SketchImage *x, const Matrix &mx)
{
    // The lock comes before the information and the data are read, so that both describe the same
    // state of the matrix.
    void *was = mx.call("lock", reinterpret_cast<void *>(kiv_ptr_int(1)));
    MatrixInfo info;
    mx.call("getinfo", info.raw);
    auto *data = static_cast<const unsigned char *>(mx.call("getdata"));
    kiv_err e = -1;
    if (usable(info, data)) {
        if (kiv_jsurface *s = blank(info.dim(0), info.dim(1))) { // a refused size keeps the image
            {
                Locked l(s);
                if (l)
                    from_matrix(l, info, data);
            }
            set_surface(x, s);
            e = 0;
        }
    }
    mx.call("lock", was);
    return e;
}

// Named matrices are the outside video library's; without a matrix of the
// name nothing happens.
kiv_err m_namedmatrix(SketchImage *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    const SketchImageMatrixCalls *calls = sketch_image_matrix_library_seam();
    kiv_symbol *name = ac > 0 ? atom_getsym(av) : nullptr;
    // The library may be absent or its table incomplete, so both calls are checked before either
    // is used.
    void *m = calls && calls->find && calls->method && name ? calls->find(name) : nullptr;
    if (!m)
        return -1;
    const Matrix mx{calls, m};
    // One method serves both messages; the selector it arrived under decides the direction.
    return s == gensym("tonamedmatrix") ? to_named(x, mx) : from_named(x, mx);
}

void *m_getsurface(SketchImage *x)
{
    // Returns the object's own surface without adding a reference, so a caller that keeps it
    // beyond the object's life must take one.
    return x->surface;
}

kiv_err size_set(SketchImage *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    x->width = whole(av);
    // One number makes a square. Setting the size discards the pixels: the image becomes opaque
    // black, not a scaled version of the old one.
    x->height = ac > 1 ? whole(av + 1) : x->width;
    make_blank(x);
    return 0;
}

kiv_err size_get(SketchImage *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // A caller without a buffer receives a new one; a supplied buffer must hold two atoms.
    if (!*ac || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(2 * sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 2;
    atom_setlong(*av, x->width);
    atom_setlong(*av + 1, x->height);
    return 0;
}

void *sketch_image_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<SketchImage *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    kiv_symbol *file = nullptr;
    void *source = nullptr;
    // An optional first atom names a file or gives an object to copy. It is then stepped over, so
    // that width and height sit at positions 0 and 1 in either case.
    if (ac > 0 && av[0].type == KIV_A_SYM) {
        file = av[0].w.s;
        ac--, av++;
    } else if (ac > 0 && av[0].type == KIV_A_OBJ) {
        source = av[0].w.o;
        ac--, av++;
    }
    // Sizes are at least 1, and a lone width gives a square. These values last only if no file or
    // source brings its own size.
    x->width = std::max(inum(ac, av, 0, 32), 1);
    x->height = std::max(inum(ac, av, 1, x->width), 1);
    if (source) {
        copy_from_object(x, source);
        if (!x->surface)
            make_blank(x);
    } else {
        if (file)
            read_file(x, file);
        // A file that could not be read leaves the surface null on purpose of the test for file,
        // unlike a failed object copy, which gets a blank image. sketch_image_surface_from_file
        // depends on this to report failure as null.
        if (!x->surface && !file)
            make_blank(x);
    }
    return x;
}

void sketch_image_free(SketchImage *x)
{
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
    x->surface = nullptr;
}

} // namespace

// Loads a picture by creating a temporary image object with the name as its argument. Gives null
// before the class is registered or when nothing could be read; otherwise the caller owns one
// reference and must release it.
extern "C" KIV_EXPORT kiv_jsurface *sketch_image_surface_from_file(kiv_symbol *name)
{
    if (!g_class || !name)
        return nullptr;
    kiv_atom a;
    atom_setsym(&a, name);
    void *o = object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, &a);
    if (!o)
        return nullptr;
    kiv_jsurface *s = static_cast<SketchImage *>(o)->surface;
    // Freeing the object drops its own reference, so this extra one, taken beforehand, keeps the
    // surface alive for the caller.
    if (s)
        jgraphics_surface_reference(s);
    object_free(o);
    return s;
}

extern "C" KIV_EXPORT kiv_err sketch_image_classinit(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("sketch_image", kmeth(sketch_image_new), kmeth(sketch_image_free), sizeof(SketchImage),
                             nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(m_read), "read", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_setpixel), "setpixel", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_getpixel), "getpixel", KIV_A_GIMMEBACK, 0);
    class_addmethod(c, kmeth(m_clear), "clear", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_clearchannel), "clearchannel", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_alphachroma), "alphachroma", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_blendpixels), "blendpixels", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_copypixels), "copypixels", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_blendchannel), "blendchannel", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_copychannel), "copychannel", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_flip), "flip", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_adjustchannel), "adjustchannel", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_swapxy), "swapxy", 0);
    class_addmethod(c, kmeth(m_scale), "scale", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_namedmatrix), "fromnamedmatrix", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_namedmatrix), "tonamedmatrix", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_getsurface), "getsurface", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getsurface), "get_image_surface", KIV_A_CANT, 0);
    // The two elements are read from the record starting at width, so height must stay directly
    // behind it. The setter is needed because a new size also means a new surface.
    class_addattr(c, attr_offset_array_new("size", gensym("long"), 2, 0, kmeth(size_get), kmeth(size_set),
                                           0, offsetof(SketchImage, width)));
    class_obexoffset_set(c, offsetof(SketchImage, obex));
    // A class that could not be registered is freed, and g_class stays null so that a later call
    // can try again.
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

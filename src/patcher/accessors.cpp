// The exported accessors of patchers, boxes, cords, patcher views and text
// fields: each reads or writes one attribute by name through the kernel's
// attribute interface, in one of a few families with fixed results for a
// null object or a missing attribute.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/box_walk.h"
#include "patcher/doubles.h"

#include <cmath>
#include <cstring>

namespace {

// Only the low byte of the number survives: 257 reads as 1 and 256 as 0. A missing attribute also
// reads as 0, so the caller cannot tell it from a cleared flag.
char flag_get(void *x, kiv_symbol *attr)
{
    kiv_atom a;
    if (!attr_first_value(x, attr, &a))
        return 0;
    return static_cast<char>(atom_getlong(&a) & 0xFF);
}

kiv_err flag_set(void *x, kiv_symbol *attr, char v)
{
    if (!x)
        return KIV_ERR_GENERIC;
    kiv_atom a;
    // Going through signed char gives the same number whether or not plain char is signed on the
    // platform: the byte 0xFF is stored as -1.
    atom_setlong(&a, static_cast<signed char>(v));
    return object_attr_setvalueof(x, attr, 1, &a);
}

// Null means the attribute could not be read; callers that need text have to test for it.
kiv_symbol *sym_get(void *x, kiv_symbol *attr)
{
    kiv_atom a;
    return attr_first_value(x, attr, &a) ? atom_getsym(&a) : nullptr;
}

kiv_err sym_set(void *x, kiv_symbol *attr, kiv_symbol *s)
{
    if (!x)
        return KIV_ERR_GENERIC;
    kiv_atom a;
    atom_setsym(&a, s);
    return object_attr_setvalueof(x, attr, 1, &a);
}

// The type is checked before the pointer is used, so an attribute holding a number or a symbol
// gives null and not a value misread as an object.
void *obj_get(void *x, kiv_symbol *attr)
{
    kiv_atom a;
    return attr_first_value(x, attr, &a) && a.type == KIV_A_OBJ ? a.w.o : nullptr;
}

double double_get(void *x, kiv_symbol *attr)
{
    kiv_atom a;
    return attr_first_value(x, attr, &a) ? atom_getfloat(&a) : 0.0;
}

// Stores the full double, where numbers_set below rounds to single precision first.
kiv_err double_set(void *x, kiv_symbol *attr, double v)
{
    if (!x)
        return KIV_ERR_GENERIC;
    kiv_atom a;
    atom_setfloat(&a, v);
    return object_attr_setvalueof(x, attr, 1, &a);
}

// Unlike its neighbours it leaves the reading to the kernel's own long getter and only handles the
// null object itself.
kiv_atom_long long_get(void *x, kiv_symbol *attr)
{
    return x ? object_attr_getlong(x, attr) : 0;
}

// Exactly n numbers into v (any of them may be a null place): 0, the
// attribute's error, or -1.
kiv_err numbers_get(void *x, kiv_symbol *attr, int n, double **v)
{
    if (!x || !attr)
        return KIV_ERR_GENERIC;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // With a zero count and a null pointer going in, the kernel supplies the atoms, and this
    // function has to release them.
    kiv_err e = object_attr_getvalueof(x, attr, &ac, &av);
    // A different number of values is an error even when there are more than needed. The places
    // are written only after this check, so on failure they keep what they held.
    if (e == 0 && ac != n)
        e = KIV_ERR_GENERIC;
    if (e == 0)
        for (int i = 0; i < n; i++)
            if (v[i])
                *v[i] = atom_getfloat(av + i);
    // Reached after success, an error and a wrong count alike, so the atoms are released on each
    // path.
    sysmem_freeptr(av);
    return e;
}

// n float atoms rounded to single precision.
kiv_err numbers_set(void *x, kiv_symbol *attr, int n, const double *v)
{
    if (!x || !attr)
        return KIV_ERR_GENERIC;
    // Room for four atoms, so n must not exceed 4; margins, rectangles and colours use all of
    // them.
    kiv_atom av[4];
    // The trip through float drops the digits single precision cannot hold: 0.1 is stored as about
    // 0.100000001.
    for (int i = 0; i < n; i++)
        atom_setfloat(av + i, double(float(v[i])));
    return object_attr_setvalueof(x, attr, n, av);
}

// Reads into a local pair first, so a and b change only when both values arrived. Both must be
// valid places, unlike those given to numbers_get, where null is skipped.
kiv_err pair_get(void *x, kiv_symbol *attr, double *a, double *b)
{
    double v[2];
    if (!x || object_attr_getdouble_array(x, attr, 2, v) != 2)
        return KIV_ERR_GENERIC;
    *a = v[0];
    *b = v[1];
    return 0;
}

// Passes the two doubles on as they are, without the rounding of numbers_set. Points and sizes set
// through the box accessors therefore keep their precision.
kiv_err pair_set(void *x, kiv_symbol *attr, double a, double b)
{
    const double v[2] = {a, b};
    return object_attr_setdouble_array(x, attr, 2, v);
}

// Looks the name up on each call, so the name may vary between calls, as in rect_for_view. A1
// below keeps its symbol in a static and suits only a fixed literal: a changing name would stick
// at its first value.
kiv_symbol *A(const char *name) { return gensym(name); }

// A literal name's symbol, looked up once per accessor.
#define A1(attr) ([] { static kiv_symbol *const s_ = gensym(attr); return s_; }())

} // namespace

// One exported accessor per line, in the families above.
#define FLAG_GET(fn, attr) \
    extern "C" KIV_EXPORT char fn(void *x) { return flag_get(x, A1(attr)); }
// The setter returns the kernel's result, or the generic error for a null object.
#define FLAG_SET(fn, attr) \
    extern "C" KIV_EXPORT kiv_err fn(void *x, char v) { return flag_set(x, A1(attr), v); }
#define FLAG_GETSET(get, set, attr) FLAG_GET(get, attr) FLAG_SET(set, attr)
#define SYM_GET(fn, attr) \
    extern "C" KIV_EXPORT kiv_symbol *fn(void *x) { return sym_get(x, A1(attr)); }
#define SYM_SET(fn, attr) \
    extern "C" KIV_EXPORT kiv_err fn(void *x, kiv_symbol *s) { return sym_set(x, A1(attr), s); }
// Gives null both for a missing attribute and for one that holds no object, which is how a walk
// along "nextobject" or "nextline" comes to its end.
#define OBJ_GET(fn, attr) \
    extern "C" KIV_EXPORT void *fn(void *x) { return obj_get(x, A1(attr)); }
#define LONG_GET(fn, attr) \
    extern "C" KIV_EXPORT kiv_atom_long fn(void *x) { return long_get(x, A1(attr)); }
#define DOUBLE_GET(fn, attr) \
    extern "C" KIV_EXPORT double fn(void *x) { return double_get(x, A1(attr)); }
#define DOUBLE_SET(fn, attr) \
    extern "C" KIV_EXPORT kiv_err fn(void *x, double v) { return double_set(x, A1(attr), v); }
// Goes through the value helpers near the end of the file, so a colour is read or set as a whole
// and a null colour pointer is an error.
#define COLOR_GETSET(get, set, attr)                                                                         \
    extern "C" KIV_EXPORT kiv_err get(void *x, kiv_jrgba *c) { return object_attr_getcolor(x, A1(attr), c); } \
    extern "C" KIV_EXPORT kiv_err set(void *x, const kiv_jrgba *c) { return object_attr_setcolor(x, A1(attr), c); }
#define RECT_GETSET(get, set, attr)                                                                          \
    extern "C" KIV_EXPORT kiv_err get(void *x, kiv_rect *r) { return object_attr_get_rect(x, A1(attr), r); } \
    extern "C" KIV_EXPORT kiv_err set(void *x, const kiv_rect *r) { return object_attr_set_rect(x, A1(attr), r); }
// The null test on p has to come first, since the addresses or values of its fields are taken for
// the call. A null point gives -1.
#define PT_GETSET(get, set, attr)                                                                              \
    extern "C" KIV_EXPORT kiv_err get(void *x, kiv_pt *p) { return p ? pair_get(x, A1(attr), &p->x, &p->y) : -1; } \
    extern "C" KIV_EXPORT kiv_err set(void *x, const kiv_pt *p) { return p ? pair_set(x, A1(attr), p->x, p->y) : -1; }
#define SIZE_GETSET(get, set, attr)                                                          \
    extern "C" KIV_EXPORT kiv_err get(void *x, kiv_size *s)                                 \
    {                                                                                        \
        return s ? pair_get(x, A1(attr), &s->width, &s->height) : -1;                        \
    }                                                                                        \
    extern "C" KIV_EXPORT kiv_err set(void *x, const kiv_size *s)                           \
    {                                                                                        \
        return s ? pair_set(x, A1(attr), s->width, s->height) : -1;                          \
    }

// ---- patcher ----

COLOR_GETSET(jpatcher_get_bgcolor, jpatcher_set_bgcolor, "locked_bgcolor")
FLAG_GET(jpatcher_get_bglocked, "bglocked")
OBJ_GET(jpatcher_get_box, "box")
OBJ_GET(jpatcher_get_controller, "controller")
LONG_GET(jpatcher_get_count, "count")
FLAG_GETSET(jpatcher_get_dirty, jpatcher_set_dirty, "dirty")
SYM_GET(jpatcher_get_filename, "filename")
SYM_GET(jpatcher_get_filepath, "filepath")
OBJ_GET(jpatcher_get_firstline, "firstline")
OBJ_GET(jpatcher_get_firstobject, "firstobject")
OBJ_GET(jpatcher_get_firstview, "firstview")
OBJ_GET(jpatcher_get_lastobject, "lastobject")
SYM_GET(jpatcher_get_kivclass, "kivclass")
SYM_GET(jpatcher_get_name, "name")
FLAG_GET(jpatcher_get_noedit, "noedit")
SYM_GET(jpatcher_get_parentclass, "parentclass")
FLAG_GET(jpatcher_get_presentation, "presentation")
RECT_GETSET(jpatcher_get_rect, jpatcher_set_rect, "rect")
SYM_GET(jpatcher_get_title, "title")
SYM_SET(jpatcher_set_title, "title")
FLAG_SET(jpatcher_set_locked, "locked")
OBJ_GET(jpatcher_get_collective, "collective")

extern "C" KIV_EXPORT kiv_atom_long jpatcher_get_currentfileversion(void)
{
    return 1;
}

// The low byte is read as signed, so 0 to 127 come back unchanged while 200 would come back as
// -56. A missing attribute gives 0.
extern "C" KIV_EXPORT kiv_atom_long jpatcher_get_fileversion(void *x)
{
    kiv_atom a;
    if (!attr_first_value(x, A("fileversion"), &a))
        return 0;
    return static_cast<signed char>(atom_getlong(&a) & 0xFF);
}

extern "C" KIV_EXPORT kiv_err jpatcher_get_gridsize(void *x, double *gx, double *gy)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // Either place may be null when the caller wants only one of the two spacings; numbers_get
    // skips it. The attribute must still hold exactly two values.
    double *v[2] = {gx, gy};
    return numbers_get(x, A("gridsize"), 2, v);
}

// Both spacings are always set together and rounded to single precision; a null patcher is turned
// away in numbers_set.
extern "C" KIV_EXPORT kiv_err jpatcher_set_gridsize(void *x, double gx, double gy)
{
    const double v[2] = {gx, gy};
    return numbers_set(x, A("gridsize"), 2, v);
}

extern "C" KIV_EXPORT void *jpatcher_get_parentpatcher(void *x)
{
    return jpatcher_findparentpatcher(x);
}

// The outermost enclosing patcher; asked of a patcher directly, of any other
// object through its attribute.
extern "C" KIV_EXPORT void *jpatcher_get_toppatcher(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return obj_get(x, A("toppatcher"));
    // Climbs one parent at a time until there is none or a patcher names itself as its parent. The
    // limit of 256 steps ends the climb if the parents form a longer loop. A patcher with no
    // parent is its own top patcher.
    for (int depth = 0; depth < 256; depth++) {
        kiv_patcher *up = patcher_cast(jpatcher_findparentpatcher(p));
        if (!up || up == p)
            break;
        p = up;
    }
    return p;
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_is_patcher(void *x)
{
    // The object is checked for validity before its class name is read. The name is compared as a
    // symbol, so only the patcher class itself answers 1.
    return x && !object_isnogood(x) && object_classname(x) == psyms().jpatcher ? 1 : 0;
}

// ---- box ----

FLAG_GETSET(jbox_get_background, jbox_set_background, "background")
FLAG_GET(jbox_get_canhilite, "canhilite")
COLOR_GETSET(jbox_get_color, jbox_set_color, "color")
FLAG_GET(jbox_get_drawfirstin, "drawfirstin")
FLAG_GET(jbox_get_drawinlast, "drawinlast")
SYM_GET(jbox_get_fontname, "fontname")
SYM_SET(jbox_set_fontname, "fontname")
DOUBLE_GET(jbox_get_fontsize, "fontsize")
DOUBLE_SET(jbox_set_fontsize, "fontsize")
FLAG_GET(jbox_get_growboth, "growboth")
FLAG_GET(jbox_get_growy, "growy")
FLAG_GETSET(jbox_get_hidden, jbox_set_hidden, "hidden")
// (read from the box's field when "id" is its class's plain symbol field)
extern "C" KIV_EXPORT kiv_symbol *jbox_get_id(void *x)
{
    static kiv_symbol *const s_symbol = gensym("symbol");
    // Slot 2 of the kept table serves this accessor's field lookup. Without a table the lookup
    // gets null and goes ahead without it.
    AttrPlainKept *kept = patcher_kept_attrs();
    if (const void *at = x ? attr_plain_field(x, A1("id"), s_symbol, kept ? &kept[2] : nullptr) : nullptr) {
        kiv_symbol *s = nullptr;
        // The address comes back untyped, so the symbol pointer is copied out bytewise instead of
        // being read through a cast.
        std::memcpy(&s, at, sizeof s);
        if (s)
            return s;
    }
    // Also reached when the field was found but holds null, so the ordinary attribute read has the
    // last word.
    return sym_get(x, A1("id"));
}
FLAG_GETSET(jbox_get_ignoreclick, jbox_set_ignoreclick, "ignoreclick")
SYM_GET(jbox_get_kivclass, "kivclass")
FLAG_GETSET(jbox_get_mousedragdelta, jbox_set_mousedragdelta, "mousedragdelta")
OBJ_GET(jbox_get_nextobject, "nextobject")
FLAG_GET(jbox_get_nogrow, "nogrow")
FLAG_GETSET(jbox_get_outline, jbox_set_outline, "outline")
OBJ_GET(jbox_get_patcher, "patcher")
OBJ_GET(jbox_get_prevobject, "prevobject")
OBJ_GET(jbox_get_textfield, "textfield")
SYM_GET(jbox_get_varname, "varname")
SYM_SET(jbox_set_varname, "varname")
SYM_GET(jbox_get_hint, "hint")
RECT_GETSET(jbox_get_patching_rect, jbox_set_patching_rect, "patching_rect")
RECT_GETSET(jbox_get_presentation_rect, jbox_set_presentation_rect, "presentation_rect")
PT_GETSET(jbox_get_patching_position, jbox_set_patching_position, "patching_position")
PT_GETSET(jbox_get_presentation_position, jbox_set_presentation_position, "presentation_position")
SIZE_GETSET(jbox_get_patching_size, jbox_set_patching_size, "patching_size")
SIZE_GETSET(jbox_get_presentation_size, jbox_set_presentation_size, "presentation_size")
FLAG_GET(object_get_imprint, "imprint")
FLAG_GET(object_get_locked, "locked")
FLAG_GETSET(object_get_presentation, object_set_presentation, "presentation")

extern "C" KIV_EXPORT kiv_err jbox_set_rect(void *b, const kiv_rect *r)
{
    // Presentation is set first, and an error there leaves the patching rectangle alone. If only
    // the second set fails, the presentation rectangle has already changed and stays so.
    kiv_err e = jbox_set_presentation_rect(b, r);
    return e ? e : jbox_set_patching_rect(b, r);
}

extern "C" KIV_EXPORT kiv_err jbox_set_position(void *b, const kiv_pt *p)
{
    // Same order as jbox_set_rect: the patching position is touched only once the presentation
    // position was accepted.
    kiv_err e = jbox_set_presentation_position(b, p);
    return e ? e : jbox_set_patching_position(b, p);
}

extern "C" KIV_EXPORT kiv_err jbox_set_size(void *b, const kiv_size *s)
{
    // Likewise, the result is the first error met, or that of the patching size.
    kiv_err e = jbox_set_presentation_size(b, s);
    return e ? e : jbox_set_patching_size(b, s);
}

namespace {
// Picks the rectangle the view is showing. Without a view the patching rectangle is meant. The
// name depends on the call, so it uses the uncached lookup.
kiv_symbol *rect_for_view(void *view)
{
    return A(view && patcherview_get_presentation(view) ? "presentation_rect" : "patching_rect");
}
} // namespace

// Reads the box's rectangle for the mode the view is in now; after a switch between patching and
// presentation the same call gives the other one.
extern "C" KIV_EXPORT kiv_err jbox_get_rect_for_view(void *b, void *view, kiv_rect *r)
{
    return object_attr_get_rect(b, rect_for_view(view), r);
}

extern "C" KIV_EXPORT kiv_err jbox_set_rect_for_view(void *b, void *view, const kiv_rect *r)
{
    return object_attr_set_rect(b, rect_for_view(view), r);
}

// The caller names the attribute, which must hold exactly four numbers. A null symbol gives the
// generic error.
extern "C" KIV_EXPORT kiv_err jbox_get_rect_for_sym(void *b, kiv_symbol *which, kiv_rect *r)
{
    return object_attr_get_rect(b, which, r);
}

extern "C" KIV_EXPORT kiv_err jbox_set_rect_for_sym(void *b, kiv_symbol *which, const kiv_rect *r)
{
    return object_attr_set_rect(b, which, r);
}

extern "C" KIV_EXPORT void *jbox_get_object(void *b)
{
    return box_wrapped_object(b);
}

// The box's hint text, kept as its "hint" attribute.
extern "C" KIV_EXPORT void jbox_set_hintstring(void *b, const char *text)
{
    // Null text is stored as the empty symbol, which clears the hint. The result of the set is
    // dropped, so a caller does not learn of a failure.
    if (b)
        sym_set(b, A("hint"), gensym(text ? text : ""));
}

extern "C" KIV_EXPORT kiv_err jbox_set_hinttrack(void *, char v)
{
    // Switching tracking off succeeds quietly, since it is off anyway; only a request to switch it
    // on is reported and refused.
    if (v) {
        error("jbox_set_hintrack: no longer supported");
        return KIV_ERR_GENERIC;
    }
    return 0;
}

extern "C" KIV_EXPORT char jbox_get_hinttrack(void *)
{
    error("jbox_get_hintrack: no longer supported");
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jbox_classnamespace_isbox(void *x)
{
    kiv_symbol *ns = sym_get(x, A("classnamespace"));
    // A class counts as a box class when it has no namespace or an empty one, or when the
    // namespace is the box symbol. Only a different, named namespace gives 0, and the null test
    // must come before the name is read.
    return !ns || !ns->name[0] || ns == psyms().box ? 1 : 0;
}

// ---- patch cord ----

OBJ_GET(jpatchline_get_box1, "box1")
OBJ_GET(jpatchline_get_box2, "box2")
LONG_GET(jpatchline_get_outletnum, "outletnum")
LONG_GET(jpatchline_get_inletnum, "inletnum")
OBJ_GET(jpatchline_get_nextline, "nextline")
COLOR_GETSET(jpatchline_get_color, jpatchline_set_color, "color")
FLAG_GETSET(jpatchline_get_hidden, jpatchline_set_hidden, "hidden")
FLAG_GET(jpatchline_get_pending, "pending")
LONG_GET(jpatchline_get_nummidpoints, "nummidpoints")
FLAG_GETSET(jpatchline_get_straightstart, jpatchline_set_straightstart, "straightstart")
FLAG_GETSET(jpatchline_get_straightend, jpatchline_set_straightend, "straightend")
DOUBLE_GET(jpatchline_get_straightthresh, "straightthresh")
DOUBLE_SET(jpatchline_set_straightthresh, "straightthresh")
OBJ_GET(jpatchline_get_wiretap, "wiretap")

extern "C" KIV_EXPORT kiv_err jpatchline_get_startpoint(void *l, double *x, double *y)
{
    // Both places are required here, although numbers_get itself would skip a null one.
    if (!l || !x || !y)
        return KIV_ERR_GENERIC;
    double *v[2] = {x, y};
    return numbers_get(l, A("startpoint"), 2, v);
}

extern "C" KIV_EXPORT kiv_err jpatchline_get_endpoint(void *l, double *x, double *y)
{
    // As with the start point, x and y are written only when the attribute yields exactly two
    // numbers.
    if (!l || !x || !y)
        return KIV_ERR_GENERIC;
    double *v[2] = {x, y};
    return numbers_get(l, A("endpoint"), 2, v);
}

// ---- patcher view ----

FLAG_GET(patcherview_get_locked, "locked")

// The view's "locked" attribute ignores sets: a view that switches its lock
// does it through its "setlocked".
extern "C" KIV_EXPORT kiv_err patcherview_set_locked(void *v, char locked)
{
    if (!v || object_isnogood(v))
        return KIV_ERR_GENERIC;
    // The lock value is reduced to 0 or 1 and widened to pointer size for the untyped method call;
    // the method's pointer-sized result is narrowed back to an error code.
    if (kiv_method m = zgetfn(v, A("setlocked")))
        return kiv_err(reinterpret_cast<kiv_ptr_int>(m(v, reinterpret_cast<void *>(kiv_ptr_int(locked != 0)))));
    // Reached only for an object without such a method, where the plain attribute set applies.
    return flag_set(v, A1("locked"), locked);
}
OBJ_GET(patcherview_get_nextview, "nextview")
OBJ_GET(patcherview_get_patcher, "patcher")
FLAG_GET(patcherview_get_presentation, "presentation")
RECT_GETSET(patcherview_get_rect, patcherview_set_rect, "rect")
OBJ_GET(patcherview_get_topview, "topview")
FLAG_GETSET(patcherview_get_visible, patcherview_set_visible, "visible")
DOUBLE_GET(patcherview_get_zoomfactor, "zoomfactor")
DOUBLE_SET(patcherview_set_zoomfactor, "zoomfactor")

extern "C" KIV_EXPORT kiv_err patcherview_screen_to_canvas(void *v, kiv_int32 x, kiv_int32 y, kiv_pt *pt)
{
    if (!v || object_isnogood(v))
        return KIV_ERR_GENERIC;
    // The untyped call passes pointer-sized arguments, so both 32-bit coordinates are widened with
    // their sign kept; screen positions may be negative.
    return kiv_err(reinterpret_cast<kiv_ptr_int>(
        object_method(v, A("screentocanvas"), reinterpret_cast<void *>(kiv_ptr_int(x)),
                      reinterpret_cast<void *>(kiv_ptr_int(y)), pt)));
}

extern "C" KIV_EXPORT kiv_err patcherview_canvas_to_screen(void *v, double x, double y, kiv_int32 *sx, kiv_int32 *sy)
{
    if (!v || object_isnogood(v))
        return KIV_ERR_GENERIC;
    // The method takes doubles, which common calling conventions pass differently from pointers.
    // It is therefore looked up and called through its real signature rather than by
    // object_method.
    kiv_method m = zgetfn(v, A("canvastoscreen"));
    if (!m)
        return KIV_ERR_GENERIC;
    using fn = kiv_err (*)(void *, double, double, kiv_int32 *, kiv_int32 *);
    // The cast is right only while fn matches the method's declaration exactly; a change to the
    // parameters on one side has to be made on the other.
    return fn_as<fn>(m)(v, x, y, sx, sy);
}

// ---- text field ----

OBJ_GET(textfield_get_owner, "owner")
SYM_GET(textfield_get_emptytext, "emptytext")
SYM_SET(textfield_set_emptytext, "emptytext")
COLOR_GETSET(textfield_get_textcolor, textfield_set_textcolor, "textcolor")
COLOR_GETSET(textfield_get_bgcolor, textfield_set_bgcolor, "bgcolor")
FLAG_GETSET(textfield_get_justification, textfield_set_justification, "justification")
FLAG_GETSET(textfield_get_underline, textfield_set_underline, "underline")
FLAG_GETSET(textfield_get_wantstab, textfield_set_wantstab, "wantstab")
FLAG_GETSET(textfield_get_wantsreturn, textfield_set_wantsreturn, "wantsreturn")
FLAG_GETSET(textfield_get_autoscroll, textfield_set_autoscroll, "autoscroll")
FLAG_GETSET(textfield_get_useellipsis, textfield_set_useellipsis, "useellipsis")
FLAG_GETSET(textfield_get_wordwrap, textfield_set_wordwrap, "wordwrap")
FLAG_GETSET(textfield_get_readonly, textfield_set_readonly, "readonly")
FLAG_GETSET(textfield_get_noactivate, textfield_set_noactivate, "noactivate")
FLAG_GETSET(textfield_get_selectallonedit, textfield_set_selectallonedit, "selectallonedit")
FLAG_GETSET(textfield_get_editonclick, textfield_set_editonclick, "editonclick")
FLAG_GETSET(textfield_get_autofixwidth, textfield_set_autofixwidth, "autofixwidth")

extern "C" KIV_EXPORT kiv_err textfield_get_textmargins(void *t, double *left, double *top, double *right,
                                                        double *bottom)
{
    if (!t)
        return KIV_ERR_GENERIC;
    // The order is left, top, right, bottom, as in the setter. A null place is skipped, so a
    // caller can ask for a single margin, but the attribute must hold all four.
    double *v[4] = {left, top, right, bottom};
    return numbers_get(t, A("textmargins"), 4, v);
}

// Sets all four margins at once. To change one, read the others first and pass them back.
extern "C" KIV_EXPORT kiv_err textfield_set_textmargins(void *t, double left, double top, double right,
                                                        double bottom)
{
    const double v[4] = {left, top, right, bottom};
    return numbers_set(t, A("textmargins"), 4, v);
}

// ---- attribute values ----

namespace {

// Exactly as many values as the type has fields: 0 with *out filled, or the
// error with *out untouched.
template <class T>
kiv_err values_get(void *x, kiv_symbol *attr, T *out)
{
    if (!x || !attr || !out)
        return KIV_ERR_GENERIC;
    // Four places cover the largest type used here, and those beyond the type's own count stay
    // unused. Reading into got first is what keeps *out whole when the call fails.
    double got[4] = {};
    double *v[4] = {got, got + 1, got + 2, got + 3};
    kiv_err e = numbers_get(x, attr, kiv_double_fields<T>(), v);
    if (e == 0)
        kiv_from_doubles(got, *out);
    return e;
}

template <class T>
kiv_err values_set(void *x, kiv_symbol *attr, const T *in)
{
    if (!x || !attr || !in)
        return KIV_ERR_GENERIC;
    // kiv_to_doubles fills the type's own fields, and the same field count tells numbers_set how
    // many to read, so the rest of v is never looked at.
    double v[4];
    kiv_to_doubles(*in, v);
    return numbers_set(x, attr, kiv_double_fields<T>(), v);
}

} // namespace

// Needs exactly two values; an attribute with four, such as a rectangle, gives the error and
// leaves p unchanged.
extern "C" KIV_EXPORT kiv_err object_attr_getpt(void *x, kiv_symbol *attr, kiv_pt *p)
{
    return values_get(x, attr, p);
}

// Rounds to single precision on the way, which the "position" accessors for boxes above do not.
extern "C" KIV_EXPORT kiv_err object_attr_setpt(void *x, kiv_symbol *attr, const kiv_pt *p)
{
    return values_set(x, attr, p);
}

extern "C" KIV_EXPORT kiv_err object_attr_getsize(void *x, kiv_symbol *attr, kiv_size *s)
{
    return values_get(x, attr, s);
}

extern "C" KIV_EXPORT kiv_err object_attr_setsize(void *x, kiv_symbol *attr, const kiv_size *s)
{
    return values_set(x, attr, s);
}

// The rectangle accessors above end here, as do the view and symbol variants for boxes.
extern "C" KIV_EXPORT kiv_err object_attr_get_rect(void *x, kiv_symbol *attr, kiv_rect *r)
{
    return values_get(x, attr, r);
}

extern "C" KIV_EXPORT kiv_err object_attr_set_rect(void *x, kiv_symbol *attr, const kiv_rect *r)
{
    return values_set(x, attr, r);
}

// The last two numbers are a width and a height, not a second corner: 10, 20, 110, 70 is 110 wide
// and 70 high. There is no return value, so a failed set goes unnoticed by the caller.
extern "C" KIV_EXPORT void object_attr_setrect(void *x, kiv_symbol *attr, double x0, double y0, double width,
                                               double height)
{
    const kiv_rect r{x0, y0, width, height};
    values_set(x, attr, &r);
}

// A colour stored without its fourth number, alpha, is an error here; no default is filled in.
extern "C" KIV_EXPORT kiv_err object_attr_getcolor(void *x, kiv_symbol *attr, kiv_jrgba *c)
{
    return values_get(x, attr, c);
}

extern "C" KIV_EXPORT kiv_err object_attr_setcolor(void *x, kiv_symbol *attr, const kiv_jrgba *c)
{
    return values_set(x, attr, c);
}

extern "C" KIV_EXPORT kiv_err jrgba_attr_set(kiv_jrgba *c, kiv_atom_long ac, const kiv_atom *av)
{
    // Needs at least four atoms and ignores further ones, where the attribute getters insist on
    // the exact count. On error the colour stays as it was.
    if (!c || ac < 4 || !av)
        return KIV_ERR_GENERIC;
    *c = kiv_jrgba{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    return 0;
}

// Turns a colour index from 1 to 16 into an opaque colour. A null c is ignored.
extern "C" KIV_EXPORT void set_jrgba_from_boxcolor_index(short index, kiv_jrgba *c)
{
    static const unsigned char table[16][3] = {
        {255, 255, 255}, {204, 156, 97}, {255, 189, 156}, {204, 140, 140}, {255, 156, 156}, {255, 227, 23},
        {40, 204, 140},  {74, 156, 97},  {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
        {102, 102, 204}, {153, 102, 153}, {255, 92, 174}, {255, 138, 215},
    };
    if (!c)
        return;
    // Anything outside 1 to 16, including 0 and negative numbers, becomes opaque white, so the
    // table is never read out of range and *c is always set.
    if (index < 1 || index > 16) {
        *c = kiv_jrgba{1, 1, 1, 1};
        return;
    }
    // Indices start at 1 and the table at 0. Index 2 reads table[1], whose red of 204 becomes 204
    // / 255.0 = 0.8; dividing by a double avoids integer division, which would give 0.
    const unsigned char *e = table[index - 1];
    *c = kiv_jrgba{e[0] / 255.0, e[1] / 255.0, e[2] / 255.0, 1.0};
}

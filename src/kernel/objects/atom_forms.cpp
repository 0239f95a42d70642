// Typed calls built from plain values, C arrays, formats, text, message
// buffers and object values, and the atom <-> C array conversions.
//
// Atoms for a call live in the caller's frame up to 2048; more come from
// sysmem_newptr and are freed before the call returns. When they cannot be
// made, the allocation message is posted and nothing is called (-4).
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "containers/dictionary_attr.h"
#include "kernel/symbols/atomtext_private.h"
#include "kernel/buffers/binbuf_private.h"
#include "kernel/objects/class_private.h"
#include "kernel/flow/dispatch.h"

#include <cstdarg>
#include <cstdint>

namespace {

// The limit is inclusive: 2048 atoms still fit the frame, 2049 take a heap block.
constexpr kiv_atom_long kFrameAtoms = 2048;

// Shared body of the get conversions: fn(atom, &value) per element.
template <class T, class F>
kiv_err get_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, T *vals, F fn)
{
    // ac is the number of atoms at hand, count the room in vals. The answer is an error when atoms
    // are left over, even if nothing can be copied: ac 2 with count 0 fails, ac 0 with count 4
    // succeeds. A null array with enough room writes nothing and still succeeds.
    if (ac < 1 || count < 1 || !av || !vals)
        return count < ac ? KIV_ERR_GENERIC : KIV_ERR_NONE;
    // With 5 atoms and room for 3, the first three are converted and KIV_ERR_GENERIC is returned.
    // With 3 atoms and room for 5, three are converted, the last two values stay as they were, and
    // the call succeeds.
    const kiv_atom_long n = ac < count ? ac : count;
    for (kiv_atom_long i = 0; i < n; i++)
        vals[i] = fn(av + i);
    return count < ac ? KIV_ERR_GENERIC : KIV_ERR_NONE;
}

template <class T, class F>
kiv_err set_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const T *vals, F fn)
{
    // The mirror of get_array: here ac is the room and count the values on offer, so the error
    // means that values were left out. Three values into five atoms succeed and leave the last two
    // atoms untouched; five into three fill three and fail.
    if (ac < 1 || count < 1 || !av || !vals)
        return count > ac ? KIV_ERR_GENERIC : KIV_ERR_NONE;
    const kiv_atom_long n = ac < count ? ac : count;
    for (kiv_atom_long i = 0; i < n; i++)
        fn(av + i, vals[i]);
    return count > ac ? KIV_ERR_GENERIC : KIV_ERR_NONE;
}

// n atoms in the frame, or in a block freed with the holder.
class CallAtoms {
public:
    // A negative count is taken as 0 and so uses the frame, which means ok() is true for an empty
    // call.
    explicit CallAtoms(kiv_atom_long n) : m_n(n < 0 ? 0 : n)
    {
        if (m_n <= kFrameAtoms) {
            m_av = m_frame;
            return;
        }
        // A failed allocation leaves m_av null, which ok() reports. The holder must be asked
        // before data() is used.
        m_av = static_cast<kiv_atom *>(sysmem_newptr(m_n * kiv_atom_long(sizeof(kiv_atom))));
        m_heap = true;
        if (!m_av)
            error("sysmem_newptr: unable to allocate block of size %lld!\n",
                  static_cast<long long>(m_n * kiv_atom_long(sizeof(kiv_atom))));
    }
    ~CallAtoms()
    {
        if (m_heap)
            sysmem_freeptr(m_av);
    }
    // A copy would be wrong in both modes: m_av may point into the holder's own m_frame, and a
    // heap block would be freed twice.
    CallAtoms(const CallAtoms &) = delete;
    CallAtoms &operator=(const CallAtoms &) = delete;
    bool ok() const { return m_av != nullptr; }
    bool on_heap() const { return m_heap; }
    kiv_atom *data() { return m_av; }
    kiv_atom_long size() const { return m_n; }

private:
    // The array is part of the holder, so each CallAtoms takes stack room for all 2048 atoms, even
    // when the call has one argument or uses the heap.
    kiv_atom m_frame[kFrameAtoms];
    kiv_atom *m_av = nullptr;
    kiv_atom_long m_n;
    bool m_heap = false;
};

using GimmebackFn = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *);

kiv_err call_fn(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (!fn)
        return KIV_ERR_INVALID_PTR;
    // The casts change the pointer's type, not how the function is called. The function must
    // really take object, selector, count, atoms and result atom, and its pointer-sized answer is
    // narrowed to a kiv_err.
    auto f = reinterpret_cast<GimmebackFn>(reinterpret_cast<void (*)(void)>(fn));
    return kiv_err(reinterpret_cast<intptr_t>(f(obj, sel, ac, av, rv)));
}

kiv_symbol *list_sym()
{
    // Looked up on the first call rather than at load time, when the symbol table may not be built
    // yet; later calls reuse the symbol.
    static kiv_symbol *s = gensym("list");
    return s;
}

bool object_ok(void *obj, kiv_symbol *sel)
{
    // Null is tested first, so object_isnogood is asked about real pointers here. The warning
    // names the selector, or "list" when there is none, the same default that send_one sends.
    if (!obj || object_isnogood(obj)) {
        post_warning("method %s called on invalid object", sel && sel->name ? sel->name : "list");
        return false;
    }
    return true;
}

kiv_err send_one(void *obj, kiv_symbol *sel, const kiv_atom &a, kiv_atom *rv)
{
    if (!object_ok(obj, sel))
        return KIV_ERR_GENERIC;
    // The receiver gets writable atoms while the argument is const, so it works on a copy. The
    // copy ends with this call, and a receiver that wants the value later must store it itself.
    kiv_atom copy = a;
    return object_method_typed(obj, sel ? sel : list_sym(), 1, &copy, rv);
}

// Converts n values into call atoms and hands them to call(ac, av).
template <class T, class Set, class Call>
kiv_err with_array(kiv_atom_long n, T *v, Set set, Call call)
{
    // A null array is not an error: n = 5 with v null still makes the call, with no arguments.
    if (n < 0 || !v)
        n = 0;
    // The holder stays alive until call has returned and frees its block then. The atoms handed
    // over are therefore good for the length of the call and no longer.
    CallAtoms atoms(n);
    if (!atoms.ok())
        return KIV_ERR_OUT_OF_MEM;
    set(n, atoms.data(), n, v);
    return call(n, atoms.data());
}

// Atoms made by build(&ac, &av) are passed to call, then freed.
template <class Build, class Call>
kiv_err with_built(Build build, Call call)
{
    // Zero and null tell builders such as atom_setbinbuf that there is no array to fill, so they
    // allocate one. Stale values here would be taken for a caller's buffer.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    const kiv_err made = build(&ac, &av);
    // When the builder fails, the call is skipped and the builder's error goes to the caller. A
    // block it may have left behind is released first.
    if (made != KIV_ERR_NONE) {
        sysmem_freeptr(av);
        return made;
    }
    const kiv_err r = call(ac, av);
    // The block belongs to this function, not to the callee, and is freed whatever the call
    // answered. Builders must therefore hand over sysmem blocks.
    sysmem_freeptr(av);
    return r;
}

// A builder that hands over the atoms of a format, made now while the
// variadic caller's arguments are live.
auto formatted(const char *fmt, va_list ap)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The conversion runs here and not in the lambda, because the caller ends its va_list before
    // the lambda is run. The lambda holds count, pointer and error code by value.
    const kiv_err made = atom_vsetformat(&ac, &av, fmt, ap);
    return [=](kiv_atom_long *c, kiv_atom **v) {
        *c = ac;
        *v = av;
        // Running the lambda passes the block on to with_built, which frees it. It must be run
        // exactly once: never leaves the block unfreed, twice frees it twice.
        return made;
    };
}

template <class Build>
kiv_err call_built(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom *rv, Build build)
{
    // Tested before the builder runs, so that no value is fetched and no atoms are made for a call
    // that cannot take place.
    if (!fn)
        return KIV_ERR_INVALID_PTR;
    return with_built(build, [&](kiv_atom_long n, kiv_atom *v) { return call_fn(fn, obj, sel, n, v, rv); });
}

template <class Build>
kiv_err method_built(void *obj, kiv_symbol *sel, kiv_atom *rv, Build build)
{
    return with_built(build, [&](kiv_atom_long n, kiv_atom *v) { return object_method_typed(obj, sel, n, v, rv); });
}

} // namespace

// ---- array conversions ----

extern "C" KIV_EXPORT kiv_err atom_getobj_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, void **vals)
{
    return get_array(ac, av, count, vals, [](const kiv_atom *a) { return atom_getobj(a); });
}
extern "C" KIV_EXPORT kiv_err atom_getatom_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count,
                                                 kiv_atom *vals)
{
    // Copies the whole atom with its type, so an object or symbol atom ends up referring to the
    // same thing as the source.
    return get_array(ac, av, count, vals, [](const kiv_atom *a) { return *a; });
}
extern "C" KIV_EXPORT kiv_err atom_getsym_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count,
                                                kiv_symbol **vals)
{
    return get_array(ac, av, count, vals, [](const kiv_atom *a) { return atom_getsym(a); });
}
extern "C" KIV_EXPORT kiv_err atom_getdouble_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count,
                                                   double *vals)
{
    return get_array(ac, av, count, vals, [](const kiv_atom *a) { return atom_getfloat(a); });
}
extern "C" KIV_EXPORT kiv_err atom_getfloat_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count,
                                                  float *vals)
{
    // Narrowed to float, so precision beyond a float's is lost; atom_getdouble_array keeps it.
    return get_array(ac, av, count, vals, [](const kiv_atom *a) { return float(atom_getfloat(a)); });
}
extern "C" KIV_EXPORT kiv_err atom_getlong_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count,
                                                 kiv_atom_long *vals)
{
    return get_array(ac, av, count, vals, [](const kiv_atom *a) { return atom_getlong(a); });
}
kiv_err atom_getint32_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, kiv_int32 *vals)
{
    // Keeps the low 32 bits without clamping, going through unsigned types so that the wrap is
    // well defined: 4294967297 becomes 1 and 2147483648 becomes -2147483648.
    return get_array(ac, av, count, vals,
                     [](const kiv_atom *a) { return kiv_int32(uint32_t(uint64_t(atom_getlong(a)))); });
}
extern "C" KIV_EXPORT kiv_err atom_getchar_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count,
                                                 unsigned char *vals)
{
    // Keeps the low 8 bits without clamping: 300 becomes 44 and -1 becomes 255.
    return get_array(ac, av, count, vals,
                     [](const kiv_atom *a) { return static_cast<unsigned char>(uint64_t(atom_getlong(a))); });
}

extern "C" KIV_EXPORT kiv_err atom_setobj_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, void **vals)
{
    return set_array(ac, av, count, vals, [](kiv_atom *a, void *v) { atom_setobj(a, v); });
}
extern "C" KIV_EXPORT kiv_err atom_setatom_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count,
                                                 const kiv_atom *vals)
{
    return set_array(ac, av, count, vals, [](kiv_atom *a, const kiv_atom &v) { *a = v; });
}
extern "C" KIV_EXPORT kiv_err atom_setsym_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count,
                                                kiv_symbol **vals)
{
    return set_array(ac, av, count, vals, [](kiv_atom *a, kiv_symbol *v) { atom_setsym(a, v); });
}
extern "C" KIV_EXPORT kiv_err atom_setdouble_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count,
                                                   const double *vals)
{
    return set_array(ac, av, count, vals, [](kiv_atom *a, double v) { atom_setfloat(a, v); });
}
extern "C" KIV_EXPORT kiv_err atom_setfloat_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count,
                                                  const float *vals)
{
    return set_array(ac, av, count, vals, [](kiv_atom *a, float v) { atom_setfloat(a, v); });
}
extern "C" KIV_EXPORT kiv_err atom_setlong_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count,
                                                 const kiv_atom_long *vals)
{
    return set_array(ac, av, count, vals, [](kiv_atom *a, kiv_atom_long v) { atom_setlong(a, v); });
}
kiv_err atom_setint32_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const kiv_int32 *vals)
{
    // The signed value is widened as it is, so -1 stays -1 in the atom.
    return set_array(ac, av, count, vals, [](kiv_atom *a, kiv_int32 v) { atom_setlong(a, v); });
}
extern "C" KIV_EXPORT kiv_err atom_setchar_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count,
                                                 const unsigned char *vals)
{
    // The values are unsigned, so a byte of 200 is stored as 200 and not as a negative number.
    return set_array(ac, av, count, vals, [](kiv_atom *a, unsigned char v) { atom_setlong(a, v); });
}

// ---- atoms from other sources ----

extern "C" KIV_EXPORT kiv_err atom_setobjval(kiv_atom_long *ac, kiv_atom **av, void *obj)
{
    if (!ac || !av || !obj)
        return KIV_ERR_INVALID_PTR;
    static kiv_symbol *s_getvalueof = gensym("getvalueof");
    // Validity comes first, since looking up a method in a freed object would read dead memory. A
    // valid object without "getvalueof" gives the same error.
    if (object_isnogood(obj) || !zgetfn(obj, s_getvalueof))
        return KIV_ERR_GENERIC;
    // The object's own method fills count and array. When the call comes from with_built, that
    // array is freed with sysmem_freeptr, so "getvalueof" has to allocate it accordingly.
    return kiv_err(reinterpret_cast<intptr_t>(object_method(obj, s_getvalueof, ac, av)));
}

extern "C" KIV_EXPORT kiv_err atom_setattrval(kiv_atom_long *ac, kiv_atom **av, kiv_symbol *attrname, void *obj)
{
    if (!ac || !av || !obj)
        return KIV_ERR_INVALID_PTR;
    return object_attr_getvalueof(obj, attrname, ac, av);
}

extern "C" KIV_EXPORT kiv_err atom_setbinbuf(kiv_atom_long *ac, kiv_atom **av, kiv_binbuf *b)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    // A null buffer counts as an empty one. Both give success with *ac = 0 and leave *av alone, so
    // a message built from them goes out without arguments.
    const kiv_atom_long have = b ? binbuf_getnatom(b) : 0;
    if (have == 0) {
        *ac = 0;
        return KIV_ERR_NONE;
    }
    kiv_atom *out;
    kiv_atom_long room;
    // A non-zero count together with an array means the caller supplies the room, and no more than
    // that is written. With room for 4 and 10 atoms in the buffer, the first 4 are copied and the
    // answer is still success.
    if (*ac > 0 && *av) {
        out = *av;
        room = *ac < have ? *ac : have;
    } else {
        // The new block goes to the caller, who frees it with sysmem_freeptr. *av is set after the
        // allocation is known to have worked, so a failure leaves it unchanged.
        out = static_cast<kiv_atom *>(sysmem_newptr(have * kiv_atom_long(sizeof(kiv_atom))));
        if (!out) {
            *ac = 0;
            return KIV_ERR_GENERIC;
        }
        room = have;
        *av = out;
    }
    // ti and vo are the read position that binbuf_getatom moves along; both start at 0 for the
    // beginning of the buffer.
    kiv_atom_long ti = 0, vo = 0, n = 0;
    kiv_atom a;
    // Ends when the room is full or when binbuf_getatom answers non-zero. *ac then gets the number
    // really read, which may be smaller than the room.
    while (n < room && !binbuf_getatom(b, &ti, &vo, &a))
        out[n++] = a;
    *ac = n;
    return KIV_ERR_NONE;
}

// ---- calls through a function ----

extern "C" KIV_EXPORT kiv_err call_method_typed(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long ac,
                                                kiv_atom *av, kiv_atom *rv)
{
    return call_fn(fn, obj, sel, ac, av, rv);
}

// The value sits in one atom of the wrapper's own frame, so the function called must not keep the
// pointer it gets. A null function is caught in call_fn.
#define KIV_CALL_ONE(name, T, set)                                                                   \
    extern "C" KIV_EXPORT kiv_err name(kiv_method fn, void *obj, kiv_symbol *sel, T v, kiv_atom *rv) \
    {                                                                                                \
        kiv_atom a;                                                                                  \
        set(&a, v);                                                                                  \
        return call_fn(fn, obj, sel, 1, &a, rv);                                                     \
    }
// The long form takes a 32-bit value, while its array counterpart takes full kiv_atom_long values.
// Characters travel as integer atoms.
KIV_CALL_ONE(call_method_obj, void *, atom_setobj)
KIV_CALL_ONE(call_method_sym, kiv_symbol *, atom_setsym)
KIV_CALL_ONE(call_method_double, double, atom_setfloat)
KIV_CALL_ONE(call_method_float, float, atom_setfloat)
KIV_CALL_ONE(call_method_long, kiv_int32, atom_setlong)
KIV_CALL_ONE(call_method_char, unsigned char, atom_setlong)
#undef KIV_CALL_ONE

#define KIV_CALL_ARRAY(name, T, set)                                                                       \
    extern "C" KIV_EXPORT kiv_err name(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom_long n, T *v,   \
                                       kiv_atom *rv)                                                       \
    {                                                                                                      \
        if (!fn)                                                                                           \
            return KIV_ERR_INVALID_PTR;                                                                    \
        return with_array(n, v, set, [&](kiv_atom_long ac, kiv_atom *av) {                                 \
            return call_fn(fn, obj, sel, ac, av, rv);                                                      \
        });                                                                                                \
    }
KIV_CALL_ARRAY(call_method_obj_array, void *, atom_setobj_array)
KIV_CALL_ARRAY(call_method_sym_array, kiv_symbol *, atom_setsym_array)
KIV_CALL_ARRAY(call_method_double_array, const double, atom_setdouble_array)
KIV_CALL_ARRAY(call_method_float_array, const float, atom_setfloat_array)
KIV_CALL_ARRAY(call_method_long_array, const kiv_atom_long, atom_setlong_array)
KIV_CALL_ARRAY(call_method_char_array, const unsigned char, atom_setchar_array)
#undef KIV_CALL_ARRAY

extern "C" KIV_EXPORT kiv_err call_method_format(kiv_method fn, void *obj, kiv_symbol *sel, kiv_atom *rv,
                                                 const char *fmt, ...)
{
    // This test cannot be left to call_built: formatted has made its atoms by then, and a return
    // before with_built runs would leave them unfreed.
    if (!fn)
        return KIV_ERR_INVALID_PTR;
    va_list ap;
    va_start(ap, fmt);
    auto built = formatted(fmt, ap);
    va_end(ap);
    return call_built(fn, obj, sel, rv, built);
}

extern "C" KIV_EXPORT kiv_err call_method_objval(kiv_method fn, void *obj, kiv_symbol *sel, void *valobj,
                                                 kiv_atom *rv)
{
    // valobj supplies the arguments and obj receives the call; they may be different objects. The
    // reference capture holds because the builder runs before this function returns.
    return call_built(fn, obj, sel, rv, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setobjval(c, v, valobj); });
}

extern "C" KIV_EXPORT kiv_err call_method_attrval(kiv_method fn, void *obj, kiv_symbol *sel, kiv_symbol *attrname,
                                                  void *attrobj, kiv_atom *rv)
{
    return call_built(fn, obj, sel, rv,
                      [&](kiv_atom_long *c, kiv_atom **v) { return atom_setattrval(c, v, attrname, attrobj); });
}

extern "C" KIV_EXPORT kiv_err call_method_binbuf(kiv_method fn, void *obj, kiv_symbol *sel, kiv_binbuf *b,
                                                 kiv_atom *rv)
{
    return call_built(fn, obj, sel, rv, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setbinbuf(c, v, b); });
}

extern "C" KIV_EXPORT kiv_err call_method_parse(kiv_method fn, void *obj, kiv_symbol *sel, const char *text,
                                                kiv_atom *rv)
{
    return call_built(fn, obj, sel, rv, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setparse(c, v, text); });
}

// ---- calls by message name ----

#define KIV_SEND_ONE(name, T, set)                                                            \
    extern "C" KIV_EXPORT kiv_err name(void *obj, kiv_symbol *sel, T v, kiv_atom *rv)          \
    {                                                                                         \
        kiv_atom a;                                                                           \
        set(&a, v);                                                                           \
        return send_one(obj, sel, a, rv);                                                     \
    }
KIV_SEND_ONE(object_method_obj, void *, atom_setobj)
extern "C" KIV_EXPORT kiv_err object_method_sym(void *obj, kiv_symbol *sel, kiv_symbol *v, kiv_atom *rv)
{
    // Without a selector the symbol itself becomes the message, sent with no arguments: a null
    // selector with "bang" sends "bang", while "set" with "bang" sends "set bang". The other
    // single-value forms send "list" with the value instead.
    if (!sel) {
        // v is passed as the selector so that a warning names the message that would have been
        // sent.
        if (!object_ok(obj, v))
            return KIV_ERR_GENERIC;
        return object_method_typed(obj, v, 0, nullptr, rv);
    }
    kiv_atom a;
    atom_setsym(&a, v);
    return send_one(obj, sel, a, rv);
}
// With a null selector these go out as a "list" of one atom, through send_one.
KIV_SEND_ONE(object_method_double, double, atom_setfloat)
KIV_SEND_ONE(object_method_float, float, atom_setfloat)
KIV_SEND_ONE(object_method_long, kiv_int32, atom_setlong)
KIV_SEND_ONE(object_method_char, unsigned char, atom_setlong)
#undef KIV_SEND_ONE

#define KIV_SEND_ARRAY(name, T, set)                                                                     \
    extern "C" KIV_EXPORT kiv_err name(void *obj, kiv_symbol *sel, kiv_atom_long n, T *v, kiv_atom *rv) \
    {                                                                                                    \
        return with_array(n, v, set, [&](kiv_atom_long ac, kiv_atom *av) {                               \
            return object_method_typed(obj, sel, ac, av, rv);                                            \
        });                                                                                              \
    }
KIV_SEND_ARRAY(object_method_obj_array, void *, atom_setobj_array)
KIV_SEND_ARRAY(object_method_sym_array, kiv_symbol *, atom_setsym_array)
KIV_SEND_ARRAY(object_method_double_array, const double, atom_setdouble_array)
KIV_SEND_ARRAY(object_method_float_array, const float, atom_setfloat_array)
KIV_SEND_ARRAY(object_method_long_array, const kiv_atom_long, atom_setlong_array)
KIV_SEND_ARRAY(object_method_char_array, const unsigned char, atom_setchar_array)
#undef KIV_SEND_ARRAY

extern "C" KIV_EXPORT kiv_err object_method_format(void *obj, kiv_symbol *sel, kiv_atom *rv, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    auto built = formatted(fmt, ap);
    va_end(ap);
    // Nothing returns between formatted and this call, so the atoms reach with_built and are freed
    // there, even when the receiver refuses the message.
    return method_built(obj, sel, rv, built);
}

extern "C" KIV_EXPORT kiv_err object_method_objval(void *obj, kiv_symbol *sel, void *valobj, kiv_atom *rv)
{
    // If valobj is null, invalid or has no "getvalueof", the builder's error is returned and obj
    // is sent nothing.
    return method_built(obj, sel, rv, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setobjval(c, v, valobj); });
}

extern "C" KIV_EXPORT kiv_err object_method_attrval(void *obj, kiv_symbol *sel, kiv_symbol *attrname,
                                                    void *attrobj, kiv_atom *rv)
{
    return method_built(obj, sel, rv,
                        [&](kiv_atom_long *c, kiv_atom **v) { return atom_setattrval(c, v, attrname, attrobj); });
}

extern "C" KIV_EXPORT kiv_err object_method_binbuf(void *obj, kiv_symbol *sel, kiv_binbuf *b, kiv_atom *rv)
{
    return method_built(obj, sel, rv, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setbinbuf(c, v, b); });
}

extern "C" KIV_EXPORT kiv_err object_method_parse(void *obj, kiv_symbol *sel, const char *text, kiv_atom *rv)
{
    return method_built(obj, sel, rv, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setparse(c, v, text); });
}

// ---- object creation ----

extern "C" KIV_EXPORT kiv_dictionary *object_dictionaryarg(kiv_atom_long ac, kiv_atom *av)
{
    // Looks at the first atom and no other. The dictionary returned is the caller's own, not a
    // copy, so the receiver gains no right to free it.
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    return static_cast<kiv_dictionary *>(atom_getobj(av));
}

extern "C" KIV_EXPORT kiv_dictionary *object_dictionary_fromnewargs(void *patcher, kiv_class *c, kiv_atom_long ac,
                                                                    kiv_atom *av, kiv_atom_long flags, char *made)
{
    // Cleared before the first return, so a null answer leaves it 0. It is set to 1 only when the
    // dictionary returned was made here and the caller has to free it.
    if (made)
        *made = 0;
    if (!c)
        return nullptr;
    if (ac < 0 || !av)
        ac = 0;
    kiv_dictionary *d = object_dictionaryarg(ac, av);
    if (d) {
        if (ac == 1) // the record alone: its class may read the prototype's entries in place
            dictionary_applyclassprototype_record(d, c);
        else
            dictionary_applyclassprototype(d, c);
        // Steps past the dictionary, so that what follows treats just the remaining atoms as
        // arguments. ac and av are local copies; the caller's are unchanged.
        ac--;
        av++;
    } else {
        if (patcher && object_isnogood(patcher)) // "#P" may name a patcher being torn down
            patcher = nullptr;
        static kiv_symbol *s_override = gensym("getoverriddenprototype");
        // A patcher with this method may answer with its own prototype for the class. It is cloned
        // because the arguments are written into the result below, and they must not reach the
        // patcher's prototype.
        if (patcher && zgetfn(patcher, s_override)) {
            auto *over = static_cast<kiv_dictionary *>(object_method(patcher, s_override, c));
            if (over && !object_isnogood(over))
                d = static_cast<kiv_dictionary *>(object_clone(over));
        }
        // Reached when there is no patcher, no override, or the clone failed: the class's own
        // prototype is used. "#P" is added on this path alone, marked as not to be freed, since
        // the patcher must outlive this dictionary.
        if (!d) {
            d = class_cloneprototype(c);
            if (d && patcher)
                dictionary_appendobject_flags(d, gensym("#P"), patcher, KIV_DICT_NOFREE);
        }
        if (!d)
            return nullptr;
        if (made)
            *made = 1;
    }
    if (ac > 0) {
        // Clamped before narrowing, because a plain cast of 40000 to short would give -25536.
        // Arguments past 32767 are dropped.
        const short n = short(ac > 32767 ? 32767 : ac);
        static kiv_symbol *s_stdargs = gensym("stdargs");
        kiv_method stdargs = class_method(c, s_stdargs);
        // method_false entered as "stdargs" counts as having no such method.
        if (stdargs && stdargs != kiv_method(method_false)) {
            // Either the class flag or bit 0 of flags gives "stdargs" all the atoms; otherwise
            // attr_args_offset sets how many it sees. With 5 atoms and an offset of 2 it gets 2,
            // while attr_args_dictionary below gets all 5 in both cases.
            const bool all = (c->c_flags & KIV_CLASS_STDARGS_ALL) || (flags & 1);
            const kiv_atom_long count = all ? n : attr_args_offset(n, av);
            using StdargsFn = void *(*)(kiv_dictionary *, kiv_symbol *, kiv_atom_long, kiv_atom *);
            reinterpret_cast<StdargsFn>(stdargs)(d, c->c_sym, count, av);
        }
        attr_args_dictionary(d, n, av);
    }
    return d;
}

extern "C" KIV_EXPORT kiv_err object_replaceargs(void *x, kiv_atom_long ac, kiv_atom *av, kiv_int32 keep_unresolved,
                                                 kiv_int32 keep_string)
{
    void *patcher = nullptr;
    // Needs a live patcher under "#P"; otherwise the arguments are left as they are and an error
    // is returned.
    if (object_obex_lookup(x, gensym("#P"), &patcher) != KIV_ERR_NONE || !patcher || object_isnogood(patcher))
        return KIV_ERR_GENERIC;
    kiv_atom_long pac = 0;
    kiv_atom *pav = nullptr;
    // The answer is not tested: a patcher that yields no arguments leaves count 0 and a null
    // array, and the substitution then runs with nothing to put in.
    object_attr_getvalueof(patcher, gensym("arguments"), &pac, &pav);
    // Rewrites the caller's atoms in place. A null av skips the loop and still ends in success.
    for (kiv_atom_long i = 0; av && i < ac; i++)
        atom_substitute_arg(&av[i], pac, pav, '#', keep_unresolved, keep_string);
    // The argument array was made for this call, so it is released once the last atom has been
    // handled.
    sysmem_freeptr(pav);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void *object_new_typed_byname(kiv_symbol *name_space, kiv_symbol *classname,
                                                    kiv_atom_long ac, kiv_atom *av, kiv_atom_long flags)
{
    return object_new_typed_of(class_findbyname(name_space, classname), ac, av, flags);
}

void *object_new_typed_of(kiv_class *c, kiv_atom_long ac, kiv_atom *av, kiv_atom_long flags)
{
    // Also covers a class name that was not found, since object_new_typed_byname passes the
    // lookup's result straight in.
    if (!c || !c->c_newmess.m_fun)
        return nullptr;
    kiv_messlist *ctor = &c->c_newmess;
    // A constructor of this type cannot be called with atoms, so the class's typed wrapper for
    // "new" takes its place.
    if (static_cast<unsigned char>(ctor->m_type[0]) == KIV_A_CANT) {
        static kiv_symbol *s_new = gensym("new");
        ctor = class_typedwrapper_get(c, s_new);
        if (!ctor) // a constructor for direct calls only
            return nullptr;
    }
    // Classes without the dictionary flag get the atoms directly. Those with it always get a
    // single dictionary, built below from whatever arguments came in.
    if (!(c->c_flags & KIV_CLASS_DICTIONARY)) {
        if (ctor->m_type[0] != KIV_A_GIMME)
            return typedmess_new(ctor, c->c_sym, ac, av);
        return typedmess_new_gimme(ctor, c->c_sym, ac, av); // (inline)
    }
    static kiv_symbol *s_patcher = gensym("#P"), *s_boxdict = gensym("#D");
    char made = 0;
    // The patcher is whatever "#P" is bound to at this moment. made decides below who gets rid of
    // the dictionary.
    kiv_dictionary *d = object_dictionary_fromnewargs(s_patcher->thing, c, ac, av, flags, &made);
    if (!d)
        return nullptr;
    kiv_atom a;
    atom_setobj(&a, d);
    const bool ui = (c->c_flags & KIV_CLASS_UI) != 0;
    // Kept because constructors can nest: if a UI object makes another one while it is being
    // built, the inner call rebinds "#D" and must give the outer one its dictionary back.
    kiv_object *saved = s_boxdict->thing;
    if (ui)
        s_boxdict->thing = reinterpret_cast<kiv_object *>(d);
    // The constructor sees exactly one atom, the dictionary. No return may be put between here and
    // the restore, or "#D" would go on naming a dictionary that is already freed.
    void *x = typedmess_new(ctor, c->c_sym, 1, &a);
    if (ui)
        s_boxdict->thing = saved;
    // A dictionary made here is freed even if the constructor returned null, so a constructor that
    // needs its entries later must copy them. One that came in as an argument stays with the
    // caller.
    if (made)
        freeobject(d);
    else
        dictionary_record_done(d);
    return x;
}

extern "C" KIV_EXPORT void *object_new_typed(kiv_symbol *name_space, kiv_symbol *classname, kiv_atom_long ac,
                                             kiv_atom *av)
{
    // Flags of 0 leave the choice of what "stdargs" sees to the class flag.
    return object_new_typed_byname(name_space, classname, ac, av, 0);
}

namespace {

template <class Build>
void *new_built(kiv_symbol *ns, kiv_symbol *cn, Build build)
{
    // Stays null when the builder fails, because the lambda is then not run. The error code is
    // dropped, and the caller cannot tell bad arguments from a failed constructor.
    void *x = nullptr;
    with_built(build, [&](kiv_atom_long n, kiv_atom *v) {
        x = object_new_typed_byname(ns, cn, n, v, 0);
        return KIV_ERR_NONE;
    });
    return x;
}

} // namespace

extern "C" KIV_EXPORT void *object_new_format(kiv_symbol *name_space, kiv_symbol *classname, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    auto built = formatted(fmt, ap);
    va_end(ap);
    // The atoms exist before the class is looked up. An unknown class still releases them, as
    // with_built frees them after the lambda whatever it did.
    return new_built(name_space, classname, built);
}

extern "C" KIV_EXPORT void *object_new_objval(kiv_symbol *name_space, kiv_symbol *classname, void *valobj)
{
    // A value object that cannot give its value means no object is made, rather than one without
    // arguments.
    return new_built(name_space, classname,
                     [&](kiv_atom_long *c, kiv_atom **v) { return atom_setobjval(c, v, valobj); });
}

extern "C" KIV_EXPORT void *object_new_attrval(kiv_symbol *name_space, kiv_symbol *classname, kiv_symbol *attrname,
                                               void *attrobj)
{
    return new_built(name_space, classname,
                     [&](kiv_atom_long *c, kiv_atom **v) { return atom_setattrval(c, v, attrname, attrobj); });
}

extern "C" KIV_EXPORT void *object_new_binbuf(kiv_symbol *name_space, kiv_symbol *classname, kiv_binbuf *b)
{
    // Unlike the value form, a null or empty buffer still makes an object, with no arguments,
    // because atom_setbinbuf reports success for it.
    return new_built(name_space, classname, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setbinbuf(c, v, b); });
}

extern "C" KIV_EXPORT void *object_new_parse(kiv_symbol *name_space, kiv_symbol *classname, const char *text)
{
    // Text that atom_setparse refuses gives null without the constructor being called.
    return new_built(name_space, classname, [&](kiv_atom_long *c, kiv_atom **v) { return atom_setparse(c, v, text); });
}

// Atom arrays: the class "atomarray", an object owning a sysmem block of atoms.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/buffers/atomarray_private.h"
#include "kernel/buffers/buffers_classes.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/object_fill.h"
#include "kernel/objects/object_free.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps a growable list of atoms in an object: av points at the block, ac counts the atoms in use
// and capacity the atoms the block can hold. The block is either the object's own tail, filled
// once by kiv_atomarray_make_owned, or a separate sysmem block that resize makes and release
// frees. The exported functions do the work, and thin m_ wrappers expose them as methods of a
// class that aa_class builds on first use. Objects held in the atoms are freed with the array only
// when the free-children flag is set; otherwise the array just holds their pointers. The blob
// functions turn the list into bytes and back.
kiv_class *g_class = nullptr;
std::once_flag g_once;

void atomarray_free(kiv_atomarray *x);

kiv_class *aa_class();

// Atoms kept in the array's own block (made so by kiv_atomarray_make_owned)
// are never freed on their own.
inline kiv_atom *inline_atoms(kiv_atomarray *x)
{
    // The atoms start right behind the struct, so this address holds atoms only for an array
    // allocated with extra bytes; elsewhere it serves only as a value to compare av with.
    return reinterpret_cast<kiv_atom *>(x + 1);
}

void release(kiv_atomarray *x)
{
    // The inline block is part of the object's own memory, so handing it to sysmem_freeptr would
    // free an address inside another allocation. Once av is set to null the inline room is not
    // used again, and later atoms go to a sysmem block.
    if (x->av != inline_atoms(x))
        sysmem_freeptr(x->av);
    x->av = nullptr;
    x->ac = 0;
    x->capacity = 0;
}

// Grows or shrinks the block to n atoms (contents kept): false when memory fails.
bool resize(kiv_atomarray *x, kiv_atom_long n)
{
    // Only the block and capacity change here, except that n of zero or less empties the array.
    // Callers set ac themselves, after the atoms are in place.
    if (n <= 0) {
        release(x);
        return true;
    }
    // The same limit caps the growth below, which keeps the byte count within range and lets the
    // count fit the 32-bit fields.
    if (n > 0x7FFFFFF)
        return false;
    kiv_atom_long cap = x->capacity;
    const bool in_place = x->av && x->av == inline_atoms(x);
    // A block stays as it is while at least a quarter of it is wanted: with capacity 12, n of 3
    // keeps it and n of 2 moves on to shrink it. An inline block is never shrunk, since it cannot
    // be given back apart from the object.
    if (n <= cap && (n >= cap / 4 || in_place))
        return true;
    // Growth adds half of the old capacity so that repeated appends do not reallocate each time:
    // from capacity 8, asking for 9 gives 12, while asking for 40 gives exactly 40.
    if (n > cap)
        cap = std::max<kiv_atom_long>(n, std::min<kiv_atom_long>(cap + cap / 2, 0x7FFFFFF));
    else
        cap = n; // a block much larger than needed shrinks
    // An inline block can only get here by growing, and it cannot be resized, so the atoms move to
    // a fresh sysmem block. After release av is null, and sysmem_resizeptr is then relied on to
    // allocate.
    void *p = in_place ? sysmem_newptr(cap * kiv_atom_long(sizeof(kiv_atom)))
                       : sysmem_resizeptr(x->av, cap * kiv_atom_long(sizeof(kiv_atom)));
    // Nothing in x has changed yet, so a failed shrink still leaves a valid larger block and
    // counts as success, while a failed grow returns false with the old atoms intact.
    if (!p)
        return n <= x->capacity; // shrinking keeps the old block when it cannot move
    if (in_place)
        std::memcpy(p, x->av, size_t(x->ac) * sizeof(kiv_atom));
    x->av = static_cast<kiv_atom *>(p);
    x->capacity = kiv_uint32(cap);
    return true;
}

// The clone of one object, or null (after the message) when it cannot be cloned.
void *clone_object(void *o, const char *what)
{
    static kiv_symbol *s_clone = gensym("object_clone");
    // The object is tested before its method is looked up. A clone method that answers null falls
    // through to the same message as an object without one.
    if (o && !object_isnogood(o) && zgetfn(o, s_clone)) {
        if (void *c = object_method(o, s_clone))
            return c;
    }
    kiv_symbol *cn = (o && !object_isnogood(o)) ? object_classname(o) : nullptr;
    cpost("%s; class is %s\n", what, cn && cn->name ? cn->name : "<NULL>");
    return nullptr;
}

} // namespace

// Makes the object and its atoms in a single allocation, through the maker when one is given. The
// range check comes first because extra is computed from ac; a positive count with null atoms is
// refused, where atomarray_new would give an empty array.
kiv_atomarray *kiv_atomarray_make_owned(kiv_atom_long ac, const kiv_atom *av, kiv_object_maker *maker)
{
    if (ac < 0 || ac > 0x7FFFFFF || (ac > 0 && !av))
        return nullptr;
    const kiv_atom_long extra = ac * kiv_atom_long(sizeof(kiv_atom));
    // (the atoms, written right below, are not zeroed first)
    auto *x = static_cast<kiv_atomarray *>(maker ? object_make_inline(*maker, aa_class(), extra, extra)
                                                 : object_alloc_extra(aa_class(), extra));
    if (!x)
        return nullptr;
    if (ac > 0) {
        x->av = inline_atoms(x);
        object_fill_copy(x->av, av, size_t(ac) * sizeof(kiv_atom));
        x->ac = kiv_uint32(ac);
        x->capacity = kiv_uint32(ac);
    }
    // The array now owns the objects among its atoms: atomarray_free will free them, so the caller
    // must not free them as well.
    x->flags = KIV_ATOMARRAY_FLAG_FREECHILDREN;
    return x;
}

extern "C" KIV_EXPORT kiv_atomarray *atomarray_new(kiv_atom_long ac, const kiv_atom *av)
{
    // The setatoms call below reads ac and av of the new object, so the fields have to start out
    // as zero.
    auto *x = static_cast<kiv_atomarray *>(object_alloc(aa_class()));
    if (!x)
        return nullptr;
    // The result of setatoms is not passed on: when memory for the atoms fails, the caller gets an
    // empty array, not null.
    if (ac > 0 && av)
        atomarray_setatoms(x, ac, av);
    return x;
}

// Hands out the array's own block without copying. The pointer holds only until a call that
// resizes or releases the block, and it must not be freed by the caller; atomarray_copyatoms is
// the call for a separate copy.
extern "C" KIV_EXPORT kiv_err atomarray_getatoms(kiv_atomarray *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x || !ac || !av)
        return KIV_ERR_GENERIC;
    *ac = x->ac;
    *av = x->av;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_copyatoms(kiv_atomarray *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x || !ac || !av)
        return KIV_ERR_GENERIC;
    return atoms_copy_alloc(x->ac, x->av, ac, av);
}

extern "C" KIV_EXPORT kiv_err atomarray_setatoms(kiv_atomarray *x, kiv_atom_long ac, const kiv_atom *av)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // A negative count, or a positive one with null atoms, is taken as a request to empty the
    // array, not as an error.
    if (ac < 0 || (ac > 0 && !av))
        ac = 0;
    // With an unchanged count the block is reused and no allocation can fail. memmove allows av to
    // be the array's own block, as when a caller edits what atomarray_getatoms gave and sets it
    // back.
    if (ac != 0 && ac == kiv_atom_long(x->ac)) {
        std::memmove(x->av, av, size_t(ac) * sizeof(kiv_atom));
        return KIV_ERR_NONE;
    }
    // The old atoms go before the new block is made, so a failure in resize leaves the array
    // empty. Objects in the old atoms are not freed, whatever the flags say.
    release(x);
    if (ac == 0)
        return KIV_ERR_NONE;
    if (!resize(x, ac))
        return KIV_ERR_GENERIC;
    std::memcpy(x->av, av, size_t(ac) * sizeof(kiv_atom));
    x->ac = kiv_uint32(ac);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_appendatoms(kiv_atomarray *x, kiv_atom_long ac, const kiv_atom *av)
{
    if (!x || ac < 0 || (ac > 0 && !av))
        return KIV_ERR_GENERIC;
    if (ac == 0)
        return KIV_ERR_NONE;
    if (x->ac == 0)
        return atomarray_setatoms(x, ac, av);
    const kiv_atom_long n = x->ac;
    // the atoms may come from this array's own block, which can move
    const bool inside = av >= x->av && av < x->av + n;
    // The offset is taken before resize because x->av may change there: for av at x->av + 1, off
    // is 1, and the atoms are then read at that offset in the new block.
    const ptrdiff_t off = inside ? av - x->av : 0;
    if (!resize(x, n + ac))
        return KIV_ERR_GENERIC;
    std::memmove(x->av + n, inside ? x->av + off : av, size_t(ac) * sizeof(kiv_atom));
    x->ac = kiv_uint32(n + ac);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_appendatom(kiv_atomarray *x, const kiv_atom *a)
{
    if (!a)
        return KIV_ERR_GENERIC;
    // The atom is copied first since it may lie in the block that growing moves.
    const kiv_atom copy = *a;
    return atomarray_appendatoms(x, 1, &copy);
}

extern "C" KIV_EXPORT kiv_err atomarray_getindex(kiv_atomarray *x, kiv_atom_long index, kiv_atom *a)
{
    // An empty array has no valid index, so its null block is never read.
    if (!x || !a || index < 0 || index >= kiv_atom_long(x->ac))
        return KIV_ERR_GENERIC;
    *a = x->av[index];
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_setindex(kiv_atomarray *x, kiv_atom_long index, const kiv_atom *a)
{
    if (!x || !a || index < 0 || index >= kiv_atom_long(x->ac))
        return KIV_ERR_GENERIC;
    // An object in the overwritten atom is not freed, even when the array owns its children.
    x->av[index] = *a;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_chuckindex(kiv_atomarray *x, kiv_atom_long index)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // An index outside the array is no error here, unlike in atomarray_getindex: there is nothing
    // to remove and the call succeeds.
    if (index < 0 || index >= kiv_atom_long(x->ac))
        return KIV_ERR_NONE;
    const kiv_atom_long n = x->ac;
    // Closes the gap by moving the atoms behind it one place down: with 4 atoms and index 1, two
    // atoms move. For the last index the move is of zero bytes.
    std::memmove(x->av + index, x->av + index + 1, size_t(n - index - 1) * sizeof(kiv_atom));
    x->ac = kiv_uint32(n - 1);
    if (x->ac == 0)
        release(x);
    else
        resize(x, x->ac); // shrinking keeps the block when it cannot move
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_insertatom_front(kiv_atomarray *x, const kiv_atom *a)
{
    if (!x || !a)
        return KIV_ERR_GENERIC;
    // The caller's atom may be one of this array's own, which both resize and the shift below
    // would move, so its value is saved first.
    const kiv_atom copy = *a;
    const kiv_atom_long n = x->ac;
    if (!resize(x, n + 1))
        return KIV_ERR_GENERIC;
    std::memmove(x->av + 1, x->av, size_t(n) * sizeof(kiv_atom));
    x->av[0] = copy;
    x->ac = kiv_uint32(n + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_shift(kiv_atomarray *x, kiv_atom_long index, int direction)
{
    if (!x)
        return KIV_ERR_GENERIC;
    const kiv_atom_long n = x->ac;
    if (index < 0 || index >= n || direction == 0)
        return KIV_ERR_GENERIC;
    // The count stays the same, so one atom is lost and one is doubled. For a b c d and index 1, a
    // negative direction gives a c d d, and a positive one gives a b b c.
    if (direction < 0)
        std::memmove(x->av + index, x->av + index + 1, size_t(n - index - 1) * sizeof(kiv_atom));
    else
        std::memmove(x->av + index + 1, x->av + index, size_t(n - index - 1) * sizeof(kiv_atom));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_clear(kiv_atomarray *x)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // Drops the atoms without freeing objects among them; only atomarray_free looks at the
    // free-children flag.
    release(x);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_atom_long atomarray_getsize(kiv_atomarray *x)
{
    return x ? x->ac : 0;
}

extern "C" KIV_EXPORT kiv_atom_long atomarray_getflags(kiv_atomarray *x)
{
    return x ? x->flags : 0;
}

extern "C" KIV_EXPORT kiv_err atomarray_flags(kiv_atomarray *x, kiv_atom_long flags)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // Replaces the whole set of flags. Setting the free-children flag makes the array the owner of
    // the objects it holds when it is freed.
    x->flags = kiv_uint32(flags);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_atomarray *atomarray_duplicate(kiv_atomarray *x)
{
    if (!x)
        return nullptr;
    // Objects are shared with the original, and the flags are not carried over: if both arrays had
    // the free-children flag, each would try to free the same objects.
    return atomarray_new(x->ac, x->av);
}

extern "C" KIV_EXPORT kiv_atomarray *atomarray_clone(kiv_atomarray *x)
{
    if (!x)
        return nullptr;
    kiv_atomarray *y = atomarray_new(x->ac, x->av);
    if (!y)
        return nullptr;
    // The flags can be copied because each object atom is replaced by a clone of its own. One that
    // cannot be cloned becomes a null object atom, so the original pointer is never left in the
    // copy.
    y->flags = x->flags;
    for (kiv_uint32 i = 0; i < y->ac; i++)
        if (y->av[i].type == KIV_A_OBJ)
            y->av[i].w.o = static_cast<kiv_object *>(
                clone_object(y->av[i].w.o, "atomarray_clone: non-clonable entity"));
    return y;
}

extern "C" KIV_EXPORT kiv_err atomarray_funall(kiv_atomarray *x, void (*fn)(kiv_atom *, void *), void *arg)
{
    if (!x || !fn)
        return KIV_ERR_GENERIC;
    // fn gets the address of the atom in the block and may change it in place. The count is read
    // anew for each atom.
    for (kiv_uint32 i = 0; i < x->ac; i++)
        fn(x->av + i, arg);
    return KIV_ERR_NONE;
}

// ---- the binary blob ----
//
// "kvab", a 32-bit count, then per atom its 16-bit type and value: whole
// numbers and floats as 8 bytes, symbols as a 32-bit length and their text,
// objects as the pointer and its live-object serial (so an object comes back
// only while it is still that live object, which holds within one process).
// In the machine's byte order.

namespace {

// Four characters without a closing zero, so the code uses them by length and not as a C string.
constexpr char kBlobMagic[4] = {'k', 'v', 'a', 'b'};

template <class T>
void put(std::string &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Reads one value and steps p past it, or returns false with p unmoved when too few bytes are
// left. Copying with memcpy matters because values after a symbol's text can sit at any alignment.
template <class T>
bool take(const char *&p, const char *end, T *v)
{
    if (size_t(end - p) < sizeof(T))
        return false;
    std::memcpy(v, p, sizeof(T));
    p += sizeof(T);
    return true;
}

} // namespace

extern "C" KIV_EXPORT kiv_err atomarray_serializeblob(kiv_atomarray *x, kiv_handle *h)
{
    if (!x || !h)
        return KIV_ERR_GENERIC;
    *h = nullptr;
    std::string out(kBlobMagic, sizeof kBlobMagic);
    // One atom holding a whole number makes 18 bytes: 4 for the mark, 4 for the count, 2 for the
    // type and 8 for the value.
    put<kiv_uint32>(out, x->ac);
    for (kiv_uint32 i = 0; i < x->ac; i++) {
        const kiv_atom &a = x->av[i];
        put<int16_t>(out, a.type);
        switch (a.type) {
        case KIV_A_SYM:
        case KIV_A_DOLLSYM: {
            const char *t = a.w.s && a.w.s->name ? a.w.s->name : "";
            // The length goes in front of the text, which is stored without its closing zero. A
            // missing symbol or name is written as length 0.
            const kiv_uint32 n = kiv_uint32(std::strlen(t));
            put<kiv_uint32>(out, n);
            out.append(t, n);
            break;
        }
        case KIV_A_OBJ:
            put<uint64_t>(out, uint64_t(reinterpret_cast<uintptr_t>(a.w.o)));
            put<uint64_t>(out, object_serial(a.w.o));
            break;
        case KIV_A_FLOAT:
            put<double>(out, a.w.f);
            break;
        default:
            put<int64_t>(out, a.w.l);
            break;
        }
    }
    *h = sysmem_newhandle(kiv_atom_long(out.size()));
    if (!*h)
        return KIV_ERR_OUT_OF_MEM;
    std::memcpy((*h)->data, out.data(), out.size());
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atomarray_deserializeblob(kiv_atomarray *x, kiv_atom_long size, const char *data)
{
    // The size test comes first so that memcmp reads only bytes that are there: the smallest blob
    // is 8 bytes, the mark and a count.
    if (!x || !data || size < kiv_atom_long(sizeof kBlobMagic + 4) || std::memcmp(data, kBlobMagic, 4))
        return KIV_ERR_GENERIC;
    const char *p = data + 4, *end = data + size;
    kiv_uint32 n = 0;
    // every atom takes at least 10 bytes: a count the bytes cannot hold is refused
    if (!take(p, end, &n) || n > kiv_uint32((end - p) / 10))
        return KIV_ERR_GENERIC;
    // The atoms are built apart from x, so a blob that turns out to be malformed leaves the array
    // as it was.
    std::vector<kiv_atom> atoms(n);
    for (kiv_atom &a : atoms) {
        int16_t type = 0;
        if (!take(p, end, &type))
            return KIV_ERR_GENERIC;
        a.type = type;
        switch (type) {
        case KIV_A_SYM:
        case KIV_A_DOLLSYM: {
            kiv_uint32 len = 0;
            if (!take(p, end, &len) || len > kiv_uint32(end - p))
                return KIV_ERR_GENERIC;
            // The text in the blob has no closing zero, so a string of exactly len bytes is made
            // for gensym.
            a.w.s = gensym(std::string(p, len).c_str());
            p += len;
            break;
        }
        case KIV_A_OBJ: {
            uint64_t ptr = 0, serial = 0;
            if (!take(p, end, &ptr) || !take(p, end, &serial))
                return KIV_ERR_GENERIC;
            void *o = reinterpret_cast<void *>(uintptr_t(ptr));
            a.w.o = serial && object_islive(o, serial) ? static_cast<kiv_object *>(o) : nullptr;
            break;
        }
        case KIV_A_FLOAT:
            if (!take(p, end, &a.w.f))
                return KIV_ERR_GENERIC;
            break;
        case KIV_A_END:
        case KIV_A_LONG:
        case KIV_A_SEMI:
        case KIV_A_COMMA:
        case KIV_A_DOLLAR:
            if (!take(p, end, &a.w.l))
                return KIV_ERR_GENERIC;
            break;
        default:
            return KIV_ERR_GENERIC; // no atom of that type
        }
    }
    // Bytes left over after the last atom make the whole blob invalid.
    if (p != end)
        return KIV_ERR_GENERIC;
    return atomarray_setatoms(x, kiv_atom_long(n), atoms.data());
}

extern "C" KIV_EXPORT kiv_err cloneatoms(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long *oc, kiv_atom **ov)
{
    const kiv_err err = atoms_copy_alloc(ac, av, oc, ov);
    if (err != KIV_ERR_NONE || !oc || !ov || !*ov)
        return err;
    // Works on the copied atoms, so av itself is not changed. An object that cannot be cloned
    // keeps its original pointer here, where atomarray_clone would put null.
    for (kiv_atom_long i = 0; i < *oc; i++) {
        kiv_atom *a = *ov + i;
        if (a->type == KIV_A_OBJ)
            if (void *c = clone_object(a->w.o, "cloneatoms: non-clonable object"))
                a->w.o = static_cast<kiv_object *>(c);
    }
    return KIV_ERR_NONE;
}

namespace {

void atomarray_free(kiv_atomarray *x)
{
    // The children are freed before release, which clears av and ac and would leave nothing to
    // walk.
    if (x->flags & KIV_ATOMARRAY_FLAG_FREECHILDREN)
        for (kiv_uint32 i = 0; i < x->ac; i++)
            if (x->av[i].type == KIV_A_OBJ && x->av[i].w.o)
                freeobject_if_valid(x->av[i].w.o);
    release(x);
}

// ---- methods (all reached by direct calls) ----

void *m_setatoms(kiv_atomarray *x, kiv_atom_long ac, kiv_atom *av)
{
    // The m_ wrappers carry an error code or a count back in the pointer-sized result of a method,
    // converted by kiv_ptr_int.
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_setatoms(x, ac, av)));
}
void *m_getatoms(kiv_atomarray *x, kiv_atom_long *ac, kiv_atom **av)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_getatoms(x, ac, av)));
}
void *m_copyatoms(kiv_atomarray *x, kiv_atom_long *ac, kiv_atom **av)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_copyatoms(x, ac, av)));
}
void *m_getindex(kiv_atomarray *x, kiv_atom_long i, kiv_atom *a)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_getindex(x, i, a)));
}
void *m_setindex(kiv_atomarray *x, kiv_atom_long i, kiv_atom *a)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_setindex(x, i, a)));
}
void *m_duplicate(kiv_atomarray *x) { return atomarray_duplicate(x); }
// Reads the count straight from the object, so x must not be null, unlike in atomarray_getsize.
void *m_getsize(kiv_atomarray *x) { return reinterpret_cast<void *>(kiv_ptr_int(x->ac)); }
void *m_clone(kiv_atomarray *x) { return atomarray_clone(x); }
void *m_append(kiv_atomarray *x, kiv_atom *a)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_appendatom(x, a)));
}
void *m_appendatoms(kiv_atomarray *x, kiv_atom_long ac, kiv_atom *av)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_appendatoms(x, ac, av)));
}
void *m_chuckindex(kiv_atomarray *x, kiv_atom_long i)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_chuckindex(x, i)));
}
void *m_clear(kiv_atomarray *x)
{
    atomarray_clear(x);
    return nullptr;
}
void *m_funall(kiv_atomarray *x, void (*fn)(kiv_atom *, void *), void *arg)
{
    atomarray_funall(x, fn, arg);
    return nullptr;
}
void *m_serializeblob(kiv_atomarray *x, kiv_handle *h)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_serializeblob(x, h)));
}
void *m_deserializeblob(kiv_atomarray *x, kiv_atom_long size, const char *data)
{
    return reinterpret_cast<void *>(kiv_ptr_int(atomarray_deserializeblob(x, size, data)));
}

kiv_class *aa_class()
{
    // (One load once made: every array made asks.)
    static std::atomic<kiv_class *> made{nullptr};
    // The acquire load pairs with the release store at the end: a thread that sees the pointer
    // also sees the class with all its methods added.
    if (kiv_class *c = made.load(std::memory_order_acquire))
        return c;
    // Threads that arrive together wait here until one has built the class. If class_new fails,
    // g_class stays null and the attempt is not repeated, since call_once counts a normal return
    // as done.
    std::call_once(g_once, [] {
        kiv_class *c = class_new("atomarray", reinterpret_cast<kiv_method>(atomarray_new),
                                 reinterpret_cast<kiv_method>(atomarray_free), sizeof(kiv_atomarray),
                                 nullptr, KIV_A_CANT, 0);
        if (!c)
            return;
        struct {
            kiv_method fn;
            const char *name;
        } const methods[] = {
            {reinterpret_cast<kiv_method>(m_setatoms), "setatoms"},
            {reinterpret_cast<kiv_method>(m_getatoms), "getatoms"},
            {reinterpret_cast<kiv_method>(m_setatoms), "setatoms64"},
            {reinterpret_cast<kiv_method>(m_getatoms), "getatoms64"},
            {reinterpret_cast<kiv_method>(m_copyatoms), "copyatoms"},
            {reinterpret_cast<kiv_method>(m_copyatoms), "getvalueof"},
            {reinterpret_cast<kiv_method>(m_setatoms), "setvalueof"},
            {reinterpret_cast<kiv_method>(m_getindex), "getindex"},
            {reinterpret_cast<kiv_method>(m_setindex), "setindex"},
            {reinterpret_cast<kiv_method>(m_duplicate), "duplicate"},
            {reinterpret_cast<kiv_method>(m_getsize), "getsize"},
            {reinterpret_cast<kiv_method>(m_clone), "object_clone"},
            {reinterpret_cast<kiv_method>(m_append), "append"},
            {reinterpret_cast<kiv_method>(m_appendatoms), "appendatoms"},
            {reinterpret_cast<kiv_method>(m_chuckindex), "chuckindex"},
            {reinterpret_cast<kiv_method>(m_clear), "clear"},
            {reinterpret_cast<kiv_method>(m_funall), "funall"},
            {reinterpret_cast<kiv_method>(m_serializeblob), "serializeblob"},
            {reinterpret_cast<kiv_method>(m_deserializeblob), "deserializeblob"},
        };
        for (const auto &m : methods)
            class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
        // Set only after the last method is added, so g_class never names a half-built class.
        g_class = c;
    });
    made.store(g_class, std::memory_order_release);
    return g_class;
}

} // namespace

kiv_class *kiv_atomarray_class()
{
    return aa_class();
}

// Registers the class "atomarray" in the "nobox" name space.
extern "C" KIV_EXPORT void atomarray_initclass(void)
{
    // Building and registering are separate steps: arrays can be made before this runs, as
    // aa_class builds the class for whoever asks first.
    if (kiv_class *c = aa_class())
        class_register(gensym("nobox"), c);
}

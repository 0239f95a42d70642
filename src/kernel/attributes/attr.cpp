// Attribute objects: the record, the value types, the accessor classes, the
// filters, the common messages and the class attribute table.
#include "kernel/attributes/attr_private.h"
#include "kernel/attributes/attr_generation.h"

#include "containers/hashtab_record.h"

#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/symbols/atomtext_private.h"
#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/obex_private.h"
#include "kernel/objects/objlive.h"

#include <kiv/kiv_notify.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdarg>
#include <cstring>
#include <vector>

// Makes, reads, writes, filters, clones and frees attribute objects, and keeps them in a table per
// class. A read or write starts at attr_accessor, which picks either the record's own getter or
// setter or a wrapper that runs a filter around it; the default accessors then turn atoms into raw
// bytes and back with store_value and load_value. Those bytes live in the attribute itself, in a
// thread key, or inside the object at an offset, depending on the record's class.
// attr_classes_init must run before a constructor is used, because the constructors allocate from
// the class pointers it fills. Setting a value or adding a class attribute also bumps a shared
// generation.
const AttrSyms &asyms()
{
    // Filled by position, so this list must keep the exact order of the members of AttrSyms; a
    // symbol added in one place only would shift each one after it. The static is built once, on
    // the first call, and C++ makes that first call wait-free of double construction between
    // threads.
    static const AttrSyms s = {gensym("char"),     gensym("long"),     gensym("int32"),  gensym("atom_long"),
                               gensym("float32"),  gensym("float64"),  gensym("symbol"), gensym("object"),
                               gensym("pointer"),  gensym("atom"),     gensym("filepath"), gensym("get"),
                               gensym("set"),      gensym("filter"),   gensym("attr_modified"),
                               gensym("attr_added"), gensym("attr_deleted"), gensym("")};
    return s;
}

namespace {

// The record holds no value, only where to find it: offset bytes into the object that is passed to
// the accessor. The kiv_attr must stay the first member here and in the records below, as the code
// casts freely between the record and its kiv_attr.
struct AttrOffset {
    kiv_attr a;
    kiv_uint32 offset;
};

// Up to size values packed one after another from offset inside the object.
struct AttrOffsetArray {
    kiv_attr a;
    kiv_uint32 offset;
    kiv_int32 size;
    // Where the object keeps its current number of values, as a 32-bit integer; 0 means there is
    // no such field and the array has a fixed length of size.
    kiv_uint32 countoffset;
};

// The attribute owns its values: count of them, each width_of(type) bytes, packed in a sysmem
// block. The lock guards value and count together, since a setter may replace the block while
// another thread reads.
struct AttrBuffer {
    kiv_attr a;
    char *value;
    kiv_int32 count;
    kiv_critical lock;
    const void *mark; // attr_buffer_mark's, until the values or their type change
};

// The release store pairs with the acquire load in attr_buffer_marked, which looks at the mark
// without taking the lock. Whatever changes the values must call this before it touches them.
void unmark(AttrBuffer *a)
{
    __atomic_store_n(&a->mark, nullptr, __ATOMIC_RELEASE);
}

// key is null when no thread key could be made; the attribute then reads as 0 and drops what is
// written.
struct AttrThread {
    kiv_attr a;
    kiv_uint32 *key;
};

// attr_classinit publishes these fields as attributes by their offsets, the doubles as float64 and
// the flags as char. A field whose C type changes must get a matching type symbol there, or the
// accessors would copy the wrong number of bytes.
struct ClipFilter {
    kiv_object ob;
    kiv_symbol *type;
    double scale, min, max;
    char usescale, usemin, usemax;
};

struct ProcFilter {
    kiv_object ob;
    kiv_method proc;
};

// Set once by attr_classes_init and compared by address in kind_of to tell which record an
// attribute really is.
kiv_class *g_attribute, *g_threadspecific, *g_offset, *g_offset_array, *g_clip, *g_proc;

enum class Kind { Buffer, Thread, Offset, OffsetArray, Other };

// The kind decides which struct the attribute may be cast to and which default accessors fit it.
// An exact class match is tried first; for a derived class the nearest known ancestor counts.
// Other gets no default accessors and has its size asked by message.
Kind kind_of(void *attr)
{
    kiv_class *c = kobj_class(attr);
    if (c == g_attribute)
        return Kind::Buffer;
    if (c == g_threadspecific)
        return Kind::Thread;
    if (c == g_offset)
        return Kind::Offset;
    if (c == g_offset_array)
        return Kind::OffsetArray;
    for (kiv_class *s = c ? c->c_superclass : nullptr; s; s = s->c_superclass) {
        if (s == g_offset)
            return Kind::Offset;
        if (s == g_offset_array)
            return Kind::OffsetArray;
        if (s == g_attribute)
            return Kind::Buffer;
    }
    return Kind::Other;
}

// Bytes per value; 0 for a type without storage.
size_t width_of(kiv_symbol *t)
{
    // Types are compared as symbol pointers, which works because gensym gives one symbol per name.
    // The widths must agree with the byte counts copied in store_value and load_value, as the
    // array and buffer accessors use them as the stride: value 3 of a float64 array starts 24
    // bytes in.
    const AttrSyms &s = asyms();
    if (t == s.c8)
        return 1;
    if (t == s.long_ || t == s.int32 || t == s.float32)
        return 4;
    if (t == s.atom_long || t == s.float64 || t == s.symbol || t == s.object || t == s.pointer)
        return 8;
    if (t == s.atom)
        return sizeof(kiv_atom);
    if (t == s.filepath)
        return 2;
    return 0;
}

// Copies with memcpy because p is the object's base plus a caller-given offset, and nothing here
// checks its alignment. A type that has no storage writes nothing, so callers may pass one without
// harm to p.
void store_value(kiv_symbol *t, char *p, const kiv_atom *a)
{
    const AttrSyms &s = asyms();
    if (t == s.c8) {
        // Keeps the low 8 bits: 300 is stored as 44 and -1 as 255, and load_value gives those
        // numbers back, not the originals.
        auto v = static_cast<unsigned char>(atom_getlong(a));
        std::memcpy(p, &v, 1);
    } else if (t == s.long_ || t == s.int32) {
        // Going through the unsigned type keeps the low 32 bits, so 4294967297 is stored as 1. The
        // type named "long" is 32 bits wide here; 64-bit whole numbers need "atom_long".
        auto v = static_cast<kiv_int32>(static_cast<kiv_uint32>(atom_getlong(a)));
        std::memcpy(p, &v, 4);
    } else if (t == s.atom_long) {
        kiv_atom_long v = atom_getlong(a);
        std::memcpy(p, &v, 8);
    } else if (t == s.float32) {
        auto v = static_cast<float>(atom_getfloat(a));
        std::memcpy(p, &v, 4);
    } else if (t == s.float64) {
        double v = atom_getfloat(a);
        std::memcpy(p, &v, 8);
    } else if (t == s.symbol) {
        kiv_symbol *v = atom_getsym(a);
        std::memcpy(p, &v, 8);
    } else if (t == s.object || t == s.pointer) {
        // An atom of another type stores null instead of having its bits taken for a pointer.
        void *v = a->type == KIV_A_OBJ ? static_cast<void *>(a->w.o) : nullptr;
        std::memcpy(p, &v, 8);
    } else if (t == s.atom) {
        std::memcpy(p, a, sizeof(kiv_atom));
    } else if (t == s.filepath) {
        auto v = static_cast<int16_t>(atom_getlong(a));
        std::memcpy(p, &v, 2);
    }
}

// The reverse of store_value, with the same widths. It always leaves a valid atom behind, a whole
// number 0 for a type without storage, so a getter need not check the type first.
void load_value(kiv_symbol *t, const char *p, kiv_atom *a)
{
    const AttrSyms &s = asyms();
    if (t == s.c8) {
        unsigned char v;
        std::memcpy(&v, p, 1);
        atom_setlong(a, v);
    } else if (t == s.long_ || t == s.int32) {
        kiv_int32 v;
        std::memcpy(&v, p, 4);
        atom_setlong(a, v);
    } else if (t == s.atom_long) {
        kiv_atom_long v;
        std::memcpy(&v, p, 8);
        atom_setlong(a, v);
    } else if (t == s.float32) {
        float v;
        std::memcpy(&v, p, 4);
        atom_setfloat(a, v);
    } else if (t == s.float64) {
        double v;
        std::memcpy(&v, p, 8);
        atom_setfloat(a, v);
    } else if (t == s.symbol) {
        kiv_symbol *v;
        std::memcpy(&v, p, 8);
        atom_setsym(a, v);
    } else if (t == s.object || t == s.pointer) {
        void *v;
        std::memcpy(&v, p, 8);
        atom_setobj(a, v);
    } else if (t == s.atom) {
        std::memcpy(a, p, sizeof(kiv_atom));
    } else if (t == s.filepath) {
        int16_t v;
        std::memcpy(&v, p, 2);
        atom_setlong(a, v);
    } else {
        atom_setlong(a, 0);
    }
}

// Output convention: the list to fill and its room. -4 when it can't be had.
kiv_err out_list(kiv_atom_long want, kiv_atom_long *ac, kiv_atom **av, kiv_atom_long *room)
{
    // If either the count or the list is empty, a new list is allocated and the caller must free
    // it with sysmem_freeptr. Otherwise the caller's own list is filled and *ac is cut to what
    // fits: wanting 5 values with room for 3 gives 3, wanting 2 gives 2.
    if (!*ac || !*av) {
        *ac = want;
        // No values is a success with a null list, so callers must look at the count before they
        // use the list.
        if (want == 0) {
            *av = nullptr;
            *room = 0;
            return 0;
        }
        *av = static_cast<kiv_atom *>(sysmem_newptr(want * kiv_atom_long(sizeof(kiv_atom))));
        if (!*av) {
            *ac = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
        *room = want;
        return 0;
    }
    *room = *ac < want ? *ac : want;
    *ac = *room;
    return 0;
}

// ---- default accessors ----

kiv_err offset_get(void *x, AttrOffset *a, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x || !a || !ac || !av)
        return KIV_ERR_INVALID_PTR;
    kiv_atom_long room;
    if (kiv_err r = out_list(1, ac, av, &room))
        return r;
    // A caller's negative *ac comes through out_list unchanged as the room, so this test keeps the
    // write from happening in that case.
    if (room >= 1)
        load_value(a->a.type, static_cast<char *>(x) + a->offset, *av);
    return 0;
}

// Takes the first atom and ignores the rest. An empty list is an error here, while the array,
// buffer and thread setters accept one.
kiv_err offset_set(void *x, AttrOffset *a, kiv_atom_long ac, kiv_atom *av)
{
    if (!x || !a || ac < 1 || !av)
        return KIV_ERR_INVALID_PTR;
    if (width_of(a->a.type))
        store_value(a->a.type, static_cast<char *>(x) + a->offset, av);
    return 0;
}

// The count comes from the object's own memory, so it is forced into 0..size before it is used as
// a loop bound: with size 8, a stored 12 gives 8 and a stored -3 gives 0.
kiv_int32 array_stored(void *x, AttrOffsetArray *a)
{
    kiv_int32 n = a->size;
    if (a->countoffset)
        std::memcpy(&n, static_cast<char *>(x) + a->countoffset, 4);
    if (n < 0)
        n = 0;
    if (n > a->size)
        n = a->size;
    return n;
}

kiv_err array_get(void *x, AttrOffsetArray *a, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x || !a || !ac || !av)
        return KIV_ERR_INVALID_PTR;
    kiv_int32 n = array_stored(x, a);
    kiv_atom_long room;
    if (kiv_err r = out_list(n, ac, av, &room))
        return r;
    // For a type without storage the width is 0 and load_value makes a 0 for each place without
    // reading from base.
    size_t w = width_of(a->a.type);
    char *base = static_cast<char *>(x) + a->offset;
    for (kiv_atom_long i = 0; i < room; i++)
        load_value(a->a.type, base + size_t(i) * w, *av + i);
    return 0;
}

// Writes at most size values and drops the rest. A null list counts as an empty one.
kiv_err array_set(void *x, AttrOffsetArray *a, kiv_atom_long ac, kiv_atom *av)
{
    if (!x || !a)
        return KIV_ERR_INVALID_PTR;
    if (!av)
        ac = 0;
    size_t w = width_of(a->a.type);
    if (!w)
        return 0;
    kiv_atom_long n = ac < a->size ? ac : a->size;
    if (n < 0)
        n = 0;
    char *base = static_cast<char *>(x) + a->offset;
    for (kiv_atom_long i = 0; i < n; i++)
        store_value(a->a.type, base + size_t(i) * w, av + i);
    // Without a count field readers always see size values, so the places not given are cleared: 2
    // atoms into a float32 array of 4 zero the 8 bytes from byte 8 on. Arrays of type atom keep
    // their old tail instead.
    if (a->countoffset == 0) {
        if (a->a.type != asyms().atom && n < a->size)
            std::memset(base + size_t(n) * w, 0, size_t(a->size - n) * w);
    } else {
        // With a count field the tail is left as it is, since array_get stops at the count. What
        // is stored is the clamped n, so 12 atoms into an array of 8 record 8.
        auto c = static_cast<kiv_int32>(n);
        std::memcpy(static_cast<char *>(x) + a->countoffset, &c, 4);
    }
    return 0;
}

// The object is not used: the value belongs to the attribute, so all objects that reach this
// attribute read the same one.
kiv_err buffer_get(void *, AttrBuffer *a, kiv_atom_long *ac, kiv_atom **av)
{
    if (!a || !ac || !av)
        return KIV_ERR_INVALID_PTR;
    // Held over both the sizing and the copying, so the count that the list was made for still
    // matches the block being read.
    critical_enter(a->lock);
    kiv_atom_long room;
    kiv_err r = out_list(a->count, ac, av, &room);
    size_t w = width_of(a->a.type);
    // r in the loop condition keeps a failed out_list from being followed by writes, while the
    // lock is still released below.
    for (kiv_atom_long i = 0; r == 0 && i < room; i++)
        load_value(a->a.type, a->value + size_t(i) * w, *av + i);
    critical_exit(a->lock);
    return r;
}

kiv_err buffer_set(void *, AttrBuffer *a, kiv_atom_long ac, kiv_atom *av)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    critical_enter(a->lock);
    // Done under the lock and before the first byte changes, so a mark set for the old values is
    // gone by the time new ones appear.
    unmark(a);
    kiv_err r = 0;
    size_t w = width_of(a->a.type);
    // An empty or null list drops the block altogether; the attribute then has a count of 0.
    if (ac <= 0 || !av) {
        sysmem_freeptr(a->value);
        a->value = nullptr;
        a->count = 0;
    } else {
        // The block is replaced just when the number of values changes. The old values need not be
        // carried over, as each place is written below; compare buffer_size, which keeps them. If
        // the allocation fails the attribute ends up empty and the error is returned.
        if (ac != a->count || !a->value) {
            sysmem_freeptr(a->value);
            // A type without storage has width 0; it gets one byte per value so that the block and
            // the count still exist, and the loop below skips it.
            a->value = static_cast<char *>(sysmem_newptrclear(kiv_atom_long(size_t(ac) * (w ? w : 1))));
            a->count = a->value ? kiv_int32(ac) : 0;
            if (!a->value)
                r = KIV_ERR_OUT_OF_MEM;
        }
        for (kiv_atom_long i = 0; r == 0 && w && i < ac; i++)
            store_value(a->a.type, a->value + size_t(i) * w, av + i);
    }
    critical_exit(a->lock);
    return r;
}

// Changes the number of values while keeping the leading ones. Growing 3 float64 values to 5
// allocates 40 cleared bytes and copies 24, so the two new values read as 0; shrinking copies what
// fits in the new block. The answer is null whatever happens.
void *buffer_size(AttrBuffer *a, kiv_atom_long n)
{
    if (!a || n < 0)
        return nullptr;
    critical_enter(a->lock);
    unmark(a);
    if (n != a->count) {
        size_t w = width_of(a->a.type);
        size_t bytes = size_t(n) * (w ? w : 1);
        // Resizing to 0 still asks for one byte, so a null result here means the allocation failed
        // and not that there was nothing to allocate.
        char *p = static_cast<char *>(sysmem_newptrclear(kiv_atom_long(bytes ? bytes : 1)));
        // On failure the old block and count stay untouched.
        if (p) {
            if (a->value)
                std::memcpy(p, a->value, std::min(bytes, size_t(a->count) * (w ? w : 1)));
            sysmem_freeptr(a->value);
            a->value = p;
            a->count = kiv_int32(n);
        }
    }
    critical_exit(a->lock);
    return nullptr;
}

// The number itself sits in the calling thread's key slot, cast to a pointer, with no memory
// behind it. It comes back as a whole-number atom whatever the attribute's type is.
kiv_err thread_get(void *, AttrThread *a, kiv_atom_long *ac, kiv_atom **av)
{
    if (!a || !ac || !av)
        return KIV_ERR_INVALID_PTR;
    kiv_atom_long room;
    if (kiv_err r = out_list(1, ac, av, &room))
        return r;
    kiv_atom_long v = a->key ? reinterpret_cast<kiv_atom_long>(systhread_getspecific(a->key)) : 0;
    if (room >= 1)
        atom_setlong(*av, v);
    return 0;
}

kiv_err thread_set(void *, AttrThread *a, kiv_atom_long ac, kiv_atom *av)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    // Just one value can be kept; an empty or null list sets it to 0.
    kiv_atom_long v = (ac >= 1 && av) ? atom_getlong(av) : 0;
    if (a->key)
        systhread_setspecific(a->key, reinterpret_cast<void *>(v));
    return 0;
}

// Null for Kind::Other, so a record of such a class has no getter unless one is given; m_get and
// attr_accessor's other users here test for that before calling.
kiv_method default_get(Kind k)
{
    switch (k) {
    case Kind::Buffer: return kmeth(buffer_get);
    case Kind::Thread: return kmeth(thread_get);
    case Kind::Offset: return kmeth(offset_get);
    case Kind::OffsetArray: return kmeth(array_get);
    default: return nullptr;
    }
}

kiv_method default_set(Kind k)
{
    switch (k) {
    case Kind::Buffer: return kmeth(buffer_set);
    case Kind::Thread: return kmeth(thread_set);
    case Kind::Offset: return kmeth(offset_set);
    case Kind::OffsetArray: return kmeth(array_set);
    default: return nullptr;
    }
}

// ---- filters ----

constexpr kiv_atom_long kStackAtoms = 256;

// Has a setter's signature, so attr_accessor can hand it out in place of the real setter. The
// filter rewrites atoms in place, so it gets a copy and the caller's list stays as it was. The
// stack array spares an allocation for lists of up to 256 atoms.
kiv_err attr_applyfilter(void *x, kiv_attr *a, kiv_atom_long ac, kiv_atom *av)
{
    if (!a || !a->filterset)
        return KIV_ERR_INVALID_PTR;
    if (ac < 0 || !av)
        ac = 0;
    kiv_atom local[kStackAtoms];
    kiv_atom *copy = local;
    if (ac > kStackAtoms) {
        copy = static_cast<kiv_atom *>(sysmem_newptr(ac * kiv_atom_long(sizeof(kiv_atom))));
        if (!copy)
            return KIV_ERR_OUT_OF_MEM;
    }
    if (ac)
        std::memcpy(copy, av, size_t(ac) * sizeof(kiv_atom));
    // The filter's result is ignored and it gets the count by value: it can change values, but
    // neither stop the write nor change how many atoms reach the setter.
    object_method(a->filterset, asyms().filter, asyms().filter, reinterpret_cast<void *>(ac), copy, x, a);
    kiv_err r = a->set ? fn_as<kiv_attr_setter>(a->set)(x, a, ac, copy) : KIV_ERR_GENERIC;
    if (copy != local)
        sysmem_freeptr(copy);
    return r;
}

// The mirror of attr_applyfilter: the getter runs first and the filter then edits the filled list
// in place. No copy is needed, because those atoms are already the caller's own output.
kiv_err attr_applyfilterget(void *x, kiv_attr *a, kiv_atom_long *ac, kiv_atom **av)
{
    if (!a || !a->filterget)
        return KIV_ERR_INVALID_PTR;
    kiv_err r = a->get ? fn_as<kiv_attr_getter>(a->get)(x, a, ac, av) : KIV_ERR_GENERIC;
    object_method(a->filterget, asyms().filter, asyms().filter, reinterpret_cast<void *>(ac ? *ac : 0),
                  av ? *av : nullptr, x, a);
    return r;
}

// Scales first, then applies min, then max, so the limits are in scaled units and max wins if the
// two cross. With scale 2, min 0 and max 1, 0.3 becomes 0.6 and 0.8 becomes 1. When the filter's
// type is not numeric, the atoms are left alone.
void *clip_filter(ClipFilter *f, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!f)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_INVALID_PTR));
    const AttrSyms &s = asyms();
    bool whole = f->type == s.c8 || f->type == s.long_ || f->type == s.int32 || f->type == s.atom_long;
    bool real = f->type == s.float32 || f->type == s.float64;
    if (!whole && !real)
        return nullptr;
    for (kiv_atom_long i = 0; av && i < ac; i++) {
        double x = atom_getfloat(av + i);
        if (f->usescale)
            x *= f->scale;
        if (f->usemin && f->min > x)
            x = f->min;
        if (f->usemax && f->max < x)
            x = f->max;
        // Cuts toward zero after scaling and clipping, so 2.7 becomes 2 and -2.7 becomes -2.
        if (whole)
            atom_setlong(av + i, static_cast<kiv_atom_long>(std::trunc(x)));
        else
            atom_setfloat(av + i, x);
    }
    return nullptr;
}

// Reorders the arguments from message order to the order the callback takes, object and attribute
// first. The callback's error code travels back inside the pointer result, and attr_applyfilter
// and attr_applyfilterget do not look at it.
void *proc_filter(ProcFilter *f, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, void *x, void *attr)
{
    if (!f || !f->proc || !x || !attr)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_INVALID_PTR));
    return reinterpret_cast<void *>(kiv_ptr_int(fn_as<kiv_attr_filterproc>(f->proc)(x, attr, ac, av)));
}

void *proc_setproc(ProcFilter *f, kiv_method p)
{
    if (f)
        f->proc = p;
    return nullptr;
}

void *proc_getproc(ProcFilter *f)
{
    return f ? reinterpret_cast<void *>(f->proc) : nullptr;
}

void *generic_clone(void *x)
{
    return object_clone_generic(x);
}

// ---- common messages ----

inline void *ret(kiv_atom_long v)
{
    return reinterpret_cast<void *>(v);
}

void *m_getname(kiv_attr *a) { return a ? a->name : asyms().empty; }
void *m_gettype(kiv_attr *a) { return a ? a->type : asyms().empty; }
// The on-demand bit is internal: it is masked out here, and m_setflags keeps its present state
// whatever the caller passes. Reading the flags and writing them back therefore cannot change it.
void *m_getflags(kiv_attr *a) { return ret(a ? a->flags & ~kAttrOnDemand : 0); }
void *m_setflags(kiv_attr *a, kiv_atom_long f)
{
    if (a)
        a->flags = (kiv_uint32(f) & ~kAttrOnDemand) | (a->flags & kAttrOnDemand);
    return nullptr;
}
// Changes the record only. A table that already holds the attribute keeps it under the name it was
// stored with, so a rename belongs before class_addattr.
void *m_setname(kiv_attr *a, kiv_symbol *s)
{
    if (a)
        a->name = s ? s : asyms().empty;
    return nullptr;
}
void *m_settype(kiv_attr *a, kiv_symbol *s)
{
    if (a) {
        a->type = (s && s != asyms().empty) ? s : asyms().atom;
        // Other kinds have no mark, and the cast would write into whatever follows their fields,
        // so the kind is checked first.
        if (kind_of(a) == Kind::Buffer)
            unmark(reinterpret_cast<AttrBuffer *>(a));
    }
    return nullptr;
}
// Gives what a read or write would really call, so with a filter set it is the filter wrapper, not
// the function given to m_setmethod.
void *m_getmethod(kiv_attr *a, kiv_symbol *which)
{
    if (which == asyms().get)
        return reinterpret_cast<void *>(attr_accessor(a, false));
    if (which == asyms().set)
        return reinterpret_cast<void *>(attr_accessor(a, true));
    return nullptr;
}
// A null method puts back the default for the record's kind. Filters stay in force, since
// attr_accessor wraps whatever is stored here.
void *m_setmethod(kiv_attr *a, kiv_symbol *which, kiv_method m)
{
    if (!a)
        return nullptr;
    Kind k = kind_of(a);
    if (which == asyms().get)
        a->get = m ? m : default_get(k);
    else if (which == asyms().set)
        a->set = m ? m : default_set(k);
    return nullptr;
}
void *m_getmethodtype(kiv_attr *a, kiv_symbol *which)
{
    if (!a)
        return ret(KIV_A_GIMME);
    // The order of the tests is the priority when several bits are set: usurp-low, usurp,
    // defer-low, defer. With none of them set the answer is KIV_A_GIMME.
    kiv_uint32 f = a->flags;
    if (which == asyms().get) {
        if (f & KIV_ATTR_GET_USURP_LOW) return ret(KIV_A_USURP_LOW);
        if (f & KIV_ATTR_GET_USURP) return ret(KIV_A_USURP);
        if (f & KIV_ATTR_GET_DEFER_LOW) return ret(KIV_A_DEFER_LOW);
        if (f & KIV_ATTR_GET_DEFER) return ret(KIV_A_DEFER);
    } else if (which == asyms().set) {
        if (f & KIV_ATTR_SET_USURP_LOW) return ret(KIV_A_USURP_LOW);
        if (f & KIV_ATTR_SET_USURP) return ret(KIV_A_USURP);
        if (f & KIV_ATTR_SET_DEFER_LOW) return ret(KIV_A_DEFER_LOW);
        if (f & KIV_ATTR_SET_DEFER) return ret(KIV_A_DEFER);
    }
    return ret(KIV_A_GIMME);
}
void *m_canget(kiv_attr *a) { return ret(a && !(a->flags & KIV_ATTR_GET_OPAQUE)); }
void *m_canset(kiv_attr *a) { return ret(a && !(a->flags & KIV_ATTR_SET_OPAQUE)); }
void *m_usercanget(kiv_attr *a) { return ret(a && !(a->flags & KIV_ATTR_GET_OPAQUE_USER)); }
void *m_usercanset(kiv_attr *a) { return ret(a && !(a->flags & KIV_ATTR_SET_OPAQUE_USER)); }

// On success the attribute owns f and frees it later; on an error f still belongs to the caller. A
// null f removes the filter. The slot may be null when a is, which is why a is tested before the
// slot is read.
void *set_filter(kiv_attr *a, void **slot, void *f)
{
    if (!a)
        return ret(KIV_ERR_INVALID_PTR);
    if (f) {
        // An object that does not understand "filter" is refused, be it reported as null or as
        // method_false, since the wrappers send that message without checking.
        kiv_method m = object_getmethod(f, asyms().filter);
        if (!m || m == kmeth(method_false))
            return ret(KIV_ERR_GENERIC);
    }
    // Setting the same filter again must not free it, as the slot would then keep a dead object.
    if (*slot && *slot != f)
        freeobject(*slot);
    *slot = f;
    return nullptr;
}
void *m_filterget(kiv_attr *a, void *f) { return set_filter(a, a ? &a->filterget : nullptr, f); }
void *m_filterset(kiv_attr *a, void *f) { return set_filter(a, a ? &a->filterset : nullptr, f); }
void *m_get_filterset(kiv_attr *a) { return a ? a->filterset : nullptr; }
// The getter's error is dropped, so a caller has to judge by the count and list it gets back, as
// attribute_gettext does.
void *m_get(kiv_attr *a, void *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (kiv_method g = attr_accessor(a, false))
        fn_as<kiv_attr_getter>(g)(x, a, ac, av);
    return nullptr;
}
void *m_set(kiv_attr *a, void *x, kiv_atom_long ac, kiv_atom *av)
{
    if (kiv_method s = attr_accessor(a, true))
        fn_as<kiv_attr_setter>(s)(x, a, ac, av);
    // Comes after the setter, so the new generation is not announced while the old value still
    // stands.
    attr_generation_bump();
    return nullptr;
}
void *m_gettext(kiv_attr *a, void *x, kiv_atom_long *size, char **text, kiv_atom_long atomlimit,
                kiv_atom_long charlimit, kiv_atom_long flags)
{
    return ret(attribute_gettext(a, x, size, text, atomlimit, charlimit, flags));
}
void *m_getformat(kiv_attr *a, kiv_atom_long *ac, kiv_atom **av)
{
    return ret(attribute_getformat(a, ac, av));
}
void *m_register(kiv_attr *a, kiv_symbol *ns, kiv_symbol *name)
{
    return object_register(ns, name, a);
}

void *m_getsize(kiv_attr *a) { return ret(attr_getsize(a)); }
void *m_getsize_one(kiv_attr *) { return ret(1); }
void *m_offset(AttrOffset *a, kiv_atom_long o)
{
    a->offset = kiv_uint32(o);
    return nullptr;
}
void *m_getoffset(AttrOffset *a) { return ret(a->offset); }
void *m_arr_offset(AttrOffsetArray *a, kiv_atom_long o)
{
    a->offset = kiv_uint32(o);
    return nullptr;
}
void *m_arr_getoffset(AttrOffsetArray *a) { return ret(a->offset); }
// An offset of 0 turns the count field off and makes the array fixed-length again.
void *m_offsetcount(AttrOffsetArray *a, kiv_atom_long o)
{
    a->countoffset = kiv_uint32(o);
    return nullptr;
}
void *m_getoffsetcount(AttrOffsetArray *a) { return ret(a->countoffset); }
// Changes the limit only; the object's memory is not touched. The size must not exceed the array
// the object really has, because array_set may write or clear that many values.
void *m_arr_size(AttrOffsetArray *a, kiv_atom_long n)
{
    a->size = kiv_int32(n);
    return nullptr;
}
// Accepts "size" for thread attributes and ignores it, as they always hold one value.
void *m_nothing(void *) { return nullptr; }

// After a generic clone the copy still points at the original's filters. Each is replaced by a
// clone of its own, since free_filters would otherwise free the same filter once per attribute.
void *clone_filters(kiv_attr *copy)
{
    if (copy->filterget)
        copy->filterget = object_clone(copy->filterget);
    if (copy->filterset)
        copy->filterset = object_clone(copy->filterset);
    return copy;
}

void *offset_clone(kiv_attr *a)
{
    auto *c = static_cast<kiv_attr *>(object_clone_generic(a));
    return c ? clone_filters(c) : nullptr;
}

// Takes the original's lock so that its values and count stay in step while they are copied. The
// generic clone carries over raw pointers, so each thing the original owns has to be replaced in
// the copy before the copy can be used or freed.
void *buffer_clone(AttrBuffer *a)
{
    critical_enter(a->lock);
    auto *c = static_cast<AttrBuffer *>(object_clone_generic(a));
    if (c) {
        clone_filters(&c->a);
        // The mark vouches for the original's values at one moment and has not been checked for
        // the copy.
        c->mark = nullptr;
        // The copied pointer is the original's lock; it is cleared and a new one made so that
        // buffer_free on one does not take the lock from the other.
        c->lock = nullptr;
        critical_new(&c->lock);
        size_t bytes = size_t(a->count) * (width_of(a->a.type) ? width_of(a->a.type) : 1);
        c->value = nullptr;
        if (a->value && bytes) {
            c->value = static_cast<char *>(sysmem_newptr(kiv_atom_long(bytes)));
            // If there is no memory the copy is still returned, but with a count of 0, so the
            // accessors do not read from a null block.
            if (c->value)
                std::memcpy(c->value, a->value, bytes);
            else
                c->count = 0;
        }
    }
    critical_exit(a->lock);
    return c;
}

// The copy needs a key of its own, because thread_free deletes the key and sharing it would cut
// off the other attribute. The values threads have set in the original are not carried over.
void *thread_clone(AttrThread *a)
{
    auto *c = static_cast<AttrThread *>(object_clone_generic(a));
    if (c) {
        clone_filters(&c->a);
        c->key = nullptr;
        if (systhread_key_create(&c->key, nullptr) != 0)
            c->key = nullptr;
    }
    return c;
}

// Serves directly as the free function of the two offset classes, which own nothing else, and is
// called by buffer_free and thread_free before they release their own parts.
void free_filters(kiv_attr *a)
{
    g_attr_frees.fetch_add(1, std::memory_order_acq_rel); // (every attribute's free comes here)
    if (a->filterget)
        freeobject(a->filterget);
    if (a->filterset)
        freeobject(a->filterset);
    a->filterget = a->filterset = nullptr;
}

void buffer_free(AttrBuffer *a)
{
    free_filters(&a->a);
    sysmem_freeptr(a->value);
    a->value = nullptr;
    critical_free(a->lock);
    a->lock = nullptr;
}

void thread_free(AttrThread *a)
{
    free_filters(&a->a);
    if (a->key)
        systhread_key_delete(a->key);
    a->key = nullptr;
}

// This and the functions after it hand out the raw default accessors. Each casts the attribute to
// its own record type, so the pointer fits only attributes of the class that answered.
void *get_default_buffer(void *) { return reinterpret_cast<void *>(kmeth(buffer_get)); }
void *set_default_buffer(void *) { return reinterpret_cast<void *>(kmeth(buffer_set)); }
void *get_default_thread(void *) { return reinterpret_cast<void *>(kmeth(thread_get)); }
void *set_default_thread(void *) { return reinterpret_cast<void *>(kmeth(thread_set)); }
void *get_default_offset(void *) { return reinterpret_cast<void *>(kmeth(offset_get)); }
void *set_default_offset(void *) { return reinterpret_cast<void *>(kmeth(offset_set)); }
void *get_default_array(void *) { return reinterpret_cast<void *>(kmeth(array_get)); }
void *set_default_array(void *) { return reinterpret_cast<void *>(kmeth(array_set)); }

// Run for the four attribute classes through attr_class but not for the two filter classes, which
// have just the methods attr_classes_init gives them.
void attr_addcommonmethods(kiv_class *c)
{
    struct M {
        kiv_method f;
        const char *name;
    };
    const M ms[] = {
        {kmeth(m_getname), "getname"},       {kmeth(m_gettype), "gettype"},
        {kmeth(m_getflags), "getflags"},     {kmeth(m_setflags), "setflags"},
        {kmeth(m_setname), "setname"},       {kmeth(m_settype), "settype"},
        {kmeth(m_getmethod), "getmethod"},   {kmeth(m_setmethod), "setmethod"},
        {kmeth(m_getmethodtype), "getmethodtype"}, {kmeth(m_canget), "canget"},
        {kmeth(m_canset), "canset"},         {kmeth(m_usercanget), "usercanget"},
        {kmeth(m_usercanset), "usercanset"}, {kmeth(m_filterget), "filterget"},
        {kmeth(m_filterset), "filterset"},   {kmeth(m_get_filterset), "get_filterset"},
        {kmeth(m_get), "get"},               {kmeth(m_set), "set"},
        {kmeth(m_gettext), "gettext"},       {kmeth(m_getformat), "getformat"},
        {kmeth(m_register), "register"},     {kmeth(method_true), "class_attribute"},
    };
    for (const M &m : ms)
        class_addmethod(c, m.f, m.name, KIV_A_CANT, 0);
}

// Sets up the part that every kind shares; the constructor must fill in its own fields afterwards.
// The kind is read from the new object's class, so a null getter or setter is replaced by the one
// that fits that record.
kiv_attr *attr_alloc(kiv_class *c, const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_method get,
                     kiv_method set)
{
    auto *a = static_cast<kiv_attr *>(object_alloc(c));
    if (!a)
        return nullptr;
    a->name = gensym(name ? name : "");
    a->type = type;
    a->flags = kiv_uint32(flags);
    Kind k = kind_of(a);
    a->get = get ? get : default_get(k);
    a->set = set ? set : default_set(k);
    return a;
}

// The class constructor receives the name as a symbol while the exported function takes a C
// string; this converts between the two.
void *attribute_threadspecific_ctor(kiv_symbol *name, kiv_symbol *type, kiv_atom_long flags, kiv_method get,
                                    kiv_method set)
{
    return attribute_threadspecific_new(name ? name->name : "", type, flags, get, set);
}

kiv_class *attr_class(const char *name, kiv_method ctor, kiv_method freefn, kiv_atom_long size)
{
    kiv_class *c = class_new(name, ctor, freefn, size, nullptr, 0);
    if (c)
        attr_addcommonmethods(c);
    return c;
}

} // namespace

// ---- shared ----

bool attr_offset_place(void *attr, kiv_uint32 *offset, kiv_symbol **type, kiv_method *get)
{
    // Holds only if reading through the accessor would do nothing but offset_get: a get filter, a
    // custom getter or another kind fails the test. The outputs are left unset when the answer is
    // false.
    if (!attr || kind_of(attr) != Kind::Offset || attr_accessor(attr, false) != kmeth(offset_get))
        return false;
    const auto *a = static_cast<const AttrOffset *>(attr);
    *offset = a->offset;
    *type = a->a.type;
    *get = kmeth(offset_get);
    return true;
}

namespace {
// attr when it keeps its values in the kernel's own buffer and is written
// by the kernel's own setter without a filter; else null.
AttrBuffer *plain_buffer(void *attr)
{
    // Only the setter is examined, because a mark speaks about the stored bytes and not about what
    // a getter or filter makes of them.
    if (!attr || kind_of(attr) != Kind::Buffer || attr_accessor(attr, true) != kmeth(buffer_set))
        return nullptr;
    return static_cast<AttrBuffer *>(attr);
}
} // namespace

// Compares the stored values with what writing av would store, and on a full match remembers tag,
// so attr_buffer_marked can later answer the same question without comparing. Atoms are converted
// first: a char buffer holding 44 matches the atom 300. A mismatch clears the mark that was there.
bool attr_buffer_mark(void *attr, const void *tag, kiv_atom_long ac, const kiv_atom *av)
{
    AttrBuffer *a = plain_buffer(attr);
    if (!a || !tag || ac <= 0 || !av)
        return false;
    const size_t w = width_of(a->a.type);
    // The scratch space below holds one atom, so a wider value type could not be compared in it.
    if (!w || w > sizeof(kiv_atom))
        return false;
    critical_enter(a->lock);
    bool same = a->value && a->count == ac;
    for (kiv_atom_long i = 0; same && i < ac; i++) {
        char v[sizeof(kiv_atom)] = {};
        store_value(a->a.type, v, av + i);
        same = std::memcmp(v, a->value + size_t(i) * w, w) == 0;
    }
    // Still under the lock, so no setter can change the values between the comparison and the
    // mark.
    __atomic_store_n(&a->mark, same ? tag : nullptr, __ATOMIC_RELEASE);
    critical_exit(a->lock);
    return same;
}

// Needs no lock: the setter and resize clear the mark before they change the values. The accessor
// is checked again because a filter or custom setter may have been installed since the mark was
// made.
bool attr_buffer_marked(void *attr, const void *tag)
{
    AttrBuffer *a = plain_buffer(attr);
    return a && tag && __atomic_load_n(&a->mark, __ATOMIC_ACQUIRE) == tag;
}

// Each path that must respect filters asks here instead of reading a->get or a->set. The wrappers
// themselves use those fields directly, which keeps them from calling themselves.
kiv_method attr_accessor(void *attr, bool set)
{
    auto *a = static_cast<kiv_attr *>(attr);
    if (!a)
        return nullptr;
    if (set)
        return a->filterset ? kmeth(attr_applyfilter) : a->set;
    return a->filterget ? kmeth(attr_applyfilterget) : a->get;
}

// Gives the address of the field inside x when reading the attribute amounts to loading a value of
// this type from it; null means the full lookup has to be used. Each test rules out something that
// could answer differently: the object's own attribute, a class hook, another kind or type, a
// filter, or a custom getter.
const void *attr_plain_field(void *x, kiv_symbol *name, kiv_symbol *type, AttrPlainKept *kept, bool live)
{
    // live says the caller already knows that x is a live object, and saves the check.
    if (!name || (!live && !objlive_valid(x)))
        return nullptr;
    kiv_class *c = kobj_class(x);
    if (!c || !c->c_attributes)
        return nullptr;
    void *v = nullptr;
    if (kiv_hashtab *own = obex_attributes_in(x, c))
        if (kiv::ht::lookup(own, name, &v, nullptr) == 0 && v)
            return nullptr; // the object's own attribute
    if (attr_class_has_hook(c, 1))
        return nullptr;
    // Read before the lookup, so if the table changes in between, the kept stamp is already old
    // and the next call looks again.
    const uint64_t stamp = kiv::ht::stamp_of(c->c_attributes);
    if (kept && kept->c == c && kept->name == name && kept->stamp == stamp) {
        v = kept->attr; // the class's table unchanged since
    } else {
        v = nullptr;
        if (kiv::ht::lookup(c->c_attributes, name, &v, nullptr) != 0 || !v || kind_of(v) != Kind::Offset)
            return nullptr;
        // Only the table's answer is kept. Type, filter and getter are tested on each call below,
        // because they can change in the attribute without the table changing.
        if (kept)
            *kept = {c, name, stamp, v};
    }
    auto *a = static_cast<AttrOffset *>(v);
    // (attr_accessor's getter read inline: no filter, the kernel's own getter)
    if (a->a.type != type || a->a.filterget || a->a.get != kmeth(offset_get))
        return nullptr;
    return static_cast<char *>(x) + a->offset;
}

// plain tells a usable answer from none: with it true the result is never null, as a null field
// gives the empty symbol; with it false the caller must read the attribute the ordinary way.
kiv_symbol *attr_plain_symbol(void *x, kiv_symbol *name, bool *plain, AttrPlainKept *kept)
{
    const void *at = attr_plain_field(x, name, asyms().symbol, kept);
    *plain = at != nullptr;
    if (!at)
        return nullptr;
    kiv_symbol *s = nullptr;
    std::memcpy(&s, at, sizeof s);
    return s ? s : asyms().empty;
}

// For an array in the object this is the capacity, not the current count, since no object is given
// to read the count from.
kiv_atom_long attr_getsize(void *attr)
{
    if (!attr)
        return 0;
    switch (kind_of(attr)) {
    case Kind::Buffer: return static_cast<AttrBuffer *>(attr)->count;
    case Kind::OffsetArray: return static_cast<AttrOffsetArray *>(attr)->size;
    case Kind::Offset:
    case Kind::Thread: return 1;
    default: return reinterpret_cast<kiv_atom_long>(object_method(attr, gensym("getsize")));
    }
}

// ---- constructors ----

extern "C" KIV_EXPORT void *attribute_new(const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_method get,
                                          kiv_method set)
{
    // A missing type becomes atom, which can hold a value of whatever kind.
    if (!type || type == asyms().empty)
        type = asyms().atom;
    auto *a = reinterpret_cast<AttrBuffer *>(attr_alloc(g_attribute, name, type, flags, get, set));
    if (!a)
        return nullptr;
    critical_new(&a->lock);
    a->mark = nullptr;
    size_t w = width_of(type);
    // A new attribute starts with one zeroed value rather than none; if there is no memory for it
    // the count is 0 and the attribute reads as empty.
    a->value = static_cast<char *>(sysmem_newptrclear(kiv_atom_long(w ? w : 1)));
    a->count = a->value ? 1 : 0;
    return a;
}

// The object must have width_of(type) bytes at offset, because the default setter writes there
// unchecked. The type is taken as given, without the fallback to atom that attribute_new has.
extern "C" KIV_EXPORT void *attr_offset_new(const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_method get,
                                            kiv_method set, kiv_uint32 offset)
{
    auto *a = reinterpret_cast<AttrOffset *>(attr_alloc(g_offset, name, type, flags, get, set));
    if (a)
        a->offset = offset;
    return a;
}

// countoffset comes before offset, and both are 32-bit numbers, so swapping them compiles and
// makes the setter write the count over the data.
extern "C" KIV_EXPORT void *attr_offset_array_new(const char *name, kiv_symbol *type, kiv_atom_long size,
                                                  kiv_atom_long flags, kiv_method get, kiv_method set,
                                                  kiv_uint32 countoffset, kiv_uint32 offset)
{
    auto *a = reinterpret_cast<AttrOffsetArray *>(attr_alloc(g_offset_array, name, type, flags, get, set));
    if (a) {
        a->offset = offset;
        a->size = kiv_int32(size);
        a->countoffset = countoffset;
    }
    return a;
}

extern "C" KIV_EXPORT void *attribute_threadspecific_new(const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                         kiv_method get, kiv_method set)
{
    if (!type || type == asyms().empty)
        type = asyms().atom;
    auto *a = reinterpret_cast<AttrThread *>(attr_alloc(g_threadspecific, name, type, flags, get, set));
    // Not treated as a failure: the attribute exists without a key, reads as 0 and ignores writes.
    if (a && systhread_key_create(&a->key, nullptr) != 0)
        a->key = nullptr;
    return a;
}

extern "C" KIV_EXPORT void *attr_filter_clip_new(void)
{
    auto *f = static_cast<ClipFilter *>(object_alloc(g_clip));
    if (!f)
        return nullptr;
    // A fresh filter limits to 0..1 without scaling; install_clip overrides the limits and the
    // type.
    f->type = asyms().float64;
    f->scale = 1.0;
    f->min = 0.0;
    f->max = 1.0;
    f->usescale = 0;
    f->usemin = 1;
    f->usemax = 1;
    return f;
}

extern "C" KIV_EXPORT void *attr_filter_proc_new(kiv_method proc)
{
    auto *f = static_cast<ProcFilter *>(object_alloc(g_proc));
    if (f)
        f->proc = proc;
    return f;
}

// The atoms are written through the ordinary set path with a null object, which works because the
// buffer setter does not use the object.
extern "C" KIV_EXPORT void *attribute_new_atoms(const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                kiv_atom_long ac, kiv_atom *av)
{
    void *a = attribute_new(name, type, flags, nullptr, nullptr);
    if (!a)
        return nullptr;
    // An empty list would leave the attribute with no value at all, so a symbol attribute gets one
    // empty symbol and reads as one value.
    if (type == asyms().symbol && ac == 0) {
        kiv_atom e;
        atom_setsym(&e, asyms().empty);
        m_set(static_cast<kiv_attr *>(a), nullptr, 1, &e);
    } else {
        m_set(static_cast<kiv_attr *>(a), nullptr, ac, av);
    }
    return a;
}

namespace {
// Takes over the temporary list and frees it on success and failure alike, so the constructors
// below can pass on whatever they got along with its error code. The values have been converted
// into the attribute's own buffer by then.
void *from_temp(const char *name, kiv_symbol *type, kiv_atom_long flags, kiv_err r, kiv_atom_long ac, kiv_atom *av)
{
    void *a = r == 0 ? attribute_new_atoms(name, type, flags, ac, av) : nullptr;
    sysmem_freeptr(av);
    return a;
}
} // namespace

void *attribute_new_vformat(const char *name, kiv_symbol *type, kiv_atom_long flags, const char *fmt, va_list ap)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = atom_vsetformat(&ac, &av, fmt, ap);
    return from_temp(name, type, flags, r, ac, av);
}

extern "C" KIV_EXPORT void *attribute_new_parse(const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                const char *text)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = atom_setparse(&ac, &av, text ? text : "");
    return from_temp(name, type, flags, r, ac, av);
}

extern "C" KIV_EXPORT void *attribute_new_format(const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                 const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    void *a = attribute_new_vformat(name, type, flags, fmt, ap);
    va_end(ap);
    return a;
}

extern "C" KIV_EXPORT void *attribute_new_objval(const char *name, kiv_symbol *type, kiv_atom_long flags, void *obj)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = atom_setobjval(&ac, &av, obj);
    return from_temp(name, type, flags, r, ac, av);
}

// Takes the other attribute's value as it is now; later changes to it do not reach the new
// attribute.
extern "C" KIV_EXPORT void *attribute_new_attrval(const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                  kiv_symbol *attrname, void *obj)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = object_attr_getvalueof(obj, attrname, &ac, &av);
    return from_temp(name, type, flags, r, ac, av);
}

extern "C" KIV_EXPORT void *attribute_new_binbuf(const char *name, kiv_symbol *type, kiv_atom_long flags,
                                                 struct kiv_binbuf *b)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err r = atom_setbinbuf(&ac, &av, b);
    return from_temp(name, type, flags, r, ac, av);
}

// Unlike width_of, this reports an unknown type to the user, so it suits callers for whom that is
// a mistake and not a normal case.
extern "C" KIV_EXPORT kiv_atom_long attribute_type_size(kiv_symbol *type)
{
    size_t w = width_of(type);
    if (!w)
        post("attribute: unknown type '%s'", type && type->name ? type->name : "NULL");
    return kiv_atom_long(w);
}

extern "C" KIV_EXPORT kiv_err attribute_gettext(void *attr, void *x, kiv_atom_long *size, char **text,
                                                kiv_atom_long atomlimit, kiv_atom_long charlimit, kiv_atom_long flags)
{
    auto *a = static_cast<kiv_attr *>(attr);
    if (!a || !x || !size || !text)
        return KIV_ERR_GENERIC;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Starting from a null list makes the getter allocate one, which has to be freed on each way
    // out below.
    m_get(a, x, &ac, &av);
    // No values, or a type without a text form, is a success that leaves text and size as they
    // were.
    if (!ac || !av) {
        sysmem_freeptr(av);
        return 0;
    }
    const AttrSyms &s = asyms();
    kiv_symbol *t = a->type;
    bool number = t == s.long_ || t == s.int32 || t == s.atom_long || t == s.c8 || t == s.float32 || t == s.float64;
    if (!number && t != s.symbol && t != s.atom) {
        sysmem_freeptr(av);
        return 0;
    }
    kiv_atom_long used = ac;
    // The atom limit applies to number types only; symbol and atom lists are cut by the character
    // limit alone.
    if (number && atomlimit > 0 && atomlimit < ac)
        used = atomlimit;
    kiv_atom_long tsize = 0;
    char *t1 = nullptr;
    kiv_err r = atom_gettext(used, av, &tsize, &t1, flags);
    sysmem_freeptr(av);
    if (r != 0 || !t1)
        return r;
    std::string body(t1);
    sysmem_freeptr(t1);
    bool shortened = used < ac;
    if (charlimit >= 1) {
        // Steps through UTF-8 by lead byte so the cut never splits a character: 0xC3 shifted right
        // by 5 is 6, a two-byte character. A byte that is no valid lead counts as one character by
        // itself.
        size_t i = 0;
        kiv_atom_long chars = 0;
        while (i < body.size() && chars < charlimit) {
            unsigned char ch = static_cast<unsigned char>(body[i]);
            size_t n = ch < 0x80 ? 1 : (ch >> 5) == 6 ? 2 : (ch >> 4) == 14 ? 3 : (ch >> 3) == 30 ? 4 : 1;
            i += n;
            chars++;
        }
        if (i < body.size()) {
            body.resize(i);
            shortened = true;
        }
    }
    // Room for the text, the terminator and, when shortened, the four characters of the ending: 10
    // bytes of cut text need 15. The caller frees a block made here; a caller's own block is
    // filled up to its size instead.
    if (!*text || *size == 0) {
        *size = kiv_atom_long(body.size() + 1 + (shortened ? 4 : 0));
        *text = static_cast<char *>(sysmem_newptr(*size));
        if (!*text) {
            *size = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    std::string out = shortened ? body + " ..." : body;
    size_t n = std::min(out.size(), size_t(*size - 1));
    std::memcpy(*text, out.data(), n);
    (*text)[n] = 0;
    return 0;
}

// Describes the arguments as placeholder atoms numbered from 1, one per value.
extern "C" KIV_EXPORT kiv_err attribute_getformat(void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!attr || !ac || !av)
        return KIV_ERR_INVALID_PTR;
    kiv_atom_long n = attr_getsize(attr);
    // For larger attributes the size may be just a capacity, so the getter is asked for the real
    // number. It gets no object; the default offset getters refuse that, vc stays 0 and the size
    // is used after all.
    if (n > 4) {
        kiv_atom_long vc = 0;
        kiv_atom *vv = nullptr;
        if (kiv_method g = attr_accessor(attr, false))
            fn_as<kiv_attr_getter>(g)(nullptr, attr, &vc, &vv);
        if (vc > 0)
            n = vc;
        sysmem_freeptr(vv);
    }
    // At least one and at most nine placeholders, so 12 values give the numbers 1 to 9.
    n = n < 1 ? 1 : n > 9 ? 9 : n;
    kiv_atom_long room;
    if (kiv_err r = out_list(n, ac, av, &room))
        return r;
    for (kiv_atom_long i = 0; i < room; i++) {
        (*av)[i].type = KIV_A_DOLLAR;
        (*av)[i].w.l = i + 1;
    }
    return 0;
}

// ---- class attributes ----

extern "C" KIV_EXPORT kiv_err class_addattr(kiv_class *c, void *attr)
{
    if (!c || !attr)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    if (!name)
        return KIV_ERR_INVALID_PTR;
    if (!c->c_attributes) {
        c->c_attributes = hashtab_new(101);
        if (!c->c_attributes)
            return KIV_ERR_GENERIC;
        hashtab_flags(c->c_attributes, KIV_HT_NONOTIFY);
    }
    // The class's sticky attributes are put on attr before it enters the table, so whoever finds
    // it there finds them too.
    if (void *sticky = class_extra_lookup(c, gensym("sticky_attr")))
        object_attrhash_apply(attr, static_cast<kiv_hashtab *>(sticky));
    hashtab_store(c->c_attributes, name, attr);
    attr_generation_bump();
    return 0;
}

// Looks in this class's own table only; superclasses are not searched here.
extern "C" KIV_EXPORT void *class_attr_get(kiv_class *c, kiv_symbol *name)
{
    void *v = nullptr;
    if (!c || !c->c_attributes || !name || kiv::ht::lookup(c->c_attributes, name, &v, nullptr) != 0)
        return nullptr;
    return v;
}

namespace {
kiv_err add_made(kiv_class *c, void *a)
{
    return a ? class_addattr(c, a) : KIV_ERR_GENERIC;
}
} // namespace

extern "C" KIV_EXPORT kiv_err class_addattr_atoms(kiv_class *c, const char *name, kiv_symbol *type,
                                                  kiv_atom_long flags, kiv_atom_long ac, kiv_atom *av)
{
    return add_made(c, attribute_new_atoms(name, type, flags, ac, av));
}

extern "C" KIV_EXPORT kiv_err class_addattr_parse(kiv_class *c, const char *name, kiv_symbol *type,
                                                  kiv_atom_long flags, const char *text)
{
    return add_made(c, attribute_new_parse(name, type, flags, text));
}

extern "C" KIV_EXPORT kiv_err class_addattr_format(kiv_class *c, const char *name, kiv_symbol *type,
                                                   kiv_atom_long flags, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    void *a = attribute_new_vformat(name, type, flags, fmt, ap);
    va_end(ap);
    return add_made(c, a);
}

// Puts an attribute on an attribute: the one named attrname must already be in the class's table,
// else this fails and attr is not taken.
extern "C" KIV_EXPORT kiv_err class_attr_addattr(kiv_class *c, const char *attrname, void *attr)
{
    void *owner = class_attr_get(c, gensym(attrname ? attrname : ""));
    if (!owner)
        return KIV_ERR_GENERIC;
    return object_addattr(owner, attr);
}

namespace {
kiv_err attr_add_made(kiv_class *c, const char *attrname, void *a)
{
    if (!a)
        return KIV_ERR_GENERIC;
    // Nothing took the new attribute, so it is freed here; callers that only pass values have no
    // pointer to free it by.
    if (class_attr_addattr(c, attrname, a) != 0) {
        freeobject(a);
        return KIV_ERR_GENERIC;
    }
    return 0;
}
} // namespace

extern "C" KIV_EXPORT kiv_err class_attr_addattr_atoms(kiv_class *c, const char *attrname, const char *name,
                                                       kiv_symbol *type, kiv_atom_long flags, kiv_atom_long ac,
                                                       kiv_atom *av)
{
    return attr_add_made(c, attrname, attribute_new_atoms(name, type, flags, ac, av));
}

extern "C" KIV_EXPORT kiv_err class_attr_addattr_parse(kiv_class *c, const char *attrname, const char *name,
                                                       kiv_symbol *type, kiv_atom_long flags, const char *text)
{
    return attr_add_made(c, attrname, attribute_new_parse(name, type, flags, text));
}

extern "C" KIV_EXPORT kiv_err class_attr_addattr_format(kiv_class *c, const char *attrname, const char *name,
                                                        kiv_symbol *type, kiv_atom_long flags, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    void *a = attribute_new_vformat(name, type, flags, fmt, ap);
    va_end(ap);
    return attr_add_made(c, attrname, a);
}

extern "C" KIV_EXPORT void *class_attr_attr_get(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name)
{
    return object_attr_get(class_attr_get(c, attrname), name);
}

extern "C" KIV_EXPORT kiv_err class_attr_attr_getvalueof(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name,
                                                         kiv_atom_long *ac, kiv_atom **av)
{
    return object_attr_getvalueof(class_attr_get(c, attrname), name, ac, av);
}

extern "C" KIV_EXPORT kiv_err class_attr_attr_setvalueof(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name,
                                                         kiv_atom_long ac, kiv_atom *av)
{
    return object_attr_setvalueof(class_attr_get(c, attrname), name, ac, av);
}

// Gives x a clone of each attribute in the table, so one table can serve many objects while it
// keeps its originals. Entries that are null or cannot be cloned are skipped and the result is
// still 0.
extern "C" KIV_EXPORT kiv_err object_attrhash_apply(void *x, kiv_hashtab *table)
{
    if (!x || !table || hashtab_getsize(table) < 1)
        return 0;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(table, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *v = nullptr;
        if (hashtab_lookup(table, keys[i], &v) == 0 && v)
            if (void *c = object_clone(v))
                object_addattr(x, c);
    }
    sysmem_freeptr(keys);
    return 0;
}

// ---- filter installers ----

namespace {

// Makes the filter through the registered class, so it fails until attr_classinit has run. The
// attribute's type is copied now, so a later change of that type does not reach the filter.
kiv_err install_clip(void *attr, bool set, double scale, bool usescale, double min, double max, kiv_atom_long usemin,
                     kiv_atom_long usemax)
{
    auto *a = static_cast<kiv_attr *>(attr);
    if (!a)
        return KIV_ERR_GENERIC;
    kiv_class *c = class_findbyname(ksyms().nobox, gensym("attr_filter_clip"));
    auto *f = static_cast<ClipFilter *>(c && c->c_newmess.m_fun ? fn_as<void *(*)()>(c->c_newmess.m_fun)() : nullptr);
    if (!f)
        return KIV_ERR_GENERIC;
    f->type = a->type;
    f->min = min;
    f->max = max;
    f->usemin = char(usemin != 0);
    f->usemax = char(usemax != 0);
    // Without scaling the constructor's values stand: factor 1 and not used.
    if (usescale) {
        f->scale = scale;
        f->usescale = 1;
    }
    set_filter(a, set ? &a->filterset : &a->filterget, f);
    return 0;
}

kiv_err install_proc(void *attr, bool set, kiv_method proc)
{
    auto *a = static_cast<kiv_attr *>(attr);
    if (!a)
        return KIV_ERR_GENERIC;
    void *f = attr_filter_proc_new(proc);
    if (!f)
        return KIV_ERR_GENERIC;
    set_filter(a, set ? &a->filterset : &a->filterget, f);
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err attr_addfilterset_clip(void *attr, double min, double max, kiv_atom_long usemin,
                                                     kiv_atom_long usemax)
{
    return install_clip(attr, true, 1.0, false, min, max, usemin, usemax);
}

extern "C" KIV_EXPORT kiv_err attr_addfilterget_clip(void *attr, double min, double max, kiv_atom_long usemin,
                                                     kiv_atom_long usemax)
{
    return install_clip(attr, false, 1.0, false, min, max, usemin, usemax);
}

extern "C" KIV_EXPORT kiv_err attr_addfilterset_clip_scale(void *attr, double scale, double min, double max,
                                                           kiv_atom_long usemin, kiv_atom_long usemax)
{
    return install_clip(attr, true, scale, true, min, max, usemin, usemax);
}

extern "C" KIV_EXPORT kiv_err attr_addfilterget_clip_scale(void *attr, double scale, double min, double max,
                                                           kiv_atom_long usemin, kiv_atom_long usemax)
{
    return install_clip(attr, false, scale, true, min, max, usemin, usemax);
}

// Limits writes only; values already stored are read back as they are.
extern "C" KIV_EXPORT kiv_err attr_addfilter_clip(void *attr, double min, double max, kiv_atom_long usemin,
                                                  kiv_atom_long usemax)
{
    return attr_addfilterset_clip(attr, min, max, usemin, usemax);
}

// Writes are scaled and clipped, and reads are scaled back without limits. With scale 0.01, min 0
// and max 1, writing 50 stores 0.5 and reads as 50, while writing 150 stores 1 and reads as 100.
// The limits are therefore in stored units.
extern "C" KIV_EXPORT kiv_err attr_addfilter_clip_scale(void *attr, double scale, double min, double max,
                                                        kiv_atom_long usemin, kiv_atom_long usemax)
{
    kiv_err r = attr_addfilterset_clip_scale(attr, scale, min, max, usemin, usemax);
    if (r == 0)
        r = attr_addfilterget_clip_scale(attr, 1.0 / scale, 0, 0, 0, 0);
    return r;
}

extern "C" KIV_EXPORT kiv_err attr_addfilterset_proc(void *attr, kiv_method proc)
{
    return install_proc(attr, true, proc);
}

extern "C" KIV_EXPORT kiv_err attr_addfilterget_proc(void *attr, kiv_method proc)
{
    return install_proc(attr, false, proc);
}

// ---- start-up ----

std::atomic<uint64_t> g_attr_frees{1};

// Exact classes only: these are the ones known to be freed through free_filters, where
// g_attr_frees is counted.
bool attr_class_counts_frees(const kiv_class *c)
{
    return c && (c == g_attribute || c == g_threadspecific || c == g_offset || c == g_offset_array);
}

// Creates the classes and checks all six before adding methods, so no method is added to a null
// class. They cannot be found by name yet; attr_classinit registers them.
kiv_err attr_classes_init()
{
    g_attribute = attr_class("attribute", kmeth(attribute_new), kmeth(buffer_free), sizeof(AttrBuffer));
    g_threadspecific = attr_class("attribute_threadspecific", kmeth(attribute_threadspecific_ctor),
                                  kmeth(thread_free), sizeof(AttrThread));
    g_offset = attr_class("attr_offset", kmeth(attr_offset_new), kmeth(free_filters), sizeof(AttrOffset));
    g_offset_array = attr_class("attr_offset_array", kmeth(attr_offset_array_new), kmeth(free_filters),
                                sizeof(AttrOffsetArray));
    // install_clip calls this class's constructor as a function without arguments, so its
    // signature must stay that way.
    g_clip = class_new("attr_filter_clip", kmeth(attr_filter_clip_new), nullptr, sizeof(ClipFilter), nullptr, 0);
    g_proc = class_new("attr_filter_proc", kmeth(attr_filter_proc_new), nullptr, sizeof(ProcFilter), nullptr,
                       KIV_A_CANT, 0);
    if (!g_attribute || !g_threadspecific || !g_offset || !g_offset_array || !g_clip || !g_proc)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(g_offset, kmeth(m_offset), "offset", KIV_A_CANT, 0);
    class_addmethod(g_offset, kmeth(m_getoffset), "getoffset", KIV_A_CANT, 0);
    class_addmethod(g_offset, kmeth(m_getsize_one), "getsize", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(m_arr_offset), "offset", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(m_arr_getoffset), "getoffset", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(m_offsetcount), "offsetcount", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(m_getoffsetcount), "getoffsetcount", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(m_arr_size), "size", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(m_getsize), "getsize", KIV_A_CANT, 0);
    // "size" resizes the buffer here, sets the limit for an offset array and does nothing for a
    // thread attribute, so one message can be sent to all three.
    class_addmethod(g_attribute, kmeth(buffer_size), "size", KIV_A_CANT, 0);
    class_addmethod(g_attribute, kmeth(m_getsize), "getsize", KIV_A_CANT, 0);
    class_addmethod(g_threadspecific, kmeth(m_nothing), "size", KIV_A_CANT, 0);
    class_addmethod(g_threadspecific, kmeth(m_getsize_one), "getsize", KIV_A_CANT, 0);
    class_addmethod(g_attribute, kmeth(buffer_clone), "object_clone", KIV_A_CANT, 0);
    class_addmethod(g_threadspecific, kmeth(thread_clone), "object_clone", KIV_A_CANT, 0);
    class_addmethod(g_offset, kmeth(offset_clone), "object_clone", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(offset_clone), "object_clone", KIV_A_CANT, 0);
    class_addmethod(g_attribute, kmeth(get_default_buffer), "get_default", KIV_A_CANT, 0);
    class_addmethod(g_attribute, kmeth(set_default_buffer), "set_default", KIV_A_CANT, 0);
    class_addmethod(g_threadspecific, kmeth(get_default_thread), "get_default", KIV_A_CANT, 0);
    class_addmethod(g_threadspecific, kmeth(set_default_thread), "set_default", KIV_A_CANT, 0);
    class_addmethod(g_offset, kmeth(get_default_offset), "get_default", KIV_A_CANT, 0);
    class_addmethod(g_offset, kmeth(set_default_offset), "set_default", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(get_default_array), "get_default", KIV_A_CANT, 0);
    class_addmethod(g_offset_array, kmeth(set_default_array), "set_default", KIV_A_CANT, 0);
    class_addmethod(g_clip, kmeth(clip_filter), "filter", KIV_A_CANT, 0);
    class_addmethod(g_clip, kmeth(generic_clone), "object_clone", KIV_A_CANT, 0);
    class_addmethod(g_proc, kmeth(proc_filter), "filter", KIV_A_CANT, 0);
    class_addmethod(g_proc, kmeth(proc_setproc), "setproc", KIV_A_CANT, 0);
    class_addmethod(g_proc, kmeth(proc_getproc), "getproc", KIV_A_CANT, 0);
    class_addmethod(g_proc, kmeth(generic_clone), "object_clone", KIV_A_CANT, 0);
    return 0;
}

// Runs after the six classes exist: the clip filter's own attributes.
kiv_err attr_classinit()
{
    if (kiv_err r = attr_classes_init())
        return r;
    const AttrSyms &s = asyms();
    struct F {
        const char *name;
        kiv_symbol *type;
        size_t off;
    };
    // Each type must match the C type of its field: float64 copies 8 bytes and char copies 1, so a
    // wrong pair would overwrite the neighbouring fields.
    const F fs[] = {{"type", s.symbol, offsetof(ClipFilter, type)},     {"scale", s.float64, offsetof(ClipFilter, scale)},
                    {"min", s.float64, offsetof(ClipFilter, min)},       {"max", s.float64, offsetof(ClipFilter, max)},
                    {"usescale", s.c8, offsetof(ClipFilter, usescale)}, {"usemin", s.c8, offsetof(ClipFilter, usemin)},
                    {"usemax", s.c8, offsetof(ClipFilter, usemax)}};
    for (const F &f : fs)
        class_addattr(g_clip, attr_offset_new(f.name, f.type, 0, nullptr, nullptr, kiv_uint32(f.off)));
    // Registered last, so a class found by name already has its methods and, for the clip filter,
    // its attributes.
    for (kiv_class *c : {g_attribute, g_threadspecific, g_offset, g_offset_array, g_clip, g_proc})
        class_register(ksyms().nobox, c);
    gensym("atom_long");
    return 0;
}

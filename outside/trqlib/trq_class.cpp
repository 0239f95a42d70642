// The library's classes: making them, their methods, typed wrappers,
// attributes and interfaces, registering them in "torrel", the attribute
// descriptor classes and the library's start call.
#include "trq_internal.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace trq {

// Builds classes on top of the kernel's class calls and adds interfaces: pointer fields of an
// object whose targets can answer for it. trq_class_addinterface records a field's offset per
// class in a shared table, and the first record also gives the class a "decorator" method. Later,
// message and attribute lookups walk that table through each_interface, read the fields of the
// object at hand and pick a live target. trq_init registers the library's own classes and can be
// called repeatedly. The symbols returned here are made once and shared by the other calls.
const Syms &syms()
{
    static const Syms s{gensym("torrel"), gensym(""), gensym("decorator")};
    return s;
}

trq_err from_kernel(kiv_err r)
{
    switch (r) {
    case KIV_ERR_NONE:
        return TRQ_ERR_NONE;
    case KIV_ERR_INVALID_PTR:
        return TRQ_ERR_INVALID_PTR;
    case KIV_ERR_DUPLICATE:
        return TRQ_ERR_DUPLICATE;
    case KIV_ERR_OUT_OF_MEM:
        return TRQ_ERR_OUT_OF_MEMORY;
    // Kernel codes without a case of their own, present or future, become the generic error.
    default:
        return TRQ_ERR_GENERIC;
    }
}

} // namespace trq

namespace {

using trq::meth;
using trq::syms;

// ---- type codes ----

// The codes of a list ending with 0; at most kMaxCodes are read.
constexpr int kMaxCodes = 6;
// Starts as all zeros, so the places after the last code read already serve as the end mark.
struct Codes {
    int c[kMaxCodes] = {};
};

Codes read_codes(va_list ap)
{
    Codes k;
    for (int i = 0; i < kMaxCodes; i++) {
        // The list must end with 0 unless it has all six codes; a seventh argument is not read.
        // Two codes A and B followed by 0 give A, B, 0, 0, 0, 0.
        int v = va_arg(ap, int);
        if (v == 0)
            break;
        k.c[i] = v;
    }
    return k;
}

// ---- interfaces ----

struct Interface {
    kiv_class *c;
    kiv_atom_long offset;
};

// Maps a class to its interface fields in the order they were added, and that order is the order
// of preference in lookups. Readers share the lock; trq_class_addinterface takes it alone.
struct InterfaceTable {
    std::shared_mutex lock;
    std::unordered_map<kiv_class *, std::vector<Interface>> of;
};

InterfaceTable &interfaces()
{
    static InterfaceTable t;
    return t;
}

// Calls f(interface) for each interface of x's class (or of the nearest
// superclass that has some) until f answers true. The table only grows while
// classes are made, so it is read under the shared lock.
template <typename F> void each_interface(void *x, F f)
{
    kiv_class *c = object_class(x);
    if (!c)
        return;
    InterfaceTable &t = interfaces();
    // The lock stays held while f runs, so f must not reach trq_class_addinterface, which would
    // wait for the same lock.
    std::shared_lock<std::shared_mutex> guard(t.lock);
    if (t.of.empty())
        return;
    // Looks at the class itself and at most 31 superclasses. The nearest one with entries ends the
    // search, so interfaces recorded further up are not added to its own.
    for (int depth = 0; c && depth < 32; c = c->c_superclass, depth++) {
        // Uses find rather than the index operator, which would insert an entry and so change the
        // table under a shared lock.
        auto it = t.of.find(c);
        if (it == t.of.end())
            continue;
        for (const Interface &i : it->second)
            if (f(i))
                return;
        return;
    }
}

// The live object in an interface field of x, or null.
void *field_object(void *x, const Interface &i)
{
    // The offset counts bytes from the start of x. The field is read anew at each lookup, so a
    // changed pointer takes effect at once. A field that points back to x is ignored, which
    // attr_holder relies on.
    void *o = *reinterpret_cast<void *const *>(static_cast<const char *>(x) + i.offset);
    return o && o != x && !object_isnogood(o) ? o : nullptr;
}

bool answers(void *o, kiv_symbol *s)
{
    // An object answers through a plain method, a typed wrapper or a method of one of its
    // attributes. attr and isget only receive outputs that are not used here.
    if (zgetfn(o, s) || object_typedwrapper_get(o, s))
        return true;
    void *attr = nullptr;
    kiv_atom_long isget = 0;
    return object_attr_method(o, s, &attr, &isget) != nullptr;
}

// The class's "decorator": the object that answers what the class lacks.
void *interface_decorator(void *x, kiv_symbol *s)
{
    return trq::interface_for_message(x, s);
}

// ---- attribute descriptors ----

// Constructors called with the eight words of trq_object_new_imp.
void *attr_offset_ctor(void *name, void *type, void *flags, void *get, void *set, void *offset, void *, void *)
{
    // Numbers arrive packed in pointer-sized words. The range is tested at full width, because the
    // cast to 32 bits below would silently cut a larger offset. Null get and set are let through.
    auto off = reinterpret_cast<uintptr_t>(offset);
    if (!name || !type || off > UINT32_MAX) {
        error("trq_attr_offset: bad arguments");
        return nullptr;
    }
    return attr_offset_new(static_cast<const char *>(name), static_cast<kiv_symbol *>(type),
                           reinterpret_cast<kiv_atom_long>(flags), reinterpret_cast<kiv_method>(get),
                           reinterpret_cast<kiv_method>(set), kiv_uint32(off));
}

void *attr_offset_array_ctor(void *name, void *type, void *size, void *flags, void *get, void *set, void *countoffset,
                             void *offset)
{
    auto off = reinterpret_cast<uintptr_t>(offset), coff = reinterpret_cast<uintptr_t>(countoffset);
    auto n = reinterpret_cast<kiv_atom_long>(size);
    // n must be from 1 to INT32_MAX, and both offsets must fit 32 bits before they are narrowed.
    if (!name || !type || off > UINT32_MAX || coff > UINT32_MAX || n < 1 || n > INT32_MAX) {
        error("trq_attr_offset_array: bad arguments");
        return nullptr;
    }
    return attr_offset_array_new(static_cast<const char *>(name), static_cast<kiv_symbol *>(type), n,
                                 reinterpret_cast<kiv_atom_long>(flags), reinterpret_cast<kiv_method>(get),
                                 reinterpret_cast<kiv_method>(set), kiv_uint32(coff), kiv_uint32(off));
}

// Makes and registers one descriptor class unless "torrel" has it already.
trq_err descriptor_class(const char *name, kiv_method ctor)
{
    // Lets trq_init run again after a partial failure: classes registered the first time are
    // skipped.
    if (class_getifloaded(syms().torrel, gensym(name)))
        return 0;
    kiv_class *c = class_new(name, ctor, nullptr, KIV_OBJECT_HEADER_SIZE, nullptr, KIV_A_CANT, 0);
    if (!c)
        return TRQ_ERR_OUT_OF_MEMORY;
    kiv_err r = class_register(syms().torrel, c);
    // An unregistered class still belongs to this function and has to be freed here.
    if (r != 0)
        class_free(c);
    return trq::from_kernel(r);
}

} // namespace

namespace trq {

void *interface_for_message(void *x, kiv_symbol *s)
{
    void *answering = nullptr, *first = nullptr;
    each_interface(x, [&](const Interface &i) {
        void *o = field_object(x, i);
        if (!o)
            return false;
        if (!first)
            first = o;
        if (answers(o, s))
            answering = o;
        return answering != nullptr;
    });
    // If no interface answers, the first live one is given. With live fields A and B where only B
    // answers s, the result is B; if neither does, it is A. Null means there is no live interface.
    return answering ? answering : first;
}

void *attr_holder(void *x, kiv_symbol *name)
{
    // The object's own attribute wins over one of the same name on an interface.
    if (object_attr_get(x, name))
        return x;
    void *holder = x;
    each_interface(x, [&](const Interface &i) {
        void *o = field_object(x, i);
        if (o && object_attr_get(o, name))
            holder = o;
        // Comparing with x works as the "found" test because field_object never gives x.
        return holder != x;
    });
    return holder;
}

} // namespace trq

extern "C" {

TRQ_EXPORT kiv_class *trq_class_new(const char *name, kiv_method mnew, kiv_method mfree, kiv_atom_long size, ...)
{
    if (!name || size < KIV_OBJECT_HEADER_SIZE)
        return nullptr;
    va_list ap;
    va_start(ap, size);
    Codes k = read_codes(ap);
    va_end(ap);
    // Unused places are 0 and end the kernel's list early. When all six are filled, the last
    // literal 0 ends it.
    return class_new(name, mnew, mfree, size, nullptr, k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5], 0);
}

TRQ_EXPORT trq_err trq_class_addmethod(kiv_class *c, kiv_method m, const char *name, ...)
{
    if (!c || !m || !name)
        return TRQ_ERR_INVALID_PTR;
    va_list ap;
    va_start(ap, name);
    Codes k = read_codes(ap);
    va_end(ap);
    return trq::from_kernel(class_addmethod(c, m, name, k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5], 0));
}

TRQ_EXPORT trq_err trq_class_addtypedwrapper(kiv_class *c, kiv_method m, const char *name, ...)
{
    if (!c || !m || !name)
        return TRQ_ERR_INVALID_PTR;
    va_list ap;
    va_start(ap, name);
    Codes k = read_codes(ap);
    va_end(ap);
    return trq::from_kernel(
        class_addtypedwrapper(c, m, name, k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5], 0));
}

TRQ_EXPORT trq_err trq_class_addattr(kiv_class *c, void *attr)
{
    if (!c || !attr)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(attr))
        return TRQ_ERR_INVALID_OBJECT;
    return trq::from_kernel(class_addattr(c, attr));
}

TRQ_EXPORT trq_err trq_class_addinterface(kiv_class *c, kiv_class *interface_class, kiv_atom_long offset,
                                          kiv_atom_long flags)
{
    // The whole pointer must lie behind the object header and inside the instance. With 8-byte
    // pointers and a class size of 128, offset 120 passes and 121 is refused.
    if (!c || offset < KIV_OBJECT_HEADER_SIZE || offset + kiv_atom_long(sizeof(void *)) > c->c_size)
        return TRQ_ERR_INVALID_PTR;
    if (flags != 0)
        return TRQ_ERR_GENERIC;
    bool first;
    {
        InterfaceTable &t = interfaces();
        std::unique_lock<std::shared_mutex> guard(t.lock);
        std::vector<Interface> &list = t.of[c];
        first = list.empty();
        list.push_back(Interface{interface_class, offset});
    }
    // The method is added once per class, however many interfaces follow, and after the lock has
    // been released.
    if (first)
        return trq::from_kernel(class_addmethod(c, meth(interface_decorator), "decorator", KIV_A_CANT, 0));
    return 0;
}

TRQ_EXPORT trq_err trq_class_register(kiv_class *c)
{
    if (!c)
        return TRQ_ERR_INVALID_PTR;
    return trq::from_kernel(class_register(syms().torrel, c));
}

TRQ_EXPORT kiv_class *trq_class_findbyname(kiv_symbol *name)
{
    return name ? class_getifloaded(syms().torrel, name) : nullptr;
}

TRQ_EXPORT void *trq_class_attr_get(kiv_class *c, kiv_symbol *name)
{
    return c && name ? class_attr_get(c, name) : nullptr;
}

// The library's start call: its descriptor, matrix and node classes in "torrel".
TRQ_EXPORT trq_err trq_init(void)
{
    static std::mutex lock;
    static bool done = false;
    // Held through the whole start, so a second thread waits for the outcome. The class init
    // functions must not call trq_init, since this mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> guard(lock);
    if (done)
        return 0;
    trq_err r = descriptor_class("trq_attr_offset", meth(attr_offset_ctor));
    if (r == 0)
        r = descriptor_class("trq_attr_offset_array", meth(attr_offset_array_ctor));
    if (r == 0)
        r = trq::matrix_class_init();
    if (r == 0)
        r = trq::matrix_wrapper_class_init();
    if (r == 0)
        r = trq::anim_node_class_init();
    if (r == 0)
        r = trq::linklist_class_init();
    if (r != 0) {
        error("trqlib: could not register its classes");
        return r;
    }
    // Set only after every step succeeded, so a failed start can be tried again.
    done = true;
    return 0;
}

} // extern "C"

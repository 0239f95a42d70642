// Method objects: one kernel object per method entry, kept in a class's
// "methods" table. The class is made on first use, because every
// class_addmethod (the class's own included) makes one, long before start-up
// registers the class.
#include "kernel/objects/class_private.h"

#include <kiv/kiv_post.h>

#include "kernel/symbols/kernel_syms.h"

#include <cstdarg>
#include <mutex>

namespace {

// The entry is held by value, so a method object keeps its own copy and the caller's kiv_messlist
// may be a local, as it is in method_object_new.
struct method_object_rec {
    kiv_object ob;
    kiv_messlist m;
};

kiv_class *g_method_object_class = nullptr;
std::recursive_mutex g_make_lock;

void *mo_clone(void *mo);
void *mo_getname(void *mo);
void *mo_setname(void *mo, kiv_symbol *s);
void *mo_getmesslist(void *mo);
void *mo_setmesslist(void *mo, kiv_messlist *m);

// The validity test comes first because kobj_class is asked only of an object that passed it. The
// class must match exactly.
bool is_method_object(void *mo)
{
    return !object_isnogood(mo) && kobj_class(mo) == g_method_object_class;
}

} // namespace

kiv_class *method_object_class()
{
    if (g_method_object_class)
        return g_method_object_class;
    std::lock_guard<std::recursive_mutex> guard(g_make_lock);
    // Asked again under the lock: a thread that waited here finds the class its predecessor made
    // and must not make a second one.
    if (g_method_object_class)
        return g_method_object_class;
    kiv_class *c = class_new("method_object", kmeth(method_object_new), kmeth(method_object_free),
                             sizeof(method_object_rec), nullptr, KIV_A_CANT, 0);
    // The pointer stays null after a failure, so the next call tries again.
    if (!c)
        return nullptr;
    // Set before adding methods: each of them makes a method object of this class.
    g_method_object_class = c;
    class_addmethod(c, kmeth(mo_clone), "object_clone", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(mo_getname), "getname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(mo_setname), "setname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(mo_getmesslist), "getmesslist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(mo_setmesslist), "setmesslist", KIV_A_CANT, 0);
    return c;
}

// Does no check of its own: mo must already have passed is_method_object. The result points into
// the object and lives no longer than it does.
kiv_messlist *method_object_entry(void *mo)
{
    return &static_cast<method_object_rec *>(mo)->m;
}

// A null m still yields an object, with no entry copied into it. Null comes back only when the
// class or the object can't be made.
extern "C" KIV_EXPORT void *method_object_new_messlist(kiv_messlist *m)
{
    kiv_class *c = method_object_class();
    if (!c)
        return nullptr;
    auto *mo = static_cast<method_object_rec *>(object_alloc_quiet(c));
    if (mo && m)
        mo->m = *m;
    return mo;
}

extern "C" KIV_EXPORT void *method_object_new(kiv_method fn, const char *name, ...)
{
    // Zeroed first, so the type codes not given below stay 0.
    kiv_messlist entry{};
    entry.m_sym = gensym(name);
    entry.m_fun = fn;
    va_list ap;
    va_start(ap, name);
    // Reads up to seven codes and stops at the first 0. For KIV_A_CANT, 0 it sets m_type[0] and
    // leaves at i == 1. A caller giving fewer than seven must end the list with 0.
    for (int i = 0; i < 7; i++) {
        int code = va_arg(ap, int);
        if (!code)
            break;
        entry.m_type[i] = static_cast<char>(code);
    }
    va_end(ap);
    return method_object_new_messlist(&entry);
}

// Hands out the object's own entry, so writes through the pointer change the method object.
extern "C" KIV_EXPORT kiv_messlist *method_object_getmesslist(void *mo)
{
    return is_method_object(mo) ? method_object_entry(mo) : nullptr;
}

extern "C" KIV_EXPORT void method_object_setmesslist(void *mo, kiv_messlist *m)
{
    if (is_method_object(mo) && m)
        *method_object_entry(mo) = *m;
}

extern "C" KIV_EXPORT void method_object_setname(void *mo, kiv_symbol *s)
{
    if (is_method_object(mo))
        method_object_entry(mo)->m_sym = s;
}

extern "C" KIV_EXPORT kiv_symbol *method_object_getname(void *mo)
{
    return is_method_object(mo) ? method_object_entry(mo)->m_sym : nullptr;
}

extern "C" KIV_EXPORT void method_object_setmethod(void *mo, kiv_method m)
{
    if (is_method_object(mo))
        method_object_entry(mo)->m_fun = m;
}

extern "C" KIV_EXPORT kiv_method method_object_getmethod(void *mo)
{
    return is_method_object(mo) ? method_object_entry(mo)->m_fun : nullptr;
}

extern "C" KIV_EXPORT void method_object_free(void *)
{
}

namespace {

// The clone's entry is a copy: a later setname on one doesn't show in the other.
void *mo_clone(void *mo)
{
    return method_object_new_messlist(method_object_getmesslist(mo));
}

void *mo_getname(void *mo)
{
    return method_object_getname(mo);
}

void *mo_setname(void *mo, kiv_symbol *s)
{
    method_object_setname(mo, s);
    return nullptr;
}

void *mo_getmesslist(void *mo)
{
    return method_object_getmesslist(mo);
}

void *mo_setmesslist(void *mo, kiv_messlist *m)
{
    method_object_setmesslist(mo, m);
    return nullptr;
}

} // namespace

// Registers "method_object" in "nobox" (kernel start-up).
kiv_err method_object_classinit()
{
    // Usually made long before this by some class_addmethod; then only the registration is left to
    // do.
    kiv_class *c = method_object_class();
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    return class_register(ksyms().nobox, c);
}

// The library's objects: making and freeing them, plain and typed calls,
// registration by name in "torrel", attachment, notification and posting.
#include "trq_internal.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

using trq::syms;

const char *sname(kiv_symbol *s)
{
    return s && s->name ? s->name : "(null)";
}

// The argc words of a call's list into p (the rest null); false when argc
// is outside 0..TRQ_MAXARGS, and nothing is read then.
bool read_words(void *(&p)[TRQ_MAXARGS], long argc, va_list ap)
{
    if (argc < 0 || argc > TRQ_MAXARGS)
        return false;
    for (long i = 0; i < argc; i++)
        p[i] = va_arg(ap, void *);
    return true;
}

std::string vformat(const char *fmt, va_list ap)
{
    if (!fmt)
        return {};
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    if (n <= 0)
        return {};
    std::string text(size_t(n), '\0');
    std::vsnprintf(text.data(), size_t(n) + 1, fmt, ap);
    return text;
}

// Registrations by name are made one at a time, so a name is looked up and
// taken in one step (recursive: a client told of a registration may register).
std::recursive_mutex g_register_lock;

} // namespace

extern "C" {

TRQ_EXPORT void *trq_object_alloc(kiv_class *c)
{
    return c ? object_alloc(c) : nullptr;
}

TRQ_EXPORT void *trq_object_new_imp(kiv_symbol *classname, long argc, ...)
{
    void *p[TRQ_MAXARGS] = {};
    va_list ap;
    va_start(ap, argc);
    bool ok = read_words(p, argc, ap);
    va_end(ap);
    if (!ok) {
        error("trq_object_new_imp: %s: %ld arguments, at most %d", sname(classname), argc, TRQ_MAXARGS);
        return nullptr;
    }
    if (!classname || !class_getifloaded(syms().torrel, classname))
        return nullptr;
    return object_new_imp(syms().torrel, classname, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

TRQ_EXPORT trq_err trq_object_free(void *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(x))
        return TRQ_ERR_INVALID_OBJECT;
    return trq::from_kernel(object_free(x));
}

TRQ_EXPORT void *trq_object_method_imp(void *x, kiv_symbol *s, long argc, ...)
{
    void *p[TRQ_MAXARGS] = {};
    va_list ap;
    va_start(ap, argc);
    bool ok = read_words(p, argc, ap);
    va_end(ap);
    if (!ok) {
        error("trq_object_method_imp: %s: %ld arguments, at most %d", sname(s), argc, TRQ_MAXARGS);
        return reinterpret_cast<void *>(TRQ_ERR_GENERIC);
    }
    if (!x || !s)
        return nullptr;
    // (the kernel's plain call goes on to the class's "decorator" itself)
    return object_method_imp(x, s, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

TRQ_EXPORT trq_err trq_object_method_typed(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (!x || !s)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(x))
        return TRQ_ERR_INVALID_OBJECT;
    // Typed calls do not follow "decorator": the target is found first.
    void *target = object_method_direct_getobject(x, s);
    if (!target || object_isnogood(target)) {
        object_error(x, "doesn't understand \"%s\"", sname(s));
        return TRQ_ERR_GENERIC;
    }
    kiv_err r = object_method_typed(target, s, ac, av, rv);
    return r < 0 ? trq::from_kernel(r) : trq_err(r);
}

TRQ_EXPORT kiv_method trq_object_getmethod(void *x, kiv_symbol *s)
{
    if (!x || !s || object_isnogood(x))
        return nullptr;
    return zgetfn(x, s);
}

TRQ_EXPORT kiv_symbol *trq_object_classname(void *x)
{
    return object_classname(x);
}

// ---- registration ----

TRQ_EXPORT trq_err trq_object_register(void *x, kiv_symbol *name)
{
    if (!x || !name || name == syms().empty)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(x))
        return TRQ_ERR_INVALID_OBJECT;
    std::lock_guard<std::recursive_mutex> guard(g_register_lock);
    // The kernel frees a newcomer whose name is taken: it is never asked then.
    void *held = object_findregistered(syms().torrel, name);
    if (held == x)
        return 0;
    if (held)
        return TRQ_ERR_DUPLICATE;
    object_register(syms().torrel, name, x);
    return object_findregistered(syms().torrel, name) == x ? 0 : TRQ_ERR_GENERIC;
}

TRQ_EXPORT trq_err trq_object_unregister(void *x)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(x))
        return TRQ_ERR_INVALID_OBJECT;
    return trq::from_kernel(object_unregister(x));
}

TRQ_EXPORT void *trq_object_findregistered(kiv_symbol *name)
{
    if (!name || name == syms().empty)
        return nullptr;
    return object_findregistered(syms().torrel, name);
}

TRQ_EXPORT kiv_symbol *trq_object_findregisteredbyptr(void *x)
{
    // Asked of the live-object registry first: a freed object is never read.
    if (!x || object_isnogood(x))
        return nullptr;
    kiv_symbol *ns = nullptr, *name = nullptr;
    if (object_findregisteredbyptr(&ns, &name, x) != 0 || ns != syms().torrel)
        return nullptr;
    return name;
}

TRQ_EXPORT void *trq_object_attach(kiv_symbol *name, void *client)
{
    if (!name || !client || object_isnogood(client))
        return nullptr;
    return object_attach(syms().torrel, name, client);
}

TRQ_EXPORT trq_err trq_object_detach(kiv_symbol *name, void *client)
{
    if (!name || !client)
        return TRQ_ERR_INVALID_PTR;
    return trq::from_kernel(object_detach(syms().torrel, name, client));
}

TRQ_EXPORT trq_err trq_object_notify(void *x, kiv_symbol *message, void *data)
{
    if (!x || !message)
        return TRQ_ERR_INVALID_PTR;
    if (object_isnogood(x))
        return TRQ_ERR_INVALID_OBJECT;
    return trq::from_kernel(object_notify(x, message, data));
}

TRQ_EXPORT kiv_symbol *trq_symbol_unique(void)
{
    return symbol_unique();
}

// ---- posting ----

TRQ_EXPORT void trq_object_post(void *x, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    object_post(x && !object_isnogood(x) ? x : nullptr, "%s", text.c_str());
}

TRQ_EXPORT void trq_object_error(void *x, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    object_error(x && !object_isnogood(x) ? x : nullptr, "%s", text.c_str());
}

} // extern "C"

// Value messages of a parameter class ("bang", "int", "float" and any other
// selector) wrapped so that, in parameter mode, a pre method may change the
// value first and a post method, or the setting of "valueof", follows the
// class's own method.
#include <kiv/kiv_parameter.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "params/param_record.h"

#include <cstdarg>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Puts a class's value methods behind wrappers and runs them when messages arrive.
// class_parameter_addmethod keeps the real method and its optional pre and post functions by class
// and selector, and makes the matching wrapper the entry point. In parameter mode the wrapper
// looks these up again, calls pre, real and post in that order, and sets valueof itself if there
// is no post. Outside that mode, and for a bang in either mode, just the real method runs.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The functions around one selector's method.
struct Functions {
    // Stored without their types. Each wrapper casts them to the signature it uses, so a function
    // must match the selector it is registered for: pre for "int" takes and returns a kiv_int32.
    kiv_method real = nullptr, pre = nullptr, post = nullptr;
};

kiv_symbol *methods_table()
{
    return KIV_PSYM("methods");
}

// The functions by class and selector; the class's "methods" table holds
// the method objects.
struct Kept {
    std::mutex lock;
    std::map<std::pair<kiv_class *, kiv_symbol *>, Functions> table;
};

Kept &kept()
{
    static Kept k;
    return k;
}

void *sticky_lookup(kiv_class *c, kiv_symbol *table, kiv_symbol *key)
{
    auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, table));
    void *v = nullptr;
    return t && hashtab_lookup(t, key, &v) == 0 ? v : nullptr;
}

// The functions for selector s of x's class (else those of "anything");
// pre and post only in parameter mode.
Functions functions_of(void *x, kiv_symbol *s, bool on)
{
    Functions f;
    kiv_class *c = object_class(x);
    // A selector with no method object of its own is handled as "anything", which lets one
    // catch-all method serve unknown messages.
    kiv_symbol *key = sticky_lookup(c, methods_table(), s) ? s : KIV_PSYM("anything");
    if (!sticky_lookup(c, methods_table(), key))
        return f;
    Kept &k = kept();
    // The functions are copied out and the lock is dropped on return, before a wrapper calls them.
    // A method may then send its object another message, which would otherwise wait on this same
    // mutex.
    std::lock_guard<std::mutex> g(k.lock);
    auto it = k.table.find({c, key});
    if (it == k.table.end())
        return f;
    f.real = it->second.real;
    if (on) {
        f.pre = it->second.pre;
        f.post = it->second.post;
    }
    return f;
}

bool parameter_mode(void *x)
{
    // The attribute's presence is tested first, so an object without it counts as not in parameter
    // mode.
    return object_attr_get(x, KIV_PSYM("parameter_enable")) && object_attr_getlong(x, KIV_PSYM("parameter_enable")) != 0;
}

void *wrap_bang(void *x)
{
    Functions f = functions_of(x, KIV_PSYM("bang"), parameter_mode(x));
    if (f.real)
        reinterpret_cast<void *(*)(void *)>(f.real)(x);
    return nullptr;
}

void *wrap_int(void *x, kiv_atom_long n)
{
    // The mode is read once, so the message is finished in the mode it began in, even if the
    // method changes parameter_enable.
    const bool on = parameter_mode(x);
    Functions f = functions_of(x, KIV_PSYM("int"), on);
    auto v = kiv_int32(n);
    // What pre returns replaces the value from here on: if it turns 200 into 127, the real method,
    // post and valueof all get 127.
    if (on && f.pre)
        v = reinterpret_cast<kiv_int32 (*)(void *, kiv_int32)>(f.pre)(x, v);
    if (f.real)
        reinterpret_cast<void *(*)(void *, kiv_int32)>(f.real)(x, v);
    if (!on)
        return nullptr;
    if (f.post)
        reinterpret_cast<void *(*)(void *, kiv_int32)>(f.post)(x, v);
    else
        object_attr_setlong(x, KIV_PSYM("valueof"), v);
    return nullptr;
}

void *wrap_float(void *x, double v)
{
    const bool on = parameter_mode(x);
    Functions f = functions_of(x, KIV_PSYM("float"), on);
    if (on && f.pre)
        v = reinterpret_cast<double (*)(void *, double)>(f.pre)(x, v);
    if (f.real)
        reinterpret_cast<void *(*)(void *, double)>(f.real)(x, v);
    if (!on)
        return nullptr;
    if (f.post)
        reinterpret_cast<void *(*)(void *, double)>(f.post)(x, v);
    else
        object_attr_setfloat(x, KIV_PSYM("valueof"), v);
    return nullptr;
}

void *wrap_any(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    using Any = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    const bool on = parameter_mode(x);
    Functions f = functions_of(x, s, on);
    if (on && f.pre)
        reinterpret_cast<Any>(f.pre)(x, s, ac, av);
    if (f.real)
        reinterpret_cast<Any>(f.real)(x, s, ac, av);
    if (!on)
        return nullptr;
    if (f.post) {
        reinterpret_cast<Any>(f.post)(x, s, ac, av);
    } else if (s == KIV_PSYM("list")) {
        object_attr_setvalueof(x, KIV_PSYM("valueof"), ac, av);
    } else {
        // Any other selector is kept as the first atom of the value: "set 1 2" becomes three
        // atoms, and a selector without arguments becomes one.
        std::vector<kiv_atom> m(size_t(ac > 0 ? ac : 0) + 1);
        atom_setsym(&m[0], s);
        for (kiv_atom_long i = 0; i < ac; i++)
            m[size_t(i) + 1] = av[i];
        object_attr_setvalueof(x, KIV_PSYM("valueof"), kiv_atom_long(m.size()), m.data());
    }
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err class_parameter_addmethod(kiv_class *c, kiv_method m, const char *name,
                                                        kiv_atom_long flags, ...)
{
    if (!c)
        return -2;
    if (!name)
        return -1;
    kiv_symbol *s = S(name);
    va_list ap;
    va_start(ap, flags);
    kiv_method entry = m;
    Functions f;
    if (!(flags & KIV_PARAM_METHOD_UNWRAPPED)) {
        f.real = m;
        // The variable arguments must follow the flags: either the caller's own wrapper, or pre
        // and then post for the flags that are set, and after these the type codes. With an own
        // wrapper the pre and post flags are not looked at, so no functions may be passed for
        // them.
        if (flags & KIV_PARAM_METHOD_OWN_WRAPPER) {
            entry = va_arg(ap, kiv_method);
        } else {
            if (s == KIV_PSYM("bang"))
                entry = kmeth(wrap_bang);
            else if (s == KIV_PSYM("int"))
                entry = kmeth(wrap_int);
            else if (s == KIV_PSYM("float"))
                entry = kmeth(wrap_float);
            else
                entry = kmeth(wrap_any);
            if (flags & KIV_PARAM_METHOD_PRE)
                f.pre = va_arg(ap, kiv_method);
            if (flags & KIV_PARAM_METHOD_POST)
                f.post = va_arg(ap, kiv_method);
        }
    }
    int codes[8] = {};
    // Reads at most seven type codes and stops at the first 0. With fewer than seven, the closing
    // 0 must be passed, or the loop would read past the arguments.
    for (int i = 0; i < 7; i++) {
        codes[i] = va_arg(ap, int);
        if (!codes[i])
            break;
    }
    va_end(ap);
    if (!(c->c_flags & KIV_CLASS_TABLE_ONLY))
        class_addmethod(c, entry, name, codes[0], codes[1], codes[2], codes[3], codes[4], codes[5], codes[6], 0);
    void *mo = method_object_new(entry, name, codes[0], codes[1], codes[2], codes[3], codes[4], codes[5], codes[6], 0);
    if (mo)
        class_sticky(c, methods_table(), s, mo);
    Kept &k = kept();
    std::lock_guard<std::mutex> g(k.lock);
    // Registering a selector again for the same class replaces its functions, so the latest
    // registration counts. An unwrapped method stores an empty set, since its entry point is the
    // method itself.
    k.table[{c, s}] = f;
    return 0;
}

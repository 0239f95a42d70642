// Proxy inlets.
//
// A proxy passes each message on to its owner inside a frame that notes the
// proxy and its inlet number in two thread-local slots (and in the owner's
// inletloc field), and restores all three afterwards, so nested proxy calls
// each see their own number. Whether the thread's current proxy belongs to an
// owner is answered from the owner's inlet chain by pointer comparison: the
// current proxy itself is never read, so one freed during the call is safe.
#include <kiv/kiv_proxy.h>

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/proxy_internal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Gives an object extra inlets by placing a small helper object between an inlet record and the
// owner. Creation looks up the owner's int, bang, float and list handlers once and keeps the
// pointers; the inlet record is then aimed at the proxy instead of the owner. An arriving message
// enters a proxy method, which opens a Passing frame and calls the kept handler or sends the
// message on by name. While that frame stands, the owner can ask proxy_getinlet which inlet was
// used, and outlets can hide and give back that number with the reset and set pair.
static_assert(offsetof(kiv_proxy, inletloc) == 4 * sizeof(void *), "inletloc is word 4");
static_assert(offsetof(kiv_proxy, owner) == 5 * sizeof(void *), "owner is word 5");
static_assert(offsetof(kiv_proxy, inletnum) == 6 * sizeof(void *), "inletnum is word 6");
static_assert(offsetof(kiv_proxy, intfn) == 7 * sizeof(void *), "methods are words 7 to 10");
static_assert(offsetof(kiv_proxy, anythingmap) == 11 * sizeof(void *), "anythingmap is word 11");
static_assert(offsetof(kiv_proxy, inlet) == 12 * sizeof(void *), "the inlet record is word 12");

namespace {

thread_local void *t_proxy = nullptr;
thread_local kiv_uint32 t_inlet = 0;

using fn0 = void *(*)(void *);
using fnl = void *(*)(void *, kiv_atom_long);
using fnf = void *(*)(void *, double);
using fngimme = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);

struct ProxySyms {
    kiv_symbol *int_, *bang, *float_, *list, *anything;
};

const ProxySyms &psy()
{
    static const ProxySyms s{gensym("int"), gensym("bang"), gensym("float"), gensym("list"), gensym("anything")};
    return s;
}

kiv_class *proxy_class();

// The frame of one message passing through a proxy.
class Passing {
public:
    // The previous state is copied in the initializer list, before the body overwrites it. With
    // proxy 2 active and a message then passing through proxy 1, the inner frame holds old_inlet_
    // = 2 and sets 1, and its end brings 2 back.
    explicit Passing(kiv_proxy *x)
        : loc_(x->inletloc), old_proxy_(t_proxy), old_inlet_(t_inlet)
    {
        if (loc_) {
            old_loc_ = *loc_;
            *loc_ = kiv_int32(x->inletnum);
        }
        t_proxy = x;
        t_inlet = x->inletnum;
    }
    // Works from the frame's own copies, loc_ included, and does not read the proxy, since the
    // owner's method may have freed it by now.
    ~Passing()
    {
        t_proxy = old_proxy_;
        t_inlet = old_inlet_;
        if (loc_)
            *loc_ = old_loc_;
    }
    Passing(const Passing &) = delete;
    Passing &operator=(const Passing &) = delete;

private:
    kiv_int32 *loc_;
    kiv_int32 old_loc_ = 0;
    void *old_proxy_;
    kiv_uint32 old_inlet_;
};

void not_understood(kiv_proxy *x, kiv_symbol *s)
{
    kiv_symbol *cn = object_classname(x->owner);
    error("%s doesn't understand \"%s\"", cn && cn->name ? cn->name : "", s->name);
}

// The three fixed-type methods share this shape: open the frame, then call the handler kept at
// creation with the owner as first argument. An owner without that handler gets an error posted,
// with no second try through "anything".
void *proxy_bang(kiv_proxy *x)
{
    Passing p(x);
    if (x->bangfn)
        fn_as<fn0>(x->bangfn)(x->owner);
    else
        not_understood(x, psy().bang);
    return nullptr;
}

void *proxy_int(kiv_proxy *x, kiv_atom_long n)
{
    Passing p(x);
    if (x->intfn)
        fn_as<fnl>(x->intfn)(x->owner, n);
    else
        not_understood(x, psy().int_);
    return nullptr;
}

void *proxy_float(kiv_proxy *x, double f)
{
    Passing p(x);
    if (x->floatfn)
        fn_as<fnf>(x->floatfn)(x->owner, f);
    else
        not_understood(x, psy().float_);
    return nullptr;
}

void *proxy_list(kiv_proxy *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    Passing p(x);
    if (x->listfn)
        fn_as<fngimme>(x->listfn)(x->owner, s, ac, av);
    else
        typedmess(x->owner, s, ac, av);
    return nullptr;
}

void *proxy_anything(kiv_proxy *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    Passing p(x);
    // With a map symbol set, that one method of the owner receives every otherwise unhandled
    // selector, with the original selector as its first argument. The count is widened to pointer
    // size because the call takes its arguments as pointers.
    if (x->anythingmap)
        object_method_imp(x->owner, x->anythingmap, s, reinterpret_cast<void *>(intptr_t(ac)), av, nullptr,
                          nullptr, nullptr, nullptr, nullptr);
    else
        typedmess(x->owner, s, ac, av);
    return nullptr;
}

void *proxy_anythingmap(kiv_proxy *x, kiv_symbol *s)
{
    x->anythingmap = s;
    return nullptr;
}

// Nonzero refuses a typed connection into the proxy's inlet.
void *proxy_checkin(kiv_proxy *x, kiv_symbol *s)
{
    const ProxySyms &k = psy();
    // An owner that handles the type itself, or has an "anything" method, accepts at once.
    // Otherwise just list, float and int get a second chance, through a numeric handler: "list"
    // into an owner that has only "int" returns 0 and is accepted, while "bang" into that owner
    // returns 1.
    if (zgetfn(x->owner, s) || zgetfn(x->owner, k.anything))
        return nullptr;
    if (s != k.list && s != k.float_ && s != k.int_)
        return reinterpret_cast<void *>(intptr_t(1));
    bool numbers = zgetfn(x->owner, k.int_) || zgetfn(x->owner, k.float_);
    return reinterpret_cast<void *>(intptr_t(numbers ? 0 : 1));
}

// Nothing is released here; proxy_delete takes down the inlet record before it frees the object.
void proxy_free(kiv_proxy *)
{
}

kiv_class *proxy_class()
{
    // The static initializer runs once, even when threads arrive together. A null from class_new
    // is kept as well, so a failed creation is not tried again.
    static kiv_class *cls = [] {
        kiv_class *c = class_new("proxy", nullptr, kmeth(proxy_free), sizeof(kiv_proxy), nullptr, 0);
        if (!c)
            return c;
        class_addmethod(c, kmeth(proxy_bang), "bang", 0);
        class_addmethod(c, kmeth(proxy_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(proxy_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(c, kmeth(proxy_list), "list", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(proxy_anything), "anything", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(proxy_anythingmap), "anythingmap", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(proxy_checkin), "checkin", KIV_A_CANT, 0);
        class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}

// True when one of owner's inlet records delivers to the thread's current proxy.
bool current_proxy_serves(void *owner)
{
    void *cur = t_proxy;
    // Liveness is checked before kobj_class looks into the owner, and tiny classes are ruled out
    // before the cast that reads o_inlet. Keep this order.
    if (!cur || !owner || !objlive_valid(owner))
        return false;
    kiv_class *c = kobj_class(owner);
    if (!c || c->c_tiny)
        return false;
    for (kiv_inlet *r = static_cast<kiv_object *>(owner)->o_inlet; r; r = r->i_next)
        if (r->i_dest == cur)
            return true;
    return false;
}

} // namespace

extern "C" KIV_EXPORT kiv_proxy *proxy_cast(void *x)
{
    return x && objlive_valid(x) && kobj_class(x) == proxy_class() ? static_cast<kiv_proxy *>(x) : nullptr;
}

// Builds the proxy without an inlet record; the public constructors add one in their own way. The
// handler pointers are a snapshot, so a later change to the owner's methods does not reach them.
extern "C" KIV_EXPORT void *proxy_new_internal(void *owner, kiv_int32 num, kiv_int32 *inletloc)
{
    if (!owner || !objlive_valid(owner))
        return nullptr;
    kiv_class *oc = kobj_class(owner);
    if (!oc)
        return nullptr;
    auto *x = static_cast<kiv_proxy *>(object_alloc(proxy_class()));
    if (!x)
        return nullptr;
    const ProxySyms &k = psy();
    x->inletloc = inletloc;
    x->owner = owner;
    x->inletnum = kiv_uint32(num);
    x->intfn = zgetfn(owner, k.int_);
    x->bangfn = zgetfn(owner, k.bang);
    x->floatfn = zgetfn(owner, k.float_);
    x->listfn = zgetfn(owner, k.list);
    x->anythingmap = nullptr;
    x->inlet = nullptr;
    if (inletloc)
        *inletloc = 0;
    // Outlets of the owner read the flags on any thread, and test them again
    // once the method generation has moved on.
    if (!(std::atomic_ref<kiv_uint32>(oc->c_flags).fetch_or(KIV_PROXY_CLASSFLAG, std::memory_order_relaxed) &
          KIV_PROXY_CLASSFLAG))
        methods_changed();
    return x;
}

extern "C" KIV_EXPORT void *proxy_new(void *owner, kiv_int32 num, kiv_int32 *inletloc)
{
    auto *x = static_cast<kiv_proxy *>(proxy_new_internal(owner, num, inletloc));
    if (x)
        x->inlet = inlet4(owner, x, nullptr, nullptr);
    return x;
}

extern "C" KIV_EXPORT void *proxy_append(void *owner, kiv_int32 num, kiv_int32 *inletloc)
{
    auto *x = static_cast<kiv_proxy *>(proxy_new_internal(owner, num, inletloc));
    if (x)
        x->inlet = inlet_append(owner, x, nullptr, nullptr);
    return x;
}

extern "C" KIV_EXPORT void *proxy_insert(void *owner, kiv_int32 num, kiv_int32 *inletloc, void *after)
{
    // Without a live proxy that has an inlet record to insert after, this falls back to proxy_new.
    kiv_proxy *prev = proxy_cast(after);
    if (!prev || !prev->inlet)
        return proxy_new(owner, num, inletloc);
    auto *x = static_cast<kiv_proxy *>(proxy_new_internal(owner, num, inletloc));
    if (x)
        x->inlet = inlet_insert_after(owner, x, nullptr, nullptr, prev->inlet);
    return x;
}

extern "C" KIV_EXPORT void *proxy_new_forinlet(void *owner, kiv_int32 num, kiv_int32 *inletloc, void *inlet)
{
    void *x = proxy_new_internal(owner, num, inletloc);
    if (x)
        proxy_setinletptr(x, inlet);
    return x;
}

extern "C" KIV_EXPORT void proxy_setinletptr(void *proxy, void *inlet)
{
    kiv_proxy *x = proxy_cast(proxy);
    if (!x)
        return;
    // The old record goes back to the owner before the new one is aimed at the proxy. Passing the
    // record already held therefore ends with it aimed at the proxy again, and passing null leaves
    // the proxy detached.
    if (x->inlet)
        inlet_to(x->inlet, x->owner);
    if (inlet)
        inlet_to(inlet, x);
    x->inlet = inlet;
}

extern "C" KIV_EXPORT void *proxy_getinletptr(void *proxy)
{
    kiv_proxy *x = proxy_cast(proxy);
    return x ? x->inlet : nullptr;
}

extern "C" KIV_EXPORT void proxy_delete(void *proxy)
{
    kiv_proxy *x = proxy_cast(proxy);
    if (!x)
        return;
    if (void *r = x->inlet) {
        // The field is cleared first, so nothing run by inlet_delete can find the dying record
        // through this proxy.
        x->inlet = nullptr;
        inlet_delete(r);
    }
    freeobject(x);
}

extern "C" KIV_EXPORT kiv_int32 proxy_getinlet(void *owner)
{
    // Zero means that no proxy of this owner is delivering, so a proxy numbered 0 cannot be told
    // from a direct message.
    return current_proxy_serves(owner) ? kiv_int32(t_inlet) : 0;
}

extern "C" KIV_EXPORT kiv_int32 proxy_getinlet_reset(void *owner)
{
    kiv_int32 n = proxy_getinlet(owner);
    if (n)
        t_inlet = 0;
    return n;
}

extern "C" KIV_EXPORT void proxy_settlsinlet(void *owner, kiv_int32 num)
{
    // Zero is what the reset call returns when it changed nothing, so there is nothing to give
    // back. Ownership is tested again because the inlet chain may have changed during the send.
    if (num && current_proxy_serves(owner))
        t_inlet = kiv_uint32(num);
}

// Registers "proxy" among the "nobox" classes.
extern "C" KIV_EXPORT void proxy_initclass(void)
{
    proxy_class();
}

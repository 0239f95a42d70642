// Message dispatch: finding the method of a selector, converting typed
// arguments by the entry's codes, and the direct-call and lookup families.
//
// Every entry point that reads an object header first asks the live-object
// registry; a pointer that is not a live object is refused with that path's
// text and nothing of it is read. Dispatch takes no lock beyond that answer:
// class method lists and tables are read-only after registration.
#include "kernel/objects/class_private.h"
#include "kernel/flow/dispatch.h"

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/method_gen.h"
#include "kernel/objects/objlive.h"
#include "kernel/flow/outlet_convert.h"
#include "kernel/objects/pending.h"
#include "kernel/services/trqlib.h"
#include "kernel/objects/typedcall.h"
#include "kernel/objects/varwords.h"
#include "system/thread_block.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using call8 = void *(*)(void *, void *, void *, void *, void *, void *, void *, void *, void *);
using gimme_fn = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
using gimmeback_fn = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *);

// Decorator chains deeper than this are taken as a loop.
constexpr int kMaxDecoratorDepth = 64;

// Stands in "" for a null symbol or a null name, so the result can go straight to a %s or a gensym
// call.
inline const char *sname(const kiv_symbol *s)
{
    return (s && s->name) ? s->name : "";
}

// Tests the prefix only: "obj:" by itself passes here. split_objref does the full check of the
// form.
inline bool is_objref(const kiv_symbol *s)
{
    return s && s->name && std::strncmp(s->name, "obj:", 4) == 0;
}

// Splits "obj:" name space ":" name.
bool split_objref(const kiv_symbol *s, kiv_symbol **ns, kiv_symbol **name)
{
    if (!is_objref(s))
        return false;
    // For "obj:foo:bar" rest is "foo:bar", giving name space "foo" and name "bar". "obj::bar" and
    // "obj:foo:" are refused for an empty part. Only the first colon splits, so "obj:a:b:c" names
    // "b:c" in "a".
    const char *rest = s->name + 4;
    const char *colon = std::strchr(rest, ':');
    if (!colon || colon == rest || !colon[1])
        return false;
    // The name space ends at a colon, not at a terminator, so it needs a copy before gensym; the
    // name runs to the end of the string and needs none.
    std::string nstext(rest, size_t(colon - rest));
    *ns = gensym(nstext.c_str());
    *name = gensym(colon + 1);
    return true;
}

// The receiver may not be bound yet; the null test keeps a null x from matching a null receiver.
inline bool is_newobj_receiver(void *x)
{
    void *r = kernel_newobj_receiver();
    return r && r == x;
}

// Hands over all eight words whatever the method declares. A method with fewer parameters leaves
// the rest unread, so the caller need not know the count.
inline void *call_with8(kiv_method fn, void *x, void *const *p)
{
    return fn_as<call8>(fn)(x, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
}

// A symbol starting with '#' counts as 0 where a number is wanted; convert_args relies on this for
// both long and float codes.
inline bool is_hash_symbol(const kiv_atom &a)
{
    return a.type == KIV_A_SYM && a.w.s && a.w.s->name && a.w.s->name[0] == '#';
}

// gimme, and the deferred forms that typed calls take as gimme.
inline bool is_untyped_code(char code)
{
    switch (static_cast<unsigned char>(code)) {
    case KIV_A_GIMME:
    case KIV_A_DEFER:
    case KIV_A_USURP:
    case KIV_A_DEFER_LOW:
    case KIV_A_USURP_LOW:
        return true;
    default:
        return false;
    }
}

// With per-object methods: the entry of the object's (else the class's)
// method object for s. "classname", made by class_new, has no method object
// and is taken from the list.
kiv_messlist *objmethods_entry(void *x, kiv_class *c, kiv_symbol *s)
{
    if (void *mo = object_getmethod_object(x, s))
        return method_object_entry(mo);
    // Looks at index 1 of the list only, so class_new's entry has to stay in that place for this
    // to find it.
    if (s == ksyms().classname && c->c_messlist && c->c_messlist[1].m_sym == s)
        return &c->c_messlist[1];
    return nullptr;
}

// The function of s in a live object (per-object methods first), or null.
kiv_method lookup_fn(void *x, kiv_symbol *s)
{
    kiv_class *c = kobj_class(x);
    if (!c)
        return nullptr;
    // A class with per-object methods is answered from the method objects alone. Apart from
    // "classname", a miss there does not fall back to the class's list.
    if (c->c_flags & KIV_CLASS_OBJMETHODS) {
        kiv_messlist *m = objmethods_entry(x, c, s);
        return m ? m->m_fun : nullptr;
    }
    if (!c->c_messlist)
        return nullptr;
    kiv_messlist *m = class_lookup_entry(c, s);
    return m ? m->m_fun : nullptr;
}

// When find_entry posts "doesn't understand": after every fallback has failed, right after methods
// and attributes (the fallbacks are then skipped), or not at all.
enum class Complain { AtEnd, Early, Never };

// Searches in a fixed order: the method itself, an attribute message, the method named by the
// class of a referenced object, then "anything". The first hit wins, so a method hides an
// attribute message of the same name.
kiv_messlist *find_entry(void *x, kiv_symbol *s, Complain complain)
{
    kiv_class *c = kobj_class(x);
    if (!c || !c->c_messlist) {
        if (complain != Complain::Never)
            object_error(x, "doesn't understand \"%s\"", sname(s));
        return nullptr;
    }
    kiv_messlist *m = nullptr;
    if (c->c_flags & KIV_CLASS_OBJMETHODS) {
        if ((m = objmethods_entry(x, c, s))) {
            // A direct-call entry cannot take atoms, so its typed wrapper answers instead. Here a
            // null wrapper is the final answer, without a post and without trying attributes.
            if (m->m_type[0] == KIV_A_CANT)
                return object_typedwrapper_get(x, s);
            return m;
        }
    } else {
        m = class_lookup_entry(c, s);
        // Without a wrapper the direct-call entry itself is returned. call_entry then refuses it
        // through convert_args: as missing arguments when there are no atoms, as bad arguments
        // when there are some.
        if (m && m->m_type[0] == KIV_A_CANT) {
            if (kiv_messlist *w = class_typedwrapper_get(c, s))
                return w;
        }
        if (m)
            return m;
    }
    if (!(c->c_flags & KIV_CLASS_NOATTR)) {
        if (kiv_messlist *a = kiv_attr_dispatch_entry_pending(x, s))
            return a;
    }
    if (complain == Complain::Early) {
        object_error(x, "doesn't understand \"%s\"", sname(s));
        return nullptr;
    }
    kiv_messlist *anything = class_lookup_entry(c, ksyms().anything);
    kiv_symbol *ns, *name;
    // If "obj:ns:name" refers to an object of class "foo", x's entry for "foo" is looked for.
    // typedmess_body later passes the name on as that method's argument.
    if (split_objref(s, &ns, &name)) {
        void *ref = kiv_registered_lookup_pending(ns, name);
        kiv_symbol *cn = ref ? object_classname(ref) : ksyms().empty;
        if (cn != ksyms().empty) {
            // Searching with Never keeps a miss silent, since "anything" may still answer. A
            // result equal to "anything" is dropped here because it does not mean that x has a
            // method for that class name.
            kiv_messlist *r = find_entry(x, cn, Complain::Never);
            if (r && r != anything)
                return r;
        }
    }
    if (anything)
        return anything;
    if (complain == Complain::AtEnd)
        object_error(x, "doesn't understand \"%s\"", sname(s));
    return nullptr;
}

// Converts the atoms by the entry's codes (at most 8 are read). 0, -1 bad,
// -2 extra (converted so far kept), -3 missing.
int convert_args(void *x, const kiv_messlist *m, kiv_atom_long ac, const kiv_atom *av, kiv_atom *out,
                 kiv_atom_long *nout)
{
    kiv_atom_long i = 0;
    for (; i < ac; i++) {
        // Past the eighth atom the code reads as 0, which ends the conversion as extra arguments.
        // Ten atoms for an entry of eight longs give -2 with eight converted.
        int code = i < KIV_MSG_MAXARGS ? static_cast<unsigned char>(m->m_type[i]) : 0;
        const kiv_atom &a = av[i];
        kiv_atom &o = out[i];
        switch (code) {
        case 0:
            *nout = i;
            return -2;
        // The result takes the type the entry asks for, not the type of the atom, so the call that
        // follows can go by the converted atoms alone. An optional code differs from its plain one
        // only when the atom is absent.
        case KIV_A_LONG:
        case KIV_A_OPTLONG:
            o.type = KIV_A_LONG;
            if (a.type == KIV_A_LONG)
                o.w.l = a.w.l;
            else if (a.type == KIV_A_FLOAT)
                o.w.l = flow_trunc(a.w.f);
            else if (is_hash_symbol(a))
                o.w.l = 0;
            else
                return -1;
            break;
        case KIV_A_FLOAT:
        case KIV_A_OPTFLOAT:
            o.type = KIV_A_FLOAT;
            if (a.type == KIV_A_FLOAT)
                o.w.f = a.w.f;
            else if (a.type == KIV_A_LONG)
                o.w.f = double(a.w.l);
            else if (is_hash_symbol(a))
                o.w.f = 0.0;
            else
                return -1;
            break;
        // Numbers are not turned into symbols: a long or float here makes the whole message bad.
        case KIV_A_SYM:
        case KIV_A_OPTSYM:
            if (a.type != KIV_A_SYM)
                return -1;
            o = a;
            break;
        case KIV_A_OBJ:
            if (a.type == KIV_A_OBJ) {
                o = a;
            } else if (a.type == KIV_A_SYM && a.w.s) {
                // A symbol stands for the object bound to it. The two failures below post their
                // own text first, and call_entry then adds its "bad arguments" post.
                void *thing = a.w.s->thing;
                if (!thing) {
                    object_error(x, "%s: no such object", sname(a.w.s));
                    return -1;
                }
                if (object_isnogood(thing)) {
                    post_bug("%s: garbage object", sname(a.w.s));
                    return -1;
                }
                o.type = KIV_A_OBJ;
                o.w.o = static_cast<kiv_object *>(thing);
            } else {
                return -1;
            }
            break;
        case KIV_A_CANT:
        case KIV_A_GIMMEBACK:
            return -1; // entries for direct and typed calls: no message reaches them
        default:
            post_bug("unknown message argument type");
            return -1;
        }
    }
    // Fills the codes left without atoms. An entry of long, optional long and optional symbol sent
    // just 5 gives 5, 0 and the empty symbol, with a count of 3. A required code met here, objects
    // included, returns -3.
    for (; i < KIV_MSG_MAXARGS && m->m_type[i]; i++) {
        kiv_atom &o = out[i];
        switch (m->m_type[i]) {
        case KIV_A_OPTLONG:
            o.type = KIV_A_LONG;
            o.w.l = 0;
            break;
        case KIV_A_OPTFLOAT:
            o.type = KIV_A_FLOAT;
            o.w.f = 0.0;
            break;
        case KIV_A_OPTSYM:
            o.type = KIV_A_SYM;
            o.w.s = ksyms().empty;
            break;
        default:
            *nout = i;
            return -3;
        }
    }
    *nout = i;
    return 0;
}

// object_mess for an object known to be live.
kiv_messlist *mess_of_live(void *x, kiv_symbol *s)
{
    kiv_class *c = kobj_class(x);
    // Two kinds of miss leave this function: the nonmethod entry ends a direct call, while null
    // from the class's list tells method_imp to go on to attributes and the decorator.
    if (!class_has_methods(c))
        return &kiv_mess_nonmethod;
    // Answered before any list is searched, so an entry for "free" in the class's own list is not
    // consulted here.
    if (s == ksyms().free)
        return &kiv_mess_free;
    if (c->c_flags & KIV_CLASS_OBJMETHODS) {
        // With per-object methods a miss gives the nonmethod entry rather than null, so method_imp
        // tries neither attributes nor a decorator for such a class.
        kiv_messlist *m = objmethods_entry(x, c, s);
        return m ? m : &kiv_mess_nonmethod;
    }
    return class_lookup_entry(c, s);
}

// Declared ahead because the two functions call each other: method_checked validates an object,
// and method_imp goes back to it for each inner object it forwards to.
void *method_imp(void *x, int state, kiv_symbol *s, void *const *p, int depth);

// The whole direct call, with one validity question for all its steps.
void *method_checked(void *x, kiv_symbol *s, void *const *p, int depth)
{
    // The state is asked before the header is touched: o_messlist is read only when the state is
    // not 0. method_imp consults the class for methods only in state 2.
    int state = objlive_state(x);
    if (state == 0 || !static_cast<kiv_object *>(x)->o_messlist) {
        post_warning("method %s called on invalid object", sname(s));
        return nullptr;
    }
    return method_imp(x, state, s, p, depth);
}

// Branches on the magic in the object's method list. The first branch handles its objects
// completely; the second forwards the whole call to another library; whatever remains takes the
// plain path at the end.
void *method_imp(void *x, int state, kiv_symbol *s, void *const *p, int depth)
{
    const KernelSyms &k = ksyms();
    kiv_ptr_int magic = kobj_listmagic(x);
    if (magic == KIV_MESSLIST_MAGIC_OBEX) {
        kiv_messlist *m = state == 2 ? mess_of_live(x, s) : &kiv_mess_nonmethod;
        // A found entry ends the search even when its function is null: attributes and the
        // decorator are then not tried.
        if (m)
            return m->m_fun ? call_with8(m->m_fun, x, p) : nullptr;
        void *attr = nullptr;
        bool is_get = false;
        // An attribute accessor takes the attribute as its second argument, with the caller's
        // eight words after it. Calls that are not a get are followed by an "attr_modified"
        // notification carrying that attribute.
        if (kiv_method af = kiv_attr_method_pending(x, s, &attr, &is_get)) {
            void *r = fn_as<void *(*)(void *, void *, void *, void *, void *, void *, void *,
                                                 void *, void *, void *)>(af)(x, attr, p[0], p[1], p[2],
                                                                              p[3], p[4], p[5], p[6], p[7]);
            if (!is_get)
                kiv_object_notify_pending(x, gensym("attr_modified"), attr);
            return r;
        }
        kiv_class *c = kobj_class(x);
        kiv_messlist *dm = c && c->c_messlist ? class_lookup_entry(c, k.decorator) : nullptr;
        // The decorator is asked which object should take the message. Null or x itself ends the
        // search, and so does a depth of 64, which stops a ring of decorators that name one
        // another.
        if (dm && dm->m_fun) {
            void *inner = fn_as<void *(*)(void *, kiv_symbol *)>(dm->m_fun)(x, s);
            if (!inner || inner == x || depth >= kMaxDecoratorDepth)
                return nullptr;
            // Goes back through method_checked, so an inner object that is no longer live is
            // refused with a warning instead of being read.
            return method_checked(inner, s, p, depth + 1);
        }
        // Fallback value for an object without its own "getvalueof": p[0] points to the count and
        // p[1] to the atom pointer. A class named "foo" yields one symbol, "object (foo)". An atom
        // buffer allocated here is left to the caller; one passed in is reused and must hold at
        // least one atom.
        if (s == k.getvalueof && p[0] && p[1]) {
            auto *ac = static_cast<kiv_atom_long *>(p[0]);
            auto **av = static_cast<kiv_atom **>(p[1]);
            if (!*av) {
                *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
                if (!*av)
                    return nullptr;
            }
            char text[600];
            std::snprintf(text, sizeof text, "object (%s)", sname(c ? c->c_sym : nullptr));
            *ac = 1;
            (*av)[0].type = KIV_A_SYM;
            (*av)[0].w.s = gensym(text);
        }
        return nullptr;
    }
    // When the library's methods cannot be bound, the call goes on down the plain path below.
    if (magic == KIV_MESSLIST_MAGIC_TRQ && trqlib_bind_methods()) {
        kiv_method f = trqlib_fn(KIV_TRQ_OBJECT_METHOD);
        return fn_as<void *(*)(void *, kiv_symbol *, void *, void *, void *, void *, void *,
                                          void *, void *, void *)>(f)(x, s, p[0], p[1], p[2], p[3], p[4],
                                                                      p[5], p[6], p[7]);
    }
    // Comes before the state test, so an object whose state is not 2 can still be freed while its
    // other messages are refused as corrupt.
    if (s == k.free) {
        freeobject(x);
        return nullptr;
    }
    if (state != 2) {
        post_bug("zgetfn (%s): corrupt object", sname(s));
        return nullptr;
    }
    if (kiv_method f = lookup_fn(x, s))
        return call_with8(f, x, p);
    kiv_class *c = kobj_class(x);
    // A box of this class passes on messages it has no method for to the object it contains, under
    // the same depth limit as decorators.
    if (c && c->c_sym == k.newobj && depth < kMaxDecoratorDepth) {
        void *inner = jbox_contained(x);
        if (inner && inner != x)
            return method_checked(inner, s, p, depth + 1);
    }
    return nullptr;
}

} // namespace

// ---- typed dispatch ----

kiv_messlist *typedmess_imp(void *x, kiv_symbol *s, int complain)
{
    if (!objlive_valid(x)) {
        post_bug("typedmess: %s: corrupt object", sname(s));
        return nullptr;
    }
    // Zero for complain does not mean silence: the error is then posted after the fallbacks have
    // failed as well.
    return find_entry(x, s, complain ? Complain::Early : Complain::AtEnd);
}

namespace {

// The call step of typedmess_fun. newrecv: the entry is a constructor called
// as the new-object receiver calls it (no object argument; the result is kept
// as the newest object).
void *call_entry(void *x, bool newrecv, kiv_messlist *m, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);

// typedmess_fun's body, kept inline in typedmess, the hot caller.
[[gnu::always_inline]] inline void *typedmess_body(void *x, kiv_messlist *m, kiv_symbol *s, kiv_atom_long ac,
                                                   kiv_atom *av)
{
    // An entry without a function counts as nothing to call, and gives null without a post.
    if (!m || !m->m_fun)
        return nullptr;
    // A null atom pointer or a negative count becomes a count of 0, so later steps read no atoms.
    if (!av || ac < 0)
        ac = 0;
    kiv_atom refatom;
    // A bare reference that reached a method other than "anything" is rewritten: the selector
    // becomes the method's own and the referenced name its one argument. "anything" gets the
    // reference unchanged. refatom lives in this frame, so the atom is good only during the call.
    if (ac == 0 && is_objref(s)) {
        kiv_class *c = kobj_class(x);
        kiv_messlist *anything = c && c->c_messlist ? class_lookup_entry(c, ksyms().anything) : nullptr;
        kiv_symbol *ns, *name;
        if (m != anything && split_objref(s, &ns, &name)) {
            s = m->m_sym;
            refatom.type = KIV_A_SYM;
            refatom.w.s = name;
            ac = 1;
            av = &refatom;
        }
    }
    return call_entry(x, is_newobj_receiver(x), m, s, ac, av);
}

} // namespace

// Does not check x: the caller must already know that it is live, as object_method_typedfun does
// before calling.
void *typedmess_fun(void *x, kiv_messlist *m, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return typedmess_body(x, m, s, ac, av);
}

// States outright that this is a constructor call instead of comparing receivers, so it does not
// depend on what the receiver is. Past the gimme case, the receiver serves only for posts about
// the arguments.
void *typedmess_new(kiv_messlist *ctor, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!ctor || !ctor->m_fun)
        return nullptr;
    if (!av || ac < 0)
        ac = 0;
    if (is_untyped_code(ctor->m_type[0])) // (call_entry's first step, which needs no receiver)
        return typedmess_new_gimme(ctor, s, ac, av);
    return call_entry(kernel_newobj_receiver(), true, ctor, s, ac, av);
}

namespace {

void *call_entry(void *x, bool newrecv, kiv_messlist *m, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (is_untyped_code(m->m_type[0])) {
        if (newrecv)
            return typedmess_new_gimme(m, s, ac, av);
        // The atoms go through unconverted, and the selector is the one sent, so one gimme method
        // can tell apart the messages it serves.
        return fn_as<gimme_fn>(m->m_fun)(x, s, ac, av);
    }
    kiv_atom conv[KIV_MSG_MAXARGS];
    kiv_atom_long n = 0;
    int r = convert_args(x, m, ac, av, conv, &n);
    if (r == -1) {
        object_error(x, "bad arguments for message \"%s\"", sname(s));
        return nullptr;
    }
    if (r == -3) {
        object_error(x, "missing arguments for message \"%s\"", sname(s));
        return nullptr;
    }
    // Extra atoms only warn, and the call still goes ahead. An entry with one long sent 1 2 3 is
    // called with 1.
    if (r == -2) {
        kiv_class *c = kobj_class(x);
        object_warn(x, "%s: extra arguments for message \"%s\"", c && c->c_sym ? sname(c->c_sym) : "(null)",
                    sname(s));
    }
    void *result;
    // A constructor gets no object argument, and its result is recorded as the newest object. With
    // no arguments the function is called directly through a matching type; otherwise typedcall
    // picks the call from the converted atoms.
    if (newrecv) {
        result = n == 0 ? fn_as<void *(*)()>(m->m_fun)() : typedcall_new(m->m_fun, s, n, conv);
        kernel_set_newest(result);
    } else {
        result = n == 0 ? fn_as<void *(*)(void *)>(m->m_fun)(x)
                        : typedcall_object(m->m_fun, x, s, n, conv);
    }
    return result;
}

} // namespace

extern "C" KIV_EXPORT void *typedmess(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_messlist *m = typedmess_imp(x, s, 0);
    return m ? typedmess_body(x, m, s, ac, av) : nullptr;
}

namespace {

// The entry find_entry gives s in a live object of class c, when the class's
// method list alone decides it: the class has no per-object methods, s is no
// registered-object reference, and either the list has s (not as a
// direct-call entry) or the class has no attribute messages and the list's
// "anything" answers. Kept for a few classes and selectors per thread while
// no method changes anywhere; null where the answer needs the full search.
struct KeptEntry {
    kiv_class *c;
    kiv_symbol *s;
    kiv_messlist *m;
    // The method_gen() value when m was looked up. An entry holding another value no longer
    // matches, so a change of methods retires kept entries without clearing them.
    uint64_t gen;
};
// 64 entries make 32 sets of two.
constexpr int kKeptEntries = 64;
struct KeptEntriesTag;
using KeptEntries = kiv::ThreadBlock<KeptEntry, kKeptEntries, KeptEntriesTag>;

// Null means that the kept path cannot decide, not that the message is unknown. Callers must then
// run the full search, which also does the posting.
[[gnu::always_inline]] inline kiv_messlist *entry_kept(kiv_class *c, kiv_symbol *s)
{
    if (!c || !c->c_messlist || (c->c_flags & KIV_CLASS_OBJMETHODS) || !s)
        return nullptr;
    KeptEntry *all = KeptEntries::made();
    if (!all)
        return nullptr;
    // Read before the list is searched. If the number moves on in the meantime, the entry is
    // stored under the old one and misses next time instead of serving a stale method.
    const uint64_t gen = method_gen();
    // two ways per set: two pairs that meet in one set are both kept
    const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(c)) ^ (uint64_t(reinterpret_cast<uintptr_t>(s)) << 1)) *
                       0x9E3779B97F4A7C15ull;
    // The top five bits of h pick a set from 0 to 31, and doubling gives the index of its first
    // way, 0 to 62.
    KeptEntry *set = all + ((h >> 59) << 1);
    for (int i = 0; i < 2; i++)
        if (set[i].gen == gen && set[i].c == c && set[i].s == s)
            return set[i].m; // (kept only for a selector that is no reference)
    // Tested only after a miss in the set, so a hit does not pay for the string comparison.
    if (is_objref(s))
        return nullptr;
    kiv_messlist *m = class_lookup_entry(c, s);
    if (m && m->m_type[0] == KIV_A_CANT)
        return nullptr; // a typed wrapper may stand for it
    // "anything" is kept only for a class without attribute messages: otherwise an attribute may
    // answer s first, and that needs the full search.
    if (!m && (c->c_flags & KIV_CLASS_NOATTR))
        m = class_lookup_entry(c, ksyms().anything);
    if (!m)
        return nullptr;
    // A hit does not reorder the ways, so the one replaced is the one stored earlier, whichever
    // was used last.
    set[1] = set[0]; // the older way goes
    set[0] = KeptEntry{c, s, m, gen};
    return m;
}

} // namespace

void *typedmess_kept(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // An object that is not live goes to typedmess, whose check posts the corrupt object text.
    return objlive_valid(x) ? typedmess_kept_live(x, s, ac, av) : typedmess(x, s, ac, av);
}

// The caller must have checked that x is live; its class is read here at once.
void *typedmess_kept_live(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_messlist *m = entry_kept(kobj_class(x), s);
    return m ? typedmess_body(x, m, s, ac, av) : typedmess(x, s, ac, av);
}

kiv_err object_method_typed_kept(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // A null selector also takes the full path, since object_method_typed is what finds a selector
    // for it.
    kiv_messlist *m = s && objlive_valid(x) && static_cast<kiv_object *>(x)->o_messlist
                          ? entry_kept(kobj_class(x), s)
                          : nullptr;
    return m ? object_method_typedfun(x, m, s, ac, av, rv) : object_method_typed(x, s, ac, av, rv);
}

extern "C" KIV_EXPORT kiv_err object_method_typedfun(void *x, kiv_messlist *m, kiv_symbol *s,
                                                     kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Set first, so each return below leaves rv defined. Only a gimmeback method receives rv to
    // fill; after other calls it stays an empty atom, and the method's own result is dropped.
    if (rv) {
        rv->type = KIV_A_END;
        rv->w.l = 0;
    }
    if (!m)
        return KIV_ERR_GENERIC;
    if (!objlive_valid(x)) {
        post_warning("method %s called on invalid object", sname(s));
        return KIV_ERR_GENERIC;
    }
    if (!av || ac < 0)
        ac = 0;
    switch (static_cast<unsigned char>(m->m_type[0])) {
    case KIV_A_CANT:
        return KIV_ERR_GENERIC;
    case KIV_A_GIMMEBACK:
        if (!rv || !m->m_fun)
            return KIV_ERR_GENERIC;
        // The method returns its error code in the pointer-sized result, which is narrowed back to
        // kiv_err here.
        return kiv_err(reinterpret_cast<intptr_t>(fn_as<gimmeback_fn>(m->m_fun)(x, s, ac, av, rv)));
    case KIV_A_GIMME:
    case KIV_A_DEFER:
    case KIV_A_USURP:
    case KIV_A_DEFER_LOW:
    case KIV_A_USURP_LOW:
        if (m->m_fun)
            fn_as<gimme_fn>(m->m_fun)(x, s, ac, av);
        return 0;
    default:
        // The 0 below says that an entry was found for a live object, not that its arguments
        // converted; a refusal shows up only as a post.
        typedmess_fun(x, m, s, ac, av);
        return 0;
    }
}

extern "C" KIV_EXPORT kiv_err object_method_typed(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av,
                                                  kiv_atom *rv)
{
    if (!s) {
        // Without a selector the atoms supply one: foo 1 2 is sent as "foo" with 1 2, while 1 2 3
        // is sent as "list" with all three.
        if (ac > 0 && av && av[0].type == KIV_A_SYM) {
            s = av[0].w.s;
            av++;
            ac--;
        } else {
            s = ksyms().list;
        }
    }
    if (!x || !objlive_serial(x) || !static_cast<kiv_object *>(x)->o_messlist) {
        post_warning("method %s called on invalid object", sname(s));
        return KIV_ERR_GENERIC;
    }
    return object_method_typedfun(x, typedmess_imp(x, s, 0), s, ac, av, rv);
}

// ---- direct calls ----

extern "C" KIV_EXPORT void *object_method_imp(void *x, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4,
                                              void *p5, void *p6, void *p7, void *p8)
{
    if (!s) {
        post_warning("trying to call NULL method");
        return nullptr;
    }
    // Gathered into one array so that each step, nested decorators included, passes on the same
    // words through a single pointer.
    void *p[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
    return method_checked(x, s, p, 0);
}

extern "C" KIV_EXPORT void *object_method_pad(void *x, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4,
                                              void *p5, void *p6, void *p7, void *p8, ...)
{
    return object_method_imp(x, s, p1, p2, p3, p4, p5, p6, p7, p8);
}

// The parentheses around the name keep a function-like macro called object_method from expanding
// in this definition.
extern "C" KIV_EXPORT void *(object_method)(void *x, kiv_symbol *s, ...)
{
    KIV_VARWORDS(w, s, kiv::kVarWords);
    return object_method_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// ---- lookups ----

namespace {

kiv_method getfn_imp(void *x, kiv_symbol *s, const char *who, bool complain, kiv_method missing)
{
    if (!objlive_valid(x)) {
        post_bug("%s (%s): corrupt object", who, sname(s));
        // An invalid object gives nullfn whatever the caller's answer for a missing method, so
        // even zgetfn returns non-null here.
        return kmeth(nullfn);
    }
    if (kiv_method f = lookup_fn(x, s))
        return f;
    if (complain)
        object_error(x, "doesn't understand \"%s\"", sname(s));
    return missing;
}

} // namespace

// The caller must already know that x is live; nothing is checked or posted.
kiv_method fn_of_live(void *x, kiv_symbol *s)
{
    return lookup_fn(x, s);
}

kiv_method fn_kept_live(void *x, kiv_symbol *s)
{
    // (the kept entry of s itself is the list's: lookup_fn's answer)
    kiv_messlist *m = entry_kept(kobj_class(x), s);
    // entry_kept may answer with "anything", whose m_sym differs from s. Only s's own method
    // counts here, so that case goes to lookup_fn.
    return m && m->m_sym == s ? m->m_fun : lookup_fn(x, s);
}

extern "C" KIV_EXPORT kiv_method getfn(void *x, kiv_symbol *s)
{
    // Posts on a miss and still returns a callable function, so the result needs no null test.
    // egetfn differs only in its silence, and zgetfn in giving null for a missing method.
    return getfn_imp(x, s, "getfn", true, kmeth(nullfn));
}

extern "C" KIV_EXPORT kiv_method egetfn(void *x, kiv_symbol *s)
{
    return getfn_imp(x, s, "egetfn", false, kmeth(nullfn));
}

extern "C" KIV_EXPORT kiv_method zgetfn(void *x, kiv_symbol *s)
{
    return getfn_imp(x, s, "zgetfn", false, nullptr);
}

extern "C" KIV_EXPORT kiv_method object_getmethod(void *x, kiv_symbol *s)
{
    // Stands for "no method" in every answer below, so callers compare with method_false rather
    // than null.
    kiv_method no = kmeth(method_false);
    if (!x || !objlive_serial(x) || !static_cast<kiv_object *>(x)->o_messlist)
        return no;
    const KernelSyms &k = ksyms();
    kiv_ptr_int magic = kobj_listmagic(x);
    if (magic == KIV_MESSLIST_MAGIC_OBEX) {
        kiv_class *c = kobj_class(x);
        if (class_has_methods(c)) {
            if (s == k.free)
                return kmeth(object_free);
            kiv_method f = lookup_fn(x, s);
            // An entry whose function is method_false counts as absent, and the attributes are
            // still tried.
            if (f && f != no)
                return f;
        }
        kiv_method af = kiv_attr_method_pending(x, s, nullptr, nullptr);
        return af ? af : no;
    }
    if (magic == KIV_MESSLIST_MAGIC_TRQ && trqlib_bind_methods()) {
        kiv_method f = trqlib_fn(KIV_TRQ_OBJECT_GETMETHOD);
        kiv_method r = fn_as<kiv_method (*)(void *, kiv_symbol *)>(f)(x, s);
        return r ? r : no;
    }
    if (s == k.free)
        return kmeth(freeobject);
    kiv_method f = zgetfn(x, s);
    return f ? f : no;
}

extern "C" KIV_EXPORT kiv_messlist *object_mess(void *x, kiv_symbol *s)
{
    // Null is a possible answer too: a live object whose class list lacks s gives null rather than
    // the nonmethod entry.
    return objlive_valid(x) ? mess_of_live(x, s) : &kiv_mess_nonmethod;
}

extern "C" KIV_EXPORT kiv_method object_method_direct_getmethod(void *x, kiv_symbol *s)
{
    kiv_method none = kmeth(nullfn);
    if (!s) {
        post_warning("trying to call NULL method");
        return none;
    }
    if (!x || !objlive_serial(x) || !static_cast<kiv_object *>(x)->o_messlist) {
        post_warning("method %s called on invalid object", sname(s));
        return none;
    }
    if (kobj_listmagic(x) != KIV_MESSLIST_MAGIC_OBEX)
        return egetfn(x, s);
    kiv_messlist *m = object_mess(x, s);
    if (m && m->m_fun)
        return m->m_fun;
    // An accessor needs its attribute as the second argument, as method_imp passes it, and a bare
    // function pointer cannot carry that. So it is refused with a warning.
    if (kiv_attr_method_pending(x, s, nullptr, nullptr)) {
        post_warning("not allowed to get attr method %s with object_method_get", sname(s));
        return none;
    }
    kiv_class *c = kobj_class(x);
    kiv_messlist *dm = c && c->c_messlist ? class_lookup_entry(c, ksyms().decorator) : nullptr;
    if (dm && dm->m_fun) {
        void *inner = fn_as<void *(*)(void *, kiv_symbol *)>(dm->m_fun)(x, s);
        // The function found belongs to the inner object, not to x, so it must be called with that
        // object; object_method_direct_getobject gives it. Only one decorator level is followed.
        return inner ? egetfn(inner, s) : none;
    }
    if (s == ksyms().getvalueof)
        post_warning("not allowed to get getvalueof method %s with object_method_get", sname(s));
    return none;
}

// Gives the object to pass to the function from object_method_direct_getmethod. That is x itself
// when x is invalid, has no decorator, or answers s by a method or attribute; otherwise it is
// whatever the decorator returns, null included.
extern "C" KIV_EXPORT void *object_method_direct_getobject(void *x, kiv_symbol *s)
{
    if (!s || !x || !objlive_valid(x) || kobj_listmagic(x) != KIV_MESSLIST_MAGIC_OBEX)
        return x;
    kiv_class *c = kobj_class(x);
    kiv_messlist *dm = c && c->c_messlist ? class_lookup_entry(c, ksyms().decorator) : nullptr;
    if (!dm || !dm->m_fun)
        return x;
    if (kiv_attr_method_pending(x, s, nullptr, nullptr))
        return x;
    kiv_messlist *m = object_mess(x, s);
    if (m)
        return x;
    return fn_as<void *(*)(void *, kiv_symbol *)>(dm->m_fun)(x, s);
}

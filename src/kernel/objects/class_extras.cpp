// Class extras, adornments, sticky tables, commands, cloning, prototypes and
// object values.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_post.h>

#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/obex_private.h"
#include "system/thread_block.h"

#include <cstring>

namespace {

// Hangs named data on a class through a hash table made on first use, and builds adornments,
// sticky tables and commands on top of it as subtables under their own symbols. Command calls
// fetch a function from such a subtable and run it on the object. The rest copies objects, makes
// prototype dictionaries, freezes nested tables and passes values to and from objects by message.
// The extended value calls first ask has_method_kept whether the class handles the longer message,
// an answer kept per thread until the method generation moves.
struct ExtraSyms {
    kiv_symbol *adornments, *commandtab, *enablertab, *all, *getvalueof, *setvalueof, *setvalueof_ext,
        *getvalueof_ext, *object_clone, *readonly;
};

const ExtraSyms &xsyms()
{
    // The symbols are made once, on the first call. The initialisers are positional, so their
    // order must match the fields of ExtraSyms; a swapped pair would compile and send the wrong
    // message.
    static const ExtraSyms s = {gensym("adornments"), gensym("commandtab"),     gensym("enablertab"),
                                gensym("all"),        gensym("getvalueof"),     gensym("setvalueof"),
                                gensym("setvalueof_ext"), gensym("getvalueof_ext"), gensym("object_clone"),
                                gensym("readonly")};
    return s;
}

kiv_hashtab *extra_table(kiv_class *c, bool make)
{
    // Without make, a class that has no extras gives null and stays without a table.
    if (!c->c_extra && make) {
        c->c_extra = hashtab_new(0);
        if (c->c_extra)
            hashtab_flags(c->c_extra, KIV_HT_NONOTIFY);
    }
    return c->c_extra;
}

kiv_hashtab *extra_subtable(kiv_class *c, kiv_symbol *key, bool readonly_msg)
{
    // Returns the existing subtable or makes one and files it under key. readonly_msg matters just
    // for a new table: class_sticky passes true, class_addadornment false.
    auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, key));
    if (t)
        return t;
    t = hashtab_new(0);
    if (!t)
        return nullptr;
    hashtab_flags(t, KIV_HT_NONOTIFY);
    if (readonly_msg)
        hashtab_readonly(t, 1);
    // Until the store succeeds the new table belongs to this function, hence the free on failure.
    // Flag 0 files it as an object, which lets class_freeze_entry descend into it.
    if (class_extra_storeflags(c, key, t, 0) != 0) {
        freeobject(t);
        return nullptr;
    }
    return t;
}

bool has_method(kiv_class *c, kiv_symbol *s)
{
    // Asks the class alone, so methods that object_addmethod gave to a single instance do not
    // count. An entry whose function is null or method_false counts as no method.
    kiv_messlist *m = c ? class_lookup_entry(c, s) : nullptr;
    return m && m->m_fun && m->m_fun != kmeth(method_false);
}

// has_method's answers, kept per thread while no method list changes (the
// method generation): the value calls ask the same class again and again.
struct KeptAnswer {
    // The class is known by its address, which a later class may reuse. class_free also moves the
    // generation, so an answer for the freed class cannot match the new one.
    kiv_class *c;
    kiv_symbol *s;
    uint64_t gen;
    bool has;
};
// Must stay a power of two, because the slot index is masked with kKeptAnswers - 1.
constexpr int kKeptAnswers = 8;
struct KeptAnswersTag;
using KeptAnswers = kiv::ThreadBlock<KeptAnswer, kKeptAnswers, KeptAnswersTag>;

bool has_method_kept(kiv_class *c, kiv_symbol *s)
{
    if (!c)
        return false;
    // Without a block for this thread, the answer is looked up afresh and not kept.
    KeptAnswer *all = KeptAnswers::made();
    if (!all)
        return has_method(c, s);
    // (read before the look-up: a change made meanwhile moves it on)
    const uint64_t gen = method_gen();
    // Each pair has one possible slot. With c at 0x1000 and s at 0x2008, the shifts give 0x100 and
    // 0x401, their xor is 0x501, and & 7 picks slot 1. Another pair landing there overwrites it,
    // which costs a new look-up but never a wrong answer, as class, symbol and generation must
    // match.
    KeptAnswer &k = all[((uintptr_t(c) >> 4) ^ (uintptr_t(s) >> 3)) & (kKeptAnswers - 1)];
    if (k.gen == gen && k.c == c && k.s == s)
        return k.has;
    const bool has = has_method(c, s);
    k = KeptAnswer{c, s, gen, has};
    return has;
}

} // namespace

extern "C" KIV_EXPORT kiv_err class_extra_storeflags(kiv_class *c, kiv_symbol *key, void *value, kiv_atom_long flags)
{
    // Null values are refused, so a null from class_extra_lookup can be read as "nothing stored".
    if (!c || !key || !value)
        return KIV_ERR_INVALID_PTR;
    kiv_hashtab *t = extra_table(c, true);
    if (!t)
        return KIV_ERR_GENERIC;
    hashtab_storeflags(t, key, value, flags);
    return 0;
}

extern "C" KIV_EXPORT kiv_err class_extra_store(kiv_class *c, kiv_symbol *key, void *value)
{
    return class_extra_storeflags(c, key, value, 0);
}

extern "C" KIV_EXPORT void *class_extra_lookup(kiv_class *c, kiv_symbol *key)
{
    void *v = nullptr;
    // A null class or key, a class without extras and an unknown key give the same null, so
    // callers such as lookup_fn can pass on an unchecked class.
    if (!c || !key || !c->c_extra || hashtab_lookup(c->c_extra, key, &v) != 0)
        return nullptr;
    return v;
}

extern "C" KIV_EXPORT kiv_err class_addadornment(kiv_class *c, void *adornment)
{
    if (!c || !adornment)
        return KIV_ERR_INVALID_PTR;
    kiv_hashtab *t = extra_subtable(c, xsyms().adornments, false);
    if (!t)
        return KIV_ERR_INVALID_PTR;
    // The key is the adornment's own class name, the same symbol that class_adornment_get expects.
    hashtab_storeflags(t, object_classname(adornment), adornment, 0);
    return 0;
}

extern "C" KIV_EXPORT void *class_adornment_get(kiv_class *c, kiv_symbol *classname)
{
    auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, xsyms().adornments));
    void *v = nullptr;
    if (!t || hashtab_lookup(t, classname, &v) != 0)
        return nullptr;
    return v;
}

extern "C" KIV_EXPORT kiv_err class_sticky(kiv_class *c, kiv_symbol *stickyname, kiv_symbol *key, void *value)
{
    if (!c || !stickyname || !key || !value)
        return KIV_ERR_INVALID_PTR;
    kiv_hashtab *t = extra_subtable(c, stickyname, true);
    if (!t)
        return KIV_ERR_GENERIC;
    hashtab_storeflags(t, key, value, 0);
    return 0;
}

extern "C" KIV_EXPORT kiv_err class_sticky_clear(kiv_class *c, kiv_symbol *stickyname, kiv_symbol *key)
{
    if (!c || !stickyname)
        return KIV_ERR_GENERIC;
    // A null key or the symbol "all" drops the whole sticky table, so an entry stored under "all"
    // cannot be removed on its own. Other keys remove one entry and leave the table in place, even
    // when it becomes empty.
    if (!key || key == xsyms().all) {
        if (!c->c_extra)
            return KIV_ERR_GENERIC;
        return hashtab_delete(c->c_extra, stickyname);
    }
    auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, stickyname));
    if (!t)
        return KIV_ERR_GENERIC;
    return hashtab_delete(t, key);
}

// ---- commands ----

namespace {
// The class's table of command functions under key, made (readonly) when missing.
kiv_hashtab *command_table(kiv_class *c, kiv_symbol *key)
{
    auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, key));
    if (!t) {
        t = hashtab_new(0);
        if (!t)
            return nullptr;
        hashtab_readonly(t, 1);
        class_extra_storeflags(c, key, t, 0);
    }
    return t;
}
} // namespace

extern "C" KIV_EXPORT kiv_err class_addcommand(kiv_class *c, kiv_method cmdfn, kiv_method enablerfn,
                                               kiv_method methodfn, const char *name)
{
    if (!c || !name)
        return KIV_ERR_INVALID_PTR;
    // Both tables are secured before the method is added, so running out of memory here leaves no
    // method without its command entry. The enabler table is made even when no enabler is given.
    kiv_hashtab *cmds = command_table(c, xsyms().commandtab);
    if (!cmds)
        return KIV_ERR_GENERIC;
    kiv_hashtab *ens = command_table(c, xsyms().enablertab);
    if (!ens)
        return KIV_ERR_GENERIC;
    // Without a separate methodfn, the command function itself answers the message called name.
    class_addmethod(c, methodfn ? methodfn : cmdfn, name, KIV_A_GIMMEBACK, 0);
    kiv_symbol *s = gensym(name);
    // Functions are not objects. KIV_HT_NOTOBJ marks them so, and class_freeze_entry passes over
    // entries with non-zero flags instead of treating a code address as an object.
    hashtab_storeflags(cmds, s, reinterpret_cast<void *>(cmdfn), KIV_HT_NOTOBJ);
    if (enablerfn)
        hashtab_storeflags(ens, s, reinterpret_cast<void *>(enablerfn), KIV_HT_NOTOBJ);
    return 0;
}

namespace {
kiv_err lookup_fn(void *x, kiv_symbol *table, kiv_symbol *cmd, kiv_method *fn)
{
    // Cleared first, so the failure paths leave null in *fn. The pointer may itself be null when a
    // caller just wants to know whether a function exists.
    if (fn)
        *fn = nullptr;
    kiv_class *c = object_class(x);
    auto *t = static_cast<kiv_hashtab *>(class_extra_lookup(c, table));
    void *v = nullptr;
    if (!t || !cmd || hashtab_lookup(t, cmd, &v) != 0 || !v)
        return KIV_ERR_GENERIC;
    if (fn)
        *fn = reinterpret_cast<kiv_method>(v);
    return 0;
}
} // namespace

extern "C" KIV_EXPORT kiv_err object_getcommand(void *x, kiv_symbol *cmd, kiv_method *fn)
{
    return lookup_fn(x, xsyms().commandtab, cmd, fn);
}

extern "C" KIV_EXPORT kiv_err object_getenabler(void *x, kiv_symbol *cmd, kiv_method *fn)
{
    return lookup_fn(x, xsyms().enablertab, cmd, fn);
}

extern "C" KIV_EXPORT kiv_atom_long object_handlecommand(void *x, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *av,
                                                         kiv_atom *rv)
{
    kiv_method f = nullptr;
    // The result 0 is ambiguous: the command may be unknown, or it ran and returned 0. Callers who
    // need the difference ask object_getcommand.
    if (object_getcommand(x, cmd, &f) != 0 || !f)
        return 0;
    return fn_as<kiv_command_fn>(f)(x, cmd, ac, av, rv);
}

extern "C" KIV_EXPORT kiv_atom_long object_commandenabled(void *x, kiv_symbol *cmd)
{
    kiv_method f = nullptr;
    // A command added without an enabler also gives 0 here.
    if (object_getenabler(x, cmd, &f) != 0 || !f)
        return 0;
    return fn_as<kiv_enabler_fn>(f)(x, cmd);
}

// ---- cloning and prototypes ----

extern "C" KIV_EXPORT void *object_clone(void *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    kiv_method m = object_getmethod(x, xsyms().object_clone);
    // A missing method may show up as null or as method_false, so both are tested before the
    // message is sent.
    if (!m || m == kmeth(method_false))
        return nullptr;
    return object_method(x, xsyms().object_clone);
}

extern "C" KIV_EXPORT kiv_atom_long class_clonable(kiv_class *c)
{
    return (c && c->c_messlist && has_method(c, xsyms().object_clone)) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_clonable(void *x)
{
    return x ? class_clonable(object_class(x)) : 0;
}

extern "C" KIV_EXPORT void *object_clone_generic(void *x)
{
    kiv_class *c = object_class(x);
    if (!c)
        return nullptr;
    void *y = object_alloc(c);
    if (!y)
        return nullptr;
    // The copy's header stays its own: magic word and method list as allocated.
    size_t head = size_t(c->c_tiny ? KIV_OBJECT_SHORT_HEADER_SIZE : KIV_OBJECT_HEADER_SIZE);
    // The block copy below also overwrites this field with the source's pointer. Saving the new
    // object's own value and putting it back keeps the two from sharing one obex.
    void *yobex = c->c_obexoffset > 0 ? *reinterpret_cast<void **>(static_cast<char *>(y) + c->c_obexoffset) : nullptr;
    // The test also keeps the unsigned subtraction from wrapping. With a size of 96 and a header
    // of 32, bytes 32 to 95 are copied. The copy is bitwise, so pointer fields then lead to the
    // same memory in both objects.
    if (size_t(c->c_size) > head)
        std::memcpy(static_cast<char *>(y) + head, static_cast<char *>(x) + head, size_t(c->c_size) - head);
    if (c->c_obexoffset > 0)
        *reinterpret_cast<void **>(static_cast<char *>(y) + c->c_obexoffset) = yobex;
    kiv_hashtab *attrs = obex_attributes(x);
    // Attributes held in the obex are not reached by the block copy, so they are applied
    // separately. object_obex_enforce comes first because the new object may not have an obex yet.
    if (attrs && hashtab_getsize(attrs) > 0) {
        object_obex_enforce(y);
        object_attrhash_apply(y, attrs);
    }
    return y;
}

extern "C" KIV_EXPORT kiv_dictionary *class_cloneprototype(kiv_class *c)
{
    kiv_dictionary *proto = c ? dictionary_prototypefromclass(c) : nullptr;
    // With no class, no prototype or a prototype that will not clone, the result is a new empty
    // dictionary. Either kind is made read-only before it is returned.
    kiv_dictionary *d = proto ? static_cast<kiv_dictionary *>(object_clone(proto)) : nullptr;
    if (!d)
        d = dictionary_new();
    if (d)
        dictionary_readonly(d, 1);
    return d;
}

extern "C" KIV_EXPORT void class_freeze_entry(void *entry)
{
    auto *e = static_cast<kiv_hashtab_entry *>(entry);
    // Entries with non-zero flags or a null value are skipped, and before the kernel is ready the
    // call does nothing.
    if (!kernel_ready() || !e || e->flags != 0 || !e->value)
        return;
    // An entry can lead to more tables in two ways, through its object's obex and by being a
    // hashtab itself. Both are made read-only and walked with this same function, so nested tables
    // are frozen to any depth.
    if (void *obex = object_obex_get(e->value)) {
        hashtab_readonly(static_cast<kiv_hashtab *>(obex), 1);
        hashtab_funall(static_cast<kiv_hashtab *>(obex), reinterpret_cast<kiv_linklist_fn>(class_freeze_entry), nullptr);
    }
    static kiv_symbol *hashtab_sym = gensym("hashtab");
    if (object_classname(e->value) == hashtab_sym) {
        hashtab_readonly(static_cast<kiv_hashtab *>(e->value), 1);
        hashtab_funall(static_cast<kiv_hashtab *>(e->value), reinterpret_cast<kiv_linklist_fn>(class_freeze_entry),
                       nullptr);
    }
}

// ---- values ----

extern "C" KIV_EXPORT kiv_err object_setvalueof(void *x, kiv_atom_long ac, kiv_atom *av)
{
    // An empty value is refused before any message goes out, so listeners hear nothing about it.
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    auto r = reinterpret_cast<kiv_ptr_int>(object_method(x, xsyms().setvalueof, reinterpret_cast<void *>(ac), av));
    // Sent whatever the method returned; a listener cannot take the notice as proof that the value
    // was accepted.
    object_notify(x, xsyms().setvalueof, nullptr);
    return kiv_err(r);
}

extern "C" KIV_EXPORT kiv_err object_getvalueof(void *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    return kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(x, xsyms().getvalueof, ac, av)));
}

extern "C" KIV_EXPORT kiv_err object_setvalueof_ext(void *x, kiv_atom_long ac, kiv_atom *av, kiv_atom_long flags)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    kiv_ptr_int r;
    // Classes without the extended message get the plain one, and flags is then dropped.
    if (has_method_kept(object_class(x), xsyms().setvalueof_ext))
        r = reinterpret_cast<kiv_ptr_int>(object_method(x, xsyms().setvalueof_ext, reinterpret_cast<void *>(ac), av,
                                                        reinterpret_cast<void *>(flags)));
    else
        r = reinterpret_cast<kiv_ptr_int>(object_method(x, xsyms().setvalueof, reinterpret_cast<void *>(ac), av));
    // Both paths notify under the plain setvalueof symbol, so listeners need to know one name.
    object_notify(x, xsyms().setvalueof, nullptr);
    return kiv_err(r);
}

extern "C" KIV_EXPORT kiv_err object_getvalueof_ext(void *x, kiv_atom_long *ac, kiv_atom **av, kiv_atom_long flags)
{
    // Uses the same fallback as the setter: without the extended method the plain getvalueof is
    // sent and flags has no effect.
    if (has_method_kept(object_class(x), xsyms().getvalueof_ext))
        return kiv_err(reinterpret_cast<kiv_ptr_int>(
            object_method(x, xsyms().getvalueof_ext, ac, av, reinterpret_cast<void *>(flags))));
    return kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(x, xsyms().getvalueof, ac, av)));
}

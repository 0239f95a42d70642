// Named dictionaries: registration in the "dictionary" name space, counted
// lookups, object atoms turned into names before they leave an outlet, and
// key-by-key validation.
//
// References: registration keeps the dictionary's own count (it adds none for
// a new name); every dictobj_findregistered_retain and every dictionary named
// in a several-atom send adds one. A send gives back what it took once the
// receivers have run, so a dictionary's life is its holders' alone.
#include "containers/dictobj_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <cstring>
#include <vector>

using kiv::dictobj::atom_text;

namespace {

kiv_symbol *ns_dictionary()
{
    // Kept after the first call. Name spaces are compared by pointer, which works because gensym
    // gives one symbol per text.
    static kiv_symbol *s = gensym("dictionary");
    return s;
}

kiv_symbol *empty_sym()
{
    static kiv_symbol *s = gensym("");
    return s;
}

// Null and the empty symbol both mean that the caller gave no selector.
bool no_selector(kiv_symbol *sel)
{
    return !sel || sel == empty_sym();
}

// The reference symbol of a registered dictionary.
kiv_symbol *refsym_of(kiv_symbol *name)
{
    kiv_symbol *r = object_registered_refsym(ns_dictionary(), name);
    if (r)
        return r;
    error("could not create registered object single symbol for %s", name ? name->name : "");
    // Without a reference symbol from the registry the text is built here: name foo gives
    // "obj:dictionary:foo". snprintf cuts it to the buffer, so a very long name is shortened
    // rather than overrun.
    char buf[256];
    std::snprintf(buf, sizeof buf, "obj:%s:%s", ns_dictionary()->name, name ? name->name : "");
    return gensym(buf);
}

// Only the kind of object survives in the text, not its content. Callers deal with dictionaries
// first, as one would come out here as "<other-object>".
kiv_symbol *placeholder(const kiv_atom *a)
{
    if (atomisatomarray(a))
        return gensym("<atomarray-object>");
    if (atomisstring(a))
        return gensym("<string-object>");
    return gensym("<other-object>");
}

// The name of d, registering it under a fresh unique name when it has none.
kiv_symbol *name_or_register(kiv_dictionary *d)
{
    kiv_symbol *name = dictobj_namefromptr(d);
    if (name)
        return name;
    name = symbol_unique();
    object_register(ns_dictionary(), name, d);
    return name;
}

// Text is compared first, so a symbol and a string object with the same characters match, while
// text never matches a non-text atom. Otherwise the types must agree: an integer 1 does not match
// a float 1.0.
bool same_atom(const kiv_atom &v, const kiv_atom &c)
{
    const char *vt = atom_text(v), *ct = atom_text(c);
    if (vt || ct)
        return vt && ct && std::strcmp(vt, ct) == 0;
    if (v.type != c.type)
        return false;
    // Bitwise: two object atoms match only when they hold the same pointer.
    return std::memcmp(&v.w, &c.w, sizeof v.w) == 0;
}

// Needs at least one atom, since argv[0] is read when there is no selector.
void send_plain(void *outlet, kiv_symbol *sel, kiv_atom_long argc, kiv_atom *argv)
{
    short n = short(argc);
    if (!no_selector(sel)) {
        outlet_anything(outlet, sel, n, argv);
    } else if (argv[0].type == KIV_A_SYM) {
        // A leading symbol becomes the message itself: foo 1 2 goes out as foo with two arguments.
        outlet_anything(outlet, argv[0].w.s, short(n - 1), argv + 1);
    } else {
        outlet_list(outlet, gensym("list"), n, argv);
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_dictionary *dictobj_register(kiv_dictionary *d, kiv_symbol **name)
{
    if (!d || !name)
        return nullptr;
    // The name is in and out: a generated one is written back so the caller learns it.
    if (!*name || *name == empty_sym())
        *name = symbol_unique();
    return static_cast<kiv_dictionary *>(object_register(ns_dictionary(), *name, d));
}

extern "C" KIV_EXPORT kiv_err dictobj_unregister(kiv_dictionary *d)
{
    return object_unregister(d);
}

extern "C" KIV_EXPORT kiv_dictionary *dictobj_findregistered_retain(kiv_symbol *name)
{
    void *d = object_findregistered(ns_dictionary(), name);
    if (d)
        object_retain(d);
    return static_cast<kiv_dictionary *>(d);
}

extern "C" KIV_EXPORT kiv_dictionary *dictobj_findregistered_clone(kiv_symbol *name)
{
    // The reference taken here keeps the source alive while it is cloned and is given back right
    // after. The copy is not registered here.
    kiv_dictionary *d = dictobj_findregistered_retain(name);
    if (!d)
        return nullptr;
    auto *copy = static_cast<kiv_dictionary *>(object_method(d, gensym("object_clone")));
    dictobj_release(d);
    return copy;
}

extern "C" KIV_EXPORT kiv_err dictobj_release(kiv_dictionary *d)
{
    if (d)
        freeobject(d);
    return 0;
}

extern "C" KIV_EXPORT kiv_symbol *dictobj_namefromptr(kiv_dictionary *d)
{
    kiv_symbol *ns = nullptr, *name = nullptr;
    // An object registered in another name space counts as unnamed here.
    if (!d || object_findregisteredbyptr(&ns, &name, d) != 0 || ns != ns_dictionary())
        return nullptr;
    return name;
}

// Rewrites an object atom in place as a symbol and returns 1; null and other atoms are left alone
// and give 0. With flags 1 an unnamed dictionary is registered and a named one gains a reference;
// otherwise an unnamed one becomes a placeholder and no count changes. The pointer is gone from
// the atom afterwards, so a caller that owes a release must have kept it.
extern "C" KIV_EXPORT kiv_atom_long dictobj_atom_safety_flags(kiv_atom *a, kiv_atom_long flags)
{
    if (!a || a->type != KIV_A_OBJ)
        return 0;
    if (atomisdictionary(a)) {
        auto *d = reinterpret_cast<kiv_dictionary *>(a->w.o);
        kiv_symbol *name = dictobj_namefromptr(d);
        if (!name && flags != 1) {
            atom_setsym(a, gensym("<dictionary-object>"));
            return 1;
        }
        if (!name) {
            name = symbol_unique();
            object_register(ns_dictionary(), name, d);
        } else if (flags == 1) {
            dictobj_findregistered_retain(name);
        }
        atom_setsym(a, refsym_of(name));
        return 1;
    }
    atom_setsym(a, placeholder(a));
    return 1;
}

extern "C" KIV_EXPORT kiv_atom_long dictobj_atom_safety(kiv_atom *a)
{
    return dictobj_atom_safety_flags(a, 0);
}

extern "C" KIV_EXPORT void dictobj_atom_release(kiv_atom *a)
{
    // An atom already rewritten as a symbol is ignored, so nothing is released through it.
    if (a && a->type == KIV_A_OBJ && atomisdictionary(a))
        freeobject(a->w.o);
}

extern "C" KIV_EXPORT void dictobj_outlet_atoms_sel(void *outlet, kiv_symbol *sel, kiv_atom_long argc,
                                                    kiv_atom *argv)
{
    // With no atoms a selector still goes out as a bare message; without one nothing is sent.
    if (argc <= 0 || !argv) {
        if (!no_selector(sel))
            outlet_anything(outlet, sel, 0, argv);
        return;
    }
    if (argc == 1) {
        kiv_atom *a = argv;
        if (a->type != KIV_A_OBJ) {
            if (!no_selector(sel))
                outlet_anything(outlet, sel, 1, a);
            else
                outlet_atoms(outlet, 1, a);
            return;
        }
        if (atomisdictionary(a)) {
            auto *d = reinterpret_cast<kiv_dictionary *>(a->w.o);
            // Held until the outlet call returns, so a receiver that drops its own reference
            // cannot free the dictionary mid-send.
            object_retain(d);
            kiv_symbol *name = name_or_register(d);
            kiv_atom out[2];
            atom_setsym(&out[0], ns_dictionary());
            atom_setsym(&out[1], name);
            // With selector foo the receiver gets foo dictionary NAME, without one dictionary
            // NAME. The plain name is used here, not the reference symbol of a longer list.
            if (!no_selector(sel))
                outlet_anything(outlet, sel, 2, out);
            else
                outlet_anything(outlet, ns_dictionary(), 1, out + 1);
            freeobject(d);
            return;
        }
        kiv_atom s;
        atom_setsym(&s, object_isnogood(a->w.o) ? gensym("<other-object>") : placeholder(a));
        if (!no_selector(sel))
            outlet_anything(outlet, sel, 1, &s);
        else
            outlet_anything(outlet, s.w.s, 0, nullptr);
        return;
    }
    bool any_object = false;
    for (kiv_atom_long i = 0; i < argc && !any_object; i++)
        any_object = argv[i].type == KIV_A_OBJ;
    if (!any_object) {
        send_plain(outlet, sel, argc, argv);
        return;
    }
    // The conversion overwrites atoms, so it works on a copy and the caller's array keeps its
    // objects.
    std::vector<kiv_atom> copy(argv, argv + argc);
    // Dictionaries that already had a name get a reference for the send,
    // given back after it.
    std::vector<void *> lent;
    for (kiv_atom &a : copy) {
        // The name is checked before the conversion, which may register one. If an unnamed
        // dictionary stands twice in the list, the first atom registers it without a reference;
        // the second finds the name, adds one and is lent once, so the counts balance.
        if (a.type == KIV_A_OBJ && atomisdictionary(&a) &&
            dictobj_namefromptr(reinterpret_cast<kiv_dictionary *>(a.w.o)))
            lent.push_back(a.w.o);
        dictobj_atom_safety_flags(&a, 1);
    }
    send_plain(outlet, sel, argc, copy.data());
    for (void *d : lent)
        freeobject(d);
}

extern "C" KIV_EXPORT void dictobj_outlet_atoms(void *outlet, kiv_atom_long argc, kiv_atom *argv)
{
    dictobj_outlet_atoms_sel(outlet, nullptr, argc, argv);
}

// Each validator key must be in the candidate with at least one atom, and its atoms must match the
// start of the candidate's. For 1 2, a candidate 1 2 3 passes and 1 fails. Extra candidate keys
// are ignored, and a validator without keys accepts everything.
extern "C" KIV_EXPORT kiv_atom_long dictobj_validate(kiv_dictionary *validator, kiv_dictionary *candidate)
{
    if (!validator || !candidate)
        return 0;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(validator, &n, &keys);
    if (!keys || n == 0)
        return 1;
    kiv_atom_long ok = 1;
    for (kiv_atom_long i = 0; ok && i < n; i++) {
        kiv_atom_long vc = 0, cc = 0;
        kiv_atom *vv = nullptr, *cv = nullptr;
        dictionary_getatoms_ext(validator, keys[i], 0, &vc, &vv);
        // This comes before the wildcard test, so even "*" needs the key to be there with a value.
        if (dictionary_getatoms_ext(candidate, keys[i], 0, &cc, &cv) != 0 || cc < 1 || !cv) {
            ok = 0;
            break;
        }
        const char *first = vc >= 1 ? atom_text(vv[0]) : nullptr;
        if (first && std::strcmp(first, "*") == 0)
            continue; // any value passes (a symbol or a string object)
        if (cc < vc) {
            ok = 0;
            break;
        }
        for (kiv_atom_long k = 0; k < vc; k++)
            if (!same_atom(vv[k], cv[k])) {
                // The break leaves only the inner loop; the outer one stops on its test of ok.
                ok = 0;
                break;
            }
    }
    // Failures in the loop break rather than return, so the key array is freed on them too.
    dictionary_freekeys(validator, n, keys);
    return ok;
}

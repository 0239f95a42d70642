// Shared pieces of the built-in object classes: the box being made,
// tooltip texts and the common ways of sending atoms on.
#include "objects/objects_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_proxy.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <cstdarg>
#include <cstdio>

// Gives the object classes common routines for looking up bound objects, formatting text, sending
// atoms and managing proxies. The two sending routines differ in where the selector comes from:
// one takes it from the first atom, the other gets it as an argument. Both limit their counts with
// objects_short_count before calling an outlet. The only lasting state is a few symbols looked up
// once, while the objects bound to them are read afresh on each call.
void *objects_creating_box()
{
    static kiv_symbol *const box = gensym("#B");
    return box->thing;
}

void objects_assist(char *s, const char *fmt, ...)
{
    if (!s)
        return;
    va_list ap;
    va_start(ap, fmt);
    kiv_vsnprintf_c(s, kObjectsAssistMax, fmt, ap);
    va_end(ap);
}

void objects_add_slot_methods(kiv_class *c, const kiv_method *ins, const kiv_method *fts, const kiv_method *sms,
                              int n)
{
    // Sixteen bytes are enough for any int: two letters, up to ten digits and the final zero.
    char name[16];
    for (int k = 0; k < n; k++) {
        // Names count from 1 and arrays from 0, so ins[0] becomes "in1". Each of the three arrays
        // must hold n methods.
        std::snprintf(name, sizeof name, "in%d", k + 1);
        class_addmethod(c, ins[k], name, KIV_A_LONG, 0);
        std::snprintf(name, sizeof name, "ft%d", k + 1);
        class_addmethod(c, fts[k], name, KIV_A_FLOAT, 0);
        std::snprintf(name, sizeof name, "sm%d", k + 1);
        class_addmethod(c, sms[k], name, KIV_A_GIMME, 0);
    }
}

const char *objects_atomtext(const kiv_atom *a, char *buf, kiv_atom_long size)
{
    if (!buf || size <= 0)
        return "";
    buf[0] = 0;
    // A null atom leaves the text empty, and a failed conversion clears whatever was partly
    // written.
    if (a && atom_gettext(1, a, &size, &buf, KIV_GETTEXT_SYM_RAW) != 0)
        buf[0] = 0;
    return buf;
}


void objects_outlet_rest(void *out, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 0 || !av) {
        outlet_bang(out);
        return;
    }
    switch (av[0].type) {
    // The symbol becomes the selector and is not counted: "set 1 2" goes out as "set" with two
    // atoms.
    case KIV_A_SYM: outlet_anything(out, av[0].w.s, objects_short_count(ac - 1), av + 1); break;
    case KIV_A_LONG:
        if (ac == 1)
            outlet_int(out, av[0].w.l);
        else
            outlet_list(out, nullptr, objects_short_count(ac), av);
        break;
    case KIV_A_FLOAT:
        if (ac == 1)
            outlet_float(out, av[0].w.f);
        else
            outlet_list(out, nullptr, objects_short_count(ac), av);
        break;
    default: break;
    }
}

void objects_outlet_message(void *out, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    static kiv_symbol *const bang = gensym("bang"), *const sint = gensym("int"), *const sfloat = gensym("float"),
                             *const list = gensym("list");
    // "int" or "float" without an atom fails its test and leaves through the last branch as a bare
    // selector.
    if (s == bang)
        outlet_bang(out);
    else if (s == sint && ac > 0 && av)
        outlet_int(out, atom_getlong(av));
    else if (s == sfloat && ac > 0 && av)
        outlet_float(out, atom_getfloat(av));
    else if (s == list)
        outlet_list(out, nullptr, objects_short_count(ac), av);
    else
        outlet_anything(out, s, objects_short_count(ac), av);
}

void *objects_preset_buffer()
{
    static kiv_symbol *const preset = gensym("_preset"), *const binbuf = gensym("binbuf");
    kiv_object *b = preset->thing;
    // Validity is tested before the class name is asked for, and an object of another class bound
    // to the symbol is refused.
    return b && !object_isnogood(b) && object_classname(b) == binbuf ? b : nullptr;
}

void **objects_proxies_new(void *owner, kiv_int32 n, kiv_int32 *inletloc)
{
    // At least one slot is made even for n of 0, so null means only that memory ran out.
    auto **p = static_cast<void **>(sysmem_newptrclear((n > 0 ? n : 1) * kiv_atom_long(sizeof(void *))));
    for (kiv_int32 k = n; p && k >= 1; k--)
        p[k - 1] = proxy_new(owner, k, inletloc);
    return p;
}

void objects_proxies_free(void **proxies, kiv_int32 n)
{
    if (!proxies)
        return;
    // Empty slots are skipped. Pass the same n as at creation, since the array does not store its
    // length.
    for (kiv_int32 k = 0; k < n; k++)
        if (proxies[k])
            proxy_delete(proxies[k]);
    sysmem_freeptr(proxies);
}

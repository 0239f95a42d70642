// "obex_tester" and "obex_tester_subclass": test classes that exercise the
// method, attribute, sticky-attribute and dictionary machinery and report
// what reaches them.
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include "kernel/attributes/attr_private.h"
#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"

#include <cmath>
#include <cstdio>

namespace {

struct Tester {
    kiv_object ob;
    kiv_symbol *attrsym;
    kiv_int32 zero;
    kiv_int32 attrint;
    kiv_int32 ints[3];
    unsigned char attrchar;
    float attrfloat;
    kiv_int32 attrintarray[10];
    kiv_int32 intarraycount;
    kiv_atom attratomarray[10];
    kiv_int32 atomarraycount;
    kiv_int32 anotherattrint;
};

kiv_class *g_tester = nullptr;
kiv_class *g_subclass = nullptr;

void both(const char *text)
{
    post("%s", text);
    cpost("%s\n", text);
}

void *t_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void *t_new_sub(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return class_super_construct(g_subclass, s, reinterpret_cast<void *>(ac), av, nullptr, nullptr, nullptr, nullptr,
                                 nullptr);
}

void *t_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Tester *>(object_alloc(g_tester));
    if (!x)
        return nullptr;
    x->attrsym = ksyms().empty;
    x->zero = 0;
    x->attrint = 0;
    x->ints[0] = 10;
    x->ints[1] = 20;
    x->ints[2] = 30;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(av[0].w.o));
    return x;
}

void *t_cant(Tester *)
{
    both("obex tester CANT");
    return nullptr;
}

void *t_gimme(Tester *, kiv_symbol *, kiv_atom_long ac, kiv_atom *)
{
    post("obex tester gimme: ac %d", int(ac));
    return nullptr;
}

kiv_err t_gimmeback(Tester *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    kiv_atom_long v = ac > 0 ? atom_getlong(av) : 0;
    post("obex tester gimmeback av = %d", int(v));
    if (rv)
        atom_setlong(rv, ac > 0 ? v * v : -1);
    return 0;
}

void *t_bang(Tester *)
{
    both("obex tester bang");
    return nullptr;
}

void *t_int(Tester *, kiv_atom_long n)
{
    char text[64];
    std::snprintf(text, sizeof text, "obex tester int %lld", static_cast<long long>(n));
    both(text);
    return nullptr;
}

void *t_float(Tester *, double f)
{
    char text[64];
    std::snprintf(text, sizeof text, "obex tester float %f", f);
    both(text);
    return nullptr;
}

void *t_symbol(Tester *, kiv_symbol *s)
{
    char text[512];
    std::snprintf(text, sizeof text, "obex tester symbol %s", s ? s->name : "");
    both(text);
    return nullptr;
}

void *t_anything(Tester *, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    post("obex tester anything: %s", s ? s->name : "");
    return nullptr;
}

void *t_task(Tester *)
{
    both("obex tester starting backgroundtask");
    double start = systimer_gettime();
    double r = 0;
    for (long i = 0; i < 100000000; i++)
        r += std::sin(double(i)) * std::cos(double(i)) + std::sqrt(double(i));
    char text[128];
    std::snprintf(text, sizeof text, "obex tester finished backgroundtask result=%f time=%f", r,
                  systimer_gettime() - start);
    both(text);
    return nullptr;
}

void *t_complete(Tester *, void *obj)
{
    both("obex tester backgroundtask COMPLETE");
    if (obj)
        freeobject(obj);
    return nullptr;
}

void *t_notify(Tester *, kiv_symbol *sender, kiv_symbol *msg, void *obj, void *data)
{
    char text[512];
    std::snprintf(text, sizeof text, "obex tester NOTIFY: sender=%s, msg=%s, class=%s, obj=%p, data=%lx",
                  sender ? sender->name : "", msg ? msg->name : "", object_classname(obj)->name, obj,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)));
    both(text);
    return nullptr;
}

kiv_err char_get(Tester *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!*ac || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    atom_setlong(*av, x->attrchar);
    return 0;
}

kiv_err char_set(Tester *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 1 && av)
        x->attrchar = static_cast<unsigned char>(atom_getlong(av));
    return 0;
}

void *s_int(Tester *x, kiv_atom_long n)
{
    char text[64];
    std::snprintf(text, sizeof text, "SUBCLASS int %lld", static_cast<long long>(n));
    both(text);
    post("SUBCLASS calling super int");
    object_super_method(x, gensym("int"), reinterpret_cast<void *>(n), nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr);
    post("SUBCLASS calling fakebang");
    object_method(x, gensym("fakebang"));
    return nullptr;
}

void mark_method(kiv_class *c, const char *method, const char *attr)
{
    if (void *mo = class_getmethod_object(c, gensym(method)))
        object_addattr_parse(mo, attr, gensym("long"), 0, "1");
}

void sticky(kiv_class *c, const char *name, const char *value)
{
    class_sticky(c, gensym("sticky_attr"), gensym(name), attribute_new_parse(name, gensym("symbol"), 0, value));
}

} // namespace

kiv_err obex_tester_classinit()
{
    const AttrSyms &s = asyms();
    g_tester = class_new("obex_tester", kmeth(t_new), nullptr, sizeof(Tester), nullptr, KIV_A_GIMME, 0);
    if (!g_tester)
        return KIV_ERR_OUT_OF_MEM;
    kiv_class *c = g_tester;
    class_addmethod(c, kmeth(t_cant), "cant", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(t_gimme), "gimme", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(t_gimmeback), "gimmeback", KIV_A_GIMMEBACK, 0);
    class_addmethod(c, kmeth(t_bang), "bang", 0);
    class_addmethod(c, kmeth(t_int), "int", KIV_A_OPTLONG, 0);
    class_addmethod(c, kmeth(t_float), "float", KIV_A_OPTFLOAT, 0);
    class_addmethod(c, kmeth(t_symbol), "symbol", KIV_A_OPTSYM, 0);
    class_addmethod(c, kmeth(t_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(t_anything), "myhiddenmess", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(t_task), "task", 0);
    class_addmethod(c, kmeth(t_complete), "complete", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(t_notify), "notify", KIV_A_CANT, 0);
    mark_method(c, "myhiddenmess", "undocumented");
    mark_method(c, "myhiddenmess", "obsolete");
    mark_method(c, "cant", "documentable");

    sticky(c, "category", "group1");
    sticky(c, "anotherthing", "so damn sticky");
    class_addattr(c, attr_offset_new("attrchar", s.c8, 0, kmeth(char_get), kmeth(char_set), offsetof(Tester, attrchar)));
    class_addattr(c, attr_offset_new("attrint", s.long_, 0, nullptr, nullptr, offsetof(Tester, attrint)));
    class_sticky_clear(c, gensym("sticky_attr"), gensym("category"));
    sticky(c, "category", "group2");
    class_addattr(c, attr_offset_new("attrfloat", s.float32, 0, nullptr, nullptr, offsetof(Tester, attrfloat)));
    class_addattr(c, attr_offset_new("attrsym", s.symbol, 0, nullptr, nullptr, offsetof(Tester, attrsym)));
    class_sticky_clear(c, gensym("sticky_attr"), gensym("category"));
    class_addattr(c, attr_offset_array_new("attrintarray", s.long_, 10, 0, nullptr, nullptr,
                                           offsetof(Tester, intarraycount), offsetof(Tester, attrintarray)));
    class_sticky_clear(c, gensym("sticky_attr"), nullptr);
    class_addattr(c, attr_offset_array_new("attratomarray", s.atom, 10, 0, nullptr, nullptr,
                                           offsetof(Tester, atomarraycount), offsetof(Tester, attratomarray)));
    class_attr_addattr_parse(c, "attrchar", "default", s.c8, 0, "5");
    class_attr_addattr_parse(c, "attrfloat", "default", s.float32, 0, "27.");
    class_attr_addattr_parse(c, "attratomarray", "default", s.atom, 0, "wacky 2 39. stuff");
    class_attr_addattr_parse(c, "attrchar", "save", s.long_, 0, "1");
    class_attr_addattr_parse(c, "attrint", "save", s.long_, 0, "1");
    static const double pair[2] = {1.5, 2.5};
    class_attr_addattr_format(c, "attratomarray", "squigglestuff", s.atom, 0, "cDsp", 'q', 2, pair,
                              gensym("squiggle"), "wiggle 3");
    class_register(ksyms().nobox, c);

    g_subclass = class_new("obex_tester_subclass", kmeth(t_new_sub), nullptr, sizeof(Tester), nullptr, KIV_A_GIMME, 0);
    if (!g_subclass)
        return KIV_ERR_OUT_OF_MEM;
    class_subclass(c, g_subclass);
    class_addmethod(g_subclass, kmeth(t_bang), "fakebang", 0);
    class_addmethod(g_subclass, kmeth(s_int), "int", KIV_A_OPTLONG, 0);
    class_addattr(g_subclass,
                  attr_offset_new("anotherattrint", s.long_, 0, nullptr, nullptr, offsetof(Tester, anotherattrint)));
    class_register(ksyms().nobox, g_subclass);
    return 0;
}

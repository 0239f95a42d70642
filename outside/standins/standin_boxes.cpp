// Stand-ins for box classes that come from outside the program: each is a
// box of its class name with inlet 0 and outlet 0; "message" keeps its
// "text" and "attrui" its "attr", saved with the box. They do nothing with
// what they receive, but for two: a click on "textbutton" sends a bang, and
// a bang to "message" sends the text's ";" lines to their receivers. The
// class-init is last.
#include "standins/standin_boxes.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

struct StandIn {
    kiv_jbox box;
    void *outlet;
    kiv_symbol *text; // "text" of "message", "attr" of "attrui"
};

kiv_class *g_classes[6];

void *standin_new(kiv_class *c, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<StandIn *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->box, KIV_JBOX_DRAWFIRSTIN, ac, av);
    x->box.b_object = x;
    x->text = gensym("");
    x->outlet = outlet_new(x, nullptr);
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

template <int I>
void *standin_new_n(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return standin_new(g_classes[I], ac, av);
}

void standin_free(StandIn *x)
{
    jbox_free(&x->box);
}

// A symbol or a string's text, kept as it is.
kiv_err set_text(StandIn *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av && av->type == KIV_A_SYM)
        x->text = av->w.s;
    else if (ac > 0 && av && av->type == KIV_A_OBJ && av->w.o && object_classname_compare(av->w.o, gensym("string")))
        x->text = gensym(string_getptr(reinterpret_cast<kiv_string *>(av->w.o)));
    else if (ac > 0 && av)
        x->text = atom_getsym(av);
    return 0;
}

// A click on "textbutton": a bang once the button is let go.
void *textbutton_mousedown(StandIn *, void *, kiv_pt, kiv_atom_long)
{
    return nullptr;
}

void *textbutton_mouseup(StandIn *x, void *, kiv_pt, kiv_atom_long)
{
    outlet_bang(x->outlet);
    return nullptr;
}

// A bang to "message": each ";" line after the first goes to the object bound
// to its first word, the next word its selector ("list" for a number).
void message_bang(StandIn *x)
{
    const std::string text = x->text ? x->text->name : "";
    size_t at = text.find(';');
    while (at != std::string::npos) {
        const size_t end = text.find(';', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (atom_setparse(&ac, &av, line.c_str()) != 0 || !av || ac < 1 || av[0].type != KIV_A_SYM) {
            sysmem_freeptr(av);
            continue;
        }
        void *to = av[0].w.s->thing;
        if (to && !object_isnogood(to)) {
            if (ac >= 2 && av[1].type == KIV_A_SYM)
                typedmess(to, av[1].w.s, ac - 2, av + 2);
            else
                typedmess(to, gensym("list"), ac - 1, av + 1);
        }
        sysmem_freeptr(av);
    }
}

} // namespace

kiv_err standin_boxes_classinit()
{
    if (g_classes[0])
        return 0;
    struct Row {
        const char *name;
        kiv_method ctor;
        const char *textattr;
    };
    const Row rows[] = {{"button", kmeth(standin_new_n<0>), nullptr},
                        {"number", kmeth(standin_new_n<1>), nullptr},
                        {"flonum", kmeth(standin_new_n<2>), nullptr},
                        {"attrui", kmeth(standin_new_n<3>), "attr"},
                        {"message", kmeth(standin_new_n<4>), "text"},
                        {"textbutton", kmeth(standin_new_n<5>), "text"}};
    for (int i = 0; i < 6; i++) {
        kiv_class *c = class_new(rows[i].name, rows[i].ctor, kmeth(standin_free), sizeof(StandIn), nullptr,
                                 KIV_A_GIMME, 0);
        if (!c)
            return KIV_ERR_OUT_OF_MEM;
        c->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(c, 0);
        if (rows[i].textattr) {
            class_addattr(c, attr_offset_new(rows[i].textattr, gensym("symbol"), 0, nullptr, kmeth(set_text),
                                             kiv_uint32(offsetof(StandIn, text))));
            class_attr_addattr_parse(c, rows[i].textattr, "save", gensym("long"), 0, "1");
        }
        if (kiv_err e = class_register(gensym("box"), c); e != 0) {
            class_free(c);
            return e;
        }
        if (i == 4)
            class_addmethod(c, kmeth(message_bang), "bang", 0);
        if (i == 5) {
            class_addmethod(c, kmeth(textbutton_mousedown), "mousedown", KIV_A_CANT, 0);
            class_addmethod(c, kmeth(textbutton_mouseup), "mouseup", KIV_A_CANT, 0);
        }
        g_classes[i] = c;
    }
    return 0;
}

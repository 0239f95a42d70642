// The inlet and outlet boxes of subpatchers. Each gives its patcher object
// one inlet (one outlet), which the box around the patcher shows as its own:
// a message into that inlet leaves the inlet box's outlet inside; a message
// into an outlet box leaves the patcher's outlet. The relay is the kernel's
// inlet and outlet records alone (no method of the boxes runs); the outlet a
// relay inlet feeds remembers that inlet, so the real source of a message can
// be traced back through the subpatcher.
#include "boxes/box_private.h"
#include "boxes/box_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcher/patcher_shared.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kiv::boxes;
using namespace kiv::attrs;

namespace {

struct PortBox {
    kiv_jbox box;
    void *port;         // the patcher's inlet (outlet) record
    kiv_string *comment;
    void *patcher;
    kiv_uint32 index;   // 1-based number, 0 outside a box
    double tricolor[4];
};

kiv_class *g_inlet = nullptr;
kiv_class *g_outlet = nullptr;

bool is_outlet_box(PortBox *x)
{
    return object_class(x) == g_outlet;
}

kiv_jbox *enclosing(PortBox *x)
{
    void *p = x->patcher && !object_isnogood(x->patcher) ? x->patcher : nullptr;
    return p ? box_cast(jpatcher_get_box(p)) : nullptr;
}

// The 1-based place of the port among the enclosing box's pins.
kiv_uint32 number(PortBox *x)
{
    kiv_jbox *owner = enclosing(x);
    if (!owner || !x->port)
        return 0;
    const bool out = is_outlet_box(x);
    const kiv_atom_long n = out ? jbox_countoutlets(owner) : jbox_countinlets(owner);
    for (kiv_atom_long i = 0, k = 0; i < n; i++) {
        void *pin = out ? jbox_getoutlet(owner, i) : jbox_getinlet(owner, i);
        if (pin == owner->b_object)
            continue; // an object's own first inlet is no port
        k++;
        if (pin == x->port)
            return kiv_uint32(k);
    }
    return 0;
}

// The numbers of the other port boxes of the class may have moved.
void redraw_siblings(PortBox *x)
{
    kiv_patcher *p = patcher_cast(x->patcher);
    if (!p || p->freeing || !p->boxes)
        return;
    for (kiv_atom_long i = 0, n = linklist_getsize(p->boxes); i < n; i++) {
        void *o = linklist_getindex(p->boxes, i);
        if (o != x && object_class(o) == object_class(x))
            jbox_redraw(static_cast<kiv_jbox *>(o));
    }
}

void *m_imbed(PortBox *x, kiv_jbox *owner)
{
    if (!owner || !x->port)
        return nullptr;
    void *noimbed = nullptr;
    const bool share = object_obex_lookup(owner, gensym("##noimbedinoutlets##"), &noimbed) != 0;
    auto *pob = static_cast<kiv_object *>(x->patcher);
    if (is_outlet_box(x)) {
        if (share)
            owner->b_ob.o_outlet = pob->o_outlet;
        jbox_placeoutlet(owner, x->port);
    } else {
        if (share)
            owner->b_ob.o_inlet = pob->o_inlet;
        jbox_placeinlet(owner, x->port);
    }
    jbox_refreshlets(owner);
    return nullptr;
}

void *m_jsave(PortBox *x, kiv_dictionary *d)
{
    x->index = number(x);
    if (!d)
        return nullptr;
    if (x->comment)
        dictionary_appendsym(d, gensym("comment"), gensym(string_getptr(x->comment) ? string_getptr(x->comment) : ""));
    dictionary_appendlong(d, gensym("index"), kiv_atom_long(x->index));
    return nullptr;
}

void *m_getindex(PortBox *x)
{
    x->index = number(x);
    return reinterpret_cast<void *>(uintptr_t(x->index));
}

void *m_assist(PortBox *x, void *, kiv_atom_long, kiv_atom_long, char *out)
{
    if (!out)
        return nullptr;
    const char *c = x->comment ? string_getptr(x->comment) : nullptr;
    if (c && c[0])
        std::snprintf(out, 512, "\"%s\"", c);
    else if (is_outlet_box(x))
        std::snprintf(out, 512, "%s", symbol_tr(gensym("Sends Messages Out Patcher's Outlet"))->name);
    else
        std::snprintf(out, 512, "%s", symbol_tr(gensym("Outputs Incoming Messages to Patcher"))->name);
    return nullptr;
}

// Opens the patcher around the enclosing box.
void *m_dblclick(PortBox *x)
{
    kiv_jbox *owner = enclosing(x);
    void *parent = owner ? box_patcher(owner) : nullptr;
    if (parent) {
        object_method(parent, gensym("vis"));
        void *boxes[1] = {owner};
        box_tinge().tinge(parent, 1, boxes, 1);
    }
    return nullptr;
}

// The patcher's background, a triangle in "tricolor" pointing in, and the
// port's number ("i" or "o" outside a box) once the box is 14 wide.
void *m_paint(PortBox *x, void *view)
{
    const kiv_uint32 n = number(x);
    if (n != x->index) {
        x->index = n;
        redraw_siblings(x);
    }
    kiv_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return nullptr;
    const bool out = is_outlet_box(x);
    kiv_rect r{};
    jbox_get_rect_for_view(x, view, &r);
    kiv_jrgba bg{1, 1, 1, 1};
    if (x->patcher)
        jpatcher_get_bgcolor(x->patcher, &bg);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_save(g);
    jgraphics_scale(g, r.width, r.height);
    jgraphics_set_source_rgba(g, x->tricolor[0], x->tricolor[1], x->tricolor[2], x->tricolor[3]);
    if (out)
        jgraphics_triangle(g, 0.25, 0.1, 0.5, 0.4, 0.75, 0.1);
    else
        jgraphics_triangle(g, 0.25, 0.6, 0.5, 0.9, 0.75, 0.6);
    jgraphics_fill(g);
    jgraphics_restore(g);
    const double w = r.width;
    if (!(w >= 14.0))
        return nullptr;
    const std::string text = n ? std::to_string(n) : (out ? "o" : "i");
    kiv_symbol *family = x->patcher ? object_attr_getsym(x->patcher, gensym("fontname")) : nullptr;
    kiv_jfont *font = jfont_create(family && family->name[0] ? family->name : systemfontname(), 0, 1, 0.4 * w);
    kiv_jrgba ink{1, 1, 1, 1};
    if (x->patcher)
        object_attr_getcolor(x->patcher, gensym("textcolor_inverse"), &ink);
    kiv_jtextlayout *layout = jtextlayout_withbgcolor(g, nullptr);
    jtextlayout_set(layout, text.c_str(), font, 0.2 * w, (out ? 0.45 : 0.05) * w, 0.6 * w, 0.5 * w,
                    KIV_JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, 0);
    jtextlayout_settextcolor(layout, &ink);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
    return nullptr;
}

// The old text format: x, y and a width that is also the height.
void *m_stdargs(kiv_dictionary *d, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!d || ac < 3 || !av)
        return nullptr;
    kiv_atom r[4];
    atom_setfloat(&r[0], atom_getfloat(av));
    atom_setfloat(&r[1], atom_getfloat(av + 1));
    atom_setfloat(&r[2], atom_getfloat(av + 2));
    atom_setfloat(&r[3], atom_getfloat(av + 2));
    dictionary_appendatoms(d, bsym().patching_rect, 4, r);
    return nullptr;
}

kiv_err get_comment(PortBox *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const char *c = x->comment ? string_getptr(x->comment) : nullptr;
    if (!c || !c[0]) {
        *ac = 0;
        return 0;
    }
    return out_sym(gensym(c), ac, av);
}

kiv_err set_comment(PortBox *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    const char *text = "";
    if (ac > 0 && av && av->type == KIV_A_SYM)
        text = av->w.s->name;
    else if (ac > 0 && av && av->type == KIV_A_OBJ && av->w.o && object_classname_compare(av->w.o, gensym("string")))
        text = string_getptr(reinterpret_cast<kiv_string *>(av->w.o));
    if (x->comment)
        method_text(x->comment, gensym("setvaluetext"), text ? text : "");
    return 0;
}

void *port_new(kiv_class *c, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<PortBox *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0x26, ac, av);
    x->box.b_object = x;
    x->patcher = x->box.b_patcher;
    x->comment = string_new("");
    x->index = 0;
    if (x->patcher) {
        if (c == g_outlet) {
            auto *o = static_cast<kiv_outlet *>(outlet_append(x->patcher, nullptr, nullptr));
            x->port = o;
            void *relay = o ? inlet_append(x, o, nullptr, nullptr) : nullptr;
            if (o)
                outlet_setrelay(o, relay);
        } else {
            auto *o = static_cast<kiv_outlet *>(outlet_new(x, nullptr));
            void *relay = o ? inlet_append(x->patcher, o, nullptr, nullptr) : nullptr;
            x->port = relay;
            if (o)
                outlet_setrelay(o, relay);
        }
        jbox_refreshlets(&x->box);
        if (kiv_jbox *owner = enclosing(x))
            m_imbed(x, owner);
    }
    box_apply_dictionary(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

void *inlet_box_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return port_new(g_inlet, ac, av);
}

void *outlet_box_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return port_new(g_outlet, ac, av);
}

void port_free(PortBox *x)
{
    kiv_jbox *owner = enclosing(x);
    void *parent = owner ? box_patcher(owner) : nullptr;
    if (x->port) {
        if (parent) {
            object_method(parent, gensym("freelinesconnectedto"), owner, reinterpret_cast<void *>(1), x->port);
        } else {
            freeobject(x->port);
            if (owner)
                jbox_refreshlets(owner);
        }
        x->port = nullptr;
    }
    redraw_siblings(x);
    jbox_free(&x->box);
    if (x->comment)
        freeobject(x->comment);
    x->comment = nullptr;
}

kiv_class *make_class(const char *name, kiv_method ctor, bool outlet)
{
    kiv_class *c = class_new(name, ctor, kmeth(port_free), sizeof(PortBox), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return nullptr;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, KIV_JBOX_OPT_FIXWIDTH);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 30. 30.");
    auto add_comment = [&] {
        class_addattr(c, attribute_new("comment", gensym("symbol"), 0, kmeth(get_comment), kmeth(set_comment)));
        add_marks(c, "comment", "symbol",
                  Marks{.label = "Comment", .category = "Behavior", .style = "text_onesymbol", .basic = true});
        add_flag_attr(c, "comment", "selfsave");
        add_symbol_attr(c, "comment", "introduced", gensym("7.0.0"));
    };
    auto add_port = [&] {
        class_addattr(c, attr_offset_new(outlet ? "outlet" : "inlet", gensym("object"), 770, nullptr, nullptr,
                                         kiv_uint32(offsetof(PortBox, port))));
    };
    if (outlet) {
        add_port();
        add_comment();
    } else {
        add_comment();
        add_port();
    }
    class_addattr(c, attr_offset_array_new("tricolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                           kiv_uint32(offsetof(PortBox, tricolor))));
    add_marks(c, "tricolor", "float64",
              Marks{.label = "Triangle Color", .style = "rgba", .saved = kSave, .paint = true,
                    .preview = "triangle_fill_270"});
    add_symbol_attr(c, "tricolor", "introduced", gensym("7.0.0"));
    for (const char *m : {"jsave", "imbed", "getindex", "assist", "mousedoubleclick", "dblclick"}) {
        kiv_method fn = !std::strcmp(m, "jsave")      ? kmeth(m_jsave)
                        : !std::strcmp(m, "imbed")    ? kmeth(m_imbed)
                        : !std::strcmp(m, "getindex") ? kmeth(m_getindex)
                        : !std::strcmp(m, "assist")   ? kmeth(m_assist)
                                                      : kmeth(m_dblclick);
        class_addmethod(c, fn, m, KIV_A_CANT, 0);
    }
    class_addmethod(c, kmeth(m_stdargs), "stdargs", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_paint), "paint", KIV_A_CANT, 0);
    if (class_register(bsym().box, c) != 0) {
        class_free(c);
        return nullptr;
    }
    return c;
}

} // namespace

kiv_err inlet_box_classinit()
{
    if (!g_inlet)
        g_inlet = make_class("inlet", kmeth(inlet_box_new), false);
    return g_inlet ? 0 : KIV_ERR_GENERIC;
}

kiv_err outlet_box_classinit()
{
    if (!g_outlet)
        g_outlet = make_class("outlet", kmeth(outlet_box_new), true);
    return g_outlet ? 0 : KIV_ERR_GENERIC;
}

// The common attributes of every box class: one table in the order of
// registration, the optional groups the class options switch on, and the
// getters and setters behind them (stored fields of the box record, or values
// computed on every read).
#include "boxes/box_assist.h"
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_methods.h"
#include "boxes/box_seams.h"
#include "containers/dictionary_shared.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcher/patcher_shared.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

using namespace kiv::boxes;
using namespace kiv::attrs;
using BoxAttr = kiv::attrs::AttrDef<kiv_jbox>;

namespace {

constexpr kiv_uint32 kBoxAttr = KIV_ATTR_IS_JBOXATTR;
constexpr kiv_uint32 kSetOnly = KIV_ATTR_GET_OPAQUE | KIV_ATTR_GET_OPAQUE_USER; // 0x101
constexpr kiv_uint32 kBoxReadOnly = 0x302;

#define BOFF(field) offsetof(kiv_jbox, field)

// ---- rectangles ----

kiv_err get_refused(kiv_jbox *, void *, kiv_atom_long *, kiv_atom **)
{
    return KIV_ERR_GENERIC;
}

// Read-only for code too: the attribute interface does not consult the flags,
// and only the box base writes these fields.
kiv_err set_refused(kiv_jbox *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

kiv_err out_rect(const kiv_rect &r, int n, int first, kiv_atom_long *ac, kiv_atom **av)
{
    const double v[4] = {r.x, r.y, r.width, r.height};
    return out_doubles(v + first, n, ac, av);
}

kiv_err get_presentation_rect(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_rect(b->b_presentation ? b->b_presentation_rect : b->b_patching_rect, 4, 0, ac, av);
}

kiv_err get_patching_position(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_rect(b->b_patching_rect, 2, 0, ac, av);
}

kiv_err get_presentation_position(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_rect(b->b_presentation ? b->b_presentation_rect : b->b_patching_rect, 2, 0, ac, av);
}

kiv_err get_patching_size(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_rect(b->b_patching_rect, 2, 2, ac, av);
}

kiv_err get_presentation_size(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_rect(b->b_presentation ? b->b_presentation_rect : b->b_patching_rect, 2, 2, ac, av);
}

kiv_err set_patching_rect(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    jbox_setrectfromatoms(b, bsym().patching_rect, ac, av);
    return 0;
}

kiv_err set_presentation_rect(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    jbox_setrectfromatoms(b, bsym().presentation_rect, ac, av);
    return 0;
}

// Both rectangles, each followed by the box's own notification.
kiv_err set_rect(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    const BoxSyms &s = bsym();
    jbox_setrectfromatoms(b, s.presentation_rect, ac, av);
    object_notify(b, s.attr_modified, object_attr_get(b, s.presentation_rect));
    jbox_setrectfromatoms(b, s.patching_rect, ac, av);
    object_notify(b, s.attr_modified, object_attr_get(b, s.patching_rect));
    return 0;
}

kiv_err set_patching_position(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    jbox_setrectfromatoms(b, bsym().patching_rect, ac < 2 ? ac : 2, av);
    return 0;
}

kiv_err set_presentation_position(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    jbox_setrectfromatoms(b, bsym().presentation_rect, ac < 2 ? ac : 2, av);
    return 0;
}

kiv_err set_position(kiv_jbox *b, void *a, kiv_atom_long ac, kiv_atom *av)
{
    set_presentation_position(b, a, ac, av);
    return set_patching_position(b, a, ac, av);
}

kiv_err set_size_of(kiv_jbox *b, kiv_symbol *which, kiv_atom_long ac, kiv_atom *av)
{
    if (ac != 2 || !av)
        return KIV_ERR_GENERIC;
    kiv_rect *r = box_rect(b, which);
    jbox_setrect(b, which, r->x, r->y, atom_getfloat(av), atom_getfloat(av + 1));
    return 0;
}

kiv_err set_patching_size(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_size_of(b, bsym().patching_rect, ac, av);
}

kiv_err set_presentation_size(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_size_of(b, bsym().presentation_rect, ac, av);
}

kiv_err set_size(kiv_jbox *b, void *a, kiv_atom_long ac, kiv_atom *av)
{
    kiv_err e = set_presentation_size(b, a, ac, av);
    return e ? e : set_patching_size(b, a, ac, av);
}

kiv_err set_presentation(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    jbox_setpresentation(b, atom_getlong(av) != 0);
    return 0;
}

// ---- identity ----

kiv_err get_kivclass(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_sym(object_classname(box_object(b)), ac, av);
}

kiv_err get_object(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(box_object(b), ac, av);
}

kiv_err get_kivfilename(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_class *c = box_objectclass(b);
    return out_sym(c && c->c_filename ? c->c_filename : bsym().empty, ac, av);
}

// Computed on every read (box_assist.cpp).
kiv_err get_description(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_sym(jbox_getdescription(b), ac, av);
}

kiv_err neighbour(kiv_jbox *b, int step, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_patcher *p = patcher_cast(box_patcher(b));
    void *o = nullptr;
    // the list remembers where the last step ended, so a walk over the boxes
    // takes one step per box
    if (p && p->boxes) {
        if (step > 0)
            linklist_next(p->boxes, b, &o);
        else
            linklist_prev(p->boxes, b, &o);
    }
    return out_obj(o, ac, av);
}

kiv_err get_nextobject(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return neighbour(b, 1, ac, av);
}

kiv_err get_prevobject(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return neighbour(b, -1, ac, av);
}

kiv_err set_varname(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 ? atom_symbol_or_string(av) : nullptr;
    jbox_setvarname(b, s ? s : bsym().empty);
    return 0;
}

// ---- flags with a notification ----

kiv_err store_flag_notify(kiv_jbox *b, unsigned char *field, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av)
{
    *field = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    box_notify_views(b, msg);
    return 0;
}

kiv_err set_hidden(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    return store_flag_notify(b, &b->b_hidden, bsym().hidden, ac, av);
}

kiv_err set_opaque(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    return store_flag_notify(b, &b->b_opaque, bsym().opaque, ac, av);
}

kiv_err set_useimagebuffer(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    return store_flag_notify(b, &b->b_useimagebuffer, bsym().useimagebuffer, ac, av);
}

kiv_err set_background(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    unsigned char v = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    if (v == b->b_background)
        return 0;
    b->b_background = v;
    object_method(b, gensym("sendtoback"));
    box_notify_views(b, bsym().background);
    return 0;
}

kiv_err set_ignoreclick(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    unsigned char v = ac > 0 && av && atom_getlong(av) ? 1 : 0;
    b->b_ignoreclick = v;
    box_notify_views(b, bsym().ignoreclick);
    if ((box_class_options(object_class(b)) & KIV_JBOX_OPT_IGNORECLICK) || v)
        object_attr_setdisabled(b, bsym().annotation, v);
    return 0;
}

// ---- colour ----

kiv_err set_color(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac == 2 || ac < 1 || !av)
        return KIV_ERR_GENERIC;
    if (ac == 1) {
        box_palette_color(atom_getlong(av), &b->b_color);
    } else {
        b->b_color = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                      ac > 3 ? atom_getfloat(av + 3) : 1.0};
    }
    box_notify_views(b, bsym().color);
    return 0;
}

// ---- font group ----

kiv_err set_fontname(kiv_jbox *b, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 ? atom_symbol_or_string(av) : nullptr;
    if (!s || s == bsym().empty)
        return KIV_ERR_GENERIC;
    jbox_setfont(b, attr_name(attr), s, b->b_fontsize, b->b_fontface, b->b_textjustification);
    return 0;
}

kiv_err set_fontface(kiv_jbox *b, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    unsigned char face = 0;
    if (av->type == KIV_A_SYM) {
        const char *n = av->w.s->name;
        face = !std::strcmp(n, "bold") ? 1 : !std::strcmp(n, "italic") ? 2 : !std::strcmp(n, "bold_italic") ? 3 : 0;
    } else {
        face = static_cast<unsigned char>(atom_getlong(av));
    }
    jbox_setfont(b, attr_name(attr), b->b_fontname, b->b_fontsize, face, b->b_textjustification);
    return 0;
}

kiv_err set_fontsize(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    jbox_setfontsize(b, atom_getfloat(av));
    return 0;
}

kiv_err get_textcolor(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!b->b_textfield)
        return KIV_ERR_GENERIC;
    return object_attr_getvalueof(b->b_textfield, bsym().textcolor, ac, av);
}

kiv_err set_textcolor(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!b->b_textfield || ac < 4 || !av)
        return 0;
    kiv_atom v[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(v + i, double(float(atom_getfloat(av + i))));
    return object_attr_setvalueof(b->b_textfield, bsym().textcolor, 4, v);
}

kiv_err set_textjustification(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac != 1 || !av || (av->type != KIV_A_LONG && av->type != KIV_A_FLOAT))
        return 0;
    jbox_settextjustification(b, atom_getlong(av));
    return 0;
}

// Room for a list of n values: the caller's array when it holds them all,
// else a new one; *ac becomes n.
kiv_err out_list(kiv_atom_long n, kiv_atom_long *ac, kiv_atom **av)
{
    if (*ac && *av && *ac < n)
        return KIV_ERR_GENERIC;
    kiv_err e = out_atoms(n > 0 ? n : 1, ac, av);
    if (!e)
        *ac = n;
    return e;
}

// Separators and dollar arguments as symbols.
kiv_err get_boxatoms(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!b->b_textatoms)
        return KIV_ERR_GENERIC;
    kiv_atom_long n = atombuf_count(b->b_textatoms) & 0xFFFF;
    if (kiv_err e = out_list(n, ac, av))
        return e;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom a = b->b_textatoms->a_argv[i];
        char text[64];
        switch (a.type) {
        case KIV_A_SEMI:
            atom_setsym(&a, gensym(";"));
            break;
        case KIV_A_COMMA:
            atom_setsym(&a, gensym(","));
            break;
        case KIV_A_DOLLAR:
            std::snprintf(text, sizeof text, "$%lld ", static_cast<long long>(a.w.l));
            atom_setsym(&a, gensym(text));
            break;
        case KIV_A_DOLLSYM: {
            std::string t = std::string("$") + (a.w.s ? a.w.s->name : "");
            atom_setsym(&a, gensym(t.c_str()));
            break;
        }
        default:
            break;
        }
        (*av)[i] = a;
    }
    return 0;
}

// ---- texts ----

char *copy_text(const char *s)
{
    size_t n = std::strlen(s);
    auto *c = static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 1)));
    if (c)
        std::memcpy(c, s, n + 1);
    return c;
}

kiv_err get_hint(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_sym(b->b_hint ? gensym(b->b_hint) : bsym().empty, ac, av);
}

kiv_err set_hint(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av ? atom_getsym(av) : nullptr;
    if (!s || !s->name)
        return KIV_ERR_GENERIC;
    sysmem_freeptr(b->b_hint);
    b->b_hint = copy_text(s->name);
    return 0;
}

kiv_err get_annotation(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_sym(b->b_annotation ? gensym(b->b_annotation) : bsym().empty, ac, av);
}

kiv_err set_annotation(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av->type != KIV_A_SYM)
        return KIV_ERR_GENERIC;
    sysmem_freeptr(b->b_annotation);
    b->b_annotation = copy_text(av->w.s->name);
    box_notify_views(b, bsym().annotation);
    return 0;
}

// ---- inlets and outlets ----

kiv_err get_numinlets(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(jbox_countinlets(b), ac, av);
}

kiv_err get_numoutlets(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(jbox_countoutlets(b), ac, av);
}

kiv_err get_outlettype(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_atom_long n = jbox_countoutlets(b);
    if (kiv_err e = out_list(n, ac, av))
        return e;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *t = outlet_resolvesource(jbox_getoutlet(b, i), nullptr, nullptr);
        atom_setsym(*av + i, t ? t : bsym().empty);
    }
    return 0;
}

kiv_err get_droprole(kiv_jbox *b, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    return box_get_droprole(b, attr, ac, av);
}

// ---- the script painter ----

kiv_symbol *painter_key()
{
    static kiv_symbol *s = gensym("jspainter");
    return s;
}

kiv_err get_jspainterfile(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *painter = nullptr;
    kiv_symbol *file = bsym().empty;
    if (obex_lookup_stored(b, painter_key(), &painter) == 0 && painter && !object_isnogood(painter))
        if (kiv_symbol *f = object_attr_getsym(painter, gensym("filename")))
            file = f;
    return out_sym(file, ac, av);
}

kiv_err set_jspainterfile(kiv_jbox *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    void *painter = nullptr;
    if (object_obex_lookup(b, painter_key(), &painter) == 0 && painter) {
        if (!object_isnogood(painter))
            object_method(painter, gensym("resetbox"));
        obex_delete(b, painter_key());
    }
    kiv_symbol *file = ac > 0 && av ? atom_getsym(av) : nullptr;
    if (!file || file == bsym().empty)
        return 0;
    kiv_symbol *jsvars = gensym("__JS_INIT_GLOBAL_VARS__");
    if (!jsvars->thing && class_getifloaded(bsym().box, gensym("js"))) {
        kiv_symbol *sb = bsym().sharp_B, *sp = bsym().sharp_P;
        kiv_object *savedb = sb->thing, *savedp = sp->thing;
        sb->thing = sp->thing = nullptr;
        if (void *js = object_new(bsym().box, gensym("js")))
            freeobject(js);
        sb->thing = savedb;
        sp->thing = savedp;
    }
    if (class_getifloaded(bsym().nobox, gensym("jspainter")))
        object_new(bsym().nobox, gensym("jspainter"), b, file);
    return 0;
}

// ---- the table ----

const std::vector<BoxAttr> &table()
{
    static const std::vector<BoxAttr> t = {
        {.name = "rect", .type = "float64", .size = 4, .flags = kSetOnly, .get = get_refused, .set = set_rect},
        {.name = "presentation_rect", .type = "float64", .size = 4, .get = get_presentation_rect,
         .set = set_presentation_rect, .label = "Presentation Rectangle", .category = "Appearance", .style = "rect",
         .deflt = "0. 0. 0. 0."},
        {.name = "patching_rect", .type = "float64", .size = 4, .offset = BOFF(b_patching_rect),
         .set = set_patching_rect, .label = "Patching Rectangle", .category = "Appearance", .style = "rect",
         .saved = kSave},
        {.name = "position", .type = "float64", .size = 2, .flags = kSetOnly, .get = get_refused,
         .set = set_position},
        {.name = "presentation_position", .type = "float64", .size = 2, .get = get_presentation_position,
         .set = set_presentation_position},
        {.name = "patching_position", .type = "float64", .size = 2, .get = get_patching_position,
         .set = set_patching_position},
        {.name = "size", .type = "float64", .size = 2, .flags = kSetOnly, .get = get_refused, .set = set_size},
        {.name = "presentation_size", .type = "float64", .size = 2, .get = get_presentation_size,
         .set = set_presentation_size},
        {.name = "patching_size", .type = "float64", .size = 2, .get = get_patching_size, .set = set_patching_size},
        {.name = "kivclass", .type = "symbol", .flags = kBoxReadOnly, .get = get_kivclass, .invisible = true},
        {.name = "object", .type = "object", .flags = kBoxReadOnly, .get = get_object, .invisible = true},
        {.name = "patcher", .type = "object", .offset = BOFF(b_patcher), .flags = kBoxReadOnly, .invisible = true},
        {.name = "hidden", .type = "char", .offset = BOFF(b_hidden), .set = set_hidden, .label = "Hide on Lock",
         .category = "Appearance", .style = "onoff", .saved = kSave, .deflt = "0"},
        // the font group (rows 14 to 18)
        {.name = "fontname", .type = "symbol", .offset = BOFF(b_fontname), .set = set_fontname,
         .label = "Font Name", .category = "Font", .style = "font", .saved = kSave, .paint = true},
        {.name = "fontface", .type = "char", .offset = BOFF(b_fontface), .set = set_fontface,
         .label = "Font Style", .category = "Font", .style = "enumindex", .saved = kSave, .paint = true,
         .enumvals = "regular bold italic \"bold italic\""},
        {.name = "fontsize", .type = "float64", .offset = BOFF(b_fontsize), .set = set_fontsize,
         .label = "Font Size", .category = "Font", .style = "enum", .saved = kSave, .paint = true,
         .enumvals = "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72"},
        {.name = "textcolor", .type = "float64", .size = 4, .get = get_textcolor, .set = set_textcolor,
         .label = "Text Color", .category = "Color", .style = "rgba", .saved = kSave, .paint = true},
        {.name = "boxatoms", .type = "atom", .flags = 0x202, .get = get_boxatoms, .invisible = true},
        // option 0x200000
        {.name = "textjustification", .type = "char", .offset = BOFF(b_textjustification),
         .set = set_textjustification, .label = "Text Justification", .category = "Font", .style = "enumindex",
         .saved = kSave, .paint = true, .enumvals = "left center right"},
        {.name = "hint", .type = "symbol", .get = get_hint, .set = set_hint, .label = "Hint",
         .category = "Description", .style = "text_large_onesymbol"},
        // option 0x2000
        {.name = "color", .type = "float64", .size = 4, .offset = BOFF(b_color), .set = set_color,
         .label = "Color", .category = "Color", .style = "rgba", .saved = kSave},
        {.name = "nextobject", .type = "object", .flags = kBoxReadOnly, .get = get_nextobject, .invisible = true},
        {.name = "prevobject", .type = "object", .flags = kBoxReadOnly, .get = get_prevobject, .invisible = true},
        {.name = "varname", .type = "symbol", .offset = BOFF(b_varname), .set = set_varname,
         .label = "Scripting Name", .category = "Name", .style = "filtertext"},
        {.name = "id", .type = "symbol", .offset = BOFF(b_id), .flags = kBoxReadOnly, .label = "Object ID",
         .style = "text", .saved = kSave, .invisible = true},
        {.name = "canhilite", .type = "char", .offset = BOFF(b_canhilite), .flags = kBoxReadOnly,
         .invisible = true},
        {.name = "background", .type = "char", .offset = BOFF(b_background), .set = set_background,
         .label = "Include in Background", .category = "Appearance", .style = "onoff", .saved = kSave,
         .deflt = "0"},
        {.name = "ignoreclick", .type = "char", .offset = BOFF(b_ignoreclick), .set = set_ignoreclick,
         .label = "Ignore Click", .category = "Behavior", .style = "onoff", .saved = kSave, .deflt = "0"},
        {.name = "kivfilename", .type = "symbol", .flags = kBoxReadOnly, .get = get_kivfilename,
         .invisible = true},
        {.name = "description", .type = "symbol", .flags = kBoxReadOnly, .get = get_description,
         .invisible = true},
        {.name = "drawfirstin", .type = "char", .offset = BOFF(b_drawfirstin), .flags = kBoxReadOnly,
         .invisible = true},
        {.name = "growy", .type = "char", .offset = BOFF(b_growy), .flags = kBoxReadOnly, .invisible = true},
        {.name = "growboth", .type = "char", .offset = BOFF(b_growboth), .flags = kBoxReadOnly, .invisible = true},
        {.name = "nogrow", .type = "char", .offset = BOFF(b_nogrow), .flags = kBoxReadOnly, .invisible = true},
        {.name = "drawinlast", .type = "char", .offset = BOFF(b_drawinlast), .flags = kBoxReadOnly,
         .invisible = true},
        {.name = "mousedragdelta", .type = "char", .offset = BOFF(b_mousedragdelta), .flags = kHiddenFromUser,
         .invisible = true},
        {.name = "textfield", .type = "object", .offset = BOFF(b_textfield), .flags = kBoxReadOnly,
         .invisible = true},
        // the five internal ones carry "jboxattr" without the flag
        {.name = "opaque", .type = "char", .offset = BOFF(b_opaque), .flags = kHiddenFromUser, .set = set_opaque,
         .invisible = true},
        {.name = "editactive", .type = "char", .offset = BOFF(b_editactive), .flags = kHiddenFromUser,
         .invisible = true},
        {.name = "useimagebuffer", .type = "char", .offset = BOFF(b_useimagebuffer), .flags = kHiddenFromUser,
         .set = set_useimagebuffer, .invisible = true},
        {.name = "paintoverchildren", .type = "char", .offset = BOFF(b_paintoverchildren),
         .flags = kHiddenFromUser, .invisible = true},
        {.name = "prototypename", .type = "symbol", .offset = BOFF(b_prototypename), .flags = kHiddenFromUser,
         .invisible = true},
        {.name = "presentation", .type = "char", .offset = BOFF(b_presentation), .set = set_presentation,
         .label = "Include in Presentation", .category = "Appearance", .style = "onoff", .saved = kSave,
         .deflt = "0"},
        {.name = "droprole", .type = "atom", .flags = kBoxReadOnly, .get = get_droprole, .invisible = true},
        {.name = "annotation", .type = "symbol", .get = get_annotation, .set = set_annotation,
         .label = "Annotation", .category = "Description", .style = "text_large_onesymbol"},
        {.name = "numinlets", .type = "long", .flags = kBoxReadOnly, .get = get_numinlets, .saved = kSave,
         .invisible = true},
        {.name = "numoutlets", .type = "long", .flags = kBoxReadOnly, .get = get_numoutlets, .saved = kSave,
         .invisible = true},
        {.name = "outlettype", .type = "symbol", .flags = kBoxReadOnly, .get = get_outlettype, .saved = kSave,
         .invisible = true},
        {.name = "jspainterfile", .type = "symbol", .get = get_jspainterfile, .set = set_jspainterfile,
         .label = "JS Painter File", .category = "Appearance", .style = "filename", .paint = true},
    };
    return t;
}

bool is_internal(const char *name)
{
    for (const char *n : {"opaque", "editactive", "useimagebuffer", "paintoverchildren", "prototypename"})
        if (!std::strcmp(n, name))
            return true;
    return false;
}

bool in_font_group(const char *name)
{
    for (const char *n : {"fontname", "fontface", "fontsize", "textcolor", "boxatoms"})
        if (!std::strcmp(n, name))
            return true;
    return false;
}

} // namespace

namespace kiv::boxes {

void box_attrs_register(kiv_class *c, kiv_uint32 options)
{
    const bool fonts = options & (KIV_JBOX_OPT_TEXTFIELD | KIV_JBOX_OPT_FONTATTR);
    for (const BoxAttr &d : table()) {
        if (in_font_group(d.name) && !fonts)
            continue;
        if (!std::strcmp(d.name, "textjustification") && !(options & KIV_JBOX_OPT_TEXTJUSTIFICATION))
            continue;
        if (!std::strcmp(d.name, "color") && !(options & KIV_JBOX_OPT_COLOR))
            continue;
        const bool internal = is_internal(d.name);
        BoxAttr row = d;
        if (!internal)
            row.flags |= kBoxAttr;
        const bool readonly_click = !std::strcmp(d.name, "ignoreclick") && (options & KIV_JBOX_OPT_IGNORECLICK);
        if (readonly_click) {
            row.flags |= kBoxReadOnly;
            row.deflt = "1";
            row.invisible = true;
        }
        void *attr = make_attr(row, (row.flags & KIV_ATTR_SET_OPAQUE) && row.offset != kComputed && !readonly_click
                                        ? set_refused
                                        : nullptr);
        if (!attr)
            continue;
        class_addattr(c, attr);
        add_marks(c, row.name, row.type, row.marks());
        add_flag_attr(c, row.name, "jboxattr");
        if (!std::strcmp(d.name, "patching_size"))
            class_attr_addattr_parse(c, d.name, "min", gensym("float64"), 0, "10. 10.");
        if (!std::strcmp(d.name, "varname")) {
            class_attr_addattr_parse(c, d.name, "filterval", gensym("symbol"), 0, ".:");
            add_flag_attr(c, d.name, "unique");
        }
        if (!std::strcmp(d.name, "annotation") && (options & KIV_JBOX_OPT_IGNORECLICK))
            add_flag_attr(c, d.name, "disabled");
        for (const char *alias : {"presentation_position", "presentation_size"})
            if (!std::strcmp(d.name, alias))
                add_symbol_attr(c, d.name, "alias", bsym().presentation_rect);
        for (const char *alias : {"patching_position", "patching_size"})
            if (!std::strcmp(d.name, alias))
                add_symbol_attr(c, d.name, "alias", bsym().patching_rect);
    }
}

bool box_set_changes_nothing(kiv_jbox *b, void *attr, kiv_atom_long ac, kiv_atom *av, kiv_uint32 options)
{
    const auto *a = static_cast<const kiv_attr *>(attr);
    if (!b || !a || a->filterset || ac < 1 || !av)
        return false;
    const kiv_method set = a->set;
    // a flag's value as its setter reads it, -1 for a word (the setter warns)
    const auto flag = [av]() -> int {
        if (av->type == KIV_A_LONG)
            return av->w.l ? 1 : 0;
        return av->type == KIV_A_FLOAT ? (atom_getlong(av) ? 1 : 0) : -1;
    };
    if (set == kmeth(set_hidden))
        return flag() == b->b_hidden;
    if (set == kmeth(set_background))
        return flag() == b->b_background;
    if (set == kmeth(set_presentation))
        return flag() == b->b_presentation;
    if (set == kmeth(set_ignoreclick))
        // a set click flag also disables the annotation
        return flag() == 0 && !b->b_ignoreclick && !(options & KIV_JBOX_OPT_IGNORECLICK);
    const bool patching = set == kmeth(set_patching_rect);
    if (!patching && set != kmeth(set_presentation_rect))
        return false;
    // an unlaid box keeps a rectangle as given: the same one leaves it as it is
    if (!(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING))
        return false;
    const kiv_rect &r = patching ? b->b_patching_rect : b->b_presentation_rect;
    double v[4] = {r.x, r.y, r.width, r.height};
    for (kiv_atom_long i = 0; i < ac && i < 4; i++) {
        if (av[i].type == KIV_A_FLOAT)
            v[i] = av[i].w.f;
        else if (av[i].type == KIV_A_LONG)
            v[i] = static_cast<double>(av[i].w.l);
        else
            return false;
    }
    return v[0] == r.x && v[1] == r.y && v[2] == r.width && v[3] == r.height;
}

BoxFlag box_flag_of(kiv_method set)
{
    if (set == kmeth(set_hidden))
        return BoxFlag::hidden;
    if (set == kmeth(set_background))
        return BoxFlag::background;
    if (set == kmeth(set_presentation))
        return BoxFlag::presentation;
    if (set == kmeth(set_ignoreclick))
        return BoxFlag::ignoreclick;
    return BoxFlag::none;
}

bool box_flag_setter(kiv_method set)
{
    return box_flag_of(set) != BoxFlag::none;
}

bool keeps_proto_flag(const void *attr, kiv_symbol *key, kiv_dictionary *proto)
{
    auto *a = static_cast<const kiv_attr *>(attr);
    return a && proto && a->name == key && !a->filterset && box_flag_setter(a->set) &&
           std::atomic_ref<uint8_t>(proto->entries.watched).load(std::memory_order_relaxed);
}

bool box_flag_unchanged(kiv_jbox *b, kiv_method set, int flag, kiv_uint32 options)
{
    return box_flag_unchanged_at(b, box_flag_of(set), flag, options);
}

kiv_method box_rect_setter()
{
    return kmeth(set_patching_rect);
}

bool box_set_rect_unheard(kiv_jbox *b, kiv_class *c, kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    auto *a = static_cast<kiv_attr *>(attr);
    // an unlaid box takes the rectangle as given; only a port box reorders
    if (!b || !a || a->filterset || a->set != kmeth(set_patching_rect) ||
        !(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING))
        return false;
    const BoxSyms &s = bsym();
    if (!c || c->c_sym == s.inlet || c->c_sym == s.outlet)
        return false;
    // the patcher's handling of the move: its views, its marking, the cords
    // at the box
    if (p && (patcher_hasviews(p) || p->boxmarking || (p->lines && linklist_getsize(p->lines) != 0)))
        return false;
    kiv_rect &r = b->b_patching_rect;
    double v[4] = {r.x, r.y, r.width, r.height};
    for (kiv_atom_long i = 0; i < ac && i < 4 && av; i++)
        v[i] = atom_getfloat(av + i);
    if (v[0] != r.x || v[1] != r.y || v[2] != r.width || v[3] != r.height) {
        r = {v[0], v[1], v[2], v[3]};
        jbox_refreshlets(b);
    }
    // what the kernel's set adds: the write count and the dirty mark (the
    // notification reaches nobody)
    attr_generation_bump();
    attr_mark_dirty(a);
    return true;
}

} // namespace kiv::boxes

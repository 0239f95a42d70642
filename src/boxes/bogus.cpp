// Placeholders: "jbogus" stands in for the object of an object box whose
// text made no object; "juibogus" stands in for a whole UI box whose class is
// missing and keeps every saved entry as an attribute, so that it saves back
// under the missing class's name. Both take every message and ignore it.
#include "boxes/bogus.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_private.h"
#include "graphics/colours/jcolor.h"
#include "patcher/attr_table.h"
#include "settings/settings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace kiv::boxes;

namespace {

struct Bogus {
    kiv_object ob;
};

struct UiBogus {
    kiv_jbox box;
    kiv_symbol *realclass;
    // a copy of the record: the objects its entries hold (dictionaries,
    // arrays) outlive the document the record came from
    kiv_dictionary *kept;
};

kiv_class *g_bogus = nullptr;
kiv_class *g_uibogus = nullptr;

void *ignore(void *)
{
    return nullptr;
}

// The first word of the box's text (the class-name table does not exist yet,
// so the word is kept as it is).
void *bogus_helpname(Bogus *x, char *out)
{
    if (!out)
        return nullptr;
    std::snprintf(out, 256, "%s", "jbogus");
    void *box = nullptr;
    if (object_obex_lookup(x, bsym().sharp_B, &box) != 0 || !box || object_isnogood(box))
        return nullptr;
    void *tf = jbox_get_textfield(box);
    char *text = nullptr;
    kiv_int32 size = 0;
    if (!tf || object_isnogood(tf))
        return nullptr;
    object_method(tf, bsym().gettextptr, &text, &size);
    if (!text || !text[0])
        return nullptr;
    std::string word = text;
    word = word.substr(0, std::min(word.find_first_of(" \t\r\n"), size_t(255)));
    std::snprintf(out, 256, "%s", word.c_str());
    return nullptr;
}

void *uibogus_postname(UiBogus *x, kiv_symbol **out)
{
    if (out)
        *out = x->realclass ? x->realclass : bsym().empty;
    return nullptr;
}

void *uibogus_helpname(UiBogus *x, char *out)
{
    if (out)
        std::snprintf(out, 512, "%s", x->realclass ? x->realclass->name : "");
    return nullptr;
}

// An outline, a hatch in "object_bogus_color" (mid grey when the colour
// table has no such entry) and the missing class's name in parentheses,
// fitted into the box, or left out when it does not fit at size 10.
void *uibogus_paint(UiBogus *x, void *view)
{
    kiv_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return nullptr;
    kiv_rect r{};
    jbox_get_rect_for_view(x, view, &r);
    jgraphics_set_source_rgba(g, 0.8, 0.8, 0.8, 1.0);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_stroke(g);
    kiv_jrgba hatch{0.5, 0.5, 0.5, 1.0};
    jcolor_getcolor(gensym("object_bogus_color"), &hatch, nullptr);
    jgraphics_set_source_rgba(g, hatch.red, hatch.green, hatch.blue, 0.6);
    jgraphics_save(g);
    jgraphics_clip(g, 0, 0, r.width, r.height);
    jgraphics_diagonal_line_fill(g, 5.0, 0, 0, r.width, r.height);
    jgraphics_restore(g);
    const std::string text =
        "(" + std::string(x->realclass && x->realclass->name[0] ? x->realclass->name : "juibogus") + ")";
    const kiv_jrgba grey{0.4, 0.4, 0.4, 1.0};
    const kiv_rect box{0, 0, r.width, r.height};
    kiv_symbol *family = default_fontname_syms();
    jgraphics_text_fitted(g, text.c_str(), &box, &grey, family ? family->name : systemfontname(), 0.1, 10, 24);
    return nullptr;
}

void *uibogus_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<UiBogus *>(object_alloc(g_uibogus));
    if (!x)
        return nullptr;
    x->realclass = bsym().empty;
    auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av));
    x->kept = dictionary_clone(d);
    std::vector<kiv_atom> args(av, av + ac);
    if (x->kept) {
        d = x->kept;
        atom_setobj(&args[0], d);
    }
    jbox_new(&x->box, 0x4B, ac, args.data());
    x->box.b_object = x;
    const BoxSyms &s = bsym();
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *k = keys[i];
        if (k == s.arguments || k == s.sharp_P || object_attr_get(x, k))
            continue;
        if (object_addattr_atoms(x, k->name, gensym("atom"), 0, 0, nullptr) != 0)
            continue;
        dictionary_getattribute(d, k, k, x);
        object_attr_addattr_parse(x, k->name, "save", gensym("long"), 0, "1");
        object_attr_addattr_parse(x, k->name, "bogus", gensym("long"), 0, "1");
    }
    dictionary_freekeys(d, n, keys);
    box_apply_dictionary(x, d);
    jbox_ready(&x->box);
    return x;
}

void uibogus_free(UiBogus *x)
{
    jbox_free(&x->box);
    if (x->kept)
        object_free(x->kept);
}

} // namespace

void *jbogus_new()
{
    return g_bogus ? object_alloc(g_bogus) : nullptr;
}

kiv_err bogus_classinit()
{
    if (g_bogus)
        return 0;
    const BoxSyms &s = bsym();
    kiv_class *c = class_new("jbogus", kmeth(jbogus_new), nullptr, sizeof(Bogus), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_noinlet = 1;
    for (const char *m : {"int", "float", "bang", "list", "anything"})
        class_addmethod(c, kmeth(ignore), m, KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(bogus_helpname), "helpname", KIV_A_CANT, 0);
    if (kiv_err e = class_register(s.box, c); e != 0) {
        class_free(c);
        return e;
    }
    g_bogus = c;

    kiv_class *u = class_new("juibogus", kmeth(uibogus_new), kmeth(uibogus_free), sizeof(UiBogus), nullptr,
                             KIV_A_GIMME, 0);
    if (!u)
        return KIV_ERR_OUT_OF_MEM;
    u->c_flags |= KIV_CLASS_DICTIONARY;
    u->c_noinlet = 1;
    jbox_initclass(u, 0);
    class_addattr(u, attr_offset_new("realclass", gensym("symbol"), 0, nullptr, nullptr,
                                     kiv_uint32(offsetof(UiBogus, realclass))));
    for (const char *m : {"int", "float", "bang", "list", "anything"})
        class_addmethod(u, kmeth(ignore), m, KIV_A_GIMME, 0);
    class_addmethod(u, kmeth(ignore), "mousedown", KIV_A_CANT, 0);
    class_addmethod(u, kmeth(uibogus_paint), "paint", KIV_A_CANT, 0);
    class_addmethod(u, kmeth(uibogus_postname), "postname", KIV_A_CANT, 0);
    class_addmethod(u, kmeth(uibogus_helpname), "helpname", KIV_A_CANT, 0);
    if (kiv_err e = class_register(s.box, u); e != 0) {
        class_free(u);
        return e;
    }
    g_uibogus = u;
    return 0;
}

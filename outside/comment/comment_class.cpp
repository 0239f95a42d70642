// A minimal stand-in for the outside box class "comment": a box whose text
// lives in its text field (made from the box dictionary's "text"), with the
// font group and "textcolor", no inlets or outlets, set through "settext".
// It draws nothing until the box views land. The class-init is last.
#include "comment/comment_class.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

namespace {

struct Comment {
    kiv_jbox box;
};

kiv_class *g_class = nullptr;

void *comment_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Comment *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    jbox_new(&x->box, KIV_JBOX_TEXTFIELD, ac, av);
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

void comment_free(Comment *x)
{
    jbox_free(&x->box);
}

} // namespace

kiv_err comment_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c =
        class_new("comment", kmeth(comment_new), kmeth(comment_free), sizeof(Comment), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, KIV_JBOX_OPT_TEXTFIELD | KIV_JBOX_OPT_FONTATTR);
    if (kiv_err e = class_register(gensym("box"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

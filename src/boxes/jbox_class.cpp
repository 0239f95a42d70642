// Making a class a UI box class: its class flags, the place of the extension
// store, the common attributes, and the common methods in their fixed order.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_methods.h"
#include "boxes/box_seams.h"
#include "boxes/boxview.h"
#include "graphics/hooks.h"
#include "patcher/patcher_shared.h"

#include <cstddef>

using namespace kiv::boxes;

namespace {

// Sends the box the message named by the first atom, with the atoms after it as arguments: the
// atoms color 1 0 0 call color with three arguments. An empty list or a first atom that is not a
// symbol does nothing.
void *m_message(kiv_jbox *b, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av->type != KIV_A_SYM)
        return nullptr;
    object_method_typed(b, av->w.s, ac - 1, av + 1, nullptr);
    return nullptr;
}

void *m_help(kiv_jbox *b, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    jbox_openhelp(box_object(b));
    return nullptr;
}

void *m_reference(kiv_jbox *b, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    jbox_openrefpage(box_object(b));
    return nullptr;
}

void *m_openquery(kiv_jbox *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return nullptr;
}

void *m_subpatcher(kiv_jbox *b, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    void *sub = nullptr;
    // A box that is its own object, or has none, answers null; only a separate inner object is
    // asked. Without an argument the index is 0.
    if (b->b_object && b->b_object != b) {
        kiv_atom_long index = ac > 0 && av ? atom_getlong(av) : 0;
        sub = object_subpatcher(b->b_object, &index, nullptr);
    }
    // Written on both paths, so the caller does not read a stale atom when there is no subpatcher.
    if (rv)
        atom_setobj(rv, sub);
    return nullptr;
}

void *m_understands(kiv_jbox *b, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    kiv_atom_long r = 0;
    // Asks the inner object alone. For a box that is its own object the answer is 0, as it is when
    // the argument is not a symbol.
    if (b->b_object && b->b_object != b && ac > 0 && av && av->type == KIV_A_SYM)
        r = object_understands(b->b_object, av->w.s);
    if (rv)
        atom_setlong(rv, r);
    return nullptr;
}

void *m_notify(kiv_jbox *b, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    // The error code is widened to pointer size and returned in the pointer itself; it is not an
    // address.
    return reinterpret_cast<void *>(kiv_ptr_int(jbox_notify(b, s, msg, sender, data)));
}

// Called directly with the view: the number of items the menu showed.
void *m_boxcontextmenu(kiv_jbox *b, void *view)
{
    BoxContextMenu show = box_contextmenu();
    // With no menu hook installed the answer is 0 items.
    return reinterpret_cast<void *>(kiv_ptr_int(show ? show(b, view) : 0));
}

// One method row: name, function, argument code (0: none).
struct MethodRow {
    const char *name;
    kiv_method fn;
    int code;
};

void add_rows(kiv_class *c, std::initializer_list<MethodRow> rows)
{
    for (const MethodRow &m : rows)
        class_addmethod(c, m.fn, m.name, m.code, 0);
}

} // namespace

extern "C" KIV_EXPORT kiv_err jbox_initclass(kiv_class *c, kiv_uint32 options)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    const BoxSyms &s = bsym();
    c->c_flags |= KIV_CLASS_UI;
    // These hooks are shared by the whole program; each class set up here stores the same two
    // functions again, so the repeat changes nothing.
    kiv::graphics::hooks.box_textfit_begin = textfit_begin;
    kiv::graphics::hooks.box_textfit_end = textfit_end;
    if (options & KIV_JBOX_OPT_MULTITOUCH)
        c->c_flags |= 0x40;
    // The offset counts from the start of kiv_jbox, so an object's struct must begin with its
    // kiv_jbox for the store to be found.
    class_obexoffset_set(c, kiv_int32(offsetof(kiv_jbox, b_obex)));
    // The pointer holds the option bits themselves, so whoever reads the entry casts it back and
    // must not follow it.
    class_extra_storeflags(c, gensym("jboxoptions"), reinterpret_cast<void *>(uintptr_t(options)), 2);
    box_attrs_register(c, options);

    constexpr int G = KIV_A_GIMME, B = KIV_A_GIMMEBACK, C = KIV_A_CANT;
    if (options & KIV_JBOX_OPT_COLORMESSAGE) {
        class_addmethod(c, kmeth(box_m_color), "color", G, 0);
        // The attribute goes on the method object, not on the class, so the method has to be added
        // first.
        if (void *mo = class_getmethod_object(c, s.color))
            object_addattr(mo, attribute_new_parse("undocumented", gensym("long"), 0, "1"));
    }
    // G handlers take the symbol and atom list; B handlers also get a result atom, which is why
    // m_subpatcher and m_understands fill rv. C handlers are called directly with their own
    // parameters, with no type check, so a changed signature must be changed at its callers too.
    add_rows(c, {
                    {"message", kmeth(m_message), G},
                    {"help", kmeth(m_help), G},
                    {"reference", kmeth(m_reference), G},
                    {"openquery", kmeth(m_openquery), G},
                    {"subpatcher", kmeth(m_subpatcher), B},
                    {"understands", kmeth(m_understands), B},
                    {"bpupdate", kmeth(box_m_bpupdate), C},
                    {"appendtodictionary", kmeth(box_m_appendtodictionary), C},
                    {"orderafter", kmeth(box_m_orderafter), C},
                    {"orderbefore", kmeth(box_m_orderbefore), C},
                    {"orderincrement", kmeth(box_m_orderincrement), C},
                    {"orderdecrement", kmeth(box_m_orderdecrement), C},
                    {"bringtofront", kmeth(box_m_bringtofront), C},
                    {"bringforward", kmeth(box_m_bringforward), C},
                    {"sendtoback", kmeth(box_m_sendtoback), C},
                    {"sendbackward", kmeth(box_m_sendbackward), C},
                    {"canmoveforward", kmeth(box_m_canmoveforward), C},
                    {"canmovebackward", kmeth(box_m_canmovebackward), C},
                    {"boxdump", kmeth(box_m_boxdump), C},
                    {"iosetup", kmeth(box_m_iosetup), C},
                    {"dynlet_begin", kmeth(box_m_dynlet_begin), C},
                    {"dynlet_end", kmeth(box_m_dynlet_end), C},
                    {"dynlet_update", kmeth(box_m_dynlet_update), C},
                    {"notify", kmeth(m_notify), C},
                    {"startprogress", kmeth(box_m_startprogress), C},
                    {"stopprogress", kmeth(box_m_stopprogress), C},
                    {"boxcontextmenu", kmeth(m_boxcontextmenu), C},
                });
    box_drop_register(c);
    // One name, two functions: a text field box gets its own width fix under the same bfixwidth
    // message.
    if (options & KIV_JBOX_OPT_FIXWIDTH)
        class_addmethod(c, (options & KIV_JBOX_OPT_TEXTFIELD) ? kmeth(box_m_bfixwidth_text) : kmeth(box_m_bfixwidth),
                        "bfixwidth", G, 0);
    if (options & KIV_JBOX_OPT_BOXVIEW)
        boxview_addmethods(c);
    if (options & KIV_JBOX_OPT_TEXTFIELD)
        add_rows(c, {
                        {"reline", kmeth(box_m_reline), C},
                        {"settext", kmeth(box_m_settext), C},
                        {"bfont", kmeth(box_m_bfont), C},
                        {"fontchanged", kmeth(box_m_fontchanged), C},
                        {"measuretext", kmeth(box_m_measuretext), C},
                        {"fontfixwidth", kmeth(box_m_fontfixwidth), C},
                    });
    return 0;
}

// A box as a drop target: what it offers for a drag ("acceptsdrag"), the
// highlight while a drag is over it, the drop, the handlers of the actions
// it offered, and its "droprole". The registration of the methods is last.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "boxes/box_methods.h"
#include "boxes/jdrag.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/controller/jpatchercontroller.h"

#include <string>
#include <utility>
#include <vector>

using namespace kiv::boxes;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The number travels in the pointer itself; it is not an address.
void *answer(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

bool has_method(void *x, kiv_symbol *s)
{
    if (!x || object_isnogood(x))
        return false;
    kiv_method m = zgetfn(x, s);
    return m && m != reinterpret_cast<kiv_method>(&method_false);
}

// The object a drop is about: the class's "dragtarget" answer, else the
// inner object, else the box.
void *drop_target(kiv_jbox *b, bool locked)
{
    // The class decides by the locked state and may answer null, so callers must test the result.
    if (has_method(b, S("dragtarget")))
        return object_method(b, S("dragtarget"), answer(locked ? 1 : 0));
    return box_object(b);
}

bool patcher_locked(kiv_jbox *b)
{
    void *p = box_patcher(b);
    // A box outside a patcher counts as unlocked.
    return p && object_attr_getlong(p, S("locked")) != 0;
}

void *controller_of(kiv_jbox *b)
{
    void *p = box_patcher(b);
    return p ? jpatcher_get_controller(p) : nullptr;
}

// The index of the first name that is not an attribute of x, or -1.
kiv_atom_long first_missing(void *x, const kiv_atom *names, kiv_atom_long n)
{
    for (kiv_atom_long i = 0; i < n; i++)
        if (!object_attr_get(x, atom_getsym(names + i)))
            return i;
    return -1;
}

kiv_symbol *attr_attr_sym(void *x, kiv_symbol *attr, const char *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_symbol *s = nullptr;
    if (object_attr_attr_getvalueof(x, attr, S(name), &ac, &av) == 0 && ac > 0 && av->type == KIV_A_SYM)
        s = av->w.s;
    if (av)
        sysmem_freeptr(av);
    return s;
}

kiv_atom_long attr_attr_long(void *x, kiv_symbol *attr, const char *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_atom_long v = 0;
    if (object_attr_attr_getvalueof(x, attr, S(name), &ac, &av) == 0 && ac > 0)
        v = atom_getlong(av);
    if (av)
        sysmem_freeptr(av);
    return v;
}

// Offers one action at most. If every name is an attribute of the target, or failing that of the
// box, the attribute connection is offered; if not, the message connection is, provided the first
// missing name is a method. Returns 1 when something was offered, else 0.
kiv_atom_long offer_names(kiv_jbox *b, kiv_jdrag *drag, void *t)
{
    kiv_atom_long n = 0;
    kiv_atom *names = nullptr;
    jdrag_getitemnames(drag, &n, &names);
    void *checked = t;
    // A null target counts as missing name 0, which sends the test on to the box.
    kiv_atom_long miss = t ? first_missing(t, names, n) : 0;
    // A box that is its own target was already checked, so it is not tried twice. With names a and
    // b, a target lacking b gives miss 1; if the box has both, miss becomes -1.
    if (miss >= 0 && t != b) {
        checked = b;
        miss = first_missing(b, names, n);
    }
    kiv_atom_long r = 0;
    if (miss < 0) {
        if (n > 0) {
            dropaction_new(drag, str_tr("Connect a message box to this object"), S("drag_attr_connectmessage"), b, t,
                           0);
            r = 1;
        }
    } else if (n > 0 && has_method(t ? t : checked, atom_getsym(names + miss))) {
        dropaction_new(drag, str_tr("Connect a message box to this object"), S("drag_connectmessage"), b, t, 0);
        r = 1;
    }
    if (names)
        sysmem_freeptr(names);
    return r;
}

kiv_atom_long offer_prototype(kiv_jbox *b, kiv_jdrag *drag, void *t)
{
    kiv_symbol *p = jdrag_getitembasename(drag, 0);
    kiv_symbol *c = t ? object_classname(t) : S("");
    kiv_dictionary *proto = controller_prototype_seam(c, p);
    if (!proto)
        return 0;
    // Looked up only to learn that it exists; the drop passes the prototype's name to the
    // controller, not this dictionary.
    freeobject(proto);
    std::string text(std::string(p->name).size() + 64, '\0');
    snprintf_tr(text.data(), text.size(), "Apply the %s prototype to this object", p->name);
    dropaction_new(drag, text.c_str(), S("drag_applyprototype"), b, t, 0);
    return 1;
}

kiv_atom_long offer_colors(kiv_jbox *b, kiv_jdrag *drag)
{
    kiv_symbol *label = S("");
    if (void *item = jdrag_getobject(drag, 0); item && !object_isnogood(item) && object_attr_get(item, S("label")))
        if (kiv_symbol *l = object_attr_getsym(item, S("label")))
            label = l;
    kiv_atom_long count = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(b, &count, &names);
    std::vector<kiv_symbol *> order(names, names + (names ? count : 0));
    if (names)
        sysmem_freeptr(names);
    bool found = false;
    if (label != S(""))
        for (size_t i = 0; i < order.size(); i++)
            if (order[i] == label) {
                // A swap, not a rotation: a, b, c with label c becomes c, b, a. Symbols are
                // compared by pointer, as gensym gives one symbol per name.
                std::swap(order[0], order[i]);
                found = true;
                break;
            }
    if (!found)
        drag->forcemenu = 1;
    kiv_atom_long offered = 0;
    for (kiv_symbol *name : order) {
        // An attribute with an alias entry stands for another attribute, so listing it would offer
        // one colour twice.
        if (attr_attr_sym(b, name, "style") != S("rgba") || attr_attr_long(b, name, "invisible") != 0 ||
            attr_attr_sym(b, name, "alias"))
            continue;
        kiv_symbol *shown = attr_attr_sym(b, name, "label");
        const char *text = shown && shown != S("") ? shown->name : name->name;
        std::string buf(std::string(text).size() + 64, '\0');
        snprintf_tr(buf.data(), buf.size(), "Set %s", text);
        // The attribute's own name goes along as the action's argument and reaches m_applycolor as
        // attr; the label is for display only.
        dropaction_new(drag, buf.c_str(), S("drag_applycolor"), b, name, 0);
        offered++;
    }
    return offered ? 1 : 0;
}

// The view's lock state is preferred; without a view the patcher's is used. A drag role known here
// ends the search even if nothing is offered, and only a drag of no known role goes on to the
// target's own method.
void *m_acceptsdrag(kiv_jbox *b, kiv_jdrag *drag, void *view)
{
    const bool locked = view ? patcherview_get_locked(view) != 0 : patcher_locked(b);
    void *t = drop_target(b, locked);
    // When locked, connecting and recolouring are not offered; only the target's own method
    // decides, and without one the answer is null.
    if (locked)
        return has_method(t, S("acceptsdrag_locked")) ? object_method(t, S("acceptsdrag_locked"), drag, view)
                                                      : nullptr;
    if (jdrag_matchdragrole(drag, S("attribute"), 0) || jdrag_matchdragrole(drag, S("message"), 0))
        return answer(offer_names(b, drag, t));
    if (jdrag_matchdragrole(drag, S("prototype"), 0))
        return answer(offer_prototype(b, drag, t));
    if (jdrag_matchdragrole(drag, S("color"), 0))
        return answer(offer_colors(b, drag));
    return has_method(t, S("acceptsdrag_unlocked")) ? object_method(t, S("acceptsdrag_unlocked"), drag, view)
                                                    : nullptr;
}

void *m_dragenter(kiv_jbox *b, kiv_jdrag *, void *, void *, kiv_atom_long, kiv_atom_long)
{
    // m_dragexit and m_dragdrop clear this; the redraw shows the change.
    b->b_drophover = 1;
    jbox_redraw(b);
    return nullptr;
}

void *m_dragmove(kiv_jbox *, kiv_jdrag *, void *, void *, kiv_atom_long, kiv_atom_long, kiv_atom_long *)
{
    return nullptr;
}

void *m_dragexit(kiv_jbox *b, kiv_jdrag *, void *, void *)
{
    b->b_drophover = 0;
    jbox_redraw(b);
    return nullptr;
}

void *m_dragdrop(kiv_jbox *b, kiv_jdrag *drag, void *view, void *source, kiv_atom_long x, kiv_atom_long y)
{
    // The serial is taken before the drop because an action may delete the box; afterwards b is
    // touched only if the serial still matches a live object.
    const uint64_t serial = object_serial(b);
    // While the drop runs, box_get_droprole reads the lock state from this view rather than from
    // the patcher. It is cleared afterwards so that no old view is kept.
    b->b_dropview = view;
    jdrag_process_drop(drag, b, view, S("dropaction"), source, double(x), double(y));
    if (object_islive(b, serial)) {
        b->b_drophover = 0;
        jbox_redraw(b);
        b->b_dropview = nullptr;
    }
    return nullptr;
}

// ---- the action handlers ----

void *m_applycolor(kiv_jbox *b, kiv_jdrag *drag, void *, void *, kiv_symbol *attr)
{
    void *item = jdrag_getobject(drag, 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (item && !object_isnogood(item) && object_attr_getvalueof(item, S("color"), &ac, &av) == 0 && ac > 0)
        if (void *c = controller_of(b)) {
            kiv_atom target;
            atom_setobj(&target, b);
            jpatchercontroller_sendsetattr(c, 1, &target, attr, 0, kiv_int32(ac), av);
        }
    if (av)
        sysmem_freeptr(av);
    return nullptr;
}

kiv_symbol *item_name(kiv_jdrag *drag, kiv_atom_long i)
{
    kiv_symbol *name = nullptr;
    if (void *o = jdrag_getobject(drag, i); o && !object_isnogood(o))
        object_method(o, S("getname"), &name);
    // Never null, so callers can read its name directly.
    return name ? name : S("");
}

// A message box with the selector and atoms beside the box, into its inlet 0.
void connect_message(kiv_jbox *b, void *c, kiv_jdrag *drag, void *view, kiv_symbol *selector, kiv_atom_long ac,
                     kiv_atom *av, kiv_atom_long index)
{
    // Opened here as well as in m_jbox_connect, where it nests inside the transaction of the whole
    // action; called from m_generic_connect it is the only one opened here.
    jpatchercontroller_begintransaction(c, S("insertobject"));
    jdrag_setboxlocation(drag, b);
    if (void *made = jdrag_createmessage(drag, view, selector, ac, av, index)) {
        // The view is set only round the connection and taken back at once, so no view stays with
        // the controller.
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_connectobjects(c, made, 0, b, 0, nullptr);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    jpatchercontroller_endtransaction(c);
}

void *m_jbox_connect(kiv_jbox *b, kiv_jdrag *drag, void *, void *view, kiv_symbol *selector)
{
    void *c = controller_of(b);
    if (!c)
        return nullptr;
    const uint64_t serial = object_serial(b);
    // one undo step for the whole action
    jpatchercontroller_begintransaction(c, S("insertobject"));
    // The count is read once. The box is checked before each item because making a message can
    // delete it; leaving the loop early still reaches the end of the transaction, which has to
    // match the begin.
    for (kiv_atom_long i = 0, n = jdrag_itemcount(drag); i < n && object_islive(b, serial); i++) {
        kiv_atom a;
        atom_setsym(&a, item_name(drag, i));
        connect_message(b, c, drag, view, selector, 1, &a, i);
    }
    jpatchercontroller_endtransaction(c);
    return nullptr;
}

void *m_generic_connect(kiv_jbox *b, kiv_jdrag *drag, void *counter, void *view, kiv_symbol *selector,
                        kiv_atom_long ac, kiv_atom *av)
{
    // counter carries an item index in the pointer itself.
    if (void *c = controller_of(b))
        connect_message(b, c, drag, view, selector, ac, av, kiv_atom_long(reinterpret_cast<kiv_ptr_int>(counter)));
    return nullptr;
}

void *m_jbox_message(kiv_jbox *b, kiv_jdrag *drag, void *, void *, kiv_symbol *selector)
{
    const uint64_t serial = object_serial(b);
    for (kiv_atom_long i = 0, n = jdrag_itemcount(drag); i < n; i++) {
        kiv_symbol *name = item_name(drag, i);
        // Checked on every pass, after the item was asked for its name and before the box is used,
        // because the message sent on the pass before may have deleted the box.
        if (!object_islive(b, serial)) {
            object_warn(nullptr, "method %s called on invalid object", (selector ? selector : name)->name);
            break;
        }
        // With the selector set, an item named foo is sent as its argument: set foo. Without a
        // selector the item's name is itself the message, sent with no arguments: foo.
        if (selector) {
            kiv_atom a;
            atom_setsym(&a, name);
            object_method_typed(b, selector, 1, &a, nullptr);
        } else {
            object_method_typed(b, name, 0, nullptr, nullptr);
        }
    }
    return nullptr;
}

void connect_made(kiv_jbox *b, kiv_jdrag *drag, void *counter, void *view, const char *maker)
{
    void *c = controller_of(b);
    void *p = box_patcher(b);
    if (!c || !p)
        return;
    const uint64_t serial = object_serial(b);
    jpatchercontroller_begintransaction(c, S("insertobject"));
    jdrag_setboxlocation(drag, b);
    // Making the box runs the patcher's method, so both the result and this box are checked before
    // they are joined. The transaction is ended whatever the outcome.
    void *made = object_method(p, S(maker), drag, counter, view);
    if (made && !object_isnogood(made) && object_islive(b, serial)) {
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_connectobjects(c, made, 0, b, 0, nullptr);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    jpatchercontroller_endtransaction(c);
}

void *m_connectmessage(kiv_jbox *b, kiv_jdrag *drag, void *counter, void *view)
{
    connect_made(b, drag, counter, view, "drag_message");
    return nullptr;
}

void *m_attr_connectmessage(kiv_jbox *b, kiv_jdrag *drag, void *counter, void *view)
{
    connect_made(b, drag, counter, view, "drag_attr_attrui");
    return nullptr;
}

void *m_applyprototype(kiv_jbox *b, kiv_jdrag *drag, void *counter)
{
    if (void *c = controller_of(b))
        jpatchercontroller_applyprototype(c, b, jdrag_getitembasename(drag, kiv_atom_long(reinterpret_cast<kiv_ptr_int>(counter))));
    return nullptr;
}

// Values of an attribute as they are; none when unreadable.
std::vector<kiv_atom> attr_values(void *x, kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom> out;
    if (x && object_attr_get(x, name) && object_attr_getvalueof(x, name, &ac, &av) == 0 && av)
        out.assign(av, av + ac);
    if (av)
        sysmem_freeptr(av);
    return out;
}

} // namespace

namespace kiv::boxes {

// Getter in the usual attribute form: with *ac and *av both set the caller's array is filled,
// otherwise a new one is allocated and the caller frees it. A locked box gives only its object's
// own locked roles; an unlocked one gives box first, then the object's unlocked roles.
kiv_err box_get_droprole(kiv_jbox *b, void *, kiv_atom_long *ac, kiv_atom **av)
{
    const bool locked = b->b_dropview ? patcherview_get_locked(b->b_dropview) != 0 : patcher_locked(b);
    void *o = box_object(b);
    std::vector<kiv_atom> values;
    if (locked) {
        values = attr_values(o, S("droprole_locked"));
    } else {
        kiv_atom first;
        atom_setsym(&first, S("box"));
        values.push_back(first);
        std::vector<kiv_atom> r = attr_values(o, S("droprole_unlocked"));
        values.insert(values.end(), r.begin(), r.end());
    }
    const kiv_atom_long n = kiv_atom_long(values.size());
    // An array that is too small fails with nothing written: *ac 1 against two values returns the
    // error and leaves both as they were.
    if (*ac && *av && *ac < n)
        return KIV_ERR_GENERIC;
    // At least one atom is allocated, so an empty list still gives a real pointer and a null one
    // can only mean no memory.
    if (!(*ac && *av)) {
        *av = static_cast<kiv_atom *>(sysmem_newptr((n ? n : 1) * kiv_atom_long(sizeof(kiv_atom))));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    for (kiv_atom_long i = 0; i < n; i++)
        (*av)[i] = values[size_t(i)];
    *ac = n;
    return 0;
}

void box_drop_register(kiv_class *c)
{
    constexpr int C = KIV_A_CANT;
    // Action names passed to dropaction_new above, such as drag_applycolor, must match these rows,
    // or the drop finds no handler for them. All are direct calls whose signatures nothing checks.
    const std::pair<const char *, kiv_method> rows[] = {
        {"acceptsdrag", kmeth(m_acceptsdrag)},
        {"dragenter", kmeth(m_dragenter)},
        {"dragmove", kmeth(m_dragmove)},
        {"dragexit", kmeth(m_dragexit)},
        {"dragdrop", kmeth(m_dragdrop)},
        {"drag_applycolor", kmeth(m_applycolor)},
        {"drag_jbox_connect", kmeth(m_jbox_connect)},
        {"drag_jbox_message", kmeth(m_jbox_message)},
        {"drag_connectmessage", kmeth(m_connectmessage)},
        {"drag_attr_connectmessage", kmeth(m_attr_connectmessage)},
        {"drag_applyprototype", kmeth(m_applyprototype)},
        {"drag_generic_connectmessage", kmeth(m_generic_connect)},
    };
    for (const auto &[name, fn] : rows)
        class_addmethod(c, fn, name, C, 0);
}

} // namespace kiv::boxes

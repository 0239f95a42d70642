// A control box for one attribute or message of a box: a button, number,
// float number, attribute control or message box placed 30 units above it,
// connected to its inlet 0 in one undo step, with text editing started on
// the placeholders of what the user is to type.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/controlbox.h"
#include "patcher/controller/jpatchercontroller.h"

#include <cmath>
#include <string>

using namespace kiv::boxes;

namespace {

constexpr size_t kTextMax = 1023;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// At most kTextMax bytes, cut before a UTF-8 continuation byte.
void cut_text(std::string &t)
{
    if (t.size() <= kTextMax)
        return;
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to where that
    // character starts. With a three-byte character at 1022 to 1024, n goes from 1023 to 1022 and
    // the whole character is dropped.
    size_t n = kTextMax;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80)
        n--;
    t.resize(n);
}

// The value as at most 20 atoms of text; "$1" when it has none.
std::string value_text(void *from, kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::string out;
    if (object_attr_getvalueof(from, name, &ac, &av) == 0 && ac > 0 && av) {
        kiv_atom_long size = 0;
        char *t = nullptr;
        if (atom_gettext(ac < 20 ? ac : 20, av, &size, &t, 0) == 0 && t)
            out = t;
        if (t)
            sysmem_freeptr(t);
    }
    if (av)
        sysmem_freeptr(av);
    return out.empty() ? "$1" : out;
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

// Six decimals, as the box description writes the position.
double six(double v)
{
    // 10.12345678 becomes 10.123457; an infinity or NaN becomes 0, so the position is a finite
    // number.
    return std::isfinite(v) ? std::round(v * 1e6) / 1e6 : 0.0;
}

void send_long(void *view, const char *sel, std::initializer_list<kiv_atom_long> values)
{
    kiv_atom av[2];
    int n = 0;
    for (kiv_atom_long v : values)
        atom_setlong(&av[n++], v);
    object_method_typed(view, S(sel), n, av, nullptr);
}

} // namespace

// Builds a dictionary for the new box, hands it to the patcher's controller, then finds the result
// in the patcher's list of created objects. The name is tried as bang, int or float first, then as
// an attribute, then as a message.
void jbox_insertcontrolbox(kiv_jbox *box, void *view, kiv_atom_long, kiv_symbol *name)
{
    if (!box || !name || object_isnogood(box))
        return;
    kiv_rect r{0, 0, 0, 0};
    const bool presentation = view && patcherview_get_presentation(view);
    object_attr_get_rect(box, S(presentation ? "presentation_rect" : "patching_rect"), &r);
    const double x = six(r.x), y = six(r.y - 30.0);

    kiv_dictionary *d = dictionary_new();
    if (!d)
        return;
    std::string kivclass = "message", text;
    bool editing = true, has_text = false;
    const std::string n = name->name;
    void *o = box_object(box);
    if (n == "bang" || n == "int" || n == "float") {
        kivclass = n == "bang" ? "button" : n == "int" ? "number" : "flonum";
        editing = false;
    } else if (void *attr = object_attr_get(o, name); attr || object_attr_get(box, name)) {
        // The inner object's attribute wins over one of the same name on the box; sendbox is
        // written only when the box alone has it.
        const bool boxattr = !attr;
        kiv_symbol *display = attr_attr_sym(boxattr ? static_cast<void *>(box) : o, name, "msgattrname");
        if (!display || display == S(""))
            display = name;
        void *from = box;
        if (!boxattr) {
            from = o;
            // An object can name another one that holds the value. If it has no such method, or
            // the answer is null or no longer good, the object itself is read.
            if (kiv_method target = zgetfn(o, S("attr_gettarget")); target && target != kmeth(method_false))
                if (void *t = object_method(o, S("attr_gettarget")); t && !object_isnogood(t))
                    from = t;
        }
        kivclass = "attrui";
        // For an attrui this text is not stored, as has_text stays false; its length places the
        // caret and the selection below. Box attribute fontsize at 12 gives "sendbox fontsize 12".
        text = std::string(boxattr ? "sendbox " : "") + display->name + " " + value_text(from, name);
        dictionary_appendsym(d, S("attr"), display);
    } else {
        has_text = true;
        kiv_messlist *m = class_mess(object_class(o), name);
        if (m && m->m_sym == name && m->m_fun) {
            int count = 0;
            while (count < KIV_MSG_MAXARGS && m->m_type[count])
                count++;
            const std::string shown = n == "anything" ? "" : n;
            if (count == 0) {
                text = shown;
                editing = false;
            } else {
                static const char *const placeholders[] = {"$1", "$1 $2", "$1 $2 $3", "$1 $2 $3 $4",
                                                           "$1 $2 $3 $4 $5"};
                // Three arguments take index 2, "$1 $2 $3"; seven are held to index 4, so five
                // placeholders is the limit. For anything the text starts with the space: " $1".
                text = shown + " " + placeholders[(count < 5 ? count : 5) - 1];
            }
        } else {
            text = n + " $1";
        }
    }
    // Done before the text is stored and before its size is used, so the editing offsets match the
    // stored text.
    cut_text(text);
    dictionary_appendsym(d, S("kivclass"), S(kivclass.c_str()));
    kiv_atom pos[2];
    atom_setfloat(pos, x);
    atom_setfloat(pos + 1, y);
    dictionary_appendatoms(d, S("patching_position"), 2, pos);
    if (has_text)
        dictionary_appendstring(d, S("text"), text.c_str()); // a value: nothing in it is parsed again
    // From here d hangs in the wrapper, and the wrapper is what both exits below free.
    kiv_dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, S("box"), d);

    void *patcher = jbox_get_patcher(box);
    auto *c = controller_cast(patcher ? jpatcher_get_controller(patcher) : nullptr);
    if (!c) {
        freeobject(wrapper);
        return;
    }
    jpatchercontroller_begintransaction(c, S("insertobject"));
    jpatchercontroller_setpatcherview(c, view);
    const unsigned char was = c->creatingobject;
    c->creatingobject = 1;
    kiv_atom a;
    atom_setobj(&a, wrapper);
    jpatchercontroller_sendnewobjects(c, editing ? 32 : 48, nullptr, &a);
    void *made = nullptr;
    kiv_atom_long count = 0;
    kiv_atom *av = nullptr;
    // Only the first created object is used; when the list is empty made stays null, and
    // connecting and editing are skipped.
    if (jpatcher_getcreatedobjects(patcher, &count, &av) == 0 && count > 0)
        made = atom_getobj(av);
    if (av)
        sysmem_freeptr(av);
    c->creatingobject = was;
    jpatcher_clearcreatedobjects(patcher);
    jpatchercontroller_setpatcherview(c, nullptr);
    // Outlet 0 of the new box to inlet 0 of this one, made before the transaction ends so that box
    // and connection undo together.
    if (made)
        jpatchercontroller_connectobjects(c, made, 0, box, 0, S("connect"));
    if (made && editing && view) {
        kiv_atom ba;
        atom_setobj(&ba, made);
        object_method_typed(view, S("begineditbox"), 1, &ba, nullptr);
        send_long(view, "seteditboxcaretposition", {kiv_atom_long(text.size())});
        // Selects from the first dollar sign after a space to the end. In "set $1 $2" the space is
        // at 3, so the region starts at 4 and is 5 long; with no placeholder it is empty, at the
        // end.
        const size_t at = text.find(" $");
        const kiv_atom_long start = at == std::string::npos ? kiv_atom_long(text.size()) : kiv_atom_long(at + 1);
        send_long(view, "seteditboxhighlightedregion", {start, kiv_atom_long(text.size()) - start});
    }
    jpatchercontroller_endtransaction(c);
    freeobject(wrapper);
}

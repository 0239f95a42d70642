// The patcher's boxes for a dragged name: "drag_message" (a number, float,
// button or message box for the name) and "drag_attr_attrui" (an attribute
// control), made at the drop through the drag state. The registration is
// last.
#include "patcher/patcher_private.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_symbol.h>

#include "boxes/jdrag.h"
#include "kernel/builtin.h"

#include <string>

namespace {

// Asks the item at index for its name through an out pointer. has separates a missing or dead item
// from a live one that gives no name, which yields the empty symbol; callers can therefore read
// name->name without a null check.
kiv_symbol *item_name(kiv_jdrag *drag, kiv_atom_long index, bool *has)
{
    void *o = jdrag_getobject(drag, index);
    *has = o && !object_isnogood(o);
    kiv_symbol *name = nullptr;
    if (*has)
        object_method(o, gensym("getname"), &name);
    return name ? name : gensym("");
}

// Describes the box in a dictionary and lets the drag state create it. text is read only when key
// is set, so boxes without an entry pass null for both.
void *make(kiv_jdrag *drag, void *view, kiv_atom_long index, const char *kivclass, kiv_symbol *key, const char *text)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, gensym("kivclass"), gensym(kivclass));
    if (key)
        dictionary_appendstring(d, key, text);
    void *made = jdrag_createobject(drag, view, d, index);
    // The dictionary is freed here whether or not a box was made.
    freeobject(d);
    return made;
}

void *m_drag_message(kiv_patcher *, kiv_jdrag *drag, void *counter, void *view)
{
    // The index travels in the pointer value itself; counter is never dereferenced.
    const auto index = kiv_atom_long(reinterpret_cast<kiv_ptr_int>(counter));
    bool has = false;
    kiv_symbol *name = item_name(drag, index, &has);
    if (!has)
        return nullptr;
    const std::string n = name->name;
    if (n == "int")
        return make(drag, view, index, "number", nullptr, nullptr);
    if (n == "float")
        return make(drag, view, index, "flonum", nullptr, nullptr);
    if (n == "bang")
        return make(drag, view, index, "button", nullptr, nullptr);
    if (n == "list" || n == "anything")
        return make(drag, view, index, "message", gensym("text"), "$1 $2");
    // Other names become the message text: "size" gives a message box holding "size".
    return make(drag, view, index, "message", gensym("text"), n.c_str());
}

void *m_drag_attr_attrui(kiv_patcher *, kiv_jdrag *drag, void *counter, void *view)
{
    const auto index = kiv_atom_long(reinterpret_cast<kiv_ptr_int>(counter));
    bool has = false;
    kiv_symbol *name = item_name(drag, index, &has);
    if (!has)
        return nullptr;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, gensym("kivclass"), gensym("attrui"));
    // The name is stored as a symbol here, while make() stores its text as a string.
    dictionary_appendsym(d, gensym("attr"), name);
    void *made = jdrag_createobject(drag, view, d, index);
    freeobject(d);
    return made;
}

} // namespace

void patcher_drag_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_drag_message), "drag_message", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_drag_attr_attrui), "drag_attr_attrui", KIV_A_CANT, 0);
}

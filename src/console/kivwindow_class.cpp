// The "kivwindow" object: the store as the rest of the system finds it, by
// the name "__kivwindow__", with the messages its views send.
#include "console/kivwindow.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstddef>

namespace {

// Puts one object in front of the message store, reachable through the symbol "__kivwindow__".
// Class setup adds the methods, makes the object, hands it to the store and binds the symbol;
// freeing the object undoes those two links. The methods keep no messages and pass requests on to
// the store's functions. The loop is held both here and in the store, and its setter updates both.
struct KivWindow {
    kiv_object ob;
    void *loop; // copied into each record made while it is set
};

kiv_class *g_class = nullptr;

// An attached patcher that goes is forgotten.
void *kw_notify(KivWindow *, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    if (msg == gensym("free"))
        kivwindow_forgetpatcher(sender);
    return nullptr;
}

void *kw_getsize(KivWindow *, kiv_int32 *count)
{
    if (count)
        *count = kiv_int32(kivwindow_getsize());
    return nullptr;
}

void *kw_getdata(KivWindow *, kiv_atom_long index, kivwindow_message **record, void **source, void **loop,
                 const char **name, const char **text, kiv_int32 *kind)
{
    kivwindow_message *m = kivwindow_getmessage(index);
    // With no record at the index only source is written, as null, and the other outputs keep
    // their old values. A real record may also have a null source, so a caller tells the cases
    // apart by presetting record to null.
    if (!m) {
        if (source)
            *source = nullptr;
        return nullptr;
    }
    if (record)
        *record = m;
    if (source)
        *source = m->source;
    if (loop)
        *loop = m->loop;
    if (name)
        *name = m->name ? m->name->name : "";
    // The record keeps ownership of the text, so the pointer is good only while the store holds
    // that record.
    if (text)
        *text = m->text;
    if (kind)
        *kind = m->kind;
    return nullptr;
}

void *kw_clear(KivWindow *)
{
    kivwindow_clear();
    return nullptr;
}

void *kw_getalltext(KivWindow *, kivwindow_textbuffer *buf)
{
    kivwindow_getalltext(buf);
    return nullptr;
}

kiv_err kw_setloop(KivWindow *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Setting the attribute with no arguments clears the loop.
    x->loop = ac > 0 && av ? atom_getobj(av) : nullptr;
    kivwindow_setloop(x->loop);
    return KIV_ERR_NONE;
}

void kw_free(KivWindow *x)
{
    // Both links are cleared only if they still point at this object, so freeing it leaves a
    // replacement in place.
    if (kivwindow_getobject() == x)
        kivwindow_setobject(nullptr);
    kiv_symbol *name = gensym("__kivwindow__");
    if (name->thing == &x->ob)
        name->thing = nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err kivwindow_initclass(void)
{
    if (g_class)
        return KIV_ERR_NONE;
    kiv_class *c = class_new("kivwindow", nullptr, kmeth(kw_free), sizeof(KivWindow), nullptr, 0);
    if (!c)
        return KIV_ERR_GENERIC;
    class_addmethod(c, kmeth(kw_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(kw_getsize), "getsize", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(kw_getdata), "getdata", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(kw_clear), "clear", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(kw_getalltext), "getalltext", KIV_A_CANT, 0);
    class_addattr(c, attr_offset_new("loop", gensym("object"), 0, nullptr, kmeth(kw_setloop), offsetof(KivWindow, loop)));
    class_register(gensym("nobox"), c);
    g_class = c;
    auto *x = static_cast<KivWindow *>(object_alloc(c));
    if (!x)
        return KIV_ERR_GENERIC;
    kivwindow_setobject(x);
    gensym("__kivwindow__")->thing = &x->ob;
    return KIV_ERR_NONE;
}

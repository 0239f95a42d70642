// The window class's creation without arguments: the hidden root window, a
// window object on a patcher that is never shown, with the context view
// registered under its unique name. Its native window is the root's pixel
// buffer (no X window).
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "gl_egl.h"
#include "gl_view.h"

namespace {

struct Window {
    kiv_object header;
    kiv_symbol *name;
    kiv_atom_long visible;
    void *patcher;
    void *view;
    glnativewindow native;
};

kiv_class *g_class = nullptr;

void *window_new()
{
    auto *x = static_cast<Window *>(g_class ? trq_object_alloc(g_class) : nullptr);
    if (!x)
        return nullptr;
    x->name = trq_symbol_unique();
    x->visible = 0;
    x->native = glnativewindow{0, 16, 16};
    // the patcher the window stands on, when the patcher class is there
    x->patcher = object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
    x->view = trq_object_new_imp(gensym("trq_gl_context_view_sketch"), 0);
    if (!x->view) {
        trq_object_free(x);
        return nullptr;
    }
    trq_attr_setsym(x->view, gensym("name"), x->name);
    trq_object_method_imp(x->view, gensym("attach"), 1, x);
    return x;
}

void *window_free(Window *x)
{
    if (x->view)
        trq_object_free(x->view);
    x->view = nullptr;
    if (x->patcher)
        object_free(x->patcher);
    x->patcher = nullptr;
    return nullptr;
}

void *m_getnative_window(Window *x)
{
    return &x->native;
}

kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

} // namespace

void trq_gl_window_classinit()
{
    if (g_class)
        return;
    kiv_class *c = trq_class_new("trq_gl_window_sketch", meth(&window_new), meth(&window_free), sizeof(Window),
                                 KIV_A_CANT, 0);
    if (!c)
        return;
    trq_class_addmethod(c, meth(&m_getnative_window), "getnative_window", KIV_A_CANT, 0);
    trq_class_addattr(c, trq_object_new_imp(gensym("trq_attr_offset"), 6, "name", gensym("symbol"),
                                            reinterpret_cast<void *>(kiv_ptr_int(0x202)), nullptr, nullptr,
                                            reinterpret_cast<void *>(offsetof(Window, name))));
    trq_class_addattr(c, trq_object_new_imp(gensym("trq_attr_offset"), 6, "visible", gensym("long"),
                                            reinterpret_cast<void *>(kiv_ptr_int(0x08040000)), nullptr, nullptr,
                                            reinterpret_cast<void *>(offsetof(Window, visible))));
    trq_class_register(c);
    g_class = c;
}

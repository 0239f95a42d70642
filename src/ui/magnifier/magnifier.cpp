// The "magnifier" object: the one anchor of the lens in the object world. It
// owns the lens, holds the source and floating views as its two attributes,
// hears their attribute changes and their end, and is freed at quit.
#include "ui/magnifier/PatcherMagnifier.h"

#include "kernel/builtin.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

namespace {

// Registers the magnifier class and keeps one shared object, made by the first toggle and freed by
// a quit task. The object owns its lens component and stores the two views the lens works with.
// Storing a view attaches the object to it, so that the view's notifications reach m_notify, which
// passes them on to the component. On release the component goes first, while the object's view
// fields can still be used, and the attachments that remain are undone after it.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct t_magnifier {
    kiv_object ob;
    PatcherMagnifierComponent *component;
    void *patcherview;
    void *floatingpatcherview;
};

kiv_class *g_class = nullptr;
t_magnifier *g_shared = nullptr;

void *plain_new()
{
    return nullptr; // made only by magnifier_new
}

void magnifier_free(t_magnifier *x)
{
    // The field is cleared before the delete, so a notification that arrives during the
    // component's destruction makes m_notify return early.
    PatcherMagnifierComponent *c = x->component;
    x->component = nullptr;
    delete c; // releases the views through the attributes below
    // Detaches from a view the component's destructor left in place; one that is already bad is
    // only forgotten.
    for (void **held : {&x->patcherview, &x->floatingpatcherview}) {
        if (*held && !object_isnogood(*held))
            object_detach_byptr(x, *held);
        *held = nullptr;
    }
    if (g_shared == x)
        g_shared = nullptr;
}

// Stores a view, moving the attachment from the old one to it.
kiv_err set_view(t_magnifier *x, void **field, kiv_atom_long ac, kiv_atom *av)
{
    // No arguments, a null vector or an atom that holds no object all count as null, which clears
    // the field.
    void *v = ac > 0 && av && av[0].type == KIV_A_OBJ ? atom_getobj(&av[0]) : nullptr;
    if (v && object_isnogood(v))
        v = nullptr;
    // Setting the view already held keeps its attachment, with no detach and attach.
    if (v == *field)
        return 0;
    if (*field && !object_isnogood(*field))
        object_detach_byptr(x, *field);
    *field = v;
    if (v)
        object_attach_byptr_register(x, v, S("nobox"));
    return 0;
}

kiv_err patcherview_set(t_magnifier *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_view(x, &x->patcherview, ac, av);
}

kiv_err floatingpatcherview_set(t_magnifier *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_view(x, &x->floatingpatcherview, ac, av);
}

kiv_err view_get(void *view, kiv_atom_long *ac, kiv_atom **av)
{
    // Without a vector from the caller one atom is allocated; otherwise the caller's first atom is
    // overwritten. Either way the count becomes 1, even when the view is null.
    if (!*ac || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    atom_setobj(*av, view);
    return 0;
}

kiv_err patcherview_get(t_magnifier *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return view_get(x->patcherview, ac, av);
}

kiv_err floatingpatcherview_get(t_magnifier *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return view_get(x->floatingpatcherview, ac, av);
}

void *m_notify(t_magnifier *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (!sender || (sender != x->patcherview && sender != x->floatingpatcherview) || !x->component)
        return nullptr;
    if (msg == S("attr_modified") && data) {
        auto *name = static_cast<kiv_symbol *>(object_method(data, S("getname")));
        // Any change of the source's visibility ends the magnifying, as the new value is not read.
        // Other attributes, and the floating view's own visibility, go to syncAttribute, whose
        // flag is true when the source sent the change.
        if (name == S("visible") && sender == x->patcherview) {
            x->component->releaseView();
            x->component->forgetPatcherComponent();
        } else {
            x->component->syncAttribute(name, sender == x->patcherview);
        }
    } else if (msg == S("free")) {
        // the view is going: forget it, never free it again
        if (sender == x->floatingpatcherview)
            x->floatingpatcherview = nullptr;
        else
            x->patcherview = nullptr;
        // The ending view must be forgotten before releaseView runs, or it would be freed a second
        // time. When the source ends, the floating view is still held and releaseView frees it.
        x->component->forgetView(sender);
        x->component->releaseView();
        x->component->forgetPatcherComponent();
    }
    return nullptr;
}

void quit_task(void *)
{
    if (t_magnifier *x = g_shared) {
        g_shared = nullptr;
        freeobject(x);
    }
}

} // namespace

extern "C" KIV_EXPORT void *magnifier_new(void)
{
    if (magnifier_initclass() != 0)
        return nullptr;
    auto *x = static_cast<t_magnifier *>(object_alloc(g_class));
    if (x)
        x->component = new PatcherMagnifierComponent(x);
    return x;
}

extern "C" KIV_EXPORT void magnifier_toggle(void)
{
    // If creation fails, g_shared stays null and the next toggle tries again.
    if (!g_shared)
        g_shared = static_cast<t_magnifier *>(magnifier_new());
    if (g_shared && g_shared->component)
        g_shared->component->toggle();
}

extern "C" KIV_EXPORT void *magnifier_shared(void)
{
    return g_shared;
}

PatcherMagnifierComponent *magnifier_component(void *magnifier)
{
    // The class is compared too, so an object of another class gives null instead of being read as
    // a t_magnifier.
    if (!g_class || !magnifier || object_isnogood(magnifier) || object_class(magnifier) != g_class)
        return nullptr;
    return static_cast<t_magnifier *>(magnifier)->component;
}

extern "C" KIV_EXPORT kiv_err magnifier_initclass(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("magnifier", kmeth(plain_new), kmeth(magnifier_free), sizeof(t_magnifier), nullptr,
                             KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(m_notify), "notify", KIV_A_CANT, 0);
    class_addattr(c, attribute_new("patcherview", S("object"), 0, kmeth(patcherview_get), kmeth(patcherview_set)));
    class_addattr(c, attribute_new("floatingpatcherview", S("object"), 0, kmeth(floatingpatcherview_get),
                                   kmeth(floatingpatcherview_set)));
    // g_class is set only after registration succeeds, so a failed call can be repeated, and the
    // quit task is installed once.
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    quittask_install(quit_task, nullptr);
    return 0;
}

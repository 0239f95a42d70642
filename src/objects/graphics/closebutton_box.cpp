// The "closebutton" box: a 13 x 13 close button in each patcher view that
// tells the box's clients "mousedown" when clicked.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/widgets/close_button.h"
#include "kernel/builtin.h"
#include "objects/graphics/graphics_boxes.h"

namespace {

// Puts a button into each view of a patcher and turns a "click" message into a "mousedown"
// notification for the box's clients. closebutton_newpatcherview creates one button per view and
// hands it over, with the box as its target. The view owns the button, so closebutton_free
// releases only the box.
struct CloseButtonBox {
    kiv_jbox box;
    void *component; // the button made for the last view (owned by that view)
};

kiv_class *g_class = nullptr;

void *closebutton_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The box can only be built from its dictionary, which must be the first argument.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<CloseButtonBox *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, ac, av);
    x->box.b_object = x;
    x->component = nullptr;
    // Saved attributes go in after jbox_new has set up the box and before jbox_ready completes it.
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

void closebutton_free(CloseButtonBox *x)
{
    jbox_free(&x->box);
}

kiv_err closebutton_notify(CloseButtonBox *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *closebutton_newpatcherview(CloseButtonBox *x, void *view)
{
    auto *button = new kiv::graphics::CloseButton(juce::String(), x);
    button->setVisible(true);
    void *answer = object_method(view, gensym("setcontainedcomponent"), x, static_cast<juce::Component *>(button));
    // Cast to the base class before it becomes a void pointer, so that reading it back as
    // juce::Component gives the right address. With several views only the latest button is
    // remembered here.
    x->component = static_cast<juce::Component *>(button);
    return answer;
}

// Serves three view messages, which need no action because the view holds the button.
void *closebutton_ignoreview(CloseButtonBox *, void *)
{
    return nullptr;
}

void *closebutton_click(CloseButtonBox *x)
{
    object_notify(x, gensym("mousedown"), nullptr);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err closebutton_classinit(void)
{
    // A repeated call leaves the registered class alone.
    if (g_class)
        return 0;
    kiv_class *c = class_new("closebutton", kmeth(closebutton_new), kmeth(closebutton_free), sizeof(CloseButtonBox),
                             nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, kmeth(closebutton_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(closebutton_newpatcherview), "newpatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(closebutton_ignoreview), "patcherview_vis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(closebutton_ignoreview), "patcherview_invis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(closebutton_ignoreview), "freepatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(closebutton_click), "click", 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 13. 13.");
    class_register(gensym("box"), c);
    g_class = c;
    return 0;
}

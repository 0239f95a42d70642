// The exported popup calls: a handle holding a weak reference to one popup
// bubble, made for a box's component in a patcher view on first use.
#include <kiv/kiv_object.h>
#include <kiv/kiv_popup.h>
#include <kiv/kiv_symbol.h>

#include "graphics/widgets/bubble_message.h"
#include "platform/toolkit_text.h"

using kiv::graphics::PopupComponent;

struct kiv_popup {
    juce::Component::SafePointer<PopupComponent> bubble;
};

namespace {

// A view's component answer (the selector fills a pointer), or null.
juce::Component *component_answer(void *view, const char *selector, void *box = nullptr)
{
    if (object_isnogood(view) || !object_getmethod(view, gensym(selector)))
        return nullptr;
    juce::Component *c = nullptr;
    if (box)
        object_method(view, gensym(selector), box, &c);
    else
        object_method(view, gensym(selector), &c);
    return c;
}

} // namespace

PopupComponent *kiv_popup_bubble(kiv_popup *p)
{
    return p ? p->bubble.getComponent() : nullptr;
}

extern "C" KIV_EXPORT kiv_popup *popup_new(void)
{
    return new kiv_popup;
}

extern "C" KIV_EXPORT void popup_show(kiv_popup *popup, void *box, void *view, const char *text)
{
    if (!popup)
        return;
    if (!popup->bubble) {
        if (!component_answer(view, "patchercomponent"))
            return;
        juce::Component *boxComponent = component_answer(view, "boxcomponent", box);
        if (!boxComponent)
            return;
        popup->bubble = new PopupComponent(boxComponent);
    }
    popup->bubble->show(kiv::platform::toolkit_text(text ? text : ""));
}

extern "C" KIV_EXPORT void popup_free(kiv_popup *popup)
{
    if (!popup)
        return;
    delete popup->bubble.getComponent();
    delete popup;
}

// Test entry points of the view's window steps (window_steps_testing.h).
#include "patcherview/window_steps_testing.h"

#include <kiv/kiv_object.h>

#include "patcherframe/PatcherFrameComponent.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview.h"
#include "patcherview/patcherview_window.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

std::vector<std::unique_ptr<juce::Component>> g_items;

kiv::patcherframe::PatcherFrameComponent *frame_for(void *view)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    return v ? dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(kiv::patcherview::frame_of(v)) : nullptr;
}

kiv::patcherframe::PatcherFrameComponent *own_frame(void *view)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    return v ? dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(v->framecomponent) : nullptr;
}

} // namespace

int kiv_viewwin_test_clickscreen(void *view, void **caller)
{
    auto *f = frame_for(view);
    if (!f)
        return -1;
    auto *screen = f->getClickScreen();
    // Written only once a frame is found; on -1 the caller's variable keeps its old value.
    if (caller)
        *caller = screen ? screen->getCaller() : nullptr;
    return screen ? 1 : 0;
}

int kiv_viewwin_test_toolbar_item(void *view, int side, const char *command, int x, int y, int w, int h)
{
    auto *f = frame_for(view);
    juce::Component *t = f ? f->getToolbar(side) : nullptr;
    if (!t || !command)
        return -1;
    auto item = std::make_unique<juce::Component>();
    item->setComponentID(juce::String::fromUTF8(command));
    item->setBounds(x, y, w, h);
    // The toolbar takes a plain pointer and does not own the item, so the list must keep it; get()
    // has to come before the move empties the pointer.
    t->addAndMakeVisible(item.get());
    g_items.push_back(std::move(item));
    return 0;
}

void kiv_viewwin_test_clear(void)
{
    // A component leaves its parent when destroyed, so this also takes the items off their
    // toolbars.
    g_items.clear();
}

int kiv_viewwin_test_messagebar(void *view)
{
    auto *f = frame_for(view);
    if (!f)
        return -1;
    auto *c = f->messageBarContainer();
    // The true moves the bar to the end of its slide instead of stopping it halfway, so the answer
    // does not depend on timing.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(c, true);
    return c->isShown() ? 1 : 0;
}

void kiv_viewwin_test_findbar(void *view, int show)
{
    if (auto *f = own_frame(view)) {
        f->showFindBar(show != 0, {});
        f->settleAnimations();
    }
}

int kiv_viewwin_test_toolbar_refreshes(void *view)
{
    auto *f = own_frame(view);
    if (!f)
        return -1;
    int n = 0;
    // Sides run from 0 to 3 and a side without a toolbar adds nothing: counts of 2, none, 1 and 0
    // give 3.
    for (int side = 0; side < 4; side++)
        if (auto *t = f->getToolbar(side))
            n += t->getRefreshCount();
    return n;
}

void kiv_viewwin_test_toolbar_pin(void *view, int side, int pinned)
{
    if (auto *f = own_frame(view))
        if (auto *t = f->getToolbar(side)) {
            // An empty toolbar gets a count of 1 before it is pinned; a count of 5 stays 5.
            t->setItemCount(std::max(t->getItemCount(), 1));
            t->setPinned(pinned != 0);
        }
}

void *kiv_viewwin_test_eventobject(void *view)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    // The frame leads to the window when the view has one, otherwise the surface does. Any missing
    // step ends as a null peer handed to event_object.
    juce::Component *outer = v ? (v->framecomponent ? v->framecomponent : static_cast<juce::Component *>(v->component))
                               : nullptr;
    juce::Component *top = outer ? outer->getTopLevelComponent() : nullptr;
    return kiv::patcherview::event_object(top ? top->getPeer() : nullptr);
}

int kiv_viewwin_test_focus(void *view, void **box)
{
    // Cleared before any return, so the caller reads null for every answer but 3 and 4.
    if (box)
        *box = nullptr;
    t_patcherview *v = kiv::patcherview::view_cast(view);
    PatcherComponent *c = v ? v->component : nullptr;
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    if (!c || !focused || (focused != c && !c->isParentOf(focused)))
        return 0;
    // Tested ahead of the boxes, so focus in the edited box's component answers 2 whatever the
    // loop would find.
    if (c->editBox && (focused == c->editBox || c->editBox->isParentOf(focused)))
        return 2;
    for (const auto &bc : c->boxComponents) {
        if (focused == bc.get()) {
            if (box)
                *box = bc->box();
            return 3;
        }
        // The focused component may lie deeper than the held one, so its descendants count as
        // well.
        if (juce::Component *held = bc->containedComponent(); held && (focused == held || held->isParentOf(focused))) {
            if (box)
                *box = bc->box();
            return 4;
        }
    }
    return 1; // the surface or its canvas
}

const char *kiv_viewwin_test_focusname(void)
{
    // Static, so the returned pointer outlives the call; the next call overwrites the text.
    static std::string name;
    juce::Component *f = juce::Component::getCurrentlyFocusedComponent();
    // Dereferencing gives the object's actual class, not juce::Component.
    name = f ? typeid(*f).name() : "none";
    if (f && f->getParentComponent())
        name += std::string(" in ") + typeid(*f->getParentComponent()).name();
    return name.c_str();
}

int kiv_viewwin_test_edit(void *view, void *box)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    if (!v || !v->component || !box)
        return -1;
    v->component->startEditingBox(static_cast<kiv_jbox *>(box), nullptr);
    // Success is read from editBox afterwards, since the call's own result is not used.
    return v->component->editBox ? 0 : -1;
}

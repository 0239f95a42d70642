// The screen side of a drop on a box: the Alt key as the toolkit reads it
// now, the program's front-most titled top-level window brought to the front
// (over untitled ones such as floating windows), and
// the choice menu in the interface colours at size 11 with the actions'
// icons, shown through the one popup show.
#include "ui/drop/drop_choice.h"

#include "boxes/box_seams.h"
#include "graphics/context/jsurface_shared.h"
#include "ui/popup/jpopupmenu_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace {

class ToolkitDropChoice final : public kiv::boxes::DropChoice {
public:
    bool alt_held() override { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); }

    void raise_first_window() override
    {
        if (!juce::MessageManager::getInstanceWithoutCreating())
            return;
        // the desktop's list runs from back to front
        auto &desktop = juce::Desktop::getInstance();
        std::vector<juce::Component *> above;
        for (int i = desktop.getNumComponents() - 1; i >= 0; i--) {
            juce::Component *c = desktop.getComponent(i);
            juce::ComponentPeer *peer = c ? c->getPeer() : nullptr;
            if (!peer || !c->isVisible())
                continue;
            if (!(peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar)) {
                above.push_back(c);
                continue;
            }
            c->toFront(false);
            // Without a window manager only a restack moves it. The toolkit's
            // X11 restack of a peer "behind" another lists the peer first,
            // which stacks it above that other one.
            for (juce::Component *a : above)
                if (juce::ComponentPeer *ap = a->getPeer())
                    peer->toBehind(ap);
            return;
        }
    }

    int choose(const std::vector<kiv::boxes::DropChoiceItem> &items, int x, int y) override
    {
        kiv::graphics::StyledPopupMenu styled;
        popupmenu_construct_styled(styled, 11.0, nullptr);
        for (const auto &it : items) {
            juce::PopupMenu::Item item(juce::String::fromUTF8(it.text.c_str()));
            item.itemID = it.id;
            if (it.icon && it.icon->image.isValid())
                item.image = drawableimage_create(&it.icon->image);
            styled.menu.addItem(std::move(item));
        }
        const int area[4] = {x, y, 1, 1};
        juce::PopupMenu::Options options;
        jpopupmenu_popup_internal(options, area, 0, 1);
        return kiv::graphics::popup_show(styled.menu, options, *styled.look, nullptr);
    }
};

} // namespace

kiv::boxes::DropChoice &toolkit_drop_choice()
{
    static ToolkitDropChoice choice;
    return choice;
}

void drop_fill_hooks()
{
    kiv::boxes::set_drop_choice(&toolkit_drop_choice());
}

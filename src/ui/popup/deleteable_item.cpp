// The deletable popup menu entry: an ordinary entry drawn and sized by the
// menu's look-and-feel, with a cross that reports "itemdeleted".
#include "ui/popup/deleteable_item.h"

#include "graphics/context/jgraphics_shared.h"
#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "platform/toolkit_text.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cmath>

namespace kiv::graphics {

// Mouse moves, enters and releases all go through updateHover, which keeps two flags: pointer over
// the cross and pointer inside the entry. paint colours the entry and the cross from those flags,
// and mouseUp decides from them whether to send "itemdeleted" before choosing the entry. Measuring
// reserves at the right the 14 pixels in which crossBox places the cross.
DeleteableItemComponent::DeleteableItemComponent(void *owner, kiv_jpopupmenu *menu, kiv_atom_long id,
                                                 const juce::String &text, void *data, bool ticked)
    : juce::PopupMenu::CustomComponent(true), owner_(owner), menu_(menu), id_(id), text_(text), data_(data),
      ticked_(ticked)
{
}

DeleteableItemComponent::~DeleteableItemComponent() = default;

// A 7x7 box that starts 14 pixels from the right edge, centred in height with the half pixel cut
// off: at 200x20 it is at x 186, y 6 (10 - 3.5 = 6.5). The hover area around it is then 13x13 from
// 183, 3.
juce::Rectangle<int> DeleteableItemComponent::crossBox() const
{
    return {getWidth() - 14, int(std::trunc(getHeight() / 2.0 - 3.5)), 7, 7};
}

void DeleteableItemComponent::updateHover(const juce::MouseEvent &e)
{
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    const bool cross = crossHoverArea().contains(p);
    // Repaints only when a flag changes, not on each mouse move.
    if (cross != overCross_) {
        overCross_ = cross;
        repaint();
    }
    const bool item = getLocalBounds().contains(p);
    if (item != overItem_) {
        overItem_ = item;
        repaint();
    }
}

void DeleteableItemComponent::mouseUp(const juce::MouseEvent &e)
{
    // The flags are brought up to the release position first, so a release outside the entry does
    // nothing.
    updateHover(e);
    if (overCross_) {
        // The message goes out before the entry is chosen; a null owner gets none, but the entry
        // is still chosen.
        if (owner_)
            object_method(owner_, gensym("itemdeleted"), reinterpret_cast<void *>(id_),
                          gensym(text_.toRawUTF8()), data_);
        triggerMenuItem();
    } else if (overItem_) {
        triggerMenuItem();
    }
}

void DeleteableItemComponent::paint(juce::Graphics &g)
{
    const kiv_int32 area[4] = {0, 0, getWidth(), getHeight()};
    const std::string text = text_.toStdString();
    popupmenu_item_draw(menu_ ? static_cast<juce::LookAndFeel *>(&menu_->look) : nullptr, &g, area, text.c_str(), overItem_, ticked_);
    const juce::Colour colour = overCross_ ? theme_colour("toolbar_enabled_on")
                                           : theme_colour("menu_text").withAlpha(overItem_ ? 1.0f : 0.9f);
    const juce::Rectangle<float> box = crossBox().toFloat();
    g.setColour(colour);
    g.drawLine(box.getX(), box.getBottom(), box.getRight(), box.getY());
    g.drawLine(box.getX(), box.getY(), box.getRight(), box.getBottom());
}

void DeleteableItemComponent::getIdealSize(int &idealWidth, int &idealHeight)
{
    kiv_int32 w = 0, h = 0;
    const std::string text = text_.toStdString();
    popupmenu_item_idealsize(menu_ ? static_cast<juce::LookAndFeel *>(&menu_->look) : nullptr, text.c_str(), &w, &h);
    idealWidth = w + 14;
    idealHeight = h;
}

} // namespace kiv::graphics

KIV_EXPORT juce::PopupMenu::CustomComponent *deleteableitem_new(void *owner, kiv_jpopupmenu *menu, kiv_atom_long id,
                                                               const char *text, void *data, int ticked)
{
    return new kiv::graphics::DeleteableItemComponent(owner, menu, id, kiv::platform::toolkit_text(text ? text : ""),
                                                      data, ticked != 0);
}

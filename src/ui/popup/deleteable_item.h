// The popup menu entry with a cross at its right end that asks the menu's
// owner to delete the entry.
#pragma once

#include "ui/popup/jpopupmenu_internal.h"

#include <kiv/kiv_atom.h>

namespace kiv::graphics {

// Looks like an ordinary entry of the menu; a release over the cross sends
// the owner "itemdeleted" (id, text symbol, data), then chooses the entry.
class DeleteableItemComponent : public juce::PopupMenu::CustomComponent {
public:
    DeleteableItemComponent(void *owner, kiv_jpopupmenu *menu, kiv_atom_long id, const juce::String &text,
                            void *data, bool ticked);
    ~DeleteableItemComponent() override;

    void mouseMove(const juce::MouseEvent &e) override { updateHover(e); }
    void mouseEnter(const juce::MouseEvent &e) override { updateHover(e); }
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void getIdealSize(int &idealWidth, int &idealHeight) override;

    // The drawn cross and the larger area it reacts in, at this size.
    juce::Rectangle<int> crossBox() const;
    juce::Rectangle<int> crossHoverArea() const { return crossBox().expanded(3); }

private:
    void updateHover(const juce::MouseEvent &e);

    bool overItem_ = false;
    void *owner_;
    kiv_jpopupmenu *menu_;
    kiv_atom_long id_;
    juce::String text_;
    void *data_;
    bool ticked_;
    bool overCross_ = false;
};

} // namespace kiv::graphics

// A deletable entry for an owner's "createitemcomponent" answer (the menu
// keeps it once added through jpopupmenu_addownerdrawitem).
KIV_EXPORT juce::PopupMenu::CustomComponent *deleteableitem_new(void *owner, kiv_jpopupmenu *menu, kiv_atom_long id,
                                                               const char *text, void *data, int ticked);

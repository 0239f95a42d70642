// KivMenuModel: the one model behind every window's menu bar. It lists the
// application menu bar's menus, converts a menu to a toolkit popup when it
// opens (after "updatemenu"), performs chosen ids for their window, shows a
// command's hover help while its item is highlighted, freezes the menus
// while one is tracked, and is the command target of the shortcuts.
#pragma once

#include "ui/popup/jpopupmenu_internal.h"

#include <kiv/kiv_jmenu.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::windows {

class KivMenuModel final : public juce::MenuBarModel,
                           public juce::ApplicationCommandTarget,
                           public juce::DeletedAtShutdown {
public:
    // Made on first use; null after shutdown.
    static KivMenuModel *get();
    static KivMenuModel *existing();
    ~KivMenuModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String &name) override;
    void menuItemSelected(int id, int index) override;
    void menuBarActivated(bool active) override;

    // The highlighted item of an open bar menu, and its clearing.
    void itemHighlighted(int id);
    void highlightCleared();
    // Tracking a menu: the menus' frozen flag follows it.
    void tracking(bool on);

    // True while a menu is being built.
    bool building() const { return building_; }
    // An asynchronous refresh of the bars, unless a menu is being built.
    void refresh();

    // The shortcuts: the accelerators' key presses with this model as the
    // first target; the window a key came from is set around each key.
    juce::KeyPressMappingSet *keyMappings();
    void setKeyWindow(void *owner) { keyWindow_ = owner; }
    // The window whose bar was last pressed: its choices go to it.
    void setBarWindow(void *owner) { barWindow_ = owner; }
    // A window going away is forgotten.
    void forgetWindow(void *owner);

    juce::ApplicationCommandTarget *getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID> &commands) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo &info) override;
    bool perform(const InvocationInfo &info) override;

    // The look of the bar's popups.
    juce::LookAndFeel &popupLook() { return look_; }

    // Calls so far, for the tests.
    int menusBuilt() const { return menusBuilt_; }

private:
    KivMenuModel();
    void handleAsyncUpdate() override;
    void watch();

    // The bar's popups: the highlighted item drawn is the hover help's item.
    class BarLook final : public kiv::graphics::JPopupMenuLookAndFeel {
    public:
        explicit BarLook(KivMenuModel &m) : model(m) {}
        void drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area, bool isHighlighted,
                                          const juce::PopupMenu::Item &item,
                                          const juce::PopupMenu::Options &options) override;
        KivMenuModel &model;
    };

    BarLook look_{*this};
    void unwatch();
    juce::ApplicationCommandManager *watched_ = nullptr;
    void *keyWindow_ = nullptr;
    void *barWindow_ = nullptr;
    int highlighted_ = 0;
    int menusBuilt_ = 0;
    bool building_ = false;
};

} // namespace kiv::windows

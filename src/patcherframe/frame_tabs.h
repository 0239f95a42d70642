// The patcher frame's tabs: a tabbed component with one tab per tab object of
// the patcher, each showing the editing surface of a view made for it, the
// "?" menu tab, the extras menu of the tabs that do not fit, and the bar's
// right-click menu.
#pragma once

#include "patcherframe/frame_tabmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace kiv::patcherframe {

struct PatcherTabInfo {
    PatcherTabInfo(void *view, void *tab);
    ~PatcherTabInfo();
    bool valid() const { return tabview != nullptr; }
    void *view;
    void *tab;
    void *tabview = nullptr;
    bool owned = false;
    juce::Component::SafePointer<juce::Component> content, lastFocus;
    bool stale = false;
};

class PatcherTabbedComponent : public juce::TabbedComponent, public juce::FocusChangeListener {
public:
    explicit PatcherTabbedComponent(void *view);
    ~PatcherTabbedComponent() override;
    void refreshTabs();
    void *getViewForTab(int index) const;
    PatcherTabInfo *getTabInfo(juce::Component *content) const;
    void clearTabInfos();
    void showTabMenu(juce::Button *button, const juce::String &tabName);
    // The extras menu behind the button shown when tabs do not fit.
    void showExtraItemsMenu();
    // The bar's right-click menu: "Show Root Patcher on Tab", ticked while
    // the patcher's "showrootpatcherontab" is set; choosing it turns the
    // attribute over through the controller (one undo step).
    void showBarMenu(juce::Point<int> at);
    juce::MouseListener *getBarListenerForTesting() const;
    int extrasMenusShown() const { return extrasShown_; }
    int recordCount() const { return int(infos_.size()); }
    // Tests answer the extras and bar menus themselves: the items in, the choice out.
    using MenuAnswer = int (*)(const std::vector<FrameTabExtrasItem> &items);
    static void setMenuAnswerForTesting(MenuAnswer answer);

    // In a patcher frame, with the program's look-and-feel: the strip behind
    // the tab buttons in the theme's tab colours.
    void paint(juce::Graphics &g) override;
    void currentTabChanged(int index, const juce::String &name) override;
    juce::TabBarButton *createTabButton(const juce::String &name, int index) override;
    void globalFocusChanged(juce::Component *focused) override;

private:
    class ExtrasLookAndFeel;
    class BarMouseListener;
    void *view_;
    void *holder_ = nullptr;
    std::vector<std::unique_ptr<PatcherTabInfo>> infos_;
    std::unique_ptr<ExtrasLookAndFeel> look_;
    std::unique_ptr<BarMouseListener> barListener_;
    bool menuShowing_ = false;
    int extrasShown_ = 0;
};

} // namespace kiv::patcherframe

// The patcher frame's tabs: records per tab object, their refresh, the tab
// buttons, the "?" tab's menu, the extras menu and the bar's right-click
// menu.
#include "patcherframe/frame_tabs.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_tabs.h"
#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "patcherframe/PatcherFrameComponent.h"

namespace {

// Turns a patcher's list of tab objects into tabs whose pages are patcher views. A refresh matches
// the list against records kept per tab object, makes or frees views as tabs come and go, and puts
// the records' components into the bar. Making a tab current activates its view, tells the frame's
// view and gives back the focus last seen there. The extras, "?" and bar menus share one flag per
// component, so one of them is open at a time. The records hold the views behind the pages, so the
// bar is emptied before a record is freed.
kiv_symbol *S(const char *s) { return gensym(s); }

FrameTabListSeam g_tablist = jpatcher_tabs;

kiv::patcherframe::PatcherTabbedComponent::MenuAnswer g_answer = nullptr;

// Null for a null or already freed view, which callers take as nothing to do.
void *view_patcher(void *view)
{
    return view && !object_isnogood(view) ? object_attr_getobj(view, S("patcher")) : nullptr;
}

} // namespace

void frame_set_tablist_seam(FrameTabListSeam seam)
{
    g_tablist = seam ? seam : jpatcher_tabs;
}

std::vector<void *> frame_tablist(void *patcher)
{
    return patcher ? g_tablist(patcher) : std::vector<void *>{};
}

// Ids carry the tab's index in the bar, not its place in the menu. With names A, ?, B, visible
// true, false, false and current 2, the result is the documentation item with id 0, then B with id
// 1002, ticked. A tab without an entry in visible counts as hidden.
std::vector<FrameTabExtrasItem> frame_tab_extras_items(const std::vector<std::string> &names,
                                                       const std::vector<bool> &visible, int current)
{
    std::vector<FrameTabExtrasItem> items;
    for (size_t i = 0; i < names.size(); i++) {
        if (i < visible.size() && visible[i])
            continue;
        FrameTabExtrasItem it;
        if (names[i] == "?") {
            it.documentation = true;
            it.name = translation_iscurrent() ? str_tr("Documentation") : "Documentation";
        } else {
            it.id = kFrameTabExtrasBase + int(i);
            it.name = names[i];
            it.ticked = int(i) == current;
        }
        items.push_back(it);
    }
    return items;
}

// Ids below the base belong to the documentation sub-menu, which the view fills: 1002 selects tab
// 2, 7 goes back to the view as a "tabmenu_result", and 0, a dismissed menu, does neither. The
// view's own ids must therefore stay within 1 to 999.
FrameTabExtrasChoice frame_tab_extras_choice(int choice)
{
    FrameTabExtrasChoice c;
    if (choice >= kFrameTabExtrasBase)
        c.select = choice - kFrameTabExtrasBase;
    else if (choice >= 1)
        c.tabmenuResult = true;
    return c;
}

namespace kiv::patcherframe {

// An early return leaves the record without content; refreshTabs then drops it and adds no tab.
PatcherTabInfo::PatcherTabInfo(void *v, void *t) : view(v), tab(t)
{
    void *patcher = view_patcher(v);
    void *tabpatcher = t && !object_isnogood(t) ? object_attr_getobj(t, S("tabpatcher")) : nullptr;
    // only a live patcher makes a tab
    if (!tabpatcher || object_isnogood(tabpatcher) || !jpatcher_is_patcher(tabpatcher))
        return;
    // The root patcher can be a tab of its own. It reuses the frame's view, so owned is set only
    // for a view made here and the destructor leaves the frame's view alone.
    if (tabpatcher != patcher) {
        void *holder = nullptr;
        object_method(v, S("getholder"), &holder);
        kiv_atom a[3];
        atom_setobj(&a[0], tabpatcher);
        // in the main view's window; a windowless main view's tabs have none
        atom_setsym(&a[1], S(holder ? "jwind" : ""));
        atom_setobj(&a[2], holder);
        tabview = object_new_typed(S("nobox"), S("patcherview"), holder ? 3 : 2, a);
        if (!tabview)
            return;
        owned = true;
        object_method(tabview, S("vis"));
    } else {
        tabview = v;
    }
    void *pc = nullptr;
    object_method(tabview, S("patchercomponent"), &pc);
    content = static_cast<juce::Component *>(pc);
}

PatcherTabInfo::~PatcherTabInfo()
{
    if (owned && tabview && !object_isnogood(tabview))
        freeobject(tabview);
}

// The extras button opens our menu from clicked() and clears the onClick the
// bar sets right after making it (the bar's own menu is private), so that
// one click opens one menu.
class ExtrasButton : public juce::TextButton {
public:
    explicit ExtrasButton(PatcherTabbedComponent &owner) : juce::TextButton(">>"), owner_(owner) {}
    void clicked() override
    {
        // JUCE calls clicked before onClick, so clearing it here is in time for this same click.
        onClick = nullptr;
        owner_.showExtraItemsMenu();
    }

private:
    PatcherTabbedComponent &owner_;
};

// The program's look-and-feel for the tabs, whose extras button is ours.
class PatcherTabbedComponent::ExtrasLookAndFeel : public kiv::graphics::KivLookAndFeel {
public:
    explicit ExtrasLookAndFeel(PatcherTabbedComponent &owner) : owner_(owner) {}
    // The bar takes ownership of the button returned.
    juce::Button *createTabBarExtrasButton() override { return new ExtrasButton(owner_); }

private:
    PatcherTabbedComponent &owner_;
};

class PatcherTabBarButton : public juce::TabBarButton {
public:
    PatcherTabBarButton(const juce::String &name, juce::TabbedButtonBar &bar, PatcherTabbedComponent &owner)
        : juce::TabBarButton(name, bar), owner_(owner), menuTab_(name == "?")
    {
        if (menuTab_)
            setClickingTogglesState(true);
        setWantsKeyboardFocus(false);
    }
    void clicked(const juce::ModifierKeys &mods) override
    {
        // A click on "?" opens its menu and returns before the selection below, so the current
        // page stays.
        if (menuTab_) {
            owner_.showTabMenu(this, getButtonText());
            return;
        }
        if (mods.isPopupMenu())
            return; // the bar's right-click handling; the current tab stays
        owner_.setCurrentTabIndex(getIndex());
    }

private:
    PatcherTabbedComponent &owner_;
    bool menuTab_;
};

// A right-click on the bar itself (not on its buttons) opens the bar's menu.
class PatcherTabbedComponent::BarMouseListener : public juce::MouseListener {
public:
    explicit BarMouseListener(PatcherTabbedComponent &owner) : owner_(owner) {}
    void mouseDown(const juce::MouseEvent &e) override
    {
        if (e.mods.isPopupMenu() && e.eventComponent == &owner_.getTabbedButtonBar())
            owner_.showBarMenu(e.getScreenPosition());
    }

private:
    PatcherTabbedComponent &owner_;
};

PatcherTabbedComponent::PatcherTabbedComponent(void *view)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), view_(view)
{
    look_ = std::make_unique<ExtrasLookAndFeel>(*this);
    getTabbedButtonBar().setLookAndFeel(look_.get());
    barListener_ = std::make_unique<BarMouseListener>(*this);
    // JUCE's tab bar lets clicks on its empty area pass through by default; without this the
    // listener would get no right-click there.
    getTabbedButtonBar().setInterceptsMouseClicks(true, true);
    getTabbedButtonBar().addMouseListener(barListener_.get(), false);
    if (view)
        object_method(view, S("getholder"), &holder_);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

// The order matters. Clearing the tabs still runs currentTabChanged, which needs the records, and
// takes their components out of the bar before the views are freed. The bar must also let go of
// the look-and-feel before look_ is destroyed.
PatcherTabbedComponent::~PatcherTabbedComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    getTabbedButtonBar().removeMouseListener(barListener_.get());
    barListener_.reset();
    clearTabs();
    getTabbedButtonBar().setLookAndFeel(nullptr);
    clearTabInfos();
}

void PatcherTabbedComponent::setMenuAnswerForTesting(MenuAnswer answer)
{
    g_answer = answer;
}

void PatcherTabbedComponent::clearTabInfos()
{
    while (!infos_.empty())
        infos_.pop_back();
}

void *PatcherTabbedComponent::getViewForTab(int index) const
{
    juce::Component *c = index >= 0 && index < getNumTabs() ? getTabContentComponent(index) : nullptr;
    PatcherTabInfo *info = c ? getTabInfo(c) : nullptr;
    return info ? info->tabview : nullptr;
}

PatcherTabInfo *PatcherTabbedComponent::getTabInfo(juce::Component *content) const
{
    // A record's content turns null once its component is deleted, so a null argument is ruled out
    // first; otherwise it would match such a record.
    for (const auto &i : infos_)
        if (content && i->content.getComponent() == content)
            return i.get();
    return nullptr;
}

// Records are marked stale, unmarked when their tab is still listed, and the rest are freed at the
// end. A tab that stays thus keeps its view and its last focus even when it is renamed or moved.
void PatcherTabbedComponent::refreshTabs()
{
    void *patcher = view_patcher(view_);
    if (!patcher)
        return;
    // Taken as a view, not an index, because clearTabs loses the current index and the tabs may
    // come back in another order.
    void *currentView = getViewForTab(getCurrentTabIndex());
    for (auto &i : infos_)
        i->stale = true;
    clearTabs();
    for (void *tab : frame_tablist(patcher)) {
        if (!tab || object_isnogood(tab))
            continue;
        PatcherTabInfo *info = nullptr;
        for (auto &i : infos_)
            if (i->tab == tab)
                info = i.get();
        if (!info) {
            auto made = std::make_unique<PatcherTabInfo>(view_, tab);
            if (!made->valid())
                continue; // no live patcher: no tab
            info = made.get();
            // Stored before addTab, since adding the first tab makes it current at once and
            // currentTabChanged looks its record up.
            infos_.push_back(std::move(made));
        }
        info->stale = false;
        kiv_symbol *name = object_attr_getsym(tab, S("tabname"));
        // The last argument, false, keeps the bar from deleting the component, which belongs to
        // its view.
        addTab(juce::String::fromUTF8(name ? name->name : ""), juce::Colours::lightgrey, info->content.getComponent(),
               false);
    }
    // Counting down keeps an erase from shifting records not yet looked at.
    for (size_t k = infos_.size(); k-- > 0;)
        if (infos_[k]->stale)
            infos_.erase(infos_.begin() + long(k));
    // If the current view moved from tab 1 to tab 2, 2 is selected; if its tab is gone, nothing
    // matches and the first tab is taken.
    int select = 0;
    for (int i = 0; i < getNumTabs(); i++)
        if (currentView && getViewForTab(i) == currentView)
            select = i;
    if (getNumTabs() > 0)
        setCurrentTabIndex(select);
}

void PatcherTabbedComponent::paint(juce::Graphics &g)
{
    {
        // (the toolkit's paint leaves its clip reduced to the content)
        const juce::Graphics::ScopedSaveState base(g);
        juce::TabbedComponent::paint(g);
    }
    if (!dynamic_cast<kiv::graphics::KivLookAndFeel *>(&getLookAndFeel()) ||
        !findParentComponentOfClass<PatcherFrameComponent>())
        return;
    const juce::Rectangle<int> bar = getTabbedButtonBar().getBounds();
    const juce::Graphics::ScopedSaveState saved(g);
    // The bar's bounds are in this component's coordinates, so the clip is set before the origin
    // moves; the background is then drawn from 0, 0.
    g.reduceClipRegion(bar);
    g.setOrigin(bar.getPosition());
    kiv::graphics::drawPatcherTabBarBackground(g, bar.getWidth(), bar.getHeight());
}

// With no current tab (index -1) the frame's own view is activated instead. Focus is given back
// last, once the view is active, and only to a component that is showing.
void PatcherTabbedComponent::currentTabChanged(int index, const juce::String &)
{
    juce::Component *c = index >= 0 ? getTabContentComponent(index) : nullptr;
    PatcherTabInfo *info = getTabInfo(c);
    void *tabview = info ? info->tabview : view_;
    if (!tabview || object_isnogood(tabview))
        return;
    object_method(tabview, S("activate"), reinterpret_cast<void *>(1));
    if (kiv_symbol *kiv = S("kiv"); kiv->thing && holder_ && !object_isnogood(holder_))
        object_attr_setobj(kiv->thing, S("activewindow"), holder_);
    if (view_ && !object_isnogood(view_))
        object_notify(view_, S("activeviewchanged"), tabview);
    if (info && info->lastFocus && info->lastFocus->isShowing())
        info->lastFocus->grabKeyboardFocus();
}

juce::TabBarButton *PatcherTabbedComponent::createTabButton(const juce::String &name, int)
{
    return new PatcherTabBarButton(name, getTabbedButtonBar(), *this);
}

// Remembers the focused component for the tab that contains it, for currentTabChanged to restore.
// Focus on the content component itself is not recorded, as isParentOf matches only what is nested
// in it.
void PatcherTabbedComponent::globalFocusChanged(juce::Component *focused)
{
    for (auto &i : infos_)
        if (juce::Component *c = i->content.getComponent(); c && focused && c->isParentOf(focused))
            i->lastFocus = focused;
}

// The view fills the menu and gets the same menu back with the choice, so it is destroyed only
// after "tabmenu_result". A choice of 0 sends nothing.
void PatcherTabbedComponent::showTabMenu(juce::Button *button, const juce::String &tabName)
{
    if (menuShowing_ || !view_)
        return;
    const juce::ScopedValueSetter<bool> showing(menuShowing_, true);
    kiv_jpopupmenu *menu = jpopupmenu_create();
    kiv_symbol *name = S(tabName.toRawUTF8());
    object_method(view_, S("tabmenu"), name, menu);
    const juce::Rectangle<int> r = button->getScreenBounds();
    const kiv_atom_long choice = jpopupmenu_popup_belowrect(
        menu, kiv_rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())}, 0);
    if (choice)
        object_method(view_, S("tabmenu_result"), name, menu, reinterpret_cast<void *>(choice));
    jpopupmenu_destroy(menu);
}

void PatcherTabbedComponent::showExtraItemsMenu()
{
    if (menuShowing_)
        return;
    const juce::ScopedValueSetter<bool> showing(menuShowing_, true);
    extrasShown_++;
    std::vector<std::string> names;
    std::vector<bool> visible;
    juce::TabbedButtonBar &bar = getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); i++) {
        names.push_back(bar.getTabNames()[i].toStdString());
        juce::TabBarButton *b = bar.getTabButton(i);
        visible.push_back(b && b->isVisible());
    }
    const std::vector<FrameTabExtrasItem> items = frame_tab_extras_items(names, visible, getCurrentTabIndex());
    int choice = 0;
    kiv_jpopupmenu *docs = nullptr;
    // With a test answer set no menu is built, so docs stays null and a "tabmenu_result" carries a
    // null menu.
    if (g_answer) {
        choice = g_answer(items);
    } else {
        kiv_jpopupmenu *menu = jpopupmenu_create();
        for (const FrameTabExtrasItem &it : items) {
            if (it.documentation) {
                docs = jpopupmenu_create();
                if (view_)
                    object_method(view_, S("tabmenu"), S("?"), docs);
                jpopupmenu_addsubmenu(menu, it.name.c_str(), docs, 0);
            } else {
                jpopupmenu_additem(menu, it.id, it.name.c_str(), nullptr, it.ticked, 0, nullptr);
            }
        }
        const juce::Point<int> at = bar.getScreenBounds().getTopRight();
        choice = int(jpopupmenu_popup(menu, kiv_pt{double(at.x), double(at.y)}, 0));
        jpopupmenu_destroy(menu);
    }
    const FrameTabExtrasChoice c = frame_tab_extras_choice(choice);
    // The index is checked against the tabs there now, not those listed when the menu opened.
    if (c.select >= 0 && c.select < getNumTabs())
        setCurrentTabIndex(c.select);
    else if (c.tabmenuResult && view_)
        object_method(view_, S("tabmenu_result"), S("?"), docs, reinterpret_cast<void *>(intptr_t(choice)));
    // Kept apart from the main menu's destruction because "tabmenu_result" above still hands it to
    // the view.
    jpopupmenu_destroy(docs);
}

juce::MouseListener *PatcherTabbedComponent::getBarListenerForTesting() const
{
    return barListener_.get();
}

void PatcherTabbedComponent::showBarMenu(juce::Point<int> at)
{
    void *patcher = view_patcher(view_);
    if (menuShowing_ || !patcher)
        return;
    const juce::ScopedValueSetter<bool> showing(menuShowing_, true);
    FrameTabExtrasItem item;
    item.id = 1;
    item.name = translation_iscurrent() ? str_tr("Show Root Patcher on Tab") : "Show Root Patcher on Tab";
    // Read before the menu opens, so a choice sets the opposite of the tick that was shown.
    const char on = object_attr_getchar(patcher, S("showrootpatcherontab"));
    item.ticked = on != 0;
    int choice = 0;
    if (g_answer) {
        choice = g_answer({item});
    } else {
        kiv_jpopupmenu *menu = jpopupmenu_create();
        jpopupmenu_additem(menu, item.id, item.name.c_str(), nullptr, item.ticked, 0, nullptr);
        choice = int(jpopupmenu_popup(menu, kiv_pt{double(at.x), double(at.y)}, 0));
        jpopupmenu_destroy(menu);
    }
    if (choice != item.id)
        return;
    kiv_atom a;
    atom_setlong(&a, on ? 0 : 1);
    jpatchercontroller_sendsetpatcherattr(jpatcher_get_controller(patcher), S("showrootpatcherontab"), 1, &a);
}

} // namespace kiv::patcherframe

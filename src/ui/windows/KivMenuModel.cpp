// The menu-bar model: names, menus converted on opening, chosen ids, hover
// help, tracking, and the shortcuts' command target.
#include "ui/windows/KivMenuModel.h"

#include "platform/native_menu.h"
#include "ui/menus/menus_internal.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/menubar.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace kiv::windows {

namespace {
// Set by get() and cleared by the destructor, which DeletedAtShutdown runs when the toolkit shuts
// down.
KivMenuModel *g_model = nullptr;
bool g_gone = false; // shut down: never made again

// The item of a menu id, when it is live.
kiv_jmenuitem *item_of(int id)
{
    if (!kiv::menus::ready())
        return nullptr;
    // Stays null when the lookup finds nothing for the id.
    void *item = nullptr;
    hashtab_lookup(kiv::menus::tables().itembyid, kiv::menus::key_of(id), &item);
    return kiv::menus::as_item(item);
}

void send_updatemenu(void *menu)
{
    kiv_object *app = gensym("kiv")->thing;
    if (app && !object_isnogood(app))
        object_method(app, gensym("updatemenu"), menu);
}

} // namespace

// Each call runs watch() again, because the accelerators' command manager may appear or change
// after the model was made. Once the destructor has set g_gone, this returns null, so callers must
// check.
KivMenuModel *KivMenuModel::get()
{
    if (!g_model && !g_gone) {
        g_model = new KivMenuModel;
        kiv::menus::set_menubar_refresher([] {
            if (g_model)
                g_model->refresh();
        });
    }
    if (g_model)
        g_model->watch();
    return g_model;
}

KivMenuModel *KivMenuModel::existing()
{
    return g_model;
}

KivMenuModel::KivMenuModel() = default;

// A menu bar component holds a plain pointer to its model, so the bars go first. The two callbacks
// are withdrawn before g_model is cleared.
KivMenuModel::~KivMenuModel()
{
    // no bar keeps the model past it
    for (KivTopLevelWindow *w : KivTopLevelWindow::all())
        w->removeNativeMenuBar();
    unwatch();
    kiv::menus::set_accelerators_release(nullptr);
    kiv::menus::set_menubar_refresher(nullptr);
    g_model = nullptr;
    g_gone = true;
}

// The accelerators' command manager is made by their first build.
void KivMenuModel::watch()
{
    juce::ApplicationCommandManager *m = kiv::menus::accelerators();
    // An unchanged manager needs no work, which lets get() and keyMappings() call this freely.
    if (m == watched_)
        return;
    watched_ = m;
    setApplicationCommandManagerToWatch(m);
    if (m)
        m->setFirstCommandTarget(this);
    // the manager goes at quit, before this model: let go of it first
    kiv::menus::set_accelerators_release([] {
        if (g_model)
            g_model->unwatch();
    });
}

void KivMenuModel::unwatch()
{
    if (watched_ && watched_ == kiv::menus::accelerators())
        watched_->setFirstCommandTarget(nullptr);
    setApplicationCommandManagerToWatch(nullptr);
    watched_ = nullptr;
}

// Null as long as no accelerators have been built; KivTopLevelWindow's key listener then lets the
// key pass.
juce::KeyPressMappingSet *KivMenuModel::keyMappings()
{
    watch();
    return watched_ ? watched_->getKeyMappings() : nullptr;
}

juce::StringArray KivMenuModel::getMenuBarNames()
{
    juce::StringArray names;
    // A menu without a label still adds an empty name, so positions here match the indexes
    // getMenuForIndex looks up in the same list.
    for (kiv_jmenu *m : kiv::menus::menubar_menus())
        names.add(juce::String::fromUTF8(m->label && m->label->name ? m->label->name : ""));
    return names;
}

juce::PopupMenu KivMenuModel::getMenuForIndex(int index, const juce::String &)
{
    juce::PopupMenu popup;
    const std::vector<kiv_jmenu *> menus = kiv::menus::menubar_menus();
    if (index < 0 || size_t(index) >= menus.size())
        return popup;
    ++menusBuilt_;
    kiv_jmenu *menu = menus[size_t(index)];
    // a tracked bar freezes the menus; this update pass must run all the same
    const bool wasBuilding = building_;
    const kiv_int32 wasFrozen = jmenu_getfrozen();
    // While this is set, refresh() does nothing, so changes made by the "updatemenu" handlers
    // don't ask for another rebuild of the bars. Both old values are put back afterwards, which
    // keeps a nested build inside an outer one correct.
    building_ = true;
    jmenu_setfrozen(0);
    send_updatemenu(menu);
    jmenu_setfrozen(wasFrozen);
    building_ = wasBuilding;
    // The handlers may have removed the menu, so it is checked again before its native part is
    // read; a dead menu gives an empty popup.
    if (kiv::menus::menu_live(menu))
        kiv::plat::native_menu_topopup(menu->native, popup);
    popup.setLookAndFeel(&look_);
    return popup;
}

void KivMenuModel::menuItemSelected(int id, int)
{
    // Clears the hover help before the command runs. The choice then goes to the window whose bar
    // was pressed, or to the active window when that one is unset or no longer good.
    highlightCleared();
    void *target = barWindow_ && !object_isnogood(barWindow_) ? barWindow_ : kiv_getactivewindow();
    menubar_process(id, target);
}

void KivMenuModel::menuBarActivated(bool active)
{
    tracking(active);
    if (!active)
        highlightCleared();
}

void KivMenuModel::tracking(bool on)
{
    jmenu_setfrozen(on ? 1 : 0);
}

void KivMenuModel::itemHighlighted(int id)
{
    // The popup reports its highlighted item at each drawing, so repeats of the same id must not
    // set the help again.
    if (id == highlighted_)
        return;
    highlighted_ = id;
    show_command_help(id);
}

void KivMenuModel::highlightCleared()
{
    // 0 stands for no highlighted item, so a second clearing leaves the clue text alone.
    if (highlighted_ == 0)
        return;
    highlighted_ = 0;
    jclue_settext(-1, "", "");
}

// Called from the window's destructor, as the model outlives the windows and would otherwise keep
// pointers to their owners.
void KivMenuModel::forgetWindow(void *owner)
{
    if (keyWindow_ == owner)
        keyWindow_ = nullptr;
    if (barWindow_ == owner)
        barWindow_ = nullptr;
}

void KivMenuModel::refresh()
{
    if (!building_)
        menuItemsChanged();
}

void KivMenuModel::handleAsyncUpdate()
{
    // The toolkit's handler calls back into the bars, so that work runs inside a UI command event
    // context.
    eventcontext_begin(KIV_EVENTCONTEXT_UI, KIV_EVENTVARIANT_COMMAND, 0, nullptr);
    juce::MenuBarModel::handleAsyncUpdate();
    eventcontext_end();
}

void KivMenuModel::getAllCommands(juce::Array<juce::CommandID> &commands)
{
    if (!watched_)
        return;
    for (int i = 0; i < watched_->getNumCommands(); i++)
        if (const juce::ApplicationCommandInfo *info = watched_->getCommandForIndex(i))
            commands.add(info->commandID);
}

void KivMenuModel::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo &info)
{
    // Filled in first, so an id without a live item still gets a valid description, enabled and
    // unticked.
    info.setInfo("action", "useful", "a command", juce::ApplicationCommandInfo::dontTriggerVisualFeedback);
    kiv_jmenuitem *item = item_of(id);
    if (!item)
        return;
    // the state the item's menu shows after its update
    if (item->menu && kiv::menus::menu_live(item->menu))
        send_updatemenu(item->menu);
    // Looked up anew, because "updatemenu" may have removed or replaced the item.
    item = item_of(id);
    if (!item)
        return;
    if (!item->enabled)
        info.flags |= juce::ApplicationCommandInfo::isDisabled;
    if (item->command && item->command->state > 0)
        info.flags |= juce::ApplicationCommandInfo::isTicked;
}

// True tells the command manager that the command was handled, also for the invocations passed
// over here. A key press goes to the window set by setKeyWindow around the key, else to the active
// window.
bool KivMenuModel::perform(const InvocationInfo &info)
{
    // menu choices come through menuItemSelected alone
    if (info.invocationMethod != InvocationInfo::fromKeyPress)
        return true;
    void *target = keyWindow_ && !object_isnogood(keyWindow_) ? keyWindow_ : kiv_getactivewindow();
    menubar_process(info.commandID, target);
    return true;
}

void KivMenuModel::BarLook::drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area,
                                                         bool isHighlighted, const juce::PopupMenu::Item &item,
                                                         const juce::PopupMenu::Options &options)
{
    // Separators and submenus are passed over, so moving onto one leaves the last item's help in
    // place.
    if (isHighlighted && !item.isSeparator && !item.subMenu)
        model.itemHighlighted(item.itemID);
    JPopupMenuLookAndFeel::drawPopupMenuItemWithOptions(g, area, isHighlighted, item, options);
}

} // namespace kiv::windows

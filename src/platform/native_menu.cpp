// Native menus on Linux: the in-memory records, their table of live
// handles, and their conversion to toolkit popup menus.
#include "platform/native_menu.h"

#include "platform/toolkit_text.h"

#include <mutex>
#include <unordered_set>

namespace {

// Keeps the set of menu addresses that still exist, behind one lock, and turns menus into JUCE
// popups. native_menu_new enters a menu, native_menu_destroy takes it out, and lookups and
// conversion ask native_menu_live before following a pointer. Conversion walks submenus
// recursively, carrying the chain of menus it is inside.
struct Live {
    std::mutex lock;
    std::unordered_set<const kiv_sysmenu *> menus;
};

Live &live()
{
    static Live *l = new Live; // never freed: menus may outlive static destruction
    return *l;
}

void convert(const kiv_sysmenu *menu, juce::PopupMenu &out, std::vector<const kiv_sysmenu *> &open)
{
    open.push_back(menu);
    for (const kiv_sysmenu::Item &it : menu->items) {
        if (it.separator) {
            out.addSeparator();
            continue;
        }
        const kiv::plat::MenuText t = kiv::plat::native_menu_split_text(it.text);
        juce::PopupMenu::Item item(kiv::platform::toolkit_text(t.text.c_str()));
        item.itemID = it.id;
        item.shortcutKeyDescription = kiv::platform::toolkit_text(t.shortcut.c_str());
        item.isEnabled = it.enabled;
        item.isTicked = it.checked;
        if (it.submenu && kiv::plat::native_menu_live(it.submenu)) {
            juce::PopupMenu sub;
            // With A holding B and B holding A, open is A, B when the inner A is met, so that A
            // gets an empty popup and the recursion ends.
            if (std::find(open.begin(), open.end(), it.submenu) == open.end())
                convert(it.submenu, sub, open);
            item.subMenu = std::make_unique<juce::PopupMenu>(std::move(sub));
        }
        out.addItem(std::move(item));
    }
    // Off the chain again, so two sibling items can share one submenu and both show it in full.
    open.pop_back();
}

} // namespace

namespace kiv::plat {

kiv_sysmenu *native_menu_new(const char *title)
{
    auto *m = new kiv_sysmenu;
    m->title = title ? title : "";
    Live &l = live();
    std::lock_guard<std::mutex> g(l.lock);
    l.menus.insert(m);
    return m;
}

void native_menu_destroy(kiv_sysmenu *menu)
{
    {
        Live &l = live();
        std::lock_guard<std::mutex> g(l.lock);
        // Null or an already destroyed menu is not in the set, so a second destroy does nothing.
        if (!l.menus.erase(menu))
            return;
    }
    delete menu;
}

bool native_menu_live(const kiv_sysmenu *menu)
{
    if (!menu)
        return false;
    Live &l = live();
    std::lock_guard<std::mutex> g(l.lock);
    return l.menus.count(menu) != 0;
}

kiv_sysmenu::Item *native_menu_item(kiv_sysmenu *menu, long position)
{
    if (!native_menu_live(menu) || position < 1 || size_t(position) > menu->items.size())
        return nullptr;
    // Points into the vector, so adding or removing items can leave it dangling.
    return &menu->items[size_t(position - 1)];
}

// "&Save", TAB, "Ctrl+S" gives the text "Save" and the shortcut "Ctrl+S"; "A && B" gives "A & B",
// and a lone "&" at the end is dropped.
MenuText native_menu_split_text(const std::string &raw)
{
    MenuText t;
    const size_t tab = raw.find('\t');
    const std::string head = raw.substr(0, tab);
    if (tab != std::string::npos)
        t.shortcut = raw.substr(tab + 1);
    t.text.reserve(head.size());
    for (size_t i = 0; i < head.size(); i++) {
        if (head[i] == '&') {
            if (++i >= head.size())
                break;
        }
        t.text += head[i];
    }
    return t;
}

void native_menu_topopup(const kiv_sysmenu *menu, juce::PopupMenu &out)
{
    if (!native_menu_live(menu))
        return;
    std::vector<const kiv_sysmenu *> open;
    convert(menu, out, open);
}

} // namespace kiv::plat

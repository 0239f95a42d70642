// Menus ("menu"), their items ("jmenuitem") and the menu bar ("jmenubar"):
// making a menu from its entries, appending items, submenus and
// separators, taking items out, the calls by position, and freeing a menu
// with everything that points at it. The class-init is last.
#include "ui/menus/menus_internal.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_post.h>

#include "platform/native_menu.h"

#include <algorithm>
#include <cstddef>

namespace kiv::menus {

namespace {

// Keeps a native menu and a list of items in step: index i in the list is native position i + 1.
// Rows go in through jmenu_appenditem, which fills the native row, the id tables and the command's
// menu list, and come out through menu_remove_items, which unlinks ids and submenus and renumbers.
// A menu shown as a submenu lists the items that carry it, so freeing it can unhook them. The
// class pointers stay null until menu_classinit succeeds, and nothing is made before that. One
// separator object is shared between menus, so it holds no menu or position.
kiv_class *g_menu = nullptr, *g_item = nullptr, *g_menubar = nullptr;

struct kiv_jmenubar {
    kiv_object ob;
    kiv_symbol *id;
    std::vector<kiv_jmenu *> *menus;
};

std::vector<kiv_jmenubar *> &menubars()
{
    static auto *bars = new std::vector<kiv_jmenubar *>;
    return *bars;
}

// Another live item of the item's id: only the standard edit ids are
// given to more than one item.
kiv_jmenuitem *other_item_with_id(kiv_jmenuitem *item)
{
    kiv_jcommand *c = item->command;
    if (!c || !c->menus || jcommand_standardid(c->name) != item->id)
        return nullptr;
    for (kiv_jmenu *m : *c->menus)
        if (menu_live(m))
            for (kiv_jmenuitem *it : *m->items)
                if (it != item && it->kind == ITEM_COMMAND && it->id == item->id && it->command)
                    return it;
    return nullptr;
}

// The item leaves the id tables (another item of its id takes its place).
void forget_id(kiv_jmenuitem *item)
{
    Tables &t = tables();
    kiv_symbol *key = key_of(item->id);
    void *held = nullptr;
    // Two items can share an id, and the table holds the one stored last. If A and B both have id
    // 5 and B was appended later, removing A finds B held and leaves the entry alone; removing B
    // puts A in its place.
    if (hashtab_lookup(t.itembyid, key, &held) != 0 || held != item)
        return;
    if (kiv_jmenuitem *other = other_item_with_id(item)) {
        hashtab_storeflags(t.itembyid, key, other, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
        hashtab_storeflags(t.commandbyid, key, other->command, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
        return;
    }
    hashtab_chuckkey(t.itembyid, key);
    // An id in explicitids keeps leading to its command after its last item has gone; other ids
    // are dropped from both tables.
    if (std::find(t.explicitids.begin(), t.explicitids.end(), item->id) == t.explicitids.end())
        hashtab_chuckkey(t.commandbyid, key);
}

// Brings the stored positions back to the native ones after rows have gone. The shared separator
// is skipped because it may stand in many rows: with A, separator, B the result is A at 1 and B at
// 3.
void renumber(kiv_jmenu *menu)
{
    for (size_t i = 0; i < menu->items->size(); i++)
        if ((*menu->items)[i] != tables().separator)
            (*menu->items)[i]->position = kiv_int32(i + 1);
}

void menu_free(kiv_jmenu *m)
{
    if (!m->items)
        return;
    // item_release_submenu reads this flag and will not free a menu that is already on its way
    // out.
    m->freeing = 1;
    Tables &t = tables();
    void *held = nullptr;
    if (t.menus && m->id && hashtab_lookup(t.menus, m->id, &held) == 0 && held == m)
        hashtab_chuckkey(t.menus, m->id);
    // items elsewhere that show this menu lose it
    for (kiv_jmenuitem *carrier : std::vector<kiv_jmenuitem *>(*m->carriers)) {
        carrier->submenu = nullptr;
        if (carrier->menu && menu_live(carrier->menu))
            sysmenu_assignsubmenu(carrier->menu->native, carrier->position, nullptr);
    }
    m->carriers->clear();
    // The rows go while the native menu still exists, since menu_remove_items deletes native rows
    // too. For three items the indexes are 0, 1, 2, and they are removed from the end.
    std::vector<size_t> all(m->items->size());
    for (size_t i = 0; i < all.size(); i++)
        all[i] = i;
    menu_remove_items(m, all);
    // Commands outlive menus and hold bare pointers to them in two lists; an entry left here would
    // be followed by a later enumeration or id search.
    for (kiv_jcommand *c : t.all) {
        remove_from(c->menus, m);
        remove_from(c->enummenus, m);
    }
    for (kiv_jmenubar *bar : menubars())
        remove_from(bar->menus, m);
    sysmenu_destroy_shallow(m->native);
    m->native = nullptr;
    delete m->items;
    delete m->carriers;
    m->items = nullptr;
    m->carriers = nullptr;
}

void menubar_free(kiv_jmenubar *bar)
{
    auto &bars = menubars();
    bars.erase(std::remove(bars.begin(), bars.end(), bar), bars.end());
    delete bar->menus;
    bar->menus = nullptr;
}

void *menu_m_update(kiv_jmenu *m, void *target)
{
    jmenu_update(m, target);
    return nullptr;
}

kiv_atom_long menu_m_addenum(kiv_jmenu *m, kiv_jcommand *c, const char *text)
{
    return jmenu_appendenum(m, c, text, nullptr);
}

// Positions count from 1, so position 1 is index 0. A row held by the shared separator gives null,
// because callers go on to use the item's menu field, which is not set for it.
kiv_jmenuitem *item_at(kiv_jmenu *menu, kiv_int32 position)
{
    kiv_jmenu *m = as_menu(menu);
    if (!m || position < 1 || size_t(position) > m->items->size())
        return nullptr;
    kiv_jmenuitem *it = (*m->items)[size_t(position - 1)];
    return it == tables().separator ? nullptr : it;
}

} // namespace

kiv_class *menu_class()
{
    return g_menu;
}

kiv_class *item_class()
{
    return g_item;
}

kiv_class *menubar_class()
{
    return g_menubar;
}

// The test that entry points put a menu pointer through: it must be a good object of exactly the
// menu class that still has its item list. Null, other classes and torn-down menus all give null.
kiv_jmenu *as_menu(void *x)
{
    if (!x || !g_menu || object_isnogood(x) || object_class(x) != g_menu)
        return nullptr;
    auto *m = static_cast<kiv_jmenu *>(x);
    return m->items ? m : nullptr;
}

kiv_jmenuitem *as_item(void *x)
{
    return x && g_item && !object_isnogood(x) && object_class(x) == g_item ? static_cast<kiv_jmenuitem *>(x)
                                                                           : nullptr;
}

bool menu_live(kiv_jmenu *menu)
{
    return as_menu(menu) != nullptr;
}

kiv_jmenu *menu_named(const std::string &name)
{
    return jmenu_lookup(gensym(name.c_str()));
}

void add_unique(std::vector<kiv_jmenu *> *list, kiv_jmenu *menu)
{
    if (list && std::find(list->begin(), list->end(), menu) == list->end())
        list->push_back(menu);
}

void remove_from(std::vector<kiv_jmenu *> *list, kiv_jmenu *menu)
{
    if (list)
        list->erase(std::remove(list->begin(), list->end(), menu), list->end());
}

// The submenu is only noted here. The carrier entry and the native link are made when
// jmenu_appenditem hands the item to item_set_submenu. The shortcut is copied, so the item has its
// own value apart from the command's.
kiv_jmenuitem *item_new(kiv_int32 kind, kiv_jcommand *command, kiv_jmenu *submenu)
{
    auto *it = g_item ? static_cast<kiv_jmenuitem *>(object_alloc(g_item)) : nullptr;
    if (!it)
        return nullptr;
    it->kind = kind;
    it->command = command;
    it->submenu = submenu;
    it->enabled = 1;
    if (command)
        it->shortcut = command->shortcut;
    return it;
}

std::string item_native_text(const kiv_jmenuitem *item, const char *text)
{
    const char navkey = item->submenu ? item->submenu->navkey : item->command ? item->command->navkey : 0;
    std::string t = with_mnemonic(text, navkey);
    if (item->command)
        t += shortcut_text(item->shortcut);
    return t;
}

void item_settext(kiv_jmenuitem *item, const char *text)
{
    if (item->menu && menu_live(item->menu))
        sysmenu_settext(item->menu->native, item->position, item_native_text(item, text).c_str());
}

void item_release_submenu(kiv_jmenuitem *item)
{
    kiv_jmenu *sub = item->submenu;
    if (!sub)
        return;
    item->submenu = nullptr;
    if (!menu_live(sub))
        return;
    sub->carriers->erase(std::remove(sub->carriers->begin(), sub->carriers->end(), item), sub->carriers->end());
    if (item->menu && menu_live(item->menu))
        sysmenu_assignsubmenu(item->menu->native, item->position, nullptr);
    // Menus made for an enumeration are freed once an item lets go of them. Ordinary menus stay
    // alive and can be shown elsewhere.
    if ((sub->flags & KIV_MENU_ENUMERATED) && !sub->freeing)
        object_free(sub);
}

void item_set_submenu(kiv_jmenuitem *item, kiv_jmenu *submenu)
{
    if (item->submenu == submenu)
        return;
    item_release_submenu(item);
    if (!menu_live(submenu))
        return;
    item->submenu = submenu;
    submenu->carriers->push_back(item);
    if (item->menu && menu_live(item->menu))
        sysmenu_assignsubmenu(item->menu->native, item->position, submenu->native);
}

// The indexes must be in ascending order, because they are worked through from the back: removing
// a row moves only the rows after it. For {0, 2} in a menu of four, index 2 goes at native
// position 3, then index 0 at position 1, and the two rows left become 1 and 2.
void menu_remove_items(kiv_jmenu *menu, const std::vector<size_t> &indexes)
{
    for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
        if (*i >= menu->items->size())
            continue;
        kiv_jmenuitem *it = (*menu->items)[*i];
        if (it != tables().separator) {
            // The id is given up while the item still has its command, which the search for a
            // successor needs, and the submenu while the item's position still names its native
            // row.
            if (it->kind == ITEM_COMMAND && it->command)
                forget_id(it);
            item_release_submenu(it);
        }
        sysmenu_removeitem(menu->native, kiv_int32(*i + 1));
        menu->items->erase(menu->items->begin() + long(*i));
        if (it != tables().separator) {
            it->menu = nullptr;
            object_free(it);
        }
    }
    renumber(menu);
}

} // namespace kiv::menus

using namespace kiv::menus;

extern "C" KIV_EXPORT kiv_jmenu *jmenu_new(kiv_symbol *id, kiv_symbol *label, kiv_symbol *enabler, kiv_symbol *icon,
                                           kiv_symbol *downicon, kiv_symbol *caption, kiv_symbol *downcaption,
                                           kiv_symbol *defaultcommand, char navkey, kiv_int32 flags,
                                           kiv_atom_long count, kiv_atom *entries)
{
    if (!ready() || !g_menu)
        return nullptr;
    auto *m = static_cast<kiv_jmenu *>(object_alloc(g_menu));
    if (!m)
        return nullptr;
    const Syms &s = syms();
    m->id = id ? id : s.empty;
    m->label = label ? label : s.empty;
    m->enabler = enabler ? enabler : s.empty;
    m->icon = icon ? icon : s.empty;
    m->downicon = downicon ? downicon : s.empty;
    m->caption = caption ? caption : s.empty;
    m->downcaption = downcaption ? downcaption : s.empty;
    m->defaultcommand = defaultcommand ? defaultcommand : s.empty;
    m->navkey = navkey;
    m->flags = kiv_uint32(flags);
    m->items = new std::vector<kiv_jmenuitem *>;
    m->carriers = new std::vector<kiv_jmenuitem *>;
    m->native = sysmenu_new(nullptr, with_mnemonic(m->label->name, navkey).c_str());
    sysmenu_setmenudataobject(m->native, m);
    // Entered before the entries are read. Under an id already in use the new menu takes the entry
    // over from the older one, which lives on but is no longer found by name.
    hashtab_storeflags(tables().menus, m->id, m, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
    // Entries are names: the dash gives a separator, then commands are tried before menus, so a
    // command hides a menu of the same name. Entries that are not symbols are skipped, and an
    // unknown name is reported without stopping the rest.
    for (kiv_atom_long i = 0; entries && i < count; i++) {
        kiv_symbol *e = entries[i].type == KIV_A_SYM ? entries[i].w.s : nullptr;
        if (!e)
            continue;
        if (e == s.dash)
            jmenu_addseparator(m);
        else if (kiv_jcommand *c = jcommand_lookup(e))
            jmenu_addcommand(m, c);
        else if (kiv_jmenu *sub = jmenu_lookup(e))
            jmenu_addsubmenu(m, sub, jcommand_lookup(sub->enabler));
        else
            error("jmenu: %s: reference to undefined command or submenu", e->name);
    }
    return m;
}

extern "C" KIV_EXPORT kiv_jmenu *jmenu_lookup(kiv_symbol *id)
{
    void *m = nullptr;
    if (!ready() || !id || hashtab_lookup(tables().menus, id, &m) != 0)
        return nullptr;
    return as_menu(m);
}

extern "C" KIV_EXPORT kiv_sysmenu *jmenu_getnative(kiv_jmenu *menu)
{
    kiv_jmenu *m = as_menu(menu);
    return m ? m->native : nullptr;
}

extern "C" KIV_EXPORT kiv_atom_long jmenu_getitemcount(kiv_jmenu *menu)
{
    kiv_jmenu *m = as_menu(menu);
    return m ? kiv_atom_long(m->items->size()) : 0;
}

// Counts from 0, unlike the calls by position, and can return the shared separator: index 2 here
// is position 3 there.
extern "C" KIV_EXPORT kiv_jmenuitem *jmenu_getitem(kiv_jmenu *menu, kiv_atom_long index)
{
    kiv_jmenu *m = as_menu(menu);
    if (!m || index < 0 || size_t(index) >= m->items->size())
        return nullptr;
    return (*m->items)[size_t(index)];
}

extern "C" KIV_EXPORT void jmenu_appenditem(kiv_jmenu *menu, kiv_jmenuitem *item, const char *text)
{
    kiv_jmenu *m = as_menu(menu);
    if (!m || !as_item(item))
        return;
    m->items->push_back(item);
    if (item == tables().separator || item->kind == ITEM_SEPARATOR) {
        sysmenu_appendseparator(m->native);
        return;
    }
    item->menu = m;
    const std::string t = item_native_text(item, text);
    // The text is built while item->submenu is still set, since the submenu's key is used in it. A
    // text of "-" gives a native separator, but the item keeps its own position.
    item->position = t == "-" ? sysmenu_appendseparator(m->native) : sysmenu_appendrawitem(m->native, t.c_str());
    sysmenu_setdata(m->native, item->position, item->data);
    if (item->kind == ITEM_COMMAND && item->command) {
        kiv_jcommand *c = item->command;
        Tables &tb = tables();
        sysmenu_cmdid_set(m->native, item->position, item->id);
        if (c->state > 0)
            sysmenu_setcheck(m->native, item->position, 1);
        // The last item stored under an id wins both tables; forget_id looks for another holder
        // when that one leaves.
        hashtab_storeflags(tb.commandbyid, key_of(item->id), c, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
        hashtab_storeflags(tb.itembyid, key_of(item->id), item, KIV_HT_NOFREE | KIV_HT_NONOTIFY);
        if (c->id == 0)
            c->id = item->id;
        add_unique(c->menus, m);
    }
    if (kiv_jmenu *sub = item->submenu) {
        // item_set_submenu returns at once if the submenu is already the one given. Without this
        // reset the carrier entry and the native link would not be made.
        item->submenu = nullptr;
        item_set_submenu(item, sub);
    }
    if (!item->enabled)
        sysmenu_setenable(m->native, item->position, 0);
}

extern "C" KIV_EXPORT void jmenu_addseparator(kiv_jmenu *menu)
{
    jmenu_appenditem(menu, tables().separator, nullptr);
}

extern "C" KIV_EXPORT kiv_jmenuitem *jmenu_addsubmenu(kiv_jmenu *menu, kiv_jmenu *submenu, kiv_jcommand *command)
{
    kiv_jmenu *m = as_menu(menu);
    kiv_jmenu *sub = as_menu(submenu);
    if (!m || !sub)
        return nullptr;
    kiv_jcommand *c = as_command(command);
    kiv_jmenuitem *it = item_new(ITEM_SUBMENU, c, sub);
    if (!it)
        return nullptr;
    jmenu_appenditem(m, it, sub->label->name);
    // jmenu_appenditem enters the menu on the command's list only for ITEM_COMMAND items, so a
    // submenu's command is entered here. Enumerated commands are left out.
    if (c && !enumerated(c))
        add_unique(c->menus, m);
    return it;
}

extern "C" KIV_EXPORT kiv_jmenuitem *jmenu_addcommand(kiv_jmenu *menu, kiv_jcommand *command)
{
    kiv_jmenu *m = as_menu(menu);
    kiv_jcommand *c = as_command(command);
    if (!m || !c)
        return nullptr;
    // An enumerated command has no single item: its rows come from enumerate_into, so null here
    // does not mean failure. The menu goes on enummenus, and reenumerate uses that list to fill it
    // again.
    if (enumerated(c)) {
        add_unique(c->enummenus, m);
        enumerate_into(m, c);
        return nullptr;
    }
    kiv_jmenuitem *it = item_new(ITEM_COMMAND, c, nullptr);
    if (!it)
        return nullptr;
    it->id = jcommand_allocid(c->name);
    jmenu_appenditem(m, it, c->label->name);
    if (is_empty(m->defaultcommand))
        m->defaultcommand = c->name;
    return it;
}

namespace {

// Returns the new item's id, or 0 on failure with *item set to null. No name is passed to
// jcommand_allocid, as the rows of one command each need an id of their own.
kiv_int32 append_enum(kiv_jmenu *menu, kiv_jcommand *command, const char *text, kiv_jmenuitem **item, bool enabled)
{
    if (item)
        *item = nullptr;
    kiv_jmenu *m = as_menu(menu);
    kiv_jcommand *c = as_command(command);
    if (!m || !c)
        return 0;
    kiv_jmenuitem *it = item_new(ITEM_COMMAND, c, nullptr);
    if (!it)
        return 0;
    it->id = jcommand_allocid(nullptr);
    it->enabled = enabled ? 1 : 0;
    jmenu_appenditem(m, it, text);
    if (item)
        *item = it;
    return it->id;
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 jmenu_appendenum(kiv_jmenu *menu, kiv_jcommand *command, const char *text,
                                                 kiv_jmenuitem **item)
{
    return append_enum(menu, command, text, item, true);
}

extern "C" KIV_EXPORT kiv_int32 jmenu_appendenum_disabled(kiv_jmenu *menu, kiv_jcommand *command, const char *text,
                                                          kiv_jmenuitem **item)
{
    return append_enum(menu, command, text, item, false);
}

// The second argument selects the rows: an item takes out that one, a command all rows naming it,
// null every row. The shared separator counts as an item, so passing it removes all the rows it
// stands in. Anything else matches nothing.
extern "C" KIV_EXPORT void jmenu_item_detach(kiv_jmenu *menu, void *itemorcommand)
{
    kiv_jmenu *m = as_menu(menu);
    if (!m)
        return;
    kiv_jmenuitem *only = as_item(itemorcommand);
    kiv_jcommand *c = only ? nullptr : as_command(itemorcommand);
    std::vector<size_t> out;
    // Indexes are gathered first, in the ascending order menu_remove_items needs; erasing inside
    // this loop would shift the rows still to be looked at.
    for (size_t i = 0; i < m->items->size(); i++) {
        kiv_jmenuitem *it = (*m->items)[i];
        if (!itemorcommand || it == only || (c && it->command == c))
            out.push_back(i);
    }
    menu_remove_items(m, out);
    if (c || !itemorcommand)
        for (kiv_jcommand *cmd : tables().all)
            if (cmd == c || !itemorcommand) {
                bool holds = false;
                for (kiv_jmenuitem *it : *m->items)
                    holds = holds || it->command == cmd;
                if (!holds)
                    remove_from(cmd->menus, m);
            }
}

extern "C" KIV_EXPORT void jmenu_item_check(kiv_jmenu *menu, kiv_int32 position, kiv_atom_long state)
{
    // Only the low 16 bits count, read as signed: 1 checks the item, -1 does not, and 0x10000
    // comes out as 0 and unchecks it.
    if (kiv_jmenuitem *it = item_at(menu, position))
        sysmenu_setcheck(it->menu->native, position, int16_t(state & 0xFFFF) > 0 ? 1 : 0);
}

extern "C" KIV_EXPORT void jmenu_item_enable(kiv_jmenu *menu, kiv_int32 position, kiv_atom_long enable)
{
    if (kiv_jmenuitem *it = item_at(menu, position)) {
        // Here a nonzero low word enables, so -1 does, while 0x10000 becomes 0 and disables.
        it->enabled = int16_t(enable & 0xFFFF) != 0 ? 1 : 0;
        sysmenu_setenable(it->menu->native, position, it->enabled);
    }
}

extern "C" KIV_EXPORT kiv_int32 jmenu_item_getcheck(kiv_jmenu *menu, kiv_int32 position)
{
    kiv_jmenuitem *it = item_at(menu, position);
    return it ? sysmenu_getcheck(it->menu->native, position) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long jmenu_item_perform(kiv_jmenu *menu, kiv_atom_long id, void *target)
{
    kiv_jmenu *m = as_menu(menu);
    if (!m)
        return -1;
    for (kiv_jmenuitem *it : *m->items)
        if (it != tables().separator && it->id == id && it->command)
            return jmenu_item_invoke(it->command, it, id, target);
    return -1;
}

extern "C" KIV_EXPORT void jmenu_item_setmark(kiv_jmenu *menu, kiv_int32 position, kiv_int32 mark)
{
    if (kiv_jmenuitem *it = item_at(menu, position))
        sysmenu_setmark(it->menu->native, position, mark);
}

extern "C" KIV_EXPORT kiv_int32 jmenu_item_getkind(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->kind : 0;
}

extern "C" KIV_EXPORT kiv_int32 jmenu_item_getid(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->id : 0;
}

extern "C" KIV_EXPORT kiv_int32 jmenu_item_getposition(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->position : 0;
}

extern "C" KIV_EXPORT kiv_int32 jmenu_item_getenabled(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->enabled : 0;
}

extern "C" KIV_EXPORT kiv_uint32 jmenu_item_getflags(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->flags : 0;
}

extern "C" KIV_EXPORT kiv_atom_long jmenu_item_getdata(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->data : 0;
}

extern "C" KIV_EXPORT kiv_jcommand *jmenu_item_getcommand(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->command : nullptr;
}

extern "C" KIV_EXPORT kiv_jmenu *jmenu_item_getsubmenu(kiv_jmenuitem *item)
{
    kiv_jmenuitem *it = as_item(item);
    return it ? it->submenu : nullptr;
}

extern "C" KIV_EXPORT void *jmenubar_new(kiv_symbol *id)
{
    auto *bar = g_menubar ? static_cast<kiv_jmenubar *>(object_alloc(g_menubar)) : nullptr;
    if (!bar)
        return nullptr;
    bar->id = id ? id : syms().empty;
    bar->menus = new std::vector<kiv_jmenu *>;
    menubars().push_back(bar);
    return bar;
}

extern "C" KIV_EXPORT void jmenubar_addmenu(void *menubar, kiv_jmenu *menu)
{
    auto &bars = menubars();
    auto *bar = static_cast<kiv_jmenubar *>(menubar);
    kiv_jmenu *m = as_menu(menu);
    // The bar is checked by address against the live bars, and nothing is read through the pointer
    // until it has been found.
    if (!m || std::find(bars.begin(), bars.end(), bar) == bars.end())
        return;
    bar->menus->push_back(m);
    sysmenu_insert(m->native, 0);
}

KIV_EXPORT std::vector<SysMenuEntry> jmenu_popup_entries(void *menu)
{
    std::vector<SysMenuEntry> out;
    kiv_jmenu *m = as_menu(menu);
    if (!m)
        return out;
    for (size_t i = 0; i < m->items->size(); i++) {
        kiv_jmenuitem *it = (*m->items)[i];
        const kiv_int32 pos = kiv_int32(i + 1);
        // The row's state is read from the native menu at the same position, which is why the two
        // must be in step. A row with no native item is shown as a separator.
        kiv_sysmenu::Item *native = kiv::plat::native_menu_item(m->native, pos);
        SysMenuEntry e;
        if (!native || native->separator || it->kind == ITEM_SEPARATOR) {
            e.kind = 1;
        } else {
            e.kind = (it->flags & ITEM_HEADER) ? 2 : 0;
            e.text = kiv::plat::native_menu_split_text(native->text).text;
            e.enabled = native->enabled;
            e.checked = native->checked;
        }
        out.push_back(std::move(e));
    }
    return out;
}

namespace kiv::menus {

namespace {
int g_refreshes = 0;
void (*g_refresher)() = nullptr;
} // namespace

std::vector<kiv_jmenu *> menubar_menus()
{
    // the native menu bar is the record: a custom bar replaces its menus
    std::vector<kiv_jmenu *> out;
    kiv_sysmenu *bar = sysmenu_framemenu();
    for (kiv_int32 i = 1; i <= sysmenu_getitemcount(bar) && out.size() < 100; i++) {
        kiv_sysmenu::Item *it = kiv::plat::native_menu_item(bar, i);
        auto *m = it && it->submenu ? static_cast<kiv_jmenu *>(sysmenu_getmenudataobject(it->submenu)) : nullptr;
        // The data object must be a live menu whose native menu is this very one. Native rows
        // without such an owner are passed over, and the list stops at 100 menus.
        if (m && menu_live(m) && m->native == it->submenu)
            out.push_back(m);
    }
    return out;
}

void menubar_refresh()
{
    ++g_refreshes;
    if (g_refresher)
        g_refresher();
}

void set_menubar_refresher(void (*refresh)())
{
    g_refresher = refresh;
}

} // namespace kiv::menus

// Menu-bar refresh requests so far.
extern "C" KIV_EXPORT int kiv_menus_test_refreshes(void)
{
    return kiv::menus::g_refreshes;
}

namespace kiv::menus {

kiv_err menu_classinit()
{
    // g_menu is set only after all three classes are registered, so it doubles as the done mark; a
    // failed start leaves it null.
    if (g_menu)
        return 0;
    kiv_class *m = class_new("menu", nullptr, meth(menu_free), sizeof(kiv_jmenu), nullptr, 0);
    kiv_class *i = class_new("jmenuitem", nullptr, nullptr, sizeof(kiv_jmenuitem), nullptr, 0);
    kiv_class *b = class_new("jmenubar", nullptr, meth(menubar_free), sizeof(kiv_jmenubar), nullptr, 0);
    if (!m || !i || !b)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(m, meth(menu_m_update), "update", KIV_A_CANT, 0);
    class_addmethod(m, meth(menu_m_addenum), "addenum", KIV_A_CANT, 0);
    // read-only views for other subsystems
    class_addattr(m, attr_offset_new("id", gensym("symbol"), 514, nullptr, nullptr, offsetof(kiv_jmenu, id)));
    class_addattr(m, attr_offset_new("label", gensym("symbol"), 514, nullptr, nullptr, offsetof(kiv_jmenu, label)));
    for (auto [name, offset] : {std::pair{"icon", offsetof(kiv_jmenu, icon)}, {"downicon", offsetof(kiv_jmenu, downicon)},
                                {"caption", offsetof(kiv_jmenu, caption)},
                                {"downcaption", offsetof(kiv_jmenu, downcaption)},
                                {"defaultcommand", offsetof(kiv_jmenu, defaultcommand)}})
        class_addattr(m, attr_offset_new(name, gensym("symbol"), 514, nullptr, nullptr, kiv_uint32(offset)));
    class_addattr(m, attr_offset_new("flags", gensym("long"), 514, nullptr, nullptr, offsetof(kiv_jmenu, flags)));
    for (kiv_class *k : {m, i, b})
        if (kiv_err e = class_register(syms().nobox, k); e != 0 && e != KIV_ERR_DUPLICATE)
            return e;
    g_menu = m;
    g_item = i;
    g_menubar = b;
    // item_new needs g_item, so the shared separator can be made only after that is set.
    // jmenu_addseparator appends this object, and menu_remove_items knows it by its address.
    tables().separator = item_new(ITEM_SEPARATOR, nullptr, nullptr);
    return 0;
}

} // namespace kiv::menus

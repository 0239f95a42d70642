// The command, menu and menu-item records, the tables they live in, and the
// steps the menu files share.
//
// What stays true:
// - a menu's item list and its native menu run in step: the item at index i
//   is the native entry at position i + 1 (the shared separator included);
// - an item of a command is in the menu-item-by-id table under its id, and
//   the command in the command-by-id table, until its menu frees it; an id
//   several items share (the standard edit ids) points at one of them;
// - a menu that holds an item of a command is in the command's menus list,
//   one it is enumerated into in its enumeration list, until it is freed;
// - a menu made by an enumeration (flag 1) belongs to the item that shows
//   it and is freed when that item lets it go;
// - commands are never freed (items and toolbars keep pointers to them).
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <string>
#include <vector>

namespace juce {
class ApplicationCommandManager;
}

struct kiv_jcommand {
    kiv_object ob;
    kiv_symbol *name;
    kiv_symbol *label;
    kiv_symbol *target;
    kiv_symbol *invmsg;
    kiv_symbol *invlabel;
    kiv_symbol *enummsg;
    kiv_symbol *enumtarget;
    kiv_jshortcut shortcut;
    kiv_uint32 flags;
    kiv_int32 state;
    char navkey;
    kiv_symbol *icon;
    kiv_symbol *downicon;
    kiv_symbol *caption;
    kiv_symbol *downcaption;
    kiv_symbol *cluename;
    kiv_symbol *color;
    kiv_int32 id;
    std::vector<kiv_jmenu *> *menus;     // menus holding items of the command
    std::vector<kiv_jmenu *> *enummenus; // menus it is enumerated into
    std::vector<void *> *watchers;       // jmenu_pathwatcher objects, one per folder
    struct Attrs *attrs;                 // the attributes of its definition
};

struct kiv_jmenu {
    kiv_object ob;
    kiv_symbol *id;
    kiv_symbol *label;
    kiv_symbol *enabler;
    kiv_symbol *icon;
    kiv_symbol *downicon;
    kiv_symbol *downcaption;
    kiv_symbol *caption;
    kiv_symbol *defaultcommand;
    char navkey;
    std::vector<kiv_jmenuitem *> *items;
    kiv_uint32 flags;
    kiv_sysmenu *native;
    std::vector<kiv_jmenuitem *> *carriers; // items (in other menus) showing this menu
    char freeing;                           // set while its free routine runs
};

enum { ITEM_COMMAND = 1, ITEM_SUBMENU = 2, ITEM_SEPARATOR = 3 };
enum { ITEM_GENERATED = 1, ITEM_HEADER = 2 };

struct kiv_jmenuitem {
    kiv_object ob;
    kiv_int32 kind;
    kiv_jmenu *menu;
    kiv_jmenu *submenu;
    kiv_jcommand *command;
    kiv_int32 id;
    char enabled;
    kiv_jshortcut shortcut;
    kiv_int32 position;
    char textchanged;
    kiv_uint32 flags;
    kiv_atom_long data;
};

// A file listed by a folder enumeration.
struct kiv_jenum {
    kiv_object ob;
    kiv_uint32 type;
    kiv_symbol *name;
    short path;
    kiv_atom_long data;
};

namespace kiv::menus {

// Any function as a method pointer.
template <class F>
inline kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(reinterpret_cast<void (*)(void)>(f));
}

inline kiv_symbol *key_of(kiv_atom_long id)
{
    return reinterpret_cast<kiv_symbol *>(static_cast<intptr_t>(id));
}

// The symbols the menus compare against.
struct Syms {
    kiv_symbol *empty, *dash, *kiv, *window, *owner, *updatecommand, *getassoc, *getwind, *optionsdirty, *invoke,
        *enumerate, *proxy, *proxypop, *standin, *nobox, *free, *name, *number, *index;
};
const Syms &syms();

// The tables, made by jmenu_init (null before).
struct Tables {
    kiv_hashtab *commands = nullptr;    // name -> command
    kiv_hashtab *commandbyid = nullptr; // id -> command
    kiv_hashtab *itembyid = nullptr;    // id -> item
    kiv_hashtab *menus = nullptr;       // id -> menu
    std::vector<kiv_jcommand *> all;    // every command made, replaced ones too
    std::vector<kiv_int32> explicitids; // ids given by jmenu_command_setid
    kiv_jmenuitem *separator = nullptr; // the one separator item
    bool frozen = false;
};
Tables &tables();
inline bool ready()
{
    return tables().commands != nullptr;
}

// The classes (jmenu_init registers them).
kiv_class *command_class();
kiv_class *menu_class();
kiv_class *item_class();
kiv_class *enum_class();
kiv_class *proxy_class();
kiv_class *watcher_class();
kiv_class *menubar_class();

// Live objects of the class, else null.
kiv_jcommand *as_command(void *x);
kiv_jmenu *as_menu(void *x);
kiv_jmenuitem *as_item(void *x);

inline bool is_empty(const kiv_symbol *s)
{
    return !s || !s->name || !s->name[0];
}
inline bool enumerated(const kiv_jcommand *c)
{
    return !is_empty(c->enummsg);
}

// ---- the attributes of a definition (command_attrs.cpp) ----

void command_addattrs(kiv_jcommand *command, kiv_atom_long count, const kiv_atom *attrs);
void command_freeattrs(kiv_jcommand *command);

// ---- shortcuts (shortcut.cpp) ----

kiv_jshortcut shortcut_parse(const char *text);
// The menu text of a shortcut: empty, or a TAB and "Ctrl+"... as menus show it.
std::string shortcut_text(const kiv_jshortcut &s);
// The text with "&" inserted before the first occurrence of the navkey.
std::string with_mnemonic(const char *text, char navkey);

// ---- items (jmenu.cpp) ----

kiv_jmenuitem *item_new(kiv_int32 kind, kiv_jcommand *command, kiv_jmenu *submenu);
// The native text of an item's text: mnemonic and shortcut added.
std::string item_native_text(const kiv_jmenuitem *item, const char *text);
// Sets an item's native text.
void item_settext(kiv_jmenuitem *item, const char *text);
// Takes the items at the given list indexes (ascending) out of the menu:
// out of the id tables, the native menu and the list, freed (the shared
// separator stays), positions renumbered.
void menu_remove_items(kiv_jmenu *menu, const std::vector<size_t> &indexes);
// Lets an item's submenu go (detached natively; freed when an enumeration made it).
void item_release_submenu(kiv_jmenuitem *item);
// Gives an item a submenu (native entry attached).
void item_set_submenu(kiv_jmenuitem *item, kiv_jmenu *submenu);
// Adds the menu to a list once.
void add_unique(std::vector<kiv_jmenu *> *list, kiv_jmenu *menu);
void remove_from(std::vector<kiv_jmenu *> *list, kiv_jmenu *menu);
// Every live item of the command, menu by menu.
std::vector<kiv_jmenuitem *> command_items(kiv_jcommand *command);
// True while the menu has not been freed.
bool menu_live(kiv_jmenu *menu);
// A menu of the table by name text.
kiv_jmenu *menu_named(const std::string &name);

// ---- enumerations (jmenu_enumerate.cpp) ----

void enumerate_into(kiv_jmenu *menu, kiv_jcommand *command);
void clear_command_items(kiv_jmenu *menu, kiv_jcommand *command);
// Every menu of the command's enumeration list cleared and enumerated again.
void reenumerate(kiv_jcommand *command, kiv_jmenu *only);

// ---- invoking (invoke.cpp) ----

// The receiver the target names ("window": the target; "owner": the
// target's "getassoc"; else the object bound to it), or null.
void *command_receiver(kiv_jcommand *command, void *target);
// The popup owner and association while a popup is up.
void set_popup_owner(void *owner, void *assoc);
void *popup_assoc();

// ---- the accelerators (accelerators.cpp) ----

// The toolkit command manager of the last build, or null.
juce::ApplicationCommandManager *accelerators();
// Called just before the command manager is deleted at quit, so that what
// watches it lets go first (the window layer sets it).
void set_accelerators_release(void (*release)());

// ---- popups (menu_popup.cpp) ----

kiv_int32 native_popup(kiv_sysmenu *menu, kiv_int32 x, kiv_int32 y, kiv_int32 defaultposition);

// ---- the menu bar (jmenu.cpp) ----

// The menus of the application menu bar (the first one made), in order.
std::vector<kiv_jmenu *> menubar_menus();
// Asks the windows' menu bars to refresh (through the function the window
// layer sets; counted for the tests).
void menubar_refresh();
void set_menubar_refresher(void (*refresh)());

// ---- class-inits ----

kiv_err command_classinit();
kiv_err menu_classinit();
kiv_err enumerate_classinit();
kiv_err proxy_classinit();

} // namespace kiv::menus

// One entry of a menu as the popup menus copy it: kind 0 an item, 1 a
// separator, 2 a section header; its text as menus show it (before the TAB,
// without "&" markers); its check mark and enabled state by position.
struct SysMenuEntry {
    int kind = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;
};
// The entries of a menu object in list order (none for anything else).
KIV_EXPORT std::vector<SysMenuEntry> jmenu_popup_entries(void *menu);

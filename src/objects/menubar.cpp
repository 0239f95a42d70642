// The custom menu bar "menubar": menus of a patcher's own that replace the
// application's menu bar while it is switched on, their script (saved with
// the box and replayed through "#X"), its editor, and the two classes beside
// it: "mbitem" (one item) and "mbreceiver" (the one receiver of the menu
// commands, which passes choices on to the installed objects).
//
// The application's bar is copied into one program-wide saved menu whenever
// an install finds no copy held, and put back by the next removal. Each item
// owns one command, made the first time the item is shown and reused after.
// Everything that touches menus runs on the main thread.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_sysmenu.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "objects/menubar_testing.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"
#include "patcher/patcher_shared.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The size of the slot array and the upper limit for the menu count. Slots count from 0 while
// script messages count menus from 1, so the last menu, 64, is slot 63.
constexpr int kSlots = 64;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// One menu line. The text is held without its "(" and "/" marks, which live in the enabled and
// shortcut fields; item_source puts them back when the script is written.
struct t_mbitem {
    kiv_object ob;
    kiv_int32 menu;   // 0-based slot
    kiv_int32 number; // sent when chosen
    kiv_symbol *text;
    kiv_int32 shortcut; // 0 for none
    char enabled;
    // Set for items added by "append". These are shown at once by mb_append, and show_slot passes
    // over them when it fills a menu.
    char appended;
    kiv_jcommand *command; // made when first shown, reused
};

// One menu of the bar. Slots 0 to 3 are Help, File, Edit and Windows and are in use from the
// start; slots from 4 up come into use through "menutitle". The items belong to the slot, while
// the shown list only points at commands that the items hold.
struct t_slot {
    std::vector<t_mbitem *> *items; // null: the slot holds no item list
    kiv_symbol *name;
    char inuse;
    void *outlet;
    std::vector<kiv_jcommand *> *shown;
    kiv_symbol *menuid;
    kiv_symbol *title;
};

// The containers are held by pointer because the object comes from object_alloc, which runs no C++
// constructors; menubar_new and slots_setup create them and menubar_free deletes them.
struct t_menubar {
    kiv_object ob;
    kiv_symbol *abouttext;
    kiv_int32 openitem, newitem, saveasitem;
    char closeitem;
    t_slot slots[kSlots];
    kiv_int32 menucount;
    // Maps the id of a shown menu item to its item, so that mb_notify can turn a choice into a
    // number. Filled by show_item, and emptied at each install and whenever the slots are set up.
    std::unordered_map<kiv_int32, t_mbitem *> *itemtable;
    kiv_int32 flag;
    void *menubarmodel;
    char active;
    // Set only while script_text runs; it makes write_script leave out the creation line.
    char editing;
    // Raised by "about" or "apple" and lowered by "end"; "file", "edit", "menutitle" and "item"
    // are refused while it is down.
    char readingscript;
};

kiv_class *g_menubar = nullptr, *g_mbitem = nullptr, *g_mbreceiver = nullptr;
kiv_object *g_receiver = nullptr;
kiv_sysmenu *g_saved = nullptr; // the application's bar while a custom one is installed
// Counts installs that really took place and is never lowered; asking an active bar to install
// again does not count.
kiv_atom_long g_installs = 0;

kiv_symbol *sharp_x()
{
    static kiv_symbol *const s = gensym("#X");
    return s;
}

// ---- item text ----

// The arguments joined by spaces; floats with six decimals in any locale.
std::string join_text(kiv_atom_long ac, const kiv_atom *av)
{
    // Each accepted atom adds its text and a space, and the last space is dropped at the end. The
    // atoms Save, 2 and 1.5 give "Save 2 1.500000"; atoms of other types are passed over without
    // leaving a gap.
    std::string out;
    char buf[64];
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (av[i].type == KIV_A_SYM && av[i].w.s)
            out += av[i].w.s->name;
        else if (av[i].type == KIV_A_LONG)
            out += std::to_string(av[i].w.l);
        else if (av[i].type == KIV_A_FLOAT) {
            kiv_snprintf_c(buf, sizeof buf, "%f", av[i].w.f);
            out += buf;
        } else
            continue;
        out += ' ';
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

// Reads the marks out of the joined text. "(Save/S" becomes a disabled item with text "Save" and
// shortcut 'S'. The "(" must go first, so that the shortcut test sees only what remains.
t_mbitem *item_new(kiv_int32 menu, kiv_int32 number, kiv_atom_long ac, const kiv_atom *av, bool appended)
{
    auto *it = static_cast<t_mbitem *>(object_alloc(g_mbitem));
    if (!it)
        return nullptr;
    std::string text = join_text(ac, av);
    it->enabled = 1;
    if (!text.empty() && text[0] == '(') {
        it->enabled = 0;
        text.erase(0, 1);
    }
    const size_t n = text.size();
    // Only a slash in the last place but one counts, so "Cut/Copy" stays whole. The cast keeps
    // isprint defined for bytes above 127.
    if (n >= 2 && text[n - 2] == '/' && std::isprint(static_cast<unsigned char>(text[n - 1]))) {
        it->shortcut = static_cast<unsigned char>(text[n - 1]);
        text.resize(n - 2);
    }
    it->menu = menu;
    it->number = number;
    it->text = gensym(text.c_str());
    it->appended = appended ? 1 : 0;
    return it;
}

// The text as it was given: "(" when disabled, "/" and the shortcut.
std::string item_source(const t_mbitem *it)
{
    // The reverse of the parsing in item_new: disabled, "Save" and 'S' give "(Save/S" again, so a
    // saved script replays to the same item.
    std::string t = it->enabled ? "" : "(";
    t += it->text->name;
    if (it->shortcut) {
        t += '/';
        t += char(it->shortcut);
    }
    return t;
}

// ---- slots ----

void slot_take_shown(t_slot &slot)
{
    // Takes the slot's commands off its menu without freeing them, since the items keep them for
    // the next showing. The list is emptied even when the menu is gone, so that no stale pointers
    // stay in it.
    kiv_jmenu *menu = jmenu_lookup(slot.menuid);
    if (slot.shown) {
        if (menu)
            for (kiv_jcommand *c : *slot.shown)
                jmenu_item_detach(menu, c);
        slot.shown->clear();
    }
}

// Empties a slot but keeps its outlet, its menu id and its shown list, which a later slots_setup
// goes on using.
void slot_clear(t_menubar *x, int k)
{
    t_slot &slot = x->slots[k];
    // Must come before the items are freed and before the menu is, because it still needs the
    // commands and the menu to detach one from the other.
    slot_take_shown(slot);
    if (slot.items) {
        for (t_mbitem *it : *slot.items)
            freeobject(it);
        delete slot.items;
        slot.items = nullptr;
    }
    // the user menus are this object's own
    if (k >= 4)
        if (kiv_jmenu *m = jmenu_lookup(slot.menuid))
            freeobject(m);
    slot.inuse = 0;
    slot.name = nullptr;
    slot.title = nullptr;
}

// Gives every slot its starting state, both for a new box and before a replaced script is read.
// Lists that already exist are kept, so a second call leaks none.
void slots_setup(t_menubar *x)
{
    static const char *const titles[4] = {"Help", "File", "Edit", "Windows"};
    for (int k = 0; k < kSlots; k++) {
        t_slot &slot = x->slots[k];
        slot.inuse = k < 4 ? 1 : 0;
        slot.title = k < 4 ? S(titles[k]) : nullptr;
        slot.name = k == 1 ? S("customfile") : k == 2 ? S("customedit") : nullptr;
        // Help and Windows get no item list. With a menu count of 6, lists are made for slots 1,
        // 2, 4 and 5.
        const bool has_items = k == 1 || k == 2 || (k >= 4 && k < x->menucount);
        if (has_items && !slot.items)
            slot.items = new std::vector<t_mbitem *>;
        if (!slot.shown)
            slot.shown = new std::vector<kiv_jcommand *>;
    }
    x->abouttext = S("About Kiv");
    x->openitem = x->newitem = x->saveasitem = 0;
    x->closeitem = 1;
    // The ids in the table lead to items of the former script, so none may outlive the setup.
    x->itemtable->clear();
}

// ---- showing items ----

void show_item(t_menubar *x, t_slot &slot, kiv_jmenu *menu, t_mbitem *it)
{
    // The command gets a unique name and the target "menubar", the symbol that menubar_initclass
    // binds to the receiver; that is how a choice finds its way back. If no command can be made,
    // the item is left out and tried again at the next showing.
    if (!it->command) {
        char key[2] = {char(it->shortcut), 0};
        it->command = jcommand_new(symbol_unique(), it->text, S("menubar"), nullptr, nullptr, nullptr, nullptr,
                                   it->shortcut ? gensym(key) : nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 0, nullptr);
        if (!it->command)
            return;
    }
    kiv_jmenuitem *made = jmenu_addcommand(menu, it->command);
    if (!made)
        return;
    // A disabled item is greyed on the native menu by its position, which is known only once the
    // command is in the menu.
    if (!it->enabled)
        sysmenu_setenable(jmenu_getnative(menu), jmenu_item_getposition(made), 0);
    // The slot remembers the command for the later detach, and the table remembers the item under
    // the id the menu gave it. Without the table entry a choice would find no item and send
    // nothing.
    slot.shown->push_back(it->command);
    (*x->itemtable)[jmenu_item_getid(made)] = it;
}

void show_slot(t_menubar *x, t_slot &slot, kiv_jmenu *menu)
{
    // Clears what an earlier install put in, so that showing the slot again does not double its
    // items.
    slot_take_shown(slot);
    if (slot.items)
        for (t_mbitem *it : *slot.items)
            if (!it->appended)
                show_item(x, slot, menu, it);
}

// The label of an interface command, or null.
kiv_symbol *interface_label(kiv_symbol *command)
{
    auto *d = static_cast<kiv_dictionary *>(kiv::kernel_hooks.interface_definitions
                                                ? kiv::kernel_hooks.interface_definitions()
                                                : nullptr);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!d || dictionary_getatoms(d, S("commands"), &ac, &av) != 0)
        return nullptr;
    // Looks through the commands in order and returns the first label whose message matches. An
    // entry that matches but has no label does not stop the search.
    for (kiv_atom_long i = 0; i < ac; i++) {
        auto *c = static_cast<kiv_dictionary *>(atom_getobj(&av[i]));
        kiv_symbol *name = nullptr, *label = nullptr;
        if (c && dictionary_getsym(c, S("message"), &name) == 0 && name == command &&
            dictionary_getsym(c, S("label"), &label) == 0)
            return label;
    }
    return nullptr;
}

// The custom bar's model: our own section's "menubar" entry.
void *build_model()
{
    // Returns null when the hook, the section or its "menubar" entry is missing; install_now then
    // puts the user menus straight into the native bar. Menu names that find no menu are skipped.
    auto *d = static_cast<kiv_dictionary *>(kiv::kernel_hooks.interface_definitions
                                                ? kiv::kernel_hooks.interface_definitions()
                                                : nullptr);
    void *section = nullptr, *bar = nullptr;
    if (!d || dictionary_getdictionary(d, S("custommenus"), &section) != 0 || !section ||
        dictionary_getdictionary(static_cast<kiv_dictionary *>(section), S("menubar"), &bar) != 0 || !bar)
        return nullptr;
    void *model = jmenubar_new(S("menus_menubar"));
    if (!model)
        return nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(static_cast<kiv_dictionary *>(bar), S("menus"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            if (kiv_jmenu *m = jmenu_lookup(atom_getsym(&av[i])))
                jmenubar_addmenu(model, m);
    return model;
}

void bar_clear()
{
    kiv_sysmenu *bar = sysmenu_framemenu();
    // Positions count from 1 and the rest move up after each removal, so taking the first item
    // until none is left empties the bar.
    while (sysmenu_getitemcount(bar) > 0)
        sysmenu_removeitem(bar, 1);
}

// Run before a new model is built and when the box goes, so a box holds one model at most. The
// pointer is cleared so that a second call does nothing.
void free_model(t_menubar *x)
{
    if (x->menubarmodel)
        freeobject(x->menubarmodel);
    x->menubarmodel = nullptr;
}

// ---- install and remove ----

void install_now(t_menubar *x)
{
    // Makes a repeated install harmless: the menus are not filled twice and the receiver is not
    // attached twice.
    if (x->active)
        return;
    kiv_sysmenu *bar = sysmenu_framemenu();
    // The copy must be taken before the bar is cleared. When another custom bar is already up, the
    // copy from that install is kept, because the bar now on screen is not the application's.
    if (!g_saved) {
        g_saved = sysmenu_new(nullptr, "");
        sysmenu_copyitem_internal(bar, g_saved);
    }
    bar_clear();
    // An empty about text falls back to the label of the application's own "about" command, and to
    // an empty string if there is none.
    kiv_symbol *about = x->abouttext && x->abouttext->name[0] ? x->abouttext : interface_label(S("about"));
    jmenu_command_settext(S("customabout"), about ? about->name : "");
    free_model(x);
    x->menubarmodel = build_model();
    // Emptied before any slot is shown, since show_item fills it again with the ids of this
    // install.
    x->itemtable->clear();
    jmenu_command_enable(S("close"), x->closeitem);
    if (kiv_jmenu *m = jmenu_lookup(S("customfilemenu")))
        show_slot(x, x->slots[1], m);
    if (kiv_jmenu *m = jmenu_lookup(S("customeditmenu")))
        show_slot(x, x->slots[2], m);
    // User menus join in slot order, between the menus the model came with and the window and help
    // menus added below. Slots without a "menutitle" are skipped.
    for (int k = 4; k < kSlots; k++) {
        t_slot &slot = x->slots[k];
        kiv_jmenu *m = slot.inuse ? jmenu_lookup(slot.menuid) : nullptr;
        if (!m)
            continue;
        show_slot(x, slot, m);
        if (x->menubarmodel)
            jmenubar_addmenu(x->menubarmodel, m);
        else
            sysmenu_insert(jmenu_getnative(m), 0);
    }
    if (x->menubarmodel) {
        if (kiv_jmenu *w = jmenu_lookup(S("windowmenu"))) {
            jmenubar_addmenu(x->menubarmodel, w);
            // Without the hook the console command stays in the window menu; it is taken out only
            // when the hook is there and answers no.
            if (kiv::kernel_hooks.console_in_window_menu && !kiv::kernel_hooks.console_in_window_menu())
                if (kiv_jcommand *c = jcommand_lookup(S("kivwindow")))
                    jmenu_item_detach(w, c);
        }
        if (kiv_jmenu *h = jmenu_lookup(S("customhelpmenu")))
            jmenubar_addmenu(x->menubarmodel, h);
    }
    // Rebuilt only now that all commands are in their menus, so that the shortcuts of the new
    // items are counted.
    jcommand_buildaccelerators();
    x->active = 1;
    // From here on the receiver's notifications reach mb_notify; before its first install a box
    // hears no menu choices.
    if (g_receiver)
        object_attach_byptr(x, g_receiver);
    g_installs++;
}

void remove_now(t_menubar *x)
{
    // Removing an inactive bar does nothing, so "stop", "0" and menubar_free may follow each other
    // in any order.
    if (!x->active)
        return;
    if (g_receiver)
        object_detach_byptr(x, g_receiver);
    x->active = 0;
    // When two boxes are installed, the first removal puts the application's bar back and drops
    // the copy. The second finds no copy and only detaches and marks itself inactive.
    if (g_saved) {
        bar_clear();
        sysmenu_copyitem_internal(g_saved, sysmenu_framemenu());
        sysmenu_destroy_shallow(g_saved);
        g_saved = nullptr;
        jcommand_buildaccelerators();
    }
}

void deferred_int(t_menubar *x, kiv_symbol *, short ac, kiv_atom *av)
{
    // Carries out an "int" that came in on another thread; its number travels as the one atom.
    if (ac > 0 && atom_getlong(av))
        install_now(x);
    else
        remove_now(x);
}

void *mb_int(t_menubar *x, kiv_atom_long n)
{
    // On the main thread the change is done before the call returns; from any other thread it is
    // queued, so the caller cannot count on the bar having changed. Every number but 0 installs.
    if (!systhread_ismainthread()) {
        kiv_atom a;
        atom_setlong(&a, n);
        defer_low(x, reinterpret_cast<kiv_deferfn>(deferred_int), nullptr, 1, &a);
        return nullptr;
    }
    if (n)
        install_now(x);
    else
        remove_now(x);
    return nullptr;
}

void deferred_stop(t_menubar *x, kiv_symbol *, short, kiv_atom *)
{
    remove_now(x);
}

void *mb_stop(t_menubar *x)
{
    if (!systhread_ismainthread())
        defer_low(x, reinterpret_cast<kiv_deferfn>(deferred_stop), nullptr, 0, nullptr);
    else
        remove_now(x);
    return nullptr;
}

// ---- the script ----

bool reading(t_menubar *x, kiv_symbol *s)
{
    // The guard of the script messages; the error names the message that came outside a script.
    if (x->readingscript)
        return true;
    object_error(x, "%s: not reading a script", s->name);
    return false;
}

// Shared by "file" and "edit": the first atom is the number to send, the rest is the text. "file 3
// Save/S" adds an item to slot 1 that sends 3. The item shows up at the next install, not at once.
void add_to(t_menubar *x, int k, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!reading(x, s))
        return;
    if (ac < 2 || av[0].type != KIV_A_LONG) {
        object_error(x, "%s: bad or missing arguments", s->name);
        return;
    }
    t_slot &slot = x->slots[k];
    if (!slot.items)
        slot.items = new std::vector<t_mbitem *>;
    if (t_mbitem *it = item_new(k, kiv_int32(av[0].w.l), ac - 1, av + 1, false))
        slot.items->push_back(it);
}

void *mb_file(t_menubar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    add_to(x, 1, s, ac, av);
    return nullptr;
}

void *mb_edit(t_menubar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    add_to(x, 2, s, ac, av);
    return nullptr;
}

void *mb_menutitle(t_menubar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!reading(x, s))
        return nullptr;
    if (ac < 2 || av[0].type != KIV_A_LONG) {
        object_error(x, "%s: bad or missing arguments", s->name);
        return nullptr;
    }
    const kiv_atom_long index = av[0].w.l;
    if (index < 5) {
        object_error(x, "menutitle: index must be >= 5 (was %ld)", long(index));
        return nullptr;
    }
    // The limit is the menu count given when the box was made, because only slots below it have an
    // outlet. With a count of 6, menus 5 and 6 can be titled.
    if (index > x->menucount) {
        object_error(x, "menutitle: index must be <= %ld (was %ld)", long(x->menucount), long(index));
        return nullptr;
    }
    t_slot &slot = x->slots[index - 1];
    kiv_symbol *title = gensym(join_text(ac - 1, av + 1).c_str());
    slot.inuse = 1;
    slot.name = title;
    slot.title = title;
    // A menu titled before is replaced by a new one under the same id. The commands are detached
    // first, as the items still hold them and will show them again.
    if (kiv_jmenu *old = jmenu_lookup(slot.menuid)) {
        slot_take_shown(slot);
        freeobject(old);
    }
    jmenu_new(slot.menuid, title, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    return nullptr;
}

// "item" and "append": menu index, item number, text; one of the first two whole.
bool user_item_args(t_menubar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, const char *what,
                    const char *uninit, kiv_int32 &slot)
{
    // The two format strings each take the menu index, so both callers share the checks and keep
    // their own wording. On success the slot is the index less one: menu 5 gives slot 4.
    if (ac < 3 || (av[0].type != KIV_A_LONG && av[1].type != KIV_A_LONG)) {
        object_error(x, "%s: bad or missing arguments", s->name);
        return false;
    }
    const kiv_atom_long index = atom_getlong(av);
    if (index < 5 || index > x->menucount) {
        object_error(x, what, long(index));
        return false;
    }
    // A user menu must have had its "menutitle" first, which is why write_script puts that line
    // before the items.
    if (!x->slots[index - 1].inuse) {
        object_error(x, uninit, long(index));
        return false;
    }
    slot = kiv_int32(index - 1);
    return true;
}

void *mb_item(t_menubar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_int32 k = 0;
    // Only adds to the list; the item appears when show_slot next fills the menu.
    if (!reading(x, s) || !user_item_args(x, s, ac, av, "item: %ld illegal as item number",
                                          "item: menu %ld not initialized with menutitle message", k))
        return nullptr;
    t_slot &slot = x->slots[k];
    if (!slot.items)
        slot.items = new std::vector<t_mbitem *>;
    if (t_mbitem *it = item_new(k, kiv_int32(atom_getlong(av + 1)), ac - 2, av + 2, false))
        slot.items->push_back(it);
    return nullptr;
}

void *mb_append(t_menubar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_int32 k = 0;
    // Works outside a script as well, unlike "item", and puts the item into the menu at once when
    // the menu exists.
    if (!user_item_args(x, s, ac, av, "append: %ld illegal as item number", "append: menu %ld not initialized", k))
        return nullptr;
    t_slot &slot = x->slots[k];
    if (!slot.items)
        slot.items = new std::vector<t_mbitem *>;
    t_mbitem *it = item_new(k, kiv_int32(atom_getlong(av + 1)), ac - 2, av + 2, true);
    if (!it)
        return nullptr;
    slot.items->push_back(it);
    if (kiv_jmenu *m = jmenu_lookup(slot.menuid))
        show_item(x, slot, m, it);
    return nullptr;
}

void *mb_about(t_menubar *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // Opens the script, and does so before the arguments are checked, so that even an "about"
    // without text lets the lines after it through.
    x->readingscript = 1;
    if (ac < 1) {
        object_error(x, "%s: bad or missing arguments", s->name);
        return nullptr;
    }
    x->abouttext = gensym(join_text(ac, av).c_str());
    return nullptr;
}

void unbind_x(t_menubar *x)
{
    // Lets go of "#X" only if this box holds it, so that a box created later keeps its own
    // binding.
    if (sharp_x()->thing == &x->ob)
        sharp_x()->thing = nullptr;
}

void *mb_end(t_menubar *x)
{
    // Closes the script: further items are refused, and later "#X" lines no longer come to this
    // box.
    x->readingscript = 0;
    unbind_x(x);
    return nullptr;
}

void *mb_open(t_menubar *x, kiv_atom_long n)
{
    // A number other than 0 makes the "open" command send it through the File outlet; 0 gives the
    // command back its usual action. "newitem" and "saveas" work the same way.
    x->openitem = kiv_int32(n);
    return nullptr;
}

void *mb_newitem(t_menubar *x, kiv_atom_long n)
{
    x->newitem = kiv_int32(n);
    return nullptr;
}

void *mb_saveas(t_menubar *x, kiv_atom_long n)
{
    x->saveasitem = kiv_int32(n);
    return nullptr;
}

void *mb_closeitem(t_menubar *x)
{
    x->closeitem = 1;
    return nullptr;
}

// ---- item marks ----

kiv_jmenu *addressed_menu(t_menubar *x, kiv_atom_long menu)
{
    // Here 1 is File and 2 is Edit, which are slots 1 and 2, while user menus from 5 up are slot
    // index less one. Indexes 3, 4 and those past the menu count give null, and the callers then
    // do nothing.
    if (menu == 1)
        return jmenu_lookup(S("customfilemenu"));
    if (menu == 2)
        return jmenu_lookup(S("customeditmenu"));
    if (menu >= 5 && menu <= x->menucount)
        return jmenu_lookup(x->slots[menu - 1].menuid);
    return nullptr;
}

void *mb_checkitem(t_menubar *x, kiv_atom_long menu, kiv_atom_long item, kiv_atom_long state)
{
    if (kiv_jmenu *m = addressed_menu(x, menu))
        jmenu_item_check(m, kiv_int32(item), (state & 0xFFFF) ? 1 : 0);
    return nullptr;
}

void *mb_enableitem(t_menubar *x, kiv_atom_long menu, kiv_atom_long item, kiv_atom_long state)
{
    if (kiv_jmenu *m = addressed_menu(x, menu))
        jmenu_item_enable(m, kiv_int32(item), (state & 0xFFFF) ? 1 : 0);
    return nullptr;
}

void *mb_markitem(t_menubar *x, kiv_atom_long menu, kiv_atom_long item, kiv_atom_long mark)
{
    if (kiv_jmenu *m = addressed_menu(x, menu))
        if (item >= 1 && item <= jmenu_getitemcount(m))
            jmenu_item_setmark(m, kiv_int32(item), kiv_int32(mark));
    return nullptr;
}

// ---- saving and editing ----

// One line: the head, the atoms, then the text parsed into atoms.
void append_line(kiv_binbuf *b, kiv_symbol *head, std::vector<kiv_atom> atoms, const char *text)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Splitting the text gives a line the same atoms the replay will receive: "Save As/S" becomes
    // two symbols, which join_text puts together again with one space.
    if (text && text[0] && atom_setparse(&ac, &av, text) == 0 && av)
        atoms.insert(atoms.end(), av, av + ac);
    sysmem_freeptr(av);
    // The head goes in last, in front of all the rest, as the receiver of the line.
    atoms.insert(atoms.begin(), kiv_atom{});
    atom_setsym(&atoms[0], head);
    binbuf_insert(b, nullptr, kiv_atom_long(atoms.size()), atoms.data());
}

kiv_atom sym_atom(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, S(s));
    return a;
}

kiv_atom long_atom(kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return a;
}

// Writes the messages in the order their handlers need: "about" first to open the script, each
// "menutitle" before its items, "end" last.
void write_script(t_menubar *x, kiv_binbuf *b)
{
    kiv_symbol *X = sharp_x();
    // The editor's text leaves this line out, because apply_script feeds the script to a box that
    // already exists.
    if (!x->editing)
        append_line(b, S("#N"), {sym_atom("menubar"), long_atom(x->menucount), long_atom(x->flag)}, nullptr);
    append_line(b, X, {sym_atom("about")}, x->abouttext ? x->abouttext->name : "");
    const std::pair<const char *, kiv_int32> numbers[] = {
        {"open", x->openitem}, {"newitem", x->newitem}, {"saveas", x->saveasitem}};
    for (const auto &[name, n] : numbers)
        if (n)
            append_line(b, X, {sym_atom(name), long_atom(n)}, nullptr);
    if (x->closeitem)
        append_line(b, X, {sym_atom("closeitem")}, nullptr);
    const std::pair<const char *, int> fixed[] = {{"file", 1}, {"edit", 2}};
    for (const auto &[name, k] : fixed)
        if (x->slots[k].items)
            for (t_mbitem *it : *x->slots[k].items)
                append_line(b, X, {sym_atom(name), long_atom(it->number)}, item_source(it).c_str());
    // Menu numbers are written from 1, so slot 4 is saved as "menutitle 5" and its items as "item
    // 5". Slots never titled are skipped.
    for (int k = 4; k < x->menucount; k++) {
        const t_slot &slot = x->slots[k];
        if (!slot.inuse)
            continue;
        append_line(b, X, {sym_atom("menutitle"), long_atom(k + 1)}, slot.title ? slot.title->name : "");
        if (slot.items)
            for (t_mbitem *it : *slot.items)
                append_line(b, X, {sym_atom("item"), long_atom(k + 1), long_atom(it->number)},
                            item_source(it).c_str());
    }
    append_line(b, X, {sym_atom("end")}, nullptr);
}

void *mb_save(t_menubar *x, kiv_binbuf *b)
{
    if (b)
        write_script(x, b);
    return nullptr;
}

void clear_slots(t_menubar *x)
{
    for (int k = 0; k < kSlots; k++)
        slot_clear(x, k);
}

// Replaces the script by the text: the slots set up afresh, the outlets kept.
void apply_script(t_menubar *x, const char *text)
{
    kiv_binbuf *b = binbuf_new();
    // Nothing has been touched yet, so if no buffer can be had the present script and bar stay as
    // they are.
    if (!b)
        return;
    binbuf_text_ptr(b, text, kiv_atom_long(std::strlen(text)));
    // The bar comes down before its items are freed and goes back up at the end only if it was up
    // before.
    const bool was = x->active != 0;
    remove_now(x);
    kiv_object *before = sharp_x()->thing;
    // The script's "#X" lines find their receiver through this binding, so it must point to this
    // box while the buffer is evaluated.
    sharp_x()->thing = &x->ob;
    clear_slots(x);
    slots_setup(x);
    binbuf_eval(b, 0, nullptr, nullptr);
    // The edited text may lack its "end", so the script is closed here in any case.
    x->readingscript = 0;
    // An "end" in the text has already cleared the binding. The former holder gets it back, unless
    // that was this box, whose script is now finished.
    sharp_x()->thing = before == &x->ob ? nullptr : before;
    freeobject(b);
    if (was)
        install_now(x);
}

std::string script_text(t_menubar *x)
{
    kiv_binbuf *b = binbuf_new();
    if (!b)
        return {};
    // Raised around the one call only, so that a normal save still writes the creation line.
    x->editing = 1;
    write_script(x, b);
    x->editing = 0;
    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long size = 0;
    std::string out;
    // The text is taken by its reported size; a failed conversion gives an empty string.
    if (h && binbuf_totext(b, h, &size) == 0 && h->data)
        out.assign(h->data, size_t(size));
    if (h)
        sysmem_freehandle(h);
    freeobject(b);
    return out;
}

void *mb_dblclick(t_menubar *x)
{
    const std::string text = script_text(x);
    // Nothing opens when dialogs are suppressed or no editor is hooked in.
    if (dialog_suppress_get() || !kiv::kernel_hooks.edit_beside_box)
        return nullptr;
    void *box = nullptr;
    object_obex_lookup(x, S("#B"), &box);
    char *edited = nullptr;
    // The script changes only if the editor succeeds and hands back text; that text is then this
    // method's to free.
    if (!box || kiv::kernel_hooks.edit_beside_box(box, text.c_str(), &edited) != 0 || !edited)
        return nullptr;
    apply_script(x, edited);
    sysmem_freeptr(edited);
    return nullptr;
}

// ---- notifications ----

void default_window_call(const char *method)
{
    // Sends the message to the patcher of the window that owns the current menu. With no owner or
    // no patcher it quietly does nothing; a patcher no longer valid gives a warning instead of a
    // call.
    void *owner = jmenu_getcurrentowner();
    if (!owner || object_isnogood(owner))
        return;
    void *patcher = object_method(owner, S("getassoc"));
    if (!patcher)
        return;
    if (object_isnogood(patcher)) {
        object_warn(nullptr, "method %s called on invalid object", method);
        return;
    }
    object_method(patcher, S(method));
}

void send_to_app(const char *message)
{
    kiv_object *app = S("kiv")->thing;
    if (!app)
        return;
    if (object_isnogood(app)) {
        object_warn(nullptr, "method %s called on invalid object", message);
        return;
    }
    object_method(app, S(message));
}

// Turns what the receiver passes on into output. Every installed box hears each notification, and
// each uses its own table and numbers.
void *mb_notify(t_menubar *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    const auto n = kiv_atom_long(reinterpret_cast<intptr_t>(data));
    if (msg == S("itemchosen")) {
        // An id this box did not show is not in its table and is ignored.
        auto found = x->itemtable->find(kiv_int32(n));
        if (found == x->itemtable->end())
            return nullptr;
        t_mbitem *it = found->second;
        if (it->menu >= 0 && it->menu < kSlots && x->slots[it->menu].inuse)
            outlet_int(x->slots[it->menu].outlet, it->number);
    } else if (msg == S("customabout")) {
        outlet_int(x->slots[0].outlet, 1);
    } else if (msg == S("customnew")) {
        if (x->newitem)
            outlet_int(x->slots[1].outlet, x->newitem);
        else
            jpatcher_new_untitled(); // shown, and the user's to close
    } else if (msg == S("customopen")) {
        if (x->openitem)
            outlet_int(x->slots[1].outlet, x->openitem);
        else
            send_to_app("jopen");
    } else if (msg == S("customsaveas")) {
        if (x->saveasitem)
            outlet_int(x->slots[1].outlet, x->saveasitem);
        else
            default_window_call("windsaveas");
    } else if (msg == S("customsave")) {
        // Save sends the number just below the one for Save As: with "saveas 4", Save As sends 4
        // and Save sends 3. With 0 both go to the window instead.
        if (x->saveasitem)
            outlet_int(x->slots[1].outlet, x->saveasitem - 1);
        else
            default_window_call("windsave");
    } else if (msg == S("backtokiv")) {
        // The removal detaches this box from the receiver, which is still in the middle of
        // notifying, so it is put off rather than done here.
        defer_low(x, reinterpret_cast<kiv_deferfn>(deferred_stop), nullptr, 0, nullptr);
    } else if (msg == S("windowmenuindex")) {
        outlet_int(x->slots[3].outlet, n);
    }
    return nullptr;
}

void *mb_assist(t_menubar *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (m == 1)
        objects_assist(s, "1 Enables Menus, 0 Disables Menus");
    else if (a >= 0 && a < kSlots && x->slots[a].title)
        objects_assist(s, "%s Menu Item Index Chosen", x->slots[a].title->name);
    else
        objects_assist(s, "Menu %ld Item Index Chosen", long(a + 1));
    return nullptr;
}

// ---- life ----

void *menubar_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_menubar *>(object_alloc(g_menubar));
    if (!x)
        return nullptr;
    kiv_atom_long n = ac > 0 ? atom_getlong(av) : 0;
    // Keeps the count between the four fixed menus and the size of the slot array: no argument or
    // 2 gives 4, and 100 gives 64.
    n = n < 4 ? 4 : n > kSlots ? kSlots : n;
    x->menucount = kiv_int32(n);
    x->itemtable = new std::unordered_map<kiv_int32, t_mbitem *>;
    for (int k = kSlots - 1; k >= 0; k--) {
        t_slot &slot = x->slots[k];
        // File and Edit borrow menus with fixed names; every other slot gets an id of its own, so
        // two boxes do not share user menus. All 64 slots get an id, but only those below the
        // count get an outlet.
        slot.menuid = k == 1 ? S("customfilemenu") : k == 2 ? S("customeditmenu") : symbol_unique();
        if (k < n)
            slot.outlet = outlet_new(x, "int");
    }
    slots_setup(x);
    x->flag = kiv_int32(ac > 1 ? atom_getlong(av + 1) : 0);
    // Bound last, so that the "#X" lines that follow the creation line in a saved patcher reach
    // this box.
    sharp_x()->thing = &x->ob;
    return x;
}

void menubar_free(t_menubar *x)
{
    // The bar is taken down first, while the items and menus it shows still exist.
    remove_now(x);
    unbind_x(x);
    if (x->itemtable)
        clear_slots(x);
    // The shown lists go only after clear_slots, which still reads them to detach the commands.
    for (t_slot &slot : x->slots) {
        delete slot.shown;
        slot.shown = nullptr;
    }
    free_model(x);
    delete x->itemtable;
    x->itemtable = nullptr;
}

// ---- the receiver ----

void *mbreceiver_anything(kiv_object *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1)
        return nullptr;
    // These seven commands are passed on under their own names and without data. Any other message
    // becomes "itemchosen" with its first atom, except "windowmenuindex", which keeps its name.
    static const char *const own[] = {"customabout", "customnew",  "customopen", "customclose",
                                      "customsaveas", "customsave", "backtokiv"};
    for (const char *name : own)
        if (s == S(name)) {
            object_notify(x, s, nullptr);
            return nullptr;
        }
    // The number travels inside the data pointer itself, and mb_notify turns it back into a
    // number. Nothing is allocated, and the pointer must not be followed.
    const auto n = intptr_t(atom_getlong(av));
    object_notify(x, s == S("windowmenuindex") ? s : S("itemchosen"), reinterpret_cast<void *>(n));
    return nullptr;
}

} // namespace

void menubar_initclass()
{
    if (g_menubar)
        return;
    // The item class is not registered under any name space; item_new allocates from this pointer
    // directly.
    g_mbitem = class_new("mbitem", nullptr, nullptr, sizeof(t_mbitem), nullptr, 0);
    kiv_class *r = class_new("mbreceiver", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(r, kmeth(mbreceiver_anything), "anything", KIV_A_GIMME, 0);
    class_register(S("nobox"), r);
    g_mbreceiver = r;
    g_receiver = static_cast<kiv_object *>(object_alloc(r));
    if (g_receiver) {
        object_register_unique(S("nobox"), S("mbreceiver"), g_receiver);
        // Commands made by show_item name this symbol as their target, so the binding brings their
        // messages to the receiver.
        S("menubar")->thing = g_receiver;
    }

    kiv_class *c = class_new("menubar", kmeth(menubar_new), kmeth(menubar_free), sizeof(t_menubar), nullptr,
                             KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(mb_stop), "stop", 0);
    class_addmethod(c, kmeth(mb_file), "file", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_edit), "edit", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_menutitle), "menutitle", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_item), "item", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_append), "append", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_about), "about", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_about), "apple", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(mb_end), "end", 0);
    class_addmethod(c, kmeth(mb_open), "open", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(mb_newitem), "newitem", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(mb_saveas), "saveas", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(mb_closeitem), "closeitem", 0);
    class_addmethod(c, kmeth(mb_checkitem), "checkitem", KIV_A_LONG, KIV_A_LONG, KIV_A_LONG, 0);
    class_addmethod(c, kmeth(mb_enableitem), "enableitem", KIV_A_LONG, KIV_A_LONG, KIV_A_LONG, 0);
    class_addmethod(c, kmeth(mb_markitem), "markitem", KIV_A_LONG, KIV_A_LONG, KIV_A_LONG, 0);
    class_addmethod(c, kmeth(mb_save), "save", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(mb_dblclick), "dblclick", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(mb_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(mb_assist), "assist", KIV_A_CANT, 0);
    // The pointer is set only when the registration succeeds, and it is what the check at the top
    // goes by.
    if (class_register(S("box"), c) == 0)
        g_menubar = c;
}

extern "C" KIV_EXPORT kiv_atom_long kiv_menubar_test_installs(void)
{
    return g_installs;
}

extern "C" KIV_EXPORT int kiv_menubar_test_saved_held(void)
{
    return g_saved != nullptr;
}

extern "C" KIV_EXPORT void kiv_menubar_test_apply_script(void *x, const char *text)
{
    // Takes the same path as the editor, without a dialog; anything that is not a valid "menubar"
    // object is ignored.
    if (x && !object_isnogood(x) && object_classname(x) == S("menubar") && text)
        apply_script(static_cast<t_menubar *>(x), text);
}

extern "C" KIV_EXPORT kiv_jmenu *kiv_menubar_test_menu(void *x, kiv_atom_long index)
{
    // Indexes are those of the script, from 5. A menu is found only after its "menutitle", so a
    // slot never titled gives null.
    if (!x || object_isnogood(x) || object_classname(x) != S("menubar") || index < 5 || index > kSlots)
        return nullptr;
    return jmenu_lookup(static_cast<t_menubar *>(x)->slots[index - 1].menuid);
}

extern "C" KIV_EXPORT int kiv_menubar_test_free_patcher(const char *name)
{
    struct Find {
        kiv_symbol *name;
        kiv_patcher *found;
    } f{gensym(name ? name : ""), nullptr};
    // Returning true ends the walk at the first patcher of that name. It is freed only afterwards,
    // so that the list does not change during the walk.
    patcher_foreach(
        [](kiv_patcher *p, void *arg) {
            auto *w = static_cast<Find *>(arg);
            if (jpatcher_get_name(p) != w->name)
                return false;
            w->found = p;
            return true;
        },
        &f);
    if (!f.found)
        return 0;
    freeobject(f.found);
    return 1;
}

// A box's popup menus: the modify menu of its inspector button and the menu
// of an inlet pressed with the right button, both assembled from a menu
// description's commands and the view's answers, the modify menu followed by
// the box object's own items; the highlight reports of the open modify menu,
// carrying out a choice, and the inspector button's icon.
#include "patcherview/box_menus.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/colours/jcolor.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "ui/popup/popup_entries.h"

#include <string>
#include <vector>

namespace kiv::patcherview {

namespace {

// Turns a menu description into a popup, then turns the chosen id back into a message. The
// builders read each command, ask the view for its entries and record in the BoxMenu which number
// stands for which command name. An entry's id carries that number in its upper bits and its
// position in the low 16, and both the highlight tracking and carry_out_choice() take it apart
// again. The BoxMenu must outlive the choice, since the popup's texts and the stored values are
// read from it then. The box and view can go while a menu is open, so they are checked again
// afterwards.
struct MenuSyms {
    kiv_symbol *modifymenu, *boxinletmenu, *menu, *getname, *getmenuclassname, *enummsg, *name, *label, *target,
        *flags, *kiv, *list, *empty, *enumitemtrack, *pushsubmenu, *popsubmenu, *dash, *enumerate, *itemchosen,
        *selectedboxes, *circle_fill, *circle_outline;
};

const MenuSyms &msy()
{
    // The initialisers are matched to the fields by position, so a new symbol must go in the same
    // place in both lists. Symbols are unique per name, which lets the builders compare entry
    // texts by pointer.
    static const MenuSyms s{gensym("modifymenu"),
                            gensym("boxinletmenu"),
                            gensym("menu"),
                            gensym("getname"),
                            gensym("getmenuclassname"),
                            gensym("enummsg"),
                            gensym("name"),
                            gensym("label"),
                            gensym("target"),
                            gensym("flags"),
                            gensym("kiv"),
                            gensym("list"),
                            gensym(""),
                            gensym("enumitemtrack"),
                            gensym("##pushsubmenu##"),
                            gensym("##popsubmenu##"),
                            gensym("-"),
                            gensym("objectspecific_enumerate"),
                            gensym("objectspecific_itemchosen"),
                            gensym("selectedboxes"),
                            gensym("patcher_circle_fill"),
                            gensym("patcher_circle_outline")};
    return s;
}

// A command's fields as the menus read them.
struct Command {
    kiv_jcommand *command = nullptr;
    kiv_symbol *name = nullptr, *label = nullptr, *message = nullptr, *target = nullptr;
    kiv_uint32 flags = 0;
};

bool is_empty_symbol(kiv_symbol *s)
{
    return !s || !s->name || !s->name[0];
}

kiv_symbol *or_empty(kiv_symbol *s)
{
    // Lets callers read ->name from any field of a Command without a null check.
    return s ? s : msy().empty;
}

Command read_command(kiv_jcommand *c)
{
    const MenuSyms &s = msy();
    Command r;
    r.command = c;
    r.name = or_empty(object_attr_getsym(c, s.name));
    r.label = or_empty(object_attr_getsym(c, s.label));
    r.message = or_empty(object_attr_getsym(c, s.enummsg));
    r.target = or_empty(object_attr_getsym(c, s.target));
    r.flags = kiv_uint32(object_attr_getlong(c, s.flags));
    return r;
}

// The modify menu's numbers stay with their commands for the run.
std::map<kiv_symbol *, kiv_atom_long> &modify_numbers()
{
    static std::map<kiv_symbol *, kiv_atom_long> numbers;
    return numbers;
}

kiv_atom_long modify_number(kiv_symbol *name)
{
    auto &numbers = modify_numbers();
    auto it = numbers.find(name);
    if (it != numbers.end())
        return it->second;
    // Numbers start at 100 and nothing is removed from the map, so its size always gives an unused
    // one: the first name gets 100, the second 101, and a name seen before keeps its number.
    const kiv_atom_long n = 100 + kiv_atom_long(numbers.size());
    numbers[name] = n;
    return n;
}

bool is_false_method(kiv_method m)
{
    // A class can answer a lookup with method_false, which counts as having no method.
    return !m || m == reinterpret_cast<kiv_method>(method_false);
}

// The object the menus name: the inner object of an object box, else the box.
void *menu_object(kiv_jbox *box)
{
    void *o = jbox_get_object(box);
    return o ? o : box;
}

void set_header_colour(kiv_jpopupmenu *popup, kiv_symbol *colour)
{
    kiv_jrgba c{0, 0, 0, 0};
    // A colour that cannot be found leaves the popup's header as it was.
    if (jcolor_getcolor(colour, &c, nullptr) == 0)
        jpopupmenu_setheadercolor(popup, &c);
}

void set_command_header_colour(kiv_jpopupmenu *popup, kiv_symbol *command)
{
    // A command named "foo" takes its header colour from "foo_header".
    const std::string name = std::string(command->name) + "_header";
    set_header_colour(popup, gensym(name.c_str()));
}

kiv_jpopupmenu *new_popup()
{
    kiv_jpopupmenu *p = jpopupmenu_create();
    if (p)
        jpopupmenu_setstandardstyle(p, 1, 0.0, 0);
    return p;
}

// A popup with a count of what was added to it.
struct Popup {
    kiv_jpopupmenu *menu = nullptr;
    // Separators are not counted, nor are title headers, so zero means the popup has nothing worth
    // showing and is dropped.
    int entries = 0;
    kiv_symbol *title = nullptr; // of a pushed submenu
};

void add_entry(Popup &p, kiv_atom_long id, const char *text, bool ticked, bool disabled,
               kiv_jsurface *icon, void *iconobject)
{
    jpopupmenu_additemwithshortcut(p.menu, id, text, nullptr, ticked ? 1 : 0, disabled ? 1 : 0, icon,
                                   static_cast<kiv_jsvg *>(iconobject), nullptr);
    p.entries++;
}

// The answer of a query: the receiver's arrays, freed here unless it keeps them.
struct Answer {
    kiv_atom_long count = 0;
    kiv_symbol **texts = nullptr;
    kiv_jsurface **surfaces = nullptr;
    void **icons = nullptr;
    kiv_symbol **values = nullptr;
    // Set by the receiver when the arrays stay its own; the destructor then frees none of them.
    char keep = 0;

    Answer() = default;
    // A copy would free the same arrays a second time.
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;
    ~Answer()
    {
        if (keep)
            return;
        sysmem_freeptr(texts);
        if (surfaces) {
            // The surfaces are destroyed one by one before the array that holds them.
            for (kiv_atom_long i = 0; i < count; i++)
                if (surfaces[i])
                    jgraphics_surface_destroy(surfaces[i]);
            sysmem_freeptr(surfaces);
        }
        sysmem_freeptr(icons);
        sysmem_freeptr(values);
    }
};

// Asks the view to describe a command's entries; false when it cannot.
bool query(BoxMenu &m, const Command &c, Answer &a)
{
    // Commands without a message, or with one the view does not implement, simply have no entries.
    if (is_empty_symbol(c.message) || !zgetfn(m.view, c.message))
        return false;
    object_method(m.view, c.message, c.message, m.box, &a.count, &a.texts, &a.surfaces, &a.icons, &a.values,
                  &a.keep);
    // After this the count can be trusted as the length of texts; the other arrays may still be
    // null, so callers test them before indexing.
    if (a.count < 0 || !a.texts)
        a.count = 0;
    return a.count > 0;
}

// The values of a query kept under the command's name until the choice.
void store_values(BoxMenu &m, const Command &c, const Answer &a)
{
    // Also reached after a failed query, where there is nothing to keep.
    if (!a.values || a.count <= 0)
        return;
    std::vector<kiv_atom> atoms(size_t(a.count));
    // A null value becomes the empty symbol instead of being skipped, so that an entry's position
    // still finds its value in the list.
    for (kiv_atom_long i = 0; i < a.count; i++)
        atom_setsym(&atoms[size_t(i)], or_empty(a.values[i]));
    if (!m.values)
        m.values = hashtab_new(0);
    if (kiv_atomarray *list = atomarray_new(a.count, atoms.data()))
        hashtab_store(m.values, c.name, list);
}

const char *entry_text(kiv_symbol *s, bool *ticked)
{
    // A leading "!" marks a ticked entry and is not shown: "!Grid" gives "Grid" with the tick set,
    // while a null symbol gives an empty text.
    const char *t = s && s->name ? s->name : "";
    *ticked = t[0] == '!';
    return *ticked ? t + 1 : t;
}

// The entries of a queried command of the modify menu, submenus included.
void add_query_entries(Popup &top, const Command &c, kiv_atom_long number, const Answer &a)
{
    const MenuSyms &s = msy();
    // A command with the submenu flag collects its entries in a popup of its own, which hangs
    // under the command's label at the end; otherwise they go straight into the top menu.
    const bool own = (c.flags & KIV_COMMAND_SUBMENU) != 0;
    Popup collected;
    if (own)
        collected.menu = new_popup();
    // A working copy: the menu is the same, but the count is separate and has to be written back
    // to top at the end.
    Popup current = own ? collected : top;
    if (!current.menu)
        return;
    std::vector<Popup> stack;
    auto pop = [&] {
        // Closes the current submenu and goes back to the one around it. An empty submenu is
        // destroyed without being added, so the parent's count rises only when there is something
        // to open.
        Popup parent = stack.back();
        stack.pop_back();
        if (current.entries > 0) {
            jpopupmenu_addsubmenu(parent.menu, current.title ? current.title->name : "", current.menu, 0);
            parent.entries++;
        }
        jpopupmenu_destroy(current.menu);
        current = parent;
    };
    // The position p also counts separators and submenu marks, so it indexes the answer's arrays
    // directly. For the texts "A", "-", "!B", the entry A gets position 0 and B gets position 2.
    for (kiv_atom_long p = 0; p < a.count; p++) {
        kiv_symbol *t = a.texts[p];
        if (t == s.dash) {
            jpopupmenu_addseparator(current.menu);
        } else if (t == s.pushsubmenu) {
            kiv_jpopupmenu *sub = new_popup();
            if (!sub)
                continue;
            // The enclosing popup is saved with its count so far; pop() brings it back and adds to
            // that count.
            stack.push_back(current);
            current = Popup{sub, 0, a.values ? or_empty(a.values[p]) : s.empty};
            jpopupmenu_addheader(sub, current.title->name);
            set_command_header_colour(sub, c.name);
        } else if (t == s.popsubmenu) {
            // A closing mark without an open submenu is ignored.
            if (!stack.empty())
                pop();
        } else {
            bool ticked = false;
            const char *text = entry_text(t, &ticked);
            add_entry(current, box_menu_id(number, p), text, ticked, false, a.surfaces ? a.surfaces[p] : nullptr,
                      a.icons ? a.icons[p] : nullptr);
        }
    }
    while (!stack.empty()) // a submenu the answer left open ends with it
        pop();
    if (own) {
        if (current.entries > 0) {
            jpopupmenu_addsubmenu(top.menu, c.label->name, current.menu, 0);
            top.entries++;
        }
        jpopupmenu_destroy(current.menu);
    } else {
        // Hands the raised count back, or the caller would take the menu for empty.
        top = current;
    }
}

// The box object's own items ("objectspecific_enumerate") after the rest.
void add_object_items(BoxMenu &m, Popup &top)
{
    const MenuSyms &s = msy();
    void *o = menu_object(m.box);
    // The method is looked up on the inner object, but the message itself goes to the box, as it
    // does when one of these items is chosen.
    if (is_false_method(zgetfn(o, s.enumerate)))
        return;
    kiv_atom_long count = 0;
    kiv_symbol **items = nullptr;
    object_method(m.box, s.enumerate, &count, &items);
    if (items && count > 0) {
        if (top.entries > 0)
            jpopupmenu_addseparator(top.menu);
        // The limit keeps positions within the id's low 16 bits. A null item is skipped but still
        // uses up its index, so the object gets back the index from its own list.
        for (kiv_atom_long i = 0; i < count && i < 0x4000; i++)
            if (items[i])
                add_entry(top, box_menu_id(kObjectItemsNumber, i), items[i]->name, false, false, nullptr,
                          nullptr);
    }
    sysmem_freeptr(items);
}

// The title: the object's "getmenuclassname", else its class name.
void add_title(BoxMenu &m, Popup &top)
{
    const MenuSyms &s = msy();
    void *o = menu_object(m.box);
    kiv_symbol *title = nullptr;
    if (!is_false_method(zgetfn(o, s.getmenuclassname)))
        title = static_cast<kiv_symbol *>(object_method(o, s.getmenuclassname));
    // An answer that is null or has no name falls back to the class name too.
    if (!title || !title->name)
        title = object_classname(o);
    if (title && title->name)
        jpopupmenu_addheader(top.menu, title->name);
}

void send_track(BoxMenu &m, kiv_symbol *name, kiv_symbol *text, kiv_atom_long position)
{
    if (!m.view || !zgetfn(m.view, msy().enumitemtrack))
        return;
    kiv_atom av[7];
    atom_setsym(av, name);
    atom_setobj(av + 1, m.box);
    // A null text sends the number 0 in its place, which is how the end of a highlight is
    // reported.
    if (text)
        atom_setsym(av + 2, text);
    else
        atom_setlong(av + 2, 0);
    atom_setlong(av + 3, position);
    for (int i = 4; i < 7; i++)
        atom_setlong(av + i, 0);
    object_method_typed(m.view, msy().enumitemtrack, 7, av, nullptr);
}

// The modify menu now on screen, or null; set and cleared by OpenMenu, and checked by the tracking
// callback before it uses its pointer.
BoxMenu *g_open = nullptr;

} // namespace

BoxMenu::~BoxMenu()
{
    if (values)
        object_free(values);
    if (popup)
        jpopupmenu_destroy(popup);
}

// The description named `name` and a new popup headed by the box's title,
// the view noting the box the menu is for; null without a description, a
// view or a popup.
kiv_jmenu *begin_box_menu(BoxMenu &m, kiv_symbol *name, Popup &top)
{
    const MenuSyms &s = msy();
    kiv_jmenu *description = jmenu_lookup(name);
    if (!description || !m.view)
        return nullptr;
    top = Popup{new_popup(), 0, nullptr};
    if (!top.menu)
        return nullptr;
    set_header_colour(top.menu, s.circle_fill);
    add_title(m, top);
    // Stored before any command is asked for its entries, so the view can look up the box while
    // the menu is built and shown; the show methods remove it after the choice.
    object_obex_storeflags(m.view, s.menu, m.box, 2);
    return description;
}

void build_modify_menu(BoxMenu &m)
{
    // Handles three sorts of command: one without a message becomes a single entry, an enumerated
    // one lets the view fill the popup itself, and any other is queried. m.popup is set only when
    // something was added, so a null popup tells the caller to show nothing.
    const MenuSyms &s = msy();
    Popup top;
    kiv_jmenu *description = begin_box_menu(m, s.modifymenu, top);
    if (!description)
        return;
    kiv_jcommand *previous = nullptr;
    const kiv_atom_long n = jmenu_getitemcount(description);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_jmenuitem *item = jmenu_getitem(description, i);
        if (jmenu_item_getkind(item) == 3) {
            jpopupmenu_addseparator(top.menu);
            // Forgetting the previous command lets the same one appear again after a separator.
            previous = nullptr;
            continue;
        }
        kiv_jcommand *command = jmenu_item_getcommand(item);
        if (!command) {
            post("item without a command index %d\n", int(i));
            continue;
        }
        if (command == previous) // the items an enumeration made in the description
            continue;
        previous = command;
        const Command c = read_command(command);
        if (is_empty_symbol(c.message)) {
            // Cleared first so that a label found after the update comes from this command and not
            // from an earlier one; without such a label the command's own is used.
            object_obex_chuck(m.view, s.getname);
            const kiv_atom_long enabled = jcommand_askupdate(command, m.view);
            kiv_symbol *label = nullptr;
            if (object_obex_lookupsym(m.view, s.getname, &label) != 0 || !label || !label->name)
                label = c.label;
            object_obex_chuck(m.view, s.getname);
            kiv_atom_long state = 0;
            jmenu_command_getstate(c.name, &state);
            // A header cannot be chosen, so it gets no number.
            if (c.flags & kBoxMenuHeader) {
                jpopupmenu_addheader(top.menu, label->name);
                top.entries++;
                continue;
            }
            const kiv_atom_long number = modify_number(c.name);
            m.numbered[number] = c.name;
            // A plain entry has position 0 and leaves bit 30 clear, so it is not tracked: number
            // 100 gives the id 100 << 16, or 6553600.
            add_entry(top, number << 16, label->name, state > 0, enabled == 0, nullptr, nullptr);
            continue;
        }
        const kiv_atom_long number = modify_number(c.name);
        m.numbered[number] = c.name;
        if (c.flags & kBoxMenuEnumerated) {
            if (!zgetfn(m.view, c.message))
                continue;
            // The view adds its entries to the popup itself, starting from the id for position 0.
            object_method(m.view, c.message, m.box, reinterpret_cast<void *>(box_menu_id(number, 0)), top.menu);
            top.entries++; // what the view added is not counted here
            continue;
        }
        Answer a;
        if (query(m, c, a))
            add_query_entries(top, c, number, a);
        // Copies the values out before the answer is destroyed at the end of this pass.
        store_values(m, c, a);
    }
    add_object_items(m, top);
    if (top.entries == 0) {
        jpopupmenu_destroy(top.menu);
        return;
    }
    m.popup = top.menu;
}

void build_inlet_menu(BoxMenu &m)
{
    const MenuSyms &s = msy();
    Popup top;
    kiv_jmenu *description = begin_box_menu(m, s.boxinletmenu, top);
    if (!description)
        return;
    // Numbers need to be unique only within this BoxMenu, whose map is used to read them back, so
    // unlike the modify menu's they are not kept between builds.
    kiv_atom_long number = 500; // afresh at every build
    kiv_jcommand *previous = nullptr;
    const kiv_atom_long n = jmenu_getitemcount(description);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_jmenuitem *item = jmenu_getitem(description, i);
        kiv_jcommand *command = jmenu_item_getkind(item) == 3 ? nullptr : jmenu_item_getcommand(item);
        // Separators of the description are dropped here; the header above each command's entries
        // divides the menu instead.
        if (!command || command == previous)
            continue;
        previous = command;
        const Command c = read_command(command);
        // Taken even when the query brings nothing, so numbers follow the commands: the third text
        // of the second command gets number 501 and position 2.
        const kiv_atom_long own = number++;
        m.numbered[own] = c.name;
        Answer a;
        if (query(m, c, a)) {
            jpopupmenu_addheader(top.menu, c.label->name);
            set_command_header_colour(top.menu, c.name);
            for (kiv_atom_long p = 0; p < a.count; p++) {
                if (a.texts[p] == s.dash) {
                    jpopupmenu_addseparator(top.menu);
                    continue;
                }
                bool ticked = false;
                const char *text = entry_text(a.texts[p], &ticked);
                add_entry(top, box_menu_id(own, p), text, ticked, false, a.surfaces ? a.surfaces[p] : nullptr,
                          a.icons ? a.icons[p] : nullptr);
            }
        }
        store_values(m, c, a);
    }
    if (top.entries == 0) {
        jpopupmenu_destroy(top.menu);
        return;
    }
    m.popup = top.menu;
}

void carry_out_choice(BoxMenu &m, kiv_atom_long id)
{
    const MenuSyms &s = msy();
    // Clears the mark that bit 30 of the id leaves in the number. For the id 0x40650003 the upper
    // part is 0x4065, which gives number 101 and position 3.
    const kiv_atom_long number = (id >> 16) & ~kiv_atom_long(0x4000), position = id & 0xFFFF;
    if (number == kObjectItemsNumber) {
        if (!is_false_method(zgetfn(menu_object(m.box), s.itemchosen)))
            object_method(m.box, s.itemchosen, reinterpret_cast<void *>(position));
        return;
    }
    auto found = m.numbered.find(number);
    // The map holds names rather than pointers, so a command that no longer exists is found
    // missing here and reported.
    kiv_jcommand *command = found != m.numbered.end() ? jcommand_lookup(found->second) : nullptr;
    if (!command) {
        post("no menu item found %d %d\n", int(number), int(position));
        return;
    }
    const Command c = read_command(command);
    std::string text;
    // Read from the popup itself, which must therefore not be destroyed yet.
    kiv::graphics::popup_entry_text(m.popup, id, text);
    void *values = nullptr;
    if (m.values)
        hashtab_lookup(m.values, c.name, &values);
    // The command's name is also the message sent; its arguments are the position, the text, the
    // box and the stored values, the last being null when none were kept.
    kiv_symbol *selector = is_empty_symbol(c.name) ? s.list : c.name;
    kiv_atom av[4];
    atom_setlong(av, position);
    atom_setsym(av + 1, gensym(text.c_str()));
    atom_setobj(av + 2, m.box);
    atom_setobj(av + 3, values);
    // The receiver may have gone while the menu was open, hence the check before sending.
    void *receiver = c.target == s.kiv ? s.kiv->thing : m.view;
    if (!receiver || object_isnogood(receiver)) {
        post_warning("method %s called on invalid object", selector->name);
        return;
    }
    object_method_typed(receiver, selector, 4, av, nullptr);
}

void track_modify_entry(void *menu, kiv_atom_long id)
{
    auto *m = static_cast<BoxMenu *>(menu);
    if (!m || m != g_open)
        return;
    std::string text;
    if (id != 0 && kiv::graphics::popup_entry_text(m->popup, id, text)) {
        // Entries without bit 30 are not reported, and neither is the same entry twice in a row.
        if (!(id & (kiv_atom_long(1) << 30)) || id == m->trackedId)
            return;
        auto found = m->numbered.find((id >> 16) & ~kiv_atom_long(0x4000));
        if (found == m->numbered.end())
            return;
        m->tracked = found->second;
        m->trackedId = id;
        send_track(*m, found->second, gensym(text.c_str()), id & 0xFFFF);
        return;
    }
    // Reached when the id is 0 or has no entry in this popup. The highlight's end is reported
    // once, because the state is cleared before sending.
    if (m->tracked) {
        kiv_symbol *name = m->tracked;
        m->tracked = nullptr;
        m->trackedId = 0;
        send_track(*m, name, nullptr, 0);
    }
}

BoxMenu *open_modify_menu()
{
    return g_open;
}

// Opens and closes the modify menu's tracking around its show.
struct OpenMenu {
    explicit OpenMenu(BoxMenu &m)
    {
        // Set before the callback is installed and cleared after it is removed, so the callback
        // never runs for this menu without g_open pointing to it.
        g_open = &m;
        jpopupmenu_setcallback(track_modify_entry, &m);
    }
    ~OpenMenu()
    {
        jpopupmenu_setcallback(nullptr, nullptr);
        g_open = nullptr;
    }
};

} // namespace kiv::patcherview

using namespace kiv::patcherview;

namespace {

// The view's selection: the box alone.
void select_only(PatcherComponent *pc, kiv_jbox *box)
{
    kiv_atom a;
    atom_setobj(&a, box);
    // Goes through the view's attribute where there is one, and selects on the component directly
    // otherwise.
    if (object_attr_get(pc->view, msy().selectedboxes))
        object_attr_setvalueof(pc->view, msy().selectedboxes, 1, &a);
    else
        pc->selectBoxes(1, &a);
}

// The box lives on after a modal menu while its serial still answers.
bool still_live(kiv_jbox *box, uint64_t serial)
{
    return box && object_islive(box, serial);
}

} // namespace

void BoxComponent::showModifyMenu(PatcherComponent *pc)
{
    if (!pc || !pc->view)
        return;
    // Ending the edit, changing the selection and building the menu can each run code that deletes
    // this component, so it is checked after each of them.
    juce::Component::SafePointer<BoxComponent> self(this);
    // The box and its serial are copied to locals, which stay readable after the popup even if
    // this component is gone.
    kiv_jbox *b = box_;
    const uint64_t serial = object_serial(b);
    if (pc->editBox == this && !ignoresTextField())
        endEditing();
    if (!self)
        return;
    select_only(pc, b);
    if (!self)
        return;
    BoxMenu m;
    m.box = b;
    m.view = pc->view;
    build_modify_menu(m);
    if (!m.popup || !self)
        return;
    double x = 0, y = 0, w = 0, h = 0;
    getRectInView(&x, &y, &w, &h);
    // The menu opens at the middle of the box's left edge: a box at (10, 20) with height 20 gives
    // (10, 30), which is then converted to canvas and screen coordinates.
    const juce::Point<int> at = pc->canvas()->localPointToGlobal(pc->patcherToCanvas(x, y + h / 2));
    kiv_atom_long chosen = 0;
    {
        OpenMenu open(m);
        chosen = jpopupmenu_popup(m.popup, kiv_pt{double(at.x), double(at.y)}, 0);
        // A highlight still reported when the menu closes is ended here, before the choice is
        // carried out.
        if (m.tracked) {
            kiv_symbol *name = m.tracked;
            m.tracked = nullptr;
            m.trackedId = 0;
            if (still_live(b, serial))
                send_track(m, name, nullptr, 0);
        }
    }
    if (chosen != 0 && still_live(b, serial))
        carry_out_choice(m, chosen);
    // Removed only after the choice, so the receiver can still look up the box while handling it.
    if (m.view && !object_isnogood(m.view))
        object_obex_chuck(m.view, msy().menu);
}

void BoxComponent::showInletMenu(void *v)
{
    if (!v)
        return;
    kiv_jbox *b = box_;
    // Taken before the popup runs, so that a box freed meanwhile is recognised and the choice
    // dropped.
    const uint64_t serial = object_serial(b);
    BoxMenu m;
    m.box = b;
    m.view = v;
    build_inlet_menu(m);
    if (!m.popup)
        return;
    const kiv_atom_long chosen = jpopupmenu_popup_abovebox(m.popup, b, v, 0, 0);
    if (chosen != 0 && still_live(b, serial))
        carry_out_choice(m, chosen);
    if (!object_isnogood(v))
        object_obex_chuck(v, msy().menu);
}

void BoxComponent::paintInspectorButtonIcon(juce::Graphics &g, bool over, bool pressed)
{
    // Starts fully transparent, so a colour that cannot be found draws nothing.
    kiv_jrgba fill{0, 0, 0, 0}, outline{0, 0, 0, 0};
    jcolor_getcolor(msy().circle_fill, &fill, nullptr);
    jcolor_getcolor(msy().circle_outline, &outline, nullptr);
    if (over || pressed) {
        // Darkens the outline colour while leaving its alpha alone: a component of 0.85 becomes
        // 0.5. Hovering and pressing look the same.
        outline.red /= 1.7;
        outline.green /= 1.7;
        outline.blue /= 1.7;
    }
    auto colour = [](const kiv_jrgba &c) {
        return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
    };
    g.setColour(colour(fill));
    g.fillEllipse(2.0f, 2.0f, 14.0f, 14.0f);
    juce::Path triangle;
    // Points right inside the circle, whose centre is (9, 9), with its tip at (12.5, 9).
    triangle.addTriangle(6.9f, 5.5f, 12.5f, 9.0f, 6.9f, 12.5f);
    g.setColour(colour(outline));
    g.fillPath(triangle);
}

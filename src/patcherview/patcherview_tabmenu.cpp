// The tab action menu of a view's tab: the popup filled from the menu
// "tab_actionmenu" (separators, commands, and the entries a command's
// supplier answers: a title and object records with their icons), the one
// entry table the chosen identifier is read from, and the view's two methods.
#include "patcherview/patcherview.h"
#include "patcherview/patcherview_tabmenu.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "ui/menus/interface.h"
#include "ui/menus/menu_items.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::patcherview {

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

constexpr size_t kEntries = 200;
constexpr kiv_uint32 kTitleFlag = 0x200;

// One entry: a separator ("-"), a command, a section title, or an element a
// command's supplier gave (kept with its serial).
struct Entry {
    kiv_symbol *label = nullptr;
    void *element = nullptr;
    uint64_t serial = 0;
    kiv_uint32 flags = 0;
    kiv_jcommand *command = nullptr;
};

// The program's one table, and the lists the suppliers handed over (freed
// when the table is written again, after its entry is carried out, and at
// the views' shutdown).
struct Table {
    std::array<Entry, kEntries> entries;
    size_t count = 0;
    std::vector<std::pair<kiv_linklist *, uint64_t>> lists;
};

Table &table()
{
    static Table t;
    return t;
}

TabMenuIconFn g_icon = nullptr;

void *icon_of(kiv_symbol *role)
{
    return g_icon ? g_icon(role) : filekind_nametoicon(role);
}

void release_lists()
{
    Table &t = table();
    const auto lists = std::move(t.lists);
    t.lists.clear();
    for (const auto &[list, serial] : lists)
        if (object_islive(list, serial))
            freeobject(list);
}

void clear_table()
{
    Table &t = table();
    t.entries.fill(Entry{});
    t.count = 0;
    release_lists();
}

bool has_text(const kiv_symbol *s)
{
    return s && s->name && s->name[0];
}

kiv_symbol *record_name(void *e)
{
    kiv_symbol *name = nullptr;
    if (zgetfn(e, S("getname")))
        object_method(e, S("getname"), &name);
    return name;
}

// An element's item text: its display name (or name) without a description;
// " name - description" for an object; else the description.
std::string element_text(void *e)
{
    kiv_symbol *description = object_attr_getsym(e, S("description"));
    kiv_symbol *shown = object_attr_getsym(e, S("displayname"));
    if (!has_text(shown))
        shown = record_name(e);
    const std::string name = shown && shown->name ? shown->name : "";
    if (!has_text(description))
        return name;
    kiv_symbol *role = object_attr_getsym(e, S("dragrole"));
    if (role == S("object"))
        return " " + name + " - " + description->name;
    return description->name;
}

// The records of a supplier's list: live object records only.
std::vector<void *> list_records(kiv_linklist *list)
{
    std::vector<void *> out;
    const kiv_int32 n = linklist_getsize(list);
    for (kiv_int32 i = 0; i < n; i++) {
        void *e = linklist_getindex(list, i);
        if (e && !object_isnogood(e) && object_classname_compare(e, S("obc_objectinfo")))
            out.push_back(e);
    }
    return out;
}

// A supplier's entries for command c: its title, then its records.
void add_supplied(void *view, kiv_jcommand *c, kiv_symbol *supplier, kiv_jpopupmenu *popup)
{
    Table &t = table();
    if (!zgetfn(view, supplier))
        return;
    kiv_linklist *list = nullptr;
    kiv_symbol *title = nullptr;
    object_method(view, supplier, &list, &title);
    if (list && (object_isnogood(list) || !object_classname_compare(list, S("linklist"))))
        list = nullptr; // not a list: not ours to free either
    if (list && std::find_if(t.lists.begin(), t.lists.end(), [&](const auto &l) { return l.first == list; }) ==
                    t.lists.end())
        t.lists.emplace_back(list, object_serial(list));
    if (has_text(title) && t.count < kEntries) {
        t.entries[t.count++] = Entry{title, nullptr, 0, kTitleFlag, nullptr};
        jpopupmenu_addheader(popup, title->name);
    }
    if (!list)
        return;
    for (void *e : list_records(list)) {
        if (t.count >= kEntries)
            return;
        t.entries[t.count] = Entry{nullptr, e, object_serial(e), 0, c};
        const kiv_atom_long id = kiv_atom_long(++t.count);
        kiv_symbol *role = object_attr_getsym(e, S("dragrole"));
        auto *icon = has_text(role) ? static_cast<kiv_jsurface *>(icon_of(role)) : nullptr;
        jpopupmenu_additem(popup, id, element_text(e).c_str(), nullptr, 0, 0, icon);
    }
}

void *m_tabmenu(t_patcherview *v, kiv_symbol *, kiv_jpopupmenu *popup)
{
    tabmenu_build(v, jmenu_lookup(S("tab_actionmenu")), popup);
    return nullptr;
}

void *m_tabmenu_result(t_patcherview *v, void *, void *, kiv_atom_long item)
{
    tabmenu_result(v, nullptr, item);
    return nullptr;
}

} // namespace

void add_tabmenu_methods(kiv_class *c)
{
    class_addmethod(c, kmeth(m_tabmenu), "tabmenu", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_tabmenu_result), "tabmenu_result", KIV_A_CANT, 0);
}

void free_tabmenu()
{
    clear_table();
}

} // namespace kiv::patcherview

using namespace kiv::patcherview;

extern "C" KIV_EXPORT void tabmenu_build(void *view, kiv_jmenu *menu, kiv_jpopupmenu *popup)
{
    clear_table();
    if (!popup || !view_cast(view))
        return;
    Table &t = table();
    for (const kiv::menus::MenuItemReading &r : kiv::menus::menu_read_items(menu)) {
        if (t.count >= kEntries)
            return;
        if (r.kind == 3) {
            t.entries[t.count++] = Entry{S("-"), nullptr, 0, 0, nullptr};
            jpopupmenu_addseparator(popup);
        } else if (r.kind == 1 && r.command && !has_text(r.supplier)) {
            t.entries[t.count] = Entry{r.label, nullptr, 0, r.flags & kTitleFlag, r.command};
            jpopupmenu_additem(popup, kiv_atom_long(++t.count), r.label->name, nullptr, 0, 0, nullptr);
        } else if (r.kind == 1 && r.command) {
            add_supplied(view, r.command, r.supplier, popup);
            if (!view_cast(view)) // a supplier that freed the view
                return;
        }
    }
}

extern "C" KIV_EXPORT void tabmenu_result(void *view, kiv_jmenu *, kiv_atom_long item)
{
    Table &t = table();
    if (item < 1 || size_t(item) > t.count) {
        release_lists();
        return;
    }
    const Entry e = t.entries[size_t(item - 1)];
    kiv_symbol *selector = e.command ? jcommand_getname(e.command) : nullptr;
    if (!has_text(selector))
        selector = e.element ? S("list") : nullptr;
    // an element freed since the menu was filled: nothing is sent for it
    if (!selector || (e.element && !object_islive(e.element, e.serial))) {
        release_lists();
        return;
    }
    if (!view_cast(view)) {
        post_warning("method %s called on invalid object", selector->name);
    } else {
        kiv_atom a;
        atom_setobj(&a, e.element);
        kiv_atom rv;
        object_method_typed(view, selector, e.element ? 1 : 0, e.element ? &a : nullptr, &rv);
    }
    release_lists();
}

KIV_EXPORT void tabmenu_set_icon_seam(TabMenuIconFn fn)
{
    g_icon = fn;
}

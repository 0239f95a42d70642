// The tab action menu: its popup filled from the menu's separators and
// commands and from what the view's suppliers answer (a title, object records
// with their texts and icons), identifiers that run on across separators and
// titles, the 200-entry table, and the chosen entry sent to the view.
#include "../patcher/document_test_util.h"
#include "kiv_test_console.h"
#include "new_view.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_linklist.h>

#include "graphics/graphics_testing.h"
#include "kernel/builtin.h"
#include "patcherview/patcherview_tabmenu.h"
#include "ui/menus/interface.h"
#include "ui/menus/menu_items.h"
#include "ui/palette/objdata.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

using vtest::new_view;

// Each menu isolates one path: "tab_actionmenu" puts a supplied run of records between two
// separators, "tm_runs" opens with a supplier that gives only a title, "tm_quiet" has suppliers
// that contribute nothing, and "tm_many" puts a command after a list long enough to fill the
// table. SetUp binds the suppliers by their "enummsg" names, so renaming one here means renaming
// it there too; "tm_no_such_supplier" is deliberately left unbound.
const char *kInterface = R"({"interface":{
  "commands":[{"message":"tm_open","label":"Open in Window"},
              {"message":"tm_flagged","label":"Flagged","flags":512},
              {"message":"tm_objects","label":"Objects","enummsg":"tm_supply"},
              {"message":"tm_titled","label":"Titled","enummsg":"tm_title_only"},
              {"message":"tm_silent","label":"Silent","enummsg":"tm_nothing"},
              {"message":"tm_unanswered","label":"Unanswered","enummsg":"tm_no_such_supplier"}],
  "menus":[{"id":"tab_actionmenu","commands":["tm_open","-","tm_objects","-","tm_flagged"]},
           {"id":"tm_runs","commands":["tm_titled","-","tm_open"]},
           {"id":"tm_quiet","commands":["tm_silent","tm_unanswered","tm_open"]},
           {"id":"tm_many","commands":["tm_objects","tm_open"]}]}})";

// One record a supplier answers: name, display name, description, role
// (null: left as made).
struct Record {
    // The name must not be null, since make_record passes it to gensym unchecked; the other three
    // may be.
    const char *name, *display, *description, *role;
};

// What the suppliers answer, and what the view received.
struct Supply {
    // With no records, supply hands out no list at all rather than an empty one.
    std::vector<Record> records;
    const char *title = nullptr;
    kiv_linklist *list = nullptr; // the last list handed out
    // Pointers kept for identity only: choose searches them to turn a received object back into
    // its index. Each supply call that hands out a list replaces them, so they match the latest
    // build.
    std::vector<void *> made;     // its records, in order
    // Grows in step with arguments: receive appends one entry to both, and choose reads them by
    // the same index.
    std::vector<std::string> received;
    std::vector<void *> arguments;
};
// Global because the suppliers and receive are plain functions bound as methods, with no other way
// to reach the fixture's data.
Supply g_supply;

void *make_record(const Record &r)
{
    void *e = object_new(gensym("nobox"), gensym("obc_objectinfo"));
    object_attr_setsym(e, gensym("name"), gensym(r.name));
    if (r.display)
        object_attr_setsym(e, gensym("displayname"), gensym(r.display));
    if (r.description)
        object_attr_setsym(e, gensym("description"), gensym(r.description));
    if (r.role)
        object_attr_setsym(e, gensym("dragrole"), gensym(r.role));
    return e;
}

// Answers through its two out parameters. The title is written before the check for records, so a
// title can be given without a list.
void *supply(void *, kiv_linklist **list, kiv_symbol **title)
{
    if (g_supply.title)
        *title = gensym(g_supply.title);
    if (g_supply.records.empty())
        return nullptr;
    *list = linklist_new();
    g_supply.list = *list;
    g_supply.made.clear();
    for (const Record &r : g_supply.records) {
        void *e = make_record(r);
        // The order here matches the list's order, which is what lets a test expect "tm_objects 1"
        // for the second record.
        g_supply.made.push_back(e);
        linklist_append(*list, e);
    }
    return nullptr;
}

void *title_only(void *, kiv_linklist **, kiv_symbol **title)
{
    *title = gensym("Section");
    return nullptr;
}

// Leaves both out parameters untouched, so the builder sees whatever it had put in them before the
// call.
void *nothing(void *, kiv_linklist **, kiv_symbol **)
{
    return nullptr;
}

// One function serves every bound selector, so the symbol tells which message arrived. An object
// is noted only when exactly one atom came; any other count is stored as null, and choose then
// prints the selector alone.
void *receive(void *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    g_supply.received.push_back(s->name);
    g_supply.arguments.push_back(ac == 1 ? atom_getobj(av) : nullptr);
    return nullptr;
}

kiv_jsurface *g_icon = nullptr;

// Only the role "object" yields a surface, so the icon field of an item shows whether the record's
// role reached this lookup.
void *icon_of(kiv_symbol *role)
{
    return role == gensym("object") ? g_icon : nullptr;
}

struct Item {
    int id;
    std::string text;
    int header, separator, icon;
};

std::vector<Item> items(kiv_jpopupmenu *m)
{
    // Twice the 200-entry table, so a popup that overran the limit would still show up in the
    // count. The loop also stops at the buffer's size in case the reported number is larger than
    // what fits.
    std::vector<kiv_graphics_test_popup_item> raw(400);
    const int n = kiv_graphics_test_popup_items(m, -1, raw.data(), int(raw.size()));
    std::vector<Item> out;
    for (int i = 0; i < n && i < int(raw.size()); i++)
        out.push_back({raw[i].id, raw[i].text, raw[i].header, raw[i].separator, raw[i].icon});
    return out;
}

// Owns a patcher, a view on it and one popup for the length of a test. Tests go through build,
// which fills the popup and returns its items, and then choose, which reports what the view was
// sent.
struct TabMenu : DocTest {
    void *p = nullptr, *v = nullptr;
    kiv_jpopupmenu *popup = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        jmenu_init();
        ASSERT_EQ(obc_objectinfo_classinit(), 0);
        folder.write("tabmenutest.json", kInterface);
        ASSERT_EQ(jmenu_interface_fromfile("tabmenutest.json", folder.id), 0);
        p = kivtest::new_patcher();
        v = new_view(p);
        ASSERT_NE(v, nullptr);
        object_addmethod(v, kmeth(supply), "tm_supply", KIV_A_CANT, 0);
        object_addmethod(v, kmeth(title_only), "tm_title_only", KIV_A_CANT, 0);
        object_addmethod(v, kmeth(nothing), "tm_nothing", KIV_A_CANT, 0);
        // "list" is bound along with the menu's own selectors because a command without a selector
        // sends its record under that name.
        for (const char *s : {"tm_open", "tm_objects", "tm_flagged", "list"})
            object_addmethod(v, kmeth(receive), s, KIV_A_GIMME, 0);
        g_icon = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 16, 16);
        tabmenu_set_icon_seam(icon_of);
        popup = jpopupmenu_create();
        // Clears what the previous test left in the global, so no title or records carry over.
        g_supply = Supply{};
    }
    void TearDown() override
    {
        // Must run while the view still exists, before it is freed below; identifier 0 selects no
        // entry.
        tabmenu_result(v, nullptr, 0); // lets the last lists go
        // The lookup is taken out before the surface it returns is destroyed.
        tabmenu_set_icon_seam(nullptr);
        jpopupmenu_destroy(popup);
        jgraphics_surface_destroy(g_icon);
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
    // Clears the popup first, since otherwise a second build in the same test would count the
    // items of the first.
    std::vector<Item> build(const char *menu)
    {
        jpopupmenu_clear(popup);
        tabmenu_build(v, jmenu_lookup(gensym(menu)), popup);
        return items(popup);
    }
    // What choosing the identifier sent to the view: "selector" or
    // "selector record-index" (-1: an object that is no record).
    std::string choose(kiv_atom_long id)
    {
        // Forgets earlier messages so the result describes this choice only. If one choice sent
        // two messages they would be joined with ";", and the comparison with a single expected
        // one would fail.
        g_supply.received.clear();
        g_supply.arguments.clear();
        tabmenu_result(v, nullptr, id);
        std::string out;
        for (size_t i = 0; i < g_supply.received.size(); i++) {
            out += (out.empty() ? "" : ";") + g_supply.received[i];
            if (void *a = g_supply.arguments[i]) {
                int index = -1;
                for (size_t k = 0; k < g_supply.made.size(); k++)
                    if (g_supply.made[k] == a)
                        index = int(k);
                out += " " + std::to_string(index);
            }
        }
        return out;
    }
};

} // namespace

TEST_F(TabMenu, TheReaderGivesSeparatorsCommandsAndEachEnumeratedCommandOnce)
{
    const std::vector<kiv::menus::MenuItemReading> r =
        kiv::menus::menu_read_items(jmenu_lookup(gensym("tab_actionmenu")));
    ASSERT_EQ(r.size(), 5u);
    const struct {
        // As the rows show, 1 goes with a command and 3 with a separator.
        int kind;
        const char *selector, *supplier, *label;
        unsigned flags;
    } rows[] = {{1, "tm_open", "", "Open in Window", 0},
                {3, nullptr, "", "", 0},
                {1, "tm_objects", "tm_supply", "Objects", 0},
                {3, nullptr, "", "", 0},
                {1, "tm_flagged", "", "Flagged", 512}};
    for (size_t i = 0; i < r.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].kind, rows[i].kind);
        // A separator has a null selector, so it is mapped to an empty string before comparing.
        // Supplier and label are read without such a check: every item must carry a symbol for
        // both.
        EXPECT_EQ(r[i].selector ? std::string(r[i].selector->name) : "", rows[i].selector ? rows[i].selector : "");
        EXPECT_STREQ(r[i].supplier->name, rows[i].supplier);
        EXPECT_STREQ(r[i].label->name, rows[i].label);
        EXPECT_EQ(r[i].flags, rows[i].flags);
    }
    EXPECT_TRUE(kiv::menus::menu_read_items(nullptr).empty());
}

TEST_F(TabMenu, SuppliedRecordsShowTheirTextsAndTheIconsOfTheirRoles)
{
    const struct {
        const char *what;
        Record record;
        const char *text;
        int icon;
    } rows[] = {
        {"an object with a description", {"pack", "Pack", "Combine into a list", "object"}, " Pack - Combine into a list", 1},
        {"an object's name without a display name", {"pack", nullptr, "Combine", "object"}, " pack - Combine", 1},
        {"no description: the display name", {"pack", "Pack", nullptr, "object"}, "Pack", 1},
        {"an empty description: the display name", {"pack", "Pack", "", "object"}, "Pack", 1},
        {"neither: the name", {"pack", nullptr, nullptr, "object"}, "pack", 1},
        {"another role: the description", {"drums", "Drums", "A drum kit", "patcher"}, "A drum kit", 0},
        {"no role: the description, no icon", {"drums", "Drums", "A drum kit", ""}, "A drum kit", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        g_supply.records = {row.record};
        const std::vector<Item> got = build("tab_actionmenu");
        ASSERT_EQ(got.size(), 5u); // the command, a separator, the record, a separator, the command
        EXPECT_EQ(got[2].text, row.text);
        EXPECT_EQ(got[2].icon, row.icon);
        // No title is set here, so the command takes 1, the separator 2 and the record 3.
        EXPECT_EQ(got[2].id, 3);
    }
}

// An identifier is the entry's position in the table plus one, and separators and titles use up
// positions although they cannot be chosen. With a title, the first record is entry 3 and gets
// identifier 4.
TEST_F(TabMenu, IdentifiersRunOnAcrossSeparatorsAndTitles)
{
    g_supply.title = "Objects Here";
    g_supply.records = {{"a", nullptr, nullptr, "object"}, {"b", nullptr, nullptr, "object"}};
    const struct {
        const char *menu;
        std::vector<std::string> shown; // "id text", "-" or "[title]"
    } rows[] = {
        // entries: 0 command, 1 separator, 2 title, 3 and 4 records, 5 separator, 6 command
        {"tab_actionmenu", {"1 Open in Window", "-", "[Objects Here]", "4 a", "5 b", "-", "7 Flagged"}},
        // entries: 0 the title alone, 1 separator, 2 the first command
        {"tm_runs", {"[Section]", "-", "3 Open in Window"}},
        // a supplier that answers nothing and one the view lacks add nothing
        {"tm_quiet", {"1 Open in Window"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.menu);
        std::vector<std::string> shown;
        for (const Item &it : build(row.menu))
            shown.push_back(it.separator ? "-" : it.header ? "[" + it.text + "]" : std::to_string(it.id) + " " + it.text);
        EXPECT_EQ(shown, row.shown);
    }
    // a missing menu and one without items give an empty popup
    EXPECT_TRUE(build("tm_no_such_menu").empty());
    jmenu_new(gensym("tm_empty"), gensym("Empty"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
              nullptr);
    EXPECT_TRUE(build("tm_empty").empty());
    // the view's own method fills the popup from "tab_actionmenu"
    jpopupmenu_clear(popup);
    object_method(v, gensym("tabmenu"), gensym("Main"), popup);
    EXPECT_EQ(items(popup).size(), 7u);
}

TEST_F(TabMenu, TheChosenEntrySendsItsCommandWithItsRecordToTheView)
{
    g_supply.title = "Objects Here";
    g_supply.records = {{"a", nullptr, nullptr, "object"}, {"b", nullptr, nullptr, "object"}};
    const struct {
        kiv_atom_long id;
        const char *sent;
    } rows[] = {
        {1, "tm_open"},      {2, ""},        {3, ""}, // a separator and a title send nothing
        {4, "tm_objects 0"}, {5, "tm_objects 1"},
        {7, "tm_flagged"},   {0, ""},        {8, ""}, {201, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        // Rebuilt for each row so that every choice starts from a full table and fresh records,
        // whatever the previous choice released.
        build("tab_actionmenu");
        EXPECT_EQ(choose(row.id), row.sent);
    }

    // the view's own method, with the words the frame sends
    build("tab_actionmenu");
    g_supply.received.clear();
    // The identifier travels as a pointer-sized word, as the other arguments of an untyped method
    // call do.
    object_method(v, gensym("tabmenu_result"), gensym("Main"), popup, reinterpret_cast<void *>(kiv_ptr_int(1)));
    EXPECT_EQ(g_supply.received, std::vector<std::string>{"tm_open"});
}

TEST_F(TabMenu, ACommandWithoutASelectorSendsItsRecordAsAList)
{
    kiv_jcommand *c = jcommand_new(gensym(""), gensym("Nameless"), nullptr, nullptr, gensym("tm_supply"), nullptr,
                                   nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                   nullptr);
    ASSERT_NE(c, nullptr);
    kiv_jmenu *m = jmenu_new(gensym("tm_nameless"), gensym("Nameless"), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0, 0, 0, nullptr);
    // The menu is found by name in build, so adding the command before that call is enough.
    jmenu_addcommand(m, c);
    g_supply.records = {{"a", nullptr, "Description", "patcher"}};
    const std::vector<Item> got = build("tm_nameless");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "Description");
    EXPECT_EQ(choose(got[0].id), "list 0");
}

TEST_F(TabMenu, TheTableHoldsTwoHundredEntries)
{
    g_supply.title = "Many";
    for (int i = 0; i < 250; i++)
        g_supply.records.push_back({"x", nullptr, nullptr, nullptr});
    const std::vector<Item> got = build("tm_many");
    ASSERT_EQ(got.size(), 200u); // the title and 199 records; the command after them is not added
    EXPECT_EQ(got.front().header, 1);
    EXPECT_EQ(got.back().id, 200);
    EXPECT_EQ(got.back().text, "x");
    // Identifier 200 is entry 199; the title holds entry 0, so this is record 198.
    EXPECT_EQ(choose(200), "tm_objects 198");
    build("tm_many");
    // Record 199 was supplied, but it has no entry in the table and so cannot be reached.
    EXPECT_EQ(choose(201), "");
}

TEST_F(TabMenu, ARecordFreedBeforeItIsChosenSendsNothingAndAnInvalidViewIsWarnedOf)
{
    g_supply.records = {{"a", nullptr, nullptr, "object"}, {"b", nullptr, nullptr, "object"}};
    build("tab_actionmenu");
    void *gone = g_supply.made[0];
    // Unlinked before it is freed, so the list is not left holding a dead pointer. The menu's
    // table still has its entry for the record, and choosing identifier 3 must notice that the
    // object is gone.
    linklist_chuckobject(g_supply.list, gone);
    freeobject(gone);
    EXPECT_EQ(choose(3), "");
    // Supplies two new records, so the freed one no longer matters and identifier 4 is the second
    // of them.
    build("tab_actionmenu");
    EXPECT_EQ(choose(4), "tm_objects 1");

    build("tab_actionmenu");
    g_supply.received.clear();
    // Placed after the build, so only console output from the choice itself counts.
    kivtest::ConsoleMark mark;
    tabmenu_result(p, nullptr, 1); // a patcher, not a view
    EXPECT_TRUE(mark.has("method tm_open called on invalid object"));
    EXPECT_TRUE(g_supply.received.empty());
}

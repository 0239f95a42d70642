// The patcher view's reference command and its label, and saving through
// the view as its window does: the label on every menu item of the command
// by what is selected, the reference of each selected box's object, and
// "saveto" writing the patcher's document.
#include <gtest/gtest.h>

#include "../menus/menus_test_util.h"
#include "../patcher/document_test_util.h"
#include "new_view.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_patcher.h>

#include "patcherview/patcherview_init.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

// An object that counts the "reference" messages it gets.
struct RefRec {
    kiv_object ob;
    kiv_atom_long references;
};

kiv_class *refrec_class();

void *refrec_new(kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Calls refrec_class for the class pointer while that function registers this one as the
    // constructor, hence the declaration ahead of both. The counter is set here, so each new box
    // starts at 0.
    auto *x = static_cast<RefRec *>(object_alloc(refrec_class()));
    x->references = 0;
    return x;
}

void *refrec_reference(RefRec *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    x->references++;
    return nullptr;
}

kiv_class *refrec_class()
{
    // Registered once per process, and in the "box" namespace, so that a box whose text is
    // "pvrefrec" creates a RefRec.
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvrefrec", kmeth(refrec_new), nullptr, sizeof(RefRec), nullptr, KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(refrec_reference), "reference", KIV_A_GIMME, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

using vtest::new_view;

// Replaces the whole selection and does not add to it. An empty list sends a count of 0, which
// clears the selection; the tests use that for their "nothing selected" cases.
void select(void *view, const std::vector<void *> &boxes)
{
    std::vector<kiv_atom> a(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&a[i], boxes[i]);
    object_attr_setvalueof(view, S("selectedboxes"), kiv_atom_long(a.size()), a.data());
}

// The text of a menu's first item, without its shortcut.
std::string first_item(kiv_jmenu *m)
{
    const std::vector<std::string> t = menutest::native_texts(m);
    // When there is no tab, find gives npos and substr keeps the whole text. A menu without items
    // gives an empty string instead of reading t[0].
    return t.empty() ? "" : t[0].substr(0, t[0].find('\t'));
}

struct Reference : DocTest {
    void *p = nullptr, *v = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        // The class has to exist before a test loads a document that names "pvrefrec"; without it
        // those boxes would become placeholders and have no counter to read.
        refrec_class();
        menutest::start();
    }
    void TearDown() override
    {
        // The view goes before the patcher it shows. Either can still be null when an assertion
        // ended the test early.
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
};

TEST_F(Reference, TheLabelOnTheCommandsMenuItemsFollowsWhatIsSelected)
{
    // The command may already be in the table from elsewhere in the process, so it is added only
    // when missing. For the same reason the plain label is read from the menu and not written out
    // in the rows.
    if (!jcommand_lookup(S("reference")))
        menutest::command({.name = "reference", .label = "Reference"});
    kiv_jmenu *help = menutest::menu("pvref_help", "Help", {"reference"});
    const std::string plain = first_item(help);
    ASSERT_FALSE(plain.empty());
    p = from_text(document_json({box_json("obj-1", "pvrefrec", 10, 10), box_json("obj-2", "pvrefrec", 10, 60),
                                 box_json("obj-3", "nosuchclassforpv 1 2", 10, 110)},
                                {}));
    ASSERT_NE(p, nullptr);
    v = new_view(p);
    ASSERT_NE(v, nullptr);
    // With a plain label of "Reference", selecting obj-1 gives "Open pvrefrec Reference". For
    // obj-3 only the first typed word is used and its arguments 1 and 2 are dropped. Two selected
    // boxes go back to the plain label, even though both are of the same class.
    struct Row {
        std::vector<const char *> selected;
        std::string label;
    } rows[] = {
        {{}, plain},
        {{"obj-1"}, "Open pvrefrec " + plain},
        {{"obj-3"}, "Open nosuchclassforpv " + plain}, // a placeholder: the typed name
        {{"obj-1", "obj-2"}, plain},
    };
    for (const Row &r : rows) {
        std::vector<void *> boxes;
        for (const char *id : r.selected)
            boxes.push_back(box(p, id));
        select(v, boxes);
        // This message does more than answer whether the command is enabled: it also puts the new
        // label on the menu items, so it has to be sent after each change of selection and before
        // the menu is read.
        EXPECT_EQ(object_method(v, S("reference_enable"), S("reference")), reinterpret_cast<void *>(1));
        EXPECT_EQ(first_item(help), r.label) << r.selected.size() << " selected";
    }
    EXPECT_STREQ(S("reference")->name, "reference") << "the command's symbol is left as it was";
    object_free(help);
}

TEST_F(Reference, TheCommandTellsEachSelectedBoxsObject)
{
    p = from_text(document_json({box_json("obj-1", "pvrefrec", 10, 10), box_json("obj-2", "pvrefrec", 10, 60),
                                 box_json("obj-3", "pvrefrec", 10, 110)},
                                {}));
    ASSERT_NE(p, nullptr);
    v = new_view(p);
    ASSERT_NE(v, nullptr);
    auto count = [&](const char *id) { return static_cast<RefRec *>(jbox_get_object(box(p, id)))->references; };
    // Leaves out the middle box, so a command sent to every box, or only to the first one
    // selected, would give the wrong counts.
    select(v, {box(p, "obj-1"), box(p, "obj-3")});
    object_method(v, S("reference"));
    EXPECT_EQ(count("obj-1"), 1);
    EXPECT_EQ(count("obj-2"), 0);
    EXPECT_EQ(count("obj-3"), 1);
    // nothing selected: no box is told (the object browser opens instead)
    select(v, {});
    object_method(v, S("reference"));
    // The counters are not reset, so the total must still be the 2 messages from the first
    // command.
    EXPECT_EQ(count("obj-1") + count("obj-2") + count("obj-3"), 2);
}

TEST_F(Reference, SavetoWritesThePatchersDocumentWhereTheWindowSays)
{
    p = from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {}));
    ASSERT_NE(p, nullptr);
    v = new_view(p);
    ASSERT_NE(v, nullptr);
    auto saveto = [&](const char *name) {
        // The message returns its error code in a pointer, and the folder id travels the same way
        // as an argument; both are converted through kiv_ptr_int.
        return reinterpret_cast<kiv_ptr_int>(object_method(v, S("saveto"), const_cast<char *>(name),
                                                           reinterpret_cast<void *>(kiv_ptr_int(folder.id)), nullptr));
    };
    EXPECT_EQ(saveto("pvsaved.kivpat"), 0);
    EXPECT_NE(folder.bytes("pvsaved.kivpat").find("\"+ 1\""), std::string::npos);
    EXPECT_NE(saveto(""), 0) << "no name, nothing written";
}

} // namespace

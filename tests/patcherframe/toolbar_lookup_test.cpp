// The frame's lookup of a toolbar item by its key: the first item with that
// key, searching the bottom, top, left and right toolbars in turn.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>

#include "patcherframe/frame_testing.h"
#include "patcherview/patcherview_init.h"
#include "ui/menus/interface.h"

using namespace dtest;

extern "C" void *kiv_patcherview_test_give_frame(void *view);

namespace {

struct ToolbarLookup : DocTest {
    void *p = nullptr, *v = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        jmenu_init();
        folder.write("tblookup.json", R"({"interface":{
            "commands":[{"message":"tl_a"},{"message":"tl_b"},{"message":"tl_c"},{"message":"tl_d"}],
            "menus":[{"id":"tl_menu","label":"Menu","commands":["tl_a"]}],
            "toolbars":[{"id":"tl_bottom","commands":["tl_a","-","tl_b"]},
                        {"id":"tl_top","commands":["tl_b","tl_c"]},
                        {"id":"tl_left","commands":["tl_c","tl_menu"]},
                        {"id":"tl_right","commands":["tl_d","tl_a"]}],
            "toolbargroups":[{"id":"tl_group","toolbar":"tl_bottom","toptoolbar":"tl_top",
                              "lefttoolbar":"tl_left","righttoolbar":"tl_right"}]}})");
        ASSERT_EQ(jmenu_interface_fromfile("tblookup.json", folder.id), 0);
        p = kivtest::new_patcher();
        kiv_atom a;
        atom_setobj(&a, p);
        v = object_new_typed(S("nobox"), S("patcherview"), 1, &a);
        ASSERT_NE(v, nullptr);
        object_attr_setsym(v, S("toolbarid"), S("tl_group"));
    }
    void TearDown() override
    {
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
};

} // namespace

TEST_F(ToolbarLookup, TheFirstItemWithTheKeyIsFoundBottomTopLeftRight)
{
    void *frame = kiv_patcherview_test_give_frame(v);
    ASSERT_NE(frame, nullptr);
    const struct {
        const char *key;
        int found, side, index; // vertical toolbars begin with a margin
    } rows[] = {
        {"tl_a", 1, 0, 0},    // bottom before right
        {"tl_b", 1, 0, 2},    // bottom before top
        {"tl_c", 1, 1, 1},    // top before left
        {"tl_menu", 1, 2, 2}, // a menu by its id
        {"tl_d", 1, 3, 1},
        {"-", 0, -1, -1}, // the toolkit's own items have no key
        {"tl_none", 0, -1, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        int side = -1, index = -1;
        EXPECT_EQ(kiv_frame_test_find_toolbar_item(frame, r.key, &side, &index), r.found);
        EXPECT_EQ(side, r.side);
        EXPECT_EQ(index, r.index);
    }
}

// A toolbar item dragged out on a real X server: a draggable command's item
// starts a toolkit drag whose description is the drag state's token, with
// the item's definition in the drag state; other items do not drag.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>

#include "boxes/jdrag.h"
#include "patcherframe/toolbar_testing.h"
#include "patcherview/patcherview_init.h"
#include "ui/menus/interface.h"
#include "x11_session.h"

#include <string>

using namespace dtest;

namespace {

// Loads an interface definition with two toolbar items, shows the resulting toolbar in a window
// and drags each item with the real pointer. Between pointer moves the test runs the toolkit for
// some milliseconds, since the drag is started by its event handling. The drag state is then read
// through jdrag_get and compared with the toolkit's own description.
struct OnScreenToolbarDrag : DocTest {};

} // namespace

TEST_F(OnScreenToolbarDrag, ADraggableItemDragsItsDefinitionUnderTheDragStatesToken)
{
    ASSERT_TRUE(xsession::open());
    patcherview_classinit();
    jmenu_init();
    // Only tbd_drag carries flags, and it is the item expected to drag. The view reaches this bar
    // through the group id tbd_set, set as its toolbarid below.
    folder.write("tbdrag.json", R"({"interface":{
        "commands":[{"message":"tbd_drag","label":"Drag","flags":1024},{"message":"tbd_plain","label":"Plain"}],
        "toolbars":[{"id":"tbd_bar","commands":["tbd_drag","tbd_plain"]}],
        "toolbargroups":[{"id":"tbd_set","toolbar":"tbd_bar"}]}})");
    ASSERT_EQ(jmenu_interface_fromfile("tbdrag.json", folder.id), 0);
    void *p = kivtest::new_patcher();
    kiv_atom a;
    atom_setobj(&a, p);
    void *v = object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    object_attr_setsym(v, S("toolbarid"), S("tbd_set"));
    kiv_ptoolbar_test *t = kiv_ptoolbar_test_new(v, 600, 400);
    ASSERT_EQ(kiv_ptoolbar_test_mode(t, 1), 1);
    kiv_ptoolbar_test_onscreen(t, 100, 100);
    // Index 0 is the first entry of the bar's commands, tbd_drag, the same item as case index 0.
    kiv_toolbaritem *definition = toolbar_getitem(toolbar_lookup(S("tbd_bar")), 0);
    ASSERT_NE(definition, nullptr);

    const struct Case {
        int index;
        bool drags;
    } cases[] = {{0, true}, {1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        int r[4] = {};
        ASSERT_EQ(kiv_ptoolbar_test_item_screen(t, 0, c.index, r), 0);
        // The item's centre from left, top, width and height: left 110 and width 30 give x 125.
        const int x = r[0] + r[2] / 2, y = r[1] + r[3] / 2;
        xsession::move_pointer(x, y);
        kiv_ptoolbar_test_run(100);
        xsession::press(1);
        kiv_ptoolbar_test_run(60);
        char description[256] = {};
        int dragging = 0;
        // Eight moves of 8 pixels end 64 above the centre. Each pass overwrites dragging, so the
        // drag must still be running after the last one.
        for (int step = 1; step <= 8; step++) {
            xsession::move_pointer(x, y - 8 * step); // up, out of the toolbar
            kiv_ptoolbar_test_run(40);
            dragging = kiv_ptoolbar_test_drag(t, 0, description, sizeof description);
        }
        EXPECT_EQ(dragging == 1, c.drags);
        if (c.drags) {
            kiv_jdrag *drag = jdrag_get();
            EXPECT_STREQ(description, jdrag_describe(drag));
            // The token has to lead back to the very same drag state, not just to an equal text.
            EXPECT_EQ(jdrag_fromstring(description), drag);
            EXPECT_EQ(std::string(description).find("0x"), std::string::npos) << "an address: " << description;
            ASSERT_EQ(jdrag_itemcount(drag), 1);
            EXPECT_EQ(jdrag_getobject(drag, 0), static_cast<void *>(definition));
        }
        xsession::release(1);
        // The next case presses again, so the drag must have ended first; this call only polls,
        // without a buffer.
        EXPECT_TRUE(xsession::run_until([&] { return kiv_ptoolbar_test_drag(t, 0, nullptr, 0) == 0; }, 3000));
    }
    // Released in reverse order of creation: the toolbar was built on the view, and the view on
    // the patcher.
    kiv_ptoolbar_test_free(t);
    freeobject(v);
    freeobject(p);
}

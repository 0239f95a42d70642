// Dragging the colour widgets on a real display: the colour well, the
// current-colour display and the SVG button each start a toolkit drag whose
// description is the drag state's token, never an address.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/jdrag.h"
#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "objects/graphics/graphics_boxes.h"
#include "ui/colour/colour_testing.h"
#include "x11_session.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// The object header comes first, so a pointer to the struct also serves as an object pointer. The
// draggable attribute reads and writes the field through its offset.
struct WellObject {
    kiv_object ob;
    kiv_atom_long draggable;
};

// Stands in for the caption and popup messages, so that the well can send them to this object
// without effect.
void *well_quiet(WellObject *)
{
    return nullptr;
}

// The static's initialiser runs once per process, so the class is registered a single time and
// later calls return the same one.
kiv_class *well_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_onscreen_colorwell", nullptr, nullptr, sizeof(WellObject), nullptr, 0);
        class_addattr(k, attr_offset_new("draggable", gensym("atom_long"), 0, nullptr, nullptr,
                                         offsetof(WellObject, draggable)));
        for (const char *m : {"showcaption", "hidecaption", "showpopup"})
            class_addmethod(k, kmeth(well_quiet), m, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Gives an empty string while no drag is running, which is what drag_from waits on at both ends.
std::string description(kiv_colour_test_drag_window *w)
{
    char text[128];
    kiv_colour_test_drag_window_description(w, text, sizeof text);
    return text;
}

// Presses inside the part at (20, 20) of the window at (100, 100), moves by
// 30 pixels and answers the drag's description (the button is released).
std::string drag_from(kiv_colour_test_drag_window *w)
{
    xsession::move_pointer(40, 40); // away from the window while it comes up
    EXPECT_TRUE(xsession::run_until([w] { return kiv_colour_test_drag_window_showing(w) == 1; }));
    xsession::run_until([] { return false; }, 300);
    // The point is 30, 28 inside the window, so 10, 8 inside the part.
    xsession::move_pointer(130, 128);
    xsession::run_until([] { return false; }, 100);
    xsession::press(1);
    xsession::run_until([] { return false; }, 100);
    // Eight small steps, from 2 to 30 pixels, with time between them for the toolkit to handle
    // each move, rather than one jump.
    for (int dx = 2; dx <= 30; dx += 4) {
        xsession::move_pointer(130 + dx, 130);
        xsession::run_until([] { return false; }, 20);
    }
    // The result is ignored on purpose: where no drag starts, the wait runs out after 2 seconds
    // and the description stays empty.
    xsession::run_until([w] { return !description(w).empty(); }, 2000);
    // Copied before the release, because the description empties once the drag ends.
    const std::string d = description(w);
    xsession::release(1);
    xsession::run_until([w] { return description(w).empty(); }, 2000);
    xsession::run_until([] { return false; }, 1000); // the drag image's way back ends
    return d;
}

struct ColourDrag : ::testing::Test {
    void SetUp() override
    {
        // A skip in SetUp also skips the test body, so a machine without a display reports these
        // tests as skipped, not failed.
        if (!xsession::open())
            GTEST_SKIP() << "no display";
        kivtest::ensure_kernel();
    }
};

// Call it after drag_from, while the drag state still holds that drag. The token must lead back to
// the same state through jdrag_fromstring, while the state's address printed as text must lead to
// nothing.
void expect_token(const std::string &d)
{
    kiv_jdrag *drag = jdrag_get();
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(d.empty());
    EXPECT_EQ(d, jdrag_describe(drag));
    EXPECT_EQ(jdrag_fromstring(d.c_str()), drag);
    char address[64];
    std::snprintf(address, sizeof address, "%p", static_cast<void *>(drag));
    EXPECT_NE(d, address);
    EXPECT_EQ(jdrag_fromstring(address), nullptr);
}

} // namespace

TEST_F(ColourDrag, TheWellDragsItsObject)
{
    // The class has no constructor, so the object is allocated directly and its field set by hand.
    auto *obj = static_cast<WellObject *>(object_alloc(well_class()));
    obj->draggable = 1;
    // The first argument picks the widget: 0 the well, 1 the current colour, 2 the SVG button. The
    // well and the button take an object, the current colour a colour value.
    kiv_colour_test_drag_window *w = kiv_colour_test_drag_window_new(0, obj, 0, 100, 100);
    ASSERT_NE(w, nullptr);
    const std::string d = drag_from(w);
    expect_token(d);
    ASSERT_EQ(jdrag_itemcount(jdrag_get()), 1);
    EXPECT_EQ(jdrag_getobject(jdrag_get(), 0), obj);
    kiv_colour_test_drag_window_free(w);

    obj->draggable = 0; // no drag at all
    // A fresh window over the same object, so nothing of the first drag remains in the widget.
    w = kiv_colour_test_drag_window_new(0, obj, 0, 100, 100);
    EXPECT_EQ(drag_from(w), "");
    kiv_colour_test_drag_window_free(w);
    freeobject(obj);
}

TEST_F(ColourDrag, TheCurrentColourDragsAColour)
{
    kiv_colour_test_drag_window *w = kiv_colour_test_drag_window_new(1, nullptr, 0xFF336699u, 100, 100);
    ASSERT_NE(w, nullptr);
    expect_token(drag_from(w));
    EXPECT_EQ(jdrag_itemcount(jdrag_get()), 1);
    kiv_colour_test_drag_window_free(w);
}

TEST_F(ColourDrag, TheSvgButtonDragsItsBox)
{
    // The class must be registered before the dictionary below can name it as the box's kivclass.
    ASSERT_EQ(svgcolor_classinit(), 0);
    void *p = kivtest::new_patcher();
    kiv_dictionary *box = dictionary_sprintf("@kivclass svgcolor");
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), box);
    void *b = newobject_fromdictionary(p, outer);
    // Freed before the check on b, so a failed creation doesn't leave it behind.
    freeobject(outer);
    ASSERT_NE(b, nullptr);
    kiv_colour_test_drag_window *w = kiv_colour_test_drag_window_new(2, b, 0, 100, 100);
    ASSERT_NE(w, nullptr);
    expect_token(drag_from(w));
    ASSERT_EQ(jdrag_itemcount(jdrag_get()), 1);
    EXPECT_EQ(jdrag_getobject(jdrag_get(), 0), b);
    // The window goes before the patcher, since its button was made for a box that the patcher
    // holds.
    kiv_colour_test_drag_window_free(w);
    freeobject(p);
}

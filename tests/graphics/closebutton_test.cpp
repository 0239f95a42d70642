// The "closebutton" box: made only from a dictionary, a close button for
// each patcher view, and one "mousedown" to its clients per click.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "box_test_view.h"
#include "container_view.h"
#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"
#include "objects/graphics/graphics_boxes.h"

#include <string>
#include <vector>

namespace {

using namespace graphicstest;

struct CloseButtonBox : ::testing::Test {
    void *p = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_EQ(closebutton_classinit(), 0);
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override { freeobject(p); }
};

} // namespace

TEST_F(CloseButtonBox, AClickInAnyViewNotifiesMousedownOnce)
{
    void *b = box_from(p, "@kivclass closebutton");
    ASSERT_NE(b, nullptr);
    // The -1 presets make the size checks fail if the attribute call writes nothing.
    double rect[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(b, gensym("patching_rect"), 4, rect);
    EXPECT_EQ(rect[2], 13);
    EXPECT_EQ(rect[3], 13);
    std::vector<std::string> heard;
    // The client writes to the local vector through a plain pointer, so it must be detached and
    // freed before heard goes out of scope.
    auto *client = static_cast<NotifyClient *>(object_alloc(notifyclient_class()));
    client->heard = &heard;
    ASSERT_EQ(object_attach_byptr_register(client, b, gensym("box")), 0);
    ContainerView *views[3];
    for (ContainerView *&v : views) {
        v = static_cast<ContainerView *>(object_alloc(containerview_class()));
        EXPECT_EQ(object_method(b, gensym("newpatcherview"), v), v); // the view's answer
        EXPECT_EQ(v->box, b);
        ASSERT_NE(v->component, nullptr);
        EXPECT_TRUE(kiv_widgets_test_is_closebutton(v->component));
    }
    EXPECT_NE(views[0]->component, views[1]->component); // a button of its own for each view
    for (ContainerView *v : views) {
        // Clearing first makes the one-element comparison mean exactly one message for this click,
        // not a running total.
        heard.clear();
        kiv_widgets_test_button_click(v->component);
        EXPECT_EQ(heard, std::vector<std::string>{"mousedown"});
    }
    // None of these view messages may reach the client; heard is emptied before each, so a failure
    // names the message that caused it.
    for (const char *m : {"patcherview_vis", "patcherview_invis", "freepatcherview"}) {
        heard.clear();
        object_method(b, gensym(m), views[0]);
        EXPECT_TRUE(heard.empty()) << m;
    }
    // Detach while both objects still exist. Further down, the component goes before its view
    // because its pointer is read from the view.
    object_detach_byptr(client, b);
    freeobject(client);
    for (ContainerView *v : views) {
        kiv_widgets_test_component_free(v->component);
        freeobject(v);
    }
}

TEST_F(CloseButtonBox, OnlyADictionaryMakesOne)
{
    // the instance maker itself, as the kernel calls it with the box arguments
    kiv_class *c = class_findbyname(gensym("box"), gensym("closebutton"));
    ASSERT_NE(c, nullptr);
    using Maker = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    // Calling the class's function pointer directly shows what the maker itself returns. The cast
    // must match its parameters: name, argument count, argument array.
    auto make = reinterpret_cast<Maker>(c->c_newmess.m_fun);
    kiv_atom a[2];
    atom_setlong(&a[0], 3);
    atom_setsym(&a[1], gensym("x"));
    // No argument, one number and one symbol each give null; box_from below is the counter-check
    // that the class can still make a box.
    EXPECT_EQ(make(gensym("closebutton"), 0, nullptr), nullptr);
    EXPECT_EQ(make(gensym("closebutton"), 1, &a[0]), nullptr);
    EXPECT_EQ(make(gensym("closebutton"), 1, &a[1]), nullptr);
    EXPECT_NE(box_from(p, "@kivclass closebutton"), nullptr);
}

// Without the fixture, closebutton_classinit is not called here; the test goes through
// jpatcher_initclasses instead.
TEST(CloseButtonStartUp, TheInterfaceClassesRegisterIt)
{
    kivtest::ensure_kernel();
    jpatcher_initclasses();
    EXPECT_NE(class_findbyname(gensym("box"), gensym("closebutton")), nullptr);
}

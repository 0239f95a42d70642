// The debug object "kivdebug" and the process's fixed values and kept
// exports.
#include "app_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_debug.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_main.h>

namespace {

using apptest::S;

TEST(KivDebug, PublishesValuesOnlyWhileEnabled)
{
    kivtest::ensure_kernel();
    // This call answers -1 while publishing is off, whereas the formatting variant below answers 0
    // although the object is still disabled.
    EXPECT_EQ(kivdebug_setattr(S("jbox_instances"), 0, nullptr), -1); // off
    void *d = kivdebug_get();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(kivdebug_get(), d);
    EXPECT_EQ(static_cast<void *>(S("kivdebug")->thing), d);
    EXPECT_EQ(kivdebug_isenabled(), 0);
    EXPECT_EQ(kivdebug_setattr_format(S("jbox_instances"), "x", 5LL), 0);
    // The 0 returned above is the same with publishing on, so the attribute itself has to be
    // looked up to tell a dropped value from a kept one.
    EXPECT_EQ(object_attr_get(d, S("jbox_instances")), nullptr);
    object_attr_setchar(d, S("enabledebug"), 1);
    EXPECT_EQ(kivdebug_isenabled(), 1);
    EXPECT_EQ(kivdebug_setattr_format(S("jbox_instances"), "x", 5LL), 0);
    EXPECT_EQ(object_attr_getlong(d, S("jbox_instances")), 5);
    EXPECT_EQ(kivdebug_setattr_format(S("jbox_instances"), "x", 6LL), 0); // the same attribute again
    EXPECT_EQ(object_attr_getlong(d, S("jbox_instances")), 6);
    // the dictionaries publish their count through it
    kiv_dictionary *dict = dictionary_new();
    EXPECT_GT(object_attr_getlong(d, S("dictionary_instances")), 0);
    freeobject(dict);
    // kivdebug_get hands out the same object each time, so the switch goes back off; the first
    // check of this test relies on that state.
    object_attr_setchar(d, S("enabledebug"), 0);
}

TEST(ProcessValues, TheFixedValuesAndKeptExports)
{
    kivtest::ensure_kernel();
    EXPECT_DOUBLE_EQ(kiv_levelmeter_exponent, 4.816783015053441);
    kivtest::ConsoleMark mark;
    assist_string(nullptr, 1, 2, "x");
    assist_string(nullptr);
    EXPECT_EQ(mark.count("assist_string: function no longer supported"), 2);
    for (int i = 0; i < 3; i++) {
        appbuilder_keyword();
        appbuilder_register();
        kfl_init();
        plug_init();
        plug_free();
        startup_trace("External: %s", "a");
    }
    // Still the two lines from assist_string: the eighteen calls in the loop, six in each of three
    // rounds, print nothing.
    EXPECT_TRUE(mark.lines().size() == 2u);
    EXPECT_EQ(std::string(main_get_appfilename()), main_get_appfilename());
    EXPECT_EQ(main_get_frame(), nullptr);
}

} // namespace

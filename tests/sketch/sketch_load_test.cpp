// The module loads by class name: the classes it registers, where, in which
// order, and what a second lookup in "box" does.
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include "sketch_test_util.h"

using sketchtest::loaded;

// The lookups run inside loaded(), once per process, so this test only reads their kept results
// and passes in any order with the others. The class sits in "nobox", yet it took a lookup with a
// null space to load it.
TEST(SketchLoad, NullSpaceLookupLoadsTheModuleFromTheSearchPath)
{
    const sketchtest::Loaded &l = loaded();
    EXPECT_EQ(l.found_in_nobox_first, nullptr); // "nobox" itself never loads
    ASSERT_NE(l.c, nullptr) << (l.lines.empty() ? "" : l.lines[0]);
    EXPECT_EQ(class_getpath(l.c), l.folder);
    EXPECT_EQ(class_nameget(l.c), gensym("sketch"));
    EXPECT_EQ(class_namespace(l.c), gensym("nobox"));
    EXPECT_EQ(class_getifloaded(gensym("nobox"), gensym("sketch")), l.c);
    // Once the class is registered, the same null-space lookup must hand back the same record, not
    // a second one.
    EXPECT_EQ(class_findbyname(nullptr, gensym("sketch")), l.c);
}

TEST(SketchLoad, RegistersTheVideoLibraryThenTheSketchThenBothStrokeClasses)
{
    const sketchtest::Loaded &l = loaded();
    const std::vector<std::string> expected = {"registering class trq_attr_offset in torrel",
                                               "registering class trq_attr_offset_array in torrel",
                                               "registering class trq_matrix in torrel",
                                               "registering class trq_matrix_wrapper in torrel",
                                               "registering class trq_uyvy2argb in torrel",
                                               "registering class trq_anim_node in torrel",
                                               "registering class trq_linklist in torrel",
                                               "registering class sketch in nobox",
                                               "registering class sketch_stroke_line in nobox",
                                               "registering class sketch_stroke_basic2d in nobox"};
    // The whole list is compared, so an extra, missing or reordered line fails: seven "torrel"
    // classes come first, then three in "nobox".
    EXPECT_EQ(l.lines, expected);
    for (const char *name : {"sketch_stroke_line", "sketch_stroke_basic2d"}) {
        kiv_class *c = class_getifloaded(gensym("nobox"), gensym(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(class_getpath(c), l.folder) << name;
        EXPECT_EQ(class_getifloaded(gensym("box"), gensym(name)), nullptr) << name;
    }
}

TEST(SketchLoad, BoxLookupRunsTheEntryAgainAndRegistersNothing)
{
    const sketchtest::Loaded &l = loaded();
    ASSERT_NE(l.c, nullptr);
    // The console is opened after loaded(), so lines posted by the first load cannot be counted
    // here.
    filestest::Console con;
    class_registry_settrace(true);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("sketch")), nullptr);
    class_registry_settrace(false);
    // The trace is on during the lookup, so a registration would show as a line. The message after
    // << is evaluated only on failure, when lines()[0] exists.
    EXPECT_TRUE(con.lines().empty()) << con.lines()[0];
    EXPECT_EQ(class_getifloaded(gensym("nobox"), gensym("sketch")), l.c);
}

TEST(SketchLoad, StrokeClassesAreMadeByDirectCallOnly)
{
    // Called for its side effect: the stroke classes exist only once the module is loaded, and
    // this test may run alone.
    loaded();
    for (const char *name : {"sketch_stroke_line", "sketch_stroke_basic2d"}) {
        EXPECT_EQ(object_new_typed(gensym("nobox"), gensym(name), 0, nullptr), nullptr) << name;
        // The same class and name that gave null through the typed call give an object here, with
        // eight null arguments. The test owns it and frees it below.
        void *o = object_new_imp(gensym("nobox"), gensym(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(object_classname(o), gensym(name));
        object_free(o);
    }
}

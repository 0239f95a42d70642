// The palette's files at start-up: the plain pass of the patcher classes
// (no toolkit pass) already reads the element labels and the object data.
// Each test of this program starts the kernel itself, after pointing the
// palette at its folder.
#include <gtest/gtest.h>

#include <kiv/kiv_interfaces.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "ui/palette/objdata.h"
#include "ui/palette/palette_testing.h"

TEST(PaletteStartup, ThePlainPassReadsTheLabelsAndTheObjectData)
{
    kivtest::TempDir dir{"kivpalettestart"};
    dir.write("interfaces/kivelements.json", R"({ "kivelements" : [ { "class" : "transactions",
        "elements" : [ { "id" : "palettestart_move", "label" : "Move Boxes" } ] } ] })");
    dir.write("interfaces/obj-qlookup.json", R"({ "palettestart_obj" : { "category" : [ "Basic" ] } })");
    kiv_palette_test_folder_name((dir.dir() + "/interfaces").c_str());
    kivtest::ensure_kernel(); // runs jpatcher_initclasses, never its toolkit pass
    const char *text = nullptr;
    EXPECT_EQ(interfaces_lookup(gensym("transactions"), gensym("palettestart_move"), &text), 0);
    EXPECT_STREQ(text, "Move Boxes");
    EXPECT_EQ(objdata_ismemberofcategory(gensym("palettestart_obj"), gensym("Basic")), 1);
}

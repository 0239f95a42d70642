// Alias attributes, an object's own styled values against its style and
// against other objects, and the font notice after a styled change.
#include "style_test_util.h"

#include <cstddef>
#include <string>
#include <vector>

using namespace styletest;

namespace {

TEST(StyleSupport, OwnValueMatchesStyle)
{
    World w;
    define(w.p, "T", nullptr, {{"bgcolor", kRed}});
    void *b = w.box();
    set_style(b, "T");
    EXPECT_EQ(style_attr_ownmatchesstyle(b, S("bgcolor")), 1) << "inherited";
    set(b, "bgcolor", kBlue);
    // Writing a value makes it the box's own. The next check needs this, because an inherited
    // value would match the style without any comparison.
    ASSERT_EQ(object_attr_getinherited(b, S("bgcolor")), 0);
    EXPECT_EQ(style_attr_ownmatchesstyle(b, S("bgcolor")), 0) << "own and different";
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 0) << "the flag is set again";
    EXPECT_EQ(read(b, "bgcolor"), kBlue);
    // Stores a second style under the name T. The box refers to its style by name, so it now
    // compares its own blue with the new blue.
    define(w.p, "T", nullptr, {{"bgcolor", kBlue}}); // the style now holds the box's value
    EXPECT_EQ(style_attr_ownmatchesstyle(b, S("bgcolor")), 1) << "own and equal to the style's";
}

TEST(StyleSupport, ObjectsAgreeOnTheirOwnValues)
{
    World w;
    void *a = w.box(), *b = w.box();
    void *both[] = {a, b};
    EXPECT_EQ(style_objectsagree(2, both), 1) << "all inherited";
    set(a, "bgcolor", kRed);
    EXPECT_EQ(style_objectsagree(2, both), 0) << "only one has its own bgcolor";
    set(b, "bgcolor", kBlue);
    // Agreement is about which attributes the objects own, not what they hold: red and blue agree
    // here, while own against inherited did not.
    EXPECT_EQ(style_objectsagree(2, both), 1) << "both own (values may differ)";
    EXPECT_EQ(style_objectsagree(0, nullptr), 1);
}

TEST(StyleSupport, AnAliasForwardsToItsAttribute)
{
    kiv_class *c = box_class("styletest_aliasbox");
    // The class is cached by box_class and outlives the test, so the static keeps a repeated run
    // from adding the aliases twice.
    static bool once = [c] {
        class_attr_style_alias(c, "bgcolor", "bgcolour", 0);
        class_attr_style_alias(c, "textcolor", "oldtextcolor", 1);
        return true;
    }();
    (void)once;
    World w;
    void *b = w.box(c);
    set(b, "bgcolour", kGreen);
    EXPECT_EQ(read(b, "bgcolor"), kGreen);
    EXPECT_EQ(read(b, "bgcolour"), kGreen);
    set(b, "oldtextcolor", kYellow);
    EXPECT_EQ(read(b, "textcolor"), kYellow) << "a legacy alias forwards outside a modern document";
}

// The vector is reached through a pointer because object_alloc runs no C++ constructor. The test
// owns it and must set heard before the first notice arrives.
struct FontBox {
    kiv_object ob;
    std::vector<std::string> *heard;
};

void *fontbox_fontchanged(FontBox *x, kiv_symbol *attr)
{
    x->heard->push_back(attr->name);
    return nullptr;
}

TEST(StyleSupport, FontAttributesReachFontchanged)
{
    // Registered once per process, however often the test runs.
    static kiv_class *c = [] {
        kiv_class *k = class_new("styletest_fontbox", nullptr, nullptr, sizeof(FontBox), nullptr, 0);
        class_addmethod(k, kmeth(fontbox_fontchanged), "fontchanged", KIV_A_SYM, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<FontBox *>(object_alloc(c));
    std::vector<std::string> heard;
    x->heard = &heard;
    // Six attributes go in and four notices come out, in the same order: bgcolor and textcolor are
    // styled but do not concern the font.
    for (const char *a : {"fontsize", "bgcolor", "fontname", "fontface", "textjustification", "textcolor"})
        style_boxattrchanged(x, S(a));
    EXPECT_EQ(heard, (std::vector<std::string>{"fontsize", "fontname", "fontface", "textjustification"}));
    object_free(x);
    World w;
    style_boxattrchanged(w.box(), S("fontsize")); // no such method: only a redraw
}

} // namespace

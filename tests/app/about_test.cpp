// The About box without a window: its patcher built once and again after it
// went, its boxes intact whatever the font name holds, the hidden cord from
// the button to the message and what the message sends, its place on the
// displays, and the version line.
#include "app_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "app/about/about.h"
#include "patcher/clipboard_seams.h"
#include "graphics/graphics_testing.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace apptest;

struct Box {
    std::string cls, varname, font, text;
};

std::vector<Box> boxes(void *p)
{
    std::vector<Box> out;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        kiv_symbol *v = jbox_get_varname(b);
        kiv_symbol *f = object_attr_getsym(b, S("fontname"));
        kiv_symbol *t = object_attr_get(b, S("text")) ? object_attr_getsym(b, S("text")) : nullptr;
        out.push_back({object_classname(b)->name, v ? v->name : "", f ? f->name : "", t ? t->name : ""});
    }
    // the patcher lists its boxes front first: in the order made
    return std::vector<Box>(out.rbegin(), out.rend());
}

std::vector<double> defrect(void *p)
{
    kiv_atom_long n = 0;
    kiv_atom *v = nullptr;
    object_attr_getvalueof(p, S("defrect"), &n, &v);
    std::vector<double> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.push_back(atom_getfloat(v + i));
    sysmem_freeptr(v);
    return out;
}

TEST(About, TwoAboutsShowOneBoxAndAGoneOneIsBuiltAgain)
{
    kivtest::ensure_kernel();
    void *about = app_showabout();
    ASSERT_NE(about, nullptr);
    void *p = about_test_patcher();
    ASSERT_NE(p, nullptr);
    send("about");
    EXPECT_EQ(app_showabout(), about);
    EXPECT_EQ(about_test_patcher(), p);
    EXPECT_EQ(object_attr_getlong(p, S("locked")), 1);
    EXPECT_EQ(object_attr_getlong(p, S("noedit")), 1);
    EXPECT_EQ(object_attr_getsym(p, S("title")), S("About Kiv 8"));
    // the window closed: the patcher goes, the object hears it
    freeobject(p);
    EXPECT_EQ(about_test_patcher(), nullptr);
    send("about");
    EXPECT_NE(about_test_patcher(), nullptr);
}

// The window flags are sent while the patcher is built, before it has a
// view: its first view's window takes them.
TEST(About, ItsWindowTakesTheFlagsSentBeforeItHadAView)
{
    kivtest::ensure_kernel();
    app_showabout();
    void *p = about_test_patcher();
    ASSERT_NE(p, nullptr);
    void *view = jpatcher_get_firstview(p);
    ASSERT_NE(view, nullptr);
    void *w = nullptr;
    object_method(view, S("getwind"), &w);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w, view) << "the view has a window object";
    for (const char *flag : {"haszoom", "hasminimize", "hasgrow", "hasmenu"})
        EXPECT_EQ(object_attr_getlong(w, S(flag)), 0) << flag;
    EXPECT_EQ(object_attr_getlong(w, S("hasclose")), 1);
    freeobject(p);
}

TEST(About, TheBoxesStayWholeWithABlankAQuoteAndASemicolonInTheFontName)
{
    kivtest::ensure_kernel();
    const char *odd = "Lato \"Odd\" Regular; x";
    about_test_setfont(odd);
    void *p = about_build(nullptr);
    about_test_setfont(nullptr);
    ASSERT_NE(p, nullptr);
    const std::vector<Box> b = boxes(p);
    ASSERT_EQ(b.size(), 5u);
    const char *classes[] = {"comment", "textbutton", "message", "comment", "svgcolor"};
    for (size_t i = 0; i < b.size(); i++)
        EXPECT_EQ(b[i].cls, classes[i]) << i;
    EXPECT_EQ(b[0].font, odd);
    EXPECT_EQ(b[3].font, odd);
    EXPECT_EQ(b[1].text, "Copy support information to clipboard");
    EXPECT_EQ(b[2].text, ";kiv copysupportinfotoclipboard");
    EXPECT_EQ(b[1].varname, "about_tb");
    EXPECT_EQ(b[2].varname, "about_mm");
    // one hidden cord from the button's first outlet to the message
    int cords = 0;
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l)) {
        cords++;
        EXPECT_EQ(jpatchline_get_hidden(l), 1);
        EXPECT_EQ(jbox_get_varname(jpatchline_get_box1(l)), S("about_tb"));
    }
    EXPECT_EQ(cords, 1);
    freeobject(p);
}

TEST(About, CentredOnTwoDisplaysSideBySide)
{
    kivtest::ensure_kernel();
    const kiv_rect whole[2] = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    const kiv_rect work[2] = {{0, 0, 1920, 1040}, {1920, 0, 1920, 1040}};
    const double scale[2] = {1, 1};
    kiv_graphics_test_set_displays(whole, work, scale, 2);
    void *p = about_build(nullptr);
    kiv_graphics_test_set_displays(nullptr, nullptr, nullptr, -1);
    ASSERT_NE(p, nullptr);
    const std::vector<double> r = defrect(p);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_DOUBLE_EQ(r[0], 1920 - 246);
    EXPECT_DOUBLE_EQ(r[1], 520 - 222);
    EXPECT_DOUBLE_EQ(r[2], 492);
    EXPECT_DOUBLE_EQ(r[3], 444);
    freeobject(p);
}

TEST(About, TheVersionLineAndItsCut)
{
    char line[128];
    app_getversionstring(line, sizeof line);
    const std::string want = "Version 8.0.0 (bcdbf35) (64-bit linux)";
    EXPECT_EQ(line, want);
    char small[8];
    app_getversionstring(small, sizeof small);
    EXPECT_STREQ(small, "Version");
    app_getversionstring(nullptr, 10); // nothing written, no crash
}

// The button's path without a screen: a bang to the hidden message box
// sends its ";kiv copysupportinfotoclipboard" line to the receiver, which
// puts the support information on the clipboard.
TEST(About, TheMessageBehindTheButtonFillsTheClipboard)
{
    kivtest::ensure_kernel();
    void *p = about_build(nullptr);
    ASSERT_NE(p, nullptr);
    void *message = nullptr;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (jbox_get_varname(b) == S("about_mm"))
            message = jbox_get_object(b);
    ASSERT_NE(message, nullptr);
    const uint64_t writes = clipboard_writecount_seam();
    typedmess(message, S("bang"), 0, nullptr);
    EXPECT_EQ(clipboard_writecount_seam(), writes + 1);
    std::string text;
    ASSERT_TRUE(clipboard_fetch_seam(text));
    EXPECT_NE(text.find("\"version\""), std::string::npos) << text.substr(0, 200);
    freeobject(p);
}

} // namespace

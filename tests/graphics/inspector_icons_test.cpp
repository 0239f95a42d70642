// The inspector's stored settings and its icons: defaults, the getters'
// array contract, the low bits kept by the setters, too few atoms refused;
// icons made once per name from SVG files found along the search path, the
// sizes of their images, and names that find nothing or are too long.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "../files/files_test_util.h"
#include "graphics_test_util.h"
#include "kiv_test_env.h"
#include "ui/inspector/inspector_prefs.h"

#include <filesystem>
#include <string>

namespace {

using namespace graphicstest;

std::string svg(const std::string &body, const char *size = "width=\"100\" height=\"100\"")
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size + ">" + body + "</svg>";
}

struct Inspector : ::testing::Test {
    filestest::TempDir tmp;
    short folder = 0;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        folder = tmp.id();
        ASSERT_NE(folder, 0);
        path_addpath(folder, 0, 0);
    }
    void TearDown() override { path_removefromsearchpath(nullptr, folder, 0); }
};

TEST_F(Inspector, SettingsStartAtTheirDefaultsAndKeepTheirLowBits)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // nothing stored yet
    ASSERT_EQ(inspector_prefs_gettab(nullptr, nullptr, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), -1);
    sysmem_freeptr(av);
    ac = 0;
    av = nullptr;
    ASSERT_EQ(inspector_prefs_getrect(nullptr, nullptr, &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(atom_getfloat(av + i), 0.0);
    sysmem_freeptr(av);
    struct Case {
        kiv_err (*set)(void *, void *, kiv_atom_long, kiv_atom *);
        kiv_err (*get)(void *, void *, kiv_atom_long *, kiv_atom **);
        kiv_atom_long in, out;
    } cases[] = {
        {inspector_prefs_setshowcolumnheader, inspector_prefs_getshowcolumnheader, 256, 0},
        {inspector_prefs_setshowcolumnheader, inspector_prefs_getshowcolumnheader, 255, -1},
        {inspector_prefs_setshowcolumnheader, inspector_prefs_getshowcolumnheader, 1, 1},
        {inspector_prefs_settab, inspector_prefs_gettab, 0x100000003LL, 3},
        {inspector_prefs_settab, inspector_prefs_gettab, 0xFFFFFFFFLL, -1},
        {inspector_prefs_setshowattrs, inspector_prefs_getshowattrs, 7, 7},
    };
    for (const Case &k : cases) {
        kiv_atom a;
        atom_setlong(&a, k.in);
        ASSERT_EQ(k.set(nullptr, nullptr, 1, &a), 0);
        // a caller's array is filled and nothing is allocated
        kiv_atom mine[3];
        kiv_atom *p = mine;
        kiv_atom_long n = 3;
        ASSERT_EQ(k.get(nullptr, nullptr, &n, &p), 0);
        EXPECT_EQ(p, mine);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(atom_getlong(&mine[0]), k.out) << k.in;
        EXPECT_EQ(k.set(nullptr, nullptr, 0, &a), KIV_ERR_GENERIC);
    }
    // the location: four atoms in, four out; a smaller array of the caller's is left alone
    kiv_atom four[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&four[i], 10.0 * (i + 1));
    EXPECT_EQ(inspector_prefs_setrect(nullptr, nullptr, 3, four), KIV_ERR_GENERIC);
    ASSERT_EQ(inspector_prefs_setrect(nullptr, nullptr, 4, four), 0);
    kiv_atom two[2];
    atom_setlong(&two[0], 99);
    kiv_atom *p = two;
    kiv_atom_long n = 2;
    ASSERT_EQ(inspector_prefs_getrect(nullptr, nullptr, &n, &p), 0);
    ASSERT_NE(p, two);
    EXPECT_EQ(atom_getlong(&two[0]), 99);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(p + 3), 40.0);
    sysmem_freeptr(p);
    kiv::inspector::settings() = {{0, 0, 0, 0}, -1, 0, 0};
}

TEST_F(Inspector, IconsAreMadeOncePerNameAtTheDrawingsOwnSize)
{
    struct Case {
        const char *name;
        std::string body;
        int w, h;
    } cases[] = {
        {"gtest_icon_a.svg", "<rect x=\"10\" y=\"10\" width=\"20\" height=\"30\" fill=\"red\"/>", 30, 40},
        {"gtest_icon_empty.svg", "", 1, 1},
        {"gtest_icon_left.svg", "<rect x=\"-40\" y=\"-30\" width=\"20\" height=\"10\" fill=\"red\"/>", 1, 1},
    };
    for (const Case &k : cases) {
        tmp.write(k.name, svg(k.body, ""));
        kiv_jsurface *s = nullptr;
        inspector_geticonimage(gensym(k.name), &s);
        ASSERT_NE(s, nullptr) << k.name;
        EXPECT_EQ(jgraphics_image_surface_get_width(s), k.w) << k.name;
        EXPECT_EQ(jgraphics_image_surface_get_height(s), k.h) << k.name;
        // the same surface again, also once the file is gone
        std::filesystem::remove(tmp.dir() + "/" + k.name);
        kiv_jsurface *again = nullptr;
        inspector_geticonimage(gensym(k.name), &again);
        EXPECT_EQ(again, s);
    }
    // the drawing sits at its own place in its image
    kiv_jsurface *a = nullptr;
    inspector_geticonimage(gensym("gtest_icon_a.svg"), &a);
    EXPECT_EQ(pixel(a, 5, 5) >> 24, 0u);
    EXPECT_EQ(pixel(a, 20, 25), 0xffff0000u);
}

TEST_F(Inspector, NamesThatFindNothingOrAreTooLongGiveNoIcon)
{
    kiv_jsurface *s = reinterpret_cast<kiv_jsurface *>(1);
    inspector_geticonimage(gensym("gtest_icon_absent.svg"), &s);
    EXPECT_EQ(s, nullptr);
    // searched again each time: once the file is there, it is found
    tmp.write("gtest_icon_absent.svg", svg("<rect x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>", ""));
    inspector_geticonimage(gensym("gtest_icon_absent.svg"), &s);
    EXPECT_NE(s, nullptr);
    // no SVG in the file
    tmp.write("gtest_icon_text.svg", "plain words");
    inspector_geticonimage(gensym("gtest_icon_text.svg"), &s);
    EXPECT_EQ(s, nullptr);
    // a name of 512 bytes or more is never cut down to a shorter one
    const std::string longname = std::string(512 - 4, 'n') + ".svg";
    inspector_geticonimage(gensym(longname.c_str()), &s);
    EXPECT_EQ(s, nullptr);
    inspector_geticonimage(nullptr, &s);
    EXPECT_EQ(s, nullptr);
}

} // namespace

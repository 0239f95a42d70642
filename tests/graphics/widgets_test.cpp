// The small widgets without a display: the link button's opening rule and its
// opener, the activity indicator's timing and dot, the colour selector's
// listener, the rounded window's resizer and the settings button.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jcolor.h"
#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Owns its test image for the length of a scope. It must not be copied, since both copies would
// free the same image.
struct Image {
    kiv_graphics_test_image *img;
    Image(int w, int h) : img(kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)) {}
    ~Image() { kiv_graphics_test_image_free(img); }
    kiv_uint32 at(int x, int y) const { return kiv_graphics_test_image_pixel(img, x, y); }
};

// Takes the place of the real opener. The address is copied into a string, so the record does not
// depend on the pointer after the call; arg is the test's vector.
void record_address(const char *address, void *arg)
{
    static_cast<std::vector<std::string> *>(arg)->push_back(address);
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Red, green and blue each within 12 of the other's (edges are smoothed).
bool near_rgb(kiv_uint32 a, kiv_uint32 b)
{
    // Goes through blue, green and red and leaves alpha out. Alpha counts only at the end: a fully
    // transparent first pixel is no match, whatever its colour bytes are.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 12)
            return false;
    return (a >> 24) > 0;
}

std::string read_all(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Hyperlink, OnlyWebAddressesOpen)
{
    kivtest::ensure_kernel();
    // The text serves as the address when the address is empty and the text is itself a web
    // address. Other schemes such as ftp and mailto open nothing, and quotes or ampersands arrive
    // unchanged.
    const struct Case {
        const char *text, *address, *opened; // null: nothing opens
    } cases[] = {
        {"files", "ftp://x", nullptr},
        {"http://example.org/page", "", "http://example.org/page"},
        {"a page", "https://example.org/", "https://example.org/"},
        {"a page", "", nullptr},
        {"", "", nullptr},
        {"mail", "mailto:someone@example.org", nullptr},
        {"web", "http://a/?q=1&r=\"2\"", "http://a/?q=1&r=\"2\""},
    };
    for (const Case &c : cases) {
        std::vector<std::string> opened;
        kiv_widgets_test_set_launcher(record_address, &opened);
        kiv_widgets_test_hyperlink_click(c.text, c.address);
        // Puts the real opener back at once, so the recorder never outlives the vector it writes
        // to.
        kiv_widgets_test_set_launcher(nullptr, nullptr);
        if (c.opened)
            EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << c.text << " " << c.address;
        else
            EXPECT_TRUE(opened.empty()) << c.text << " " << c.address;
    }
}

TEST(Hyperlink, TheDesktopOpenerGetsTheAddressAsOneArgument)
{
    kivtest::ensure_kernel();
    // mkdtemp writes the finished name into this buffer, so it has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/kivlinkXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, bin = dir + "/bin", log = dir + "/args", marker = dir + "/f";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    {
        // The enclosing block closes the stream, so the script is complete on disk and no longer
        // open for writing when it is started.
        std::ofstream script(bin + "/xdg-open");
        // The script writes the number of arguments and then each argument, with a bar after each.
        // It fills a side file and renames it, so the wait below never finds a half-written log.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << log << ".part'\nmv '" << log << ".part' '" << log
               << "'\n";
    }
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    const char *was = std::getenv("PATH");
    const std::string saved = was ? was : "";
    // The test's directory comes first in the search path, so its xdg-open is found before an
    // installed one.
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    // A shell that expanded this address would run one of the touch commands and create the
    // marker. The log has to show the text unchanged and the marker must not exist.
    const std::string address = "http://a/\"$(touch " + marker + ")\"`touch " + marker + "`";
    kiv_widgets_test_set_launcher(nullptr, nullptr); // the real one
    kiv_widgets_test_hyperlink_click("a link", address.c_str());
    // The opener runs on its own, so the test polls for the log, for about 5 seconds at most (500
    // waits of 10 ms).
    for (int i = 0; i < 500 && !exists(log); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(read_all(log), "1|" + address + "|");
    EXPECT_FALSE(exists(marker));
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(ActivityIndicator, StaysLitUntilAPeriodAfterTheLastTrigger)
{
    kivtest::ensure_kernel();
    // Times are in milliseconds. One trigger at 0 keeps the light on through 174 and it is out at
    // 175. A second trigger at 100 moves the end to 100 + 175 = 275.
    const std::vector<int> one = {0}, two = {0, 100};
    const struct Case {
        const std::vector<int> *triggers;
        int at, lit;
    } cases[] = {
        {&one, 0, 1},   {&one, 174, 1}, {&one, 175, 0}, {&one, 400, 0},
        {&two, 99, 1},  {&two, 174, 1}, {&two, 175, 1}, // the second trigger started the period again
        {&two, 274, 1}, {&two, 275, 0}, {&two, 1000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kiv_widgets_test_activity_lit(c.triggers->data(), int(c.triggers->size()), c.at), c.lit)
            << c.triggers->size() << " triggers, at " << c.at;
}

TEST(ActivityIndicator, DotColours)
{
    kivtest::ensure_kernel();
    const kiv_uint32 active = 0xFFFFE680, idle = 0xFF999999;
    const struct Case {
        // With two parts the middle is active and the edge idle whether or not the light is on;
        // only with one part does lit pick the colour of both.
        int lit, two_part;
        kiv_uint32 centre, edge; // the dot's middle (8, 10) and its left edge (4, 11)
    } cases[] = {{1, 0, active, active}, {0, 0, idle, idle}, {0, 1, active, idle}, {1, 1, active, idle}};
    for (const Case &c : cases) {
        Image im(30, 20);
        kiv_widgets_test_activity_draw(im.img, c.lit, c.two_part, active, idle);
        EXPECT_EQ(im.at(8, 10), c.centre) << c.lit << c.two_part;
        // Smoothing may blend the edge pixel, so it is compared loosely while the middle has to
        // match exactly.
        EXPECT_TRUE(near_rgb(im.at(4, 11), c.edge)) << std::hex << im.at(4, 11) << " " << c.lit << c.two_part;
        EXPECT_EQ(im.at(20, 10), 0u);
    }
}

namespace {

struct ListTarget {
    // The object header comes first, so a pointer to the struct is also a pointer to the object.
    kiv_object ob;
    std::vector<double> *heard;
};
void *listtarget_list(ListTarget *x, kiv_symbol *, long ac, kiv_atom *av)
{
    for (long i = 0; i < ac; i++)
        x->heard->push_back(atom_getfloat(av + i));
    return nullptr;
}

} // namespace

TEST(ColourSelectorListener, SendsTheColourAsAList)
{
    kivtest::ensure_kernel();
    // The class is registered once per process, so a repeated run of the test reuses it.
    static kiv_class *c = nullptr;
    if (!c) {
        c = class_new("widgettestlisttarget", nullptr, nullptr, sizeof(ListTarget), nullptr, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(listtarget_list), "list", KIV_A_GIMME, 0);
        class_register(gensym("nobox"), c);
    }
    auto *t = static_cast<ListTarget *>(object_alloc(c));
    std::vector<double> heard;
    t->heard = &heard;
    kiv_widgets_test_colour_selector(t, 0xFFFF0000);
    EXPECT_EQ(heard, (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
    heard.clear();
    // An asymmetric colour checks the order: the integer holds alpha first, but the list sends
    // red, green, blue and then alpha, each scaled to 0..1. 0x33 becomes 0.2 and the alpha 0x80
    // about 0.502.
    kiv_widgets_test_colour_selector(t, 0x80336699);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_NEAR(heard[0], 0x33 / 255.0, 1e-6);
    EXPECT_NEAR(heard[1], 0x66 / 255.0, 1e-6);
    EXPECT_NEAR(heard[2], 0x99 / 255.0, 1e-6);
    EXPECT_NEAR(heard[3], 0x80 / 255.0, 1e-6);
    kiv_widgets_test_colour_selector(nullptr, 0xFFFF0000); // no target: nothing
    object_free(t);
}

TEST(RoundedWindow, TheCornerResizerSitsInsideTheCorner)
{
    kivtest::ensure_kernel();
    for (int size : {200, 517}) {
        int b[4] = {};
        kiv_widgets_test_rounded_window(size, size + 10, b);
        // The resizer is 18 by 18 and starts 24 in from the right and bottom, which leaves a gap
        // of 6. In a window 200 by 210 it sits at (176, 186).
        EXPECT_EQ(b[0], size - 24);
        EXPECT_EQ(b[1], size + 10 - 24);
        EXPECT_EQ(b[2], 18);
        EXPECT_EQ(b[3], 18);
    }
}

TEST(SettingsButton, ATriangleInTheThemeColourAndPressesToTheListener)
{
    kivtest::ensure_kernel();
    const kiv_jrgba blue = {0, 0, 1, 1};
    // The theme colour has to be in place before the button is painted, since the pixel check
    // below expects exactly this blue.
    jcolor_new(gensym("toolbar_enabled_off"), &blue, nullptr, 0, nullptr, nullptr);
    Image im(20, 20);
    int clicks = 0;
    kiv_widgets_test_settings_button(im.img, &clicks);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(im.at(10, 8), 0xFF0000FFu); // inside, near the top edge
    EXPECT_EQ(im.at(10, 15), 0u);         // below the point
    EXPECT_EQ(im.at(2, 8), 0u);           // left of it
}

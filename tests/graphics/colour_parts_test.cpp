// The colour selector's parts with a recording owner: the component sliders'
// text in each number format, the hue strip's clicks, swatches in store mode
// and their numbers, a transparent colour's checkerboard, the listener
// keeping an object's "color", dragging the current colour with and without
// a drag container, the colour field's 2 x 2 cells, and the mouse-up poll's
// one report per arming.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "ui/colour/colour_testing.h"

#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// Owns the test owner for one scope, and the conversion lets it be passed straight to the
// kiv_colour_test calls. The destructor frees o, so a copy would free it twice.
struct Owner {
    kiv_colour_test_owner *o;
    explicit Owner(int with_swatches = 1) : o(kiv_colour_test_owner_new(with_swatches)) {}
    ~Owner() { kiv_colour_test_owner_free(o); }
    operator kiv_colour_test_owner *() const { return o; }
};

struct Image {
    kiv_graphics_test_image *img;
    Image(int w, int h) : img(kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)) {}
    ~Image() { kiv_graphics_test_image_free(img); }
    kiv_uint32 at(int x, int y) const { return kiv_graphics_test_image_pixel(img, x, y); }
};

// An object with a "color" attribute, and a "notify" that records what it hears.
struct Target {
    // The object header comes first, so a Target pointer is also a valid pointer to its
    // kiv_object.
    kiv_object ob;
    double color[4];
    // May be null, which turns recording off. Instances come from object_alloc rather than a
    // constructor, so each test sets this before anything can notify the object.
    std::vector<std::string> *heard;
};
void *target_notify(Target *t, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // Attribute changes are left out so that the mouse-up test can compare the whole list exactly.
    if (t->heard && msg->name != std::string("attr_modified"))
        t->heard->push_back(msg->name);
    return nullptr;
}
kiv_class *target_class()
{
    // The static's initialiser runs once, so the class is built and registered a single time
    // however many tests ask for it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_colour_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        // The attribute maps straight onto the four doubles of color, so tests can read the struct
        // field after a broadcast.
        class_addattr(k, attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Target, color)));
        class_addmethod(k, kmeth(target_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct ColourParts : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

std::string slider_text(kiv_colour_test_owner *o, double v)
{
    char buf[32];
    kiv_colour_test_slider_text(o, v, buf, sizeof buf);
    return buf;
}

} // namespace

TEST_F(ColourParts, SliderTextInEachNumberFormat)
{
    struct Case {
        int format;
        double value;
        const char *shown;
    };
    // Format 1 cuts off the fraction (254.9 gives 254), format 2 shows value / 255 with two
    // decimals (128 / 255 = 0.502, so 0.50), and format 3 is upper-case hex without padding.
    // Format 7 stands for an unhandled number and gives empty text.
    const Case shown[] = {{1, 128, "128"}, {1, 254.9, "254"}, {2, 255, "1.00"}, {2, 128, "0.50"}, {2, 0, "0.00"},
                          {3, 10, "A"},    {3, 255, "FF"},    {3, 0, "0"},      {7, 100, ""}};
    Owner o;
    for (const Case &c : shown) {
        kiv_colour_test_owner_set(o, 0xFF000000u, c.format, 0);
        EXPECT_EQ(slider_text(o, c.value), c.shown) << c.format << " " << c.value;
    }
    struct Typed {
        int format;
        const char *text;
        double value;
    };
    // The way back clamps to 0 ... 255. Format 2 multiplies by 255 without rounding, so 0.5 gives
    // 127.5 and 2 gives 510, cut to 255. In hex, 1FF is 511 and also ends at 255; FFFFFFFF must do
    // the same and not wrap round to a negative number, which would end at 0.
    const Typed typed[] = {{1, "12", 12},   {1, "300", 255}, {1, "-4", 0},   {2, "2", 255},  {2, "-1", 0},
                           {2, "0.5", 127.5}, {3, "1FF", 255}, {3, "a", 10},  {3, "FFFFFFFF", 255},
                           {7, "12", 0}};
    for (const Typed &t : typed) {
        kiv_colour_test_owner_set(o, 0xFF000000u, t.format, 0);
        EXPECT_DOUBLE_EQ(kiv_colour_test_slider_value(o, t.text), t.value) << t.format << " " << t.text;
    }
}

TEST_F(ColourParts, HueStripClicksFromTopToBottom)
{
    Owner o;
    struct Case {
        int y;
        float hue;
    };
    // In a strip 100 high the hue is (y - 7) / 86, held within 0 ... 1: y 50 gives 43 / 86 = 0.5,
    // y 93 gives 86 / 86 = 1, and y 3 would be negative, so it gives 0.
    const Case cases[] = {{7, 0.0f}, {3, 0.0f}, {50, 43.0f / 86.0f}, {92, 85.0f / 86.0f}, {93, 1.0f}, {99, 1.0f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(kiv_colour_test_hue_click(o, 100, c.y), c.hue) << c.y;
}

TEST_F(ColourParts, StoreModeStoresOnceThenSwatchesRecall)
{
    Owner o;
    kiv_colour_test_owner_set(o, 0xFF336699u, 1, 1);
    ASSERT_EQ(kiv_colour_test_owner_store_button(o), 1);
    // In store mode the click copies the current colour into swatch 2 and ends the mode. The
    // current colour stays as it was, so no change is counted.
    kiv_colour_test_swatch_click(o, 2);
    EXPECT_EQ(kiv_colour_test_owner_swatch(o, 2), 0xFF336699u);
    EXPECT_EQ(kiv_colour_test_owner_store_mode(o), 0);
    EXPECT_EQ(kiv_colour_test_owner_store_button(o), 0);
    EXPECT_EQ(kiv_colour_test_owner_changes(o), 0);

    // A different current colour makes the recall visible. The final count of 1 also shows that
    // setting the owner up this way is not itself counted as a change.
    kiv_colour_test_owner_set(o, 0xFF00FF00u, 1, 0);
    kiv_colour_test_swatch_click(o, 2); // recalls, telling the listeners
    EXPECT_EQ(kiv_colour_test_owner_colour(o), 0xFF336699u);
    EXPECT_EQ(kiv_colour_test_owner_swatch(o, 2), 0xFF336699u);
    EXPECT_EQ(kiv_colour_test_owner_changes(o), 1);
}

TEST_F(ColourParts, SwatchNumbersShowOnlyWhileHovered)
{
    Owner o;
    struct Case {
        kiv_uint32 colour;
        int hovered;
        int black, white; // pixels of the number's colour in its corner (x 2 ... 12, y 0 ... 11)
    };
    // The light swatch needs a black number and the dark one a white number. Both backgrounds have
    // a blue value of 0x80, which is neither below 0x40 nor above 0xE0, so background pixels never
    // enter either count.
    const Case cases[] = {{0xFFFFFF80u, 1, 1, 0}, {0xFF000080u, 1, 0, 1}, {0xFFFFFF80u, 0, 0, 0},
                          {0xFF000080u, 0, 0, 0}};
    for (const Case &c : cases) {
        Image im(24, 24);
        kiv_colour_test_swatch_paint(o, 0, c.colour, c.hovered, im.img, 24, 24);
        int black = 0, white = 0;
        for (int y = 0; y < 11; y++)
            for (int x = 2; x < 12; x++) {
                const kiv_uint32 p = im.at(x, y) & 0xFFFFFF;
                black += (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40;
                white += (p & 0xFF) > 0xE0 && ((p >> 8) & 0xFF) > 0xE0 && ((p >> 16) & 0xFF) > 0xE0;
            }
        EXPECT_EQ(black > 0, c.black == 1) << std::hex << c.colour << " " << c.hovered;
        EXPECT_EQ(white > 0, c.white == 1) << std::hex << c.colour << " " << c.hovered;
    }
}

TEST_F(ColourParts, ATransparentCurrentColourShowsThePlainCheckerboard)
{
    Owner o;
    // Alpha is 0 but red is full, so any trace of red in the squares would show that the alpha was
    // ignored.
    kiv_colour_test_owner_set(o, 0x00FF0000u, 1, 0);
    Image im(40, 20);
    kiv_colour_test_display_paint(o, im.img, 40, 20);
    // within the toolkit's overlay rounding (one step a channel)
    auto near = [](kiv_uint32 a, kiv_uint32 b) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
                return false;
        return true;
    };
    // One step across changes the shade, and a further step down brings the first shade back,
    // which tells a checkerboard from stripes.
    EXPECT_TRUE(near(im.at(2, 2), 0xFFDDDDDDu)) << std::hex << im.at(2, 2);
    EXPECT_TRUE(near(im.at(12, 2), 0xFFFFFFFFu)) << std::hex << im.at(12, 2);
    EXPECT_TRUE(near(im.at(12, 12), 0xFFDDDDDDu)) << std::hex << im.at(12, 12);
    // The same image is painted over without clearing, so the opaque colour has to cover the white
    // square completely; the match is exact here.
    kiv_colour_test_owner_set(o, 0xFFFF0000u, 1, 0);
    kiv_colour_test_display_paint(o, im.img, 40, 20);
    EXPECT_EQ(im.at(12, 2), 0xFFFF0000u);
}

TEST_F(ColourParts, OnlyASelectorWithSwatchesSetsTheColour)
{
    auto *t = static_cast<Target *>(object_alloc(target_class()));
    ASSERT_NE(t, nullptr);
    t->heard = nullptr;
    // None of these values equals the matching channel of either broadcast colour, so an unwanted
    // write would show in every component.
    const double start[4] = {0.1, 0.2, 0.3, 0.4};
    std::copy(start, start + 4, t->color);
    {
        Owner plain(0);
        kiv_colour_test_owner_set(plain, 0xFFFF0000u, 1, 0);
        kiv_colour_test_broadcast(plain, t);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(t->color[i], start[i]);
    }
    Owner swatches(1);
    // Alpha 0x80 is 128, so the fourth component becomes 128 / 255, about 0.502, in place of 0.4.
    kiv_colour_test_owner_set(swatches, 0x80FF0000u, 1, 0);
    kiv_colour_test_broadcast(swatches, t);
    EXPECT_DOUBLE_EQ(t->color[0], 1.0);
    EXPECT_DOUBLE_EQ(t->color[1], 0.0);
    EXPECT_DOUBLE_EQ(t->color[2], 0.0);
    EXPECT_NEAR(t->color[3], 128.0 / 255.0, 1e-9);
    freeobject(t);
}

TEST_F(ColourParts, NoDragWithoutADragContainer)
{
    Owner o;
    kiv_colour_test_owner_set(o, 0xFF123456u, 1, 0);
    EXPECT_EQ(kiv_colour_test_display_drag(o, 0), 0);
    EXPECT_EQ(kiv_colour_test_display_drag(o, 1), 1); // the colour's drag item is made
}

TEST_F(ColourParts, TheColourFieldPaintsTwoByTwoCells)
{
    Image ours(100, 60), plain(100, 60);
    kiv_colour_test_space_paint(ours.img, 100, 60, 0.0f);
    kiv_colour_test_plain_cells(plain.img, 100, 60, 0.0f);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 100; x++) {
            // A margin of 6 pixels on each side stays fully transparent, which leaves x 6 ... 93
            // and y 6 ... 53 for the field.
            const bool inside = x >= 6 && x < 94 && y >= 6 && y < 54;
            if (!inside) {
                EXPECT_EQ(ours.at(x, y) >> 24, 0u) << x << "," << y;
            }
        }
    // top left white, top right red, bottom dark; cells of two pixels
    EXPECT_EQ(ours.at(7, 7) & 0xFFFFFF, 0xFFFFFFu);
    // Cells start at even coordinates, so (8, 8) and (9, 9) share one, while (7, 7) above lies in
    // the corner cell.
    EXPECT_EQ(ours.at(8, 8), ours.at(9, 9));
    EXPECT_GT(int(ours.at(92, 7) >> 16 & 0xFF), 240);
    EXPECT_LT(int(ours.at(92, 7) & 0xFF), 20);
    EXPECT_LT(int(ours.at(50, 53) >> 16 & 0xFF), 20);
    // Compares one pixel per cell with the plainly painted reference. The outermost ring of cells
    // (x 6 and 92, y 6 and 52) is left out.
    for (int y = 8; y < 52; y += 2)
        for (int x = 8; x < 92; x += 2)
            EXPECT_EQ(ours.at(x, y), plain.at(x, y)) << x << "," << y;
}

TEST_F(ColourParts, TheMouseUpPollReportsOncePerArming)
{
    std::vector<std::string> heard;
    auto *t = static_cast<Target *>(object_alloc(target_class()));
    auto *client = static_cast<Target *>(object_alloc(target_class()));
    // The watched object records nothing; the attached client does the listening.
    t->heard = nullptr;
    client->heard = &heard;
    ASSERT_EQ(object_attach_byptr_register(client, t, gensym("nobox")), 0);
    struct Case {
        const char *script;
        int reports;
    };
    // In the scripts, a arms the poll, d is a poll with the button down and u one with it up. The
    // first u after an arming reports and disarms, so auuuu gives 1 and auau gives 2. Arming twice
    // before the release (aadu) still gives 1, and without an a or a u there is no report.
    const Case cases[] = {{"uuu", 0},     {"au", 1},      {"adddu", 1}, {"auuuu", 1},
                          {"auau", 2},    {"aadu", 1},    {"ddd", 0},   {"ad", 0}};
    for (const Case &c : cases) {
        heard.clear();
        kiv_colour_test_mouseup_poll(t, c.script);
        EXPECT_EQ(heard, std::vector<std::string>(size_t(c.reports), "colormouseup")) << c.script;
    }
    // The client is detached before either object goes, and t is unregistered before it is freed,
    // undoing the registering attach above.
    object_detach_byptr(client, t);
    freeobject(client);
    object_unregister(t);
    freeobject(t);
}

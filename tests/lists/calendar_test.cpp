// The calendar stream rows: the header's disclosure click, the entries'
// stripes and selection colour, an entry without a name, names cut on a
// character boundary, and the drag described by the drag state's token.
#include "lists_test_util.h"

#include "boxes/jdrag.h"
#include "graphics/colours/jcolor.h"

#include <string>

using namespace liststest;

namespace {

// Each test paints or clicks rows against colours registered here. The three are pure red, green
// and blue, so a single pixel tells which one the row code picked.
struct Calendar : ::testing::Test {
    void SetUp() override
    {
        // The kernel has to be up before any symbol or colour is registered.
        kivtest::ensure_kernel();
        const struct {
            const char *name;
            kiv_jrgba c;
        } colours[] = {{"inspector_background", {1, 0, 0, 1}},
                       {"refbar_stripe2", {0, 1, 0, 1}},
                       {"inspector_selectedrow", {0, 0, 1, 1}}};
        for (const auto &c : colours)
            jcolor_new(S(c.name), &c.c, nullptr, 0, c.name, "test");
    }
};

// Paints one entry into a fresh image and reads a pixel near the left edge, halfway down the 24
// rows. The new image for each call keeps paint from an earlier entry out of the result, so 0
// means nothing was drawn there.
kiv_uint32 entry_pixel(kiv_lists_test_calendar *c, int index, int selected)
{
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 300, 24);
    kiv_lists_test_calendar_paint_entry(c, index, selected, img);
    const kiv_uint32 p = kiv_graphics_test_image_pixel(img, 5, 12);
    kiv_graphics_test_image_free(img);
    return p;
}

std::string repeat(const char *s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

} // namespace

TEST_F(Calendar, TheHeaderOpensLeftOfX25)
{
    Owner *o = make_calendar_owner();
    auto *c = kiv_lists_test_calendar_new(o, o, 2, nullptr);
    // A click at 25 only reports the current state, which becomes the baseline, so the test holds
    // whether the section starts open or closed.
    const int open = kiv_lists_test_calendar_header_click(c, 25);
    EXPECT_EQ(kiv_lists_test_calendar_header_click(c, 200), open);
    EXPECT_EQ(kiv_lists_test_calendar_header_click(c, 24), 1 - open);
    // The click at 24 toggled the state, so this second toggle brings it back to the baseline.
    EXPECT_EQ(kiv_lists_test_calendar_header_click(c, 0), open);
    kiv_lists_test_calendar_free(c);
    freeobject(o);
}

TEST_F(Calendar, StripesAlternateAndSelectionWins)
{
    Owner *o = make_calendar_owner();
    o->entryName = "patch.kivpat";
    auto *c = kiv_lists_test_calendar_new(o, o, 4, nullptr);
    const kiv_uint32 red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
    struct Case {
        int index, selected;
        kiv_uint32 expected;
    } cases[] = {{0, 0, red}, {1, 0, green}, {2, 0, red}, {3, 0, green}, {0, 1, blue}, {1, 1, blue}};
    for (const auto &k : cases)
        EXPECT_EQ(entry_pixel(c, k.index, k.selected), k.expected) << "entry " << k.index << " selected " << k.selected;
    // no name: not even the background
    o->entryName = nullptr;
    // The fresh image stays 0 even for the selected entry, so a missing name wins over selection
    // as well as over the stripe.
    EXPECT_EQ(entry_pixel(c, 1, 0), 0u);
    EXPECT_EQ(entry_pixel(c, 1, 1), 0u);
    // a 3,000-byte name paints like any other
    const std::string long_name = repeat("\xC3\xA9", 1500);
    // The owner keeps only the pointer, so long_name must outlive every paint that uses it.
    o->entryName = long_name.c_str();
    EXPECT_EQ(entry_pixel(c, 2, 0), red);
    kiv_lists_test_calendar_free(c);
    freeobject(o);
}

TEST_F(Calendar, LongNamesAreCutOnACharacterBoundary)
{
    // The 2048-byte buffer leaves 2047 bytes for text. Two-byte characters fit 1023 times, giving
    // 2046; three-byte ones 682 times, also 2046; four-byte ones 511 times, giving 2044. In the
    // last case the final character would need bytes 2047 and 2048, so it is dropped whole.
    struct Case {
        std::string name;
        size_t kept;
    } cases[] = {
        {"short", 5},
        {repeat("a", 3000), 2047},
        {repeat("\xC3\xA9", 1500), 2046},         // two-byte characters
        {repeat("\xE2\x82\xAC", 1000), 2046},     // three-byte characters
        {repeat("\xF0\x9F\x8E\xB5", 750), 2044},  // four-byte characters
        {repeat("a", 2047), 2047},
        {repeat("a", 2046) + "\xC3\xA9", 2046},
    };
    for (const auto &k : cases) {
        char out[2048];
        const size_t n = kiv_lists_test_calendar_copy_name(k.name.c_str(), out, sizeof out);
        EXPECT_EQ(n, k.kept) << k.name.size() << " bytes";
        EXPECT_TRUE(std::string(out) == k.name.substr(0, k.kept)) << k.name.size() << " bytes";
    }
}

TEST_F(Calendar, AnEntryDragIsDescribedByTheToken)
{
    Owner *o = make_calendar_owner();
    o->entryName = "a.kivpat";
    Owner *dragObject = make_owner(0);
    auto *c = kiv_lists_test_calendar_new(o, o, 2, dragObject);
    char text[64] = {};
    kiv_lists_test_calendar_describe(c, 1, text, sizeof text);
    // The text must describe the current drag and also convert back to that same drag.
    EXPECT_STREQ(text, jdrag_describe(jdrag_get()));
    EXPECT_EQ(jdrag_fromstring(text), jdrag_get());
    EXPECT_EQ(dragObject->dragrole, S("file"));
    // The drag object hears only the name; the role reaches it through its dragrole attribute,
    // which records nothing.
    ASSERT_EQ(selectors(dragObject), (std::vector<std::string>{"setname"}));
    EXPECT_EQ(dragObject->heard->front().names, (std::vector<std::string>{"entry"}));
    EXPECT_EQ(jdrag_getobject(jdrag_get(), 0), static_cast<void *>(dragObject));
    // the owner refuses: no drag
    o->dragAnswer = 0;
    // The buffer still holds the previous description, so an empty result proves the refusal
    // overwrote it.
    kiv_lists_test_calendar_describe(c, 1, text, sizeof text);
    EXPECT_STREQ(text, "");
    kiv_lists_test_calendar_free(c);
    // no drag object on the stream: no drag
    o->dragAnswer = 1;
    c = kiv_lists_test_calendar_new(o, o, 2, nullptr);
    kiv_lists_test_calendar_describe(c, 0, text, sizeof text);
    EXPECT_STREQ(text, "");
    kiv_lists_test_calendar_free(c);
    freeobject(dragObject);
    freeobject(o);
}

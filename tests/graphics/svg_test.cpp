// SVG pictures: sizes from the origin, drawing at their own coordinates and
// fitted into a rectangle (against the toolkit's own fitted draw), colour
// remaps, the cache (one read, entries dropped while views still draw the
// picture), files and names, and hostile documents.
#include <gtest/gtest.h>

#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "../files/files_test_util.h"
#include "graphics/svg/jsvg_internal.h"
#include "graphics_test_util.h"
#include "image_test_util.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

using namespace graphicstest;

// The body goes in unescaped, so callers must pass well-formed markup. The root declares the xlink
// prefix because several bodies below use xlink:href, which a namespace-aware parser would
// otherwise not resolve. The size string is pasted in whole as attributes.
std::string svg(const std::string &body, const char *size = "width=\"100\" height=\"100\"")
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ") +
           size + ">" + body + "</svg>";
}

// Owns one picture handle for the length of a scope. The destructor also runs when the document
// was refused and p is null, so jsvg_destroy has to accept null. Copying is deleted because two
// owners would destroy the same handle twice.
struct Svg {
    kiv_jsvg *p;
    explicit Svg(const std::string &xml) : p(jsvg_create_from_xmlstring(xml.c_str())) {}
    explicit Svg(kiv_jsvg *image) : p(image) {}
    ~Svg() { jsvg_destroy(p); }
    Svg(const Svg &) = delete;
    Svg &operator=(const Svg &) = delete;
    // Lends the handle to the C calls without giving up ownership; the callee must not destroy it.
    operator kiv_jsvg *() const { return p; }
};

// Packs three bytes into 24 bits and writes them as four 6-bit indexes into the table. A short
// tail is padded with "=": "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==". Empty input
// gives an empty string.
std::string base64(const std::string &in)
{
    static const char *t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for inputs shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte of 0x80 or more, common in a PNG,
        // would otherwise be sign-extended and spoil the bits of its neighbours.
        const unsigned v = unsigned(uint8_t(in[i])) << 16 | unsigned(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    }
    // The loop leaves i at the first unread byte, with zero, one or two bytes to go. With none
    // left neither branch runs and no padding is written.
    if (i + 1 == in.size()) {
        const unsigned v = unsigned(uint8_t(in[i])) << 16;
        out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const unsigned v = unsigned(uint8_t(in[i])) << 16 | unsigned(uint8_t(in[i + 1])) << 8;
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
    }
    return out;
}

// Gives the tests a temporary directory along with the folder id that the file calls take. Tests
// hand pictures to the process-wide cache, so the fixture empties it after them and no entry
// reaches the next test.
struct SvgPictures : ::testing::Test {
    filestest::TempDir tmp;
    short folder = 0;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        folder = tmp.id();
        ASSERT_NE(folder, 0);
    }
    void TearDown() override { jsvg_cache_clear(); }
    // A red PNG of w x h pixels as a data link.
    std::string png_link(int w, int h)
    {
        kiv_jsurface *s = filled(w, h, {1, 0, 0, 1});
        const std::string file = tmp.dir() + "/red.png";
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
        // returns void. The surface is therefore destroyed even when the write fails.
        EXPECT_EQ(kiv_graphics_test_write_png(s, file.c_str()), 0);
        jgraphics_surface_destroy(s);
        // The link carries the bytes themselves, so it stays valid when a later call overwrites
        // red.png.
        return "data:image/png;base64," + base64(slurp(file));
    }
};

TEST_F(SvgPictures, SizesAreMeasuredFromTheOrigin)
{
    Svg a(svg("<rect x=\"10\" y=\"10\" width=\"20\" height=\"10\" fill=\"red\"/>"));
    ASSERT_NE(a.p, nullptr);
    double w = -1, h = -1;
    jsvg_get_size(a, &w, &h);
    // The rectangle spans 10 to 30 across and 10 to 20 down, so the size is its right and bottom
    // edge, 30 x 20. It is neither the shape's own 20 x 10 nor the 100 x 100 that the root element
    // states.
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // w and h still hold 30 and 20 here, so the zeros show that a null picture writes both outputs
    // instead of leaving them alone.
    jsvg_get_size(nullptr, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // XML that is no drawing gives a picture that draws nothing
    Svg none("<notsvg><x/></notsvg>");
    ASSERT_NE(none.p, nullptr);
    jsvg_get_size(none, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    Canvas c(20, 20);
    jsvg_render(none, c.g);
    EXPECT_EQ(c.drawn(), 0);
    // text that is no XML, and resources of no module
    EXPECT_EQ(jsvg_create_from_xmlstring("this is < not xml"), nullptr);
    EXPECT_EQ(jsvg_create_from_xmlstring(nullptr), nullptr);
    EXPECT_EQ(jsvg_create_from_resource(nullptr, "icon"), nullptr);
}

TEST_F(SvgPictures, RenderedAtItsOwnCoordinatesThroughTheMatrix)
{
    Svg a(svg("<rect x=\"10\" y=\"10\" width=\"20\" height=\"10\" fill=\"#0000ff\"/>"));
    Canvas c(80, 60);
    jgraphics_scale(c.g, 2, 2);
    jsvg_render(a, c.g);
    // At scale 2 the rectangle covers 20 to 60 across and 20 to 40 down. The probes at (25, 25)
    // and (58, 38) lie just inside two opposite corners; (62, 42) and (18, 18) lie just outside
    // them.
    EXPECT_EQ(c.at(25, 25), 0xFF0000FFu);
    EXPECT_EQ(c.at(58, 38), 0xFF0000FFu);
    EXPECT_EQ(c.at(62, 42), 0u);
    EXPECT_EQ(c.at(18, 18), 0u);
    // Nothing is checked after these two calls: surviving a null picture and a null context is the
    // whole test.
    jsvg_render(nullptr, c.g);
    jsvg_render(a, nullptr);
}

TEST_F(SvgPictures, FittedIntoARectangle)
{
    Svg wide(svg("<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"#00ff00\"/>",
                 "width=\"100\" height=\"50\""));
    Canvas c(50, 50);
    const kiv_rect dest{0, 0, 50, 50};
    jgraphics_draw_jsvg(c.g, wide, &dest, 0, 1.0);
    // 50 x 25 from y 12.5
    EXPECT_NEAR(column_coverage(c.surface, 25), 25.0, 0.05);
    EXPECT_NEAR(double(c.at(25, 12) >> 24) / 255.0, 0.5, 0.02);
    EXPECT_EQ(c.at(25, 13), 0xFF00FF00u);
    EXPECT_EQ(c.at(25, 36), 0xFF00FF00u);
    EXPECT_NEAR(double(c.at(25, 37) >> 24) / 255.0, 0.5, 0.02);
    // The outermost columns may lose a little coverage to antialiasing, so the test asks for at
    // least 240 of 255 rather than full alpha.
    EXPECT_GE(c.at(0, 20) >> 24, 0xF0u);
    EXPECT_GE(c.at(49, 20) >> 24, 0xF0u);

    // the toolkit's own fitted draw gives the same pixels
    kiv_graphics_test_image *a = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 64, 64);
    kiv_graphics_test_image *b = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 64, 64);
    kiv_jgraphics *g = jgraphics_create_for_view(kiv_graphics_test_image_graphics(a), nullptr, 64, 64);
    // The fractional x and the odd height put edges on half pixels. The scale is 40/100, so the
    // picture is 40 x 20 from (3.5, 12.5), and the comparison covers blended edge pixels as well
    // as solid ones.
    const kiv_rect r{3.5, 7, 40, 31};
    jgraphics_draw_jsvg(g, wide, &r, 0, 0.75);
    jgraphics_destroy(g);
    kiv_graphics_test_plain_svg_draw(b, wide, 3.5, 7, 40, 31, 0.75);
    int differ = 0, drawn = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            differ += kiv_graphics_test_image_pixel(a, x, y) != kiv_graphics_test_image_pixel(b, x, y);
            drawn += kiv_graphics_test_image_pixel(a, x, y) != 0;
        }
    EXPECT_EQ(differ, 0);
    // Two blank images would also be equal. The picture touches 41 columns by 21 rows, 861 pixels,
    // so more than 500 shows that the comparison had something to compare.
    EXPECT_GT(drawn, 500);
    kiv_graphics_test_image_free(a);
    kiv_graphics_test_image_free(b);

    // half opacity, and a destination of width 0
    Canvas half(50, 50);
    jgraphics_draw_jsvg(half.g, wide, &dest, 0, 0.5);
    EXPECT_NEAR(double(half.at(25, 25) >> 24) / 255.0, 0.5, 0.02);
    Canvas zero(50, 50);
    const kiv_rect flat{0, 0, 0, 50};
    jgraphics_draw_jsvg(zero.g, wide, &flat, 0, 1.0);
    // A null rectangle must draw nothing either. Both calls go to the same canvas, so one count
    // covers them.
    jgraphics_draw_jsvg(zero.g, wide, nullptr, 0, 1.0);
    EXPECT_EQ(zero.drawn(), 0);

    // flag 2 clips to the content: nothing lands outside the fitted picture
    Canvas clipped(50, 50);
    jgraphics_draw_jsvg(clipped.g, wide, &dest, 2, 1.0);
    EXPECT_EQ(clipped.at(25, 5), 0u);
    EXPECT_EQ(clipped.at(25, 45), 0u);
    // The fitted picture covers 50 x 25 = 1250 pixels, so this fails if the clip removes the
    // picture itself along with what lies outside it.
    EXPECT_GT(clipped.drawn(), 1000);
}

// Only plain colours are recoloured: a gradient of red stops stays red
// beside a plain red shape that turns blue.
TEST_F(SvgPictures, RemapLeavesGradientsAlone)
{
    // Both stops are the same red, so the left square is one flat colour and a single exact probe
    // can tell whether the gradient was touched.
    Svg src(svg("<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
                "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#ff0000\"/>"
                "</linearGradient></defs>"
                "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"url(#g)\"/>"
                "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>",
                "width=\"20\" height=\"10\""));
    ASSERT_NE(src.p, nullptr);
    // The order of use is: create from a source, add the pairs, perform, then destroy the result
    // and the remap separately. The picture from perform belongs to the caller.
    kiv_jsvg_remap *r = jsvg_remap_create(src);
    const kiv_jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    jsvg_remap_addcolor(r, &red, &blue);
    kiv_jsvg *out = nullptr;
    jsvg_remap_perform(r, &out);
    ASSERT_NE(out, nullptr);
    Canvas c(20, 10);
    jsvg_render(out, c.g);
    EXPECT_EQ(c.at(5, 5), 0xFFFF0000u);
    EXPECT_EQ(c.at(15, 5), 0xFF0000FFu);
    jsvg_destroy(out);
    jsvg_remap_destroy(r);
}

TEST_F(SvgPictures, RemapsRecolourCopies)
{
    // The shapes stand in columns of ten units so that one probe reads one case: a plain fill, a
    // fill two groups deep, a colour without a pair, a fully transparent fill, and a stroke along
    // y 15.
    Svg src(svg("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
                "<g><g><rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></g></g>"
                "<rect x=\"20\" y=\"0\" width=\"10\" height=\"10\" fill=\"#00ff00\"/>"
                "<rect x=\"30\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\" fill-opacity=\"0\"/>"
                "<line x1=\"0\" y1=\"15\" x2=\"40\" y2=\"15\" stroke=\"#ff0000\" stroke-width=\"4\"/>",
                "width=\"40\" height=\"20\""));
    ASSERT_NE(src.p, nullptr);
    // Draws on a new canvas each time, so a probe can't pick up pixels left by an earlier picture.
    auto draw = [](kiv_jsvg *p) {
        auto c = std::make_unique<Canvas>(40, 20);
        jsvg_render(p, c->g);
        return c;
    };
    kiv_jsvg_remap *r = jsvg_remap_create(src);
    const kiv_jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    jsvg_remap_addcolor(r, &red, &white);
    jsvg_remap_addcolor(r, &red, &blue); // replaces the first pair
    kiv_jsvg *out = nullptr;
    jsvg_remap_perform(r, &out);
    ASSERT_NE(out, nullptr);
    {
        auto c = draw(out);
        EXPECT_EQ(c->at(5, 5), 0xFF0000FFu);
        EXPECT_EQ(c->at(15, 5), 0xFF0000FFu); // nested groups too
        EXPECT_EQ(c->at(25, 5), 0xFF00FF00u);
        EXPECT_EQ(c->at(35, 5), 0u);
        EXPECT_EQ(c->at(20, 15), 0xFF0000FFu); // strokes too
    }
    // the source is never changed, and a second perform is a copy of its own
    kiv_jsvg *again = nullptr;
    jsvg_remap_perform(r, &again);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, out);
    // Destroyed before the second copy is drawn, which shows that the second copy needs nothing
    // from the first.
    jsvg_destroy(out);
    EXPECT_EQ(draw(again)->at(5, 5), 0xFF0000FFu);
    jsvg_destroy(again);
    EXPECT_EQ(draw(src)->at(5, 5), 0xFFFF0000u);

    // one colour for every visible one; transparent stays transparent
    const kiv_jrgba grey{0.5, 0.5, 0.5, 1};
    // The red to blue pair is still registered at this point, so a grey result also shows that the
    // single colour takes precedence over the pairs.
    jsvg_remap_addsinglecolor(r, &grey);
    kiv_jsvg *single = nullptr;
    jsvg_remap_perform(r, &single);
    {
        auto c = draw(single);
        const kiv_uint32 g = c->at(5, 5);
        EXPECT_EQ(g >> 24, 0xFFu);
        // 0.5 of 255 is 127.5, so either rounding is accepted.
        EXPECT_NEAR(double((g >> 16) & 0xFF), 128, 1);
        // Green had no pair before and came through unchanged above; under the single colour it
        // must match the former red exactly.
        EXPECT_EQ(c->at(25, 5), g);
        EXPECT_EQ(c->at(35, 5), 0u);
    }
    jsvg_destroy(single);
    jsvg_remap_destroy(r);
    EXPECT_EQ(draw(src)->at(25, 5), 0xFF00FF00u);
}

TEST_F(SvgPictures, FilesAndNames)
{
    tmp.write("pic.svg", svg("<rect x=\"0\" y=\"0\" width=\"8\" height=\"4\" fill=\"red\"/>"));
    Svg a(jsvg_create_from_file("pic.svg", folder));
    ASSERT_NE(a.p, nullptr);
    double w = 0, h = 0;
    jsvg_get_size(a, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(jsvg_create_from_file("absent.svg", folder), nullptr);
    EXPECT_EQ(jsvg_create_from_file(nullptr, folder), nullptr);
    {
        kivtest::ConsoleMark mark;
        // The bad folder id must fail with a console message as well as a null result, so the mark
        // is set just before the call.
        EXPECT_EQ(jsvg_create_from_file("pic.svg", -32000), nullptr);
        EXPECT_TRUE(mark.has("jsvg_create_from_file: can't get pathname"));
    }
    // a name longer than the buffers is cut and terminated, never overrun
    const std::string longname(3000, 'n');
    EXPECT_EQ(jsvg_create_from_file(longname.c_str(), folder), nullptr);
    // The address of w serves only as a recognisable non-null value and is not dereferenced. A
    // failed load must leave it in place, which a null starting value could not show.
    kiv_jsvg *keep = reinterpret_cast<kiv_jsvg *>(&w);
    jsvg_load_cached(gensym(longname.c_str()), &keep);
    EXPECT_EQ(keep, reinterpret_cast<kiv_jsvg *>(&w));
}

TEST_F(SvgPictures, TheCacheReadsAFileOnceAndOutlivesDroppedEntries)
{
    const std::string body = svg("<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/>");
    const std::string file = tmp.write("kivtest_cached_icon.svg", body);
    // jsvg_load_cached takes a bare name and no folder, so the directory has to be on the search
    // path for the file to be found.
    ASSERT_EQ(path_addpath(folder, 0, 0), 0);
    kiv_symbol *name = gensym("kivtest_cached_icon.svg");

    kiv_jsvg *first = nullptr, *second = nullptr;
    jsvg_load_cached(name, &first);
    ASSERT_NE(first, nullptr);
    std::filesystem::remove(file);
    jsvg_load_cached(name, &second);
    EXPECT_EQ(second, first); // not read again: the file is gone

    // a missing file leaves the pointer as it was
    kiv_jsvg *keep = first;
    jsvg_load_cached(gensym("kivtest_no_such_icon.svg"), &keep);
    EXPECT_EQ(keep, first);

    // two views share the picture; releasing the entry leaves the other painting
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        // Put back before the entry is dropped, because the load at the end of the round has to
        // find the file again.
        tmp.write("kivtest_cached_icon.svg", body);
        kiv_jsvg *viewA = nullptr, *viewB = nullptr;
        jsvg_load_cached(name, &viewA);
        jsvg_load_cached(name, &viewB);
        ASSERT_NE(viewA, nullptr);
        EXPECT_EQ(viewA, viewB);
        if (round == 0)
            jsvg_cache_release(name);
        else
            jsvg_cache_forget(name);
        Canvas c(10, 10);
        jsvg_render(viewB, c.g);
        EXPECT_EQ(c.at(5, 5), 0xFFFF0000u);
        // the next load reads the file again
        kiv_jsvg *fresh = nullptr;
        jsvg_load_cached(name, &fresh);
        ASSERT_NE(fresh, nullptr);
        // Comparing addresses is sound because the old picture is still alive, so its address
        // can't have been reused for the new one.
        EXPECT_NE(fresh, viewA);
        Canvas d(10, 10);
        // Drawn once more now that the name has a new entry: the fresh load must not have freed
        // the picture that older views hold.
        jsvg_render(viewA, d.g);
        EXPECT_EQ(d.at(5, 5), 0xFFFF0000u);
    }
    // Dropping a name that was not cached, or a null name, must be harmless.
    jsvg_cache_release(gensym("kivtest_never_cached.svg"));
    jsvg_cache_forget(nullptr);
    // The pointers obtained above are borrowed from the cache, so none of them may be used past
    // this call.
    jsvg_cache_clear();
    kiv_jsvg *after = nullptr;
    tmp.write("kivtest_cached_icon.svg", body);
    jsvg_load_cached(name, &after);
    EXPECT_NE(after, nullptr);
    path_removefromsearchpath(nullptr, folder, 0);
}

// Hostile documents: each is refused or loads and draws safely, quickly,
// reading nothing the document names outside itself.
TEST_F(SvgPictures, HostileDocumentsAreRefusedOrMadeSafe)
{
    // a picture on disk that an <image> link names by its absolute path
    kiv_jsurface *red = filled(16, 16, {1, 0, 0, 1});
    const std::string outside = tmp.dir() + "/outside.png";
    ASSERT_EQ(kiv_graphics_test_write_png(red, outside.c_str()), 0);
    jgraphics_surface_destroy(red);
    const std::string secret = tmp.write("secret.dtd", "<!ENTITY leak \"leaked\">");

    // Well-formed but 100000 levels deep, so code that recurses once per level would need a stack
    // frame for each group.
    std::string nested;
    for (int i = 0; i < 100000; i++)
        nested += "<g>";
    nested += "<rect width=\"5\" height=\"5\"/>";
    for (int i = 0; i < 100000; i++)
        nested += "</g>";
    // Entity a is ten characters and each later one is ten references to the one before, so b is
    // 100 characters and j would expand to 10 to the power 10.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'j'; c++) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; i++)
            laughs += std::string("&") + char(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>" + svg("<text>&j;</text>");

    // The PNG itself is only 8 x 8. The huge size in the case below comes from the width and
    // height attributes, and the same link is used at its natural size at the end of the test.
    const std::string big = png_link(8, 8);
    struct Case {
        const char *what;
        std::string xml;
        bool loads;
    } cases[] = {
        {"a <use> of itself", svg("<use id=\"u\" xlink:href=\"#u\"/><rect width=\"5\" height=\"5\"/>"), true},
        {"a <use> inside what it links to",
         svg("<g id=\"g\"><rect width=\"5\" height=\"5\"/><use xlink:href=\"#g\"/></g>"), true},
        {"a mutual pair of <use>",
         svg("<use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/><rect width=\"5\" height=\"5\"/>"),
         true},
        {"an <image> naming an absolute path",
         svg("<image x=\"0\" y=\"0\" width=\"16\" height=\"16\" xlink:href=\"" + outside + "\"/>"), true},
        {"an <image> naming a file link",
         svg("<image x=\"0\" y=\"0\" width=\"16\" height=\"16\" xlink:href=\"file://" + outside + "\"/>"), true},
        {"an image 100000 wide from a data link",
         svg("<image x=\"0\" y=\"0\" width=\"100000\" height=\"100000\" xlink:href=\"" + big + "\"/>"), true},
        {"a SYSTEM doctype naming a local file",
         "<?xml version=\"1.0\"?><!DOCTYPE svg SYSTEM \"" + secret + "\">" + svg("<text>&leak;</text>"), true},
        {"nested entities", laughs, false},
        {"100000 nested groups", svg(nested), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        Svg p(c.xml);
        // A case with loads false must be refused. One with loads true is drawn if it gives a
        // picture, and a null result is accepted too.
        if (!c.loads) {
            EXPECT_EQ(p.p, nullptr);
        } else if (p.p) {
            Canvas canvas(64, 64);
            jsvg_render(p, canvas.g);
            const kiv_rect r{0, 0, 64, 64};
            // Draws both with flag 2, which clips to the content, and without it, so a document
            // has to survive both ways through the fitted draw.
            jgraphics_draw_jsvg(canvas.g, p, &r, 2, 1.0);
            jgraphics_draw_jsvg(canvas.g, p, &r, 0, 1.0);
            // The check is selected by words in the case's description, so rewording "path" or
            // "file link" there would silently drop it.
            if (std::string(c.what).find("path") != std::string::npos ||
                std::string(c.what).find("file link") != std::string::npos) {
                EXPECT_EQ(canvas.at(8, 8), 0u); // the file was not read
            }
        }
        // well within what an untimed loop would take (a generous bound)
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }

    // an embedded picture inside the caps is kept
    Svg kept(svg("<image x=\"0\" y=\"0\" width=\"8\" height=\"8\" xlink:href=\"" + big + "\"/>"));
    // The cap must not reject ordinary embedded pictures: this is the link from the oversized
    // case, shown at 8 x 8.
    ASSERT_NE(kept.p, nullptr);
    Canvas canvas(16, 16);
    jsvg_render(kept, canvas.g);
    EXPECT_EQ(canvas.at(4, 4), 0xFFFF0000u);
}

TEST_F(SvgPictures, AnIconWithThePublicDoctypeLoads)
{
    const std::string icon = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                             "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                             "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
                             "<!-- a play button -->\n" +
                             svg("<path d=\"M4 2 L20 12 L4 22 Z\" fill=\"#333333\"/>", "width=\"24\" height=\"24\"");
    Svg p(icon);
    ASSERT_NE(p.p, nullptr);
    double w = 0, h = 0;
    jsvg_get_size(p, &w, &h);
    // The path runs from x 4 to 20 and y 2 to 22, so the size is 20 x 22 although the root element
    // says 24 x 24.
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 22);
    Canvas c(24, 24);
    jsvg_render(p, c.g);
    // At y 12 the triangle spans x 4 to 20, so this probe lies well inside it.
    EXPECT_EQ(c.at(8, 12), 0xFF333333u);
    // the same from a file
    tmp.write("play.svg", icon);
    Svg f(jsvg_create_from_file("play.svg", folder));
    ASSERT_NE(f.p, nullptr);
}

} // namespace

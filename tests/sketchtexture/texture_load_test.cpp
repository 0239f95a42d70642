// Loading textures on the pixel-buffer root: a 2-D image surface, image
// files read by name (an upper-case ".EXR" as any image, ".exr" refused
// without the OpenEXR reader), the file attribute, and the typed read.
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>

#include <fstream>

#include "kiv_test_tempdir.h"
#include "texture_root_fixture.h"
#include "texture_test_util.h"

using namespace textest;
using TextureLoad = OnRoot;

namespace {

// The values are in the BGRA order that Probe::at returns, so red has its 255 in the third place
// and blue in the first.
const std::vector<int> kRed = {0, 0, 255, 255}, kGreen = {0, 255, 0, 255}, kBlue = {255, 0, 0, 255},
                       kWhite = {255, 255, 255, 255};

// Fills the surface row by row and starts the colour list again when it runs out: with {R, G, B,
// W} at 2 x 2, pixel (0, 1) has index 2 and is blue, while {G} alone makes every pixel green. The
// list must not be empty, because its size is the divisor. The caller destroys the surface.
kiv_jsurface *surface(std::vector<kiv_jrgba> colours, kiv_int32 w, kiv_int32 h)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    for (kiv_int32 y = 0; y < h; y++)
        for (kiv_int32 x = 0; x < w; x++)
            jgraphics_image_surface_set_pixel(s, x, y, colours[size_t(y * w + x) % colours.size()]);
    return s;
}

// The four corners of the texture on a quad, BGRA, top-left first.
std::vector<std::vector<int>> corners(trq_gl_texture *x)
{
    // The probe is 64 pixels wide, so 8 and 56 lie well inside the left and right halves: a 2 x 2
    // texture gives one texel per sample.
    Probe probe;
    EXPECT_EQ(probe.draw(x), 0);
    const auto px = probe.pixels();
    return {Probe::at(px, 8, 8), Probe::at(px, 56, 8), Probe::at(px, 8, 56), Probe::at(px, 56, 56)};
}

void write_png(const kivtest::TempDir &dir, const char *name, std::vector<kiv_jrgba> colours)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. Writing a name that
    // exists replaces the file, which the swap.png steps rely on.
    kiv_jsurface *s = surface(colours, 2, 2);
    ASSERT_EQ(jgraphics_image_surface_writepng(s, name, dir.id(), 0), 0);
    jgraphics_surface_destroy(s);
}

kiv_atom sym_atom(const std::string &s)
{
    kiv_atom a;
    atom_setsym(&a, sym(s.c_str()));
    return a;
}

const kiv_jrgba R{1, 0, 0, 1}, G{0, 1, 0, 1}, B{0, 0, 1, 1}, W{1, 1, 1, 1};

} // namespace

TEST_F(TextureLoad, ASurfaceIsSubmittedInItsOrder)
{
    trq_gl_texture *x = make();
    // With the nearest filter each corner shows one texel unmixed, so the colours can be compared
    // exactly.
    call_setter(x, "filter", "nearest");
    kiv_jsurface *s = surface({R, G, B, W}, 2, 2);
    ASSERT_EQ(trq_gl_texture_fromsurface(x, s), 0);
    // The surface is 2 x 2 and a new texture is 256 x 256, so storage has to be made again. Both
    // flags are read before corners() binds the texture.
    EXPECT_EQ(x->rebuild, 1);
    EXPECT_EQ(x->data_pending, 1);
    EXPECT_EQ(corners(x), (std::vector<std::vector<int>>{kRed, kGreen, kBlue, kWhite}));
    // the same size again: no new storage
    jgraphics_image_surface_set_pixel(s, 0, 0, W);
    ASSERT_EQ(trq_gl_texture_fromsurface(x, s), 0);
    EXPECT_EQ(x->rebuild, 0);
    // Pixel (0, 0) went from red to white, so white here shows that the new data was uploaded
    // although rebuild stayed 0.
    EXPECT_EQ(corners(x)[0], kWhite);
    EXPECT_EQ(trq_gl_texture_fromsurface(x, nullptr), TRQ_ERR_GENERIC);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
}

TEST_F(TextureLoad, ImageFilesAreReadByNameAndExrNeedsItsReader)
{
    kivtest::TempDir dir("textureload");
    write_png(dir, "four.png", {R, G, B, W});
    const std::string png = dir.dir() + "/four.png";
    trq_gl_texture *x = make();
    call_setter(x, "filter", "nearest");
    ASSERT_EQ(send(x, "read", {sym_atom(png)}), 0);
    EXPECT_EQ(value(x, "file"), png);
    const auto four = std::vector<std::vector<int>>{kRed, kGreen, kBlue, kWhite};
    EXPECT_EQ(corners(x), four);
    // the same bytes under an upper-case ".EXR" name: an image like any other
    {
        std::ifstream in(png, std::ios::binary);
        // The unnamed output stream ends with this statement, so the copy is flushed and closed
        // before the texture reads it.
        std::ofstream(dir.dir() + "/x.EXR", std::ios::binary) << in.rdbuf();
    }
    // An all-green picture goes in between, so that seeing the four colours again can only come
    // from reading x.EXR.
    write_png(dir, "green.png", {G});
    ASSERT_EQ(send(x, "read", {sym_atom(dir.dir() + "/green.png")}), 0);
    EXPECT_EQ(corners(x)[3], kGreen);
    ASSERT_EQ(send(x, "read", {sym_atom(dir.dir() + "/x.EXR")}), 0);
    EXPECT_EQ(corners(x), four);
    // ".exr": the reader class is not there
    {
        kivtest::ConsoleMark mark;
        // No y.exr is ever written: the refusal is about the reader and not about the file.
        EXPECT_EQ(send(x, "read", {sym_atom(dir.dir() + "/y.exr")}), TRQ_ERR_GENERIC);
        EXPECT_EQ(mark.count("trq.gl.texture: unable to load OpenEXR file. requires trq.openexr in search path"), 1);
        // A refused read keeps both the name and the picture of the last one that worked.
        EXPECT_EQ(value(x, "file"), dir.dir() + "/x.EXR");
        EXPECT_EQ(corners(x), four);
    }
    // a file that cannot be read leaves the picture
    {
        kivtest::ConsoleMark mark;
        EXPECT_NE(send(x, "read", {sym_atom(dir.dir() + "/missing.png")}), 0);
        EXPECT_EQ(corners(x), four);
    }
    // the file attribute reads a new name, not the same one again; read does
    write_png(dir, "swap.png", {R, G, B, W});
    call_setter(x, "file", dir.dir() + "/swap.png");
    EXPECT_EQ(corners(x), four);
    // The file now holds only blue under the name the attribute already has, so a second read
    // would show blue; the four colours show that the setter skipped it.
    write_png(dir, "swap.png", {B});
    call_setter(x, "file", dir.dir() + "/swap.png");
    EXPECT_EQ(corners(x), four) << "the same name again through file";
    ASSERT_EQ(send(x, "read", {sym_atom(dir.dir() + "/swap.png")}), 0);
    EXPECT_EQ(corners(x)[0], kBlue) << "through read";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
}

TEST_F(TextureLoad, TheTypedReadAnswersTheNameAndWhetherItWasRead)
{
    kivtest::TempDir dir("textureload");
    write_png(dir, "one.png", {R});
    trq_gl_texture *x = make();
    struct Row {
        std::string name;
        kiv_atom_long read;
    };
    // One row is read and the other refused. Both must still answer an array of two atoms, the
    // name and then 1 or 0.
    const Row rows[] = {{dir.dir() + "/one.png", 1}, {dir.dir() + "/one.exr", 0}};
    for (const Row &r : rows) {
        kiv_atom a = sym_atom(r.name), rv{};
        kivtest::ConsoleMark mark;
        // the typed entry of "read"
        kiv_messlist *typed = object_typedwrapper_get(x, sym("read"));
        ASSERT_NE(typed, nullptr);
        using Typed = trq_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *);
        ASSERT_EQ(reinterpret_cast<Typed>(typed->m_fun)(x, sym("read"), 1, &a, &rv), r.read ? 0 : TRQ_ERR_GENERIC)
            << r.name;
        ASSERT_EQ(atom_gettype(&rv), KIV_A_OBJ) << r.name;
        auto *aa = static_cast<kiv_atomarray *>(atom_getobj(&rv));
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // The atoms belong to the array, so they are checked before object_free releases it.
        ASSERT_EQ(atomarray_getatoms(aa, &ac, &av), 0);
        ASSERT_EQ(ac, 2);
        EXPECT_EQ(atom_getsym(av), sym(r.name.c_str()));
        EXPECT_EQ(atom_getlong(av + 1), r.read) << r.name;
        object_free(aa);
    }
    trq_object_free(x);
}

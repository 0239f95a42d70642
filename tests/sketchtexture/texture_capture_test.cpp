// Capture, grabs and copies on the pixel-buffer root: the capture set-up's
// size and depth bits, drawing captured into a texture, further targets,
// the screen grab's region and format set-up, the grab and capture roads
// read back, the depth grab, the copy of another texture and the capture
// source's notifications.
#include <cstddef>
#include <memory>

#include "readback.h"
#include "texture_root_fixture.h"
#include "texture_test_util.h"

using namespace textest;
using TextureCapture = OnRoot;

namespace {

// Widened to int so that a failed comparison prints numbers and not characters. The caller must
// have n readable bytes at p.
std::vector<int> bytes(const unsigned char *p, int n)
{
    return std::vector<int>(p, p + n);
}

kiv_atom long_atom(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}

trq_err grab(trq_gl_texture *x, kiv_ptr_int w, kiv_ptr_int h, kiv_ptr_int ox = 0, kiv_ptr_int oy = 0)
{
    return trq_gl_texture_screen_grab(x, w, h, ox, oy);
}

// A texture for capture: colour, of that size.
trq_gl_texture *capture_texture(const char *dim, const char *rectangle = "1")
{
    trq_gl_texture *x = make();
    call_setter(x, "dim", dim);
    call_setter(x, "rectangle", rectangle);
    call_setter(x, "capture_buffer", "color");
    return x;
}

// The texture read back into a new char ARGB matrix of its size (the
// context is not switched).
void *read_back(trq_gl_texture *x, kiv_int32 w, kiv_int32 h)
{
    // The caller frees the matrix. The send is checked with EXPECT because ASSERT cannot be used
    // in a function that returns a value, so the matrix comes back even after a failed read.
    void *dest = matrix("char", 4, {w, h});
    EXPECT_EQ(send(x, "tomatrix", {obj_atom(dest), long_atom(0), long_atom(0)}), 0);
    return dest;
}

// Cells hold alpha, red, green, blue in that order, so opaque red is 255, 255, 0, 0.
const std::vector<int> kRed = {255, 255, 0, 0}, kBlue = {255, 0, 0, 255};

// The least a capture source needs here: an object header and a size. The header comes first
// because the object calls treat a pointer to the struct as a pointer to the object.
struct Source {
    kiv_object header;
    kiv_int32 width, height;
};

// The class is built and registered on the first call and kept in a static, so later calls return
// the same class and do not register its name twice.
kiv_class *source_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("texture_test_capture_source", nullptr, nullptr, sizeof(Source), KIV_A_CANT, 0);
        // Each attribute is tied to its struct field by byte offset, so a value the test writes
        // into the struct is what a reader of the attribute gets.
        for (auto [name, off] :
             {std::pair{"width", offsetof(Source, width)}, std::pair{"height", offsetof(Source, height)}})
            trq_class_addattr(k, trq_object_new_imp(sym("trq_attr_offset"), 6, name, sym("long"),
                                                    reinterpret_cast<void *>(0x08040000), nullptr, nullptr,
                                                    reinterpret_cast<void *>(off)));
        trq_class_register(k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(TextureCapture, TheSetUpSizesTheStorageAndTakesTheContextsDepthBits)
{
    // The rows expect 24 as the depth taken from the context, so another depth buffer would make
    // their numbers wrong.
    ASSERT_EQ(trq_gl_support_get()->word[TRQ_GL_SUPPORT_DEPTH_BITS], 24) << "measured: a 24-bit depth buffer";
    struct Row {
        const char *rectangle;
        kiv_int32 depthbits_before;
        GLenum target;
        kiv_int32 w, h, depthbits_after;
    };
    // A 2-D texture of 300 by 200 becomes 512 by 512: 300 goes up to the next power of two and the
    // height takes the same side, although 200 alone would need just 256. A rectangle keeps its
    // size. Depth bits of 16 are replaced by the context's 24, but 0, no depth wanted, stays 0.
    const Row rows[] = {
        {"0", 16, GL_TEXTURE_2D, 512, 512, 24},
        {"1", 16, GL_TEXTURE_RECTANGLE, 300, 200, 24},
        {"1", 0, GL_TEXTURE_RECTANGLE, 300, 200, 0},
    };
    for (const Row &r : rows) {
        trq_gl_texture *x = capture_texture("300 200", r.rectangle);
        trq_attr_setlong(x, sym("capture_depthbits"), r.depthbits_before);
        kivtest::ConsoleMark mark;
        // Nothing is drawn between begin and end, so what the checks below see comes from the
        // set-up alone.
        ASSERT_EQ(send(x, "begin_capture", {}), 0) << r.rectangle;
        ASSERT_EQ(send(x, "end_capture", {}), 0) << r.rectangle;
        EXPECT_EQ(x->gltarget, kiv_int32(r.target)) << r.rectangle;
        EXPECT_EQ(x->width, r.w) << r.rectangle;
        EXPECT_EQ(x->height, r.h) << r.rectangle;
        EXPECT_EQ(x->capture_depthbits, r.depthbits_after) << r.depthbits_before;
        EXPECT_EQ(x->glformat, kiv_int32(GL_BGRA));
        EXPECT_EQ(x->glinternal, kiv_int32(GL_RGBA8));
        EXPECT_EQ(x->capturing, 2);
        // The object's own fields say only what it believes, so GL is asked for the real storage.
        // The level query reads the texture bound to the target, hence the bind before it and the
        // return to 0 after.
        GLint w = 0, h = 0;
        glBindTexture(GLenum(x->gltarget), GLuint(x->texture_name));
        glGetTexLevelParameteriv(GLenum(x->gltarget), 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GLenum(x->gltarget), 0, GL_TEXTURE_HEIGHT, &h);
        glBindTexture(GLenum(x->gltarget), 0);
        EXPECT_EQ(w, r.w) << "the storage";
        EXPECT_EQ(h, r.h) << "the storage";
        EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        trq_object_free(x);
    }
    // the set-up asks for a readback first
    trq_gl_texture *x = make();
    EXPECT_EQ(trq_gl_texture_setup_capture(x, 1), TRQ_ERR_INVALID_PTR);
    trq_object_free(x);
}

// The erase colour fills the texture with blue and the drawing covers the top-left quadrant with
// red, so a flip or a shift would show at the checked cells.
TEST_F(TextureCapture, DrawingCapturedIntoATextureReadsBackUpright)
{
    trq_gl_texture *x = capture_texture("64 64");
    call_setter(x, "erase_color", "0 0 1 1");
    ASSERT_EQ(send(x, "begin_capture", {}), 0);
    // 3 while the capture is open; the set-up test above finds 2 once it has ended.
    EXPECT_EQ(x->capturing, 3);
    Probe::draw_red_top_left();
    ASSERT_EQ(send(x, "end_capture", {}), 0);
    void *dest = read_back(x, 64, 64);
    // the capture road: through the readback
    ASSERT_NE(x->readback, nullptr);
    // Half of 64 is 32, so the red cells run from 0 to 31 both ways. (0, 0) and (31, 31) are the
    // quadrant's outer and inner corners, and the two blue checks lie in the bottom-left and
    // top-right corners.
    EXPECT_EQ(bytes(cell(dest, 0, 0), 4), kRed);
    EXPECT_EQ(bytes(cell(dest, 31, 31), 4), kRed);
    EXPECT_EQ(bytes(cell(dest, 0, 63), 4), kBlue);
    EXPECT_EQ(bytes(cell(dest, 63, 0), 4), kBlue);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(dest);
    trq_object_free(x);
}

TEST_F(TextureCapture, FurtherTargetsAreTexturesUpToSixteenInAll)
{
    trq_gl_texture *x = capture_texture("8 8");
    std::vector<trq_gl_texture *> others;
    std::vector<kiv_atom> args;
    void *not_a_texture = matrix("char", 4, {2, 2});
    for (int i = 0; i < 20; i++) {
        // The sixth argument is a matrix. It must be passed over without using up a target, which
        // leaves 19 textures among the 20 arguments.
        if (i == 5) {
            args.push_back(obj_atom(not_a_texture));
            continue;
        }
        others.push_back(capture_texture("8 8"));
        args.push_back(obj_atom(others.back()));
    }
    ASSERT_EQ(args.size(), 20u);
    kivtest::ConsoleMark mark;
    ASSERT_EQ(send(x, "begin_capture", args), 0);
    // the texture and the first fifteen textures among the arguments
    for (size_t i = 0; i < others.size(); i++)
        EXPECT_EQ(others[i]->readback != nullptr, i < 15) << "argument texture " << i;
    auto *rb = static_cast<trq_gl_readback *>(x->readback);
    ASSERT_NE(rb, nullptr);
    ASSERT_NE(rb->fbo, nullptr);
    // the driver takes eight
    EXPECT_EQ(rb->fbo->count, 8);
    // The 16 includes x itself besides the fifteen accepted arguments. The limit on textures and
    // the driver's limit apply one after the other: 20 arguments give 16 targets, and 8 of those
    // are attached.
    EXPECT_EQ(mark.count("trq.gl.fbo: 16 capture targets asked, 8 attached (the driver's limit)"), 1);
    // Ended before the argument textures are freed, because they are targets of the capture until
    // then.
    ASSERT_EQ(send(x, "end_capture", {}), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (trq_gl_texture *o : others)
        trq_object_free(o);
    trq_object_free(not_a_texture);
    trq_object_free(x);
}

TEST_F(TextureCapture, TheScreenGrabRegion)
{
    Probe probe;
    ASSERT_TRUE(probe.complete());
    struct Row {
        const char *adapt, *rectangle, *dim; // dim: null keeps the default
        kiv_ptr_int w, h, ox;
        const char *dim_after;
        GLenum target;
        std::vector<double> region; // texel x, y, width, height
    };
    // With adapt on, the size is the grab less its offset, raised to powers of two for 2-D: 640 -
    // 40 = 600, then 1024. A texture smaller than the draw buffer is centred: for 600 the margin
    // is (640 - 600) / 2 = 20, plus the offset 40 gives x 60, and 640 - 60 leaves a width of 580.
    // In the last row (640 - 256) / 2 = 192 and (480 - 256) / 2 = 112.
    const Row rows[] = {
        {"1", "0", nullptr, 640, 480, 0, "1024 512 0", GL_TEXTURE_2D, {0, 0, 640, 480}},
        {"1", "1", nullptr, 640, 480, 0, "640 480 0", GL_TEXTURE_RECTANGLE, {0, 0, 640, 480}},
        {"1", "1", nullptr, 640, 480, 40, "600 480 0", GL_TEXTURE_RECTANGLE, {60, 0, 580, 480}},
        {"1", "0", nullptr, 640, 480, 40, "1024 512 0", GL_TEXTURE_2D, {40, 0, 600, 480}},
        {"0", "1", "256 256", 200, 100, 0, "256 256 0", GL_TEXTURE_RECTANGLE, {0, 0, 200, 100}},
        // centred on the draw buffer: past the texture's side, which GL refuses
        {"0", "1", "256 256", 640, 480, 0, "256 256 0", GL_TEXTURE_RECTANGLE, {192, 112, 256, 256}},
    };
    for (const Row &r : rows) {
        trq_gl_texture *x = make();
        if (r.dim)
            call_setter(x, "dim", r.dim);
        call_setter(x, "adapt", r.adapt);
        call_setter(x, "rectangle", r.rectangle);
        const std::string what = std::string("adapt ") + r.adapt + " rectangle " + r.rectangle + " " +
                                 std::to_string(r.w) + "x" + std::to_string(r.h) + " +" + std::to_string(r.ox);
        Recording recording;
        // Returns 0 in the last row too, where GL refuses the copy: 192 + 256 = 448 lies beyond
        // the side of 256.
        ASSERT_EQ(grab(x, r.w, r.h, r.ox), 0) << what;
        EXPECT_EQ(value(x, "dim"), r.dim_after) << what;
        EXPECT_EQ(x->gltarget, kiv_int32(r.target)) << what;
        // The recorded call holds the target, the offset inside the texture, the corner read in
        // the draw buffer and the size. The two zeros are that corner, so the region's x and y
        // move the destination and not the source.
        std::vector<double> region = {double(r.target), r.region[0], r.region[1], 0, 0, r.region[2], r.region[3]};
        EXPECT_EQ(recorded("CopyTexSubImage2D"), (std::vector<Call>{{"CopyTexSubImage2D", region}})) << what;
        // Throws away the error of the refused copy, so that it does not turn up in a later check.
        while (glGetError() != GL_NO_ERROR) {
        }
        trq_object_free(x);
    }
}

TEST_F(TextureCapture, TheFormatSetUpRunsOnTheFirstTwoGrabsAndAnEmptyGrabCopiesNothing)
{
    Probe probe;
    trq_gl_texture *x = make();
    struct Round {
        kiv_int32 toggle; // after the grab
        bool creates;     // a new texture for it
    };
    // The toggle goes 0, 1, 0 and then rests. It reads 0 after both the second and the third grab,
    // so GenTextures is what tells them apart: the second still makes a new texture and the third
    // reuses it.
    const Round rounds[] = {{1, true}, {0, true}, {0, false}};
    for (const Round &r : rounds) {
        Recording recording;
        ASSERT_EQ(grab(x, 32, 32), 0);
        EXPECT_EQ(x->capture_format_toggle, r.toggle);
        EXPECT_EQ(!recorded("GenTextures").empty(), r.creates);
        EXPECT_EQ(recorded("CopyTexSubImage2D").size(), 1u);
        EXPECT_EQ(x->colormode_code, TRQ_GL_RGBA);
        EXPECT_EQ(x->flip, 0);
    }
    {
        Recording recording;
        kivtest::ConsoleMark mark;
        // A width of 0 is a warning and not a failure. The grab still binds and unbinds, so the
        // matrix stack stays balanced, and just the copy is left out.
        ASSERT_EQ(grab(x, 0, 32), 0);
        EXPECT_EQ(mark.count("trq.gl.texture: warning attempting to grab empty region"), 1);
        EXPECT_TRUE(recorded("CopyTexSubImage2D").empty());
        EXPECT_EQ(recorded("PopMatrix").size(), 1u) << "unbound";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
}

TEST_F(TextureCapture, TheGrabRoadKeepsRedAndBlue)
{
    Probe probe;
    Probe::draw_red_top_left();
    trq_gl_texture *x = make();
    ASSERT_EQ(grab(x, 64, 64), 0);
    // the screen grab's own format: internal GL_RGBA from BGRA data
    EXPECT_EQ(x->glformat, kiv_int32(GL_BGRA));
    EXPECT_EQ(x->glinternal, kiv_int32(GL_RGBA));
    // No readback object is made on this road, unlike the capture road, so the matrix is filled
    // from the texture by other means.
    EXPECT_EQ(x->readback, nullptr);
    void *dest = read_back(x, 64, 64);
    // the grab keeps GL's rows, the bottom one first
    EXPECT_EQ(bytes(cell(dest, 0, 63), 4), kRed);
    // Row y on the screen lands in row 63 - y, so the red rows 0 to 31 come out as 63 to 32, and
    // (31, 32) is the inner corner of the quadrant.
    EXPECT_EQ(bytes(cell(dest, 31, 32), 4), kRed);
    EXPECT_EQ(bytes(cell(dest, 0, 0), 4), kBlue);
    EXPECT_EQ(bytes(cell(dest, 63, 63), 4), kBlue);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(dest);
    trq_object_free(x);
}

TEST_F(TextureCapture, TheDepthGrabHoldsTheDrawnDepth)
{
    // The probe needs a depth buffer here, as the grab copies depth and not colour.
    Probe probe(true);
    ASSERT_TRUE(probe.complete());
    Probe::draw_red_top_left();
    trq_gl_texture *x = make();
    kivtest::ConsoleMark mark;
    ASSERT_EQ(trq_gl_texture_depth_grab(x, 64, 64), 0);
    EXPECT_EQ(mark.count("trq.gl.texture: depth textures not supported by hardware!"), 0);
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
    EXPECT_EQ(value(x, "capture_buffer"), "depth");
    EXPECT_EQ(x->glformat, kiv_int32(GL_DEPTH_COMPONENT));
    EXPECT_EQ(x->glinternal, kiv_int32(GL_DEPTH_COMPONENT24));
    std::vector<float> depth(64 * 64);
    glBindTexture(GLenum(x->gltarget), GLuint(x->texture_name));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GLenum(x->gltarget), 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GLenum(x->gltarget), 0);
    // rows from the bottom: the quad covers the top-left quadrant
    EXPECT_NEAR(depth[size_t(48) * 64 + 16], 0.5f, 0.01f);
    EXPECT_NEAR(depth[size_t(63) * 64 + 0], 0.5f, 0.01f);
    EXPECT_NEAR(depth[size_t(16) * 64 + 16], 1.0f, 0.01f);
    EXPECT_NEAR(depth[size_t(48) * 64 + 48], 1.0f, 0.01f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
}

TEST_F(TextureCapture, AnotherTextureIsCopiedByDrawingIt)
{
    trq_gl_texture *red = make();
    // Both colours are the same red, so the check is about the copy's content and does not depend
    // on which way up it is drawn.
    void *m = quadrant_matrix(64, 64, {255, 255, 0, 0}, {255, 255, 0, 0});
    ASSERT_EQ(send(red, "trq_matrix", {obj_atom(m)}), 0);
    // The copy message takes a name and looks the source up by it, so the texture has to be
    // registered first.
    ASSERT_EQ(trq_object_register(red, sym("texture_test_copy_source")), 0);
    trq_gl_texture *x = make();
    auto copy = [&](const char *name) {
        kiv_atom a;
        atom_setsym(&a, sym(name));
        return send(x, "trq_gl_texture", {a});
    };
    ASSERT_EQ(copy("texture_test_copy_source"), 0);
    EXPECT_EQ(value(x, "dim"), "64 64 0");
    {
        Probe probe;
        ASSERT_EQ(probe.draw(x), 0);
        const auto px = probe.pixels();
        // The probe's pixels are blue, green, red, alpha, so the red given to the matrix as 255,
        // 255, 0, 0 reads 0, 0, 255, 255 here.
        for (auto [px_x, px_y] : {std::pair{2, 2}, std::pair{60, 60}, std::pair{32, 10}})
            EXPECT_EQ(Probe::at(px, px_x, px_y), (std::vector<int>{0, 0, 255, 255})) << px_x << "," << px_y;
    }
    {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(copy("texture_test_no_such_texture"), TRQ_ERR_GENERIC);
        EXPECT_EQ(mark.count("trq.gl.texture: couldn't get source texture object for copy!"), 1);
    }
    // itself: nothing
    ASSERT_EQ(trq_object_register(x, sym("texture_test_copy_itself")), 0);
    // Kept from before the call: copying a texture onto itself must neither make a new GL texture
    // nor start a capture. An empty argument list is accepted in the same way and returns 0.
    const kiv_int32 name = x->texture_name, capturing = x->capturing;
    EXPECT_EQ(copy("texture_test_copy_itself"), 0);
    EXPECT_EQ(x->texture_name, name);
    EXPECT_EQ(x->capturing, capturing);
    EXPECT_EQ(send(x, "trq_gl_texture", {}), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
    trq_object_free(red);
    trq_object_free(m);
}

TEST_F(TextureCapture, TheCaptureSourceGrabsItsSizeWhenItsCaptureIsComplete)
{
    Probe probe;
    auto *source = static_cast<Source *>(trq_object_alloc(source_class()));
    source->width = 32;
    source->height = 16;
    ASSERT_EQ(trq_object_register(source, sym("texture_test_render_stand_in")), 0);
    trq_gl_texture *x = make();
    // The setter finds the source by its registered name and attaches to it at once, so the source
    // has to be registered before this line.
    call_setter(x, "capture_source", "texture_test_render_stand_in");
    EXPECT_EQ(x->capture_source_attached, 1);
    call_setter(x, "capture_buffer", "color");
    // With adapt off a grab keeps the texture's own size, so reaching 32 by 16 below shows that
    // the notification overrode it for that grab.
    call_setter(x, "adapt", "0");
    {
        Recording recording;
        // The grab runs inside the notify call, so its result can be checked straight after.
        ASSERT_EQ(trq_object_notify(source, sym("capture_complete"), nullptr), 0);
        // grabbed with adapt forced on: the source's size
        EXPECT_EQ(value(x, "dim"), "32 16 0");
        EXPECT_EQ(recorded("CopyTexSubImage2D"),
                  (std::vector<Call>{{"CopyTexSubImage2D", {GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 32, 16}}}));
        EXPECT_EQ(x->adapt, 0) << "restored";
    }
    // Only the notification is sent; the source itself still exists. The texture has to let go of
    // it here, since a real free would leave it attached to an object that is gone.
    ASSERT_EQ(trq_object_notify(source, sym("free"), nullptr), 0);
    EXPECT_EQ(x->capture_source_attached, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
    trq_object_free(source);
}

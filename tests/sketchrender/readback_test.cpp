// The readback on the pixel-buffer root: multi-target clears, the texture
// binding kept across a capture, the driver's target limit, and the read into
// char and float matrices with the copy description the destination takes.
#include <cstring>

#include "render_test_util.h"

using namespace rendertest;

namespace {

// Fixture for tests that need a current context with a clean error flag and matrices that outlive
// the test body. It builds on RootTest, whose TearDown frees whatever is in made.
class Readback : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        // A failed ASSERT inside the base SetUp returns from that function alone, so this one
        // would carry on. Without the check, the loop below could call GL with no context current.
        if (HasFatalFailure())
            return;
        // glGetError hands out one recorded flag per call, so it is repeated until none is left.
        // The GL_NO_ERROR checks in the tests then report errors raised by the test itself and not
        // by making the context.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    // Defaults are filled in first, then type and two dimensions are overwritten, so the plane
    // count stays at the default. The matrix goes into made, which makes TearDown its owner: a
    // test must not free it.
    void *matrix(const char *type, kiv_int32 w, kiv_int32 h)
    {
        trq_matrix_info info;
        trq_matrix_info_default(&info);
        info.type = sym(type);
        info.dim[0] = w;
        info.dim[1] = h;
        void *m = trq_object_new_imp(sym("trq_matrix"), 1, &info);
        made.push_back(m);
        return m;
    }
};

// Red into the top-left quadrant of whatever is being drawn into.
void draw_red_top_left()
{
    // With both matrices at identity, the vertices are clip coordinates. The quad from x -1 to 0
    // and y 0 to 1 thus covers the left and upper halves of the current viewport, whatever its
    // size; in a 64 x 32 target that is columns 0 to 31 and rows 16 to 31 counted from the bottom.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Old depth contents could otherwise reject the quad.
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, 0);
    glVertex2f(0, 0);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// Address of one RGBA pixel in the output of pixels_of, so y counts from the bottom row. For w 64,
// x 20 and y 10 the offset is (10 * 64 + 20) * 4 = 2640 bytes. No bounds are checked.
const unsigned char *cell(const std::vector<unsigned char> &px, kiv_int32 w, kiv_int32 x, kiv_int32 y)
{
    return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
}

} // namespace

TEST_F(Readback, ThreeTargetsClearTheFirstToItsColourAndTheOthersToTransparentBlackWhereAutoclearIsSet)
{
    // The second target keeps the default grey erase colour and autoclear 1. Finding zeros in it
    // later shows that its own erase colour was not used.
    TexShape a, b, c;
    a.erase[0] = 1, a.erase[1] = 0, a.erase[2] = 0, a.erase[3] = 1;
    c.autoclear = 0;
    Tex *t[3] = {texture(a), texture(b), texture(c)};
    // the third keeps what it held
    const std::vector<unsigned char> green(64 * 32 * 4, 0);
    std::vector<unsigned char> fill(64 * 32 * 4);
    for (size_t i = 0; i < fill.size(); i += 4)
        fill[i] = 0, fill[i + 1] = 255, fill[i + 2] = 0, fill[i + 3] = 255;
    // Both later targets start out opaque green. Zeros in the second then prove that a clear
    // reached it, and green in the third proves that none did; fresh storage has undefined
    // contents and could prove neither.
    for (Tex *x : {t[1], t[2]}) {
        glBindTexture(GL_TEXTURE_2D, x->facts.name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, fill.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    for (Tex *x : t)
        ASSERT_NE(give_readback(x), nullptr);
    // Every target has a readback of its own, but the one belonging to the first target drives the
    // capture for all three.
    auto *rb = static_cast<trq_gl_readback *>(t[0]->facts.readback);
    void *list[3] = {t[0], t[1], t[2]};
    kivtest::ConsoleMark mark;
    ASSERT_EQ(trq_gl_readback_begin_capture(rb, 3, list), 0);
    EXPECT_EQ(rb->fbo->count, 3);
    // The counting wrapper stores the n of the latest call under this key, so this is the number
    // of buffers selected and not the number of calls.
    EXPECT_EQ(count("glDrawBuffersARB count"), 3);
    // Nothing is drawn between begin and end, so the pixels checked below come from the clears and
    // the earlier upload alone.
    ASSERT_EQ(trq_gl_readback_end_capture(rb), 0);
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
    const unsigned char want[3][4] = {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 255, 0, 255}};
    for (int i = 0; i < 3; i++) {
        // The pixels are fetched from the texture with glGetTexImage, so the check does not depend
        // on the readback's own read path.
        const auto px = pixels_of(t[i]);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 31}, std::pair{20, 10}})
            EXPECT_EQ(std::memcmp(cell(px, 64, x, y), want[i], 4), 0)
                << "target " << i << " at " << x << "," << y << ": " << int(cell(px, 64, x, y)[0]) << " "
                << int(cell(px, 64, x, y)[1]) << " " << int(cell(px, 64, x, y)[2]) << " "
                << int(cell(px, 64, x, y)[3]);
        EXPECT_EQ(t[i]->record.attachment, trq_glfbo_attachment(i));
        EXPECT_EQ(t[i]->record.framebuffer, rb->fbo->name);
    }
    // the next frame finds its framebuffer as it left it
    const kiv_uint32 name = rb->fbo->name;
    ASSERT_EQ(trq_gl_readback_begin_capture(rb, 3, list), 0);
    ASSERT_EQ(trq_gl_readback_end_capture(rb), 0);
    EXPECT_EQ(rb->fbo->name, name) << "not rebuilt";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Readback, ACaptureRestoresTheEnabledTextureBindingAndWithNoTexturingNothing)
{
    Tex *target = texture();
    auto *rb = give_readback(target);
    ASSERT_NE(rb, nullptr);
    void *list[1] = {target};
    struct Row {
        const char *what;
        GLenum enabled;
        GLenum binding;
    } rows[] = {
        {"rectangle", GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_BINDING_RECTANGLE_ARB},
        {"2-D", GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
        {"none", 0, 0},
    };
    for (const Row &r : rows) {
        // A new name for each row means that a binding left over from the row before cannot pass
        // for a restored one.
        GLuint held = 0;
        glGenTextures(1, &held);
        // Both targets are switched off first, so that at most the row's own target is enabled
        // when the capture begins.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        if (r.enabled) {
            glEnable(r.enabled);
            glBindTexture(r.enabled, held);
        }
        ASSERT_EQ(trq_gl_readback_begin_capture(rb, 1, list), 0) << r.what;
        // This has force in the 2-D row, where the target was enabled just before; in the other
        // rows it was already off.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << r.what << ": disabled while capturing";
        ASSERT_EQ(trq_gl_readback_end_capture(rb), 0) << r.what;
        // The saved pair must be back at zero after each capture. The row without texturing runs
        // last, after two that saved a binding, so a stale pair would show up there as a target
        // enabled again.
        EXPECT_EQ(rb->saved_target, 0u);
        EXPECT_EQ(rb->saved_name, 0u);
        if (r.enabled) {
            EXPECT_TRUE(glIsEnabled(r.enabled)) << r.what;
            GLint now = 0;
            glGetIntegerv(r.binding, &now);
            EXPECT_EQ(GLuint(now), held) << r.what;
            glBindTexture(r.enabled, 0);
        } else {
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
        }
        glDeleteTextures(1, &held);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Readback, TwelveTargetsAttachWhatTheDriverTakesSayItOnceAndRaiseNoGlError)
{
    GLint attachments = 0, buffers = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &attachments);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS_ARB, &buffers);
    // The expected count is the smallest of 16 and the two driver limits. If the driver reports 8
    // for both, targets 0 to 7 are attached, 8 to 11 keep attachment 0, and the console line reads
    // "12 capture targets asked, 8 attached". With limits of 12 or more, all twelve are attached.
    const kiv_int32 limit = std::min({kiv_int32(16), kiv_int32(attachments), kiv_int32(buffers)});
    std::vector<void *> list;
    for (int i = 0; i < 12; i++) {
        TexShape s;
        s.width = 16, s.height = 16;
        Tex *t = texture(s);
        ASSERT_NE(give_readback(t), nullptr);
        list.push_back(t);
    }
    auto *rb = static_cast<trq_gl_readback *>(static_cast<Tex *>(list[0])->facts.readback);
    kivtest::ConsoleMark mark;
    ASSERT_EQ(trq_gl_readback_begin_capture(rb, 12, list.data()), 0);
    // Checked between begin and end as well as at the end of the test, so an error from attaching
    // too many targets is pinned to the begin step.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    ASSERT_EQ(trq_gl_readback_end_capture(rb), 0);
    EXPECT_EQ(rb->fbo->count, std::min(12, limit));
    EXPECT_EQ(count("glDrawBuffersARB count"), std::min(12, limit));
    const std::string line = "12 capture targets asked, " + std::to_string(limit) + " attached";
    if (limit < 12) {
        EXPECT_EQ(mark.count(line), 1) << (mark.lines().empty() ? "" : mark.lines()[0]);
    }
    EXPECT_EQ(mark.count("GL Error"), 0);
    for (int i = 0; i < 12; i++) {
        const trq_gl_capture_record &rec = static_cast<Tex *>(list[size_t(i)])->record;
        EXPECT_EQ(rec.attachment, i < limit ? trq_glfbo_attachment(i) : 0u) << i;
    }
    // later frames: no rebuild, no second line
    const kiv_uint32 name = rb->fbo->name;
    // A fresh mark separates the second frame's console output from the line the first frame may
    // have printed.
    kivtest::ConsoleMark again;
    ASSERT_EQ(trq_gl_readback_begin_capture(rb, 12, list.data()), 0);
    ASSERT_EQ(trq_gl_readback_end_capture(rb), 0);
    EXPECT_EQ(rb->fbo->name, name);
    EXPECT_TRUE(again.lines().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Readback, RedInTheTopLeftQuadrantReadsRedAtTheTopLeftCellOfCharAndFloatMatrices)
{
    // Each format is run with a destination of the readback's size and with a smaller one. In map,
    // entry i names the source plane that feeds destination plane i: for RGBA floats {3, 0, 1, 2}
    // takes alpha from plane 3 and red from plane 0, which gives alpha, red, green, blue.
    struct Row {
        const char *what;
        GLenum format, internal, type;
        const char *mtype;
        kiv_int32 dw, dh; // the destination's size after a dim change
        kiv_int32 map[4];
    } rows[] = {
        {"char", GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE, "char", 64, 32, {3, 2, 1, 0}},
        {"char, destination 50 x 20", GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE, "char", 50, 20, {3, 2, 1, 0}},
        {"float32", GL_RGBA, GL_RGBA32F, GL_FLOAT, "float32", 64, 32, {3, 0, 1, 2}},
        {"float32, destination 50 x 20", GL_RGBA, GL_RGBA32F, GL_FLOAT, "float32", 50, 20, {3, 0, 1, 2}},
    };
    for (const Row &r : rows) {
        TexShape s;
        s.format = r.format, s.internal = r.internal, s.type = r.type;
        // The fourth component stays at its default of 1, so cleared pixels are opaque black. That
        // is why the bottom-right check expects full alpha beside zero red.
        s.erase[0] = s.erase[1] = s.erase[2] = 0;
        Tex *t = texture(s);
        auto *rb = give_readback(t);
        ASSERT_NE(rb, nullptr);
        void *list[1] = {t};
        ASSERT_EQ(trq_gl_readback_begin_capture(rb, 1, list), 0) << r.what;
        draw_red_top_left();
        ASSERT_EQ(trq_gl_readback_end_capture(rb), 0) << r.what;
        // the matrix read into may have had its shape changed too
        void *read = matrix("char", r.dw, r.dh);
        trq_matrix_copy_info copy;
        trq_matrix_copy_info_default(&copy);
        ASSERT_EQ(trq_gl_readback_read(rb, t, read, &copy), 0) << r.what;
        trq_matrix_info ri;
        trq_object_method_imp(read, sym("getinfo"), 1, &ri);
        EXPECT_EQ(ri.dim[0], 64) << r.what << ": shaped as the readback";
        EXPECT_EQ(ri.dim[1], 32) << r.what;
        EXPECT_EQ(ri.type, sym(r.mtype)) << r.what;
        EXPECT_EQ(std::vector<kiv_int32>(copy.planemap, copy.planemap + 4),
                  std::vector<kiv_int32>(r.map, r.map + 4))
            << r.what;
        // The destination is made at 64 x 32 and then resized through "setinfo_ex", so the small
        // rows exercise a matrix whose dimensions changed after creation.
        void *dest = matrix(r.mtype, 64, 32);
        trq_matrix_info di;
        trq_object_method_imp(dest, sym("getinfo"), 1, &di);
        di.dim[0] = r.dw, di.dim[1] = r.dh;
        ASSERT_EQ(trq_object_method_imp(dest, sym("setinfo_ex"), 1, &di), nullptr);
        // The info is fetched again because at() reads di by reference and needs the strides that
        // belong to the new size.
        trq_object_method_imp(dest, sym("getinfo"), 1, &di);
        ASSERT_EQ(di.dim[0], r.dw);
        ASSERT_EQ(di.dim[1], r.dh);
        // The description filled in by the read travels with the copy. It carries the plane order
        // and the source range, without which the result would keep the source's plane order and
        // bottom-up rows.
        ASSERT_EQ(trq_object_method_imp(dest, sym("frommatrix"), 2, read, &copy), nullptr) << r.what;
        auto *data = static_cast<unsigned char *>(trq_object_method_imp(dest, sym("getdata"), 0));
        ASSERT_NE(data, nullptr);
        auto at = [&](kiv_int32 x, kiv_int32 y, int plane) -> double {
            // dimstride[1] is the byte step from row to row and dimstride[0] from cell to cell.
            // Using them instead of width times planes stays right when rows are padded.
            unsigned char *p = data + y * di.dimstride[1] + x * di.dimstride[0];
            if (std::string(r.mtype) == "char")
                return p[plane];
            float f;
            // The bytes are copied into a real float, which avoids reading a char buffer through a
            // float pointer.
            std::memcpy(&f, p + plane * 4, 4);
            return f;
        };
        const double one = std::string(r.mtype) == "char" ? 255 : 1.0;
        // cell (0, 0) is the picture's top-left corner: alpha, red, green, blue
        EXPECT_EQ(at(0, 0, 0), one) << r.what;
        EXPECT_EQ(at(0, 0, 1), one) << r.what;
        EXPECT_EQ(at(0, 0, 2), 0) << r.what;
        EXPECT_EQ(at(0, 0, 3), 0) << r.what;
        // the bottom-right corner was cleared to black
        EXPECT_EQ(at(r.dw - 1, r.dh - 1, 1), 0) << r.what;
        EXPECT_EQ(at(r.dw - 1, r.dh - 1, 0), one) << r.what;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Readback, ATextureResizedAfterSetUpIsReadOnlyAsFarAsTheMatrixReaches)
{
    TexShape s;
    s.erase[0] = s.erase[1] = s.erase[2] = 0;
    Tex *t = texture(s);
    auto *rb = give_readback(t);
    ASSERT_NE(rb, nullptr);
    // the storage grows to 128 x 64 before the first capture
    t->facts.width = 128, t->facts.height = 64;
    glBindTexture(GL_TEXTURE_2D, t->facts.name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    void *list[1] = {t};
    ASSERT_EQ(trq_gl_readback_begin_capture(rb, 1, list), 0);
    ASSERT_EQ(rb->fbo->width, 128);
    // The viewport must match the grown storage. The red then fills columns 0 to 63 and rows 32 to
    // 63 from the bottom, so a read of the lowest 32 rows would find nothing but black and fail
    // the check at the end.
    glViewport(0, 0, 128, 64);
    draw_red_top_left();
    ASSERT_EQ(trq_gl_readback_end_capture(rb), 0);
    void *read = matrix("char", 1, 1);
    trq_matrix_copy_info copy;
    trq_matrix_copy_info_default(&copy);
    ASSERT_EQ(trq_gl_readback_read(rb, t, read, &copy), 0);
    trq_matrix_info info;
    trq_object_method_imp(read, sym("getinfo"), 1, &info);
    EXPECT_EQ(info.dim[0], 64) << "the readback's size";
    EXPECT_EQ(info.dim[1], 32);
    // The source range runs from row 31 down to row 0, which turns the picture over during a copy,
    // since the rows lie bottom first in the matrix. Columns keep their order, 0 to 63.
    EXPECT_EQ(copy.srcdimstart[1], 31);
    EXPECT_EQ(copy.srcdimend[1], 0);
    EXPECT_EQ(copy.srcdimend[0], 63);
    // the matrix's top row is the framebuffer's top: red at its left
    auto *data = static_cast<unsigned char *>(trq_object_method_imp(read, sym("getdata"), 0));
    // Data row 31 is the last in memory and the highest in the picture.
    const unsigned char *top_left = data + 31 * info.dimstride[1];
    EXPECT_EQ(top_left[2], 255) << "red (BGRA)";
    EXPECT_EQ(top_left[3], 255);
}

TEST_F(Readback, AnUnknownPixelFormatIsRefusedBeforeAnyRead)
{
    Tex *t = texture();
    auto *rb = give_readback(t);
    ASSERT_NE(rb, nullptr);
    void *list[1] = {t};
    ASSERT_EQ(trq_gl_readback_begin_capture(rb, 1, list), 0);
    ASSERT_EQ(trq_gl_readback_end_capture(rb), 0);
    // The format is replaced after the capture has finished, so the capture itself runs normally.
    // The refusal depends on the framebuffer's format, as the texture's facts still hold a known
    // one.
    rb->fbo->format = 0x1234;
    // Type and size differ from anything the read would set up, so a matrix reshaped before the
    // refusal would be noticed.
    void *read = matrix("long", 5, 3);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(trq_gl_readback_read(rb, t, read, nullptr), TRQ_ERR_GENERIC);
    EXPECT_EQ(mark.count("trq.gl.readback: unable to read pixel format"), 1);
    trq_matrix_info info;
    trq_object_method_imp(read, sym("getinfo"), 1, &info);
    EXPECT_EQ(info.dim[0], 5) << "the matrix is left alone";
    EXPECT_EQ(info.type, sym("long"));
    // the other refusals
    EXPECT_EQ(trq_gl_readback_read(nullptr, t, read, nullptr), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_gl_readback_read(rb, t, nullptr, nullptr), TRQ_ERR_INVALID_PTR);
    // This readback never went through set-up, so its mode is unset and the read counts as a
    // success that does nothing. It belongs to no texture and is not in made, hence the explicit
    // free.
    auto *unset = trq_gl_readback_new(sym("trq_gl_readback_sketch"));
    EXPECT_EQ(trq_gl_readback_read(unset, t, read, nullptr), 0) << "no mode: nothing read";
    trq_object_free(unset);
}

TEST_F(Readback, SetUpWithoutFramebufferSupportLeavesTheModeUnsetAndTheRebuildTestFollowsTheTexture)
{
    Tex *t = texture();
    // This one is not stored in the texture's facts, so tex_free will not release it and the test
    // frees it at its end.
    auto *rb = trq_gl_readback_new(sym("trq_gl_readback_sketch"));
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mode, -1);
    EXPECT_EQ(trq_gl_readback_needs_rebuild(rb, t, 1), 1);
    // A reference into the context's support record, which outlives this call. The old value is
    // put back before the checks, both for the second set-up and for any later user of the record.
    kiv_int32 &word = root.root.rec->caps->word[TRQ_GL_SUPPORT_FBO];
    const kiv_int32 was = word;
    word = 0;
    kivtest::ConsoleMark mark;
    // Set-up returns 0 even without framebuffer support. Callers have to look at mode, which stays
    // -1, to learn that nothing was built.
    EXPECT_EQ(trq_gl_readback_setup(rb, 1, t), 0);
    word = was;
    EXPECT_EQ(rb->mode, -1);
    EXPECT_EQ(rb->fbo, nullptr);
    EXPECT_EQ(mark.count("trq.gl.readback: error initializing framebuffer: framebuffer objects not supported!"), 1);
    EXPECT_EQ(trq_gl_readback_setup(rb, 1, t), 0);
    EXPECT_EQ(rb->mode, 1);
    EXPECT_EQ(trq_gl_readback_needs_rebuild(rb, t, 1), 0);
    // A rebuild is due when the requested mode differs from the one in place, and also, as the
    // next lines show, when the modes agree but the texture has a reset pending.
    EXPECT_EQ(trq_gl_readback_needs_rebuild(rb, t, 2), 1);
    t->facts.reset_pending = 1;
    EXPECT_EQ(trq_gl_readback_needs_rebuild(rb, t, 1), 1);
    // Destroy drops the set-up state but not the object, which therefore still has to be freed.
    EXPECT_EQ(trq_gl_readback_destroy(rb), 0);
    EXPECT_EQ(rb->mode, -1);
    trq_object_free(rb);
}

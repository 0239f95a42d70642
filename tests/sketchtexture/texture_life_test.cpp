// The texture's GL life on the pixel-buffer root: the target its settings
// choose, texture units at bind, what is created again and when, a new
// context after the old one closed, the size a loaded matrix gives, and a
// data matrix that cannot fill the storage.
#include <memory>

#include "scenegraph.h"
#include "texture_test_util.h"

using namespace textest;

namespace {

// A double, because the arguments of recorded GL calls are compared as doubles.
const double kRect = GL_TEXTURE_RECTANGLE;

// Goes from the texture's scene graph to the root's and reads the entry for the unit there. A
// missing link on the way also gives null, so null alone does not prove that the unit was
// released; the tests first check that the entry is x.
void *state_bound(trq_gl_texture *x, int unit)
{
    trq_gl_scenegraph *sg = trq_gl_scenegraph_of_ob3d(x);
    trq_gl_scenegraph *root = sg ? trq_gl_scenegraph_get_root(sg) : nullptr;
    return root && root->state ? root->state->bound[unit] : nullptr;
}

// GL answers a binding query for the active unit, so this switches to the asked unit and then puts
// the former one back. Callers can therefore check active_unit before or after it.
GLint binding_on(GLenum unit, GLenum binding)
{
    GLint active = 0, name = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    TEXTEST_GLX(glActiveTextureARB)(unit);
    glGetIntegerv(binding, &name);
    TEXTEST_GLX(glActiveTextureARB)(GLenum(active));
    return name;
}

GLint active_unit()
{
    GLint u = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &u);
    return u;
}

// The texture's level 0 as BGRA bytes, read straight from GL.
std::vector<unsigned char> texels(const trq_gl_texture *x)
{
    // Four bytes per texel and no depth, so this suits 2-D and rectangle textures. The texture
    // must have been created in the current context before.
    std::vector<unsigned char> px(size_t(x->width) * size_t(x->height) * 4);
    glBindTexture(GLenum(x->gltarget), GLuint(x->texture_name));
    // Rows then follow one another without padding, as the buffer size assumes. With an alignment
    // of 8, a width of 3 would take 16 bytes a row instead of 12 and run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GLenum(x->gltarget), 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    // Leaves nothing bound on the target, not what was bound there before.
    glBindTexture(GLenum(x->gltarget), 0);
    return px;
}

// Hands the matrix over as a message. Its picture reaches GL at a later bind; until then
// data_pending is 1.
trq_err load(trq_gl_texture *x, void *m)
{
    return send(x, "trq_matrix", {obj_atom(m)});
}

} // namespace

// One value in dim gives a 1-D texture and three give a 3-D one. With two values, texture_rect
// decides between a rectangle and a 2-D texture. The target is checked on the object, in GL's own
// binding and in the recorded call that makes the storage.
TEST(TextureLife, TheTargetFollowsDimRectangleAndTheDriver)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    ASSERT_TRUE(trq_gl_support_get()->word[TRQ_GL_SUPPORT_TEXTURE_RECT]) << "measured: texture_rect 1";
    struct Row {
        const char *dim; // through the setter: "256 256" keeps the depth 0
        int rect_word;
        GLenum target, binding;
        const char *teximage;
    };
    const Row rows[] = {
        {"256 256", 1, GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE, "TexImage2D"},
        {"256 256", 0, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, "TexImage2D"},
        {"256", 1, GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, "TexImage1D"},
        {"16 16 16", 1, GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, "TexImage3D"},
    };
    for (const Row &r : rows) {
        SupportWord rect(TRQ_GL_SUPPORT_TEXTURE_RECT, r.rect_word);
        trq_gl_texture *x = make();
        call_setter(x, "dim", r.dim);
        // glGetError gives back one stored error per call, so the loop empties them all; otherwise
        // the check after the bind could report an older error.
        while (glGetError() != GL_NO_ERROR) {
        }
        Recording recording;
        kivtest::ConsoleMark mark;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0) << r.dim;
        EXPECT_EQ(x->gltarget, kiv_int32(r.target)) << r.dim << " texture_rect " << r.rect_word;
        EXPECT_EQ(binding_on(GL_TEXTURE0, r.binding), x->texture_name) << r.dim;
        // Has to stop the test on failure, because the next line reads element 0.
        ASSERT_EQ(recorded(r.teximage).size(), 1u) << r.dim;
        EXPECT_EQ(recorded(r.teximage)[0].v[0], double(r.target)) << r.dim;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << r.dim;
        // The message is built only when the check fails, and then there is a first line to read,
        // so the index is in range.
        EXPECT_TRUE(mark.lines().empty()) << r.dim << ": " << mark.lines()[0];
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        trq_object_free(x);
    }
}

TEST(TextureLife, BindSelectsAUnitTheContextHasAndRestoresTheOneBefore)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    ASSERT_EQ(trq_gl_support_get()->word[TRQ_GL_SUPPORT_TEXTURE_UNITS], 8) << "measured: 8 units on llvmpipe";
    // Lowers the count to 4 while the driver still has 8 units. Unit 4 is thus out of range for
    // the texture, yet GL can still be asked what is bound there.
    SupportWord units(TRQ_GL_SUPPORT_TEXTURE_UNITS, 4);
    trq_gl_texture *x = make();
    // This first bind creates the texture outside the recordings, so its name is known and the
    // rows below bind one that already exists.
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    const GLint name = x->texture_name;
    ASSERT_EQ(x->gltarget, kiv_int32(GL_TEXTURE_RECTANGLE));
    struct Row {
        std::vector<kiv_atom> args;
        std::vector<Call> units; // the ActiveTexture calls of the bind
        GLenum bound_on;         // the unit the texture is bound on
        int recorded_unit;       // its place in the context's table
    };
    const double U2 = GL_TEXTURE2, U3 = GL_TEXTURE3;
    // A bind ends by making the former unit active again, so one call for GL_TEXTURE2 shows up
    // even when no unit was selected. Argument 3 gives two calls, select and restore. Argument 4
    // is not below the count of 4, so just the restore is left. In both rows without a selected
    // unit the table entry is 0, although GL has the texture on unit 2.
    const Row rows[] = {
        // no unit: the active one is left as it is
        {{}, {{"ActiveTexture", {U2}}}, GL_TEXTURE2, 0},
        {atoms("3"), {{"ActiveTexture", {U3}}, {"ActiveTexture", {U2}}}, GL_TEXTURE3, 3},
        // past texture_units: nothing selected, bound on the active unit
        {atoms("4"), {{"ActiveTexture", {U2}}}, GL_TEXTURE2, 0},
    };
    for (const Row &r : rows) {
        // The rows are const and the bind takes a writable pointer, so the atoms are copied.
        std::vector<kiv_atom> args = r.args;
        const std::string what = r.args.empty() ? "no unit" : std::to_string(atom_getlong(r.args.data()));
        TEXTEST_GLX(glActiveTextureARB)(GL_TEXTURE2);
        // Clears what the row before may have left on these units; otherwise the check that the
        // other units hold 0 would depend on the order of rows. Unit 2 is made active again before
        // the recording starts.
        for (GLenum u : {GL_TEXTURE2, GL_TEXTURE3, GL_TEXTURE4}) {
            TEXTEST_GLX(glActiveTextureARB)(u);
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        }
        TEXTEST_GLX(glActiveTextureARB)(GL_TEXTURE2);
        Recording recording;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), kiv_atom_long(args.size()), args.data()), 0) << what;
        // Compared before binding_on is used, because that helper switches units itself.
        EXPECT_EQ(recorded("ActiveTexture"), r.units) << what;
        EXPECT_EQ(active_unit(), GLint(GL_TEXTURE2)) << what;
        EXPECT_EQ(binding_on(r.bound_on, GL_TEXTURE_BINDING_RECTANGLE), name) << what;
        for (GLenum other : {GL_TEXTURE2, GL_TEXTURE3, GL_TEXTURE4})
            if (other != r.bound_on) {
                EXPECT_EQ(binding_on(other, GL_TEXTURE_BINDING_RECTANGLE), 0) << what << " unit " << other;
            }
        EXPECT_EQ(state_bound(x, r.recorded_unit), x) << what;
        // Gets the same arguments as the bind, so that it empties the same entry of the table.
        trq_gl_texture_unbind(x, sym("unbind"), kiv_atom_long(args.size()), args.data());
        EXPECT_EQ(state_bound(x, r.recorded_unit), nullptr) << what;
        EXPECT_EQ(active_unit(), GLint(GL_TEXTURE2)) << what;
    }
    TEXTEST_GLX(glActiveTextureARB)(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    trq_object_free(x);
}

// Follows one texture through its states: new storage, new data in the same layout, a changed
// filter, a closed context and a second context. The steps build on each other, as each leaves the
// flags and the name the next one starts from.
TEST(TextureLife, OnlyANewLayoutCreatesAgainAndANewContextGetsTheTextureAnew)
{
    ensure();
    // Held by pointer so that the context can be destroyed in the middle of the test while the
    // texture lives on.
    auto first = std::make_unique<Root>();
    ASSERT_NE(first->root.rec, nullptr);
    trq_gl_texture *x = make();
    void *a = quadrant_matrix(64, 32, {255, 255, 0, 0}, {255, 0, 0, 255});
    void *b = quadrant_matrix(64, 32, {255, 0, 255, 0}, {255, 0, 0, 255});
    // two loads of one layout: the first asks for new storage, the second not
    ASSERT_EQ(load(x, a), 0);
    EXPECT_EQ(x->rebuild, 1);
    ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
    trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    EXPECT_EQ(x->rebuild, 0);
    ASSERT_EQ(load(x, b), 0);
    EXPECT_EQ(x->rebuild, 0);
    // The same 64 by 32 char layout needs no new storage, but the new picture is still waiting to
    // be sent.
    EXPECT_EQ(x->data_pending, 1);
    {
        Recording recording;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        EXPECT_TRUE(recorded("GenTextures").empty());
        EXPECT_TRUE(recorded("TexImage2D").empty());
        // A single upload covers the whole image, from offset 0 0 at 64 by 32.
        EXPECT_EQ(recorded("TexSubImage2D"), (std::vector<Call>{{"TexSubImage2D", {kRect, 0, 0, 64, 32}}}));
    }
    // only the filter: nothing is made again, the filter goes out at bind
    call_setter(x, "filter", "nearest");
    {
        Recording recording;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        EXPECT_TRUE(recorded("GenTextures").empty());
        EXPECT_TRUE(recorded("TexImage2D").empty());
        // No upload here either: the bind before has already sent the waiting data, and a filter
        // change does not mark it again.
        EXPECT_TRUE(recorded("TexSubImage2D").empty());
        EXPECT_EQ(recorded("TexParameteri", {GL_TEXTURE_MAG_FILTER}),
                  (std::vector<Call>{{"TexParameteri", {kRect, GL_TEXTURE_MAG_FILTER, GL_NEAREST}}}));
    }
    // the context closes: its texture goes, new data waits
    {
        Recording recording;
        // Read before the message, because closing sets texture_name to -1 and the deleted name
        // could not be compared any more.
        const double name = x->texture_name;
        // Sent while the first context still exists, since the texture is deleted in GL here;
        // first.reset() has to come after it. The method's return value is a pointer that carries
        // the error code, hence the cast.
        ASSERT_EQ(reinterpret_cast<trq_err>(trq_object_method_imp(x, sym("dest_closing"), 0)), 0);
        EXPECT_EQ(recorded("DeleteTextures"), (std::vector<Call>{{"DeleteTextures", {1, name}}}));
        EXPECT_EQ(x->texture_name, -1);
        // Marked again although nothing new was loaded: the storage is gone, so the picture has to
        // be sent once more to the next context.
        EXPECT_EQ(x->data_pending, 1);
    }
    first.reset();
    Root second;
    ASSERT_NE(second.root.rec, nullptr);
    {
        Recording recording;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        EXPECT_EQ(recorded("GenTextures").size(), 1u);
        EXPECT_EQ(recorded("TexImage2D").size(), 1u);
        EXPECT_EQ(recorded("TexSubImage2D").size(), 1u);
        EXPECT_EQ(x->texture_context, second.root.rec);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
    }
    // the second load's picture came through
    const std::vector<unsigned char> px = texels(x);
    // The first cell of b is opaque green, 255 0 255 0 as argb, which reads back as 0 255 0 255 in
    // BGRA order.
    EXPECT_EQ(std::vector<int>(px.begin(), px.begin() + 4), (std::vector<int>{0, 255, 0, 255}));
    trq_object_free(x);
    trq_object_free(a);
    trq_object_free(b);
}

// Checks that the size chosen at load is carried unchanged through dim, the texture's data matrix
// and the storage made at bind.
TEST(TextureLife, AdaptingToA640By480MatrixRoundsOrTakesARectangle)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    struct Row {
        const char *rectangle;
        GLenum target;
        kiv_int32 w, h;
    };
    const Row rows[] = {{"0", GL_TEXTURE_2D, 1024, 512}, {"1", GL_TEXTURE_RECTANGLE, 640, 480}};
    void *m = matrix("char", 4, {640, 480});
    for (const Row &r : rows) {
        trq_gl_texture *x = make();
        call_setter(x, "rectangle", r.rectangle);
        ASSERT_EQ(load(x, m), 0);
        // The load alone has already changed dim, before any GL call of a bind. Without a
        // rectangle 640 goes up to 1024 and 480 to 512.
        EXPECT_EQ(value(x, "dim"), std::to_string(r.w) + " " + std::to_string(r.h) + " 0") << r.rectangle;
        // This is the texture's own data matrix and not m, which stays at 640 by 480 for both
        // rows.
        const trq_matrix_info data = info_of(x->matrix);
        EXPECT_EQ(data.dim[0], r.w) << r.rectangle;
        EXPECT_EQ(data.dim[1], r.h) << r.rectangle;
        Recording recording;
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        EXPECT_EQ(x->gltarget, kiv_int32(r.target)) << r.rectangle;
        EXPECT_EQ(x->width, r.w);
        EXPECT_EQ(x->height, r.h);
        EXPECT_EQ(recorded("TexImage2D"), (std::vector<Call>{{"TexImage2D",
                                                              {double(r.target), double(r.w), double(r.h),
                                                               GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}}}))
            << r.rectangle;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        trq_object_free(x);
    }
    trq_object_free(m);
}

// Puts a matrix that cannot supply the image in place of the texture's own, and checks that the
// refusal comes before anything in GL is changed.
TEST(TextureLife, ADataMatrixWithAZeroFirstStrideIsRefusedAndTheTextureKeepsItsPicture)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    trq_matrix_info zero;
    trq_matrix_info_default(&zero);
    // The size equals that of the texture, so the strides are what makes this matrix unfit: with a
    // stride of 0, all cells would lie at the same address.
    zero.dim[0] = 64;
    zero.dim[1] = 32;
    zero.dimstride[0] = 0;
    zero.dimstride[1] = 0;
    struct Row {
        const char *what;
        bool rebuild;
        trq_err bind_result;
        int lines; // console lines of the bind
    };
    // With just new data the bind still succeeds, using the picture already there, and posts one
    // line. When storage is asked for as well, the bind fails and posts a second line about the
    // creation.
    const Row rows[] = {{"new data", false, 0, 1}, {"new storage", true, TRQ_ERR_GENERIC, 2}};
    for (const Row &r : rows) {
        trq_gl_texture *x = make();
        void *red = quadrant_matrix(64, 32, {255, 255, 0, 0}, {255, 255, 0, 0});
        ASSERT_EQ(load(x, red), 0);
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        // The baseline for the comparisons below; red as BGRA starts with 0 0 255 255.
        const std::vector<unsigned char> before = texels(x);
        ASSERT_EQ(std::vector<int>(before.begin(), before.begin() + 4), (std::vector<int>{0, 0, 255, 255}));
        const kiv_int32 name = x->texture_name;
        FakeMatrix *fake = fake_matrix(zero, 16);
        // The texture's own matrix is kept aside and has to be put back before the fake one is
        // freed, so that x is not left pointing at freed memory.
        void *held = x->matrix;
        x->matrix = fake;
        // Sets by hand the flags a load would leave; rebuild is what separates the two rows.
        x->data_pending = 1;
        x->rebuild = r.rebuild ? 1 : 0;
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), r.bind_result) << r.what;
        // A failed bind gets no matching unbind.
        if (r.bind_result == 0)
            trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        EXPECT_EQ(mark.count("trq.gl.texture: the data matrix (cell stride 0) does not hold a 64x32x1 image, "
                             "nothing submitted"),
                  1)
            << r.what;
        if (r.rebuild) {
            EXPECT_EQ(mark.count("trq.gl.texture: unable to create texture!"), 1);
        }
        EXPECT_EQ(mark.lines().size(), size_t(r.lines)) << r.what;
        // Even when a rebuild was asked for, the old name must survive, so the data has to be
        // checked before the old texture is given up.
        EXPECT_EQ(x->texture_name, name) << r.what << ": the texture stays";
        EXPECT_EQ(texels(x), before) << r.what << ": its picture stays";
        EXPECT_EQ(x->data_pending, 0) << r.what << ": refused once, not at every bind";
        // submitting straight away is refused too
        x->subtex_pending = 0;
        // Calls the submit directly with the fake cells, so the refusal does not rest on the check
        // made during a bind.
        EXPECT_EQ(trq_gl_texture_submit(x, fake->cells->data()), TRQ_ERR_GENERIC) << r.what;
        EXPECT_EQ(texels(x), before) << r.what;
        x->matrix = held;
        trq_object_free(fake);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        trq_object_free(x);
        trq_object_free(red);
    }
}

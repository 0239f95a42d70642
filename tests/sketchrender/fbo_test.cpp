// Framebuffer objects and draw-time capture on the pixel-buffer root: the
// completeness messages, the renderbuffer's size test and bind, binding
// textures by name with the sharing rule, and capture lists.
#include <kiv/kiv_sysmem.h>

#include "ob3d.h"
#include "render_test_util.h"

using namespace rendertest;

namespace {

class Fbo : public RootTest {};

// Shared by the tests of this group and never reset by the hook, so a caller sets it to zero right
// before the call it measures.
std::atomic<int> g_errors_read{0};

// Stands in for the error reader through trq_gl_set_geterror. It still calls glGetError, so
// pending errors are fetched and cleared as usual while the reads are counted.
unsigned int counting_geterror()
{
    g_errors_read++;
    return glGetError();
}

// A drawing object: a 3-D record drawing to a context name, with a capture list.
struct Drawer {
    trq_ob3d rec{};
    // Only as many names as the record has slots are copied, but capture_count keeps the full
    // length of the list. A list longer than TRQ_OB3D_MAX_TEXTURES therefore gives a record whose
    // count exceeds its filled slots, which the twenty-entry row below relies on.
    explicit Drawer(const char *drawto, std::vector<const char *> capture = {})
    {
        rec.drawto = sym(drawto);
        rec.shader = sym("nothing");
        for (size_t i = 0; i < capture.size() && i < size_t(TRQ_OB3D_MAX_TEXTURES); i++)
            rec.capture[i] = sym(capture[i]);
        rec.capture_count = kiv_int32(capture.size());
    }
};

} // namespace

TEST_F(Fbo, ATextureOfAnUnsharedContextThatIsNotCapturingIsNotBoundAndOnlyTheReportRuns)
{
    void *view = trq_object_new_imp(sym("trq_gl_context_view_sketch"), 0);
    ASSERT_NE(view, nullptr);
    made.push_back(view);
    // The view is made unshared and given the name that the textures and drawers below refer to,
    // so that the sharing rule has a context to look up.
    ASSERT_EQ(trq_attr_setlong(view, sym("shared"), 0), 0);
    ASSERT_EQ(trq_attr_setsym(view, sym("name"), sym("fbo_unshared_ctx")), 0);
    // A texture of an unshared context may be bound from another context only while it is
    // capturing; an object drawing to the texture's own context may bind it either way. The last
    // column is the expected number of binds, and of unbinds too.
    struct Row {
        const char *what;
        const char *texture_context;
        kiv_atom_long capturing;
        const char *object_context;
        int binds;
    } rows[] = {
        {"unshared, not capturing", "fbo_unshared_ctx", 0, "fbo_other_ctx", 0},
        {"unshared, capturing", "fbo_unshared_ctx", 1, "fbo_other_ctx", 1},
        {"the same context", "fbo_unshared_ctx", 0, "fbo_unshared_ctx", 1},
    };
    int n = 0;
    for (const Row &r : rows) {
        Tex *t = texture();
        // Each row registers its texture under a fresh name, so the lookup by name cannot find the
        // texture of an earlier row.
        const std::string name = "fbo_bindtex_" + std::to_string(n++);
        ASSERT_EQ(trq_object_register(t, sym(name.c_str())), 0);
        t->drawto = sym(r.texture_context);
        t->capturing = r.capturing;
        Drawer d(r.object_context);
        trq_gl_geterror_fn prev = trq_gl_set_geterror(&counting_geterror);
        g_errors_read = 0;
        // The result is 0 whether or not the texture was bound, so a refusal shows only in the
        // texture's own counters.
        EXPECT_EQ(trq_gl_bind_texture(&d.rec, sym(name.c_str()), 3), 0) << r.what;
        // Read before the unbind call, so that any error reads made there are not added to the
        // count.
        EXPECT_EQ(g_errors_read.load(), 1) << r.what << ": the report runs";
        trq_gl_unbind_texture(&d.rec, sym(name.c_str()), 3);
        // The previous reader goes back before the next row installs the hook again; otherwise
        // prev would hold the counting function itself and the hook would outlive the test.
        trq_gl_set_geterror(prev);
        EXPECT_EQ(t->binds, r.binds) << r.what;
        // Unbinding follows the same rule as binding: a texture that was refused is not unbound
        // either, which keeps the pairs balanced.
        EXPECT_EQ(t->unbinds, r.binds) << r.what;
        if (r.binds) {
            EXPECT_EQ(t->last_unit, 3) << r.what;
        }
        EXPECT_EQ(t->shader_bound, 0) << r.what;
    }
    // names that are no texture: only the report
    Drawer d("fbo_unshared_ctx");
    for (const char *name : {"nothing", "none", "fbo_no_such_texture"}) {
        trq_gl_geterror_fn prev = trq_gl_set_geterror(&counting_geterror);
        g_errors_read = 0;
        EXPECT_EQ(trq_gl_bind_texture(&d.rec, sym(name), 0), 0) << name;
        EXPECT_EQ(g_errors_read.load(), 1) << name;
        trq_gl_set_geterror(prev);
    }
}

TEST_F(Fbo, TheCompletenessCheckPostsItsStatusThenTheLabelAndWithoutSupportOnlyItsOwnLine)
{
    const char *label = "fbo test label";
    // no attachments at all
    {
        trq_gl_fbo *fbo = trq_gl_fbo_new();
        ASSERT_NE(fbo, nullptr);
        made.push_back(fbo);
        GLint saved = 0;
        // This block binds a framebuffer by hand, so the binding found here is kept and put back
        // at its end; the later blocks would otherwise start on an empty framebuffer.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &saved);
        // The name is generated directly instead of through trq_glfbo_setup_texture, which would
        // attach a texture. That leaves a framebuffer with nothing attached.
        glext_proc<glext_slot::glGenFramebuffersEXT>()(1, &fbo->name);
        fbo->attachment = GL_COLOR_ATTACHMENT0_EXT;
        glext_proc<glext_slot::glBindFramebufferEXT>()(GL_FRAMEBUFFER_EXT, fbo->name);
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_glfbo_check(fbo, label), TRQ_ERR_GENERIC);
        const auto lines = mark.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("trq.gl.fbo: framebuffer incomplete, missing attachments!"), std::string::npos);
        EXPECT_NE(lines[1].find(label), std::string::npos);
        glext_proc<glext_slot::glBindFramebufferEXT>()(GL_FRAMEBUFFER_EXT, saved);
    }
    // a colour texture without storage
    {
        TexShape shape;
        // The texture has a name but no image behind it, which GL reports as an incomplete
        // attachment rather than a missing one.
        shape.storage = false;
        Tex *t = texture(shape);
        trq_gl_fbo *fbo = trq_gl_fbo_new();
        made.push_back(fbo);
        kivtest::ConsoleMark mark;
        // The set-up returns 0 although the framebuffer is incomplete; the console lines are the
        // only sign of it. The texture's attachment is recorded all the same.
        EXPECT_EQ(trq_glfbo_setup_texture(fbo, t), 0);
        const auto lines = mark.lines();
        ASSERT_EQ(lines.size(), 2u) << "the status and the label";
        EXPECT_NE(lines[0].find("trq.gl.fbo: framebuffer incomplete attachment"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("trq.gl.fbo: error initializing capture"), std::string::npos);
        EXPECT_EQ(t->record.attachment, kiv_uint32(GL_COLOR_ATTACHMENT0_EXT));
        EXPECT_EQ(t->binds, 1) << "bound on unit 0 to attach";
        EXPECT_EQ(t->unbinds, 1);
    }
    // a complete one
    {
        Tex *t = texture();
        trq_gl_fbo *fbo = trq_gl_fbo_new();
        made.push_back(fbo);
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_glfbo_setup_texture(fbo, t), 0);
        EXPECT_TRUE(mark.lines().empty());
        EXPECT_NE(fbo->name, 0u);
        EXPECT_NE(fbo->depth, 0u);
        // GL reports the status of the framebuffer that is bound, so the check is made between
        // bind and unbind.
        EXPECT_EQ(trq_glfbo_bind(fbo), 0);
        EXPECT_EQ(trq_glfbo_check(fbo, label), 0);
        EXPECT_EQ(trq_glfbo_unbind(fbo), 0);
        // Destroying clears the GL name and the count but leaves the object itself alive, which is
        // why its fields can still be read.
        EXPECT_EQ(trq_glfbo_destroy(fbo), 0);
        EXPECT_EQ(fbo->name, 0u);
        EXPECT_EQ(fbo->count, 0);
    }
    // a support record without framebuffer objects
    {
        trq_gl_fbo *fbo = trq_gl_fbo_new();
        made.push_back(fbo);
        // A reference into the root context's own support record, so clearing it affects every
        // user of that context. It is restored straight after the call, ahead of the ASSERT that
        // could leave the test early.
        kiv_int32 &word = root.root.rec->caps->word[TRQ_GL_SUPPORT_FBO];
        const kiv_int32 was = word;
        word = 0;
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_glfbo_check(fbo, label), TRQ_ERR_GENERIC);
        word = was;
        const auto lines = mark.lines();
        // The check gives up before asking GL for a status, so neither a status line nor the label
        // follows.
        ASSERT_EQ(lines.size(), 1u) << "not the caller's label";
        EXPECT_NE(lines[0].find("trq.gl.fbo: unable to verify hardware support for framebuffer objects!"),
                  std::string::npos);
    }
}

TEST_F(Fbo, ARenderbufferPastTheLimitIsRefusedAndABoundOneIsNotBoundAgain)
{
    GLint most = 0;
    // The limit depends on the driver, so the expected message is built from the value read here.
    // The test counts on it being below 20000.
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &most);
    ASSERT_GT(most, 0);
    trq_gl_renderbuffer *rb = trq_gl_renderbuffer_new();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->internal, -1);
    {
        kivtest::ConsoleMark mark;
        // The width alone is too large, while the height of 10 fits: one side past the limit is
        // enough for a refusal.
        EXPECT_EQ(trq_gl_renderbuffer_create(rb, GL_RGBA8, 20000, 10, GL_COLOR_ATTACHMENT0_EXT), TRQ_ERR_GENERIC);
        const std::string want = "trq.gl.rbo: unable to create renderbuffer, requested size exceeds system "
                                 "capabilites: [20000,10] > [" +
                                 std::to_string(most) + "," + std::to_string(most) + "]";
        EXPECT_EQ(mark.count(want), 1) << (mark.lines().empty() ? "" : mark.lines()[0]);
        EXPECT_EQ(rb->name, 0u) << "untouched";
        // -1 marks a renderbuffer without storage. A refused request leaves both it and the name
        // as they were, so the same object can be used for the valid request next.
        EXPECT_EQ(rb->internal, -1);
    }
    {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(trq_gl_renderbuffer_create(rb, GL_RGBA8, 32, 16, GL_COLOR_ATTACHMENT0_EXT), 0);
        EXPECT_NE(rb->name, 0u);
        EXPECT_EQ(rb->width, 32);
        EXPECT_EQ(rb->internal, GL_RGBA8);
    }
    const int before = count("glBindRenderbufferEXT");
    // Creating the renderbuffer has already bound it once. A count of zero would mean that calls
    // are not being counted, and the check for no second bind would prove nothing.
    ASSERT_GT(before, 0) << "the counting lookup took the entry point";
    EXPECT_EQ(trq_gl_renderbuffer_bind(rb), 0);
    EXPECT_EQ(count("glBindRenderbufferEXT"), before + 1) << "not bound: one bind";
    EXPECT_EQ(trq_gl_renderbuffer_bind(rb), 0);
    EXPECT_EQ(count("glBindRenderbufferEXT"), before + 1) << "already bound: no bind";
    EXPECT_EQ(trq_gl_renderbuffer_unbind(rb), 0);
    trq_gl_renderbuffer_free(rb);
    EXPECT_EQ(trq_gl_renderbuffer_bind(nullptr), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_gl_renderbuffer_reset(nullptr), TRQ_ERR_INVALID_PTR);
}

TEST_F(Fbo, CaptureListsPassOnTheirTexturesAndNeverReachPastTheListOrSixteen)
{
    std::vector<std::string> names;
    // Twenty textures, more than the sixteen a capture takes, so that the last row can run into
    // the limit.
    for (int i = 0; i < 20; i++) {
        Tex *t = texture();
        names.push_back("fbo_capture_" + std::to_string(i));
        ASSERT_EQ(trq_object_register(t, sym(names.back().c_str())), 0);
    }
    // This name is registered and does resolve, but to an object that is no texture. It tests the
    // class check and not a failed lookup.
    void *other = trq_object_new_imp(sym("trq_matrix"), 0);
    made.push_back(other);
    ASSERT_EQ(trq_object_register(other, sym("fbo_capture_not_texture")), 0);
    // The first and third names are in every row's list, so these two textures can be followed
    // through all the rows.
    Tex *lead = static_cast<Tex *>(trq_object_findregistered(sym(names[0].c_str())));
    Tex *third = static_cast<Tex *>(trq_object_findregistered(sym(names[2].c_str())));

    // The first texture leads and is handed the others, so the further count is one less than the
    // textures used. A count of 4 gives 3; a count of 5 on a list of three gives 2; twenty entries
    // are cut to sixteen and give 15.
    struct Row {
        const char *what;
        std::vector<std::string> list;
        kiv_int32 count;
        size_t further;
        int errors;
    } rows[] = {
        {"count below the list", names, 4, 3, 0},
        {"second not a texture", {names[0], "fbo_capture_not_texture", names[2]}, 3, 2, 1},
        {"count past the list", {names[0], names[1], names[2]}, 5, 2, 0},
        {"twenty entries", names, 20, 15, 0},
    };
    for (const Row &r : rows) {
        std::vector<const char *> list;
        for (const std::string &s : r.list)
            list.push_back(s.c_str());
        Drawer d("fbo_capture_ctx", list);
        trq_gl_drawinfo info{root.root.rec, &d.rec};
        kivtest::ConsoleMark mark;
        // The textures are reused from row to row and their counters keep growing, so each row
        // compares against the value before its own call.
        const int begins = lead->begins;
        EXPECT_EQ(trq_gl_begin_capture(&info, nullptr, r.count), 0) << r.what;
        EXPECT_EQ(lead->begins, begins + 1) << r.what;
        // Stops the test on a wrong size, because the elements are indexed next.
        ASSERT_EQ(lead->further->size(), r.further) << r.what;
        EXPECT_EQ(mark.count("trq_gl_begincapture: invalid texture"), r.errors) << r.what;
        // An invalid entry keeps its place: the list (texture, matrix, texture) gives two atoms,
        // the first empty and the second holding the third texture. The positions still match the
        // capture list.
        if (r.errors) {
            EXPECT_EQ((*lead->further)[0].type, KIV_A_END) << "the second atom is left empty";
            EXPECT_EQ((*lead->further)[1].type, KIV_A_OBJ);
            EXPECT_EQ((*lead->further)[1].w.o, static_cast<void *>(third));
        } else {
            for (size_t i = 0; i < r.further; i++)
                EXPECT_EQ((*lead->further)[i].w.o, trq_object_findregistered(sym(r.list[i + 1].c_str())))
                    << r.what << " " << i;
        }
        const int ends = third->ends;
        EXPECT_EQ(trq_gl_end_capture(&info, nullptr, r.count), 0) << r.what;
        EXPECT_EQ(third->ends, ends + 1) << r.what << ": each listed texture ends once";
    }
    // the single forms
    Drawer d("fbo_capture_ctx", {names[1].c_str()});
    trq_gl_drawinfo info{root.root.rec, &d.rec};
    Tex *second = static_cast<Tex *>(trq_object_findregistered(sym(names[1].c_str())));
    const int begins = second->begins;
    EXPECT_EQ(trq_gl_begin_capture(&info, nullptr, 1), 0);
    EXPECT_EQ(trq_gl_begin_capture(&info, sym(names[1].c_str()), 0), 0);
    EXPECT_EQ(trq_gl_begin_capture(&info, sym("fbo_capture_not_texture"), 0), 0);
    // Two begins out of three calls: one by count from the record's list, one by name with a count
    // of 0. The name that is no texture also returns 0 but begins nothing.
    EXPECT_EQ(second->begins, begins + 2);
    EXPECT_TRUE(second->further->empty());
}

TEST_F(Fbo, DrawingInformationNeedsAPlaceAContextAndA3DRecord)
{
    kivtest::ConsoleMark mark;
    EXPECT_EQ(trq_gl_drawinfo_setup(nullptr, nullptr), TRQ_ERR_INVALID_PTR);
    trq_gl_drawinfo info{};
    void *plain = trq_object_new_imp(sym("trq_matrix"), 0);
    made.push_back(plain);
    EXPECT_EQ(trq_gl_drawinfo_setup(plain, &info), TRQ_ERR_GENERIC);
    // The context is filled in before the 3-D record is looked for, so it is set even though the
    // call fails.
    EXPECT_EQ(info.context, root.root.rec);
    glcontext_setcurrent(nullptr);
    // Without a context the call fails before looking for the record, which is why "no ob3d" is
    // counted once below although this object has none either time.
    EXPECT_EQ(trq_gl_drawinfo_setup(plain, &info), TRQ_ERR_GENERIC);
    // The root context is made current again, so that whatever runs after this finds the state the
    // test started with.
    glcontext_setcurrent(root.root.rec);
    EXPECT_EQ(mark.count("trq_gl_drawinfo_setup: invalid drawinfo pointer"), 1);
    EXPECT_EQ(mark.count("trq_gl_drawinfo_setup: no ob3d"), 1);
    EXPECT_EQ(mark.count("trq_gl_drawinfo_setup: no context"), 1);
}

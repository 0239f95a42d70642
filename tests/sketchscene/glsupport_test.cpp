// The support record on the pixel-buffer root, the extension-name test, and
// the info object: "setup", the driver's strings, "glget" and the renderer
// report. Each test runs in a process of its own, so each starts with an
// empty record.
#include <GL/gl.h>
#include <GL/glu.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../sketchgl/sketchgl_test_util.h"
#include "glsupport.h"
#include "scene_test_util.h"

using namespace gltest;

namespace {

// A context object that makes a record current when told "make_current".
struct View {
    // The object header comes first, so a View pointer can be handed to the object functions as a
    // plain object.
    kiv_object header;
    glcontext *rec;
    // Counts the "make_current" messages received, which lets a test tell whether an attribute or
    // message really went through the context object.
    kiv_int32 calls;
};

void *view_make_current(View *v)
{
    v->calls++;
    glcontext_setcurrent(v->rec);
    return nullptr;
}

// Makes a view for rec and registers it under name, the name by which an info object created with
// the same symbol finds its context. The result is null if the class or object could not be made.
// The test that asks for a view frees it.
View *new_view(glcontext *rec, kiv_symbol *name)
{
    // A static initialiser runs once per process, so the class is created and registered a single
    // time however many views are made.
    static kiv_class *c = [] {
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // cast to kiv_method needs.
        kiv_class *k = trq_class_new("sktest_view", reinterpret_cast<kiv_method>(+[]() -> void * {
                                         return trq_object_alloc(trq_class_findbyname(gensym("sktest_view")));
                                     }),
                                     nullptr, sizeof(View), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&view_make_current), "make_current", KIV_A_CANT, 0);
        trq_class_register(k);
        return k;
    }();
    auto *v = static_cast<View *>(c ? trq_object_new_imp(gensym("sktest_view"), 0) : nullptr);
    if (v) {
        // The record is set before the view is registered, so nobody can find it by name while rec
        // is still empty.
        v->rec = rec;
        trq_object_register(v, name);
    }
    return v;
}

// Starts and ends each test with no context current. A test that needs GL makes its own
// RootContext in its body, and that is destroyed before TearDown runs.
class GlSupport : public ::testing::Test {
protected:
    void SetUp() override
    {
        scenetest::ensure_classes();
        ASSERT_NE(gl_egl_display(), EGL_NO_DISPLAY);
        glcontext_setcurrent(nullptr);
    }
    void TearDown() override { glcontext_setcurrent(nullptr); }

    // The name says which registered context object the info object will work through. It need not
    // exist yet: one test creates an info object for a name nobody registered.
    static void *info(kiv_symbol *name) { return trq_object_new_imp(gensym("trq_gl_info_sketch"), 1, name); }
};

// Returns the keys in the dictionary's own order, so comparing with a literal list checks order as
// well as content. If the keys cannot be fetched the list is empty. Names are copied to strings
// before the key array is released.
std::vector<std::string> keys(kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **k = nullptr;
    std::vector<std::string> r;
    if (dictionary_getkeys_ordered(d, &n, &k) == 0) {
        for (kiv_atom_long i = 0; i < n; i++)
            r.push_back(k[i]->name);
        dictionary_freekeys(d, n, k);
    }
    return r;
}

// Sends "glget" and reports through answered whether an atom array came back. With no answer the
// returned list is empty.
std::vector<kiv_atom> glget(void *x, long ac, kiv_atom *av, bool *answered)
{
    // Zeroed first, so a method that leaves the return atom alone is seen as giving no answer.
    kiv_atom rv{};
    trq_object_method_typed(x, gensym("glget"), ac, av, &rv);
    std::vector<kiv_atom> r;
    *answered = rv.type == KIV_A_OBJ && rv.w.o;
    if (*answered) {
        kiv_atom_long n = 0;
        kiv_atom *atoms = nullptr;
        atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(rv.w.o), &n, &atoms);
        // The atoms are copied out before the array holding them is freed in the next step; the
        // caller owns that returned object.
        r.assign(atoms, atoms + n);
        object_free(rv.w.o);
    }
    return r;
}

} // namespace

TEST_F(GlSupport, TheExtensionTestReadsNamesAsTheProbeDoes)
{
    struct Case {
        const char *list, *name;
        bool expect;
        const char *what;
    };
    // The rows pin down a looser rule than whole-token equality. A name matches when its
    // characters occur in order inside a token that is followed by a separator: in "G_L_E_X_T "
    // the underscores are passed over and G, L, E, X, T are found. The same token at the very end
    // of the list, with nothing after it, does not match.
    const Case cases[] = {
        {"GL_NV_vertex_program2 ", "GL_NV_vertex_program", true, "a longer token with a separator after it"},
        {"GL_NV_vertex_program2", "GL_NV_vertex_program", false, "the token ends the list"},
        {"GL_ARB_texture_env_add ", "GL_ARB_texture_env", true, "a prefix of the token"},
        {"GL_A GL_ARB_texture_env_add ", "GL_ARB_texture_env", true, "a later token"},
        {"GL_A GL_B", "GL_B", false, "the last token without a separator"},
        {"GL_A GL_B ", "GL_B", true, "the last token with one"},
        {"GL_A\tGL_B\n", "GL_B", true, "tab and line feed separate"},
        {"G_L_E_X_T ", "GLEXT", true, "the name's characters in order inside the token"},
        {"GLEXT ", "GLEXTX", false, "a name longer than the token"},
        {" GL_B ", "GL_B", false, "a token at the second character"},
        {"  GL_B ", "GL_B", true, "a token at the third character"},
        {nullptr, "GL_B", false, "no list"},
        {"GL_B ", "", false, "an empty name"},
        {"GL_B ", nullptr, false, "no name"},
        {"", "GL_B", false, "an empty list"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trq_gl_extension_supported(c.list, c.name), c.expect) << c.what;
}

TEST_F(GlSupport, TheRootProbesTheRecordOnceAndASecondSetupChangesNothing)
{
    // The record can be fetched before any context exists. Word 0 stays 0 until a probe has filled
    // the record, so it serves as the mark for "already probed".
    trq_gl_support *r = trq_gl_support_get();
    EXPECT_EQ(r->word[0], 0) << "nothing probed yet";
    // A null record, a null list and an empty list are each refused, and word 0 must still be 0
    // afterwards so that the real probe can run.
    EXPECT_EQ(trq_gl_support_init(nullptr, "GL_X "), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_gl_support_init(r, nullptr), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_gl_support_init(r, ""), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(r->word[0], 0);

    // Making the root context is what fills the record. The context's caps pointer leads to that
    // same record and not to a copy.
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    EXPECT_EQ(root.rec->caps, r);
    struct Word {
        int index;
        kiv_int32 value;
    };
    // These values belong to the driver and pixel format the tests run on, so another driver may
    // need other numbers. 0x84F5 is GL_TEXTURE_RECTANGLE_ARB.
    const Word words[] = {{0, 1}, {13, 24}, {20, 8}, {21, 32}, {38, 1}, {39, 0x84F5}, {40, 0}, {50, 1}, {75, 4},
                          {76, 5}, {77, 0}, {33, 5}, {52, 0}, {53, 0}, {54, 0}, {55, 0}, {56, 0}, {57, 0}, {58, 0}};
    for (const Word &w : words)
        EXPECT_EQ(r->word[w.index], w.value) << "word " << w.index;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    EXPECT_EQ(r->word[22], max_size);
    // The language version is split at the point: 4.50 gives 4 in word 78 and 50 in word 79.
    EXPECT_EQ(r->word[78], 4) << "GLSL 4.50";
    EXPECT_EQ(r->word[79], 50);

    // a second "setup", on another context, changes nothing
    const trq_gl_support before = *r;
    RootContext other;
    ASSERT_NE(other.rec, nullptr);
    View *view = new_view(other.rec, gensym("sktest_other"));
    void *x = info(gensym("sktest_other"));
    ASSERT_NE(x, nullptr);
    // A value no probe could produce. If "setup" probed again, the word would return to the
    // driver's maximum texture size, so finding -5 afterwards proves that the filled record was
    // left alone.
    r->word[22] = -5;
    // The first context is made current so that "setup" has to switch to the other one. That
    // switch lasts until "disable", which brings the first one back.
    glcontext_setcurrent(root.rec);
    EXPECT_EQ(trq_object_method_typed(x, gensym("setup"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(view->calls, 1);
    EXPECT_EQ(glcontext_getcurrent(), other.rec);
    EXPECT_EQ(r->word[22], -5) << "the record was filled: nothing probed again";
    // The planted value is taken out again so that the comparison of the whole record can succeed
    // if nothing else changed.
    r->word[22] = before.word[22];
    EXPECT_EQ(std::memcmp(&before, r, sizeof before), 0);
    EXPECT_EQ(trq_object_method_typed(x, gensym("disable"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(glcontext_getcurrent(), root.rec) << "the context current before";
    trq_object_free(x);
    trq_object_free(view);
}

TEST_F(GlSupport, OnThisDriverAWholeTokenTestWouldDifferOnlyInTheTextureEnvironmentWords)
{
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    const char *ext = root.rec->extensions;
    ASSERT_NE(ext, nullptr);
    // A strict counterpart to the probe's name test: it splits the list at blanks and wants equal
    // length and equal text. Trailing blanks leave an empty token, which cannot match because an
    // empty name was refused at the start.
    auto exact = [](const char *list, const char *name) {
        if (!list || !name || !*name)
            return false;
        const size_t n = std::strlen(name);
        for (const char *p = list; *p;) {
            while (*p == ' ')
                p++;
            const char *e = p;
            while (*e && *e != ' ')
                e++;
            if (size_t(e - p) == n && std::strncmp(p, name, n) == 0)
                return true;
            p = e;
        }
        return false;
    };
    trq_gl_support whole{};
    // The name test is passed in as a parameter, so the same probe runs over the same list with
    // the strict test. It fills a local record and leaves the shared one untouched.
    trq_gl_support_probe(&whole, ext, exact);
    // the driver lists the "_add", "_combine", "_crossbar" and "_dot3" names
    // but not "GL_ARB_texture_env" itself, which only the probe's test finds
    const trq_gl_support *probed = trq_gl_support_get();
    for (int i = 0; i < TRQ_GL_SUPPORT_WORDS; i++) {
        // Words 28 to 33 are where the two tests part. The strict one leaves 28 to 32 at 0 and 33
        // at -1, while the probe's own gives 1 for the first five and 5 for the last. Every other
        // word must agree.
        if (i >= 28 && i <= 33)
            EXPECT_EQ(whole.word[i], i == 33 ? -1 : 0) << "word " << i;
        else
            EXPECT_EQ(whole.word[i], probed->word[i]) << "word " << i;
    }
    const kiv_int32 env[6] = {1, 1, 1, 1, 1, 5};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(probed->word[28 + i], env[i]) << "word " << 28 + i;
    int tokens = 0;
    // A token is counted at its first character, meaning a non-blank at the start of the list or
    // right after a blank, so runs of blanks add nothing.
    for (const char *p = ext; *p; p++)
        if (*p != ' ' && (p == ext || p[-1] == ' '))
            tokens++;
    EXPECT_GT(tokens, 200);
    // The closing blank matters because the probe's test needs a separator after a token; without
    // it the last extension in the list would go unnoticed.
    EXPECT_EQ(ext[std::strlen(ext) - 1], ' ') << "the driver's list ends with a blank";
    std::printf("extension tokens: %d\n", tokens);
}

TEST_F(GlSupport, SetupWithoutARegisteredContextObjectFailsAndProbesNothing)
{
    void *x = info(gensym("sktest_nobody"));
    ASSERT_NE(x, nullptr);
    // A direct call gives back the error code cast to a pointer, whereas the typed message sent
    // next returns 0 for the same failure. Code that must know whether set-up worked needs the
    // direct form.
    EXPECT_EQ(trq_object_method_imp(x, gensym("setup"), 0), reinterpret_cast<void *>(TRQ_ERR_GENERIC));
    EXPECT_EQ(trq_object_method_typed(x, gensym("setup"), 0, nullptr, nullptr), 0) << "a message answers nothing";
    EXPECT_EQ(trq_gl_support_get()->word[0], 0);
    EXPECT_EQ(trq_attr_getsym(x, gensym("vendor")), gensym("")) << "no context object";
    kiv_dictionary *d = dictionary_new();
    // The query fails in the same way, and the dictionary must stay empty with no half-written
    // report in it.
    EXPECT_EQ(trq_object_method_imp(x, gensym("query_renderers"), 1, d), reinterpret_cast<void *>(TRQ_ERR_GENERIC));
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
    trq_object_free(x);
}

TEST_F(GlSupport, TheInfoObjectAnswersTheDriversStringsAndRestoresTheContextBefore)
{
    // Two contexts are needed: the view leads to the first, while the second plays the context
    // that the caller had current and expects to get back.
    RootContext root, other;
    ASSERT_NE(root.rec, nullptr);
    ASSERT_NE(other.rec, nullptr);
    View *view = new_view(root.rec, gensym("sktest_root"));
    void *x = info(gensym("sktest_root"));
    ASSERT_NE(x, nullptr);
    glcontext_setcurrent(root.rec);
    // The expected strings are read with the first context current, since the GL string queries
    // answer for the current context. They are copied into std::string before the switch.
    const std::string vendor = trq_gl_get_vendor(), renderer = trq_gl_get_renderer(),
                      version = trq_gl_get_version(), glsl = trq_gl_get_glsl_version();
    glcontext_setcurrent(other.rec);
    struct Case {
        const char *attr;
        std::string expect;
    };
    const Case cases[] = {{"vendor", vendor}, {"renderer", renderer}, {"version", version},
                          {"glu_version", "1.3"}, {"glsl_version", glsl}};
    for (const Case &c : cases) {
        EXPECT_EQ(std::string(trq_attr_getsym(x, gensym(c.attr))->name), c.expect) << c.attr;
        EXPECT_EQ(glcontext_getcurrent(), other.rec) << c.attr << ": the context before is current again";
    }
    // One switch for each of the five string attributes read above.
    EXPECT_EQ(view->calls, 5);

    // the words as attributes, once probed
    EXPECT_EQ(trq_attr_getlong(x, gensym("depth_bits")), 24);
    EXPECT_EQ(trq_attr_getlong(x, gensym("texture_rect_target")), 0x84F5);
    EXPECT_EQ(trq_attr_getlong(x, gensym("fbo")), 1);
    EXPECT_EQ(trq_attr_getlong(x, gensym("version_major")), 4);
    // An unknown attribute name reads as 0, the same as a word that is 0, so a misspelt name goes
    // unreported.
    EXPECT_EQ(trq_attr_getlong(x, gensym("no_such_word")), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Passing a zero count and a null pointer leaves the allocation to the callee, which is why
    // the atoms are released with sysmem_freeptr afterwards.
    EXPECT_EQ(object_attr_getvalueof(x, gensym("texture_image_units"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 32);
    sysmem_freeptr(av);
    trq_object_free(x);
    trq_object_free(view);
}

TEST_F(GlSupport, GlgetAnswersTheLimitsInTheirShapes)
{
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    // No view is registered under this name, so the answers come from the context that is already
    // current.
    void *x = info(gensym("sktest_glget"));
    ASSERT_NE(x, nullptr);
    kiv_atom a[2];
    // A limit with two components must come back as two integer atoms, in the driver's order of
    // width then height. The granularity queried next is a single float, so the atom type follows
    // the limit asked for.
    atom_setlong(&a[0], GL_MAX_VIEWPORT_DIMS);
    bool answered = false;
    std::vector<kiv_atom> r = glget(x, 1, a, &answered);
    ASSERT_TRUE(answered);
    ASSERT_EQ(r.size(), 2u);
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    EXPECT_EQ(r[0].type, KIV_A_LONG);
    EXPECT_EQ(atom_getlong(&r[0]), dims[0]);
    EXPECT_EQ(atom_getlong(&r[1]), dims[1]);

    atom_setlong(&a[0], GL_SMOOTH_LINE_WIDTH_GRANULARITY);
    r = glget(x, 1, a, &answered);
    ASSERT_TRUE(answered);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, KIV_A_FLOAT);

    atom_setlong(&a[0], GL_MAX_TEXTURE_SIZE);
    r = glget(x, 1, a, &answered);
    ASSERT_TRUE(answered);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(atom_getlong(&r[0]), trq_gl_support_get()->word[22]);
    // The first atom still holds a limit that was just answered, so the refusal can come from
    // nothing but the extra argument.
    atom_setlong(&a[1], 0);
    glget(x, 2, a, &answered);
    EXPECT_FALSE(answered) << "two atoms";
    glget(x, 0, nullptr, &answered);
    EXPECT_FALSE(answered) << "none";
    // A valid GL enum passed in the right form, refused because "glget" answers from a fixed table
    // and does not forward whatever it is given.
    atom_setlong(&a[0], GL_MAX_LIGHTS);
    glget(x, 1, a, &answered);
    EXPECT_FALSE(answered) << "an enum outside the table";
    trq_object_free(x);
}

TEST_F(GlSupport, QueryRenderersFillsTheReportAndTheFiveLimitGroupsInOrder)
{
    RootContext root, other;
    ASSERT_NE(root.rec, nullptr);
    View *view = new_view(root.rec, gensym("sktest_report"));
    void *x = info(gensym("sktest_report"));
    // The other context is current before the query, so the report has to switch to the view's
    // context and back again. The vendor is later compared with the first context current, the one
    // the report was made from.
    glcontext_setcurrent(other.rec);
    kiv_dictionary *d = dictionary_new();
    EXPECT_EQ(trq_object_method_imp(x, gensym("query_renderers"), 1, d), nullptr);
    EXPECT_EQ(glcontext_getcurrent(), other.rec);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"Renderer", "Vendor Name", "Version", "GLSL Version", "OpenGL Limits"}));
    kiv_symbol *s = nullptr;
    // The symbol starts as null and the return code is not looked at; a missing entry is caught by
    // the null check that follows.
    dictionary_getsym(d, gensym("Vendor Name"), &s);
    ASSERT_NE(s, nullptr);
    glcontext_setcurrent(root.rec);
    EXPECT_STREQ(s->name, trq_gl_get_vendor());
    void *limits = nullptr;
    // The nested dictionaries are borrowed from their parents, so freeing the outermost one at the
    // end is enough.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("OpenGL Limits"), &limits), 0);
    auto *ld = static_cast<kiv_dictionary *>(limits);
    EXPECT_EQ(keys(ld), (std::vector<std::string>{"Framebuffers", "Points and Lines", "Stacks", "Textures", "Shaders"}));
    void *fb = nullptr;
    ASSERT_EQ(dictionary_getdictionary(ld, gensym("Framebuffers"), &fb), 0);
    EXPECT_EQ(keys(static_cast<kiv_dictionary *>(fb)),
              (std::vector<std::string>{"MAX_COLOR_ATTACHMENTS_EXT", "MAX_RENDERBUFFER_SIZE_EXT", "MAX_VIEWPORT_DIMS",
                                        "MAX_DRAW_BUFFERS_ARB", "SUBPIXEL_BITS"}));
    void *pl = nullptr;
    ASSERT_EQ(dictionary_getdictionary(ld, gensym("Points and Lines"), &pl), 0);
    // For this group the number of entries is checked, and for the stacks the first key; the
    // framebuffer group is the one compared key by key.
    EXPECT_EQ(keys(static_cast<kiv_dictionary *>(pl)).size(), 6u);
    void *stacks = nullptr;
    ASSERT_EQ(dictionary_getdictionary(ld, gensym("Stacks"), &stacks), 0);
    EXPECT_EQ(keys(static_cast<kiv_dictionary *>(stacks)).front(), "MAX_ATTRIB_STACK_DEPTH");
    object_free(d);
    trq_object_free(x);
    trq_object_free(view);
}

// Drawing targets: borrowing without a root, the root's texture cache, the
// root outliving its owner while borrowers use it, and "setcontext".
#include "object_test_util.h"

#include <GL/gl.h>

#include <string>

using namespace objtest;

namespace {

// gtest constructs the fixture before it calls SetUp, so a flag set in the constructor is already
// false when any set-up code runs.
class NoRoot : public SketchTest {
protected:
    NoRoot() { with_root = false; }
};

TEST_F(NoRoot, ABorrowerWithNoRootGetsNoTargetAndSaysSo)
{
    ASSERT_EQ(sketch_target_getshared(), nullptr);
    kivtest::ConsoleMark mark;
    t_sketch *x = sketch({64, 64});
    ASSERT_NE(x, nullptr) << "the object is made without a target";
    EXPECT_EQ(x->target, nullptr);
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"sketch: could not create context"}));
    EXPECT_EQ(get(x, "size"), (std::vector<kiv_atom_long>{64, 64}));

    // setters and the release routine work without a target
    set(x, "size", {10, 10});
    set(x, "fsaa", {0});
    // No setcontext has run here, so the object is published by hand to give sketch_free something
    // to clear. The second sketch_free checks that releasing can be repeated on an object that
    // holds nothing any more.
    kiv_symbol *published = sym("###_t_sketch_###");
    published->thing = &x->ob;
    sketch_free(x);
    EXPECT_EQ(published->thing, nullptr);
    sketch_free(x);
    EXPECT_EQ(mark.lines().size(), 1u);
}

using SketchCache = SketchTest;

TEST_F(SketchCache, AFreedBorrowersTextureIsTakenAgainBySameSize)
{
    CountTextures count;
    // Both sketches are alive at once, so the second can't reuse the first one's texture and two
    // have to be made. The textures have twice the sketch's side: 64 gives 128.
    t_sketch *a = sketch({64, 64}), *b = sketch({64, 64});
    ASSERT_NE(a->target, nullptr);
    ASSERT_NE(b->target, nullptr);
    EXPECT_EQ(made_count(), 2);
    void *ta = a->target->render_or_texture;
    EXPECT_NE(ta, b->target->render_or_texture);
    EXPECT_EQ(texture_dim(ta), (std::vector<kiv_atom_long>{128, 128}));
    // One use for the root's own sketch and one for each borrower, 1 + 2 = 3. Dropping a borrower
    // gives back its use, while its texture goes into the root's cache instead of being freed.
    EXPECT_EQ(root->target->usecount, 3);
    drop(a);
    EXPECT_EQ(root->target->usecount, 2);
    EXPECT_EQ(linklist_getsize(root->target->cache), 1);
    EXPECT_EQ(freed_count(), 0);
    t_sketch *c = sketch({64, 64});
    ASSERT_NE(c->target, nullptr);
    EXPECT_EQ(c->target->render_or_texture, ta);
    EXPECT_EQ(made_count(), 2) << "no texture made";
    EXPECT_EQ(linklist_getsize(root->target->cache), 0);
}

TEST_F(SketchCache, FiveStayCachedAndANewSizeTakesTheOldest)
{
    CountTextures count;
    std::vector<t_sketch *> six;
    std::vector<void *> textures;
    // Six different sizes, all held at the same time, so the cache stays empty and six textures
    // are made. They are dropped in the order they were made, which makes the release order equal
    // to the index in textures.
    for (kiv_atom_long side = 10; side <= 60; side += 10) {
        six.push_back(sketch({side, side}));
        ASSERT_NE(six.back()->target, nullptr);
        textures.push_back(six.back()->target->render_or_texture);
    }
    EXPECT_EQ(made_count(), 6);
    for (t_sketch *x : six)
        drop(x);
    EXPECT_EQ(linklist_getsize(root->target->cache), 5);
    EXPECT_EQ(freed_count(), 1);
    const TextureLife *first = freed(textures[0]);
    ASSERT_NE(first, nullptr) << "the texture released first is disposed of";
    EXPECT_EQ(first->render, root->target->render_or_texture) << "told the render before it was freed";
    // With textures[0] pushed out by the sixth release, everything moves up one place: cache index
    // 0 holds textures[1] and index 4 holds textures[5]. The front is therefore the oldest.
    for (size_t i = 1; i < textures.size(); i++)
        EXPECT_EQ(linklist_getindex(root->target->cache, kiv_int32(i - 1)), textures[i]);

    // The cached textures belong to sides 20 to 60, so 70 has no match. The front one is taken and
    // resized to 140 instead of a seventh being made, and the cache goes from 5 to 4.
    t_sketch *x = sketch({70, 70});
    ASSERT_NE(x->target, nullptr);
    EXPECT_EQ(x->target->render_or_texture, textures[1]) << "the oldest cached";
    EXPECT_EQ(texture_dim(textures[1]), (std::vector<kiv_atom_long>{140, 140}));
    EXPECT_EQ(made_count(), 6);
    EXPECT_EQ(linklist_getsize(root->target->cache), 4);
}

TEST_F(SketchCache, TheRootTargetOutlivesItsOwnerUntilTheLastBorrowerGoes)
{
    CountTextures count;
    // These pointers are copied out while root exists, because root is dropped below and the later
    // checks still need them. Once b is dropped as well, rt itself must not be read any more, and
    // the checks from there on use the copies.
    sketch_target *rt = root->target;
    kiv_symbol *context = rt->context;
    void *render = rt->render_or_texture;
    // An address can be handed out again after a free, so the serial is read while the object is
    // alive and goes with the pointer into object_islive.
    const uint64_t serial = object_serial(render);
    kiv_symbol *binding = sym((std::string("trq_r3nd3r_") + context->name).c_str());
    t_sketch *a = sketch({16, 16}), *b = sketch({32, 32});
    ASSERT_NE(b->target, nullptr);
    void *ta = a->target->render_or_texture;
    const uint64_t ta_serial = object_serial(ta);
    EXPECT_EQ(b->target->context, context);
    EXPECT_NE(binding->thing, nullptr) << "the render's scenegraph";
    EXPECT_EQ(trq_object_findregistered(context), rt->matrix);

    drop(root);
    EXPECT_TRUE(object_islive(render, serial));
    // The owner's use is gone and those of a and b remain, so rt can still be read here. The
    // target goes with the last use, whoever holds it.
    EXPECT_EQ(rt->usecount, 2);
    EXPECT_EQ(sketch_target_getshared(), rt) << "until it is freed";
    drop(a);
    EXPECT_TRUE(object_islive(render, serial));
    EXPECT_TRUE(object_islive(ta, ta_serial)) << "cached";
    drop(b);
    EXPECT_FALSE(object_islive(render, serial));
    EXPECT_FALSE(object_islive(ta, ta_serial));
    void *tb = nullptr;
    // b's texture was not noted while b was alive, so it is picked out of the recorded lives by
    // elimination: an entry with a change count above 0 that is not a's texture.
    for (const TextureLife &l : lives())
        if (l.change > 0 && l.texture != ta)
            tb = l.texture;
    ASSERT_NE(freed(ta), nullptr);
    ASSERT_NE(freed(tb), nullptr);
    EXPECT_EQ(freed(ta)->render, render);
    EXPECT_EQ(freed_count(), 3) << "both cached textures and the render's own offscreen texture";
    EXPECT_EQ(sketch_target_getshared(), nullptr);
    EXPECT_EQ(sketch_target_getcurrent(), nullptr);
    EXPECT_EQ(binding->thing, nullptr) << "nothing stays bound to the context's name";
    EXPECT_EQ(trq_object_findregistered(context), nullptr);

    // a borrower made now has no root to borrow from
    kivtest::ConsoleMark mark;
    t_sketch *late = sketch({16, 16});
    EXPECT_EQ(late->target, nullptr);
    EXPECT_TRUE(mark.has("sketch: could not create context"));
}

using SketchContext = SketchTest;

// A snapshot of the GL state that a context switch could touch. Floats are compared exactly, which
// works because both snapshots are read back from GL with no arithmetic between them: a matrix
// left alone gives the same 16 values.
struct GlState {
    GLint blend, src, dst, mode;
    GLfloat modelview[16], projection[16];
    bool operator==(const GlState &o) const
    {
        return blend == o.blend && src == o.src && dst == o.dst && mode == o.mode &&
               std::equal(modelview, modelview + 16, o.modelview) &&
               std::equal(projection, projection + 16, o.projection);
    }
};

// Needs a current GL context. The struct starts zeroed, so a query that GL rejects leaves a 0 and
// not a random value.
GlState gl_state()
{
    GlState s{};
    s.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC, &s.src);
    glGetIntegerv(GL_BLEND_DST, &s.dst);
    glGetIntegerv(GL_MATRIX_MODE, &s.mode);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    return s;
}

// Moves the blending and the matrix mode away from what a switch sets up, and gives both matrices
// recognisable contents, so that any set-up done again shows in gl_state. Matrix calls act on the
// mode selected last, so GL_TEXTURE has to be selected at the very end, after both matrices are
// loaded.
void disturb()
{
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 3, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 6, 7);
    glMatrixMode(GL_TEXTURE);
}

TEST_F(SketchContext, SetcontextOnTheCurrentObjectOnlyPublishesIt)
{
    kiv_symbol *published = sym("###_t_sketch_###");
    t_sketch *x = sketch({32, 32});
    ASSERT_NE(x->target, nullptr);
    EXPECT_EQ(sketch_target_getcurrent(), x->target);
    ASSERT_NE(glcontext_getcurrent(), nullptr);
    // The first setcontext of a pass may be a real switch, as it is for root after x. The second
    // one, sent after the state is disturbed, is the one under test and must leave GL as it was.
    for (t_sketch *current : {x, root}) {
        object_method_typed(current, sym("setcontext"), 0, nullptr, nullptr);
        ASSERT_EQ(sketch_target_getcurrent(), current->target);
        disturb();
        const GlState before = gl_state();
        // Both places are emptied so that the second call has to fill them. It publishes the
        // object in either pass, but sets the shared target just for root; after the borrower's
        // pass that is still null and is put back by hand.
        published->thing = nullptr;
        sketch_target_setshared(nullptr);
        object_method_typed(current, sym("setcontext"), 0, nullptr, nullptr);
        EXPECT_EQ(gl_state(), before) << (current == root ? "root" : "borrower");
        EXPECT_EQ(published->thing, &current->ob);
        EXPECT_EQ(sketch_target_getshared(), current == root ? root->target : nullptr);
        sketch_target_setshared(root->target);
    }
    // switching sets blending up again
    disturb();
    // The loop ended with root current, so this call really changes targets, unlike the repeated
    // calls above.
    object_method_typed(x, sym("setcontext"), 0, nullptr, nullptr);
    EXPECT_EQ(sketch_target_getcurrent(), x->target);
    const GlState after = gl_state();
    EXPECT_EQ(after.blend, GL_TRUE);
    EXPECT_EQ(after.src, GL_SRC_ALPHA);
    EXPECT_EQ(after.dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(after.mode, GL_MODELVIEW);

    object_method(x, sym("leavecontext"));
    EXPECT_EQ(sketch_target_getcurrent(), nullptr);
    EXPECT_EQ(published->thing, nullptr);
    // leavecontext left nothing to go back to: restorecontext still answers 0, but no target
    // becomes current.
    EXPECT_EQ(object_method_typed(x, sym("restorecontext"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(sketch_target_getcurrent(), nullptr);
}

// The texture read into a char matrix of 4 planes (alpha, red, green, blue)
// in the context current now; the cell at (x, y).
std::vector<int> texture_cell(void *texture, kiv_int32 w, kiv_int32 h, kiv_int32 x, kiv_int32 y)
{
    trq_matrix_info info{};
    trq_matrix_info_default(&info);
    info.dim[0] = w;
    info.dim[1] = h;
    void *m = trq_object_new_imp(sym("trq_matrix"), 1, &info);
    kiv_atom av[3];
    atom_setobj(&av[0], m);
    atom_setlong(&av[1], 0);
    atom_setlong(&av[2], 0);
    using Message = trq_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    auto f = reinterpret_cast<Message>(trq_object_getmethod(texture, sym("tomatrix")));
    std::vector<int> r;
    // When the method is missing or reports an error, r stays empty. The caller's comparison with
    // four values then fails, and unfilled cells are never taken for a picture.
    if (f && f(texture, sym("tomatrix"), 3, av) == 0) {
        // The strides are read back from the matrix and not worked out from w, since rows may be
        // padded. A cell lies y row strides plus x cell strides from the start.
        trq_object_method_imp(m, sym("getinfo"), 1, &info);
        auto *d = static_cast<unsigned char *>(trq_object_method_imp(m, sym("getdata"), 0));
        const unsigned char *c = d + size_t(y) * size_t(info.dimstride[1]) + size_t(x) * size_t(info.dimstride[0]);
        r = {c[0], c[1], c[2], c[3]};
    }
    trq_object_free(m);
    return r;
}

TEST_F(SketchContext, DrawingWhileATargetIsCurrentLandsInItsTexture)
{
    t_sketch *a = sketch({16, 16}), *b = sketch({16, 16});
    ASSERT_NE(b->target, nullptr);
    // Root sits between the two borrowers, so the loop switches from borrower to root and back to
    // a borrower. Each target gets its own colour, so a clear that lands in the wrong texture is
    // noticed.
    struct Row {
        t_sketch *x;
        float rgb[3];
    } const rows[] = {{a, {1, 0, 0}}, {root, {0, 1, 0}}, {b, {0, 0, 1}}};
    for (const Row &r : rows) {
        object_method_typed(r.x, sym("setcontext"), 0, nullptr, nullptr);
        GLint fbo = 0;
        // Binding 0 is the window's own framebuffer, so any other value means drawing goes to an
        // offscreen one.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        EXPECT_NE(fbo, 0) << "a capture is under way";
        glClearColor(r.rgb[0], r.rgb[1], r.rgb[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Ends the last capture before the textures are read. The readback still needs a GL context,
    // hence the check that one stays current. Alpha comes first in a cell, so opaque red reads
    // 255, 255, 0, 0.
    object_method(b, sym("leavecontext"));
    ASSERT_NE(glcontext_getcurrent(), nullptr);
    EXPECT_EQ(texture_cell(sketch_target_gettexture(a->target), 32, 32, 5, 5), (std::vector<int>{255, 255, 0, 0}));
    EXPECT_EQ(texture_cell(sketch_target_gettexture(root->target), 128, 128, 5, 5),
              (std::vector<int>{255, 0, 255, 0}));
    EXPECT_EQ(texture_cell(sketch_target_gettexture(b->target), 32, 32, 5, 5), (std::vector<int>{255, 0, 0, 255}));
}

} // namespace

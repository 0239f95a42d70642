// The sketch object's record: creation, the attribute setters and when they
// reconfigure the target, the fsaa getter, the release routine and
// "patcherview".
#include "object_test_util.h"

#include "glsupport.h"

#include <string>

using namespace objtest;

namespace {

using SketchRecord = SketchTest;

// The root's target is the one that others borrow from, so it has its flag set and no root of its
// own. The tests below compare each sketch's target against it.
TEST_F(SketchRecord, MakingTheFirstTargetPostsNothingAndTheRootOwnsItsRender)
{
    // The streamed message is evaluated only when the expectation fails, so root_posts[0] is not
    // read while the vector is empty.
    EXPECT_TRUE(root_posts.empty()) << root_posts[0];
    EXPECT_NE(root->target->root_flag, 0);
    EXPECT_EQ(root->target->root, nullptr);
    EXPECT_EQ(trq_object_classname(root->target->render_or_texture), sym("trq_gl_render_sketch"));
    EXPECT_EQ(sketch_target_getshared(), root->target);
    EXPECT_EQ(target_dim(root), (std::vector<kiv_atom_long>{128, 128})); // FSAA doubles
    EXPECT_EQ(root->target->flags, SKETCH_TARGET_DEPTHBUFFER);
}

TEST_F(SketchRecord, CreationDefaultsAndClamps)
{
    // Arguments and the size they must give: 4 and -7 rise to 8, 5000 and 3000 fall to 2048, and a
    // missing argument leaves its side at 32.
    struct Row {
        std::vector<kiv_atom_long> args;
        std::vector<kiv_atom_long> size;
    } const rows[] = {{{4, 5000}, {8, 2048}}, {{}, {32, 32}}, {{100}, {100, 32}}, {{-7, 3000}, {8, 2048}}};
    for (const Row &r : rows) {
        t_sketch *x = sketch(r.args);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(get(x, "size"), r.size);
        ASSERT_NE(x->target, nullptr);
        EXPECT_EQ(x->target->root_flag, 0) << "borrowing";
        EXPECT_EQ(x->target->root, root->target);
        // With fsaa on by default the target has twice the clamped size, so {4, 5000} becomes size
        // {8, 2048} and a target of 16 x 4096.
        EXPECT_EQ(target_dim(x), (std::vector<kiv_atom_long>{r.size[0] * 2, r.size[1] * 2}));
    }
    t_sketch *x = sketch();
    EXPECT_EQ(get(x, "fsaa"), (std::vector<kiv_atom_long>{1}));
    EXPECT_EQ(get(x, "depthbuffer"), (std::vector<kiv_atom_long>{1}));
    EXPECT_EQ(get(x, "quality"), (std::vector<kiv_atom_long>{0}));
    EXPECT_EQ(get(x, "defaultmode"), (std::vector<kiv_atom_long>{0}));
    const float colour[4] = {0, 0, 0, 1};
    EXPECT_TRUE(std::equal(colour, colour + 4, x->color));
    EXPECT_EQ(x->slices[0], 40);
    EXPECT_EQ(x->slices[1], 40);
    EXPECT_EQ(x->shapeprim, 0x0008); // GL_QUAD_STRIP
    EXPECT_EQ(x->fontname, sym("Arial"));
    EXPECT_FLOAT_EQ(x->fontsize, 9.0f);
    EXPECT_EQ(x->halign, sym("left"));
    EXPECT_EQ(x->valign, sym("bottom"));
    EXPECT_EQ(x->boundtex_name, sym(""));
    EXPECT_NE(x->mstate, nullptr);
    EXPECT_EQ(x->patcherview, nullptr);
}

// Whether a setter reconfigured is seen by a size written past the setter:
// only a reconfiguration brings it to the target.
TEST_F(SketchRecord, SettersStoreAndReconfigureAsTheirTableSays)
{
    // The rows run in order on one sketch, so each starts from what the row before stored.
    // "quality" 3 is stored as 1 and reconfigures; the 1 after it is no change and does not.
    // Moving a row changes what the rows after it should expect.
    struct Row {
        const char *attr;
        std::vector<kiv_atom_long> value;
        std::vector<kiv_atom_long> stored;
        bool reconfigures;
    } const rows[] = {
        {"size", {100}, {100, 100}, true},    {"size", {0, 0}, {0, 0}, true},
        {"fsaa", {1}, {1}, false},            {"fsaa", {5}, {1}, false},
        {"depthbuffer", {1}, {1}, false},     {"depthbuffer", {0}, {0}, true},
        {"quality", {3}, {1}, true},          {"quality", {1}, {1}, false},
        {"defaultmode", {7}, {7}, true},      {"defaultmode", {7}, {7}, false},
        {"fsaa", {0}, {0}, true},             {"fsaa", {5}, {1}, true},
    };
    t_sketch *x = sketch({64, 64});
    ASSERT_NE(x->target, nullptr);
    kivtest::ConsoleMark mark;
    for (const Row &r : rows) {
        std::string what = std::string(r.attr) + " " + std::to_string(r.value[0]);
        // Written straight to the fields, these sizes stay unknown to the target until something
        // reconfigures it. The "size" rows overwrite them again through their setter.
        x->size[0] = 24;
        x->size[1] = 40;
        const std::vector<kiv_atom_long> before = target_dim(x);
        set(x, r.attr, r.value);
        EXPECT_EQ(get(x, r.attr), r.stored) << what;
        ASSERT_NE(x->target, nullptr) << what;
        std::vector<kiv_atom_long> expect = before;
        if (r.reconfigures) {
            // Read after the setter ran, so the factor is that of the new state: "fsaa" 0 expects
            // 24 x 40, and the last row, back on, expects 48 x 80. Size {0, 0} expects 1 x 1,
            // which the next rows keep until "depthbuffer" 0 reconfigures.
            const kiv_atom_long twice = sketch_fsaa_active(x) ? 2 : 1;
            expect = {std::max<kiv_atom_long>(1, x->size[0] * twice), std::max<kiv_atom_long>(1, x->size[1] * twice)};
        }
        EXPECT_EQ(target_dim(x), expect) << what;
    }
    EXPECT_EQ(x->target->flags, SKETCH_TARGET_QUALITY) << "depth buffer off, quality on";
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
}

TEST_F(SketchRecord, NofsaaTurnsTheFsaaGetterOffAndHalvesTheTarget)
{
    t_sketch *x = sketch({50, 30});
    EXPECT_EQ(object_attr_getlong(x, sym("fsaa")), 1);
    EXPECT_EQ(target_dim(x), (std::vector<kiv_atom_long>{100, 60}));
    // The untyped call passes its argument as a pointer, so the number is widened to pointer size
    // first; nullptr below stands for 0.
    object_method(x, sym("nofsaa"), reinterpret_cast<void *>(kiv_ptr_int(1)));
    EXPECT_EQ(object_attr_getlong(x, sym("fsaa")), 0) << "read as the image object reads it";
    // The stored attribute keeps its 1 while the getter answers 0. That is why clearing "nofsaa"
    // brings the doubled target back without setting "fsaa" again.
    EXPECT_EQ(x->fsaa, 1);
    EXPECT_EQ(target_dim(x), (std::vector<kiv_atom_long>{50, 30}));
    object_method(x, sym("nofsaa"), nullptr);
    EXPECT_EQ(object_attr_getlong(x, sym("fsaa")), 1);
    EXPECT_EQ(target_dim(x), (std::vector<kiv_atom_long>{100, 60}));
}

TEST_F(SketchRecord, SizesOutsideWhatGlTakesBuildATargetWithinTheLimits)
{
    trq_gl_support *caps = trq_gl_support_get();
    ASSERT_NE(caps->word[TRQ_GL_SUPPORT_INITIALISED], 0);
    EXPECT_EQ(caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE], 16384);
    // The limit lives in a shared table. The destructor puts it back even when an ASSERT leaves
    // the test early, so later tests see the real value.
    struct Lowered {
        kiv_int32 *word, was;
        explicit Lowered(kiv_int32 *w) : word(w), was(*w) { *w = 512; }
        ~Lowered() { *word = was; }
    } lowered(&caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE]);
    // Sizes are doubled, then held between 1 and 512: {-5, 10} gives 1 x 20 and 300 gives 512. The
    // last row guards the doubling itself: 3000000000 is stored as 2147483647, and twice that in
    // 32 bits would wrap to -2 and end at 1 instead of 512.
    struct Row {
        std::vector<kiv_atom_long> size;
        std::vector<kiv_atom_long> dim;
    } const rows[] = {{{100000, 100000}, {512, 512}}, {{-5, 10}, {1, 20}}, {{0, 0}, {1, 1}},
                      {{300, 100000}, {512, 512}}, {{3000000000LL, -3000000000LL}, {512, 1}}};
    t_sketch *x = sketch({64, 64});
    kivtest::ConsoleMark mark;
    for (const Row &r : rows) {
        set(x, "size", r.size);
        // The attribute answers what was asked for, cut only to the 32-bit range; the texture
        // limits apply to the target and never show in "size".
        std::vector<kiv_atom_long> stored = r.size;
        for (kiv_atom_long &v : stored)
            v = std::clamp<kiv_atom_long>(v, INT32_MIN, INT32_MAX);
        EXPECT_EQ(get(x, "size"), stored);
        ASSERT_NE(x->target, nullptr);
        EXPECT_EQ(target_dim(x), r.dim) << r.size[0] << " " << r.size[1];
        EXPECT_EQ(texture_dim(x->target->render_or_texture), r.dim);
    }
    EXPECT_TRUE(mark.lines().empty()) << mark.lines()[0];
}

TEST_F(SketchRecord, TheReleaseRoutineRunsTwiceAndAlwaysClearsThePublishedSketch)
{
    kiv_symbol *published = sym("###_t_sketch_###");
    t_sketch *x = sketch({20, 20});
    ASSERT_NE(x->target, nullptr);
    EXPECT_EQ(published->thing, &x->ob);
    CountTextures count;
    // Called directly, the routine empties the record but leaves the object allocated, so its
    // fields can still be read and the routine can run a second time.
    sketch_free(x);
    EXPECT_EQ(x->target, nullptr);
    EXPECT_EQ(x->mstate, nullptr);
    EXPECT_EQ(published->thing, nullptr);
    EXPECT_EQ(sketch_target_getcurrent(), nullptr);
    EXPECT_EQ(linklist_getsize(root->target->cache), 1) << "the borrowed texture went back";
    sketch_free(x);
    // Neither call frees a texture: the borrowed one sits in the root target's cache, and the
    // second call finds the target already null.
    EXPECT_EQ(freed_count(), 0);

}

TEST_F(SketchRecord, OnlyTheFirstPatcherviewRebuilds)
{
    void *render = root->target->render_or_texture;
    // An address can be handed out again after a free, so the pointer alone cannot prove a
    // rebuild. The serial taken with it tells the old render from a new object at the same place.
    const uint64_t serial = object_serial(render);
    int view1 = 0, view2 = 0;
    object_method(root, sym("patcherview"), &view1);
    EXPECT_EQ(root->patcherview, &view1);
    EXPECT_FALSE(object_islive(render, serial)) << "rebuilt with a new render";
    ASSERT_NE(root->target, nullptr);
    void *rebuilt = root->target->render_or_texture;
    const uint64_t rebuilt_serial = object_serial(rebuilt);
    // Taken after the first view's rebuild; the second view must leave this target, its render and
    // the stored view as they are.
    sketch_target *target = root->target;
    object_method(root, sym("patcherview"), &view2);
    EXPECT_EQ(root->patcherview, &view1);
    EXPECT_EQ(root->target, target);
    EXPECT_TRUE(object_islive(rebuilt, rebuilt_serial));
}

} // namespace

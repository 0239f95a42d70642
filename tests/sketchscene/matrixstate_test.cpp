// The matrix state: fresh tops, push and pop per mode, the normalised
// rotation axis, the texture-unit table and the draw depth, and the stacks
// after unbalanced pops.
#include <gtest/gtest.h>

#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <array>
#include <cmath>

#include "kiv_test_env.h"
#include "matrixstate.h"

namespace {

using Mat = std::array<float, 16>;

Mat identity()
{
    Mat m{};
    trq_mat4_identity(m.data());
    return m;
}

// A null pointer gives a matrix of sixteen zeros instead of a crash. Since identity has ones on
// its diagonal, an empty stack whose getter answers null still fails a comparison with identity,
// so the two cases can't be confused.
Mat of(const float *p)
{
    Mat m{};
    if (p)
        std::copy(p, p + 16, m.begin());
    return m;
}

// Compares element by element with an absolute tolerance of 1e-5. It uses EXPECT, not ASSERT, so
// one run reports every element that differs, each with its index.
void expect_near(const Mat &a, const Mat &b, const char *what)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " element " << i;
}

class MatrixState : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_EQ(trq_init(), 0);
        // The null argument is the owner. It is why the fresh state's active pointer is expected
        // to be null below; a state made with an owner starts with that owner active.
        ms = trq_gl_matrixstate_new(nullptr);
        ASSERT_NE(ms, nullptr);
    }
    void TearDown() override { trq_gl_matrixstate_free(ms); }
    trq_gl_matrixstate *ms = nullptr;
};

} // namespace

TEST_F(MatrixState, AFreshStateAnswersIdentityTopsAndTheModelviewMode)
{
    expect_near(of(trq_gl_matrixstate_modelview(ms)), identity(), "modelview");
    expect_near(of(trq_gl_matrixstate_projection(ms)), identity(), "projection");
    expect_near(of(trq_gl_matrixstate_texture(ms)), identity(), "texture");
    expect_near(of(trq_gl_matrixstate_view_matrix(ms)), identity(), "view");
    EXPECT_EQ(ms->mode, gensym("modelview"));
    EXPECT_EQ(ms->depth, 0);
    EXPECT_EQ(ms->units_in_use, 0);
    EXPECT_EQ(ms->active, nullptr);
}

TEST_F(MatrixState, OperationsMultiplyTheTopOfTheSelectedStackOnTheRight)
{
    trq_gl_matrixstate_matrixmode(ms, gensym("modelview"));
    // No push comes first, so the bottom entry of the modelview stack itself is changed.
    trq_gl_matrixstate_translate(ms, 1, 2, 3);
    trq_gl_matrixstate_scale(ms, 2, 2, 2);
    // The expected value is T * S, with S on the right: the translation stays (1, 2, 3) and the
    // diagonal becomes 2. Multiplied the other way round, the scale would also act on the
    // translation and give (2, 4, 6).
    Mat expect = identity();
    trq_mat4_set_translation(expect.data(), 1, 2, 3);
    Mat s = identity();
    trq_mat4_set_scale(s.data(), 2, 2, 2);
    // The left operand is also the destination, so this relies on the multiply accepting an output
    // that overlaps its input.
    trq_mat4_mult(expect.data(), expect.data(), s.data());
    expect_near(of(trq_gl_matrixstate_modelview(ms)), expect, "translate then scale");
    expect_near(of(trq_gl_matrixstate_projection(ms)), identity(), "projection untouched");

    // The view matrix is a separate matrix that takes the modelview top only when this call is
    // made.
    trq_gl_matrixstate_load_view(ms);
    expect_near(of(trq_gl_matrixstate_view_matrix(ms)), expect, "view loaded from the modelview top");

    trq_gl_matrixstate_matrixmode(ms, gensym("texture"));
    // Matrices are column-major, so the x, y and z of a translation land in elements 12, 13 and
    // 14. A y of 1 is therefore looked for at index 13.
    trq_gl_matrixstate_translate(ms, 0, 1, 0);
    EXPECT_FLOAT_EQ(trq_gl_matrixstate_texture(ms)[13], 1.0f);
    // Modes other than modelview and texture fall through to the projection stack instead of being
    // refused. That stack has not been written so far in this test, so element 14 is exactly the 5
    // just added.
    trq_gl_matrixstate_matrixmode(ms, gensym("anything"));
    trq_gl_matrixstate_translate(ms, 0, 0, 5);
    EXPECT_FLOAT_EQ(trq_gl_matrixstate_projection(ms)[14], 5.0f) << "another symbol selects the projection";
}

TEST_F(MatrixState, AProjectionPushTranslatePopLeavesBothStacksAsTheyWere)
{
    trq_gl_matrixstate_matrixmode(ms, gensym("modelview"));
    // A translation of 7 makes this stack differ from identity, so the later check can tell an
    // untouched modelview from one that was reset.
    trq_gl_matrixstate_translate(ms, 7, 0, 0);
    const Mat mv = of(trq_gl_matrixstate_modelview(ms));
    trq_gl_matrixstate_matrixmode(ms, gensym("projection"));
    const Mat before = of(trq_gl_matrixstate_projection(ms));
    trq_gl_matrixstate_push(ms);
    trq_gl_matrixstate_translate(ms, 1, 2, 3);
    // While pushed, the new top carries the translation; the saved entry underneath is what the
    // pop brings back.
    EXPECT_FLOAT_EQ(trq_gl_matrixstate_projection(ms)[12], 1.0f);
    trq_gl_matrixstate_pop(ms);
    expect_near(of(trq_gl_matrixstate_projection(ms)), before, "projection after the pop");
    expect_near(of(trq_gl_matrixstate_modelview(ms)), mv, "modelview untouched");
    // One entry is the resting size of a stack: the bottom matrix that exists from creation. A
    // size of 2 here would mean that the push was not undone.
    EXPECT_EQ(linklist_getsize(ms->projection), 1);
    EXPECT_EQ(linklist_getsize(ms->modelview), 1);
}

TEST_F(MatrixState, TheRotationAxisIsNormalised)
{
    struct Case {
        float x, y, z;
    };
    // Lengths 2, 0.25 and 1 along z must give the same matrix. With an unnormalised z of 2, the
    // usual axis-angle formula would put z * sin(90) = 2 into element 1 instead of 1.
    const Case cases[] = {{0, 0, 2}, {0, 0, 0.25f}, {0, 0, 1}};
    trq_gl_matrixstate_rotate(ms, 90, 0, 0, 1);
    const Mat unit = of(trq_gl_matrixstate_modelview(ms));
    // The first column is the image of the x axis. A quarter turn about z sends it to (0, 1, 0),
    // so element 1 is 1.
    EXPECT_NEAR(unit[1], 1.0f, 1e-5f) << "x turns into y";
    for (const Case &c : cases) {
        // Each case gets a state of its own, because a rotation multiplies onto the top and
        // successive cases would otherwise add up to 180 and 270 degrees.
        trq_gl_matrixstate *other = trq_gl_matrixstate_new(nullptr);
        trq_gl_matrixstate_rotate(other, 90, c.x, c.y, c.z);
        expect_near(of(trq_gl_matrixstate_modelview(other)), unit, "axis length");
        trq_gl_matrixstate_free(other);
    }
}

TEST_F(MatrixState, BothStacksPushAndPopTogetherAndThePopMakesTheOwnerActive)
{
    // The two ints serve only as distinct addresses; the state is expected to store and compare
    // the owner pointer.
    int owner = 0, other = 0;
    trq_gl_matrixstate *mine = trq_gl_matrixstate_new(&owner);
    EXPECT_EQ(mine->active, &owner);
    trq_gl_matrixstate_push_both(mine);
    EXPECT_EQ(mine->mode, gensym("modelview"));
    EXPECT_EQ(linklist_getsize(mine->projection), 2);
    EXPECT_EQ(linklist_getsize(mine->modelview), 2);
    // Stands for another object having become active between the push and the pop. The pop must
    // put back the owner given at creation, not whatever was active last.
    mine->active = &other;
    trq_gl_matrixstate_pop_both(mine);
    EXPECT_EQ(linklist_getsize(mine->projection), 1);
    EXPECT_EQ(linklist_getsize(mine->modelview), 1);
    EXPECT_EQ(mine->active, &owner);
    trq_gl_matrixstate_free(mine);
}

// units_in_use is a high-water count, not a tally of filled slots. Binding unit 3 makes it 4, and
// binding unit 1 afterwards leaves it at 4, the larger of 4 and 2. An unbind clears the slot and
// lowers the count in a way that depends on the draw depth.
TEST_F(MatrixState, TheTextureUnitTableAndTheDrawDepth)
{
    struct Step {
        const char *what;
        int op; // 0 bind, 1 unbind, 2 depth_inc, 3 depth_dec
        kiv_int32 unit;
        kiv_int32 units, depth;
    };
    int tex = 0;
    // The rows run in order on one state, so each starts from the result of the row before; unit 3
    // is bound again to bring the count back to 4. At depth 0 or 1 an unbind drops the count to 0.
    // At depth 2 it falls to one less than the unit, but not below 0: unit 3 gives 2 and unit 0
    // gives 0.
    const Step steps[] = {
        {"depth_dec at 0 stays 0", 3, 0, 0, 0},
        {"bind 3", 0, 3, 4, 0},
        {"bind 1 keeps the larger", 0, 1, 4, 0},
        {"unbind 3 at depth 0", 1, 3, 0, 0},
        {"bind 3 again", 0, 3, 4, 0},
        {"depth 1", 2, 0, 4, 1},
        {"unbind 3 at depth 1", 1, 3, 0, 1},
        {"bind 3 once more", 0, 3, 4, 1},
        {"depth 2", 2, 0, 4, 2},
        {"unbind 3 at depth 2", 1, 3, 2, 2},
        {"unbind 0 at depth 2 stays at 0 or more", 1, 0, 0, 2},
    };
    for (const Step &s : steps) {
        switch (s.op) {
        case 0: trq_gl_matrixstate_bind_texunit(ms, s.unit, &tex); break;
        case 1: trq_gl_matrixstate_unbind_texunit(ms, s.unit); break;
        case 2: trq_gl_matrixstate_depth_inc(ms); break;
        default: trq_gl_matrixstate_depth_dec(ms); break;
        }
        EXPECT_EQ(ms->units_in_use, s.units) << s.what;
        EXPECT_EQ(ms->depth, s.depth) << s.what;
    }
    // Unit 1 was bound once and never unbound, so its slot is still filled although the count has
    // gone down to 0. The count alone does not tell which slots are empty.
    EXPECT_EQ(ms->bound[1], &tex);
    EXPECT_EQ(ms->bound[3], nullptr);
}

TEST_F(MatrixState, UnitsOutsideTheTableAreNotRecorded)
{
    int tex = 0;
    trq_gl_matrixstate_bind_texunit(ms, 2, &tex);
    // Binding unit 2 gave a count of 3. At depth 0 an accepted unbind would drop it to 0, so a
    // steady 3 shows that both calls ignore these units, the negative one included.
    for (kiv_int32 unit : {32, 40, 63, -1}) {
        trq_gl_matrixstate_bind_texunit(ms, unit, &tex);
        EXPECT_EQ(ms->units_in_use, 3) << unit;
        trq_gl_matrixstate_unbind_texunit(ms, unit);
        EXPECT_EQ(ms->units_in_use, 3) << unit;
    }
    for (int i = 0; i < TRQ_GL_MAX_TEXUNITS; i++)
        EXPECT_EQ(ms->bound[i], i == 2 ? &tex : nullptr) << i;

    // a texture bind pass over a driver's 64 image units
    trq_gl_matrixstate *wide = trq_gl_matrixstate_new(nullptr);
    // The counter sits directly behind the table, so a write one slot past the end would replace
    // it with a pointer value. The address check keeps that layout true, which is what gives the
    // count check its force.
    const void *after = &wide->bound[TRQ_GL_MAX_TEXUNITS];
    const kiv_int32 image_units = 64;
    for (kiv_int32 unit = 0; unit < image_units; unit++)
        trq_gl_matrixstate_bind_texunit(wide, unit, &tex);
    EXPECT_EQ(wide->units_in_use, TRQ_GL_MAX_TEXUNITS);
    EXPECT_EQ(static_cast<const void *>(&wide->units_in_use), after) << "the field after the table";
    trq_gl_matrixstate_free(wide);
}

TEST_F(MatrixState, AfterUnbalancedPopsAnEmptyStackReadsAsIdentityAndTheNextWriteGivesItOne)
{
    trq_gl_matrixstate_matrixmode(ms, gensym("modelview"));
    trq_gl_matrixstate_translate(ms, 5, 5, 5);
    trq_gl_matrixstate_load_view(ms);
    // The stack holds one entry, so the first pop empties it and the other two meet an empty
    // stack, which must stay at size 0.
    for (int i = 0; i < 3; i++)
        trq_gl_matrixstate_pop(ms);
    EXPECT_EQ(linklist_getsize(ms->modelview), 0);
    EXPECT_EQ(trq_gl_matrixstate_modelview(ms), nullptr);
    // With no top to copy, the view matrix keeps the 5, 5, 5 loaded before the pops.
    trq_gl_matrixstate_load_view(ms);
    EXPECT_FLOAT_EQ(trq_gl_matrixstate_view_matrix(ms)[12], 5.0f) << "the reload skips an empty stack";
    // A write to an empty stack first supplies an identity entry and then multiplies onto it. The
    // result is the translation by 1 alone, with nothing left of the popped 5s.
    trq_gl_matrixstate_translate(ms, 1, 0, 0);
    Mat t = identity();
    trq_mat4_set_translation(t.data(), 1, 0, 0);
    EXPECT_EQ(linklist_getsize(ms->modelview), 1);
    expect_near(of(trq_gl_matrixstate_modelview(ms)), t, "the translation alone");

    struct Case {
        const char *what;
        void (*op)(trq_gl_matrixstate *);
        kiv_int32 size;
    };
    const Case cases[] = {
        {"push of nothing", [](trq_gl_matrixstate *m) { trq_gl_matrixstate_push(m); }, 1},
        {"load identity", [](trq_gl_matrixstate *m) { trq_gl_matrixstate_loadidentity(m); }, 1},
        {"multiply", [](trq_gl_matrixstate *m) {
             const Mat i = identity();
             trq_gl_matrixstate_multmatrix(m, i.data());
         }, 1},
        {"load", [](trq_gl_matrixstate *m) {
             const Mat i = identity();
             trq_gl_matrixstate_loadmatrix(m, i.data());
         }, 1},
    };
    trq_gl_matrixstate_matrixmode(ms, gensym("projection"));
    for (const Case &c : cases) {
        // The stack holds one entry at the start of every round, either the bottom one or the one
        // the previous operation supplied. The first pop removes it and the second is surplus.
        trq_gl_matrixstate_pop(ms);
        trq_gl_matrixstate_pop(ms);
        ASSERT_EQ(linklist_getsize(ms->projection), 0) << c.what;
        c.op(ms);
        EXPECT_EQ(linklist_getsize(ms->projection), c.size) << c.what;
        expect_near(of(trq_gl_matrixstate_projection(ms)), identity(), c.what);
    }
    trq_gl_matrixstate *copy = trq_gl_matrixstate_new(nullptr);
    // The last operation left one entry, so a single pop is enough to empty the source. The copy
    // must then answer a real identity matrix, because a null top would read as zeros.
    trq_gl_matrixstate_pop(ms);
    trq_gl_matrixstate_copy(copy, ms);
    expect_near(of(trq_gl_matrixstate_projection(copy)), identity(), "an empty source copies as identity");
    trq_gl_matrixstate_free(copy);
}

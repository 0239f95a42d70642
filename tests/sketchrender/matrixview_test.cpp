// A matrix target's framebuffer: the context view of a matrix makes its
// context with a framebuffer at the matrix's size, complete and silent.
#include "gl_view.h"
#include "../sketchcontext/matrix_view_test_util.h"
#include "render_test_util.h"

using namespace rendertest;

TEST(MatrixTarget, AMatrixViewsContextHasACompleteFramebufferOfTheMatrixSize)
{
    ensure();
    // Starting with no current context means that the one used later comes from the view's own
    // make_current.
    glcontext_setcurrent(nullptr);
    void *root = trq_gl_root_view();
    ASSERT_NE(root, nullptr);
    void *matrix = nullptr, *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(matrixviewtest::make_matrix_and_view("render_matrix_target", matrix, view));
    // Opened before attach and make_current, so the silence checked below covers the making of the
    // framebuffer.
    kivtest::ConsoleMark mark;
    ASSERT_EQ(trq_object_method_imp(view, sym("attach"), 1, matrix), nullptr);
    ASSERT_EQ(trq_object_method_imp(view, sym("make_current"), 0), nullptr);
    auto *rec = static_cast<glcontext *>(trq_object_method_imp(view, sym("getcontext"), 0));
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->kind, GLCONTEXT_MATRIX);
    auto *fbo = static_cast<trq_gl_fbo *>(rec->fbo);
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(trq_object_classname(fbo), sym("trq_gl_fbo_sketch"));
    EXPECT_NE(fbo->name, 0u);
    EXPECT_NE(fbo->depth, 0u);
    EXPECT_EQ(fbo->count, 1);
    EXPECT_EQ(fbo->attachment, kiv_uint32(GL_COLOR_ATTACHMENT0_EXT));
    EXPECT_EQ(fbo->format, kiv_uint32(GL_RGBA));
    EXPECT_EQ(fbo->internal, kiv_uint32(GL_RGBA8));
    EXPECT_EQ(fbo->type, kiv_uint32(GL_UNSIGNED_BYTE));
    // The framebuffer and its colour texture take their size, 8 by 6, from the attached matrix.
    EXPECT_EQ(fbo->width, 8);
    EXPECT_EQ(fbo->height, 6);
    ASSERT_NE(fbo->colour, nullptr);
    EXPECT_NE(fbo->colour->name, 0u);
    EXPECT_EQ(fbo->colour->width, 8);
    EXPECT_EQ(fbo->colour->height, 6);
    EXPECT_EQ(mark.count("trq.gl"), 0) << (mark.lines().empty() ? "" : mark.lines()[0]);
    // Completeness is asked of the bound framebuffer, so the check needs this bind first.
    ASSERT_EQ(trq_glfbo_bind(fbo), 0);
    EXPECT_EQ(trq_glfbo_check(fbo, "matrix target"), 0);
    ASSERT_EQ(trq_glfbo_unbind(fbo), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The view goes before the matrix it is attached to, and the root after both.
    trq_object_free(view);
    trq_object_free(matrix);
    trq_gl_root_free();
}

TEST(MatrixTarget, TheReadbackClassMakesAnUnsetReadback)
{
    ensure();
    auto *rb = static_cast<trq_gl_readback *>(trq_object_new_imp(sym("trq_gl_readback_sketch"), 0));
    ASSERT_NE(rb, nullptr);
    // A mode of -1 with no framebuffer is the unset state, in which ending a capture has nothing
    // to undo and returns 0.
    EXPECT_EQ(rb->mode, -1);
    EXPECT_EQ(rb->fbo, nullptr);
    EXPECT_EQ(trq_gl_readback_check(rb, nullptr), TRQ_ERR_INVALID_PTR);
    // The second argument is refused when null; here the readback itself is enough to pass.
    EXPECT_EQ(trq_gl_readback_check(rb, rb), 0);
    EXPECT_EQ(trq_gl_readback_end_capture(rb), 0) << "unset: nothing to leave";
    EXPECT_EQ(trq_object_free(rb), 0);
}

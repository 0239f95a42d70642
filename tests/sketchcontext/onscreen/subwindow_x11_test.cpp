// The sub window on EGL's X11 platform (run under Xvfb): placed at the box's
// rectangle cut toward zero, presented into its parent, and passing its
// pointer and key input to the parent in the parent's coordinates.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <cstdlib>

#include "gl_present.h"
#include "../../onscreen/x11_session.h"
#include "../../sketchgl/sketchgl_test_util.h"

using namespace gltest;

namespace {

// A patcher box as the sub window asks it: its parent window and rectangle.
struct Box {
    // Has to come first: the engine handles a box as a kiv_object, so both pointers must name the
    // same address.
    kiv_object header;
    unsigned long parent;
    // Left, top, width and height, kept as doubles so that the fractions reach the code that cuts
    // them.
    double rect[4];
};

kiv_class *g_box = nullptr;

void *box_nativeparentwind(Box *x)
{
    // The window id travels as a pointer-sized integer in the method's return value, not as the
    // address of anything.
    return reinterpret_cast<void *>(kiv_ptr_int(x->parent));
}

// The rectangle goes out through r, which must have room for four doubles; the return value
// carries nothing.
void *box_patch_rect(Box *x, double *r)
{
    for (int i = 0; i < 4; i++)
        r[i] = x->rect[i];
    return nullptr;
}

// Boxes are not made through the class's constructor: new_box allocates them itself, so this has
// nothing to build.
void *box_new()
{
    return nullptr;
}

Box *new_box(unsigned long parent, double x, double y, double w, double h)
{
    // The class is made and registered on the first call and then reused, because the test makes
    // two boxes and the name should be registered once.
    if (!g_box) {
        g_box = trq_class_new("test_parent_box", reinterpret_cast<kiv_method>(&box_new), nullptr, sizeof(Box),
                              KIV_A_CANT, 0);
        trq_class_addmethod(g_box, reinterpret_cast<kiv_method>(&box_nativeparentwind), "nativeparentwind",
                            KIV_A_CANT, 0);
        trq_class_addmethod(g_box, reinterpret_cast<kiv_method>(&box_patch_rect), "patch_rect", KIV_A_CANT, 0);
        trq_class_register(g_box);
    }
    // The constructor is bypassed, so every field after the header is filled in here.
    auto *b = static_cast<Box *>(trq_object_alloc(g_box));
    b->parent = parent;
    b->rect[0] = x;
    b->rect[1] = y;
    b->rect[2] = w;
    b->rect[3] = h;
    return b;
}

} // namespace

TEST(SubWindowX11, ItSitsAtTheTruncatedRectanglePresentsIntoItsParentAndPassesInputUp)
{
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    const char *display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "run under Xvfb";
    ASSERT_TRUE(xsession::open());
    ASSERT_TRUE(gl_egl_is_x11());
    const unsigned long parent = xsession::create_window(0, 0, 300, 200);
    ASSERT_NE(parent, 0u);

    // placed at the rectangle cut toward zero
    Box *box = new_box(parent, 10.9, 20.5, 100.7, 50.2);
    void *child = trq_gl_create_window(reinterpret_cast<void *>(kiv_ptr_int(parent)), box);
    ASSERT_NE(child, nullptr);
    const auto *native = static_cast<glnativewindow *>(child);
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_TRUE(xsession::geometry(native->xwindow, x, y, w, h));
    // Cutting toward zero gives 10, 20, 100 and 50; rounding to nearest would give 11 for 10.9 and
    // 101 for 100.7.
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);

    // cleared red and swapped, the parent shows red there
    {
        // The root lives in this inner scope, so it is gone before the child window is destroyed.
        RootContext root;
        ASSERT_NE(root.rec, nullptr);
        glcontext_request req{};
        req.flags = GLCONTEXT_DOUBLEBUFFER | GLCONTEXT_DEPTHBUFFER | GLCONTEXT_ACCELERATED;
        req.kind = GLCONTEXT_NATIVE;
        req.share = root.rec;
        req.nativewindow = child;
        glcontext *rec = trq_gl_create_context(nullptr, &req);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(req.format->drawable, 0) << "a window surface";
        glViewport(0, 0, 100, 50);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(trq_gl_context_swap(rec), 1);
        glFinish();
        uint32_t seen = 0;
        // The server may show a swapped frame a little later, so the pixel is read up to 100 times
        // with a swap between reads, ending at the first red. The point (60, 45) of the parent is
        // (50, 25) in the child, its middle.
        for (int i = 0; i < 100 && (seen = xsession::pixel(parent, 60, 45)) != 0xFF0000u; i++)
            trq_gl_context_swap(rec);
        EXPECT_EQ(seen, 0xFF0000u);
        // The child begins at (10, 20), so this point of the parent lies outside it and must not
        // have taken the clear colour.
        EXPECT_NE(xsession::pixel(parent, 5, 5), 0xFF0000u) << "outside the child";
        EXPECT_EQ(trq_gl_context_swapinterval(rec, 1), 1);
        EXPECT_NE(rec->swapinterval, nullptr);
        // The context is released and destroyed while its window still exists; the window goes
        // after this scope.
        glcontext_setcurrent(nullptr);
        glcontext_destroy(rec);
        glpixelformat_free(req.format);
    }
    trq_gl_destroy_window(child);
    EXPECT_EQ(trq_gl_sys_registrations(), 1);

    // a click in a child at (100, 40) reaches the parent at (105, 45); a key unchanged
    Box *box2 = new_box(parent, 100, 40, 50, 50);
    void *child2 = trq_gl_create_window(reinterpret_cast<void *>(kiv_ptr_int(parent)), box2);
    ASSERT_NE(child2, nullptr);
    // The pointer lands at (5, 5) of the child. Adding the child's corner gives 5 + 100 and 5 +
    // 40, so a click passed up without conversion would arrive as (5, 5) and fail.
    xsession::move_pointer(105, 45);
    xsession::press(1);
    xsession::release(1);
    xsession::Input in;
    ASSERT_TRUE(xsession::next_input(parent, in));
    EXPECT_FALSE(in.key);
    // For a pointer input the code is the button number; for a key it is the keycode.
    EXPECT_EQ(in.code, 1u);
    EXPECT_EQ(in.x, 105);
    EXPECT_EQ(in.y, 45);
    const unsigned keycode = xsession::type_key("a");
    ASSERT_NE(keycode, 0u);
    ASSERT_TRUE(xsession::next_input(parent, in));
    EXPECT_TRUE(in.key);
    EXPECT_EQ(in.code, keycode);
    EXPECT_EQ(in.x, 105) << "the pointer's place, in the parent";
    // The box a window was created for is freed only after that window is gone, and the parent
    // goes last.
    trq_gl_destroy_window(child2);
    trq_object_free(box2);
    trq_object_free(box);
    xsession::destroy_window(parent);
}

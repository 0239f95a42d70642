// GL contexts on EGL's X11 platform (run under Xvfb): the root on its pixel
// buffer and a context sharing with it answer as on the surfaceless display,
// and a native X window of the engine's connection takes a window surface.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "../../sketchgl/sketchgl_test_util.h"

using namespace gltest;

namespace {

GLint integer(GLenum what)
{
    // Remains -1 if GL refuses the query, because glGetIntegerv then leaves its output alone.
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
}

} // namespace

TEST(GlContextX11, TheRootAndASharingContextAnswerAsHeadless)
{
    kivtest::ensure_kernel();
    // An unset DISPLAY and an empty one are both turned down here with a hint, before the missing
    // X server shows up as a less clear EGL failure.
    const char *display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "run under Xvfb";
    ASSERT_NE(gl_egl_display(), EGL_NO_DISPLAY);
    EXPECT_TRUE(gl_egl_is_x11());
    EXPECT_NE(gl_x11_connection(), nullptr);

    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    EXPECT_EQ(glcontext_getcurrent(), root.rec);
    // The root stays on a pixel buffer even where windows are available.
    EXPECT_EQ(root.request.format->drawable, 2);
    EXPECT_EQ(integer(GL_DEPTH_BITS), 24);
    EGLint w = 0, h = 0;
    eglQuerySurface(gl_egl_display(), root.rec->dc, EGL_WIDTH, &w);
    eglQuerySurface(gl_egl_display(), root.rec->dc, EGL_HEIGHT, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);

    // Creation leaves the new record current, so the checks below run in the sharing context
    // without a call to glcontext_setcurrent.
    RootContext shared(root.rec);
    ASSERT_NE(shared.rec, nullptr);
    EXPECT_EQ(glcontext_getcurrent(), shared.rec);
    EXPECT_EQ(glIsTexture(tex), GL_TRUE);
    EXPECT_EQ(integer(GL_DEPTH_BITS), 24);
}

TEST(GlContextX11, AnXWindowTakesAWindowSurfaceSharingWithTheRoot)
{
    kivtest::ensure_kernel();
    // The window is made on the engine's own X connection, the one its EGL display works with, and
    // the test does not close it.
    auto *dpy = static_cast<Display *>(gl_x11_connection());
    ASSERT_NE(dpy, nullptr);
    RootContext root;
    ASSERT_NE(root.rec, nullptr);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // The bind alone makes the name a texture for glIsTexture; no image is needed.
    glBindTexture(GL_TEXTURE_2D, tex);

    const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 48, 0, 0, 0);
    XMapWindow(dpy, win);
    // Waits until the server has handled the creation and the mapping, so the window exists by the
    // time EGL is asked for a surface on it.
    XSync(dpy, False);
    glnativewindow native{win, 64, 48};
    glcontext_request req{};
    req.flags = GLCONTEXT_DOUBLEBUFFER | GLCONTEXT_DEPTHBUFFER | GLCONTEXT_ACCELERATED;
    req.kind = GLCONTEXT_NATIVE;
    req.share = root.rec;
    req.nativewindow = &native;
    glcontext *rec = trq_gl_create_context(nullptr, &req);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(req.format->drawable, 0) << "a window";
    // EGL_SURFACE_TYPE is a set of bits, so the window bit is tested on its own; the config may
    // support pixel buffers too.
    EXPECT_TRUE(gl_egl_config_attrib(*rec->format, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT);
    EXPECT_EQ(glIsTexture(tex), GL_TRUE);
    EXPECT_EQ(integer(GL_DEPTH_BITS), 24);
    // Taken down from the top: the record is released and destroyed first, then its description,
    // and the window last, since the surface was made on it.
    glcontext_setcurrent(nullptr);
    glcontext_destroy(rec);
    glpixelformat_free(req.format);
    XDestroyWindow(dpy, win);
    XSync(dpy, False);
}

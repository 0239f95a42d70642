// The GL window object on a real display (run under Xvfb): shown in its
// patcher's window, a render's erase fills it, and a click in it reaches the
// context view's mouse record at the window's point.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../onscreen/x11_session.h"
#include "../../sketchscene/scene_test_util.h"
#include "gl_egl.h"
#include "gl_view.h"
#include "gl_window.h"
#include "patcherview/patcherview_init.h"
#include "render.h"
#include "ui/windows/jwind.h"

namespace {

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// An owner with a name, as a window's box has.
struct Owner {
    kiv_object header;
    kiv_symbol *name;
};

void *make_owner(const char *name)
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("skwin_x11_owner", nullptr, nullptr, sizeof(Owner), KIV_A_CANT, 0);
        trq_class_addattr(k, trq_object_new_imp(sym("trq_attr_offset"), 6, "name", sym("symbol"),
                                                reinterpret_cast<void *>(kiv_ptr_int(0x08040000)), nullptr, nullptr,
                                                reinterpret_cast<void *>(kiv_ptr_int(offsetof(Owner, name)))));
        return k;
    }();
    auto *o = static_cast<Owner *>(trq_object_alloc(c));
    o->name = sym(name);
    return o;
}

// The window's sends as they go, except "vis" to a patcher that does not yet
// show itself: that patcher gets a view in a window of its own, shown.
void showing_send(void *target, kiv_symbol *msg, kiv_atom_long ac, kiv_atom *av)
{
    if (target && msg == sym("vis") && object_classname(target) == sym("jpatcher") && !zgetfn(target, msg)) {
        void *view = jpatcher_get_firstview(target);
        if (!view) {
            kiv_atom a;
            atom_setobj(&a, target);
            view = object_new_typed(sym("nobox"), sym("patcherview"), 1, &a);
        }
        if (view)
            object_method(view, msg);
        return;
    }
    trq_gl_window_send_default(target, msg, ac, av);
}

unsigned long native_of(void *view)
{
    void *native = nullptr;
    object_method(view, sym("nativewindow"), &native);
    return reinterpret_cast<unsigned long>(native);
}

} // namespace

TEST(GlWindowX11, AShownWindowShowsTheEraseColourAndAClickReachesTheViewsMouseRecord)
{
    const char *display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "run under Xvfb";
    kivtest::ensure_kernel();
    ASSERT_EQ(patcherview_classinit(), 0);
    jwind_setdisablequitonlastwindowclosed(1);
    ASSERT_TRUE(xsession::open());
    ASSERT_NO_FATAL_FAILURE(scenetest::ensure_classes());
    ASSERT_TRUE(gl_egl_is_x11());
    ASSERT_NE(trq_gl_root_view(), nullptr);
    const trq_gl_window_send_fn previous = trq_gl_window_set_send(&showing_send);

    // made hidden, then shown: the view is attached and the context made on it
    void *owner = make_owner("skwin_x11");
    kiv_atom_long hidden = 0;
    void *w = trq_object_new_imp(sym("trq_gl_window_sketch"), 2, owner, &hidden);
    ASSERT_NE(w, nullptr);
    void *p = trq_gl_window_patcher(w);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(trq_attr_setlong(w, sym("visible"), 1), 0);
    void *pv = jpatcher_get_firstview(p);
    ASSERT_NE(pv, nullptr);
    const unsigned long peer = native_of(pv);
    ASSERT_NE(peer, 0u);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(xsession::run_until([&] {
        // without a window manager the toolkit's own title bar (24) may come off the height
        return xsession::viewable(peer) && xsession::geometry(peer, x, y, width, height) && width == 320 &&
               (height == 240 || height == 216);
    })) << width << " x " << height;
    void *view = trq_gl_window_view(w);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(trq_object_method_imp(view, sym("getcontext"), 0), nullptr) << "a GL context on the window";
    EXPECT_EQ(object_attr_getobj(pv, sym("keydelegate")), w);

    // a render's erase, swapped: the window shows the erase colour
    kiv_atom dest;
    atom_setsym(&dest, sym("skwin_x11"));
    auto *r = static_cast<trq_gl_render *>(trq_gl_render_new(sym("trq_gl_render_sketch"), 1, &dest));
    ASSERT_NE(r, nullptr);
    uint32_t seen = 0;
    xsession::run_until([&] {
        trq_object_method_typed(r, sym("erase"), 0, nullptr, nullptr);
        trq_object_method_typed(r, sym("drawswap"), 0, nullptr, nullptr);
        seen = xsession::pixel(peer, 160, 120);
        return seen == 0x333333u;
    }, 5000);
    EXPECT_EQ(seen, 0x333333u) << "the erase colour 51, 51, 51";
    EXPECT_EQ(xsession::pixel(peer, 2, 2), 0x333333u) << "from the window's corner";

    // a click at the window's point (100, 50): in its view, which the
    // toolkit places under the title bar it draws itself
    kiv_int32 sx = 0, sy = 0;
    ASSERT_EQ(patcherview_canvas_to_screen(pv, 100, 50, &sx, &sy), 0);
    xsession::move_pointer(sx, sy);
    xsession::press(1);
    xsession::release(1);
    glview_eventinfo *info = nullptr;
    const bool clicked = xsession::run_until([&] {
        trq_object_method_imp(view, sym("get_mouse_info"), 1, &info);
        return info && info->event == sym("mouse");
    }, 5000);
    ASSERT_TRUE(clicked) << "no click reached the view";
    EXPECT_EQ(atom_getlong(&info->atoms[0]), 100);
    EXPECT_EQ(atom_getlong(&info->atoms[1]), 50);

    trq_object_free(r);
    trq_object_free(w);
    trq_object_free(owner);
    trq_gl_window_set_send(previous);
    glcontext_setcurrent(nullptr);
    trq_gl_root_free();
}

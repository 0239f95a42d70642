// Test entry points of the box companions: a movement watcher on a plain
// component, and a clipped scene (a viewport whose content holds a clipped
// component with a child, and the clipped component's peer holder) whose
// windowless peer answers as plain numbers.
#pragma once

#include <kiv/kiv_export.h>

extern "C" {

// A watcher on component (a plain toolkit component) for the box object and
// the view object.
KIV_EXPORT void *kiv_boxpeers_test_watcher_new(void *component, void *box, void *view);
KIV_EXPORT void kiv_boxpeers_test_watcher_free(void *watcher);
// Moves a plain component.
KIV_EXPORT void kiv_boxpeers_test_component_move(void *component, int x, int y);

typedef struct kiv_boxpeers_test_scene kiv_boxpeers_test_scene;
// A 300 x 200 viewport at 100, 100 (on the desktop as a window when
// ondesktop is set) over a 300 x 2000 content, the clipped component at
// 20, 30, 120 x 80 in it, its child at 10, 10, 50 x 20, and a second child of
// the content outside the clipped component; the holder on the desktop.
KIV_EXPORT kiv_boxpeers_test_scene *kiv_boxpeers_test_scene_new(int ondesktop);
KIV_EXPORT void kiv_boxpeers_test_scene_free(kiv_boxpeers_test_scene *s);
// The holder's peer (22 values): native handle is null; bounds (x, y, w, h);
// focused; rendering engines; scale factor x 100; frame size (top, left,
// bottom, right); minimised; full screen; the viewport's view y; the holder
// on the desktop; the holder visible; local (0, 0) on the screen (x, y);
// contains (5, 5); set always on top's answer; the holder's peer is ours.
KIV_EXPORT void kiv_boxpeers_test_scene_state(kiv_boxpeers_test_scene *s, int *out);
// Gives the keyboard focus to the clipped component's child (which 1) or to
// the content's other child (which 2); 1 when it has it.
KIV_EXPORT int kiv_boxpeers_test_scene_focus(kiv_boxpeers_test_scene *s, int which);
// Turns the mouse wheel over the holder by dy.
KIV_EXPORT void kiv_boxpeers_test_scene_wheel(kiv_boxpeers_test_scene *s, float dy);
// The viewport's window, or 0; and the component the toolkit's desktop search
// finds at a screen point, as 1 the viewport or one of its children, 2 the
// holder, 0 none.
KIV_EXPORT unsigned long kiv_boxpeers_test_scene_window(kiv_boxpeers_test_scene *s);
KIV_EXPORT int kiv_boxpeers_test_desktop_at(kiv_boxpeers_test_scene *s, int x, int y);

// A clipped component of w x h whose content is a red component filling it;
// with circle set its clip path is the ellipse filling it, else empty.
typedef struct kiv_clipped_test kiv_clipped_test;
KIV_EXPORT kiv_clipped_test *kiv_clipped_test_new(int w, int h, int circle);
KIV_EXPORT void kiv_clipped_test_free(kiv_clipped_test *t);
// The toolkit's hit test at a point of it.
KIV_EXPORT int kiv_clipped_test_hit(kiv_clipped_test *t, int x, int y);
// Sets the path it holds again; the repaints its path changes asked for.
KIV_EXPORT long kiv_clipped_test_same_path(kiv_clipped_test *t);
// The pixel (0xAARRGGBB) at a point after painting it over white.
KIV_EXPORT unsigned int kiv_clipped_test_pixel(kiv_clipped_test *t, int x, int y);
}

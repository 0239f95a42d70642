// Helpers of the toolbar control tests: the controls started once, theme
// colours the tests can tell apart, a test view in a plain parent, and a
// popup answer that records the menu it was asked about.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jcolor.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_env.h"
#include "kernel/builtin.h"
#include "kiv_test_patcher.h"
#include "ui/toolbarcontrols/toolbarcontrols_testing.h"

#include <string>
#include <vector>

namespace toolbartest {

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Opaque colours, one per theme name the controls read.
constexpr kiv_uint32 kEnabledOn = 0xFF00C000, kEnabledOff = 0xFFC00000, kDisabledActive = 0xFF808080,
                     kDisabledInactive = 0xFF404040, kBackground = 0xFFFFFFFF, kAudio = 0xFF0000C0,
                     kLocalAudio = 0xFF00C0C0;

inline void colour(const char *name, kiv_uint32 argb)
{
    kiv_jrgba c{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                ((argb >> 24) & 0xFF) / 255.0};
    jcolor_new(S(name), &c, nullptr, 0, nullptr, nullptr);
}

inline void start()
{
    kivtest::ensure_kernel();
    kiv_toolbar_test_start();
    colour("toolbar_enabled_on", kEnabledOn);
    colour("toolbar_enabled_off", kEnabledOff);
    colour("toolbar_disabled_active", kDisabledActive);
    colour("toolbar_disabled_inactive", kDisabledInactive);
    colour("toolbar_background_active", kBackground);
    colour("toolbar_background_inactive", kBackground);
    colour("audiocolor", kAudio);
    colour("local_audiocolor", kLocalAudio);
}

// A menu as the popup answer saw it.
struct SeenMenu {
    int calls = 0;
    std::vector<std::string> texts;
    std::vector<int> ticked;
    kiv_atom_long answer = 0; // the id to choose (0: dismiss)
};

inline kiv_atom_long answer(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg)
{
    auto *seen = static_cast<SeenMenu *>(arg);
    seen->calls++;
    seen->texts.clear();
    seen->ticked.clear();
    for (int i = 0; i < count; i++) {
        seen->texts.push_back(items[i].text);
        seen->ticked.push_back(items[i].ticked);
    }
    return seen->answer;
}

// Binds the popup answer for a scope.
struct Answering {
    SeenMenu seen;
    Answering() { kiv_graphics_test_popup_answer(answer, &seen); }
    ~Answering() { kiv_graphics_test_popup_answer(nullptr, nullptr); }
};

inline std::string menu_text(kiv_toolbar_test_host *h)
{
    char t[256];
    kiv_toolbar_test_menu_text(h, t, sizeof t);
    return t;
}

// A patcher, a test view on it, and one control of a class in a plain parent.
struct Control {
    void *patcher = nullptr;
    void *view = nullptr;
    kiv_toolbar_test_host *host = nullptr;
    void *object = nullptr;
    Control(const char *classname, int w = 40, int h = 40, int active = 1)
    {
        patcher = kivtest::new_patcher();
        view = kiv_toolbar_test_view_new(patcher);
        host = kiv_toolbar_test_host_new(view, active, w, h);
        if (classname)
            object = kiv_toolbar_test_control(host, classname);
    }
    ~Control()
    {
        kiv_toolbar_test_host_free(host);
        freeobject(view);
        freeobject(patcher);
    }
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;
};

// A w x h image painted by a control.
struct Painted {
    kiv_graphics_test_image *img;
    Painted(kiv_toolbar_test_host *h, int w, int hgt)
    {
        img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, hgt);
        kiv_toolbar_test_paint(h, img);
    }
    ~Painted() { kiv_graphics_test_image_free(img); }
    Painted(const Painted &) = delete;
    Painted &operator=(const Painted &) = delete;
    kiv_uint32 at(int x, int y) const { return kiv_graphics_test_image_pixel(img, x, y); }
};

} // namespace toolbartest

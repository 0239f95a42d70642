// Helpers of the mouse, keyboard and desktop-window tests (also used by the
// tests that run with a display): a patcher view of the tests' own that
// answers "boxcomponent", "patchercomponent", "patchercontentcomponent" and
// "canvastoscreen", and a recording owner of desktop windows.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jdesktopui.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/graphics_testing.h"
#include "graphics/input/jinput_internal.h"
#include "kernel/objects/class_private.h"
#include "patcher/patcher_private.h"

#include <cstddef>
#include <string>
#include <vector>

namespace inputtest {

inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// ---- a view ----

// Shows the boxes it knows each in a component; its canvas lies at origin
// on the screen.
struct View {
    kiv_object ob;
    void *patcher;
    unsigned char presentation;
    void *box;        // the box it shows in boxcomponent, or null for none
    void *component;  // that box's component
    void *content;    // its content component, or null
    double originx, originy;
    int conversions;  // calls of canvastoscreen
    double lastx, lasty;
};

inline void *view_boxcomponent(View *v, void *box, void **out)
{
    if (box == v->box)
        *out = v->component;
    return nullptr;
}

inline void *view_content(View *v, void **out)
{
    *out = v->content;
    return nullptr;
}

// Its patcher component: the content when there is one, else the box's.
inline void *view_patchercomponent(View *v, void **out)
{
    *out = v->content ? v->content : v->component;
    return nullptr;
}

inline kiv_err view_canvastoscreen(View *v, double x, double y, kiv_int32 *sx, kiv_int32 *sy)
{
    v->conversions++;
    v->lastx = x;
    v->lasty = y;
    *sx = kiv_int32(v->originx + x);
    *sy = kiv_int32(v->originy + y);
    return KIV_ERR_NONE;
}

inline void view_free(View *v)
{
    if (v->patcher && !object_isnogood(v->patcher))
        if (kiv_linklist *l = jpatcher_viewlist(v->patcher))
            linklist_chuckobject(l, v);
}

inline kiv_class *view_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("inputtest_view", nullptr, kmeth(view_free), sizeof(View), nullptr, 0);
        class_addattr(k, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr, offsetof(View, presentation)));
        class_addmethod(k, kmeth(view_boxcomponent), "boxcomponent", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_content), "patchercontentcomponent", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_patchercomponent), "patchercomponent", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_canvastoscreen), "canvastoscreen", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A view (in patcher p's list of views when p is given).
inline View *make_view(void *p = nullptr)
{
    auto *v = static_cast<View *>(object_alloc(view_class()));
    v->patcher = p;
    if (p)
        linklist_append(jpatcher_viewlist(p), v);
    return v;
}

// ---- an owner of desktop windows ----

struct Event {
    std::string what;
    double x, y;
    kiv_int32 modifiers;
    double dx, dy;
};

struct Owner {
    kiv_object ob;
    std::vector<Event> *events;
    int paints;
    bool contextInPaint;  // jdesktopui_get_jgraphics answered in every paint
    kiv_jrgba colour;     // what it paints over the whole window
    int hitLeft;          // with "hittest": points left of this are not the window's
    int openSaves;        // saves it leaves open in each paint
    bool destroyOnMouseUp;
    kiv_jdesktopui *window;  // destroyed in "mouseup" when asked to
};

inline void owner_record(Owner *o, const char *what, kiv_pt pt, kiv_int32 m, double dx = 0, double dy = 0)
{
    o->events->push_back({what, pt.x, pt.y, m, dx, dy});
}

#define INPUTTEST_MOUSE(name)                                                                                   \
    inline void *owner_##name(Owner *o, kiv_jdesktopui *, kiv_pt pt, kiv_int32 m)                             \
    {                                                                                                         \
        owner_record(o, #name, pt, m);                                                                        \
        return nullptr;                                                                                       \
    }
INPUTTEST_MOUSE(mousemove)
INPUTTEST_MOUSE(mouseenter)
INPUTTEST_MOUSE(mouseleave)
INPUTTEST_MOUSE(mousedown)
INPUTTEST_MOUSE(mousedrag)
INPUTTEST_MOUSE(mousedoubleclick)
#undef INPUTTEST_MOUSE

inline void *owner_mouseup(Owner *o, kiv_jdesktopui *w, kiv_pt pt, kiv_int32 m)
{
    owner_record(o, "mouseup", pt, m);
    if (o->destroyOnMouseUp && w == o->window) {
        o->window = nullptr;
        jdesktopui_destroy(w);
    }
    return nullptr;
}

inline void *owner_mousewheel(Owner *o, kiv_jdesktopui *, kiv_pt pt, kiv_int32 m, double dx, double dy)
{
    owner_record(o, "mousewheel", pt, m, dx, dy);
    return nullptr;
}

inline void *owner_paint(Owner *o, kiv_jdesktopui *w)
{
    o->paints++;
    kiv_jgraphics *g = jdesktopui_get_jgraphics(w);
    o->contextInPaint = o->contextInPaint && g != nullptr;
    if (g) {
        for (int i = 0; i < o->openSaves; i++)
            jgraphics_save(g);
        kiv_rect r{};
        jdesktopui_getrect(w, &r);
        jgraphics_set_source_jrgba(g, &o->colour);
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_fill(g);
    }
    return nullptr;
}

inline void *owner_hittest(Owner *o, kiv_jdesktopui *, kiv_int32 x, kiv_int32)
{
    o->events->push_back({"hittest", double(x), 0, 0, 0, 0});
    return reinterpret_cast<void *>(kiv_ptr_int(x >= o->hitLeft));
}

inline void owner_free(Owner *o)
{
    delete o->events;
}

// Owners with paint and every mouse method, with "hittest" too, with no
// method at all, and with every mouse method but no "paint".
enum class OwnerKind { Plain, HitTesting, Silent, MouseOnly };

inline kiv_class *owner_class(OwnerKind kind)
{
    auto make = [](const char *name, OwnerKind kind) {
        kiv_class *k = class_new(name, nullptr, kmeth(owner_free), sizeof(Owner), nullptr, 0);
        if (kind != OwnerKind::Silent && kind != OwnerKind::MouseOnly)
            class_addmethod(k, kmeth(owner_paint), "paint", KIV_A_CANT, 0);
        if (kind != OwnerKind::Silent) {
            class_addmethod(k, kmeth(owner_mousemove), "mousemove", KIV_A_CANT, 0);
            class_addmethod(k, kmeth(owner_mouseenter), "mouseenter", KIV_A_CANT, 0);
            class_addmethod(k, kmeth(owner_mouseleave), "mouseleave", KIV_A_CANT, 0);
            class_addmethod(k, kmeth(owner_mousedown), "mousedown", KIV_A_CANT, 0);
            class_addmethod(k, kmeth(owner_mousedrag), "mousedrag", KIV_A_CANT, 0);
            class_addmethod(k, kmeth(owner_mouseup), "mouseup", KIV_A_CANT, 0);
            class_addmethod(k, kmeth(owner_mousedoubleclick), "mousedoubleclick", KIV_A_CANT, 0);
            class_addmethod(k, kmeth(owner_mousewheel), "mousewheel", KIV_A_CANT, 0);
        }
        if (kind == OwnerKind::HitTesting)
            class_addmethod(k, kmeth(owner_hittest), "hittest", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    };
    static kiv_class *plain = make("inputtest_owner", OwnerKind::Plain);
    static kiv_class *hit = make("inputtest_hitowner", OwnerKind::HitTesting);
    static kiv_class *silent = make("inputtest_silentowner", OwnerKind::Silent);
    static kiv_class *mouse = make("inputtest_mouseowner", OwnerKind::MouseOnly);
    switch (kind) {
    case OwnerKind::Plain:
        return plain;
    case OwnerKind::HitTesting:
        return hit;
    case OwnerKind::Silent:
        return silent;
    case OwnerKind::MouseOnly:
        break;
    }
    return mouse;
}

inline Owner *make_owner(OwnerKind kind = OwnerKind::Plain)
{
    auto *o = static_cast<Owner *>(object_alloc(owner_class(kind)));
    o->events = new std::vector<Event>;
    o->contextInPaint = true;
    o->colour = kiv_jrgba{1, 0, 0, 1};
    return o;
}

// The recorded events of one kind.
inline std::vector<Event> events_of(const Owner *o, const std::string &what)
{
    std::vector<Event> out;
    for (const Event &e : *o->events)
        if (e.what == what)
            out.push_back(e);
    return out;
}

inline kiv_graphics_test_desktopui_state state_of(kiv_jdesktopui *w)
{
    kiv_graphics_test_desktopui_state s{};
    kiv_graphics_test_desktopui_getstate(w, &s);
    return s;
}

} // namespace inputtest

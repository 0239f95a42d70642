// Helpers of the popup holder's tests (also used with a display): an owner
// object that answers "patchercomponent" and "patchercontentcomponent" with
// a component of its own and keeps the "visible" its holder reports, and a
// patcher view of the tests' own with a rectangle, a patcher and one
// toolbar item.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/graphics_testing.h"
#include "kernel/builtin.h"
#include "ui/desktop/popup_testing.h"

#include <cstddef>

namespace popuptest {

inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

struct Owner {
    kiv_object ob;
    void *content; // its patcher component
    kiv_atom_long visible;
    int visibleReports; // times "visible" was set
};

inline void *owner_component(Owner *o, void **out)
{
    *out = o->content;
    return nullptr;
}

inline kiv_err owner_setvisible(Owner *o, void *, kiv_atom_long ac, kiv_atom *av)
{
    o->visibleReports++;
    o->visible = ac ? atom_getlong(av) : 0;
    return KIV_ERR_NONE;
}

inline void owner_free(Owner *o)
{
    kiv_graphics_test_component_free(o->content);
}

inline kiv_class *owner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("popuptest_owner", nullptr, kmeth(owner_free), sizeof(Owner), nullptr, 0);
        class_addmethod(k, kmeth(owner_component), "patchercomponent", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(owner_component), "patchercontentcomponent", KIV_A_CANT, 0);
        class_addattr(k, attr_offset_new("visible", S("long"), 0, nullptr, kmeth(owner_setvisible),
                                         offsetof(Owner, visible)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// An owner whose component is w x h at x, y.
inline Owner *make_owner(int x, int y, int w, int h)
{
    auto *o = static_cast<Owner *>(object_alloc(owner_class()));
    o->content = kiv_graphics_test_component_new(x, y, w, h, 0);
    o->visible = 1;
    return o;
}

struct View {
    kiv_object ob;
    void *patcher;
    kiv_atom_long rectcount;
    double rect[4];
    kiv_rect item;    // the toolbar item's screen rectangle
    kiv_atom_long bar; // the side of its toolbar
    int asked;
};

inline void *view_itembounds(View *v, kiv_symbol *, kiv_rect *r, kiv_atom_long *bar)
{
    v->asked++;
    *r = v->item;
    *bar = v->bar;
    return nullptr;
}

inline kiv_class *view_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("popuptest_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addattr(k, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(View, patcher)));
        class_addattr(k, attr_offset_array_new("rect", S("float64"), 4, 0, nullptr, nullptr,
                                               offsetof(View, rectcount), offsetof(View, rect)));
        class_addmethod(k, kmeth(view_itembounds), "gettoolbaritemscreenboundsandbar", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A view of patcher p whose rectangle is owner and whose toolbar item is item
// on the toolbar side bar.
inline View *make_view(void *p, kiv_rect owner, kiv_rect item, int bar)
{
    auto *v = static_cast<View *>(object_alloc(view_class()));
    v->patcher = p;
    v->rectcount = 4;
    v->rect[0] = owner.x;
    v->rect[1] = owner.y;
    v->rect[2] = owner.width;
    v->rect[3] = owner.height;
    v->item = item;
    v->bar = bar;
    return v;
}

// The holder's state (kiv_popup_test_holder_state).
struct State {
    int v[19] = {};
    explicit State(kiv_popup_test_holder *h) { kiv_popup_test_holder_state(h, v); }
    int x() const { return v[0]; }
    int y() const { return v[1]; }
    int w() const { return v[2]; }
    int h() const { return v[3]; }
    int tipx() const { return v[4]; }
    int tipy() const { return v[5]; }
    int side() const { return v[6]; }
    bool visible() const { return v[7] != 0; }
    bool ondesktop() const { return v[8] != 0; }
    bool modal() const { return v[9] != 0; }
    const int *content() const { return v + 10; }
    const int *destination() const { return v + 14; }
    unsigned long window() const { return (unsigned long)(unsigned)v[18]; }
};

} // namespace popuptest

// A view for painting boxes in the graphics tests: it answers its own
// drawing context over an image surface, and says whether it shows the
// presentation. Boxes are made in a patcher of their own from dictionaries.
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_patcher.h"

#include <cstddef>

namespace graphicstest {

struct PaintView {
    kiv_object ob;
    char presentation;
    kiv_jgraphics *g;
};

inline void *paintview_graphics(PaintView *v)
{
    return v->g;
}

inline kiv_class *paintview_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_paintview", nullptr, nullptr, sizeof(PaintView), nullptr, 0);
        class_addattr(k, attr_offset_new("presentation", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(PaintView, presentation)));
        class_addmethod(k, kmeth(paintview_graphics), "getjgraphics", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A w x h image, a context over it and a view answering that context.
struct BoxCanvas {
    kiv_jsurface *surface;
    kiv_jgraphics *g;
    PaintView *view;
    BoxCanvas(int w, int h)
        : surface(jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)), g(jgraphics_create(surface)),
          view(static_cast<PaintView *>(object_alloc(paintview_class())))
    {
        view->g = g;
    }
    ~BoxCanvas()
    {
        freeobject(view);
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    BoxCanvas(const BoxCanvas &) = delete;
    BoxCanvas &operator=(const BoxCanvas &) = delete;
    // Sends the box "paint" as a view does.
    void paint(void *box) { object_method(box, gensym("paint"), view); }
};

// A box of patcher p from the box dictionary's text (dictionary_sprintf form).
inline void *box_from(void *p, const char *text)
{
    kiv_dictionary *box = dictionary_sprintf("%s", text);
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), box);
    void *b = newobject_fromdictionary(p, outer);
    freeobject(outer);
    return b;
}

} // namespace graphicstest

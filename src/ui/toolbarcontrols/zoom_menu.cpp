// The zoom menu control: the object that follows the current patcher view's
// zoom, and its menu of zoom levels.
#include "ui/toolbarcontrols/toolbarcontrols.h"
#include "ui/toolbarcontrols/toolbar_control.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>

#include "kernel/builtin.h"

#include <cmath>

namespace kiv::toolbar {
namespace {

juce::String percent(int level)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", level);
    return text;
}

class ToolbarViewZoomMenuComponent final : public ToolbarMenuComponent {
public:
    // Selects 1.0 as a start; zoom_createcomponent then replaces it with the object's stored zoom.
    ToolbarViewZoomMenuComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition)
        : ToolbarMenuComponent(item, object, definition)
    {
        // Rows show percents but carry factors: level 75 becomes the row "75%" with the value
        // 0.75, which itemSelected writes out unchanged.
        for (int level : {25, 50, 75, 100, 125, 150, 200, 300, 400})
            addItem(percent(level), level / 100.0);
        selectByValue(1.0);
    }

    void setZoomFactor(double z)
    {
        // Rounds to the nearest percent: 0.666 gives 66.6 + 0.5 = 67.1, shown as "67%". The finite
        // test and the clamp come before the cast because converting NaN or an out-of-range double
        // to int is undefined; NaN and infinity show "0%".
        const double p = std::trunc(z * 100.0 + 0.5);
        BasicMenu::setValue(z, percent(std::isfinite(p) ? int(juce::jlimit(-1.0e9, 1.0e9, p)) : 0));
    }

    void itemSelected() override
    {
        // The zoom is set on the object associated with the view's window, reached step by step; a
        // missing link ends the choice without effect. The ZoomMenu's own zoom is not written
        // here, but in zoom_notify.
        void *v = currentView();
        void *wind = v ? object_method(v, gensym("getwind")) : nullptr;
        void *assoc = wind ? object_method(wind, gensym("getassoc")) : nullptr;
        if (assoc)
            object_attr_setfloat(assoc, gensym("zoomfactor"), getSelectedValue());
    }
};

struct ZoomMenu {
    // view is null or the view this object is attached to. zoom keeps the last factor read, so a
    // component made later can start from it.
    ToolbarControlObject c;
    void *view;
    double zoom;
};

kiv_class *g_class = nullptr;

void *app()
{
    return gensym("kiv")->thing;
}

void show(ZoomMenu *x)
{
    // The cast also covers a component that is not there yet: the zoom is then just stored, and
    // zoom_createcomponent shows it.
    if (auto *m = dynamic_cast<ToolbarViewZoomMenuComponent *>(x->c.component))
        m->setZoomFactor(x->zoom);
}

void *zoom_new(void *item, void *definition)
{
    auto *x = reinterpret_cast<ZoomMenu *>(control_alloc(g_class, item, definition));
    if (!x)
        return nullptr;
    x->view = x->c.item ? x->c.item->currentPatcherView() : nullptr;
    x->zoom = 0.0;
    if (x->view) {
        object_attach_byptr(x, x->view);
        x->zoom = object_attr_getfloat(x->view, gensym("zoomfactor"));
    }
    if (void *a = app())
        object_attach_byptr(x, a);
    return x;
}

void zoom_free(ZoomMenu *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    if (void *a = app())
        object_detach_byptr(x, a);
}

void *zoom_createcomponent(ZoomMenu *x, void *slot)
{
    auto *m = new ToolbarViewZoomMenuComponent(x->c.item, x, x->c.definition);
    control_store_component(x, m, slot);
    m->setZoomFactor(x->zoom);
    return m;
}

void *zoom_notify(ZoomMenu *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == gensym("free") && sender && sender == x->view) {
        x->view = nullptr; // never detached from, nor read, once gone
        return nullptr;
    }
    if (msg != gensym("attr_modified"))
        return nullptr;
    kiv_symbol *name = modifiedName(data);
    if (name == gensym("zoomfactor")) {
        x->zoom = object_attr_getfloat(sender, gensym("zoomfactor"));
        // Becoming active counts, not losing activity: when the attribute is null, the menu keeps
        // following the last view.
        show(x);
    } else if (name == gensym("activewindow") && sender == app() &&
               object_attr_getobj(sender, gensym("activewindow"))) {
        void *v = x->c.item ? x->c.item->currentPatcherView() : nullptr;
        if (v == x->view)
            return nullptr;
        // Detach from the old view before its pointer is replaced, since zoom_free detaches from
        // the current one alone.
        if (x->view)
            object_detach_byptr(x, x->view);
        x->view = v;
        if (v) {
            object_attach_byptr(x, v);
            x->zoom = object_attr_getfloat(v, gensym("zoomfactor"));
        }
        show(x);
    }
    return nullptr;
}

} // namespace
} // namespace kiv::toolbar

using namespace kiv::toolbar;

extern "C" KIV_EXPORT kiv_err viewzoommenu_classinit(void)
{
    // A repeated call keeps the registered class. g_class is set last, so a failed attempt leaves
    // it null and can be tried again.
    if (g_class)
        return 0;
    kiv_class *c = control_class_new("viewzoommenu", kmeth(zoom_new), kmeth(zoom_free), sizeof(ZoomMenu),
                                     {{"notify", kmeth(zoom_notify)}, {"createcomponent", kmeth(zoom_createcomponent)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_register(gensym("nobox"), c);
    g_class = c;
    return 0;
}

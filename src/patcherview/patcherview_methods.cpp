// The patcher view's component access, its forwarding of box requests to the
// surface, the drawing context, new boxes at a point or a rectangle, and the
// mouse listeners (each kept only while its object lives).
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include "graphics/input/jinput_shared.h"
#include "kernel/builtin.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview_init.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace kiv::patcherview {

// What "addmouselistener" keeps: the target and its serial. Each pointer
// event of the view's surface reaches the target as a message with the view,
// the point in patcher coordinates and the modifier bits; the kernel's
// live-object answer is asked before each call, and a target found gone
// ends the listening.
class PatcherviewMouseListener final : public juce::MouseListener {
public:
    PatcherviewMouseListener(t_patcherview *view, void *object)
        : view(view), object(object), serial(object_serial(object))
    {
    }
    ~PatcherviewMouseListener() override { stopListening(); }

    bool live() const { return object && object_islive(object, serial); }
    // True when the target was called; e null: the point (0, 0), no modifiers.
    bool tell(const char *what, const juce::MouseEvent *e = nullptr, const float *wheel = nullptr)
    {
        if (!live()) {
            stopListening();
            return false;
        }
        kiv_symbol *sel = gensym(what);
        void *target = object_method_direct_getobject(object, sel);
        if (!target || !zgetfn(target, sel)) // a target without the method ignores the event
            return false;
        kiv_method fn = object_method_direct_getmethod(object, sel);
        kiv_pt pt{0, 0};
        kiv_int32 mods = 0;
        PatcherComponent *c = view->component;
        if (e && c) {
            pt = c->localToPatcher(e->getEventRelativeTo(c).getPosition());
            mods = jkeyboard_translatemodifiers(e->mods.getRawFlags(), 0);
        }
        if (wheel)
            fn_as<void *(*)(void *, void *, kiv_pt *, kiv_atom_long, double, double)>(fn)(
                target, view, &pt, mods, double(wheel[0]), double(wheel[1]));
        else
            fn_as<void *(*)(void *, void *, kiv_pt *, kiv_atom_long)>(fn)(target, view, &pt, mods);
        return true;
    }
    void mouseMove(const juce::MouseEvent &e) override { tell("mousemove", &e); }
    void mouseEnter(const juce::MouseEvent &e) override { tell("mouseenter", &e); }
    void mouseExit(const juce::MouseEvent &e) override { tell("mouseleave", &e); }
    void mouseDown(const juce::MouseEvent &e) override { tell("mousedown", &e); }
    void mouseDrag(const juce::MouseEvent &e) override { tell("mousedrag", &e); }
    void mouseUp(const juce::MouseEvent &e) override { tell("mouseup", &e); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { tell("mousedoubleclick", &e); }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override
    {
        const float deltas[2] = {w.deltaX, w.deltaY};
        if (object)
            tell("mousewheel", &e, deltas);
    }

    t_patcherview *view;
    void *object;
    uint64_t serial;

private:
    void stopListening()
    {
        if (view->component)
            view->component->removeMouseListener(this);
        object = nullptr;
    }
};

struct MouseListeners {
    std::vector<std::unique_ptr<PatcherviewMouseListener>> items;
};

namespace {

kiv_int32 g_lastflags = 0; // the flags of the last new box at a point

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *m_patchercomponent(t_patcherview *v, void **out)
{
    if (out)
        *out = v->component;
    return nullptr;
}

void *m_contentcomponent(t_patcherview *v, void **out)
{
    if (out)
        *out = v->component ? v->component->content.get() : nullptr;
    return nullptr;
}

void *m_boxcomponent(t_patcherview *v, void *box, void **out)
{
    if (out)
        *out = v->component ? v->component->getBoxComponent(box) : nullptr;
    return nullptr;
}

void *m_getassoc(t_patcherview *v)
{
    return v;
}

void *m_getholder(t_patcherview *v, void **out)
{
    if (out)
        *out = v->window;
    return nullptr;
}

void *m_subpatcher(t_patcherview *v, kiv_atom_long index)
{
    return index == 0 ? v->patcher : nullptr;
}

void *m_getjgraphics(t_patcherview *v)
{
    if (v->drawingcontext)
        return v->drawingcontext;
    return v->component ? v->component->currentGraphics() : nullptr;
}

kiv::boxes::BoxLayerTable *layers(t_patcherview *v, void *box)
{
    return v->component ? v->component->boxLayers(box) : nullptr;
}

void *m_getboxlayer(t_patcherview *v, void *box, kiv_symbol *name)
{
    kiv::boxes::BoxLayerTable *t = layers(v, box);
    return t ? t->getLayer(name) : nullptr;
}

void *m_invalidateboxlayer(t_patcherview *v, void *box, kiv_symbol *name)
{
    kiv::boxes::BoxLayerTable *t = layers(v, box);
    return reinterpret_cast<void *>(kiv_ptr_int(t ? t->invalidateLayer(name) : -1));
}

void *m_invalidateallboxlayers(t_patcherview *v, void *box)
{
    if (kiv::boxes::BoxLayerTable *t = layers(v, box))
        t->invalidateAllLayers();
    return nullptr;
}

void *m_removeboxlayer(t_patcherview *v, void *box, kiv_symbol *name)
{
    kiv::boxes::BoxLayerTable *t = layers(v, box);
    return reinterpret_cast<void *>(kiv_ptr_int(t ? t->removeLayer(name) : -1));
}

void *m_getdevicescalefactor(t_patcherview *, double *out)
{
    if (out)
        *out = 1.0;
    return nullptr;
}

// The box named by an atom: a box id symbol or a box of the view's patcher.
kiv_jbox *box_of(t_patcherview *v, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !v->component)
        return nullptr;
    void *b = av->type == KIV_A_SYM ? jpatcher_getboxbyid(v->patcher, atom_getsym(av))
                                     : av->type == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    return b && v->component->getBoxComponent(b) ? static_cast<kiv_jbox *>(b) : nullptr;
}

// Starts editing the box with the text, the selections cleared; nothing
// while the debugger holds execution.
void edit_box(t_patcherview *v, kiv_jbox *b, const char *text)
{
    if (kernel_debuggerpaused())
        return;
    v->component->selectBoxes(0, nullptr);
    v->component->selectLines(0, nullptr);
    v->component->startEditingBox(b, text);
}

void *m_begineditbox(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (kiv_jbox *b = box_of(v, ac, av))
        edit_box(v, b, nullptr);
    return nullptr;
}

void *m_insertboxtext(t_patcherview *v, void *box, const char *text)
{
    if (v->component && box && v->component->getBoxComponent(box))
        edit_box(v, static_cast<kiv_jbox *>(box), text ? text : "");
    return nullptr;
}

void *m_endeditbox(t_patcherview *v)
{
    BoxComponent *c = v->component ? v->component->endEditingAndFindBox() : nullptr;
    return c ? c->box() : nullptr;
}

void *m_seteditboxcaretposition(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (v->component && ac >= 1 && av)
        v->component->setEditCaret(int(std::clamp<kiv_atom_long>(atom_getlong(av), 0, 1 << 30)));
    return nullptr;
}

void *m_seteditboxhighlightedregion(t_patcherview *v, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (v->component && ac >= 2 && av) {
        const kiv_atom_long start = std::clamp<kiv_atom_long>(atom_getlong(av), 0, 1 << 30);
        const kiv_atom_long end = std::clamp<kiv_atom_long>(atom_getlong(av + 1), start, 1 << 30);
        v->component->setEditSelection(int(start), int(end - start));
    }
    return nullptr;
}

void *m_select(t_patcherview *v)
{
    if (v->component)
        v->component->grabFocus();
    return nullptr;
}

// ".kivhelp" for a patcher read from a ".help" file, else ".kivpat".
void *m_getdefext(t_patcherview *v, char *out)
{
    if (!out)
        return nullptr;
    kiv_symbol *name = object_attr_get(v->patcher, S("filename")) ? object_attr_getsym(v->patcher, S("filename"))
                                                                   : nullptr;
    const std::string n = name ? name->name : "";
    const bool help = n.size() >= 5 && n.compare(n.size() - 5, 5, ".help") == 0;
    std::snprintf(out, 16, "%s", help ? ".kivhelp" : ".kivpat");
    return nullptr;
}

// Adds the listener of a live object; -1 without a component or object.
void *m_addmouselistener(t_patcherview *v, void *object)
{
    if (!v->component || !object || object_isnogood(object))
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    if (!v->mouselisteners)
        v->mouselisteners = new MouseListeners;
    auto l = std::make_unique<PatcherviewMouseListener>(v, object);
    v->component->addMouseListener(l.get(), true);
    v->mouselisteners->items.push_back(std::move(l));
    if (object != v)
        object_attach_byptr_register(v, object, gensym("nobox"));
    return nullptr;
}

// Every listener goes, whatever the object.
void *m_removemouselistener(t_patcherview *v, void *)
{
    if (!v->mouselisteners || v->mouselisteners->items.empty())
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    free_mouse_listeners(v);
    return nullptr;
}

// The locale-free text of a number with two decimals.
std::string two_decimals(double d)
{
    if (!std::isfinite(d))
        d = 0;
    char buf[64];
    const long long hundredths = std::llround(std::clamp(d, -1e15, 1e15) * 100.0);
    const long long whole = hundredths / 100, part = hundredths % 100;
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", hundredths < 0 && whole == 0 ? "-" : "", whole,
                  part < 0 ? -part : part);
    return buf;
}

// A new object box at the point, text editing started in it.
void *newobjectat(t_patcherview *v, const kiv_pt *pt, bool shift)
{
    if (!pt || !v->component)
        return nullptr;
    v->component->endEditingAndFindBox();
    const std::string text = "@patching_position " + two_decimals(pt->x) + " " + two_decimals(pt->y) +
                             " @kivclass newobj @orderfront 1";
    kiv_dictionary *box = dictionary_sprintf("%s", text.c_str());
    if (!box)
        return nullptr;
    void *controller = jpatcher_get_controller(v->patcher);
    const bool mechanics = preferences_getlong(S("patchingmechanics")) != 0;
    const kiv_int32 flags = mechanics && !v->presentation && shift ? 3161 : 2137;
    g_lastflags = flags;
    void *made = nullptr;
    int64_t before = 0;
    if (controller) {
        // (the controller puts it as the "box" entry of the descriptor)
        jpatchercontroller_setpatcherview(controller, v);
        before = jpatchercontroller_topserialnumber(controller);
        made = jpatchercontroller_createobject(controller, box, flags);
    }
    freeobject(box);
    void *b = made && v->component->getBoxComponent(made) ? made : nullptr;
    if (made && !b && object_obex_lookup(made, S("#B"), &b) != 0)
        b = nullptr;
    if (b && v->component->getBoxComponent(b)) {
        // its making and the name typed into it are one undo step
        if (jpatchercontroller_topserialnumber(controller) != before)
            jpatchercontroller_placedbox(controller, b);
        v->component->startEditingBox(static_cast<kiv_jbox *>(b), "");
    }
    return made;
}

// "insertobj": a box made from the atoms (class name, then @-arguments) at
// the rectangle.
void *m_insertobj(t_patcherview *v, kiv_atom_long ac, kiv_atom *av, kiv_rect *r)
{
    if (ac < 1 || !av || av->type != KIV_A_SYM || !r)
        return nullptr;
    kiv_dictionary *box = dictionary_new();
    dictionary_appendsym(box, S("kivclass"), atom_getsym(av));
    kiv_atom_long i = 1;
    while (i < ac) {
        kiv_symbol *key = av[i].type == KIV_A_SYM ? atom_getsym(av + i) : nullptr;
        i++;
        if (!key || key->name[0] != '@')
            continue;
        kiv_atom_long n = 0;
        while (i + n < ac && !(av[i + n].type == KIV_A_SYM && atom_getsym(av + i + n)->name[0] == '@'))
            n++;
        if (n == 1)
            dictionary_appendatom(box, gensym(key->name + 1), av + i);
        else if (n > 1)
            dictionary_appendatoms(box, gensym(key->name + 1), n, av + i);
        i += n;
    }
    kiv_atom rect[4];
    atom_setfloat(rect, r->x);
    atom_setfloat(rect + 1, r->y);
    atom_setfloat(rect + 2, r->width);
    atom_setfloat(rect + 3, r->height);
    dictionary_appendatoms(box, S("patching_rect"), 4, rect);
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), box);
    void *made = newobject_fromdictionary(v->patcher, outer);
    freeobject(outer);
    return made;
}

} // namespace

void free_mouse_listeners(t_patcherview *v)
{
    if (!v->mouselisteners)
        return;
    for (auto &l : v->mouselisteners->items) {
        if (l->object != v && l->live())
            object_detach_byptr(v, l->object);
    }
    delete v->mouselisteners;
    v->mouselisteners = nullptr;
}

void forget_object(t_patcherview *v, void *sender)
{
    if (sender && sender == v->explorertarget) {
        v->explorertarget = nullptr;
        v->explorertarget_serial = 0;
    }
    if (v->mouselisteners) {
        auto &items = v->mouselisteners->items;
        for (auto it = items.begin(); it != items.end();) {
            if ((*it)->object == sender) {
                if (v->component)
                    v->component->removeMouseListener(it->get());
                it = items.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// The controller's selection of what it makes: a view of this class adds to
// its surface's selection.
bool controller_select(void *view, void *target, bool line)
{
    t_patcherview *v = view_cast(view);
    if (!v)
        return false;
    if (v->component) {
        kiv_atom a;
        atom_setobj(&a, target);
        if (line)
            v->component->addLinesToSelection(1, &a);
        else
            v->component->addBoxesToSelection(1, &a);
    }
    return true;
}

void install_controller_select()
{
    controller_set_view_select(controller_select);
}

void add_other_methods(kiv_class *c)
{
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"patchercomponent", kmeth(m_patchercomponent)},
        {"patchercontentcomponent", kmeth(m_contentcomponent)},
        {"boxcomponent", kmeth(m_boxcomponent)},
        {"getassoc", kmeth(m_getassoc)},
        {"getholder", kmeth(m_getholder)},
        {"subpatcher", kmeth(m_subpatcher)},
        {"getjgraphics", kmeth(m_getjgraphics)},
        {"getboxlayer", kmeth(m_getboxlayer)},
        {"invalidateboxlayer", kmeth(m_invalidateboxlayer)},
        {"invalidateallboxlayers", kmeth(m_invalidateallboxlayers)},
        {"removeboxlayer", kmeth(m_removeboxlayer)},
        {"getdevicescalefactor", kmeth(m_getdevicescalefactor)},
        {"addmouselistener", kmeth(m_addmouselistener)},
        {"removemouselistener", kmeth(m_removemouselistener)},
        {"insertobj", kmeth(m_insertobj)},
        {"insertboxtext", kmeth(m_insertboxtext)},
        {"endeditbox", kmeth(m_endeditbox)},
        {"select", kmeth(m_select)},
        {"getdefext", kmeth(m_getdefext)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_begineditbox), "begineditbox", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_seteditboxcaretposition), "seteditboxcaretposition", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_seteditboxhighlightedregion), "seteditboxhighlightedregion", KIV_A_GIMME, 0);
}

} // namespace kiv::patcherview

using namespace kiv::patcherview;

extern "C" KIV_EXPORT kiv_jgraphics *patcherview_get_jgraphics(void *v)
{
    if (t_patcherview *pv = view_cast(v))
        return static_cast<kiv_jgraphics *>(m_getjgraphics(pv));
    // other views answer "getjgraphics" themselves
    static kiv_symbol *const sel = gensym("getjgraphics");
    if (!v || object_isnogood(v) || !zgetfn(v, sel))
        return nullptr;
    return static_cast<kiv_jgraphics *>(object_method(v, sel));
}

extern "C" KIV_EXPORT kiv_err patcherview_set_jgraphics(void *v, kiv_jgraphics *g)
{
    t_patcherview *pv = view_cast(v);
    if (!pv)
        return -1;
    pv->drawingcontext = g;
    return 0;
}

// A new object box at the point; the Shift key is read from the keyboard.
void *patcherview_newobjectat(void *view, kiv_pt *pt)
{
    t_patcherview *v = view_cast(view);
    return v ? newobjectat(v, pt, (jkeyboard_getcurrentmodifiers() & KIV_MOD_SHIFT) != 0) : nullptr;
}

// The view of the innermost surface under a screen point, or null.
extern "C" KIV_EXPORT void *patcherview_findpatcherview(int x, int y)
{
    juce::Component *c = juce::Desktop::getInstance().findComponentAt(juce::Point<int>(x, y));
    for (; c; c = c->getParentComponent())
        if (auto *pc = dynamic_cast<PatcherComponent *>(c))
            if (view_cast(pc->view))
                return pc->view;
    return nullptr;
}

// The centre of the view's visible canvas rectangle.
extern "C" KIV_EXPORT void patcherview_visiblecentre(void *view, double *x, double *y)
{
    if (!x || !y)
        return;
    *x = *y = 0;
    t_patcherview *v = view_cast(view);
    if (!v)
        return;
    kiv_rect r{};
    object_method(v, S("getvisiblecanvasrect"), &r);
    *x = r.x + r.width / 2;
    *y = r.y + r.height / 2;
}

// Whether the box's component is in the view's selection.
extern "C" KIV_EXPORT kiv_atom_long patcherview_isboxselected(void *view, void *box)
{
    t_patcherview *v = view_cast(view);
    BoxComponent *c = v && v->component ? v->component->getBoxComponent(box) : nullptr;
    return c && v->component->selectedBoxes.isSelected(c) ? 1 : 0;
}

// Test entry points: the same with the Shift key given, and the count of
// forwards of one notice ("boxnotify hidden") to the surface.
extern "C" KIV_EXPORT void *kiv_patcherview_test_newobjectat(void *view, double x, double y, int shift)
{
    t_patcherview *v = view_cast(view);
    kiv_pt pt{x, y};
    return v ? newobjectat(v, &pt, shift != 0) : nullptr;
}

extern "C" KIV_EXPORT int kiv_patcherview_test_lastflags(void)
{
    return int(g_lastflags);
}

extern "C" KIV_EXPORT long kiv_patcherview_test_forwards(const char *notice)
{
    return surface_forwards(notice);
}

// The box's component in the view: shown, takes clicks (0 or 1; -1 without
// one).
extern "C" KIV_EXPORT void kiv_patcherview_test_box(void *view, void *box, int *visible, int *clicks)
{
    t_patcherview *v = view_cast(view);
    BoxComponent *c = v && v->component ? v->component->getBoxComponent(box) : nullptr;
    bool self = false, children = false;
    if (c)
        c->getInterceptsMouseClicks(self, children);
    *visible = c ? int(c->isVisible()) : -1;
    *clicks = c ? int(self) : -1;
}

// The canvas's layers in stacking order, bottom first: the index of the
// cord, guide, box and background layers; whether the badge layer shows and
// whether background boxes take clicks; the cord's visibility.
extern "C" KIV_EXPORT void kiv_patcherview_test_layers(void *view, void *cord, int *out)
{
    t_patcherview *v = view_cast(view);
    if (!v || !v->component)
        return;
    PatcherComponent *c = v->component;
    juce::Component *canvas = c->canvasComponent.get();
    out[0] = canvas->getIndexOfChildComponent(c->cordLayer.get());
    out[1] = canvas->getIndexOfChildComponent(c->guideLayer.get());
    out[2] = canvas->getIndexOfChildComponent(c->foregroundLayer.get());
    out[3] = canvas->getIndexOfChildComponent(c->backgroundLayer.get());
    out[4] = int(c->badgeLayerComponent->isVisible());
    bool self = false, children = false;
    c->backgroundLayer->getInterceptsMouseClicks(self, children);
    out[5] = int(children);
    PatchlineComponent *pc = cord ? c->getPatchlineComponent(cord) : nullptr;
    out[6] = pc ? int(pc->isVisible()) : -1;
}

// The snapshot of the view's content (or of the selection only): the colour
// (ARGB) at each of n patcher points.
extern "C" KIV_EXPORT void kiv_patcherview_test_snapshot(void *view, int onlySelection, const kiv_pt *points, int n,
                                                         juce::uint32 *argb)
{
    t_patcherview *v = view_cast(view);
    if (!v || !v->component)
        return;
    PatcherComponent *c = v->component;
    const juce::Image image = c->createSnapshot(nullptr, nullptr, onlySelection != 0, true);
    for (int i = 0; i < n; i++) {
        const juce::Point<int> k = c->patcherToCanvas(points[i].x, points[i].y);
        const juce::Point<int> at = c->content->getLocalPoint(c->canvasComponent.get(), k);
        argb[i] = image.getPixelAt(at.x, at.y).getARGB();
    }
}

// Tells each mouse listener of the view of one event ("mousedown", ...).
extern "C" KIV_EXPORT int kiv_patcherview_test_mouse(void *view, const char *what)
{
    t_patcherview *v = view_cast(view);
    if (!v || !v->mouselisteners)
        return 0;
    int n = 0;
    for (auto &l : v->mouselisteners->items)
        n += l->tell(what) ? 1 : 0;
    return n;
}

// Each mouse listener of the view hears one event at a patcher point with
// the toolkit modifier flags given; the listeners told.
extern "C" KIV_EXPORT int kiv_patcherview_test_mouse_at(void *view, const char *what, double x, double y,
                                                        int toolkitmods)
{
    t_patcherview *v = view_cast(view);
    PatcherComponent *c = v ? v->component : nullptr;
    if (!c || !v->mouselisteners)
        return 0;
    const juce::Point<float> at =
        c->getLocalPoint(c->canvas(), c->patcherToCanvas(x, y)).toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(toolkitmods),
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c, now, at, now, 1, false);
    int n = 0;
    for (auto &l : v->mouselisteners->items)
        n += l->tell(what, &e) ? 1 : 0;
    return n;
}

// The patcher point at the top-left of the view once a running scroll ends.
extern "C" KIV_EXPORT int kiv_patcherview_test_scrolltarget(void *view, double *x, double *y)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    PatcherComponent *c = v ? v->component : nullptr;
    if (!c)
        return -1;
    const juce::Point<int> at = c->viewport->animating() ? c->viewport->target() : c->viewport->getViewPosition();
    const kiv_pt p = c->localToPatcher(c->getLocalPoint(c->content.get(), at));
    *x = p.x;
    *y = p.y;
    return 0;
}

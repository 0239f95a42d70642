// The "livewind" class: attributes the host integration sets, the window
// vocabulary the view sends, the list of every device window walked on a copy
// taken under its lock, and the device layout.
#include "ui/windows/livewind.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_symbol.h>

#include "graphics/hooks.h"
#include "kernel/builtin.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/activation.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

using kiv::windows::LiveDeviceComponent;

namespace kiv::windows {

// Keeps the window object that ties a patcher view to a native window of a host program, and works
// out where the device and its view lie inside that window. The host sets rectangles, scale and
// window handle as attributes. The object is attached to itself, so livewind_notify hears those
// changes and has the component lay itself out again. Showing, hiding, geometry and focus calls
// pass on to the component, while closing and scrolling go to the patcher view. All windows sit in
// one list under a lock, and the patcher view is used only after its serial has been checked.
DeviceLayout device_layout(const kiv_int32 r[8], double scalefactor, double s)
{
    // Written as a negated test so that NaN fails it too. A zero, negative or infinite scale falls
    // back to 1, which keeps the divisions below valid.
    if (!(s > 0) || !std::isfinite(s))
        s = 1;
    DeviceLayout out;
    // The component covers just the visible part: the device origin plus the offset of that part.
    // With r = 100 50 400 300 20 10 200 150 and s = 2 it lies at 60 30 and measures 100 by 75.
    // Fractions are rounded outward so no edge pixel is lost.
    out.component = juce::Rectangle<double>((r[0] + r[4]) / s, (r[1] + r[5]) / s, r[6] / s, r[7] / s)
                        .getSmallestIntegerContainer();
    // The view keeps the full device size and is shifted back by the hidden offset, so the right
    // part shows through the component. In the same example it lies at -10 -5 and measures 200 by
    // 150.
    out.view = juce::Rectangle<double>(-r[4] / s, -r[5] / s, r[2] / s, r[3] / s).getSmallestIntegerContainer();
    if (scalefactor > 0 && std::isfinite(scalefactor))
        out.zoom = scalefactor / s;
    return out;
}

} // namespace kiv::windows

namespace {

kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Every device window with its serial, in creation order.
struct Member {
    kiv_livewind *x;
    uint64_t serial;
};
// Guards both the g_list pointer and the vector behind it. It is not recursive, so code holding it
// must not call anything that may create, free, walk or count device windows.
std::mutex g_lock;
std::vector<Member> *g_list = nullptr;

// The serial was taken when the window was made. Comparing it along with the pointer keeps a
// different object that later lands at the same address from passing as the patcher view.
bool assoc_live(const kiv_livewind *x)
{
    return x->assoc && object_islive(x->assoc, x->assocSerial);
}

kiv_err set_scalefactor(kiv_livewind *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // a host that has not measured yet sends 0; keep the last real scale
    const double v = ac ? atom_getfloat(av) : 0;
    // NaN, infinite, negative and very large values are skipped as well, and the caller still gets
    // no error.
    if (v > 0 && std::isfinite(v) && v <= 1e6)
        x->scalefactor = float(v);
    return KIV_ERR_NONE;
}

void *livewind_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || atom_gettype(av) != KIV_A_OBJ || object_isnogood(atom_getobj(av)))
        return nullptr;
    auto *x = static_cast<kiv_livewind *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    x->assoc = atom_getobj(av);
    x->assocSerial = object_serial(x->assoc);
    // Must be null before the object attaches to anything, because livewind_notify tests it and
    // may be called before the component exists.
    x->component = nullptr;
    x->windowhandle = nullptr;
    x->rectcount = 8;
    std::fill(std::begin(x->devicerects), std::end(x->devicerects), 0);
    x->scalefactor = 0;
    object_attach_byptr_register(x, x->assoc, S("nobox"));
    // Attaching the object to itself is what brings its own attribute changes to livewind_notify.
    // Without it, new rectangles or scales would not reach the layout.
    object_attach_byptr(x, x);
    x->component = new LiveDeviceComponent(x, x->assoc);
    double r[4] = {0, 0, 0, 0};
    if (object_attr_get(x->assoc, S("windowrect")) &&
        object_attr_getdouble_array(x->assoc, S("windowrect"), 4, r) == 4) {
        const int w = int(std::lround(r[2])), h = int(std::lround(r[3]));
        // An origin of exactly 0 0 is taken as no position, so only the size is set and the
        // component stays where it is.
        if (r[0] == 0 && r[1] == 0)
            x->component->setSize(w, h);
        else
            x->component->setBounds(int(std::lround(r[0])), int(std::lround(r[1])), w, h);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_list)
        g_list = new std::vector<Member>;
    // Added last, so livewind_iterate cannot hand a half-built window to a callback.
    g_list->push_back({x, object_serial(x)});
    return x;
}

// The window leaves the list first, so later walks do not pick it up. The inner block ends the
// lock before detaching and deleting, which may run other code that needs the list.
void livewind_free(kiv_livewind *x)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_list)
            std::erase_if(*g_list, [x](const Member &m) { return m.x == x; });
    }
    if (assoc_live(x))
        object_detach_byptr(x, x->assoc);
    object_detach_byptr(x, x);
    delete x->component;
    x->component = nullptr;
}

void *livewind_scrollto(kiv_livewind *x, double a, double b)
{
    if (!assoc_live(x))
        return nullptr;
    kiv_atom av[2];
    atom_setfloat(av, a);
    atom_setfloat(av + 1, b);
    object_method_typed(x->assoc, S("scrollto"), 2, av, nullptr);
    return nullptr;
}

using IterateFn = kiv_atom_long (*)(void *assoc, void *arg, kiv_livewind *w);

// Stops at the first callback that returns non-zero and passes that value on; 0 means every live
// window was visited or there was no callback.
kiv_atom_long livewind_iterate(kiv_livewind *, IterateFn fn, void *arg)
{
    if (!fn)
        return 0;
    // callbacks run on a copy, with the lock free: one may make or free a
    // device window, and those that went meanwhile are skipped
    std::vector<Member> copy;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_list)
            copy = *g_list;
    }
    for (const Member &m : copy) {
        // The window's own serial has to be checked first, since assoc_live reads fields of m.x
        // and a freed window must not be touched.
        if (!object_islive(m.x, m.serial) || !assoc_live(m.x))
            continue;
        if (kiv_atom_long r = fn(m.x->assoc, arg, m.x))
            return r;
    }
    return 0;
}

// The object is also attached to the patcher view, so the sender test drops changes to that
// object's attributes. Only the two attributes that feed the layout matter here; a new
// windowhandle has no effect until the next "vis".
void *livewind_notify(kiv_livewind *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg != S("attr_modified") || sender != x || !x->component || object_isnogood(data))
        return nullptr;
    auto *name = static_cast<kiv_symbol *>(object_method(data, S("getname")));
    if (name == S("devicerects") || name == S("scalefactor"))
        x->component->layout();
    return nullptr;
}

void *livewind_close(kiv_livewind *x)
{
    // Only the patcher view is asked to close. This object is not freed here.
    if (assoc_live(x))
        object_method(x->assoc, S("close"));
    return nullptr;
}

void *livewind_vis(kiv_livewind *x)
{
    if (x->component)
        x->component->attachToHost(x->windowhandle);
    return nullptr;
}

void *livewind_invis(kiv_livewind *x)
{
    if (x->component)
        x->component->detach();
    return nullptr;
}

// Writes x, y, width, height. Returns -1 on success and 0, with r untouched, when there is no
// component or no buffer; livewind_setrect uses the same results.
kiv_atom_long livewind_getrect(kiv_livewind *x, double *r)
{
    if (!x->component || !r)
        return 0;
    const juce::Rectangle<int> b = x->component->getBounds();
    r[0] = b.getX();
    r[1] = b.getY();
    r[2] = b.getWidth();
    r[3] = b.getHeight();
    return -1;
}

kiv_atom_long livewind_setrect(kiv_livewind *x, const double *r)
{
    if (!x->component || !r)
        return 0;
    // Rounds halves upward, so 2.5 gives 3 and -2.5 gives -2. Values outside the int range,
    // infinities included, stop at its ends, and NaN fails both comparisons and becomes 0.
    auto whole = [](double v) {
        const double f = std::floor(v + 0.5);
        return f >= 2147483647.0 ? 2147483647 : f <= -2147483648.0 ? int(-2147483647 - 1) : std::isfinite(f) ? int(f) : 0;
    };
    x->component->setBounds(whole(r[0]), whole(r[1]), whole(r[2]), whole(r[3]));
    return -1;
}

void *livewind_getassoc(kiv_livewind *x)
{
    return x ? x->assoc : nullptr;
}

void *livewind_getsyswind(kiv_livewind *x)
{
    // There is a peer only while the component is on the desktop or inside a window that is, so
    // callers must expect null at other times.
    juce::ComponentPeer *peer = x->component ? x->component->getPeer() : nullptr;
    return peer ? peer->getNativeHandle() : nullptr;
}

void *livewind_repaint(kiv_livewind *x)
{
    if (!x->component)
        return nullptr;
    x->component->repaint();
    // repaint() only marks the area as dirty. Flushing the peer draws it before the call returns.
    if (juce::ComponentPeer *peer = x->component->getPeer())
        peer->performAnyPendingRepaintsNow();
    return nullptr;
}

void *livewind_screentocanvas(kiv_livewind *x, kiv_atom_long sx, kiv_atom_long sy, double *cx, double *cy)
{
    if (!x->component)
        return nullptr;
    // A null source component tells JUCE that the point is in screen coordinates.
    const juce::Point<int> p = x->component->getLocalPoint(nullptr, juce::Point<int>(int(sx), int(sy)));
    if (cx)
        *cx = p.x;
    if (cy)
        *cy = p.y;
    return nullptr;
}

void *livewind_canvastoscreen(kiv_livewind *x, double cx, double cy, kiv_atom_long *sx, kiv_atom_long *sy)
{
    if (!x->component || !std::isfinite(cx) || !std::isfinite(cy))
        return nullptr;
    const auto clampi = [](double v) { return int(std::clamp(std::lround(v), -2147483647L, 2147483647L)); };
    const juce::Point<int> p = x->component->localPointToGlobal(juce::Point<int>(clampi(cx), clampi(cy)));
    if (sx)
        *sx = p.x;
    if (sy)
        *sy = p.y;
    return nullptr;
}

void *livewind_getwind(kiv_livewind *x)
{
    return x;
}

void *livewind_getcomponentpeer(kiv_livewind *x, void **out)
{
    // Unlike the coordinate calls, this writes null when there is no component or peer, so the
    // caller's variable is set whenever out is given.
    if (out)
        *out = x->component ? x->component->getPeer() : nullptr;
    return nullptr;
}

void *livewind_unselectdevice(kiv_livewind *x)
{
    if (x->component)
        x->component->giveFocusBackToHost();
    return nullptr;
}

} // namespace

// Repeated calls do nothing once g_class is set. It is stored only after the class is complete,
// and livewind_new allocates from it, so this must run before a device window is made.
kiv_err livewind_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("livewind", kmeth(livewind_new), kmeth(livewind_free), sizeof(kiv_livewind), nullptr,
                             KIV_A_GIMME, 0);
    // The patcher view is marked closed to setting because assocSerial, taken in livewind_new,
    // belongs to that one object and would not follow a new pointer.
    class_addattr(c, attr_offset_new("assoc", S("object"), KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER, nullptr,
                                     nullptr, offsetof(kiv_livewind, assoc)));
    class_addattr(c, attr_offset_new("windowhandle", S("object"), 0, nullptr, nullptr,
                                     offsetof(kiv_livewind, windowhandle)));
    class_addattr(c, attr_offset_array_new("devicerects", S("long"), 8, 0, nullptr, nullptr,
                                           offsetof(kiv_livewind, rectcount), offsetof(kiv_livewind, devicerects)));
    class_addattr(c, attr_offset_new("scalefactor", S("float32"), 0, nullptr, kmeth(set_scalefactor),
                                     offsetof(kiv_livewind, scalefactor)));
    class_addmethod(c, kmeth(livewind_scrollto), "scrollto", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_iterate), "iterate", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_close), "close", 0);
    class_addmethod(c, kmeth(livewind_vis), "vis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_invis), "invis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_getrect), "getrect", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_setrect), "setrect", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_getassoc), "getassoc", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_getsyswind), "getsyswind", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_repaint), "repaint", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_screentocanvas), "screentocanvas", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_canvastoscreen), "canvastoscreen", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_getwind), "getwind", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_getcomponentpeer), "getcomponentpeer", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(livewind_unselectdevice), "unselectdevice", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    g_class = c;
    // the bubbles ask whether the program is in front
    kiv::graphics::hooks.program_in_front = kiv::windows::program_in_front;
    return 0;
}

// Counts list entries, including windows whose patcher view has gone, which livewind_iterate would
// skip.
int livewind_count()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_list ? int(g_list->size()) : 0;
}

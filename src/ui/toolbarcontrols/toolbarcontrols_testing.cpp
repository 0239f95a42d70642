// Test entry points of the toolbar controls: a plain parent standing in for
// the toolbar item, a test view object, and the controls' parts as plain
// values.
#include "ui/toolbarcontrols/toolbarcontrols_testing.h"

#include "mixer/mixer_standins.h"
#include "ui/toolbarcontrols/audio_controls.h"
#include "ui/toolbarcontrols/calendar_seams.h"
#include "ui/toolbarcontrols/search_snapshot.h"
#include "ui/toolbarcontrols/state_controls.h"
#include "ui/toolbarcontrols/toolbar_control.h"
#include "ui/toolbarcontrols/toolbarcontrols.h"
#include "ui/toolbarcontrols/transport_control.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sched.h>

#include "kernel/builtin.h"
#include "timeline/itm.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

using namespace kiv::toolbar;

namespace {

// Drives the toolbar controls from plain C calls, with a test view object and a bare parent
// component taking the place of a real frame. kiv_toolbar_test_start has to run first, since it
// registers the classes that later calls create by name. A test then makes a view, a host and one
// control in that host, and sends paints, mouse events and ticks straight to the component, with
// no window involved. The host owns the control's object and component until it is freed. The
// benchmark part at the end keeps its own lists of timers and hosts, and its toolkit timers tick
// only while the message loop runs.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- the test view ----

struct TestView {
    kiv_object ob;
    void *patcher;
    void *owner;
    double zoomfactor;
    kiv_symbol *title;
    kiv_atom_long hasfocus;
    // Held by pointer because object_alloc hands back raw memory and runs no C++ constructor;
    // view_new makes the vector and view_free deletes it.
    std::vector<juce::Component *> *components;
};

// Null until kiv_toolbar_test_start has registered the class; view_new allocates from it.
kiv_class *g_view = nullptr;

void *view_new(void *patcher)
{
    auto *x = static_cast<TestView *>(object_alloc(g_view));
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->owner = nullptr;
    x->zoomfactor = 1.0;
    x->title = S("");
    x->hasfocus = 0;
    x->components = new std::vector<juce::Component *>;
    // The unique name lets several test views be registered in "nobox" side by side.
    object_register(S("nobox"), symbol_unique(), x);
    return x;
}

// The view owns every component passed to "setcontainedcomponent", so nothing else may delete one
// of them while the view lives.
void view_free(TestView *x)
{
    for (juce::Component *c : *x->components)
        delete c;
    delete x->components;
}

// Answers both "getwind" and "getassoc", so a control walking from the view to its window or
// associated object lands on this same object and reads its attributes there.
void *view_self(TestView *x)
{
    return x;
}

// Untyped methods return a pointer, so the whole number travels inside the pointer value and the
// caller converts it back.
void *view_hasfocus(TestView *x)
{
    return reinterpret_cast<void *>(kiv_ptr_int(x->hasfocus));
}

// A null component is not stored, which keeps the component count equal to the real ones handed
// over and view_free's loop simple.
void *view_setcontained(TestView *x, void *, juce::Component *c)
{
    if (c)
        x->components->push_back(c);
    return nullptr;
}

// ---- the plain parent ----

struct Item final : juce::Component, ToolbarControlHost {
    void *view = nullptr;
    bool active = true;
    int enters = 0, exits = 0;
    juce::Component *itemComponent() override { return this; }
    void *currentPatcherView() override { return view; }
    bool isWindowActive() override { return active; }
    void mouseEnter(const juce::MouseEvent &) override { enters++; }
    void mouseExit(const juce::MouseEvent &) override { exits++; }
};

// Builds an event whose coordinates are relative to c. With down true exactly one button is set,
// the right one if flagged and otherwise the left; with down false only a flagged right button
// appears. Flags 3 with down true thus give right button plus Alt. The press position equals the
// current position, so the event reports no distance dragged.
juce::MouseEvent event(juce::Component &c, double x, double y, int flags, int clicks, bool down)
{
    juce::ModifierKeys mods;
    if (down)
        mods = mods.withFlags((flags & KIV_TOOLBAR_TEST_RIGHT) ? juce::ModifierKeys::rightButtonModifier
                                                               : juce::ModifierKeys::leftButtonModifier);
    else if (flags & KIV_TOOLBAR_TEST_RIGHT)
        mods = mods.withFlags(juce::ModifierKeys::rightButtonModifier);
    if (flags & KIV_TOOLBAR_TEST_ALT)
        mods = mods.withFlags(juce::ModifierKeys::altModifier);
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> p{float(x), float(y)};
    return juce::MouseEvent(src, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), p,
                            juce::Time::getCurrentTime(), clicks, false);
}

} // namespace

struct kiv_toolbar_test_host {
    Item item;
    void *object = nullptr;
    juce::Component *component = nullptr;
};

namespace {

// The cast gives null both when no component was made and when the component is of another kind;
// callers turn that into -1 or do nothing.
ToolbarControlComponent *control(kiv_toolbar_test_host *h)
{
    return dynamic_cast<ToolbarControlComponent *>(h->component);
}

} // namespace

extern "C" KIV_EXPORT void kiv_toolbar_test_start(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    mainthread_toolkit_start();
    itm_initclass();
    mixer_standins_classinit();
    viewzoommenu_classinit();
    toolbaraudiopower_classinit();
    toolbarmeterslider_classinit();
    toolbartransport_classinit();
    toolbartitle_classinit();
    toolbarcalendar_classinit();
    toolbarautosavesnapshot_classinit();
    toolbarsearchbar_classinit();
    toolbarsnapshotmenu_classinit();
    kiv_class *c = class_new("toolbartestview", kmeth(view_new), kmeth(view_free), sizeof(TestView), nullptr,
                             KIV_A_CANT, 0);
    kiv_symbol *obj = S("object");
    // Each attribute reads its field directly at the given offset, so the type named here must
    // match the field: "float64" for the double, "long" for the kiv_atom_long. Changing a field's
    // type in TestView means changing it here too.
    class_addattr(c, attr_offset_new("patcher", obj, 0, nullptr, nullptr, offsetof(TestView, patcher)));
    class_addattr(c, attr_offset_new("owner", obj, 0, nullptr, nullptr, offsetof(TestView, owner)));
    class_addattr(c, attr_offset_new("zoomfactor", S("float64"), 0, nullptr, nullptr, offsetof(TestView, zoomfactor)));
    class_addattr(c, attr_offset_new("title", S("symbol"), 0, nullptr, nullptr, offsetof(TestView, title)));
    class_addattr(c, attr_offset_new("hasfocus", S("long"), 0, nullptr, nullptr, offsetof(TestView, hasfocus)));
    class_addmethod(c, kmeth(view_self), "getwind", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(view_self), "getassoc", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(view_hasfocus), "hasfocus", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(view_setcontained), "setcontainedcomponent", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    g_view = c;
}

extern "C" KIV_EXPORT void *kiv_toolbar_test_view_new(void *patcher)
{
    return object_new(S("nobox"), S("toolbartestview"), patcher);
}

extern "C" KIV_EXPORT int kiv_toolbar_test_view_components(void *view)
{
    return view ? int(static_cast<TestView *>(view)->components->size()) : 0;
}

// The view is borrowed, not owned. Object and component stay null until kiv_toolbar_test_control
// fills them, and a host holds one control.
extern "C" KIV_EXPORT kiv_toolbar_test_host *kiv_toolbar_test_host_new(void *view, int active, int w, int h)
{
    auto *host = new kiv_toolbar_test_host;
    host->item.view = view;
    host->item.active = active != 0;
    host->item.setSize(w, h);
    return host;
}

extern "C" KIV_EXPORT void kiv_toolbar_test_host_free(kiv_toolbar_test_host *h)
{
    if (!h)
        return;
    // The component goes first because it keeps a raw pointer to the object and may still use it
    // while being destroyed. The item goes last, with the host, as it is the component's parent.
    delete h->component;
    h->component = nullptr;
    if (h->object)
        freeobject(h->object);
    delete h;
}

// Only later questions to the item see the new view. A control that looked something up when it
// was made keeps it: transport_new, for instance, finds its time object once, so a swap here does
// not rebind it.
extern "C" KIV_EXPORT void kiv_toolbar_test_host_set_view(kiv_toolbar_test_host *h, void *view)
{
    h->item.view = view;
}

extern "C" KIV_EXPORT void kiv_toolbar_test_host_hover(kiv_toolbar_test_host *h, int *enters, int *exits)
{
    *enters = h->item.enters;
    *exits = h->item.exits;
}

extern "C" KIV_EXPORT void *kiv_toolbar_test_control(kiv_toolbar_test_host *h, const char *classname)
{
    // The cast matters because Item has two bases and the argument passes through an untyped call.
    // The maker treats the pointer as a ToolbarControlHost, so passing the plain Item address
    // would hand it the wrong part of the object.
    void *x = object_new(S("nobox"), S(classname), static_cast<ToolbarControlHost *>(&h->item), nullptr);
    if (!x)
        return nullptr;
    // Stored before the component is asked for, so that freeing the host releases the object even
    // when no component results.
    h->object = x;
    juce::Component *c = nullptr;
    // The control writes its component into c. If it leaves c null, the object is still returned
    // and the component entry points have nothing to act on.
    object_method(x, S("createcomponent"), &c);
    h->component = c;
    if (c) {
        h->item.addAndMakeVisible(c);
        c->setBounds(h->item.getLocalBounds());
    }
    return x;
}

extern "C" KIV_EXPORT void kiv_toolbar_test_set_enabled(kiv_toolbar_test_host *h, int on)
{
    if (h->component)
        h->component->setEnabled(on != 0);
}

extern "C" KIV_EXPORT int kiv_toolbar_test_value(kiv_toolbar_test_host *h)
{
    ToolbarControlComponent *c = control(h);
    // -1 cannot be mistaken for a value, because setValue clamps to 0..127.
    return c ? c->getValue() : -1;
}

extern "C" KIV_EXPORT void kiv_toolbar_test_set_value(kiv_toolbar_test_host *h, int v)
{
    if (ToolbarControlComponent *c = control(h))
        c->setValue(v);
}

// Counts calls of requestRepaint, not actual paints, so a test can check that a change asked for
// exactly one repaint without running the message loop.
extern "C" KIV_EXPORT int kiv_toolbar_test_repaints(kiv_toolbar_test_host *h)
{
    ToolbarControlComponent *c = control(h);
    return c ? c->repaintCount() : -1;
}

extern "C" KIV_EXPORT void kiv_toolbar_test_paint(kiv_toolbar_test_host *h, kiv_graphics_test_image *img)
{
    if (!h->component)
        return;
    auto &g = *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
    // Passing true ignores the component's own alpha, so the image shows its colours at full
    // strength.
    h->component->paintEntireComponent(g, true);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_mouse(kiv_toolbar_test_host *h, int kind, double x, double y, int flags,
                                                  int clicks)
{
    juce::Component *c = h->component;
    if (!c)
        return;
    // Only kind 2 is built as a release, so it carries no left button, while a flagged right
    // button stays set.
    const juce::MouseEvent e = event(*c, x, y, flags, clicks, kind != 2);
    if (kind == 0)
        c->mouseDown(e);
    else if (kind == 1)
        c->mouseDrag(e);
    else
        c->mouseUp(e);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_menu_text(kiv_toolbar_test_host *h, char *out, int size)
{
    // A cross-cast: BasicMenu is not a component itself, but a menu control derives from both it
    // and juce::Component. Any other control gives an empty text.
    auto *m = dynamic_cast<BasicMenu *>(h->component);
    const juce::String t = m ? m->shownText() : juce::String();
    std::snprintf(out, size_t(size), "%s", t.toRawUTF8());
}

extern "C" KIV_EXPORT int kiv_toolbar_test_menu_selected(kiv_toolbar_test_host *h)
{
    auto *m = dynamic_cast<BasicMenu *>(h->component);
    // -2 means the control is no menu, which keeps it apart from -1, a menu with nothing selected.
    return m ? m->selectedIndex : -2;
}

extern "C" KIV_EXPORT int kiv_toolbar_test_meter_level_of(double db)
{
    return meterLevel(db);
}

extern "C" KIV_EXPORT int kiv_toolbar_test_slider_position(double y, int height)
{
    return sliderPosition(y, height);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_meter_tick(kiv_toolbar_test_host *h)
{
    meter_tick(h->component);
}

extern "C" KIV_EXPORT int kiv_toolbar_test_meter_level(kiv_toolbar_test_host *h, int channel)
{
    return meter_level(h->component, channel);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_meter_parts(kiv_toolbar_test_host *h, void **owner, void **gaincontrol,
                                                        void **meter)
{
    // The class name is compared before the cast, since an object of another class has no such
    // fields to read. Symbols are unique per name, so comparing pointers is enough.
    auto *x = h->object && object_classname(h->object) == S("toolbarmeterslider") ? static_cast<MeterSlider *>(h->object)
                                                                                   : nullptr;
    *owner = x ? x->owner : nullptr;
    *gaincontrol = x ? x->gaincontrol : nullptr;
    *meter = x ? x->meter : nullptr;
}

extern "C" KIV_EXPORT double kiv_toolbar_test_beat_delay(double ticks, kiv_atom_long denominator, double tempo)
{
    return nextBeatDelay(ticks, denominator, tempo);
}

extern "C" KIV_EXPORT int kiv_toolbar_test_beat_gaps(kiv_atom_long numerator)
{
    return beatGaps(numerator);
}

// The host must hold a transport control: the object is cast without a class check, and only null
// is handled.
extern "C" KIV_EXPORT kiv_clock *kiv_toolbar_test_transport_clock(kiv_toolbar_test_host *h)
{
    return transport_clock(h->object);
}

extern "C" KIV_EXPORT void *kiv_toolbar_test_transport_itm(kiv_toolbar_test_host *h)
{
    return transport_of(h->object);
}

// Does the clock's work at once, including setting the clock for the next beat if the time object
// runs.
extern "C" KIV_EXPORT void kiv_toolbar_test_transport_tick(kiv_toolbar_test_host *h)
{
    transport_tick(h->object);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_title_draws(kiv_toolbar_test_host *h, char *out, int size)
{
    juce::String all;
    for (const TitleDraw &d : title_draws(h->component)) {
        // The separator goes in front of every part but the first, so there is no trailing
        // newline, and a title with no parts gives an empty text.
        if (all.isNotEmpty())
            all << "\n";
        all << d.text << "|" << d.font;
    }
    std::snprintf(out, size_t(size), "%s", all.toRawUTF8());
}

extern "C" KIV_EXPORT void kiv_toolbar_test_calendar_set(int year, int month, int day, int firstdayofweek)
{
    calendar_test_set(year, month, day, firstdayofweek);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_calendar_cell(int year, int month, int day, int firstdayofweek,
                                                          int *column, int *row)
{
    int first = 0, days = 0;
    // The table yields the month's first weekday and its length together; the cell depends only on
    // the first weekday.
    calendar_monthtable(year, month, &first, &days);
    calendar_cell(first, firstdayofweek, day, column, row);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_autosave_click(kiv_toolbar_test_host *h)
{
    // Synchronous notification runs the box's listeners before this returns, so a test can check
    // the effect straight away.
    if (juce::ToggleButton *b = autosave_box(h->component))
        b->setToggleState(!b->getToggleState(), juce::sendNotificationSync);
}

extern "C" KIV_EXPORT int kiv_toolbar_test_autosave_state(kiv_toolbar_test_host *h)
{
    juce::ToggleButton *b = autosave_box(h->component);
    return b ? int(b->getToggleState()) : -1;
}

extern "C" KIV_EXPORT void kiv_toolbar_test_search_type(kiv_toolbar_test_host *h, const char *text)
{
    if (juce::TextEditor *e = search_editor(h->component)) {
        // Setting the text silently and then reporting the change by hand makes it count as one
        // change, whatever the editor would send by itself.
        e->setText(juce::String::fromUTF8(text), false);
        search_text_changed(h->component);
    }
}

extern "C" KIV_EXPORT void kiv_toolbar_test_search_return(kiv_toolbar_test_host *h)
{
    search_return(h->component);
}

extern "C" KIV_EXPORT void kiv_toolbar_test_search_encode(const char *text, int size, char *out, int outsize)
{
    const std::string s = search_encode(text, size_t(size));
    std::snprintf(out, size_t(outsize), "%s", s.c_str());
}

extern "C" KIV_EXPORT void kiv_toolbar_test_snapshot_press(void *box)
{
    if (juce::Component *c = snapshot_component(box))
        c->mouseDown(event(*c, 5, 5, 0, 1, true));
}

extern "C" KIV_EXPORT int kiv_toolbar_test_snapshot_visible(void *box)
{
    juce::Component *c = snapshot_component(box);
    return c ? int(c->isVisible()) : -1;
}

// ---- the benchmark's timers ----

namespace {

// Summed over all plain timers and never reset, so a measurement has to take the difference
// between two readings.
int g_plainTicks = 0;

// A baseline for the meter sliders: it repaints a strip 7 wide at full height and draws nothing,
// leaving just the cost of the timer and the repaint request.
struct PlainTimer final : juce::Component, juce::Timer {
    void timerCallback() override
    {
        g_plainTicks++;
        repaint(0, 0, 7, getHeight());
    }
    void paint(juce::Graphics &) override {}
};

// Unique pointers keep each timer at a fixed address while the vector grows, as a component can be
// neither copied nor moved.
std::vector<std::unique_ptr<PlainTimer>> &plainTimers()
{
    static std::vector<std::unique_ptr<PlainTimer>> v;
    return v;
}

std::vector<kiv_toolbar_test_host *> &sliderHosts()
{
    static std::vector<kiv_toolbar_test_host *> v;
    return v;
}

} // namespace

extern "C" KIV_EXPORT int kiv_toolbar_test_plain_ticks(void)
{
    return g_plainTicks;
}

extern "C" KIV_EXPORT void kiv_toolbar_test_plain_timers(int n, int w, int h)
{
    // Clearing destroys the earlier timers, which stops them, so n replaces the running set
    // instead of adding to it. At 33 ms each, 10 timers give about 300 ticks in a second of
    // message loop.
    plainTimers().clear();
    for (int i = 0; i < n; i++) {
        auto t = std::make_unique<PlainTimer>();
        t->setSize(w, h);
        t->startTimer(33);
        plainTimers().push_back(std::move(t));
    }
}

extern "C" KIV_EXPORT void kiv_toolbar_test_meter_sliders(int n, int w, int h, void *view)
{
    // These hosts are raw pointers, so each one is freed properly before the list is emptied; a
    // call with n 0 ends here.
    for (kiv_toolbar_test_host *x : sliderHosts())
        kiv_toolbar_test_host_free(x);
    sliderHosts().clear();
    for (int i = 0; i < n; i++) {
        kiv_toolbar_test_host *x = kiv_toolbar_test_host_new(view, 1, w, h);
        kiv_toolbar_test_control(x, "toolbarmeterslider");
        sliderHosts().push_back(x);
    }
}

// Blocks for the given time while timers and queued toolkit messages are delivered; JUCE requires
// it to be called on the message thread.
extern "C" KIV_EXPORT void kiv_toolbar_test_run(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

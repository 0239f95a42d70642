// The window tests' entry points over the window classes.
#include "ui/windows/windows_testing.h"

#include "ui/windows/KivMenuModel.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/livewind.h"
#include "ui/windows/activation.h"
#include "ui/windows/jwind.h"
#include "ui/windows/jwind_internal.h"
#include "ui/windows/window_geometry.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace kiv::windows;

namespace {

// Exposes the window code to tests and benchmarks as plain C functions: cascade and geometry
// rules, top-level windows with a recording frame, device components, the menu model, activation
// and jwinds. Windows, frames and components travel as untyped pointers that are cast back without
// a check, so each must come from the function that makes that type, and what a "new" function
// returns stays with the caller until the matching "free". Rectangles cross as four ints: x, y,
// width, height. The benchmarks share a lazily made owner object and two lists of open windows,
// which their closing functions empty.
KivTopLevelWindow *win(void *w)
{
    return static_cast<KivTopLevelWindow *>(w);
}

// The patcher frame with toolbars of given sizes, counting its paints and
// recording the keys that reach it, with a text editor on demand.
class TestFrame final : public kiv::patcherframe::PatcherFrameComponent {
public:
    TestFrame() : PatcherFrameComponent(nullptr)
    {
        setWantsKeyboardFocus(true);
        setOpaque(true);
    }
    // A side gets one item and its thickness only when it has a toolbar and a positive size; other
    // sides stay as they were. The toolbar mode changes only if some side was set, but the layout
    // runs in either case.
    void setBars(int top, int left, int bottom, int right)
    {
        using namespace kiv::patcherframe;
        const std::pair<int, int> sides[] = {{kFrameTop, top}, {kFrameLeft, left}, {kFrameBottom, bottom},
                                             {kFrameRight, right}};
        bool any = false;
        for (auto [side, size] : sides) {
            PatcherToolbarComponent *t = getToolbar(side);
            if (!t || size <= 0)
                continue;
            t->setItemCount(1);
            // Top and bottom bars use the size as their height, left and right ones as their
            // width. The other dimension follows the frame but is at least 1, because a newly made
            // frame still has no size.
            if (side == kFrameTop || side == kFrameBottom)
                t->setSize(std::max(getWidth(), 1), size);
            else
                t->setSize(size, std::max(getHeight(), 1));
            t->setVisible(true);
            any = true;
        }
        if (any)
            setToolbarMode(2, false);
        layout();
    }
    int paints = 0;
    juce::Array<juce::KeyPress> keysSeen;
    bool keyPressed(const juce::KeyPress &key) override
    {
        keysSeen.add(key);
        // The key is recorded but not consumed, so it goes on to whatever would handle it next.
        return false;
    }
    void paint(juce::Graphics &g) override
    {
        // The benchmark waits for this count to leave zero as its sign that the window has been
        // drawn.
        ++paints;
        PatcherFrameComponent::paint(g);
    }
    void resized() override
    {
        // The base class does its own resizing first, so the content bounds are read after it; the
        // editor then takes the top 24 pixels of them.
        PatcherFrameComponent::resized();
        if (editor_)
            editor_->setBounds(getContentBoundsForWindow(getLocalBounds()).withHeight(24));
    }
    juce::TextEditor &editor()
    {
        if (!editor_) {
            editor_ = std::make_unique<juce::TextEditor>("editor");
            addAndMakeVisible(*editor_);
            // Earlier layouts skipped the editor while it did not exist, so it gets its bounds
            // now.
            resized();
        }
        return *editor_;
    }

private:
    std::unique_ptr<juce::TextEditor> editor_;
};

TestFrame *frame(void *f)
{
    return static_cast<TestFrame *>(f);
}

// The caller's array must have room for four ints.
void put(const juce::Rectangle<int> &b, int *r)
{
    r[0] = b.getX();
    r[1] = b.getY();
    r[2] = b.getWidth();
    r[3] = b.getHeight();
}

// Cuts the text to fit and always ends it with a zero when there is room for at least one char:
// with max 4, "window" becomes "win". A null buffer or a max of zero or less writes nothing.
void copy(const std::string &s, char *out, int max)
{
    if (!out || max <= 0)
        return;
    std::strncpy(out, s.c_str(), size_t(max - 1));
    // strncpy adds no terminator when the text fills the space it was given.
    out[max - 1] = 0;
}

// A plain content that counts its paints.
struct PlainContent final : juce::Component {
    int paints = 0;
    void paint(juce::Graphics &g) override
    {
        ++paints;
        g.fillAll(juce::Colours::white);
    }
};

// Runs the toolkit loop in short turns until the condition holds or about two seconds pass. The
// condition is tested before the time, so one that already holds returns true without running the
// loop.
bool pump_until(const std::function<bool()> &done)
{
    const uint32_t end = juce::Time::getMillisecondCounter() + 2000;
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        mainthread_toolkit_run(1);
    }
    return true;
}

// The class and its single object are made on the first call and shared by all later ones; nothing
// here frees them.
void *bench_owner()
{
    static void *owner = [] {
        kiv_class *c = class_new("wintest_benchowner", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_register(gensym("nobox"), c);
        return object_alloc(c);
    }();
    return owner;
}

// Without a model this gives an empty menu, so the callers' item loops simply find nothing.
juce::PopupMenu bar_menu(int index)
{
    KivMenuModel *m = KivMenuModel::get();
    return m ? m->getMenuForIndex(index, {}) : juce::PopupMenu();
}

} // namespace

extern "C" {

KIV_EXPORT int kiv_windows_test_cascade_take(void)
{
    return cascade_take();
}

// The slot comes by value, so the caller's number is not reset: passing it twice lowers the count
// twice.
KIV_EXPORT void kiv_windows_test_cascade_release(int slot)
{
    cascade_release(slot);
}

KIV_EXPORT int kiv_windows_test_cascade_count(int slot)
{
    return cascade_count(slot);
}

KIV_EXPORT void kiv_windows_test_cascade_position(int slot, int x, int y, int left, int top, int *outx, int *outy)
{
    cascade_position(slot, x, y, left, top, *outx, *outy);
}

KIV_EXPORT void kiv_windows_test_dirty_title(const char *name, int dirty, char *out, int max)
{
    copy(title_with_dirty_mark(name ? name : "", dirty != 0), out, max);
}

// The chrome is read as top, left, bottom, right, the field order of Border. The maximum sizes are
// computed too but dropped.
KIV_EXPORT void kiv_windows_test_limits(const int *chrome, int *minw, int *minh)
{
    int maxw = 0, maxh = 0;
    window_limits({chrome[0], chrome[1], chrome[2], chrome[3]}, *minw, *minh, maxw, maxh);
}

// The areas lie flat in one array, four ints each, so area 1 occupies elements 4 to 7. The frame
// is given as top, left, bottom, right, unlike the window's x, y, width, height.
KIV_EXPORT void kiv_windows_test_shift(const int *window, const int *fr, int titleheight, const int *areas,
                                       int nareas, int *dx, int *dy)
{
    std::vector<Box> a;
    for (int i = 0; i < nareas; i++)
        a.push_back({areas[4 * i], areas[4 * i + 1], areas[4 * i + 2], areas[4 * i + 3]});
    shift_onto_displays({window[0], window[1], window[2], window[3]}, {fr[0], fr[1], fr[2], fr[3]}, titleheight, a,
                        *dx, *dy);
}

KIV_EXPORT void *kiv_windows_test_frame_new(int top, int left, int bottom, int right)
{
    auto *f = new TestFrame;
    f->setBars(top, left, bottom, right);
    return f;
}

KIV_EXPORT void kiv_windows_test_frame_free(void *f)
{
    delete frame(f);
}

// Returns how many keys the frame has received since it was made; the last key's code is optional
// and is 0 when there were none.
KIV_EXPORT int kiv_windows_test_frame_keys(void *f, int *lastcode)
{
    const auto &k = frame(f)->keysSeen;
    if (lastcode)
        *lastcode = k.isEmpty() ? 0 : k.getLast().getKeyCode();
    return k.size();
}

KIV_EXPORT void kiv_windows_test_frame_focus_editor(void *f, const char *text)
{
    juce::TextEditor &e = frame(f)->editor();
    e.setText(juce::String::fromUTF8(text ? text : ""));
    // With everything selected, the next typed character replaces the text instead of adding to
    // it.
    e.selectAll();
    e.grabKeyboardFocus();
}

// Asking creates the editor if it is not there yet. Only focus on the editor itself counts.
KIV_EXPORT int kiv_windows_test_frame_editor_has_focus(void *f)
{
    return frame(f)->editor().hasKeyboardFocus(false) ? 1 : 0;
}

// Focus on a child counts as well, so this also gives 1 while the frame's editor has it.
KIV_EXPORT int kiv_windows_test_frame_has_focus(void *f)
{
    return frame(f)->hasKeyboardFocus(true) ? 1 : 0;
}

KIV_EXPORT void kiv_windows_test_frame_bounds(void *f, int *r)
{
    put(frame(f)->getBounds(), r);
}

KIV_EXPORT void *kiv_windows_test_window_new(void *owner, void *assoc)
{
    return new KivTopLevelWindow(owner, assoc);
}

KIV_EXPORT void kiv_windows_test_window_free(void *w)
{
    delete win(w);
}

KIV_EXPORT void kiv_windows_test_window_show(void *w)
{
    win(w)->showContent();
}

KIV_EXPORT void kiv_windows_test_window_close(void *w)
{
    win(w)->close();
}

KIV_EXPORT void kiv_windows_test_window_bounds(void *w, int *r)
{
    put(win(w)->getBounds(), r);
}

KIV_EXPORT void kiv_windows_test_window_setbounds(void *w, int x, int y, int width, int height)
{
    win(w)->setBounds(x, y, width, height);
}

KIV_EXPORT void kiv_windows_test_window_content_bounds(void *w, int *r)
{
    put(win(w)->contentScreenBounds(), r);
}

// A window without a menu bar component reports a height of 0.
KIV_EXPORT int kiv_windows_test_window_menubar_height(void *w)
{
    juce::Component *bar = win(w)->getMenuBarComponent();
    return bar ? bar->getHeight() : 0;
}

KIV_EXPORT int kiv_windows_test_window_slot(void *w)
{
    return win(w)->cascadeSlot();
}

KIV_EXPORT void kiv_windows_test_window_title(void *w, char *out, int max)
{
    copy(win(w)->getName().toStdString(), out, max);
}

KIV_EXPORT void kiv_windows_test_window_update_title(void *w)
{
    win(w)->updateTitle();
}

KIV_EXPORT void kiv_windows_test_window_update_dirty(void *w)
{
    win(w)->updateDirtyMark();
}

KIV_EXPORT void kiv_windows_test_window_press_close(void *w)
{
    win(w)->closeButtonPressed();
}

KIV_EXPORT void kiv_windows_test_window_recreate(void *w)
{
    win(w)->recreateDesktopWindow();
}

KIV_EXPORT void kiv_windows_test_window_hold(void *w, int hold)
{
    win(w)->holdRecreate(hold != 0);
}

KIV_EXPORT int kiv_windows_test_window_peers(void *w)
{
    return win(w)->peersMade();
}

KIV_EXPORT int kiv_windows_test_window_stylebits(void *w)
{
    return win(w)->styleBits();
}

KIV_EXPORT int kiv_windows_test_window_deskflags(void *w)
{
    return win(w)->getDesktopWindowStyleFlags();
}

KIV_EXPORT void kiv_windows_test_window_minsize(void *w, int *minw, int *minh)
{
    // The limits are recomputed first, so the minimum read below matches the current chrome.
    win(w)->updateLimits();
    juce::ComponentBoundsConstrainer *c = win(w)->getConstrainer();
    *minw = c ? c->getMinimumWidth() : 0;
    *minh = c ? c->getMinimumHeight() : 0;
}

KIV_EXPORT void kiv_windows_test_window_update_limits(void *w)
{
    win(w)->updateLimits();
}

// The rectangle is both input and output: it proposes new bounds, and the constrainer adjusts them
// against the window's present ones. The four flags name the edges being dragged. Without a
// constrainer the proposal comes back unchanged.
KIV_EXPORT void kiv_windows_test_window_constrain(void *w, int *r, int top, int left, int bottom, int right)
{
    juce::Rectangle<int> b(r[0], r[1], r[2], r[3]);
    if (juce::ComponentBoundsConstrainer *c = win(w)->getConstrainer())
        c->checkBounds(b, win(w)->getBounds(), {}, top != 0, left != 0, bottom != 0, right != 0);
    put(b, r);
}

KIV_EXPORT void kiv_windows_test_window_tofront(void *w)
{
    win(w)->toFront(true);
    // Raising the window need not leave the focus on the content, so the content asks for it
    // explicitly.
    if (juce::Component *c = win(w)->getContentComponent())
        c->grabKeyboardFocus();
}

KIV_EXPORT int kiv_windows_test_window_is_active(void *w)
{
    return win(w)->isActiveWindow() ? 1 : 0;
}

// The native handle belongs to the peer, so a window that is not on the desktop gives 0.
KIV_EXPORT unsigned long kiv_windows_test_window_handle(void *w)
{
    juce::ComponentPeer *p = win(w)->getPeer();
    return p ? reinterpret_cast<unsigned long>(p->getNativeHandle()) : 0;
}

KIV_EXPORT int kiv_windows_test_window_on_desktop(void *w)
{
    return win(w)->isOnDesktop() ? 1 : 0;
}

// Hands a key press straight to the window's peer, taking the path of a real one from there on. A
// result of 0 means either that nothing used the key or that there is no peer.
KIV_EXPORT int kiv_windows_test_window_key(void *w, int keycode, int modifiers, int character)
{
    juce::ComponentPeer *p = win(w)->getPeer();
    if (!p)
        return 0;
    int mods = 0;
    if (modifiers & KIV_SHORTCUT_SHIFT)
        mods |= juce::ModifierKeys::shiftModifier;
    if (modifiers & KIV_SHORTCUT_ALT)
        mods |= juce::ModifierKeys::altModifier;
    if (modifiers & KIV_SHORTCUT_CONTROL)
        mods |= juce::ModifierKeys::ctrlModifier;
    // Code that handles the key may read the global modifier state instead of the key press, so
    // both must agree during the call. Afterwards the state is set to no modifiers.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
    const bool used = p->handleKeyPress(juce::KeyPress(keycode, juce::ModifierKeys(mods), juce::juce_wchar(character)));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    return used ? 1 : 0;
}

KIV_EXPORT void kiv_windows_test_window_showmenu(void *w, int index)
{
    // Only a JUCE menu bar can open a menu by index; any other component, or none, is left alone.
    if (auto *bar = dynamic_cast<juce::MenuBarComponent *>(win(w)->getMenuBarComponent()))
        bar->showMenu(index);
}

KIV_EXPORT void kiv_windows_test_window_fullscreen(void *w, int on)
{
    win(w)->setFullScreen(on != 0);
}

KIV_EXPORT int kiv_windows_test_window_is_fullscreen(void *w)
{
    return win(w)->isFullScreen() ? 1 : 0;
}

KIV_EXPORT void *kiv_windows_test_device_new(void *device, void *assoc)
{
    return new LiveDeviceComponent(device, assoc);
}

KIV_EXPORT void kiv_windows_test_device_free(void *d)
{
    delete static_cast<LiveDeviceComponent *>(d);
}

KIV_EXPORT void kiv_windows_test_device_setbounds(void *d, int x, int y, int width, int height)
{
    static_cast<LiveDeviceComponent *>(d)->setBounds(x, y, width, height);
}

KIV_EXPORT void kiv_windows_test_device_layout(void *d)
{
    static_cast<LiveDeviceComponent *>(d)->layout();
}

KIV_EXPORT void kiv_windows_test_device_bounds(void *d, int *r)
{
    put(static_cast<LiveDeviceComponent *>(d)->getBounds(), r);
}

// The output needs nine ints: 0 to 3 the component, 4 to 7 the view and 8 whether a zoom was
// given. The zoom itself is 0 when there is none, so element 8 is what tells the two apart.
KIV_EXPORT void kiv_windows_test_device_layout_of(const kiv_int32 *rects, double scalefactor, double s, int *out,
                                                  double *zoom)
{
    const DeviceLayout l = device_layout(rects, scalefactor, s);
    put(l.component, out);
    put(l.view, out + 4);
    out[8] = l.zoom ? 1 : 0;
    *zoom = l.zoom ? *l.zoom : 0;
}

KIV_EXPORT int kiv_windows_test_livewind_count(void)
{
    return livewind_count();
}

KIV_EXPORT void *kiv_windows_test_livewind_component(void *livewind)
{
    return object_isnogood(livewind) ? nullptr : static_cast<juce::Component *>(
                                                     static_cast<kiv_livewind *>(livewind)->component);
}

// Fills six ints: the bounds, then visible and on-desktop as 0 or 1. The component must not be
// null.
KIV_EXPORT void kiv_windows_test_component_state(void *component, int *out)
{
    auto *c = static_cast<juce::Component *>(component);
    put(c->getBounds(), out);
    out[4] = c->isVisible();
    out[5] = c->isOnDesktop();
}

KIV_EXPORT int kiv_windows_test_component_grab_focus(void *component)
{
    auto *c = static_cast<juce::Component *>(component);
    // JUCE gives focus only to components that want it, so this comes before the grab; it stays
    // switched on afterwards.
    c->setWantsKeyboardFocus(true);
    c->grabKeyboardFocus();
    return c->hasKeyboardFocus(false) ? 1 : 0;
}

// Stores at most max names, each cut to 63 characters, but returns the full number, so a caller
// can tell when its array was too short.
KIV_EXPORT int kiv_windows_test_model_names(char names[][64], int max)
{
    KivMenuModel *m = KivMenuModel::get();
    if (!m)
        return 0;
    const juce::StringArray n = m->getMenuBarNames();
    for (int i = 0; i < n.size() && i < max; i++)
        copy(n[i].toStdString(), names[i], 64);
    return n.size();
}

// Lists the menu's own items, without separators and without entering submenus. The result counts
// items beyond max too: five items and a separator with max 3 fill three places and return 5.
// Without a model it is -1, as distinct from 0 for an empty menu.
KIV_EXPORT int kiv_windows_test_model_menu(int index, int *ids, int *enabled, int max)
{
    KivMenuModel *m = KivMenuModel::get();
    if (!m)
        return -1;
    // The menu needs a name of its own because the iterator refers to it for the whole loop.
    const juce::PopupMenu p = m->getMenuForIndex(index, {});
    juce::PopupMenu::MenuItemIterator it(p);
    int n = 0;
    while (it.next()) {
        const juce::PopupMenu::Item &item = it.getItem();
        if (item.isSeparator)
            continue;
        if (n < max) {
            ids[n] = item.itemID;
            enabled[n] = item.isEnabled ? 1 : 0;
        }
        ++n;
    }
    return n;
}

KIV_EXPORT int kiv_windows_test_model_menus_built(void)
{
    KivMenuModel *m = KivMenuModel::get();
    return m ? m->menusBuilt() : 0;
}

KIV_EXPORT void kiv_windows_test_model_activated(int on)
{
    if (KivMenuModel *m = KivMenuModel::get())
        m->menuBarActivated(on != 0);
}

KIV_EXPORT void kiv_windows_test_model_highlight(int id)
{
    if (KivMenuModel *m = KivMenuModel::get())
        m->itemHighlighted(id);
}

KIV_EXPORT void kiv_windows_test_model_select(int id)
{
    if (KivMenuModel *m = KivMenuModel::get())
        m->menuItemSelected(id, 0);
}

// Counts every modal component, so an open modal dialog is included along with the popup menus.
KIV_EXPORT int kiv_windows_test_open_menus(void)
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

KIV_EXPORT void kiv_windows_test_dismiss_menus(void)
{
    juce::PopupMenu::dismissAllActiveMenus();
}

KIV_EXPORT int kiv_windows_test_activation_state(void)
{
    return activation_state();
}

KIV_EXPORT void kiv_windows_test_activation_check(void)
{
    activation_check();
}
// Opens one window, waits until its content has painted and takes it down again; 0 means no paint
// came in time. The plain form uses a bare JUCE window as the yardstick for ours.
KIV_EXPORT int kiv_windows_bench_open(int plain)
{
    if (plain) {
        // Declared before the window, so it is destroyed after it; the window does not own it.
        PlainContent content;
        juce::DocumentWindow w("", juce::Colours::white, juce::DocumentWindow::allButtons, false);
        w.setUsingNativeTitleBar(true);
        w.setContentNonOwned(&content, false);
        w.setBounds(25, 25, 800, 600);
        // The constructor was told not to add the window to the desktop, so the native title bar
        // and bounds are in place before the peer is made.
        w.addToDesktop(w.getDesktopWindowStyleFlags());
        w.setVisible(true);
        w.toFront(true);
        const bool ok = pump_until([&] { return content.paints > 0; });
        // Detaches the content while both objects still exist.
        w.clearContentComponent();
        return ok ? 1 : 0;
    }
    TestFrame frame;
    KivTopLevelWindow w(bench_owner(), nullptr);
    w.setContentNonOwned(&frame, false);
    w.setVisible(true);
    w.toFront(true);
    const bool ok = pump_until([&] { return frame.paints > 0; });
    w.clearContentComponent();
    return ok ? 1 : 0;
}

// The window has no content and belongs to the caller; kiv_windows_test_window_free deletes the
// same type.
KIV_EXPORT void *kiv_windows_bench_ours_new(void)
{
    auto *w = new KivTopLevelWindow(bench_owner(), nullptr);
    w->setVisible(true);
    return w;
}

KIV_EXPORT void *kiv_windows_bench_plain_new(void)
{
    auto *w = new juce::DocumentWindow("", juce::Colours::white, juce::DocumentWindow::allButtons, false);
    w->setUsingNativeTitleBar(true);
    w->setBounds(25, 25, 800, 600);
    w->addToDesktop(w->getDesktopWindowStyleFlags());
    w->setVisible(true);
    return w;
}

KIV_EXPORT void kiv_windows_bench_plain_readd(void *w)
{
    auto *d = static_cast<juce::DocumentWindow *>(w);
    // Leaving the desktop destroys the native window and adding it again makes a new one, which is
    // the cost this measures.
    d->removeFromDesktop();
    d->addToDesktop(d->getDesktopWindowStyleFlags());
    d->setVisible(true);
}

KIV_EXPORT void kiv_windows_bench_plain_free(void *w)
{
    delete static_cast<juce::DocumentWindow *>(w);
}

// Builds each menu in turn to count its items. A tie keeps the first menu; without a model or any
// menus the result is -1.
KIV_EXPORT int kiv_windows_bench_largest_menu(void)
{
    KivMenuModel *m = KivMenuModel::get();
    if (!m)
        return -1;
    int best = -1, most = -1;
    for (int i = 0; i < m->getMenuBarNames().size(); i++)
        if (const int n = bar_menu(i).getNumItems(); n > most) {
            most = n;
            best = i;
        }
    return best;
}

// Returns the number of items that are not separators even when max is smaller; only the first max
// texts are stored.
KIV_EXPORT int kiv_windows_bench_menu_texts(int index, char texts[][128], int max)
{
    int n = 0;
    const juce::PopupMenu p = bar_menu(index);
    for (juce::PopupMenu::MenuItemIterator it(p); it.next();) {
        if (it.getItem().isSeparator)
            continue;
        if (n < max)
            copy(it.getItem().text.toStdString(), texts[n], 128);
        ++n;
    }
    return n;
}

// Shows nothing: it builds the menu and measures each item, as opening it would. The result is a
// single column, the widest item by the sum of heights, so items of 80x20 and 120x20 give 120x40.
// Separators count, and an empty menu gives 0 by 0.
KIV_EXPORT void kiv_windows_bench_open_menu(int index, int *width, int *height)
{
    KivMenuModel *m = KivMenuModel::get();
    const juce::PopupMenu p = bar_menu(index);
    // The model's own look is used when there is a model, since item sizes depend on it.
    juce::LookAndFeel &look = m ? m->popupLook() : juce::LookAndFeel::getDefaultLookAndFeel();
    int wide = 0, high = 0;
    for (juce::PopupMenu::MenuItemIterator it(p); it.next();) {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize(it.getItem().text, it.getItem().isSeparator, 0, w, h);
        wide = std::max(wide, w);
        high += h;
    }
    *width = wide;
    *height = high;
}

// The output stays untouched when the object is not a jwind, so the caller should fill it
// beforehand.
KIV_EXPORT void kiv_windows_test_jwind_limits(void *wind, int *out)
{
    if (t_jwind *x = jwind_cast(wind))
        jwind_limits(x, out);
}

KIV_EXPORT int kiv_windows_test_jwind_pending(void *wind)
{
    t_jwind *x = jwind_cast(wind);
    // -1 marks an object that is not a jwind, which keeps it apart from a count of 0.
    return x ? int(x->pendingflagcount) : -1;
}

KIV_EXPORT int kiv_windows_test_jwind_rebuilds(void *wind)
{
    t_jwind *x = jwind_cast(wind);
    return x ? int(x->rebuilds) : -1;
}

KIV_EXPORT void *kiv_windows_test_dialog_new(void)
{
    return new juce::DialogWindow("dialog", juce::Colours::white, true, false);
}

KIV_EXPORT void kiv_windows_test_dialog_free(void *dialog)
{
    delete static_cast<juce::DialogWindow *>(dialog);
}

// ---- closing many windows (benchmark) ----

namespace {

// An assoc whose "close" frees its window, as a document's does.
struct BenchView {
    // The object header has to come first, because the allocated object is cast directly to this
    // struct.
    kiv_object ob;
    // Null once the window has been freed or if it could not be made.
    void *wind;
};

void *benchview_close(BenchView *v)
{
    if (void *w = v->wind) {
        // Cleared before the free, so a "close" that arrives while the window is going away finds
        // nothing left to free.
        v->wind = nullptr;
        object_free(w);
    }
    return nullptr;
}

// The class is built and registered on the first call only, so repeated benchmark runs share it.
kiv_class *benchview_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("kivbench_windowview", nullptr, nullptr, sizeof(BenchView), nullptr, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(&benchview_close), "close", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

std::vector<BenchView *> &bench_views()
{
    static std::vector<BenchView *> v;
    return v;
}

std::vector<juce::DocumentWindow *> &bench_plain()
{
    static std::vector<juce::DocumentWindow *> v;
    return v;
}

} // namespace

KIV_EXPORT void kiv_windows_bench_jwinds_new(int n)
{
    // Set before any window exists; closing them all does not set it back.
    jwind_setdisablequitonlastwindowclosed(1);
    for (int i = 0; i < n; i++) {
        auto *v = static_cast<BenchView *>(object_alloc(benchview_class()));
        kiv_atom a;
        atom_setobj(&a, v);
        // The view is the window's single creation argument, which ties the two together so that
        // closing can reach the view's "close".
        v->wind = object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a);
        if (v->wind)
            object_method(v->wind, gensym("vis"));
        // Listed even when no window was made, so that kiv_windows_bench_closeall still frees the
        // view.
        bench_views().push_back(v);
    }
}

// Runs the jwind class's own "closeall" and returns its result, or -2 when the class or the method
// is not found. The views are then freed and the list emptied, ready for another run.
KIV_EXPORT int kiv_windows_bench_closeall(void)
{
    kiv_class *c = class_findbyname(gensym("nobox"), gensym("jwind"));
    kiv_messlist *m = c ? class_mess(c, gensym("closeall")) : nullptr;
    // The method is called directly with a null receiver, since it concerns the class and not one
    // window.
    const int r = m && m->m_fun ? int(intptr_t(reinterpret_cast<void *(*)(void *)>(m->m_fun)(nullptr))) : -2;
    for (BenchView *v : bench_views()) {
        // Frees a window that "closeall" left open; for a view whose window is already gone it
        // does nothing.
        benchview_close(v);
        object_free(v);
    }
    bench_views().clear();
    return r;
}

// The comparison set: bare JUCE windows put on the desktop by their constructor, each one pixel
// further right and down, so window 3 sits at (23, 23).
KIV_EXPORT void kiv_windows_bench_plain_many_new(int n)
{
    for (int i = 0; i < n; i++) {
        auto *w = new juce::DocumentWindow("", juce::Colours::white, juce::DocumentWindow::allButtons, true);
        w->setBounds(20 + i, 20 + i, 400, 300);
        w->setVisible(true);
        bench_plain().push_back(w);
    }
}

KIV_EXPORT void kiv_windows_bench_plain_many_free(void)
{
    for (juce::DocumentWindow *w : bench_plain())
        delete w;
    bench_plain().clear();
}
}

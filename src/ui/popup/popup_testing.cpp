// Test entry points of the popup menus: their items and look-and-feel as
// plain values, and a timer driving the open menu window.
#include "graphics/graphics_testing.h"
#include "ui/popup/deleteable_item.h"
#include "ui/popup/jpopupmenu_internal.h"
#include "platform/toolkit_text.h"

#include <cstring>
#include <set>
#include <vector>
#include <string>

using namespace kiv::graphics;

namespace {

// Lets tests read menus as plain structs and drive an open one without a user. list_items and
// look_of do the copying for the entry points that report items and looks. Since showing a menu
// blocks, input must be arranged beforehand: either a timer that will send keys to the open
// window, or a bound answer that popup_show takes instead of opening one. The bound answer and the
// set of painted ids are globals that last between calls, so a test has to reset them itself.
void copy_text(char *out, size_t size, const juce::String &s)
{
    std::strncpy(out, s.toRawUTF8(), size - 1);
    out[size - 1] = 0;
}

// Covers one level only, without entering submenus.
int list_items(const juce::PopupMenu &menu, juce::LookAndFeel &look, kiv_graphics_test_popup_item *out, int max)
{
    int n = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next(); n++) {
        // Keeps counting past max, so the return value is the full number of items; a null out
        // just counts.
        if (n >= max || !out)
            continue;
        const juce::PopupMenu::Item &item = it.getItem();
        kiv_graphics_test_popup_item &o = out[n];
        o = {};
        o.id = item.itemID;
        copy_text(o.text, sizeof o.text, item.text);
        copy_text(o.shortcut, sizeof o.shortcut, item.shortcutKeyDescription);
        o.colour = item.colour.getARGB();
        o.enabled = item.isEnabled;
        o.ticked = item.isTicked;
        o.separator = item.isSeparator;
        o.header = item.isSectionHeader;
        o.icon = item.image != nullptr;
        o.custom = item.customComponent != nullptr;
        // -1 means no submenu, while 0 means one that is empty.
        o.submenu = item.subMenu ? item.subMenu->getNumItems() : -1;
        ideal_item_size(item, look, o.width, o.height);
    }
    return n;
}

void look_of(JPopupMenuLookAndFeel &look, kiv_graphics_test_popup_look *out)
{
    *out = {};
    const juce::Font f = look.getPopupMenuFont();
    copy_text(out->family, sizeof out->family, f.getTypefaceName());
    out->font_height = f.getHeight();
    out->font_points = f.getHeightInPoints();
    out->bold = f.isBold();
    out->factor = look.popupMenuItemHeightFactor;
    out->padding = look.popupMenuLeftBorder;
    out->style = look.popupMenuStyle;
    out->fixedwidth = look.fixedWidth;
    out->border = look.getPopupMenuBorderSize();
    out->text = look.findColour(juce::PopupMenu::textColourId).getARGB();
    out->header = look.findColour(juce::PopupMenu::headerTextColourId).getARGB();
    out->background = look.findColour(kPopupMenuBackgroundColourId).getARGB();
    out->highlightedtext = look.findColour(juce::PopupMenu::highlightedTextColourId).getARGB();
    out->highlightedbackground = look.findColour(juce::PopupMenu::highlightedBackgroundColourId).getARGB();
    // Taken from the window flags, so it follows the style field: the flat style has no shadow.
    out->shadow = (look.getMenuWindowFlags() & juce::ComponentPeer::windowHasDropShadow) != 0;
}

// A custom item of fixed size that draws nothing of its own, for checking how a menu measures such
// items.
struct Component final : juce::PopupMenu::CustomComponent {
    Component(int w, int h) : w_(w), h_(h) {}
    void getIdealSize(int &w, int &h) override
    {
        w = w_;
        h = h_;
    }
    int w_, h_;
};

// The top modal component when it is a menu window.
juce::Component *open_menu()
{
    juce::Component *c = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    return c && c->getName() == "menu" ? c : nullptr;
}

// Sends one key per tick to the open menu, then deletes itself, so it must be created with new.
// For "dr" the first tick with a menu open presses down and the next presses return; a letter
// other than d, u or r counts as escape.
struct KeyTimer final : juce::Timer {
    std::string keys;
    size_t next = 0;
    void timerCallback() override
    {
        // No key is used up while no menu is open, so the timer can be started before the blocking
        // show call.
        if (juce::Component *menu = open_menu()) {
            const char k = keys[next++];
            const int code = k == 'd'   ? juce::KeyPress::downKey
                             : k == 'u' ? juce::KeyPress::upKey
                             : k == 'r' ? juce::KeyPress::returnKey
                                        : juce::KeyPress::escapeKey;
            menu->keyPressed(juce::KeyPress(code));
        }
        // Once deleted, no member may be touched, so this has to stay the last step.
        if (next >= keys.size()) {
            stopTimer();
            delete this;
        }
    }
};

// Ids drawn since the last reset, filled through popup_paint_hook.
std::set<int> g_painted;

kiv_graphics_test_popup_answer_fn g_answer = nullptr;
void *g_answer_arg = nullptr;

void painted(int id)
{
    g_painted.insert(id);
}

} // namespace

KIV_EXPORT int kiv::graphics::popup_list_items(const juce::PopupMenu &menu, juce::LookAndFeel &look,
                                               kiv_graphics_test_popup_item *out, int max)
{
    return list_items(menu, look, out, max);
}

// Hands the bound function the top-level items and the target area that the toolkit would have
// received, so a test can check both and choose the result.
bool kiv::graphics::popup_answer_seam(const juce::PopupMenu &menu, juce::LookAndFeel &look,
                                      const juce::PopupMenu::Options &options, int &result)
{
    if (!g_answer)
        return false;
    // The first pass only counts, to size the buffer that the second one fills.
    std::vector<kiv_graphics_test_popup_item> items(size_t(list_items(menu, look, nullptr, 0)));
    list_items(menu, look, items.data(), int(items.size()));
    const juce::Rectangle<int> a = options.getTargetScreenArea();
    const kiv_rect area{double(a.getX()), double(a.getY()), double(a.getWidth()), double(a.getHeight())};
    result = int(g_answer(items.data(), int(items.size()), &area, g_answer_arg));
    return true;
}

extern "C" KIV_EXPORT void kiv_graphics_test_popup_answer(kiv_graphics_test_popup_answer_fn fn, void *arg)
{
    g_answer = fn;
    g_answer_arg = arg;
}

extern "C" KIV_EXPORT int kiv_graphics_test_popup_items(kiv_jpopupmenu *m, int sub, kiv_graphics_test_popup_item *out,
                                                        int max)
{
    // A negative sub lists the menu itself.
    if (sub < 0)
        return list_items(m->menu, m->look, out, max);
    int i = 0;
    // The index counts every top-level entry, separators and headers included. An entry without a
    // submenu ends in -1, as does an index out of range, while an empty submenu gives 0.
    for (juce::PopupMenu::MenuItemIterator it(m->menu); it.next(); i++)
        if (i == sub && it.getItem().subMenu)
            return list_items(*it.getItem().subMenu, m->look, out, max);
    return -1;
}

extern "C" KIV_EXPORT void kiv_graphics_test_popup_getlook(kiv_jpopupmenu *m, kiv_graphics_test_popup_look *out)
{
    look_of(m->look, out);
}

extern "C" KIV_EXPORT double kiv_graphics_test_popup_textwidth(kiv_jpopupmenu *m, const char *text)
{
    return m->look.getPopupMenuFont().getStringWidthFloat(kiv::platform::toolkit_text(text));
}

extern "C" KIV_EXPORT void kiv_graphics_test_popup_measure(kiv_jpopupmenu *m, int *width, int *height)
{
    const MenuSize s = measure_menu(m->menu, m->look);
    *width = s.width;
    *height = s.height;
}

// Lists the items after the conversion to a toolkit menu, measured with the source menu's
// look-and-feel.
extern "C" KIV_EXPORT int kiv_graphics_test_popup_tomenu(kiv_jpopupmenu *m, kiv_graphics_test_popup_item *out, int max)
{
    juce::PopupMenu copy;
    jpopupmenu_tomenu(copy, m);
    return list_items(copy, m->look, out, max);
}

extern "C" KIV_EXPORT void kiv_graphics_test_popup_styled(double fontsize, const kiv_jrgba *header,
                                                          kiv_graphics_test_popup_look *out)
{
    StyledPopupMenu styled;
    popupmenu_construct_styled(styled, fontsize, header);
    look_of(*styled.look, out);
}

// Returned with a reference count of 0: the first counted pointer to take and release it frees it.
// The cast matters because the void pointer is later cast back to exactly this base type.
extern "C" KIV_EXPORT void *kiv_graphics_test_popup_component(int width, int height)
{
    return static_cast<juce::PopupMenu::CustomComponent *>(new Component(width, height));
}

// Taking a counted reference and dropping it deletes the component, provided nobody else holds
// one.
extern "C" KIV_EXPORT void kiv_graphics_test_popup_component_free(void *component)
{
    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> drop(
        static_cast<juce::PopupMenu::CustomComponent *>(component));
}

extern "C" KIV_EXPORT void *kiv_graphics_test_popup_deleteable(void *owner, kiv_jpopupmenu *menu, kiv_atom_long id,
                                                               const char *text, void *data)
{
    return deleteableitem_new(owner, menu, id, text, data, 0);
}

// Runs once from the message loop, so it also fires inside a menu's modal run. Whatever arg points
// to must live until then.
extern "C" KIV_EXPORT void kiv_graphics_test_after(int ms, void (*fn)(void *), void *arg)
{
    juce::Timer::callAfterDelay(ms, [fn, arg] { fn(arg); });
}

extern "C" KIV_EXPORT void kiv_graphics_test_popup_keys(const char *keys, int ms)
{
    // The timer reads a letter before it checks for the end, so an empty string must not start
    // one.
    if (!keys || !*keys)
        return;
    auto *t = new KeyTimer;
    t->keys = keys;
    t->startTimer(ms);
}

// Leaves bounds untouched and returns 0 when the top modal component is not a menu window.
extern "C" KIV_EXPORT int kiv_graphics_test_popup_window(kiv_rect *bounds)
{
    juce::Component *menu = open_menu();
    if (!menu)
        return 0;
    const juce::Rectangle<int> r = menu->getScreenBounds();
    *bounds = {double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
    return 1;
}

// Each call installs the paint hook, so drawing before the first call goes unrecorded; call it
// once before showing the menu.
extern "C" KIV_EXPORT int kiv_graphics_test_popup_painted(int id, int reset)
{
    popup_paint_hook = painted;
    const int was = g_painted.count(id) ? 1 : 0;
    // Clears all ids, not just the one asked about, and only after that one was looked up.
    if (reset)
        g_painted.clear();
    return was;
}

extern "C" KIV_EXPORT int kiv_graphics_test_component_focus(void *component)
{
    auto *c = static_cast<juce::Component *>(component);
    // Tries to come to the front only when the process is not there yet, then reports the state
    // reached, which the system may have refused.
    if (!juce::Process::isForegroundProcess()) {
        c->setWantsKeyboardFocus(true);
        c->toFront(true);
        c->grabKeyboardFocus();
    }
    return juce::Process::isForegroundProcess() ? 1 : 0;
}

// Measures the same texts with the toolkit's stock look-and-feel, as a reference for the program's
// own. The totals leave out the window's borders, and n of 0 gives 0 by 0.
extern "C" KIV_EXPORT void kiv_graphics_test_plain_menu(const char *const *texts, int n, int *width, int *height)
{
    juce::LookAndFeel_V2 look;
    juce::PopupMenu menu;
    menu.setLookAndFeel(&look);
    // Ids start at 1 because the toolkit keeps 0 for no choice.
    for (int i = 0; i < n; i++)
        menu.addItem(i + 1, kiv::platform::toolkit_text(texts[i]));
    int wide = 0, high = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        int w = 0, h = 0;
        // A standard height of 0 lets the look-and-feel derive the height from its font.
        look.getIdealPopupMenuItemSize(it.getItem().text, false, 0, w, h);
        wide = std::max(wide, w);
        high += h;
    }
    *width = wide;
    *height = high;
}

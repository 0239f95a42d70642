// The font panel's window: a floating, always-on-top toolkit window of its
// own (not a window object, so it never becomes the active window and the
// panel keeps its client), with a name list, a style box and a size box.
// What the user picks goes to the receiver's "fontpanelfont..." attributes,
// which the panel applies. Shortcuts reach the front window through the
// menu model's key mappings.
#include "ui/floating/fontpanel.h"
#include "ui/floating/fontpanel_window.h"

#include "graphics/input/jinput_shared.h"
#include "ui/windows/KivMenuModel.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <cstdio>
#include <cmath>
#include <memory>

namespace kiv::floating {

namespace {

// Shows the font the panel's targets share and turns the user's picks into attribute changes.
// refresh() pulls a CommonFont snapshot from the panel into the three controls; a pick goes the
// other way, as a "fontpanelfont..." attribute set on the object bound to the "kiv" symbol, so the
// controls do not touch the targets themselves. The snapshot of the last refresh decides whether a
// picked name or style is a change, while a typed size is compared with a fresh one. The window is
// made at the first show, hidden by its close button and deleted by fontpanel_window_close().
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Looked up at each use and null while nothing is bound to the symbol, so callers test it before
// setting an attribute.
void *receiver()
{
    return S("kiv")->thing;
}

// The index is the face value: bit 1 is bold and bit 2 italic, so 3 is "Bold Italic". The style
// box uses index + 1 as item id, because a ComboBox keeps id 0 for no selection.
const char *const kStyles[] = {"Regular", "Bold", "Italic", "Bold Italic"};

} // namespace

// 12.5 is written as "12.500000" and cut to "12.5"; 12 becomes "12.000000", then "12." and last
// "12". A number too long for the buffer gives an empty string.
std::string fontpanel_size_text(double size)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, size, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return "";
    std::string s(buf, r.ptr);
    // Only zeros behind a point may be cut; "inf" and "nan" have no point and stay as they are.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

// Blanks and tabs around the number are allowed, anything else must belong to it: "12pt" fails
// because reading stops before the end. On false, size keeps its old value.
bool fontpanel_size_parse(const std::string &text, double &size)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        b++;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        e--;
    if (b == e)
        return false;
    double v = 0;
    auto r = std::from_chars(text.data() + b, text.data() + e, v);
    if (r.ec != std::errc() || r.ptr != text.data() + e)
        return false;
    // from_chars also reads "inf" and "nan", so the range has to be tested after a successful
    // read.
    if (!std::isfinite(v) || !(v > 0))
        return false;
    size = v;
    return true;
}

bool fontpanel_type_size(void *panel, const std::string &text)
{
    double v = 0;
    if (!fontpanel_size_parse(text, v))
        return false;
    const CommonFont c = fontpanel_common(panel);
    // With a common size of 12, typing 12.05 is no change; the 1e-9 absorbs rounding, as 12.05 -
    // 12 comes out slightly above 0.05. Mixed sizes have no common value to compare with, so then
    // every valid size is sent on.
    if (!(c.mixed & 4) && c.count > 0 && std::fabs(v - c.size) <= 0.05 + 1e-9)
        return false;
    void *r = receiver();
    if (!r)
        return false;
    object_attr_setfloat(r, S("fontpanelfontsize"), v);
    return true;
}

// The names the panel lists: every installed family, or only the fixed-pitch
// ones in fixed-width mode.
juce::StringArray fontpanel_names(bool fixedwidth)
{
    juce::StringArray out;
    kiv_int32 count = 0;
    kiv_symbol **list = nullptr;
    if (jfont_getfontlist(&count, &list) != 0 || !list)
        return out;
    // Null entries are skipped, and a family reported twice is listed once.
    for (kiv_int32 i = 0; i < count; i++)
        if (list[i] && (!fixedwidth || jfont_ismonospaced(list[i]->name)))
            out.addIfNotAlreadyThere(juce::String::fromUTF8(list[i]->name));
    // The array is the caller's to free; the names in it are symbols and stay.
    sysmem_freeptr(list);
    return out;
}

// The list box model and key listener of its own window. The listed names, the last snapshot and
// the updating_ flag tie the controls together: handlers run by refresh() itself must not be taken
// for the user's picks.
class FontPanelContent final : public juce::Component, private juce::ListBoxModel, private juce::KeyListener {
public:
    explicit FontPanelContent(void *panel) : panel_(panel)
    {
        addAndMakeVisible(names_);
        names_.setModel(this);
        addAndMakeVisible(style_);
        for (int i = 0; i < 4; i++)
            style_.addItem(kStyles[i], i + 1);
        style_.onChange = [this] { styleChosen(); };
        addAndMakeVisible(size_);
        size_.onReturnKey = [this] { sizeTyped(); };
        // Leaving the box counts like Return. When both happen for one entry, the second finds the
        // size already common once the targets have taken it.
        size_.onFocusLost = [this] { sizeTyped(); };
        setWantsKeyboardFocus(true);
        setSize(320, 300);
    }
    // The list box is destroyed after this body, so it must let go of its model first.
    ~FontPanelContent() override { names_.setModel(nullptr); }

    // the shortcuts, heard by the window from whichever part has the focus
    juce::KeyListener *keys() { return this; }

    void resized() override
    {
        auto r = getLocalBounds().reduced(6);
        auto bottom = r.removeFromBottom(24);
        // At 320 by 300 the bottom row is 308 wide: the style box takes 205, and the size box 97
        // after a gap of 6.
        style_.setBounds(bottom.removeFromLeft(bottom.getWidth() * 2 / 3).reduced(0, 0));
        size_.setBounds(bottom.withTrimmedLeft(6));
        names_.setBounds(r.withTrimmedBottom(6));
    }

    void refresh()
    {
        // Selecting or clearing rows calls selectedRowsChanged() at once; without the flag a
        // refresh would set the name on the targets again.
        updating_ = true;
        common_ = fontpanel_common(panel_);
        // Reading the installed fonts is left to the first refresh and to a change of the
        // fixed-width mode; otherwise the list is kept.
        if (!listed_ || fixedwidth_ != common_.fixedwidth) {
            fixedwidth_ = common_.fixedwidth;
            listed_ = true;
            list_ = fontpanel_names(fixedwidth_);
            names_.updateContent();
        }
        const juce::String name = common_.name ? juce::String::fromUTF8(common_.name->name) : juce::String();
        // -1 when the names differ, there is no target, or the font is not in the list; each
        // leaves no row selected.
        const int row = (common_.mixed & 1) || common_.count == 0 ? -1 : list_.indexOf(name);
        if (row >= 0)
            names_.selectRow(row);
        else
            names_.deselectAllRows();
        if ((common_.mixed & 2) || common_.count == 0)
            style_.setSelectedId(0, juce::dontSendNotification);
        else
            style_.setSelectedId((common_.face & 3) + 1, juce::dontSendNotification);
        // An empty box stands for differing sizes or no target; it does not parse as a size, so
        // leaving it untouched sets nothing.
        if ((common_.mixed & 4) || common_.count == 0)
            size_.setText({}, false);
        else
            size_.setText(fontpanel_size_text(common_.size), false);
        updating_ = false;
    }

    // what the tests read and do
    juce::StringArray &listed() { return list_; }
    juce::ListBox &nameList() { return names_; }
    juce::ComboBox &styleBox() { return style_; }
    juce::TextEditor &sizeBox() { return size_; }
    void typeSize(const juce::String &t)
    {
        size_.setText(t, false);
        sizeTyped();
    }
    void chooseName(int row) { names_.selectRow(row); }

private:
    int getNumRows() override { return list_.size(); }
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll(juce::Colours::lightblue);
        g.setColour(juce::Colours::black);
        g.drawText(list_[row], 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    }
    void selectedRowsChanged(int row) override
    {
        if (updating_ || row < 0 || row >= list_.size())
            return;
        // Symbols are unique per text, so comparing pointers compares names. Picking the common
        // name again does nothing, but with mixed names any pick is applied.
        kiv_symbol *name = S(list_[row].toRawUTF8());
        if (name->name[0] && ((common_.mixed & 1) || name != common_.name))
            if (void *r = receiver())
                object_attr_setsym(r, S("fontpanelfontname"), name);
    }
    void styleChosen()
    {
        if (updating_ || style_.getSelectedId() < 1)
            return;
        // "Italic" has id 3, which gives face 2.
        const kiv_int32 face = style_.getSelectedId() - 1;
        if ((common_.mixed & 2) || face != common_.face)
            if (void *r = receiver())
                object_attr_setlong(r, S("fontpanelfontface"), face);
    }
    void sizeTyped()
    {
        if (!updating_)
            fontpanel_type_size(panel_, size_.getText().toStdString());
    }
    // shortcuts go to the application's active window
    bool keyPressed(const juce::KeyPress &key, juce::Component *origin) override
    {
        kiv::graphics::toolkit_input_seen();
        kiv::windows::KivMenuModel *model = kiv::windows::KivMenuModel::get();
        juce::KeyPressMappingSet *keys = model ? model->keyMappings() : nullptr;
        if (!keys)
            return false;
        void *r = receiver();
        // The mappings need to know which window a command is for, since this one never becomes
        // active. The key window holds for this one call and is cleared right after it.
        model->setKeyWindow(r ? object_attr_getobj(r, S("activewindow")) : nullptr);
        const bool used = keys->keyPressed(key, origin);
        model->setKeyWindow(nullptr);
        return used;
    }

    void *panel_;
    juce::ListBox names_;
    juce::ComboBox style_;
    juce::TextEditor size_;
    juce::StringArray list_;
    CommonFont common_;
    bool fixedwidth_ = false, listed_ = false, updating_ = false;
};

class FontPanelWindow final : public juce::DocumentWindow {
public:
    explicit FontPanelWindow(void *panel)
        : juce::DocumentWindow("Fonts", juce::Colours::white, juce::DocumentWindow::closeButton, false)
    {
        content_ = new FontPanelContent(panel);
        // The window owns the content and takes its size; content_ is a plain pointer, valid until
        // the base class deletes it.
        setContentOwned(content_, true);
        addKeyListener(content_->keys());
        setAlwaysOnTop(true);
        setUsingNativeTitleBar(false);
        addToDesktop(getDesktopWindowStyleFlags());
    }
    // Runs while the content still exists; the base destructor deletes it afterwards.
    ~FontPanelWindow() override { removeKeyListener(content_->keys()); }
    void closeButtonPressed() override { setVisible(false); }
    FontPanelContent *content() const { return content_; }

private:
    FontPanelContent *content_;
};

namespace {

// The pointer's holder is never destroyed, so no window is torn down by static destructors after
// the toolkit has shut down.
std::unique_ptr<FontPanelWindow> &window()
{
    static auto *w = new std::unique_ptr<FontPanelWindow>;
    return *w;
}

} // namespace

void fontpanel_window_show(void *panel)
{
    auto &w = window();
    if (!w) {
        // Without a display no window is made, and a later call tries again. The panel pointer is
        // taken here once; later calls reuse the window with it.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        w = std::make_unique<FontPanelWindow>(panel);
        w->centreWithSize(w->getWidth(), w->getHeight());
    }
    w->setVisible(true);
    // Comes to the front without asking for the keyboard focus.
    w->toFront(false);
    w->content()->refresh();
}

void fontpanel_window_refresh(void *)
{
    // A hidden window is left stale, as showing it refreshes it anyway.
    if (auto &w = window(); w && w->isVisible())
        w->content()->refresh();
}

void fontpanel_window_close()
{
    window().reset();
}

FontPanelContent *fontpanel_window_content()
{
    auto &w = window();
    return w ? w->content() : nullptr;
}

juce::Component *fontpanel_window_component()
{
    return window().get();
}

// Each output may be null and is then skipped, but c may not. max counts the terminating zero, so
// longer size text is cut to max - 1 bytes.
void fontpanel_window_state(FontPanelContent *c, int *listed, char *sizetext, int max, int *styleid)
{
    if (listed)
        *listed = c->listed().size();
    if (sizetext && max > 0)
        snprintf(sizetext, size_t(max), "%s", c->sizeBox().getText().toRawUTF8());
    if (styleid)
        *styleid = c->styleBox().getSelectedId();
}

bool fontpanel_window_lists(FontPanelContent *c, const char *name)
{
    return c->listed().contains(juce::String::fromUTF8(name));
}

} // namespace kiv::floating

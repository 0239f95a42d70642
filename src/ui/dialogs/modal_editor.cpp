// The modal text editor's content, its window beside the owner component,
// and editing a text beside a box.
#include "ui/dialogs/modal_editor.h"

#include "graphics/colours/jcolor.h"
#include "graphics/input/jinput_shared.h"
#include "settings/settings.h"

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kiv::dialogs {

namespace {

// Shows a text in a modal window beside an owner component and hands back the edited text. The
// window owns its content, is fitted to the main display when built, and afterwards follows the
// owner's moves. The buttons and the editor's Return and Escape callbacks all lead to
// buttonClicked, which ends the modal state with 1 or 0. modaleditor_edit_beside_box waits for
// that number and copies the text out on 1.
constexpr int kWidth = 418;
constexpr int kHeight = 260;
constexpr int kOffset = 25;

// Channels are clamped to 0..1 and then cut, not rounded: 0.5 gives 127. Alpha uses a slightly
// larger factor, so 0.999 gives 255 where a colour channel gives 254. Infinities and NaN become 0,
// since NaN would pass through the clamp and has no defined conversion to a byte.
juce::Colour to_colour(const kiv_jrgba &c)
{
    auto byte = [](double v) { return uint8_t(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) * 255 : 0); };
    const double a = std::isfinite(c.alpha) ? std::clamp(c.alpha, 0.0, 1.0) : 0;
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), uint8_t(a * 255.996));
}

// The main display's user area (the first of the toolkit's displays).
juce::Rectangle<int> main_area()
{
    const std::vector<kiv::graphics::DisplayArea> d = kiv::graphics::toolkit_displays();
    // Without a display a fixed area stands in, so that placing still has edges to work with.
    if (d.empty())
        return {0, 0, 1280, 1024};
    const kiv_rect &w = d.front().work;
    return {int(std::lround(w.x)), int(std::lround(w.y)), int(std::lround(w.width)), int(std::lround(w.height))};
}

} // namespace

// Returns the first of the two colours the lookup fills, or fully transparent black when it
// reports failure.
juce::Colour theme_colour(const char *name)
{
    kiv_jrgba on{}, off{};
    if (jcolor_getcolor(gensym(name), &on, &off) != 0)
        return juce::Colour(0x00000000);
    return to_colour(on);
}

// Puts the window 25 right of and below the owner, then pulls each coordinate back on its own if
// the window would cross the right or bottom edge. In a 1280 x 1024 area at 0, 0 an owner at
// (1000, 900) gives 1025 and 925, which become 862 and 764.
juce::Point<int> modal_editor_place(juce::Point<int> owner, juce::Rectangle<int> area)
{
    int x = owner.getX() + kOffset, y = owner.getY() + kOffset;
    if (x + kWidth > area.getRight())
        x = area.getRight() - kWidth;
    if (y + kHeight > area.getBottom())
        y = area.getBottom() - kHeight;
    return {x, y};
}

// ---- the content ----

ModalEditorComponent::ModalEditorComponent(juce::Component *window, const juce::String &text,
                                           const juce::String &title, bool returnConfirms)
    : ok_("OK"), cancel_("Cancel"), window_(window)
{
    // The font symbol and its name may each be null; the family is then empty.
    kiv_symbol *face = default_fontname_syms();
    const juce::String family = juce::String::fromUTF8(face && face->name ? face->name : "");
    editor_.setFont(juce::Font(family, "Regular", 14.0f).withHorizontalScale(1.0f));
    editor_.setColour(juce::TextEditor::backgroundColourId, theme_colour("jed_background"));
    editor_.setColour(juce::TextEditor::textColourId, theme_colour("jed_defaulttext"));
    editor_.setColour(juce::TextEditor::highlightedTextColourId, theme_colour("jed_defaulttext"));
    editor_.setColour(juce::TextEditor::highlightColourId, theme_colour("jed_hilite"));
    getLookAndFeel().setColour(juce::CaretComponent::caretColourId, theme_colour("jed_defaulttext"));
    editor_.setMultiLine(true, true);
    // Return reaches textEditorReturnKeyPressed only when returnConfirms is set; otherwise it
    // types a new line.
    editor_.setReturnKeyStartsNewLine(!returnConfirms);
    editor_.setScrollbarsShown(true);
    editor_.setText(text, true);
    editor_.addListener(this);
    ok_.addListener(this);
    cancel_.addListener(this);
    title_.setText(title, juce::dontSendNotification);
    title_.setColour(juce::Label::textColourId, theme_colour("toolbar_enabled_off"));
    addAndMakeVisible(editor_);
    addAndMakeVisible(ok_);
    addAndMakeVisible(cancel_);
    addAndMakeVisible(title_);
}

ModalEditorComponent::~ModalEditorComponent()
{
    editor_.removeListener(this);
    ok_.removeListener(this);
    cancel_.removeListener(this);
}

// Remembers where the window stood at the press, which mouseDrag needs as its base.
void ModalEditorComponent::mouseDown(const juce::MouseEvent &)
{
    if (window_) {
        downX_ = window_->getX();
        downY_ = window_->getY();
    }
}

void ModalEditorComponent::mouseDrag(const juce::MouseEvent &e)
{
    // The drag distance is counted from the press, so it is added to the remembered position and
    // not to the current one. From x 300, drags of 10 and then 15 give 310 and 315.
    if (window_)
        window_->setTopLeftPosition(downX_ + e.getDistanceFromDragStartX(), downY_ + e.getDistanceFromDragStartY());
}

void ModalEditorComponent::paint(juce::Graphics &g)
{
    g.fillAll(theme_colour("projectwindow_background"));
}

// The editor grows with the window while the buttons keep their distance from the right and bottom
// edges. At 418 x 260 the editor ends at y 213 and the buttons start at 224, Cancel at x 285 to
// 336 and OK at 344 to 395.
void ModalEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    editor_.setBounds(21, 44, w - 43, h - 91);
    ok_.setBounds(w - 74, h - 36, 51, 18);
    cancel_.setBounds(w - 133, h - 36, 51, 18);
    // The label's width follows its text, rounded up with 7 to spare, and not the window's width.
    const int tw = int(std::ceil(title_.getFont().getStringWidthFloat(title_.getText()))) + 7;
    title_.setBounds(21, 17, tw, 18);
}

void ModalEditorComponent::buttonClicked(juce::Button *b)
{
    // The buttons are told apart by caption, so changing a caption in the constructor means
    // changing it here too.
    const juce::String t = b ? b->getButtonText() : juce::String();
    // Without a window the content itself is taken as the modal component.
    juce::Component *modal = window_ ? window_ : this;
    if (t == "OK")
        modal->exitModalState(1);
    else if (t == "Cancel")
        modal->exitModalState(0);
}

void ModalEditorComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    // triggerClick posts the click, so buttonClicked runs later from the message queue and not
    // inside the editor's key handling.
    ok_.triggerClick();
}

void ModalEditorComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    cancel_.triggerClick();
}

// ---- the window ----

ModalEditorWindow::ModalEditorWindow(juce::Component *owner, const juce::String &text, const juce::String &title,
                                     bool returnConfirms)
    : juce::ResizableWindow("", juce::Colours::white, juce::Desktop::getInstance().getDisplays().displays.size() > 0),
      juce::ComponentMovementWatcher(owner), owner_(owner)
{
    setResizable(true, true);
    setWantsKeyboardFocus(false);
    content_ = new ModalEditorComponent(this, text, title, returnConfirms);
    // The window now owns the content and deletes it; content_ is only a plain pointer to it.
    // False keeps the window from taking the content's size, which the bounds set below decide.
    setContentOwned(content_, false);
    // Without an owner the position is (0, 0), which puts the window at (25, 25) if the area has
    // room.
    const juce::Point<int> at = owner ? owner->getScreenPosition() : juce::Point<int>();
    const juce::Point<int> p = modal_editor_place(at, main_area());
    setBounds(p.getX(), p.getY(), kWidth, kHeight);
}

ModalEditorWindow::~ModalEditorWindow() = default;

void ModalEditorWindow::paint(juce::Graphics &g)
{
    g.fillAll(theme_colour("projectwindow_background"));
}

// A resize alone is ignored, since the offset counts from the owner's top left corner. Unlike the
// constructor, this doesn't fit the window to the display: an owner at (400, 300) puts it at (425,
// 325).
void ModalEditorWindow::componentMovedOrResized(bool moved, bool)
{
    if (!moved || !owner_)
        return;
    const juce::Point<int> at = owner_->getScreenPosition();
    setTopLeftPosition(at.getX() + kOffset, at.getY() + kOffset);
    toFront(true);
}

} // namespace kiv::dialogs

using namespace kiv::dialogs;

extern "C" KIV_EXPORT kiv_err modaleditor_edit_beside_box(void *box, const char *text, char **result)
{
    void *patcher = box ? jbox_get_patcher(box) : nullptr;
    void *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    // The view must answer "patchercomponent" before it is called; any failed step here ends in
    // the generic error, with result untouched.
    if (!view || object_isnogood(view) || !object_getmethod(view, gensym("patchercomponent")))
        return KIV_ERR_GENERIC;
    juce::Component *patchercomponent = nullptr;
    object_method(view, gensym("patchercomponent"), &patchercomponent);
    // Starts as null because the view returns the component through this pointer; null afterwards
    // means there is none to stand beside.
    juce::Component *owner = nullptr;
    if (patchercomponent && object_getmethod(view, gensym("getboxcomponent")))
        object_method(view, gensym("getboxcomponent"), box, &owner);
    if (!owner)
        return KIV_ERR_GENERIC;
    ModalEditorWindow window(owner, juce::String::fromUTF8(text ? text : ""), "menubar script", false);
    window.setVisible(true);
    // Blocks until OK or Cancel ends the modal state; the window is a local, so its text is still
    // readable afterwards.
    const int r = window.runModalLoop();
    if (r == 0)
        return KIV_ERR_GENERIC;
    // A null result is allowed: the call then returns 0 and the edited text is dropped.
    if (result) {
        const std::string edited = window.editedText().toStdString();
        // Sized in UTF-8 bytes, not characters, plus the closing null: "abc" takes 4.
        char *block = static_cast<char *>(sysmem_newptr(kiv_atom_long(edited.size() + 1)));
        if (!block)
            return KIV_ERR_GENERIC;
        std::memcpy(block, edited.c_str(), edited.size() + 1);
        *result = block;
    }
    return 0;
}

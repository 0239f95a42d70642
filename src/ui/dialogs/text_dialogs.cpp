// The text dialog and the name-and-password dialog: modal on the main
// thread, answered 0 at once while dialogs are suppressed.
#include "ui/dialogs/text_dialogs.h"

#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kiv::dialogs {

namespace {

// Runs two modal dialogs and hands their answers back through C pointers. jdialog_showtext asks
// for one line of text in an alert window and keeps the answer in a shared static string, whose
// address the caller gets. The name-and-password calls share one helper, which puts a content
// component in a dialog window, runs the modal loop and lets the component write the caller's
// buffers when the loop ends with 1. While that dialog is open, edits go to the component's own
// copies, so cancelling leaves the caller's memory as it was.
constexpr size_t kBuffer = 512;

// The last answer: one buffer that later answers overwrite in place; one
// that outgrows it moves to a new buffer and the old one is kept, so an
// earlier answer's pointer never dangles.
std::string &last_text()
{
    // The string lives on the heap behind a static pointer, so no static destructor pulls it from
    // under a caller at exit. Reserving 4096 bytes also keeps its characters out of the string
    // object's inline storage, which the swap in set_last_text relies on to move blocks without
    // changing their addresses.
    static std::string *s = [] {
        auto *t = new std::string;
        t->reserve(4096);
        return t;
    }();
    return *s;
}

// An answer that fits the capacity is assigned in place, so an earlier pointer then reads the new
// text. With a capacity of 4096, a 5000-byte answer takes the other branch: the old block is
// parked in the kept list and a new one of at least 10000 bytes takes over, leaving room for later
// growth.
void set_last_text(const std::string &text)
{
    std::string &s = last_text();
    if (text.size() > s.capacity()) {
        static std::vector<std::string *> kept;
        kept.push_back(new std::string(s)); // (the old block stays readable)
        std::string fresh;
        fresh.reserve(text.size() * 2);
        fresh = text;
        // the static keeps its address; its old block goes to the kept list
        kept.back()->swap(s);
        s.swap(fresh);
        return;
    }
    s.assign(text);
}

// The width of a label's text plus 5.
int label_width(juce::Label &l)
{
    return int(std::ceil(l.getFont().getStringWidthFloat(l.getText()))) + 5;
}

} // namespace

// Text that fits is copied whole. Otherwise n starts at size - 1 and steps back while the first
// byte left out is a UTF-8 continuation byte. With size 512 and a three-byte character at bytes
// 509 to 511, n goes from 511 to 509, so the whole character is dropped and the terminator lands
// at 509. A null buffer or a size of 0 does nothing.
void copy_cut(char *out, size_t size, const std::string &text)
{
    if (!out || size == 0)
        return;
    size_t n = std::min(text.size(), size - 1);
    // never end inside a character
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

NativeDialogWindow::NativeDialogWindow(const juce::String &title, juce::Colour background)
    : juce::DialogWindow(title, background, false, true)
{
}

// The loop's result is 0, the same as Cancel, so closing the window does not commit anything.
void NativeDialogWindow::closeButtonPressed()
{
    setVisible(false);
    exitModalState(0);
}

// Reads at most 512 bytes from each buffer, so a missing terminator does not run the read past the
// end. Null buffers start as empty text.
NameAndPasswordContentComponent::NameAndPasswordContentComponent(char *name, char *password, kiv_int32 *remember)
    : remember_(remember ? "Remember Me" : ""), cancel_("Cancel"), connect_("Connect"), nameOut_(name),
      passwordOut_(password), rememberOut_(remember)
{
    name_ = name ? std::string(name, strnlen(name, kBuffer)) : "";
    password_ = password ? std::string(password, strnlen(password, kBuffer)) : "";
    rememberOn_ = remember && *remember;
    title_.setText("enter name and password", juce::dontSendNotification);
    nameLabel_.setText("Name:", juce::dontSendNotification);
    passwordLabel_.setText("Password:", juce::dontSendNotification);
    nameEditor_.setText(juce::String::fromUTF8(name_.c_str()), false);
    // textEditorTextChanged tells the two editors apart by this component name, so renaming it
    // would send password edits into name_.
    passwordEditor_.setName("password");
    passwordEditor_.setPasswordCharacter(juce::juce_wchar(0x2022));
    passwordEditor_.setText(juce::String::fromUTF8(password_.c_str()), false);
    remember_.setToggleState(rememberOn_, juce::dontSendNotification);
    for (juce::Component *c : std::initializer_list<juce::Component *>{&title_, &nameLabel_, &passwordLabel_,
                                                                       &nameEditor_, &passwordEditor_, &cancel_,
                                                                       &connect_})
        addAndMakeVisible(c);
    // Added hidden, then shown only when the caller passed a flag to fill in; the toggle exists
    // either way, so layout and listeners need no special case.
    addChildComponent(remember_);
    remember_.setVisible(remember != nullptr);
    nameEditor_.addListener(this);
    passwordEditor_.addListener(this);
    remember_.addListener(this);
    cancel_.addListener(this);
    connect_.addListener(this);
    setSize(430, 220);
}

NameAndPasswordContentComponent::~NameAndPasswordContentComponent()
{
    nameEditor_.removeListener(this);
    passwordEditor_.removeListener(this);
    remember_.removeListener(this);
    cancel_.removeListener(this);
    connect_.removeListener(this);
}

void NameAndPasswordContentComponent::resized()
{
    title_.setBounds(50, 24, getWidth() - 100, 46);
    const int nw = label_width(nameLabel_), pw = label_width(passwordLabel_);
    // Both labels end at x = 175, 5 pixels before the editors, whatever their text width: a label
    // 45 wide starts at 170 - 40 = 130.
    nameLabel_.setBounds(170 - (nw - 5), 75, nw, 25);
    passwordLabel_.setBounds(170 - (pw - 5), 105, pw, 25);
    nameEditor_.setBounds(180, 75, 230, 25);
    passwordEditor_.setBounds(180, 105, 230, 25);
    remember_.setBounds(108, 140, 300, 18);
    cancel_.setBounds(237, 180, 79, 23);
    connect_.setBounds(330, 180, 79, 23);
}

// The modal loop runs on the hosting window, so that top-level component has to receive the
// result. Without a parent the component ends its own modal state instead.
void NameAndPasswordContentComponent::finish(int result)
{
    if (juce::Component *w = getParentComponent() ? getTopLevelComponent() : nullptr; w && w != this)
        w->exitModalState(result);
    else
        exitModalState(result);
}

void NameAndPasswordContentComponent::buttonClicked(juce::Button *b)
{
    if (b == &remember_)
        rememberOn_ = remember_.getToggleState();
    else if (b == &connect_)
        finish(1);
    else if (b == &cancel_)
        finish(0);
}

// Keeps the live copies current on each edit. Text the user leaves alone keeps the bytes the
// constructor read, since setText there sends no change message.
void NameAndPasswordContentComponent::textEditorTextChanged(juce::TextEditor &e)
{
    (e.getName() == "password" ? password_ : name_) = e.getText().toStdString();
}

void NameAndPasswordContentComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    finish(1);
}

void NameAndPasswordContentComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    finish(0);
}

void NameAndPasswordContentComponent::commit() const
{
    copy_cut(nameOut_, kBuffer, name_);
    copy_cut(passwordOut_, kBuffer, password_);
    if (rememberOut_)
        *rememberOut_ = rememberOn_ ? 1 : 0;
}

namespace {

// Returns 1 for Connect or Return in an editor, and 0 for other endings or while dialogs are
// suppressed; the buffers change only in the first case.
kiv_int32 name_and_password(char *name, char *password, kiv_int32 *remember)
{
    if (dialog_suppress_get())
        return 0;
    // Declared before the window, so it is destroyed after it: the window holds the content
    // without owning it.
    NameAndPasswordContentComponent content(name, password, remember);
    NativeDialogWindow window("", juce::Colours::white);
    window.setUsingNativeTitleBar(true);
    window.setTitleBarButtonsRequired(juce::DocumentWindow::closeButton, false);
    window.setContentNonOwned(&content, true);
    window.setResizable(false, false);
    window.centreWithSize(window.getWidth(), window.getHeight());
    if (juce::Desktop::getInstance().getDisplays().displays.size() > 0)
        window.addToDesktop();
    window.setVisible(true);
    content.nameEditor().grabKeyboardFocus();
    const int result = window.runModalLoop();
    if (result == 1)
        content.commit();
    return result == 1 ? 1 : 0;
}

} // namespace

} // namespace kiv::dialogs

using namespace kiv::dialogs;

// Returns 1 when OK is chosen and points *result into the shared answer string, which the caller
// must not free and should copy if it is needed beyond the next accepted answer. Cancel sets
// *result to null, while a suppressed dialog leaves it untouched. Null title, text and result are
// accepted.
extern "C" KIV_EXPORT kiv_int32 jdialog_showtext(const char *title, const char *text, kiv_int32, char **result)
{
    if (dialog_suppress_get())
        return 0;
    auto window = std::make_unique<juce::AlertWindow>(juce::String::fromUTF8(title ? title : ""), "",
                                                      juce::MessageBoxIconType::NoIcon);
    window->setAlwaysOnTop(true);
    window->setWantsKeyboardFocus(false);
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addTextEditor("dialtext", juce::String::fromUTF8(text ? text : ""), "", false);
    if (juce::TextEditor *e = window->getTextEditor("dialtext"))
        e->grabKeyboardFocus();
    const int r = window->runModalLoop();
    if (r == 1) {
        set_last_text(window->getTextEditorContents("dialtext").toStdString());
        if (result)
            *result = last_text().data();
    } else if (result) {
        *result = nullptr;
    }
    return r == 1 ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_int32 dialog_nameandpassword(char *name, char *password)
{
    return name_and_password(name, password, nullptr);
}

extern "C" KIV_EXPORT kiv_int32 dialog_nameandpassword_remember(char *name, char *password, kiv_int32 *remember)
{
    return name_and_password(name, password, remember);
}

extern "C" KIV_EXPORT void dialogs_publish(void)
{
    // These things are function addresses cast to object pointers, not objects. Whoever looks them
    // up must cast back to the exact signature: two arguments for the first symbol, three for the
    // second.
    gensym("name+password")->thing = reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&dialog_nameandpassword));
    gensym("name+password+remember")->thing =
        reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&dialog_nameandpassword_remember));
}

// Entry points for the dialog and editor tests.
#include "ui/dialogs/dialogs_testing.h"

#include "graphics/input/mouse_hider.h"
#include "ui/dialogs/modal_editor.h"
#include "ui/dialogs/text_dialogs.h"

#include <cstring>
#include <functional>
#include <string>

using namespace kiv::dialogs;

namespace {

// Answers modal dialogs without a person and reports editor windows as plain numbers. An Answerer
// polls until a modal component is visible, types its text, sends a key or a close, and deletes
// itself, leaving what it saw in the two globals here. A modal loop blocks its caller, so the
// answerer must be queued before the dialog opens. The window tests place a real editor window
// beside a small Owner component.
int g_answered = 0;
int g_toggle = 0;

void copy_out(const juce::String &s, char *out, int max)
{
    // Tested before the cast below, which would turn a negative max into a huge size.
    if (!out || max <= 0)
        return;
    copy_cut(out, size_t(max), s.toStdString());
}

// Acts on the next modal component once it shows.
class Answerer final : public juce::Timer {
public:
    Answerer(int action, std::string text) : action_(action), text_(std::move(text)) { startTimer(20); }
    void timerCallback() override
    {
        juce::Component *modal = juce::Component::getCurrentlyModalComponent();
        // Returning with the timer still running makes the next tick, 20 ms later, look again.
        if (!modal || !modal->isVisible())
            return;
        // Stopped first, so that no further tick can answer again while act waits in the message
        // queue.
        stopTimer();
        juce::TextEditor *first = nullptr;
        juce::ToggleButton *toggle = nullptr;
        // Visits each child before its descendants and keeps the first match of each kind. It is a
        // std::function because the lambda has to call itself.
        std::function<void(juce::Component *)> find = [&](juce::Component *c) {
            for (juce::Component *k : c->getChildren()) {
                if (auto *e = dynamic_cast<juce::TextEditor *>(k); e && !first)
                    first = e;
                if (auto *t = dynamic_cast<juce::ToggleButton *>(k); t && !toggle)
                    toggle = t;
                find(k);
            }
        };
        find(modal);
        g_toggle = toggle && toggle->isVisible() ? 1 : 0;
        // Null and empty text are alike here: nothing is typed and the action follows at once.
        if (first && !text_.empty()) {
            first->setText(juce::String::fromUTF8(text_.c_str()), true);
            // listeners hear of text changes asynchronously: let them
            juce::MessageManager::callAsync([this] { act(); });
            return;
        }
        act();
    }
    // Looks the modal component up again because the dialog may have closed while this call was
    // queued; that still counts as answered. Both ways out delete the object, so nothing may use
    // its members afterwards.
    void act()
    {
        juce::Component *modal = juce::Component::getCurrentlyModalComponent();
        g_answered++;
        if (!modal) {
            delete this;
            return;
        }
        juce::TextEditor *first = nullptr;
        std::function<void(juce::Component *)> find = [&](juce::Component *c) {
            for (juce::Component *k : c->getChildren()) {
                if (auto *e = dynamic_cast<juce::TextEditor *>(k); e && !first)
                    first = e;
                find(k);
            }
        };
        find(modal);
        // Every action but KIV_DIALOG_ESCAPE maps to Return, so KIV_DIALOG_CONNECT presses Return
        // as well. The key goes to the first text editor, and to the dialog itself when that
        // editor doesn't take it; an alert window gets it directly.
        const juce::KeyPress key(action_ == KIV_DIALOG_ESCAPE ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey);
        if (action_ == KIV_DIALOG_CLOSEBOX) {
            if (auto *w = dynamic_cast<juce::DocumentWindow *>(modal))
                w->closeButtonPressed();
        } else if (dynamic_cast<juce::AlertWindow *>(modal) || !first || !first->keyPressed(key)) {
            modal->keyPressed(key); // the alert's own keys
        }
        delete this;
    }

private:
    int action_;
    std::string text_;
};

// A plain component on the desktop at a screen point: the editor's owner.
struct Owner final : juce::Component {
    // Without a display it stays off the desktop, and its position still serves as its screen
    // position.
    Owner(int x, int y)
    {
        setBounds(x, y, 50, 30);
        if (juce::Desktop::getInstance().getDisplays().displays.size() > 0)
            addToDesktop(0);
        setVisible(true);
    }
};

} // namespace

extern "C" {

KIV_EXPORT void kiv_dialogs_test_editor_layout(int w, int h, int *editor, int *ok)
{
    ModalEditorComponent c(nullptr, "", "menubar script", false);
    // setSize lays the content out before it returns, so the bounds can be read at once. At 418 x
    // 260 the editor is 21, 44, 375, 169 and OK is 344, 224, 51, 18.
    c.setSize(w, h);
    const auto e = c.editor().getBounds(), o = c.okButton().getBounds();
    const int ev[4] = {e.getX(), e.getY(), e.getWidth(), e.getHeight()};
    const int ov[4] = {o.getX(), o.getY(), o.getWidth(), o.getHeight()};
    std::memcpy(editor, ev, sizeof ev);
    std::memcpy(ok, ov, sizeof ov);
}

KIV_EXPORT void kiv_dialogs_test_place(int x, int y, int ax, int ay, int aw, int ah, int *outx, int *outy)
{
    const juce::Point<int> p = modal_editor_place({x, y}, {ax, ay, aw, ah});
    *outx = p.getX();
    *outy = p.getY();
}

KIV_EXPORT void kiv_dialogs_test_editorwindow_bounds(int x, int y, int *bounds)
{
    Owner owner(x, y);
    // Declared after the owner and so destroyed before it; the window watches a component that is
    // still there.
    ModalEditorWindow w(&owner, "", "menubar script", false);
    const auto b = w.getBounds();
    const int v[4] = {b.getX(), b.getY(), b.getWidth(), b.getHeight()};
    std::memcpy(bounds, v, sizeof v);
}

KIV_EXPORT void kiv_dialogs_test_editorwindow_follow(int x, int y, int nx, int ny, int *bounds)
{
    Owner owner(x, y);
    ModalEditorWindow w(&owner, "", "menubar script", false);
    // The move notifies the window within this call, and it goes to (nx + 25, ny + 25), with no
    // fitting to the display.
    owner.setTopLeftPosition(nx, ny);
    const auto b = w.getBounds();
    const int v[4] = {b.getX(), b.getY(), b.getWidth(), b.getHeight()};
    std::memcpy(bounds, v, sizeof v);
}

KIV_EXPORT void kiv_dialogs_test_answer_next(int action, const char *text)
{
    // Not stored anywhere: the object frees itself once it has acted.
    new Answerer(action, text ? text : "");
}

KIV_EXPORT int kiv_dialogs_test_answered(void)
{
    return g_answered;
}

KIV_EXPORT int kiv_dialogs_test_last_had_toggle(void)
{
    return g_toggle;
}

KIV_EXPORT int kiv_dialogs_test_run_editor(const char *text, char *out, int max)
{
    Owner owner(100, 100);
    ModalEditorWindow w(&owner, juce::String::fromUTF8(text ? text : ""), "menubar script", false);
    w.setVisible(true);
    // Blocks until the modal state ends, with 1 for OK and 0 for Cancel. The window outlives the
    // loop, so its text can still be read below.
    const int r = w.runModalLoop();
    copy_out(w.editedText(), out, max);
    return r;
}

KIV_EXPORT void kiv_dialogs_test_hider(int op)
{
    using kiv::graphics::MouseHider;
    static Owner *backdrop = nullptr;
    if (op == 3 && !backdrop) {
        backdrop = new Owner(300, 300);
        backdrop->setSize(400, 400);
    } else if (op == 4) {
        // Deleting null does nothing; clearing the pointer lets a later op 3 make a new window.
        delete backdrop;
        backdrop = nullptr;
    } else if (op == 0)
        MouseHider::getInstance()->hide();
    else if (op == 1)
        MouseHider::getInstance()->unhide();
    else
        delete MouseHider::existing();
}

KIV_EXPORT int kiv_dialogs_test_hider_hidden(void)
{
    kiv::graphics::MouseHider *h = kiv::graphics::MouseHider::existing();
    // Without an instance the pointer counts as not hidden.
    return h && h->hidden() ? 1 : 0;
}
}

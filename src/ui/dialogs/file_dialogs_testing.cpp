// Entry points for the file dialog tests.
#include "ui/dialogs/file_dialogs_testing.h"

#include "ui/dialogs/text_dialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

using namespace kiv::dialogs;

namespace {

// Answers one file dialog from a timer and keeps what it showed. A test queues a FileAnswerer and
// then opens the dialog, whose modal loop runs the timer. The first tick that finds the dialog
// visible fills g_shown, types, queues the button click and deletes the answerer. The results stay
// readable until the next queueing call clears them.
struct Shown {
    bool answered = false;
    std::string title, folder, name;
    int lists = 0;
};
Shown g_shown;
class FileAnswerer;
// The one answerer still waiting, or null; its destructor clears this.
FileAnswerer *g_waiting = nullptr;

// Searches depth first below c, testing a child before its descendants; c itself is not tested.
// Null when nothing matches.
template <typename T>
T *find_in(juce::Component *c)
{
    for (juce::Component *k : c->getChildren()) {
        if (auto *t = dynamic_cast<T *>(k))
            return t;
        if (T *t = find_in<T>(k))
            return t;
    }
    return nullptr;
}

juce::TextButton *button_named(juce::Component *c, const juce::String &text)
{
    for (juce::Component *k : c->getChildren()) {
        if (auto *b = dynamic_cast<juce::TextButton *>(k); b && b->getButtonText() == text)
            return b;
        if (juce::TextButton *b = button_named(k, text))
            return b;
    }
    return nullptr;
}

// Waits for the file dialog, reads it, types, then clicks once the typing
// has reached the dialog's listeners.
class FileAnswerer final : public juce::Timer {
public:
    // An earlier answerer is deleted first, so at most one waits. typed_ is kept apart from text_
    // because an empty string empties the name field, while null leaves the proposed name.
    FileAnswerer(int confirm, const char *typed) : confirm_(confirm != 0), typed_(typed), text_(typed ? typed : "")
    {
        delete g_waiting;
        g_waiting = this;
        startTimer(20);
    }
    ~FileAnswerer() override
    {
        if (g_waiting == this)
            g_waiting = nullptr;
    }
    void timerCallback() override
    {
        auto *box = dynamic_cast<juce::FileChooserDialogBox *>(juce::Component::getCurrentlyModalComponent());
        if (!box || !box->isVisible()) {
            // Gives up on the 251st tick of 20 ms, after about five seconds. The return follows at
            // once because the members are gone.
            if (++ticks_ > 250)
                delete this;
            return;
        }
        stopTimer();
        juce::FileBrowserComponent *browser = find_in<juce::FileBrowserComponent>(box);
        // Only the browser's direct children are searched, and the first text editor among them is
        // taken as the name field.
        juce::TextEditor *field = nullptr;
        if (browser)
            for (juce::Component *k : browser->getChildren())
                if (auto *e = dynamic_cast<juce::TextEditor *>(k); e && !field)
                    field = e;
        g_shown.answered = true;
        g_shown.title = box->getName().toStdString();
        g_shown.folder = browser ? browser->getRoot().getFullPathName().toStdString() : "";
        g_shown.name = field ? field->getText().toStdString() : "";
        if (browser) {
            const juce::File root = browser->getRoot();
            // A bit for each name that passes the filter: "*.png" gives 1 and "*" gives 3. Only
            // names are matched, so the files need not exist.
            g_shown.lists = (browser->isFileSuitable(root.getChildFile("a.png")) ? 1 : 0) |
                            (browser->isFileSuitable(root.getChildFile("a.txt")) ? 2 : 0);
        }
        // Typed after g_shown.name was read, so the record keeps the proposed name.
        if (field && typed_)
            field->setText(juce::String::fromUTF8(text_.c_str()), true);
        const juce::String verb = browser ? browser->getActionVerb() : juce::String();
        // Becomes null if the dialog is deleted before the queued call runs. The lambda copies all
        // it needs because this object is gone by then.
        juce::Component::SafePointer<juce::Component> held(box);
        juce::MessageManager::callAsync([held, verb, confirm = confirm_] {
            if (!held)
                return;
            if (juce::TextButton *b = button_named(held.getComponent(), confirm ? verb : juce::String("Cancel")))
                b->triggerClick();
        });
        delete this;
    }

private:
    bool confirm_;
    bool typed_;
    std::string text_;
    int ticks_ = 0;
};

void copy_out(const std::string &s, char *out, int max)
{
    if (out && max > 0)
        copy_cut(out, size_t(max), s);
}

} // namespace

extern "C" {

KIV_EXPORT void kiv_dialogs_test_file_next(int confirm, const char *typed)
{
    // Cleared before queueing, so an earlier dialog's answer can't pass for the next one's.
    g_shown = Shown{};
    if (confirm < 0)
        delete g_waiting;
    else
        new FileAnswerer(confirm, typed);
}

KIV_EXPORT int kiv_dialogs_test_file_shown(char *title, char *folder, char *name, int max, int *lists)
{
    if (lists)
        *lists = g_shown.lists;
    copy_out(g_shown.title, title, max);
    copy_out(g_shown.folder, folder, max);
    copy_out(g_shown.name, name, max);
    return g_shown.answered ? 1 : 0;
}
}

// The name completion window on a box's open text editor: made on the
// editor's first key, told each key and text change, asked for the accepted
// completion when editing ends, and deleted with the edit (before the editor).
#include "patcherview/BoxComponent.h"
#include "patcherview/CompletionComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/patcherview.h"

#include <kiv/kiv_patcher.h>

#include <cmath>
#include <memory>

namespace kiv::patcherview {
namespace {

juce::Component::SafePointer<AutoCompletionComponent> g_latest;

void attach(TextfieldComponent &f)
{
    auto popup = std::make_shared<std::unique_ptr<AutoCompletionComponent>>();
    TextfieldComponent *field = &f; // the seam lives in the field: never called after it
    auto make = [field, popup]() -> AutoCompletionComponent * {
        if (!*popup && field->editor && field->box) {
            double left = 0, top = 0, right = 0, bottom = 0;
            if (field->textfield)
                textfield_get_textmargins(field->textfield, &left, &top, &right, &bottom);
            *popup = AutoCompletionComponent::makeFor(field, field->editor.get(), field->box->box(),
                                                      int(std::floor(bottom)));
            g_latest = popup->get();
        }
        return popup->get();
    };
    // The window rewrites the editor's text without a change notice (the
    // inline completion, a chosen row): the field is told afterwards, so that
    // the box has the text shown and the next change is measured from it.
    auto told = [field] {
        if (field->editor)
            field->editor->checkTextChanged();
    };
    f.completion.keyFirst = [make, told](const juce::KeyPress &key) {
        AutoCompletionComponent *c = make();
        if (!c)
            return false;
        juce::Component::SafePointer<AutoCompletionComponent> alive(c);
        const bool took = c->handleKey(key);
        if (alive)
            told();
        return took;
    };
    // every key was handed over before the editor had it: handing it again
    // would update the list a second time and mark a Backspace twice
    f.completion.keyTyped = [make](const juce::KeyPress &) { make(); };
    f.completion.textChanged = [make, told](const juce::String &) {
        if (AutoCompletionComponent *c = make()) {
            juce::Component::SafePointer<AutoCompletionComponent> alive(c);
            c->textChanged();
            if (alive)
                told();
        }
    };
    f.completion.showing = [popup] { return *popup && (*popup)->isListShowing(); };
    f.completion.accepted = [popup] { return *popup ? (*popup)->getAcceptedText() : juce::String(); };
    f.completion.closed = [popup] { popup->reset(); };
}

} // namespace

AutoCompletionComponent *textfield_completion_window()
{
    return g_latest.getComponent();
}

void install_textfield_completion()
{
    TextfieldComponent::completionAttach = attach;
}

} // namespace kiv::patcherview

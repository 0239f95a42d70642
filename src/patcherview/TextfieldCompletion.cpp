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
        }
        return popup->get();
    };
    f.completion.keyFirst = [make](const juce::KeyPress &key) {
        AutoCompletionComponent *c = make();
        return c && c->handleKey(key);
    };
    f.completion.keyTyped = [make](const juce::KeyPress &key) {
        if (AutoCompletionComponent *c = make())
            c->handleKey(key);
    };
    f.completion.textChanged = [make](const juce::String &) {
        if (AutoCompletionComponent *c = make())
            c->textChanged();
    };
    f.completion.showing = [popup] { return *popup && (*popup)->isListShowing(); };
    f.completion.accepted = [popup] { return *popup ? (*popup)->getAcceptedText() : juce::String(); };
    f.completion.closed = [popup] { popup->reset(); };
}

} // namespace

void install_textfield_completion()
{
    TextfieldComponent::completionAttach = attach;
}

} // namespace kiv::patcherview

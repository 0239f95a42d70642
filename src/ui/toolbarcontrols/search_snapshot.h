// The search field's text cut and the parts of the search and snapshot
// controls the tests reach.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace kiv::toolbar {

// The URL-encoded form of the longest leading run of whole characters of
// text whose encoding fits in size bytes with its end.
std::string search_encode(const char *text, size_t size);

// The search component's inner text editor, and its two listener calls.
juce::TextEditor *search_editor(juce::Component *c);
void search_text_changed(juce::Component *c);
void search_return(juce::Component *c);

// The snapshot box's component (null before "newpatcherview").
juce::Component *snapshot_component(void *box);

} // namespace kiv::toolbar

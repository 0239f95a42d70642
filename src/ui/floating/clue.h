// Hover help texts: the clue table by class and element, and the headline
// and text the clue window shows.
#pragma once

#include <kiv/kiv_types.h>

#include <string>

struct kiv_dictionary;

namespace kiv::floating {

// Adds the classes of a clue dictionary ("clues": [{"class", "elements":
// [{"id", "head", "text"}]}]) to the table; elements without "id" are
// skipped, a class listed again replaces its table.
void clue_load_dictionary(kiv_dictionary *d);
// Loads "kivclues.json" from the interfaces folder, once.
void clue_load_file();
// The headline and text of a class's element; false when either is missing.
bool clue_lookup(kiv_symbol *cls, kiv_symbol *element, std::string &headline, std::string &text);
// Shows a clue by class and element (kind 0) when the table has it.
void clue_show(kiv_symbol *cls, kiv_symbol *element);
// The current kind, headline and text.
void clue_texts(kiv_int32 *kind, std::string *headline, std::string *text);

// The clue window, when it exists, takes the current kind and texts.
void clue_window_changed();

// For the tests: an entry added by hand, and the kind of the last call of
// jclue_settext (-2 before any) with the number of calls.
void clue_test_add(kiv_symbol *cls, kiv_symbol *element, const char *headline, const char *text);
kiv_int32 clue_test_last(int *calls);
// The clue file's folder instead of the interfaces folder (0: that again).
void clue_folder_override(short path);
// The clue window's two boxes made in a patcher with a font name.
void clue_test_boxes(void *patcher, kiv_symbol *font, void **headline, void **text);

} // namespace kiv::floating

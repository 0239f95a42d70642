// The style library's folders and its question, as the tests set them.
#pragma once

#include <kiv/kiv_export.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kiv::styles {

// Absolute folder names; an empty one is missing.
struct LibraryFolders {
    std::string factory;
    std::string user;                  // the user's styles folder (made when missing)
    std::vector<std::string> packages; // each package's "styles"
    std::string settings;              // the settings folder's "styles" (made when missing)
    std::string shared;                // the old shared styles folder
};
// Uses these folders instead of the program's (null: the program's again).
KIV_EXPORT void library_setfolders(const LibraryFolders *f);

// The three-button question: 1, 2 or 3 for the buttons.
using LibraryAlert = int (*)(void *window, const char *text, const char *b1, const char *b2, const char *b3);
// Answers the question instead of the alert (null: the alert again).
KIV_EXPORT void library_setalert(LibraryAlert answer);
// The question asked: the hook's answer, else the alert's.
int library_ask(void *window, const char *text, const char *b1, const char *b2, const char *b3);

// A name from outside that can name a file of one folder: no separator, no
// control character, no leading ".", and room for extra more bytes.
bool bare_file_name(const char *name, size_t extra = 0);
// A style name that can name a file "NAME.kivstyle" in one folder.
bool style_filename_ok(const char *name);

} // namespace kiv::styles

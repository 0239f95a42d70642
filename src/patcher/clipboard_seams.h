// The system clipboard, one for the whole program (clipboard_seams.cpp):
// its text, its bitmap and its change number, and the count of the
// program's own writes. Every part that copies or pastes takes this seam.
#pragma once

#include <kiv/kiv_export.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct kiv_jsurface;

namespace kiv::patcher {

class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;
    // The clipboard's text; false when it holds none.
    virtual bool text(std::string &out) = 0;
    // Puts text on the clipboard (null: empties it).
    virtual void settext(const char *text, size_t length) = 0;
    // Whether a bitmap is there; with out, a new surface of it (the caller's).
    virtual bool image(kiv_jsurface **out) = 0;
    // The system's change number; false when the clipboard has none.
    virtual bool changenumber(uint64_t &out) = 0;
};

// Until the platform clipboard is there: text held in this process, no
// bitmap, a change number that every write moves.
KIV_EXPORT SystemClipboard &system_clipboard();
// Installs a clipboard (a fake in tests); null restores the in-memory one.
KIV_EXPORT void set_system_clipboard(SystemClipboard *c);

} // namespace kiv::patcher

// Puts text on the clipboard as the program's own write (null: empties it).
KIV_EXPORT void clipboard_store_seam(const char *text, size_t length);
// The clipboard's text; false when it holds none.
KIV_EXPORT bool clipboard_fetch_seam(std::string &out);
// How many times the program has put text on the clipboard.
KIV_EXPORT uint64_t clipboard_writecount_seam();

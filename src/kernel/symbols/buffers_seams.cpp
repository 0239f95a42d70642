// Minimal stand-in for a layer not built yet (see buffers_seams.h).
#include "kernel/symbols/buffers_seams.h"

#include <kiv/kiv_sysmem.h>

#include <cctype>
#include <cstring>
#include <string>

// Replaces text in one pass from left to right and returns the result in a sysmem block that the
// caller frees. Replaced text is not searched again.
char *kiv_string_substitute_text_seam(const char *text, const char *find, const char *repl, bool nocase)
{
    // temporary: the widget kit's string_substitute_text replaces this
    const std::string src = text ? text : "";
    const size_t flen = find ? std::strlen(find) : 0;
    std::string out;
    // An empty find text would match everywhere without moving i, so the source is copied
    // unchanged.
    if (flen == 0) {
        out = src;
    } else {
        size_t i = 0;
        while (i < src.size()) {
            // Checks the length first, so the comparison stays inside src.
            bool match = i + flen <= src.size();
            for (size_t k = 0; match && k < flen; k++) {
                const unsigned char x = static_cast<unsigned char>(src[i + k]);
                const unsigned char y = static_cast<unsigned char>(find[k]);
                match = nocase ? std::tolower(x) == std::tolower(y) : x == y;
            }
            if (match) {
                out += repl ? repl : "";
                // Jumps over the whole match, so matches cannot overlap: "aaa" with "aa" to "b"
                // gives "ba".
                i += flen;
            } else {
                out += src[i++];
            }
        }
    }
    char *r = static_cast<char *>(sysmem_newptr(kiv_atom_long(out.size()) + 1));
    if (r)
        std::memcpy(r, out.c_str(), out.size() + 1);
    return r;
}

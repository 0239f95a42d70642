// The text-file reader over any bytes: with every conversion the result is
// well-formed UTF-8, and without conversion it is the bytes themselves.
#include "fuzz_support.h"

#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

namespace {

// A strict check of its own: no overlong form, surrogate, code point past
// U+10FFFF or cut sequence.
bool well_formed(const char *t, size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(t);
    for (size_t i = 0; i < size;) {
        const unsigned c = p[i];
        const size_t n = c < 0x80                  ? 1
                         : c >= 0xC2 && c <= 0xDF ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
        if (n == 0 || i + n > size)
            return false;
        uint32_t cp = n == 1 ? c : c & (0x7Fu >> n);
        for (size_t k = 1; k < n; k++) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n;
    }
    return true;
}

// The reader's text of the bytes with these flags.
std::string read_text(const uint8_t *data, size_t size, int flags)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    kiv_filehandle f = nullptr;
    if (sysfile_openptrsize(bytes.data(), kiv_ptr_int(bytes.size()), KIV_SYSFILE_KEEPMEMORY, &f) != KIV_ERR_NONE)
        kivfuzz::fail("text_file", "sysfile_openptrsize failed");
    kiv_handle h = sysmem_newhandle(0);
    if (!h || sysfile_readtextfile(f, h, 0, flags) != KIV_ERR_NONE)
        kivfuzz::fail("text_file", "sysfile_readtextfile failed");
    std::string text(h->data, size_t(h->size));
    sysmem_freehandle(h);
    sysfile_close(f);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    for (int flags : {0, 1, 2, 4, 8, 0x200}) {
        std::string text = read_text(data, size, flags);
        if (flags & KIV_TEXT_NULLTERM) {
            if (text.empty() || text.back() != '\0')
                kivfuzz::fail("text_file", "no NUL at the end");
            text.pop_back();
        }
        if (!well_formed(text.data(), text.size())) {
            std::fprintf(stderr, "kivfuzz: text_file: flags %d gave malformed UTF-8 (%zu bytes in)\n", flags, size);
            std::abort();
        }
    }
    // the bytes' own set and any byte-order mark kept
    if (read_text(data, size, KIV_TEXT_NOCONVERT) != kivfuzz::as_text(data, size))
        kivfuzz::fail("text_file", "without conversion the bytes changed");
    return 0;
}

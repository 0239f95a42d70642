// A regular-expression pattern (it may come from a document) and a subject.
//
// The input is "pattern NUL subject", or "pattern NUL subject NUL template".
#include "fuzz_support.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_regexp.h>

#include <cstring>

// Splits the input at its first two NULs, compiles the pattern and runs one search over the
// subject. A refused pattern ends the run quietly; a failed search must leave both outputs null.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    static bool registered = [] {
        kivpcre_initclass();
        return true;
    }();
    (void)registered;

    const std::string in = kivfuzz::as_text(data, size);
    const size_t cut = in.find('\0');
    const std::string pattern = in.substr(0, cut);
    // Without a NUL, cut is npos and cut + 1 wraps to 0, so the subject would become the whole
    // input; hence the separate empty case.
    std::string subject = cut == std::string::npos ? std::string() : in.substr(cut + 1);
    std::string tmpl;
    const size_t cut2 = subject.find('\0');
    const bool has_template = cut2 != std::string::npos;
    if (has_template) {
        // Copied before the resize drops it: "b\0c" gives template "c", subject "b".
        tmpl = subject.substr(cut2 + 1);
        subject.resize(cut2);
    }

    // An empty template is still passed as "", not null.
    kivpcre *x = kivpcre_new(pattern.c_str(), has_template ? tmpl.c_str() : nullptr);
    if (!x)
        return 0;
    kiv_atomarray *matches = nullptr;
    kiv_string *substituted = nullptr;
    const kiv_err rc = kivpcre_execute(x, subject.c_str(), &matches, &substituted);
    if (rc != 0 && (matches || substituted))
        kivfuzz::fail("regex", "a failed search left an output");
    if (matches)
        object_free(matches);
    if (substituted)
        object_free(substituted);
    kivpcre_free(x);
    return 0;
}

// Dictionaries from attribute text, and objects made in a patcher from box
// descriptions.
#include "containers/dictionary_private.h"
#include "containers/dictionary_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace kiv::dict;

namespace {

// Length of the UTF-8 sequence a lead byte starts (1 for other bytes).
size_t utf8_len(unsigned char c)
{
    // Bytes from 0xF8 up fail this test and the two after it, giving 1, as do ASCII and stray
    // continuation bytes, so a caller always moves forward.
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

// Appends up to limit bytes of text, never cutting a UTF-8 sequence (and,
// when escape is set, never a backslash pair): the bytes written.
size_t copy_bounded(char *out, const char *text, size_t limit, bool escape)
{
    size_t o = 0;
    for (const char *p = text; *p;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (escape && (c == '"' || c == '\\')) {
            // The backslash and its character go in together or not at all: with one byte of room
            // left the copy ends here, so no lone backslash can escape the closing quote added
            // later.
            if (o + 2 > limit)
                break;
            out[o++] = '\\';
            out[o++] = char(c);
            p++;
            continue;
        }
        size_t n = utf8_len(c);
        size_t have = 1;
        // The terminating zero is no continuation byte, so a sequence cut short by the end of text
        // stops the count before anything past it is read.
        while (have < n && (static_cast<unsigned char>(p[have]) & 0xC0) == 0x80)
            have++;
        if (have != n)
            n = 1; // a broken sequence goes byte by byte
        if (o + n > limit)
            break;
        std::memcpy(out + o, p, n);
        o += n;
        p += n;
    }
    // The terminator is not counted in limit, so out needs room for limit + 1 bytes.
    out[o] = 0;
    return o;
}

constexpr size_t kBoxTextMax = 4095;

// A dictionary from attribute text made by a printf format.
kiv_dictionary *from_format(const char *fmt, va_list ap)
{
    char text[4096];
    // Longer output is cut at 4095 bytes, which may split a UTF-8 sequence or a quoted value, as
    // copy_bounded is not used here.
    std::vsnprintf(text, sizeof text, fmt, ap);
    return kiv_dict_from_attrtext(text);
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long kiv_dict_boxtext_build(const char *text, char *out, kiv_atom_long size)
{
    if (!out || size < kiv_atom_long(kBoxTextMax + 64))
        return -1;
    if (!text)
        text = "";
    size_t o;
    // Only the first six characters are compared. Such text already names its class and goes in
    // unescaped, so its own @-attributes are parsed; other text becomes one quoted @text value.
    if (std::strncmp(text, "newobj", 6) == 0) {
        static const char head[] = "@kivclass ";
        std::memcpy(out, head, sizeof head);
        o = sizeof head - 1;
        // The head's 10 bytes count towards the limit here, leaving 4085 for text.
        o += copy_bounded(out + o, text, kBoxTextMax - o, false);
    } else {
        static const char head[] = "@kivclass newobj @text \"";
        std::memcpy(out, head, sizeof head);
        o = sizeof head - 1;
        // Here the limit covers the escaped text alone: 24 bytes of head, 4094 of text, the quote
        // and the terminator make 4120, within the 4159 required above.
        o += copy_bounded(out + o, text, 4094, true);
        out[o++] = '"';
        out[o] = 0;
    }
    return kiv_atom_long(o);
}

extern "C" KIV_EXPORT kiv_dictionary *dictionary_sprintf(const char *fmt, ...)
{
    if (!fmt)
        return nullptr;
    va_list ap;
    va_start(ap, fmt);
    kiv_dictionary *d = from_format(fmt, ap);
    va_end(ap);
    return d;
}

extern "C" KIV_EXPORT void *newobject_fromdictionary(void *patcher, kiv_dictionary *d)
{
    if (!patcher || object_isnogood(patcher)) {
        object_warn(nullptr, "method %s called on invalid object", "newobject");
        return nullptr;
    }
    kiv_atom arg, rv{};
    atom_setobj(&arg, d);
    if (object_method_typed(patcher, gensym("newobject"), 1, &arg, &rv) != 0)
        return nullptr;
    // rv starts zeroed and its type is checked, so a method that succeeds without returning an
    // object gives null.
    return rv.type == KIV_A_OBJ ? rv.w.o : nullptr;
}

namespace {

void *new_from_box(void *patcher, kiv_dictionary *box)
{
    if (!box)
        return nullptr;
    kiv_dictionary *outer = dictionary_new();
    if (!outer) {
        // This function owns box on every path: it is freed directly here, and after the append
        // below only outer is freed.
        object_free(box);
        return nullptr;
    }
    dictionary_appenddictionary(outer, gensym("box"), box);
    void *o = newobject_fromdictionary(patcher, outer);
    object_free(outer);
    return o;
}

} // namespace

extern "C" KIV_EXPORT void *newobject_fromboxtext(void *patcher, const char *text)
{
    char buf[kBoxTextMax + 64];
    if (kiv_dict_boxtext_build(text, buf, sizeof buf) < 0)
        return nullptr;
    return new_from_box(patcher, kiv_dict_from_attrtext(buf));
}

extern "C" KIV_EXPORT void *newobject_sprintf(void *patcher, const char *fmt, ...)
{
    if (!fmt)
        return nullptr;
    va_list ap;
    va_start(ap, fmt);
    kiv_dictionary *box = from_format(fmt, ap);
    va_end(ap);
    return new_from_box(patcher, box);
}

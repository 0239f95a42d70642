// The string object: a mutable text owned by an object (class "string").
// All methods are registered `cant`: direct calls only.
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/buffers/buffers_classes.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/object_fill.h"
#include "kernel/symbols/string_replace.h"
#include "kernel/symbols/string_seam.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

// Implements a string object whose text lives either in a separate sysmem block or in the object's
// own block, starting at tail. A text pointer equal to tail marks the second kind, and every
// release or growth tests for it, since such a text cannot be freed or resized on its own. A null
// text reads as empty in the value methods and goes with capacity 0; otherwise capacity counts the
// block's bytes, terminator included. The m_ functions adapt the exported string_ functions and
// the private helpers to the class's method table, which string_class builds once on first use.
struct kiv_string {
    kiv_object ob;
    char *text;        // NUL-terminated, owned; may be null
    kiv_int32 capacity; // bytes of the text block
    char tail[4];      // start of a text kept in the object's own block
};
// (no gap after the text pointer: kiv_string_make_len writes every byte from it on)
static_assert(offsetof(kiv_string, capacity) == offsetof(kiv_string, text) + sizeof(char *) &&
              offsetof(kiv_string, tail) == offsetof(kiv_string, capacity) + sizeof(kiv_int32) &&
              sizeof(kiv_string) == offsetof(kiv_string, tail) + sizeof(kiv_string::tail));

namespace {

kiv_class *g_class = nullptr;
std::once_flag g_once;

kiv_class *string_class();

// Methods return a pointer-sized value, so error codes and lengths travel as integers cast to a
// pointer. A zero result is therefore the same as the nullptr other paths return for success.
void *as_result(kiv_atom_long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

size_t text_length(const char *t)
{
    // The cap is one below the largest 32-bit value, so length + 1 still fits the kiv_int32
    // capacity.
    const size_t n = t ? std::strlen(t) : 0;
    return n > 2147483646 ? 2147483646 : n;
}

// A text kept in the object's own block (made so by kiv_string_make_len) is
// never freed on its own.
inline char *inline_text(kiv_string *s)
{
    return s->tail;
}

void release_text(kiv_string *s)
{
    // The tail goes away with the object, so only a separate block is handed to sysmem_freeptr.
    // Resetting text and capacity together lets a later append see 0 bytes and allocate afresh.
    if (s->text != inline_text(s))
        sysmem_freeptr(s->text);
    s->text = nullptr;
    s->capacity = 0;
}

// Takes a copy of text as the new text (capacity = length + 1); the old one freed.
void set_copy(kiv_string *s, const char *text)
{
    release_text(s);
    s->capacity = 0;
    if (!text)
        return;
    const size_t n = text_length(text);
    // When the allocation fails the object stays valid but empty, with null text and capacity 0;
    // the caller is not told.
    char *t = static_cast<char *>(sysmem_newptr(kiv_atom_long(n) + 1));
    if (!t)
        return;
    std::memcpy(t, text, n);
    t[n] = 0;
    s->text = t;
    s->capacity = kiv_int32(n + 1);
}

// Takes block as the new text (capacity = its length + 1, 0 for none); the old one freed.
void take_block(kiv_string *s, char *block)
{
    // The object owns block from here on, so it must come from sysmem, because release_text later
    // frees it with sysmem_freeptr.
    release_text(s);
    s->text = block;
    s->capacity = block ? kiv_int32(text_length(block) + 1) : 0;
}

void string_free(kiv_string *s)
{
    release_text(s);
}

void *m_new(const char *text)
{
    return string_new(text);
}

void *m_getptr(kiv_string *s)
{
    return const_cast<char *>(string_getptr(s));
}

void *m_reserve(kiv_string *s, kiv_atom_long size)
{
    // string_reserve reports nothing, so a failed reservation shows only in an unchanged capacity.
    string_reserve(s, kiv_int32(size));
    return nullptr;
}

void *m_append(kiv_string *s, const char *text)
{
    return string_append(s, text);
}

void *m_chop(kiv_string *s, kiv_atom_long n)
{
    return as_result(string_chop(s, n));
}

void *m_clear(kiv_string *s)
{
    // Only the first byte changes: block and capacity stay, so later appends can reuse the room.
    if (s->text)
        s->text[0] = 0;
    return nullptr;
}

void *m_replace(kiv_string *s, const char *text)
{
    // Clearing first makes the append start at offset 0 of the existing block. A null text leaves
    // the string cleared and returns null.
    m_clear(s);
    return string_append(s, text);
}

void *m_substitute(kiv_string *s, const char *find, const char *repl, kiv_atom_long nocase)
{
    // The result is built in full before take_block frees the source, so running out of memory
    // leaves the old text in place. Capacity then shrinks or grows to the new length + 1, dropping
    // any reserved room.
    char *t = string_replace_copy(s->text ? s->text : "", find, repl, nocase != 0);
    if (!t)
        return as_result(KIV_ERR_OUT_OF_MEM);
    take_block(s, t);
    return nullptr;
}

void *m_getvalueof(kiv_string *s, kiv_atom_long *ac, kiv_atom **av)
{
    return as_result(atom_setparse(ac, av, s->text ? s->text : ""));
}

void *m_setvalueof(kiv_string *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long size = 0;
    char *text = nullptr;
    // A fresh block is asked for by passing size 0 and a null text. On an error the old text is
    // untouched.
    const kiv_err err = atom_gettext(ac, av, &size, &text, 0);
    if (err)
        return as_result(err);
    take_block(s, text);
    return nullptr;
}

void *m_getvaluetext(kiv_string *s, kiv_atom_long *size, char **text)
{
    if (!size || !text)
        return as_result(KIV_ERR_INVALID_PTR);
    const char *src = s->text ? s->text : "";
    const size_t n = text_length(src);
    // A positive *size with a non-null *text means the caller's own buffer: the text is cut to fit
    // and *size is left as it was. With *size 4, "hello" becomes "hel" and a terminator.
    if (*size > 0 && *text) {
        const size_t m = n < size_t(*size - 1) ? n : size_t(*size - 1);
        std::memcpy(*text, src, m);
        (*text)[m] = 0;
        return nullptr;
    }
    // Otherwise a new block is handed to the caller, and *size reports its bytes with the
    // terminator, so "abc" gives 4.
    char *t = static_cast<char *>(sysmem_newptr(kiv_atom_long(n) + 1));
    if (!t)
        return as_result(KIV_ERR_OUT_OF_MEM);
    std::memcpy(t, src, n + 1);
    *text = t;
    *size = kiv_atom_long(n) + 1;
    return nullptr;
}

void *m_setvaluetext(kiv_string *s, const char *text)
{
    set_copy(s, text);
    return nullptr;
}

void *m_clone(kiv_string *s)
{
    // A null text gives a clone with null text. Reserved room is not carried over, as the clone's
    // capacity is its length + 1.
    return string_new(s->text);
}

void *m_setptr(kiv_string *s, char *block)
{
    // Setting the pointer already held must do nothing: take_block would free that block and then
    // keep it.
    if (block != s->text)
        take_block(s, block);
    return nullptr;
}

void *m_serializeblob(kiv_string *s, kiv_handle *h)
{
    if (!s || !h)
        return as_result(KIV_ERR_GENERIC);
    const char *src = s->text ? s->text : "";
    const size_t n = text_length(src);
    // The terminator is stored too, so "abc" makes a 4-byte handle. Reading 4 bytes back,
    // m_deserializeblob takes at most 3 characters and writes its own terminator.
    kiv_handle r = sysmem_newhandle(kiv_atom_long(n) + 1);
    if (!r)
        return as_result(KIV_ERR_GENERIC);
    std::memcpy(r->data, src, n + 1);
    *h = r;
    return nullptr;
}

void *m_deserializeblob(kiv_string *s, kiv_atom_long size, const char *data)
{
    // The old text goes before the size is checked, so a refused size or failed allocation leaves
    // the string empty.
    release_text(s);
    if (size <= 0 || size > 2147483647)
        return as_result(KIV_ERR_GENERIC);
    char *t = static_cast<char *>(sysmem_newptr(size));
    if (!t)
        return as_result(KIV_ERR_GENERIC);
    // Reading stops at the first zero byte or at size - 1, which keeps one byte for the
    // terminator. Null data gives an empty text in a block of size bytes.
    const size_t n = data ? strnlen(data, size_t(size - 1)) : 0;
    if (n)
        std::memcpy(t, data, n);
    t[n] = 0;
    s->text = t;
    s->capacity = kiv_int32(size);
    return nullptr;
}

kiv_class *string_class()
{
    // (One load once made: every string made asks.)
    static std::atomic<kiv_class *> made{nullptr};
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the class with its methods added.
    if (kiv_class *c = made.load(std::memory_order_acquire))
        return c;
    std::call_once(g_once, [] {
        kiv_class *c = class_new("string", reinterpret_cast<kiv_method>(m_new),
                                 reinterpret_cast<kiv_method>(string_free), sizeof(kiv_string), nullptr,
                                 KIV_A_CANT, 0);
        // Returning here still completes the call_once, so a failed class is not tried again and
        // later calls return null.
        if (!c)
            return;
        struct {
            kiv_method fn;
            const char *name;
        } const methods[] = {
            {reinterpret_cast<kiv_method>(m_getptr), "getptr"},
            {reinterpret_cast<kiv_method>(m_reserve), "reserve"},
            {reinterpret_cast<kiv_method>(m_append), "append"},
            {reinterpret_cast<kiv_method>(m_chop), "chop"},
            {reinterpret_cast<kiv_method>(m_clear), "clear"},
            {reinterpret_cast<kiv_method>(m_replace), "replace"},
            {reinterpret_cast<kiv_method>(m_substitute), "substitute"},
            {reinterpret_cast<kiv_method>(m_getvalueof), "getvalueof"},
            {reinterpret_cast<kiv_method>(m_setvalueof), "setvalueof"},
            {reinterpret_cast<kiv_method>(m_getvaluetext), "getvaluetext"},
            {reinterpret_cast<kiv_method>(m_setvaluetext), "setvaluetext"},
            {reinterpret_cast<kiv_method>(m_clone), "object_clone"},
            {reinterpret_cast<kiv_method>(m_setptr), "setptr"},
            {reinterpret_cast<kiv_method>(m_serializeblob), "serializeblob"},
            {reinterpret_cast<kiv_method>(m_deserializeblob), "deserializeblob"},
        };
        for (const auto &m : methods)
            class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
        // Published only after the methods are added; kiv_is_string_object compares against this
        // pointer.
        g_class = c;
    });
    made.store(g_class, std::memory_order_release);
    return g_class;
}

} // namespace

bool kiv_is_string_object(void *x)
{
    // Before the class exists nothing can be a string object, so the test is false and does not
    // create the class. The object is checked for validity before its class is read.
    return x && g_class && !object_isnogood(x) && object_class(x) == g_class;
}

extern "C" KIV_EXPORT kiv_string *string_new(const char *text)
{
    kiv_class *c = string_class();
    if (!c)
        return nullptr;
    auto *s = static_cast<kiv_string *>(object_alloc(c));
    if (!s)
        return nullptr;
    // set_copy releases the current text first, so the fields must hold null and 0 before it runs.
    s->text = nullptr;
    s->capacity = 0;
    set_copy(s, text);
    return s;
}

void *kiv_string_make_len(const char *text, size_t len, kiv_object_maker *maker)
{
    kiv_class *c = string_class();
    if (!c || len > 2147483646)
        return nullptr;
    constexpr size_t kTail = sizeof(kiv_string::tail);
    // Bytes needed past the tail, terminator included: a length of 10 needs 11, so 7 lie beyond
    // the 4 of the tail. With 8-byte pointers, written is then 8 + 4 + 4 + 7 = 23. A length of 2
    // leaves a tail byte unwritten, so written is 0 and no such promise is made to the allocator.
    const size_t beyond = len + 1 > kTail ? len + 1 - kTail : 0;
    // Every byte after the header is written below when the text fills the tail.
    const kiv_atom_long written =
        beyond || len + 1 == kTail ? kiv_atom_long(sizeof(kiv_string) - offsetof(kiv_string, text) + beyond) : 0;
    auto *s = static_cast<kiv_string *>(maker ? object_make_inline(*maker, c, kiv_atom_long(beyond), written)
                                              : object_alloc_extra(c, kiv_atom_long(beyond)));
    if (!s)
        return nullptr;
    // This pointer value is the mark that release_text and string_reserve test for.
    s->text = inline_text(s);
    object_fill_copy(s->text, text, len);
    s->text[len] = 0;
    s->capacity = kiv_int32(len + 1);
    return s;
}

extern "C" KIV_EXPORT const char *string_getptr(kiv_string *s)
{
    return s ? s->text : nullptr;
}

extern "C" KIV_EXPORT void string_reserve(kiv_string *s, kiv_int32 size)
{
    // Requests at or below the current capacity do nothing; the block never shrinks here.
    if (!s || size <= s->capacity)
        return;
    // A text in the object's block cannot be resized, so it moves to a new block. Its old bytes
    // stay unused in the object until the object is freed.
    const bool in_place = s->text && s->text == inline_text(s);
    char *t = static_cast<char *>(in_place ? sysmem_newptr(size) : sysmem_resizeptr(s->text, size));
    if (!t)
        return;
    // Capacity counts the terminator, so copying that many bytes keeps the text ended. With no
    // earlier text, the first byte is zeroed so that appending finds an empty string.
    if (in_place)
        std::memcpy(t, s->text, size_t(s->capacity));
    else if (!s->text)
        t[0] = 0;
    s->text = t;
    s->capacity = size;
}

extern "C" KIV_EXPORT char *string_append(kiv_string *s, const char *text)
{
    if (!s || !text)
        return nullptr;
    const size_t have = text_length(s->text), add = text_length(text);
    // Equality also grows, because the terminator needs a byte. With 3 characters in capacity 4,
    // adding 2 asks for 4 + 512 + 2 = 518 bytes; the extra 512 spare repeated short appends a
    // reallocation each. The sums are 64-bit so that they cannot wrap before the limit test.
    if (int64_t(have) + int64_t(add) >= s->capacity) {
        const int64_t want = int64_t(s->capacity) + 512 + int64_t(add);
        if (want > 2147483647)
            return nullptr;
        string_reserve(s, kiv_int32(want));
        // string_reserve returns nothing, so testing the capacity again is how a failed allocation
        // is noticed; the old text is then unchanged.
        if (int64_t(have) + int64_t(add) >= s->capacity)
            return nullptr;
    }
    return strncat_zero(s->text, text, s->capacity);
}

extern "C" KIV_EXPORT kiv_atom_long string_chop(kiv_string *s, kiv_atom_long n)
{
    if (!s || !s->text)
        return 0;
    const kiv_atom_long len = kiv_atom_long(text_length(s->text));
    // Chopping 2 from a length of 5 keeps 3; 5 or more keeps 0, and zero or a negative count keeps
    // everything. The kept length is returned and capacity does not change.
    const kiv_atom_long keep = n <= 0 ? len : (n >= len ? 0 : len - n);
    s->text[keep] = 0;
    return keep;
}

// Registers the class "string" in the "nobox" name space.
extern "C" KIV_EXPORT void string_initclass(void)
{
    // The class is built here if no string has been made yet; when it cannot be made, nothing is
    // registered.
    if (kiv_class *c = string_class())
        class_register(gensym("nobox"), c);
}

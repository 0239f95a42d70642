// Patcher documents: a ".kivpat" text loaded into a live patcher (and, for
// every other input, pasted into it as well), saved, loaded again and saved
// again; the two saves must be the same bytes, and the loaded patcher must
// hold the boxes and cords of the one made from the file's plain dictionary
// read.
//
// Only documents whose boxes are all of a fixed set of harmless classes are
// loaded: a document may name any class, and some of them write files, send
// to named receivers or talk to devices when a loadbang reaches them.
#include "fuzz_support.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>

#include "patcher/patcher_private.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Box classes a document may name, and the first words of an object box.
constexpr std::string_view kBoxClasses[] = {"newobj", "inlet", "outlet", "comment"};
constexpr std::string_view kWords[] = {
    "+",     "-",      "*",       "/",        "%",        "==",     "!=",     "<",      ">",
    "<=",    ">=",     "&&",      "||",       "&",        "|",      "<<",     ">>",     "abs",
    "accum", "bangbang", "change", "gate",    "if",       "int",    "i",      "float",  "f",
    "swap",  "route",  "select",  "sel",      "pack",     "t",      "trigger", "print", "p",
    "patcher", "loadbang", "freebang", "closebang", "random", "switch", "value", "v", "pvar",
    "expr",  "r",      "receive", "bag",      "stripnote", "inlet", "outlet",
};

bool listed(std::string_view w, const std::string_view *b, const std::string_view *e)
{
    // (invented names of no class: their boxes become placeholders)
    if (w.starts_with("nosuch"))
        return true;
    for (; b != e; ++b)
        if (*b == w)
            return true;
    return false;
}

// The first word of the entry's first value: false when that value is
// neither a symbol, a string nor a number (which names no class: no word).
bool first_word(kiv_dictionary *d, kiv_symbol *key, std::string &out)
{
    out.clear();
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != 0)
        return false;
    if (ac == 0 || av->type == KIV_A_LONG || av->type == KIV_A_FLOAT)
        return true;
    if (av->type != KIV_A_SYM || !av->w.s)
        return false;
    const std::string_view t = av->w.s->name;
    const size_t start = t.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos)
        out = t.substr(start, t.find_first_of(" \t\r\n", start) - start);
    return true;
}

bool patcher_allowed(kiv_dictionary *p, int depth);

bool box_allowed(kiv_dictionary *box, int depth)
{
    static kiv_symbol *const kivclass = gensym("kivclass"), *const text = gensym("text"),
                             *const save = gensym("save"), *const patcher = gensym("patcher");
    if (dictionary_hasentry(box, save))
        return false;
    std::string w;
    if (dictionary_hasentry(box, kivclass) &&
        (!first_word(box, kivclass, w) || !listed(w, std::begin(kBoxClasses), std::end(kBoxClasses))))
        return false;
    // (a comment's text names no class)
    if (w != "comment" && dictionary_hasentry(box, text) &&
        (!first_word(box, text, w) || (!w.empty() && !listed(w, std::begin(kWords), std::end(kWords)))))
        return false;
    if (dictionary_hasentry(box, patcher)) {
        void *sub = nullptr;
        if (dictionary_getdictionary(box, patcher, &sub) != 0 || !sub ||
            !patcher_allowed(static_cast<kiv_dictionary *>(sub), depth + 1))
            return false;
    }
    return true;
}

bool patcher_allowed(kiv_dictionary *p, int depth)
{
    static kiv_symbol *const boxes = gensym("boxes"), *const box = gensym("box");
    if (depth > 64)
        return false;
    if (!dictionary_hasentry(p, boxes))
        return true;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(p, boxes, &ac, &av) != 0)
        return false;
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (!atomisdictionary(av + i))
            continue; // (not a record: the loader says so)
        auto *record = reinterpret_cast<kiv_dictionary *>(av[i].w.o);
        if (!dictionary_hasentry(record, box))
            continue;
        void *b = nullptr;
        if (dictionary_getdictionary(record, box, &b) != 0 || !b)
            return false; // (a "box" that is not a dictionary: kept out, to be sure)
        if (!box_allowed(static_cast<kiv_dictionary *>(b), depth))
            return false;
    }
    return true;
}

// Whether the bytes are strict UTF-8 (no overlong form, surrogate or code
// past U+10FFFF) without a NUL: a text a document file is read as it is.
bool is_text(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            i++;
            continue;
        }
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || c > 0xF4 || i + len > n)
            return false;
        uint32_t cp = c & (0x3F >> (len - 1));
        for (size_t k = 1; k < len; k++) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// The text with each "0." that ends a number (the writer's form of a float
// that is not finite) as "0.0".
std::string with_zeros_written(const std::string &t)
{
    std::string out;
    out.reserve(t.size() + 16);
    for (size_t i = 0; i < t.size(); i++) {
        out += t[i];
        const bool starts = i == 0 || !(std::isdigit(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '.');
        if (t[i] == '0' && starts && i + 1 < t.size() && t[i + 1] == '.' &&
            (i + 2 == t.size() || !std::isdigit(static_cast<unsigned char>(t[i + 2])))) {
            out += ".0";
            i++;
        }
    }
    return out;
}

// The file read as a plain dictionary (the text converted as any document
// file's is): null when it does not read.
kiv_dictionary *read_plain(const char *name)
{
    kiv_dictionary *d = nullptr;
    if (dictionary_read(name, kivfuzz::scratch().path, &d) != 0)
        return nullptr;
    return d;
}

// The document's patcher dictionary, or null when it has none.
kiv_dictionary *patcher_of(kiv_dictionary *d)
{
    void *p = nullptr;
    if (!dictionary_hasentry(d, gensym("patcher")) || dictionary_getdictionary(d, gensym("patcher"), &p) != 0)
        return nullptr;
    return static_cast<kiv_dictionary *>(p);
}

// The patcher's boxes by id in list order, then its cords by their ends: the
// same for a document loaded from its file and one made from the plain read.
std::string outline(void *p)
{
    std::string s;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        kiv_symbol *id = jbox_get_id(b);
        s += (id ? id->name : "?") + std::string(" ");
    }
    s += "|";
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l)) {
        kiv_symbol *from = jbox_get_id(jpatchline_get_box1(l)), *to = jbox_get_id(jpatchline_get_box2(l));
        s += " " + std::string(from ? from->name : "?") + ":" + std::to_string(jpatchline_get_outletnum(l)) + ">" +
             (to ? to->name : "?") + ":" + std::to_string(jpatchline_get_inletnum(l));
    }
    return s;
}

void *load(const char *name)
{
    void *p = jpatcher_load_namespace(name, kivfuzz::scratch().path, 0, nullptr, nullptr);
    qelem_service();
    return p;
}

bool save(void *p, const char *name, std::string &bytes)
{
    return kivfuzz::written_bytes(jpatcher_saveto(p, nullptr, name, kivfuzz::scratch().path) == 0, name, bytes);
}

void free_patcher(void *p)
{
    freeobject(p);
    qelem_service();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kivfuzz::take(size))
        return 0;
    static const bool classes = jpatcher_initclasses() == 0;
    if (!classes)
        kivfuzz::fail("patcher_doc", "the patcher classes cannot be made");
    // saved in place each time: a document may name its own file
    kivfuzz::write_file("doc.kivpat", data, size);
    kiv_dictionary *plain = read_plain("doc.kivpat");
    if (!plain)
        return 0;
    kiv_dictionary *doc = patcher_of(plain);
    if (!doc || !patcher_allowed(doc, 0)) {
        object_free(plain);
        return 0;
    }
    void *p1 = load("doc.kivpat");
    if (!p1) {
        object_free(plain);
        return 0;
    }
    kiv_atom a;
    atom_setobj(&a, doc);
    void *from_plain = object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    if (!from_plain)
        kivfuzz::fail("patcher_doc", "a document that loads makes no patcher from its plain read");
    const std::string loaded = outline(p1), made = outline(from_plain);
    free_patcher(from_plain);
    if (loaded != made)
        kivfuzz::fail("patcher_doc", ("the loaded patcher differs from the one made from the plain read:\n" + loaded +
                                      "\n" + made)
                                         .c_str());
    // every other input (by its size) is pasted into its own patcher: each
    // box again under a fresh id, its cords and groups with it
    if (size % 2) {
        jpatcher_setpastepoint(p1, 15.0, 15.0);
        jpatcher_pastedictionary(p1, doc, nullptr);
        qelem_service();
        for (void *l = jpatcher_get_firstline(p1); l; l = jpatchline_get_nextline(l))
            if (!jpatchline_get_box1(l) || !jpatchline_get_box2(l))
                kivfuzz::fail("patcher_doc", "a pasted document left a cord without an end");
    }
    object_free(plain);
    // (a file that is no UTF-8 text is read through the set guess, unless a
    // NUL makes it binary and read as it is: only a text's saves must agree)
    const bool text = is_text(data, size);
    std::string first, second;
    const bool written = save(p1, "doc.kivpat", first);
    free_patcher(p1);
    if (!written)
        return 0;
    void *p2 = load("doc.kivpat");
    if (!p2)
        kivfuzz::fail("patcher_doc", ("a saved document does not load back:\n" + first).c_str());
    if (!save(p2, "doc.kivpat", second))
        kivfuzz::fail("patcher_doc", "a document loaded back cannot be saved again");
    free_patcher(p2);
    // (an infinite or NaN float is saved as "0." and reads back as 0.0, saved
    // "0.0": the only difference the first trip may make)
    if (text)
        kivfuzz::check_fixpoint("patcher_doc", first == second ? first : with_zeros_written(first), second);
    return 0;
}

// The outside "yaml" class over libyaml.
//
// Reading builds a small node tree from the parser's events, then turns it
// into a dictionary. Aliases share the anchored node, so the tree stays as
// small as the text; each collection's expanded size and depth are known when
// it closes, and a document whose aliases would expand past kMaxNodes values
// or kMaxDepth levels is refused before anything is converted. An anchor becomes
// usable only when its node is complete, so an alias can never reach its own
// ancestor.
//
// Mapping: a mapping is a dictionary (keys must be scalars), a sequence an
// atom array, a quoted scalar a symbol, a plain scalar a whole number or a
// float when it reads as one whole (".inf", "-.inf", ".nan" included), else
// a symbol. Writing is the reverse; symbols that would read back as numbers
// are double-quoted.
#include "yaml_class.h"

#include "files/path_files_min.h"
#include "containers/hooks.h"
#include "containers/method_cast.h"
#include "platform/kiv_platform.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <yaml.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <vector>

using kiv::cont::M;

namespace {

using namespace kiv::yaml;

// One value of the document. A scalar uses text and quoted, a collection uses items. Nodes are
// shared: an alias adds another pointer to the same node, so a node must not change once its
// anchor can be used.
struct Node {
    enum Kind { Scalar, Sequence, Mapping } kind = Scalar;
    std::string text;
    bool quoted = false;
    std::vector<std::shared_ptr<Node>> items; // mapping: key, value, key, value...
    kiv_atom_long size = 1;                   // expanded value count, known once complete
    int depth = 1;                            // expanded depth, known once complete
};
using NodeP = std::shared_ptr<Node>;

// Expanded value count and depth of a complete collection, from its
// children's (already known: an alias only names a complete node). Saturates
// past the caps.
void measure(Node &n)
{
    // The collection counts as one value itself, and keys count too: "{a: 1}" has size 3. A list
    // of nine scalars has size 10, and a list naming it twice has size 21, although the text holds
    // the nine only once.
    kiv_atom_long size = 1;
    int depth = 1;
    for (auto &c : n.items) {
        size += c->size;
        // Held at one past the cap, so that doubling through layer upon layer of aliases can't
        // overflow the sum, while the value still shows that the cap was passed.
        if (size > kMaxNodes)
            size = kMaxNodes + 1;
        // A scalar has depth 1, so "[1]" has depth 2 and "[[1]]" has depth 3.
        if (c->depth + 1 > depth)
            depth = c->depth + 1 > kMaxDepth + 1 ? kMaxDepth + 1 : c->depth + 1;
    }
    n.size = size;
    n.depth = depth;
}

// A collection still open in the text. Its anchor, empty if there is none, waits here until the
// end event publishes it.
struct Frame {
    NodeP node;
    std::string anchor;
};

// Builds the tree from parser events, with stack holding the open collections from the outermost
// in. Returns 0 with root set, or with root null for text without a document. On an error root may
// hold a partial tree, so callers check the result first.
kiv_err parse_tree(const char *text, size_t length, NodeP &root)
{
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser))
        return kErrSyntax;
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(text), length);
    std::map<std::string, NodeP> anchors;
    std::vector<Frame> stack;
    kiv_err result = 0;
    bool done = false;
    kiv_atom_long events = 0;
    // Adds a node to the innermost open collection, or makes it the root when nothing is open. For
    // a mapping, plain arrival order gives the alternating keys and values that to_dictionary
    // relies on.
    auto attach = [&](const NodeP &n) {
        if (stack.empty()) {
            if (!root)
                root = n;
        } else {
            stack.back().node->items.push_back(n);
        }
    };
    while (!done && !result) {
        yaml_event_t ev;
        if (!yaml_parser_parse(&parser, &ev)) {
            // libyaml counts lines from 0, so one is added for the message.
            error("yaml: %s at line %lu", parser.problem ? parser.problem : "syntax error",
                  static_cast<unsigned long>(parser.problem_mark.line + 1));
            result = kErrSyntax;
            break;
        }
        // Expanded sizes are known only when a collection closes, so this cap limits the nodes
        // built before that, as in one very long flat list. A collection takes two events, a
        // scalar or an alias one.
        if (++events > kMaxNodes * 2) {
            result = kErrAliasSize;
        } else {
            switch (ev.type) {
            case YAML_STREAM_END_EVENT:
            case YAML_DOCUMENT_END_EVENT:
                // Parsing stops at the end of the first document, so later ones are not even
                // checked for syntax.
                if (ev.type == YAML_STREAM_END_EVENT || root)
                    done = true; // one document is read
                break;
            case YAML_ALIAS_EVENT: {
                // Only complete nodes are in the map. In "&a [*a]" the alias is met before the
                // list closes, so it is unknown unless an earlier node had the same anchor.
                auto it = anchors.find(reinterpret_cast<const char *>(ev.data.alias.anchor));
                if (it == anchors.end()) {
                    error("yaml: unknown alias *%s", reinterpret_cast<const char *>(ev.data.alias.anchor));
                    result = kErrSyntax;
                } else {
                    attach(it->second);
                }
                break;
            }
            case YAML_SCALAR_EVENT: {
                auto n = std::make_shared<Node>();
                n->text.assign(reinterpret_cast<const char *>(ev.data.scalar.value), ev.data.scalar.length);
                // Literal and folded blocks count as quoted as well, so a block holding 12 stays a
                // symbol.
                n->quoted = ev.data.scalar.style != YAML_PLAIN_SCALAR_STYLE;
                n->size = 1;
                n->depth = 1;
                // A scalar is complete at once, so its anchor can be used from here on. A repeated
                // anchor name replaces the entry; aliases already attached keep the earlier node.
                if (ev.data.scalar.anchor)
                    anchors[reinterpret_cast<const char *>(ev.data.scalar.anchor)] = n;
                attach(n);
                break;
            }
            case YAML_SEQUENCE_START_EVENT:
            case YAML_MAPPING_START_EVENT: {
                // Checks nesting in the text itself, before the stack grows. Depth that comes in
                // through aliases is caught when the collection closes.
                if (int(stack.size()) >= kMaxDepth) {
                    result = kErrDepth;
                    break;
                }
                auto n = std::make_shared<Node>();
                n->kind = ev.type == YAML_SEQUENCE_START_EVENT ? Node::Sequence : Node::Mapping;
                const yaml_char_t *a = ev.type == YAML_SEQUENCE_START_EVENT ? ev.data.sequence_start.anchor
                                                                             : ev.data.mapping_start.anchor;
                // Attached before the push, so that the node goes into its parent and not into
                // itself. Its items arrive later through the shared pointer.
                attach(n);
                stack.push_back({n, a ? reinterpret_cast<const char *>(a) : ""});
                break;
            }
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                if (!stack.empty()) {
                    Node &n = *stack.back().node;
                    // The children are complete by now, so their sizes and depths can be summed
                    // without walking down the tree again.
                    measure(n);
                    if (n.depth > kMaxDepth)
                        result = kErrDepth;
                    else if (n.size > kMaxNodes)
                        result = kErrAliasSize;
                    // Published after measuring, so an alias brings a known size and depth, and
                    // before the pop, which destroys the frame holding the name.
                    if (!stack.back().anchor.empty())
                        anchors[stack.back().anchor] = stack.back().node;
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        }
        // The event owns its strings, so whatever is kept from it has been copied by now. The
        // cases above leave only the switch, so errors found there pass through here too.
        yaml_event_delete(&ev);
    }
    yaml_parser_delete(&parser);
    if (result == kErrDepth)
        error("yaml: nesting deeper than %d levels, refused", kMaxDepth);
    if (result == kErrAliasSize)
        error("yaml: document expands past %lld values, refused", static_cast<long long>(kMaxNodes));
    return result;
}

// A whole number or a float when the whole plain text reads as one.
bool read_number(const std::string &s, kiv_atom &a)
{
    // Returns false for text that is not a number as a whole and leaves the atom alone then. "-3",
    // "+7" and "010" are whole numbers; "5.", ".5" and "1e3" are floats; "-", "1e", "0x10" and
    // "1.2.3" are neither.
    if (s.empty())
        return false;
    if (s == ".inf" || s == "+.inf" || s == ".Inf") {
        atom_setfloat(&a, INFINITY);
        return true;
    }
    if (s == "-.inf" || s == "-.Inf") {
        atom_setfloat(&a, -INFINITY);
        return true;
    }
    if (s == ".nan" || s == ".NaN") {
        atom_setfloat(&a, NAN);
        return true;
    }
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    size_t digits = 0, frac = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        i++, digits++;
    bool isfloat = false;
    if (i < s.size() && s[i] == '.') {
        isfloat = true;
        i++;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            i++, frac++;
    }
    // At least one digit is needed on either side of the point, which rules out "", "-", "." and
    // ".e5".
    if (digits + frac == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        isfloat = true;
        i++;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            i++;
        size_t ed = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            i++, ed++;
        if (!ed)
            return false;
    }
    if (i != s.size())
        return false;
    if (!isfloat) {
        errno = 0;
        // Base 10 is given outright, so a leading zero does not mean octal: "010" is 10.
        long long v = std::strtoll(s.c_str(), nullptr, 10);
        atom_setlong(&a, kiv_atom_long(v)); // saturates past 64 bits
        return true;
    }
    atom_setfloat(&a, std::strtod(s.c_str(), nullptr));
    return true;
}

// Declared ahead because to_atom and to_dictionary call each other. Their recursion is bounded by
// the depth check in parse_tree, so they make none of their own.
kiv_dictionary *to_dictionary(const Node &n);

// The atom of a node: objects (dictionaries, atom arrays) are new and owned
// by the caller.
bool to_atom(const Node &n, kiv_atom &a)
{
    if (n.kind == Node::Scalar) {
        if (n.quoted || !read_number(n.text, a))
            atom_setsym(&a, gensym(n.text.c_str()));
        return true;
    }
    if (n.kind == Node::Mapping) {
        // A node reached through several aliases is converted anew each time, so each place owns
        // an object of its own. This is why the limit applies to the expanded size and not to the
        // nodes in memory.
        kiv_dictionary *d = to_dictionary(n);
        if (!d)
            return false;
        atom_setobj(&a, d);
        return true;
    }
    std::vector<kiv_atom> atoms(n.items.size());
    for (size_t i = 0; i < n.items.size(); i++) {
        if (!to_atom(*n.items[i], atoms[i])) {
            // The elements before i are already converted and nobody else owns them yet, so they
            // are freed here.
            for (size_t j = 0; j < i; j++)
                if (atoms[j].type == KIV_A_OBJ)
                    object_free(atoms[j].w.o);
            return false;
        }
    }
    kiv_atomarray *arr = atomarray_new(kiv_atom_long(atoms.size()), atoms.empty() ? nullptr : atoms.data());
    if (!arr)
        return false;
    // From here on the array owns its child objects, so freeing the array is enough to release a
    // whole nested value.
    atomarray_flags(arr, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    atom_setobj(&a, arr);
    return true;
}

// Returns a new dictionary owned by the caller, or null with everything made so far freed. Keys go
// by their text alone, so 12 and "12" name the same entry.
kiv_dictionary *to_dictionary(const Node &n)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    for (size_t i = 0; i + 1 < n.items.size(); i += 2) {
        const Node &k = *n.items[i];
        const Node &v = *n.items[i + 1];
        if (k.kind != Node::Scalar) {
            error("yaml: a mapping key must be a scalar");
            object_free(d);
            return nullptr;
        }
        kiv_atom a{};
        if (!to_atom(v, a)) {
            object_free(d);
            return nullptr;
        }
        kiv_symbol *key = gensym(k.text.c_str());
        // An object atom comes from a sequence or from a mapping, and the node's kind tells which
        // append call fits.
        kiv_err e = a.type == KIV_A_OBJ && v.kind == Node::Sequence ? dictionary_appendatomarray(d, key, a.w.o)
                    : a.type == KIV_A_OBJ                          ? dictionary_appenddictionary(d, key, a.w.o)
                                                                   : dictionary_appendatom(d, key, &a);
        // A value that was not appended still belongs to this function, so it is freed apart from
        // the dictionary.
        if (e) {
            if (a.type == KIV_A_OBJ)
                object_free(a.w.o);
            object_free(d);
            return nullptr;
        }
    }
    return d;
}

// ---- writing ----

struct Emitter {
    // libyaml keeps the address of this struct as the data for sink, so an Emitter must not be
    // copied or moved once its output is set.
    yaml_emitter_t em;
    std::string out;
    bool ok = true;

    static int sink(void *data, unsigned char *buffer, size_t size)
    {
        static_cast<Emitter *>(data)->out.append(reinterpret_cast<char *>(buffer), size);
        return 1;
    }
    // The first failure sticks: later events are no longer passed on, so a caller can emit several
    // and look at ok once.
    bool emit(yaml_event_t &ev)
    {
        if (ok && !yaml_emitter_emit(&em, &ev))
            ok = false;
        return ok;
    }
    void scalar(const std::string &s, bool quote)
    {
        yaml_event_t ev;
        // The two 1s let the tag be left out for plain and quoted style alike. With the "any"
        // style libyaml picks plain text where the syntax allows it and quotes where it does not.
        yaml_scalar_event_initialize(&ev, nullptr, nullptr,
                                     reinterpret_cast<yaml_char_t *>(const_cast<char *>(s.c_str())), int(s.size()),
                                     1, 1, quote ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE);
        emit(ev);
    }
};

std::string float_text(double f)
{
    if (std::isnan(f))
        return ".nan";
    if (std::isinf(f))
        return f > 0 ? ".inf" : "-.inf";
    // 17 significant digits are enough to read the same double back; 0.1 becomes
    // "0.10000000000000001".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", f);
    std::string s = buf;
    // 3.0 prints as "3", which would read back as a whole number, so it becomes "3.0". "1e+20" has
    // an exponent and already reads as a float.
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

bool write_dict(Emitter &e, kiv_dictionary *d, int depth);

bool write_atoms(Emitter &e, kiv_atom_long ac, const kiv_atom *av, int depth);

// depth is the level of the collection that holds this atom; a nested collection is written one
// level deeper.
bool write_atom(Emitter &e, const kiv_atom &a, int depth)
{
    switch (a.type) {
    case KIV_A_LONG:
        e.scalar(std::to_string(static_cast<long long>(a.w.l)), false);
        return e.ok;
    case KIV_A_FLOAT:
        e.scalar(float_text(a.w.f), false);
        return e.ok;
    case KIV_A_SYM: {
        std::string s = a.w.s ? a.w.s->name : "";
        kiv_atom probe{};
        // Asks the reader's own test, so writing and reading agree: the symbol 12 is written as
        // "12" in quotes and comes back as a symbol. An empty symbol is quoted so that it shows in
        // the text.
        e.scalar(s, s.empty() || read_number(s, probe));
        return e.ok;
    }
    case KIV_A_OBJ:
        if (atomisdictionary(&a))
            return write_dict(e, reinterpret_cast<kiv_dictionary *>(a.w.o), depth + 1);
        if (atomisatomarray(&a)) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(a.w.o), &ac, &av);
            return write_atoms(e, ac, av, depth + 1);
        }
        if (atomisstring(&a)) {
            const char *t = string_getptr(reinterpret_cast<kiv_string *>(a.w.o));
            // Quoted, so digits stay text; on reading, the string object comes back as a symbol.
            e.scalar(t ? t : "", true);
            return e.ok;
        }
        // An object of another class is written as an empty string, because its key or its place
        // in the list still needs a value.
        e.scalar("", true);
        return e.ok;
    default: {
        const char *t = atom_string(&a);
        e.scalar(t ? t : "", true);
        return e.ok;
    }
    }
}

bool write_atoms(Emitter &e, kiv_atom_long ac, const kiv_atom *av, int depth)
{
    // Also ends the recursion when a collection contains itself. A false result leaves the
    // sequence open, and yaml_dictionary_totext then drops the whole text.
    if (depth > kMaxDepth)
        return false;
    yaml_event_t ev;
    yaml_sequence_start_event_initialize(&ev, nullptr, nullptr, 1, YAML_ANY_SEQUENCE_STYLE);
    if (!e.emit(ev))
        return false;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (!write_atom(e, av[i], depth))
            return false;
    yaml_sequence_end_event_initialize(&ev);
    return e.emit(ev);
}

bool write_dict(Emitter &e, kiv_dictionary *d, int depth)
{
    // The root is written at level 1. A dictionary inside an array inside the root is at level 3:
    // one more for the array, one more for the dictionary.
    if (depth > kMaxDepth)
        return false;
    yaml_event_t ev;
    yaml_mapping_start_event_initialize(&ev, nullptr, nullptr, 1, YAML_ANY_MAPPING_STYLE);
    if (!e.emit(ev))
        return false;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    bool ok = true;
    // Failures end the loop through ok and not by a return, so that the key list is freed below in
    // every case.
    for (kiv_atom_long i = 0; ok && i < n; i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        dictionary_getatoms_ext(d, keys[i], 0, &ac, &av);
        // A numeric key needs no quotes, since the reader takes the text of a key and never tries
        // it as a number.
        e.scalar(keys[i]->name, false);
        // Decided by the kind of entry, not by the atom count, so an array of one element is
        // written as a list and not as a bare value. An entry without atoms gets an empty string,
        // since a key must be followed by a value.
        if (dictionary_entryisatomarray(d, keys[i]))
            ok = write_atoms(e, ac, av, depth + 1);
        else if (ac >= 1)
            ok = write_atom(e, av[0], depth);
        else
            e.scalar("", true);
        ok = ok && e.ok;
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    if (!ok)
        return false;
    yaml_mapping_end_event_initialize(&ev);
    return e.emit(ev);
}

// ---- the class ----

struct kiv_yaml {
    kiv_object ob;
};

kiv_class *g_class = nullptr;

void *yaml_new()
{
    return g_class ? object_alloc(g_class) : nullptr;
}

// The system path of a name in a folder (path id 0: the name is a full path).
bool full_name(short path, const char *name, char (&full)[4096])
{
    return path_topathname_min(path, name, full, sizeof full) == 0;
}

// Reads the whole file into memory before parsing. The dictionary is handed over through out on
// success only, and then belongs to the caller.
kiv_err yaml_read(kiv_yaml *, const char *name, short path, kiv_dictionary **out)
{
    char full[4096];
    if (!name || !out || !full_name(path, name, full))
        return kErrFile;
    std::string text;
    if (!kiv::plat::file_read_all(full, &text)) {
        error("yaml: cannot open %s: %s", full, kiv::plat::file_open_failure());
        return kErrFile;
    }
    return yaml_text_todictionary(text.data(), kiv_atom_long(text.size()), out);
}

kiv_err yaml_write(kiv_yaml *, kiv_dictionary *d, const char *name, short path)
{
    char full[4096];
    if (!d || !name || !full_name(path, name, full))
        return kErrFile;
    kiv_handle h = nullptr;
    // The text is made before the file is opened, because opening truncates it: a dictionary that
    // can't be written leaves an existing file as it was.
    kiv_err e = yaml_dictionary_totext(d, &h);
    if (e)
        return e;
    std::ofstream f(full, std::ios::binary | std::ios::trunc);
    if (f)
        f.write(h->data, std::streamsize(h->size));
    bool ok = bool(f);
    sysmem_freehandle(h);
    if (!ok) {
        error("yaml: cannot write %s", full);
        return kErrFile;
    }
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err yaml_text_todictionary(const char *text, kiv_atom_long length, kiv_dictionary **out)
{
    if (!text || length < 0 || !out)
        return kErrSyntax;
    try {
        NodeP root;
        kiv_err e = parse_tree(text, size_t(length), root);
        if (e)
            return e;
        // Text without a document leaves root null, and a bare "---" gives an empty plain scalar;
        // both become an empty dictionary. A list, a non-empty scalar or a quoted empty string at
        // the top is refused.
        if (!root || root->kind != Node::Mapping) {
            if (root && root->kind == Node::Scalar && root->text.empty() && !root->quoted) {
                // an empty document is an empty dictionary
            } else if (root) {
                error("yaml: the document is not a mapping");
                return kErrShape;
            }
            kiv_dictionary *d = dictionary_new();
            if (!d)
                return kErrShape;
            *out = d;
            return 0;
        }
        kiv_dictionary *d = to_dictionary(*root);
        if (!d)
            return kErrShape;
        *out = d;
        return 0;
    } catch (const std::bad_alloc &) {
        error("yaml: out of memory");
        return kErrAliasSize;
    }
}

extern "C" KIV_EXPORT kiv_err yaml_dictionary_totext(kiv_dictionary *d, kiv_handle *out)
{
    if (!d || !out)
        return kErrFile;
    try {
        Emitter e;
        if (!yaml_emitter_initialize(&e.em))
            return kErrFile;
        yaml_emitter_set_output(&e.em, &Emitter::sink, &e);
        yaml_emitter_set_unicode(&e.em, 1);
        yaml_event_t ev;
        // libyaml takes events only in a fixed order: stream start, document start, one value,
        // document end, stream end. Once write_dict has failed the closing events are left out,
        // because its collections are still open.
        yaml_stream_start_event_initialize(&ev, YAML_UTF8_ENCODING);
        e.emit(ev);
        // The final 1 makes the start implicit, so no "---" line is asked for; the document end
        // below is implicit in the same way.
        yaml_document_start_event_initialize(&ev, nullptr, nullptr, nullptr, 1);
        e.emit(ev);
        bool ok = write_dict(e, d, 1);
        if (ok) {
            yaml_document_end_event_initialize(&ev, 1);
            e.emit(ev);
            yaml_stream_end_event_initialize(&ev);
            e.emit(ev);
        }
        ok = ok && e.ok;
        // Deleted on both the good and the failed route. The stream end has flushed the text into
        // e.out by now, so nothing is lost.
        yaml_emitter_delete(&e.em);
        if (!ok) {
            error("yaml: dictionary nests deeper than %d levels or cannot be written", kMaxDepth);
            return kErrDepth;
        }
        kiv_handle h = sysmem_newhandle(0);
        // The handle is grown by one byte for a terminating zero and then set back, so its size
        // counts the text alone: "a: 1" with its newline gives 5. yaml_write depends on that size.
        if (!h || sysmem_ptrandhand(e.out.data(), h, kiv_atom_long(e.out.size())) != 0 ||
            sysmem_resizehandle(h, kiv_atom_long(e.out.size()) + 1) != 0) {
            sysmem_freehandle(h);
            return kErrFile;
        }
        h->data[e.out.size()] = 0;
        sysmem_resizehandle(h, kiv_atom_long(e.out.size()));
        *out = h;
        return 0;
    } catch (const std::bad_alloc &) {
        return kErrFile;
    }
}

// Makes the class "yaml" and registers it in "nobox" (once).
extern "C" KIV_EXPORT kiv_err yaml_classinit(void)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // The class is made once and kept even if registering fails, so a later call only registers
    // again. A duplicate answer counts as success, which makes repeated calls harmless.
    if (!g_class) {
        kiv_class *c = class_new("yaml", M(yaml_new), nullptr, sizeof(kiv_yaml), nullptr, 0);
        if (!c)
            return KIV_ERR_GENERIC;
        class_addmethod(c, M(yaml_read), "dictionary_yamlread", KIV_A_CANT, 0);
        class_addmethod(c, M(yaml_write), "dictionary_yamlwrite", KIV_A_CANT, 0);
        g_class = c;
    }
    kiv_err err = class_register(gensym("nobox"), g_class);
    return err == KIV_ERR_DUPLICATE ? KIV_ERR_NONE : err;
}

void yaml_fill_hooks()
{
    // Only stores the function; the class itself is not made until the hook is called.
    kiv::container_hooks.yaml_classinit = yaml_classinit;
}

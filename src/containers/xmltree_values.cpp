// The XML tree: node values (atoms or a string), element attribute values,
// character data and the conversions between values and text.
#include "containers/xmltree_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using kiv::xml::syms;
using node_t = kiv_xmltree_node;

namespace {

// Longest text form of an atom value.
constexpr kiv_atom_long kAtomTextSize = 8224;

// Every atom of the text, read with readatom.
std::vector<kiv_atom> read_atoms(const char *text, kiv_atom_long limit)
{
    std::vector<kiv_atom> out;
    if (!text || limit <= 0)
        return out;
    std::unique_ptr<char[]> word(new char[KIV_READATOM_WORDSIZE]);
    const char *p = text;
    const kiv_atom_long end = kiv_atom_long(std::strlen(text));
    kiv_atom_long pos = 0;
    kiv_atom a{};
    // The limit is tested before readatom runs, so no atom is read past it. p and pos go by
    // address and carry the reading place from call to call.
    while (kiv_atom_long(out.size()) < limit && readatom(word.get(), &p, &pos, end, &a))
        out.push_back(a);
    return out;
}

// The value's atoms: stored ones, or the string read as atoms.
std::vector<kiv_atom> value_atoms(node_t *x)
{
    // The stored block is copied, so the result stays valid after the node's value is cleared or
    // replaced.
    if (x->valuekind == KIV_XML_VALUE_ATOMS && x->v_atoms)
        return std::vector<kiv_atom>(x->v_atoms, x->v_atoms + x->v_count);
    if (x->valuekind == KIV_XML_VALUE_STRING)
        return read_atoms(x->v_string, INT32_MAX);
    return {};
}

// Copies n bytes and adds a terminator, in a block to be released with sysmem_freeptr. An n of 0
// gives an empty string; null means the allocation failed.
char *dup_text(const char *text, size_t n)
{
    auto *p = static_cast<char *>(sysmem_newptr(kiv_atom_long(n) + 1));
    if (p) {
        if (n)
            std::memcpy(p, text, n);
        p[n] = 0;
    }
    return p;
}

// Replaces the data with a block of the new text.
kiv_atom_long set_data(kiv_xmltree_charnode *x, const std::string &s)
{
    // The new block is made before the old one is freed, so a failed allocation leaves data and
    // length as they were.
    char *p = dup_text(s.data(), s.size());
    if (!p)
        return -1;
    sysmem_freeptr(x->data);
    x->data = p;
    x->length = kiv_int32(s.size());
    return 0;
}

// Copies by length rather than up to a terminator. The editing methods change this copy and hand
// it to set_data.
std::string data_of(kiv_xmltree_charnode *x)
{
    return x->data ? std::string(x->data, size_t(x->length)) : std::string();
}

// The upper end is allowed, since inserting there appends; std::string::insert and erase throw on
// a position beyond it.
kiv_int32 clamp_offset(kiv_xmltree_charnode *x, kiv_int32 offset)
{
    return std::clamp<kiv_int32>(offset, 0, x->length);
}

// Getters of the first atom (or of every atom) of an atom list.
template <class T, class F>
kiv_atom_long fill(const std::vector<kiv_atom> &v, kiv_atom_long count, T *out, F get)
{
    // At most count values are written, but the result is the full number of atoms. With 5 atoms
    // and a count of 3, out gets 3 values and 5 is returned; a null out just asks for the number.
    if (out)
        for (kiv_atom_long i = 0; i < count && i < kiv_atom_long(v.size()); i++)
            out[i] = get(&v[size_t(i)]);
    return kiv_atom_long(v.size());
}

kiv_symbol *sym_of(const kiv_atom *a)
{
    return atom_getsym(a);
}
kiv_atom_long long_of(const kiv_atom *a)
{
    return atom_getlong(a);
}
float float_of(const kiv_atom *a)
{
    return float(atom_getfloat(a));
}

// The value of an element's attribute as atoms; false when it is missing.
bool attribute_atoms(kiv_xmltree_element *x, kiv_symbol *name, std::vector<kiv_atom> *out)
{
    // An attribute without a value gives true and an empty list, so callers that take the first
    // atom test the list as well.
    kiv_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    if (!a)
        return false;
    *out = value_atoms(&a->node);
    return true;
}

// Turns a plain array into atoms and stores them as the attribute's value. The result is that of
// xmltree_element_setattribute, so -1 also comes back when the attribute was newly made.
template <class T, class F>
kiv_atom_long set_array(kiv_xmltree_element *x, kiv_symbol *name, kiv_atom_long count, T *v, F set)
{
    if (!x || !name || !v || count < 0)
        return -1;
    std::vector<kiv_atom> atoms(static_cast<size_t>(count));
    for (kiv_atom_long i = 0; i < count; i++)
        set(&atoms[size_t(i)], v[i]);
    return xmltree_element_setattribute(x, name, count, atoms.data());
}

// The same conversion for a node's own value. A count of 0 clears the value; a negative count or a
// null array changes nothing and gives -1.
template <class T, class F> kiv_atom_long node_set_array(node_t *x, kiv_atom_long count, T *v, F set)
{
    if (!x || !v || count < 0)
        return -1;
    if (count == 0)
        return xmltree_node_clearvalue(x);
    std::vector<kiv_atom> atoms(static_cast<size_t>(count));
    for (kiv_atom_long i = 0; i < count; i++)
        set(&atoms[size_t(i)], v[i]);
    return xmltree_node_nodevalue(x, nullptr, count, atoms.data());
}

void set_sym(kiv_atom *a, kiv_symbol *s)
{
    atom_setsym(a, s);
}
template <class T> void set_long(kiv_atom *a, T v)
{
    atom_setlong(a, kiv_atom_long(v));
}
void set_float(kiv_atom *a, float v)
{
    atom_setfloat(a, double(v));
}

// Covers fewer characters than std::isspace: a vertical tab or form feed inside gathered text is
// copied as it is.
bool is_gather_space(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

} // namespace

// ---- shared helpers ----

namespace kiv::xml {

// Appends n bytes, which need no terminator. Gives -1, with the node unchanged, when the result
// would be too long or memory runs out.
kiv_atom_long charnode_append(kiv_xmltree_charnode *x, const char *text, size_t n)
{
    if (!x || !text)
        return 0;
    const size_t old = x->data ? size_t(x->length) : 0;
    // Keeps the length plus its terminator within kiv_int32, the type of x->length.
    if (old + n > size_t(INT32_MAX - 1))
        return -1;
    auto *p = static_cast<char *>(sysmem_newptr(kiv_atom_long(old + n + 1)));
    if (!p)
        return -1;
    if (old)
        std::memcpy(p, x->data, old);
    if (n)
        std::memcpy(p + old, text, n);
    p[old + n] = 0;
    // Freed only after both copies, so text may point into the node's own data.
    sysmem_freeptr(x->data);
    x->data = p;
    x->length = kiv_int32(old + n);
    return 0;
}

// A string comes back as it is, and no value gives an empty string. Atom text is cut at 8223
// characters, as one of the 8224 bytes holds the terminator.
std::string value_text(node_t *x)
{
    if (x->valuekind == KIV_XML_VALUE_STRING)
        return x->v_string ? x->v_string : "";
    if (x->valuekind == KIV_XML_VALUE_ATOMS) {
        std::vector<char> buf(static_cast<size_t>(kAtomTextSize));
        xmltree_atoms_totext(buf.data(), kAtomTextSize, x->v_count, x->v_atoms);
        return buf.data();
    }
    return "";
}

} // namespace kiv::xml

// ---- node values ----

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_clearvalue(kiv_xmltree_node *x)
{
    if (!x)
        return 0;
    sysmem_freeptr(x->v_atoms);
    x->v_atoms = nullptr;
    // v_string counts as the node's own block only while the kind is KIV_XML_VALUE_STRING, so this
    // test must come before valuekind is reset.
    if (x->valuekind == KIV_XML_VALUE_STRING)
        sysmem_freeptr(x->v_string);
    x->v_string = nullptr;
    x->v_count = 0;
    x->valuekind = KIV_XML_VALUE_NONE;
    return 0;
}

// Replaces the value with a copy of the atoms. The old value is freed first, so atoms must not
// point into the node's own v_atoms. A count of 0 or less, or null atoms, just clears the value
// and returns 0.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_nodevalue(kiv_xmltree_node *x, void *, kiv_atom_long count,
                                                           kiv_atom *atoms)
{
    if (!x)
        return -1;
    xmltree_node_clearvalue(x);
    if (count > 0 && atoms && count <= INT32_MAX) {
        auto *p = static_cast<kiv_atom *>(sysmem_newptr(count * kiv_atom_long(sizeof(kiv_atom))));
        if (!p)
            return 0;
        std::memcpy(p, atoms, size_t(count) * sizeof(kiv_atom));
        x->v_atoms = p;
        x->v_count = kiv_int32(count);
        x->valuekind = KIV_XML_VALUE_ATOMS;
    }
    return 0;
}

// Has two modes. A positive *count with a non-null *atoms means the caller's own array, filled up
// to that count; otherwise a new block is made, which the caller releases with sysmem_freeptr. A
// node without a value leaves both arguments untouched, so set them beforehand.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue(kiv_xmltree_node *x, void *, kiv_atom_long *count,
                                                              kiv_atom **atoms)
{
    if (!x || !count || !atoms || x->valuekind == KIV_XML_VALUE_NONE)
        return 0;
    if (*count > 0 && *atoms) {
        // the caller's array: at most its count
        std::vector<kiv_atom> v = x->valuekind == KIV_XML_VALUE_STRING ? read_atoms(x->v_string, *count)
                                                                      : value_atoms(x);
        // Stored atoms come back in full, so they are cut here: 5 atoms into an array of 3 copies
        // 3 and sets *count to 3.
        const kiv_atom_long n = std::min<kiv_atom_long>(*count, kiv_atom_long(v.size()));
        if (n)
            std::memcpy(*atoms, v.data(), size_t(n) * sizeof(kiv_atom));
        *count = n;
        return 0;
    }
    std::vector<kiv_atom> v = value_atoms(x);
    *count = kiv_atom_long(v.size());
    *atoms = nullptr;
    // An empty list allocates nothing and a failed allocation sets *count to 0, so a positive
    // *count means *atoms is valid.
    if (!v.empty()) {
        *atoms = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(v.size() * sizeof(kiv_atom))));
        if (*atoms)
            std::memcpy(*atoms, v.data(), v.size() * sizeof(kiv_atom));
        else
            *count = 0;
    }
    return 0;
}

// Stores the text unparsed; getters read it as atoms on each call. Null text becomes an empty
// string, which is still a value, unlike KIV_XML_VALUE_NONE. text must not point into the node's
// own v_string, which is freed before the copy.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_setnodevalasstring(kiv_xmltree_node *x, const char *text)
{
    if (!x)
        return -1;
    xmltree_node_clearvalue(x);
    if (!text)
        text = "";
    x->v_string = dup_text(text, std::strlen(text));
    if (x->v_string)
        x->valuekind = KIV_XML_VALUE_STRING;
    return 0;
}

// *size includes the terminator, both in and out. For the value "hello" and a buffer of 4, the
// buffer gets "hel" plus a zero and *size stays 4; with a null *text a new block of 6 bytes is
// returned, to be released with sysmem_freeptr.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_getnodevalasstring(kiv_xmltree_node *x, kiv_atom_long *size,
                                                                    char **text)
{
    if (!x || !size || !text)
        return -1;
    const std::string t = kiv::xml::value_text(x);
    const kiv_atom_long need = kiv_atom_long(t.size()) + 1;
    if (*text && *size > 0) {
        const kiv_atom_long n = std::min(need, *size);
        std::memcpy(*text, t.data(), size_t(n - 1));
        (*text)[n - 1] = 0;
        *size = n;
        return 0;
    }
    *text = dup_text(t.data(), t.size());
    *size = *text ? need : 0;
    return 0;
}

// Uses the first atom only; a null node or missing value gives the empty symbol, not null. The
// long and float getters fall back to 0 instead.
extern "C" KIV_EXPORT kiv_symbol *xmltree_node_getnodevalue_sym(kiv_xmltree_node *x)
{
    if (!x)
        return syms().empty;
    std::vector<kiv_atom> v = value_atoms(x);
    return v.empty() ? syms().empty : atom_getsym(&v[0]);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_long(kiv_xmltree_node *x)
{
    if (!x)
        return 0;
    std::vector<kiv_atom> v = value_atoms(x);
    return v.empty() ? 0 : atom_getlong(&v[0]);
}

extern "C" KIV_EXPORT float xmltree_node_getnodevalue_float(kiv_xmltree_node *x)
{
    if (!x)
        return 0;
    std::vector<kiv_atom> v = value_atoms(x);
    return v.empty() ? 0.f : float(atom_getfloat(&v[0]));
}

// The result is the number of atoms in the value and can exceed count, so a loop over out must
// stop at the smaller of the two.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_sym_array(kiv_xmltree_node *x, kiv_atom_long count,
                                                                        kiv_symbol **out)
{
    return x ? fill(value_atoms(x), count, out, sym_of) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_long_array(kiv_xmltree_node *x, kiv_atom_long count,
                                                                         kiv_atom_long *out)
{
    return x ? fill(value_atoms(x), count, out, long_of) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_getnodevalue_float_array(kiv_xmltree_node *x, kiv_atom_long count,
                                                                          float *out)
{
    return x ? fill(value_atoms(x), count, out, float_of) : 0;
}

// The value is passed as an array of one through its address, which works because the atoms made
// from it are copied before the call returns.
extern "C" KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_sym(kiv_xmltree_node *x, kiv_symbol *s)
{
    return x ? node_set_array(x, 1, &s, set_sym) : -1;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_long(kiv_xmltree_node *x, kiv_int32 v)
{
    return x ? node_set_array(x, 1, &v, set_long<kiv_int32>) : -1;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_float(kiv_xmltree_node *x, float v)
{
    return x ? node_set_array(x, 1, &v, set_float) : -1;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_sym_array(kiv_xmltree_node *x, kiv_atom_long count,
                                                                     kiv_symbol **v)
{
    return node_set_array(x, count, v, set_sym);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_long_array(kiv_xmltree_node *x, kiv_atom_long count,
                                                                      kiv_int32 *v)
{
    return node_set_array(x, count, v, set_long<kiv_int32>);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_nodevalue_float_array(kiv_xmltree_node *x, kiv_atom_long count,
                                                                       float *v)
{
    return node_set_array(x, count, v, set_float);
}

// ---- attribute values of an element ----

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_getattribute(kiv_xmltree_element *x, kiv_symbol *name,
                                                                 kiv_atom_long *count, kiv_atom **atoms)
{
    // -1 stands for a missing attribute; one that exists without a value gives 0 and leaves *count
    // and *atoms as they were.
    if (!x || !x->attributes)
        return -1;
    kiv_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    if (!a)
        return -1;
    // the "nodevalue" attribute's getter
    return xmltree_node_getnodevalue(&a->node, nullptr, count, atoms);
}

// An existing attribute gets its value replaced in place, so its node stays the same; otherwise a
// new one is made through the owner document.
extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattribute(kiv_xmltree_element *x, kiv_symbol *name,
                                                                 kiv_atom_long count, kiv_atom *atoms)
{
    if (!x)
        return -1;
    if (!x->attributes && !(x->attributes = linklist_new()))
        return -1;
    if (kiv_xmltree_attribute *a = xmltree_element_getattributenode(x, name))
        return xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    auto *doc = reinterpret_cast<kiv_xmltree_document *>(x->ownerdocument);
    kiv_xmltree_attribute *a = xmltree_document_createattribute(doc, name);
    if (!a)
        return -1;
    // The value is set before the attribute joins the element.
    xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    xmltree_element_setattributenode(x, a);
    return -1; // a new attribute reports -1 although it was set
}

// A null argument, a missing attribute and one without a value all give the same fallback;
// xmltree_element_getattribute tells the last two apart by its result.
extern "C" KIV_EXPORT kiv_symbol *xmltree_element_getattribute_sym(kiv_xmltree_element *x, kiv_symbol *name)
{
    std::vector<kiv_atom> v;
    if (!x || !name || !attribute_atoms(x, name, &v) || v.empty())
        return syms().empty;
    return atom_getsym(&v[0]);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_getattribute_long(kiv_xmltree_element *x, kiv_symbol *name)
{
    std::vector<kiv_atom> v;
    if (!x || !name || !attribute_atoms(x, name, &v) || v.empty())
        return 0;
    return atom_getlong(&v[0]);
}

extern "C" KIV_EXPORT float xmltree_element_getattribute_float(kiv_xmltree_element *x, kiv_symbol *name)
{
    std::vector<kiv_atom> v;
    if (!x || !name || !attribute_atoms(x, name, &v) || v.empty())
        return 0.f;
    return float(atom_getfloat(&v[0]));
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_getattribute_sym_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                           kiv_atom_long count, kiv_symbol **out)
{
    std::vector<kiv_atom> v;
    return x && name && attribute_atoms(x, name, &v) ? fill(v, count, out, sym_of) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_getattribute_long_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                            kiv_atom_long count, kiv_atom_long *out)
{
    std::vector<kiv_atom> v;
    return x && name && attribute_atoms(x, name, &v) ? fill(v, count, out, long_of) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_getattribute_float_array(kiv_xmltree_element *x,
                                                                             kiv_symbol *name, kiv_atom_long count,
                                                                             float *out)
{
    std::vector<kiv_atom> v;
    return x && name && attribute_atoms(x, name, &v) ? fill(v, count, out, float_of) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattribute_sym(kiv_xmltree_element *x, kiv_symbol *name,
                                                                     kiv_symbol *s)
{
    return set_array(x, name, 1, &s, set_sym);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattribute_long(kiv_xmltree_element *x, kiv_symbol *name,
                                                                      kiv_atom_long v)
{
    return set_array(x, name, 1, &v, set_long<kiv_atom_long>);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattribute_float(kiv_xmltree_element *x, kiv_symbol *name,
                                                                       float v)
{
    return set_array(x, name, 1, &v, set_float);
}

// A count of 0 keeps or makes the attribute but leaves it without a value.
extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattribute_sym_array(kiv_xmltree_element *x, kiv_symbol *name,
                                                                           kiv_atom_long count, kiv_symbol **v)
{
    return set_array(x, name, count, v, set_sym);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattribute_long_array(kiv_xmltree_element *x,
                                                                            kiv_symbol *name, kiv_atom_long count,
                                                                            kiv_int32 *v)
{
    return set_array(x, name, count, v, set_long<kiv_int32>);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_element_setattribute_float_array(kiv_xmltree_element *x,
                                                                             kiv_symbol *name, kiv_atom_long count,
                                                                             float *v)
{
    return set_array(x, name, count, v, set_float);
}

// ---- character data ----

extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_appenddata(kiv_xmltree_charnode *x, const char *text)
{
    if (!x || !text)
        return 0;
    kiv::xml::charnode_append(x, text, std::strlen(text));
    return 0;
}

// An offset past the end appends and a negative one inserts at the start: "XY" at 10 in "abc" goes
// to offset 3 and gives "abcXY".
extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_insertdata(kiv_xmltree_charnode *x, kiv_int32 offset,
                                                                const char *text)
{
    if (!x || !text)
        return 0;
    std::string s = data_of(x);
    s.insert(size_t(clamp_offset(x, offset)), text);
    set_data(x, s);
    return 0;
}

// A count past the end removes what is left: offset 4 and count 10 on "abcdef" leave "abcd". A
// negative offset moves to 0 without shortening count.
extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_deletedata(kiv_xmltree_charnode *x, kiv_int32 offset,
                                                                kiv_int32 count)
{
    if (!x || count <= 0)
        return 0;
    std::string s = data_of(x);
    s.erase(size_t(clamp_offset(x, offset)), size_t(count));
    set_data(x, s);
    return 0;
}

// Deletes, then inserts at the same offset: offset 4, count 2 and "XY" turn "abcdef" into "abcd"
// and then "abcdXY". A count of 0 or less makes it a plain insert, null text a plain delete. text
// must not point into the node's data, as the delete frees that block.
extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_replacedata(kiv_xmltree_charnode *x, kiv_int32 offset,
                                                                 kiv_int32 count, const char *text)
{
    if (!x)
        return 0;
    xmltree_charnode_deletedata(x, offset, count);
    xmltree_charnode_insertdata(x, offset, text);
    return 0;
}

// Returns a new block that the caller releases with sysmem_freeptr, or null when there is no data.
// A count below 1 gives an empty string.
extern "C" KIV_EXPORT char *xmltree_charnode_substringdata(kiv_xmltree_charnode *x, kiv_int32 offset,
                                                           kiv_int32 count)
{
    if (!x || !x->data || x->length <= 0)
        return nullptr;
    offset = std::clamp<kiv_int32>(offset, 0, x->length - 1);
    kiv_int32 n = count < 1 ? 0 : count;
    // For "hello" with offset 1, cut is 3: count 2 gives "el" and count 10 gives "ell". The
    // clamped offset keeps cut at 0 or more.
    const kiv_int32 cut = x->length - offset - 1;  // one less than what remains
    if (n >= cut)
        n = cut;
    return dup_text(x->data + offset, size_t(n));
}

// Adds one text node's characters to a shared buffer. g->used carries the end position from one
// call to the next, so the text of several nodes collects in order. Other node types and empty
// data add nothing.
extern "C" KIV_EXPORT kiv_atom_long xmltree_charnode_gathertext(void *node, void *gather)
{
    auto *x = static_cast<kiv_xmltree_charnode *>(node);
    auto *g = static_cast<kiv_xmltree_gather *>(gather);
    if (!x || !g || !g->text || g->capacity < 1 || x->node.nodetype != syms().text || !x->data || x->length <= 0)
        return 0;
    // Data holding this marker anywhere is left out whole.
    if (std::strstr(x->data, "TEXT_HERE"))
        return 0;
    // Data of nothing but whitespace adds nothing, not even a separator. The cast matters because
    // std::isspace is undefined for negative char values.
    const char *p = x->data;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        p++;
    if (!*p)
        return 0;
    // One byte is kept for the terminator, and used is clamped so that a value out of range can't
    // index outside the buffer.
    const kiv_int32 limit = g->capacity - 1;
    kiv_int32 n = std::clamp<kiv_int32>(g->used, 0, limit);
    if (n > 0 && n < limit)
        g->text[n++] = ' ';
    // Whitespace becomes a space unless the last character written is one, so a run shrinks to a
    // single space. With "abc" gathered, a capacity of 16 and the data say "x", two line feeds and
    // y, the buffer ends as abc say 'x' y and used as 13.
    for (; *p && n < limit; p++) {
        char c = *p;
        if (c == '"')
            c = '\'';
        if (is_gather_space(c)) {
            if (n > 0 && g->text[n - 1] == ' ')
                continue;
            c = ' ';
        }
        g->text[n++] = c;
    }
    g->text[n] = 0;
    g->used = n;
    return 0;
}

// ---- conversions ----

extern "C" KIV_EXPORT kiv_atom_long xmltree_text_toatoms(const char *text, kiv_atom_long *count, kiv_atom *atoms)
{
    if (!count)
        return -1;
    // *count is the room in atoms on entry and the number stored on return. Without an array or
    // room nothing is read.
    if (!atoms || *count <= 0) {
        *count = 0;
        return 0;
    }
    std::vector<kiv_atom> v = read_atoms(text, *count);
    if (!v.empty())
        std::memcpy(atoms, v.data(), v.size() * sizeof(kiv_atom));
    *count = kiv_atom_long(v.size());
    return 0;
}

// Returns the text length without the terminator. Text that doesn't fit is cut at size - 1
// characters, and null atoms give an empty string.
extern "C" KIV_EXPORT kiv_atom_long xmltree_atoms_totext(char *text, kiv_atom_long size, kiv_atom_long count,
                                                         const kiv_atom *atoms)
{
    if (!text || size <= 0)
        return 0;
    std::string s;
    // Wide enough for %f, whose longest result for a double is a little over 300 characters.
    char buf[512];
    for (kiv_atom_long i = 0; atoms && i < count; i++) {
        const kiv_atom &a = atoms[i];
        switch (a.type) {
        case KIV_A_LONG:
            std::snprintf(buf, sizeof buf, "%lld ", static_cast<long long>(a.w.l));
            s += buf;
            break;
        case KIV_A_FLOAT: {
            // Trailing zeros are dropped but the point stays: 0.5 becomes "0.5" and 3 becomes
            // "3.", which still tells it from the integer 3.
            std::snprintf(buf, sizeof buf, "%f", a.w.f);
            std::string f = buf;
            if (f.find('.') != std::string::npos)
                while (!f.empty() && f.back() == '0')
                    f.pop_back();
            s += f;
            s += ' ';
            break;
        }
        case KIV_A_SYM:
            s += a.w.s && a.w.s->name ? a.w.s->name : "";
            s += ' ';
            break;
        case KIV_A_OBJ:
            // The object is checked before its class name is asked for; a null or bad one is
            // written as a fixed word.
            if (a.w.o && !object_isnogood(a.w.o)) {
                s += object_classname(a.w.o)->name;
                s += ' ';
            } else {
                s += "pointer ";
            }
            break;
        case KIV_A_DOLLAR:
            std::snprintf(buf, sizeof buf, "$%lld ", static_cast<long long>(a.w.l));
            s += buf;
            break;
        case KIV_A_DOLLSYM:
            s += '$';
            s += a.w.s && a.w.s->name ? a.w.s->name : "";
            break;
        case KIV_A_COMMA:
            // Takes back the space left by the atom before, so 1, a comma and 2 give "1, 2" and
            // not "1 , 2".
            if (!s.empty())
                s.pop_back();
            s += ", ";
            break;
        default:
            break;
        }
    }
    // Drops the space left after the last atom, before the text is measured against size.
    if (!s.empty() && s.back() == ' ')
        s.pop_back();
    const size_t n = std::min(s.size(), size_t(size - 1));
    std::memcpy(text, s.data(), n);
    text[n] = 0;
    return kiv_atom_long(n);
}

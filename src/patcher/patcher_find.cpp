// The patcher's "find": the boxes whose text holds a search text (ignoring
// case; a box without text is searched by its object's class name), and the
// subpatchers of its boxes that hold matches, with their counts. Also the
// display label a subpatcher is listed under.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The cast matters where char is signed: tolower is undefined for negative values other than EOF,
// which bytes above 127 would become.
char lower(char c)
{
    return char(std::tolower(static_cast<unsigned char>(c)));
}

// Whether hay holds needle, ASCII letters compared without case.
bool holds(std::string_view hay, std::string_view needle)
{
    // std::search finds an empty needle at the start of any text, so it is turned away here. A
    // find with null or empty text thus matches nothing.
    if (needle.empty() || needle.size() > hay.size())
        return false;
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return lower(a) == lower(b); }) != hay.end();
}

// The text a box is searched by.
std::string box_text(void *box)
{
    // A text field that answers wins even when its text is empty; the class name is used only
    // without a field or when the field gives no text. The length is clamped, so a size of -1
    // reads no characters.
    if (void *tf = jbox_get_textfield(box)) {
        char *text = nullptr;
        kiv_int32 size = 0;
        if (object_method(tf, gensym("gettextptr"), &text, &size) == nullptr && text)
            return std::string(text, strnlen(text, size_t(std::max<kiv_int32>(size, 0))));
    }
    void *o = jbox_get_object(box);
    kiv_symbol *cls = o ? object_classname(o) : nullptr;
    return cls ? cls->name : "";
}

std::vector<void *> subpatchers_of(void *box)
{
    std::vector<void *> out;
    void *o = jbox_get_object(box);
    if (!o)
        return out;
    kiv_atom_long index = 0;
    // i only bounds the walk; the position is index, which object_subpatcher gets by address.
    // Answers that are not patchers never enter out, so repeats of those are stopped by the limit
    // alone.
    for (int i = 0; i < 4096; i++) { // an object answering the same one for every index ends the walk
        void *sp = object_subpatcher(o, &index, nullptr);
        if (!sp || std::find(out.begin(), out.end(), sp) != out.end())
            break;
        if (ispatcher(sp))
            out.push_back(sp);
    }
    return out;
}

// Matches in p and every patcher inside it; depth guards a patcher that
// holds itself.
long count_within(void *p, std::string_view text, int depth)
{
    // jpatcher_find starts at depth 1, so 64 nested levels are counted and anything deeper adds 0.
    if (depth > 64)
        return 0;
    long n = 0;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        if (holds(box_text(b), text))
            n++;
        for (void *sp : subpatchers_of(b))
            n += count_within(sp, text, depth + 1);
    }
    return n;
}

// Copies the atoms into a sysmem block that passes to the caller of the find. Null stands for an
// empty list and also for a failed allocation.
kiv_atom *atoms_of(const std::vector<kiv_atom> &v)
{
    if (v.empty())
        return nullptr;
    auto *a = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(v.size() * sizeof(kiv_atom))));
    if (a)
        std::copy(v.begin(), v.end(), a);
    return a;
}

// Drops the error code: the sender sees results only through the out pointers.
void *m_find(kiv_patcher *p, const char *text, kiv_atom_long flags, kiv_atom_long *count, kiv_atom **matches,
             kiv_atom_long *subcount, kiv_atom **subs)
{
    jpatcher_find(p, text, flags, count, matches, subcount, subs);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_err jpatcher_find(void *p, const char *text, kiv_atom_long, kiv_atom_long *count,
                                            kiv_atom **matches, kiv_atom_long *subcount, kiv_atom **subs)
{
    // The outputs are cleared before p is checked, so a failed call leaves zero counts and null
    // lists. Each out pointer may be null.
    for (kiv_atom_long *n : {count, subcount})
        if (n)
            *n = 0;
    for (kiv_atom **a : {matches, subs})
        if (a)
            *a = nullptr;
    kiv_patcher *x = patcher_cast(p);
    if (!x)
        return KIV_ERR_INVALID_PTR;
    const std::string_view needle = text ? text : "";
    std::vector<kiv_atom> found, inner;
    // Only boxes directly in x are listed as matches. Those further down are reported as one total
    // per subpatcher, which includes the patchers nested inside it.
    for (void *b = jpatcher_get_firstobject(x); b; b = jbox_get_nextobject(b)) {
        if (holds(box_text(b), needle)) {
            kiv_atom a;
            atom_setobj(&a, b);
            found.push_back(a);
        }
        for (void *sp : subpatchers_of(b)) {
            kiv_patcher *s = patcher_cast(sp);
            const long n = s ? count_within(s, needle, 1) : 0;
            if (n <= 0)
                continue;
            // Each subpatcher with matches adds two atoms, its id and its count. Totals of 3 and 1
            // give id, 3, id, 1, and subcount is 2, the number of pairs.
            kiv_atom pair[2];
            atom_setsym(&pair[0], s->patcherid);
            atom_setlong(&pair[1], n);
            inner.insert(inner.end(), pair, pair + 2);
        }
    }
    if (count)
        *count = kiv_atom_long(found.size());
    if (matches)
        *matches = atoms_of(found);
    if (subcount)
        *subcount = kiv_atom_long(inner.size() / 2);
    if (subs)
        *subs = atoms_of(inner);
    return 0;
}

// Builds the label in a sysmem block that the caller owns on success; on failure *text stays null.
extern "C" KIV_EXPORT kiv_err jpatcher_getdisplaylabel(void *p, char **text)
{
    if (!text)
        return KIV_ERR_INVALID_PTR;
    *text = nullptr;
    kiv_patcher *x = patcher_cast(p);
    if (!x)
        return KIV_ERR_INVALID_PTR;
    std::string label;
    void *box = jpatcher_get_box(x);
    // The text field is checked first because box_text would otherwise fall back to the class
    // name, which belongs to the other form of label. Box text "p synth" gives "subpatcher p
    // synth"; without text, class "poly" and name "voice" give "poly voice", and a patcher without
    // a box starts with "patcher".
    const std::string boxtext = box && jbox_get_textfield(box) ? box_text(box) : std::string();
    if (!boxtext.empty()) {
        label = "subpatcher " + boxtext;
    } else {
        void *owner = box ? jbox_get_object(box) : nullptr;
        kiv_symbol *cls = owner ? object_classname(owner) : nullptr;
        kiv_symbol *name = jpatcher_get_name(x);
        label = std::string(cls ? cls->name : "patcher");
        if (name && name->name[0])
            label += std::string(" ") + name->name;
    }
    *text = static_cast<char *>(sysmem_newptr(kiv_atom_long(label.size() + 1)));
    if (!*text)
        return KIV_ERR_OUT_OF_MEM;
    // The extra byte copies the terminating zero.
    std::memcpy(*text, label.c_str(), label.size() + 1);
    return 0;
}

void patcher_find_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_find), "find", KIV_A_CANT, 0);
}

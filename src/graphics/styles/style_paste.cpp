// Comparing styles, settling pasted styles that clash with a patcher's, and
// flattening a style with its parents into one.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/graphics_convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace kiv::styles {
namespace {

// Judges styles by what a reader would get: both sides are read through style_getvalue into room
// for four atoms, so a fill counts by its colour and a colour by its 8-bit channels. A pasted
// dictionary is first made into a style, which is then stored, dropped in favour of one with the
// same name, or kept briefly under a unique name to read what a box would show with it. Flattening
// walks from a style up through its parents and lets the nearer one win.
constexpr int kMaxChain = 64;

// The sorted keys of d (none for null).
std::vector<kiv_symbol *> sorted_keys(kiv_dictionary *d)
{
    std::vector<kiv_symbol *> out;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (d && dictionary_getkeys(d, &n, &keys) == 0 && n > 0) {
        out.assign(keys, keys + n);
        symbolarray_sort(n, out.data());
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    return out;
}

kiv_dictionary *sub_dictionary(kiv_dictionary *values, kiv_symbol *attr)
{
    void *o = nullptr;
    if (!values || dictionary_getdictionary(values, attr, &o) != 0)
        return nullptr;
    return static_cast<kiv_dictionary *>(o);
}

// A colour channel as a number: symbols read without the locale.
double channel(const kiv_atom *a)
{
    switch (atom_gettype(a)) {
    case KIV_A_LONG:
    case KIV_A_FLOAT:
        return atom_getfloat(a);
    case KIV_A_SYM: {
        const char *text = atom_getsym(a) ? atom_getsym(a)->name : "";
        const char *end = text + std::strlen(text);
        const char *from = text;
        // from_chars takes neither leading blanks nor a plus sign, so both are stepped over: "
        // +0.5" reads as 0.5. Text after the number is ignored, and text with no number gives a
        // warning and 0.
        while (from < end && (*from == ' ' || *from == '\t'))
            from++;
        if (from < end && *from == '+')
            from++;
        double v = 0;
        auto [ptr, ec] = std::from_chars(from, end, v);
        if (ec != std::errc() || ptr == from) {
            post_warning("%s: bad number", text);
            return 0;
        }
        return v;
    }
    default:
        return 0;
    }
}

// A channel at 8 bits: saturating, NaN as 0.
int64_t eight_bit(double v)
{
    if (std::isnan(v))
        return 0;
    // 0.5 becomes 127.5 and rounds to 128, and 0.501 becomes 127.755 and rounds to 128 too, so the
    // two count as the same channel.
    return graphics::to_whole(v * 255.0, graphics::Round::HalfUp, INT32_MIN, INT32_MAX);
}

bool values_agree(kiv_atom_long na, kiv_atom *a, kiv_atom_long nb, kiv_atom *b)
{
    if (na != nb)
        return false;
    if (na == 4)
        return style_colorequals(a, b) != 0;
    if (na == 1 && atom_gettype(a) == KIV_A_OBJ && atom_gettype(b) == KIV_A_OBJ)
        return true;
    return na == 0 || atom_equals(a, b);
}

} // namespace
} // namespace kiv::styles

using namespace kiv::styles;

extern "C" KIV_EXPORT kiv_atom_long style_colorequals(kiv_atom *a, kiv_atom *b)
{
    if (!a || !b)
        return 0;
    for (int i = 0; i < 4; i++)
        if (eight_bit(channel(a + i)) != eight_bit(channel(b + i)))
            return 0;
    return 1;
}

extern "C" KIV_EXPORT kiv_atom_long style_atomsequal(kiv_atom_long ac, kiv_atom *av, kiv_atom_long bc, kiv_atom *bv)
{
    if (ac != bc)
        return 0;
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) == KIV_A_FLOAT && atom_gettype(bv + i) == KIV_A_FLOAT) {
            // The negated test makes NaN unequal to any number. 0.5 and 0.5004 agree, 0.5 and
            // 0.502 do not; a long against a float gets no such tolerance here.
            if (!(std::fabs(atom_getfloat(av + i) - atom_getfloat(bv + i)) < 0.001))
                return 0;
        } else if (!atom_equals(av + i, bv + i)) {
            return 0;
        }
    }
    return 1;
}

extern "C" KIV_EXPORT kiv_atom_long style_equals(kiv_style *a, kiv_style *b)
{
    if (!as_style(a) || !as_style(b))
        return 0;
    if (a == b)
        return 1;
    ReadGuard held;
    if (a->multi != b->multi)
        return 0;
    const std::vector<kiv_symbol *> attrs = sorted_keys(a->values);
    if (attrs != sorted_keys(b->values))
        return 0;
    for (kiv_symbol *attr : attrs) {
        const std::vector<kiv_symbol *> ka = sorted_keys(sub_dictionary(a->values, attr));
        const std::vector<kiv_symbol *> kb = sorted_keys(sub_dictionary(b->values, attr));
        if (ka.size() != kb.size())
            return 0;
        for (size_t i = 0; i < ka.size(); i++) {
            // Stack room for four atoms leaves nothing to free and makes style_value answer a fill
            // with its colour. The counts start at 4 for each pair because the call overwrites
            // them.
            kiv_atom ba[4], bb[4];
            kiv_atom *pa = ba, *pb = bb;
            kiv_atom_long na = 4, nb = 4;
            if (style_getvalue(a, attr, attr, ka[i], &na, &pa, nullptr) != 0)
                na = 0;
            if (style_getvalue(b, attr, attr, kb[i], &nb, &pb, nullptr) != 0)
                nb = 0;
            if (!values_agree(na, pa, nb, pb))
                return 0;
        }
    }
    return 1;
}

extern "C" KIV_EXPORT void style_importpasted(void *patcher, kiv_dictionary *d, char *conflict)
{
    kiv_style *s = d ? style_fromdictionary(d) : nullptr;
    if (!s)
        return;
    if (!s->name || !s->name->name[0]) {
        WriteGuard held;
        object_free(s);
        return;
    }
    // The style already in the patcher stays and the pasted one is dropped. conflict is set to 1
    // but never cleared here, so the caller must start it at 0 and can pass the same flag for
    // several styles.
    if (kiv_style *have = style_lookup(patcher, s->name)) {
        if (!style_equals(have, s) && conflict)
            *conflict = 1;
        WriteGuard held;
        object_free(s);
        return;
    }
    style_store(patcher, s->name, s);
}

extern "C" KIV_EXPORT void style_applypasted(void *patcher, void *box, kiv_symbol *name, kiv_dictionary *d)
{
    if (!box || !name || !d)
        return;
    // the style is switched under the box without the take-over of a set
    // of "style", which would clear the box's own values
    kiv_style *temp = style_fromdictionary(d);
    if (!temp) {
        object_obex_storesym(box, sy().style, name);
        return;
    }
    kiv_symbol *tempname = symbol_unique();
    temp->name = tempname;
    style_store(patcher, tempname, temp);
    for (kiv_symbol *attr : stylenames_of(object_class(box))) {
        if (attr == sy().style || attr == sy().parentstyle || !class_attr_isstyled(object_attr_get(box, attr)))
            continue;
        // The value is read under the pasted style, then under name, and set on the box when the
        // two differ. If the paste gives a red bgcolor and the patcher's style a blue one, the box
        // gets red as its own value; if both give red, nothing is set.
        object_obex_storesym(box, sy().style, tempname);
        std::vector<kiv_atom> pasted = box_attr_value(box, attr);
        object_obex_storesym(box, sy().style, name);
        std::vector<kiv_atom> here = box_attr_value(box, attr);
        if (!style_atomsequal(kiv_atom_long(pasted.size()), pasted.data(), kiv_atom_long(here.size()), here.data()))
            object_attr_setvalueof(box, attr, kiv_atom_long(pasted.size()), pasted.data());
    }
    // Put back before the temporary style is removed, so the box is not left naming a style that
    // is gone.
    object_obex_storesym(box, sy().style, name);
    style_remove(patcher, tempname, 0);
}

extern "C" KIV_EXPORT void style_flattenchain(void *context, kiv_style *source, kiv_style *target, kiv_atom_long clone)
{
    if (!as_style(source) || !as_style(target) || !source->values || !target->values)
        return;
    WriteGuard held;
    kiv_style *seen[kMaxChain];
    int steps = 0;
    for (kiv_style *s = source; s && steps < kMaxChain; steps++) {
        // Stops a chain that loops: with a -> b -> a the third step finds a in seen. The bound on
        // steps keeps seen within its kMaxChain entries.
        for (int i = 0; i < steps; i++)
            if (seen[i] == s)
                s = nullptr;
        if (!s || s == target)
            break;
        seen[steps] = s;
        // The walk goes from child to parent and adds just what the target lacks, so with bgcolor
        // red in the source and blue in its parent, red stays. With clone the target starts from
        // the source's values; without it the target's own values win over the chain.
        if (steps == 0 && clone)
            dictionary_clone_to_existing(s->values, target->values);
        else
            dictionary_copyunique(target->values, s->values);
        // Copying the dictionaries does not set the own-value flags, and style_value would refuse
        // the new values without them.
        for (kiv_symbol *attr : sorted_keys(target->values))
            style_attr_setinherited_internal(target, attr, nullptr, 1, 0);
        if (!context)
            break;
        kiv_symbol *parent = s->parentstyle;
        if (!parent || parent == sy().empty || !parent->name[0])
            break;
        s = parent == sy().global ? style_default_get() : style_lookup(context, parent);
    }
}

extern "C" KIV_EXPORT void style_patcherpass(void *x, kiv_symbol *, kiv_symbol *)
{
    if (!x || object_classname(x) != sy().jpatcher)
        return;
    // The next box is asked for after the call, so the box must outlive it.
    for (void *b = jpatcher_get_firstobject(x); b; b = jbox_get_nextobject(b))
        jpatcher_applyboxstyle(x, b);
}

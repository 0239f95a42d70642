// Per-object style support: alias attributes, tests of an object's own
// styled values against its style and against other objects, and redraws
// after a style or font change.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

namespace kiv::styles {
namespace {

// An attribute with no stylealias symbol and one whose symbol is empty both give null, so callers
// need one test for "no alias".
kiv_symbol *alias_target(void *attr)
{
    kiv_symbol *target = nullptr;
    if (attr)
        target = object_attr_getsym(attr, sy().stylealias);
    return target && target->name[0] ? target : nullptr;
}

// Bit 0 of the looked-up flags marks a value as the object's own; the other bits are ignored here.
bool own_flag(void *x, kiv_symbol *name)
{
    return (style_attr_lookup(x, name) & 1) != 0;
}

} // namespace

// The box comes first: the object inside it is read only when the box lacks the attribute and the
// inner object has it. A failed read and a value of no atoms both come back as an empty vector.
std::vector<kiv_atom> box_attr_value(void *box, kiv_symbol *attr)
{
    void *x = box;
    if (!object_attr_get(box, attr)) {
        void *inner = jbox_get_object(box);
        if (inner && object_attr_get(inner, attr))
            x = inner;
    }
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom> out;
    // With count 0 and a null pointer the read allocates the atoms, so they are copied out and
    // then freed.
    if (object_attr_getvalueof(x, attr, &ac, &av) == 0 && av)
        out.assign(av, av + ac);
    sysmem_freeptr(av);
    return out;
}

kiv_err style_alias_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_symbol *target = alias_target(attr);
    return target ? object_attr_getvalueof(x, target, ac, av) : KIV_ERR_GENERIC;
}

// The legacy-only rule needs the patcher dictionary being read; no reader
// shares it yet, so a set always forwards.
kiv_err style_alias_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    if (kiv_symbol *target = alias_target(attr))
        object_attr_setvalueof(x, target, ac, av);
    return 0;
}

// The class test guards the cast: an object whose class is not a UI class is left alone.
void style_redrawbox(void *box)
{
    if (class_is_ui(object_class(box)))
        jbox_redraw(static_cast<kiv_jbox *>(box));
}

} // namespace kiv::styles

using namespace kiv::styles;

// Compares by reading the same attribute twice, first with the own flag set and then with it
// cleared, when the read passes over the object to what it would inherit. An object without an own
// value matches by definition, and a failed read counts as a difference.
extern "C" KIV_EXPORT kiv_atom_long style_attr_ownmatchesstyle(void *x, kiv_symbol *attrname)
{
    if (!x || !attrname || !own_flag(x, attrname))
        return 1;
    kiv_atom_long oc = 0, sc = 0;
    kiv_atom *ov = nullptr, *sv = nullptr;
    const kiv_err own = object_attr_getvalueof(x, attrname, &oc, &ov);
    style_attr_setinherited_internal(x, attrname, nullptr, 0, 0);
    const kiv_err styled = object_attr_getvalueof(x, attrname, &sc, &sv);
    // The flag was set on entry, or the function would have returned already, so setting it to 1
    // restores the object. This has to happen before any return.
    style_attr_setinherited_internal(x, attrname, nullptr, 1, 0);
    const bool equal = own == 0 && styled == 0 && same_atoms(oc, ov, sc, sv);
    sysmem_freeptr(ov);
    sysmem_freeptr(sv);
    return equal ? 1 : 0;
}

// Compares the own flags, not the values, taking the style names from the first object's class.
// With flags 1, 1, 0 for one name, the third object ends it with 0.
extern "C" KIV_EXPORT kiv_atom_long style_objectsagree(kiv_atom_long count, void **objects)
{
    if (count < 1 || !objects || !objects[0])
        return 1;
    for (kiv_symbol *name : stylenames_of(object_class(objects[0]))) {
        const bool first = own_flag(objects[0], name);
        for (kiv_atom_long i = 1; i < count; i++)
            if (!objects[i] || own_flag(objects[i], name) != first)
                return 0;
        if (first && box_attr_value(objects[0], name).empty())
            return 0;
    }
    return 1;
}

namespace {

// The boxes of a patcher that use the style, and those of the patchers shown
// inside its boxes (to a bounded depth).
void redraw_users(void *patcher, kiv_symbol *name, int depth)
{
    static kiv_symbol *const shows = gensym("displaycontainingview");
    // When the patcher itself names the style, each of its boxes may inherit from it, so all are
    // redrawn without looking at their own style.
    const bool all = object_attr_getsym(patcher, sy().style) == name;
    for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        kiv_symbol *own = nullptr;
        object_obex_lookupsym(b, sy().style, &own);
        if (all || (own && own->name[0] && (own == name || style_isbasedon(b, own, name))))
            style_redrawbox(b);
        void *inner = jbox_get_object(b);
        if (depth < 32 && inner && inner != b && jpatcher_is_patcher(inner) && zgetfn(b, shows) &&
            object_method(b, shows))
            redraw_users(inner, name, depth + 1);
    }
}

} // namespace

extern "C" KIV_EXPORT void style_redrawusers(void *patcher, kiv_symbol *name)
{
    if (!patcher || !name)
        return;
    redraw_users(patcher, name, 0);
}

// A box that has a "fontchanged" method hears of the four text attributes before it is redrawn;
// other attributes only cause the redraw.
extern "C" KIV_EXPORT void style_boxattrchanged(void *box, kiv_symbol *attrname)
{
    if (!box)
        return;
    if ((attrname == sy().textjustification || attrname == sy().fontface || attrname == sy().fontsize ||
         attrname == sy().fontname) &&
        zgetfn(box, gensym("fontchanged")))
        object_method(box, gensym("fontchanged"), attrname);
    style_redrawbox(box);
}

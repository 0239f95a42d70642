// The "svgcolor" box: an SVG picture shown as a button and recoloured by
// state, from five slots (global, mouse over, mouse down, on, off) of up to
// eight pairs of a source colour and the colour that replaces it.
#include "objects/graphics/graphics_boxes.h"
#include "objects/graphics/svg_button.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using kiv::objects::SvgButtonComponent;

// Holds the button's settings and colour pairs and keeps them in step with the component that a
// patcher view owns. Messages and attribute setters write the SvgColor first and then, when there
// is a component, pass the value on or ask for a repaint; the component in turn pulls the pairs
// through "getremap" while painting. Box and component can end in either order: the one that goes
// first has the other's pointer to it cleared, through forgetBox or svgcolor_component_gone. The
// position of a name in kSlotNames is its slot number, which the button uses too.
constexpr int kSlots = 5;
// The button's receiving arrays also have eight rows and getremap is not told their length, so the
// two sizes must change together.
constexpr int kPairs = 8;

// Rows 0 to count - 1 are the pairs in use, with no gaps; rows beyond keep old values, since
// clearing resets only the count. svgcolor_remap keeps equal sources to one row.
struct RemapSlot {
    double sources[kPairs][4];
    double targets[kPairs][4];
    kiv_int32 count;
};

// The memory comes from object_alloc and svgcolor_new assigns the fields one by one, so a new
// field needs its start value there.
struct SvgColor {
    kiv_jbox box;
    SvgButtonComponent *component; // the current view's (owned by that view)
    void *attachedView;
    kiv_symbol *filename;
    kiv_symbol *dataname;
    kiv_symbol *dragrole;
    kiv_int32 dataindex;
    kiv_int32 state;
    char togglemode;
    char draggable;
    char freesize;
    char pulsating;
    char visible;
    char drawcontentarea;
    RemapSlot slots[kSlots];
    kiv_dictionary *dictionary; // retained
    kiv_int32 bordersize;
    double scratch[4]; // shared by the four remap colour attributes
};

kiv_class *g_class = nullptr;

const char *const kSlotNames[kSlots] = {"remap_global", "remap_mouseover", "remap_mousedown", "remap_on",
                                        "remap_off"};

int svgcolor_remapindex(kiv_symbol *s)
{
    for (int i = 0; i < kSlots; i++)
        if (s == gensym(kSlotNames[i]))
            return i;
    return -1;
}

void repaint_component(SvgColor *x)
{
    if (x->component)
        x->component->repaint();
}

void *svgcolor_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<SvgColor *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0x43, ac, av);
    x->box.b_object = x;
    x->component = nullptr;
    x->attachedView = nullptr;
    x->filename = gensym("");
    x->dataname = gensym("");
    x->dragrole = gensym("object");
    x->dataindex = 0;
    x->state = 0;
    x->togglemode = 0;
    x->draggable = 1;
    x->freesize = 0;
    x->pulsating = 0;
    x->visible = 1;
    x->drawcontentarea = 0;
    std::memset(x->slots, 0, sizeof x->slots);
    x->dictionary = nullptr;
    x->bordersize = 0;
    std::memset(x->scratch, 0, sizeof x->scratch);
    // The saved attributes come after the defaults, which would otherwise overwrite them. The
    // setters run here with no component yet, so they only store.
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    object_attr_cleardirty_all(x);
    jbox_ready(&x->box);
    return x;
}

void svgcolor_free(SvgColor *x)
{
    kiv_symbol *ns = nullptr, *name = nullptr;
    // The view may have gone already, so it is detached only while the kernel still finds it
    // registered; 0 means found.
    if (x->attachedView && object_findregisteredbyptr(&ns, &name, x->attachedView) == 0)
        object_detach_byptr(x, x->attachedView);
    // The view owns the component and may keep it longer than the box, so its pointer back is
    // cleared before the memory goes.
    if (x->component)
        x->component->forgetBox();
    x->component = nullptr;
    if (x->dictionary)
        dictobj_release(x->dictionary);
    jbox_free(&x->box);
}

kiv_err svgcolor_notify(SvgColor *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *svgcolor_vis(SvgColor *x, void *view)
{
    object_attach_byptr_register(x, view, gensym("nobox"));
    x->attachedView = view;
    return nullptr;
}

void *svgcolor_invis(SvgColor *x, void *view)
{
    kiv_symbol *ns = nullptr, *name = nullptr;
    if (view && object_findregisteredbyptr(&ns, &name, view) == 0)
        object_detach_byptr(x, view);
    x->attachedView = nullptr;
    return nullptr;
}

void *svgcolor_newpatcherview(SvgColor *x, void *view)
{
    auto *c = new SvgButtonComponent(x, view, x->filename);
    c->setVisible(true);
    void *answer = object_method(view, gensym("setcontainedcomponent"), x, static_cast<juce::Component *>(c));
    x->component = c;
    // The component starts from its own defaults, so these values are copied in from the box;
    // freesize has the opposite sense, 1 turning keepProportions off.
    c->toggle = x->togglemode != 0;
    if (c->state != x->state)
        c->state = x->state;
    c->keepProportions = x->freesize == 0;
    c->repaint();
    return answer;
}

void *svgcolor_freepatcherview(SvgColor *x, void *)
{
    // Once forgotten, the component's destructor no longer calls the box; deleting it is left to
    // the view.
    if (x->component)
        x->component->forgetBox();
    x->component = nullptr;
    return nullptr;
}

// Sets one pair of the selector's slot from eight numbers: source, target.
void *svgcolor_remap(SvgColor *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 8) {
        object_error(x, "%s requires 8 arguments", s ? s->name : "remap");
        return nullptr;
    }
    const int slot = svgcolor_remapindex(s);
    if (slot < 0)
        return nullptr;
    RemapSlot &r = x->slots[slot];
    double source[4], target[4];
    for (int i = 0; i < 4; i++) {
        source[i] = atom_getfloat(av + i);
        target[i] = atom_getfloat(av + 4 + i);
    }
    // A source is matched by exact equality of its four numbers. A match gets a new target in
    // place; otherwise the pair is appended, so with count 2 it lands in row 2 and count becomes
    // 3. A ninth different source is dropped without a message.
    int at = -1;
    for (int i = 0; i < r.count && at < 0; i++)
        if (r.sources[i][0] == source[0] && r.sources[i][1] == source[1] && r.sources[i][2] == source[2] &&
            r.sources[i][3] == source[3])
            at = i;
    if (at < 0) {
        if (r.count >= kPairs)
            return nullptr;
        at = r.count++;
    }
    std::memcpy(r.sources[at], source, sizeof source);
    std::memcpy(r.targets[at], target, sizeof target);
    repaint_component(x);
    return nullptr;
}

void *svgcolor_clear(SvgColor *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Without arguments the five slots are emptied; with a symbol, only the slot it names. A
    // number or an unknown name changes no slot.
    if (ac < 1) {
        for (RemapSlot &r : x->slots)
            r.count = 0;
    } else if (atom_gettype(av) == KIV_A_SYM) {
        const int slot = svgcolor_remapindex(atom_getsym(av));
        if (slot >= 0)
            x->slots[slot].count = 0;
    }
    repaint_component(x);
    return nullptr;
}

void *svgcolor_getremap(SvgColor *x, void *slotIndex, kiv_int32 *count, double *sources, double *targets)
{
    const intptr_t slot = reinterpret_cast<intptr_t>(slotIndex);
    if (slot < 0 || slot >= kSlots || !count) {
        if (count)
            *count = 0;
        return nullptr;
    }
    const RemapSlot &r = x->slots[slot];
    *count = r.count;
    // Each pair takes four doubles a side, so three pairs copy 96 bytes into each array. The
    // caller's arrays need room for kPairs rows.
    if (sources)
        std::memcpy(sources, r.sources, sizeof(double) * 4 * size_t(r.count));
    if (targets)
        std::memcpy(targets, r.targets, sizeof(double) * 4 * size_t(r.count));
    return nullptr;
}

void *svgcolor_int(SvgColor *x, kiv_atom_long n)
{
    // The value is clamped before narrowing, so 3000000000 becomes 2147483647 and does not wrap to
    // a negative state.
    x->state = kiv_int32(n < INT32_MIN ? INT32_MIN : (n > INT32_MAX ? INT32_MAX : n));
    if (x->component && x->component->state != x->state) {
        x->component->state = x->state;
        x->component->repaint();
    }
    jbox_redraw(&x->box);
    return nullptr;
}

void *svgcolor_getname(SvgColor *x, kiv_symbol **out)
{
    if (out)
        *out = x->dataname;
    return nullptr;
}

void *svgcolor_dictionary(SvgColor *x, kiv_symbol *name)
{
    if (!name || !name->name || !*name->name)
        return nullptr; // nothing to say for no name
    kiv_dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        object_error(x, "no dictionary named %s", name->name);
        return nullptr;
    }
    // The new dictionary is already retained at this point, so giving the same name again cannot
    // free it between release and store.
    if (x->dictionary)
        dictobj_release(x->dictionary);
    x->dictionary = d;
    x->dataname = name;
    x->dragrole = gensym("patcherdictionary");
    return nullptr;
}

void *svgcolor_pulsate(SvgColor *x, kiv_atom_long n)
{
    const char on = n != 0;
    // setPulsating restarts the fade from full opacity, so a repeated on is stopped here and
    // leaves the running pulse alone.
    if (on == x->pulsating)
        return nullptr;
    x->pulsating = on;
    if (x->component)
        x->component->setPulsating(on != 0);
    return nullptr;
}

void *svgcolor_reload(SvgColor *x)
{
    if (x->component)
        x->component->reload();
    return nullptr;
}

kiv_err svgcolor_setfilename(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A symbol is taken as it is and a string object's text is made into one; other input leaves
    // the empty name. The name is stored whether or not it loads, while the component keeps its
    // former picture if the load fails.
    kiv_symbol *name = gensym("");
    if (ac > 0 && av) {
        if (atom_gettype(av) == KIV_A_SYM) {
            name = atom_getsym(av);
        } else if (atom_gettype(av) == KIV_A_OBJ && atom_getobj(av) &&
                   object_classname_compare(atom_getobj(av), gensym("string"))) {
            if (const char *text = string_getptr(static_cast<kiv_string *>(atom_getobj(av))))
                name = gensym(text);
        }
    }
    x->filename = name;
    if (x->component)
        x->component->setFilename(name);
    return 0;
}

kiv_err svgcolor_settogglemode(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // No argument leaves the stored value as it was, and it is still passed on. Any non-zero
    // number counts as 1.
    if (ac > 0 && av)
        x->togglemode = char(atom_getlong(av) != 0);
    if (x->component) {
        x->component->toggle = x->togglemode != 0;
        x->component->repaint();
    }
    return 0;
}

kiv_err svgcolor_setvisible(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        x->visible = char(atom_getlong(av) != 0);
    if (x->component)
        x->component->setVisible(x->visible != 0);
    return 0;
}

kiv_err svgcolor_setdrawcontentarea(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        x->drawcontentarea = char(atom_getlong(av) != 0);
    if (x->component) {
        x->component->contentArea = x->drawcontentarea != 0;
        x->component->repaint();
    }
    return 0;
}

// The four remap colour attributes: the new colour becomes the target of the
// slot's first pair (a pair from the all-zero colour when the slot is empty).
kiv_err set_remap_colour(SvgColor *x, int slot, kiv_atom_long ac, kiv_atom *av)
{
    if (ac != 4 || !av)
        return 0;
    kiv_atom args[8];
    const RemapSlot &r = x->slots[slot];
    // Giving the first pair's own source back makes svgcolor_remap find row 0 and change just its
    // target. With a first source of 1 0 0 1 and a new colour 0 0 1 1, the arguments are 1 0 0 1 0
    // 0 1 1; in an empty slot the four zeros are appended as row 0.
    for (int i = 0; i < 4; i++) {
        atom_setfloat(args + i, r.count > 0 ? r.sources[0][i] : 0.0);
        atom_setfloat(args + 4 + i, atom_getfloat(av + i));
        x->scratch[i] = atom_getfloat(av + i);
    }
    svgcolor_remap(x, gensym(kSlotNames[slot]), 8, args);
    return 0;
}

// An attribute setter is not told a slot, so each of the four attributes has its own function with
// the number fixed; 4 is "remap_off" in kSlotNames.
kiv_err set_off_remap(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_remap_colour(x, 4, ac, av);
}
kiv_err set_mouseover_remap(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_remap_colour(x, 1, ac, av);
}
kiv_err set_mousedown_remap(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_remap_colour(x, 2, ac, av);
}
kiv_err set_on_remap(SvgColor *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return set_remap_colour(x, 3, ac, av);
}

} // namespace

namespace kiv::objects {

void svgcolor_component_gone(void *box, SvgButtonComponent *component)
{
    auto *x = static_cast<SvgColor *>(box);
    // With more than one view, an older component may end while x->component already points at a
    // newer one; the comparison keeps that pointer.
    if (x && x->component == component)
        x->component = nullptr;
}

} // namespace kiv::objects

extern "C" KIV_EXPORT kiv_err svgcolor_classinit(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("svgcolor", kmeth(svgcolor_new), kmeth(svgcolor_free), sizeof(SvgColor), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, kmeth(svgcolor_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(svgcolor_vis), "patcherview_vis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(svgcolor_invis), "patcherview_invis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(svgcolor_newpatcherview), "newpatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(svgcolor_freepatcherview), "freepatcherview", KIV_A_CANT, 0);
    // One method serves the five names; the selector it receives tells it the slot.
    for (const char *name : kSlotNames)
        class_addmethod(c, kmeth(svgcolor_remap), name, KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(svgcolor_clear), "clear", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(svgcolor_getremap), "getremap", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(svgcolor_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(svgcolor_getname), "getname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(svgcolor_dictionary), "dictionary", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(svgcolor_pulsate), "pulsate", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(svgcolor_reload), "reload", 0);

    kiv_symbol *f64 = gensym("float64"), *sym = gensym("symbol"), *chr = gensym("char"), *lng = gensym("long");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("filename", sym, 0, nullptr, kmeth(svgcolor_setfilename),
                                     offsetof(SvgColor, filename)));
    class_addattr(c, attr_offset_new("dataname", sym, 0, nullptr, nullptr, offsetof(SvgColor, dataname)));
    class_addattr(c, attr_offset_new("dataindex", lng, 0, nullptr, nullptr, offsetof(SvgColor, dataindex)));
    class_addattr(c, attr_offset_new("togglemode", chr, 0, nullptr, kmeth(svgcolor_settogglemode),
                                     offsetof(SvgColor, togglemode)));
    class_addattr(c, attr_offset_new("dragrole", sym, 0, nullptr, nullptr, offsetof(SvgColor, dragrole)));
    // draggable and bordersize need no setter to pass them on: the button asks the box for them
    // when a drag or a paint happens.
    class_addattr(c, attr_offset_new("draggable", chr, 0, nullptr, nullptr, offsetof(SvgColor, draggable)));
    class_addattr(c, attr_offset_new("freesize", chr, 0, nullptr, nullptr, offsetof(SvgColor, freesize)));
    class_addattr(c, attr_offset_new("visible", chr, 0, nullptr, kmeth(svgcolor_setvisible),
                                     offsetof(SvgColor, visible)));
    class_addattr(c, attr_offset_new("bordersize", lng, 0, nullptr, nullptr, offsetof(SvgColor, bordersize)));
    class_addattr(c, attr_offset_new("drawcontentarea", chr, 0, nullptr, kmeth(svgcolor_setdrawcontentarea),
                                     offsetof(SvgColor, drawcontentarea)));
    struct RemapAttr {
        const char *name;
        kiv_method set;
    };
    const RemapAttr remaps[] = {{"off_remap", kmeth(set_off_remap)},
                                {"mouseover_remap", kmeth(set_mouseover_remap)},
                                {"mousedown_remap", kmeth(set_mousedown_remap)},
                                {"on_remap", kmeth(set_on_remap)}};
    for (const RemapAttr &r : remaps) {
        // The four attributes share the offset of scratch, which holds the colour last given to
        // one of them; the pairs that are drawn live in the slots.
        class_addattr(c, attr_offset_array_new(r.name, f64, 4, 0, nullptr, r.set, 0, offsetof(SvgColor, scratch)));
        class_attr_addattr_parse(c, r.name, "paint", lng, 0, "1");
    }
    for (const char *saved : {"filename", "dataname", "dataindex", "togglemode", "draggable"})
        class_attr_addattr_parse(c, saved, "save", lng, 0, "1");
    class_attr_addattr_parse(c, "filename", "paint", lng, 0, "1");
    class_attr_addattr_parse(c, "draggable", "style", sym, 0, "onoff");
    class_attr_addattr_parse(c, "draggable", "label", sym, 0, "Draggable");
    // g_class is set only after registration succeeds, so a failed start-up frees the class and a
    // later call can try again.
    if (kiv_err e = class_register(gensym("box"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

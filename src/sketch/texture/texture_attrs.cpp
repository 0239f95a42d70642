// The texture's attribute table: the setters, and the table that registers
// each attribute with its flag word and inspector texts.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_symbol.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "gl_context.h"
#include "texture_parts.h"

namespace {

using X = trq_gl_texture;

// A function pointer of whatever signature is stored as a plain kiv_method, so the compiler no
// longer checks the setters' parameters against their caller. Each function given here must keep
// the five-parameter or four-parameter form the table's setters and getter share. Rows without a
// function write nullptr directly, since reinterpret_cast does not accept nullptr.
kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

kiv_err err(trq_err e)
{
    return kiv_err(e);
}

// Both flags are raised together because they are read apart: trq_gl_texture_conform looks at
// either one, while trq_gl_texture_screen_grab looks only at reset_pending. The setters that use
// this only leave the marks; they make no OpenGL call themselves, so they need no current context
// for it.
void mark_rebuild(X *x)
{
    x->rebuild = 1;
    x->reset_pending = 1;
}

// A float atom is read as a double and other atoms as a long first, so both kinds pass through the
// same conversion to kiv_int32. Setters for whole-number fields use this instead of casting by
// themselves.
kiv_int32 whole_atom(const kiv_atom *a)
{
    return trq_gl_truncate(a->type == KIV_A_FLOAT ? atom_getfloat(a) : double(atom_getlong(a)));
}

// ---- setters ----

kiv_err set_dim(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // The setters share one convention: a null texture gives TRQ_ERR_INVALID_PTR, while a call
    // without values is no error and returns 0.
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    bool changed = false;
    // All three places are written on each call, so a short list resets the rest instead of
    // keeping it. Values below 2, zero and negatives included, become 1: "256 0" is stored as 256,
    // 1, 1, and "640 480" as 640, 480, 1. No side can therefore end up as zero through this
    // setter.
    for (int i = 0; i < 3; i++) {
        kiv_int32 v = 0;
        if (i < ac && av)
            v = whole_atom(av + i) < 2 ? 1 : whole_atom(av + i);
        changed = changed || v != x->dim[i];
        x->dim[i] = v;
    }
    // Setting the same size again leaves the flags alone, so a patch that repeats its dim message
    // does not force a rebuild each time.
    if (changed)
        mark_rebuild(x);
    return 0;
}

kiv_err set_adapt(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    // The number is kept as given, not reduced to 0 or 1 as set_rectangle does. The capture
    // functions test it for nonzero, and trq_gl_texture_capture_format sets it to 1.
    if (ac > 0 && av)
        x->adapt = whole_atom(av);
    return 0;
}

// A non-empty symbol stored when different; true when stored.
bool store_named(kiv_symbol *&field, kiv_atom_long ac, kiv_atom *av)
{
    // The field is passed by reference and keeps its old symbol for a missing, empty or unchanged
    // value. Symbols are compared by pointer, which suffices because gensym gives one symbol for
    // one text. Callers rely on the result to mark a rebuild only for a real change.
    if (ac < 1 || !av)
        return false;
    kiv_symbol *s = atom_getsym(av);
    if (!trq_gl_texture_named(s) || s == field)
        return false;
    field = s;
    return true;
}

// Any non-empty symbol is accepted here; the enumvals text in the table is what the inspector
// offers and does not limit what a message can store.
kiv_err set_type(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (store_named(x->type, ac, av))
        mark_rebuild(x);
    return 0;
}

kiv_err set_colormode(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (store_named(x->colormode, ac, av))
        mark_rebuild(x);
    return 0;
}

kiv_err set_compress(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (store_named(x->compress, ac, av))
        mark_rebuild(x);
    return 0;
}

// The symbol is stored before the read starts, and the whole atom list goes along, so further
// arguments after the name reach trq_gl_texture_read. Sending the same name again reads nothing;
// the read function has to be called directly to load a file whose content has changed.
kiv_err set_file(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac < 1 || !av)
        return 0;
    kiv_symbol *s = atom_getsym(av);
    if (s != x->file) {
        x->file = s;
        trq_gl_texture_read(x, gensym("read"), ac, av);
    }
    return 0;
}

// The table's "mode" row points at the file field, so this setter must not store anything: it
// accepts the values and drops them, leaving the file name untouched.
kiv_err set_mode(X *x, void *, kiv_atom_long, kiv_atom *)
{
    return x ? 0 : err(TRQ_ERR_INVALID_PTR);
}

// Reporting zero atoms keeps the file symbol, which lies at this row's offset, from showing up as
// the value of "mode". The atom pointer is left as the caller passed it, and a null count is
// tolerated.
kiv_err get_mode(X *, void *, kiv_atom_long *ac, kiv_atom **)
{
    if (ac)
        *ac = 0;
    return 0;
}

// An empty symbol keeps the old value. No rebuild is marked, as the word is stored without
// touching the texture's size or format.
kiv_err set_apply(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac > 0 && av && trq_gl_texture_named(atom_getsym(av)))
        x->apply = atom_getsym(av);
    return 0;
}

kiv_err set_rectangle(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    // Anything above zero becomes 1, and zero or a negative becomes 0. The rebuild is marked even
    // when the value stays the same, because a given value is not compared with the old one.
    if (ac > 0 && av) {
        x->rectangle = whole_atom(av) > 0 ? 1 : 0;
        mark_rebuild(x);
    }
    return 0;
}

using Map = trq_err (*)(trq_gl_texture *, kiv_symbol *, kiv_uint32 *);

// A word its map accepts, stored: 0, true when stored; 'EROR' when refused.
kiv_err store_mapped(X *x, Map map, kiv_symbol *&field, kiv_atom_long ac, kiv_atom *av, bool *stored)
{
    *stored = false;
    if (ac < 1 || !av)
        return 0;
    kiv_symbol *s = atom_getsym(av);
    kiv_uint32 e = 0;
    // The map is asked only whether it knows the word; the OpenGL value it writes into e is
    // dropped and the symbol is what gets stored. A refused word leaves the field as it was, so
    // the field keeps the last accepted one. There is no test for an unchanged value, so stored is
    // true for a repeated word as well.
    if (map(x, s, &e) != 0)
        return err(TRQ_ERR_GENERIC);
    field = s;
    *stored = true;
    return 0;
}

kiv_err set_correction(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    bool stored;
    return store_mapped(x, trq_gl_texture_get_correction_from_symbol, x->correction, ac, av, &stored);
}

kiv_err set_filter(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    // stored is needed only to satisfy store_mapped; a new filter word does not mark a rebuild,
    // unlike a new mipmap word.
    bool stored;
    return store_mapped(x, trq_gl_texture_get_filter_from_symbol, x->filter, ac, av, &stored);
}

kiv_err set_mipmap(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    bool stored;
    const kiv_err r = store_mapped(x, trq_gl_texture_get_mipmap_from_symbol, x->mipmap, ac, av, &stored);
    // The mark depends on stored and not on the result, since a call without values also returns 0
    // but has changed nothing.
    if (stored)
        mark_rebuild(x);
    return r;
}

// The result of store_named is ignored on purpose of the data alone: a changed word is simply
// kept, with no rebuild marked and no error for an empty one.
kiv_err set_texgen(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    store_named(x->texgen, ac, av);
    return 0;
}

kiv_err set_wrap(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac < 1 || !av)
        return 0;
    // The two forms treat an empty symbol differently: a single one is stored in all three places,
    // while in a list it skips its place. So "repeat" alone gives repeat three times, and a list
    // of two values leaves wrap[2] as it was. Values after the third are ignored.
    if (ac == 1) {
        // one value goes to all three places, whatever it is
        kiv_symbol *s = atom_getsym(av);
        x->wrap[0] = x->wrap[1] = x->wrap[2] = s;
    } else {
        for (kiv_atom_long i = 0; i < ac && i < 3; i++)
            if (trq_gl_texture_named(atom_getsym(av + i)))
                x->wrap[i] = atom_getsym(av + i);
    }
    mark_rebuild(x);
    return 0;
}

// Each non-empty value checked by the map and stored; the first refused one
// ends it, the values before it kept.
kiv_err store_mapped_array(X *x, Map map, kiv_symbol **field, int size, kiv_atom_long ac, kiv_atom *av)
{
    // A skipped empty symbol still uses up its place, so a caller can change a later entry alone:
    // an empty symbol followed by "modulate" leaves field[0] and writes field[1]. The size passed
    // in must not exceed the length of the array behind field, since nothing else bounds the
    // writes.
    for (kiv_atom_long i = 0; av && i < ac && i < size; i++) {
        kiv_symbol *s = atom_getsym(av + i);
        if (!trq_gl_texture_named(s))
            continue;
        kiv_uint32 e = 0;
        if (map(x, s, &e) != 0)
            return err(TRQ_ERR_GENERIC);
        field[i] = s;
    }
    return 0;
}

kiv_err set_function(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    return store_mapped_array(x, trq_gl_texture_get_function_from_symbol, x->function, 2, ac, av);
}

// The 6 here, the count in the "source" row and the length of the source member describe the same
// array and must be changed together. The same holds for operand, and with 2 for function.
kiv_err set_source(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    return store_mapped_array(x, trq_gl_texture_get_source_from_symbol, x->source, 6, ac, av);
}

kiv_err set_operand(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    return store_mapped_array(x, trq_gl_texture_get_operand_from_symbol, x->operand, 6, ac, av);
}

kiv_err set_weight(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    for (kiv_atom_long i = 0; av && i < ac && i < 2; i++) {
        const kiv_int32 v = whole_atom(av + i);
        // A number outside 1 to 3 is skipped without an error and its place keeps the old weight:
        // "2 5" writes 2 into weight[0] and leaves weight[1].
        if (v >= 1 && v <= 3)
            x->weight[i] = v;
    }
    return 0;
}

kiv_err set_offset(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    // Offsets may be negative or zero, as no range is applied. Places without a value keep what
    // they had, in contrast to set_dim.
    for (kiv_atom_long i = 0; av && i < ac && i < 3; i++)
        x->offset[i] = whole_atom(av + i);
    return 0;
}

bool store_floats(float *field, int size, kiv_atom_long ac, kiv_atom *av)
{
    bool changed = false;
    for (kiv_atom_long i = 0; av && i < ac && i < size; i++) {
        // The value is narrowed to float before the comparison. Compared as a double, 0.1 would
        // differ from the 0.1f already stored, and an unchanged colour would count as changed.
        // Entries beyond the given values are kept, so one number changes only the first
        // component.
        const float v = float(atom_getfloat(av + i));
        changed = changed || v != field[i];
        field[i] = v;
    }
    return changed;
}

kiv_err set_bordercolor(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (store_floats(x->bordercolor, 4, ac, av))
        mark_rebuild(x);
    return 0;
}

// The colour is stored without marking a rebuild, whereas a changed border colour does mark one.
kiv_err set_blendcolor(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    store_floats(x->blendcolor, 4, ac, av);
    return 0;
}

kiv_err set_anisotropy(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac < 1 || !av)
        return 0;
    const double v = atom_getfloat(av);
    if (v != double(x->anisotropy)) {
        x->anisotropy = trq_gl_truncate(v);
        mark_rebuild(x);
    }
    return 0;
}

kiv_err set_priority(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac < 1 || !av)
        return 0;
    const float v = float(trq_gl_truncate(atom_getfloat(av)));
    if (v != x->priority) {
        x->priority = v;
        mark_rebuild(x);
    }
    return 0;
}

// Stored as 0 or 1 only. The value does not survive a change of capture format or a screen grab,
// both of which set flip back to 0.
kiv_err set_flip(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac > 0 && av)
        x->flip = whole_atom(av) > 0 ? 1 : 0;
    return 0;
}

kiv_err set_debug(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac > 0 && av)
        x->debug = whole_atom(av);
    return 0;
}

kiv_err set_autoscale(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac > 0 && av)
        x->autoscale = whole_atom(av);
    return 0;
}

kiv_err set_capture_buffer(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    if (ac > 0 && av)
        x->capture_buffer = atom_getsym(av);
    // This runs even when no value came, so setting capture_buffer always refreshes the format. It
    // also has side effects on other attributes: adapt becomes 1, flip becomes 0, and "depth" or
    // "color" replaces colormode and type.
    trq_gl_texture_capture_format(x);
    return 0;
}

kiv_err set_capture_source(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    kiv_symbol *empty = gensym("");
    kiv_symbol *s = ac > 0 && av ? atom_getsym(av) : empty;
    // The old source has to be detached while its name is still in the field; after the next
    // assignment it could no longer be found. Naming the same source again detaches and reattaches
    // it.
    if (x->capture_source && x->capture_source != empty)
        trq_object_detach(x->capture_source, x);
    // An empty symbol stands for no source, and a null one is turned into it, so the comparison
    // below needs to handle one form only. Attaching is tried only for a non-empty name, and the
    // flag is 1 only if it returned an object. The name is kept even when attaching failed.
    x->capture_source = s ? s : empty;
    x->capture_source_attached =
        x->capture_source != empty && trq_object_attach(x->capture_source, x) != nullptr ? 1 : 0;
    return 0;
}

kiv_err set_erase_color(X *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return err(TRQ_ERR_INVALID_PTR);
    // Sending the attribute without values is how the default colour is chosen again: only the
    // flag changes and the stored components stay. Any value clears the flag, even if just one of
    // the four components is given.
    if (ac > 0 && av) {
        x->erase_color_default = 0;
        store_floats(x->erase_color, 4, ac, av);
    } else {
        x->erase_color_default = 1;
    }
    return 0;
}

// ---- the table ----

enum class T { L, F, S };

// kMode doubles as a marker: trq_gl_texture_add_attributes compares a row's flags with it to add
// the "undocumented" text. Another row given this word would be marked too, and changing the word
// in one row alone would lose the mark.
constexpr kiv_atom_long kUser = 0x8040000, kMode = 0x8000100, kReadOnly = 0x300;

// One row is all that make_attr and add_texts need to register an attribute and describe it. The
// rows are filled by position, so a field added or moved here has to be matched in each row of the
// table.
struct Row {
    const char *name;
    T type;
    int count; // 1: a plain attribute
    // Byte position of the member inside trq_gl_texture. Nothing checks it against type and count,
    // so the three must be kept in agreement by hand.
    size_t offset;
    kiv_atom_long flags;
    // A null entry means the row brings no function of its own, and the null is handed on to the
    // attribute's constructor. The setter stands before the getter here, the reverse of the order
    // make_attr passes them in.
    kiv_method set, get;
    const char *label;    // quoted when it has a blank
    const char *style;    // on the attribute object: "onoff", "rgba"
    const char *enumvals; // style "enum" with these values, on the class
    bool basic;
};

#define OFF(f) offsetof(trq_gl_texture, f)

// Rows are registered from top to bottom. For an array row, count has to equal both the member's
// length and the limit used in its setter.
const Row kRows[] = {
    {"dim", T::L, 3, OFF(dim), kUser, meth(set_dim), nullptr, "Dim", nullptr, nullptr, false},
    {"adapt", T::L, 1, OFF(adapt), kUser, meth(set_adapt), nullptr, "Adapt", "onoff", nullptr, true},
    {"type", T::S, 1, OFF(type), kUser, meth(set_type), nullptr, "Type", nullptr,
     "auto char long half float float16 float32", true},
    {"colormode", T::S, 1, OFF(colormode), kUser, meth(set_colormode), nullptr, "Colormode", nullptr,
     "auto alpha depth intensity luminance lumalpha rgb argb uyvy", true},
    {"file", T::S, 1, OFF(file), kUser, meth(set_file), nullptr, "File", nullptr, nullptr, false},
    {"compress", T::S, 1, OFF(compress), kUser, meth(set_compress), nullptr, "Compress", nullptr,
     "none dxt1 dxt3 dxt5", false},
    {"mode", T::S, 1, OFF(file), kMode, meth(set_mode), meth(get_mode), nullptr, nullptr, nullptr, false},
    {"apply", T::S, 1, OFF(apply), kUser, meth(set_apply), nullptr, "Apply", nullptr,
     "replace decal modulate blend combine", false},
    {"rectangle", T::L, 1, OFF(rectangle), kUser, meth(set_rectangle), nullptr, "Rectangle", "onoff", nullptr,
     false},
    {"correction", T::S, 1, OFF(correction), kUser, meth(set_correction), nullptr, "Correction", nullptr,
     "fastest nicest", false},
    {"filter", T::S, 1, OFF(filter), kUser, meth(set_filter), nullptr, "Filter", nullptr, "none nearest linear",
     false},
    // the label as the product has always shown it
    {"mipmap", T::S, 1, OFF(mipmap), kUser, meth(set_mipmap), nullptr, "Mimap", nullptr,
     "none nearest linear bilinear trilinear", false},
    {"texgen", T::S, 1, OFF(texgen), kUser, meth(set_texgen), nullptr, "Texgen", nullptr,
     "none objectspace eyespace environment projected", false},
    {"wrap", T::S, 3, OFF(wrap), kUser, meth(set_wrap), nullptr, "Wrap", nullptr,
     "clamp repeat clampedge clampborder mirroredrepeat", false},
    // "addisgned" is the value list as it has always been shown
    {"function", T::S, 2, OFF(function), kUser, meth(set_function), nullptr, "Function", nullptr,
     "replace modulate add addisgned subtract interpolate dot3rgb dot3rgba", false},
    {"weight", T::L, 2, OFF(weight), kUser, meth(set_weight), nullptr, "Weight", nullptr, nullptr, false},
    {"offset", T::L, 3, OFF(offset), kUser, meth(set_offset), nullptr, "Offset", nullptr, nullptr, false},
    {"source", T::S, 6, OFF(source), kUser, meth(set_source), nullptr, "Source", nullptr,
     "texture color constant previous", false},
    {"operand", T::S, 6, OFF(operand), kUser, meth(set_operand), nullptr, "Operand", nullptr,
     "color oneminuscolor alpha oneminusalpha", false},
    {"bordercolor", T::F, 4, OFF(bordercolor), kUser, meth(set_bordercolor), nullptr, "\"Border Color\"", "rgba",
     nullptr, false},
    {"blendcolor", T::F, 4, OFF(blendcolor), kUser, meth(set_blendcolor), nullptr, "\"Blend Color\"", "rgba",
     nullptr, false},
    {"anisotropy", T::L, 1, OFF(anisotropy), kUser, meth(set_anisotropy), nullptr, "Anisotropy", nullptr, nullptr,
     false},
    {"priority", T::F, 1, OFF(priority), kUser, meth(set_priority), nullptr, "Priority", nullptr, nullptr, false},
    {"flip", T::L, 1, OFF(flip), kUser, meth(set_flip), nullptr, "Flip", "onoff", nullptr, false},
    {"debug", T::L, 1, OFF(debug), kUser, meth(set_debug), nullptr, "Debug", "onoff", nullptr, false},
    {"autoscale", T::L, 1, OFF(autoscale), kUser, meth(set_autoscale), nullptr, "Autoscale", nullptr, nullptr,
     false},
    {"defaultimage", T::S, 1, OFF(defaultimage), kUser, nullptr, nullptr, "\"Default Image\"", nullptr,
     "checker black white", false},
    {"capture_depthbits", T::L, 1, OFF(capture_depthbits), kUser, nullptr, nullptr, "\"Capture Depth Bits\"",
     nullptr, nullptr, false},
    {"capture_buffer", T::S, 1, OFF(capture_buffer), kUser, meth(set_capture_buffer), nullptr,
     "\"Capture Buffer\"", nullptr, "color depth", false},
    {"capture_source", T::S, 1, OFF(capture_source), kUser, meth(set_capture_source), nullptr,
     "\"Capture Source\"", nullptr, nullptr, false},
    {"compare_mode", T::S, 1, OFF(compare_mode), kUser, nullptr, nullptr, "\"Compare Mode\"", nullptr, nullptr,
     false},
    {"compare_func", T::S, 1, OFF(compare_func), kUser, nullptr, nullptr, "\"Compare Func\"", nullptr, nullptr,
     false},
    {"texture_mode", T::S, 1, OFF(texture_mode), kUser, nullptr, nullptr, "\"Texture Mode\"", nullptr,
     "luminance intensity alpha", false},
    {"erase_color", T::F, 4, OFF(erase_color), kUser, meth(set_erase_color), nullptr, "\"Erase Color\"", "rgba",
     nullptr, false},
    {"srcdimstart", T::L, 3, OFF(srcdimstart), kUser, nullptr, nullptr, "Srcdimstart", nullptr, nullptr, false},
    {"srcdimend", T::L, 3, OFF(srcdimend), kUser, nullptr, nullptr, "Srcdimend", nullptr, nullptr, false},
    {"dstdimstart", T::L, 3, OFF(dstdimstart), kUser, nullptr, nullptr, "Dstdimstart", nullptr, nullptr, false},
    {"dstdimend", T::L, 3, OFF(dstdimend), kUser, nullptr, nullptr, "Dstdimend", nullptr, nullptr, false},
    {"usesrcdim", T::L, 1, OFF(usesrcdim), kUser, nullptr, nullptr, "\"Use Srcdim\"", nullptr, nullptr, false},
    {"usedstdim", T::L, 1, OFF(usedstdim), kUser, nullptr, nullptr, "\"Use Destdim\"", nullptr, nullptr, false},
    {"autoclear", T::L, 1, OFF(autoclear), kUser, nullptr, nullptr, "Autoclear", nullptr, nullptr, false},
    {"width", T::L, 1, OFF(width), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"height", T::L, 1, OFF(height), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"depth", T::L, 1, OFF(depth), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"gltarget", T::L, 1, OFF(gltarget), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"gldatatype", T::L, 1, OFF(gldatatype), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"gldatasize", T::L, 1, OFF(gldatasize), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"glformat", T::L, 1, OFF(glformat), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"glinternal", T::L, 1, OFF(glinternal), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"glid", T::L, 1, OFF(glid), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"capturing", T::L, 1, OFF(capturing), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"cubemap_face", T::L, 1, OFF(cubemap_face), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"shader_bound", T::L, 1, OFF(shader_bound), kReadOnly, nullptr, nullptr, nullptr, nullptr, nullptr, false},
};

#undef OFF

// Symbol is the fallback, so a new value added to T would be registered as a symbol until it gets
// a case here.
const char *type_name(T t)
{
    return t == T::L ? "long" : t == T::F ? "float32" : "symbol";
}

void *make_attr(const Row &r)
{
    // Numbers are widened to pointer size and passed as pointers, so that each argument after the
    // count has the same width as the names and function pointers beside it.
    auto word = [](kiv_atom_long v) { return reinterpret_cast<void *>(kiv_ptr_int(v)); };
    // The number in the call must equal the arguments after it: 6 for a plain attribute, 8 for an
    // array, which adds the element count and a null before the offset. The getter comes before
    // the setter. A mismatch would compile and shift the arguments the constructor reads.
    if (r.count == 1)
        return trq_object_new_imp(gensym("trq_attr_offset"), 6, r.name, gensym(type_name(r.type)), word(r.flags),
                                  r.get, r.set, word(kiv_atom_long(r.offset)));
    return trq_object_new_imp(gensym("trq_attr_offset_array"), 8, r.name, gensym(type_name(r.type)),
                              word(r.count), word(r.flags), r.get, r.set, nullptr, word(kiv_atom_long(r.offset)));
}

// Label and style go onto the attribute object, but the enum texts and "basic" are set through the
// class by attribute name. The attribute must therefore already belong to the class when this is
// called.
void add_texts(kiv_class *c, void *attr, const Row &r)
{
    kiv_symbol *symbol = gensym("symbol");
    if (r.label)
        object_addattr_parse(attr, "label", symbol, 0, r.label);
    if (r.style)
        object_addattr_parse(attr, "style", symbol, 0, r.style);
    if (r.enumvals) {
        class_attr_addattr_parse(c, r.name, "style", symbol, 0, "enum");
        class_attr_addattr_parse(c, r.name, "enumvals", gensym("atom"), 0, r.enumvals);
    }
    if (r.basic)
        class_attr_addattr_parse(c, r.name, "basic", gensym("long"), 0, "1");
}

} // namespace

// Guards against three forms of nothing: a null symbol, a symbol without a text, and an empty
// text. The setters use it to tell a word to store from a place to skip.
bool trq_gl_texture_named(kiv_symbol *s)
{
    return s && s->name && s->name[0];
}

void trq_gl_texture_add_attributes(kiv_class *c)
{
    for (const Row &r : kRows) {
        void *attr = make_attr(r);
        // A row whose attribute could not be made or added is passed over with its texts, and the
        // remaining rows are still registered. One failure thus costs one attribute and is not
        // reported to the caller.
        if (!attr || trq_class_addattr(c, attr) != 0)
            continue;
        add_texts(c, attr, r);
        // the attribute carries the mark itself: an attribute has no method entry
        if (r.flags == kMode)
            class_attr_addattr_parse(c, r.name, "undocumented", gensym("long"), 0, "1");
    }
}

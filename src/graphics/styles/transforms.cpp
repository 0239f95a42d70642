// Transform methods of box classes, running a transform on a box, and the
// object boxes' "Changed Attributes to Arguments".
#include "graphics/styles/style_private.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_transform.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Symbols this code looks up repeatedly, interned together so that names can be compared as
// pointers, as the rotation and bounds tests in transform_changedattrs do.
struct TSyms {
    kiv_symbol *transform = gensym("transform");
    kiv_symbol *transformlabel = gensym("transformlabel");
    kiv_symbol *transformenabler = gensym("transformenabler");
    kiv_symbol *symbol = gensym("symbol");
    kiv_symbol *boxes = gensym("boxes");
    kiv_symbol *box = gensym("box");
    kiv_symbol *kivclass = gensym("kivclass");
    kiv_symbol *newobj = gensym("newobj");
    kiv_symbol *text = gensym("text");
    kiv_symbol *gettextptr = gensym("gettextptr");
    kiv_symbol *rotate = gensym("rotate");
    kiv_symbol *rotatexyz = gensym("rotatexyz");
    kiv_symbol *quat = gensym("quat");
    kiv_symbol *bounds = gensym("bounds");
    kiv_symbol *boundcalc = gensym("boundcalc");
};
// The table is built on the first call, so gensym does not run during static initialisation.
const TSyms &ts()
{
    static const TSyms s;
    return s;
}

using TransformFn = void (*)(void *, kiv_symbol *, kiv_dictionary **);

// Stands in for any transform registered without its own method. The answer text is read from the
// "transform" attribute of the method object filed under name, so one function serves many
// transforms. With no such text *d stays untouched, which transform_run reports as an error.
void default_transform(void *x, kiv_symbol *name, kiv_dictionary **d)
{
    if (!x || !d)
        return;
    void *mo = class_getmethod_object(object_class(x), name);
    kiv_symbol *text = mo && object_attr_get(mo, ts().transform) ? object_attr_getsym(mo, ts().transform) : nullptr;
    // The text goes through "%s" so that a percent sign in it is not read as a format directive.
    if (text && text->name[0])
        *d = dictionary_sprintf("%s", text->name);
}

// A symbol for a string atom; other atoms stay.
void strings_to_symbols(kiv_atom_long ac, kiv_atom *av)
{
    for (kiv_atom_long i = 0; i < ac; i++)
        if (atomisstring(av + i)) {
            const char *t = string_getptr(static_cast<kiv_string *>(atom_getobj(av + i)));
            atom_setsym(av + i, gensym(t ? t : ""));
        }
}

// Rewrites one entry of a with its string atoms turned into symbols. A missing or empty entry, or
// one without strings, is left as it is.
void strings_to_symbols_in(kiv_dictionary *a, kiv_symbol *key)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(a, key, &ac, &av) != 0 || ac < 1)
        return;
    bool any = false;
    for (kiv_atom_long i = 0; i < ac; i++)
        any = any || atomisstring(av + i);
    if (!any)
        return;
    // The atoms belong to the dictionary entry that is about to be replaced, so the conversion
    // works on a copy.
    std::vector<kiv_atom> copy(av, av + ac);
    strings_to_symbols(ac, copy.data());
    dictionary_appendatoms(a, key, ac, copy.data());
}

// 2 for "trq.gl." texts, 1 for "trq." ones, else 0.
int kind_of(const std::string &text)
{
    // The longer prefix has to be tested first, since a "trq.gl." text also begins with "trq." and
    // would otherwise give 1.
    if (text.rfind("trq.gl.", 0) == 0)
        return 2;
    return text.rfind("trq.", 0) == 0 ? 1 : 0;
}

// The text before atom `index` of its atoms (the whole text when there is no
// such atom): a cut at an "@" that begins a word and leaves exactly `index`
// atoms before it, else those atoms written anew.
std::string head_before(const std::string &text, kiv_atom_long index, kiv_atom_long ac, kiv_atom *av)
{
    if (index >= ac)
        return text;
    // With "foo 1 @size 3" and index 2, the "@" at offset 6 follows a space and "foo 1 " parses to
    // two atoms, so that is the head. Cutting the original text keeps the user's own spacing and
    // quoting, which writing the atoms anew may not.
    for (size_t i = text.find('@'); i != std::string::npos; i = text.find('@', i + 1)) {
        if (i > 0 && !std::isspace(static_cast<unsigned char>(text[i - 1])))
            continue;
        kiv_atom_long n = 0;
        kiv_atom *parsed = nullptr;
        const std::string head = text.substr(0, i);
        // The prefix is parsed only for its atom count; a different count means this "@" is not
        // the one that starts the attributes.
        atom_setparse(&n, &parsed, head.c_str());
        sysmem_freeptr(parsed);
        if (n == index)
            return head;
    }
    char *t = nullptr;
    kiv_atom_long size = 0;
    std::string head;
    // Reached when no cut matched. With index 0, or when the conversion fails, the head is empty.
    if (index > 0 && atom_gettext(index, av, &size, &t, 0) == 0 && t)
        head = t;
    sysmem_freeptr(t);
    return head;
}

// Appends " @name value" to out, so "foo 1" with size 3 4 becomes "foo 1 @size 3 4". With no
// atoms, or when they cannot be turned into text, the bare name is written.
void add_value(std::string &out, kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    out += " @";
    out += name->name;
    char *t = nullptr;
    kiv_atom_long size = 0;
    if (ac > 0 && atom_gettext(ac, av, &size, &t, 0) == 0 && t) {
        out += " ";
        out += t;
    }
    sysmem_freeptr(t);
}

// The attribute's current value; empty when it cannot be read.
std::vector<kiv_atom> current(void *o, kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom> v;
    // The atoms are copied into the vector so the buffer the getter allocated can be released here
    // and callers have nothing to free.
    if (object_attr_getvalueof(o, name, &ac, &av) == 0 && ac > 0 && av)
        v.assign(av, av + ac);
    sysmem_freeptr(av);
    return v;
}

} // namespace

// Registers a transform as an untyped method of c and hangs its menu data on the method object as
// attributes. A null method selects default_transform, which answers only if transform is given. A
// null label still creates an empty "transformlabel", whereas a null enabler or transform creates
// no attribute.
extern "C" KIV_EXPORT kiv_err class_addtransform(kiv_class *c, kiv_method method, const char *name,
                                                 const char *enabler, const char *label, const char *transform)
{
    if (!c || !name || !*name)
        return KIV_ERR_INVALID_PTR;
    if (kiv_err e = class_addmethod(c, method ? method : kmeth(default_transform), name, KIV_A_CANT, 0); e != 0)
        return e;
    // The method object can be fetched only once class_addmethod has succeeded, because it is
    // looked up by the name just added.
    void *mo = class_getmethod_object(c, gensym(name));
    if (!mo)
        return KIV_ERR_GENERIC;
    if (transform)
        object_addattr_parse(mo, "transform", ts().symbol, 0, mayquote(transform));
    object_addattr_parse(mo, "transformlabel", ts().symbol, 0, mayquote(label ? label : ""));
    if (enabler)
        object_addattr_parse(mo, "transformenabler", ts().symbol, 0, enabler);
    return 0;
}

// Runs the named transform and wraps its answer as a dictionary whose "boxes" array holds one
// {"box": answer} entry. *result is null on every failure after the first check; on success the
// caller owns the dictionary.
extern "C" KIV_EXPORT kiv_err transform_run(void *box, kiv_symbol *name, kiv_dictionary **result)
{
    if (!result)
        return KIV_ERR_INVALID_PTR;
    *result = nullptr;
    if (!box || !name || object_isnogood(box))
        return KIV_ERR_INVALID_PTR;
    void *target = jbox_get_object(box);
    if (!target || object_isnogood(target))
        target = box;
    // The object inside the box is asked first; when it has no such method the message goes to the
    // box itself.
    kiv_method fn = zgetfn(target, name);
    if (!fn || fn == kmeth(method_false))
        target = box;
    kiv_dictionary *answer = nullptr;
    // The name is passed twice: once to select the method, once as the symbol argument that
    // transform methods take.
    object_method(target, name, name, &answer);
    if (!answer)
        return KIV_ERR_GENERIC;
    kiv_dictionary *out = dictionary_new();
    kiv_dictionary *wrap = dictionary_new();
    // Either allocation may have failed alone, so whatever exists is freed, the answer included.
    if (!out || !wrap) {
        for (void *o : {static_cast<void *>(out), static_cast<void *>(wrap), static_cast<void *>(answer)})
            if (o)
                freeobject(o);
        return KIV_ERR_OUT_OF_MEM;
    }
    // From here the answer belongs to wrap, which is why the later failure path frees only wrap
    // and out.
    dictionary_appenddictionary(wrap, ts().box, answer);
    kiv_atom a;
    atom_setobj(&a, wrap);
    kiv_atomarray *arr = atomarray_new(1, &a);
    if (!arr) {
        freeobject(wrap);
        freeobject(out);
        return KIV_ERR_OUT_OF_MEM;
    }
    // The array must own wrap, so that freeing the result also frees the nested dictionaries.
    atomarray_flags(arr, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(out, ts().boxes, arr);
    *result = out;
    return 0;
}

// Builds new box text from the typed arguments plus the attributes that were typed, changed or
// frozen. Each early return leaves *d unset, so the transform then counts as failed.
extern "C" KIV_EXPORT void transform_changedattrs(void *box, kiv_symbol *, kiv_dictionary **d)
{
    if (!box || !d)
        return;
    const TSyms &s = ts();
    void *o = jbox_get_object(box);
    if (!o || object_isnogood(o))
        o = box;
    void *field = jbox_get_textfield(box);
    char *ptr = nullptr;
    kiv_int32 capacity = 0;
    if (!field || object_method(field, s.gettextptr, &ptr, &capacity) || !ptr)
        return;
    // A private copy keeps the text stable while the attribute getters below run.
    const std::string text(ptr);

    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atom_setparse(&ac, &av, text.c_str());
    // Stays at ac when no attribute is typed. For "foo 1 @size 3", ac is 4 and first becomes 2.
    kiv_atom_long first = ac;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (atom_gettype(av + i) == KIV_A_SYM && atom_getsym(av + i)->name[0] == '@') {
            first = i;
            break;
        }
    kiv_dictionary *a = dictionary_new();
    if (!a) {
        sysmem_freeptr(av);
        return;
    }
    // The count parameter is a short, so longer lists are clamped to 32767 atoms.
    if (first < ac)
        attr_args_dictionary(a, short(ac - first > 32767 ? 32767 : ac - first), av + first);
    // Has to come before av is freed, since the fallback in head_before writes the head from these
    // atoms.
    const std::string head = head_before(text, first, ac, av);
    sysmem_freeptr(av);

    const int kind = kind_of(text);
    bool rotation = false;
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(o, &n, &names);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *name = names[i];
        void *attr = object_attr_get(o, name);
        // Attributes the user cannot set are skipped, and so are bounds and boundcalc for
        // "trq.gl." texts.
        if (!attr || !object_attr_usercanset(o, name) || (kind == 2 && (name == s.bounds || name == s.boundcalc)))
            continue;
        // A typed attribute is kept whether or not it is dirty; an untyped one must be dirty or
        // frozen to be added.
        if (dictionary_hasentry(a, name))
            strings_to_symbols_in(a, name);
        else if (!object_attr_getdirty(o, name) && !kiv::styles::attr_frozen_seam(o, name))
            continue;
        // The current value replaces the typed one. If it is empty or a lone empty symbol, a typed
        // entry keeps its typed value and an untyped attribute is not added.
        std::vector<kiv_atom> v = current(o, name);
        if (!v.empty() && !(v.size() == 1 && atom_gettype(&v[0]) == KIV_A_SYM && atom_getsym(&v[0]) == kiv::styles::sy().empty))
            dictionary_appendatoms(a, name, kiv_atom_long(v.size()), v.data());
        if (kind == 2 && (name == s.rotate || name == s.rotatexyz || name == s.quat))
            rotation = true;
    }
    sysmem_freeptr(names);
    // The three attributes describe one orientation, so a single one is written: rotate and quat
    // are dropped and rotatexyz stands for them, read from the object if the loop did not add it.
    if (rotation) {
        dictionary_deleteentry(a, s.rotate);
        dictionary_deleteentry(a, s.quat);
        if (dictionary_hasentry(a, s.rotatexyz)) {
            strings_to_symbols_in(a, s.rotatexyz);
        } else {
            std::vector<kiv_atom> v = current(o, s.rotatexyz);
            if (!v.empty())
                dictionary_appendatoms(a, s.rotatexyz, kiv_atom_long(v.size()), v.data());
        }
    }

    std::string out = head;
    // add_value starts with a space, so the blanks left before the cut are removed to avoid
    // doubling it.
    if (first < ac)
        while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())))
            out.pop_back();
    kiv_symbol **keys = nullptr;
    kiv_atom_long kc = 0;
    if (dictionary_getkeys_ordered(a, &kc, &keys) == 0) {
        for (kiv_atom_long i = 0; i < kc; i++) {
            kiv_atom_long vc = 0;
            kiv_atom *vv = nullptr;
            if (dictionary_getatoms(a, keys[i], &vc, &vv) == 0)
                add_value(out, keys[i], vc, vv);
        }
        dictionary_freekeys(a, kc, keys);
    }
    freeobject(a);
    kiv_dictionary *answer = dictionary_new();
    if (!answer)
        return;
    dictionary_appendsym(answer, s.kivclass, s.newobj);
    dictionary_appendstring(answer, s.text, out.c_str());
    *d = answer;
}

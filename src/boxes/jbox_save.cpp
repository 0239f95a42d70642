// A box's saved record ("appendtodictionary"): class name, texts, saved and
// frozen attributes, instance and placeholder attributes, saved attribute
// attributes and the class's own entries; and what goes back into a box made
// from such a record (instance attributes, attribute attributes, frozen
// attributes, and old documents' legacy defaults).
#include "boxes/box_methods.h"
#include "boxes/box_private.h"
#include "boxes/newobj.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "containers/dictionary_attr.h"
#include "graphics/fills/fill_shared.h"
#include "graphics/styles/style_shared.h"
#include "containers/hashtab_record.h"
#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace kiv::boxes;
using kiv::dict::RecordOut;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Only values holding objects need cloning: other atoms are copied as they are.
bool has_object(const AttrRead &v)
{
    for (kiv_atom_long i = 0; i < v.size(); i++)
        if (v.data()[i].type == KIV_A_OBJ)
            return true;
    return false;
}

// A value as the entry for its attribute (nothing when empty), as the
// dictionary's attribute writer stores it.
void append_value(RecordOut &d, kiv_symbol *key, bool array, AttrRead &v)
{
    if (v.size() == 1 && !array)
        d.atom(key, v.data(), KIV_DICT_CLONE);
    else if (!v.empty())
        d.atoms(key, v.size(), v.data(), has_object(v) ? KIV_DICT_CLONE : 0);
}

// class_attr_isstyled without its calls: the attribute reads through a styled getter.
inline bool styled(void *attr)
{
    static const kiv_method by_style = kiv::styles::styled_getter();
    static const kiv_method by_fill = kiv::graphics::fill_dictattr_getter();
    if (!attr)
        return false;
    const kiv_method get = static_cast<kiv_attr *>(attr)->get;
    return get == by_style || get == by_fill;
}

// value_is_default, here inline beside the record's attribute walk that asks it most.
inline bool default_test(void *x, kiv_symbol *name, void *attr, const DefaultMarks &marks, AttrRead *read,
                         const kiv::styles::StyleLookup *styles, bool direct)
{
    const BoxSyms &s = bsym();
    auto flags = [&](kiv_symbol *n) {
        return styles ? kiv::styles::style_lookup_flags(*styles, n) : style_attr_lookup(x, n);
    };
    if (name != s.style && name != s.parentstyle && styled(attr) && !(flags(name) & 1))
        return true;
    kiv_symbol *alias = marks.alias;
    if (alias && alias != s.empty && object_attr_get(x, alias) && object_attr_isstyled(x, alias) &&
        !(flags(alias) & 1))
        return true;
    const std::vector<kiv_atom> &def = marks.def;
    if (def.empty())
        return false;
    AttrRead own;
    AttrRead &cur = read ? *read : own;
    cur.read(x, name, attr, direct);
    bool same = size_t(cur.size()) == def.size();
    for (kiv_atom_long i = 0; same && i < cur.size(); i++)
        same = atom_equals(&cur.data()[i], &def[size_t(i)]);
    return same;
}

// The default test of a whole number kept in the object (its marks' bytes
// test), made as its getter's read and the comparison make it: true when the
// value is at its default.
inline bool at_plain_default(const void *x, const SaveMarks &m)
{
    const SaveMarks::Plain &p = m.plain;
    const auto *a = static_cast<const kiv_attr *>(m.attr);
    if (!p.width || a->filterget || a->get != p.get)
        return false;
    const char *at = static_cast<const char *>(x) + p.offset;
    kiv_atom_long v = 0;
    if (p.width == 1) {
        unsigned char c;
        std::memcpy(&c, at, 1);
        v = c;
    } else if (p.width == 4) {
        kiv_int32 i;
        std::memcpy(&i, at, 4);
        v = i;
    } else {
        std::memcpy(&v, at, 8);
    }
    return v == p.def;
}

// A saved attribute its marks say is not frozen: one read serves the default
// test and the entry.
inline void write_marked(kiv_jbox *b, RecordOut &d, const SaveMarks &m, bool imprint,
                         const kiv::styles::StyleLookup *styles, bool direct)
{
    if (!imprint && direct && at_plain_default(b, m))
        return;
    AttrRead v;
    if (!imprint && default_test(b, m.name, m.attr, m.dflt, &v, styles, direct))
        return;
    if (v.empty())
        v.read(b, m.name, m.attr, direct);
    append_value(d, m.name, m.array, v);
}

// One attribute written by the rules of the attribute walk; true when it was
// written frozen (and is not auto-frozen).
// With marks (of the attribute the box reads), the default is told from them.
void write_attr(kiv_jbox *b, RecordOut &d, kiv_symbol *n, bool saved, bool frozen, bool imprint,
                std::vector<kiv_symbol *> &frozenlist, bool autofrozen, const SaveMarks *marks = nullptr,
                const kiv::styles::StyleLookup *styles = nullptr, bool direct = false)
{
    if (saved && frozen) {
        d.attr_value(n, n, b);
    } else if (saved && marks) {
        write_marked(b, d, *marks, imprint, styles, direct);
        return;
    } else if (saved) {
        if (!imprint && jbox_isdefaultattribute(b, n))
            return;
        d.attr_value(n, n, b);
        return;
    } else if (frozen) {
        d.attr_value(n, n, b);
    } else {
        return;
    }
    if (!autofrozen)
        frozenlist.push_back(n);
}

// The instance attributes of the box (its own attribute table).
std::vector<kiv_symbol *> instance_attrs(kiv_jbox *b)
{
    std::vector<kiv_symbol *> out;
    kiv_class *c = object_class(b);
    for (kiv_symbol *n : attr_names_ordered(b))
        if (!class_attr_get(c, n))
            out.push_back(n);
    return out;
}

// The box's own attribute table is there (the lookup by name).
bool has_own_table(kiv_jbox *b)
{
    static kiv_symbol *const attributes = gensym("attributes");
    void *table = nullptr;
    return object_obex_lookup(b, attributes, &table) == 0 && table;
}

// What a box record needs to find the box's attributes: its class's marks and
// whether the box has a table of its own. While no attribute changed since,
// a box without a table of its own whose class redirects no lookup finds by
// name what its class's marks hold.
struct RecordAttrs {
    kiv_jbox *b;
    kiv_class *c;
    uint64_t generation;
    SaveMarksList marks;
    const void *order; // the class table's kept order the marks were made from
    bool hasown;
    bool plain; // the class's marks answer lookups by name

    explicit RecordAttrs(kiv_jbox *box)
        : b(box), c(object_class(box)), generation(attr_generation()), marks(class_save_marks(c)),
          order(c ? hashtab_remembered(c->c_attributes) : nullptr)
    {
        // the box is live: its own table is read from its store without a lookup
        hasown = c && objlive_valid(b) ? obex_attributes_in(b, c) != nullptr : has_own_table(b);
        plain = marks && !hasown && !attr_class_hook(c, 0);
    }
    bool current() const
    {
        return attr_generation() == generation && (!c || hashtab_remembered(c->c_attributes) == order);
    }
    // object_attr_get(b, name), where known is the class's attribute of that name
    void *find(kiv_symbol *name, void *ClassSaveMarks::*known) const
    {
        return plain && current() ? marks.get()->*known : object_attr_get(b, name);
    }
};

void save_attributes(kiv_jbox *b, RecordOut &d, const RecordAttrs &found);

void text_entries(kiv_jbox *b, RecordOut &d, const RecordAttrs &found)
{
    const BoxSyms &s = bsym();
    if (b->b_textatoms) {
        void *ft = found.find(s.frozen_text, &ClassSaveMarks::frozen_text) ? box_frozen_text(b) : nullptr;
        void *p = box_patcher(b);
        if (ft && p && object_attr_getchar(p, s.save_frozen_text)) {
            const char *t = string_getptr(static_cast<kiv_string *>(ft));
            d.string(s.text, t ? t : "");
        } else {
            kiv_atom_long n = atombuf_count(b->b_textatoms) & 0xFFFF;
            std::string text = atoms_text(n, b->b_textatoms->a_argv, b->b_objectbox ? 3 : 0);
            if (!text.empty())
                d.string(s.text, text.c_str());
        }
    }
    void *tf = b->b_textfield;
    unsigned char dontsave = 0;
    if (!tf || object_isnogood(tf) ||
        (textfield_getflag(tf, TextFieldFlag::dontsave, &dontsave) ? dontsave : object_attr_getchar(tf, s.dontsave)))
        return;
    if (!b->b_textatoms) {
        char *text = nullptr;
        kiv_int32 size = 0;
        object_method(tf, s.gettextptr, &text, &size);
        if (text && text[0])
            d.string(s.text, text);
    }
    // A box whose layout still waits for a view has not been re-lined to the
    // counts it was given (its size is still the saved one, not yet fitted
    // to this machine's fonts): it writes those counts back unchanged, so
    // that opening and saving without showing changes nothing. Without a
    // given count the measurement decides, as for a shown box.
    const BoxTextInfo *info = nullptr;
    if (void *pending = nullptr; object_obex_lookup(b, s.boxtextinfo, &pending) == 0)
        info = static_cast<const BoxTextInfo *>(pending);
    long lines = 0;
    if (info && info->linecount > 1)
        lines = long(info->linecount);
    else
        box_measure_text(b, b->b_patching_rect.width, b->b_patching_rect.height, nullptr, nullptr, &lines, nullptr,
                         nullptr);
    if (lines > 1)
        d.lng(s.linecount, lines);
    const kiv_rect &pr = b->b_presentation ? b->b_presentation_rect : b->b_patching_rect;
    if (pr.width > 0 && pr.height > 0) {
        if (info && info->presentation_linecount > 1) {
            lines = long(info->presentation_linecount);
        } else if (pr.width != b->b_patching_rect.width || pr.height != b->b_patching_rect.height ||
                   (info && info->linecount > 1)) {
            // the same rectangle measures the same
            lines = 0;
            box_measure_text(b, pr.width, pr.height, nullptr, nullptr, &lines, nullptr, nullptr);
        }
        if (lines > 1)
            d.lng(s.presentation_linecount, lines);
    }
}

} // namespace

namespace kiv::boxes {

// The record of the box's standard writers.
void box_record(kiv_jbox *b, RecordOut &d);

bool value_is_default(void *x, kiv_symbol *name, void *attr, const DefaultMarks &marks, AttrRead *read,
                      const kiv::styles::StyleLookup *styles, bool direct)
{
    return default_test(x, name, attr, marks, read, styles, direct);
}

void *box_m_appendtodictionary(kiv_jbox *b, kiv_dictionary *d)
{
    return kiv::dict::write_record_into(d, b, box_record);
}

bool box_write_record(void *box, RecordOut &out)
{
    // (a small memo: the library's initial-exec room is shared with whoever loads it)
    static thread_local MethodMemoOf<2> writers [[gnu::tls_model("initial-exec")]];
    if (!getmethod_is(writers, box, bsym().appendtodictionary, kmeth(box_m_appendtodictionary)))
        return false;
    box_record(static_cast<kiv_jbox *>(box), out);
    return true;
}

void box_record(kiv_jbox *b, RecordOut &d)
{
    const BoxSyms &s = bsym();
    const RecordAttrs found(b);
    kiv_symbol *cls = object_classname(b);
    if (found.find(s.realclass, &ClassSaveMarks::realclass)) {
        std::vector<kiv_atom> rc = attr_value(b, s.realclass);
        if (!rc.empty() && rc[0].type == KIV_A_SYM)
            cls = rc[0].w.s;
    }
    d.sym(s.kivclass, cls ? cls : s.empty);
    if (b->b_hint)
        d.sym(s.hint, gensym(b->b_hint));
    if (b->b_annotation)
        d.sym(s.annotation, gensym(b->b_annotation));
    if (b->b_varname && b->b_varname != s.empty)
        d.sym(s.varname, b->b_varname);
    if (b->b_prototypename && b->b_prototypename != s.empty)
        d.sym(s.prototypename, b->b_prototypename);
    if (jboxview_candisplayview(b))
        if (kiv_dictionary *t = d.dict())
            jboxview_saveattributes(b, t);
    text_entries(b, d, found);
    if (b->b_presentation)
        d.attr_value(s.presentation_rect, s.presentation_rect, b);
    save_attributes(b, d, found);
    if (void *pa = found.find(s.jspainterfile, &ClassSaveMarks::jspainterfile)) {
        AttrRead v;
        v.read(b, s.jspainterfile, pa);
        kiv_symbol *pf = v.empty() ? nullptr : atom_getsym(v.data());
        if (pf && pf != s.empty)
            d.sym(s.jspainterfile, pf);
    }
    if (kiv_method jsave = class_method_unlessfalse(object_class(b), s.jsave)) {
        if (jsave == kmeth(newobj_m_jsave))
            newobj_jsave(reinterpret_cast<kiv_newobj *>(b), d);
        else if (kiv_dictionary *t = d.dict())
            fn_as<void *(*)(void *, kiv_dictionary *)>(jsave)(b, t);
    }
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT void jbox_saveattributes(kiv_jbox *b, kiv_dictionary *d)
{
    if (!b || !d)
        return;
    RecordOut out(d);
    save_attributes(b, out, RecordAttrs(b));
}

namespace {

void save_attributes(kiv_jbox *b, RecordOut &d, const RecordAttrs &given)
{
    // what the record found before holds while no attribute changed
    const std::optional<RecordAttrs> again = given.current() ? std::nullopt : std::optional<RecordAttrs>(b);
    const RecordAttrs &found = again ? *again : given;
    const BoxSyms &s = bsym();
    void *p = box_patcher(b);
    const bool imprint = p && !patcher_lacks_imprint(p) && object_attr_getchar(p, s.imprint);
    kiv_class *c = object_class(b);
    std::vector<kiv_symbol *> frozenlist;
    // without an own attribute table, each attribute of the box is the class's
    const bool hasown = found.hasown;
    const SaveMarksList &marks = found.marks;
    const bool marked = marks != nullptr;
    if (marked) {
        const kiv::styles::StyleLookup styles = kiv::styles::style_lookup_begin(b);
        // the class keeps its answer once asked
        const bool direct = c && !attr_class_hook(c, 1);
        if (!hasown) {
            // a box with its style table and no own-value flag in it takes every
            // styled attribute from its style: those are left out unread
            const bool unflagged = !imprint && styles.table &&
                                   (!styles.flags || hashtab_getsize(styles.flags) == 0) &&
                                   marks->styled_unchanged();
            for (const SaveMarks *m : unflagged ? marks->unstyled : marks->written) {
                if (m->saved && !m->frozen)
                    write_marked(b, d, *m, imprint, &styles, direct);
                else
                    write_attr(b, d, m->name, m->saved, m->frozen, imprint, frozenlist, m->autofrozen, m, &styles,
                               direct);
            }
        } else {
            for (const SaveMarks &m : marks->all) {
                void *a = object_attr_get(b, m.name);
                if (a == m.attr) {
                    if (!m.saved && !m.frozen)
                        continue; // neither saved nor frozen: nothing to write
                    write_attr(b, d, m.name, m.saved, m.frozen, imprint, frozenlist, m.autofrozen, &m, &styles,
                               direct);
                    continue;
                }
                const bool frozen = a && object_attr_getlong(a, s.frozen) != 0;
                const bool autofrozen = a && object_attr_getlong(a, s.autofrozen) != 0;
                write_attr(b, d, m.name, m.saved, frozen, imprint, frozenlist, autofrozen);
            }
        }
    } else {
        for (kiv_symbol *n : attr_names_ordered(b)) {
            void *ca = class_attr_get(c, n);
            if (!ca)
                continue;
            void *a = hasown ? object_attr_get(b, n) : ca;
            const bool frozen = a && object_attr_getlong(a, s.frozen) != 0;
            const bool autofrozen = a && object_attr_getlong(a, s.autofrozen) != 0;
            const bool saved = object_attr_getlong(ca, s.save) != 0;
            write_attr(b, d, n, saved, frozen, imprint, frozenlist, autofrozen);
        }
    }
    // without an own table (and with the class's names at hand) there are no instance attributes
    std::vector<kiv_symbol *> own = marked && !hasown ? std::vector<kiv_symbol *>() : instance_attrs(b);
    bool anyinstance = false;
    for (kiv_symbol *n : own)
        if (attr_attr_long(b, n, s.instanceattr))
            anyinstance = true;
    if (anyinstance) {
        kiv_dictionary *e = dictionary_new();
        if (e) {
            dictionary_readonly(e, 1);
            d.dictionary(s.instance_attributes, e);
            RecordOut eo(e);
            for (kiv_symbol *n : own) {
                if (!attr_attr_long(b, n, s.instanceattr))
                    continue;
                const bool frozen = attr_attr_long(b, n, s.frozen) != 0;
                write_attr(b, eo, n, true, frozen, imprint, frozenlist, attr_attr_long(b, n, s.autofrozen) != 0);
            }
        }
    }
    if (b->b_placeholder)
        for (kiv_symbol *n : own)
            if (attr_attr_long(b, n, s.bogus) && (imprint || !jbox_isdefaultattribute(b, n)))
                d.attribute(n, n, b);
    if (!frozenlist.empty()) {
        std::vector<kiv_atom> names(frozenlist.size());
        for (size_t i = 0; i < frozenlist.size(); i++)
            atom_setsym(&names[i], frozenlist[i]);
        d.atoms(s.frozen_box_attributes, kiv_atom_long(names.size()), names.data(), 0);
    }
    if (found.find(s.valueof, &ClassSaveMarks::valueof)) {
        if (attr_attr_long(b, s.valueof, s.save))
            d.attr_value(s.valueof, s.valueof, b);
        save_attribute_attributes(b, d);
    }
}

} // namespace

extern "C" KIV_EXPORT void attribute_collectflagged(void *a, kiv_dictionary *t, kiv_symbol *f, kiv_symbol *k)
{
    if (!a || !f)
        return;
    const BoxSyms &s = bsym();
    std::vector<kiv_symbol *> names;
    for (kiv_symbol *m : attr_names_ordered(a))
        if (attr_attr_long(a, m, f))
            names.push_back(m);
    if (names.empty())
        return;
    kiv_dictionary *c = dictionary_new();
    if (!c)
        return;
    for (kiv_symbol *m : names) {
        std::vector<kiv_atom> v =
            attr_attr_long(a, m, s.frozen) ? attr_attr_value(a, m, s.freezevalue) : attr_value(a, m);
        if (v.empty())
            continue;
        if (v.size() == 1 && !attr_is_array(object_attr_get(a, m))) {
            dictionary_appendatom_flags(c, m, &v[0], KIV_DICT_CLONE);
        } else {
            kiv_atom_long cc = 0;
            kiv_atom *cv = nullptr;
            if (cloneatoms(kiv_atom_long(v.size()), v.data(), &cc, &cv) == 0)
                dictionary_appendatoms(c, m, cc, cv);
            sysmem_freeptr(cv);
        }
    }
    dictionary_readonly(c, 1);
    if (t)
        dictionary_appenddictionary(t, k, c);
    else
        freeobject(c);
}

namespace kiv::boxes {

void save_attribute_attributes(void *x, RecordOut &d, const std::vector<kiv_symbol *> *names)
{
    std::vector<kiv_symbol *> own;
    if (!names) {
        own = attr_names_ordered(x);
        names = &own;
    }
    std::vector<kiv_symbol *> flagged;
    for (kiv_symbol *n : *names)
        if (attr_attr_long(x, n, bsym().attr_attr_save))
            flagged.push_back(n);
    if (flagged.empty())
        return;
    kiv_dictionary *s = dictionary_new();
    if (!s)
        return;
    for (kiv_symbol *n : flagged)
        attribute_collectflagged(object_attr_get(x, n), s, bsym().save, n);
    jbox_removedefaultentries(x, s);
    if (dictionary_getentrycount(s) > 0)
        d.dictionary(bsym().saved_attribute_attributes, s);
    else
        freeobject(s);
}

void restore_attribute_attributes(void *x, kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *sub = nullptr;
        if (dictionary_getdictionary(d, keys[i], &sub) != 0 || !sub || !object_attr_get(x, keys[i]))
            continue;
        // the object's own copy, so that the class's attribute stays as it is
        if (object_attr_enforcelocal(x, keys[i]) != 0)
            continue;
        void *attr = object_attr_get(x, keys[i]);
        auto *sd = static_cast<kiv_dictionary *>(sub);
        kiv_atom_long m = 0;
        kiv_symbol **names = nullptr;
        dictionary_getkeys_ordered(sd, &m, &names);
        for (kiv_atom_long j = 0; j < m; j++)
            dictionary_getattribute(sd, names[j], names[j], attr);
        dictionary_freekeys(sd, m, names);
    }
    dictionary_freekeys(d, n, keys);
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT void jbox_saveattributeattributes(kiv_jbox *b, kiv_dictionary *d)
{
    if (b && d) {
        RecordOut out(d);
        save_attribute_attributes(b, out);
    }
}

extern "C" KIV_EXPORT void jbox_removedefaultentries(void *o, kiv_dictionary *d)
{
    if (!o || !d)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *k = keys[i];
        void *sub = nullptr;
        if (!dictionary_entryisdictionary(d, k)) {
            if (jbox_isdefaultattribute(o, k))
                dictionary_deleteentry(d, k);
            continue;
        }
        void *attr = object_attr_get(o, k);
        if (!attr || dictionary_getdictionary(d, k, &sub) != 0 || !sub)
            continue;
        auto *c = static_cast<kiv_dictionary *>(sub);
        kiv_atom_long m = 0;
        kiv_symbol **names = nullptr;
        dictionary_getkeys_ordered(c, &m, &names);
        for (kiv_atom_long j = 0; j < m; j++)
            if (object_attr_get(attr, names[j]) && jbox_isdefaultattribute(attr, names[j]))
                dictionary_deleteentry(c, names[j]);
        dictionary_freekeys(c, m, names);
        if (dictionary_getentrycount(c) == 0)
            dictionary_deleteentry(d, k);
    }
    dictionary_freekeys(d, n, keys);
}

// ---- restoring ----

extern "C" KIV_EXPORT void jbox_restoreinstanceattributes(kiv_jbox *b, kiv_dictionary *d)
{
    void *sub = nullptr;
    if (!b || !d || dictionary_getdictionary(d, bsym().instance_attributes, &sub) != 0 || !sub)
        return;
    auto *ia = static_cast<kiv_dictionary *>(sub);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(ia, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *attr = attribute_new(keys[i]->name, S("atom"), 0x300, nullptr, nullptr);
        if (!attr || object_addattr(b, attr) != 0) {
            if (attr)
                freeobject(attr);
            continue;
        }
        object_attr_addattr_parse(b, keys[i]->name, "instanceattr", S("long"), 0, "1");
        dictionary_getattribute(ia, keys[i], keys[i], b);
    }
    dictionary_freekeys(ia, n, keys);
}

extern "C" KIV_EXPORT void jbox_restoreattributeattributes(kiv_jbox *b)
{
    const BoxSyms &s = bsym();
    void *saved = nullptr;
    if (!b || object_obex_lookup(b, s.saved_attribute_attributes, &saved) != 0 || !saved)
        return;
    auto *d = static_cast<kiv_dictionary *>(saved);
    restore_attribute_attributes(b, d);
    object_obex_chuck(b, s.saved_attribute_attributes);
    freeobject(d);
}

extern "C" KIV_EXPORT void jbox_freezeattribute(kiv_symbol *name, kiv_jbox *b)
{
    if (!b || !name || !object_attr_get(b, name))
        return;
    // a freeze that cannot be the box's own would change every box of the class
    if (object_attr_enforcelocal(b, name) != 0) {
        object_error(b, "%s: attribute could not be frozen", name->name);
        return;
    }
    kiv_atom one;
    atom_setlong(&one, 1);
    object_attr_addattr_atoms(b, name->name, "frozen", S("char"), 0, 1, &one);
    std::vector<kiv_atom> v = attr_value(b, name);
    if (!v.empty())
        object_attr_addattr_atoms(b, name->name, "freezevalue", S("atom"), 0, kiv_atom_long(v.size()), v.data());
}

extern "C" KIV_EXPORT void jbox_processlegacydefaults(void *x, kiv_dictionary *d, kiv_uint32 flags)
{
    if (!x || !d)
        return;
    const BoxSyms &s = bsym();
    // an object with no attributes of its own and a class that makes up no
    // names has its class's: their legacy defaults are looked up once
    kiv_class *c = object_class(x);
    const bool by_class = c && !obex_attributes_in(x, c) && !attr_class_hook(c, 0);
    if (by_class && !(flags & 1)) {
        // A record none of whose keys has a legacy default is left as it is,
        // whatever the document's age: known here without asking the document,
        // when no class's own name lookup has to be asked for it.
        // The record's keys and the pending ones are asked as one list, whose
        // answer the class keeps; a longer list is asked key by key.
        if (dictionary_record_still_lacks_legacydefaults(d, c))
            return;
        constexpr kiv_atom_long kRoom = 24;
        kiv_symbol *asked[kRoom];
        const kiv_atom_long n = dictionary_keys_into(d, asked, kRoom);
        // (or as the prototype merge of this record just asked them, when
        // nothing they were read from has changed since)
        if (n <= kRoom && dictionary_record_lacks_legacydefaults(d, c, asked, n))
            return;
        const RecordPending left(d);
        bool untouched = true;
        if (n + left.n <= kRoom) {
            for (int i = 0; i < left.n; i++)
                asked[n + i] = left.keys[i];
            untouched = class_attrs_lack_attr_attr(c, asked, int(n + left.n), s.legacydefault);
        } else {
            const auto none = [&](kiv_symbol *key) {
                void *a = nullptr;
                return class_attr_attr_get_kept_quiet(c, key, s.legacydefault, &a) && !a;
            };
            const DictionaryKeys keys(d);
            for (kiv_atom_long i = 0; i < keys.size() && untouched; i++)
                untouched = none(keys[i]);
            for (int i = 0; i < left.n && untouched; i++)
                untouched = none(left.keys[i]);
        }
        if (untouched)
            return;
    }
    if (jpatcher_dictionary_modernui(nullptr))
        return;
    bool sign = false;
    {
        auto signs = [&](kiv_symbol *key) {
            void *a = nullptr;
            if (by_class) {
                if (class_attr_attr_get_kept(c, key, s.legacydefault))
                    a = class_attr_get(c, key);
            } else if ((a = object_attr_get(x, key)) && !object_attr_get(a, s.legacydefault)) {
                a = nullptr;
            }
            return a && object_attr_getlong(a, s.legacyexception) == 0;
        };
        const DictionaryKeys keys(d);
        for (kiv_atom_long i = 0; i < keys.size() && !sign; i++)
            sign = signs(keys[i]);
        const RecordPending left(d);
        for (int i = 0; i < left.n && !sign; i++)
            sign = signs(left.keys[i]);
    }
    if (!sign && !(flags & 1))
        return;
    dictionary_record_complete(d); // the entries below follow the prototype's
    auto *table = static_cast<kiv_hashtab *>(class_extra_lookup(object_class(x), s.legacydefaults));
    if (!table)
        return;
    kiv_atom_long m = 0;
    kiv_symbol **names = nullptr;
    hashtab_getkeys(table, &m, &names);
    for (kiv_atom_long i = 0; i < m; i++) {
        if (dictionary_hasentry(d, names[i]))
            continue;
        std::vector<kiv_atom> v = attr_attr_value(x, names[i], s.legacydefault);
        if (!v.empty())
            dictionary_appendatoms_flags(d, names[i], kiv_atom_long(v.size()), v.data(), 0);
    }
    sysmem_freeptr(names);
}

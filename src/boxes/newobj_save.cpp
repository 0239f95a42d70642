// The object box's saved state (the inner object's own save data and its
// flagged attributes, written into the box record and put back when the box
// is made again), the end of editing its text, and old text documents' box
// lines.
#include "boxes/newobj.h"
#include "boxes/box_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_font.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_private.h"
#include "containers/dictionary_shared.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace kiv::boxes;
using kiv::dict::RecordOut;

namespace {

// Moves an inner object's state between a live box and its record, and swaps the object when its
// text is edited. Saving enters through newobj_m_jsave and runs in newobj_jsave, which calls the
// object's own writers before collecting its flagged attributes; newobj_restore reads back the
// keys written there in a fixed order, switching the parameter on last. newobj_enter either sends
// the edited text to the present object or has the patcher replace the box, handing the old state
// over through a symbol. On each thread newobj_lent_settings carries parameter settings, and only
// while newobj_restore switches the parameter on. newobj_legacyargs_todictionary stands apart and
// turns an old argument list into dictionary entries.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Names in ascending order of their bytes, each taken as a signed value.
bool sorts_before(kiv_symbol *a, kiv_symbol *b)
{
    // Bytes from 0x80 up count as negative, so a name starting with byte 0xC3 (-61) sorts before
    // one starting with "a" (97).
    const signed char *x = reinterpret_cast<const signed char *>(a->name);
    const signed char *y = reinterpret_cast<const signed char *>(b->name);
    for (; *x && *y; x++, y++)
        if (*x != *y)
            return *x < *y;
    // A name that is a prefix of the other sorts first, "color" before "color2". Equal names give
    // false, as the sort in collect_flagged requires.
    return *x == 0 && *y != 0;
}

bool is_array_attr(void *x, kiv_symbol *name)
{
    // An attribute that cannot be found counts as no array. collect_flagged hands the answer to
    // dict_put_value along with the values.
    void *a = object_attr_get(x, name);
    static kiv_symbol *const array = S("attr_offset_array");
    return a && object_classname_compare(a, array);
}

// The flagged attributes of obj (frozen mode: only their frozen values), in
// name order and without default values, stored under key.
// names: obj's attribute names as attr_names_ordered gives them.
void collect_flagged(void *obj, const std::vector<kiv_symbol *> &names, RecordOut &target, kiv_symbol *flag,
                     bool frozen_mode, kiv_symbol *key)
{
    const BoxSyms &s = bsym();
    std::vector<std::pair<kiv_symbol *, std::vector<kiv_atom>>> entries;
    for (kiv_symbol *name : names) {
        if (!attr_attr_long(obj, name, flag))
            continue;
        std::vector<kiv_atom> v;
        // A frozen attribute contributes its frozen value in both modes: frozen at 5 while now at
        // 9, it stores 5. One that is not frozen leaves v empty in frozen mode and is dropped
        // below.
        if (attr_attr_long(obj, name, s.frozen))
            v = attr_attr_value(obj, name, s.freezevalue);
        else if (!frozen_mode)
            v = attr_value(obj, name);
        if (v.empty() || jbox_isdefaultattribute(obj, name))
            continue;
        entries.emplace_back(name, std::move(v));
    }
    // With nothing to store the key stays absent from the record, which lets newobj_restore leave
    // early.
    if (entries.empty())
        return;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return sorts_before(a.first, b.first); });
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return;
    for (auto &e : entries)
        dict_put_value(d, e.first, e.second, is_array_attr(obj, e.first));
    dictionary_readonly(d, 1);
    target.dictionary(key, d);
}

// Gives null for a missing object, for a box that is its own object and for a dead object, so
// callers need a single test. newobj_restore then falls back to the box itself.
void *inner_of(kiv_newobj *x)
{
    void *inner = x->box.b_object;
    return inner && inner != x && !object_isnogood(inner) ? inner : nullptr;
}

bool text_names_subpatcher(kiv_newobj *x)
{
    // Looks at the parsed text, not the text field: "p drums" passes, while an empty text or one
    // starting with a number does not. The atom count is in the low 16 bits.
    kiv_atombuf *ab = x->box.b_textatoms;
    if (!ab || (atombuf_count(ab) & 0xFFFF) < 1 || ab->a_argv[0].type != KIV_A_SYM)
        return false;
    kiv_symbol *w = ab->a_argv[0].w.s;
    return w == bsym().p || w == bsym().patcher_word;
}

// Sets each entry but "parameter_enable" as an attribute; its value is kept.
bool apply_attributes(void *target, kiv_dictionary *d, bool freeze, kiv_atom_long *parameter_enable)
{
    static kiv_symbol *s_pe = gensym("parameter_enable");
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    bool seen = false;
    for (kiv_atom_long i = 0; i < n; i++) {
        if (keys[i] == s_pe) {
            // Held back so that newobj_restore can switch the parameter on after all other values
            // are in place. Both of its calls pass the same variable, so an entry in the frozen
            // dictionary overrides one in the saved dictionary.
            dictionary_getlong(d, s_pe, parameter_enable);
            seen = true;
            continue;
        }
        // The record may name attributes this target lacks, for instance when its inner object
        // could not be made; those are passed over.
        if (!object_attr_get(target, keys[i]))
            continue;
        dictionary_getattribute(d, keys[i], keys[i], target);
        // Freezing follows the write, so that the value from the record is already in place when
        // it happens.
        if (freeze)
            object_attr_freeze(target, keys[i], 1);
    }
    dictionary_freekeys(d, n, keys);
    return seen;
}

// A copy of the record's saved attribute attributes, kept in target's store.
void keep_saved(void *target, void *saved)
{
    // The object gets a clone because the original belongs to the record's dictionary, which has
    // its own lifetime. If cloning fails nothing is stored.
    if (auto *copy = static_cast<kiv_dictionary *>(object_clone(saved)))
        object_obex_store(target, bsym().saved_attribute_attributes, copy);
}

void eval_saved(kiv_atom_long ac, kiv_atom *av)
{
    kiv_binbuf *bb = binbuf_new();
    if (!bb)
        return;
    // The saved atoms are replayed as messages from a temporary buffer. No receiver is passed to
    // the evaluation, so the atoms themselves have to name it.
    binbuf_append(bb, nullptr, ac, av);
    binbuf_eval(bb, 0, nullptr, nullptr);
    freeobject(bb);
}

kiv_symbol *first_word_of(const char *text)
{
    std::string t = text ? text : "";
    // "metro 500" is cut at 5 and gives "metro". With no blank the search returns npos, and the
    // minimum then limits the word to 1023 bytes.
    t = t.substr(0, std::min<size_t>(1023, t.find_first_of(" \t\r\n")));
    return gensym(t.c_str());
}

// Copies a box attribute into the dictionary unless it holds its default.
void copy_attr(kiv_newobj *x, kiv_dictionary *d, kiv_symbol *name, bool unless_default)
{
    // newobj_enter passes false for rectangles and for states such as hidden, which are then
    // written even at their default; fonts and colours pass true and are left out when default.
    if (!object_attr_get(x, name) || (unless_default && jbox_isdefaultattribute(x, name)))
        return;
    dictionary_appendattr_value(d, name, name, x);
}

} // namespace

// Null except during the parameter_enable write in newobj_restore, when it points into a stack
// object there, so the pointer must not be kept past that write. The initial-exec model makes
// access cheap but needs room in the static thread-local block when the library is loaded.
constinit __attribute__((tls_model("initial-exec"))) thread_local NewobjLentSettings *newobj_lent_settings = nullptr;

void *newobj_m_jsave(kiv_newobj *x, kiv_dictionary *d)
{
    // Lets newobj_jsave write through a RecordOut while the message's caller supplies a plain
    // dictionary.
    return kiv::dict::write_record_into(d, x, newobj_jsave);
}

namespace {

// What the saved state of an inner object asks of its class: its writers and
// whether it is a patcher. Kept for the class asked last on this thread while
// no method anywhere changed (a freed class moves that count too).
struct InnerSavers {
    kiv_class *c = nullptr;
    uint64_t gen = 0;
    // Null means the class has no such writer, and newobj_jsave skips that step.
    kiv_method save = nullptr, save2 = nullptr, append = nullptr;
    bool patcher = false;
};

const InnerSavers &inner_savers(kiv_class *c)
{
    thread_local InnerSavers kept;
    // Read before the lookups: if a method changes while they run, the kept count is already old
    // and the next call asks again.
    const uint64_t gen = method_gen();
    // Both must match, since a new class can get the address of a freed one. A null class never
    // counts as kept.
    if (kept.c == c && kept.gen == gen && c)
        return kept;
    static kiv_symbol *const s_save2 = S("save2");
    kept.c = c;
    kept.gen = gen;
    kept.save = class_method_unlessfalse(c, bsym().save);
    kept.save2 = class_method_unlessfalse(c, s_save2);
    kept.append = class_method_unlessfalse(c, bsym().appendtodictionary);
    kept.patcher = c && c->c_sym == bsym().jpatcher;
    return kept;
}

// True when x (live, of class c) has no attribute names at all: attr_names_ordered
// would give none, so nothing of it is flagged.
bool has_no_attributes(void *x, kiv_class *c)
{
    if (!c || (c->c_flags & KIV_CLASS_NOATTR))
        return true;
    // Attributes can come from the class table, a class hook or the object's own store. All three
    // must be ruled out, or newobj_jsave would silently lose flagged attributes.
    return !c->c_attributes && !attr_class_hook(c, 2) && !obex_attributes_in(x, c);
}

} // namespace

void newobj_jsave(kiv_newobj *x, RecordOut &d)
{
    void *inner = inner_of(x);
    if (!inner)
        return;
    kiv_class *c = object_class(inner);
    // a copy: the writers below may save other boxes; a writer that changes
    // methods has the later ones asked again, as each was asked in turn
    InnerSavers savers = inner_savers(c);
    // Run after a writer that may have changed methods. It refreshes the copy, so the next writer
    // is not called through an outdated pointer; the patcher answer was taken once and stays.
    auto again = [&] {
        if (method_gen() != savers.gen)
            savers = inner_savers(c);
    };
    const bool patcher = savers.patcher;
    // A patcher held under any other text, such as one loaded by its file name, writes nothing
    // here.
    if (patcher && !text_names_subpatcher(x))
        return;
    static kiv_symbol *const s_save2 = S("save2");
    static kiv_symbol *const s_saved = S("saved_object_attributes");
    static kiv_symbol *const s_frozen = S("frozen_object_attributes");
    if (kiv_method save = savers.save) {
        if (kiv_binbuf *bb = binbuf_new()) {
            fn_as<void *(*)(void *, kiv_binbuf *)>(save)(inner, bb);
            d.binbuf(bsym().save, bb);
            freeobject(bb);
        }
        again();
    }
    if (kiv_method save2 = savers.save2) {
        if (kiv_binbuf *bb = binbuf_new()) {
            fn_as<void *(*)(void *, kiv_binbuf *)>(save2)(inner, bb);
            kiv_atom_long n = binbuf_getnatom(bb);
            std::vector<kiv_atom> atoms;
            kiv_atom_long to = 0, vo = 0;
            kiv_atom a;
            // to and vo are the read position carried from call to call. The loop ends at the
            // counted number of atoms or at the first failed read, whichever comes first.
            while (atoms.size() < size_t(n) && binbuf_getatom(bb, &to, &vo, &a) == 0)
                atoms.push_back(a);
            // An empty result adds no entry, so it does not make newobj_restore do any work.
            if (!atoms.empty())
                d.atoms(s_save2, kiv_atom_long(atoms.size()), atoms.data(), 0);
            freeobject(bb);
        }
        again();
    }
    // a subpatcher's document is the patcher saver's to write
    if (!patcher)
        if (kiv_method append = savers.append)
            if (kiv_dictionary *t = d.dict())
                fn_as<void *(*)(void *, kiv_dictionary *)>(append)(inner, t);
    if (has_no_attributes(inner, c))
        return;
    // Collected once and shared by the three steps below, which all walk the same names.
    const std::vector<kiv_symbol *> names = attr_names_ordered(inner);
    // An attribute flagged both for saving and as frozen lands in both dictionaries;
    // newobj_restore applies the frozen one second.
    collect_flagged(inner, names, d, bsym().save, false, s_saved);
    collect_flagged(inner, names, d, bsym().frozen, true, s_frozen);
    save_attribute_attributes(inner, d, &names);
}

void newobj_restore(kiv_newobj *x, kiv_dictionary *d)
{
    if (!d)
        return;
    const BoxSyms &s = bsym();
    static kiv_symbol *const s_save2 = S("save2"), *const s_saved = S("saved_object_attributes"),
                             *const s_frozen = S("frozen_object_attributes");
    // (a record holds none of these unless its object saved them)
    kiv_symbol *const kept[] = {s_save2, s_saved, s_frozen, s.saved_attribute_attributes};
    if (!kiv::dict::has_any_entry(d, kept, 4))
        return;
    // Without a live inner object the values go to the box itself, but the saved attribute
    // attributes are then not restored.
    void *target = inner_of(x);
    if (!target)
        target = x;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The saved messages run first, so attribute values applied below override whatever those
    // messages set.
    if (dictionary_getatoms(d, s_save2, &ac, &av) == 0 && ac > 0)
        eval_saved(ac, av);
    kiv_atom_long pe = 0;
    void *sub = nullptr;
    if (dictionary_getdictionary(d, s_saved, &sub) == 0 && sub)
        apply_attributes(target, static_cast<kiv_dictionary *>(sub), false, &pe);
    // Cleared before each lookup so that a failed one cannot leave the previous dictionary in use.
    sub = nullptr;
    if (dictionary_getdictionary(d, s_frozen, &sub) == 0 && sub)
        apply_attributes(target, static_cast<kiv_dictionary *>(sub), true, &pe);
    sub = nullptr;
    void *lent = nullptr;
    if (dictionary_getdictionary(d, s.saved_attribute_attributes, &sub) == 0 && sub && target != x) {
        restore_attribute_attributes(target, static_cast<kiv_dictionary *>(sub));
        // kept for the inner object's parameter, as a UI box keeps its own
        // ("valueof" is not made until parameter mode is on)
        if (pe) {
            void *v = nullptr;
            // lent points inside the record, so d must stay alive until the end of this method.
            // Without "valueof" settings a clone is kept at once instead.
            if (dictionary_getdictionary(static_cast<kiv_dictionary *>(sub), s.valueof, &v) == 0 && v)
                lent = v;
            else
                keep_saved(target, sub);
        }
    }
    static kiv_symbol *const s_enable = gensym("parameter_enable");
    // With no parameter_enable entry, or with a zero one, the attribute is not touched.
    if (!pe)
        return;
    // the record made now reads the record's own "valueof" settings, lent
    // while the box is made
    struct Lending {
        NewobjLentSettings l;
        explicit Lending(NewobjLentSettings v) : l(v) { newobj_lent_settings = &l; }
        // Puts the previous lender back instead of null, so boxes made while another is being
        // restored on this thread do not cut off the outer one's settings.
        ~Lending() { newobj_lent_settings = l.outer; }
    };
    if (!lent) {
        object_attr_setlong(target, s_enable, 1);
        return;
    }
    bool read = false;
    {
        // The block ends the lending before anything else runs. read starts false and is copied
        // out before the object holding it goes away.
        Lending lending({target, static_cast<kiv_dictionary *>(lent), false, newobj_lent_settings});
        object_attr_setlong(target, s_enable, 1);
        read = lending.l.read;
    }
    // Setting the attribute can run other code, so the target is tested for life again before
    // anything is stored in it.
    if (!read && !object_isnogood(target)) // no record was made: a copy is kept for the one made later
        keep_saved(target, sub);
}

void newobj_enter(kiv_newobj *x)
{
    const BoxSyms &s = bsym();
    kiv_jbox *b = &x->box;
    void *tf = b->b_textfield;
    if (!tf || object_isnogood(tf)) {
        object_error(b, "jnewobj_enter: no textfield!");
        return;
    }
    char *text = nullptr;
    kiv_int32 size = 0;
    object_method(tf, s.gettextptr, &text, &size);
    if (!text) {
        object_error(b, "jnewobj_enter: textPtr is NULL!");
        return;
    }
    void *inner = inner_of(x);
    if (!text[0] && !inner)
        return;
    // A copy, because the pointer leads into the text field's own buffer, which may change or go
    // away with the box during the steps below.
    const std::string typed = text;
    kiv_symbol *name = first_word_of(typed.c_str());
    CompletionSources &sources = completion_sources();
    sources.history_add(gensym("newobj"), name, gensym("object"));
    {
        void *p = box_patcher(&x->box);
        kiv_symbol *ns = p ? object_attr_getsym(p, bsym().classnamespace) : nullptr;
        // Recent entries are kept per namespace; a patcher without one, or no patcher at all, uses
        // the "box" namespace.
        if (!ns || ns == bsym().empty)
            ns = bsym().box;
        if (sources.recent_push(ns, gensym(typed.c_str())))
            sources.recent_save(ns);
    }
    const bool subpatcher = name == s.p || name == s.patcher_word;
    kiv_class *ui = nullptr;
    // ui stays null for a subpatcher and for names of no UI class. When it is set, the new box
    // receives only the text, none of this box's attributes.
    if (!subpatcher)
        if (kiv_class *c = class_getifloaded_casefree(s.box, name); c && (c->c_flags & KIV_CLASS_UI) &&
                                                                 c != newobj_class())
            ui = c;
    // keep the object: it takes the new text as messages
    if (inner) {
        kiv_class *ic = object_class(inner);
        const bool rename = ic && (ic->c_flags & 0x80000) && name == ic->c_sym;
        // text_names_subpatcher still reads the old text here, so this test must come before
        // atombuf_text replaces it. Editing "p drums" to "p bass" passes and sends the object the
        // message "p" with the argument "bass".
        if (rename || (text_names_subpatcher(x) && subpatcher)) {
            if (void *ft = box_frozen_text(b)) {
                // Detached from the box before it is freed, so the box never refers to a freed
                // object.
                object_attr_setobj(b, s.frozen_text, nullptr);
                freeobject(ft);
            }
            atombuf_text(&b->b_textatoms, typed.c_str(), kiv_atom_long(typed.size()));
            kiv_atombuf *ab = b->b_textatoms;
            kiv_atom_long n = ab ? atombuf_count(ab) & 0xFFFF : 0;
            if (n > 0 && ab->a_argv[0].type == KIV_A_SYM)
                typedmess(inner, ab->a_argv[0].w.s, n - 1, ab->a_argv + 1);
            return;
        }
    }
    // rebuild: the patcher makes a new box in this one's place
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj");
    if (!d)
        return;
    // The symbol's thing is a global slot through which an object made during the replace call can
    // find its predecessor's class name and state.
    kiv_symbol *handover = S("__newobj_old_object__");
    kiv_dictionary *old = nullptr;
    if (inner && class_method_unlessfalse(object_class(inner), s.appendtodictionary)) {
        kiv_dictionary *state = dictionary_new();
        old = dictionary_new();
        if (state && old) {
            object_method(inner, s.appendtodictionary, state);
            dictionary_appendsym(old, S("newobj_old_object_classname"), object_classname(inner));
            dictionary_appenddictionary(old, S("newobj_old_object_dictionary"), state);
            // Set only when both dictionaries exist. state is by now part of old, so freeing old
            // at the end covers it too.
            handover->thing = reinterpret_cast<kiv_object *>(old);
        } else if (state) {
            freeobject(state);
        }
    }
    if (!ui) {
        copy_attr(x, d, s.patching_rect, false);
        copy_attr(x, d, s.presentation_rect, false);
        dictionary_appendlong(d, s.linecount, -1);
        dictionary_appendlong(d, s.presentation_linecount, -1);
        for (kiv_symbol *k : {s.fontname, s.fontsize, s.fontface, s.textjustification, s.color, S("bgcolor"),
                              s.textcolor, s.style})
            copy_attr(x, d, k, true);
        for (kiv_symbol *k : {s.background, s.hidden, s.ignoreclick})
            copy_attr(x, d, k, false);
        for (kiv_symbol *k : {s.varname, s.annotation, s.hint}) {
            kiv_symbol *v = object_attr_getsym(x, k);
            if (v && v != s.empty)
                dictionary_appendsym(d, k, v);
        }
        if (jboxview_candisplayview(b))
            jboxview_saveattributes(b, d);
    }
    void *subst = nullptr;
    std::string stored = typed;
    // An entry for the first word replaces the whole text, arguments included; otherwise the text
    // is stored as typed.
    if (kiv_hashtab *t = newobj_substitutions(); t && hashtab_lookup(t, name, &subst) == 0 && subst)
        stored = static_cast<const char *>(subst);
    dictionary_appendstring(d, s.text, stored.c_str());
    dictionary_readonly(d, 1);
    kiv_dictionary *wrap = dictionary_new();
    kiv_dictionary *doc = dictionary_new();
    // Builds a small patcher document: d sits under "box" in wrap, wrap is the one element of
    // "boxes", and doc holds that array.
    if (wrap && doc) {
        dictionary_appenddictionary(wrap, s.box, d);
        dictionary_readonly(wrap, 1);
        kiv_atom a;
        atom_setobj(&a, wrap);
        kiv_atomarray *boxes = atomarray_new(1, &a);
        dictionary_appendatomarray(doc, S("boxes"), boxes);
        jpatcher_appendappversion(doc);
        if (void *p = box_patcher(b)) {
            kiv_atom av[2];
            atom_setobj(&av[0], doc);
            atom_setobj(&av[1], b);
            // The patcher may free this box during the call, so the code after it must use neither
            // x nor b.
            object_method_typed(p, s.replace, 2, av, nullptr);
        }
        freeobject(doc); // frees the wrapped box dictionaries with it
    } else {
        if (wrap)
            freeobject(wrap);
        if (doc)
            freeobject(doc);
        // Here d was never placed inside wrap, so it needs its own release.
        freeobject(d);
    }
    // Cleared only if it is still ours, as other code may have taken or replaced it. This must
    // precede freeing old, or the symbol would point at freed memory.
    if (handover->thing == reinterpret_cast<kiv_object *>(old))
        handover->thing = nullptr;
    if (old)
        freeobject(old);
}

extern "C" KIV_EXPORT void newobj_legacyargs_todictionary(kiv_dictionary *d, kiv_symbol *s, kiv_atom_long ac,
                                                          kiv_atom *av)
{
    // The first four atoms are x, y, width and a packed font; fewer leave the dictionary
    // untouched.
    if (!d || ac < 4 || !av)
        return;
    if (s == bsym().newobj)
        dictionary_appendlong(d, S("donewobj"), 1);
    kiv_atom r[4];
    atom_setfloat(&r[0], atom_getfloat(av));
    atom_setfloat(&r[1], atom_getfloat(av + 1));
    atom_setfloat(&r[2], atom_getfloat(av + 2));
    atom_setfloat(&r[3], 0);
    dictionary_appendatoms(d, bsym().patching_rect, 4, r);
    const kiv_atom_long packed = atom_getlong(av + 3);
    // The upper 16 bits hold the font number and the lower 16 the size: 196618 gives font 3 and
    // size 10.
    const short fontnum = short((packed >> 16) & 0xFFFF);
    double size = double(packed & 0xFFFF);
    kiv_symbol *name = nullptr;
    // size goes in by address, so the lookup can adjust it before it is stored. With no name
    // found, only the size is written.
    jpatcher_getboxfont(bsym().sharp_P->thing, fontnum, &size, &name);
    if (name)
        dictionary_appendsym(d, bsym().fontname, name);
    dictionary_appendfloat(d, bsym().fontsize, size);
    dictionary_appendlong(d, bsym().linecount, 1);
    if (ac > 4) {
        // A copy, since the loop rewrites atom types and the caller's atoms must stay as they
        // were.
        std::vector<kiv_atom> text(av + 4, av + ac);
        for (kiv_atom &a : text) {
            if (a.type != KIV_A_SYM)
                continue;
            const char *t = a.w.s->name;
            // Plain symbols become the special atoms the text writer expects: ";" and "," turn
            // into separators, "$1" into argument 1 and "$x" into the dollar symbol "x". A lone
            // "$" stays a symbol. For numbers the type is set after atom_setlong, which would
            // otherwise overwrite it.
            if (!std::strcmp(t, ";"))
                a.type = KIV_A_SEMI;
            else if (!std::strcmp(t, ","))
                a.type = KIV_A_COMMA;
            else if (t[0] == '$' && t[1] >= '0' && t[1] <= '9')
                atom_setlong(&a, std::atol(t + 1)), a.type = KIV_A_DOLLAR;
            else if (t[0] == '$' && t[1])
                a.w.s = gensym(t + 1), a.type = KIV_A_DOLLSYM;
        }
        dictionary_appendstring(d, bsym().text, atoms_text(kiv_atom_long(text.size()), text.data(), 3).c_str());
    }
}

// The object box ("newobj", alias "newex"): a text box whose text names a
// class and its arguments. It makes its inner object from its text (or takes
// a subpatcher, a placeholder, or the state an older document saved), hands
// a UI class typed into it to the patcher as a box of that class, and keeps,
// re-creates or replaces its object when the text is typed again.
#include "boxes/newobj.h"
#include "boxes/newobj_completion.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_transform.h>
#include <kiv/kiv_translation.h>

#include "boxes/box_paint.h"
#include "boxes/box_private.h"
#include "containers/dictionary_attr.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcher/patcher_shared.h"
#include "system/thread_block.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kiv::boxes;
using namespace kiv::attrs;

namespace {

// Null until newobj_classinit has registered the class; it is set as the last step of that, so a
// failed registration leaves it null and a later call can try again.
kiv_class *g_class = nullptr;
kiv_hashtab *g_substitutions = nullptr; // first word -> text (owned copies)
// Name-space loads under way, raised and lowered by newobj_namespaceload. While it is not 0 the
// constructor skips step 4, so a UI class named in the text is left to the check in step 7.
int g_namespaceloads = 0;
// The interned "free", kept so that m_notify can compare pointers without a symbol look-up for
// each notice.
kiv_symbol *g_free = nullptr;
// The box on this thread whose views heard of its free last (m_notify).
constinit __attribute__((tls_model("initial-exec"))) thread_local void *t_told = nullptr;

// Interned, so equal strings give the same pointer and symbols can be compared with ==. Each call
// is a look-up, which is why code that runs for every box keeps the result in a function static.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// What a thread keeps from box to box: the class factory and the patcher
// found live, each the same live object while its slot's state word (or,
// for what is no slot block, the count of such objects' leaves) stands, and
// the patcher class's plain fields of the attributes read here.
struct KeptLive {
    // An empty one holds a null x and can never match, because live_kept refuses null before it
    // looks here.
    void *x;
    ObjliveMark mark;
};
struct NewobjKept {
    KeptLive factory, patcher;
    AttrPlainKept classnamespace, tallnewobj;
};
struct NewobjKeptTag;
using NewobjKeptBlock = kiv::ThreadBlock<NewobjKept, 1, NewobjKeptTag>;

// live_kept's answer when k holds none for x.
[[gnu::noinline]] bool live_asked(void *x, KeptLive *k)
{
    // Were the mark read after the check, a free falling between the two would go unseen: the mark
    // would already count that free and would go on standing for a dead object.
    const ObjliveMark mark = ObjliveMark::of(x); // (read before it is found live)
    const bool live = objlive_valid(x);
    // An object that is not live empties the slot, so nothing found earlier can answer for it.
    if (k)
        *k = live ? KeptLive{x, mark} : KeptLive{};
    return live;
}

// !object_isnogood(x), k keeping the answer.
inline bool live_kept(void *x, KeptLive *k)
{
    if (!x)
        return false;
    // The same address is not enough, since a new object may be given the memory of a freed one;
    // the mark must stand as well. With a null k nothing is kept and the full check runs each
    // time.
    if (k && k->x == x && k->mark.stands())
        return true;
    return live_asked(x, k);
}

// The symbol's thing is used as the address of a variable that holds the newest object, not as the
// object itself. Only the symbol is kept between calls; the thing is read afresh, so it may be
// bound after the first call. Null while unbound.
void **newest_slot()
{
    static kiv_symbol *const newest = gensym("g_kiv_newest");
    return reinterpret_cast<void **>(newest->thing);
}

// Null both when nothing has been made and when the slot is unbound; the constructor takes either
// as a failed making.
void *newest()
{
    void **n = newest_slot();
    return n ? *n : nullptr;
}

// Only stores the pointer: what the slot held before is not freed, so a caller that wants it gone
// must free it first, as step 7 does.
void set_newest(void *x)
{
    if (void **n = newest_slot())
        *n = x;
}

// Only the low 16 bits of the count are used, so the answer lies between 0 and 65535. A box
// without text atoms answers 0, which keeps callers from touching the null that text_atoms gives
// then.
kiv_atom_long text_count(kiv_jbox *b)
{
    return b->b_textatoms ? atombuf_count(b->b_textatoms) & 0xFFFF : 0;
}

kiv_atom *text_atoms(kiv_jbox *b)
{
    return b->b_textatoms ? b->b_textatoms->a_argv : nullptr;
}

// Null for an empty text and for one that does not start with a symbol: "3 foo" has no first word,
// so make_from_text makes nothing for it and step 6 puts in a placeholder.
kiv_symbol *first_word(kiv_jbox *b)
{
    return text_count(b) > 0 && text_atoms(b)[0].type == KIV_A_SYM ? text_atoms(b)[0].w.s : nullptr;
}

bool names_subpatcher(kiv_symbol *s)
{
    return s == bsym().p || s == bsym().patcher_word;
}

// Goes by atom type, so a comma held inside a symbol does not count as a separator.
bool has_separator(kiv_jbox *b)
{
    for (kiv_atom_long i = 0, n = text_count(b); i < n; i++)
        if (text_atoms(b)[i].type == KIV_A_SEMI || text_atoms(b)[i].type == KIV_A_COMMA)
            return true;
    return false;
}

// A UI class other than the object box itself.
kiv_class *ui_class_named(kiv_symbol *ns, kiv_symbol *name)
{
    // Finds loaded classes only and loads none. The object box's own class is left out, so typing
    // its name does not swap one object box for another.
    kiv_class *c = name ? class_getifloaded_casefree(ns, name) : nullptr;
    return c && (c->c_flags & KIV_CLASS_UI) && c != g_class && c->c_sym != bsym().newex ? c : nullptr;
}

// An entry already in the target wins, so what was typed as an argument is not overwritten by what
// the old box had.
void copy_sym(kiv_dictionary *to, kiv_dictionary *from, kiv_symbol *key)
{
    kiv_symbol *v = nullptr;
    if (!dictionary_hasentry(to, key) && dictionary_getsym(from, key, &v) == 0 && v)
        dictionary_appendsym(to, key, v);
}

// Presence in the source is checked first, so a missing key stays missing in the target instead of
// being written as 0.
void copy_long(kiv_dictionary *to, kiv_dictionary *from, kiv_symbol *key)
{
    kiv_atom_long v = 0;
    if (!dictionary_hasentry(to, key) && dictionary_hasentry(from, key) && dictionary_getlong(from, key, &v) == 0)
        dictionary_appendlong(to, key, v);
}

// At most two values of the first key present, as the position.
void copy_position(kiv_dictionary *to, kiv_dictionary *from, kiv_symbol *pos, kiv_symbol *rect)
{
    // Either key in the target means a position was typed, and the old one is dropped. Otherwise a
    // saved rectangle of 10 20 60 22 is stored under pos as 10 20: the new box keeps the place but
    // not the size.
    if (dictionary_hasentry(to, pos) || dictionary_hasentry(to, rect))
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if ((dictionary_getatoms(from, pos, &ac, &av) == 0 || dictionary_getatoms(from, rect, &ac, &av) == 0) && ac > 0)
        dictionary_appendatoms(to, pos, ac < 2 ? ac : 2, av);
}

// Step 4: the UI box made in the object box's place (the object box is gone).
void *make_ui_box(kiv_newobj *x, kiv_dictionary *d, void *patcher, kiv_symbol *name)
{
    const BoxSyms &s = bsym();
    dictionary_record_complete(d);
    kiv_jbox *b = &x->box;
    // The typed name goes in as the argument of "%s", so a percent sign in it is not read as a
    // format.
    std::string fmt = std::string("@kivclass ") + name->name;
    kiv_dictionary *nd = dictionary_sprintf("%s", fmt.c_str());
    if (!nd)
        return nullptr;
    // The typed arguments go in before anything is copied from the old box, because the copy
    // helpers leave existing entries alone. With the order turned round, the old values would win
    // over the typed ones.
    if (text_count(b) > 1)
        attr_args_dictionary(nd, short(text_count(b) - 1), text_atoms(b) + 1);
    copy_position(nd, d, s.patching_position, s.patching_rect);
    copy_position(nd, d, s.presentation_position, s.presentation_rect);
    for (kiv_symbol *k : {s.id, s.varname, s.orderbefore})
        copy_sym(nd, d, k);
    for (kiv_symbol *k : {s.hidden, s.orderfront, s.presentation})
        copy_long(nd, d, k);
    const char *text = nullptr;
    if (dictionary_getstring(d, s.text, &text) == 0 && text)
        dictionary_appendstring(nd, S("boxtext"), text);
    kiv_class *c = class_getifloaded_casefree(s.box, name);
    dictionary_applyclassprototype(nd, c);
    // The object box goes before its successor is made. Everything needed from it, its text atoms
    // above all, is in nd by now; from here on neither x nor b may be touched, and the constructor
    // returns at once with the result.
    freeobject(x);
    kiv_dictionary *outer = dictionary_new();
    void *made = nullptr;
    if (outer && patcher) {
        // From here outer owns nd, and freeing outer frees both. On the other path nd was never
        // handed over and is freed by itself. Without a patcher no box is made and the answer is
        // null, though the object box is gone.
        dictionary_appenddictionary(outer, s.box, nd);
        made = newobject_fromdictionary(patcher, outer);
        freeobject(outer);
    } else {
        freeobject(nd);
        if (outer)
            freeobject(outer);
    }
    return made;
}

// Step 5.1: the subpatcher the box holds.
void make_subpatcher(kiv_newobj *x, kiv_dictionary *d, void *patcher, kiv_symbol *ns)
{
    const BoxSyms &s = bsym();
    void *saved = nullptr;
    kiv_dictionary *pd = nullptr;
    bool made = false;
    // A saved patcher belongs to d, so it is only borrowed: made stays false and it is not freed
    // at the end.
    if (dictionary_getdictionary(d, s.patcher_word, &saved) == 0 && saved) {
        pd = static_cast<kiv_dictionary *>(saved);
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // The outer patcher's arguments are lent to the saved patcher for the making alone; the
        // entry is deleted again below. The array is the caller's, hence the free after it.
        if (patcher && object_attr_getvalueof(patcher, s.arguments, &ac, &av) == 0 && ac > 0)
            dictionary_appendatoms(pd, s.arguments, ac, av);
        sysmem_freeptr(av);
        dictionary_appendlong(pd, S("vol"), 0);
    } else {
        pd = dictionary_sprintf("@visible 1 @locked 0");
        made = pd != nullptr;
        if (pd && patcher) {
            kiv_symbol *t = object_attr_getsym(patcher, S("subpatcher_template"));
            if (t && t != s.empty)
                dictionary_appendsym(pd, S("newobj_subpatcher_template"), t);
        }
        if (pd)
            dictionary_readonly(pd, 1);
    }
    if (!pd)
        return;
    // The new patcher finds its box through this entry. KIV_DICT_NOFREE keeps the dictionary from
    // owning the box, which would otherwise be freed along with it.
    dictionary_appendobject_flags(pd, S("###box###"), x, KIV_DICT_NOFREE);
    if (ns != s.box)
        dictionary_appendsym(pd, s.classnamespace, ns);
    kiv_atom a;
    atom_setobj(&a, pd);
    void *sub = object_new_typed(s.nobox, s.jpatcher, 1, &a);
    // Put where a factory-made object would be, so the constructor goes on the same way for both.
    // A null here ends in step 6 as a placeholder.
    set_newest(sub);
    // Takes out what was only needed during the making, as a saved dictionary lives on inside d.
    // The box is chucked rather than deleted, so that it is removed without being freed.
    dictionary_deleteentry(pd, s.arguments);
    dictionary_chuckentry(pd, S("###box###"));
    if (made)
        freeobject(pd);
}

// Runs saved messages from a temporary binbuf, with pav as the values for their numbered
// arguments. Both arrays stay the caller's. When no binbuf can be made nothing runs, and the
// constructor finds no new object.
void eval_atoms(kiv_atom_long ac, kiv_atom *av, kiv_atom_long pac, kiv_atom *pav, void *receiver)
{
    kiv_binbuf *bb = binbuf_new();
    if (!bb)
        return;
    binbuf_append(bb, nullptr, ac, av);
    binbuf_eval(bb, pac, pav, receiver);
    freeobject(bb);
}

// The object of the box from its text: made by the patcher's class factory
// (through the alias table), with the box named for the new object.
void make_from_text(kiv_newobj *x, void *patcher)
{
    // The object is not returned: the constructor looks for it in the newest slot afterwards. Any
    // early return here leaves that slot null, which step 6 reports and fills with a placeholder.
    kiv_jbox *b = &x->box;
    kiv_symbol *name = first_word(b);
    if (!name)
        return;
    name = newobj_aliaslookup(name, name);
    void *factory = patcher ? jpatcher_getclassfactory(patcher) : bsym().sharp_N->thing;
    NewobjKept *kept = NewobjKeptBlock::made();
    if (!live_kept(factory, kept ? &kept->factory : nullptr))
        return;
    // The old value is put back afterwards because makings nest: an object made here may itself
    // hold boxes, and the box outside must find its own value again when they are done.
    kiv_symbol *sb = bsym().sharp_B;
    kiv_object *savedb = sb->thing;
    sb->thing = &b->b_ob;
    // the next object made is this box's: the flag is raised last
    obex_boxcreation_set(true);
    // The word is the message and the rest its arguments: for "foo 440 2" the factory gets foo
    // with the two atoms 440 and 2. The count cannot fall below 0, since a first word means at
    // least one atom.
    typedmess_kept_live(factory, name, text_count(b) - 1, text_atoms(b) + 1); // (found live above)
    obex_boxcreation_set(false);
    sb->thing = savedb;
}

// Null when there is no live factory to ask, so the box may end up without any inner object; the
// methods below check for that.
void *make_placeholder()
{
    void *factory = bsym().sharp_N->thing;
    return factory && !object_isnogood(factory) ? typedmess(factory, bsym().jbogus, 0, nullptr) : nullptr;
}

// The text margins of an object box in patcher: taller in a "tallnewobj" one.
void newobj_textmargins(void *patcher, kiv_atom *av)
{
    // Writes exactly four atoms, so the caller's array must hold four. The order is left, top,
    // right, bottom: 4 6 4 6 in a "tallnewobj" patcher and 4 4 4 4 otherwise, or when there is no
    // patcher.
    static kiv_symbol *const tall = S("tallnewobj"), *const c8 = S("char");
    NewobjKept *kept = NewobjKeptBlock::made();
    const void *plain = patcher && live_kept(patcher, kept ? &kept->patcher : nullptr)
                            ? attr_plain_field(patcher, tall, c8, kept ? &kept->tallnewobj : nullptr, true)
                            : nullptr;
    // The field is read directly when it was found; else the attribute is asked through its
    // getter, so a patcher without a plain field still gets the right answer.
    const bool on = plain ? *static_cast<const unsigned char *>(plain) != 0
                          : patcher && object_attr_getchar(patcher, tall);
    const double t = on ? 6.0 : 4.0;
    const double m[4] = {4.0, t, 4.0, t};
    for (int i = 0; i < 4; i++) {
        av[i].type = KIV_A_FLOAT;
        av[i].w.f = m[i];
    }
}

void set_textfield(kiv_newobj *x, void *patcher)
{
    void *tf = x->box.b_textfield;
    if (!tf)
        return;
    // The three tables below go together by index: names[i], flags[i] and values[i] describe one
    // setting, so a change to one needs the same change in the others.
    static kiv_symbol *const names[4] = {S("editwhenunlocked"), S("autofixwidth"), S("editonclick"),
                                         S("wantsreturn")};
    static const TextFieldFlag flags[4] = {TextFieldFlag::editwhenunlocked, TextFieldFlag::autofixwidth,
                                           TextFieldFlag::editonclick, TextFieldFlag::wantsreturn};
    static const unsigned char values[4] = {1, 1, 0, 0};
    kiv_atom margins[4];
    newobj_textmargins(patcher, margins);
    // Sets flags and margins in a single call. When it declines, each flag is set on its own,
    // through the attribute if need be, and the margins follow.
    if (textfield_setflags_quiet(tf, 4, flags, values, 4, margins))
        return;
    for (int i = 0; i < 4; i++)
        if (!textfield_setflag(tf, flags[i], values[i]))
            object_attr_setchar(tf, names[i], values[i]);
    newobj_updatetextmargins(x, patcher);
}

// ---- the constructor ----

void *newobj_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    BoxMaking &making = patcher_box_making();
    // (the record being made from is a live dictionary: its maker holds it)
    const bool made_from = ac >= 1 && av && av->type == KIV_A_OBJ && making.record &&
                           av->w.o == reinterpret_cast<kiv_object *>(making.record);
    // Wants one atom holding a dictionary. The full check is skipped only when the atom is the
    // very record the box is being made from, as its maker keeps that alive.
    if (!made_from && (ac < 1 || !av || !atomisdictionary(av)))
        return nullptr;
    const BoxSyms &s = bsym();
    auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av));
    static kiv_symbol *const s_donewobj = S("donewobj"), *const s_noeval = S("noeval");
    kiv_atom_long donewobj = 0, noeval = 0;
    if (dictionary_hasentry(d, s_donewobj))
        dictionary_getlong(d, s_donewobj, &donewobj);
    void *patcher = nullptr;
    if (made_from)
        patcher = making.patcher; // (what its "#P" holds)
    else if (dictionary_getobject(d, s.sharp_P, &patcher) != 0 || (patcher && object_isnogood(patcher)))
        patcher = nullptr;
    auto *x = static_cast<kiv_newobj *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    kiv_jbox *b = &x->box;
    kiv_symbol *sb = s.sharp_B;
    kiv_object *savedb = sb->thing;
    sb->thing = &b->b_ob;
    // Opaque white first, so that the legacy defaults and the dictionary, both read later, can
    // replace it and a document that names no colour still gets one.
    x->bgcolor[0] = x->bgcolor[1] = x->bgcolor[2] = x->bgcolor[3] = 1.0;
    jbox_processlegacydefaults(x, d, 0);
    // Set only around jbox_new and cleared straight after it, so no later making can take this box
    // for its own.
    if (made_from && patcher)
        making.box = b, making.box_patcher = patcher;
    jbox_new(b, 0x1C802, ac, av);
    making.box = making.box_patcher = nullptr;
    sb->thing = savedb;

    kiv_symbol *ns = s.box;
    if (patcher) {
        // (attr_plain_symbol, the patcher found live as it is kept)
        static kiv_symbol *const sym = S("symbol");
        NewobjKept *kept = NewobjKeptBlock::made();
        const void *at = live_kept(patcher, kept ? &kept->patcher : nullptr)
                             ? attr_plain_field(patcher, s.classnamespace, sym, kept ? &kept->classnamespace : nullptr, true)
                             : nullptr;
        if (at) {
            std::memcpy(&ns, at, sizeof ns);
            if (!ns)
                ns = s.empty;
        } else {
            ns = object_attr_getsym(patcher, s.classnamespace);
        }
    }
    // From here ns is never null or empty; a box without a patcher, or in one that names no name
    // space, looks in the ordinary box classes.
    if (!ns || ns == s.empty)
        ns = s.box;
    if (dictionary_hasentry(d, s_noeval))
        dictionary_getlong(d, s_noeval, &noeval);
    // An object left over from an earlier making would be taken for this box's. With donewobj the
    // slot holds the object the caller made, so it must be kept.
    if (!donewobj)
        set_newest(nullptr);

    // Tells an intended placeholder from a failed making: step 6 reports an error and sets
    // b_placeholder only for the latter.
    bool madeempty = false;
    bool retried = false;
    // Runs at most twice. Making an object from the text can load its class, so a UI class that
    // step 4 did not know the first time may be found there on the second pass. If the second pass
    // yields a UI object too, retried ends the loop with an error.
    for (;;) {
        // 4: a UI class typed into an object box becomes a box of that class
        if (g_namespaceloads == 0) {
            if (kiv_symbol *w = first_word(b); w && ui_class_named(ns, w))
                return make_ui_box(x, d, patcher, w);
        }
        // 5: the inner object
        kiv_atom_long sc = 0;
        // The order of these cases matters: a subpatcher comes before saved messages, those before
        // an object the caller made, and the text is only evaluated when none of them applies.
        kiv_atom *sv = nullptr;
        if (!donewobj && names_subpatcher(first_word(b)) && ns == s.box) {
            make_subpatcher(x, d, patcher, ns);
        } else if (dictionary_getatoms(d, s.save, &sc, &sv) == 0 && sc > 0) {
            kiv_atom_long pac = 0;
            kiv_atom *pav = nullptr;
            if (patcher)
                object_attr_getvalueof(patcher, s.arguments, &pac, &pav);
            eval_atoms(sc, sv, pac, pav, nullptr);
            sysmem_freeptr(pav);
        } else if (donewobj) {
            // the caller made the object
        } else if (has_separator(b)) {
            object_error(b, "%s", symbol_tr(S("object box has comma or semicolon"))->name);
        } else if (!noeval && text_count(b) > 0) {
            make_from_text(x, patcher);
        } else {
            // Reached for an empty text and also for noeval with a text. The box gets the
            // placeholder object, yet b_placeholder stays clear, so it is painted in its own
            // colours.
            set_newest(make_placeholder());
            madeempty = true;
        }
        // 6: nothing made
        if (!newest() && !madeempty) {
            // Says "no such object" only when the class is not loaded. A class that is there but
            // refused its arguments gets no such message, and a separator has had its own error
            // above.
            if (kiv_symbol *w = first_word(b); w && !has_separator(b) && !class_getifloaded(ns, newobj_aliaslookup(w, w)))
                object_error(b, "%s: no such object", w->name);
            set_newest(make_placeholder());
            b->b_placeholder = 1;
        }
        // 7: a UI class reached through an alias, or while a name-space load runs
        void *made = newest();
        kiv_class *mc = made ? object_class(made) : nullptr;
        if (!mc || !(mc->c_flags & KIV_CLASS_UI))
            break;
        // Read before the object is freed, for the error text below.
        kiv_symbol *madename = mc->c_sym;
        freeobject(made);
        set_newest(nullptr);
        if (retried) {
            object_error(b, "%s: a box of this class cannot live inside an object box", madename->name);
            set_newest(make_placeholder());
            b->b_placeholder = 1;
            break;
        }
        retried = true;
    }

    // 8: take the object
    jbox_takeobject(b);
    // A box can be its own object; it must not be stored as the box of itself.
    if (void *inner = b->b_object; inner && inner != b)
        obex_store_box_and_patcher(inner, b, patcher);
    // An empty box still gets one inlet and one outlet.
    if (madeempty) {
        jbox_getinletfor(b, 0);
        jbox_getoutletfor(b, 0);
    }
    // The object now belongs to the box. Left in the slot, it could be taken by the next box made.
    set_newest(nullptr);
    // 9: saved state, 10: the text field, 11: a subpatcher takes its name
    newobj_restore(x, d);
    set_textfield(x, patcher);
    // (the word first: most boxes' text names no subpatcher)
    if (names_subpatcher(first_word(b)) && object_classname_compare(b->b_object, s.jpatcher))
        typedmess(b->b_object, first_word(b), text_count(b) - 1, text_atoms(b) + 1);
    // 12
    box_apply_dictionary(x, d);
    jbox_ready(b);
    return x;
}

void newobj_free(kiv_newobj *x)
{
    kiv_jbox *b = &x->box;
    // The pointer is cleared before the inner object is freed: notices sent during that free come
    // back to m_notify, which reads the null as a sign that the box is letting go. The box itself,
    // or an object already dead, is not freed here.
    void *inner = b->b_object;
    b->b_object = nullptr;
    b->b_ob.o_inlet = nullptr;
    b->b_ob.o_outlet = nullptr;
    if (inner && inner != b && !object_isnogood(inner))
        freeobject(inner);
    // Cleared before jbox_free, so that the notice sent from there is passed on and not dropped as
    // a repeat.
    if (t_told == x)
        t_told = nullptr;
    jbox_free(b);
}

// ---- methods ----

void *m_enter(kiv_newobj *x)
{
    newobj_enter(x);
    return nullptr;
}

// Palette indices run from 0 to 15; anything else gives opaque white. Each part is rounded to
// single precision on the way, so 0.1 is stored as about 0.1000000015.
void *m_color(kiv_newobj *x, kiv_atom_long n)
{
    kiv_jrgba c{};
    if (n < 0 || n > 15)
        c = {1.0, 1.0, 1.0, 1.0};
    else
        box_palette_color(n, &c);
    kiv_atom av[4];
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 4; i++)
        atom_setfloat(av + i, double(float(v[i])));
    object_attr_setvalueof(x, bsym().color, 4, av);
    return nullptr;
}

// "dblclick" is preferred and gets the caller's point as it is. "mousedoubleclick" gets a copy, so
// changes made to it do not reach the caller, and a null point becomes 0 0.
void *m_mousedoubleclick(kiv_newobj *x, void *view, void *point, void *modifiers)
{
    void *inner = x->box.b_object;
    if (!inner || inner == x || object_isnogood(inner))
        return nullptr;
    if (zgetfn(inner, S("dblclick")))
        return object_method(inner, S("dblclick"), view, point, modifiers);
    if (zgetfn(inner, S("mousedoubleclick"))) {
        kiv_pt copy = point ? *static_cast<kiv_pt *>(point) : kiv_pt{0, 0};
        return object_method(inner, S("mousedoubleclick"), view, &copy, modifiers);
    }
    return nullptr;
}

void *m_postname(kiv_newobj *x, kiv_symbol **out)
{
    if (!out)
        return nullptr;
    kiv_jbox *b = &x->box;
    if (b->b_placeholder) {
        kiv_symbol *w = first_word(b);
        *out = w ? w : bsym().empty;
        return nullptr;
    }
    *out = object_classname(b->b_object ? b->b_object : b);
    return nullptr;
}

// Answers 0 while a view is stored with the box and 1 when there is none.
void *m_noautolockunselected(kiv_newobj *x)
{
    void *v = nullptr;
    return reinterpret_cast<void *>(kiv_ptr_int(object_obex_lookup(x, bsym().jboxview, &v) == 0 && v ? 0 : 1));
}

void *m_updatetextmargins(kiv_newobj *x, void *patcher)
{
    newobj_updatetextmargins(x, patcher);
    return nullptr;
}

void *m_nothing(kiv_newobj *)
{
    return nullptr;
}

// Sends one message per item to the inner object. For items named a and b, the selector read gives
// "read a" and "read b"; without a selector the names are themselves the messages, a and then b.
void *m_drag_newobj_message(kiv_newobj *x, void *items, kiv_symbol *selector)
{
    void *inner = x->box.b_object;
    if (!inner || inner == x || object_isnogood(inner)) {
        post_warning("method %s called on invalid object", selector ? selector->name : "drag_newobj_message");
        return nullptr;
    }
    if (!items || object_isnogood(items))
        return nullptr;
    // a message may free the inner object (or the box with it): stop then
    const uint64_t inner_serial = object_serial(inner), box_serial = object_serial(x);
    kiv_atom_long n = linklist_getsize(static_cast<kiv_linklist *>(items));
    for (kiv_atom_long i = 0; i < n; i++) {
        // Serials are compared as well as addresses, since a new object could sit where the freed
        // one was.
        if (!object_islive(x, box_serial) || !object_islive(inner, inner_serial))
            break;
        void *item = linklist_getindex(static_cast<kiv_linklist *>(items), kiv_int32(i));
        const char *name = item ? static_cast<const char *>(object_method(item, S("getname"))) : nullptr;
        if (!name)
            continue;
        kiv_atom a;
        atom_setsym(&a, gensym(name));
        if (selector)
            typedmess(inner, selector, 1, &a);
        else
            typedmess(inner, gensym(name), 0, nullptr);
    }
    return nullptr;
}

// The box's fill with a bar along its top and its bottom edge, as high as
// the text margins there (one less above 4): "bgcolor" and "color", or the
// placeholder colours of "object_bogus_color".
void *m_paint(kiv_newobj *x, void *view)
{
    kiv_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return nullptr;
    kiv_rect r{};
    jbox_get_rect_for_view(x, view, &r);
    double left = 0, top = 0, right = 0, bottom = 0;
    if (x->box.b_textfield)
        textfield_get_textmargins(x->box.b_textfield, &left, &top, &right, &bottom);
    // A margin of 6 gives a bar 5 high, one of 4 a bar 4 high. Without a text field the margins
    // stay 0 and the bars have no height.
    auto bar = [](double m) { return m > 4 ? m - 1 : m; };
    kiv_jrgba fill{x->bgcolor[0], x->bgcolor[1], x->bgcolor[2], x->bgcolor[3]}, bars = x->box.b_color;
    if (x->box.b_placeholder)
        box_interface_colour("object_bogus_color", &fill, &bars);
    // The fill covers the whole box first and the bars are drawn over it; the other way round they
    // would vanish.
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &bars);
    jgraphics_rectangle(g, 0, 0, r.width, bar(top));
    jgraphics_fill(g);
    jgraphics_rectangle(g, 0, r.height - bar(bottom), r.width, bar(bottom));
    jgraphics_fill(g);
    return nullptr;
}

// Passed on to the inner object. When the box is its own object it answers null, because the call
// would come straight back to this method.
void *m_objectspecific_enumerate(kiv_newobj *x, void *a, void *b)
{
    void *inner = x->box.b_object;
    return inner && inner != x ? object_method(inner, S("objectspecific_enumerate"), a, b) : nullptr;
}

void *m_objectspecific_itemchosen(kiv_newobj *x, void *a)
{
    void *inner = x->box.b_object;
    return inner && inner != x ? object_method(inner, S("objectspecific_itemchosen"), a) : nullptr;
}

void *m_notify(kiv_newobj *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    // Traced through a free: the first "free" from the box is recorded in t_told and passed on. A
    // second one that comes while the inner object is already let go and this box is being freed
    // is swallowed, and t_told is cleared. The next one is passed on again.
    if (msg == g_free && sender == x) {
        // Its object's "free", passed on while newobj_free lets go of it,
        // after the box's views heard of a free of the box: jbox_free tells
        // them again next.
        if (!x->box.b_object && kiv_freeing_current == x && t_told == x) {
            t_told = nullptr;
            return nullptr;
        }
        t_told = x;
    }
    return reinterpret_cast<void *>(kiv_ptr_int(jbox_notify(&x->box, s, msg, sender, data)));
}

// "bordercolor" has no storage of its own: setting it sets "color", and its getter reads the same
// field, so the two cannot differ.
kiv_err set_bordercolor(kiv_newobj *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return object_attr_setvalueof(x, bsym().color, ac, av);
}

} // namespace

// ---- shared with the object box's other file ----

kiv_class *newobj_class()
{
    return g_class;
}

// Does nothing without a text field. The direct setter is tried first and the attribute is used
// only when it declines.
void newobj_updatetextmargins(kiv_newobj *x, void *patcher)
{
    void *tf = x->box.b_textfield;
    if (!tf)
        return;
    static kiv_symbol *const margins = S("textmargins");
    kiv_atom av[4];
    newobj_textmargins(patcher, av);
    if (!textfield_setmargins(tf, 4, av))
        object_attr_setvalueof(tf, margins, 4, av);
}

// Calls come in pairs, +1 and later -1, and may nest; a missing -1 would leave step 4 switched off
// for good.
extern "C" KIV_EXPORT void newobj_namespaceload(int delta)
{
    g_namespaceloads += delta;
}

// Made at first use. Null when there is no memory, and then the next call tries again. The flag
// says the values are memory blocks, not objects, so the table releases them as such.
kiv_hashtab *newobj_substitutions()
{
    if (!g_substitutions) {
        g_substitutions = hashtab_new(0);
        if (g_substitutions)
            hashtab_flags(g_substitutions, KIV_HT_SYSMEM);
    }
    return g_substitutions;
}

// The first atom is the key and the rest its text: foo bar 1 2 stores "bar 1 2" under foo. Fewer
// than two atoms, or a first one that is no symbol, is ignored.
void newobj_definesubstitution(kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || !av || av->type != KIV_A_SYM)
        return;
    std::string text = atoms_text(ac - 1, av + 1, 0);
    auto *copy = static_cast<char *>(sysmem_newptr(kiv_atom_long(text.size() + 1)));
    if (!copy)
        return;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    // The table owns the copy once it is stored; without a table it is freed here.
    if (kiv_hashtab *t = newobj_substitutions())
        hashtab_storeflags(t, av->w.s, copy, KIV_HT_SYSMEM);
    else
        sysmem_freeptr(copy);
}

kiv_err newobj_classinit()
{
    // A second call changes nothing and reports success.
    if (g_class)
        return 0;
    newobj_aliastable();
    kiv_class *c = class_new("newobj", kmeth(newobj_new), kmeth(newobj_free), sizeof(kiv_newobj), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, 0xA82800);
    kiv_symbol *f64 = S("float64");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 100. 0.");
    // "bordercolor": the colour under its message name
    class_addattr(c, attr_offset_array_new("bordercolor", f64, 4, KIV_ATTR_IS_JBOXATTR, nullptr,
                                           kmeth(set_bordercolor), 0, kiv_uint32(offsetof(kiv_jbox, b_color))));
    add_symbol_attr(c, "bordercolor", "alias", bsym().color);
    // Not saved, because "color" holds the same four values and a document would otherwise carry
    // them twice.
    class_attr_addattr_parse(c, "bordercolor", "save", S("long"), 0, "0");
    add_flag_attr(c, "bordercolor", "nodefaultname");
    add_flag_attr(c, "bordercolor", "invisible");
    add_symbol_attr(c, "color", "label", symbol_tr(S("Border Color")));
    add_symbol_attr(c, "color", "msgattrname", S("bordercolor"));
    add_symbol_attr(c, "color", "stylemap", S("accentcolor"));
    add_symbol_attr(c, "color", "preview", S("horizontal_lines"));
    class_attr_setstyle(c, "color");
    add_symbol_attr(c, "textcolor", "stylemap", S("textcolor_inverse"));
    add_symbol_attr(c, "textcolor", "preview", S("text_letter"));
    class_attr_addattr_parse(c, "textcolor", "legacydefault", f64, 0, "0. 0. 0. 1.");
    class_attr_setstyle(c, "textcolor");
    for (const char *a : {"fontname", "fontface", "fontsize", "textjustification"})
        class_attr_setstyle(c, a);
    add_flag_attr(c, "jspainterfile", "invisible");
    class_addattr(c, attr_offset_array_new("bgcolor", f64, 4, KIV_ATTR_IS_JBOXATTR, nullptr,
                                           kmeth(jgraphics_attr_setrgba), 0, kiv_uint32(offsetof(kiv_newobj, bgcolor))));
    add_marks(c, "bgcolor", "float64",
              Marks{.label = "Background Color", .category = "Color", .style = "rgba", .saved = kSave,
                    .paint = true, .preview = "rect_fill"});
    class_attr_addattr_parse(c, "bgcolor", "legacydefault", f64, 0, "1. 1. 1. 1.");
    class_attr_setstyle(c, "bgcolor");
    if (kiv_hashtab *legacy = hashtab_new(0)) {
        // The values are symbols, which must not be freed as objects when the table goes.
        hashtab_flags(legacy, KIV_HT_NOTOBJ);
        for (const char *a : {"textcolor", "bgcolor"})
            hashtab_storesym(legacy, S(a), S(a));
        class_extra_store(c, bsym().legacydefaults, legacy);
    }
    // KIV_A_CANT marks methods called from C with their own arguments, which typed messages cannot
    // reach. "color" is the only one here that takes a typed argument, a long.
    struct Method {
        const char *name;
        kiv_method fn;
        int code;
    } const methods[] = {
        {"noautolockunselected", kmeth(m_noautolockunselected), KIV_A_CANT},
        {"paint", kmeth(m_paint), KIV_A_CANT},
        {"jsave", kmeth(newobj_m_jsave), KIV_A_CANT},
        {"preset", kmeth(m_nothing), KIV_A_CANT},
        {"color", kmeth(m_color), KIV_A_LONG},
        {"getimage", kmeth(m_nothing), KIV_A_CANT},
        {"setimage", kmeth(m_nothing), KIV_A_CANT},
        {"mousedoubleclick", kmeth(m_mousedoubleclick), KIV_A_CANT},
        {"enter", kmeth(m_enter), KIV_A_CANT},
        {"pupdate", kmeth(m_enter), KIV_A_CANT},
        {"postname", kmeth(m_postname), KIV_A_CANT},
        {"updatetextmargins", kmeth(m_updatetextmargins), KIV_A_CANT},
        {"notify", kmeth(m_notify), KIV_A_CANT},
        {"drag_newobj_message", kmeth(m_drag_newobj_message), KIV_A_CANT},
        {"objectspecific_enumerate", kmeth(m_objectspecific_enumerate), KIV_A_CANT},
        {"objectspecific_itemchosen", kmeth(m_objectspecific_itemchosen), KIV_A_CANT},
    };
    for (const Method &m : methods) {
        class_addmethod(c, m.fn, m.name, m.code, 0);
        // The completion methods are added right after "postname", found by name, so the table's
        // rows can be moved as long as that one stays.
        if (!std::strcmp(m.name, "postname"))
            newobj_completion_register(c);
    }
    class_addtransform(c, kmeth(transform_changedattrs), "transform_changedattrs", "transform_changedattrs_enable",
                       "Changed Attributes to Arguments", nullptr);
    if (kiv_err e = class_register(bsym().box, c); e != 0) {
        // An unregistered class is still ours to free, and g_class stays null.
        class_free(c);
        return e;
    }
    // Lets documents and code that say "newex" reach the same class.
    class_alias(c, bsym().newex);
    for (const char *sym : {"textjustification", "_name", "_kind", "tallnewobj", "###box###",
                            "__newobj_old_object__", "classnamespace", "boxtext", "subpatcher_template",
                            "newobj_subpatcher_template", "saved_attribute_attributes", "editwhenunlocked"})
        gensym(sym);
    g_free = gensym("free");
    g_class = c;
    // the constructor reads these prototype keys only through the record calls
    kiv_symbol *const read_in_place[] = {bsym().hidden,       bsym().background,        bsym().ignoreclick,
                                         bsym().presentation, bsym().presentation_rect, bsym().style};
    dictionary_prototype_readers(c, read_in_place, int(std::size(read_in_place)));
    return 0;
}

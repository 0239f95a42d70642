// Helpers of the menu tests: the menus started once, commands from short
// definitions, a recording receiver class (it logs every message it gets,
// answers "updatecommand", "getassoc" and "getwind", and enumerates items
// when it is an enumeration target), and answering popups.
#pragma once

#include "kiv_test_atoms.h"

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmenu.h>

#include "graphics/graphics_testing.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "ui/menus/menus_testing.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace menutest {

// Bound and the menu calls meet through these symbols: a name bound in a test is found by a
// command whose target is the same text.
inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The fixture calls this before each test, so both calls must tolerate being repeated.
inline void start()
{
    kivtest::ensure_kernel();
    jmenu_init();
}

// A command definition; empty texts are absent fields.
struct Def {
    // Tests fill this with designated initializers, which must follow the declaration order:
    // .target before .enumtarget, and .invmsg before .invlabel. Reordering the fields breaks the
    // callers.
    std::string name{}, label{}, target{}, shortcut{}, enumtarget{}, enummsg{}, invmsg{}, invlabel{};
    kiv_int32 flags = 0;
    char navkey = 0;
};

// An absent field has to be a null pointer, which is not the same as the symbol of an empty text.
inline kiv_symbol *opt(const std::string &s)
{
    return s.empty() ? nullptr : gensym(s.c_str());
}

inline kiv_jcommand *command(const Def &d)
{
    // The argument order differs from the order in Def, with the shortcut coming after the
    // inverted label. These arguments are all symbols, so the compiler would not notice a swap.
    return jcommand_new(opt(d.name), opt(d.label), opt(d.target), opt(d.enumtarget), opt(d.enummsg), opt(d.invmsg),
                        opt(d.invlabel), opt(d.shortcut), d.flags, d.navkey, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0, nullptr);
}

// A menu of the entries ("-", command and menu names).
inline kiv_jmenu *menu(const char *id, const char *label, const std::vector<std::string> &entries = {},
                       char navkey = 0, kiv_int32 flags = 0)
{
    // The atoms live only until this function returns. With no entries the call gets a count of 0
    // and a null pointer.
    std::vector<kiv_atom> a;
    for (const std::string &e : entries) {
        kiv_atom x{};
        atom_setsym(&x, gensym(e.c_str()));
        a.push_back(x);
    }
    return jmenu_new(S(id), S(label), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, navkey, flags,
                     kiv_atom_long(a.size()), a.empty() ? nullptr : a.data());
}

// The native text of each item of a menu ("-" for a separator).
inline std::vector<std::string> native_texts(kiv_jmenu *m)
{
    std::vector<std::string> out;
    kiv_sysmenu *n = jmenu_getnative(m);
    // Native items count from 1 but jmenu_getitem counts from 0, hence i - 1. Native item 2 is
    // jmenu item 1.
    for (kiv_int32 i = 1; i <= sysmenu_getitemcount(n); i++) {
        if (jmenu_item_getkind(jmenu_getitem(m, i - 1)) == 3) {
            out.push_back("-");
            continue;
        }
        char t[KIV_SYSMENU_TEXTMAX] = "";
        sysmenu_gettext(n, i, t);
        out.push_back(t);
    }
    return out;
}

// ---- the recording receiver ----

struct Recorder {
    // This must stay the first member, because a Recorder pointer is passed around as a plain
    // object pointer, for example in Bound.
    kiv_object ob;
    // The vectors are held by pointer because object_alloc runs no C++ constructor. recorder()
    // creates them and rec_free deletes them.
    std::vector<std::string> *log;
    kiv_atom_long enabled; // the answer to "updatecommand"; -1: no answer
    void *assoc;           // the answer to "getassoc"
    std::vector<std::string> *items; // what it enumerates ("-", "(greyed", text)
};

using kivtest::atom_text;

// Writes the selector and then each argument after a space, so selector "invoke_inwindow" with the
// argument 7 is logged as "invoke_inwindow 7".
inline void *rec_anything(Recorder *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string t = s->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        t += " " + atom_text(av[i]);
    x->log->push_back(t);
    return nullptr;
}

inline void *rec_bang(Recorder *x)
{
    x->log->push_back("bang");
    return nullptr;
}

// A null state is logged as -1. The answer is an integer carried in the pointer return value, so
// the caller has to convert it back.
inline void *rec_update(Recorder *x, kiv_symbol *name, kiv_atom_long *state)
{
    x->log->push_back(std::string("updatecommand ") + name->name + " " + std::to_string(state ? *state : -1));
    return reinterpret_cast<void *>(x->enabled);
}

inline void *rec_getassoc(Recorder *x)
{
    return x->assoc;
}

inline void *rec_getwind(Recorder *x)
{
    return x;
}

// Adds one item to m for each entry of items. "(greyed" becomes a disabled item with the text
// "greyed", as the parenthesis is skipped. The call itself is logged too, so building a menu
// already leaves "enumerate" in the log and tests look at the last entry.
inline void *rec_enumerate(Recorder *x, kiv_jmenu *m, kiv_jcommand *c)
{
    x->log->push_back("enumerate");
    for (const std::string &t : *x->items) {
        if (t == "-")
            jmenu_addseparator(m);
        else if (t[0] == '(')
            jmenu_appendenum_disabled(m, c, t.c_str() + 1, nullptr);
        else
            jmenu_appendenum(m, c, t.c_str(), nullptr);
    }
    return nullptr;
}

inline void rec_free(Recorder *x)
{
    delete x->log;
    delete x->items;
}

inline kiv_class *recorder_class(bool updates)
{
    auto make = [](const char *name, bool withupdate) {
        kiv_class *k = class_new(name, nullptr, reinterpret_cast<kiv_method>(rec_free), sizeof(Recorder), nullptr, 0);
        // Methods are registered through casts, so nothing checks their signatures. KIV_A_GIMME
        // handlers take the selector, count and atoms, while KIV_A_CANT ones are called with raw C
        // arguments and must match what the menus pass.
        class_addmethod(k, reinterpret_cast<kiv_method>(rec_anything), "anything", KIV_A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rec_bang), "bang", 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rec_anything), "list", KIV_A_GIMME, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rec_getassoc), "getassoc", KIV_A_CANT, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rec_getwind), "getwind", KIV_A_CANT, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(rec_enumerate), "enumerate", KIV_A_CANT, 0);
        if (withupdate)
            class_addmethod(k, reinterpret_cast<kiv_method>(rec_update), "updatecommand", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    };
    // Static locals make and register each class once per process. Both are created on the first
    // call, whichever one is asked for.
    static kiv_class *with = make("menutest_recorder", true);
    static kiv_class *without = make("menutest_plainrecorder", false);
    return updates ? with : without;
}

// The caller owns the result and releases it with object_free. enabled starts at 1, so an update
// pass enables items unless a test says otherwise.
inline Recorder *recorder(bool updates = true)
{
    auto *r = static_cast<Recorder *>(object_alloc(recorder_class(updates)));
    r->log = new std::vector<std::string>;
    r->items = new std::vector<std::string>;
    r->enabled = 1;
    return r;
}

// Binds the recorder to a name for the test's duration.
struct Bound {
    kiv_symbol *name;
    kiv_object *was;
    // name must be declared before was, since members are initialized in declaration order and was
    // reads name->thing. The object is not owned, and nested bindings of one name unwind correctly
    // in reverse order.
    Bound(const char *n, void *x) : name(gensym(n)), was(name->thing) { name->thing = static_cast<kiv_object *>(x); }
    ~Bound() { name->thing = was; }
};

// ---- answering popups ----

struct Answer {
    std::function<kiv_atom_long(const std::vector<kiv_graphics_test_popup_item> &, const kiv_rect &)> fn;
    std::vector<kiv_graphics_test_popup_item> items; // of the last popup
    kiv_rect area{};
    int popups = 0;
};

inline kiv_atom_long answer_fn(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *area, void *arg)
{
    auto *a = static_cast<Answer *>(arg);
    // The items are copied, so a test can still inspect them after the popup has returned.
    a->items.assign(items, items + count);
    a->area = *area;
    a->popups++;
    return a->fn ? a->fn(a->items, *area) : 0;
}

// Answers every popup while it lives.
struct Answering : Answer {
    explicit Answering(std::function<kiv_atom_long(const std::vector<kiv_graphics_test_popup_item> &,
                                                   const kiv_rect &)> f)
    {
        fn = std::move(f);
        // The cast to Answer matters: the pointer travels as void * and answer_fn casts it back to
        // exactly that type.
        kiv_graphics_test_popup_answer(answer_fn, static_cast<Answer *>(this));
    }
    // This clears the hook instead of restoring an earlier one, so two of these should not
    // overlap.
    ~Answering() { kiv_graphics_test_popup_answer(nullptr, nullptr); }
};

// The id of the item with that text in the popup's items, else 0.
inline kiv_atom_long id_of(const std::vector<kiv_graphics_test_popup_item> &items, const std::string &text)
{
    // The first match wins when two items share a text.
    for (const kiv_graphics_test_popup_item &it : items)
        if (text == it.text)
            return it.id;
    return 0;
}

} // namespace menutest

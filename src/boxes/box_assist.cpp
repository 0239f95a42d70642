// Assistance and description texts of boxes. Every text is built in a
// growing string and copied into the caller's buffer of kAssistMax bytes,
// cut between characters; a class's "assist" writes into a cleared buffer of
// that size of its own, never into the caller's at an unknown position.
#include "boxes/box_assist.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_private.h"

#include <cctype>
#include <cstring>
#include <string>

using namespace kiv::boxes;

namespace {

// Builds the texts that explain a box and its pins, and the one symbol that names the box.
// jbox_getassisttext lets the inner object's own "assist" write the text and adds the box's
// prefix, or falls back to jbox_defaultassist, which composes a line from the description, the
// name and either the message list or the pin's type. The helpers return strings, empty when there
// is nothing to tell, and put is the single way from them into a caller's buffer.
// jbox_getdescription stands apart: it returns an interned symbol.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Copies text into out (kAssistMax bytes), cut before a character that
// would not fit whole.
void put(char *out, const std::string &text)
{
    if (!out)
        return;
    std::size_t n = text.size();
    if (n > kAssistMax - 1) {
        n = kAssistMax - 1;
        // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back until it
        // stands on a first byte. With a two-byte character at 510 and 511, n goes from 511 to 510
        // and the whole character is dropped.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            n--;
    }
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

std::string description_of(kiv_jbox *b)
{
    kiv_symbol *d = object_attr_getsym(b, bsym().description);
    return d && d->name ? d->name : "";
}

std::string prefix_of(kiv_jbox *b)
{
    const std::string d = description_of(b);
    if (d.empty())
        return {};
    // The name appears only together with a description; a named box without one has no prefix at
    // all.
    kiv_symbol *name = jbox_get_varname(b);
    if (name && name->name[0])
        return d + " (" + name->name + "): ";
    return d + ": ";
}

// The type of the box's pin record, or empty.
std::string pin_type(kiv_jbox *b, bool outlet, kiv_atom_long index)
{
    kiv_symbol *t = nullptr;
    // The index is compared with the pin count before the pin is fetched. An inlet entry that is
    // the inner object or the box itself is no separate inlet record, so it is not asked for a
    // type.
    if (outlet) {
        if (void *o = index < jbox_countoutlets(b) ? jbox_getoutlet(b, index) : nullptr)
            t = outlet_type(o);
    } else if (void *in = index < jbox_countinlets(b) ? jbox_getinlet(b, index) : nullptr;
               in && in != b->b_object && in != b) {
        t = inlet_type(in);
    }
    return t && t->name[0] ? t->name : "";
}

std::string message_list(void *object)
{
    // Patchers get no list, whether ispatcher recognises them or only their class name does.
    if (!object || ispatcher(object) || object_classname_compare(object, S("patcher")))
        return {};
    kiv_class *c = object_class(object);
    if (!c || !c->c_messlist)
        return {};
    std::string list;
    int n = 0;
    // The walk starts at the second entry and ends at the one without a symbol.
    for (kiv_messlist *m = c->c_messlist + 1; m->m_sym; ++m) {
        if (m->m_type[0] == KIV_A_CANT || messagename_ishidden(m->m_sym))
            continue;
        if (n)
            list += ",";
        list += m->m_sym->name;
        // n counts only the names written, so entries skipped above do not use up the limit of
        // four.
        if (++n == 4) {
            list += "...";
            break;
        }
    }
    return n ? "(" + list + ")" : std::string();
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long messagename_ishidden(kiv_symbol *name)
{
    if (!name)
        return 0;
    const char *s = name->name;
    if (!std::strcmp(s, "preset"))
        return 1;
    // Hides "in1" or "ft2" but not "int", whose third character is no digit. Reading s[2] stays
    // within the string: once two characters match, it is at worst the terminating zero.
    return (!std::strncmp(s, "in", 2) || !std::strncmp(s, "ft", 2)) && std::isdigit(static_cast<unsigned char>(s[2]))
               ? 1
               : 0;
}

extern "C" KIV_EXPORT kiv_atom_long object_describemessages(void *object, char *text)
{
    const std::string list = message_list(object);
    put(text, list);
    return list.empty() ? 0 : 1;
}

extern "C" KIV_EXPORT void jbox_assistprefix(char *text, kiv_jbox *b)
{
    put(text, b ? prefix_of(b) : std::string());
}

extern "C" KIV_EXPORT void jbox_defaultassist(kiv_jbox *b, kiv_atom_long kind, kiv_atom_long index, char *text)
{
    // Cleared first, so the early returns below leave an empty text instead of the buffer's old
    // content.
    put(text, "");
    if (!b)
        return;
    const std::string d = description_of(b);
    if (d.empty())
        return;
    kiv_symbol *name = jbox_get_varname(b);
    const std::string n = name && name->name[0] ? "(" + std::string(name->name) + ") " : "";
    std::string out;
    // Only the first inlet lists messages; the other pins show their type. Index 1 of an outlet
    // typed "int", on a box "b1" described as "Button", gives "Button (b1) outlet 2 (int)". Any
    // other kind leaves the text empty.
    if (kind == kAssistInlet && index == 0) {
        // the messages a user can send: the inner object's
        const std::string list = message_list(box_object(b));
        out = d + " " + n + "inlet 1" + (list.empty() ? "" : " " + list);
    } else if (kind == kAssistInlet || kind == kAssistOutlet) {
        const std::string t = pin_type(b, kind == kAssistOutlet, index);
        out = d + " " + n + (kind == kAssistInlet ? "inlet " : "outlet ") + std::to_string(index + 1) + " " +
              (t.empty() ? "" : "(" + t + ")");
    }
    put(text, out);
}

extern "C" KIV_EXPORT void jbox_getassisttext(kiv_jbox *b, kiv_atom_long kind, kiv_atom_long index, char *text,
                                              char *cold, void *object)
{
    if (!b || !text)
        return;
    kiv_method assist = object && !object_isnogood(object) ? zgetfn(object, S("assist")) : nullptr;
    // Without an "assist" method "inletinfo" is not asked either, and an inlet counts as not cold.
    if (!assist) {
        jbox_defaultassist(b, kind, index, text);
        if (cold && kind == kAssistInlet)
            *cold = 0;
        return;
    }
    char own[kAssistMax] = {};
    fn_as<void *(*)(void *, void *, kiv_atom_long, kiv_atom_long, char *)>(assist)(object, b, kind, index, own);
    // Ends the text even if the method filled all of its buffer. The prefix is added afterwards,
    // so the sum can exceed kAssistMax and put cuts it again.
    own[kAssistMax - 1] = 0;
    put(text, prefix_of(b) + own);
    // cold is written for inlets only; for an outlet the caller's value stays. It is zero before
    // "inletinfo" runs, so a method that writes nothing leaves a defined answer.
    if (kind == kAssistInlet && cold) {
        *cold = 0;
        if (kiv_method info = zgetfn(object, S("inletinfo")))
            fn_as<void *(*)(void *, void *, kiv_atom_long, char *)>(info)(object, b, index, cold);
    }
}

extern "C" KIV_EXPORT kiv_symbol *jbox_getdescription(kiv_jbox *b)
{
    if (!b)
        return S("");
    const BoxSyms &s = bsym();
    void *o = box_object(b);
    kiv_symbol *d = object_classname(o);
    if (!d)
        d = s.empty;
    char buf[256] = {};
    if (nametab_lookup(buf, d)) {
        // listed under more names: the one the box was made with
        if (kiv_method hn = zgetfn(o, s.helpname)) {
            char name[256] = {};
            fn_as<void *(*)(void *, char *)>(hn)(o, name);
            name[255] = 0;
            if (name[0])
                d = gensym(name);
        } else if (b->b_textatoms) {
            // A box text that is empty or does not start with a symbol or string gives the empty
            // symbol, not the class name.
            kiv_symbol *first = b->b_textatoms->a_argc > 0 ? atom_symbol_or_string(b->b_textatoms->a_argv) : nullptr;
            d = first ? first : s.empty;
        }
    }
    // Compares d as it stands after the replacement above, so an object that goes by another name
    // there no longer matches here.
    if (d == s.jpatcher) {
        kiv_symbol *file = jpatcher_get_filename(o);
        if (!file || file == s.empty)
            file = jpatcher_get_name(o);
        const std::string text = std::string(object_classname_compare(b, s.bpatcher) ? "bpatcher - " : "patcher - ") +
                                 (file ? file->name : "");
        return gensym(text.c_str());
    }
    // The placeholder's class name would tell the user nothing; if it reports no help name, the
    // class name is still returned.
    if (d == s.jbogus) {
        char name[256] = {};
        object_method(o, s.helpname, name);
        name[255] = 0;
        if (name[0])
            return gensym(name);
    }
    return d;
}

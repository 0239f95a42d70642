// The receiver's service messages: recent lists, attribute replies and
// relays to named objects and receive points, the remote server, the audio
// status, the MIDI system, file formats and substitutions, shortcuts, named
// colours, the default style and themes, the glossary of the clue window,
// the text dialog, fonts, object-browser categories, clippings and the box
// colour table.
#include "app/receiver/receiver_internal.h"
#include "app/receiver/receiver_private.h"
#include "app/receiver/receiver_seams.h"
#include "app/receiver/receiver_windows.h"
#include "ui/dialogs/dialogs.h"
#include "ui/floating/floating.h"
#include "ui/floating/fontpanel.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_through.h>

#include "boxes/newobj.h"
#include "graphics/colours/jcolor.h"
#include "kernel/builtin.h"
#include "settings/boxcolor.h"
#include "ui/menus/interface.h"
#include "ui/palette/objdata.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using namespace kiv::app;

namespace {

// Carries out the receiver's service messages, mostly by checking the atoms and handing them to
// the module that owns the feature. Messages that ask for something get their answer through the
// object bound to a given name. Three stores belong to this code: the shortcuts, the glossary and
// the category badges. Each is created at its first use and guarded by its own mutex, and the
// exported calls at the end read the shortcuts and badges under the same locks. Changes to the
// default style are moved to the main thread first.
kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// ---- recent lists, attributes and relays ----

void send_recent(kiv_symbol *to, kiv_atom_long projects)
{
    kiv_symbol **names = nullptr;
    kiv_atom_long n = receiver_recent_getlist_seam(projects, &names);
    // Each name is sent as a selector without arguments, so the receiving object gets one message
    // per entry. With a count of 0 it hears nothing.
    for (kiv_atom_long i = 0; i < n; i++)
        reply(to, names[i], 0, nullptr);
    // The array is ours to free, even when the count is 0. The symbols in it are not.
    if (names)
        sysmem_freeptr(names);
}

void *m_sendrecentlist(kiv_app *, kiv_symbol *to)
{
    send_recent(to, 0);
    return nullptr;
}

void *m_sendrecentprojectlist(kiv_app *, kiv_symbol *to)
{
    send_recent(to, 1);
    return nullptr;
}

// The trailing number is accepted but ignored. The last argument passed on tells files (0) from
// projects (1), as in send_recent.
void *m_recentfile(kiv_app *, kiv_symbol *name, kiv_symbol *folder, kiv_atom_long)
{
    receiver_recent_add_seam(name, folder, 0);
    return nullptr;
}

void *m_recentproject(kiv_app *, kiv_symbol *name, kiv_symbol *folder, kiv_atom_long)
{
    receiver_recent_add_seam(name, folder, 1);
    return nullptr;
}

// "sendattr" attribute name: its value, the attribute name as selector, to the
// thing of name (an unbound name gets the kernel's corrupt-object error).
void *m_sendattr(kiv_app *x, kiv_symbol *attr, kiv_symbol *to)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(x, attr, &ac, &av) == 0 && ac > 0)
        typedmess(to->thing, attr, ac, av);
    // Done after the send, because the atoms are still being read by the target during typedmess.
    if (av)
        sysmem_freeptr(av);
    return nullptr;
}

// The first atom names the target, the second is the selector and the rest are its arguments: "foo
// set 5" sends "set" with the single atom 5 to the object bound to "foo". The target's result is
// dropped.
void *m_sendtonamed(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || av[0].type != KIV_A_SYM || av[1].type != KIV_A_SYM)
        return nullptr;
    void *target = av[0].w.s->thing;
    if (!target || object_isnogood(target))
        return nullptr;
    kiv_atom rv;
    object_method_typed(target, av[1].w.s, ac - 2, av + 2, &rv);
    return nullptr;
}

void *m_handleremotesend(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || av[1].type != KIV_A_SYM)
        return nullptr;
    // atom_namesym gives the empty symbol for atoms that are neither symbol nor string, so its
    // thing can be read without a null test on the symbol.
    kiv_object *point = atom_namesym(&av[0])->thing;
    // The class name must be checked before the cast below, because any kind of object can be
    // bound to a name.
    if (!point || object_isnogood(point) || object_classname(point) != sym("through"))
        return nullptr;
    through_sendit(reinterpret_cast<kiv_through *>(point), scheduler_get(), nullptr, 0, av[1].w.s,
                   kiv_int32(ac - 2), av + 2, nullptr, nullptr);
    return nullptr;
}

// The remote-object server has no wire format yet, so no server is made.
void *m_startkivserver(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    cpost("kiv_startkivserver\n");
    error("startkivserver: the remote-object server is not available in this version");
    return nullptr;
}

// Nothing to stop, since the start message makes no server.
void *m_stopkivserver(kiv_app *)
{
    return nullptr;
}

// ---- audio and MIDI ----

void *m_dspstatus(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    kiv_symbol *dsp = sym("dsp");
    void *made = nullptr;
    // If nothing is bound to "dsp", a temporary "cycle~" is made so that the audio system may bind
    // it. The binding is then tested again, as making the object can fail or leave "dsp" unbound.
    if (!dsp->thing) {
        if (kiv_object *creator = sym("#N")->thing)
            made = typedmess(creator, sym("cycle~"), 0, nullptr);
        if (!dsp->thing) {
            if (made)
                freeobject(made);
            return nullptr;
        }
    }
    if (!object_isnogood(dsp->thing))
        object_method_typed(dsp->thing, sym("status"), 0, nullptr, nullptr);
    else
        post_warning("method %s called on invalid object", "status");
    // The temporary object is kept until the status has been asked for, then freed. The early
    // return above frees it as well.
    if (made)
        freeobject(made);
    return nullptr;
}

void *m_midi(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The first atom becomes the selector and the others its arguments. If no object is bound to
    // "#SM", the message is dropped.
    kiv_object *sm = sym("#SM")->thing;
    if (sm && ac > 0 && av[0].type == KIV_A_SYM && !object_isnogood(sm))
        typedmess(sm, av[0].w.s, ac - 1, av + 1);
    return nullptr;
}

void *m_midilist(kiv_app *)
{
    // Counts down so that inputs (1) are listed before outputs (0). The same number picks the
    // heading, the port count and the name lookup.
    for (int input = 1; input >= 0; input--) {
        post(input ? "MIDI input ports:" : "MIDI output ports:");
        const kiv_int32 n = input ? sysmidi_numinports() : sysmidi_numoutports();
        for (kiv_int32 i = 0; i < n; i++)
            if (kiv_symbol *name = sysmidi_indextoname(i, input))
                post(" %s", name->name);
    }
    return nullptr;
}

// ---- file formats, substitutions and shortcuts ----

void *m_fileformat(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2 || av[0].type != KIV_A_SYM || av[1].type != KIV_A_SYM)
        return nullptr;
    const char *t = av[1].w.s->name;
    // Starts as four spaces so that short codes are padded: "abc" becomes 'a', 'b', 'c', ' '.
    // Characters after the fourth are ignored.
    char four[4] = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && t[i]; i++)
        four[i] = t[i];
    const kiv_uint32 type = KIV_FOURCC(four[0], four[1], four[2], four[3]);
    const kiv_int32 flags = ac > 2 ? kiv_int32(atom_getlong(&av[2])) : 0;
    kiv_symbol *kind = ac > 3 && av[3].type == KIV_A_SYM ? av[3].w.s : sym("");
    // the further symbols, however many
    std::vector<kiv_symbol *> extra;
    // Atoms that are not symbols are skipped, so positions in the vector can differ from those in
    // the message.
    for (kiv_atom_long i = 4; i < ac; i++)
        if (av[i].type == KIV_A_SYM)
            extra.push_back(av[i].w.s);
    const char *suffix = av[0].w.s->name;
    fileformat_define(suffix, type, flags, kind, extra.empty() ? sym("") : extra[0]);
    // Starts at 1 because the first further symbol already went into the definition. With "a b c"
    // left over, "a" goes there, while "b" and "c" are added as associations.
    for (size_t i = 1; i < extra.size(); i++)
        fileformat_addassociation(extra[i], suffix, type);
    return nullptr;
}

void *m_definesubstitution(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    newobj_definesubstitution(ac, av);
    return nullptr;
}

// The atoms as one text (a new sysmem block), or null.
char *atoms_text(kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long size = 0;
    char *text = nullptr;
    // The last argument holds option flags; 0 asks for none.
    if (atom_gettext(ac, av, &size, &text, 0) != 0)
        return nullptr;
    return text;
}

// One row of the shortcut list: the key atom exactly as it was sent, and the remaining atoms
// joined into one symbol.
struct Shortcut {
    kiv_atom key;
    kiv_symbol *text;
};

// Guards both the pointer and the vector behind it. The exported readers take it too, as a
// push_back may move the rows.
std::mutex g_shortcuts_lock;
std::vector<Shortcut> *g_shortcuts = nullptr;

void *m_shortcut(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 2)
        return nullptr;
    // The text is built before the lock is taken, so the early return leaves nothing locked and
    // nothing to free.
    char *text = atoms_text(ac - 1, av + 1);
    if (!text)
        return nullptr;
    std::lock_guard<std::mutex> g(g_shortcuts_lock);
    if (!g_shortcuts)
        g_shortcuts = new std::vector<Shortcut>; // lives for the process
    // The row keeps a symbol and not the text pointer, since that block is freed on the next line.
    // A key sent twice gets two rows.
    g_shortcuts->push_back(Shortcut{av[0], sym(text)});
    sysmem_freeptr(text);
    return nullptr;
}

// ---- named colours, the default style and themes ----

void *m_setcolor(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Takes a name and exactly four numbers (red, green, blue, alpha). Any other count is ignored.
    if (ac != 5 || av[0].type != KIV_A_SYM)
        return nullptr;
    const kiv_jrgba c = {atom_getfloat(&av[1]), atom_getfloat(&av[2]), atom_getfloat(&av[3]), atom_getfloat(&av[4])};
    jcolor_setcolor(av[0].w.s, &c); // limited to 0 ... 1 and announced once
    return nullptr;
}

// Both write the default style, which changes on the main thread only: from
// another thread they are queued there.
void setdefaultstylecolor_now(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (ac >= 1 && av[0].type == KIV_A_SYM)
        style_default_setcolor(av[0].w.s, ac - 1, av + 1);
}

void *m_setdefaultstylecolor(kiv_app *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // The upper limit is needed because the worker's count is a short: 32768 atoms would turn
    // negative in the cast. On another thread on_main_thread has already queued the worker and
    // returns false, so it must not be called here as well.
    if (ac >= 1 && ac <= 32767 && on_main_thread(x, setdefaultstylecolor_now, s, ac, av))
        setdefaultstylecolor_now(x, s, short(ac), av);
    return nullptr;
}

void resetdefaultstyle_now(void *, kiv_symbol *, short, kiv_atom *)
{
    style_default_reset();
}

void *m_resetdefaultstyle(kiv_app *x, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    // The same hand-over as for the colour: run now on the main thread, or leave it to the queued
    // call. The worker needs no atoms, hence 0 and null.
    if (on_main_thread(x, resetdefaultstyle_now, s, 0, nullptr))
        resetdefaultstyle_now(x, s, 0, nullptr);
    return nullptr;
}

// The folder of interface themes: "themes" in the interfaces folder, or 0
// (the file's own lookup).
short themes_folder()
{
    short interfaces = jmenu_interfacesfolder(), themes = 0;
    return interfaces && path_getsubfolder(interfaces, "themes", &themes) == 0 ? themes : 0;
}

const char *theme_name(kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 ? atom_getsym(&av[0]) : nullptr;
    // No argument and an empty name both fall back to the default file name, so loading and saving
    // without a name use the same theme.
    return s && s->name[0] ? s->name : "default.kivtheme";
}

void *m_loadtheme(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    jcolor_loadtheme(theme_name(ac, av), themes_folder());
    // The windows are refreshed after the load, so that they are drawn again with the new colours.
    app_refreshwindows();
    return nullptr;
}

void *m_savetheme(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    jcolor_savetheme(theme_name(ac, av), themes_folder());
    return nullptr;
}

// ---- the glossary of the clue window ----

std::mutex g_jargon_lock;
// Null until the first definition and again after "killjargon". Every use in these handlers is
// made under g_jargon_lock.
kiv_dictionary *g_jargon = nullptr;

void *m_definejargon(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // "clear" cannot be defined as a term, because the "jargon" message uses that word to empty
    // the clue window.
    if (ac < 2 || av[0].type != KIV_A_SYM || av[0].w.s == sym("clear"))
        return nullptr;
    // The atoms after the term are joined into its explanation. The resulting block belongs to
    // this handler and is freed below, whether or not the dictionary could be made.
    char *text = atoms_text(ac - 1, av + 1);
    if (!text)
        return nullptr;
    {
        std::lock_guard<std::mutex> g(g_jargon_lock);
        if (!g_jargon)
            g_jargon = dictionary_new();
        if (g_jargon)
            dictionary_appendstring(g_jargon, av[0].w.s, text);
        else
            error("could not initialize jargon dictionary");
    }
    sysmem_freeptr(text);
    return nullptr;
}

void *m_jargon(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1)
        return nullptr;
    // "clear", or a first atom that is not a symbol, empties the clue window.
    if (av[0].type != KIV_A_SYM || av[0].w.s == sym("clear")) {
        jclue_settext(-1, "", "");
        return nullptr;
    }
    std::string text;
    {
        std::lock_guard<std::mutex> g(g_jargon_lock);
        const char *t = nullptr;
        // An unknown term returns here and leaves the clue window as it was.
        if (!g_jargon || dictionary_getstring(g_jargon, av[0].w.s, &t) != 0 || !t)
            return nullptr;
        // The string is copied while the lock is held, because t points into the dictionary and
        // "killjargon" could free that right after the lock is released. The window is then
        // updated without the lock.
        text = t;
    }
    jclue_settext(-1, av[0].w.s->name, text.c_str());
    return nullptr;
}

void *m_killjargon(kiv_app *)
{
    std::lock_guard<std::mutex> g(g_jargon_lock);
    if (g_jargon)
        freeobject(g_jargon);
    // Reset so that later lookups find no glossary and the next definition makes a new dictionary.
    g_jargon = nullptr;
    return nullptr;
}

// ---- dialogs, fonts, categories, clippings ----

void *m_testdialog(kiv_app *, kiv_symbol *title, kiv_symbol *text)
{
    char *answer = nullptr;
    const kiv_atom_long result = jdialog_showtext(title->name, text->name, 0, &answer);
    // Without a positive answer from the dialog or without text there is no symbol, and just the
    // result number is posted.
    kiv_symbol *entered = result && answer ? gensym(answer) : nullptr;
    post("result is %d", int(result));
    if (entered)
        post("and text is %s", entered->name);
    return nullptr;
}

void *m_favoritefont(kiv_app *, kiv_symbol *font)
{
    // An empty font name is ignored.
    if (font->name[0])
        fontpanel_addfavoritefont(font);
    return nullptr;
}

void *m_addobjecttocategory(kiv_app *, kiv_symbol *object, kiv_symbol *category)
{
    objdata_addobjecttocategory(object, category);
    return nullptr;
}

// Guards the badge map, which is written by the message below and read by receiver_category_badge,
// the function installed as the kernel's palette hook.
std::mutex g_badges_lock;
std::unordered_map<kiv_symbol *, kiv_symbol *> *g_badges = nullptr;

void *m_setbadgeforcategory(kiv_app *, kiv_symbol *category, kiv_symbol *badge)
{
    std::lock_guard<std::mutex> g(g_badges_lock);
    if (!g_badges)
        g_badges = new std::unordered_map<kiv_symbol *, kiv_symbol *>; // lives for the process
    (*g_badges)[category] = badge;
    return nullptr;
}

// Marks the "pastefrom" command as out of date instead of rebuilding a list here.
void *m_updateclippings(kiv_app *)
{
    jmenu_command_invalidate(sym("pastefrom"), nullptr, nullptr);
    return nullptr;
}

// ---- box colours ----

void *m_boxcolor(kiv_app *, kiv_atom_long index, kiv_atom_long r, kiv_atom_long g, kiv_atom_long b,
                 kiv_atom_long save)
{
    boxcolor_message(index, r, g, b, save);
    return nullptr;
}

void *m_getboxcolor(kiv_app *, kiv_atom_long index, kiv_symbol *to)
{
    // An index outside the table gets no reply at all, so the sender must not wait for one.
    if (index < 0 || index >= KIV_BOXCOLOR_COUNT)
        return nullptr;
    kiv_rgbcolor c{};
    box_getcolor(nullptr, kiv_int32(index), &c); // posts its internal-error line
    kiv_atom av[3];
    // The shift keeps the high byte of a 16-bit component: 65535 is sent as 255 and 32768 as 128.
    atom_setlong(&av[0], c.red >> 8);
    atom_setlong(&av[1], c.green >> 8);
    atom_setlong(&av[2], c.blue >> 8);
    reply(to, sym("list"), 3, av);
    return nullptr;
}

// Each row's codes must agree with the parameters its handler takes after the instance: {L, S}
// reaches m_getboxcolor as a number and a symbol, while {G} handlers take selector, count and
// atoms. The code array holds seven characters including the closing 0, so a row has room for six
// codes.
const Method kMethods[] = {
    {"sendrecentlist", kmeth(m_sendrecentlist), {S}, Doc::Sticky},
    {"sendrecentprojectlist", kmeth(m_sendrecentprojectlist), {S}, Doc::Sticky},
    {"recentfile", kmeth(m_recentfile), {S, S, OL}, Doc::Sticky},
    {"recentproject", kmeth(m_recentproject), {S, S, OL}, Doc::Sticky},
    {"sendattr", kmeth(m_sendattr), {S, S}, Doc::Sticky},
    {"sendtonamed", kmeth(m_sendtonamed), {G}, Doc::After},
    {"handleremotesend", kmeth(m_handleremotesend), {G}, Doc::Hidden},
    {"startkivserver", kmeth(m_startkivserver), {G}, Doc::Hidden},
    {"stopkivserver", kmeth(m_stopkivserver), {}, Doc::Hidden},
    {"dspstatus", kmeth(m_dspstatus), {G}, Doc::After},
    {"midi", kmeth(m_midi), {G}, Doc::Shown},
    {"midilist", kmeth(m_midilist), {}, Doc::Sticky},
    {"fileformat", kmeth(m_fileformat), {G}, Doc::Shown},
    {"definesubstitution", kmeth(m_definesubstitution), {G}, Doc::Shown},
    {"shortcut", kmeth(m_shortcut), {G}, Doc::Sticky},
    {"setcolor", kmeth(m_setcolor), {G}, Doc::After},
    {"setdefaultstylecolor", kmeth(m_setdefaultstylecolor), {G}, Doc::After},
    {"resetdefaultstyle", kmeth(m_resetdefaultstyle), {G}, Doc::After},
    {"loadtheme", kmeth(m_loadtheme), {G}, Doc::After},
    {"savetheme", kmeth(m_savetheme), {G}, Doc::After},
    {"definejargon", kmeth(m_definejargon), {G}, Doc::Sticky},
    {"jargon", kmeth(m_jargon), {G}, Doc::Sticky},
    {"killjargon", kmeth(m_killjargon), {}, Doc::Sticky},
    {"testdialog", kmeth(m_testdialog), {S, S}, Doc::Sticky},
    {"favoritefont", kmeth(m_favoritefont), {S}, Doc::Sticky},
    {"addobjecttocategory", kmeth(m_addobjecttocategory), {S, S}, Doc::Sticky},
    {"setbadgeforcategory", kmeth(m_setbadgeforcategory), {S, S}, Doc::Sticky},
    {"updateclippings", kmeth(m_updateclippings), {}, Doc::Sticky},
    {"boxcolor", kmeth(m_boxcolor), {L, L, L, L, L}, Doc::Sticky},
    {"getboxcolor", kmeth(m_getboxcolor), {L, S}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

// The span refers to the static table, so it stays valid as long as the program runs.
std::span<const Method> service_methods()
{
    return kMethods;
}

} // namespace kiv::app

// Returns null both when no badge was ever set and when this category has none. Categories are
// matched by symbol pointer, which is the same for equal names.
extern "C" KIV_EXPORT kiv_symbol *receiver_category_badge(kiv_symbol *category)
{
    std::lock_guard<std::mutex> g(g_badges_lock);
    if (!g_badges)
        return nullptr;
    auto it = g_badges->find(category);
    return it == g_badges->end() ? nullptr : it->second;
}

extern "C" KIV_EXPORT kiv_atom_long receiver_shortcut_count(void)
{
    std::lock_guard<std::mutex> g(g_shortcuts_lock);
    return g_shortcuts ? kiv_atom_long(g_shortcuts->size()) : 0;
}

// The index counts from 0 in the order the shortcuts were defined: with three of them, 0 to 2 are
// valid and anything else gives null. The key of the row is not returned.
extern "C" KIV_EXPORT kiv_symbol *receiver_shortcut_text(kiv_atom_long index)
{
    std::lock_guard<std::mutex> g(g_shortcuts_lock);
    if (!g_shortcuts || index < 0 || size_t(index) >= g_shortcuts->size())
        return nullptr;
    return (*g_shortcuts)[size_t(index)].text;
}

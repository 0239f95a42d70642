// The clue window: the "jclue" object (one at most), its locked floating
// patcher holding the headline and text comment boxes, the window object
// that shows it, and the two preferences of its place and start-up. Until
// the patcher views land, the clue object itself is its window's view: it
// gives the window a plain content component and answers "close".
#include "ui/floating/clue.h"
#include "ui/floating/floating.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "kernel/builtin.h"
#include "ui/windows/jwind.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <cstddef>
#include <memory>
#include <string>

namespace kiv::floating {

namespace {

// Comes from object_alloc, which runs no C++ constructor, so make_clue sets every field after the
// object header. A new field needs its start value there too.
struct t_jclue {
    kiv_object ob;
    void *patcher;
    void *headline; // comment boxes
    void *text;
    void *wind; // the window object, while shown
    // Taken when the window is made. wind_live checks it together with the pointer, so a window
    // freed elsewhere is not used.
    uint64_t windserial;
    // Owned by this object and lent to the window through getcomponent. It outlives a closed
    // window and is reused at the next show.
    juce::Component *content;
    kiv_int32 user;
    kiv_int32 attached;
    kiv_int32 imbedded;
    kiv_int32 listwindow; // what the window object forwards to its view
    kiv_int32 visible;
    kiv_int32 dirty;
};

// Null until registration succeeds, so it also tells whether the class set-up has run.
kiv_class *g_class = nullptr;
t_jclue *g_clue = nullptr;
// Left, top, width and height. Used whenever no window is live; store_rect keeps both sizes at 50
// or more.
double g_rect[4] = {100, 100, 300, 100};
// 1 after a show, 0 after a close outside quitting. The preference option is given its address, so
// it has to stay a char with static lifetime.
char g_startup = 0;
bool g_prefs = false;
kiv_jrgba g_system_bg{1, 1, 0.85, 1}, g_user_bg{0.85, 1, 1, 1}, g_text{0, 0, 0, 1};

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Declared here because jclue_show uses it before its definition at the end.
kiv_err register_class();

void *receiver()
{
    return S("kiv")->thing;
}

// False when there is no receiver or it lacks the attribute, so a close then counts as one made by
// hand.
bool quitting()
{
    void *r = receiver();
    return r && object_attr_get(r, S("quitting")) && object_attr_getlong(r, S("quitting")) != 0;
}

// A number as text with six decimals, whatever the process locale.
std::string num(double v)
{
    // Fixed notation of a huge value such as 1e300 does not fit here; to_chars then reports an
    // error and the text becomes zero.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.000000");
}

std::string rect_text(double x, double y, double w, double h)
{
    // For example 0, 20, 300, 82 gives "0.000000 20.000000 300.000000 82.000000".
    return num(x) + " " + num(y) + " " + num(w) + " " + num(h);
}

// A symbol as the attribute-text parser reads it back as one atom.
std::string quoted(kiv_symbol *s)
{
    kiv_atom a;
    atom_setsym(&a, s);
    kiv_atom_long size = 0;
    char *text = nullptr;
    // If the conversion fails, the result is still one atom, an empty quoted symbol, so the
    // attributes after it keep their places.
    std::string out = "\"\"";
    if (atom_gettext(1, &a, &size, &text, KIV_GETTEXT_SYM_QUOTE) == 0 && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

kiv_symbol *default_font()
{
    return S(kiv::graphics::interface_font_name().toRawUTF8());
}

void get_colour(const char *name, kiv_jrgba &c)
{
    juce::Colour k;
    // A colour the theme does not have leaves c at its built-in default.
    if (kiv::graphics::theme_colour(name, k))
        c = kiv_jrgba{k.getFloatRed(), k.getFloatGreen(), k.getFloatBlue(), k.getFloatAlpha()};
}

bool live_object(void *x)
{
    return x != nullptr;
}

// Never returns null: a missing box, text field or text all give an empty string, which the
// getters can pass straight to gensym.
const char *box_text(void *box)
{
    if (!live_object(box))
        return "";
    void *tf = jbox_get_textfield(box);
    char *text = nullptr;
    kiv_int32 size = 0;
    if (tf)
        object_method(tf, S("gettextptr"), &text, &size);
    return text ? text : "";
}

bool wind_live(t_jclue *x)
{
    return x->wind && object_islive(x->wind, x->windserial);
}

// The window's rectangle while shown, else the stored one.
void current_rect(double *r)
{
    for (int i = 0; i < 4; i++)
        r[i] = g_rect[i];
    // The stored values are already in r, so it is filled even when no window is live.
    if (g_clue && wind_live(g_clue))
        object_attr_getdouble_array(g_clue->wind, S("rect"), 4, r);
}

void store_rect(kiv_atom_long ac, const kiv_atom *av)
{
    // A list shorter than four changes only the leading values. The place is not limited but the
    // size is: 10 20 30 40 is stored as 10 20 50 50.
    for (int i = 0; i < 4 && i < ac; i++)
        g_rect[i] = atom_getfloat(av + i);
    if (g_rect[2] < 50)
        g_rect[2] = 50;
    if (g_rect[3] < 50)
        g_rect[3] = 50;
}

kiv_err rect_pref_get(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(4, ac, av, &alloc))
        return KIV_ERR_OUT_OF_MEM;
    double r[4];
    current_rect(r);
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, r[i]);
    *ac = 4;
    return 0;
}

kiv_err rect_pref_set(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A shorter list is ignored without an error. Only the stored rectangle changes: an open
    // window stays where it is, and current_rect goes on reading the window.
    if (ac >= 4 && av)
        store_rect(ac, av);
    return 0;
}

void layout(t_jclue *x)
{
    double r[4];
    current_rect(r);
    // The boxes have one rectangle for each patcher mode, so the one in use is chosen here.
    // Without a patcher it is the patching one.
    const bool presentation = x->patcher && object_attr_getlong(x->patcher, S("presentation")) != 0;
    kiv_symbol *which = S(presentation ? "presentation_rect" : "patching_rect");
    const double head[4] = {0, 0, r[2], 18};
    if (live_object(x->headline))
        object_attr_setdouble_array(x->headline, which, 4, const_cast<double *>(head));
    // With a window 300 wide and 100 high, the headline gets 0 0 300 18 and the text 0 20 300 100,
    // leaving a gap of 2 between them.
    const double body[4] = {head[0], head[1] + head[3] + 2, r[2], r[3]};
    if (live_object(x->text))
        object_attr_setdouble_array(x->text, which, 4, const_cast<double *>(body));
}

void announce(t_jclue *x, const char *attr)
{
    // The values are computed by getters from the boxes, so listeners learn of a change only
    // through this notice.
    if (void *a = object_attr_get(x, S(attr)))
        object_notify(x, S("attr_modified"), a);
}

// The texts and kind into the window's boxes.
void apply_texts(t_jclue *x)
{
    kiv_int32 kind = 0;
    std::string headline, text;
    // Copies the texts under the clue lock and releases it, so the object calls below run without
    // it.
    clue_texts(&kind, &headline, &text);
    x->user = kind;
    // Kind 0 has the system colour and every other kind the user colour.
    kiv_jrgba bg = kind ? g_user_bg : g_system_bg;
    // Passes the address of red as an array of four, which relies on red, green, blue and alpha
    // lying in that order in the struct.
    if (x->patcher)
        object_attr_setdouble_array(x->patcher, S("locked_bgcolor"), 4, &bg.red);
    if (live_object(x->headline))
        object_method(x->headline, S("settext"), const_cast<char *>(headline.c_str()));
    if (live_object(x->text))
        object_method(x->text, S("settext"), const_cast<char *>(text.c_str()));
    // Sent after the boxes have changed, because a listener that reads the attribute gets the text
    // from the box.
    announce(x, "headline");
    announce(x, "text");
    layout(x);
}

kiv_err headline_get(t_jclue *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return KIV_ERR_OUT_OF_MEM;
    // Read from the box and not from the stored clue, so it gives what the box holds now.
    atom_setsym(*av, S(box_text(x->headline)));
    return 0;
}

kiv_err text_get(t_jclue *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*av, S(box_text(x->text)));
    return 0;
}

kiv_err readonly_set(t_jclue *, void *, kiv_atom_long, kiv_atom *)
{
    // Shared setter of the read-only attributes: it reports an error and changes nothing.
    return KIV_ERR_GENERIC;
}

kiv_err title_get(t_jclue *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*av, x->patcher ? object_attr_getsym(x->patcher, S("title")) : S(""));
    return 0;
}

// The window is closed (by hand or at quit): its place is kept, and the
// start-up option cleared unless the program is quitting.
void *m_close(t_jclue *x)
{
    // Only the window goes away. The clue object, its patcher and its content component stay for
    // the next jclue_show.
    if (wind_live(x)) {
        double r[4];
        // The place is stored only if all four numbers could be read; otherwise the earlier one
        // stays.
        if (object_attr_getdouble_array(x->wind, S("rect"), 4, r) == 4) {
            kiv_atom a[4];
            for (int i = 0; i < 4; i++)
                atom_setfloat(a + i, r[i]);
            store_rect(4, a);
        }
        void *w = x->wind;
        // Cleared before the free, so a call coming back into this object meanwhile finds no live
        // window and does not free it twice.
        x->wind = nullptr;
        object_free(w);
    }
    if (!quitting())
        g_startup = 0;
    return nullptr;
}

void *m_getcomponent(t_jclue *x, juce::Component **out)
{
    // The component is only lent: clue_free deletes it, so the receiver must not.
    if (out)
        *out = x->content;
    return nullptr;
}

void *m_getwind(t_jclue *x)
{
    return x->wind;
}

void *m_notify(t_jclue *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    // The patcher is being freed by someone else. Its pointer and those of its boxes are cleared
    // first, so clue_free, reached through object_free, neither detaches from it nor frees it
    // again.
    if (msg == S("free") && sender == x->patcher) {
        x->patcher = nullptr;
        x->headline = x->text = nullptr;
        object_free(x);
    }
    return nullptr;
}

void *m_updatelookandfeel(t_jclue *x)
{
    for (void *b : {x->headline, x->text})
        if (live_object(b))
            object_attr_setsym(b, S("fontname"), default_font());
    return nullptr;
}

void *m_updatecommand(t_jclue *x, void *, kiv_symbol *cmd, char *on)
{
    if (on)
        *on = 1;
    // The command is marked as enabled above, then the object's own enabler is asked, if it has
    // one; without one the result is null.
    kiv_method enabler = object_getmethod(x, S("enablecommand"));
    return enabler ? reinterpret_cast<void *(*)(void *, kiv_symbol *)>(enabler)(x, cmd) : nullptr;
}

void clue_free(t_jclue *x)
{
    // The window goes first because it may still be using the content component, which is deleted
    // next.
    void *w = wind_live(x) ? x->wind : nullptr;
    x->wind = nullptr;
    if (w)
        object_free(w);
    delete x->content;
    x->content = nullptr;
    if (x->patcher) {
        // Detached before the patcher is freed, so its "free" notice does not reach m_notify,
        // which would free this object a second time.
        object_detach_byptr(x, x->patcher);
        void *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
    // Compared because make_clue can free a half-made object that was never stored in g_clue.
    if (g_clue == x)
        g_clue = nullptr;
}

void quit_task(void *)
{
    if (g_clue)
        object_free(g_clue);
}

void define_prefs()
{
    // Reached from both the start-up step and the class registration, whichever comes first; the
    // guard keeps the preferences from being defined twice.
    if (g_prefs)
        return;
    g_prefs = true;
    kiv_atom stored;
    // The saved value is read here because the start-up step needs it at once. Comparing with 0
    // before the cast matters: 256 cast straight to char would become 0.
    if (preferences_getatomforkey(S("cluewindow_startup"), &stored) == 0)
        g_startup = char(atom_getlong(&stored) != 0);
    preferences_define("cluewindow_rect", "atom", "Clue Window Location", "rect", "Clue", 0, kmeth(rect_pref_get),
                       kmeth(rect_pref_set), 0);
    preferences_defineoption("cluewindow_startup", "Clue Window at Startup", "Clue", &g_startup, nullptr, 0);
}

void *make_box(void *patcher, double y, double h, bool bold, kiv_symbol *fontname)
{
    double r[4];
    current_rect(r);
    // Quoted so that a font name with spaces stays one atom and does not spill into the next
    // attribute.
    const std::string font = quoted(fontname);
    std::string text = "@kivclass comment @patching_rect " + rect_text(0, y, r[2], h) + " @fontname " + font +
                       " \t\t@fontsize 12.76 " + (bold ? "@fontface 1 " : "") + "@bgcolor 1. 1. 1. 0.";
    // Passed through "%s" so that a percent sign in the font name is not taken as a format.
    kiv_dictionary *d = dictionary_sprintf("%s", text.c_str());
    if (!d)
        return nullptr;
    kiv_dictionary *outer = dictionary_new();
    // The box description is nested under "box", and the outer dictionary is freed once the box
    // has been made from it.
    dictionary_appenddictionary(outer, S("box"), d);
    void *b = newobject_fromdictionary(patcher, outer);
    object_free(outer);
    // Null is a valid result: users of the box pointers check them through live_object, so a clue
    // can exist without a box.
    if (b)
        object_attr_setdouble_array(b, S("textcolor"), 4, &g_text.red);
    return b;
}

// Needs the class registered and the colours read, which register_class does. Returns null if the
// object or its patcher cannot be made; the caller stores the result in g_clue.
t_jclue *make_clue()
{
    auto *x = static_cast<t_jclue *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Set before anything can fail, because the object_free below runs clue_free, which reads
    // these pointers.
    x->patcher = x->headline = x->text = x->wind = nullptr;
    x->windserial = 0;
    x->content = nullptr;
    x->user = x->attached = x->imbedded = 0;
    x->listwindow = 0;
    x->visible = 1;
    x->dirty = 0;
    const std::string text = "@defrect " + rect_text(g_rect[0], g_rect[1], g_rect[2], g_rect[3]) + " @bgcolor " +
                             rect_text(g_system_bg.red, g_system_bg.green, g_system_bg.blue, g_system_bg.alpha) +
                             " @presentation 0 @noedit 1 @toolbarid \"\"";
    x->patcher = object_new_parse(S("nobox"), S("jpatcher"), text.c_str());
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    // the title is one atom, whatever the translation holds
    object_attr_setsym(x->patcher, S("title"), symbol_tr(S("Clue")));
    object_attr_setlong(x->patcher, S("locked"), 1);
    object_attr_setlong(x->patcher, S("enablehscroll"), 0);
    object_attr_setlong(x->patcher, S("enablevscroll"), 0);
    // With the default height of 100 the text box starts at 20 and is 82 high. These are only
    // first values: layout sets both rectangles again when the texts are applied.
    x->headline = make_box(x->patcher, 0, 18, true, default_font());
    x->text = make_box(x->patcher, 20, g_rect[3] - 18, false, default_font());
    // Makes the patcher's notices arrive at m_notify, which relies on them to drop the patcher
    // when it is freed elsewhere.
    object_attach_byptr(x, x->patcher);
    return x;
}

} // namespace

void clue_test_boxes(void *patcher, kiv_symbol *font, void **headline, void **text)
{
    *headline = make_box(patcher, 0, 18, true, font);
    *text = make_box(patcher, 20, 100, false, font);
}

void clue_window_changed()
{
    // Without a clue object there is nothing to update; jclue_show applies the stored texts when
    // one is made.
    if (g_clue)
        apply_texts(g_clue);
}

} // namespace kiv::floating

using namespace kiv::floating;

extern "C" KIV_EXPORT void *jclue_show(void)
{
    // The first call also loads the clue file, the preferences and the colours, so it has to come
    // before make_clue.
    if (register_class() != 0)
        return nullptr;
    if (!g_clue)
        g_clue = make_clue();
    t_jclue *x = g_clue;
    if (!x)
        return nullptr;
    void *r = receiver();
    // Noted before the clue window is made or shown, so that the window active until now can be
    // brought to the front again below.
    void *active = r && object_attr_get(r, S("activewindow")) ? object_attr_getobj(r, S("activewindow")) : nullptr;
    if (!wind_live(x)) {
        // Made before the window object, which is given this clue as its argument and takes its
        // view from it. A later show uses the same component.
        if (!x->content)
            x->content = new juce::Component;
        kiv_atom a;
        atom_setobj(&a, x);
        x->wind = object_new_typed(S("nobox"), S("jwind"), 1, &a);
        x->windserial = x->wind ? object_serial(x->wind) : 0;
        if (x->wind) {
            object_attr_setlong(x->wind, S("floating"), 1);
            // Places the new window where the last one was closed, or at the preference or default
            // place.
            object_attr_setdouble_array(x->wind, S("rect"), 4, g_rect);
        }
    }
    if (x->wind) {
        object_method(x->wind, S("vis"));
        object_attr_setlong(x->wind, S("listwindow"), 0);
    }
    // Sent once for each clue object, however often its window is closed and shown again.
    if (!x->imbedded) {
        x->imbedded = 1;
        object_method(x->patcher, S("imbed"), nullptr);
    }
    if (live_object(active) && active != x->wind)
        object_method(active, S("bringtofront"));
    x->attached = 1;
    // Also needed when the window was already open, and for texts set before the clue object
    // existed.
    apply_texts(x);
    // Remembers that the window was shown; m_close resets it unless the program is quitting, so a
    // window open at quit leaves it at 1.
    g_startup = 1;
    return x;
}

extern "C" KIV_EXPORT void *jclue_get(void)
{
    return g_clue;
}

extern "C" KIV_EXPORT kiv_int32 jclue_startup_step(void)
{
    // Has to run first, since it reads the saved start-up value tested below.
    define_prefs();
    if (!g_startup)
        return 0;
    // The show goes through the receiver's "showclue" message and not through jclue_show directly.
    // The result is 1 whenever the option is on.
    if (void *r = receiver())
        object_method_typed(r, S("showclue"), 0, nullptr, nullptr);
    return 1;
}

// The class-init, run at the first show: the class, the clue file, the two
// preferences, the colours and the quit task.
namespace kiv::floating {
namespace {

kiv_err register_class()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jclue", nullptr, kmeth(clue_free), sizeof(t_jclue), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    const kiv_atom_long ro = KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER;
    class_addattr(c, attribute_new("headline", S("symbol"), ro, kmeth(headline_get), kmeth(readonly_set)));
    class_addattr(c, attribute_new("text", S("symbol"), ro, kmeth(text_get), kmeth(readonly_set)));
    class_addattr(c, attribute_new("title", S("symbol"), ro, kmeth(title_get), kmeth(readonly_set)));
    class_addattr(c, attr_offset_new("patcher", S("object"), ro, nullptr, kmeth(readonly_set),
                                     kiv_uint32(offsetof(t_jclue, patcher))));
    for (const char *name : {"listwindow", "visible", "dirty"}) {
        // The field is chosen by the first letter, with "dirty" as the remaining case. Another
        // name in the list needs a test of its own here.
        const size_t off = name[0] == 'l' ? offsetof(t_jclue, listwindow)
                           : name[0] == 'v' ? offsetof(t_jclue, visible)
                                            : offsetof(t_jclue, dirty);
        class_addattr(c, attr_offset_new(name, S("long"), 0, nullptr, nullptr, kiv_uint32(off)));
    }
    class_addmethod(c, kmeth(m_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_updatelookandfeel), "updatelookandfeel", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_updatecommand), "updatecommand", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_close), "close", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getcomponent), "getcomponent", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getwind), "getwind", KIV_A_CANT, 0);
    // On failure the class is freed and g_class stays null, so the next show tries the
    // registration again.
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    // Set only after registration, so everything below runs once.
    g_class = c;
    clue_load_file();
    define_prefs();
    // Read only here, so the boxes and the patcher use these colours for the rest of the run.
    get_colour("clue_system_background", g_system_bg);
    get_colour("clue_user_background", g_user_bg);
    get_colour("clue_text", g_text);
    // Frees the clue at quit, because closing the window leaves the object alive.
    quittask_install(quit_task, nullptr);
    return 0;
}

} // namespace
} // namespace kiv::floating

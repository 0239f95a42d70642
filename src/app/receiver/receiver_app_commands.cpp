// The receiver's application commands: new text windows, the scheduler
// switches, snap to grid, help, documentation and web pages, the engine
// lists, the colour and clipping submenus' updates, relaunching, and the
// windows of classes that come later (each does nothing while its class is
// missing).
#include "app/receiver/receiver_private.h"
#include "app/receiver/receiver_seams.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "app/about/about.h"
#include "app/startup/app_startup.h"
#include "kernel/builtin.h"
#include "platform/posix_folders.h"
#include "platform/posix_launch.h"
#include "ui/dialogs/text_editors.h"
#include "ui/magnifier/magnifier.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace kiv::app;

namespace {

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// Goes up with every new text window and is not reused when one closes. It starts again at 1 with
// the next run.
kiv_int32 g_newtext = 1;                      // the next "Untitled" number
bool g_pasteflags[3] = {false, false, false}; // "dbupdated"

// The object of a class made by name when the class is there, else null.
void *make_if_loaded(const char *name_space, const char *cls, kiv_atom_long ac, kiv_atom *av)
{
    // A missing class is an ordinary case here and gives null without a report. The handlers below
    // ignore the result.
    if (!class_findbyname(sym(name_space), sym(cls)))
        return nullptr;
    return object_new_typed(sym(name_space), sym(cls), ac, av);
}

void *m_newtext(kiv_app *)
{
    // The number is taken before it goes up, so the first title is "Untitled1" and the second
    // "Untitled2".
    const std::string title = "Untitled" + std::to_string(g_newtext++);
    texteditor_window_seam(title.c_str(), "", app_has_display() ? 0 : 1);
    return nullptr;
}

void *m_newtable(kiv_app *x)
{
    object_bug(x, "kiv_newtable: no longer supported");
    return nullptr;
}

// Runs later through defer_low, with the name that m_openhelp packed into one atom. The type is
// checked again before the symbol is read.
void help_missing(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    error("no help file found for %s", ac > 0 && av[0].type == KIV_A_SYM ? av[0].w.s->name : "");
}

// A null name becomes the empty symbol, so the deferred function has a symbol to print in either
// case. The second argument is accepted but has no effect.
void *m_openhelp(kiv_app *x, kiv_symbol *name, kiv_symbol *)
{
    kiv_atom a;
    atom_setsym(&a, name ? name : sym(""));
    defer_low(x, reinterpret_cast<kiv_deferfn>(help_missing), nullptr, 1, &a);
    return nullptr;
}

void *m_stopscheduler(kiv_app *)
{
    // Has to be read before the stop, since afterwards the scheduler counts as stopped in any
    // case. The hint thus appears on the first stop and not again on further ones, although each
    // of those still raises the counter that "resume" has to clear.
    const bool first = !sched_isstopped();
    sched_stopscheduler();
    if (first)
        ouchstring("Choose Resume to restart the scheduler.");
    return nullptr;
}

// "resume" clears the counter; sched_resumescheduler lowers it by one.
void *m_resume(kiv_app *)
{
    // After three stops the loop runs three times. The guard ends it after a million rounds,
    // should the counter never come down to zero.
    for (int guard = 0; sched_isstopped() && guard < 1000000; guard++)
        sched_resumescheduler();
    return nullptr;
}

bool notify_box(void *box, void *)
{
    object_method(box, sym("snaptogrid_notify"));
    return false;
}

void *m_snaptogrid(kiv_app *, kiv_atom_long v)
{
    // What is bound to this symbol is the address of a 32-bit switch and not an object, so no
    // message may be sent to it. An unchanged value returns early and spares the walk over all the
    // boxes.
    auto *sw = reinterpret_cast<kiv_int32 *>(sym("g_kiv_snaptogrid")->thing);
    if (!sw || *sw == kiv_int32(v))
        return nullptr;
    *sw = kiv_int32(v);
    // Keeps the menu's check mark in step with the switch, also when the message did not come from
    // the menu.
    jmenu_command_setstate(sym("snaptogrid"), v);
    patcher_eachdo(
        [](void *patcher, void *) -> kiv_atom_long {
            // The next box is fetched from the current one after it was notified, so a box must
            // not free itself in answer to "snaptogrid_notify".
            for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
                notify_box(b, nullptr);
            return 0;
        },
        nullptr);
    return nullptr;
}

// The windows of classes that come later.
void *m_preferences(kiv_app *x)
{
    // The inspector receives the receiver itself as the object to show, so the preferences are the
    // receiver's own attributes.
    kiv_atom a;
    atom_setobj(&a, x);
    make_if_loaded("nobox", "singleinspector", 1, &a);
    return nullptr;
}

void *m_midisetup(kiv_app *)
{
    make_if_loaded("nobox", "midisetup", 0, nullptr);
    return nullptr;
}

void *m_magnifier(kiv_app *)
{
    magnifier_toggle(); // the one magnifier, made on first use
    return nullptr;
}

void *m_startuptour(kiv_app *, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    // "startuptour" obeys the preference of that name, while "forcestartuptour" starts the tour
    // whatever it says.
    if (s == sym("forcestartuptour") || preferences_getchar(sym("startuptour")))
        receiver_tour_start_seam(sym("kiv_startuptour.kivtour"));
    return nullptr;
}

// The maker's pages, through "launchbrowser".
void launch(kiv_app *x, const std::string &url)
{
    // Goes through the receiver's own message instead of a direct call, so pages opened here take
    // the same path as a "launchbrowser" sent by others.
    kiv_atom a;
    atom_setsym(&a, sym(url.c_str()));
    typedmess(&x->ob, sym("launchbrowser"), 1, &a);
}

void *m_pages(kiv_app *x, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    if (s == sym("communitypage"))
        launch(x, "https://kiv.example.org/community");
    else if (s == sym("supportpage"))
        launch(x, "https://kiv.example.org/support");
    return nullptr;
}

void *m_doctesting(kiv_app *x)
{
    // The version holds one number in each group of four bits. For 0x714 the shifts and masks give
    // 7, 1 and 4, so the page is version_7_1_4.
    const int v = kivversion();
    char page[128];
    std::snprintf(page, sizeof page, "https://kiv.example.org/support/version_%d_%d_%d.html", (v >> 8) & 15,
                  (v >> 4) & 15, v & 15);
    launch(x, page);
    return nullptr;
}

// The documentation browser: nothing while its class is missing.
void open_browser(kiv_symbol *mode, kiv_symbol *target, kiv_atom_long newwindow)
{
    // The browser class takes its arguments by position: target, mode, then the new-window flag. A
    // null target or mode is sent as the empty symbol to keep the positions.
    kiv_atom a[3];
    atom_setsym(a, target ? target : sym(""));
    atom_setsym(a + 1, mode ? mode : sym(""));
    atom_setlong(a + 2, newwindow);
    make_if_loaded("nobox", "unibrowser", 3, a);
}

void *m_docpages(kiv_app *, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    // The message's own name picks the page, so "docnew" opens "#documentation/docnew.kivvig.xml".
    // The three index pages have a different ending, and "docintro" opens the browser without a
    // target. A further page of the common kind needs only a row in the method table.
    const std::string n = s->name;
    if (n == "docintro")
        open_browser(nullptr, nullptr, 0);
    else if (n == "kivindex" || n == "zuvindex" || n == "trqindex")
        open_browser(nullptr, sym(("#documentation/" + n + ".kivtut.xml").c_str()), 0);
    else
        open_browser(nullptr, sym(("#documentation/" + n + ".kivvig.xml").c_str()), 0);
    return nullptr;
}

void *m_openbrowser(kiv_app *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // Both messages open the same browser; "openunibrowser" passes 1 as the new-window flag and
    // "showunibrowser" passes 0. An argument that is not a symbol is treated as no target.
    open_browser(nullptr, ac > 0 && av[0].type == KIV_A_SYM ? av[0].w.s : nullptr, s == sym("openunibrowser"));
    return nullptr;
}

void *m_reference(kiv_app *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long n = 0;
    kiv_atom *w = nullptr;
    void *win = nullptr;
    // The attribute hands back an allocated array of atoms, so the window is taken out of it
    // before the array is freed below.
    if (object_attr_getvalueof(x, sym("activewindow"), &n, &w) == 0 && n == 1 && w[0].type == KIV_A_OBJ)
        win = w[0].w.o;
    sysmem_freeptr(w);
    // The stored window may have been closed since, or may be of a kind without a reference.
    // Either way the plain documentation browser opens instead.
    if (win && !object_isnogood(win) && object_getmethod(win, sym("reference")))
        typedmess(win, s, ac, av);
    else
        open_browser(nullptr, nullptr, 0);
    return nullptr;
}

// "opendoc"/"showdoc": a web address goes to the system browser; a file is
// shown by the documentation system, absent here.
void *m_showdoc(kiv_app *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The result tells the sender what happened: null when the address went to the browser, -1
    // when there was no usable name or no scheme was found in it.
    if (ac < 1 || av[0].type != KIV_A_SYM || !av[0].w.s->name[0]) {
        error("kiv showdoc needs URL/filename and optional style arg");
        return reinterpret_cast<void *>(intptr_t(-1));
    }
    const std::string name = av[0].w.s->name;
    for (const char *scheme : {"http:", "https:", "file:", "ftp:"})
        if (name.find(scheme) != std::string::npos) {
            launch(x, name);
            return nullptr;
        }
    return reinterpret_cast<void *>(intptr_t(-1));
}

// "openweb": a locked patcher holding one web view box of the address. The
// address goes into the box as one value, never parsed as box text.
void *m_openweb(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Accepts a symbol or a string object. Anything else yields an empty name, which is refused
    // below with -1.
    kiv_symbol *name = ac > 0 ? atom_namesym(av) : nullptr;
    if (!name || !name->name[0]) {
        error("kiv showweb needs URL/filename");
        return reinterpret_cast<void *>(intptr_t(-1));
    }
    kiv_dictionary *d = dictionary_sprintf(
        "@defrect 50.0 50.0 600.0 700.0 @title \"Web Page\" @bgcolor 1.0 1.0 1.0 1.0 @noedit 1 @presentation 0 "
        "@workspacedisabled 1 @lefttoolbarpinned 2 @righttoolbarpinned 2 @toptoolbarpinned 2 "
        "@bottomtoolbarpinned 2");
    if (!d)
        return nullptr;
    kiv_atom a;
    atom_setobj(&a, d);
    void *p = object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a);
    // The dictionary has served its purpose once the patcher has been made, so it is released
    // before the test and on both outcomes.
    freeobject(d);
    if (!p)
        return nullptr;
    object_attr_setlong(p, sym("locked"), 1);
    // If this second dictionary cannot be made, the window is still shown, only without the web
    // view.
    if (kiv_dictionary *box = dictionary_sprintf(
            "@kivclass jweb @patching_rect 0.0 0.0 600.0 700.0 @scrollbars 1 @autosize 1")) {
        dictionary_appendsym(box, sym("url"), name);
        newobject_fromdictionary(p, box);
        freeobject(box);
    }
    object_method(p, sym("vis"));
    return p;
}

// "relaunchkiv": the helper in the support folder waits for this process to
// end and starts the program again; then the program quits.
void *m_relaunchkiv(kiv_app *x)
{
    void *const failed = reinterpret_cast<void *>(intptr_t(-1));
    // Everything that can fail is tried before "quit" is sent, so an error leaves this program
    // running and returns -1.
    const std::string program = kiv::plat::file_executable();
    const short support = path_getsupportpath();
    if (program.empty() || !support)
        return failed;
    char helper[KIV_PATH_MAX];
    if (path_topotentialname(support, "relaunch.exe", helper, 1) != 0) {
        error("could not find relaunch.exe");
        return failed;
    }
    // The helper gets two arguments: the program to start again and the number of this process, by
    // which it knows whose end to wait for.
    if (kivplatform::program_start(helper, {program, std::to_string(long(getpid()))}, nullptr) != 0) {
        error("CreateProcess failed to launch %s", helper);
        return failed;
    }
    object_method(x, sym("quit"));
    return nullptr;
}

// Adds a value to the "enumvals" of the receiver's engine attribute.
void *m_installengine(kiv_app *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *value = ac > 0 && av[0].type == KIV_A_SYM ? av[0].w.s : nullptr;
    kiv_symbol *platform = ac > 1 && av[1].type == KIV_A_SYM ? av[1].w.s : nullptr;
    // The platform is optional. An empty one, "linux" and "win" are accepted; an engine meant for
    // another platform is passed over without a report.
    if (!value || (platform && platform != sym("") && platform != sym("linux") && platform != sym("win")))
        return nullptr;
    kiv_symbol *attr = s == sym("installglengine") ? sym("glengine") : sym("videoengine");
    kiv_atom_long n = 0;
    kiv_atom *v = nullptr;
    object_attr_attr_getvalueof(x, attr, sym("enumvals"), &n, &v);
    std::vector<kiv_atom> values;
    // The old values are copied out because the list is written back as a whole. Stopping at 31
    // leaves room for the new one, so the list never grows past 32. A value already there ends the
    // call, which makes repeating the message harmless.
    for (kiv_atom_long i = 0; i < n && i < 31; i++) {
        if (atom_getsym(v + i) == value) {
            // This early return needs its own release of the array, as it leaves before the one
            // after the loop.
            sysmem_freeptr(v);
            return nullptr;
        }
        values.push_back(v[i]);
    }
    sysmem_freeptr(v);
    kiv_atom a;
    atom_setsym(&a, value);
    values.push_back(a);
    object_attr_attr_setvalueof(x, attr, sym("enumvals"), kiv_atom_long(values.size()), values.data());
    return nullptr;
}

void *m_listcolors(kiv_app *, kiv_jmenu *menu, kiv_jcommand *command)
{
    if (!menu)
        return nullptr;
    // The submenu is emptied first, as otherwise each update would add another 17 entries to it.
    jmenu_clearenums(menu, command);
    for (int i = 0; i < 17; i++)
        jmenu_appendenum(menu, command, "", nullptr);
    return nullptr;
}

void *m_dbupdated(kiv_app *)
{
    // One message raises all three flags together.
    for (bool &f : g_pasteflags)
        f = true;
    return nullptr;
}

void *m_about(kiv_app *)
{
    app_showabout();
    return nullptr;
}

// Gives "kivwindow" a handler, so the message is accepted although nothing happens.
void *m_nothing_yet(kiv_app *)
{
    return nullptr;
}

// Several names share one handler. Where the handler has to tell them apart, as in m_docpages or
// m_installengine, it takes the message name, count and atoms, and the codes of the row have to
// match that form. m_newtext does the same for both its names and so takes none of these.
const Method kMethods[] = {
    {"newtext", kmeth(m_newtext), {}, Doc::Sticky},
    {"runtime_newtext", kmeth(m_newtext), {}, Doc::Sticky},
    {"newtable", kmeth(m_newtable), {}, Doc::Sticky},
    {"about", kmeth(m_about), {}, Doc::Sticky},
    {"openhelp", kmeth(m_openhelp), {S, OS}, Doc::Sticky},
    {"stopscheduler", kmeth(m_stopscheduler), {}, Doc::Sticky},
    {"resume", kmeth(m_resume), {}, Doc::Sticky},
    {"snaptogrid", kmeth(m_snaptogrid), {L}, Doc::Sticky},
    {"preferences", kmeth(m_preferences), {}, Doc::Sticky},
    {"midisetup", kmeth(m_midisetup), {}, Doc::Sticky},
    {"kivwindow", kmeth(m_nothing_yet), {}, Doc::Sticky},
    {"magnifier", kmeth(m_magnifier), {}, Doc::Sticky},
    {"startuptour", kmeth(m_startuptour), {G}, Doc::Sticky},
    {"forcestartuptour", kmeth(m_startuptour), {G}, Doc::Sticky},
    {"communitypage", kmeth(m_pages), {G}, Doc::Sticky},
    {"supportpage", kmeth(m_pages), {G}, Doc::Sticky},
    {"doctesting", kmeth(m_doctesting), {}, Doc::Sticky},
    {"docintro", kmeth(m_docpages), {G}, Doc::Sticky},
    {"docnew", kmeth(m_docpages), {G}, Doc::Sticky},
    {"doclive", kmeth(m_docpages), {G}, Doc::Sticky},
    {"keycommands", kmeth(m_docpages), {G}, Doc::Sticky},
    {"shortcuts", kmeth(m_docpages), {G}, Doc::Sticky},
    {"kivindex", kmeth(m_docpages), {G}, Doc::Sticky},
    {"zuvindex", kmeth(m_docpages), {G}, Doc::Sticky},
    {"trqindex", kmeth(m_docpages), {G}, Doc::Sticky},
    {"openunibrowser", kmeth(m_openbrowser), {G}, Doc::Sticky},
    {"showunibrowser", kmeth(m_openbrowser), {G}, Doc::Sticky},
    {"reference", kmeth(m_reference), {G}, Doc::Sticky},
    {"openweb", kmeth(m_openweb), {G}, Doc::Sticky},
    {"relaunchkiv", kmeth(m_relaunchkiv), {}, Doc::Sticky},
    {"opendoc", kmeth(m_showdoc), {G}, Doc::Sticky},
    {"showdoc", kmeth(m_showdoc), {G}, Doc::Sticky},
    {"installglengine", kmeth(m_installengine), {G}, Doc::Sticky},
    {"installvideoengine", kmeth(m_installengine), {G}, Doc::Sticky},
    {"listcolors", kmeth(m_listcolors), {C}, Doc::Sticky},
    {"dbupdated", kmeth(m_dbupdated), {C}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> app_command_methods()
{
    return kMethods;
}

} // namespace kiv::app

// The receiver's messages whose work other subsystems do (box colours are in
// the services, the path messages in the files layer): object lists and font
// tables, the memory and test messages (the purge of scheduled calls among
// them), the scheduler's dump, symbol contexts, object-box settings, tours,
// a new patcher, the plug-in scan's progress; and the messages that are
// accepted and do nothing, whose argument codes still make the kernel refuse
// bad ones.
#include "app/receiver/receiver_private.h"
#include "app/receiver/receiver_seams.h"

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <atomic>

using namespace kiv::app;

namespace {

// A handler that hands the receiver and its arguments to a kernel function.
template <auto F, class... A>
void *forward(kiv_app *x, A... a)
{
    F(x, a...);
    return nullptr;
}

using Sym = kiv_symbol *;
using Long = kiv_atom_long;

// "testing_dialogsuppress": the kernel's switch and the one the file and
// text dialogs read (dialog_suppress_get), kept as one.
void suppress_dialogs(void *x, kiv_atom_long value)
{
    testing_dialogsuppress(x, value);
    dialog_suppress_set(kiv_int32(value));
}

// The four font-map messages: generic (1) or not, replacing or appending.
template <int Generic, bool Saved>
void *m_fontmap(kiv_app *, kiv_symbol *from, kiv_symbol *to)
{
    if (Saved)
        fontmap_addsaved(from, to, Generic);
    else
        fontmap_set(from, to, Generic);
    return nullptr;
}

void *m_takedump(kiv_app *)
{
    sched_takedump();
    return nullptr;
}

void *m_within_freeobject(kiv_app *)
{
    return reinterpret_cast<void *>(object_within_freeobject_count());
}

// "newobj_border": accepted, without effect on object boxes.
void *m_newobj_border(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    return nullptr;
}

void *m_showtour(kiv_app *, kiv_symbol *file)
{
    receiver_tour_start_seam(file);
    return nullptr;
}

// "newpatcher" (Ctrl+N): a new untitled patcher, shown in its window.
void *m_newpatcher(kiv_app *, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    jpatcher_new_untitled();
    return nullptr;
}

void *m_openlesson(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av[0].type == KIV_A_SYM)
        receiver_lesson_open_seam(av[0].w.s);
    return nullptr;
}

std::atomic<kiv_atom_long> g_maxdeferredpaintrects{0};

void *m_setmaxdeferredpaintrects(kiv_app *, kiv_atom_long n)
{
    post("Max of %d paint rectangles will be deferred", int(n));
    g_maxdeferredpaintrects.store(n);
    return nullptr;
}

void *m_ignore(kiv_app *)
{
    return nullptr;
}

// The console line a purged call would have written: the string's text.
void post_text(void *x, kiv_symbol *, short, kiv_atom *)
{
    const char *t = string_getptr(static_cast<kiv_string *>(x));
    cpost("%s\n", t ? t : "");
}

// "testschedulepurge": calls scheduled far ahead on strings that are freed at
// once; none of them may ever run.
void *m_testschedulepurge(kiv_app *)
{
    kiv_string *hello = string_new("hello");
    schedule_fdefer(hello, post_text, 1000000, nullptr, 0, nullptr);
    freeobject(hello);
    const char *texts[] = {"hello again", "hello", "again"};
    kiv_string *strings[3];
    for (int i = 0; i < 3; i++) {
        strings[i] = string_new(texts[i]);
        schedule_fdefer(strings[i], post_text, 1000000.0 * (i + 1), nullptr, 0, nullptr);
    }
    for (kiv_string *t : strings)
        freeobject(t);
    return nullptr;
}

// The plug-in scan's routines are bound by the scanning module, never by the
// program: its percentage (-1 with none bound) and its message (none).
void *m_vstscan_getprogress(kiv_app *)
{
    using Fn = kiv_atom_long (*)(kiv_atom_long);
    kiv_object *f = gensym("##setplugpath_vstscan_percent##")->thing;
    return reinterpret_cast<void *>(kiv_ptr_int(f ? reinterpret_cast<Fn>(f)(0) : -1));
}

void *m_vstscan_gettooltip(kiv_app *)
{
    using Fn = kiv_symbol *(*)(kiv_atom_long);
    kiv_object *f = gensym("##setplugpath_vstscan_progressmsg##")->thing;
    return f ? reinterpret_cast<Fn>(f)(0) : nullptr;
}

// ---- the table ----

const kiv_method I = kmeth(m_ignore);

const Method kMethods[] = {
    {"oblist", kmeth(forward<finder_oblist, Sym, Sym, Sym>), {S, S, OS}, Doc::Sticky},
    {"findertest", kmeth(forward<finder_test>), {}, Doc::Sticky},
    {"fontinfo", kmeth(forward<fontinfo_add, Long, Sym>), {L, S}, Doc::Sticky},
    {"fontmap", kmeth(m_fontmap<0, false>), {S, S}, Doc::Sticky},
    {"genericfontmap", kmeth(m_fontmap<1, false>), {S, S}, Doc::Sticky},
    {"savefontmap", kmeth(m_fontmap<0, true>), {S, S}, Doc::Sticky},
    {"genericsavefontmap", kmeth(m_fontmap<1, true>), {S, S}, Doc::Sticky},
    {"membench", kmeth(forward<membench_start>), {}, Doc::Sticky},
    {"testing_dialogsuppress", kmeth(forward<suppress_dialogs, Long>), {OL}, Doc::After},
    {"settranslation", kmeth(forward<settranslation_set, Sym>), {OS}, Doc::Sticky},
    {"mempagetest", kmeth(forward<mempagetest>), {}, Doc::Sticky},
    {"mempagealign", kmeth(forward<mempagealign, Long>), {OL}, Doc::Sticky},
    {"showstylemap", kmeth(forward<showstylemap, Long>), {L}, Doc::Sticky},
    {"editmenustatus", kmeth(forward<editmenustatus>), {}, Doc::Sticky},
    {"takedump", kmeth(m_takedump), {}, Doc::Sticky},
    {"within_freeobject", kmeth(m_within_freeobject), {C}, Doc::Sticky},
    {"setcontext", kmeth(forward<utils_setcontext, Long>), {L}, Doc::Sticky},
    {"newobj_border", kmeth(m_newobj_border), {G}, Doc::Hidden},
    {"showtour", kmeth(m_showtour), {S}, Doc::Sticky},
    {"openlesson", kmeth(m_openlesson), {G}, Doc::Sticky},
    {"newpatcher", kmeth(m_newpatcher), {G}, Doc::Sticky},
    {"listcolorfiles", I, {C}, Doc::Sticky},
    {"setmaxdeferredpaintrects", kmeth(m_setmaxdeferredpaintrects), {L}, Doc::After},
    {"testschedulepurge", kmeth(m_testschedulepurge), {}, Doc::After},
    {"vstscan_getprogress", kmeth(m_vstscan_getprogress), {C}, Doc::After},
    {"vstscan_gettooltip", kmeth(m_vstscan_gettooltip), {C}, Doc::After},
    // accepted, doing nothing
    {"v2", I, {}, Doc::Sticky},
    {"start", I, {}, Doc::Sticky},
    {"hidemenubar", I, {}, Doc::Shown},
    {"showmenubar", I, {}, Doc::Shown},
    {"enabledspstatus", I, {}, Doc::Sticky},
    {"timerstats", I, {}, Doc::Sticky},
    {"optionsdirty", I, {}, Doc::Sticky},
    {"db.reset", I, {}, Doc::Sticky},
    {"userdb.reset", I, {}, Doc::Sticky},
    {"userdb.purge", I, {}, Doc::Sticky},
    {"kiv", I, {G}, Doc::Sticky},
    {"trq", I, {G}, Doc::Sticky},
    {"dsp", I, {G}, Doc::Sticky},
    {"newjpatcher", I, {G}, Doc::Sticky},
    {"newproj", I, {G}, Doc::Sticky},
    {"newtimeline", I, {G}, Doc::Sticky},
    {"template", I, {G}, Doc::Sticky},
    {"templatebyname", I, {G}, Doc::Sticky},
    {"newfromclipboard", I, {G}, Doc::Sticky},
    {"install", I, {G}, Doc::Sticky},
    {"traceenable", I, {G}, Doc::Sticky},
    {"tracedisable", I, {G}, Doc::Sticky},
    {"tracestep", I, {G}, Doc::Sticky},
    {"tracecontinue", I, {G}, Doc::Sticky},
    {"traceabort", I, {G}, Doc::Sticky},
    {"tracepause", I, {G}, Doc::Sticky},
    {"cascade", I, {G}, Doc::Sticky},
    {"tilehorizontally", I, {G}, Doc::Sticky},
    {"tilevertically", I, {G}, Doc::Sticky},
    {"debugpanel", I, {G}, Doc::Sticky},
    {"editcolors", I, {G}, Doc::Sticky},
    {"filepreferences", I, {G}, Doc::Sticky},
    {"defaults", I, {G}, Doc::Sticky},
    {"newfilebrowser", I, {G}, Doc::Sticky},
    {"packagebrowser", I, {G}, Doc::Sticky},
    {"db.filter", I, {G}, Doc::Sticky},
    {"db.flushorphans", I, {G}, Doc::Sticky},
    {"db.object_addinternal", I, {G}, Doc::Sticky},
    {"db.addvirtual", I, {G}, Doc::Sticky},
    {"db.object_typed", I, {G}, Doc::Sticky},
    {"db.addobjectmetadata", I, {G}, Doc::Sticky},
    {"db.addmetadata", I, {G}, Doc::Sticky},
    {"db.updatemetadata", I, {G}, Doc::Sticky},
    {"db.exportmetadata", I, {G}, Doc::Sticky},
    {"db.importmetadata", I, {G}, Doc::Sticky},
    {"db.log", I, {G}, Doc::Sticky},
    {"db.dump", I, {G}, Doc::Sticky},
    {"db.search", I, {G}, Doc::Sticky},
    {"showdebugger", I, {G}, Doc::Sticky},
    {"showmatrixprobe", I, {G}, Doc::Sticky},
    {"showwiretaps", I, {G}, Doc::Sticky},
    {"showwatchpoints", I, {G}, Doc::Sticky},
    {"showwelcomescreen", I, {G}, Doc::Sticky},
    {"checkforupdates", I, {G}, Doc::Sticky},
    {"refgen", I, {G}, Doc::Hidden},
    {"ref_generate", I, {G}, Doc::Hidden},
    {"defaultgen", I, {G}, Doc::Hidden},
    {"int", I, {L}, Doc::Sticky},
    {"write", I, {L}, Doc::Sticky},
    {"granularity", I, {L}, Doc::Sticky},
    {"modifiers", I, {L}, Doc::Sticky},
    {"notypeinfo", I, {L}, Doc::Shown},
    {"portenforce", I, {L}, Doc::Sticky},
    {"lowprioritycollectives", I, {L}, Doc::Sticky},
    {"setfloatkivwindow", I, {L}, Doc::Sticky},
    {"sortpatcherdictonsave", I, {L}, Doc::Sticky},
    {"enablepathcache", I, {L}, Doc::Shown},
    {"setdefaultscrollbarwidth", I, {L}, Doc::Sticky},
    {"traceautostep", I, {L}, Doc::Sticky},
    {"db.enable", I, {L}, Doc::Sticky},
    {"stop", I, {OL}, Doc::Sticky},
    {"setkivwindowsize", I, {L, L, L, L}, Doc::Sticky},
    {"setfinderwindowsize", I, {L, L, L, L}, Doc::Sticky},
    {"setcollwindowsize", I, {L, L, L, L}, Doc::Sticky},
    {"setactionpath", I, {OS}, Doc::Sticky},
    {"exportobjects", I, {OS}, Doc::Sticky},
    {"fontinfomake", I, {S}, Doc::Sticky},
    {"fontinfomakecode", I, {S}, Doc::Sticky},
    {"getfloatkivwindow", I, {S}, Doc::Sticky},
    {"updatepath", I, {S}, Doc::Sticky},
    {"openrefbar", I, {S}, Doc::Hidden},
    {"buildcollective", I, {S, OS}, Doc::Shown},
    {"importfontscale", I, {F}, Doc::Sticky},
    {"setscrollmultiplier", I, {F}, Doc::Sticky},
    {"listfonts", I, {C}, Doc::Sticky},
    {"listskinfiles", I, {C}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> kernel_methods()
{
    return kMethods;
}

} // namespace kiv::app

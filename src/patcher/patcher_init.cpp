// The start-up list of the patcher and interface classes: the module's
// symbols, then one step per source module in a fixed order (later steps may
// use the classes of earlier ones). A step whose classes are not built yet is
// a named, empty entry; it gets its class-init when they arrive. The steps
// that need the toolkit run from a call of their own.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_qd.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>

#include "boxes/bogus.h"
#include "boxes/newobj.h"
#include "console/kivwindow.h"
#include "graphics/context/jgraphics_shared.h"
#include "containers/container_classes.h"

#include <atomic>

// Two exported calls walk one table, kSteps, and pick its rows by the gui flag:
// jpatcher_initclasses runs the plain rows, and jpatcher_initclasses_gui makes sure those have
// been started before it runs the others. An atomic flag per call lets each pass start once in the
// life of the process. A failing step doesn't stop the pass; the first error is kept and returned
// at the end. The first row interns the symbols and fills the table behind psyms, so the
// class-inits that follow find both ready.
kiv_err patcher_classinit();
kiv_err textfield_classinit();
kiv_err jboxview_classinit();
kiv_err jboxgroup_classinit();
kiv_err inlet_box_classinit();
kiv_err outlet_box_classinit();
kiv_err jpatchline_classinit();
kiv_err jpatchercontroller_classinit();
kiv_err clipboard_classinit();
kiv_err undomanager_classinit();
// These three have C linkage, and the declarations must agree with the definitions on that or the
// addresses taken in kSteps won't link.
extern "C" kiv_err mgraphics_classinit(void);
extern "C" kiv_err jgraphics_tester_classinit(void);
extern "C" kiv_err jsoundfile_initclass(void);

namespace {

// The order of the names carries no meaning, and a name that psyms also asks for, such as
// "jpatcher", costs nothing extra, since gensym gives the same symbol for the same text.
const char *const kModuleSymbols[] = {
    "object", "patcher", "jpatcher", "jpatchline", "patcherview", "juiobject", "patchernotify", "boxnotify",
    "linenotify", "user", "rect", "free", "imbed", "unimbed", "snaptogrid", "invis", "toolbarvisible", "newobject",
    "redraw", "redrawcontents", "textchanged", "grabfocus", "bfixwidth", "inletoutlet", "freecontainedview",
    "rebuildcontainedview", "viewvisibility", "viewvisibilitychanged", "linechanged", "box", "count", "locked",
    "firstobject", "lastobject", "firstline", "firstview", "title", "name", "filepath", "savefilepath", "filename",
    "dirty", "bglocked", "bghidden", "fghidden", "showcaption", "hidecaption", "font", "bgcolor", "locked_bgcolor",
    "editing_bgcolor", "gridsize", "controller", "kivclass", "parentclass", "parentpatcher", "toppatcher",
    "scrolloffset", "scrollorigin", "wind", "noedit", "collective", "cansave", "newdefault", "connect",
    "hiddenconnect", "disconnect", "apply", "applydeep", "applyif", "applydeepif", "remove", "getnamed",
    "getlogical", "bringtofront", "sendtoback", "unlockedinteraction", "presentation_rect", "patching_rect",
    "position", "presentation_position", "patching_position", "size", "presentation_size", "patching_size", "hint",
    "fontname", "fontsize", "fontface", "textcolor", "hidden", "nextobject", "prevobject", "varname", "id",
    "canhilite", "zorder", "color", "background", "ignoreclick", "hide", "show", "move", "offset", "respondtoclick",
    "#LD", "appversion", "major", "minor", "revision", "architecture", "x86", "x64", "modernui", "drawfirstin",
    "outline", "growy", "growboth", "nogrow", "drawinlast", "transparent", "mousedragdelta", "textfield", "opaque",
    "useimagebuffer", "message", "help", "subpatcher", "understands", "startpoint", "endpoint", "pending",
    "nummidpoints", "midpoints", "box1", "outletnum", "box2", "inletnum", "boundingbox", "straightthresh",
    "straightstart", "straightend", "nextline", "visible", "presentation", "zoomfactor", "nextview", "jgraphics",
    "topview", "insertsegment", "removesegment", "setmidpoint", "completeconnection", "focusgained", "focuslost",
    "key", "keyfilter", "mouseenter", "mousemove", "mousedown", "mousedrag", "mouseup", "mousedoubleclick",
    "mousewheel", "mouseleave", "dropfiles", "moved", "resized", "vis", "bcut", "bcopy", "bpaste", "bpastepic",
    "bclear", "bundo", "bredo", "owner", "textmargins", "editonclick", "selectallonedit", "noactivate", "readonly",
    "wordwrap", "useellipsis", "autoscroll", "wantsreturn", "wantstab", "underline", "autofixwidth", "emptytext",
    "justification", "red", "green", "blue", "alpha", "rgba", "set", "defaultname", "varname_set", "varname_unset",
};

kiv_err module_symbols()
{
    // The returned symbols are not kept here: interning is the whole effect, and later code gets
    // at them by calling gensym with the same text.
    for (const char *s : kModuleSymbols)
        gensym(s);
    // Called only for its side effect. The first call builds the symbol table, so doing it here
    // puts that work in step 1 rather than in whichever class-init first needs a symbol.
    psyms();
    return 0;
}

kiv_err kivwindow_step()
{
    return kivwindow_initclass();
}

// The drawing interface's shared state; it needs no display.
kiv_err graphics_step()
{
    // The step reports 0 whatever happens in this call, so it can never supply the error that
    // run_steps returns.
    jgraphics_init();
    return 0;
}

kiv_err newobj_step()
{
    // Both class-inits are called before either result is looked at, so a failure of the first
    // doesn't leave the second unregistered. The first error wins: results of 0 and -1 give -1,
    // and results of 2 and -1 give 2.
    kiv_err e = jboxview_classinit();
    kiv_err n = newobj_classinit();
    return e ? e : n;
}

kiv_err indexmap_step()
{
    return indexmap_classinit();
}

// Files with the extension ".json" get the type "JSON", once the application
// receiver understands "fileformat".
kiv_err fileformat_step()
{
    // The receiver is whatever object is bound to the symbol "kiv", which may be none at this
    // point. A missing, invalid or uncomprehending receiver ends the step with 0, so start-up
    // without one is not reported as an error; the mapping is simply not made, and this step
    // doesn't try again later.
    void *app = gensym("kiv")->thing;
    if (!app || object_isnogood(app) || !zgetfn(app, gensym("fileformat")))
        return 0;
    // The message takes the extension first, with its dot, and the type second. The atoms live on
    // the stack and only need to last for the call.
    kiv_atom av[2];
    atom_setsym(&av[0], gensym(".json"));
    atom_setsym(&av[1], gensym("JSON"));
    typedmess(app, gensym("fileformat"), 2, av);
    return 0;
}

// Only init and gui steer the start-up. The number and the class names are there for the reader:
// run_steps looks at neither, so changing a number doesn't move a step.
struct Step {
    int number;
    const char *classes; // what the step registers
    kiv_err (*init)();   // null while its classes are not built
    bool gui;
};

// Rows run from top to bottom, so a class-init that uses another class must stand below the row
// that registers it. When a null entry gets its function, its place in the table already fixes
// when it runs, and its flag decides which of the two exported calls runs it. A function that
// needs the toolkit must carry true, or it would run in the plain pass.
const Step kSteps[] = {
    {1, "module symbols", module_symbols, false},
    {2, "mgraphics, mgraphics_pattern, mgraphics_path, mgraphics_svg", mgraphics_classinit, false},
    {3, "style, inheritab", style_class_init, false},
    {4, "jpatcher", patcher_classinit, false},
    {5, "font size scale, checkerboard pattern and its quit task", graphics_step, false},
    {6, "toolkit set-up of the patcher views, tooltip window", nullptr, true},
    {7, "patcherview", nullptr, false},
    {8, "jwind", nullptr, false},
    {9, "jpatchline", jpatchline_classinit, false},
    {10, "jpatchercontroller", jpatchercontroller_classinit, false},
    {11, "undomanager, invocation, undoable_command", undomanager_classinit, false},
    {12, "jsoundfile", jsoundfile_initclass, false},
    {13, "element list kivelements.json", nullptr, true},
    {14, "newobj", newobj_step, false},
    {15, "textfield", textfield_classinit, false},
    {16, "inlet", inlet_box_classinit, false},
    {17, "outlet", outlet_box_classinit, false},
    {18, "clipboard", clipboard_classinit, false},
    {19, "kivwindow", kivwindow_step, false},
    {20, "jweb", nullptr, false},
    {21, "kivcefbrowser", nullptr, false},
    {22, "qd", qd_initclass, false},
    {23, "bpatcher", nullptr, false},
    {24, "jpatcherholder", nullptr, false},
    {25, "jpopupholder", nullptr, false},
    {26, "jgraphics_tester", jgraphics_tester_classinit, false},
    {27, "jdatatest", nullptr, false},
    {28, "indexmap", indexmap_step, false},
    {29, "jcolumn, jdataview", nullptr, false},
    {30, "jdatatreeitem, jdatatree, jdatatreetest", nullptr, false},
    {31, "objectlist, inspector, attreditor, inspectorcontroller, singleinspector, symobj", nullptr, false},
    {32, "jdrag, dropaction, dragitem", nullptr, false},
    {33, "wiretap, tapdisplay, tapviewer, tapcontroller, history", nullptr, false},
    {34, "jbogus, juibogus", bogus_classinit, false},
    {35, "unibrowser, unistyle", nullptr, false},
    {36, "searchterm_token", nullptr, false},
    {37, "refbarwindow", nullptr, false},
    {38, "snapshotwindow", nullptr, false},
    {39, "jed", nullptr, false},
    {40, "drawercontroller", nullptr, false},
    {41, "preset, preobj, vpreset", nullptr, false},
    {42, "boxlayer", nullptr, false},
    {43, "livewind", nullptr, false},
    {44, "jdevicechangedetector", nullptr, false},
    {45, "dependencylist", nullptr, false},
    {46, "dependency", nullptr, false},
    {47, "object quick-lookup table obj-qlookup.json", nullptr, true},
    {48, "querykind", nullptr, false},
    {49, "querylist", nullptr, false},
    {50, "refbar", nullptr, false},
    {51, "obc, obc_objectinfo", nullptr, false},
    {52,
     "_parameter_map, mappings, parameter_map_source, parameter_map_source_midi, parameter_map_source_key, "
     "parameter_map_global, parameter_map_midievent_outgoing",
     nullptr, false},
    {53, "projectview", nullptr, false},
    {54, "jpluginwrapper", nullptr, false},
    {55, "jaw_typelist, jaudiowrapper", nullptr, false},
    {56, "ipcwrapper", nullptr, false},
    {57, "colorpanel, colorproxy, colorselector", nullptr, false},
    {58, "markup", nullptr, false},
    {59, "dict.view, dvwindow", nullptr, false},
    {60, "helpover, helpoverui", nullptr, false},
    {61, "draglist", nullptr, false},
    {62, "toolbarmeterslider", nullptr, false},
    {63, "toolbarsearchbar", nullptr, false},
    {64, "toolbartitle", nullptr, false},
    {65, "viewzoommenu", nullptr, false},
    {66, "patcherbrowser, browserdragger", nullptr, false},
    {67, "toolbartransport", nullptr, false},
    {68, "toolbarcalendar", nullptr, false},
    {69, "browsermodel", nullptr, false},
    {70, "results", nullptr, false},
    {71, "objects_categoryowner", nullptr, false},
    {72, "audio_categoryowner, bbbang", nullptr, false},
    {73, "video_categoryowner", nullptr, false},
    {74, "image_categoryowner", nullptr, false},
    {75, "snippet_categoryowner", nullptr, false},
    {76, "lumora_categoryowner", nullptr, false},
    {77, "tolk_categoryowner", nullptr, false},
    {78, "collections_categoryowner", nullptr, false},
    {79, "plugin_categoryowner", nullptr, false},
    {80, "plexadsp_categoryowner", nullptr, false},
    {81, "plexatrq_categoryowner", nullptr, false},
    {82, "plexaop_dsp_categoryowner", nullptr, false},
    {83, "plexaop_trq_categoryowner", nullptr, false},
    {84, "playcircle", nullptr, false},
    {85, "photogrid", nullptr, false},
    {86, "colorwell", nullptr, false},
    {87, "favoritesave", nullptr, false},
    {88, "svgcolor", nullptr, false},
    {89, "palettepopup, webtest", nullptr, false},
    {90, "collection, collectionlist, collectionmanager", nullptr, false},
    {91, "lesson, headmaster", nullptr, false},
    {92, "lessonwindow, scrubber", nullptr, false},
    {93, "lessonbrowser, lessonbrowserglobal", nullptr, false},
    {94, "closebutton", nullptr, false},
    {95, "calendargrid", nullptr, false},
    {96, "the calendar's symbols", nullptr, false},
    {97, "calendarstream", nullptr, false},
    {98, "coloreditor", nullptr, false},
    {99, "colorpopup, clickscreen", nullptr, false},
    {100, "objectsearch", nullptr, false},
    {101, "objectcollection", nullptr, false},
    {102, "caption", nullptr, false},
    {103, "rectbar", nullptr, false},
    {104, "toolbarautosavesnapshot", nullptr, false},
    {105, "toolbarsnapshotmenu", nullptr, false},
    {106, "toolbaraudiopower", nullptr, false},
    {107, "file format of .json files", fileformat_step, false},
    {108, "jboxgroup", jboxgroup_classinit, false},
    {109, "tourguide", nullptr, false},
    {110, "jmidifile", nullptr, false}, // registered by the program's start-up after these steps
    {111, "chooser, chooserdrag", nullptr, false},
};

// Makes one pass over the whole table for one value of the flag. Calling it twice with the same
// value would run the same class-inits again; the guards against that are in the exported
// functions, not here.
kiv_err run_steps(bool gui)
{
    kiv_err first = 0;
    for (const Step &s : kSteps) {
        // Rows of the other pass and rows without a function are skipped silently, and neither
        // counts as an error.
        if (s.gui != gui || !s.init)
            continue;
        kiv_err e = s.init();
        // Later errors are dropped in favour of the earliest, which is likelier to be the cause of
        // the rest. If step 4 returns -1 and step 9 returns 5, both have run, the steps after them
        // run too, and the result is -1.
        if (e && !first)
            first = e;
    }
    return first;
}

// The passes have separate flags because the plain one may run long before the toolkit is
// available, or without the gui one ever following.
std::atomic<bool> g_done{false};
std::atomic<bool> g_guidone{false};

} // namespace

// The reference stays valid until the program's static objects are destroyed, so callers can keep
// it or copy single symbols out of it.
const PatcherSyms &psyms()
{
    // A local static is initialised on the first call only, and C++ makes other threads that
    // arrive meanwhile wait for it. That also makes the table usable before step 1 has run, as
    // long as gensym itself works by then.
    static const PatcherSyms s = [] {
        auto g = [](const char *n) { return gensym(n); };
        // The braces set every pointer to null, so a field added to PatcherSyms without a line
        // here reads as null rather than as garbage. A new symbol needs both the field and its
        // assignment.
        PatcherSyms r{};
        r.jpatcher = g("jpatcher");
        r.jpatchline = g("jpatchline");
        r.jbox = g("jbox");
        r.dictionary = g("dictionary");
        r.nobox = g("nobox");
        r.box = g("box");
        r.empty = g("");
        r.id = g("id");
        r.type = g("type");
        r.isfirstin = g("isfirstin");
        r.box1 = g("box1");
        r.box2 = g("box2");
        r.outletnum = g("outletnum");
        r.inletnum = g("inletnum");
        r.patchline = g("patchline");
        r.patcher = g("patcher");
        r.patchernotify = g("patchernotify");
        r.boxnotify = g("boxnotify");
        r.free = g("free");
        r.varname = g("varname");
        r.varname_set = g("varname_set");
        r.varname_unset = g("varname_unset");
        r.patching_rect = g("patching_rect");
        r.appversion = g("appversion");
        r.major = g("major");
        r.minor = g("minor");
        r.revision = g("revision");
        r.architecture = g("architecture");
        r.x64 = g("x64");
        r.x86 = g("x86");
        r.modernui = g("modernui");
        r.filename = g("filename");
        r.dirty = g("dirty");
        r.obtrusiveerror = g("obtrusiveerror");
        r.vis = g("vis");
        r.errordismissed = g("errordismissed");
        r.appendtodictionary = g("appendtodictionary");
        r.newpatchline = g("newpatchline");
        // A "#" can't stand in a C++ identifier, so these three fields spell it "sharp_" while the
        // symbols keep the real text.
        r.sharp_P = g("#P");
        r.sharp_B = g("#B");
        r.sharp_N = g("#N");
        r.title = g("title");
        r.tabschanged = g("tabschanged");
        r.redraw = g("redraw");
        r.topserialnumber = g("topserialnumber");
        r.subpatcher = g("subpatcher");
        r.source = g("source");
        r.destination = g("destination");
        return r;
    }();
    return s;
}

extern "C" KIV_EXPORT kiv_err jpatcher_initclasses(void)
{
    // The flag is set before the steps run, not after, so a step that calls back into this
    // function returns at once instead of starting the list again. A later call returns 0 even if
    // the first one met an error; only the first caller learns the result.
    if (g_done.exchange(true))
        return 0;
    return run_steps(false);
}

extern "C" KIV_EXPORT kiv_err jpatcher_initclasses_gui(void)
{
    // Brings the plain steps forward if nobody has asked for them yet, since gui steps may build
    // on their classes. Its result is not passed on, so a caller who wants those errors must call
    // jpatcher_initclasses first and check it.
    jpatcher_initclasses();
    if (g_guidone.exchange(true))
        return 0;
    // The result covers the gui rows alone, and as with the plain pass only the first call can
    // return an error.
    return run_steps(true);
}

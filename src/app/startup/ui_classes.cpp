// The start-up list of the patcher and interface classes: the module's
// symbols, then one step per source module in a fixed order (later steps may
// use the classes of earlier ones). A step whose classes are not built yet is
// a named, empty entry; it gets its class-init when they arrive. The steps
// that need the toolkit run from a call of their own.
#include "app/startup/ui_classes.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qd.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>

#include "audio/audio_classes.h"
#include "boxes/bogus.h"
#include "boxes/bpatcher.h"
#include "boxes/box_classes.h"
#include "boxes/box_layers.h"
#include "boxes/jdrag.h"
#include "boxes/newobj.h"
#include "console/kivwindow.h"
#include "containers/container_classes.h"
#include "graphics/lookandfeel/program_lookandfeel.h"
#include "graphics/context/jgraphics_shared.h"
#include "objects/graphics/graphics_boxes.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_steps.h"
#include "patcher/undo/undomanager.h"
#include "params/param_map.h"
#include "params/param_map_file.h"
#include "comment/comment_class.h"
#include "patcherframe/drawercontroller.h"
#include "patcherview/patcherview_init.h"
#include "projects/project_seams.h"
#include "standins/standin_boxes.h"
#include "ui/holder/PatcherHolder.h"
#include "ui/inspector/inspector_prefs.h"
#include "ui/lists/lists.h"
#include "ui/palette/objdata.h"
#include "ui/toolbarcontrols/toolbarcontrols.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/text_editors.h"
#include "ui/floating/floating.h"
#include "ui/windows/jwind.h"
#include "ui/windows/livewind.h"

#include <atomic>

namespace {

// The style classes, then the "filldemo" box that comes with them.
kiv_err style_step()
{
    kiv_err e = style_class_init();
    // The lookup in the "nobox" space decides, not e: when no style class is found there, the step
    // ends and filldemo is not registered. The answer is then still e, which may be 0.
    if (!class_findbyname(gensym("nobox"), gensym("style")))
        return e;
    kiv_err f = kiv::styles::filldemo_classinit();
    // The earlier failure wins: e = 3 with f = 5 answers 3, and e = 0 with f = 5 answers 5.
    return e ? e : f;
}

// The object-info class, then the category box that makes them.
kiv_err obc_step()
{
    // A failure here does not hold back obc_classinit; it is kept in e so that it is the one
    // returned.
    kiv_err e = obc_objectinfo_classinit();
    kiv_err f = obc_classinit();
    return e ? e : f;
}

// Runs both inits even when the first fails, and answers the earlier failure of the two, or 0 when
// both went well.
kiv_err parameter_map_step()
{
    const kiv_err e = kiv::params::parameter_map_classinit();
    const kiv_err f = kiv::params::mappings_classinit();
    return e ? e : f;
}

kiv_err kivwindow_step()
{
    // The result is handed on unchanged, so a failure here counts in run_steps.
    return kivwindow_initclass();
}

// The drawing interface's shared state; it needs no display.
kiv_err graphics_step()
{
    // Belongs to the pass without the toolkit, so a start-up with no display gets it too. The step
    // answers 0 in every case and cannot make the start-up report a failure.
    jgraphics_init();
    return 0;
}

// The table's text for this step names newobj alone, but jboxview is registered here too, and
// before it. Moving or dropping the entry moves or drops both classes.
kiv_err newobj_step()
{
    kiv_err e = jboxview_classinit();
    kiv_err n = newobj_classinit();
    return e ? e : n;
}

kiv_err indexmap_step()
{
    return indexmap_classinit();
}

// The toolkit's set-up for the patcher views: the program's look-and-feel
// becomes the default.
kiv_err toolkit_step()
{
    // This is the one step marked gui in the table: jpatcher_initclasses leaves it out and
    // jpatcher_initclasses_gui runs it.
    kiv::graphics::lookandfeel_install();
    return 0;
}

// The palette's files: they are only read (a missing folder or file is no
// failure of the start-up), and headless runs name undo steps too.
kiv_err elements_step()
{
    objdata_elements_init();
    return 0;
}

// Answers 0 whatever objdata_init comes across, as elements_step does, so the quick-lookup table
// cannot make the start-up report a failure.
kiv_err objdata_step()
{
    objdata_init();
    return 0;
}

// One entry of the table below. startup_lists.cpp has a Step of its own with other fields; both
// sit in unnamed namespaces, so the two types do not clash.
struct Step {
    // A label only: run_steps goes by the position in the array. A new entry must be put where it
    // has to run; giving it the right number is not enough.
    int number;
    const char *classes; // what the step registers
    // A null entry is skipped by run_steps and does not count as a failure, so the place in the
    // order can be held before there is anything to run.
    kiv_err (*init)();   // null while its classes are not built
    // Chooses the pass: an entry runs only when this equals the argument of run_steps, so each
    // entry with an init belongs to exactly one of the two passes.
    bool gui;
};

// Walked from top to bottom once per pass, so the order here is the order of registration within a
// pass. Across passes it is not: entry 6 is a toolkit step and runs after all the others, although
// it stands before 7 to 111. A step that builds on entry 6 therefore has to be a gui step as well.
const Step kSteps[] = {
    {1, "module symbols", patcher_symbols_step, false},
    {2, "mgraphics, mgraphics_pattern, mgraphics_path, mgraphics_svg", mgraphics_classinit, false},
    {3, "style, inheritab", style_step, false},
    {4, "jpatcher", patcher_classinit, false},
    {5, "font size scale, checkerboard pattern and its quit task", graphics_step, false},
    {6, "toolkit set-up of the patcher views, tooltip window", toolkit_step, true},
    {7, "patcherview", patcherview_classinit, false},
    {8, "jwind", jwind_classinit, false},
    {9, "jpatchline", jpatchline_classinit, false},
    {10, "jpatchercontroller", jpatchercontroller_classinit, false},
    {11, "undomanager, invocation, undoable_command", undomanager_classinit, false},
    {12, "jsoundfile", jsoundfile_initclass, false},
    {13, "element list kivelements.json", elements_step, false},
    {14, "newobj", newobj_step, false},
    {15, "textfield", textfield_classinit, false},
    {16, "inlet", inlet_box_classinit, false},
    {17, "outlet", outlet_box_classinit, false},
    {18, "clipboard", clipboard_classinit, false},
    {19, "kivwindow", kivwindow_step, false},
    {20, "jweb", nullptr, false},
    {21, "kivcefbrowser", nullptr, false},
    {22, "qd", qd_initclass, false},
    {23, "bpatcher", bpatcher_classinit, false},
    {24, "jpatcherholder", jpatcherholder_classinit, false},
    {25, "jpopupholder", nullptr, false},
    {26, "jgraphics_tester", jgraphics_tester_classinit, false},
    {27, "jdatatest", nullptr, false},
    {28, "indexmap", indexmap_step, false},
    {29, "jcolumn, jdataview", nullptr, false},
    {30, "jdatatreeitem, jdatatree, jdatatreetest", nullptr, false},
    {31, "objectlist, inspector, attreditor, inspectorcontroller, singleinspector, symobj", inspector_prefs_classinit,
     false},
    {32, "jdrag, dropaction, dragitem", jdrag_classinit, false},
    {33, "wiretap, tapdisplay, tapviewer, tapcontroller, history", nullptr, false},
    {34, "jbogus, juibogus", bogus_classinit, false},
    {35, "unibrowser, unistyle", nullptr, false},
    {36, "searchterm_token", nullptr, false},
    {37, "refbarwindow", nullptr, false},
    {38, "snapshotwindow", nullptr, false},
    {39, "jed", nullptr, false},
    {40, "drawercontroller", drawercontroller_classinit, false},
    {41, "preset, preobj, vpreset", nullptr, false},
    {42, "boxlayer", boxlayer_classinit, false},
    {43, "livewind", livewind_classinit, false},
    {44, "jdevicechangedetector", nullptr, false},
    {45, "dependencylist", nullptr, false},
    {46, "dependency", nullptr, false},
    {47, "object quick-lookup table obj-qlookup.json", objdata_step, false},
    {48, "querykind", nullptr, false},
    {49, "querylist", nullptr, false},
    {50, "refbar", nullptr, false},
    {51, "obc, obc_objectinfo", obc_step, false},
    {52,
     "_parameter_map, mappings, parameter_map_source, parameter_map_source_midi, parameter_map_source_key, "
     "parameter_map_global, parameter_map_midievent_outgoing",
     parameter_map_step, false},
    {53, "projectview", nullptr, false},
    {54, "jpluginwrapper", nullptr, false},
    {55, "jaw_typelist, jaudiowrapper", jaudiowrapper_initclass, false},
    {56, "ipcwrapper", nullptr, false},
    {57, "colorpanel, colorproxy, colorselector", nullptr, false},
    {58, "markup", nullptr, false},
    {59, "dict.view, dvwindow", nullptr, false},
    {60, "helpover, helpoverui", nullptr, false},
    {61, "draglist", draglist_classinit, false},
    {62, "toolbarmeterslider", toolbarmeterslider_classinit, false},
    {63, "toolbarsearchbar", toolbarsearchbar_classinit, false},
    {64, "toolbartitle", toolbartitle_classinit, false},
    {65, "viewzoommenu", viewzoommenu_classinit, false},
    {66, "patcherbrowser, browserdragger", nullptr, false},
    {67, "toolbartransport", toolbartransport_classinit, false},
    {68, "toolbarcalendar", toolbarcalendar_classinit, false},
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
    {88, "svgcolor", svgcolor_classinit, false},
    {89, "palettepopup, webtest", nullptr, false},
    {90, "collection, collectionlist, collectionmanager", nullptr, false},
    {91, "lesson, headmaster", nullptr, false},
    {92, "lessonwindow, scrubber", nullptr, false},
    {93, "lessonbrowser, lessonbrowserglobal", nullptr, false},
    {94, "closebutton", closebutton_classinit, false},
    {95, "calendargrid", nullptr, false},
    {96, "the calendar's symbols", nullptr, false},
    {97, "calendarstream", nullptr, false},
    {98, "coloreditor", nullptr, false},
    {99, "colorpopup, clickscreen", nullptr, false},
    {100, "objectsearch", nullptr, false},
    {101, "objectcollection", nullptr, false},
    {102, "caption", caption_classinit, false},
    {103, "rectbar", nullptr, false},
    {104, "toolbarautosavesnapshot", toolbarautosavesnapshot_classinit, false},
    {105, "toolbarsnapshotmenu", toolbarsnapshotmenu_classinit, false},
    {106, "toolbaraudiopower", toolbaraudiopower_classinit, false},
    {107, "file format of .json files", patcher_fileformat_step, false},
    {108, "jboxgroup", jboxgroup_classinit, false},
    {109, "tourguide", nullptr, false},
    {110, "jmidifile", nullptr, false}, // registered by the program's start-up after these steps
    {111, "chooser, chooserdrag", nullptr, false},
};

// Runs the entries of one pass and answers the first failure. A failing step does not stop the
// ones after it: if entries 4 and 9 answer 2 and 7, all the rest still run and the result is 2.
kiv_err run_steps(bool gui)
{
    kiv_err first = 0;
    for (const Step &s : kSteps) {
        if (s.gui != gui || !s.init)
            continue;
        kiv_err e = s.init();
        // Only the first non-zero result is kept; later ones are dropped, since they may just
        // follow from it.
        if (e && !first)
            first = e;
    }
    return first;
}

// One flag for each pass, because the pass without the toolkit can run on its own and the toolkit
// pass can come later or not at all.
std::atomic<bool> g_done{false};
std::atomic<bool> g_guidone{false};

} // namespace

extern "C" KIV_EXPORT kiv_err jpatcher_initclasses(void)
{
    // The flag is set before the work starts. A second call, even one made while the steps are
    // still running, answers 0 at once; that 0 says neither that the classes are all registered
    // nor that the first call went well.
    if (g_done.exchange(true))
        return 0;
    // Kept until the end, so that a failed step does not keep the registrations below from being
    // made.
    kiv_err e = run_steps(false);
    // the outside box classes' stand-ins, until their modules are there
    kiv_err s = standin_boxes_classinit();
    if (kiv_err m = comment_classinit(); m && !s)
        s = m;
    dialogs_publish(); // "name+password" and "name+password+remember"
    // a project's text files open in the text editor windows
    project_settexteditor_seam(+[](const char *name, short path) { textfile_readwithmessages(name, path); });
    return e ? e : s;
}

// Can be called without jpatcher_initclasses before it, as the system start-up does when there is
// a display. The result speaks for the toolkit steps alone.
extern "C" KIV_EXPORT kiv_err jpatcher_initclasses_gui(void)
{
    // The toolkit steps need the classes of the other pass. When that pass was already made, this
    // call does nothing.
    jpatcher_initclasses();
    if (g_guidone.exchange(true))
        return 0;
    return run_steps(true);
}

// The patcher room's steps of the start-up list of the patcher and interface
// classes (app/startup/ui_classes.cpp): the module's symbols with the
// patcher's own, and the file format of ".json" files.
#include "patcher/patcher_steps.h"
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace {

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

} // namespace

kiv_err patcher_symbols_step()
{
    for (const char *s : kModuleSymbols)
        gensym(s);
    psyms();
    return 0;
}

kiv_err patcher_fileformat_step()
{
    void *app = gensym("kiv")->thing;
    if (!app || object_isnogood(app) || !zgetfn(app, gensym("fileformat")))
        return 0;
    kiv_atom av[2];
    atom_setsym(&av[0], gensym(".json"));
    atom_setsym(&av[1], gensym("JSON"));
    typedmess(app, gensym("fileformat"), 2, av);
    return 0;
}

const PatcherSyms &psyms()
{
    static const PatcherSyms s = [] {
        auto g = [](const char *n) { return gensym(n); };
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

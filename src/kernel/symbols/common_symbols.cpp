// The common-symbol table: one block of 1455 words, word 0 the number 500, then one
// symbol per slot in the byte order of the texts. It is filled once (at the end of the
// symbol table's start-up, or on first use by code that runs earlier) and is read-only
// afterwards. The pointer is published only after every slot is written, so a reader on
// any thread sees either no table or the whole table.

#include "kernel/symbols/common_symbols_internal.h"

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstddef>
#include <mutex>

namespace {

// Builds a table of ready-made symbols that code can reach through struct members instead of by
// looking up their texts. kCommonNames holds the texts, common_symbols_init makes a symbol of each
// at the same position in the table, and common_symbols_fill and common_symbols_gettable hand the
// table out. Two things are shared between threads: the atomic pointer, which tells whether a
// finished table exists, and the lock, under which it is filled. common_symbols_fill needs no
// earlier set-up call, as it leads through the symbol table's start-up.
constexpr int kTableVersion = 500;

// Position is the only link between a text and its struct member: entry i goes to the i-th pointer
// counted from s_nothing. A text that is added, removed or moved needs the same change in the
// struct, and a new total in KIV_COMMON_SYMBOLS_COUNT. Two swapped texts still compile but give
// code the wrong symbols. One text too many stops the build; one too few leaves a null at the end,
// which would reach gensym. "delete", "insert" and "lines" stand here twice, each with a slot of
// its own, so dropping one would shift all later slots.
constexpr const char *kCommonNames[KIV_COMMON_SYMBOLS_COUNT] = {
    "", " ", "#B", "#D", "#N", "#P", "#X", ",", "-", ";", "<default>", "<none>", "JSON", "No",
    "Sans Serif", "_preset", "abbrev", "abbrev_rowcomponent", "abbrev_setvalue", "acceptsdrag",
    "acceptsdrag_locked", "acceptsdrag_unlocked", "action", "action_rowcomponent", "action_setvalue",
    "activate", "active", "activetab", "activetabname", "activewindow", "adapt", "add", "addattr",
    "addattr_enable", "addclient", "addfolder", "addfolderandsave", "addquerydict",
    "addquerydictfromfile", "addslot", "addtopresentation", "addwiretap", "adornments", "alias",
    "alignboxes", "alignconnections", "alignlines", "all", "allkinds", "allowmod", "alpha",
    "annotation", "annotation_name", "anydate", "anykind", "anything", "append", "append_sql",
    "appendatoms", "appendtodictionary", "apply", "applyboxprototype", "applydeep", "applydeepif",
    "applyif", "args", "argument", "arguments", "argv", "ascending", "aspect", "assist", "assoc",
    "atbclick", "atom", "atomarray", "attach", "attr_filter_clip", "attr_get", "attr_getnames",
    "attr_gettarget", "attr_modified", "attr_offset_array", "attr_renamed", "attr_setdisabled",
    "attr_setinvisible", "attribute", "attributes", "attrname", "audiofile", "audioplugin", "author",
    "autocompletion", "autocompletion_query", "autofixwidth", "autoheightchanged", "autoscroll",
    "back", "background", "bang", "bbu", "bclear", "bcopy", "bcut", "begineditbox", "beginswith",
    "beginswithorcontains", "bfixwidth", "bfont", "bgcolor", "bgcount", "bghidden", "bglocked",
    "bgmode", "blue", "bogus", "bold", "border", "borderchanged", "bottom_inset", "boundingbox",
    "bounds", "box", "box1", "box2", "boxalpha", "boxanimatetime", "boxcomponent", "boxcontextitems",
    "boxcontextmenu", "boxes", "boxlayer", "boxnotify", "boxscreenrectchanged", "bpaste",
    "bpastepic", "bpatcher", "bpatcher_holder", "bpm", "break", "bredo", "brgba", "bringforward",
    "bringtofront", "bubblesize", "build", "buildcolumns", "bundo", "button", "canback",
    "cancopychanged", "candropfiles", "canforward", "canhilite", "canmovebackward", "canmoveforward",
    "canpastechanged", "canremove", "cansave", "canschedule", "canselectchanged", "canvastoscreen",
    "caption", "catcolors", "category", "category_first", "cell", "cell_clue", "cellclue",
    "cellenabled", "cellschanged", "char", "charset_converter", "checkbox", "choose", "chord",
    "chuck", "chuckindex", "class", "class_trq_attribute", "class_trq_matrix", "class_trq_namespace",
    "classname", "classsym", "clear", "clearactions", "clearcolumns", "clearitem", "clearslots",
    "click", "clickaction", "clientcontext", "clipboard", "clipping", "clock", "close", "closebang",
    "clue_cell", "clue_header", "clueclass", "cluelookupattr", "cluename", "clues", "colhead",
    "coll", "collectfiles", "collective", "color", "colorvalue", "columnadded", "columnclue",
    "columndeleted", "columnheaderclue", "columnminmaxchanged", "columnnamechanged", "columns",
    "columnwidthchanged", "com", "command", "command_enable", "commandgroup", "commands", "comment",
    "comparison", "comparisons", "completeconnection", "connect", "connectcolor",
    "containersizechange", "contains", "contextmenu", "contextualpaste", "controller", "convert",
    "copy", "copyatoms", "copyjundo", "coremidi", "count", "create_backup", "createbpatcher",
    "createsubpatcher", "current", "cut", "data", "date_created", "date_lastaccessed",
    "date_modified", "days", "dblclick", "debugwindow_show", "decorator", "default",
    "default_fontface", "default_fontname", "default_fontsize", "default_matrixplcolor",
    "default_plcolor", "default_query", "default_sigplcolor", "defaultcommand", "defaultfocusbox",
    "defaultname", "defaultquery", "defaults", "defaultvaluechanged", "definearg", "defineargument",
    "definecomparison", "definefield", "definefolder", "definequantifier", "definequery",
    "defineslot", "definesort", "defrect", "delete", "delete", "deletemetadata", "deletequery",
    "depthbuffer", "descending", "description", "dest_closing", "destination", "destrect", "destroy",
    "detach", "devicerects", "dictionary", "digest", "dim", "dimlink", "dirty", "disabled",
    "disablewiretap", "disconnect", "do_get_shared_context", "document", "docwindow_docrect",
    "docwindow_refrect", "docwindow_searchrect", "docwindow_tocrect", "docwindow_tutrect", "domain",
    "done", "donewobj", "dontsave", "doublebuffer", "doubleclick", "doubleclickaction",
    "doubleclicked", "down", "downcaption", "downicon", "drag", "dragactive", "dragdrop",
    "dragenter", "dragexit", "draggablechanged", "dragmove", "dragrole", "dragtarget", "drawfirstin",
    "drawinlast", "drawsresizer", "dropaction", "dropaction_addapplyprototype",
    "dropaction_addconnectedmessage", "dropaction_addcustom", "dropaction_addcustom_extended",
    "dropaction_addobjectcreation", "dropaction_addopeninnewwindow",
    "dropaction_addprototypeobjectcreation", "dropfiles", "droprole", "droprole_locked",
    "droprole_unlocked", "dsp", "dump", "dumpboxes", "dumpout", "duplicate", "edit",
    "edit_framecolor", "editactive", "editbox", "editcell", "editing_bgcolor", "editmetadata",
    "editonclick", "editor", "elements", "embed", "emptytext", "enable", "enable_rowcomponent",
    "enable_setvalue", "enablehscroll", "enabler", "enablevscroll", "enddrag", "endmoveboxes",
    "endpoint", "endprobe", "endswith", "endtransaction", "enter", "entertext", "enum", "enumindex",
    "enummsg", "enumtarget", "enumvals", "equalto", "error", "eventinterval", "everything",
    "excludebg", "exec", "execstring", "execstring_safe", "execute", "executefind", "extension",
    "extra", "ezquery", "fadetinge", "fgcolor", "fghidden", "field", "fieldnamebyindex", "fields",
    "file", "filefolder", "fileformat", "filename", "filepath", "filetypemessage", "fileusage",
    "filter", "filterget", "filterset", "find", "find_enableselectall", "findall", "finddoneclicked",
    "findfirst", "findmaster", "findnextclicked", "findprevclicked", "findreturnkeypressed",
    "findselectallclicked", "findsize", "findtextchanged", "first", "firstline", "firstobject",
    "firstview", "five", "fixed", "fixwidth", "flags", "flat", "float", "float32", "float64",
    "floating", "flonum", "flush", "focusgained", "focuslost", "focusonvis", "fold", "folder",
    "folderdropped", "folderpath", "font", "fontchanged", "fontface", "fontfixwidth",
    "fontinfochanged", "fontname", "fontnamechanged", "fontpanel_isclientwindow",
    "fontpanelfontcolor", "fontpanelfontface", "fontpanelfontname", "fontpanelfontsize", "fontsize",
    "fontsizechanged", "fonttarget", "forbidclose", "forward", "four", "fpic", "free", "freebang",
    "freekeys", "freepatcherview", "frgb", "frgba", "fromdictionary", "fromgworld", "frommatrix",
    "frommatrix_trunc", "front", "frozen", "frozen_box_attributes", "frozen_object_attributes",
    "frozen_pendingattrs", "frozen_text", "fsaa", "fullname", "fullscreen", "funall", "function",
    "g_inout_binlet", "g_kiv_newest", "g_kiv_newest_box", "gb", "genframe", "get", "get_trq_ob",
    "getargumentlabel", "getassoc", "getatoms", "getattrtext", "getbounds", "getboxlayer",
    "getcaptioninfo", "getcellcolor", "getcelldescription", "getcelleditable", "getcellfiletypes",
    "getcellicon", "getcellindentlevel", "getcellmenu", "getcelltext", "getcelltextlength",
    "getcellunits", "getcellunitsyms", "getcellvalue", "getcolumnnames", "getcomparisonlabel",
    "getcomponent", "getcontainedcomponent", "getdata", "getdefaultfocuscomponent", "getdefext",
    "getdeftype", "getdrawparams", "getdst", "getfieldlabel", "getfindtext", "getflags",
    "getfolderpath", "getfonttarget", "getfontview", "getformat", "gethintdelay", "getholder",
    "getimage", "getindex", "getinfo", "getinports", "getinput", "getinputlist", "getioproc",
    "getkeys", "getlastinsertid", "getlayoutinfo", "getlogical", "getmatrix", "getmethod", "getname",
    "getnamed", "getnamedbox", "getnextrecord", "getnthview", "getobject", "getoffset",
    "getoutports", "getoutput", "getoutputlist", "getprobevalue", "getptr", "getptr_forview",
    "getquantifierlabel", "getquery", "getquerydict", "getquerynames", "getquerytype", "getrect",
    "getrowcolor", "getrowobject", "getselected", "getsize", "getsort", "getspecial", "getsrc",
    "getstackbase", "getsyswind", "gettextptr", "gettitle", "gettype", "gettypelist", "getunitstext",
    "getunitsyms", "getvalueof", "getvisiblecanvasrect", "getwind", "getwindowrect", "global",
    "globalpatchername", "go", "grabfocus", "greaterthan", "green", "grid", "gridonopen", "gridsize",
    "gridsnap", "gridsnaponopen", "group", "grow", "growboth", "growy", "hasclose", "hasdatatype",
    "hasgrow", "hashorizscroll", "hashtab_entry_free", "hashtab_entry_new", "hashtab_free",
    "hasmenu", "hasminimize", "hastitlebar", "hasvertscroll", "haszoom", "head", "height", "help",
    "helpfile", "helpmenu", "helpname", "hidden", "hiddenconnect", "hide", "hideablechanged",
    "hidecaption", "hidewindow", "hint", "hint_disabled", "hinttrack", "history", "history_entry",
    "hittest", "holderoptions", "hz", "icon", "id", "identifier", "ignoreclick", "image",
    "imagefile", "imbed", "imprint", "includebg", "index", "info", "init", "inlet", "inletinfo",
    "inletnum", "inletoutlet", "inletscaleratio", "inputcount", "insert", "insert", "insertboxtext",
    "insertpatcher", "insertsegment", "insetchanged", "insp", "inspectee", "inspectees", "inspector",
    "inspector_clueclass", "inspector_color", "inspector_customize", "inspector_editor",
    "inspector_fontattr", "inspector_rect", "inspector_tab", "inspector_tabheight",
    "inspector_title", "inspector_toolbarid", "inspectorchange", "instance_attributes",
    "instanceattr", "int", "int16", "int24", "int32", "int8", "interface", "interp", "interp_arg",
    "interval", "invalidate", "invalidateallboxlayers", "invalidateboxlayer", "invalidatetoolbar",
    "invis", "invisaction", "invisible", "invlabel", "invmsg", "ioname", "ioproc", "is",
    "iscolumnvisible", "isfile", "isfirstin", "isfolder", "iso-8859-1", "isproto",
    "isselectedqueryremovable", "isselectionvalid", "issystemquery", "italic", "items", "iterate",
    "javascript", "jbogus", "jbox", "jbox_bytecount", "jbox_instances", "jboxattr", "jdrag", "jed",
    "jgraphics", "jpatcher", "jpatcher_bytecount", "jpatcher_instances", "jpatchercontroller",
    "jpatcherholder", "jpatchline", "jpg", "jsave", "jsonreader", "jsonwriter", "juibogus",
    "juiobject", "jundo_command", "jundo_commandgroup", "jweb_history", "jwind", "kb", "key",
    "key_backslash", "key_backspace", "key_clear", "key_delete", "key_downarrow", "key_end",
    "key_enter", "key_esc", "key_grave", "key_helpkey", "key_home", "key_insert", "key_leftarrow",
    "key_optionspace", "key_pagedown", "key_pageup", "key_return", "key_rightarrow", "key_spacebar",
    "key_tab", "key_tilde", "key_uparrow", "key_vertbar", "keyaction", "keyfilter",
    "keyfocuschanged", "keymessage", "kind", "kindenum", "kindis", "kindmenu", "kiv",
    "kiv_trq_classex", "kivapplication", "kivclass", "kivdebug", "kivmessage", "kivwindow", "label",
    "labels", "last", "last_access", "lastmessage", "lastmodified", "lastobject", "latency",
    "lessthan", "line_loop", "line_strip", "linear", "linechanged", "linecontextmenu", "linecount",
    "linenotify", "lines", "lines", "lineup", "list", "list_rowcomponent", "list_setvalue",
    "listboxprototype", "listfiles", "listwindow", "loadbang", "local", "lock", "locked",
    "locked_iocolor", "lockeddragscroll", "lockedpatchercontextmenu", "log", "long", "lookup",
    "lookupcommand", "loop", "macroman", "mainsearchentry", "makearray", "makeview", "margin",
    "matchdragrole", "matchinspectees", "matrix", "matrix_calc", "matrixctrl", "matrixname",
    "maxdim", "maximize", "maxplanecount", "mb", "measuretext", "menu", "menubar", "menus",
    "menus_runtime", "message", "messages", "metadata", "metadatalist", "metadatawindow",
    "methodall", "methodindex", "methods", "midpoints", "min", "mindim", "minimize", "minplanecount",
    "minus", "mode", "modified", "monitor", "months", "mousedoubleclick", "mousedown",
    "mousedownonchar", "mousedrag", "mousedragdelta", "mouseenter", "mouseleave", "mousemove",
    "mousescale", "mouseup", "mousewheel", "move", "moveboxes", "moved", "moveifoffdisplay",
    "movelines", "movesegment", "moviedim", "moviefile", "ms", "ms-ansi", "mulaw", "mult",
    "multiboxcontextmenu", "multilinecontextmenu", "mute", "name", "name_changed",
    "name_rowcomponent", "name_setvalue", "name_textcolor", "name_textstyle", "name_width",
    "nameinspector", "nativewindow", "navkey", "new", "newcopy", "newdefault", "newex",
    "newfilebrowser", "newfolder", "newlines", "newobj", "newobject", "newobjects", "newpatcherview",
    "newpatchline", "newquery", "next", "nextline", "nextobject", "nextrecord", "nextview",
    "nfilters", "noactivate", "nobox", "noclipse", "noclose", "noedit", "noeval", "nofloat",
    "nofontpanel", "nogrow", "nomad", "nomenu", "nominimize", "none", "nonomad", "normalheight",
    "normalwidth", "noscroll", "not", "notevalues", "notify", "notifyall", "notifyall_delete",
    "notifyall_new", "notitle", "nozoom", "nth", "number", "number_paint", "number_rowcomponent",
    "number_setvalue", "numfields", "nummidpoints", "numrecords", "numresults", "numrowschanged",
    "numtabs", "numviews", "numwindowviews", "ob_sym", "obex_container", "objargs", "object",
    "object_id", "objectcount", "objectfilename", "objectlist", "objectpalette",
    "objectview_doubleclick", "objectview_selected", "objptr2index", "objtype", "obtrusiveerror",
    "offset", "offset_rowcomponent", "offset_setvalue", "offsetfrom", "offsetmidpoints", "okclose",
    "oksize", "one", "onoff", "opaque", "open", "openassoc", "openfile", "openinpresentation",
    "openquery", "openrect", "openweb", "optional", "optionsdirty", "order", "order_by",
    "orderbefore", "orderfront", "orientation", "oslobject", "outlet", "outletnum", "outline",
    "outmode", "output", "outputcount", "outputmatrix", "outputmode", "overdrive", "owner",
    "ownervis", "p", "paint", "paintsbackground", "palette_action", "palette_caption",
    "palette_category", "palette_numerical_order", "palette_order", "palette_protocount",
    "palette_tab_action", "parameter_enable", "parent", "parentclass", "parentpatcher", "parse",
    "parsefile", "paste", "pastefileintoobject", "pastefrom", "pastereplace", "patcher",
    "patchercomponent", "patchercontextmenu", "patchereditor", "patchername", "patchernotify",
    "patcherview", "patcherview_instances", "patcherview_invis", "patcherview_notify_locked",
    "patcherview_notify_presentation", "patcherview_vis", "patching_position", "patching_rect",
    "patching_size", "patchline", "path", "pattrstorage", "pclose", "pending", "pic", "pictctrl",
    "plane", "planecount", "planelink", "plugconfig", "plus", "png", "pointer", "points", "polygon",
    "popupmenu", "portenable", "position", "postname", "preferences", "preload", "presentation",
    "presentation_linecount", "presentation_position", "presentation_rect", "presentation_size",
    "preset", "preset_data", "preview", "preview_image", "previewheight", "previewimagedata",
    "prevobject", "print", "priority", "prototype", "prototype_binbuf", "prototypename", "psave",
    "pulsate", "pupdate", "quad_grid", "quad_strip", "quads", "quantifier", "quantifier_exists",
    "quantifiers", "quantize", "queries", "query", "query_selected", "querycontroller", "queryid",
    "querylist", "queryname", "querypreview", "querysearch", "quickmap", "quit", "quitting",
    "radial", "range", "rawfind", "rawwindsave", "rawwindsaveas", "read", "readonly", "realclass",
    "rebuilding", "recordbyindex", "recreate_invis", "recreate_vis", "rect", "rectangle",
    "rectangular", "red", "redostack", "redraw", "redrawcontents", "reference", "reffile",
    "refinequery", "refresh", "register", "remove", "removeattr", "removeattr_enable",
    "removeboxlayer", "removeclient", "removefrompresentation", "removelines", "removeobjects",
    "removesegment", "removeslot", "removewiretap", "rename", "renumberslot", "replace",
    "replaced_args", "reschedule", "reset", "resize", "resizeaction", "resized", "resizelimits",
    "resizenotify", "resolve_name", "resolve_raw", "resort", "resource", "respondtoclick", "restore",
    "restrict_dim", "restrict_planecount", "restrict_type", "result", "retain", "revealinfinder",
    "reverse", "rgb", "rgba", "rolename", "rotate", "rounded", "rowcolorchanged", "rowcomponent",
    "rowenabled", "rowhead", "rowheightchanged", "safebang", "safeclear", "samples", "save", "save2",
    "saveas", "saveboxprototype", "saved_object_attributes", "savefilepath", "savelasttab",
    "savequery", "saveto", "savewindow", "savingdefault", "scale", "script", "scrollanimatetime",
    "scrolloffset", "scrollorigin", "scrollposition", "scrollselectedobjectsintoview", "scrollto",
    "scrollviewtoshow", "search", "searchterm", "searchtext", "select", "selectallonedit",
    "selectbox", "selectcategory", "selectcell", "selectdropped", "selected", "selectedboxes",
    "selectedlines", "selectedrow", "selectedrow_contextual", "selfsave", "selmode", "send",
    "sendbackward", "sendbox", "sendboxmsg", "senderclasssym", "sendtoback", "session_usage_count",
    "set", "setall", "setassoc", "setatoms", "setattr", "setboxrect", "setcellunits", "setcellvalue",
    "setcontainedcomponent", "setdata", "setdefaults", "setdirty", "seteditboxcaretposition",
    "seteditboxhighlightedregion", "seteditview", "setfilter", "setflags", "setfont",
    "setglobalcoords", "setinfo", "setinfo_ex", "setmethod", "setmidpoint", "setpatcherattr",
    "setptr", "setrect", "setspecialrow", "settext", "setunitsym", "setvalue", "setvalueof",
    "setvaluetext", "setwindowrect", "setwindowsize", "setzorder", "shortcut", "show", "showcaption",
    "showdoc", "showfind", "showpreview", "showrecent", "showrow", "showsaveable", "showtarget",
    "shuffle", "signal", "sinceyesterday", "singleinspector", "size", "sizeboxes", "slot_definition",
    "slot_modified", "slots", "smpte", "snaptogrid", "sort", "sortablechanged", "sortcolumn",
    "sortdata", "sorted", "sorted_by_column", "source", "spacing", "special", "specialclick",
    "specialcount", "sql", "sql2", "sqlite", "sqlite_result", "sqlstring", "sr", "start",
    "startdrag", "startmoveboxes", "startpoint", "startprobe", "starttransaction", "startwindow",
    "state", "sticky_attr", "sticky_method", "stop", "store", "straighten", "straightend",
    "straightstart", "straightthresh", "string", "style", "sub", "subpatcher", "surfacebuffer",
    "svg", "swap", "swatches", "symbol", "sysqelem", "t", "tab_bgcolor", "table", "tabledata", "tag",
    "tags", "tapcontroller_show", "tapwindow", "target", "template", "tempo", "text",
    "text_commaseparated", "text_large", "text_onesymbol", "textchanged", "textcolor", "textfield",
    "textfile", "textmargins", "textstyle", "thismonth", "thisweek", "threadpriority", "threadsafe",
    "three", "ticks", "time", "timeobj", "timesigchanged", "timeupdate", "tinge", "title",
    "titleassoc", "tobinbuf", "toc", "today", "todictionary", "togworld", "tool", "tool_paint",
    "tool_rowcomponent", "tool_setvalue", "tool_sort", "toolbarheight", "toolbarid", "toolbars",
    "toolbarvisible", "top_inset", "topmost", "toppatcher", "topredoname", "topundoname",
    "trackaction", "transparent", "transport", "traverse", "tri_fan", "tri_grid", "tri_strip",
    "triangle", "triangles", "trq_attr_offset", "trq_attr_offset_array", "trq_attribute",
    "trq_gl_texture", "trq_linklist", "trq_matrix", "trq_mop", "trq_namespace", "tutorial", "two",
    "twobytecomment", "type", "typed_usage_count", "typedwrapper", "typelink", "types", "underline",
    "understands", "undo", "undostack", "unimbed", "uninitialized", "unique", "unit", "units",
    "unlocked_iocolor", "unlockedinteraction", "unset", "up", "update", "update_metadata",
    "updatecommand", "updatecontent", "updatefind", "updatelookandfeel", "updatemenu",
    "updateprototypes", "updatequery", "updatequerydict", "updaterect", "url", "us-ascii",
    "usage_count", "usedslotlist", "useellipsis", "useimagebuffer", "usemax", "usemin", "user",
    "usercanget", "usercanset", "utf-16", "utf-16be", "utf-16le", "utf-8", "val", "value",
    "value_endchange", "value_rowcomponent", "valuebyindex", "varname", "varname_set",
    "varname_unset", "version", "videofile", "views", "viewspan", "vignette", "vis",
    "visibilitychanged", "visible", "visiblecanvasrect", "vol", "vpicture", "vpreset", "wantfree",
    "wantsreturn", "wantstab", "watch", "watchpoint_flags", "watchpoint_id", "wclose", "webpage",
    "weeks", "wind", "window", "windowbounds", "windowrect", "windsave", "wiretap", "withinlast",
    "wobjectname", "wordwrap", "workspace", "write", "writedictionary", "xmlfile", "years", "zero",
    "zoom", "zoombox", "zoomfactor", "zorder", "zzz",
};

// The struct must be one number and the symbol pointers, each a word wide, without padding: 1454
// symbols and the number make 1455 words, or 11640 bytes with 8-byte words. A pointer added to the
// struct but not to the count fails here.
static_assert(sizeof(kiv_common_symbols_table) == (KIV_COMMON_SYMBOLS_COUNT + 1) * sizeof(kiv_atom_long));
// The first symbol must follow the number directly. The fill takes the address of this member as
// the start of an array, so a new member in front of it would move every slot.
static_assert(offsetof(kiv_common_symbols_table, s_nothing) == sizeof(kiv_atom_long));
// The last symbol has index KIV_COMMON_SYMBOLS_COUNT - 1, and the number in front adds one word:
// with 1454 symbols and 8-byte pointers it starts at byte 11632. The checks fix both ends and the
// size, but not the order between them; two swapped members would pass all three.
static_assert(offsetof(kiv_common_symbols_table, s_zzz) == KIV_COMMON_SYMBOLS_COUNT * sizeof(void *));

// Serialises the fill and nothing else: once the pointer is set, common_symbols_init returns
// before it gets to this lock. std::mutex is initialised at compile time, so the lock also works
// for a static constructor in another file that asks for the table early.
std::mutex g_fill_lock;
// Used when the block cannot be allocated (the allocator has posted), so the table is
// always usable.
kiv_common_symbols_table g_fallback_table;

} // namespace

// Null means that no finished table exists yet; any other value points to one with all its slots
// written. The null is set at compile time, so code that runs before main reads a proper null and
// can start the fill. In this file the pointer changes once, from null to the table, and is not
// set back.
std::atomic<kiv_common_symbols_table *> kiv::g_common_symbols{nullptr};

// Makes sure the table exists, however many threads call at once. The order is a check without the
// lock, the symbol table's start-up, a second check under the lock, then the fill and the
// publishing. When it returns, the pointer is set, because a failed allocation also ends in a
// usable table.
void common_symbols_init()
{
    // The usual way out once the table exists, at the cost of one load. Acquire pairs with the
    // release store at the end: a thread that sees the pointer also sees the slots written before
    // it. A relaxed load would not promise that.
    if (kiv::g_common_symbols.load(std::memory_order_acquire) != nullptr)
        return;
    // The symbol table's start-up fills the table at its end when it has not run yet.
    symboltable_init();
    // Taken after symboltable_init() and not before. Start-up can fill the table itself, and if
    // that fill came back into this function while the same thread held the lock, the thread would
    // wait for itself, since a std::mutex cannot be taken twice. The guard releases the lock on
    // the early return below as well.
    std::lock_guard<std::mutex> lock(g_fill_lock);
    // The table may have appeared since the first check, through start-up or another thread. If
    // threads A and B both saw null, A fills while B waits; B then finds A's table here and
    // leaves. Without this test B would allocate a second block and replace a pointer that others
    // already use. Relaxed is enough, because the lock already orders this read after A's store.
    if (kiv::g_common_symbols.load(std::memory_order_relaxed) != nullptr)
        return;
    // Nothing relies on what the new block contains: the number and all the slots are written
    // below, and the size check above leaves no other bytes in it. This file does not free the
    // block, so that pointers already handed out stay valid.
    auto *table = static_cast<kiv_common_symbols_table *>(sysmem_newptr(sizeof(kiv_common_symbols_table)));
    // The fallback has static storage, so it needs no allocation and lasts until the program ends.
    // A single one is enough, since the lock and the second check let one fill through. Callers
    // cannot tell which of the two they hold, which is one more reason why they must not free the
    // table.
    if (table == nullptr)
        table = &g_fallback_table;
    // Fills word 0, which the loop below does not reach because it starts at s_nothing.
    table->version = kTableVersion;
    // From here the pointer members are used as one array: slots[0] is s_nothing and the last
    // element is s_zzz. This rests on the three static_asserts; a member of another width among
    // the pointers would break it.
    kiv_symbol **slots = &table->s_nothing;
    // For i = 2 the text "#B" gives the symbol for the third pointer, which is word 3 of the block
    // because the number takes word 0. gensym runs here with g_fill_lock held and the pointer
    // still null, so nothing it does may lead back to common_symbols_init, where the thread would
    // wait for its own lock.
    for (int i = 0; i < KIV_COMMON_SYMBOLS_COUNT; ++i)
        slots[i] = gensym(kCommonNames[i]);
    // Has to stay the last step. Release makes the writes above visible to a thread that loads the
    // pointer with acquire. If the store came before the loop, another thread could take the quick
    // way out at the top, which does not wait for the lock, and read slots that are not written
    // yet.
    kiv::g_common_symbols.store(table, std::memory_order_release);
}

// Returns the table and builds it first if need be. The result is not null, because
// common_symbols_init does not return without a published table.
kiv_common_symbols_table *kiv::common_symbols_fill()
{
    // Must come before the load. It may run the symbol table's start-up and may wait while another
    // thread fills, so the first call can take far longer than later ones.
    common_symbols_init();
    // The pointer is read afresh because the call above returns nothing and another thread may
    // have done the fill. Acquire makes that thread's slots visible here.
    return g_common_symbols.load(std::memory_order_acquire);
}

// Exports the table under a plain C name, without C++ name mangling, so C code can link to it.
// Callers must treat the table as read-only although the type is not const, because other threads
// read it without a lock.
extern "C" KIV_EXPORT kiv_common_symbols_table *common_symbols_gettable(void)
{
    return kiv::common_symbols();
}

// The attributes of "jpatcher": one table in registration order, with their
// inspector marks, and the own getters and setters behind them. The table's
// order is also the order in which the patcher's writer saves them.
#include "patcher/patcher_private.h"
#include "patcher/attr_table.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_paramcolors.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_stylecolors.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "patcher/patcher_seams.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace kiv::attrs;
using PatcherAttr = kiv::attrs::AttrDef<kiv_patcher>;
using Getter = PatcherAttr::Getter;
using Setter = PatcherAttr::Setter;

// Describes the patcher's attributes as rows of one static table and drives registration, part of
// the starting values and saving from it. A setter finds its row by the attribute's name, writes
// the field at the row's offset and then, where needed, tells the views or the tabs; many getters
// compute their answer from the live patcher instead. The rows from "bgcolor" to
// "textjustification" form one block that jpatcher_addcolorattrs registers and that the general
// registration and saving loops pass over. Row order therefore matters: it decides the
// registration order, the saving order and which rows count as colours.
#define OFF(field) offsetof(kiv_patcher, field)

kiv_symbol *S(const char *s) { return gensym(s); }

// Declared ahead because the two depend on each other: the setters reach the table through
// find_def, and the table's rows hold pointers to those setters.
const std::vector<PatcherAttr> &table();

const PatcherAttr *find_def(kiv_symbol *name)
{
    // Built at the first lookup. The keys are interned symbols, so comparing pointers compares
    // names, and the values point into the static table, whose vector is not changed after it is
    // built. If two rows had the same name, emplace would keep the earlier one.
    static const std::unordered_map<kiv_symbol *, const PatcherAttr *> index = [] {
        std::unordered_map<kiv_symbol *, const PatcherAttr *> m;
        for (const PatcherAttr &d : table())
            m.emplace(S(d.name), &d);
        return m;
    }();
    auto it = index.find(name);
    // Null for a name without a row; store and set_colour both accept that and then write nothing.
    return it == index.end() ? nullptr : it->second;
}

char *field(kiv_patcher *p, const PatcherAttr *d)
{
    // The offset counts bytes from the start of the patcher, hence the char pointer. It means
    // nothing for a kComputed row, so callers test for that first.
    return reinterpret_cast<char *>(p) + d->offset;
}

// Stores atoms into the field of an attribute the table describes.
void store(kiv_patcher *p, const PatcherAttr *d, kiv_atom_long ac, kiv_atom *av)
{
    // A row without a field of its own is left alone silently; setters that call this still answer
    // 0.
    if (!d || d->offset == kComputed)
        return;
    char *f = field(p, d);
    const std::string_view t = d->type;
    if (t == "float64") {
        // A size of 0 stands for a single double. Only as many values as there are atoms are
        // written and the rest keep their old contents: two atoms sent to "rect", whose size is 4,
        // change its first two numbers only.
        int n = d->size ? d->size : 1;
        auto *v = reinterpret_cast<double *>(f);
        for (int i = 0; i < n && i < ac; i++)
            v[i] = atom_getfloat(av + i);
    } else if (ac < 1) {
        // The types below read exactly one atom, so an empty list changes nothing. The float64
        // branch above needs no such test because its loop does not run for a count of 0. A "char"
        // keeps only the low byte of the number: 256 is stored as 0.
        return;
    } else if (t == "char") {
        *reinterpret_cast<unsigned char *>(f) = static_cast<unsigned char>(atom_getlong(av));
    } else if (t == "int32") {
        *reinterpret_cast<kiv_int32 *>(f) = static_cast<kiv_int32>(atom_getlong(av));
    } else if (t == "atom_long") {
        *reinterpret_cast<kiv_atom_long *>(f) = atom_getlong(av);
    } else if (t == "symbol") {
        // A null symbol is replaced by the empty one, so code that looks at the first character of
        // the name can do so without a null test.
        kiv_symbol *s = atom_getsym(av);
        *reinterpret_cast<kiv_symbol **>(f) = s ? s : psyms().empty;
    } else if (t == "object") {
        *reinterpret_cast<void **>(f) = atom_getobj(av);
    }
}

// Colour components in the way the patcher's colour setters read them:
// missing red, green or blue are 0, a missing alpha is 1.
void store_colour(double *dst, kiv_atom_long ac, kiv_atom *av)
{
    // Unlike store, this writes all four components on each call, so nothing of the old colour
    // survives. Atoms 1 and 0.5 give 1, 0.5, 0 and alpha 1.
    kiv_jrgba c;
    atomstojrgba(ac, av, &c);
    dst[0] = c.red;
    dst[1] = c.green;
    dst[2] = c.blue;
    dst[3] = c.alpha;
}

// ---- own setters ----

// Stores the value and tells the views (setters whose work is the views').
kiv_err set_and_notify(kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // The attribute object names the row, which lets one function serve many attributes of
    // different types. The value is stored before the views are told, so a view that reads the
    // patcher in answer to the notice finds the new value.
    kiv_symbol *name = attr_name(attr);
    store(p, find_def(name), ac, av);
    jpatcher_notifyviews(p, name);
    return 0;
}

// "showontab": on for a symbol other than "" and "0" or a number not 0 (an
// on/off control sends numbers); the patcher joins or leaves its parent's tabs.
kiv_err set_showontab(kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // A number is turned into the symbol "1" or "0" because the field holds a symbol: 0.5 becomes
    // "1" and 0 becomes "0". The local atom need only last until set_and_notify returns, since
    // store copies the symbol out of it. The count stays as it was, which does no harm as a symbol
    // row reads just the first atom.
    kiv_atom a;
    if (ac > 0 && av && (atom_gettype(av) == KIV_A_LONG || atom_gettype(av) == KIV_A_FLOAT)) {
        atom_setsym(&a, S(atom_getfloat(av) != 0 ? "1" : "0"));
        av = &a;
    }
    set_and_notify(p, attr, ac, av);
    // The tab code gets only the patcher, so the new value has to be in the field before this
    // call.
    patcher_tabs_update(p);
    return 0;
}

kiv_err set_roottab(kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // Storing comes first here as well, because patcher_tabs_rootchanged is handed nothing but the
    // patcher.
    set_and_notify(p, attr, ac, av);
    patcher_tabs_rootchanged(p);
    return 0;
}

// For values whose change needs no immediate reaction, such as "openrect", "tags" or "collective":
// the field is written and neither views nor patcher listeners are told. A value that is shown
// while the patcher is open belongs with set_and_notify.
kiv_err set_plain(kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    store(p, find_def(attr_name(attr)), ac, av);
    return 0;
}

kiv_err set_colour(kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // Colours do not go through store, which would keep the old blue and alpha when only two atoms
    // arrive; store_colour fills in the missing ones.
    const PatcherAttr *d = find_def(attr_name(attr));
    if (d && d->offset != kComputed)
        store_colour(reinterpret_cast<double *>(field(p, d)), ac, av);
    // Sent even when no row was found and nothing was stored.
    jpatcher_notifyviews(p, attr_name(attr));
    return 0;
}

kiv_err set_patchlinecolor(kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // Passes the work to the exported function, which other code can call with an untyped patcher
    // pointer, so both ways in store the same field and tell the patch lines.
    return jpatcher_setpatchlinecolor(p, attr, ac, av);
}

kiv_err set_title(kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    // The notice goes through jpatcher_patchernotify under the title symbol, not through
    // jpatcher_notifyviews as in set_and_notify. The new title is in the field by then.
    store(p, find_def(attr_name(attr)), ac, av);
    jpatcher_patchernotify(p, psyms().title);
    return 0;
}

kiv_err set_locked_bgcolor(kiv_patcher *p, void *, kiv_atom_long ac, kiv_atom *av)
{
    // The field is named directly, so the attribute argument is not needed and the setter fits
    // this one row only.
    store_colour(p->locked_bgcolor, ac, av);
    kiv_symbol *s = S("locked_bgcolor");
    jpatcher_patchernotify(p, s);
    // Besides the patcher notice, objects attached to the patcher get one whose data is the
    // address of the patcher's own four doubles. It is no copy: a receiver that wants to keep the
    // colour has to copy it.
    object_notify(p, s, p->locked_bgcolor);
    return 0;
}

kiv_err set_editing_bgcolor(kiv_patcher *p, void *, kiv_atom_long ac, kiv_atom *av)
{
    store_colour(p->editing_bgcolor, ac, av);
    // The notice is sent under "bgcolor", not under the attribute's own name, so a listener for
    // this colour has to match "bgcolor".
    jpatcher_patchernotify(p, S("bgcolor"));
    return 0;
}

// Read-only for code too: the attribute interface does not consult the flags,
// so the setter refuses. The patcher's own code changes these directly (the
// changed state through patcher_setdirtystate).
kiv_err set_readonly(kiv_patcher *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

// ---- computed getters ----

kiv_err get_count(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Asked of the list at each call; there is no separate counter that adding or removing a box
    // would have to keep in step.
    return out_long(linklist_getsize(p->boxes), ac, av);
}

kiv_atom_long background_count(kiv_patcher *p)
{
    kiv_atom_long n = 0;
    // Walks the whole box list, so the cost grows with the number of boxes at each query of
    // "bgcount" or "fgcount".
    for (void *b : patcher_items(p->boxes))
        if (jbox_get_background(b))
            n++;
    return n;
}

kiv_err get_bgcount(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(background_count(p), ac, av);
}

kiv_err get_fgcount(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Foreground is what remains after the background boxes are taken away, so both counts add up
    // to "count": with 10 boxes of which 3 are in the background, this answers 7.
    return out_long(linklist_getsize(p->boxes) - background_count(p), ac, av);
}

kiv_err get_numviews(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(linklist_getsize(p->views), ac, av);
}

// The views with a window (they answer "getholder" with one).
kiv_err get_numwindowviews(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_atom_long n = 0;
    const kiv_atom_long count = linklist_getsize(p->views);
    for (kiv_atom_long i = 0; i < count; i++) {
        // holder is declared inside the loop and starts null for each view, so a view that is
        // gone, or that does not know "getholder", adds nothing and cannot inherit the holder of
        // the view before it.
        void *v = linklist_getindex(p->views, i), *holder = nullptr;
        // The view is tested before its method is looked up, and the method before it is called,
        // since not every view has to answer "getholder".
        if (v && !object_isnogood(v) && zgetfn(v, gensym("getholder")))
            object_method(v, gensym("getholder"), &holder);
        n += holder ? 1 : 0;
    }
    return out_long(n, ac, av);
}

kiv_err get_firstobject(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(linklist_getindex(p->boxes, 0), ac, av);
}

kiv_err get_lastobject(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Set to null first because the result of linklist_last is not looked at; if the call stores
    // nothing, the answer is null and not an undefined pointer.
    void *last = nullptr;
    linklist_last(p->boxes, &last);
    return out_obj(last, ac, av);
}

kiv_err get_firstline(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(linklist_getindex(p->lines, 0), ac, av);
}

kiv_err get_firstview(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(linklist_getindex(p->views, 0), ac, av);
}

kiv_symbol *nonempty(kiv_symbol *s)
{
    // Treats null and the empty symbol alike. The symbol fields start as the empty symbol in
    // patcher_attrs_init, so a plain null test would take an unset name for a real one.
    return s && s->name[0] ? s : nullptr;
}

kiv_err get_fulltitle(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // A title that was set wins; with the title still empty, the patcher's name is answered.
    // Setting the title to the empty symbol therefore brings the name back.
    kiv_symbol *t = nonempty(p->title);
    return out_sym(t ? t : p->name, ac, av);
}

// The file the program set, else the name a document or message gave.
kiv_err get_filename(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // The row of "filename" has the offset of docfilename, so a write through the attribute lands
    // there while this getter prefers p->filename. Once the program has set a file, writing the
    // attribute no longer changes what is read back.
    return out_sym(nonempty(p->filename) ? p->filename : p->docfilename, ac, av);
}

kiv_err get_vol(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(p->path, ac, av);
}

// The full name of the file the program opened or chose for the patcher,
// or the empty symbol: a name a document gave decides no path.
kiv_err get_filepath(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // The empty symbol is the answer for both a patcher without a file of its own and a path that
    // cannot be built. full is read only after path_topotentialname has answered 0. The rows
    // "savefilepath", "pathname" and "filepath" share this getter, so they agree.
    kiv_symbol *s = psyms().empty;
    char full[KIV_PATH_MAX];
    if (nonempty(p->filename) && path_topotentialname(p->path, p->filename->name, full, 0) == 0)
        s = gensym(full);
    return out_sym(s, ac, av);
}

kiv_err get_dirty(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // The state comes from patcher_isdirty and not from a field, and is brought down to 0 or 1.
    // Writing is refused by set_readonly, the setter in this attribute's row.
    return out_long(patcher_isdirty(p) ? 1 : 0, ac, av);
}

kiv_err get_parentpatcher(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Worked out at each query instead of being stored, so the answer follows the patcher when its
    // place in the tree changes.
    return out_obj(jpatcher_findparentpatcher(p), ac, av);
}

kiv_err get_toppatcher(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_obj(jpatcher_get_toppatcher(p), ac, av);
}

// The class name of what shows the patcher: its box's, else its own.
kiv_err get_kivclass(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // The patcher's own class name is the fallback in two cases: there is no box, or the box gives
    // no class name.
    kiv_symbol *s = p->box ? jbox_get_kivclass(p->box) : nullptr;
    return out_sym(s ? s : object_classname(p), ac, av);
}

// The class name of the object that owns the patcher, or the empty symbol.
kiv_err get_parentclass(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // The owner is tested with object_isnogood before its class name is asked for, so an owner
    // that is no longer a valid object reads as no owner.
    return out_sym(p->assoc && !object_isnogood(p->assoc) ? object_classname(p->assoc) : psyms().empty, ac, av);
}

kiv_err get_filetype(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_uint32 t = jpatcher_getfiletype(p);
    // Unpacks the 32-bit type code into four characters, highest byte first: 0x41424344 gives
    // "ABCD". The fifth byte ends the string. A code of 0 puts the terminator first and so gives
    // the empty symbol.
    char code[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
    return out_sym(gensym(code), ac, av);
}

kiv_err get_rect(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Hands out the four doubles of the field in their stored order, the same order in which store
    // fills them when the attribute is set.
    return out_doubles(p->rect, 4, ac, av);
}

kiv_err get_boguscolor(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_doubles(p->boguscolor, 4, ac, av);
}

// ---- the table ----

const std::vector<PatcherAttr> &table()
{
    // Built once and then kept unchanged, because find_def and is_colour_row hold pointers to its
    // rows. Some rows share a field: "bgfillcolor" writes bgcolor, "darkcolor" and "lightcolor"
    // write textcolor, and "patchlinecolor" writes default_plcolor, so setting one of them changes
    // what the others read.
    static const std::vector<PatcherAttr> t = [] {
        // The place of a new row has consequences. Between "bgcolor" and "textjustification" it is
        // registered as a colour row and left out of patcher_attrs_save whatever its saved mark
        // says; elsewhere it is registered and saved in turn. The named initializers must follow
        // the order in which AttrDef declares its members, as C++ requires, and members that are
        // left out take their defaults.
        std::vector<PatcherAttr> v = {
            // identity, state and structure (hidden)
            {.name = "box", .type = "object", .offset = OFF(box), .flags = kReadOnly, .invisible = true},
            {.name = "locked", .type = "char", .offset = OFF(locked), .flags = kReadOnly, .set = set_and_notify,
             .invisible = true},
            {.name = "presentation", .type = "char", .offset = OFF(presentation), .set = set_and_notify,
             .invisible = true},
            {.name = "count", .type = "atom_long", .flags = kReadOnly, .get = get_count, .invisible = true},
            {.name = "fgcount", .type = "atom_long", .flags = kReadOnly, .get = get_fgcount, .invisible = true},
            {.name = "bgcount", .type = "atom_long", .flags = kReadOnly, .get = get_bgcount, .invisible = true},
            {.name = "numviews", .type = "atom_long", .flags = kReadOnly, .get = get_numviews, .invisible = true},
            {.name = "numwindowviews", .type = "atom_long", .flags = kReadOnly, .get = get_numwindowviews,
             .invisible = true},
            {.name = "firstobject", .type = "object", .flags = kReadOnly, .get = get_firstobject, .invisible = true},
            {.name = "lastobject", .type = "object", .flags = kReadOnly, .get = get_lastobject, .invisible = true},
            {.name = "firstline", .type = "object", .flags = kReadOnly, .get = get_firstline, .invisible = true},
            {.name = "firstview", .type = "object", .flags = kReadOnly, .get = get_firstview, .invisible = true},
            {.name = "fulltitle", .type = "symbol", .flags = kReadOnly, .get = get_fulltitle, .invisible = true},
            {.name = "name", .type = "symbol", .offset = OFF(name), .flags = kReadOnly, .invisible = true},
            {.name = "filename", .type = "symbol", .offset = OFF(docfilename), .get = get_filename, .invisible = true},
            {.name = "abstraction", .type = "atom_long", .offset = OFF(abstraction), .invisible = true},
            {.name = "editedabstraction", .type = "atom_long", .offset = OFF(editedabstraction), .invisible = true},
            {.name = "vol", .type = "atom_long", .flags = kReadOnly, .get = get_vol, .invisible = true},
            {.name = "savefilepath", .type = "symbol", .flags = kReadOnly, .get = get_filepath, .invisible = true},
            {.name = "pathname", .type = "symbol", .flags = kReadOnly | kHiddenFromUser, .get = get_filepath,
             .invisible = true},
            {.name = "fileversion", .type = "atom_long", .offset = OFF(fileversion), .invisible = true},
            {.name = "noedit", .type = "char", .offset = OFF(noedit), .set = set_and_notify, .invisible = true},
            {.name = "collective", .type = "object", .offset = OFF(collective), .set = set_plain, .invisible = true},
            {.name = "cansave", .type = "char", .offset = OFF(cansave), .flags = kReadOnly, .invisible = true},
            {.name = "dirty", .type = "char", .flags = kReadOnly, .get = get_dirty, .set = set_readonly,
             .invisible = true},
            {.name = "bglocked", .type = "char", .offset = OFF(bglocked), .set = set_and_notify, .invisible = true},
            {.name = "rect", .type = "float64", .size = 4, .offset = OFF(rect), .get = get_rect, .set = set_and_notify, .invisible = true},
            {.name = "defrect", .type = "float64", .size = 4, .offset = OFF(defrect), .invisible = true},
            {.name = "parentpatcher", .type = "object", .flags = kReadOnly, .get = get_parentpatcher,
             .invisible = true},
            {.name = "toppatcher", .type = "object", .flags = kReadOnly, .get = get_toppatcher, .invisible = true},
            {.name = "kivclass", .type = "symbol", .flags = kReadOnly, .get = get_kivclass, .invisible = true},
            {.name = "parentclass", .type = "symbol", .flags = kReadOnly, .get = get_parentclass, .invisible = true},
            {.name = "controller", .type = "object", .offset = OFF(controller), .flags = kReadOnly, .invisible = true},
            {.name = "classnamespace", .type = "symbol", .offset = OFF(classnamespace), .flags = kHiddenFromUser,
             .invisible = true},
            {.name = "filetype", .type = "symbol", .flags = kReadOnly, .get = get_filetype, .invisible = true},
            {.name = "project", .type = "object", .offset = OFF(project), .set = set_plain, .invisible = true},
            {.name = "saver", .type = "object", .offset = OFF(saver), .flags = kHiddenFromUser, .invisible = true},
            {.name = "globalpatchername", .type = "symbol", .offset = OFF(globalpatchername), .set = set_plain,
             .label = "Global Patcher Name", .category = "Description", .saved = kBothSave},
            // window and view
            {.name = "openinpresentation", .type = "char", .offset = OFF(openinpresentation), .set = set_plain,
             .label = "Open in Presentation", .category = "View", .style = "onoff", .saved = kSelfSave,
             .basic = true},
            {.name = "title", .type = "symbol", .offset = OFF(title), .set = set_title, .label = "Title",
             .category = "Description", .saved = kSelfSave},
            {.name = "filepath", .type = "symbol", .flags = kReadOnly, .get = get_filepath, .label = "File Path",
             .category = "Description", .saved = kSelfSave},
            {.name = "openrect", .type = "float64", .size = 4, .offset = OFF(openrect), .set = set_plain,
             .label = "Fixed Initial Window Location", .category = "View", .style = "rect", .saved = kSelfSave},
            {.name = "devicewidth", .type = "float64", .offset = OFF(devicewidth), .set = set_and_notify,
             .label = "Device Width", .category = "View", .invisible = true},
            {.name = "deviceheight", .type = "float64", .offset = OFF(deviceheight), .invisible = true},
            {.name = "gridonopen", .type = "char", .offset = OFF(gridonopen), .label = "Show Grid on Open",
             .category = "View", .style = "onoff", .saved = kSelfSave},
            {.name = "gridsnaponopen", .type = "char", .offset = OFF(gridsnaponopen), .label = "Snap to Grid on Open",
             .category = "View", .style = "onoff", .saved = kSelfSave},
            {.name = "objectsnaponopen", .type = "char", .offset = OFF(objectsnaponopen),
             .label = "Snap to Objects on Open", .category = "View", .style = "onoff", .saved = kSelfSave},
            {.name = "defaultfocusbox", .type = "symbol", .offset = OFF(defaultfocusbox), .label = "Default Focus Box",
             .category = "View", .style = "text_onesymbol", .saved = kSelfSave},
            {.name = "enablehscroll", .type = "char", .offset = OFF(enablehscroll), .set = set_and_notify,
             .label = "Show Horizontal Scrollbar", .category = "View", .style = "onoff", .saved = kSelfSave,
             .basic = true},
            {.name = "enablevscroll", .type = "char", .offset = OFF(enablevscroll), .set = set_and_notify,
             .label = "Show Vertical Scrollbar", .category = "View", .style = "onoff", .saved = kSelfSave,
             .basic = true},
            {.name = "statusbarvisible", .type = "char", .offset = OFF(statusbarvisible), .invisible = true},
            {.name = "toolbarvisible", .type = "char", .offset = OFF(toolbarvisible), .set = set_and_notify,
             .label = "Show Toolbar on Open", .category = "View", .style = "onoff", .saved = kSelfSave,
             .basic = true},
            {.name = "lefttoolbarpinned", .type = "char", .offset = OFF(lefttoolbarpinned),
             .label = "Pin Left Toolbar on Open", .category = "View", .style = "enumindex", .saved = kSelfSave,
             .enumvals = "\"last saved\" pin unpin"},
            {.name = "toptoolbarpinned", .type = "char", .offset = OFF(toptoolbarpinned),
             .label = "Pin Top Toolbar on Open", .category = "View", .style = "enumindex", .saved = kSelfSave,
             .enumvals = "\"last saved\" pin unpin"},
            {.name = "righttoolbarpinned", .type = "char", .offset = OFF(righttoolbarpinned),
             .label = "Pin Right Toolbar on Open", .category = "View", .style = "enumindex", .saved = kSelfSave,
             .enumvals = "\"last saved\" pin unpin"},
            {.name = "bottomtoolbarpinned", .type = "char", .offset = OFF(bottomtoolbarpinned),
             .label = "Pin Bottom Toolbar on Open", .category = "View", .style = "enumindex", .saved = kSelfSave,
             .enumvals = "\"last saved\" pin unpin"},
            {.name = "toolbars_unpinned_last_save", .type = "char", .offset = OFF(toolbars_unpinned_last_save),
             .invisible = true},
            {.name = "toolbarid", .type = "symbol", .offset = OFF(toolbarid), .set = set_and_notify,
             .label = "Toolbar ID", .category = "View", .invisible = true},
            {.name = "zoomfactor", .type = "float64", .offset = OFF(zoomfactor), .set = set_and_notify,
             .invisible = true},
            {.name = "showontab", .type = "symbol", .offset = OFF(showontab), .set = set_showontab,
             .label = "Show on Parent Patcher Tab", .category = "View", .style = "onoff", .saved = kSelfSave},
            {.name = "showrootpatcherontab", .type = "char", .offset = OFF(showrootpatcherontab),
             .set = set_roottab, .label = "Show Root Patcher on Tab", .style = "onoff", .invisible = true},
            // colours
            {.name = "default_plcolor", .type = "float64", .size = 4, .offset = OFF(default_plcolor),
             .set = set_colour, .label = "Default Patchline Color", .category = "Color", .style = "rgba",
             .invisible = true, .deflt = ".8 .8 .8 .9"},
            {.name = "default_sigplcolor", .type = "float64", .size = 4, .offset = OFF(default_sigplcolor),
             .set = set_colour, .label = "Default Signal Patchline Color", .category = "Color", .style = "rgba",
             .invisible = true, .defaultname = "0.854 1. 0.514 1."},
            {.name = "default_matrixplcolor", .type = "float64", .size = 4, .offset = OFF(default_matrixplcolor),
             .set = set_colour, .label = "Default Matrix Patchline Color", .category = "Color", .style = "rgba",
             .invisible = true, .defaultname = "0.5 0.9 .5 1."},
            {.name = "default_multichannelplcolor", .type = "float64", .size = 4,
             .offset = OFF(default_multichannelplcolor), .set = set_colour,
             .label = "Default Multichannel Patchline Color", .category = "Color", .style = "rgba",
             .invisible = true, .defaultname = "0.43 0.85 1. 1."},
            {.name = "locked_iocolor", .type = "float64", .size = 4, .offset = OFF(locked_iocolor), .set = set_colour,
             .label = "Locked Inlet Outlet Color", .category = "Color", .style = "rgba", .invisible = true,
             .defaultname = ".45 .45 .45 1."},
            {.name = "unlocked_iocolor", .type = "float64", .size = 4, .offset = OFF(unlocked_iocolor),
             .set = set_colour, .label = "Unlocked Inlet Outlet Color", .category = "Color", .style = "rgba",
             .invisible = true, .defaultname = ".33 .33 .33 1."},
            {.name = "boguscolor", .type = "float64", .size = 4, .offset = OFF(boguscolor), .get = get_boguscolor, .set = set_colour,
             .label = "Bogus Object Color", .category = "Color", .style = "rgba", .invisible = true,
             .defaultname = "0.73 0.62 0.52 0.35"},
            // editing, fonts and flags
            {.name = "gridsize", .type = "float64", .size = 2, .offset = OFF(gridsize), .set = set_and_notify,
             .label = "Grid Size", .category = "Editing", .saved = kSelfSave},
            {.name = "boxanimatetime", .type = "int32", .offset = OFF(boxanimatetime), .label = "Box Animate Time",
             .category = "Editing", .saved = kSelfSave},
            {.name = "fontname", .type = "symbol", .offset = OFF(fontname), .label = "Default Font Name",
             .category = "Font", .style = "font", .saved = kSelfSave, .basic = true, .paint = true},
            {.name = "fontface", .type = "int32", .offset = OFF(fontface), .label = "Default Font Style",
             .category = "Font", .style = "enumindex", .saved = kSelfSave, .basic = true, .paint = true,
             .enumvals = "regular bold italic \"bold italic\""},
            {.name = "fontsize", .type = "float64", .offset = OFF(fontsize), .label = "Default Font Size",
             .category = "Font", .style = "enum", .saved = kSelfSave, .basic = true, .paint = true,
             .enumvals = "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72"},
            {.name = "tallnewobj", .type = "char", .offset = OFF(tallnewobj), .set = set_plain,
             .label = "Tall Object Box", .category = "Editing", .style = "onoff", .saved = kSelfSave, .basic = true,
             .deflt = "0"},
            {.name = "subpatcher_template", .type = "symbol", .offset = OFF(subpatcher_template),
             .label = "Subpatcher Template", .category = "Editing", .style = "enum", .saved = kSelfSave},
            {.name = "importing", .type = "char", .offset = OFF(importing), .invisible = true},
            {.name = "save_frozen_text", .type = "char", .offset = OFF(save_frozen_text), .invisible = true},
            {.name = "inlettargetwidth", .type = "float64", .offset = OFF(inlettargetwidth),
             .label = "Inlet/Outlet Width", .invisible = true, .paint = true},
            {.name = "inletscaleratio", .type = "float64", .offset = OFF(inletscaleratio),
             .label = "Inlet/Outlet Scale Ratio", .invisible = true, .paint = true},
            {.name = "inletinset", .type = "float64", .offset = OFF(inletinset), .label = "Inlet/Outlet Inset",
             .invisible = true, .paint = true},
            {.name = "helpsidebarclosed", .type = "char", .offset = OFF(helpsidebarclosed),
             .label = "Help File Sidebar Closed", .category = "Editing", .style = "onoff", .saved = kSelfSave},
            {.name = "description", .type = "symbol", .offset = OFF(description), .set = set_plain,
             .label = "Description", .category = "Description", .style = "text_onesymbol", .saved = kSave},
            {.name = "digest", .type = "symbol", .offset = OFF(digest), .set = set_plain, .label = "Digest",
             .category = "Description", .style = "text_onesymbol", .saved = kSave},
            {.name = "tags", .type = "symbol", .offset = OFF(tags), .set = set_plain, .label = "Tags",
             .category = "Description", .style = "text_onesymbol", .saved = kSave},
            {.name = "showcpuusage", .type = "char", .offset = OFF(showcpuusage), .invisible = true},
            {.name = "ishelpfile", .type = "char", .offset = OFF(ishelpfile), .invisible = true},
            {.name = "lockededit", .type = "char", .offset = OFF(lockededit), .invisible = true},
            {.name = "newviewdisabled", .type = "char", .offset = OFF(newviewdisabled), .invisible = true,
             .deflt = "0"},
            {.name = "workspacedisabled", .type = "char", .offset = OFF(workspacedisabled), .set = set_plain,
             .label = "Disable Workspace", .category = "Editing", .style = "onoff", .saved = kSelfSave},
            // the colour attributes (registered by jpatcher_addcolorattrs, from
            // "bgcolor" to "textjustification"; saved by jpatcher_writecolors)
            {.name = "bgcolor", .type = "float64", .size = 4, .offset = OFF(bgcolor), .set = set_colour,
             .label = "Object Background Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "rect_fill", .styled = true},
            {.name = "bgfillcolor", .type = "float64", .size = 4, .offset = OFF(bgcolor), .set = set_colour,
             .label = "Object Background Gradient", .category = "Color", .style = "rgba", .paint = true,
             .preview = "rect_fill", .styled = true, .fill = true},
            {.name = "color", .type = "float64", .size = 4, .offset = OFF(color), .set = set_colour,
             .label = "Object Color", .category = "Color", .style = "rgba", .paint = true, .styled = true},
            {.name = "elementcolor", .type = "float64", .size = 4, .offset = OFF(elementcolor), .set = set_colour,
             .label = "Object Element Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "circle_frame", .styled = true},
            {.name = "selectioncolor", .type = "float64", .size = 4, .offset = OFF(selectioncolor), .set = set_colour,
             .label = "Object Selection Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "rect_fill", .styled = true},
            {.name = "accentcolor", .type = "float64", .size = 4, .offset = OFF(accentcolor), .set = set_colour,
             .label = "Object Accent Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "horizontal_lines", .styled = true},
            {.name = "stripecolor", .type = "float64", .size = 4, .offset = OFF(stripecolor), .set = set_colour,
             .label = "Background Stripe Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "rect_fill", .styled = true},
            {.name = "textcolor", .type = "float64", .size = 4, .offset = OFF(textcolor), .set = set_colour,
             .label = "Comment Text Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "text_letter", .styled = true},
            {.name = "textcolor_inverse", .type = "float64", .size = 4, .offset = OFF(textcolor_inverse),
             .set = set_colour, .label = "Object Text Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "text_letter", .styled = true},
            {.name = "darkcolor", .type = "float64", .size = 4, .offset = OFF(textcolor),
             .flags = KIV_ATTR_SET_OPAQUE_USER, .set = set_colour, .category = "Color", .style = "rgba",
             .invisible = true, .paint = true, .styled = true},
            {.name = "lightcolor", .type = "float64", .size = 4, .offset = OFF(textcolor),
             .flags = KIV_ATTR_SET_OPAQUE_USER, .set = set_colour, .category = "Color", .style = "rgba",
             .invisible = true, .paint = true, .styled = true},
            {.name = "patchlinecolor", .type = "float64", .size = 4, .offset = OFF(default_plcolor),
             .set = set_patchlinecolor, .label = "Patchline Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "diagonal_line", .styled = true},
            {.name = "clearcolor", .type = "float64", .size = 4, .offset = OFF(clearcolor), .set = set_colour,
             .label = "Comment Background Color", .category = "Color", .style = "rgba", .paint = true,
             .preview = "rect_fill", .styled = true},
            {.name = "locked_bgcolor", .type = "float64", .size = 4, .offset = OFF(locked_bgcolor),
             .set = set_locked_bgcolor, .label = "Locked Patcher Background Color", .category = "Color",
             .style = "rgba", .saved = kSelfSave, .paint = true, .preview = "rect_fill", .styled = true},
            {.name = "editing_bgcolor", .type = "float64", .size = 4, .offset = OFF(editing_bgcolor),
             .set = set_editing_bgcolor, .label = "Unlocked Patcher Background Color", .category = "Color",
             .style = "rgba", .saved = kSelfSave, .paint = true, .preview = "rect_fill", .styled = true},
            {.name = "textjustification", .type = "char", .offset = OFF(textjustification),
             .label = "Text Justification", .category = "Font", .style = "enumindex", .paint = true,
             .enumvals = "left center right", .styled = true},
            // after the style attributes
            {.name = "isolateaudio", .type = "char", .offset = OFF(isolateaudio),
             .label = "Isolate Start and Stop of Patcher Audio", .category = "Editing", .style = "onoff",
             .saved = kSelfSave},
        };
        return v;
    }();
    return t;
}

// The attribute takes its value from the active style (and is marked as a
// fill attribute when fill).
void set_style(kiv_class *c, const char *name, bool fill)
{
    // The attribute has to be in the class already, because it is addressed by name here and in
    // the line that adds the "fill" mark.
    class_attr_setstyle(c, name);
    if (fill)
        class_attr_addattr_parse(c, name, "fill", S("long"), 0, "1");
}

void add_marks(kiv_class *c, const PatcherAttr &d)
{
    // The full qualification picks the shared helper, which has the same name as this function.
    // The row's general marks go on first and the style mark after them.
    kiv::attrs::add_marks(c, d.name, d.type, d.marks());
    if (d.styled)
        set_style(c, d.name, d.fill);
}

// The colour rows: from "bgcolor" to "textjustification".
bool is_colour_row(const PatcherAttr &d)
{
    // Both ends belong to the range and are looked up once by name, so renaming either row means
    // changing it here too.
    static const std::pair<const PatcherAttr *, const PatcherAttr *> range{find_def(S("bgcolor")),
                                                                           find_def(S("textjustification"))};
    // Compares addresses inside the table's vector. The argument has to be a reference to a row of
    // the table itself; a copy of a row lies elsewhere in memory and would not be recognised.
    return &d >= range.first && &d <= range.second;
}

void parse_into(double *dst, int n, const char *text)
{
    // Both start at zero so that atom_setparse allocates the list itself, and so that there is a
    // defined pointer to free if the parse fails.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Text that does not parse leaves dst as it was, and text with fewer than n values changes
    // only the first ones. For example, ".8 .8 .8 .9" with n of 4 fills all four components.
    if (atom_setparse(&ac, &av, text) == 0)
        for (int i = 0; i < n && i < ac; i++)
            dst[i] = atom_getfloat(av + i);
    // The atoms belong to this function once they are parsed, and are released on both the good
    // and the failed path.
    sysmem_freeptr(av);
}

void set4(double *dst, double r, double g, double b, double a)
{
    // Plain storage in argument order; patcher_attrs_init uses it for the window rectangle as well
    // as for colours.
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    dst[3] = a;
}

} // namespace

// Adds the colour rows to a class and then applies the style to the three font attributes by name.
// Those must be registered beforehand; in patcher_attrs_register they are, since their rows stand
// before "bgcolor" in the table.
extern "C" KIV_EXPORT void jpatcher_addcolorattrs(kiv_class *c)
{
    if (!c)
        return;
    for (const PatcherAttr &d : table()) {
        if (!is_colour_row(d))
            continue;
        // The marks are set by name on the class, so they are added only when the attribute was
        // made, and only after class_addattr has put it in.
        if (void *attr = make_attr(d, nullptr)) {
            class_addattr(c, attr);
            add_marks(c, d);
        }
        // This row shares its field with "bgcolor" and is the only one set up as a fill attribute
        // here; the call names the attribute, so it comes after the attribute was added.
        if (!std::strcmp(d.name, "bgfillcolor"))
            class_attr_setfill(c, d.name, 0);
    }
    // fonts follow the style too
    for (const char *name : {"fontname", "fontface", "fontsize"})
        set_style(c, name, false);
    // the background colours follow the palette's surface colour through the style
    for (const char *name : {"locked_bgcolor", "editing_bgcolor"})
        class_register_nameddefault(c, S(name), S("surface_bg"), 1);
}

extern "C" KIV_EXPORT kiv_err jpatcher_setpatchlinecolor(void *patcher, void *, kiv_atom_long argc, kiv_atom *argv)
{
    // The pointer arrives untyped from outside, so it is checked before use; anything that is not
    // a patcher gets an error and nothing is written.
    kiv_patcher *p = patcher_cast(patcher);
    if (!p)
        return KIV_ERR_GENERIC;
    // The field also belongs to "default_plcolor", so that attribute reads the new colour too.
    store_colour(p->default_plcolor, argc, argv);
    static kiv_symbol *const linechanged = S("linechanged");
    // The colour is stored before this walk, so a line that looks up its colour when notified gets
    // the new one. Each line is told separately, which makes the cost grow with the number of
    // lines. A patcher without lines skips the loop.
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        jpatcher_sendlinenotify(p, l, linechanged);
    return 0;
}

// Registers the rows in table order, with the colour block put in at the point where its first row
// is met. What follows the block, such as "isolateaudio", is registered after it, so the class
// lists its attributes as the table does.
void patcher_attrs_register(kiv_class *c)
{
    for (const PatcherAttr &d : table()) {
        // Reaching this row means that the attributes before it are in the class, which the named
        // defaults below rely on. In the choice of the default's name, strcmp answers 0 for
        // "default_plcolor", which gets "control_fg"; the two inlet and outlet colours get
        // "contrast_frame".
        if (!std::strcmp(d.name, "bgcolor")) {
            // the patcher's own attributes are in: their named defaults, then
            // the marker table, then the colour attributes
            for (const char *a : {"default_plcolor", "locked_iocolor", "unlocked_iocolor"})
                class_register_nameddefault(c, S(a), S(std::strcmp(a, "default_plcolor") ? "contrast_frame" : "control_fg"), 0);
            patcher_markertable_make();
            jpatcher_addcolorattrs(c);
        }
        // The "bgcolor" row itself ends here as well: the branch above has already registered the
        // whole block, and going on would add those attributes twice.
        if (is_colour_row(d))
            continue;
        // Rows flagged KIV_ATTR_SET_OPAQUE pass set_readonly to make_attr, because the flag alone
        // does not stop code from writing; the other rows pass null.
        void *attr = make_attr(d, (d.flags & KIV_ATTR_SET_OPAQUE) ? set_readonly : nullptr);
        if (!attr)
            continue;
        class_addattr(c, attr);
        // Limits the value at both ends: 20000 is stored as 10000 and -5 as 0. The starting value
        // of 200 set in patcher_attrs_init lies inside the range.
        if (!std::strcmp(d.name, "boxanimatetime"))
            attr_addfilterset_clip(attr, 0, 10000, 1, 1);
        // Comes after class_addattr because the marks are attached to an attribute that is found
        // by its name in the class.
        add_marks(c, d);
    }
}

// Fills a new patcher in layers: empty symbols, then fixed values, then the colour texts of the
// table, then the plain colours. Later steps replace earlier ones in places, so the order has to
// be kept.
void patcher_attrs_init(kiv_patcher *p)
{
    // These fields are given the empty symbol and not null, so that getters and other readers can
    // use them as symbols straight away. The font name and the class namespace are not in the
    // list; they get real values below.
    kiv_symbol *empty = psyms().empty;
    for (kiv_symbol **s : {&p->name, &p->filename, &p->docfilename, &p->title, &p->defaultfocusbox, &p->toolbarid, &p->showontab,
                           &p->globalpatchername, &p->subpatcher_template, &p->description, &p->digest, &p->tags})
        *s = empty;
    p->classnamespace = psyms().box;
    // the editor's toolbars, unless the maker names another set (or none)
    p->toolbarid = gensym("patchereditor");
    p->cansave = 1;
    p->enablehscroll = p->enablevscroll = 1;
    p->toolbarvisible = p->statusbarvisible = 1;
    p->zoomfactor = 1.0;
    // The two numbers are the grid's steps in its two directions, matching the "gridsize" row,
    // whose size is 2.
    p->gridsize[0] = p->gridsize[1] = 15.0;
    p->boxanimatetime = 200;
    p->fileversion = jpatcher_get_currentfileversion(); // a new patcher holds current font sizes
    p->fontname = S("Arial");
    p->fontsize = 12.0;
    set4(p->rect, 100, 100, 640, 480);
    // The default rectangle starts as a copy of the current one, so it must be taken after rect is
    // set. Later changes to rect do not reach it.
    std::memcpy(p->defrect, p->rect, sizeof p->rect);
    for (const PatcherAttr &d : table()) {
        // The row's literal default comes first and the text in defaultname is used only when
        // there is none. The size test limits this to rows of four doubles: "boguscolor" gets 0.73
        // 0.62 0.52 0.35, while the "0" of "tallnewobj" is passed over, because parse_into writes
        // doubles and that field is a single char.
        const char *init = d.deflt ? d.deflt : d.defaultname;
        if (init && d.size == 4 && d.offset != kComputed)
            parse_into(reinterpret_cast<double *>(field(p, &d)), 4, init);
    }
    // These nine colours have no default text in the table, so the loop above leaves them alone,
    // and they start here as opaque black.
    for (double *c : {p->bgcolor, p->color, p->elementcolor, p->selectioncolor, p->accentcolor, p->stripecolor,
                      p->textcolor, p->textcolor_inverse, p->clearcolor})
        set4(c, 0, 0, 0, 1);
    // Has to follow the loop, which has just made bgcolor black; the object background is to start
    // white.
    set4(p->bgcolor, 1, 1, 1, 1);
    // the palette's "surface_bg"
    const double surface = 135.0 / 255.0;
    // 135 / 255 is about 0.529 in each of red, green and blue, a mid grey. Both background colours
    // start with the same value, so locking or unlocking a new patcher does not change its shade.
    set4(p->locked_bgcolor, surface, surface, surface, 1);
    set4(p->editing_bgcolor, surface, surface, surface, 1);
}

// Writes the marked attributes into d in table order. The different saved marks are treated alike
// here: anything other than kNotSaved is written, unless it belongs to the colour block.
void patcher_attrs_save(kiv_patcher *p, kiv_dictionary *d)
{
    for (const PatcherAttr &def : table()) {
        if (def.saved == kNotSaved || is_colour_row(def))
            continue;
        // Reset for each row so that object_attr_getvalueof allocates a list of its own; a pointer
        // left from the row before would already have been freed.
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        kiv_symbol *name = S(def.name);
        // The value is read through the attribute and not from the field, so computed rows work
        // too: "filepath" is saved as the full name that get_filepath builds. A row that fails or
        // gives no atoms leaves no entry in d.
        if (object_attr_getvalueof(p, name, &ac, &av) == 0 && ac > 0) {
            // A single value is stored as a plain atom and several as an array: "fontsize" becomes
            // one number, "gridsize" a list of two.
            if (ac == 1)
                dictionary_appendatom(d, name, av);
            else
                dictionary_appendatoms(d, name, ac, av);
        }
        // The list belongs to this loop and is released for each row, including those where the
        // read failed or came back empty.
        sysmem_freeptr(av);
    }
}

// Typing into boxes as one undo entry ("entertext", begun and ended by the
// text editor), and Set Defaults, which gives boxes their attributes'
// default values back.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/undo/undomanager.h"

#include <string>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Resolves an atom to a box. Cords resolve through the same call, so they are filtered out by
// class name, and callers only have to test for null.
void *box_of(kiv_jpatchercontroller *c, const kiv_atom *a)
{
    void *b = controller_resolve(c, a);
    return b && object_classname(b) != S("jpatchline") ? b : nullptr;
}

// The text of the box's text field ("" when it has none).
std::string box_text(void *box)
{
    // The text is copied into the result, so it stays valid after the text field changes or goes
    // away.
    void *tf = jbox_get_textfield(box);
    char *text = nullptr;
    kiv_int32 size = 0;
    if (tf && !object_isnogood(tf))
        object_method(tf, S("gettextptr"), &text, &size);
    return text ? std::string(text) : std::string();
}

// "entertext" [reference, 0, the box's text now].
kiv_invocation *entertext_of(kiv_jpatchercontroller *c, void *box)
{
    // Same argument order as m_entertext reads. The third atom is what lets a replayed invocation
    // put text back, where a live edit sends only two.
    kiv_atom av[3];
    atom_setobj(&av[0], jpatchercontroller_makereference(c, box));
    atom_setlong(&av[1], 0);
    atom_setobj(&av[2], string_new(box_text(box).c_str()));
    return controller_invocation(c, "entertext", 3, av);
}

void free_records(kiv_jpatchercontroller *c)
{
    for (kiv_undoable_command **r : {&c->savebox, &c->savetext})
        if (*r) {
            freeobject(*r);
            *r = nullptr;
        }
    // Clearing the id along with the commands makes m_entertext take new records instead of
    // trusting stale ones.
    c->saveid = nullptr;
}

// The box as it is now: its recreation, and its text with both rectangles.
void take_records(kiv_jpatchercontroller *c, void *box)
{
    // Earlier records are released first, as the two fields are overwritten below.
    free_records(c);
    kiv_atom a;
    atom_setobj(&a, box);
    kiv_undoable_command *open = c->transaction;
    // The recreation is accepted only on a list that belongs to the command passed with it, so
    // savebox gets its own undolist. Flag 16 makes the recreated box come back selected.
    c->savebox = undoable_command_new("savebox");
    if (c->savebox)
        jpatchercontroller_recordrecreation(c, c->savebox, c->savebox->undolist, 16, 1, &a);
    c->savetext = undoable_command_new("savetext");
    if (c->savetext) {
        linklist_append(c->savetext->undolist, entertext_of(c, box));
        // recordbothrects is given a list but not its command, so c->transaction points at
        // savetext for the call. The entry that was open, or null, is put back right after.
        c->transaction = c->savetext;
        jpatchercontroller_recordbothrects(c, c->savetext->undolist, nullptr, &a);
    }
    c->transaction = open;
    c->saveid = jbox_get_id(box);
}

// Member ids of the box's group, the group deleted (recorded); empty when none.
std::vector<kiv_atom> ungroup(kiv_jpatchercontroller *c, void *box)
{
    std::vector<kiv_atom> ids;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    if (jboxgroup_getgroupforbox(static_cast<kiv_jbox *>(box), &n, &av) != 0)
        return ids;
    for (kiv_atom_long i = 0; i < n; i++) {
        // Ids are kept rather than pointers because entering the text may replace the box with a
        // new one under the same id.
        kiv_atom a;
        atom_setsym(&a, jbox_get_id(atom_getobj(av + i)));
        ids.push_back(a);
    }
    jpatchercontroller_sendboxgroupdelete(c, n, av);
    sysmem_freeptr(av);
    return ids;
}

// The entry that placed the box, when this typing is the first into it and
// nothing came since: still the top entry, nothing to redo, not saved yet.
// Asking forgets the placed box.
kiv_undoable_command *placement_of(kiv_jpatchercontroller *c, void *box)
{
    kiv_symbol *id = c->placedid;
    // Cleared before any test, so even a failed match uses up the placement and later typing gets
    // an entry of its own.
    c->placedid = nullptr;
    kiv_undomanager *m = c->undomanager;
    if (!id || id != jbox_get_id(box) || !m || undomanager_canredo(m))
        return nullptr;
    auto *top = static_cast<kiv_undoable_command *>(linklist_getindex(m->undo, 0));
    // With placedserial 7, a top entry of serial 7 and a save at 5, the entry is returned. After a
    // save at 7 the test 7 > 7 fails and the result is null.
    return top && top->serial == c->placedserial && top->serial > undomanager_patchersaved(m) ? top : nullptr;
}

// Takes the box, a fit-width flag and optionally the text. endboxedit sends two atoms, so the text
// already in the box is entered, while recorded invocations send three and set the text first.
// Returns -1 when the box can't be resolved, before or after entering.
void *m_entertext(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    void *box = ac >= 2 ? box_of(c, av) : nullptr;
    if (!box)
        return controller_status(rv, -1);
    const bool recording = controller_recording(c);
    // records begun for another box, or for none, cannot restore this one
    if (recording && (!c->savebox || !c->savetext || c->saveid != jbox_get_id(box)))
        take_records(c, box);
    // Must come before the text is entered, so that the list read further down shows whether
    // entering made a new box.
    if (recording)
        jpatcher_begincreatedobjects(c->patcher);
    if (ac >= 3) {
        kiv_symbol *text = controller_name(av + 2);
        object_method(box, S("settext"), const_cast<char *>(text ? text->name : ""));
    }
    bool opened = false;
    kiv_undoable_command *placement = nullptr;
    // Inside an entry that is already open the typing simply joins it, and the placed box is not
    // asked for.
    if (recording && !c->transaction) {
        placement = placement_of(c, box);
        controller_open_table(c, "typing");
        opened = true;
    }
    // Runs after the entry is opened, so the group's deletion falls into the same entry as the
    // typing.
    const std::vector<kiv_atom> group = ungroup(c, box);
    // The reference is taken while the old box still exists. Entering may replace that box, so the
    // old pointer must not be used afterwards and the box is looked up again.
    kiv_dictionary *ref = jpatchercontroller_makereference(c, box);
    object_method(box, S("enter"));
    box = ref ? jpatcher_resolvereference(c->patcher, ref) : nullptr;
    if (box && atom_getlong(av + 1))
        object_method(box, S("bfixwidth"), c->view);
    kiv_undoable_command *t = c->transaction;
    if (recording && t && box) {
        kiv_atom_long n = 0;
        kiv_atom *made = nullptr;
        kiv_atom a;
        atom_setobj(&a, box);
        if (jpatcher_getcreatedobjects(c->patcher, &n, &made) == 0 && n > 0) {
            // a new box took the id: undo removes it and makes the old one again
            if (kiv_invocation *rm = jpatchercontroller_recordremoval(c, 1, &a))
                linklist_append(t->dolist, rm);
            jpatchercontroller_recordrecreation(c, t, t->dolist, 16, 1, &a);
            if (c->savebox)
                undoable_command_prependundo(t, c->savebox);
            undoable_command_addundo(t, jpatchercontroller_recordremoval(c, 1, &a));
        } else {
            // The text and rectangles are read after entering, for redo. Their counterparts in
            // savetext were read before the edit, for undo.
            linklist_append(t->dolist, entertext_of(c, box));
            jpatchercontroller_recordbothrects(c, t->dolist, nullptr, &a);
            if (c->savetext)
                undoable_command_prependundo(t, c->savetext);
        }
        sysmem_freeptr(made);
    }
    // The vector is empty when the box had no group. The group is made again before the entry
    // closes, so one undo covers it too.
    if (group.size() >= 2)
        jpatchercontroller_sendboxgroupcreate(c, kiv_atom_long(group.size()), const_cast<kiv_atom *>(group.data()));
    // First typing into a freshly placed box ends in the entry that placed it, otherwise the
    // typing keeps its own entry.
    if (opened && placement)
        controller_end_into(c, placement);
    else if (opened)
        jpatchercontroller_endtransaction(c);
    if (recording) {
        jpatcher_clearcreatedobjects(c->patcher);
        // The records serve one edit only; the next one needs the box's state as it is by then.
        free_records(c);
    }
    if (ref)
        freeobject(ref);
    return controller_status(rv, box ? 0 : -1);
}

// A non-zero whole-number attribute of the attribute.
bool attr_flag(void *box, kiv_symbol *attr, const char *name)
{
    // A failed read, an empty value and zero all count as false.
    kiv_atom_long n = 0;
    kiv_atom *v = nullptr;
    const bool on = object_attr_attr_getvalueof(box, attr, S(name), &n, &v) == 0 && n > 0 && atom_getlong(v) != 0;
    sysmem_freeptr(v);
    return on;
}

// One box's attributes back to their defaults.
void defaults_of(kiv_jpatchercontroller *c, void *box)
{
    kiv_atom target;
    atom_setobj(&target, box);
    kiv_symbol *style = S("style"), *parentstyle = S("parentstyle");
    kiv_atom empty;
    atom_setsym(&empty, S(""));
    if (object_attr_get(box, style)) {
        jpatchercontroller_sendsetattr(c, 1, &target, style, 0, 1, &empty);
        jpatchercontroller_sendsetattr(c, 1, &target, parentstyle, 0, 1, &empty);
    }
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    if (object_attr_getnames(box, &n, &names) != 0)
        return;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *attr = names[i];
        // The two style attributes are not asked for a style kind but still pass through the
        // default checks below. The seam currently returns null, so every attribute takes that
        // path.
        kiv_symbol *kind = attr != style && attr != parentstyle ? controller_stylekind_seam(box, attr) : nullptr;
        if (kind) {
            kiv_atom_long vc = 0;
            kiv_atom *vv = nullptr;
            if (kind == S("rgba") && object_attr_getvalueof(box, attr, &vc, &vv) == 0)
                jpatchercontroller_sendsetattr(c, 1, &target, attr, 1, kiv_int32(vc), vv);
            sysmem_freeptr(vv);
            continue;
        }
        if (attr_flag(box, attr, "jboxattr"))
            continue;
        const bool hasdefault = object_attr_attr_get(box, attr, S("default")) != nullptr;
        // An attribute needs appearance_default as well as a default or defaultname. One with only
        // a default is left as it is.
        if ((!hasdefault && !object_attr_attr_get(box, attr, S("defaultname"))) ||
            !object_attr_attr_get(box, attr, S("appearance_default")))
            continue;
        kiv_atom_long vc = 0;
        kiv_atom *vv = nullptr;
        // Without a default vc stays 0, so an attribute that has only defaultname gets the error
        // message and keeps its value.
        if (hasdefault)
            object_attr_attr_getvalueof(box, attr, S("default"), &vc, &vv);
        if (vc > 0)
            jpatchercontroller_sendsetattr(c, 1, &target, attr, -1, kiv_int32(vc), vv);
        else
            error("%s: %s attr uses defaultname, no longer supported", object_classname(box)->name, attr->name);
        sysmem_freeptr(vv);
    }
    sysmem_freeptr(names);
}

} // namespace

// Releases the records of an edit that was begun but never ended.
void controller_typing_free(kiv_jpatchercontroller *c)
{
    free_records(c);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_beginboxedit(void *x, kiv_atom *a)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    // Captures the box before typing starts. m_entertext uses these records if the saved id still
    // matches the box, and takes new ones otherwise.
    if (void *box = c && a ? box_of(c, a) : nullptr)
        take_records(c, box);
    return -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_endboxedit(void *x, kiv_atom *a, kiv_int32 fitwidth)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !a || !box_of(c, a))
        return -1;
    kiv_atom av[2] = {*a, {}};
    atom_setlong(&av[1], fitwidth);
    eventcontext_begin(2, 769, 0, c->patcher);
    kiv_atom r;
    // Preset to failure, so -1 is returned if the call leaves no result.
    atom_setlong(&r, -1);
    object_method_typed(c, S("entertext"), 2, av, &r);
    eventcontext_end();
    return atom_getlong(&r);
}

void jpatchercontroller_placedbox(void *x, void *box)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c)
        return;
    c->placedid = box && !object_isnogood(box) ? jbox_get_id(box) : nullptr;
    // The serial is read at the time of the call, so the placing entry must already be the newest
    // for placement_of to match it later.
    c->placedserial = undomanager_topserialnumber(c->undomanager);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_setdefaults(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c)
        return -1;
    // One entry is opened around the whole loop, so a single undo restores all the boxes. Atoms
    // that are not boxes are skipped.
    controller_open_command(c, "setdefaults");
    for (kiv_atom_long i = 0; i < ac && av; i++)
        if (void *box = box_of(c, av + i))
            defaults_of(c, box);
    jpatchercontroller_endtransaction(c);
    return 0;
}

void controller_typing_register(kiv_class *k)
{
    class_addmethod(k, kmeth(m_entertext), "entertext", KIV_A_GIMMEBACK, 0);
}

// Copying boxes to the clipboard and bringing boxes in: paste (with its
// moving offset), paste at a point, from a file or a named dictionary,
// duplicate, replace, paste-replace, transform and prototypes, each one undo
// entry.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_interfaces.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Counts the clipboard pastes under way, over all controllers together, and is read through
// jpatchercontroller_pastedepth. A count rather than a flag lets one paste run inside another.
kiv_atom_long g_pastedepth = 0;


// The "boxgroups" of the groups holding any of the boxes, listing only those boxes.
void copy_groups(void *patcher, kiv_dictionary *d, const std::vector<void *> &boxes)
{
    auto *all = static_cast<kiv_linklist *>(jboxgroup_getlist(patcher));
    if (!all)
        return;
    // A set, as each member of each group in the patcher is looked up in it.
    std::unordered_set<kiv_symbol *> ids;
    for (void *b : boxes)
        ids.insert(jbox_get_id(b));
    kiv_atomarray *out = atomarray_new(0, nullptr);
    if (!out)
        return;
    // With this flag, freeing the array also frees the entry dictionaries put into it below.
    atomarray_flags(out, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    for (kiv_atom_long g = 0, n = linklist_getsize(all); g < n; g++) {
        kiv_atom_long mc = 0;
        kiv_atom *mv = nullptr;
        if (jboxgroup_getboxes(linklist_getindex(all, kiv_int32(g)), &mc, &mv) != 0)
            continue;
        // Keeps the members that are being copied, in the group's order. Copying a and c out of a
        // group of a, b and c gives [a, c].
        std::vector<kiv_atom> kept;
        for (kiv_atom_long i = 0; i < mc; i++)
            if (kiv_symbol *id = jbox_get_id(atom_getobj(mv + i)); id && ids.count(id)) {
                kiv_atom a;
                atom_setsym(&a, id);
                kept.push_back(a);
            }
        sysmem_freeptr(mv);
        // A group of one box has no meaning, so an entry is made for two members or more. Copying
        // only a from that group writes nothing.
        kiv_dictionary *entry = kept.size() >= 2 ? dictionary_new() : nullptr;
        if (!entry)
            continue;
        dictionary_appendatomarray(entry, S("boxes"), atomarray_new(kiv_atom_long(kept.size()), kept.data()));
        kiv_atom a;
        atom_setobj(&a, entry);
        atomarray_appendatom(out, &a);
    }
    // The array is either handed to d, which then owns it, or freed here. An empty "boxgroups" is
    // not written.
    if (atomarray_getsize(out) > 0)
        dictionary_appendatomarray(d, S("boxgroups"), out);
    else
        freeobject(out);
}

// Sends the clipboard object a message with the dictionary.
kiv_atom_long copy(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av, bool compress)
{
    // Each copy starts the offset afresh, and paste adds 15 after every use, so successive pastes
    // of one copy use 15, 30, 45 and the new boxes do not hide one another.
    c->pasteoffset[0] = c->pasteoffset[1] = 15;
    kiv_dictionary *d = jpatchercontroller_copytodictionary(c, ac, av);
    if (!d)
        return -1;
    // Stays -1 if no clipboard object can be made.
    kiv_atom_long r = -1;
    if (void *clip = object_new(S("nobox"), S("clipboard"))) {
        r = kiv_atom_long(kiv_ptr_int(object_method(clip, S(compress ? "fromdictionary_compress" : "fromdictionary"),
                                                    d, reinterpret_cast<void *>(kiv_ptr_int(compress ? 1 : 0)))));
        freeobject(clip);
    }
    freeobject(d);
    return r;
}

void *m_copy(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // One handler serves both copy messages, and the selector decides on compression.
    return controller_status(rv, copy(c, ac, av, s == S("copycompressed")));
}

void *m_cut(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // The outer transaction makes copying and removing one entry in the history.
    controller_open_command(c, "cut");
    kiv_atom_long r = copy(c, ac, av, false);
    // Has to follow copy, which sets 15. With 0 the first paste after a cut puts the boxes back
    // where they were.
    c->pasteoffset[0] = c->pasteoffset[1] = 0;
    // The boxes are removed only after the clipboard has taken them, so a failed copy loses
    // nothing.
    if (r == 0) {
        kiv_atom rr;
        atom_setlong(&rr, -1);
        object_method_typed(c, S("removeobjects"), ac, av, &rr);
        r = atom_getlong(&rr);
    }
    jpatchercontroller_endtransaction(c);
    return controller_status(rv, r);
}

// The clipboard's dictionary (the caller's), or null.
kiv_dictionary *clipboard_dictionary(void *clip)
{
    kiv_dictionary *d = nullptr;
    if (!clip || !object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(kiv_ptr_int(4))))
        return nullptr;
    // A nonnull answer means failure here. A dictionary may have been handed out even so, and it
    // is freed before null is returned.
    if (object_method(clip, S("todictionary"), &d) != nullptr && d) {
        freeobject(d);
        return nullptr;
    }
    return d;
}

kiv_atom_long paste(kiv_jpatchercontroller *c, kiv_atom_long flags)
{
    controller_open_command(c, "paste");
    void *clip = object_new(S("nobox"), S("clipboard"));
    // Raised before the clipboard is read and lowered after the last paste step. There is no
    // return in between, and a new one would have to lower it too.
    g_pastedepth++;
    kiv_atom_long r = -1;
    // The dictionary form is preferred, and the binbuf is tried only when the clipboard has no
    // usable dictionary. If neither is there, the result stays -1.
    if (kiv_dictionary *d = clipboard_dictionary(clip)) {
        jpatchercontroller_pastefromdictionary(c, d, flags);
        freeobject(d);
        r = 0;
    } else if (clip && object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(kiv_ptr_int(2)))) {
        kiv_binbuf *b = binbuf_new();
        short oldformat = 0;
        // Null means success for this message, and oldformat comes back with the buffer to tell
        // the evaluator how to read it.
        if (b && object_method(clip, S("tobinbuf"), b, &oldformat) == nullptr) {
            jpatchercontroller_pastefrombinbuf(c, b, oldformat, flags);
            r = 0;
        }
        if (b)
            freeobject(b);
    }
    // Moves the next paste of the same clipboard on by 15 in both directions.
    c->pasteoffset[0] += 15;
    c->pasteoffset[1] += 15;
    g_pastedepth--;
    if (clip)
        freeobject(clip);
    jpatchercontroller_endtransaction(c);
    return r;
}

void *m_paste(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return controller_status(rv, paste(c, ac > 0 ? atom_getlong(av) : 0));
}

void *m_disableoffset(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // The old value is the result, so a caller can set the switch and later put it back as it was.
    // Sent without an argument, the message only reads it.
    const kiv_atom_long old = c->disableoffset;
    if (ac > 0)
        c->disableoffset = atom_getlong(av);
    return controller_status(rv, old);
}

// The groups of the boxes: deleted (recorded), their member ids kept for later.
std::vector<std::vector<kiv_symbol *>> take_groups(kiv_jpatchercontroller *c, const std::vector<void *> &boxes)
{
    std::vector<std::vector<kiv_symbol *>> groups;
    for (void *b : boxes) {
        kiv_atom_long mc = 0;
        kiv_atom *mv = nullptr;
        // A box may have died or be in no group; neither adds an entry.
        if (object_isnogood(b) || jboxgroup_getgroupforbox(static_cast<kiv_jbox *>(b), &mc, &mv) != 0)
            continue;
        std::vector<kiv_symbol *> ids;
        // Ids are kept instead of box pointers, because the replacement frees these boxes and
        // their successors answer to the same ids.
        for (kiv_atom_long i = 0; i < mc; i++)
            ids.push_back(jbox_get_id(atom_getobj(mv + i)));
        // Deleted within the loop, so that a second box of the same group finds no group and the
        // group is not listed twice. The member list is still needed here and is freed just after.
        jpatchercontroller_sendboxgroupdelete(c, mc, mv);
        sysmem_freeptr(mv);
        groups.push_back(ids);
    }
    return groups;
}

void give_groups(kiv_jpatchercontroller *c, const std::vector<std::vector<kiv_symbol *>> &groups)
{
    // Run after the replacement, when the ids name the new boxes. With no groups taken it does
    // nothing.
    for (const auto &ids : groups) {
        std::vector<kiv_atom> av(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setsym(&av[i], ids[i]);
        jpatchercontroller_sendboxgroupcreate(c, kiv_atom_long(av.size()), av.data());
    }
}

// "replace" [optional flags, patcher dictionary, boxes]: the new boxes take
// the old ones' ids (the patcher frees each old box before making its
// successor) and the old boxes' groups.
kiv_atom_long replace(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom_long flags = 0;
    // Leading flags are cut off before the rest is read: [18, d, box] leaves ac at 2 and av at d.
    // Without them flags is 0.
    if (ac > 0 && (av->type == KIV_A_LONG)) {
        flags = atom_getlong(av);
        ac--, av++;
    }
    if (ac < 1 || !atomisdictionary(av))
        return -1;
    auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av));
    const std::vector<void *> boxes = controller_boxes(c, ac - 1, av + 1);
    std::vector<std::vector<kiv_symbol *>> groups;
    // Records only into a transaction that is already open. m_replace opens none itself, while
    // pastereplace, applyprototype and transform open theirs before coming here.
    if (controller_recording(c) && c->transaction) {
        // the groups go first, so that redo meets no group of the old boxes
        groups = take_groups(c, boxes);
        std::vector<kiv_atom> args(2);
        atom_setlong(&args[0], flags);
        // A clone, since the caller frees its own dictionary after the call while the do list
        // keeps this one.
        atom_setobj(&args[1], dictionary_clone(d));
        for (void *b : boxes) {
            kiv_atom a;
            // References are stored because the box pointers are about to go stale.
            atom_setobj(&a, jpatchercontroller_makereference(c, b));
            args.push_back(a);
        }
        linklist_append(c->transaction->dolist,
                        controller_invocation(c, "replace", kiv_atom_long(args.size()), args.data()));
        std::vector<kiv_atom> atoms(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&atoms[i], boxes[i]);
        const kiv_int32 n = kiv_int32(atoms.size());
        // Must come before jpatcher_replace: it records how to make the old boxes again and needs
        // them alive.
        jpatchercontroller_recordrecreation(c, c->transaction, c->transaction->undolist, kiv_int32(flags), n,
                                            atoms.data());
        // the do list replaces, it makes nothing again: undo's removal leaves it as it is
        kiv_atom keep;
        atom_setlong(&keep, 0);
        undoable_command_addundo(c->transaction, controller_refs_invocation(c, "removeobjects", boxes, &keep));
    }
    // Starts the list of new boxes that controller_postcreation works from; the list is cleared
    // again once the groups and the follow-up work are done.
    jpatcher_begincreatedobjects(c->patcher);
    // The patcher gets its own copy of the atoms, without the flags: [18, d, box] goes out as [d,
    // box].
    std::vector<kiv_atom> sent(av, av + ac);
    const kiv_atom_long r = jpatcher_replace(c->patcher, ac, sent.data());
    give_groups(c, groups);
    // Adds 512 to whatever the caller asked for, so 18 becomes 530. No earlier selection is passed
    // along.
    controller_postcreation(c, flags | 512, {});
    jpatcher_clearcreatedobjects(c->patcher);
    return r;
}

void *m_replace(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return controller_status(rv, replace(c, ac, av));
}

// "replace" [flags, d, box] inside a transaction of its own.
kiv_atom_long replace_with(kiv_jpatchercontroller *c, kiv_atom_long flags, kiv_dictionary *d, void *box)
{
    // The caller opens the transaction, as replace records nothing without one.
    kiv_atom av[3];
    atom_setlong(&av[0], flags);
    atom_setobj(&av[1], d);
    atom_setobj(&av[2], box);
    return replace(c, 3, av);
}

void *m_pastereplace(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    controller_open_command(c, "pastereplace");
    void *clip = object_new(S("nobox"), S("clipboard"));
    g_pastedepth++;
    kiv_atom_long r = -1;
    if (kiv_dictionary *d = clipboard_dictionary(clip)) {
        // Two more atoms than boxes, for the flags and the dictionary in front. Boxes a and b give
        // [18, d, a, b].
        std::vector<kiv_atom> args(size_t(ac) + 2);
        atom_setlong(&args[0], 18);
        atom_setobj(&args[1], d);
        std::copy(av, av + ac, args.begin() + 2);
        // Unlike paste, there is no fallback to the binbuf: a clipboard without a dictionary
        // leaves r at -1 and the boxes untouched.
        r = replace(c, kiv_atom_long(args.size()), args.data());
        freeobject(d);
    }
    g_pastedepth--;
    if (clip)
        freeobject(clip);
    jpatchercontroller_endtransaction(c);
    return controller_status(rv, r);
}

void *m_duplicate(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // The paste below opens a level of its own inside this one, so that both end up under "dup".
    controller_open_command(c, "dup");
    kiv_dictionary *d = ac > 0 ? jpatchercontroller_copytodictionary(c, ac, av) : nullptr;
    if (!d) {
        // The early way out has to close the transaction as well, or later commands would be
        // recorded into it.
        jpatchercontroller_endtransaction(c);
        return controller_status(rv, -1);
    }
    const kiv_atom_long saved = c->disableoffset;
    // Keeps jpatchercontroller_pastefromdictionary from setting the paste point from the
    // clipboard's offset, which a duplicate should neither use nor move on.
    c->disableoffset = 1;
    // A caller that had already switched the offset off gets no shift, so the duplicates use
    // whatever paste point is set.
    if (saved == 0)
        jpatcher_setpastepoint(c->patcher, 15, 15);
    // The usual flags are 17. A single box, with the preference on and the tested modifier bit
    // held, gets 1041, which is 17 + 1024.
    kiv_atom_long flags = 17;
    if (preferences_getlong(S("patchingmechanics")) && ac == 1 && (jkeyboard_getcurrentmodifiers() & 2))
        flags = 1041;
    const kiv_atom_long r = jpatchercontroller_pastefromdictionary(c, d, flags);
    jpatcher_setpastepoint(c->patcher, 0, 0);
    // Put back to the saved value, not to 0, since the switch may have been on before.
    c->disableoffset = saved;
    freeobject(d);
    jpatchercontroller_endtransaction(c);
    return controller_status(rv, r);
}

// Pastes d with its top-left at (x, y), the offset held off meanwhile.
kiv_atom_long paste_at(kiv_jpatchercontroller *c, kiv_dictionary *d, double x, double y)
{
    // The same saving and restoring as in m_duplicate: with the switch on, the paste below leaves
    // the point set here alone.
    const kiv_atom_long saved = c->disableoffset;
    c->disableoffset = 1;
    jpatcher_setpastepoint(c->patcher, x, y);
    const kiv_atom_long r = jpatchercontroller_pastefromdictionary(c, d, 23);
    // The point lives in the patcher, so it is reset, or a later paste could start from it.
    jpatcher_setpastepoint(c->patcher, 0, 0);
    c->disableoffset = saved;
    return r;
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastedepth(void)
{
    return g_pastedepth;
}

extern "C" KIV_EXPORT kiv_dictionary *jpatchercontroller_copytodictionary(void *x, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    kiv_patcher *p = c ? patcher_cast(c->patcher) : nullptr;
    // Null comes back both for a bad controller or patcher and for a list in which no box is
    // found, so callers need just one test. A dictionary that is returned belongs to the caller.
    const std::vector<void *> boxes = p ? controller_boxes(c, ac, av) : std::vector<void *>{};
    if (boxes.empty())
        return nullptr;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    patcher_document_copy(p, d, boxes);
    copy_groups(p, d, boxes);
    jpatcher_appendappversion(d);
    kiv_symbol *ns = object_attr_getsym(p, S("classnamespace"));
    // A patcher without a namespace of its own is written as "box", so the entry is present in
    // every copy.
    dictionary_appendsym(d, S("classnamespace"), ns && ns->name[0] ? ns : S("box"));
    return d;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_copy(void *x, kiv_atom_long ac, kiv_atom *av,
                                                            kiv_int32 compress)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c)
        return -1;
    // An empty selection still resets the offset, though the clipboard is left as it was and the
    // call fails.
    if (ac < 1) {
        c->pasteoffset[0] = c->pasteoffset[1] = 15;
        return -1;
    }
    return copy(c, ac, av, compress != 0);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastefromdictionary(void *x, kiv_dictionary *d,
                                                                           kiv_atom_long flags)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !d)
        return -1;
    controller_open(c, "pastefromdictionary");
    // With disableoffset on, the caller has set the paste point and will reset it. The test at the
    // end of the function mirrors this one.
    if (!c->disableoffset)
        jpatcher_setpastepoint(c->patcher, c->pasteoffset[0], c->pasteoffset[1]);
    void *inner = nullptr;
    // A dictionary may wrap its patcher under "group". Then the inner one is pasted, and the boxes
    // made are put in one new group.
    const bool group = dictionary_getdictionary(d, S("group"), &inner) == 0 && inner;
    kiv_dictionary *pasted = group ? static_cast<kiv_dictionary *>(inner) : d;
    // Taken before anything is made, so that controller_postcreation gets the selection as it was
    // before the paste.
    const controller_selection selected = controller_saveselection(c, flags);
    jpatcher_begincreatedobjects(c->patcher);
    std::vector<void *> groups;
    // The controller points to a local vector for the length of the paste, so the field has to be
    // null again before this function returns.
    c->groupsmade = &groups;
    const kiv_err r = jpatcher_pastedictionary(c->patcher, pasted, &groups);
    controller_postcreation(c, flags, selected);
    jpatchercontroller_recordgroupscreated(c);
    c->groupsmade = nullptr;
    kiv_atom_long n = 0;
    kiv_atom *made = nullptr;
    // The list of new boxes is read before it is cleared below. Fewer than two boxes make no
    // group, even if the dictionary asked for one.
    if (group && jpatcher_getcreatedobjects(c->patcher, &n, &made) == 0 && n >= 2)
        jpatchercontroller_sendboxgroupcreate(c, n, made);
    sysmem_freeptr(made);
    jpatcher_clearcreatedobjects(c->patcher);
    jpatchercontroller_endtransaction(c);
    if (!c->disableoffset)
        jpatcher_setpastepoint(c->patcher, 0, 0);
    // Whatever error the patcher gives, callers see -1.
    return r ? -1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastefrombinbuf(void *x, void *bb, kiv_int32 oldformat,
                                                                       kiv_atom_long flags)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    auto *b = static_cast<kiv_binbuf *>(bb);
    if (!c || !b)
        return -1;
    // The same steps as for a dictionary, but with no group handling and no saved selection. Once
    // the arguments are accepted the result is 0, whatever the evaluation did.
    controller_open(c, "pastefrombinbuf");
    if (!c->disableoffset)
        jpatcher_setpastepoint(c->patcher, c->pasteoffset[0], c->pasteoffset[1]);
    jpatcher_begincreatedobjects(c->patcher);
    jpatcher_evalbinbuf(c->patcher, b, short(oldformat));
    controller_postcreation(c, flags, {});
    jpatcher_clearcreatedobjects(c->patcher);
    jpatchercontroller_endtransaction(c);
    if (!c->disableoffset)
        jpatcher_setpastepoint(c->patcher, 0, 0);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pasteat(void *x, double px, double py)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c)
        return -1;
    void *clip = object_new(S("nobox"), S("clipboard"));
    // The dictionary is the caller's own, so the clipboard object can be freed before the paste
    // starts.
    kiv_dictionary *d = clipboard_dictionary(clip);
    if (clip)
        freeobject(clip);
    if (!d)
        return -1;
    const kiv_atom_long r = paste_at(c, d, px, py);
    freeobject(d);
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastewithflags(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    return c ? paste(c, 83) : -1;
}

// The patcher a file holds, pasted at (x, y); 0 also when nothing was found
// (an error names the file).
extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastefile(void *x, const char *name, double px, double py)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !name)
        return 0;
    static const kiv_uint32 kTypes[] = {0x4A534F4E, 0x6B697662, 0x54455854, 0x506C7858, 0x6B50726A,
                                        0x6B5A6970, 0x6B4C736E, 0x6B50616B, 0x6B536E70};
    char file[KIV_PATH_MAX];
    // strncpy writes no terminator when the name fills the buffer, hence the zero set by hand
    // after it. The copy is needed because the encoding is corrected in place.
    std::strncpy(file, name, sizeof file - 1);
    file[sizeof file - 1] = 0;
    path_name_fixencoding(file);
    short path = 0;
    kiv_uint32 type = 0;
    // The 9 is the number of entries in kTypes and has to change together with the table.
    if (locatefile_extended(file, &path, &type, kTypes, 9) != 0) {
        error("%s: can't find file to paste", name);
        return 0;
    }
    // From here on there is no early return, so the switch and the paste point are put back
    // whether or not the file could be read.
    const kiv_atom_long saved = c->disableoffset;
    c->disableoffset = 1;
    jpatcher_setpastepoint(c->patcher, px, py);
    // These two types are read as dictionaries, and everything else locatefile_extended accepts
    // goes through a binbuf.
    if (type == 0x4A534F4E || type == 0x6B536E70) {
        kiv_dictionary *d = nullptr;
        void *inner = nullptr;
        // Only the "patcher" entry is pasted. It is part of d, so d is freed after the paste and
        // not before.
        if (dictionary_read(file, path, &d) == 0 && d && dictionary_getdictionary(d, S("patcher"), &inner) == 0 &&
            inner)
            jpatchercontroller_pastefromdictionary(c, static_cast<kiv_dictionary *>(inner), 23);
        if (d)
            freeobject(d);
    } else if (kiv_binbuf *b = binbuf_new()) {
        if (binbuf_read(b, file, path, type == 0x6B697662) == 0)
            jpatchercontroller_pastefrombinbuf(c, b, 1, 23);
        freeobject(b);
    }
    c->disableoffset = saved;
    jpatcher_setpastepoint(c->patcher, 0, 0);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastefileat(void *x, const char *name, double px, double py)
{
    return jpatchercontroller_pastefile(x, name, px, py);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastefileintoobject(void *, void *obj, const char *name)
{
    if (!obj || object_isnogood(obj))
        return -1;
    // Starts at 0 and is moved on by object_subpatcher, so an object holding several patchers gets
    // the file's content in each of them. An object holding none still gives 0.
    kiv_atom_long index = 0;
    while (void *sub = object_subpatcher(obj, &index, nullptr))
        jpatchercontroller_pastefile(object_attr_getobj(sub, S("controller")), name, 0, 0);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_pastedictionaryat(void *x, kiv_symbol *name, double px,
                                                                         double py)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !name)
        return -1;
    // Finding the dictionary also retains it, so it can't go away during the paste. It is shared
    // with others and is therefore released below, not freed.
    kiv_dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        error("no dict for %s", name->name);
        return -1;
    }
    const kiv_atom_long r = paste_at(c, d, px, py);
    dictobj_release(d);
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_applyprototype(void *x, void *box, kiv_symbol *name)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !box || !name)
        return -1;
    // Looked up by the box's class and the prototype's name; without a match nothing is opened or
    // recorded.
    kiv_dictionary *d = controller_prototype_seam(object_classname(box), name);
    if (!d)
        return -1;
    // Stays null if the interface files have no label, and the plain command name is used instead.
    // The name follows in brackets, as in "applyprototype (name)".
    const char *label = nullptr;
    interfaces_lookup(S("transactions"), S("applyprototype"), &label);
    std::string title = std::string(label ? label : "applyprototype") + " (" + name->name + ")";
    controller_open(c, title.c_str());
    kiv_dictionary *doc = dictionary_new();
    kiv_dictionary *entry = dictionary_new();
    // Builds the smallest patcher document that replace accepts: "boxes" with one entry, whose
    // "box" is the prototype.
    if (doc && entry) {
        dictionary_appenddictionary(entry, S("box"), d);
        kiv_atom a;
        atom_setobj(&a, entry);
        dictionary_appendatomarray(doc, S("boxes"), atomarray_new(1, &a));
        replace_with(c, 0, doc, box);
    } else {
        // Nothing has been nested yet on this path, so the pieces are freed one by one. Once
        // nested, freeing doc takes the entry and the prototype with it.
        freeobject(d);
        if (entry)
            freeobject(entry);
    }
    if (doc)
        freeobject(doc);
    jpatchercontroller_endtransaction(c);
    return -1;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_transform(void *x, void *box, kiv_symbol *selector)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !box || object_isnogood(box) || !selector)
        return -1;
    kiv_dictionary *answer = nullptr;
    void *obj = jbox_get_object(box);
    // The object inside the box is asked first, and the box itself only if the object has no such
    // method.
    void *target = obj && object_getmethod(obj, selector) ? obj : box;
    object_method(target, selector, &answer);
    // The answer comes back through the pointer, so a method that leaves it null has declined, and
    // the box stays as it is.
    if (!answer)
        return -1;
    kiv_dictionary *doc = dictionary_new();
    kiv_dictionary *entry = dictionary_new();
    // All three dictionaries are still separate here, so each is freed by itself.
    if (!doc || !entry) {
        freeobject(answer);
        if (doc)
            freeobject(doc);
        if (entry)
            freeobject(entry);
        return -1;
    }
    // From here on the answer belongs to entry, and entry to doc through the array, so one free of
    // doc ends them all.
    dictionary_appenddictionary(entry, S("box"), answer);
    kiv_atom a;
    atom_setobj(&a, entry);
    dictionary_appendatomarray(doc, S("boxes"), atomarray_new(1, &a));
    // Opened only after the document is complete, so a transform that fails earlier leaves no
    // entry in the history.
    controller_open(c, symbol_tr(S("Transform"))->name);
    const kiv_atom_long r = replace_with(c, 18, doc, box);
    freeobject(doc);
    jpatchercontroller_endtransaction(c);
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_recordgroupscreated(void *x)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    // The field is an untyped pointer to the vector in jpatchercontroller_pastefromdictionary, and
    // the cast has to match that type. Outside such a paste it is null and there is nothing to do.
    auto *groups = c ? static_cast<std::vector<void *> *>(c->groupsmade) : nullptr;
    if (!groups || groups->empty() || !c->transaction || !controller_recording(c))
        return 0;
    // Gathers all the groups of one paste under one wrapper, inside the paste's transaction, which
    // is known to be open by the test above.
    controller_open_table(c, "boxgroup_create_wrapper");
    for (void *g : *groups) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        // A group whose boxes can't be listed is left out, and the others are still recorded.
        if (jboxgroup_getboxes(g, &n, &av) == 0)
            controller_recordgroup(c, n, av);
        sysmem_freeptr(av);
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

void controller_paste_register(kiv_class *k)
{
    // Both names lead to m_copy, which looks at the selector to tell them apart.
    for (const char *name : {"copy", "copycompressed"})
        class_addmethod(k, kmeth(m_copy), name, KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_cut), "cut", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_paste), "paste", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_pastereplace), "pastereplace", KIV_A_GIMMEBACK, 0);
    // This name is also the selector replace writes into the do list, so redo comes back through
    // m_replace and the two must agree.
    class_addmethod(k, kmeth(m_replace), "replace", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_duplicate), "duplicate", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_disableoffset), "disableoffset", KIV_A_GIMMEBACK, 0);
}

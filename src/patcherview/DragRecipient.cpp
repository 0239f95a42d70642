// The drop targets' common part: drags of components, files and text told
// to the target object, the 500 ms re-ask and the drop's screen position.
#include "patcherview/DragRecipient.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/jdrag.h"
#include "collectives/xpcoll.h"
#include "kernel/hooks.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns component, file and text drags into one kiv_jdrag and passes them on to a target object as
// messages. Component drags arrive as a description string that resolve() turns back into the
// drag. Text is first wrapped into such a description and then takes the same path, while files go
// through fileDrag(), which rebuilds the item list. The callbacks share targetObject, which is
// looked up once and then kept, and the action list on the drag, which decides between "dragdrop"
// and "dragfail". If the list is still empty after "dragenter", a timer repeats "dragmove" at the
// pointer until the exit or the drop.
struct DropSyms {
    kiv_symbol *acceptsdrag, *couldacceptdrag, *dragenter, *dragmove, *dragexit, *dragdrop, *dragfail, *folder,
        *file;
};

const DropSyms &dsyms()
{
    static const DropSyms s{gensym("acceptsdrag"), gensym("couldacceptdrag"), gensym("dragenter"),
                            gensym("dragmove"),    gensym("dragexit"),        gensym("dragdrop"),
                            gensym("dragfail"),    gensym("folder"),          gensym("file")};
    return s;
}

// Message arguments travel as pointer-sized values. Going through intptr_t keeps the sign, so a
// coordinate of -5, left of the component, is still -5 when read back at pointer width.
void *as_arg(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// The tests run in this order so that a missing or dead target, or one without the method, counts
// as a "no" and is not called. Otherwise the method's own non-zero result is the "yes".
bool answered(void *target, kiv_symbol *msg, kiv_jdrag *drag, void *view)
{
    return target && !object_isnogood(target) && zgetfn(target, msg) && object_method(target, msg, drag, view);
}

bool has_actions(kiv_jdrag *drag)
{
    return drag && drag->actions && linklist_getsize(drag->actions) > 0;
}

void clear_clue()
{
    kiv::patcherview::desktop_overlays().clueText(-1, "", "");
}

std::vector<std::string> names_of(const juce::StringArray &files)
{
    std::vector<std::string> v;
    for (const juce::String &f : files)
        v.push_back(f.toStdString());
    return v;
}

// The kind of a dropped file: its file kind, else "folder" or "file". A
// name with no folder id is looked for among the collectives, then in the
// current project or along the search path.
kiv_symbol *role_of(const char *fullname)
{
    kiv_pathrecord rec{};
    char file[KIV_PATH_MAX] = {0};
    short path = 0;
    if (path_idfromfoldername(fullname, &rec, file) == 0) {
        // A folder seen before has a record already; a new one is added, so that the lookups below
        // have a path id to work with.
        path = path_findrecord(&rec);
        if (path == 0)
            path = path_addrecord(&rec);
    }
    // (this path table numbers folders below zero: only 0 means none)
    if (path == 0) {
        // The whole name replaces whatever the failed folder lookup left in file. The copy is cut
        // at 2048 bytes or the buffer's size, whichever is smaller, and is terminated either way.
        std::snprintf(file, std::min<size_t>(sizeof file, 2048), "%s", fullname);
        path_name_fixencoding(file);
        kiv_uint32 type = 0;
        if (xpcoll_locatefile(file, &path, &type, nullptr, 0) != 0) {
            // Both hooks may be unset. The search path is used when there is no current project or
            // no way to search one.
            void *project = kiv::kernel_hooks.context_project ? kiv::kernel_hooks.context_project() : nullptr;
            if (project && kiv::kernel_hooks.project_locatefile)
                kiv::kernel_hooks.project_locatefile(project, file, &path, &type, nullptr, 0, nullptr, 0);
            else
                locatefile_search(file, &path, &type, nullptr, 0, 0);
        }
    }
    kiv_symbol *kind = nullptr;
    if (path != 0 && file[0] && filekind_getname(file, path, &kind) == 0 && kind)
        return kind;
    if (path != 0 && file[0] && path_findexternal(path, file, 1))
        return dsyms().folder;
    // Last resort, a look at the disk. A name that does not exist there is no directory either, so
    // it comes out as "file".
    return juce::File(juce::String::fromUTF8(fullname)).isDirectory() ? dsyms().folder : dsyms().file;
}

} // namespace

DragRecipient::DragRecipient(juce::Component *c) : coordinateComponent(c) {}

DragRecipient::~DragRecipient()
{
    dragSource = nullptr;
    stopTimer();
}

// Writes *drag even when it returns false, so callers test the result before they use it. The
// target is asked for while targetObject is null and then kept; the view is asked for again on
// each call.
bool DragRecipient::resolve(const juce::var &description, kiv_jdrag **drag)
{
    *drag = jdrag_fromstring(description.toString().toRawUTF8());
    if (!targetObject)
        targetObject = getDropTargetObject();
    if (targetObject)
        targetView = getDropTargetView();
    return *drag && targetObject && !object_isnogood(targetObject);
}

bool DragRecipient::isInterestedInDragSource(const SourceDetails &details)
{
    // A target must have "acceptsdrag" to be considered at all; one that has just
    // "couldacceptdrag" is refused here.
    kiv_jdrag *drag = nullptr;
    if (!resolve(details.description, &drag) || !zgetfn(targetObject, dsyms().acceptsdrag))
        return false;
    // The target adds its offers to the drag while it answers. Emptying the list first keeps
    // offers from an earlier question out of the count that itemDropped() relies on.
    jdrag_resetactions(drag);
    return answered(targetObject, dsyms().acceptsdrag, drag, targetView) ||
           answered(targetObject, dsyms().couldacceptdrag, drag, targetView);
}

void DragRecipient::itemDragEnter(const SourceDetails &details)
{
    kiv_jdrag *drag = nullptr;
    if (!resolve(details.description, &drag))
        return;
    juce::Component *source = details.sourceComponent.get();
    object_method(targetObject, dsyms().dragenter, drag, targetView, source, as_arg(details.localPosition.x),
                  as_arg(details.localPosition.y));
    // With an action on offer there is nothing to wait for. Otherwise the drag and its source are
    // kept for timerCallback(), which gets no details of its own.
    if (has_actions(drag))
        return;
    dragSource = source;
    hoveredDrag = drag;
    startTimer(500);
}

void DragRecipient::itemDragMove(const SourceDetails &details)
{
    kiv_jdrag *drag = nullptr;
    if (!resolve(details.description, &drag))
        return;
    juce::Point<int> at = details.localPosition;
    // A deriving class may shift the point here. The shift affects the "dragmove" message;
    // itemDropped() sends details.localPosition as it came.
    adjustDropPosition(details, at);
    juce::Component::SafePointer<juce::Component> hold(details.sourceComponent.get());
    sendDragMove(drag, hold.getComponent(), at.x, at.y);
}

void DragRecipient::adjustDropPosition(const SourceDetails &, juce::Point<int> &) {}

// Shared by component moves, file moves and the timer. The target gets the address of again as the
// last argument and sets it to non-zero when its offers depend on the new position. The old offers
// are then dropped and "acceptsdrag" is sent once more.
void DragRecipient::sendDragMove(kiv_jdrag *drag, juce::Component *source, int x, int y)
{
    if (!targetObject || object_isnogood(targetObject) || !drag)
        return;
    long again = 0;
    dragMovesSent++;
    object_method(targetObject, dsyms().dragmove, drag, targetView, source, as_arg(x), as_arg(y), &again);
    if (again) {
        jdrag_resetactions(drag);
        answered(targetObject, dsyms().acceptsdrag, drag, targetView);
    }
}

void DragRecipient::itemDragExit(const SourceDetails &details)
{
    // Stopped before resolve(), so that the timer ends even when the description or the target can
    // no longer be found.
    stopTimer();
    kiv_jdrag *drag = nullptr;
    if (!resolve(details.description, &drag))
        return;
    object_method(targetObject, dsyms().dragexit, drag, targetView, details.sourceComponent.get());
    clear_clue();
}

void DragRecipient::itemDropped(const SourceDetails &details)
{
    stopTimer();
    kiv_jdrag *drag = nullptr;
    // The flag holds for one drop. It is read and cleared before the early returns, so a drop that
    // fails does not leave it set for the next one.
    const bool given = screenPositionSet;
    screenPositionSet = false;
    if (!resolve(details.description, &drag))
        return;
    if (!has_actions(drag)) {
        object_method(targetObject, dsyms().dragfail, drag, targetView, nullptr, nullptr, nullptr);
        return;
    }
    const int x = details.localPosition.x, y = details.localPosition.y;
    if (coordinateComponent && !given) {
        // The target gets local coordinates in the message and screen coordinates in the drag.
        // With the component's corner at (100, 50) on screen and no scaling, a drop at (20, 30)
        // gives globalX 120 and globalY 80.
        const juce::Point<int> s = coordinateComponent->localPointToGlobal(juce::Point<int>(x, y));
        drag->globalX = s.x;
        drag->globalY = s.y;
    }
    object_method(targetObject, dsyms().dragdrop, drag, targetView, details.sourceComponent.get(), as_arg(x),
                  as_arg(y));
}

// ---- files ----

kiv_jdrag *DragRecipient::fileDrag(const juce::StringArray &files)
{
    kiv_symbol *key = nullptr;
    unsigned char changed = 0;
    const std::vector<std::string> names = names_of(files);
    kiv_jdrag *drag = jdrag_forfiles(names, &key, &changed);
    // Each file callback comes through here, so the items, whose kinds need path and disk lookups,
    // are built again only when jdrag_forfiles() reports a change.
    if (drag && changed) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        jdrag_filestoatoms(names, &ac, &av);
        for (kiv_atom_long i = 0; i < ac; i++) {
            kiv_symbol *name = atom_getsym(av + i);
            if (void *item = jdrag_newfiledrag(name, role_of(name->name), key))
                jdrag_additem(drag, item, 0);
        }
        sysmem_freeptr(av);
    }
    return drag;
}

// Must run before the other file callbacks: it is the one that looks up targetObject, and they
// give up when that is null.
bool DragRecipient::isInterestedInFileDrag(const juce::StringArray &files)
{
    if (!targetObject)
        targetObject = getDropTargetObject();
    if (!targetObject || object_isnogood(targetObject))
        return false;
    targetView = getDropTargetView();
    kiv_jdrag *drag = fileDrag(files);
    if (!drag)
        return false;
    // the target's offers go into a new list; a refusal puts the old one back
    kiv_linklist *old = drag->actions;
    drag->actions = linklist_new();
    const bool accepted = answered(targetObject, dsyms().acceptsdrag, drag, targetView) ||
                          answered(targetObject, dsyms().couldacceptdrag, drag, targetView);
    // One of the two lists is freed on either branch, so the drag ends up owning a single list.
    if (accepted) {
        if (old)
            freeobject(old);
    } else {
        freeobject(drag->actions);
        drag->actions = old;
    }
    return accepted;
}

void DragRecipient::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    kiv_jdrag *drag = fileDrag(files);
    if (!drag || !targetObject)
        return;
    object_method(targetObject, dsyms().dragenter, drag, targetView, nullptr, as_arg(x), as_arg(y));
    if (has_actions(drag))
        return;
    // Files from outside have no source component, so the timer's repeated moves pass null as
    // well.
    dragSource = nullptr;
    hoveredDrag = drag;
    startTimer(500);
}

void DragRecipient::fileDragMove(const juce::StringArray &files, int x, int y)
{
    sendDragMove(fileDrag(files), nullptr, x, y);
}

void DragRecipient::fileDragExit(const juce::StringArray &files)
{
    stopTimer();
    kiv_jdrag *drag = fileDrag(files);
    if (drag && targetObject && !object_isnogood(targetObject))
        object_method(targetObject, dsyms().dragexit, drag, targetView, nullptr);
    clear_clue();
}

void DragRecipient::filesDropped(const juce::StringArray &files, int x, int y)
{
    stopTimer();
    const bool given = screenPositionSet;
    screenPositionSet = false;
    kiv_jdrag *drag = fileDrag(files);
    if (!drag || !targetObject || object_isnogood(targetObject))
        return;
    if (!has_actions(drag)) {
        object_method(targetObject, dsyms().dragfail, drag, targetView, nullptr, nullptr, nullptr);
        return;
    }
    if (!given) {
        // Without a coordinate component the point is taken as a screen position already.
        const juce::Point<int> s =
            coordinateComponent ? coordinateComponent->localPointToGlobal(juce::Point<int>(x, y)) : juce::Point<int>(x, y);
        drag->globalX = s.x;
        drag->globalY = s.y;
    }
    // The names are resolved before "dragdrop", so that the target finds them ready when it
    // handles the drop.
    for (kiv_atom_long i = 0, n = jdrag_itemcount(drag); i < n; i++)
        if (void *item = jdrag_getobject(drag, i))
            jdrag_resolvefilename(item);
    object_method(targetObject, dsyms().dragdrop, drag, targetView, nullptr, as_arg(x), as_arg(y));
    // A completed file drop ends with the exit steps too: the target gets "dragexit" after
    // "dragdrop" and the clue is cleared. The target is tested again there, after its drop handler
    // has run.
    fileDragExit(files);
}

// ---- text ----

namespace {

// Packs text as if it were a component drag with no source component, so that the item callbacks
// can serve it. When no description can be made, an empty string stands in and resolve() decides.
juce::DragAndDropTarget::SourceDetails text_details(const juce::String &text, int x, int y)
{
    const char *description = jdrag_fortext(text.toRawUTF8());
    return {juce::var(juce::String::fromUTF8(description ? description : "")), nullptr, {x, y}};
}

} // namespace

bool DragRecipient::isInterestedInTextDrag(const juce::String &text)
{
    // The position is not read when asking for interest, nor on exit, so zeros do for both.
    return isInterestedInDragSource(text_details(text, 0, 0));
}

void DragRecipient::textDragEnter(const juce::String &text, int x, int y)
{
    itemDragEnter(text_details(text, x, y));
}

void DragRecipient::textDragMove(const juce::String &text, int x, int y)
{
    itemDragMove(text_details(text, x, y));
}

void DragRecipient::textDragExit(const juce::String &text)
{
    itemDragExit(text_details(text, 0, 0));
}

void DragRecipient::textDropped(const juce::String &text, int x, int y)
{
    itemDropped(text_details(text, x, y));
}

void DragRecipient::timerCallback()
{
    if (!coordinateComponent || !hoveredDrag) {
        stopTimer();
        return;
    }
    int sx = 0, sy = 0;
    kiv::patcherview::input_state().pointer(&sx, &sy);
    // A mouse at rest sends no moves, so the position comes from the pointer itself. A null source
    // component makes getLocalPoint() read the point as a screen position.
    const juce::Point<int> at = coordinateComponent->getLocalPoint(nullptr, juce::Point<int>(sx, sy));
    sendDragMove(hoveredDrag, dragSource.get(), at.x, at.y);
}

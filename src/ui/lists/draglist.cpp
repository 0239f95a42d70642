// The drag list host: makes the list (and the grid with their holder) for a
// view, hands them to the view as its owner's contained component, and
// passes size, colour, refresh and view-switch requests on to them while
// they live. A view that frees them, or one not yet given them, leaves
// nothing to touch.
#include "ui/lists/draglist.h"

#include "kernel/builtin.h"
#include "ui/lists/list_calls.h"
#include "ui/lists/playlist.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

namespace {

// Set by draglist_classinit, which has to run before draglist_new can allocate.
kiv_class *g_draglist = nullptr;

// Null in two cases: no list was made yet, or the view deleted it and the SafePointer cleared
// itself.
PlaylistComponent *list_of(t_draglist *x)
{
    return x->list ? x->list->getComponent() : nullptr;
}

PhotoGridStandIn *grid_of(t_draglist *x)
{
    return x->grid ? x->grid->getComponent() : nullptr;
}

// Deletes the SafePointer handles, not the components they watch. The fields go back to null, so a
// second call does nothing.
void forget(t_draglist *x)
{
    delete x->list;
    delete x->holder;
    delete x->grid;
    x->list = nullptr;
    x->holder = nullptr;
    x->grid = nullptr;
    x->listRoot = nullptr;
}

// The count goes up even when the owner is gone or is no box; the redraw itself needs a live box.
void redraw_owner(t_draglist *x)
{
    x->redraws++;
    if (kiv::ui::lists::live(x->owner, x->ownerSerial) && class_is_box(object_class(x->owner)))
        jbox_redraw(static_cast<kiv_jbox *>(x->owner));
}

// withGrid arrives as a pointer and serves as a flag: non-null asks for the grid.
void *draglist_new(void *owner, void *withGrid)
{
    auto *x = static_cast<t_draglist *>(object_alloc(g_draglist));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->ownerSerial = owner ? object_serial(owner) : 0;
    x->view = nullptr;
    x->withGrid = withGrid ? 1 : 0;
    x->listRoot = nullptr;
    x->list = nullptr;
    x->holder = nullptr;
    x->grid = nullptr;
    x->rowSize = 30.0;
    x->redraws = 0;
    return x;
}

void draglist_free(t_draglist *x)
{
    // the components are the view's
    forget(x);
}

void *draglist_newpatcherview(t_draglist *x, void *view)
{
    kiv_symbol *contain = gensym("setcontainedcomponent");
    // Checked before anything is forgotten or made, so a refused view leaves the present
    // components recorded and leaks nothing.
    if (!view || !zgetfn(view, contain)) {
        object_error(&x->ob, "the view takes no contained component");
        return nullptr;
    }
    // The host follows one view at a time: components given to an earlier view live on there but
    // get no further requests from here.
    forget(x);
    x->view = view;
    auto *list = new PlaylistComponent(view, x, x->owner);
    list->rowHeight = x->rowSize;
    list->setVisible(true);
    juce::Component *contained = list;
    if (x->withGrid) {
        auto *grid = new PhotoGridStandIn(x, x->owner, view);
        // The grid starts hidden, so the list is what shows until draglist_showview changes it.
        grid->setVisible(false);
        auto *holder = new DoubleHolderComponent(list, grid);
        x->holder = new juce::Component::SafePointer<DoubleHolderComponent>(holder);
        x->grid = new juce::Component::SafePointer<PhotoGridStandIn>(grid);
        contained = holder;
    }
    x->list = new juce::Component::SafePointer<PlaylistComponent>(list);
    x->listRoot = list->getPlaylistRootItem();
    PlaylistRootItem *root = x->listRoot;
    object_method(view, contain, x->owner, contained);
    return root;
}

void *draglist_freepatcherview(t_draglist *x, void *view)
{
    // A view other than the recorded one is ignored, so closing an older view does not drop the
    // newer one's components.
    if (view && view == x->view) {
        forget(x);
        x->view = nullptr;
    }
    return nullptr;
}

void draglist_size(t_draglist *x, double size)
{
    if (size == x->rowSize)
        return;
    // Kept even when there is no list, as draglist_newpatcherview gives it to the next one.
    x->rowSize = size;
    PlaylistComponent *list = list_of(x);
    if (!list)
        return;
    list->getPlaylistRootItem()->treeHasChanged();
    list->rowHeight = size;
    redraw_owner(x);
}

void draglist_refresh(t_draglist *x)
{
    PlaylistComponent *list = list_of(x);
    if (!list)
        return;
    list->rebuildRows();
    // Read again after the rebuild, so that listRoot agrees with the root the list has now.
    x->listRoot = list->getPlaylistRootItem();
    if (PhotoGridStandIn *grid = grid_of(x))
        grid->refresh();
    redraw_owner(x);
}

void draglist_bgcolor(t_draglist *x, kiv_jrgba *c)
{
    if (PlaylistComponent *list = list_of(x); list && c)
        list->bgcolor = *c;
}

void draglist_showview(t_draglist *x, kiv_atom_long which)
{
    PlaylistComponent *list = list_of(x);
    PhotoGridStandIn *grid = grid_of(x);
    // Both must be alive, otherwise hiding one could leave the area empty. A host without a grid
    // keeps its list shown.
    if (!x->withGrid || !list || !grid)
        return;
    list->setVisible(which == 0);
    grid->setVisible(which != 0);
}

} // namespace

// ---- the holder ----

DoubleHolderComponent::DoubleHolderComponent(juce::Component *a, juce::Component *b) : first(a), second(b)
{
    // addChildComponent leaves visibility alone, so the grid hidden by draglist_newpatcherview
    // stays hidden.
    if (first)
        addChildComponent(first.get());
    if (second)
        addChildComponent(second.get());
}

// Deleting the children also clears the host's SafePointers to them, so list_of and grid_of answer
// null from then on.
DoubleHolderComponent::~DoubleHolderComponent()
{
    second.reset();
    first.reset();
}

// The hidden one is sized too, so switching views needs no new layout.
void DoubleHolderComponent::resized()
{
    if (first)
        first->setBounds(getLocalBounds());
    if (second)
        second->setBounds(getLocalBounds());
}

kiv_err draglist_classinit()
{
    kiv_class *c = class_new("draglist", kmeth(draglist_new), kmeth(draglist_free), sizeof(t_draglist), nullptr,
                             KIV_A_CANT, 0);
    if (!c)
        return -1;
    class_addmethod(c, kmeth(draglist_newpatcherview), "newpatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(draglist_freepatcherview), "freepatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(draglist_size), "size", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(draglist_refresh), "refresh", 0);
    class_addmethod(c, kmeth(draglist_bgcolor), "bgcolor", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(draglist_showview), "showview", KIV_A_CANT, 0);
    class_register(gensym("nobox"), c);
    g_draglist = c;
    return 0;
}

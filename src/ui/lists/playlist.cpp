// The playlist view and its tree items. Every row message and drop may make
// the owner rebuild the rows (deleting the item and its row component while
// its handler runs): the handlers copy what they send first and touch
// neither afterwards.
#include "ui/lists/playlist.h"

#include "boxes/jdrag.h"
#include "graphics/context/jgraphics_shared.h"
#include "graphics/input/jinput_shared.h"
#include "ui/lists/list_calls.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_patcher.h>

#include <cmath>
#include <vector>

using kiv::ui::lists::call;

namespace {

juce::Colour colour_of(const kiv_jrgba &c)
{
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

kiv_atom_long modifier_word(const juce::MouseEvent &e)
{
    return jkeyboard_translatemodifiers(kiv_int32(e.mods.getRawFlags()), 0);
}

// Gives one symbol atom per path, in the order of the list. The vector owns the array, so a
// handler that passes av.data() to the client must keep the vector until the call returns.
std::vector<kiv_atom> file_atoms(const juce::StringArray &files)
{
    std::vector<kiv_atom> av(size_t(files.size()));
    for (int i = 0; i < files.size(); i++)
        atom_setsym(&av[size_t(i)], gensym(files[i].toRawUTF8()));
    return av;
}

// The row component of an item: transparent (the tree paints the item under
// it), it hands the pointer to its item in the tree content's coordinates.
class PlaylistRowComponent : public juce::Component {
public:
    explicit PlaylistRowComponent(PlaylistItem &i) : item(i) {}
    void mouseDown(const juce::MouseEvent &e) override { item.itemMouseDown(inContent(e)); }
    void mouseUp(const juce::MouseEvent &e) override { item.itemMouseUp(inContent(e)); }
    void mouseDrag(const juce::MouseEvent &e) override { item.itemMouseDrag(inContent(e)); }
    void mouseEnter(const juce::MouseEvent &e) override { item.itemMouseEnter(inContent(e)); }
    void mouseMove(const juce::MouseEvent &e) override { item.itemMouseMove(inContent(e)); }
    void mouseExit(const juce::MouseEvent &e) override { item.itemMouseExit(inContent(e)); }

private:
    // A plain reference: the component must not handle the pointer once its item has been deleted.
    PlaylistItem &item;
    // Moves the event from the row's own coordinates to those of the tree's scrolled content,
    // which is what sendRowMouse expects when it takes off the rows above. With rows 30 high, a
    // pointer 10 pixels down row 2 becomes y = 70 here, and 70 - 60 gives 10 again. An item in no
    // tree passes the event on unchanged.
    juce::MouseEvent inContent(const juce::MouseEvent &e)
    {
        auto *tree = item.getOwnerView();
        auto *content = tree ? tree->getViewport()->getViewedComponent() : nullptr;
        return content ? e.getEventRelativeTo(content) : e;
    }
};

} // namespace

// ---- the view ----

PlaylistComponent::PlaylistComponent(void *view, void *h, void *o)
    : patcherView(view), host(h), owner(o), ownerSerial(o ? object_serial(o) : 0)
{
    rootItem = std::make_unique<PlaylistRootItem>(this, owner, patcherView);
    tree = std::make_unique<juce::TreeView>("");
    addAndMakeVisible(tree.get());
    tree->setIndentSize(0);
    tree->setDefaultOpenness(true);
    tree->setRootItemVisible(false);
    tree->setMultiSelectEnabled(false);
    tree->setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colour(0xFFFF4500u));
    tree->setRootItem(rootItem.get());
    // The rows are children of a hidden root, so a closed root would show an empty list with
    // nothing to open it by.
    if (!rootItem->isOpen())
        rootItem->setOpen(true);
    rebuildRows();
}

PlaylistComponent::~PlaylistComponent()
{
    // The tree doesn't own its root item, so it is detached first. The tree then goes before the
    // items, because the row components it holds refer to them.
    tree->setRootItem(nullptr);
    tree.reset();
    rootItem.reset();
}

void PlaylistComponent::rebuildRows()
{
    if (!tree)
        return;
    // This deletes the row items, so a PlaylistItem pointer kept from before is dangling from here
    // on. The root item itself stays.
    rootItem->clearSubItems();
    // A count of zero or less leaves the list empty.
    const auto n = kiv_atom_long(call(owner, ownerSerial, "getnumitems"));
    for (kiv_atom_long i = 0; i < n; i++)
        rootItem->addSubItem(new PlaylistItem(this, owner, patcherView, int(i), 0));
    rootItem->treeHasChanged();
}

void *PlaylistComponent::sendRowMouse(kiv_symbol *selector, void *to, int row, const juce::MouseEvent &e,
                                      double *rowWidth)
{
    // These two selectors get the point as it came. The tree gives a double click relative to its
    // item already, while a drag from the row component reaches the client in content coordinates.
    const bool unchanged = selector == gensym("itemdoubleclicked") || selector == gensym("itemdragged");
    kiv_pt pt{double(e.position.x), double(e.position.y)};
    if (!unchanged)
        pt.y -= row * rowHeight;
    kiv_atom_long mods = modifier_word(e);
    // For the owner this is the serial recorded at construction, not one read afresh from a
    // pointer that may have outlived its object.
    const uint64_t serial = to == owner ? ownerSerial : (to ? object_serial(to) : 0);
    // The point, the width and the modifier word go as addresses of the caller's or this method's
    // locals, so the receiver may use them only during the call.
    return call(to, serial, selector->name, kiv_atom_long(row), &pt, rowWidth, &mods);
}

void PlaylistComponent::paint(juce::Graphics &g)
{
    // With the owner gone, the colours last read are used.
    if (kiv::ui::lists::live(owner, ownerSerial)) {
        object_attr_getjrgba(owner, gensym("bgcolor"), &bgcolor);
        object_attr_getjrgba(owner, gensym("elementcolor"), &elementcolor);
    }
    g.fillAll(colour_of(bgcolor));
    g.setColour(colour_of(elementcolor));
    const int bottom = g.getClipBounds().getBottom();
    const float w = float(getWidth());
    double y = 0;
    if (rowHeight <= 0)
        return;
    // Separators start at the top and stop at the clip's bottom: rows 30 high and a bottom of 70
    // give lines at 0, 30 and 60.
    while (y < bottom) {
        g.fillRect(0.0f, float(y), w, 1.0f);
        y = std::trunc(y + rowHeight);
    }
}

void PlaylistComponent::resized()
{
    tree->setBounds(getLocalBounds());
}

// ---- the items ----

PlaylistItem::PlaylistItem(PlaylistComponent *c, void *cl, void *p, int i, double w)
    : component(c), client(cl), clientSerial(cl ? object_serial(cl) : 0), proxy(p), index(i), width(w)
{
}

bool PlaylistItem::clientLive() const
{
    return kiv::ui::lists::live(client, clientSerial);
}

int PlaylistItem::getItemHeight() const
{
    return component ? int(std::lround(component->rowHeight)) : 0;
}

// Lends the view behind proxy a graphics context made on g, so that what the client draws through
// that view lands in this row. The client must not rebuild the rows from "paintitem": proxy and
// width are still used after it returns.
void PlaylistItem::paintItem(juce::Graphics &g, int w, int h)
{
    if (index < 0)
        return;
    kiv_jgraphics *jg = jgraphics_create_for_view(&g, nullptr, w, h);
    // The view's earlier context is kept and put back below, so a paint running inside another
    // doesn't lose the outer one.
    kiv_jgraphics *before = proxy ? patcherview_get_jgraphics(proxy) : nullptr;
    if (proxy)
        patcherview_set_jgraphics(proxy, jg);
    if (clientLive() && zgetfn(client, gensym("paintitem"))) {
        auto *parent = getParentItem();
        const kiv_atom_long position = parent ? getIndexInParent() : 0;
        jgraphics_save(jg);
        jgraphics_clip(jg, 0, 0, w, h);
        call(client, clientSerial, "paintitem", proxy, kiv_atom_long(index), position, double(w), double(h));
        jgraphics_restore(jg);
    }
    // This must come before the destroy, or the view would be left holding a context that no
    // longer exists.
    if (proxy)
        patcherview_set_jgraphics(proxy, before);
    jgraphics_destroy(jg);
    // Mouse messages send this width; until the first paint it is the constructor's value.
    width = w;
}

// A click without the right button goes straight to the client. A right click asks the client for
// a menu, shows it at the click, and reports the choice in a second message.
void PlaylistItem::itemClicked(const juce::MouseEvent &e)
{
    // copies first: the client may rebuild the rows
    void *cl = client;
    const uint64_t serial = clientSerial;
    const kiv_atom_long idx = index;
    double w = width;
    if (!e.mods.isRightButtonDown()) {
        kiv_pt pt{double(e.position.x), double(e.position.y)};
        kiv_atom_long mods = modifier_word(e);
        call(cl, serial, "itemclicked", idx, &pt, &w, &mods);
        return;
    }
    void *menu = nullptr, *menuOwner = nullptr;
    // The client answers through the two pointers; if menu stays null, nothing is shown.
    call(cl, serial, "getcontextualmenu", idx, &menu, &menuOwner);
    if (!menu || !component)
        return;
    juce::Component::SafePointer<PlaylistComponent> safe(component);
    void *view = component->getPlaylistPatcherView();
    if (!view)
        return;
    // The item's place in the tree content plus the click within the item makes the canvas point.
    // With rows 30 high, a click 5 pixels down row 2 has y = 60 + 5 = 65.
    const auto at = getItemPosition(false).getPosition();
    kiv_int32 sx = 0, sy = 0;
    call(view, object_serial(view), "canvastoscreen", double(at.x + e.x), double(at.y + e.y), &sx, &sy);
    const kiv_atom_long chosen = jpopupmenu_popup(static_cast<kiv_jpopupmenu *>(menu), kiv_pt{double(sx), double(sy)}, 0);
    // Only a positive choice is reported, with the row and client copied before the menu ran. The
    // menu itself isn't freed here.
    if (chosen > 0)
        call(cl, serial, "contextualmenuresult", idx, chosen);
}

// Copies what the call needs out of the item and reads no member after it, since the client may
// delete the item meanwhile. The width goes as a local copy, so a client that writes to it doesn't
// change the item. Without a component the answer is null, which the two wants... methods turn
// into false.
void *PlaylistItem::send(const char *selector, const juce::MouseEvent &e)
{
    PlaylistComponent *c = component;
    void *cl = client;
    const int idx = index;
    double w = width;
    return c ? c->sendRowMouse(gensym(selector), cl, idx, e, &w) : nullptr;
}

void PlaylistItem::itemDoubleClicked(const juce::MouseEvent &e) { send("itemdoubleclicked", e); }
void PlaylistItem::itemMouseDown(const juce::MouseEvent &e) { send("itemmousedown", e); }
void PlaylistItem::itemMouseUp(const juce::MouseEvent &e) { send("itemmouseup", e); }
void PlaylistItem::itemMouseDrag(const juce::MouseEvent &e) { send("itemdragged", e); }
void PlaylistItem::itemMouseEnter(const juce::MouseEvent &e) { send("itemmouseenter", e); }
void PlaylistItem::itemMouseMove(const juce::MouseEvent &e) { send("itemmousemove", e); }
void PlaylistItem::itemMouseExit(const juce::MouseEvent &e) { send("itemmouseexit", e); }
bool PlaylistItem::wantsMouseClick(const juce::MouseEvent &e) { return send("wantsmouseclick", e) != nullptr; }
bool PlaylistItem::wantsMouseDrag(const juce::MouseEvent &e) { return send("wantsmousedrag", e) != nullptr; }

void PlaylistItem::itemSelectionChanged(bool selected)
{
    call(client, clientSerial, "itemselected", kiv_atom_long(selected ? index : 0));
}

juce::String PlaylistItem::getTooltip()
{
    kiv_symbol *hint = nullptr;
    call(client, clientSerial, "getitemhint", kiv_atom_long(index), &hint);
    // An empty string makes the toolkit show no tooltip.
    return hint ? juce::String::fromUTF8(hint->name) : juce::String();
}

juce::var PlaylistItem::getDragSourceDescription()
{
    kiv_jdrag *drag = jdrag_reset();
    kiv_symbol *role = nullptr, *name = nullptr;
    // An empty description tells the tree not to start a drag, so a client that answers null keeps
    // the row in place.
    if (!call(client, clientSerial, "getdragdescription", kiv_atom_long(index), &role, &name))
        return juce::String();
    object_attr_setsym(client, gensym("dragrole"), role);
    call(client, clientSerial, "setname", name);
    jdrag_additem(drag, client, 1);
    // This string is all that travels with the drag; the two drag-source handlers turn it back
    // into a drag with jdrag_fromstring.
    return juce::String(jdrag_describe(drag));
}

bool PlaylistItem::isInterestedInFileDrag(const juce::StringArray &files)
{
    auto av = file_atoms(files);
    return call(client, clientSerial, "candropfiles", kiv_atom_long(index), kiv_atom_long(av.size()), av.data()) !=
           nullptr;
}

// A drop between rows reaches the root, a drop on a row reaches that row. Between rows 2 and 3 the
// client gets place 3 and flag 0; on row 2 it gets place 2 and flag 1.
void PlaylistItem::filesDropped(const juce::StringArray &files, int insertIndex)
{
    juce::Component::SafePointer<PlaylistComponent> safe(component);
    void *cl = client;
    const uint64_t serial = clientSerial;
    const bool root = index < 0;
    const kiv_atom_long where = root ? insertIndex : index;
    // Tested here as well so that a drop on a dead client posts an error.
    if (!kiv::ui::lists::live(cl, serial)) {
        error("zgetfn (%s): corrupt object", "dropfiles");
        return;
    }
    auto av = file_atoms(files);
    const bool changed = call(cl, serial, "dropfiles", where, kiv_atom_long(root ? 0 : 1),
                              kiv_atom_long(av.size()), av.data()) != nullptr;
    // This has to stay the last step: rebuilding deletes this item if it is a row. The safe
    // pointer covers a client that closed the whole view during the call.
    if (changed && safe)
        safe->rebuildRows();
}

bool PlaylistItem::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details)
{
    kiv_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    // Row and flag are both sent as 0 whatever the item, so the client judges the drag alone here
    // and learns the place only from the drop.
    return drag && call(client, clientSerial, "item_acceptsdrag", kiv_atom_long(0), kiv_atom_long(0),
                        static_cast<void *>(drag)) != nullptr;
}

void PlaylistItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex)
{
    kiv_jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (!drag)
        return;
    juce::Component::SafePointer<PlaylistComponent> safe(component);
    const bool root = index < 0;
    // The place is worked out as in filesDropped, but the flag comes first: between rows 2 and 3
    // sends 0, 3 and on row 2 sends 1, 2.
    const bool changed = call(client, clientSerial, "item_dragdrop", kiv_atom_long(root ? 0 : 1),
                              kiv_atom_long(root ? insertIndex : index), static_cast<void *>(drag)) != nullptr;
    if (changed && safe)
        safe->rebuildRows();
}

// The root has no row on the screen and gets no component. The tree owns the one returned for a
// row.
std::unique_ptr<juce::Component> PlaylistItem::createItemComponent()
{
    if (index < 0)
        return nullptr;
    return std::make_unique<PlaylistRowComponent>(*this);
}

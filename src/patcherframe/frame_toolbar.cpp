// The patcher toolbar: its items from the interface definition's tables, the
// pinned state and the slides, the pin, the hover reveal and the
// customisation menu.
#include "patcherframe/frame_toolbar.h"

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "ui/menus/interface.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/menubar.h"

#include <cstring>

namespace kiv::patcherframe {

namespace {

// Symbols are unique per text, which is why names in this code are compared by pointer.
kiv_symbol *S(const char *s) { return gensym(s); }

// The replacement clock sits in a function's static, so it exists from its first use on. While it
// is empty, toolbar_now reads the system's time in milliseconds.
std::function<int64_t()> &clock_fn()
{
    static std::function<int64_t()> f;
    return f;
}

juce::Colour theme(const char *name) { return kiv::toolbar::themeColour(name); }

FrameRect frect(juce::Rectangle<int> r) { return {r.getX(), r.getY(), r.getWidth(), r.getHeight()}; }

} // namespace

// The name under which an item is matched with commands and with the patcher's include and exclude
// calls. A menu's non-empty "id" wins over the item's own name, and an empty id falls back to that
// name. Null in gives null out.
kiv_symbol *toolbar_definition_name(kiv_toolbaritem *definition)
{
    if (!definition)
        return nullptr;
    if (kiv_jmenu *menu = toolbaritem_getmenu(definition))
        if (kiv_symbol *id = object_attr_getsym(menu, S("id")); id && id->name[0])
            return id;
    return toolbaritem_getname(definition);
}

int64_t toolbar_now()
{
    return clock_fn() ? clock_fn()() : juce::Time::currentTimeMillis();
}

void toolbar_set_clock(std::function<int64_t()> clock)
{
    clock_fn() = std::move(clock);
}

// ---- the factory and its two small items ----

PatcherToolbarItemFactory::Spacer::Spacer() : juce::ToolbarItemComponent(kToolbarSpacerId, {}, false) {}

bool PatcherToolbarItemFactory::Spacer::getToolbarItemSizes(int thickness, bool, int &preferred, int &minimum,
                                                           int &maximum)
{
    const ToolbarItemSizes s = toolbar_spacer_sizes(thickness, getEditingMode() == editableOnPalette);
    preferred = s.preferred;
    minimum = s.minimum;
    maximum = s.maximum;
    return true;
}

PatcherToolbarItemFactory::MarginComponent::MarginComponent(PatcherToolbarComponent *toolbar)
    : juce::ToolbarItemComponent(kToolbarMarginId, "margin", false), toolbar_(toolbar)
{
}

bool PatcherToolbarItemFactory::MarginComponent::getToolbarItemSizes(int, bool, int &preferred, int &minimum,
                                                                    int &maximum)
{
    // The margin is as long as the toolbar is thick, a square: a vertical toolbar 30 wide gets
    // margins 30 high. Equal minimum and maximum keep the layout from stretching or squeezing it.
    preferred = minimum = maximum = toolbar_->isVertical() ? toolbar_->getWidth() : toolbar_->getHeight();
    return true;
}

// Collects the definitions once, when the factory is made. A toolbar group has a toolbar for each
// side, while a name that is just a single toolbar fills the bottom side alone. An empty or
// unknown name leaves the list empty, and the toolbar then has no items.
PatcherToolbarItemFactory::PatcherToolbarItemFactory(PatcherToolbarComponent *toolbar, kiv_symbol *name, int side)
    : toolbar_(toolbar), side_(side)
{
    kiv_toolbar *t = nullptr;
    if (name && name->name[0]) {
        if (toolbargroup_lookup(name))
            t = toolbargroup_gettoolbar(name, side);
        else if (side == kFrameBottom)
            t = toolbar_lookup(name);
    }
    if (!t)
        return;
    toolbarName_ = object_attr_getsym(t, S("id"));
    const kiv_atom_long n = toolbar_getitemcount(t);
    // Null entries are left out, so every index into definitions_ gives a usable definition.
    for (kiv_atom_long i = 0; i < n; i++)
        if (kiv_toolbaritem *it = toolbar_getitem(t, i))
            definitions_.push_back(it);
}

PatcherToolbarItemFactory::~PatcherToolbarItemFactory() = default;

// Definition index 2 gets id 3, and createItem turns id 3 back into index 2. The shift by one
// keeps 0 free. Separators and spacers are recognised by name and get their fixed special id
// instead.
int PatcherToolbarItemFactory::idOf(size_t index) const
{
    kiv_symbol *n = toolbar_definition_name(definitions_[index]);
    const int special = toolbar_special_id(n ? n->name : nullptr);
    return special ? special : int(index) + 1;
}

void PatcherToolbarItemFactory::getAllToolbarItemIds(juce::Array<int> &ids)
{
    bool seen[4] = {};
    static const int specials[4] = {kToolbarSeparatorId, kToolbarFixedSpacerId, kToolbarFlexibleSpacerId,
                                    kToolbarSpacerId};
    for (size_t i = 0; i < definitions_.size(); i++) {
        const int id = idOf(i);
        if (id > 0)
            ids.add(id);
        for (int k = 0; k < 4; k++)
            if (id == specials[k])
                seen[k] = true;
    }
    // A special id may occur many times among the definitions but is added here once, after the
    // loop. This is the list of what can be created, not the order on the toolbar.
    for (int k = 0; k < 4; k++)
        if (seen[k])
            ids.add(specials[k]);
    if (side_ >= kFrameLeft)
        ids.add(kToolbarMarginId);
}

// The order shown on the toolbar, so separators and spacers repeat here at each of their places. A
// vertical toolbar gets a margin at both ends. Without definitions the set stays empty: the two
// margins alone would count as items and bring a pin to an empty toolbar.
void PatcherToolbarItemFactory::getDefaultItemSet(juce::Array<int> &ids)
{
    if (definitions_.empty())
        return;
    const bool vertical = side_ >= kFrameLeft;
    if (vertical)
        ids.add(kToolbarMarginId);
    for (size_t i = 0; i < definitions_.size(); i++)
        ids.add(idOf(i));
    if (vertical)
        ids.add(kToolbarMarginId);
}

juce::ToolbarItemComponent *PatcherToolbarItemFactory::createItem(int id)
{
    // The item keeps the definition it was made from, and the toolkit's toolbar takes over the
    // component returned here. Separators and the toolkit's own two spacers are built by the
    // toolkit, so other ids give null.
    if (id >= 1 && size_t(id) <= definitions_.size())
        return new PatcherToolbarItemComponent(toolbar_, id, definitions_[size_t(id) - 1]);
    if (id == kToolbarMarginId)
        return new MarginComponent(toolbar_);
    if (id == kToolbarSpacerId)
        return new Spacer();
    return nullptr;
}

// Brings each item in line with its definition's state for the current view. It runs on every
// resize of the toolbar and when the window's activity changes, so it must not set off any action
// itself.
void PatcherToolbarItemFactory::refreshItemStates()
{
    void *view = toolbar_->getFrame()->getCurrentPatcherView();
    if (view && object_isnogood(view))
        view = nullptr;
    const bool active = toolbar_->isWindowActive();
    for (int i = 0; i < toolbar_->getNumItems(); i++) {
        juce::ToolbarItemComponent *c = toolbar_->getItemComponent(i);
        const int id = c ? c->getItemId() : 0;
        // Separators, spacers and margins have no definition and are passed over.
        if (id < 1 || size_t(id) > definitions_.size())
            continue;
        kiv_atom_long on = 0, enabled = 1;
        toolbaritem_getstate(definitions_[size_t(id) - 1], view, &on, &enabled);
        // An item is enabled only when its definition says so and the window is active, so an
        // inactive window shows all these items disabled.
        c->setEnabled(active && enabled != 0);
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(c)) {
            // Without notification, since a refresh that reported a toggle would look like a click
            // on the item.
            item->setToggleState(on != 0, juce::dontSendNotification);
            item->refreshCaption(view);
            // Items with this flag are painted again at every refresh, even when neither state nor
            // caption has changed.
            if (item->commandFlags() & 0x4000)
                item->repaint();
        }
    }
}

// ---- the toolbar ----

// Follows the toolbar's top-level component while it lives: a move or a
// resize made while a mouse button is held is the user's.
class PatcherToolbarComponent::WindowWatcher final : public juce::ComponentListener {
public:
    WindowWatcher(PatcherToolbarComponent *toolbar, juce::Component *top) : toolbar_(toolbar), top_(top)
    {
        top->addComponentListener(this);
    }
    ~WindowWatcher() override
    {
        // The window may be gone before the watcher, in which case the SafePointer is null and
        // there is nothing to unregister from.
        if (top_)
            top_->removeComponentListener(this);
    }
    WindowWatcher(const WindowWatcher &) = delete;
    WindowWatcher &operator=(const WindowWatcher &) = delete;
    juce::Component *top() const { return top_.getComponent(); }

    void componentMovedOrResized(juce::Component &, bool, bool) override
    {
        // Moves made by the program with no button held leave the flag alone. It is cleared later,
        // by isWindowInUserMoveOrResize or when the toolbar comes under another window.
        if (toolbar_->buttonDown())
            toolbar_->movedWithButton_ = true;
    }

private:
    PatcherToolbarComponent *toolbar_;
    juce::Component::SafePointer<juce::Component> top_;
};

PatcherToolbarComponent::PatcherToolbarComponent(PatcherFrameComponent *frame, int side) : frame_(frame), side_(side)
{
    // Left and right come after bottom and top in the side constants, so one comparison tells
    // vertical from horizontal.
    const bool vertical = side >= kFrameLeft;
    setVertical(vertical);
    // Only the thickness is fixed here. The length is kept, but at least 1, until the frame lays
    // the toolbar out.
    if (vertical)
        setSize(kToolbarThickness, std::max(getHeight(), 1));
    else
        setSize(std::max(getWidth(), 1), kToolbarThickness);
    setStyle(juce::Toolbar::iconsOnly);
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(false);
    rebuildItems();
    hover_ = std::make_unique<PatcherToolbarPatcherComponentMouseListener>(this);
    editor_ = std::make_unique<PatcherToolbarEditorMouseListener>(this);
    // With true the listener also hears presses on the items and the controls inside them, not
    // just on the bare toolbar.
    addMouseListener(editor_.get(), true);
    // Called by hand to set up the window watcher if there is a parent already. While the toolbar
    // is its own top-level component no watcher is made.
    parentHierarchyChanged();
    // the pinned preference, read from the frame's own view's patcher
    void *view = frame_->getFrameView();
    void *p = view && !object_isnogood(view) ? object_attr_getobj(view, S("patcher")) : nullptr;
    if (p && !object_isnogood(p)) {
        const long value = long(object_attr_getlong(p, S(toolbar_pinned_attribute(side))));
        const long mask = long(object_attr_getlong(p, S("toolbars_unpinned_last_save")));
        const bool pref = toolbar_pinned_preference(true, value, mask, side);
        // An empty toolbar keeps its default, because it has no pin to change it with. Pinned and
        // shown change together, so a toolbar whose preference is unpinned starts hidden.
        if (pref != pinned_ && getNumItems() > 0) {
            frame_->settleAnimations();
            pinned_ = shown_ = pref;
        }
    }
}

// The order matters. The hover listener reaches the frame through this toolbar when it
// unregisters, and the editor listener must be removed before it is deleted, since the toolbar
// holds just a pointer to it.
PatcherToolbarComponent::~PatcherToolbarComponent()
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    windowWatcher_.reset();
    pin_.reset();
    hover_.reset();
    removeMouseListener(editor_.get());
    editor_.reset();
    // Clearing lays the toolbar out, and resized builds the items anew when there is no factory.
    // The factory therefore stays until the items are gone.
    clear();
    juce::Toolbar::resized();
    factory_.reset();
}

// Throws away all item components and makes new ones from the toolbar named by the current view's
// "toolbarid". Pointers to the old items are dead afterwards.
void PatcherToolbarComponent::rebuildItems()
{
    // clearing and adding lay the toolbar out, which must not build again
    const juce::ScopedValueSetter<bool> guard(rebuilding_, true);
    void *view = frame_->getCurrentPatcherView();
    setName_ = view && !object_isnogood(view) ? object_attr_getsym(view, S("toolbarid")) : nullptr;
    // The name is never null from here on. An empty one finds no toolbar, so the result has no
    // items.
    if (!setName_)
        setName_ = S("");
    clear();
    factory_ = std::make_unique<PatcherToolbarItemFactory>(this, setName_, side_);
    addDefaultItems(*factory_);
    // The pin outlives a rebuild that leaves items and goes when there are none. It is brought to
    // the front each time because the new items were added above it.
    if (getNumItems() > 0) {
        if (!pin_)
            pin_ = std::make_unique<PatcherToolbarPinComponent>(this);
        addAndMakeVisible(pin_.get());
        pin_->toFront(false);
        placePin();
    } else {
        pin_.reset();
    }
    for (int i = 0; i < getNumItems(); i++)
        if (juce::ToolbarItemComponent *c = getItemComponent(i))
            c->setWantsKeyboardFocus(false);
}

void PatcherToolbarComponent::refreshItemStates()
{
    refreshes_++;
    if (factory_)
        factory_->refreshItemStates();
}

// Pins or unpins at once, with no slide. Nothing happens when the state is already right or the
// toolbar has no items.
void PatcherToolbarComponent::setPinned(bool pinned, bool relayout)
{
    if (pinned == pinned_ || getItemCount() == 0)
        return;
    // A slide heads for bounds worked out from the old state, so it is finished before the state
    // changes.
    frame_->settleAnimations();
    pinned_ = shown_ = pinned;
    // laid out again for this toolbar: the window takes or gives its room
    if (relayout)
        frame_->setRevealed(this);
}

void PatcherToolbarComponent::setAllToolbarsPinned(bool pinned)
{
    for (int side : {kFrameBottom, kFrameTop, kFrameLeft, kFrameRight})
        if (PatcherToolbarComponent *t = frame_->getToolbar(side))
            t->setPinned(pinned, true);
}

void PatcherToolbarComponent::showToolbar()
{
    // A toolbar in an inactive window is not revealed, even with the mouse at its edge.
    if (shown_ || !isVisible() || !isWindowActive())
        return;
    // Set before the slide, because getTargetBounds reads shown_ to choose between the shown and
    // the hidden place.
    shown_ = true;
    slideToTarget(kToolbarSlideMs);
}

// A permanently shown toolbar or one with a hold on it stays. Unlike showToolbar this does not ask
// for an active window, so a toolbar can still go after its window was deactivated.
void PatcherToolbarComponent::hideToolbar()
{
    if (!shown_ || isPermanentlyShown() || holdCount_ != 0)
        return;
    shown_ = false;
    slideToTarget(kToolbarSlideMs);
}

bool PatcherToolbarComponent::isPermanentlyShown() const
{
    const int mode = frame_->getToolbarMode();
    // Mode 0 never holds the toolbar, mode 1 always does, and any other mode leaves it to the pin.
    return mode == 0 ? false : mode == 1 ? true : pinned_;
}

bool PatcherToolbarComponent::isAnimating() const
{
    return juce::Desktop::getInstance().getAnimator().isAnimating(const_cast<PatcherToolbarComponent *>(this));
}

// Besides a window that is active itself, a floating window counts as active, and so does the
// window whose owner is the program's active non-floating one. Without a top-level window the
// answer is false. A test value of 0 or more overrides all of this.
bool PatcherToolbarComponent::isWindowActive() const
{
    if (activeForTesting_ >= 0)
        return activeForTesting_ != 0;
    auto *w = findParentComponentOfClass<juce::TopLevelWindow>();
    if (!w)
        return false;
    if (w->isActiveWindow())
        return true;
    if (auto *k = dynamic_cast<kiv::windows::KivTopLevelWindow *>(w)) {
        if (k->floating())
            return true;
        void *active = kiv_getactivenonfloatingwindow();
        return active && active == k->owner();
    }
    return false;
}

void PatcherToolbarComponent::parentHierarchyChanged()
{
    juce::Toolbar::parentHierarchyChanged();
    juce::Component *top = getTopLevelComponent();
    // This runs for a change at any level above the toolbar, but the watcher is replaced only when
    // the top-level component is a different one.
    if (windowWatcher_ && windowWatcher_->top() == top)
        return;
    windowWatcher_.reset();
    // A drag noted under the old window says nothing about the new one.
    movedWithButton_ = false;
    if (top && top != this)
        windowWatcher_ = std::make_unique<WindowWatcher>(this, top);
}

bool PatcherToolbarComponent::buttonDown() const
{
    if (buttonForTesting_ >= 0)
        return buttonForTesting_ != 0;
    // Asks the system for the buttons at this moment. The state kept from the last mouse event
    // could be old while the system itself moves the window.
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}

bool PatcherToolbarComponent::isWindowInUserMoveOrResize() const
{
    // the move ends with the button's release
    if (movedWithButton_ && !buttonDown())
        movedWithButton_ = false;
    return movedWithButton_;
}

// Spacers, separators and margins fail the cast and are passed over. The first item whose name is
// this same symbol wins, and null means that none has it.
PatcherToolbarItemComponent *PatcherToolbarComponent::findItemByName(kiv_symbol *name) const
{
    for (int i = 0; i < getNumItems(); i++)
        if (auto *item = dynamic_cast<PatcherToolbarItemComponent *>(getItemComponent(i)))
            if (toolbar_definition_name(item->getDefinition()) == name)
                return item;
    return nullptr;
}

void PatcherToolbarComponent::setMouseOverToolbar(bool over)
{
    if (over == mouseOver_)
        return;
    mouseOver_ = over;
    // The pin paints itself only while the mouse is over the toolbar, so a change has to be
    // painted.
    repaint();
}

// True for the top toolbar alone, when the frame shows tabs or when the find or message bar is out
// with a visible bar in it. The pin's caption uses it to find its place.
bool PatcherToolbarComponent::hasTabBarAbove() const
{
    if (side_ != kFrameTop)
        return false;
    if (dynamic_cast<PatcherTabbedComponent *>(frame_->getContentComponent()))
        return true;
    for (const PatcherFrameBarContainerComponent *c : {frame_->findBarContainer(), frame_->messageBarContainer()})
        if (c && c->getBar() && c->isShown() && c->getBar()->isVisible())
            return true;
    return false;
}

void PatcherToolbarComponent::paint(juce::Graphics &g)
{
    const bool active = isWindowActive();
    // Painting is where a change of the window's activity is noticed. The new state is stored
    // first, so the hiding and the refresh run once per change and not at every paint.
    if (active != lastActive_) {
        lastActive_ = active;
        checkHideOnDeactivation();
        refreshItemStates();
    }
    g.fillAll(theme(active ? "toolbar_background_active" : "toolbar_background_inactive"));
}

void PatcherToolbarComponent::resized()
{
    // Setting the size in the constructor already leads here, before any factory exists, and the
    // items are then built at this point. During a rebuild the flag stops a second one from
    // starting inside it.
    if (!factory_ && !rebuilding_)
        rebuildItems();
    refreshItemStates();
    juce::Toolbar::resized();
    // Last, because the pin's place depends on where the items have just been laid out.
    placePin();
}

void PatcherToolbarComponent::moved()
{
    placePin();
}

// Finds a place for the pin near the middle that does not cover an item. With a width of 400 the
// middle is 200: an item from 180 to 230 puts the pin at 180, since 20 is less than 30. At equal
// distances the far edge is taken.
int PatcherToolbarComponent::getPinCentre()
{
    const bool vertical = isVertical();
    const int middle = vertical ? getHeight() / 2 : getWidth() / 2;
    const juce::Point<int> mid = vertical ? juce::Point<int>(getWidth() / 2, middle)
                                          : juce::Point<int>(middle, getHeight() / 2);
    juce::Component *c = getComponentAt(mid);
    // The hit may be a control inside an item, so this climbs to the toolbar's direct child.
    while (c && c != this && c->getParentComponent() != this)
        c = c->getParentComponent();
    if (!c || c == this || c == pin_.get())
        return middle;
    if (auto *item = dynamic_cast<juce::ToolbarItemComponent *>(c)) {
        // A fixed spacer is free room, so the pin goes to its centre. A flexible one can be long,
        // and the pin stays in the toolbar's middle.
        if (item->getItemId() == kToolbarFixedSpacerId)
            return vertical ? c->getBounds().getCentreY() : c->getBounds().getCentreX();
        if (item->getItemId() == kToolbarFlexibleSpacerId)
            return middle;
    }
    const int a = vertical ? c->getY() : c->getX();
    const int b = vertical ? c->getBottom() : c->getRight();
    return middle - a < b - middle ? a : b;
}

void PatcherToolbarComponent::placePin()
{
    if (!pin_)
        return;
    const int c = getPinCentre();
    // The pin is 14 long and 7 deep and lies on the edge that faces the frame's content: the top
    // edge of the bottom toolbar, the right edge of the left one. A centre of 200 gives it 193 to
    // 207.
    switch (side_) {
    case kFrameBottom:
        pin_->setBounds(c - 7, 0, 14, 7);
        break;
    case kFrameTop:
        pin_->setBounds(c - 7, getHeight() - 7, 14, 7);
        break;
    case kFrameLeft:
        pin_->setBounds(getWidth() - 7, c - 7, 7, 14);
        break;
    default:
        pin_->setBounds(0, c - 7, 7, 14);
        break;
    }
}

// Where the toolbar belongs for the present value of shown_, in its parent's coordinates. Callers
// change shown_ first and then ask.
juce::Rectangle<int> PatcherToolbarComponent::getTargetBounds() const
{
    const FrameRect t =
        toolbar_target_bounds(frect(frame_->getContentRect()), side_, getWidth(), getHeight(), shown_,
                              frame_->upperBarHeight());
    return {t.x, t.y, t.w, t.h};
}

void PatcherToolbarComponent::slideToTarget(int ms)
{
    const juce::Rectangle<int> target = getTargetBounds();
    if (ms >= 1)
        juce::Desktop::getInstance().getAnimator().animateComponent(this, target, 1.0f, ms, false, 3.0, 0.0);
    else
        setBounds(target);
}

bool PatcherToolbarComponent::isInHotZone(juce::Point<int> screenPoint) const
{
    // Hovering matters only in mode 2 and for an unpinned toolbar, as otherwise there is nothing
    // to reveal.
    if (frame_->getToolbarMode() != 2 || pinned_)
        return false;
    const FrameRect z =
        toolbar_hot_zone(frect(getTargetBounds()), side_, shown_, hotZoneMargin_, frame_->upperBarHeight(),
                         frame_->upperBarsHeight(), frect(frame_->getContentRect()));
    const juce::Component *parent = getParentComponent();
    // The zone is in the parent's coordinates, so the screen point is turned into those. Before
    // the toolbar has a parent the frame stands in for it.
    if (!parent)
        parent = frame_;
    const juce::Point<int> p = parent->getLocalPoint(nullptr, screenPoint);
    return juce::Rectangle<int>(z.x, z.y, z.w, z.h).contains(p);
}

void PatcherToolbarComponent::checkHideOnDeactivation()
{
    // an editing transaction open on the view's patcher
    bool transaction = false;
    void *view = frame_->getCurrentPatcherView();
    void *p = view && !object_isnogood(view) ? object_attr_getobj(view, S("patcher")) : nullptr;
    if (p && !object_isnogood(p))
        if (kiv_jpatchercontroller *c = controller_cast(jpatcher_get_controller(p)))
            transaction = c->transaction != nullptr;
    // With a transaction open the method goes on even in an active window: the items are not
    // refreshed, but an unpinned toolbar with no hold on it slides away.
    if (isVisible() && isWindowActive() && !transaction)
        return;
    if (!transaction)
        refreshItemStates();
    if (shown_ && !isPermanentlyShown() && holdCount_ == 0) {
        shown_ = false;
        slideToTarget(kToolbarSlideMs);
    }
}

// Offers to remove the clicked item and to add back the hidden ones, then builds the toolbar anew
// after a choice. An item of null, from a click on bare toolbar, leaves just the additions.
void PatcherToolbarComponent::showCustomiseMenu(juce::Point<int> screenPoint, PatcherToolbarItemComponent *item)
{
    void *view = frame_->getCurrentPatcherView();
    if (!view || object_isnogood(view))
        return;
    void *owner = object_attr_getobj(view, S("owner"));
    // With an owner of any other class than this one the toolbar cannot be customised, and no menu
    // comes.
    if (owner && !object_isnogood(owner) && object_classname(owner) != S("liveowner"))
        return;
    kiv_toolbaritem *removable = item ? item->getDefinition() : nullptr;
    // Commands in the "permanent" group cannot be removed, so for them the menu has no remove
    // entry.
    if (removable) {
        kiv_symbol **names = nullptr;
        const kiv_atom_long n = jcommandgroup_getcommands(S("permanent"), &names);
        kiv_symbol *name = toolbar_definition_name(removable);
        for (kiv_atom_long i = 0; i < n && names; i++)
            if (names[i] == name)
                removable = nullptr;
    }
    std::vector<kiv_toolbaritem *> hidden;
    if (PatcherToolbarItemFactory *f = factory_.get(); f && f->getToolbarName())
        if (kiv_toolbar *t = toolbar_lookup(f->getToolbarName()))
            for (kiv_atom_long i = 0; i < toolbar_getitemcount(t); i++) {
                kiv_toolbaritem *it = toolbar_getitem(t, i);
                kiv_symbol *name = it ? toolbar_definition_name(it) : nullptr;
                if (!name)
                    continue;
                // A view without this method cannot tell what is hidden, and that holds for all
                // items alike, so the search ends.
                if (!zgetfn(view, S("toolbarcommandvisible")))
                    break;
                kiv_jcommand *command = jcommand_lookup(name);
                if (!command)
                    continue; // an item without a command is always shown
                const bool allowed = object_method(view, S("toolbarcommandvisible"), command,
                                                   reinterpret_cast<void *>(intptr_t(0))) != nullptr;
                const bool shown = object_method(view, S("toolbarcommandvisible"), command,
                                                 reinterpret_cast<void *>(intptr_t(1))) != nullptr;
                // The command passes when asked with 0 but not when asked with 1. Items failing
                // both are not offered at all.
                if (allowed && !shown)
                    hidden.push_back(it);
            }
    if (!removable && hidden.empty())
        return;
    kiv_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 0, 11.0, 0);
    auto label = [](kiv_toolbaritem *it) {
        kiv_symbol *l = toolbaritem_getlabel(it);
        return std::string(l ? l->name : "");
    };
    char text[512];
    if (removable) {
        snprintf_tr(text, sizeof(text), "Remove %s from Toolbar", label(removable).c_str());
        // The remove entry has the id 5000, and the additions count from 1, so the third hidden
        // item has id 3 and is found at hiddenNames[2].
        jpopupmenu_additem(menu, 5000, text, nullptr, 0, 0, nullptr);
        if (!hidden.empty())
            jpopupmenu_addseparator(menu);
    }
    for (size_t i = 0; i < hidden.size(); i++) {
        snprintf_tr(text, sizeof(text), "Add %s", label(hidden[i]).c_str());
        jpopupmenu_additem(menu, kiv_atom_long(i) + 1, text, nullptr, 0, 0, nullptr);
    }
    // The names are taken before the menu opens. Symbols stay valid, so the choice can be carried
    // out without going back to the item definitions.
    kiv_symbol *removeName = removable ? toolbar_definition_name(removable) : nullptr;
    std::vector<kiv_symbol *> hiddenNames;
    for (kiv_toolbaritem *it : hidden)
        hiddenNames.push_back(toolbar_definition_name(it));
    const juce::Rectangle<int> b = getScreenBounds();
    juce::Component::SafePointer<PatcherToolbarComponent> self(this);
    kiv_atom_long chosen = 0;
    // The menu opens at the toolbar's edge facing the content and follows the mouse along the
    // toolbar's length.
    switch (side_) {
    case kFrameBottom:
        chosen = jpopupmenu_popup_atscreenrect(menu, {double(screenPoint.x), double(b.getY()), 1, 1}, 0);
        break;
    case kFrameTop:
        chosen = jpopupmenu_popup_atscreenrect(menu, {double(screenPoint.x), double(b.getBottom()), 1, 1}, 0);
        break;
    case kFrameLeft:
        chosen = jpopupmenu_popup_atscreenrect(menu, {double(b.getRight()), double(screenPoint.y), 50, 1}, 0);
        break;
    default:
        chosen = jpopupmenu_popup_leftofpt(menu, {double(b.getX() - 2), double(screenPoint.y)}, 0, 0);
        break;
    }
    jpopupmenu_destroy(menu);
    // the window may have closed while the menu was up
    if (!self)
        return;
    // The view is checked again, because it too may have gone while the menu was up.
    void *p = view && !object_isnogood(view) ? object_attr_getobj(view, S("patcher")) : nullptr;
    if (!p || object_isnogood(p))
        return;
    if (chosen == 5000 && removeName)
        object_method(p, S("excludetoolbaritem"), removeName);
    else if (chosen >= 1 && size_t(chosen) <= hiddenNames.size())
        object_method(p, S("includetoolbaritem"), hiddenNames[size_t(chosen) - 1]);
    else
        return;
    // The patcher's answer to the call may have closed the window, hence the second look at self.
    if (self)
        rebuildItems();
}

// ---- the pin ----

PatcherToolbarPinComponent::PatcherToolbarPinComponent(PatcherToolbarComponent *toolbar) : toolbar_(toolbar)
{
    if (toolbar->isVertical())
        setSize(7, 14);
    else
        setSize(14, 7);
}

PatcherToolbarPinComponent::~PatcherToolbarPinComponent()
{
    hideCaption();
}

bool PatcherToolbarPinComponent::isPinMode() const
{
    return toolbar_->getFrame()->getToolbarMode() == 2;
}

void PatcherToolbarPinComponent::mouseEnter(const juce::MouseEvent &)
{
    if (!isPinMode())
        return;
    // The caption names what a click would do, so it is the opposite of the present state. Without
    // a translation the English text is used.
    const char *text = toolbar_->isPinned() ? "Unpin toolbar" : "Pin toolbar";
    kiv_symbol *tr = symbol_tr(S(text));
    setCaption(std::make_unique<kiv::floating::ToolbarCaptionComponent>(
        this, juce::String::fromUTF8(tr ? tr->name : text), getScreenBounds(), toolbar_->getSide(),
        toolbar_->getFrame()->getScreenBounds(), theme("yellowpin"), theme("toolbar_background_active"),
        toolbar_->hasTabBarAbove()));
    caption()->startTimer(kToolbarCaptionMs);
    repaint();
}

void PatcherToolbarPinComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    hideCaption();
}

void PatcherToolbarPinComponent::mouseDown(const juce::MouseEvent &e)
{
    if (!isPinMode())
        return;
    if (e.mods.isAltDown()) {
        // With Alt all four sides get the same state, the opposite of this toolbar's. If this one
        // is unpinned and two others are pinned, all end up pinned, rather than each being turned
        // over.
        toolbar_->setAllToolbarsPinned(!toolbar_->isPinned());
    } else if (toolbar_->getItemCount() > 0) {
        toolbar_->setPinned(!toolbar_->isPinned(), true);
    }
    repaint();
}

void PatcherToolbarPinComponent::paint(juce::Graphics &g)
{
    // Outside pin mode the pin is still there but draws nothing and ignores clicks.
    if (!isPinMode() || !toolbar_->isMouseOverToolbar())
        return;
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path p;
    // The triangle's tip points to the window's outer edge. On the bottom toolbar, with the pin 14
    // by 7, the tip is at (7, 7) and the base runs along the top.
    switch (toolbar_->getSide()) {
    case kFrameBottom:
        p.addTriangle(w / 2, h, 0, 0, w, 0);
        break;
    case kFrameTop:
        p.addTriangle(w / 2, 0, 0, h, w, h);
        break;
    case kFrameLeft:
        p.addTriangle(0, h / 2, w, 0, w, h);
        break;
    default:
        p.addTriangle(w, h / 2, 0, 0, 0, h);
        break;
    }
    g.setColour(isMouseOver() ? theme("yellowpin") : theme("toolbar_background_active").brighter(0.25f));
    g.fillPath(p);
}

// ---- the hover reveal ----

PatcherToolbarPatcherComponentMouseListener::PatcherToolbarPatcherComponentMouseListener(
    PatcherToolbarComponent *toolbar)
    : toolbar_(toolbar)
{
    // Listens to the frame and everything inside it, because the mouse must be followed while it
    // is still outside the hidden toolbar. The frame has to outlive this listener, which
    // unregisters from it when destroyed.
    toolbar_->getFrame()->addMouseListener(this, true);
    toolbar_->getFrame()->addComponentListener(this);
}

PatcherToolbarPatcherComponentMouseListener::~PatcherToolbarPatcherComponentMouseListener()
{
    stopTimer();
    toolbar_->getFrame()->removeMouseListener(this);
    toolbar_->getFrame()->removeComponentListener(this);
}

// Feeds one mouse position to the timeline, which decides whether a reveal or a hide is due and
// after what delay. The work itself happens later in tick.
void PatcherToolbarPatcherComponentMouseListener::hoverCheck(juce::Point<int> screen, bool buttonDown, int64_t now)
{
    PatcherFrameComponent *frame = toolbar_->getFrame();
    // During a slide or before a pending layout the bounds are not settled, so the zone would be
    // judged wrongly.
    if (toolbar_->isPinned() || frame->isLayoutPending() || toolbar_->isAnimating())
        return;
    const bool inZone = toolbar_->isInHotZone(screen);
    bool keep = false;
    if (!inZone) {
        juce::Component *focus = juce::Component::getCurrentlyFocusedComponent();
        // While the keyboard focus is in the toolbar, the find bar or the message bar, leaving the
        // zone does not start a hide.
        if (focus && (focus == toolbar_ || toolbar_->isParentOf(focus)))
            keep = true;
        for (juce::Component *c : {static_cast<juce::Component *>(frame->findBarContainer()),
                                   static_cast<juce::Component *>(frame->messageBarContainer())})
            if (focus && c && c->isParentOf(focus))
                keep = true;
    }
    const bool wasRunning = timeline_.running();
    const int delay = timeline_.check(inZone, toolbar_->isShown(), buttonDown, keep, now);
    if (delay > 0)
        startTimer(delay);
    else if (wasRunning && !timeline_.running())
        stopTimer();
}

void PatcherToolbarPatcherComponentMouseListener::tick(juce::Point<int> mouse, int64_t now)
{
    const ToolbarRevealTimeline::Action a = timeline_.fire(now);
    if (a == ToolbarRevealTimeline::show) {
        // The mouse may have left during the delay, so the zone is tested again before the toolbar
        // is revealed.
        if (toolbar_->isInHotZone(mouse))
            toolbar_->showToolbar();
    } else if (a == ToolbarRevealTimeline::hide) {
        toolbar_->hideToolbar();
    }
}

void PatcherToolbarPatcherComponentMouseListener::overToolbar(const juce::MouseEvent &e)
{
    // Events arrive from any component in the frame, each with its own coordinates, so the point
    // goes through the screen. Passing from the bare toolbar onto one of its items thus still
    // counts as over it.
    const juce::Point<int> p = toolbar_->getLocalPoint(nullptr, e.getScreenPosition());
    toolbar_->setMouseOverToolbar(toolbar_->getLocalBounds().contains(p));
}

void PatcherToolbarPatcherComponentMouseListener::mouseMove(const juce::MouseEvent &e)
{
    hoverCheck(e.getScreenPosition(), e.mods.isLeftButtonDown(), toolbar_now());
}

void PatcherToolbarPatcherComponentMouseListener::mouseEnter(const juce::MouseEvent &e)
{
    overToolbar(e);
    hoverCheck(e.getScreenPosition(), e.mods.isLeftButtonDown(), toolbar_now());
}

void PatcherToolbarPatcherComponentMouseListener::mouseExit(const juce::MouseEvent &e)
{
    overToolbar(e);
}

void PatcherToolbarPatcherComponentMouseListener::componentMovedOrResized(juce::Component &, bool, bool resized)
{
    PatcherFrameComponent *frame = toolbar_->getFrame();
    // A resize of the frame sends a revealed toolbar away in mode 2. A pinned one stays, since
    // hideToolbar refuses it.
    if (resized && frame->getToolbarMode() == 2 && !frame->isLayoutPending())
        toolbar_->hideToolbar();
}

void PatcherToolbarPatcherComponentMouseListener::timerCallback()
{
    // Each start of the timer is good for one shot.
    stopTimer();
    // The clock may lag a little behind the timer. With due at 1000 and the clock at 998, 1000 is
    // passed on. Otherwise the timeline could find it too early, and with the timer stopped
    // nothing would try again.
    const int64_t now = std::max(toolbar_now(), timeline_.due);
    tick(juce::Desktop::getMousePosition(), now);
}

// ---- the right-click menu ----

void PatcherToolbarEditorMouseListener::mouseDown(const juce::MouseEvent &e)
{
    if (!e.mods.isRightButtonDown())
        return;
    PatcherToolbarItemComponent *item = dynamic_cast<PatcherToolbarItemComponent *>(e.eventComponent);
    // The press may have landed on a control inside an item, so the way goes from the control
    // through its item to the toolbar component. If that fails too, item stays null and the menu
    // offers no removal.
    if (!item)
        if (auto *control = dynamic_cast<kiv::toolbar::ToolbarControlComponent *>(e.eventComponent))
            if (control->item())
                item = dynamic_cast<PatcherToolbarItemComponent *>(control->item()->itemComponent());
    toolbar_->showCustomiseMenu(e.getScreenPosition(), item);
}

} // namespace kiv::patcherframe

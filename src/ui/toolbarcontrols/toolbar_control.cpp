// The toolbar control framework: the component base and its colour rules,
// the drop-down menu mix-in, the menu control, and the shape every control
// class shares.
#include "ui/toolbarcontrols/toolbar_control.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_notify.h>

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "graphics/svg/jsvg_shared.h"
#include "kernel/builtin.h"

#include <cmath>

namespace kiv::toolbar {

// Supplies what the individual toolbar controls build on: host lookups, theme colours and fonts, a
// component base, a drop-down menu and the helpers that create classes and objects. Components
// reach the window through their host item, and a null item counts as an inactive window with no
// view. The menu keeps one list of items and a selected index; painting, value lookup and the
// popup all work from these two. A new object gets its host and definition at allocation and its
// component later, through control_store_component.
juce::Rectangle<int> ToolbarControlHost::getIconBounds(int dx, int dy)
{
    juce::Component *c = itemComponent();
    // Without a component the size falls back to 16 by 16, which puts the icon at (dx, dy). A 40
    // by 30 item gives (12, 7) plus the offsets.
    const int w = c ? c->getWidth() : 16, h = c ? c->getHeight() : 16;
    return {(w - 16) / 2 + dx, (h - 16) / 2 + dy, 16, 16};
}

std::unique_ptr<juce::Drawable> ToolbarControlHost::loadImage(const char *name)
{
    kiv_jsvg *svg = nullptr;
    jsvg_load_cached(gensym(name), &svg);
    if (!svg || !svg->drawable)
        return nullptr;
    // The cached image keeps its own drawable, so the caller gets a copy it owns and may change.
    return svg->drawable->createCopy();
}

juce::Colour themeColour(const char *name)
{
    return kiv::graphics::theme_colour(name);
}

kiv_symbol *modifiedName(void *data)
{
    // Null data gives a null name, which matches none of the names callers compare it with.
    if (!data)
        return nullptr;
    return static_cast<kiv_symbol *>(object_method(data, gensym("getname")));
}

juce::Font interfaceFont(const char *weight, float height)
{
    juce::String name = kiv::graphics::interface_font_name();
    // The weight is part of the typeface name, so "Regular" is swapped inside the name while the
    // style argument stays "Regular". A name without that word comes back unchanged, as does any
    // name when weight is null.
    if (weight)
        name = name.replace("Regular", weight);
    return juce::Font(name, "Regular", height);
}

// ---- the component base ----

ToolbarControlComponent::ToolbarControlComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition)
    : item_(item), object_(object), definition_(definition)
{
}

ToolbarControlComponent::~ToolbarControlComponent() = default;

void ToolbarControlComponent::mouseEnter(const juce::MouseEvent &e)
{
    // Passes the hover on to the host's item component, which would otherwise not hear of it while
    // the pointer is over this child.
    if (juce::Component *c = item_ ? item_->itemComponent() : nullptr)
        c->mouseEnter(e);
}

void ToolbarControlComponent::mouseExit(const juce::MouseEvent &e)
{
    if (juce::Component *c = item_ ? item_->itemComponent() : nullptr)
        c->mouseExit(e);
}

void ToolbarControlComponent::enablementChanged()
{
    requestRepaint();
}

void ToolbarControlComponent::setValue(int v)
{
    // Clamping comes before the comparison, so 200 is stored as 127 and a second 200 causes no
    // repaint.
    v = juce::jlimit(0, 127, v);
    if (v == value_)
        return;
    value_ = v;
    requestRepaint();
}

bool ToolbarControlComponent::windowActive() const
{
    return item_ && item_->isWindowActive();
}

void *ToolbarControlComponent::currentView() const
{
    return item_ ? item_->currentPatcherView() : nullptr;
}

void ToolbarControlComponent::getTextColours(juce::Colour &on, juce::Colour &off) const
{
    // When the window is inactive or the control disabled, both colours are the same, so on and
    // off states look alike.
    if (windowActive() && isEnabled()) {
        on = themeColour("toolbar_enabled_on");
        off = themeColour("toolbar_enabled_off");
    } else {
        on = off = themeColour("toolbar_disabled_inactive");
    }
}

juce::Colour ToolbarControlComponent::getDisabledColour() const
{
    return themeColour(windowActive() ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
}

juce::Colour ToolbarControlComponent::getBackgroundColour() const
{
    return themeColour(windowActive() ? "toolbar_background_active" : "toolbar_background_inactive");
}

bool ToolbarControlComponent::isPopupMenuClick(const juce::MouseEvent &e)
{
    return e.mods.isRightButtonDown();
}

void ToolbarControlComponent::requestRepaint()
{
    // Counts requests, not paints: JUCE may merge several repaint calls into one paint.
    repaints_++;
    repaint();
}

// ---- the menu mix-in ----

BasicMenu::BasicMenu(juce::Component *o, void *obj, void *v) : owner(o), object(obj), view(v) {}

void BasicMenu::ownerRepaint()
{
    if (owner)
        owner->repaint();
}

void BasicMenu::addItem(const juce::String &text, double value)
{
    items.push_back({text, value, false});
}

void BasicMenu::clearItems()
{
    items.clear();
    // The old index would point into a list that is gone. With -1 the menu shows fallbackText
    // until something is selected.
    selectedIndex = -1;
}

bool BasicMenu::selectByValue(double value)
{
    // Compares exactly, and the first of several equal values wins. Without a match the earlier
    // selection is left alone.
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].value == value) {
            selectedIndex = int(i);
            ownerRepaint();
            return true;
        }
    return false;
}

void BasicMenu::setValue(double value, const juce::String &text)
{
    if (selectByValue(value))
        return;
    // No item has this value, so the given text is shown instead. getSelectedValue then returns
    // 0.0, which an item may also have as its real value.
    selectedIndex = -1;
    fallbackText = text;
    ownerRepaint();
}

double BasicMenu::getSelectedValue() const
{
    return selectedIndex >= 0 && selectedIndex < int(items.size()) ? items[size_t(selectedIndex)].value : 0.0;
}

juce::String BasicMenu::shownText() const
{
    return selectedIndex >= 0 && selectedIndex < int(items.size()) ? items[size_t(selectedIndex)].text
                                                                   : fallbackText;
}

void BasicMenu::paintMenu(juce::Graphics &g, juce::Colour colour)
{
    const juce::Font font = interfaceFont(nullptr, 13.0f).boldened();
    // Kept in a member because showMenu places the popup by the same height.
    fontHeight = 13.0f;
    const juce::String text = shownText();
    const int w = owner ? owner->getWidth() : 0, h = owner ? owner->getHeight() : 0;
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, juce::Rectangle<float>(float(textInset), 0.0f, float(w - 12), float(h)),
               juce::Justification::centredLeft, ellipsis);
    // Placement 1 puts the arrow's tip 8 pixels after the text; other values put it 8 pixels from
    // the right edge.
    const float x = arrowPlacement == 1 ? float(textInset) + 8.0f + std::ceil(font.getStringWidthFloat(text))
                                        : float(w) - 8.0f;
    // Gives the y of the arrow's downward tip, a little below the middle: at height 30 it is 15 -
    // 6.5 + 9.1 = 17.6, with the flat top 5 pixels higher.
    const float y = float(h) / 2.0f - fontHeight / 2.0f + 0.7f * fontHeight;
    juce::Path arrow;
    arrow.addTriangle(x, y, x - 3.0f, y - 5.0f, x + 3.0f, y - 5.0f);
    g.fillPath(arrow);
}

void BasicMenu::showMenu(const juce::MouseEvent &e)
{
    if (e.mods.isRightButtonDown())
        return;
    void *assoc = nullptr;
    if (view)
        if (void *wind = object_method(view, gensym("getwind")))
            assoc = object_method(wind, gensym("getassoc"));
    kiv_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (size_t i = 0; i < items.size(); i++) {
        // Ids are the item index plus one, since a result of 0 or less means no choice. Separators
        // take up an index too, so the result maps back to items by subtracting one.
        if (items[i].separator)
            jpopupmenu_addseparator(menu);
        else
            jpopupmenu_additem(menu, kiv_atom_long(i) + 1, items[i].text.toRawUTF8(), nullptr,
                               int(i) == selectedIndex, 0, nullptr);
    }
    kiv_rect area{0, 0, 0, 0};
    if (owner) {
        const juce::Point<int> p = owner->getScreenPosition();
        // Lines the popup up with the text row. An owner at (100, 50) of size 80 by 30 with font
        // height 13 gives x = 110, y = 58.5 rounded to 59, width 70 and height 13.
        area.x = std::round(double(p.x) + 10.0);
        area.y = std::round(double(p.y) + double(owner->getHeight() / 2) - double(fontHeight) / 2.0);
        area.width = std::round(double(owner->getWidth()) - 10.0);
        area.height = std::round(double(fontHeight));
    }
    // Waits for the user's choice. A selectedIndex of -1 is passed as 0, which matches no item id.
    const kiv_atom_long r = jpopupmenu_popup_belowrect(menu, area, selectedIndex + 1);
    jpopupmenu_destroy(menu);
    if (r <= 0 || r > kiv_atom_long(items.size()))
        return;
    if (object && assoc)
        object_attach_byptr(object, assoc);
    // Set before itemSelected so that the handler can read the new choice through
    // getSelectedValue. Picking the item already selected calls the handler as well.
    selectedIndex = int(r - 1);
    itemSelected();
}

// ---- the menu control ----

ToolbarMenuComponent::ToolbarMenuComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition)
    : ToolbarControlComponent(item, object, definition),
      BasicMenu(this, object, item ? item->currentPatcherView() : nullptr)
{
}

ToolbarMenuComponent::~ToolbarMenuComponent() = default;

void ToolbarMenuComponent::mouseDown(const juce::MouseEvent &e)
{
    if (isPopupMenuClick(e))
        return;
    // Sends the host its exit before the popup opens, so the item does not stay in its hover state
    // while the menu is up.
    mouseExit(e);
    // the view may have changed (or gone) since the menu was made
    view = currentView();
    showMenu(e);
}

void ToolbarMenuComponent::paint(juce::Graphics &g)
{
    paintMenu(g, themeColour(windowActive() && isEnabled() ? "toolbar_enabled_off" : "toolbar_disabled_inactive"));
}

// ---- the control classes' shape ----

kiv_class *control_class_new(const char *name, kiv_method mnew, kiv_method mfree, long size,
                             std::initializer_list<ControlMethod> methods)
{
    kiv_class *c = class_new(name, mnew, mfree, size, nullptr, KIV_A_CANT, KIV_A_CANT, 0);
    if (!c)
        return nullptr;
    // The class is filled in here but not registered; that is left to the caller, as is checking
    // for null.
    for (const ControlMethod &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    return c;
}

ToolbarControlObject *control_alloc(kiv_class *c, void *item, void *definition)
{
    auto *x = static_cast<ToolbarControlObject *>(object_alloc(c));
    if (!x)
        return nullptr;
    // Sets the shared fields only. A control with a larger struct must set its own fields after
    // this returns.
    x->item = static_cast<ToolbarControlHost *>(item);
    x->definition = static_cast<kiv_jcontrol *>(definition);
    x->component = nullptr;
    return x;
}

void control_store_component(void *x, juce::Component *c, void *slot)
{
    // x must begin with a ToolbarControlObject. Taking c as a juce::Component pointer matters for
    // classes with several bases: the address written to the slot is that of the Component part,
    // which is the type the slot is read as.
    static_cast<ToolbarControlObject *>(x)->component = c;
    if (slot)
        *static_cast<juce::Component **>(slot) = c;
}

} // namespace kiv::toolbar

// Popup menus: the record, its items, its look-and-feel's settings, styled
// toolkit menus of other parts, and native menus read into popup menus.
#include "ui/popup/jpopupmenu_internal.h"
#include "ui/menus/menus_internal.h"

#include "graphics/context/jsurface_shared.h"
#include "graphics/colours/jcolor.h"
#include "graphics/text/jfont_shared.h"
#include "graphics/colours/jrgba_shared.h"
#include "graphics/svg/jsvg_shared.h"
#include "platform/toolkit_text.h"
#include "settings/settings.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <new>

using namespace kiv::graphics;

namespace kiv::graphics {

// A kiv_jpopupmenu joins a toolkit menu with the look-and-feel that draws and measures it, so
// styling calls change the look and item calls the menu. While items are drawn, the look reports
// highlighted ones to the one JPopupMenuCallback, which also passes on the final result. Styled
// menus for other parts get their own look in a StyledPopupMenu. A record made by
// jpopupmenu_create ends with jpopupmenu_destroy, which puts off the freeing while the menu is
// showing. This hook, when set, gets the id of each item drawn through the look.
KIV_EXPORT void (*popup_paint_hook)(int itemid) = nullptr;

JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() : font(KivLookAndFeel::getPopupMenuFont()) {}

juce::Font JPopupMenuLookAndFeel::getPopupMenuFont()
{
    return font;
}

void JPopupMenuLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator,
                                                      int standardMenuItemHeight, int &idealWidth, int &idealHeight)
{
    KivLookAndFeel::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // fixedWidth is a lower bound and 0 turns it off: with 120 set, an item of 90 becomes 120 and
    // one of 150 stays 150.
    if (fixedWidth != 0 && idealWidth < fixedWidth)
        idealWidth = fixedWidth;
}

void JPopupMenuLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics &g, const juce::Rectangle<int> &area,
                                                         bool isHighlighted, const juce::PopupMenu::Item &item,
                                                         const juce::PopupMenu::Options &options)
{
    if (popup_paint_hook)
        popup_paint_hook(item.itemID);
    // Drawing is where a highlight is noticed, so this can run many times for one item;
    // highlighted() drops the repeats. Id 0 is left out, as the toolkit uses it for nothing
    // chosen.
    if (isHighlighted && item.itemID != 0)
        JPopupMenuCallback::get().highlighted(item.itemID);
    KivLookAndFeel::drawPopupMenuItemWithOptions(g, area, isHighlighted, item, options);
}

JPopupMenuCallback &JPopupMenuCallback::get()
{
    static JPopupMenuCallback *one = new JPopupMenuCallback;
    return *one;
}

void JPopupMenuCallback::highlighted(int itemid)
{
    // Redraws of items 3, 3, 5, 3 call fn with 3, 5, 3. The id is remembered even when no fn is
    // set.
    if (itemid == lastHighlighted_)
        return;
    lastHighlighted_ = itemid;
    if (fn)
        fn(data, itemid);
}

void JPopupMenuCallback::modalStateFinished(int result)
{
    // The same fn gets highlights and the final result; the toolkit gives 0 when the menu closes
    // without a choice.
    if (fn)
        fn(data, result);
}

void ideal_item_size(const juce::PopupMenu::Item &item, juce::LookAndFeel &look, int &width, int &height)
{
    width = 80;
    height = 16;
    if (item.customComponent) {
        item.customComponent->getIdealSize(width, height);
    } else if (item.isSectionHeader) {
        look.getIdealPopupMenuItemSize(item.text, false, -1, width, height);
        // Headers take half as much height again and a quarter more width, in whole numbers:
        // 100x21 becomes 125x31.
        height += height / 2;
        width += width / 4;
    } else {
        const juce::String text =
            item.shortcutKeyDescription.isNotEmpty() ? item.text + "   " + item.shortcutKeyDescription : item.text;
        look.getIdealPopupMenuItemSize(text, item.isSeparator, 0, width, height);
    }
    height = juce::jlimit(1, 600, height);
}

MenuSize measure_menu(const juce::PopupMenu &menu, JPopupMenuLookAndFeel &look)
{
    // Assumes a single column: the widest item sets the width, the heights add up, and the border
    // counts on both sides. Items of 100x20 and 140x20 with a border of 2 give 144x44.
    MenuSize size;
    const int border = look.getPopupMenuBorderSize();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        int w = 0, h = 0;
        ideal_item_size(it.getItem(), look, w, h);
        size.width = std::max(size.width, w);
        size.height += h;
    }
    size.width += 2 * border;
    size.height += 2 * border;
    return size;
}

} // namespace kiv::graphics

namespace {

juce::Colour packed(const kiv_jrgba &c)
{
    kiv_uint32 p = 0;
    jrgba_to_colour(&p, &c);
    return juce::Colour(p);
}

// The interface colour's first colour, for a menu colour id; missing or
// transparent ones leave the setting.
void set_interface_colour(juce::LookAndFeel &look, const char *name, int id)
{
    if (const kiv_jcolor *e = jcolor_lookupentry(gensym(name)))
        if (e->oncolor.alpha != 0.0)
            look.setColour(id, packed(e->oncolor));
}

kiv_symbol *interface_family()
{
    kiv_symbol *family = default_fontname_syms();
    return family && family->name ? family : gensym("Lato Regular");
}

juce::Font font_of(const char *family, kiv_int32 weight, double size)
{
    kiv_jfont *f = jfont_create(family, 0, weight, size);
    // The font is copied out before the handle is destroyed; when no handle could be made, the
    // toolkit's default font is returned.
    juce::Font out = f ? f->font : juce::Font();
    jfont_destroy(f);
    return out;
}

// The toolkit's description of control with the shortcut's last character.
juce::String shortcut_text(const char *shortcut)
{
    const juce::String s = kiv::platform::toolkit_text(shortcut);
    if (s.isEmpty())
        return {};
    // Only the last character counts: "cmd+s" gives the text for the command modifier with S,
    // which the toolkit names for the platform. An empty shortcut has returned an empty text by
    // now, so its item measures without one.
    const juce::juce_wchar last = s[s.length() - 1];
    return "shortcut: " +
           juce::KeyPress(int(juce::CharacterFunctions::toUpperCase(last)), juce::ModifierKeys::commandModifier, 0)
               .getTextDescription();
}

} // namespace

// ---- creation and items ----

KIV_EXPORT kiv_jpopupmenu *jpopupmenu_construct(void *storage)
{
    // The caller provides memory large enough for the record, which must then stay at its address,
    // because the menu refers to the look inside it.
    auto *m = new (storage) kiv_jpopupmenu;
    m->menu.setLookAndFeel(&m->look);
    return m;
}

extern "C" KIV_EXPORT kiv_jpopupmenu *jpopupmenu_create(void)
{
    return jpopupmenu_construct(::operator new(sizeof(kiv_jpopupmenu)));
}

extern "C" KIV_EXPORT void jpopupmenu_destroy(kiv_jpopupmenu *menu)
{
    if (!menu)
        return;
    if (menu->showing > 0) {
        // the show call under it frees it when it returns
        menu->doomed = true;
        return;
    }
    // Matches jpopupmenu_create, which takes raw storage from operator new and builds the record
    // in it: first the destructor, then the storage.
    menu->~kiv_jpopupmenu();
    ::operator delete(menu);
}

extern "C" KIV_EXPORT void jpopupmenu_clear(kiv_jpopupmenu *menu)
{
    if (!menu)
        return;
    // The items go first, since they refer to the components that custom keeps. The look and its
    // settings stay.
    menu->menu.clear();
    menu->custom.clear();
}

extern "C" KIV_EXPORT void jpopupmenu_additem(kiv_jpopupmenu *menu, kiv_atom_long itemid, const char *text,
                                              const kiv_jrgba *textcolor, kiv_atom_long checked,
                                              kiv_atom_long disabled, kiv_jsurface *icon)
{
    jpopupmenu_additemwithshortcut(menu, itemid, text, textcolor, checked, disabled, icon, nullptr, nullptr);
}

extern "C" KIV_EXPORT void jpopupmenu_additemwithshortcut(kiv_jpopupmenu *menu, kiv_atom_long itemid,
                                                          const char *text, const kiv_jrgba *textcolor,
                                                          kiv_atom_long checked, kiv_atom_long disabled,
                                                          kiv_jsurface *icon, kiv_jsvg *svgicon, const char *shortcut)
{
    if (!menu)
        return;
    juce::PopupMenu::Item item(kiv::platform::toolkit_text(text));
    item.itemID = int(itemid);
    item.colour = textcolor ? packed(*textcolor) : juce::Colour();
    item.isEnabled = disabled == 0;
    item.isTicked = checked != 0;
    // A valid icon wins over the SVG. The item owns its image, so the SVG's drawable is copied and
    // svgicon keeps its own.
    if (icon && icon->image.isValid())
        item.image = drawableimage_create(&icon->image);
    else if (svgicon && svgicon->drawable)
        item.image = svgicon->drawable->createCopy();
    if (shortcut)
        item.shortcutKeyDescription = shortcut_text(shortcut);
    menu->menu.addItem(std::move(item));
}

extern "C" KIV_EXPORT void jpopupmenu_addsubmenu(kiv_jpopupmenu *menu, const char *name, kiv_jpopupmenu *submenu,
                                                 kiv_atom_long disabled)
{
    if (!menu || !submenu)
        return;
    // The toolkit takes the submenu by value, so it must be filled before this call; items added
    // to it later don't show up here.
    menu->menu.addSubMenu(kiv::platform::toolkit_text(name), submenu->menu, disabled == 0);
}

extern "C" KIV_EXPORT void jpopupmenu_addseparator(kiv_jpopupmenu *menu)
{
    if (menu)
        menu->menu.addSeparator();
}

extern "C" KIV_EXPORT void jpopupmenu_addseperator(kiv_jpopupmenu *menu)
{
    jpopupmenu_addseparator(menu);
}

extern "C" KIV_EXPORT void jpopupmenu_addheader(kiv_jpopupmenu *menu, const char *text)
{
    if (menu)
        menu->menu.addSectionHeader(kiv::platform::toolkit_text(text));
}

extern "C" KIV_EXPORT void jpopupmenu_addownerdrawitem(kiv_jpopupmenu *menu, kiv_atom_long itemid, void *owner)
{
    if (!menu || !owner)
        return;
    juce::PopupMenu::CustomComponent *component = nullptr;
    char trigger = 0;
    object_method(owner, gensym("createitemcomponent"), menu, &component, &trigger);
    if (!component)
        return;
    // The toolkit gets the component by reference and doesn't own it, so custom holds it as long
    // as the item exists. Its size is asked once, here.
    menu->custom.emplace_back(component);
    int w = 0, h = 0;
    component->getIdealSize(w, h);
    menu->menu.addCustomItem(int(itemid), *component, w, h, trigger != 0);
}

// ---- appearance ----

extern "C" KIV_EXPORT void jpopupmenu_setfont(kiv_jpopupmenu *menu, kiv_jfont *font)
{
    if (menu && font)
        menu->look.font = font->font;
}

extern "C" KIV_EXPORT void jpopupmenu_setcolors(kiv_jpopupmenu *menu, const kiv_jrgba *text, const kiv_jrgba *bg,
                                                const kiv_jrgba *highlightedtext, const kiv_jrgba *highlightedbg)
{
    if (!menu)
        return;
    const struct {
        const kiv_jrgba *colour;
        int id;
    } colours[] = {{text, juce::PopupMenu::textColourId},
                   {bg, kPopupMenuBackgroundColourId},
                   {highlightedtext, juce::PopupMenu::highlightedTextColourId},
                   {highlightedbg, juce::PopupMenu::highlightedBackgroundColourId}};
    // A null or fully transparent colour leaves the setting as it was, so a caller can change a
    // few of the four.
    for (const auto &c : colours)
        if (c.colour && c.colour->alpha != 0.0)
            menu->look.setColour(c.id, packed(*c.colour));
}

extern "C" KIV_EXPORT void jpopupmenu_setstandardstyle(kiv_jpopupmenu *menu, kiv_atom_long style, double fontsize,
                                                       kiv_atom_long padding)
{
    if (!menu)
        return;
    JPopupMenuLookAndFeel &look = menu->look;
    // Style 1 sets the font and colours, style 2 the font alone, leaving earlier colours in place.
    // An unknown style returns before anything in the look has changed. A fontsize of 0 picks the
    // style's own size, 10.5 or 9.5.
    if (style == 1) {
        look.font = font_of(interface_family()->name, 1, fontsize == 0.0 ? 10.5 : fontsize);
        set_interface_colour(look, "menu_text", juce::PopupMenu::textColourId);
        set_interface_colour(look, "menu_background", kPopupMenuBackgroundColourId);
        set_interface_colour(look, "menu_highlighted_text", juce::PopupMenu::highlightedTextColourId);
        set_interface_colour(look, "menu_highlighted_background", juce::PopupMenu::highlightedBackgroundColourId);
    } else if (style == 2) {
        look.font = font_of("Corvane Sans Medium", 0, fontsize == 0.0 ? 9.5 : fontsize);
    } else {
        post_warning("no menu style %d defined", int(style));
        return;
    }
    look.popupMenuStyle = int(style);
    // A padding of 0 keeps the present left border and item height factor; 12 gives a border of 12
    // and a factor of 1.4.
    if (padding != 0) {
        look.popupMenuLeftBorder = int(padding);
        look.popupMenuItemHeightFactor = 1.4;
    }
}

extern "C" KIV_EXPORT void jpopupmenu_setfixedwidth(kiv_jpopupmenu *menu, kiv_atom_long width)
{
    if (menu)
        menu->look.fixedWidth = int(width);
}

// ---- for other parts ----

KIV_EXPORT StyledPopupMenu &popupmenu_construct_styled(StyledPopupMenu &out, double fontsize,
                                                                    const kiv_jrgba *header)
{
    // The menu refers to the look by address, and the look's place on the heap stays the same if
    // out is moved.
    out.look = std::make_unique<JPopupMenuLookAndFeel>();
    out.menu.setLookAndFeel(out.look.get());
    const struct {
        const char *name;
        int id;
    } colours[] = {{"menu_background", kPopupMenuBackgroundColourId},
                   {"menu_text", juce::PopupMenu::textColourId},
                   {"menu_headertext", juce::PopupMenu::headerTextColourId},
                   {"menu_highlighted_background", juce::PopupMenu::highlightedBackgroundColourId},
                   {"menu_highlighted_text", juce::PopupMenu::highlightedTextColourId}};
    kiv_uint32 colour = 0; // a missing name takes the colour before it
    for (const auto &c : colours) {
        // header replaces the "menu_headertext" colour only. As colour carries over from row to
        // row, the order of the table matters.
        if (c.id == juce::PopupMenu::headerTextColourId && header)
            jrgba_to_colour(&colour, header);
        else
            jcolor_getpackedcolour(gensym(c.name), &colour);
        out.look->setColour(c.id, juce::Colour(colour));
    }
    out.look->font = font_of(interface_family()->name, 1, fontsize == 0.0 ? 10.5 : fontsize);
    return out;
}

KIV_EXPORT std::unique_ptr<juce::Drawable> drawableimage_create(const juce::Image *image)
{
    if (!image)
        return nullptr;
    auto d = std::make_unique<juce::DrawableImage>();
    d->setImage(*image);
    return d;
}

KIV_EXPORT void jpopupmenu_tomenu(juce::PopupMenu &out, const kiv_jpopupmenu *menu)
{
    if (!menu)
        return;
    // Items are added as copies, submenus inside them included, to whatever out already holds. The
    // look isn't carried over, and custom components stay in the keeping of menu, so it has to
    // outlive out.
    for (juce::PopupMenu::MenuItemIterator it(menu->menu); it.next();)
        out.addItem(juce::PopupMenu::Item(it.getItem()));
}

extern "C" KIV_EXPORT kiv_jpopupmenu *jpopupmenu_fromsysmenu(void *jmenu)
{
    kiv_jpopupmenu *menu = jpopupmenu_create();
    kiv_atom_long position = 0;
    for (const SysMenuEntry &e : jmenu_popup_entries(jmenu)) {
        // Positions start at 1 and count separators and headers too: an item, a separator and an
        // item give the ids 1 and 3. Starting at 1 keeps clear of 0, the toolkit's result for no
        // choice.
        ++position;
        if (e.kind == 1)
            jpopupmenu_addseparator(menu);
        else if (e.kind == 2)
            jpopupmenu_addheader(menu, e.text.c_str());
        else
            jpopupmenu_additem(menu, position, e.text.c_str(), nullptr, e.checked, !e.enabled, nullptr);
    }
    return menu;
}

// The native menu services over the platform's menu records: items by
// position, the main window's menu bar, and popups through the widget
// kit's hook.
#include "system/sysmenu_hooks.h"

#include <kiv/kiv_post.h>

#include "platform/native_menu.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds and edits menu records owned by the platform layer, adding the rules for positions, text
// length and the one frame menu. Calls that reach into a menu's items first go through
// native_menu_live or item_at, and do nothing or answer 0 when that check fails. Positions count
// from 1, so the count returned by an append is also the new item's position. g_frame is the menu
// bar, made on first request and filled by sysmenu_insert with items whose submenu is the inserted
// menu. Popups are passed to g_popup, which has to be set before they can answer anything but 0.
kiv_sysmenu_popup_hook g_popup = nullptr;
kiv_sysmenu *g_frame = nullptr;

using Item = kiv_sysmenu::Item;

// The shared lookup behind the per-item calls. Its callers treat null as "no such item" and rely
// on a non-null result to mean that position - 1 is a valid index into menu->items.
Item *item_at(kiv_sysmenu *menu, kiv_int32 position)
{
    return kiv::plat::native_menu_item(menu, position);
}

// The length of at most max bytes of text, not cutting a UTF-8 sequence.
size_t cut_length(const std::string &text, size_t max)
{
    if (text.size() <= max)
        return text.size();
    // Steps back while the first byte left out is a continuation byte (10xxxxxx), so the cut falls
    // in front of a whole character. With max 4 and the bytes 'a' 'b' 'c' C3 A9, text[4] is A9, so
    // n drops to 3; text[3] is C3, a lead byte, and "abc" is kept.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

void kiv_sysmenu_set_popup_hook(kiv_sysmenu_popup_hook hook)
{
    g_popup = hook;
}

extern "C" KIV_EXPORT kiv_sysmenu *sysmenu_new(void *, const char *title)
{
    return kiv::plat::native_menu_new(title);
}

extern "C" KIV_EXPORT void *sysmenu_getmenudataobject(kiv_sysmenu *menu)
{
    return kiv::plat::native_menu_live(menu) ? menu->object : nullptr;
}

extern "C" KIV_EXPORT void sysmenu_setmenudataobject(kiv_sysmenu *menu, void *object)
{
    if (kiv::plat::native_menu_live(menu))
        menu->object = object;
}

extern "C" KIV_EXPORT void sysmenu_destroy_shallow(kiv_sysmenu *menu)
{
    // The frame pointer is dropped before the record goes, so the next sysmenu_framemenu makes a
    // new bar instead of returning a destroyed one.
    if (menu == g_frame)
        g_frame = nullptr;
    kiv::plat::native_menu_destroy(menu);
}

extern "C" KIV_EXPORT kiv_int32 sysmenu_getitemcount(kiv_sysmenu *menu)
{
    return kiv::plat::native_menu_live(menu) ? kiv_int32(menu->items.size()) : 0;
}

extern "C" KIV_EXPORT kiv_int32 sysmenu_appendrawitem(kiv_sysmenu *menu, const char *text)
{
    if (!kiv::plat::native_menu_live(menu))
        return 0;
    Item it;
    it.text = text ? text : "";
    menu->items.push_back(std::move(it));
    // The new size doubles as the item's position: appending to a menu of two items returns 3. A 0
    // therefore means that nothing was added.
    return kiv_int32(menu->items.size());
}

extern "C" KIV_EXPORT kiv_int32 sysmenu_appendseparator(kiv_sysmenu *menu)
{
    if (!kiv::plat::native_menu_live(menu))
        return 0;
    Item it;
    it.separator = true;
    menu->items.push_back(std::move(it));
    return kiv_int32(menu->items.size());
}

extern "C" KIV_EXPORT void sysmenu_removeitem(kiv_sysmenu *menu, kiv_int32 position)
{
    // Later items move down by one, so positions a caller has kept beyond this one must be lowered
    // too.
    if (item_at(menu, position))
        menu->items.erase(menu->items.begin() + (position - 1));
}

extern "C" KIV_EXPORT void sysmenu_cmdid_set(kiv_sysmenu *menu, kiv_int32 position, kiv_int32 id)
{
    if (Item *it = item_at(menu, position))
        it->id = id;
}

extern "C" KIV_EXPORT kiv_int32 sysmenu_cmdid_get(kiv_sysmenu *menu, kiv_int32 position)
{
    Item *it = item_at(menu, position);
    // A missing item and an item whose id is 0 give the same answer.
    return it ? it->id : 0;
}

extern "C" KIV_EXPORT void sysmenu_assignsubmenu(kiv_sysmenu *menu, kiv_int32 position, kiv_sysmenu *submenu)
{
    if (Item *it = item_at(menu, position))
        it->submenu = submenu;
}

extern "C" KIV_EXPORT void sysmenu_settext(kiv_sysmenu *menu, kiv_int32 position, const char *text)
{
    if (Item *it = item_at(menu, position))
        it->text = text ? text : "";
}

// The buffer must have room for KIV_SYSMENU_TEXTMAX bytes: up to KIV_SYSMENU_TEXTMAX - 1 of text
// and the closing zero. When there is no such item the buffer is left untouched, so a caller that
// needs a defined result must preset it.
extern "C" KIV_EXPORT void sysmenu_gettext(kiv_sysmenu *menu, kiv_int32 position, char *buffer)
{
    Item *it = item_at(menu, position);
    if (!it || !buffer)
        return;
    const size_t n = cut_length(it->text, KIV_SYSMENU_TEXTMAX - 1);
    std::memcpy(buffer, it->text.data(), n);
    buffer[n] = 0;
}

extern "C" KIV_EXPORT void sysmenu_setdata(kiv_sysmenu *menu, kiv_int32 position, kiv_atom_long data)
{
    if (Item *it = item_at(menu, position))
        it->data = data;
}

extern "C" KIV_EXPORT kiv_atom_long sysmenu_getdata(kiv_sysmenu *menu, kiv_int32 position)
{
    Item *it = item_at(menu, position);
    return it ? it->data : 0;
}

extern "C" KIV_EXPORT void sysmenu_setcheck(kiv_sysmenu *menu, kiv_int32 position, kiv_int32 state)
{
    // Only a positive state checks the item; 0 and negative values both clear it, and
    // sysmenu_getcheck then reads back 1 or 0, not the state passed in.
    if (Item *it = item_at(menu, position))
        it->checked = state > 0;
}

extern "C" KIV_EXPORT kiv_int32 sysmenu_getcheck(kiv_sysmenu *menu, kiv_int32 position)
{
    Item *it = item_at(menu, position);
    return it && it->checked ? 1 : 0;
}

extern "C" KIV_EXPORT void sysmenu_setenable(kiv_sysmenu *menu, kiv_int32 position, kiv_int32 enable)
{
    if (Item *it = item_at(menu, position))
        it->enabled = enable != 0;
}

extern "C" KIV_EXPORT kiv_int32 sysmenu_getenable(kiv_sysmenu *menu, kiv_int32 position)
{
    Item *it = item_at(menu, position);
    return it && it->enabled ? 1 : 0;
}

extern "C" KIV_EXPORT void sysmenu_setmark(kiv_sysmenu *menu, kiv_int32 position, kiv_int32)
{
    if (item_at(menu, position))
        error("sysmenu_setmark: not implemented on windows yet");
}

extern "C" KIV_EXPORT void sysmenu_copyitem_internal(kiv_sysmenu *source, kiv_sysmenu *destination)
{
    if (!kiv::plat::native_menu_live(source) || !kiv::plat::native_menu_live(destination))
        return;
    // The loop walks a snapshot because push_back on the vector being walked could move its
    // storage, and the loop would also meet its own additions. Copying a two-item menu onto itself
    // thus ends with four items.
    const std::vector<Item> items = source->items; // the same menu may be both
    for (const Item &it : items) {
        Item copy = it;
        // Text, id, data and submenu carry over, but check and enable state return to unchecked
        // and enabled.
        copy.checked = false;
        copy.enabled = true;
        destination->items.push_back(std::move(copy));
    }
}

extern "C" KIV_EXPORT kiv_sysmenu *sysmenu_framemenu(void)
{
    if (!g_frame)
        g_frame = kiv::plat::native_menu_new("");
    return g_frame;
}

extern "C" KIV_EXPORT void sysmenu_insert(kiv_sysmenu *menu, kiv_int32 position)
{
    kiv_sysmenu *bar = sysmenu_framemenu();
    // The bar itself is refused, since it would become a submenu of itself.
    if (position < 0 || !kiv::plat::native_menu_live(menu) || menu == bar)
        return;
    Item it;
    it.text = menu->title;
    it.submenu = menu;
    // 0 appends; other positions become a zero-based index clamped to the end. In a bar of two
    // items, position 1 inserts at index 0, and position 5 gives min(4, 2) = 2, which also
    // appends.
    const size_t at = position == 0 ? bar->items.size() : std::min(size_t(position - 1), bar->items.size());
    bar->items.insert(bar->items.begin() + long(at), std::move(it));
}

extern "C" KIV_EXPORT kiv_int32 sysmenu_cmdid_popup(kiv_sysmenu *menu, kiv_int32 y, kiv_int32 x,
                                                   kiv_int32 defaultposition)
{
    if (!g_popup || !kiv::plat::native_menu_live(menu))
        return 0;
    // This call takes y before x while the hook takes x first, so the two are swapped here on
    // purpose.
    return g_popup(menu, x, y, defaultposition);
}

// The context menu of a right click on a box in a locked view
// ("boxcontextmenu"): the items of the box's parameter, then those its
// class adds ("locked_contextmenu"), in tables with room for both sources,
// their counts held to that room; and the seams the menu fills.
#include "patcherview/box_menus.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_paramcolors.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_seams.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kiv::patcherview {

namespace {

// Each source has room for 256 items; the object's start where the
// parameter's end, so the tables hold 512.
constexpr kiv_int32 kRoom = 256;
constexpr size_t kTable = 2 * kRoom;

const ParameterMenuItems kParameterItems{object_parameter_contextmenu_items, object_parameter_contextmenu_action};
ParameterMenuItems g_items = kParameterItems;

using LockedMenuFn = void *(*)(void *, kiv_int32 *, kiv_symbol **);

// The class's "locked_contextmenu", unless it is missing or the false method.
LockedMenuFn locked_menu(void *o)
{
    kiv_method m = zgetfn(o, gensym("locked_contextmenu"));
    if (!m || m == reinterpret_cast<kiv_method>(method_false))
        return nullptr;
    return reinterpret_cast<LockedMenuFn>(m);
}

// A count held to [0, room], with an error naming the class when it was not.
kiv_int32 held(void *o, const char *source, kiv_int32 count)
{
    if (count >= 0 && count <= kRoom)
        return count;
    kiv_symbol *cls = object_classname(o);
    object_error(o, "%s: %d context menu items from %s, held to 0-%d", cls ? cls->name : "?", int(count), source,
                 int(kRoom));
    return std::clamp(count, kiv_int32(0), kRoom);
}

kiv_jrgba box_colour(kiv_jbox *box, const char *name, kiv_jrgba fallback)
{
    kiv_jrgba c = fallback;
    if (object_parameter_color_get(box, gensym(name), &c) != 0)
        c = fallback;
    return c;
}

} // namespace

ParameterMenuItems &parameter_menu_items()
{
    return g_items;
}

void set_parameter_menu_items(const ParameterMenuItems *p)
{
    g_items = p ? *p : kParameterItems;
}

kiv_atom_long box_contextmenu(kiv_jbox *box, void *view)
{
    if (!box)
        return 0;
    std::vector<kiv_symbol *> names(kTable, nullptr), shortcuts(kTable, nullptr);
    std::vector<char> ticks(kTable, 0);
    kiv_int32 P = 0, O = 0;
    void *o = jbox_get_object(box);
    if (!o)
        o = box;
    if (object_attr_getlong(box, gensym("parameter_enable")) != 0 && g_items.items) {
        g_items.items(box, &P, names.data(), shortcuts.data(), ticks.data());
        P = held(o, "the parameter", P);
    }
    LockedMenuFn own = locked_menu(o);
    if (own) {
        own(o, &O, names.data() + P);
        O = held(o, "the class", O);
    }
    const kiv_int32 N = std::min(P + O, kRoom);
    if (N == 0)
        return 0;
    kiv_jpopupmenu *menu = jpopupmenu_create();
    kiv_symbol *family = default_fontname_syms();
    kiv_jfont *font = jfont_create(family && family->name ? family->name : "Lato Regular", 0, 0, 10.5);
    if (!menu) {
        jfont_destroy(font);
        return 0;
    }
    if (font)
        jpopupmenu_setfont(menu, font);
    const kiv_jrgba fg = box_colour(box, "control_fg", {0.0, 0.019608, 0.078431, 1.0});
    const kiv_jrgba bg = box_colour(box, "control_text_bg", {0.909804, 0.909804, 0.909804, 1.0});
    const kiv_jrgba selection = box_colour(box, "selection", {0.976471, 0.823529, 0.054902, 1.0});
    jpopupmenu_setcolors(menu, &fg, &bg, &fg, &selection);
    for (kiv_int32 i = 0; i < N; i++) {
        kiv_symbol *name = names[size_t(i)];
        if (!name || !name->name) // an entry its source left empty
            continue;
        if (!std::strcmp(name->name, "---"))
            jpopupmenu_addseparator(menu);
        else if (kiv_symbol *keys = shortcuts[size_t(i)])
            jpopupmenu_additemwithshortcut(menu, i + 1, name->name, nullptr, ticks[size_t(i)], 0, nullptr, nullptr,
                                           keys->name);
        else
            jpopupmenu_additem(menu, i + 1, name->name, nullptr, ticks[size_t(i)], 0, nullptr);
    }
    kiv_int32 chosen = kiv_int32(jpopupmenu_popup_nearbox(menu, box, view, 0));
    jpopupmenu_destroy(menu);
    jfont_destroy(font);
    if (chosen > N || chosen < 0)
        chosen = 0;
    if (chosen > P) {
        if (own)
            own(o, &chosen, names.data() + P);
    } else if (chosen > 0 && g_items.action) {
        g_items.action(box, chosen - 1);
    }
    return N;
}

void install_box_menus()
{
    kiv::boxes::set_box_contextmenu(box_contextmenu);
}

} // namespace kiv::patcherview

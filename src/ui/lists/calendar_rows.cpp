// The calendar stream's header and entry rows: stripes, the disclosure
// triangle, the owner's texts, and the drag of an entry described by the
// drag state's token.
#include "ui/lists/calendar_rows.h"

#include "boxes/jdrag.h"
#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "ui/lists/list_calls.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_shared.h"

#include <cstring>

using kiv::graphics::theme_colour;
using kiv::ui::lists::call;

namespace {

// Shared by the header's row and its disclosure button, so the strip behind the triangle has the
// same colour as the rest of the row.
void header_background(juce::Graphics &g, juce::Rectangle<float> area)
{
    g.setColour(theme_colour("inspector_header_background"));
    g.fillRect(area);
}

} // namespace

// ---- the header ----

CalendarStreamHeaderItem::CalendarStreamHeaderItem(void *o, void *k)
    : owner(o), ownerSerial(o ? object_serial(o) : 0), key(k)
{
}

// Draws the band and its top line before the owner is asked, so a header whose owner is gone or
// gives no title still shows as an empty strip.
void CalendarStreamHeaderItem::paintItem(juce::Graphics &g, int width, int height)
{
    header_background(g, {0, 0, float(width), float(height)});
    g.setColour(theme_colour("inspector_headerline"));
    g.fillRect(0, 0, width, 1);
    const char *title = nullptr;
    // The arguments reach the method with exactly these types, so the owner's method has to take a
    // key and a place to write a UTF-8 string pointer.
    call(owner, ownerSerial, "getcategoryheadername", key, &title);
    if (!title)
        return;
    g.setColour(theme_colour("kivwindow_posttext"));
    g.setFont(juce::Font(kiv::graphics::interface_font_name(), 15.0f, juce::Font::plain).withTypefaceStyle("Bold"));
    g.drawText(juce::String::fromUTF8(title), 29, 0, width - 29, height - 1, juce::Justification::centredLeft, true);
}

void CalendarStreamHeaderItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                                                    juce::Colour, bool)
{
    header_background(g, area);
    const float cy = area.getCentreY();
    juce::Path p;
    // Open points down, 9 wide and 8 high; closed points right, 7 wide and 9 high. Both end by x
    // 18, clear of the title at 29.
    if (isOpen())
        p.addTriangle(9, cy - 4, 13.5f, cy + 4, 18, cy - 4);
    else
        p.addTriangle(10, cy - 4.5f, 17, cy, 10, cy + 4.5f);
    g.setColour(theme_colour("toolbar_enabled_off"));
    g.fillPath(p);
}

void CalendarStreamHeaderItem::itemClicked(const juce::MouseEvent &e)
{
    if (e.x < 25)
        setOpen(!isOpen());
}

void CalendarStreamHeaderItem::itemSelectionChanged(bool selected)
{
    // Losing the selection is not reported; the owner hears of a header when it becomes selected.
    if (selected)
        call(owner, ownerSerial, "headeritemselected", key);
}

// ---- an entry ----

CalendarItem::CalendarItem(void *o, void *k, CalendarStreamDragSource *s, int i)
    : owner(o), ownerSerial(o ? object_serial(o) : 0), key(k), stream(s), index(i)
{
}

// Cuts by bytes but ends on a whole character. With "aé" (61 C3 A9) and size 3, n starts at 2,
// name[2] is a continuation byte, n drops to 1 and "a" is written.
size_t CalendarItem::copyName(const char *name, char *buffer, size_t size)
{
    // Without room for the zero nothing may be written, and size - 1 below would wrap round.
    if (size == 0)
        return 0;
    size_t n = strnlen(name, size);
    if (n >= size) {
        // cut, and step back over continuation bytes to the start of the
        // character that did not fit
        n = size - 1;
        // name[n] is the first byte left out. If it begins a character, the cut already lies on a
        // boundary and the loop does not run.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            n--;
    }
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
    return n;
}

void CalendarItem::paintItem(juce::Graphics &g, int width, int height)
{
    const char *answered = nullptr;
    kiv_symbol *kind = nullptr;
    void *unused = nullptr;
    // The method fills three places, so the third must be passed although its value is not used
    // here.
    call(owner, ownerSerial, "getitemincategory", key, kiv_atom_long(index), &answered, &kind, &unused);
    if (!answered)
        return;
    char name[kNameBytes];
    copyName(answered, name, sizeof name);
    if (!kind)
        kind = gensym("file");

    // Selection wins over the stripes, which go by the place under the parent: entry 0 gets the
    // plain background and entry 1 the stripe.
    const char *fill = isSelected()                 ? "inspector_selectedrow"
                       : (getIndexInParent() % 2)   ? "refbar_stripe2"
                                                    : "inspector_background";
    g.setColour(theme_colour(fill));
    g.fillRect(0, 0, width, height);

    if (auto *icon = static_cast<kiv_jsurface *>(filekind_nametoicon(kind))) {
        kiv_jgraphics *jg = jgraphics_create_for_view(&g, nullptr, width, height);
        jgraphics_translate(jg, 12, 4);
        jgraphics_image_surface_draw_fast(jg, icon);
        jgraphics_destroy(jg);
    }
    g.setColour(theme_colour("kivwindow_posttext"));
    g.setFont(juce::Font(kiv::graphics::interface_font_name(), 13.0f, juce::Font::plain));
    g.drawText(juce::String::fromUTF8(name), 32, 0, width - 32, height, juce::Justification::centredLeft, true);
}

juce::String CalendarItem::getTooltip()
{
    kiv_symbol *path = nullptr;
    call(owner, ownerSerial, "getitempathname", key, kiv_atom_long(index), &path);
    return path ? juce::String::fromUTF8(path->name) : juce::String();
}

void CalendarItem::itemClicked(const juce::MouseEvent &)
{
    call(owner, ownerSerial, "categoryitemclicked", key, kiv_atom_long(index));
}

void CalendarItem::itemDoubleClicked(const juce::MouseEvent &)
{
    call(owner, ownerSerial, "categoryitemdoubleclicked", key, kiv_atom_long(index));
}

// Deselection sends the same message with a null key and index 0, so the owner must accept a null
// key.
void CalendarItem::itemSelectionChanged(bool selected)
{
    call(owner, ownerSerial, "categoryitemselected", selected ? key : nullptr, kiv_atom_long(selected ? index : 0));
}

// The drag state is reset before anything can fail, so a refused drag answers an empty string with
// the state already cleared. The owner refuses by answering null.
juce::var CalendarItem::getDragSourceDescription()
{
    kiv_jdrag *drag = jdrag_reset();
    void *dragObject = stream ? stream->getStreamDragObject() : nullptr;
    kiv_symbol *role = nullptr, *name = nullptr;
    if (!dragObject || !call(owner, ownerSerial, "getdragdescription", key, kiv_atom_long(index), &role, &name))
        return juce::String();
    // Role and name are set on the stream's own drag object, so each new drag from the stream
    // writes over those of the one before.
    object_attr_setsym(dragObject, gensym("dragrole"), role);
    object_method(dragObject, gensym("setname"), name);
    jdrag_additem(drag, dragObject, 1);
    return juce::String(jdrag_describe(drag));
}

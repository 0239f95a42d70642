// The mouse: its position on the screen, in a view and in a box, and the
// cursors boxes and views set (the toolkit's standard cursors, made once per
// type and kept, and cursors made from surfaces).
//
// The view side is reached by messages: "boxcomponent" (view, box, out
// component) gives the toolkit component showing a box, and
// "patchercontentcomponent" (view, out component) the one a view draws its
// patcher in.
#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_convert.h"
#include "graphics/hooks.h"
#include "graphics/input/jinput_internal.h"
#include "kernel/builtin.h"

#include <kiv/kiv_common_symbols.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <optional>

using namespace kiv::graphics;

namespace {

using Cursor = juce::MouseCursor;

// The standard cursors, each made on first use and kept until the toolkit
// ends (the cursors must go before the display connection does).
class StandardCursors final : private juce::DeletedAtShutdown {
public:
    static const Cursor &get(Cursor::StandardCursorType type)
    {
        if (!instance)
            instance = new StandardCursors;
        std::optional<Cursor> &c = instance->cursors_[size_t(type)];
        if (!c)
            c.emplace(type);
        return *c;
    }
    ~StandardCursors() override { instance = nullptr; }

private:
    static StandardCursors *instance;
    std::array<std::optional<Cursor>, Cursor::NumStandardCursorTypes> cursors_;
};
StandardCursors *StandardCursors::instance = nullptr;

juce::Component *ask_component(void *view, kiv_symbol *msg, void *box)
{
    if (!view || object_isnogood(view))
        return nullptr;
    kiv_method m = zgetfn(view, msg);
    if (!m)
        return nullptr;
    void *component = nullptr;
    if (box)
        fn_as<void *(*)(void *, void *, void **)>(m)(view, box, &component);
    else
        fn_as<void *(*)(void *, void **)>(m)(view, &component);
    return static_cast<juce::Component *>(component);
}

// The rules of a cursor for a box in a view, a box in every view of its
// patcher, or a view's content.
void jmouse_setcursor_forbox(void *view, void *box, const Cursor &cursor)
{
    kiv_symbol *const boxcomponent = common_symbols_gettable()->s_boxcomponent;
    if (view && box) {
        if (juce::Component *c = ask_component(view, boxcomponent, box))
            c->setMouseCursor(cursor);
    } else if (box) {
        kiv_linklist *views = hooks.patcher_views ? hooks.patcher_views(jbox_get_patcher(box)) : nullptr;
        const kiv_int32 n = views ? linklist_getsize(views) : 0;
        for (kiv_int32 i = 0; i < n; i++)
            if (juce::Component *c = ask_component(linklist_getindex(views, i), boxcomponent, box))
                c->setMouseCursor(cursor);
    } else if (view) {
        static kiv_symbol *const content = gensym("patchercontentcomponent");
        if (juce::Component *c = ask_component(view, content, nullptr)) {
            c->setMouseCursor(cursor);
            if (toolkit_has_display())
                juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
        }
    }
}

// A copy of the surface's pixels as ARGB, so that the cursor keeps no
// reference to memory of the caller's.
juce::Image cursor_image(const kiv_jsurface *s)
{
    if (!s || !s->image.isValid())
        return {};
    juce::Image copy(juce::Image::ARGB, s->image.getWidth(), s->image.getHeight(), true);
    juce::Graphics g(copy);
    g.drawImageAt(s->image, 0, 0);
    return copy;
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 jmouse_cursortype(kiv_int32 kind)
{
    // kinds 0 ... 18 follow the toolkit's types from NoCursor on
    if (kind < 0 || kind > KIV_CURSOR_RESIZE_BOTTOMRIGHTCORNER || kind == KIV_CURSOR_ARROW)
        return Cursor::NormalCursor;
    return Cursor::NoCursor + kind;
}

extern "C" KIV_EXPORT void jmouse_setcursor(void *view, void *box, kiv_int32 kind)
{
    const auto type = Cursor::StandardCursorType(jmouse_cursortype(kind));
    // the normal arrow is the toolkit's cursor without an object
    jmouse_setcursor_forbox(view, box, type == Cursor::NormalCursor ? Cursor() : StandardCursors::get(type));
}

extern "C" KIV_EXPORT void jmouse_setcursor_surface(void *view, void *box, kiv_jsurface *surface, kiv_int32 x,
                                                    kiv_int32 y)
{
    juce::Image image = cursor_image(surface);
    if (!image.isValid())
        return;
    const int hx = std::clamp<int>(x, 0, image.getWidth() - 1), hy = std::clamp<int>(y, 0, image.getHeight() - 1);
    jmouse_setcursor_forbox(view, box, Cursor(image, hx, hy, 1.0f));
}

extern "C" KIV_EXPORT void jmouse_getposition_global(kiv_int32 *x, kiv_int32 *y)
{
    juce::Point<float> p;
    if (toolkit_has_display())
        p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    if (x)
        *x = to_int(p.x, Round::HalfUp);
    if (y)
        *y = to_int(p.y, Round::HalfUp);
}

extern "C" KIV_EXPORT void jmouse_setposition_global(kiv_int32 x, kiv_int32 y)
{
    if (toolkit_has_display())
        juce::Desktop::setMousePosition({clamp_pixel(x), clamp_pixel(y)});
}

extern "C" KIV_EXPORT void jmouse_setposition_view(void *view, double x, double y)
{
    kiv_int32 sx = 0, sy = 0;
    if (view && patcherview_canvas_to_screen(view, x, y, &sx, &sy) == KIV_ERR_NONE)
        jmouse_setposition_global(sx, sy);
}

extern "C" KIV_EXPORT void jmouse_setposition_box(void *view, void *box, double x, double y)
{
    kiv_rect r{};
    if (view && jbox_get_rect_for_view(box, view, &r) == KIV_ERR_NONE)
        jmouse_setposition_view(view, r.x + x, r.y + y);
}

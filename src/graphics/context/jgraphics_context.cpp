// Drawing contexts: the record and its graphics states, creation over an
// image surface or a view's toolkit graphics, counting, save and restore
// paired with the toolkit's own, groups, and the line settings.
//
// Invariants: a context always has a current state; what a state refers to
// is held by the lowest state on the stack that refers to it, and a pending
// save stands for a copy of the current state (see jgraphics_private.h);
// each jgraphics_save is paired with one toolkit saveState on the surface of
// the state being saved, each jgraphics_restore with one toolkit
// restoreState on the surface of the state it brings back, so the two
// stacks stay in step through groups.
#include "graphics/context/jgraphics_internal.h"
#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_convert.h"
#include "graphics/colours/jrgba_internal.h"

#include <algorithm>
#include <new>

using namespace kiv::graphics;

namespace {

// The first state's font and source: made once, never freed, borrowed by
// every first state.
juce::Font *default_font()
{
    static juce::Font *font = new juce::Font();
    return font;
}

kiv_jpattern *opaque_black_source()
{
    static kiv_jpattern *black = new SolidPattern(0, 0, 0, 1);
    return black;
}

kiv_uint32 opaque_black()
{
    kiv_uint32 c = 0;
    jrgba_components_to_colour(&c, 0, 0, 0, 1);
    return c;
}

// Makes a context over a surface whose use the context takes over; NULL
// (and the use released) when memory runs out.
kiv_jgraphics *make_context(kiv_jsurface *target, const juce::AffineTransform &device)
{
    try {
        return new kiv_jgraphics(target, device);
    } catch (const std::bad_alloc &) {
        jgraphics_surface_destroy(target);
        return nullptr;
    }
}

} // namespace

// ---- states ----

namespace kiv::graphics {

void release_surface(kiv_jsurface *s)
{
    jgraphics_surface_destroy(s);
}

void release_pattern(kiv_jpattern *p)
{
    jgraphics_pattern_destroy(p);
}

void release_font(juce::Font *f)
{
    delete f;
}

void release_dashes(std::vector<float> *d)
{
    delete d;
}

GraphicsState::GraphicsState(kiv_jsurface *s)
    : sourceColour(opaque_black()), surface_(jgraphics_surface_reference(s), s != nullptr),
      source_(opaque_black_source(), false), font_(default_font(), false)
{
    if (s && s->image.isValid() && !s->graphics) {
        s->graphics = new juce::Graphics(s->image);
        s->ownsGraphics = true;
    }
}

GraphicsState::GraphicsState(GraphicsState &o, Lend)
    : device(o.device), user(o.user), inverseUser(o.inverseUser), sourceMatrix(o.sourceMatrix),
      fillRule(o.fillRule), lineCap(o.lineCap), lineJoin(o.lineJoin), lineWidth(o.lineWidth),
      dashOffset(o.dashOffset), sourceColour(o.sourceColour)
{
    std::copy(o.colourScale, o.colourScale + 4, colourScale);
    std::copy(o.colourOffset, o.colourOffset + 4, colourOffset);
    o.surface_.lendTo(surface_);
    o.source_.lendTo(source_);
    o.font_.lendTo(font_);
    o.dashes_.lendTo(dashes_);
}

void GraphicsState::setFont(const juce::Font &f)
{
    font_.reset(new juce::Font(f), true);
}

void GraphicsState::setDashes(std::vector<float> lengths)
{
    dashes_.reset(lengths.empty() ? nullptr : new std::vector<float>(std::move(lengths)), true);
}

} // namespace kiv::graphics

// ---- the context record ----

namespace {

// The memory of a freed state holds the link to the next one.
struct SpareState {
    SpareState *next;
};
static_assert(sizeof(GraphicsState) >= sizeof(SpareState));

} // namespace

kiv_jgraphics::kiv_jgraphics(kiv_jsurface *t, const juce::AffineTransform &device) : target(t)
{
    state_ = new (firstState_) GraphicsState(t);
    state_->device = device;
}

kiv_jgraphics::~kiv_jgraphics()
{
    freeState(state_);
    while (!saved_.empty()) {
        freeState(saved_.back());
        saved_.pop_back();
    }
    while (auto *s = static_cast<SpareState *>(spare_)) {
        spare_ = s->next;
        if (static_cast<void *>(s) != firstState_)
            ::operator delete(s);
    }
    jgraphics_surface_destroy(target);
}

void kiv_jgraphics::freeState(GraphicsState *st)
{
    st->~GraphicsState();
    spare_ = new (st) SpareState{static_cast<SpareState *>(spare_)};
}

// Each pending save becomes a saved copy; the first takes over what the
// current state holds, the others borrow it like the current state. When
// memory runs out the saves stay pending: a later restore then keeps the
// change instead of failing.
void kiv_jgraphics::keepPendingSaves()
{
    try {
        for (; pending_ > 0; pending_--) {
            if (saved_.size() == saved_.capacity())
                saved_.reserve(std::max<size_t>(8, 2 * saved_.capacity()));
            void *memory = spare_;
            if (memory)
                spare_ = static_cast<SpareState *>(memory)->next;
            else
                memory = ::operator new(sizeof(GraphicsState));
            saved_.push_back(new (memory) GraphicsState(*state_, GraphicsState::Lend{}));
        }
    } catch (const std::bad_alloc &) {
    }
}

bool kiv_jgraphics::save()
{
    pending_++;
    return true;
}

bool kiv_jgraphics::restore()
{
    if (pending_) {
        pending_--;
        return true;
    }
    if (saved_.empty())
        return false;
    freeState(state_);
    state_ = saved_.back();
    saved_.pop_back();
    return true;
}

extern "C" KIV_EXPORT kiv_jgraphics *jgraphics_create(kiv_jsurface *target)
{
    if (target)
        jgraphics_surface_reference(target);
    else if (!(target = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 1, 1)))
        return nullptr;
    return make_context(target, {});
}

extern "C" KIV_EXPORT kiv_jgraphics *jgraphics_create_zoomed(kiv_jsurface *target, double zoom)
{
    kiv_jgraphics *g = jgraphics_create(target);
    if (g) {
        // Every entry of the identity times the zoom.
        const float z = float(zoom);
        g->edit().device = {1.0f * z, 0.0f * z, 0.0f * z, 0.0f * z, 1.0f * z, 0.0f * z};
    }
    return g;
}

extern "C" KIV_EXPORT kiv_jgraphics *jgraphics_create_for_view(void *graphics, const float *transform, double width,
                                                               double height)
{
    auto *s = new (std::nothrow) kiv_jsurface();
    if (!s)
        return nullptr;
    s->graphics = static_cast<juce::Graphics *>(graphics); // the view's: never deleted here
    s->width = width;
    s->height = height;
    juce::AffineTransform device;
    if (transform)
        device = {transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]};
    return make_context(s, device);
}

extern "C" KIV_EXPORT kiv_jgraphics *jgraphics_reference(kiv_jgraphics *g)
{
    if (g)
        g->refs++;
    return g;
}

extern "C" KIV_EXPORT void jgraphics_destroy(kiv_jgraphics *g)
{
    if (g && --g->refs == 0)
        delete g;
}

// ---- save and restore ----

extern "C" KIV_EXPORT void jgraphics_save(kiv_jgraphics *g)
{
    if (!g || !g->save())
        return; // nothing saved, and the toolkit's stack stays in step
    if (juce::Graphics *tg = g->state().graphics())
        tg->saveState();
}

extern "C" KIV_EXPORT void jgraphics_restore(kiv_jgraphics *g)
{
    if (!g || !g->restore())
        return;
    if (juce::Graphics *tg = g->state().graphics())
        tg->restoreState();
}

void kiv::graphics::restore_all(kiv_jgraphics *g)
{
    while (g && g->depth() > 0)
        jgraphics_restore(g);
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_get_target(kiv_jgraphics *g)
{
    return g ? g->target : nullptr;
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_get_group_target(kiv_jgraphics *g)
{
    return g ? g->state().surface() : nullptr;
}

// ---- groups ----

// The group has the target's size in device pixels: a view's logical size
// through the device transform, or an image target's own pixel size (an
// image records no logical size, and a 1 x 1 group would lose the drawing).
extern "C" KIV_EXPORT void jgraphics_push_group(kiv_jgraphics *g)
{
    if (!g)
        return;
    jgraphics_save(g);
    const GraphicsState &st = g->state();
    const kiv_jsurface &t = *g->target;
    const int cap = jgraphics_image_surface_get_size_cap();
    int w = 1, h = 1;
    if (t.image.isValid()) {
        w = t.image.getWidth();
        h = t.image.getHeight();
    } else {
        float px = float(t.width), py = float(t.height);
        st.device.transformPoint(px, py);
        w = to_pixel(std::max(double(px), 1.0), Round::HalfUp);
        h = to_pixel(std::max(double(py), 1.0), Round::HalfUp);
    }
    kiv_jsurface *group = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, std::clamp(w, 1, cap),
                                                         std::clamp(h, 1, cap));
    if (!group)
        return; // drawing stays on the old surface; the pop still restores
    group->graphics = new juce::Graphics(group->image);
    group->ownsGraphics = true;
    if (juce::Graphics *old = st.graphics())
        group->graphics->setFont(old->getCurrentFont());
    g->edit().setSurface(group);
}

extern "C" KIV_EXPORT kiv_jpattern *jgraphics_pop_group(kiv_jgraphics *g)
{
    if (!g)
        return nullptr;
    kiv_jpattern *p = jgraphics_pattern_create_for_surface(g->state().surface());
    jgraphics_restore(g);
    if (p)
        p->matrix = g->state().user;
    return p;
}

extern "C" KIV_EXPORT kiv_jsurface *jgraphics_pop_group_surface(kiv_jgraphics *g)
{
    if (!g)
        return nullptr;
    kiv_jsurface *s = jgraphics_surface_reference(g->state().surface());
    jgraphics_restore(g);
    return s;
}

extern "C" KIV_EXPORT void jgraphics_pop_group_to_source(kiv_jgraphics *g)
{
    if (!g)
        return;
    kiv_jpattern *p = jgraphics_pop_group(g);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
}

// ---- line settings ----

namespace {

template <typename T>
void set_setting(kiv_jgraphics *g, T GraphicsState::*field, T value)
{
    if (g)
        g->edit().*field = value;
}

template <typename T>
T get_setting(kiv_jgraphics *g, T GraphicsState::*field)
{
    return g ? g->state().*field : T();
}

} // namespace

extern "C" KIV_EXPORT void jgraphics_set_line_width(kiv_jgraphics *g, double width)
{
    set_setting(g, &GraphicsState::lineWidth, width);
}

extern "C" KIV_EXPORT double jgraphics_get_line_width(kiv_jgraphics *g)
{
    return get_setting(g, &GraphicsState::lineWidth);
}

extern "C" KIV_EXPORT void jgraphics_set_line_cap(kiv_jgraphics *g, kiv_int32 cap)
{
    set_setting(g, &GraphicsState::lineCap, cap);
}

extern "C" KIV_EXPORT kiv_int32 jgraphics_get_line_cap(kiv_jgraphics *g)
{
    return get_setting(g, &GraphicsState::lineCap);
}

extern "C" KIV_EXPORT void jgraphics_set_line_join(kiv_jgraphics *g, kiv_int32 join)
{
    set_setting(g, &GraphicsState::lineJoin, join);
}

extern "C" KIV_EXPORT kiv_int32 jgraphics_get_line_join(kiv_jgraphics *g)
{
    return get_setting(g, &GraphicsState::lineJoin);
}

extern "C" KIV_EXPORT void jgraphics_set_fill_rule(kiv_jgraphics *g, kiv_int32 rule)
{
    set_setting(g, &GraphicsState::fillRule, rule);
}

extern "C" KIV_EXPORT kiv_int32 jgraphics_get_fill_rule(kiv_jgraphics *g)
{
    return get_setting(g, &GraphicsState::fillRule);
}

extern "C" KIV_EXPORT void jgraphics_set_dash(kiv_jgraphics *g, const double *dashes, kiv_int32 count, double offset)
{
    if (!g)
        return;
    GraphicsState &s = g->edit();
    std::vector<float> lengths;
    if (dashes && count > 0)
        lengths.assign(dashes, dashes + count);
    s.setDashes(std::move(lengths));
    s.dashOffset = offset;
}

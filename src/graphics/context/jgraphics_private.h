// The records behind the drawing interface's handles: patterns, path
// objects, graphics states and contexts (surfaces: jsurface_shared.h).
//
// Ownership: a context holds one use of its target. Each counted record a
// state refers to (surface, source, font, dash lengths) is held by exactly
// one state, the lowest on the stack that refers to it; the states above
// borrow it. The first state's font and opaque black source are shared by
// all contexts and never freed. A group replaces the current state's
// surface by a surface of its own. Surface uses and pattern references are
// atomic, because image objects and externals may hand surfaces and
// patterns between threads; a context and its states belong to one thread
// at a time.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include <juce_graphics/juce_graphics.h>

#include "graphics/context/jsurface_shared.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// A source: solid colour, image, or (later kinds) gradient.
struct kiv_jpattern {
    std::atomic<uint32_t> count{1};     // references
    juce::AffineTransform matrix; // user coordinates to pattern coordinates
    int32_t extend = KIV_JGRAPHICS_EXTEND_NONE;

    kiv_jpattern() = default;
    virtual ~kiv_jpattern() = default;
    kiv_jpattern(const kiv_jpattern &) = delete;
    kiv_jpattern &operator=(const kiv_jpattern &) = delete;

    virtual kiv_jgraphics_pattern_type type() const = 0;
    // The toolkit fill to paint with, for the transform from user coordinates
    // to device pixels and an alpha applied on top.
    virtual juce::FillType fill(const juce::AffineTransform &toDevice, double alpha) const = 0;
};

struct kiv_jpath {
    juce::Path path;
};

namespace kiv::graphics {

struct SolidPattern final : kiv_jpattern {
    double red, green, blue, alpha; // unclamped
    SolidPattern(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
    kiv_jgraphics_pattern_type type() const override { return KIV_JGRAPHICS_PATTERN_TYPE_SOLID; }
    juce::FillType fill(const juce::AffineTransform &toDevice, double alpha) const override;
};

// A linear or radial colour gradient. Its fill is made anew on every request.
struct GradientPattern final : kiv_jpattern {
    juce::ColourGradient gradient; // the two points in pattern coordinates; stops in order
    double radius0 = 0, radius1 = 0; // a radial gradient's, kept only
    GradientPattern(float x0, float y0, float x1, float y1, bool radial);
    kiv_jgraphics_pattern_type type() const override
    {
        return gradient.isRadial ? KIV_JGRAPHICS_PATTERN_TYPE_RADIAL : KIV_JGRAPHICS_PATTERN_TYPE_LINEAR;
    }
    juce::FillType fill(const juce::AffineTransform &toDevice, double alpha) const override;
};

struct SurfacePattern final : kiv_jpattern {
    kiv_jsurface *surface; // one use held
    juce::Image image;
    double x = 0, y = 0;   // placement
    explicit SurfacePattern(kiv_jsurface *s);
    ~SurfacePattern() override;
    kiv_jgraphics_pattern_type type() const override { return KIV_JGRAPHICS_PATTERN_TYPE_SURFACE; }
    juce::FillType fill(const juce::AffineTransform &toDevice, double alpha) const override;
};

// A record a state either holds (owned: one reference, use or allocation)
// or borrows from the saved state beneath it on the stack, which outlives it.
template <typename T, void (*Release)(T *)>
class Held {
public:
    Held() = default;
    Held(T *p, bool owned) : p_(p), owned_(owned) {}
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { drop(); }

    T *get() const { return p_; }
    // Takes over what the caller holds (owned), or borrows.
    void reset(T *p, bool owned)
    {
        drop();
        p_ = p;
        owned_ = owned;
    }
    // The saved copy takes over what this holds; this goes on borrowing it.
    void lendTo(Held &copy)
    {
        copy.reset(p_, owned_);
        owned_ = false;
    }

private:
    void drop()
    {
        if (owned_ && p_)
            Release(p_);
    }
    T *p_ = nullptr;
    bool owned_ = false;
};

void release_surface(kiv_jsurface *s);
void release_pattern(kiv_jpattern *p);
void release_font(juce::Font *f);
void release_dashes(std::vector<float> *d);

// One graphics state. Saving does not copy counted records: the saved copy
// takes over what the current state holds and the current state borrows it
// (the saved copy is restored, or freed, only after the current state is
// gone), so a save and restore pair changes no count. A state changing one
// of them holds its new one itself.
class GraphicsState {
public:
    struct Lend {};
    // The first state over a surface (one use taken): opaque black source,
    // the toolkit's default font; makes the surface's graphics object when
    // it has an image but none yet.
    explicit GraphicsState(kiv_jsurface *s);
    // The saved copy of current, taking over what current holds.
    GraphicsState(GraphicsState &current, Lend);
    GraphicsState(const GraphicsState &) = delete;
    GraphicsState &operator=(const GraphicsState &) = delete;

    kiv_jsurface *surface() const { return surface_.get(); }
    // Takes over a use the caller holds.
    void setSurface(kiv_jsurface *s) { surface_.reset(s, true); }
    kiv_jpattern *source() const { return source_.get(); }
    // Takes over a reference the caller holds (or none, for NULL).
    void setSource(kiv_jpattern *p) { source_.reset(p, p != nullptr); }
    const juce::Font &font() const { return *font_.get(); }
    void setFont(const juce::Font &f);
    // Dash lengths in user units; none for solid lines.
    const std::vector<float> *dashes() const { return dashes_.get(); }
    void setDashes(std::vector<float> lengths);

    juce::Graphics *graphics() const { return surface() ? surface()->graphics : nullptr; }
    // User coordinates to device pixels.
    juce::AffineTransform full() const { return user.followedBy(device); }

    juce::AffineTransform device;        // path coordinates to device pixels
    juce::AffineTransform user;          // user coordinates to path coordinates
    juce::AffineTransform inverseUser;   // kept equal to user.inverted()
    juce::AffineTransform sourceMatrix;  // the user matrix when a pattern became the source
    double colourScale[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    double colourOffset[4] = {0, 0, 0, 0};
    int32_t fillRule = 0, lineCap = 0, lineJoin = 0;
    double lineWidth = 1.0;
    double dashOffset = 0.0;
    uint32_t sourceColour;               // packed ARGB of the last colour source

private:
    Held<kiv_jsurface, release_surface> surface_;
    Held<kiv_jpattern, release_pattern> source_;
    Held<juce::Font, release_font> font_;
    Held<std::vector<float>, release_dashes> dashes_;
};

} // namespace kiv::graphics

// A drawing context. A save is pending until the state next changes: only
// then is the saved copy made, so a save and restore with no change of the
// state between them copies nothing (as the toolkit does with its own
// saves). Code that changes the state goes through edit().
struct kiv_jgraphics {
    kiv_jgraphics(kiv_jsurface *t, const juce::AffineTransform &device);
    ~kiv_jgraphics();
    kiv_jgraphics(const kiv_jgraphics &) = delete;
    kiv_jgraphics &operator=(const kiv_jgraphics &) = delete;

    // The current state, to read.
    const kiv::graphics::GraphicsState &state() const { return *state_; }
    // The current state, to change.
    kiv::graphics::GraphicsState &edit()
    {
        if (pending_)
            keepPendingSaves();
        return *state_;
    }
    // Pushes the current state.
    bool save();
    // Brings back the last saved state; false when none is saved.
    bool restore();
    // States on the stack.
    size_t depth() const { return saved_.size() + pending_; }

    juce::Path path;      // in path coordinates; not part of the state
    kiv_jsurface *target; // one use held
    uint32_t refs = 1;

private:
    void keepPendingSaves();
    void freeState(kiv::graphics::GraphicsState *st);

    kiv::graphics::GraphicsState *state_;               // owned
    std::vector<kiv::graphics::GraphicsState *> saved_; // owned, a stack, below the pending saves
    size_t pending_ = 0;                                // saves standing for copies of state_
    void *spare_ = nullptr;                             // state records not in use
    alignas(kiv::graphics::GraphicsState) unsigned char firstState_[sizeof(kiv::graphics::GraphicsState)];
};

namespace kiv::graphics {

// A fill that paints nothing (drawing calls skip it).
inline juce::FillType no_fill()
{
    return juce::FillType(juce::Colours::transparentBlack);
}

// A colour's alpha scaled by alpha when that is below 1, by the toolkit's
// float-alpha rule.
juce::Colour scaled_alpha(juce::Colour c, double alpha);

// The toolkit fill of a gradient through a transform (from the gradient's
// coordinates to device pixels), opaque black scaled to alpha: nothing for a
// gradient without stops, a transform that is not finite or a gradient too
// long for the toolkit's lookup table; one stop paints its colour.
juce::FillType gradient_fill(const juce::ColourGradient &gradient, const juce::AffineTransform &t, double alpha);

// True when all six entries are finite.
bool is_finite(const juce::AffineTransform &t);

// The toolkit's rasteriser works in fixed point (a 256th of a pixel in 32
// bits): geometry further out than this many device pixels, or not finite,
// overflows it. Drawing calls hand it nothing beyond.
inline constexpr float kDrawBound = float(1 << 20);
bool within_draw_bound(const juce::Rectangle<float> &deviceBounds);

// The graphics object the context draws with, its colour set to the state's
// source colour, or null.
juce::Graphics *graphics_in_source_colour(kiv_jgraphics *g);

// Makes the source's fill the toolkit's current fill. False when the source
// paints nothing, so there is nothing to draw. Without a source the toolkit
// keeps the fill it has.
bool set_fill(const GraphicsState &s, juce::Graphics &tg, double alpha);

// True when the toolkit's dasher walks a pattern of these lengths (path
// units) over paths at most longest long, total long together, in bounded
// time.
bool dashes_walkable(const std::vector<float> &lengths, double longest, double total);

// Fills the rectangle (user coordinates) with the source as a path holding
// only it would be filled; the current path is left as it is. Under a
// transform that keeps rectangles upright the toolkit fills a rectangle.
void fill_rectangle(kiv_jgraphics *g, double x, double y, double width, double height);

// jmatrix records and the toolkit's transforms (xx = m00, yx = m10, xy = m01,
// yy = m11, x0 = m02, y0 = m12), converting to single precision.
juce::AffineTransform to_transform(const kiv_jmatrix &m);
void from_transform(kiv_jmatrix *m, const juce::AffineTransform &t);

} // namespace kiv::graphics

// Lets go of what a surface holds (its entry in the table of surfaces shared
// by file, its lock, its own graphics object, its image) when its last use
// is released, before the record is freed.
void jgraphics_surface_dispose(kiv_jsurface *s);
// The body of both pixel-lock calls.
unsigned char *jgraphics_image_surface_lockpixels_internal(kiv_jsurface *s, kiv_int32 x, kiv_int32 y, kiv_int32 w,
                                                           kiv_int32 h, kiv_int32 *linestride, kiv_int32 *pixelstride,
                                                           juce::Image::BitmapData::ReadWriteMode mode);
namespace kiv::graphics {

// Surfaces and patterns: one more use of a record (NULL passes through), and
// one use fewer, true when that was the last.
template <typename T>
T *count_up(T *r)
{
    if (r)
        r->count.fetch_add(1, std::memory_order_relaxed);
    return r;
}

template <typename T>
bool count_down(T *r)
{
    return r && r->count.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

} // namespace kiv::graphics

// A surface holding a new reference to an image the program already has
// (clipboard pictures and the like); NULL for a null image.
kiv_jsurface *jgraphics_surface_wrapimage(const juce::Image &image);

namespace kiv::graphics {
// Takes a surface shared by file out of the sharing table (at disposal).
void referenced_forget(kiv_jsurface *s);
} // namespace kiv::graphics

namespace kiv::graphics {
enum class FileRead { Read, NoCopy, NoName };
// Calls read with the native absolute name of a file in a folder (path id);
// a file of a collective (path id above 0) is read from a copy in the
// temporary folder, deleted afterwards. The name is cut to the path buffers.
// NoCopy (with "<caller>: unable to write temp file" posted) when the copy
// fails, NoName when the folder is unknown or the name does not fit.
FileRead read_folder_file(const char *filename, short path, const char *caller,
                          const std::function<void(const char *native)> &read);
} // namespace kiv::graphics

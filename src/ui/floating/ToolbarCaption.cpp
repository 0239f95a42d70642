// Toolbar captions: placement, the caption window and its timer, and the
// kernel class "caption" that shows one for any object; its class-init.
#include "ui/floating/ToolbarCaption.h"
#include "ui/floating/floating.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "kernel/builtin.h"
#include "platform/toolkit_text.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace kiv::floating {

namespace {

// Shows small caption windows next to a rectangle and takes them down once the mouse leaves it.
// The kernel class "caption" wraps a container that owns at most one caption component at a time.
// Showing builds the component, gives it to the container and starts its timer: the first tick
// opens the window, and later ticks compare the mouse position with the owner rectangle. Hiding,
// replacing or freeing all go through the container's hideCaption, which destroys the component.
// This counter tracks how many components exist.
std::atomic<int> g_live{0};

juce::Font caption_font()
{
    return juce::Font(kiv::graphics::interface_font_name(), "Bold", 12.0f);
}

// The toolkit's colour of four doubles: channels x 255 truncated, the alpha
// by the float rule.
juce::Colour colour_of(const kiv_jrgba &c)
{
    auto channel = [](double v) {
        // Written as a negated test so that NaN also gives 0.
        if (!(v > 0))
            return uint8_t(0);
        return v >= 1 ? uint8_t(255) : uint8_t(v * 255);
    };
    uint8_t a = 0;
    if (c.alpha >= 1)
        a = 255;
    else if (c.alpha > 0)
        a = uint8_t(float(c.alpha) * 255.996f);
    return juce::Colour(channel(c.red), channel(c.green), channel(c.blue), a);
}

// A double truncated to a whole pixel, saturating (NaN gives 0).
int whole(double v)
{
    // NaN is the one value unequal to itself. The range checks must come before the cast, since
    // converting an out-of-range double to int is undefined: 1e12 gives the largest int, and -3.7
    // gives -3.
    if (!(v == v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace

// Side 2 places the caption to the right of r, 3 to the left, 0 above, and any other value below.
// Above and below centre it: for r at x = 100 and 40 wide, a 60-wide caption starts at 100 + 20 -
// 30 = 90.
juce::Point<int> caption_place(juce::Rectangle<int> r, int side, juce::Rectangle<int> f, int width)
{
    const int h = kCaptionHeight;
    int x = 0, y = 0;
    switch (side) {
    case 2:
        x = r.getX() + r.getWidth();
        y = r.getY() + (r.getHeight() - h) / 2;
        break;
    case 3:
        x = r.getX() - width;
        y = r.getY() + (r.getHeight() - h) / 2;
        break;
    case 0:
        x = r.getX() + r.getWidth() / 2 - width / 2;
        y = r.getY() - h;
        break;
    default:
        x = r.getX() + r.getWidth() / 2 - width / 2;
        y = r.getY() + r.getHeight();
        break;
    }
    const juce::Rectangle<int> mine(x, y, width, h);
    // Pushes the caption back inside f, each axis on its own. With f spanning 0 to 800, a 60-wide
    // caption at x = 770 moves to 740, while a y that already fits stays put.
    if (!f.contains(mine)) {
        if (x < f.getX())
            x = f.getX();
        else if (x + width > f.getRight())
            x = f.getRight() - width;
        if (y < f.getY())
            y = f.getY();
        else if (y + h > f.getBottom())
            y = f.getBottom() - h;
    }
    return {x, y};
}

// Measures with the same font that paint uses; changing one without the other would clip the text
// or leave a gap.
int caption_width(const juce::String &text)
{
    return int(std::ceil(caption_font().getStringWidthFloat(text))) + kCaptionPadding;
}

ToolbarCaptionContainer::~ToolbarCaptionContainer()
{
    hideCaption();
}

void ToolbarCaptionContainer::hideCaption()
{
    // Ownership moves to a local first, so caption_ is already null while the component is being
    // destroyed at the end of this function. Calling it with no caption does nothing.
    std::unique_ptr<ToolbarCaptionComponent> c = std::move(caption_);
    if (c)
        c->owner_ = nullptr;
}

void ToolbarCaptionContainer::setCaption(std::unique_ptr<ToolbarCaptionComponent> c)
{
    hideCaption();
    caption_ = std::move(c);
}

// Sizes and places the component but leaves it invisible and off the desktop; timerCallback relies
// on that to recognise its first tick. The caller starts the timer.
ToolbarCaptionComponent::ToolbarCaptionComponent(ToolbarCaptionContainer *owner, const juce::String &text,
                                                 juce::Rectangle<int> ownerRect, int side, juce::Rectangle<int> fit,
                                                 juce::Colour textColour, juce::Colour background, bool edgeLines)
    : owner_(owner), text_(text), font_(caption_font()), ownerRect_(ownerRect), side_(side), textColour_(textColour),
      background_(background), edgeLines_(edgeLines)
{
    ++g_live;
    setAlwaysOnTop(true);
    setVisible(false);
    const int w = caption_width(text_);
    const juce::Point<int> p = caption_place(ownerRect_, side_, fit, w);
    setBounds(p.x, p.y, w, kCaptionHeight);
}

ToolbarCaptionComponent::~ToolbarCaptionComponent()
{
    // The timer stops first, so no tick can reach a component that is being taken apart.
    stopTimer();
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    --g_live;
}

int ToolbarCaptionComponent::liveCount()
{
    return g_live.load();
}

// Keeps the edge nearest the owner in place: the left edge for side 2, the right edge for side 3,
// and the centre otherwise. Going from 60 to 80 wide at x = 100 gives x = 100, 80 and 90
// respectively.
void ToolbarCaptionComponent::setCaptionText(const juce::String &text)
{
    if (text == text_)
        return;
    text_ = text;
    const int w = caption_width(text_);
    const juce::Rectangle<int> b = getBounds();
    int x = b.getCentreX() - w / 2;
    if (side_ == 2)
        x = b.getX();
    else if (side_ == 3)
        x = b.getRight() - w;
    setBounds(x, b.getY(), w, kCaptionHeight);
    repaint();
}

void ToolbarCaptionComponent::paint(juce::Graphics &g)
{
    g.fillAll(background_);
    g.setColour(textColour_);
    g.setFont(font_);
    g.drawText(text_, juce::Rectangle<int>(7, 0, getWidth() - 7, getHeight()), juce::Justification::centredLeft,
               false);
    if (edgeLines_) {
        g.setColour(juce::Colours::white);
        g.drawLine(0.0f, 0.0f, 0.0f, float(getHeight()), 1.0f);
        g.drawLine(float(getWidth()), 0.0f, float(getWidth()), float(getHeight()), 1.0f);
    }
}

// Visibility doubles as the state: an invisible caption is waiting out its first delay, a visible
// one is watching the mouse.
void ToolbarCaptionComponent::timerCallback()
{
    if (!isVisible()) {
        setVisible(true);
        // The flags let clicks and keys pass the caption by, so it does not get in the way of what
        // it describes.
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
        // Restarting the running timer replaces the first delay with the checking interval.
        startTimer(kCaptionCheckMs);
        return;
    }
    const juce::Point<int> m = juce::Desktop::getMousePosition();
    if (ownerRect_.contains(m))
        return;
    // Either branch destroys this object, so nothing after it may touch a member. A caption
    // without a container deletes itself and must therefore have been made with new.
    if (owner_)
        owner_->hideCaption(); // deletes this caption
    else
        delete this;
}

} // namespace kiv::floating

using namespace kiv::floating;

namespace {

// The kernel object header comes first, so one pointer serves as both the kernel object and this
// struct.
struct t_caption {
    kiv_object ob;
    ToolbarCaptionContainer *container;
};

kiv_class *g_caption_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *caption_new(void)
{
    auto *x = static_cast<t_caption *>(object_alloc(g_caption_class));
    if (x)
        x->container = new ToolbarCaptionContainer;
    return x;
}

void caption_free(t_caption *x)
{
    delete x->container;
    x->container = nullptr;
}

// Replaces any caption already showing, so each call starts the first delay anew. Without a
// rectangle it does nothing, and the current caption stays. Null colours fall back to the theme's
// toolbar colours.
void *caption_show(t_caption *x, void *window, const kiv_rect *r, const char *text, const kiv_jrgba *textcolor,
                   const kiv_jrgba *bgcolor, kiv_atom_long side, kiv_atom_long edgelines)
{
    if (!x->container || !r)
        return nullptr;
    double w[4] = {0, 0, 0, 0};
    // The default area is practically unbounded. Halving the origin keeps the far edge
    // representable: -1073741824 + 2147483647 = 1073741823. Starting at the smallest int would put
    // that edge at -1.
    juce::Rectangle<int> fit(std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::min() / 2,
                             std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    // The window's rectangle replaces the default only if all four values were read, taken as x,
    // y, width and height.
    if (window && object_attr_getdouble_array(window, S("windowrect"), 4, w) == 4)
        fit = {whole(w[0]), whole(w[1]), whole(w[2]), whole(w[3])};
    const juce::Rectangle<int> owner(whole(r->x), whole(r->y), whole(r->width), whole(r->height));
    const juce::Colour tc = textcolor ? colour_of(*textcolor) : kiv::graphics::theme_colour("toolbar_enabled_off");
    const juce::Colour bg = bgcolor ? colour_of(*bgcolor) : kiv::graphics::theme_colour("toolbar_background_active");
    auto c = std::make_unique<ToolbarCaptionComponent>(x->container, kiv::platform::toolkit_text(text), owner,
                                                       int(side), fit, tc, bg, edgelines != 0);
    // The raw pointer is taken before the move, because c is empty afterwards and the timer still
    // has to be started.
    ToolbarCaptionComponent *made = c.get();
    x->container->setCaption(std::move(c));
    made->startTimer(kCaptionFirstDelayMs);
    return nullptr;
}

void *caption_hide(t_caption *x)
{
    if (x->container)
        x->container->hideCaption();
    return nullptr;
}

} // namespace

// The caption the object shows now, or null (for the tests).
ToolbarCaptionComponent *kiv::floating::caption_of(void *x)
{
    // The class check makes the cast below valid; objects of other classes, or any object before
    // the class is registered, give null.
    if (!x || !g_caption_class || object_class(x) != g_caption_class)
        return nullptr;
    auto *c = static_cast<t_caption *>(x);
    return c->container ? c->container->caption() : nullptr;
}

// Repeat calls return 0 without registering again. The global is set last, so after a failure it
// is still null and a later call can try once more.
extern "C" KIV_EXPORT kiv_err caption_classinit(void)
{
    if (g_caption_class)
        return 0;
    kiv_class *c = class_new("caption", kmeth(caption_new), kmeth(caption_free), sizeof(t_caption), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(caption_show), "show", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(caption_hide), "hide", KIV_A_CANT, 0);
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_caption_class = c;
    return 0;
}

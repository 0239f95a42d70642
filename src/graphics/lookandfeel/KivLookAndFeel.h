// The program's look-and-feel, the base of every other one: flat, theme-
// coloured scroll bars, buttons, popup menus, tabs, table headers and
// toolbars; with the fading scroll bar, the viewport that makes it, the
// one-pixel caret and the button that stands for a toolbar's missing items.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::graphics {

// The program's own colour id of the popup menus' background.
inline constexpr int kPopupMenuBackgroundColourId = 0x2740001;

// A theme colour by name as the toolkit's colour (transparent black for a
// name that has none).
juce::Colour theme_colour(const char *name);
// The same, false (and c untouched) for a name that has none.
bool theme_colour(const char *name, juce::Colour &c);

// Theme colour lookups made so far (both calls above count).
long theme_colour_lookups();

// The interface font's family name ("Lato Regular" by default).
juce::String interface_font_name();

// One face that every named font is drawn in (empty, the default: each in
// its own), and whether carets blink (the default): the test mode's steady
// pictures. Main thread.
void set_fixed_face(const juce::String &face);
void set_caret_blinks(bool blinks);

class KivLookAndFeel : public juce::LookAndFeel_V1 {
public:
    KivLookAndFeel();

    // An item without a standard height is this many times its font's height.
    double popupMenuItemHeightFactor = 1.5;
    // The text's left column and the margins on both sides; 0: the item height.
    int popupMenuLeftBorder = 0;
    // 1: normal; 2: flat (square, outlined, no ticks, no shadow).
    int popupMenuStyle = 1;

    // scroll bars
    void drawScrollbarButton(juce::Graphics &, juce::ScrollBar &, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool isHighlighted, bool isDown) override;
    void drawScrollbar(juce::Graphics &g, juce::ScrollBar &bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    juce::ImageEffectFilter *getScrollbarEffect() override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar &) override;
    // Milliseconds after use until a scroll bar fades out; 0: it never fades.
    virtual int getScrollbarFadeOutDelay();
    // The same delay under its other name.
    int getScrollbarFadeDelay() { return getScrollbarFadeOutDelay(); }

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &font) override;
    void playAlertSound() override;

    // buttons
    void drawButtonBackground(juce::Graphics &g, juce::Button &button, const juce::Colour &background,
                              bool isMouseOver, bool isButtonDown) override;
    void drawButtonText(juce::Graphics &g, juce::TextButton &button, bool isMouseOver, bool isButtonDown) override;

    juce::CaretComponent *createCaretComponent(juce::Component *keyFocusOwner) override;

    // popup menus
    void drawPopupMenuBackground(juce::Graphics &g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String &text,
                           const juce::String &shortcutKeyText, const juce::Drawable *icon,
                           const juce::Colour *textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String &text, bool isSeparator, int standardMenuItemHeight,
                                   int &idealWidth, int &idealHeight) override;
    int getMenuWindowFlags() override;
    int getPopupMenuBorderSize() override;

    juce::Label *createSliderTextBox(juce::Slider &slider) override;

    void drawResizableWindowBorder(juce::Graphics &g, int w, int h, const juce::BorderSize<int> &border,
                                   juce::ResizableWindow &) override;

    // tooltips
    juce::Rectangle<int> getTooltipBounds(const juce::String &tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics &g, const juce::String &text, int width, int height) override;
    virtual juce::Font getTooltipFont();

    // tab bars
    int getTabButtonSpaceAroundImage() override;
    int getTabButtonOverlap(int tabDepth) override;
    int getTabButtonBestWidth(juce::TabBarButton &button, int tabDepth) override;
    void drawTabButton(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText(juce::TabBarButton &button, juce::Graphics &g, bool isMouseOver,
                           bool isMouseDown) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar &, juce::Graphics &, int w, int h) override;
    void createTabButtonShape(juce::TabBarButton &button, juce::Path &path, bool isMouseOver,
                              bool isMouseDown) override;
    void fillTabButtonShape(juce::TabBarButton &button, juce::Graphics &g, const juce::Path &path,
                            bool isMouseOver, bool isMouseDown) override;

    // table headers
    void drawTableHeaderBackground(juce::Graphics &g, juce::TableHeaderComponent &header) override;
    void drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &header, const juce::String &name,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    // toolbars
    void paintToolbarBackground(juce::Graphics &g, int width, int height, juce::Toolbar &) override;
    juce::Button *createToolbarMissingItemsButton(juce::Toolbar &) override;
    void paintToolbarButtonBackground(juce::Graphics &, int width, int height, bool isMouseOver, bool isMouseDown,
                                      juce::ToolbarItemComponent &) override;
};

// One closed sub-path clockwise from the top-left: a rounded corner is a
// quarter circle of the radius, a square one a plain corner point.
void addPartlyRoundedRectangle(juce::Path &path, float x, float y, float width, float height, float radius,
                               bool roundTopLeft, bool roundTopRight, bool roundBottomLeft, bool roundBottomRight);

// The strip behind tabs and toolbars: the inactive tab colour with a top and
// a bottom line.
void drawPatcherTabBarBackground(juce::Graphics &g, int width, int height);

// A button that paints nothing, takes no mouse events and no keyboard focus.
class DummyButton : public juce::Button {
public:
    explicit DummyButton(const juce::String &name);
    void paintButton(juce::Graphics &, bool, bool) override {}
};

// A caret always one pixel wide.
class KivCaretComponent : public juce::CaretComponent {
public:
    explicit KivCaretComponent(juce::Component *keyFocusOwner);
    void setCaretPosition(const juce::Rectangle<int> &characterArea) override;
    // One tick of the blink timer: shown while its owner (if any) has the
    // focus, blinking only when carets blink.
    void timerCallback() override;

private:
    juce::Component *owner_;
};

// A scroll bar that, when its look-and-feel gives a fade-out delay, fades
// out that long after its last use and comes back when used.
class KivScrollBar : public juce::ScrollBar, private juce::ScrollBar::Listener {
public:
    explicit KivScrollBar(bool vertical);
    ~KivScrollBar() override;

    // Shows the bar at once and starts the fade-out delay again.
    void used();

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;

private:
    struct FadeTimer final : juce::Timer {
        KivScrollBar &bar;
        explicit FadeTimer(KivScrollBar &b) : bar(b) {}
        void timerCallback() override { bar.fade(); }
    };
    FadeTimer fadeTimer_{*this};

    void scrollBarMoved(juce::ScrollBar *, double) override { used(); }
    void fade();
    int delay();
};

// A viewport whose scroll bars are KivScrollBars.
class KivViewport : public juce::Viewport {
public:
    // The base makes its bars before this class exists: they are made again.
    explicit KivViewport(const juce::String &name = juce::String()) : juce::Viewport(name) { recreateScrollbars(); }
    juce::ScrollBar *createScrollBarComponent(bool isVertical) override;
};

} // namespace kiv::graphics

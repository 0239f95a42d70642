// The look-and-feel's test entry points (see lookandfeel_testing.h).
#include "graphics/lookandfeel/lookandfeel_testing.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "graphics/lookandfeel/list_painters.h"
#include "graphics/lookandfeel/program_lookandfeel.h"
#include "platform/toolkit_text.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace kiv::graphics;

namespace {

// The drawing context stays with the image handle; callers borrow the reference and must not keep
// it longer than the image.
juce::Graphics &graphics_of(kiv_graphics_test_image *img)
{
    return *static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img));
}

// The clip bounds stand for the size of the picture, so a clip region set on the context
// beforehand would shrink the area that the tests draw in.
juce::Rectangle<int> area_of(kiv_graphics_test_image *img)
{
    return graphics_of(img).getClipBounds();
}

// A look-and-feel whose scroll bars fade after 700 ms.
struct FadingLookAndFeel final : KivLookAndFeel {
    // Overriding this one method also changes getScrollbarFadeDelay(), which is not virtual but
    // forwards here.
    int getScrollbarFadeOutDelay() override { return 700; }
};

// Sets a component's look-and-feel for a scope and clears it again.
struct Using {
    juce::Component &c;
    Using(juce::Component &comp, juce::LookAndFeel &l) : c(comp) { c.setLookAndFeel(&l); }
    // Declare a Using after both the component and the look-and-feel: locals are destroyed in
    // reverse order, so the component lets go of the look-and-feel while both still exist.
    ~Using() { c.setLookAndFeel(nullptr); }
};

// Builds the icon as a group holding one 10 by 10 red path. The caller owns the group.
std::unique_ptr<juce::Drawable> red_square_icon()
{
    auto group = std::make_unique<juce::DrawableComposite>();
    auto *square = new juce::DrawablePath;
    juce::Path p;
    p.addRectangle(0.0f, 0.0f, 10.0f, 10.0f);
    square->setPath(p);
    square->setFill(juce::Colours::red);
    // The composite deletes its children when it is destroyed, so the raw pointer needs no owner
    // of its own.
    group->addAndMakeVisible(square);
    // Fits the group's content area to the square. This must follow the adding of the child, or
    // there would be nothing to fit to.
    group->resetContentAreaAndBoundingBoxToFitChildren();
    return group;
}

juce::Image filled(juce::Colour c)
{
    juce::Image i(juce::Image::ARGB, 16, 16, true);
    // The temporary context ends with this statement, so the drawing is finished before the image
    // is returned. Image is a counted handle, so returning it does not copy the pixels.
    juce::Graphics(i).fillAll(c);
    return i;
}

} // namespace

// A tab bar that outlives a single call, kept with the look-and-feel it uses. The destructor
// detaches the look-and-feel first; then the members go in reverse order, the bar before the look.
struct kiv_lookandfeel_test_tabbar {
    std::unique_ptr<juce::LookAndFeel> look;
    juce::TabbedButtonBar bar{juce::TabbedButtonBar::TabsAtTop};
    ~kiv_lookandfeel_test_tabbar() { bar.setLookAndFeel(nullptr); }
};

extern "C" {

// Draws one scroll bar over the whole image. The thumb's position and size go straight to the
// painter and are not worked out from the bar's range, so a caller can pass a pair that a real bar
// would not produce.
KIV_EXPORT void kiv_lookandfeel_test_scrollbar(kiv_graphics_test_image *img, int vertical, int fading,
                                               int thumb_start, int thumb_size, int fits, int mouse_over)
{
    KivLookAndFeel plain;
    FadingLookAndFeel fades;
    // Both objects are built whichever is chosen, so the reference binds to a local that lasts
    // until the end of the call.
    KivLookAndFeel &look = fading ? fades : plain;
    const juce::Rectangle<int> a = area_of(img);
    KivScrollBar bar(vertical != 0);
    Using u(bar, look);
    bar.setBounds(a);
    bar.setRangeLimits(0.0, 100.0, juce::dontSendNotification);
    // The limits are 0 to 100. A visible range of 0 to 100 leaves nothing to scroll, while 0 to 50
    // shows half and leaves the bar with something to do.
    bar.setCurrentRange(0.0, fits ? 100.0 : 50.0, juce::dontSendNotification);
    look.drawScrollbar(graphics_of(img), bar, 0, 0, a.getWidth(), a.getHeight(), vertical != 0, thumb_start,
                       thumb_size, mouse_over != 0, false);
}

// Draws a button's background in white as the base colour. The value of disabled picks where the
// disabling happens: 1 on the button, 2 on its parent, anything else nowhere.
KIV_EXPORT void kiv_lookandfeel_test_button(kiv_graphics_test_image *img, int mouse_over, int connected_left,
                                            int connected_right, int disabled)
{
    KivLookAndFeel look;
    juce::Component parent;
    juce::TextButton button("b");
    // The button must be a child for the parent's state to count: isEnabled() is false as soon as
    // any component above is disabled.
    parent.addAndMakeVisible(button);
    Using u(button, look);
    const juce::Rectangle<int> a = area_of(img);
    parent.setBounds(a);
    button.setBounds(a);
    button.setConnectedEdges((connected_left ? juce::Button::ConnectedOnLeft : 0) |
                             (connected_right ? juce::Button::ConnectedOnRight : 0));
    if (disabled == 1)
        button.setEnabled(false);
    if (disabled == 2)
        parent.setEnabled(false);
    look.drawButtonBackground(graphics_of(img), button, juce::Colours::white, mouse_over != 0, false);
}

// Draws one active item labelled Item, with no shortcut and no submenu. The three colours are ARGB
// values.
KIV_EXPORT void kiv_lookandfeel_test_popup_item(kiv_graphics_test_image *img, int style, int highlighted, int ticked,
                                                int icon, kiv_uint32 text, kiv_uint32 highlighted_text,
                                                kiv_uint32 highlighted_background)
{
    KivLookAndFeel look;
    look.popupMenuStyle = style;
    // The colours are set on this local look-and-feel only, so nothing carries over to the next
    // call.
    look.setColour(juce::PopupMenu::textColourId, juce::Colour(text));
    look.setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(highlighted_text));
    look.setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(highlighted_background));
    const std::unique_ptr<juce::Drawable> square = red_square_icon();
    // The item only borrows the icon; square keeps owning it and outlives the call.
    look.drawPopupMenuItem(graphics_of(img), area_of(img), false, true, highlighted != 0, ticked != 0, false, "Item",
                           juce::String(), icon ? square.get() : nullptr, nullptr);
}

KIV_EXPORT void kiv_lookandfeel_test_popup_background(kiv_graphics_test_image *img, int style, kiv_uint32 background,
                                                      kiv_uint32 text)
{
    KivLookAndFeel look;
    look.popupMenuStyle = style;
    // The background uses the program's own colour id, while the text colour uses the toolkit's
    // popup menu id.
    look.setColour(kPopupMenuBackgroundColourId, juce::Colour(background));
    look.setColour(juce::PopupMenu::textColourId, juce::Colour(text));
    const juce::Rectangle<int> a = area_of(img);
    look.drawPopupMenuBackground(graphics_of(img), a.getWidth(), a.getHeight());
}

// Reduces the two window flags to 0 or 1, so that callers need not know the toolkit's bit values.
KIV_EXPORT void kiv_lookandfeel_test_menu_flags(int style, int *semi_transparent, int *shadow)
{
    KivLookAndFeel look;
    look.popupMenuStyle = style;
    const int f = look.getMenuWindowFlags();
    *semi_transparent = (f & juce::ComponentPeer::windowIsSemiTransparent) != 0;
    *shadow = (f & juce::ComponentPeer::windowHasDropShadow) != 0;
}

// Writes the name of the typeface that a 14 point-high font of this family resolves to, through
// the toolkit's own look-and-feel when plain is set and through the program's otherwise.
KIV_EXPORT void kiv_lookandfeel_test_typeface(const char *family, int plain, char *out, int size)
{
    const juce::Font font(kiv::platform::toolkit_text(family), 14.0f, juce::Font::plain);
    juce::LookAndFeel_V2 toolkit;
    KivLookAndFeel ours;
    juce::LookAndFeel &look = plain ? static_cast<juce::LookAndFeel &>(toolkit) : ours;
    juce::Typeface::Ptr t = look.getTypefaceForFont(font);
    // No typeface gives an empty name. The copy below counts the terminator within size and cuts a
    // longer name, and a size of 0 or less leaves out untouched.
    const juce::String name = t ? t->getName() : juce::String();
    if (size > 0)
        name.copyToUTF8(out, size_t(size));
}

// A null face counts as an empty one and gives every font its own face again. The setting lasts
// beyond this call.
KIV_EXPORT void kiv_lookandfeel_test_fixed_face(const char *face)
{
    kiv::graphics::set_fixed_face(kiv::platform::toolkit_text(face ? face : ""));
    // Typefaces resolved earlier stay in the toolkit's cache and would go on being used, so the
    // cache is emptied after the setting has changed.
    juce::Typeface::clearTypefaceCache();
}

KIV_EXPORT void kiv_lookandfeel_test_caret_blinks(int blinks)
{
    kiv::graphics::set_caret_blinks(blinks != 0);
}

// Returns after how many of the ticks the caret was visible. Without an owner, focus plays no
// part; a steady caret therefore returns ticks itself, and a blinking one returns less over
// several ticks.
KIV_EXPORT int kiv_lookandfeel_test_caret_shown(int ticks)
{
    KivCaretComponent caret(nullptr);
    caret.setVisible(true);
    int shown = 0;
    for (int i = 0; i < ticks; i++) {
        // Called directly, so the test needs neither a running message loop nor real time.
        caret.timerCallback();
        shown += caret.isVisible() ? 1 : 0;
    }
    return shown;
}

KIV_EXPORT void kiv_lookandfeel_test_text(kiv_graphics_test_image *img, const char *family, const char *text)
{
    KivLookAndFeel look;
    juce::Font font(kiv::platform::toolkit_text(family), 14.0f, juce::Font::plain);
    // A font built from the typeface itself draws with exactly that face, with no second lookup by
    // family name. The height is then set again, since a typeface carries none.
    juce::Font resolved(look.getTypefaceForFont(font));
    resolved.setHeight(14.0f);
    juce::Graphics &g = graphics_of(img);
    g.setColour(juce::Colours::black);
    g.setFont(resolved);
    // The 16 is the baseline, not the top of the text, so the letters stand above it.
    g.drawSingleLineText(kiv::platform::toolkit_text(text), 2, 16);
}

// Gathers measurements that need no picture. The output is cleared first, so a fact that is not
// filled in reads as zero.
KIV_EXPORT void kiv_lookandfeel_test_get_facts(kiv_lookandfeel_test_facts *out)
{
    *out = {};
    FadingLookAndFeel look;
    out->scrollbar_width = look.getDefaultScrollbarWidth();
    juce::ScrollBar bar(true);
    out->scrollbar_button_size = look.getScrollbarButtonSize(bar);
    out->fade_delay = look.getScrollbarFadeOutDelay();
    // Should equal fade_delay, 700, because the other name calls the overridden method.
    out->fade_delay_other_name = look.getScrollbarFadeDelay();
    out->border_size = look.getPopupMenuBorderSize();

    juce::Slider slider(juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0xFF336699));
    // The look-and-feel hands over a new label, which the caller has to delete.
    std::unique_ptr<juce::Label> box(look.createSliderTextBox(slider));
    box->getName().copyToUTF8(out->slider_box_name, sizeof out->slider_box_name);
    box->getFont().getTypefaceName().copyToUTF8(out->slider_box_font, sizeof out->slider_box_font);
    out->slider_box_font_height = box->getFont().getHeight();
    out->slider_box_background = box->findColour(juce::Label::backgroundColourId).getARGB();
    out->slider_box_editor_background = box->findColour(juce::TextEditor::backgroundColourId).getARGB();

    const juce::Rectangle<int> tip =
        look.getTooltipBounds("Tip text", juce::Point<int>(10, 10), juce::Rectangle<int>(0, 0, 1000, 1000));
    out->tooltip_width = tip.getWidth();
    out->tooltip_height = tip.getHeight();
    const juce::Font f = look.getTooltipFont();
    // Cuts the fraction off, unlike kiv_lookandfeel_test_text_width, which rounds up: 50.6 gives
    // 50 here and 51 there.
    out->tooltip_text_width = int(f.getStringWidthFloat("Tip text"));
    f.getTypefaceName().copyToUTF8(out->tooltip_font, sizeof out->tooltip_font);
    out->tooltip_font_height = f.getHeight();

    juce::Component owner;
    // Declared after owner, so the caret goes first and its pointer to the owner does not dangle.
    std::unique_ptr<juce::CaretComponent> caret(look.createCaretComponent(&owner));
    // The character area is 5 wide, so a caret that took its width from the area would report 5
    // and not 1.
    caret->setCaretPosition(juce::Rectangle<int>(3, 4, 5, 14));
    out->caret_width = caret->getWidth();

    KivViewport viewport;
    // Checks both directions, since the viewport makes its vertical and horizontal bars
    // separately.
    out->viewport_bars_are_ours = dynamic_cast<KivScrollBar *>(&viewport.getVerticalScrollBar()) &&
                                  dynamic_cast<KivScrollBar *>(&viewport.getHorizontalScrollBar());
}

KIV_EXPORT void kiv_lookandfeel_test_window_border(kiv_graphics_test_image *img, int t)
{
    KivLookAndFeel look;
    // The false keeps the window off the desktop, so no native window is opened; it serves only as
    // the painter's argument.
    juce::ResizableWindow window("w", false);
    const juce::Rectangle<int> a = area_of(img);
    look.drawResizableWindowBorder(graphics_of(img), a.getWidth(), a.getHeight(), juce::BorderSize<int>(t), window);
}

// Returns the address for comparing identity. The caller does not own the object and must not free
// it.
KIV_EXPORT void *kiv_lookandfeel_test_default(void)
{
    return &juce::LookAndFeel::getDefaultLookAndFeel();
}

// Measures a tab with this text for a bar depth of 24. The bar takes the look-and-feel before the
// tab is added.
KIV_EXPORT int kiv_lookandfeel_test_tab_width(const char *text)
{
    KivLookAndFeel look;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    Using u(bar, look);
    bar.addTab(kiv::platform::toolkit_text(text), juce::Colours::white, -1);
    return look.getTabButtonBestWidth(*bar.getTabButton(0), 24);
}

KIV_EXPORT int kiv_lookandfeel_test_text_width(const char *family, int bold, double height, const char *text)
{
    const juce::Font f(kiv::platform::toolkit_text(family), float(height), bold ? juce::Font::bold : juce::Font::plain);
    return int(std::ceil(f.getStringWidthFloat(kiv::platform::toolkit_text(text))));
}

// Fills the shape of the first tab at the given size. The second tab is there so that the first
// can also be drawn while it is not the front one.
KIV_EXPORT void kiv_lookandfeel_test_tab(kiv_graphics_test_image *img, int w, int h, int front)
{
    KivLookAndFeel look;
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    Using u(bar, look);
    bar.addTab("A", juce::Colours::white, -1);
    bar.addTab("B", juce::Colours::white, -1);
    bar.setCurrentTabIndex(front ? 0 : 1, false);
    juce::TabBarButton *b = bar.getTabButton(0);
    // Set after the tab is chosen, because choosing one lays out the bar's buttons again and would
    // replace this size.
    b->setSize(w, h);
    // The outline comes from the same button at the size just set, so shape and fill agree.
    look.fillTabButtonShape(*b, graphics_of(img), [&] {
        juce::Path p;
        look.createTabButtonShape(*b, p, false, false);
        return p;
    }(), false, false);
}

// Draws a column header with an empty name: a positive direction marks it sorted forwards, a
// negative one backwards, and 0 unsorted.
KIV_EXPORT void kiv_lookandfeel_test_header_column(kiv_graphics_test_image *img, int direction)
{
    KivLookAndFeel look;
    juce::TableHeaderComponent header;
    const juce::Rectangle<int> a = area_of(img);
    const int flags = direction > 0   ? juce::TableHeaderComponent::sortedForwards
                      : direction < 0 ? juce::TableHeaderComponent::sortedBackwards
                                      : 0;
    look.drawTableHeaderColumn(graphics_of(img), header, juce::String(), 1, a.getWidth(), a.getHeight(), false, false,
                               flags);
}

// Lays out n equal items in a toolbar of this width and reports on the button that stands for
// those that do not fit. All four results stay 0 when no such button is found.
KIV_EXPORT void kiv_lookandfeel_test_toolbar(int width, int n, int *shows, int *clicks, int *focus, int *painted)
{
    struct Factory final : juce::ToolbarItemFactory {
        void getAllToolbarItemIds(juce::Array<int> &ids) override { ids.add(1); }
        void getDefaultItemSet(juce::Array<int> &ids) override { ids.add(1); }
        juce::ToolbarItemComponent *createItem(int id) override
        {
            auto *d = new juce::DrawableRectangle;
            d->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0, 0, 20, 20)));
            d->setFill(juce::Colours::black);
            // The toolbar button takes over the drawable; there is no second image for a toggled
            // state.
            return new juce::ToolbarButton(id, "item", std::unique_ptr<juce::Drawable>(d), nullptr);
        }
    } factory;
    KivLookAndFeel look;
    juce::Toolbar bar;
    // Changing the look-and-feel makes the toolbar create its missing-items button anew, so this
    // comes before the layout and the search below.
    Using u(bar, look);
    for (int i = 0; i < n; i++)
        bar.addItem(factory, 1);
    bar.setBounds(0, 0, width, 30);
    *shows = *clicks = *focus = *painted = 0;
    for (juce::Component *c : bar.getChildren()) {
        auto *b = dynamic_cast<DummyButton *>(c);
        if (!b || b->getName() != "DummyToolbarMissingItemsButton")
            continue;
        *shows = b->isVisible();
        bool self = false, children = false;
        b->getInterceptsMouseClicks(self, children);
        *clicks = self;
        *focus = b->getWantsKeyboardFocus();
        // An image needs a size above zero, so a button that was not laid out counts as having
        // painted nothing.
        if (b->getWidth() > 0 && b->getHeight() > 0) {
            // The image starts fully transparent, so each pixel with any alpha afterwards was
            // painted by the button. A button of 10 by 30 that filled itself would give 300.
            juce::Image i(juce::Image::ARGB, b->getWidth(), b->getHeight(), true);
            juce::Graphics g(i);
            b->paintEntireComponent(g, true);
            for (int y = 0; y < i.getHeight(); y++)
                for (int x = 0; x < i.getWidth(); x++)
                    *painted += i.getPixelAt(x, y).getAlpha() != 0;
        }
    }
}

// For icons, 0 and -1 give no icon, 2 gives a blue and a green one, and other values the blue one
// alone. The name starts at 36, or at 54 with both.
KIV_EXPORT void kiv_lookandfeel_test_list_row(kiv_graphics_test_image *img, int icons, const char *name,
                                              const char *description, int dash)
{
    juce::Graphics &g = graphics_of(img);
    const juce::Rectangle<int> a = area_of(img);
    const juce::Image blue = filled(juce::Colours::blue), green = filled(juce::Colour(0xFF00FF00)), none;
    // The row painter fills its background with the context's current colour, so it has to be set
    // here.
    g.setColour(juce::Colours::white);
    drawListRowWithDescription(g, a.getWidth(), a.getHeight(), juce::Font("DejaVu Sans", 13.0f, juce::Font::plain),
                               icons == 0 || icons == -1 ? none : blue, icons == 2 ? &green : nullptr,
                               kiv::platform::toolkit_text(name), kiv::platform::toolkit_text(description),
                               dash != 0);
}

// Unlike the plain row, this one needs no colour set beforehand. The right text can appear only
// when open is set.
KIV_EXPORT void kiv_lookandfeel_test_category_row(kiv_graphics_test_image *img, int selected, const char *name,
                                                  int open, const char *right, int bottom_line)
{
    const juce::Rectangle<int> a = area_of(img);
    drawListCategoryRow(graphics_of(img), a.getWidth(), a.getHeight(), selected != 0,
                        kiv::platform::toolkit_text(name), open != 0,
                        juce::Font("DejaVu Sans", 13.0f, juce::Font::plain), kiv::platform::toolkit_text(right),
                        bottom_line != 0);
}

// The caller owns the result and gives it back to kiv_lookandfeel_test_tabbar_free. With n of 3
// the tabs read Patcher 1 to Patcher 3, and the first is in front.
KIV_EXPORT kiv_lookandfeel_test_tabbar *kiv_lookandfeel_test_tabbar_new(int n, int ours, int width, int height)
{
    auto *t = new kiv_lookandfeel_test_tabbar;
    if (ours)
        t->look = std::make_unique<KivLookAndFeel>();
    else
        t->look = std::make_unique<juce::LookAndFeel_V4>();
    t->bar.setLookAndFeel(t->look.get());
    for (int i = 0; i < n; i++)
        t->bar.addTab("Patcher " + juce::String(i + 1), juce::Colours::lightgrey, -1);
    t->bar.setCurrentTabIndex(0, false);
    t->bar.setBounds(0, 0, width, height);
    return t;
}

// Can be called repeatedly on one bar. The bar keeps the size it was made with, whatever the
// image's size, and a null argument draws nothing.
KIV_EXPORT void kiv_lookandfeel_test_tabbar_paint(kiv_lookandfeel_test_tabbar *bar, kiv_graphics_test_image *img)
{
    if (bar && img)
        bar->bar.paintEntireComponent(graphics_of(img), true);
}

// A null pointer is allowed, as delete ignores it.
KIV_EXPORT void kiv_lookandfeel_test_tabbar_free(kiv_lookandfeel_test_tabbar *bar)
{
    delete bar;
}

} // extern "C"

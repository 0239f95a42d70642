// Test entry points of the floating helpers (see floating_testing.h).
#include "ui/floating/floating_testing.h"

#include "ui/floating/ToolbarCaption.h"
#include "ui/floating/clue.h"
#include "ui/floating/fontpanel.h"
#include "ui/floating/fontpanel_window.h"
#include "ui/floating/floating.h"

#include "platform/toolkit_text.h"
#include "ui/windows/windows_testing.h"

#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <string>

using namespace kiv::floating;

namespace {

// Plain ints and C strings are turned here into the toolkit's rectangles, strings and key events,
// passed to the caption, clue and font panel code, and the results copied back into ints and char
// buffers. Caption calls take a handle from kiv_floating_test_caption_new or a "caption" object,
// and pick settles which one is meant. The calls about the panel's client, targets and window read
// the process's single panel, so their answers depend on what earlier calls chose or showed.
juce::Rectangle<int> rect_of(const int r[4])
{
    return r ? juce::Rectangle<int>(r[0], r[1], r[2], r[3]) : juce::Rectangle<int>();
}

// Handed out as an opaque handle. The container is given its caption as a unique_ptr, so deleting
// this struct ends the caption too.
struct TestCaption {
    ToolbarCaptionContainer container;
};

// The handle wins when both are given. It is cast without a check, so it must come from
// kiv_floating_test_caption_new and not be freed yet.
ToolbarCaptionComponent *pick(void *caption, void *object)
{
    if (caption)
        return static_cast<TestCaption *>(caption)->container.caption();
    return caption_of(object);
}

} // namespace

extern "C" KIV_EXPORT void kiv_floating_test_caption_place(const int owner[4], int side, const int fit[4], int width,
                                                           int *x, int *y)
{
    const juce::Point<int> p = caption_place(rect_of(owner), side, rect_of(fit), width);
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

extern "C" KIV_EXPORT int kiv_floating_test_caption_width(const char *text)
{
    return caption_width(kiv::platform::toolkit_text(text));
}

extern "C" KIV_EXPORT void *kiv_floating_test_caption_new(const char *text, const int owner[4], int side,
                                                          const int fit[4])
{
    // The holder is made first because the caption's constructor takes the address of the
    // container, which must not move afterwards.
    auto *t = new TestCaption;
    t->container.setCaption(std::make_unique<ToolbarCaptionComponent>(
        &t->container, kiv::platform::toolkit_text(text), rect_of(owner), side, rect_of(fit),
        juce::Colours::black, juce::Colours::white, false));
    return t;
}

extern "C" KIV_EXPORT void kiv_floating_test_caption_settext(void *caption, const char *text)
{
    if (ToolbarCaptionComponent *c = pick(caption, nullptr))
        c->setCaptionText(kiv::platform::toolkit_text(text));
}

extern "C" KIV_EXPORT void kiv_floating_test_caption_free(void *caption)
{
    delete static_cast<TestCaption *>(caption);
}

extern "C" KIV_EXPORT kiv_floating_caption_state kiv_floating_test_caption_state(void *caption, void *object)
{
    // Zero-filled, so with no caption the caller reads exists 0 and 0 in the other fields as well.
    kiv_floating_caption_state s{};
    ToolbarCaptionComponent *c = pick(caption, object);
    if (!c)
        return s;
    s.exists = 1;
    s.x = c->getX();
    s.y = c->getY();
    s.width = c->getWidth();
    s.height = c->getHeight();
    s.visible = c->isVisible();
    s.ondesktop = c->isOnDesktop();
    // A component without a native window has no peer; styleflags then stays 0.
    if (auto *peer = c->getPeer())
        s.styleflags = peer->getStyleFlags();
    // One number tells both whether the timer runs and how fast: 0 when stopped, otherwise the
    // interval in milliseconds.
    s.timerms = c->isTimerRunning() ? c->getTimerInterval() : 0;
    s.textargb = c->textColour().getARGB();
    s.backgroundargb = c->backgroundColour().getARGB();
    return s;
}

extern "C" KIV_EXPORT void kiv_floating_test_caption_tick(void *caption, void *object)
{
    // The callback is called directly, so a test can step the caption without waiting for the
    // message loop, even with the timer stopped.
    if (ToolbarCaptionComponent *c = pick(caption, object))
        c->timerCallback();
}

extern "C" KIV_EXPORT int kiv_floating_test_caption_count(void)
{
    return ToolbarCaptionComponent::liveCount();
}

// The windows room's clue entry points, over the real clue table (class
// "commands") and texts.
extern "C" KIV_EXPORT void kiv_windows_test_clue_add(const char *key, const char *headline, const char *text)
{
    clue_test_add(gensym("commands"), gensym(key ? key : ""), headline, text);
}

extern "C" KIV_EXPORT int kiv_windows_test_clue_last(const char **headline, const char **text)
{
    // Static because the caller gets pointers into these strings. They hold until the next call
    // fills them again, so a test that compares two results must copy the first.
    static std::string h, t;
    clue_texts(nullptr, &h, &t);
    if (headline)
        *headline = h.c_str();
    if (text)
        *text = t.c_str();
    return clue_test_last(nullptr);
}

extern "C" KIV_EXPORT int kiv_windows_test_clue_calls(void)
{
    int calls = 0;
    // The count comes back through the argument; the result of clue_test_last is not needed here.
    clue_test_last(&calls);
    return calls;
}

extern "C" KIV_EXPORT int kiv_floating_test_clue_texts(char *headline, char *text, int size)
{
    std::string h, t;
    kiv_int32 kind = 0;
    clue_texts(&kind, &h, &t);
    // snprintf keeps size - 1 bytes and a terminator: "Hello" with size 4 arrives as "Hel". A size
    // of 0 or less writes nothing.
    if (headline && size > 0)
        snprintf(headline, size_t(size), "%s", h.c_str());
    if (text && size > 0)
        snprintf(text, size_t(size), "%s", t.c_str());
    return kind;
}

extern "C" KIV_EXPORT int kiv_floating_test_clue_load(void *dictionary)
{
    clue_load_dictionary(static_cast<kiv_dictionary *>(dictionary));
    return 0;
}

extern "C" KIV_EXPORT int kiv_floating_test_clue_lookup(const char *cls, const char *element, char *headline,
                                                        char *text, int size)
{
    std::string h, t;
    // Null names are looked up as the empty symbol. On a miss the caller's buffers keep what they
    // held, so the result has to be tested before they are read.
    if (!clue_lookup(gensym(cls ? cls : ""), gensym(element ? element : ""), h, t))
        return 0;
    if (headline && size > 0)
        snprintf(headline, size_t(size), "%s", h.c_str());
    if (text && size > 0)
        snprintf(text, size_t(size), "%s", t.c_str());
    return 1;
}

extern "C" KIV_EXPORT void kiv_floating_test_clue_folder(short path)
{
    clue_folder_override(path);
}

extern "C" KIV_EXPORT void kiv_floating_test_clue_boxes(void *patcher, const char *font, void **headline, void **text)
{
    clue_test_boxes(patcher, gensym(font ? font : ""), headline, text);
}

extern "C" KIV_EXPORT void kiv_floating_test_fontsize_text(double size, char *out, int max)
{
    if (out && max > 0)
        snprintf(out, size_t(max), "%s", fontpanel_size_text(size).c_str());
}

extern "C" KIV_EXPORT int kiv_floating_test_fontsize_parse(const char *text, double *size)
{
    double v = 0;
    // Parsed into a local first, so *size is unchanged when the text is refused.
    if (!fontpanel_size_parse(text ? text : "", v))
        return 0;
    if (size)
        *size = v;
    return 1;
}

extern "C" KIV_EXPORT int kiv_floating_test_fontpanel_common(int *mixed, double *size, kiv_int32 *face)
{
    // fontpanel_getpanel makes the panel when there is none yet, so asking has that side effect.
    // If it can't be made, the null gives a count of 0.
    const CommonFont c = fontpanel_common(fontpanel_getpanel());
    if (mixed)
        *mixed = c.mixed;
    if (size)
        *size = c.size;
    if (face)
        *face = c.face;
    return c.count;
}

extern "C" KIV_EXPORT void *kiv_floating_test_fontpanel_client(void)
{
    return fontpanel_client(fontpanel_getpanel());
}

extern "C" KIV_EXPORT int kiv_floating_test_fontpanel_typesize(const char *text)
{
    return fontpanel_type_size(fontpanel_getpanel(), text ? text : "") ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_floating_test_fontpanel_lists(int fixedwidth, const char *name)
{
    const juce::StringArray names = fontpanel_names(fixedwidth != 0);
    // The result has two meanings: with a name it is 1 or 0, with a null name it is the length of
    // the list.
    return name ? (names.contains(juce::String::fromUTF8(name)) ? 1 : 0) : names.size();
}

extern "C" KIV_EXPORT int kiv_floating_test_fontpanel_window(int *listed, char *sizetext, int max, int *styleid,
                                                            int *bounds)
{
    FontPanelContent *c = fontpanel_window_content();
    juce::Component *w = fontpanel_window_component();
    // Before the window is made the outputs stay untouched. A hidden window also gives 0 at the
    // end, but its outputs are filled.
    if (!c || !w)
        return 0;
    fontpanel_window_state(c, listed, sizetext, max, styleid);
    // bounds needs room for four ints: x, y, width, height in screen coordinates.
    if (bounds) {
        const juce::Rectangle<int> b = w->getScreenBounds();
        bounds[0] = b.getX();
        bounds[1] = b.getY();
        bounds[2] = b.getWidth();
        bounds[3] = b.getHeight();
    }
    return w->isVisible() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_floating_test_fontpanel_window_lists(const char *name)
{
    FontPanelContent *c = fontpanel_window_content();
    return c && fontpanel_window_lists(c, name ? name : "") ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_floating_test_fontpanel_key(int keycode, int control, int character)
{
    juce::Component *w = fontpanel_window_component();
    // The key goes in through the native window's peer, the way a typed key does, so the toolkit's
    // own focus and shortcut handling decides who uses it.
    juce::ComponentPeer *p = w ? w->getPeer() : nullptr;
    if (!p)
        return 0;
    const juce::ModifierKeys mods(control ? juce::ModifierKeys::ctrlModifier : 0);
    // Handlers may ask JUCE for the current modifiers instead of reading the KeyPress, so the
    // global state has to agree with the key while it is handled. It is cleared afterwards, or
    // later events would still see control held.
    juce::ModifierKeys::currentModifiers = mods;
    const bool used = p->handleKeyPress(juce::KeyPress(keycode, mods, juce::juce_wchar(character)));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    return used ? 1 : 0;
}

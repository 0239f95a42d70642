// The signal probe's bubble (SignalBubbleComponent.h). The visualizers come
// from a provider outside the program that binds its functions and its list
// to symbols; the bubble looks them up by name each time.
#include "patcherview/SignalBubbleComponent.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "graphics/colours/jcolor.h"
#include "graphics/context/jgraphics_shared.h"
#include "patcherview/PatcherComponent.h"

#include <algorithm>
#include <cmath>

namespace {

// Size of the buffer the provider writes a name into, with the terminating zero included.
constexpr int kNameSize = 512;

using PaintFn = void (*)(kiv_jgraphics *, kiv_atom_long, kiv_atom_long, kiv_jrgba *, kiv_jrgba *, kiv_atom_long,
                         kiv_atom_long, kiv_atom_long, kiv_atom_long);
using NameFn = void (*)(kiv_atom_long, kiv_atom_long, char *, kiv_atom_long);
using ActivateFn = void (*)(kiv_atom_long, kiv_atom_long, kiv_atom_long, kiv_atom_long);

// The function's address is the object bound to the symbol of that name, and an unbound symbol
// gives null, which callers must test. Nothing checks the signature, so Fn has to match what the
// provider bound.
template <typename Fn> Fn provider(const char *name)
{
    return reinterpret_cast<Fn>(gensym(name)->thing);
}

int visualizer_count()
{
    kiv_object *list = gensym("__visualizers_list__")->thing;
    if (!list || object_isnogood(list))
        return 0;
    // The class is compared before the cast, because linklist_getsize may only be given a real
    // linklist.
    kiv_symbol *cls = object_classname(list);
    if (!cls || cls != gensym("linklist"))
        return 0;
    return std::max(0, int(linklist_getsize(reinterpret_cast<kiv_linklist *>(list))));
}

std::string visualizer_name(int index)
{
    NameFn fn = provider<NameFn>("visualizers_getname");
    if (!fn)
        return {};
    char buf[kNameSize] = {};
    fn(0, index, buf, kNameSize);
    // The last byte is forced to zero, so a name that fills the buffer still ends inside it.
    buf[kNameSize - 1] = 0;
    return buf;
}

// Without a preferences dictionary the choice lasts only in visualizerIndex.
void store_index(int index)
{
    if (kiv_dictionary *d = simpleprefs_dictionary())
        dictionary_appendlong(d, gensym("visualizer_index"), index);
}

std::string format_tr(const char *fmt, int a, int b, int c)
{
    char buf[256] = {};
    snprintf_tr(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

kiv_jrgba to_jrgba(juce::Colour c)
{
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

} // namespace

int SignalBubbleComponent::visualizerIndex = -1;

// Reads the preference only while the index is negative, but clamps on each call, as the number of
// visualizers may differ from one bubble to the next.
void SignalBubbleComponent::readVisualizerIndex(int count)
{
    if (visualizerIndex < 0) {
        kiv_atom_long v = 0;
        kiv_dictionary *d = simpleprefs_dictionary();
        if (!d || dictionary_getlong(d, gensym("visualizer_index"), &v) != 0)
            v = 0;
        // The clamp comes before the narrowing to int, so a huge stored number cannot wrap. A
        // stored 3000000 becomes 1048576 here, and with 4 visualizers ends as 3 below.
        visualizerIndex = int(std::clamp<kiv_atom_long>(v, 0, 1 << 20));
    }
    // the stored value comes from a file: keep it within what there is
    visualizerIndex = count > 0 ? std::clamp(visualizerIndex, 0, count - 1) : 0;
}

SignalBubbleComponent::SignalBubbleComponent() : font(10.0f)
{
    // A font height of 10 gives rows of 12.
    rowHeight = int(std::ceil(font.getHeight() + 2.0f));
    // The count has to be known first, since it is the bound for the index.
    visualizerCount = visualizer_count();
    readVisualizerIndex(visualizerCount);
}

SignalBubbleComponent::~SignalBubbleComponent() = default;

void SignalBubbleComponent::activateVisualizers()
{
    ActivateFn fn = provider<ActivateFn>("visualizers_activate");
    if (!fn)
        return;
    // The last page may be short: with 40 channels, 16 rows and firstRow at 32, only 8 channels
    // are active.
    const int k = std::min(visibleRows, channelCount - firstRow);
    fn(0, visualizerIndex, firstRow, k);
}

void SignalBubbleComponent::getContentSize(int &w, int &h)
{
    w = contentWidth;
    // Channel rows, two paging lines if there are more channels than rows, then the name line.
    // With 12 pixel rows, 16 of them and 40 channels, that is 192 + 24 + 12 = 228. The sum must
    // agree with the row numbers textLines gives out.
    h = rowHeight * visibleRows + (channelCount > visibleRows ? 2 * rowHeight : 0) + rowHeight;
}

std::vector<SignalBubbleComponent::TextLine> SignalBubbleComponent::textLines() const
{
    std::vector<TextLine> out;
    const int k = firstRow + visibleRows > channelCount ? channelCount - firstRow : visibleRows;
    int nameRow = visibleRows;
    if (channelCount > visibleRows) {
        // Channels are counted from 1 for the reader: firstRow 32 with 8 channels left reads "33 -
        // 40 of 40".
        out.push_back({visibleRows, format_tr("%d - %d of %d", firstRow + 1, firstRow + k, channelCount), 1.0f});
        char more[128] = {};
        snprintf_tr(more, sizeof more, "%s", "Press Space for More");
        out.push_back({visibleRows + 1, more, 0.8f});
        nameRow = visibleRows + 2;
    }
    std::string name = visualizer_name(visualizerIndex);
    // With several visualizers the one the Down key would choose is named as well; the remainder
    // wraps, so after index 2 of 3 comes index 0.
    if (visualizerCount > 1)
        name += " (\xE2\x86\x93 " + visualizer_name((visualizerIndex + 1) % visualizerCount) + ")";
    out.push_back({nameRow, name, 0.8f});
    return out;
}

void SignalBubbleComponent::paintContent(juce::Graphics &g, int, int)
{
    // Without the provider's paint function nothing is drawn, the text lines included.
    PaintFn paint = provider<PaintFn>("visualizers_paintchannels");
    if (!paint)
        return;
    kiv_jrgba audio{0, 0, 0, 1}, off{};
    jcolor_getcolor(gensym("audiocolor"), &audio, &off);
    const juce::Colour text(PatcherComponent::consoleTextColour());
    kiv_jrgba t = to_jrgba(text);
    // Moving the origin past the margins serves both the provider's drawing and the text below,
    // which then start at 0, 0.
    g.setOrigin(horizontalMargin() / 2, verticalMargin() / 2);
    const int h = rowHeight * visibleRows + (channelCount > visibleRows ? 2 * rowHeight : 0);
    if (kiv_jgraphics *jg = jgraphics_create_for_view(&g, nullptr, contentWidth, h + rowHeight)) {
        const int k = firstRow + visibleRows > channelCount ? channelCount - firstRow : visibleRows;
        paint(jg, firstRow, k, &audio, &t, contentWidth, h + rowHeight, rowHeight, visualizerIndex);
        jgraphics_destroy(jg);
    }
    g.setFont(font);
    for (const TextLine &line : textLines()) {
        // The text is drawn after the provider's picture and so lies over it. The y given is the
        // baseline: row 16 with 12 pixel rows and a font height of 10 lands at 202.
        g.setColour(text.withMultipliedAlpha(line.alpha));
        g.drawSingleLineText(juce::String::fromUTF8(line.text.c_str()), 0,
                             int(float(line.row * rowHeight) + font.getHeight()));
    }
}

// Returning true uses up the key; for other keys false lets the component that has the focus act
// on them.
bool SignalBubbleComponent::keyPressed(const juce::KeyPress &key, juce::Component *)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::rightKey) {
        if (channelCount > visibleRows) {
            firstRow += visibleRows;
            // With 40 channels and 16 rows the pages start at 0, 16 and 32, then at 0 again.
            if (firstRow >= channelCount)
                firstRow = 0;
        }
    } else if (code == juce::KeyPress::leftKey) {
        if (channelCount > visibleRows) {
            firstRow -= visibleRows;
            // Going back from the first page shows the last full page: 40 channels and 16 rows
            // give 24, so channels 25 to 40. The test above keeps this from going negative.
            if (firstRow < 0)
                firstRow = channelCount - visibleRows;
        }
    } else if (code == juce::KeyPress::downKey) {
        visualizerIndex++;
        if (visualizerCount > 0 && visualizerIndex >= visualizerCount)
            visualizerIndex = 0;
        store_index(visualizerCount > 0 ? visualizerIndex : 0);
    } else if (code == juce::KeyPress::upKey) {
        visualizerIndex--;
        if (visualizerIndex < 0 && visualizerCount > 0)
            visualizerIndex = visualizerCount - 1;
        store_index(visualizerCount > 0 ? visualizerIndex : 0);
    } else {
        return false;
    }
    if (visualizerCount == 0)
        visualizerIndex = 0;
    repaint();
    // The provider is told of the new page or visualizer at once; repaint() only marks the bubble,
    // so the painting comes after this call.
    activateVisualizers();
    return true;
}

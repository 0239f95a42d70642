// Test entry points of the surface's feedback (feedback_testing.h).
#include "patcherview/feedback_testing.h"

#include "patcherview/AssistanceComponent.h"
#include "patcherview/EventProbeListener.h"
#include "patcherview/SignalBubbleComponent.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class RecordedOverlays final : public kiv::patcherview::DesktopOverlayFactory {
public:
    void clue(bool headlineShown, const char *headline, const char *text) override
    {
        clueText(headlineShown ? 1 : 0, headline, text);
    }
    void clueText(int s, const char *h, const char *t) override
    {
        calls++;
        style = s;
        headline = h ? h : "";
        text = t ? t : "";
    }
    void showBubble(juce::Component &bubble) override { bubbles.emplace_back(&bubble); }
    int calls = 0, style = 0;
    std::string headline, text;
    std::vector<juce::Component::SafePointer<juce::Component>> bubbles;
};

RecordedOverlays *g_rec = nullptr;

void copy_out(const std::string &s, char *out, int size)
{
    if (!out || size <= 0)
        return;
    std::strncpy(out, s.c_str(), size_t(size) - 1);
    out[size - 1] = 0;
}

AssistancePatcherComponentListener *assist_of(kiv_surface_test *t)
{
    PatcherComponent *pc = PatcherComponent::forView(kiv_surface_test_view(t));
    if (!pc)
        return nullptr;
    for (auto &l : pc->getListeners())
        if (auto *a = dynamic_cast<AssistancePatcherComponentListener *>(l.get()))
            return a;
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT void kiv_feedback_test_record(int on)
{
    if (g_rec) {
        kiv::patcherview::set_desktop_overlays(nullptr);
        for (auto &b : g_rec->bubbles)
            delete b.getComponent();
        delete g_rec;
        g_rec = nullptr;
    }
    if (on) {
        g_rec = new RecordedOverlays;
        kiv::patcherview::set_desktop_overlays(g_rec);
    }
}

extern "C" KIV_EXPORT int kiv_feedback_test_clue(int *style, char *headline, char *text, int size)
{
    if (!g_rec)
        return 0;
    if (style)
        *style = g_rec->style;
    copy_out(g_rec->headline, headline, size);
    copy_out(g_rec->text, text, size);
    return g_rec->calls;
}

extern "C" KIV_EXPORT int kiv_feedback_test_bubbles(void)
{
    int n = 0;
    if (g_rec)
        for (auto &b : g_rec->bubbles)
            n += b.getComponent() ? 1 : 0;
    return n;
}

extern "C" KIV_EXPORT int kiv_feedback_test_bubble_text(char *out, int size)
{
    if (!g_rec)
        return 0;
    for (auto it = g_rec->bubbles.rbegin(); it != g_rec->bubbles.rend(); ++it)
        if (auto *m = dynamic_cast<kiv::graphics::MyBubbleMessageComponent *>(it->getComponent())) {
            copy_out(m->message().toStdString(), out, size);
            return 1;
        }
    return 0;
}

extern "C" KIV_EXPORT void kiv_feedback_test_assist(kiv_surface_test *t, int *timerMs, int *pending, int *shown)
{
    AssistancePatcherComponentListener *a = assist_of(t);
    *timerMs = a && a->isTimerRunning() ? a->getTimerInterval() : 0;
    *pending = a && a->pendingView ? 1 : 0;
    *shown = a && a->assistance ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_feedback_test_assist_fire(kiv_surface_test *t)
{
    if (AssistancePatcherComponentListener *a = assist_of(t))
        a->timerCallback();
}

extern "C" KIV_EXPORT void kiv_feedback_test_cord_drag(kiv_surface_test *t, int began)
{
    PatcherComponent *pc = PatcherComponent::forView(kiv_surface_test_view(t));
    if (pc)
        pc->notifyListeners(began ? &PatcherComponentListener::cordDragBegan
                                  : &PatcherComponentListener::cordDragEnded);
}

struct kiv_signalbubble_test {
    SignalBubbleComponent bubble;
};

extern "C" KIV_EXPORT kiv_signalbubble_test *kiv_signalbubble_test_new(int channels)
{
    auto *t = new kiv_signalbubble_test;
    t->bubble.visibleRows = std::min(channels, 16);
    t->bubble.channelCount = channels;
    t->bubble.firstRow = 0;
    t->bubble.activateVisualizers();
    return t;
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_free(kiv_signalbubble_test *t)
{
    delete t;
}

extern "C" KIV_EXPORT int kiv_signalbubble_test_key(kiv_signalbubble_test *t, int key)
{
    static const int codes[] = {juce::KeyPress::spaceKey, juce::KeyPress::rightKey, juce::KeyPress::leftKey,
                                juce::KeyPress::downKey,  juce::KeyPress::upKey,    'a'};
    if (key < 0 || key > 5)
        return 0;
    return t->bubble.keyPressed(juce::KeyPress(codes[key]), nullptr) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_lines(kiv_signalbubble_test *t, char *out, int size)
{
    std::string all;
    for (const auto &l : t->bubble.textLines()) {
        if (!all.empty())
            all += "\n";
        all += std::to_string(l.row) + "|" + std::to_string(int(l.alpha * 10 + 0.5f)) + "|" + l.text;
    }
    copy_out(all, out, size);
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_state(kiv_signalbubble_test *t, int *first, int *visible,
                                                       int *index, int *width, int *height)
{
    *first = t->bubble.firstRow;
    *visible = t->bubble.visibleRows;
    *index = SignalBubbleComponent::visualizerIndex;
    t->bubble.getContentSize(*width, *height);
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_forget_index(void)
{
    SignalBubbleComponent::visualizerIndex = -1;
}

extern "C" KIV_EXPORT void kiv_signalbubble_test_paint(kiv_signalbubble_test *t)
{
    int w = 0, h = 0;
    t->bubble.getContentSize(w, h);
    juce::Image image(juce::Image::ARGB, w + 8, h + 8, true);
    juce::Graphics g(image);
    t->bubble.paintContent(g, w, h);
}

extern "C" KIV_EXPORT void kiv_feedback_test_probetext(void *cord, char *out, int size)
{
    std::string text;
    EventProbePatcherComponentListener::probeText(cord, text);
    copy_out(text, out, size);
}

extern "C" KIV_EXPORT void kiv_feedback_test_probepost(const char *text, void *cord)
{
    EventProbePatcherComponentListener::postToConsole(text ? text : "", cord);
}

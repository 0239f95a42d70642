// Test entry points of the surface's feedback (feedback_testing.h).
#include "patcherview/feedback_testing.h"

#include "patcherview/AssistanceComponent.h"
#include "patcherview/surface_seams.h"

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

// Test entry points of the drop's screen side: plain desktop windows with or
// without a title bar, and their X window.
#include <kiv/kiv_export.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

class TestWindow final : public juce::Component {
public:
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::grey); }
};

} // namespace

extern "C" {

// A visible desktop window at the rectangle, with a title bar when titled.
KIV_EXPORT void *kiv_drop_test_window_new(int titled, int x, int y, int width, int height)
{
    auto *w = new TestWindow;
    w->setBounds(x, y, width, height);
    w->addToDesktop(titled ? juce::ComponentPeer::windowHasTitleBar : 0);
    w->setVisible(true);
    return w;
}

KIV_EXPORT unsigned long kiv_drop_test_window_xid(void *window)
{
    auto *peer = window ? static_cast<juce::Component *>(window)->getPeer() : nullptr;
    return peer ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())) : 0;
}

KIV_EXPORT void kiv_drop_test_window_free(void *window)
{
    delete static_cast<TestWindow *>(window);
}
}

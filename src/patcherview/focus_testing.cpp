// Test entry points for the keyboard focus (focus_testing.h).
#include "patcherview/focus_testing.h"

#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/TextfieldComponent.h"
#include "patcherview/patcherview.h"

#include <memory>

namespace {

// The foreign editor's window: a plain toolkit window holding one editor.
struct EditorWindow final : juce::Component {
    // Editor and window sizes belong together: a 200 by 24 editor placed at 10, 10 leaves a 10
    // pixel margin on each side of the 220 by 44 window. The window goes on the desktop without a
    // parent, so it has a peer of its own.
    EditorWindow()
    {
        editor.setBounds(10, 10, 200, 24);
        addAndMakeVisible(editor);
        setBounds(600, 600, 220, 44);
        addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        setVisible(true);
    }
    juce::TextEditor editor;
};

std::unique_ptr<EditorWindow> g_window;

} // namespace

int kiv_viewfocus_test_editor_focused(void *view)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    BoxComponent *b = v && v->component ? v->component->editBox : nullptr;
    TextfieldComponent *field = b ? b->textfieldComponent() : nullptr;
    // One -1 covers a missing view, surface, edited box, text field component and open editor
    // alike.
    if (!field || !field->editor)
        return -1;
    return juce::Component::getCurrentlyFocusedComponent() == field->editor.get() ? 1 : 0;
}

int kiv_viewfocus_test_focus_box(void *view, void *box)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    BoxComponent *b = v && v->component ? v->component->getBoxComponent(static_cast<kiv_jbox *>(box)) : nullptr;
    if (!b)
        return -1;
    // A toolkit component does not take the focus itself until it wants it. The wish stays set on
    // the box component after this call.
    b->setWantsKeyboardFocus(true);
    b->grabKeyboardFocus();
    // With false, focus on a child such as an open editor does not count as the box's own.
    return b->hasKeyboardFocus(false) ? 1 : 0;
}

int kiv_viewfocus_test_foreign_editor(int show)
{
    if (!show) {
        g_window.reset();
        return 0;
    }
    // A second show reuses the window and just brings it forward again.
    if (!g_window)
        g_window = std::make_unique<EditorWindow>();
    g_window->toFront(true);
    g_window->editor.grabKeyboardFocus();
    return g_window->editor.hasKeyboardFocus(false) ? 1 : 0;
}

unsigned long kiv_viewfocus_test_foreign_window(void)
{
    juce::ComponentPeer *peer = g_window ? g_window->getPeer() : nullptr;
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

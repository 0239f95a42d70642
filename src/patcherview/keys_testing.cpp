// Test entry points of the surface's keys and selection commands
// (patcherview_testing.h): key presses made here and sent to the content
// component's handler, the selection set and the selection summary read.
#include "patcherview/patcherview_testing.h"

#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/testing_modifiers.h"

#include <kiv/kiv_atom.h>

#include <vector>

namespace {

PatcherComponent *surface_of(kiv_surface_test *t)
{
    return PatcherComponent::forView(kiv_surface_test_view(t));
}

} // namespace

extern "C" KIV_EXPORT int kiv_surface_test_keycode(int which)
{
    // The position in this table is the number callers pass: 0 is Escape, 2 Return, 5 Left and 9
    // F1. Reordering it changes what existing calls mean. The toolkit's codes differ between
    // platforms, which is why they are looked up here.
    static const int codes[] = {juce::KeyPress::escapeKey, juce::KeyPress::tabKey,    juce::KeyPress::returnKey,
                                juce::KeyPress::backspaceKey, juce::KeyPress::deleteKey, juce::KeyPress::leftKey,
                                juce::KeyPress::upKey,       juce::KeyPress::rightKey,  juce::KeyPress::downKey,
                                juce::KeyPress::F1Key};
    return which >= 0 && which < int(std::size(codes)) ? codes[which] : 0;
}

extern "C" KIV_EXPORT int kiv_surface_test_view_key(kiv_surface_test *t, int code, int modifiers, int character)
{
    PatcherComponent *pc = surface_of(t);
    // -1 tells a missing surface from a key the handler did not use, which gives 0.
    if (!pc || !pc->content)
        return -1;
    // Code and character travel separately in a key press, so a caller can give a code with
    // character 0, or a character that differs from the code.
    const juce::KeyPress key(code, kiv::patcherview::test_modifiers(modifiers), juce::juce_wchar(character));
    return pc->content->keyPressed(key) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_patcherview_test_key(void *view, int code, int modifiers, int character)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    if (!pc || !pc->content)
        return -1;
    const juce::KeyPress key(code, kiv::patcherview::test_modifiers(modifiers), juce::juce_wchar(character));
    return pc->content->keyPressed(key) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_surface_test_view_key_state(kiv_surface_test *t)
{
    // False says that a key went up, not down.
    if (PatcherComponent *pc = surface_of(t); pc && pc->content)
        pc->content->keyStateChanged(false);
}

extern "C" KIV_EXPORT long kiv_surface_test_held_keys(void)
{
    return PatcherComponent::heldKeyCount();
}

extern "C" KIV_EXPORT void *kiv_surface_test_learning_focus(kiv_surface_test *t)
{
    PatcherComponent *pc = surface_of(t);
    // learningFocus is read through getComponent, so it may give null, and the answer is then null
    // too.
    BoxComponent *b = pc ? pc->learningFocus.getComponent() : nullptr;
    return b ? b->box() : nullptr;
}

extern "C" KIV_EXPORT int kiv_patcherview_test_select(void *view, kiv_atom_long ac, kiv_atom *av)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    if (!pc)
        return -1;
    std::vector<kiv_atom> boxes, cords;
    // The surface sorts the mixed list: an object with a cord component in this view goes to the
    // cords, and everything else is taken for a box. Box, cord, box gives two boxes and one cord.
    for (kiv_atom_long i = 0; i < ac; i++)
        (pc->getPatchlineComponent(atom_getobj(av + i)) ? cords : boxes).push_back(av[i]);
    // Both calls are made even when one list is empty; the count is then 0 and the pointer may be
    // null.
    pc->selectBoxes(kiv_atom_long(boxes.size()), boxes.data());
    pc->selectLines(kiv_atom_long(cords.size()), cords.data());
    return 0;
}

extern "C" KIV_EXPORT int kiv_patcherview_test_summary(void *view, kiv_int32 *record)
{
    PatcherComponent *pc = PatcherComponent::forView(view);
    if (!pc)
        return -1;
    pc->getSelectionSummary(record);
    return 0;
}

extern "C" KIV_EXPORT int kiv_surface_test_reading_order(void *view, void *box1, void *box2)
{
    return PatcherComponent::boxReadingOrder(view, box1, view, box2) ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_surface_test_passthrough(int character)
{
    // The key code is the same for every call and no modifiers are held, so the answer varies with
    // the character alone.
    return PatcherComponent::isPassThroughKey(juce::KeyPress('a', juce::ModifierKeys(), juce::juce_wchar(character)))
               ? 1
               : 0;
}

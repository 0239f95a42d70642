// The favourite-save bar of a patcher frame (see frame_favoritesave.h).
#include "patcherframe/frame_favoritesave.h"

namespace kiv::patcherframe {

FavoriteSaveComponent::FavoriteSaveComponent(juce::Component *frame) : frame_(frame)
{
    setVisible(false);
    setWantsKeyboardFocus(false);
}

} // namespace kiv::patcherframe

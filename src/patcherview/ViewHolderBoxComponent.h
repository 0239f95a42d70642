// ViewHolderBoxComponent: the box component of a box that shows a view of
// other contents (an embedded patcher). The contained view's component is
// its child and paints itself; in a locked view, clicks on empty parts of the
// contents can pass through to what lies below.
#pragma once

#include "patcherview/BoxComponent.h"

class ViewHolderBoxComponent final : public BoxComponent {
public:
    ViewHolderBoxComponent(PatcherComponent *patcherComponent, kiv_jbox *box);

    bool hitTest(int x, int y) override;
    void paintInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    void paintOverChildrenInView(juce::Graphics &g, const juce::AffineTransform &t) override;
    bool ignoresTextField() override { return true; }
    void releaseContainedComponent() override;
};

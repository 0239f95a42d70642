// The drag list host "draglist": the playlist (and, when asked for, a
// picture grid shown instead of it) that a box shows in each patcher view,
// and the holder that stacks the two on one area.
#pragma once

#include <kiv/kiv_object.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class PlaylistComponent;
class PlaylistRootItem;

// Stacks two components on the same area; owns both.
class DoubleHolderComponent : public juce::Component {
public:
    DoubleHolderComponent(juce::Component *first, juce::Component *second);
    ~DoubleHolderComponent() override;
    void resized() override;
    juce::Component *getFirst() const noexcept { return first.get(); }
    juce::Component *getSecond() const noexcept { return second.get(); }

private:
    std::unique_ptr<juce::Component> first, second;
};

// Stands for the browser's picture grid until the browser brings it: made
// for (host, owner, view); its refresh reloads its pictures.
class PhotoGridStandIn : public juce::Component {
public:
    PhotoGridStandIn(void *host, void *owner, void *view) : host(host), owner(owner), view(view) {}
    void refresh() { refreshes++; }
    void *host, *owner, *view;
    int refreshes = 0;
};

struct t_draglist {
    kiv_object ob;
    void *owner;
    uint64_t ownerSerial;
    void *view;
    char withGrid;
    PlaylistRootItem *listRoot;
    // owned by the view; forgotten when it frees them
    juce::Component::SafePointer<PlaylistComponent> *list;
    juce::Component::SafePointer<DoubleHolderComponent> *holder;
    juce::Component::SafePointer<PhotoGridStandIn> *grid;
    double rowSize;
    long redraws; // owner redraws asked for
};

kiv_err draglist_classinit();

// The playlist view: a tree of equal-height rows with a hidden root whose
// number and content its owner object decides, the row separators, and the
// row messages it sends the owner; its tree items, which paint through the
// owner, pass clicks, pointer moves, drags and drops on, and the row
// component each item makes for the pointer handlers the tree lacks.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class PlaylistRootItem;

class PlaylistComponent : public juce::Component {
public:
    PlaylistComponent(void *patcherview, void *host, void *owner);
    ~PlaylistComponent() override;

    // Asks the owner for "getnumitems" and makes one row per item.
    void rebuildRows();
    void *getPlaylistPatcherView() const noexcept { return patcherView; }
    void *getOwner() const noexcept { return owner; }
    PlaylistRootItem *getPlaylistRootItem() const noexcept { return rootItem.get(); }
    juce::TreeView *getTree() const noexcept { return tree.get(); }

    // Sends the owner the row message (row, point, the row's width, the
    // modifier word); the owner's answer. The point's y is taken less
    // row × row height except for "itemdoubleclicked" and "itemdragged".
    void *sendRowMouse(kiv_symbol *selector, void *owner, int row, const juce::MouseEvent &e, double *rowWidth);

    void paint(juce::Graphics &g) override;
    bool keyPressed(const juce::KeyPress &) override { return false; }
    void resized() override;

    double rowHeight = 30.0;
    kiv_jrgba bgcolor{1, 1, 1, 1}, elementcolor{0, 0, 0, 1};

private:
    std::unique_ptr<PlaylistRootItem> rootItem;
    std::unique_ptr<juce::TreeView> tree;
    void *patcherView;
    void *host;
    void *owner;
    uint64_t ownerSerial;
};

class PlaylistItem : public juce::TreeViewItem {
public:
    PlaylistItem(PlaylistComponent *component, void *client, void *proxy, int index, double width = 0);

    bool mightContainSubItems() override { return index < 0; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool selected) override;
    juce::String getTooltip() override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int insertIndex) override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex) override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    bool customComponentUsesTreeViewMouseHandler() const override { return true; }

    // The pointer over the item (the tree's own handlers run as well).
    void itemMouseDown(const juce::MouseEvent &e);
    void itemMouseUp(const juce::MouseEvent &e);
    void itemMouseDrag(const juce::MouseEvent &e);
    void itemMouseEnter(const juce::MouseEvent &e);
    void itemMouseMove(const juce::MouseEvent &e);
    void itemMouseExit(const juce::MouseEvent &e);
    bool wantsMouseClick(const juce::MouseEvent &e);
    bool wantsMouseDrag(const juce::MouseEvent &e);

    int getIndex() const noexcept { return index; }
    double getWidth() const noexcept { return width; }

protected:
    PlaylistComponent *component;
    void *client;
    uint64_t clientSerial;
    void *proxy;
    int index;
    double width;

private:
    bool clientLive() const;
    void *send(const char *selector, const juce::MouseEvent &e);
};

class PlaylistRootItem : public PlaylistItem {
public:
    PlaylistRootItem(PlaylistComponent *component, void *client, void *proxy) : PlaylistItem(component, client, proxy, -1)
    {
    }
};

// The object category box "obc": its record, its category records, and the
// section list it shows in a patcher view (a stand-in here: a hierarchical
// list of the categories, whose sections keep their open state by name).
#pragma once

#include <kiv/kiv_jbox.h>

#include "ui/lists/HierarchicalListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>

struct obc_category {
    kiv_symbol *name;
    void **objects;       // object-info objects
    unsigned char open;   // the section's state flags; 1 and 1 for a new category
    unsigned char showall;
    kiv_int32 stored;
    kiv_int32 capacity;
};

class ObjectsByCategoryStandIn;

struct t_obc {
    kiv_jbox box;
    kiv_symbol *selectedname;
    kiv_symbol *fontname;
    kiv_symbol *dragrole;
    double scrollpos;
    obc_category *categories;
    kiv_int32 count;
    obc_category *previous;
    kiv_int32 previousCount;
    kiv_int32 fill;
    juce::Component::SafePointer<ObjectsByCategoryStandIn> *component; // the view's
};

// The section list of the categories until the palette brings its own.
class ObjectsByCategoryStandIn : public juce::Component, public HierarchicalListBoxModel {
public:
    explicit ObjectsByCategoryStandIn(t_obc *box);
    ~ObjectsByCategoryStandIn() override;

    void saveSectionStates();
    void restoreSectionStates();
    void openAllSections();
    void openOnlySection(obc_category *record);
    void refreshContent();
    HierarchicalListBox &getList() { return *list; }
    bool statesSaved = false;

    int getNumItems() override;
    void *getItem(int index) override;
    bool isItemOpen(void *item) override;
    void setItemOpen(void *item, bool open) override;
    bool isShowingAllRows(void *item) override;
    void setShowingAllRows(void *item, bool all) override;
    bool itemHasHeading(void *) override { return true; }
    int getNumRowsInItem(void *item) override;
    void resized() override;

private:
    t_obc *box;
    std::unique_ptr<HierarchicalListBox> list;
    std::map<std::string, bool> saved;
};

// The allocator of the category arrays (the tests replace it).
extern void *(*obc_newptr)(kiv_atom_long size);

kiv_err obc_classinit();

// The toolbar control framework: what a hosting item gives its control, the
// control object's shared header, the component base with its colour rules,
// the drop-down menu mix-in and the menu control.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <memory>
#include <vector>

struct kiv_jcontrol;

namespace kiv::toolbar {

// The toolbar item holding a control, as the control sees it.
class ToolbarControlHost {
public:
    virtual ~ToolbarControlHost() = default;
    // The item's own component (the control's parent).
    virtual juce::Component *itemComponent() = 0;
    // The current patcher view of the frame holding the item's toolbar.
    virtual void *currentPatcherView() = 0;
    // The frame's own patcher view.
    virtual void *framePatcherView() { return currentPatcherView(); }
    // Whether the toolbar's window is active.
    virtual bool isWindowActive() = 0;
    // A 16 x 16 square centred in the item, moved by (dx, dy).
    virtual juce::Rectangle<int> getIconBounds(int dx, int dy);
    // A picture by file name, or null when it is not found.
    virtual std::unique_ptr<juce::Drawable> loadImage(const char *name);
};

// The header every control object starts with.
struct ToolbarControlObject {
    kiv_object ob;
    ToolbarControlHost *item;
    kiv_jcontrol *definition;
    juce::Component *component; // owned by the item
};

// A theme colour as 8-bit colour; transparent black for a missing name.
juce::Colour themeColour(const char *name);

// The attribute name of an "attr_modified" notification's data.
kiv_symbol *modifiedName(void *data);

class ToolbarControlComponent : public juce::Component {
public:
    ToolbarControlComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition);
    ~ToolbarControlComponent() override;

    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void enablementChanged() override;
    // Clamped to 0..127; a change is stored and repainted.
    virtual void setValue(int v);
    int getValue() const { return value_; }

    void getTextColours(juce::Colour &on, juce::Colour &off) const;
    juce::Colour getDisabledColour() const;
    juce::Colour getBackgroundColour() const;
    static bool isPopupMenuClick(const juce::MouseEvent &e);

    bool windowActive() const;
    void *currentView() const;
    ToolbarControlHost *item() const { return item_; }
    void *object() const { return object_; }

    // Repaints asked for (every repaint of the controls goes through here).
    void requestRepaint();
    int repaintCount() const { return repaints_; }

protected:
    ToolbarControlHost *item_;
    void *object_;
    kiv_jcontrol *definition_;
    int value_ = 0;
    int repaints_ = 0;
};

// A control showing a chosen value with a small drop-down arrow, popping a
// menu of its items.
class BasicMenu {
public:
    struct Item {
        juce::String text;
        double value;
        bool separator;
    };

    BasicMenu(juce::Component *owner, void *object, void *view);
    virtual ~BasicMenu() = default;

    void addItem(const juce::String &text, double value);
    void clearItems();
    bool selectByValue(double value);
    void setValue(double value, const juce::String &text);
    double getSelectedValue() const;
    void paintMenu(juce::Graphics &g, juce::Colour colour);
    void showMenu(const juce::MouseEvent &e);
    virtual void itemSelected() {}

    // The text shown: the selected item's, else the fallback text.
    juce::String shownText() const;

    std::vector<Item> items;
    float fontHeight = 13.0f;
    juce::Component *owner;
    void *object;
    void *view;
    int selectedIndex = -1;
    juce::String fallbackText;
    int arrowPlacement = 1;
    int textInset = 8;
    bool ellipsis = false;

protected:
    virtual void ownerRepaint();
};

class ToolbarMenuComponent : public ToolbarControlComponent, public BasicMenu {
public:
    ToolbarMenuComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition);
    ~ToolbarMenuComponent() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    using ToolbarControlComponent::setValue;

protected:
    void ownerRepaint() override { requestRepaint(); }
};

// The bold interface font (or another weight) at a height.
juce::Font interfaceFont(const char *weight, float height);

// Makes a control class under "nobox": maker (item, definition), free, size,
// then the methods (all untyped).
struct ControlMethod {
    const char *name;
    kiv_method fn;
};
kiv_class *control_class_new(const char *name, kiv_method mnew, kiv_method mfree, long size,
                             std::initializer_list<ControlMethod> methods);

// Stores the two maker arguments; null when the object cannot be made.
ToolbarControlObject *control_alloc(kiv_class *c, void *item, void *definition);
// Stores a made component in the object and in the slot.
void control_store_component(void *x, juce::Component *c, void *slot);

} // namespace kiv::toolbar

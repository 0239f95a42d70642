// The thin yellow bar a window shows along its edge about one thing: title,
// message, an optional link, an optional "Don't show again" box and a close
// square; its owner listens and places it.
#pragma once

#include "graphics/widgets/check_box.h"
#include "graphics/widgets/small_widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <kiv/kiv_symbol.h>

namespace kiv::graphics {

class MessageBarComponent;

struct MessageBarComponentListener {
    virtual void messageBarClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarCloseClicked(MessageBarComponent *bar) = 0;
    virtual void messageBarLinkClicked(MessageBarComponent *bar, juce::Button *button) = 0;
    virtual ~MessageBarComponentListener() = default;
};

class MessageBarComponent : public juce::Component, public juce::TooltipClient, public juce::Button::Listener {
public:
    MessageBarComponent();
    ~MessageBarComponent() override;

    // Listeners are called newest first; one added twice is called twice.
    void addListener(MessageBarComponentListener *l) { listeners_.add(l); }
    // True when there is nothing to show (an empty or suppressed message).
    bool setMessage(const juce::String &title, const juce::String &message, const juce::String &linkText,
                    const juce::String &urlText, kiv_symbol *dontShowKey, const juce::String &checkBoxText);
    void setLink(const juce::String &linkText, const juce::String &urlText);
    void setDontShowAgainKey(kiv_symbol *key, const juce::String &checkBoxText);

    int getMessageWidth() const;
    int getTitleWidth() const;
    int getMessageX() const { return getTitleWidth() + 16; }
    int getTextWidth() const;
    juce::Rectangle<int> getCloseButtonArea() const;

    KivHyperlinkButton *linkButton() const { return link_.get(); }
    CheckBoxToggleButton *checkBox() const { return checkBox_.get(); }

    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    juce::String getTooltip() override { return {}; }
    void buttonClicked(juce::Button *b) override;

private:
    int width_of(const juce::String &s, const juce::Font &f) const;

    juce::Array<MessageBarComponentListener *> listeners_;
    juce::String title_, message_;
    juce::Font font_;
    std::unique_ptr<juce::URL> url_;
    std::unique_ptr<KivHyperlinkButton> link_;
    std::unique_ptr<CheckBoxToggleButton> checkBox_;
    kiv_symbol *key_ = nullptr;
    bool pressing_ = false;
    bool pressedInside_ = false;
};

} // namespace kiv::graphics

// A colour remap of an SVG picture: a table from plain colours to the fills
// that replace them, or one colour for every visible one, applied to copies
// of the picture's drawable tree.
#pragma once

#include <kiv/kiv_hashtab.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kiv::graphics {

class SvgColourRemap {
public:
    // Refers to the source (not owned); an empty table, single-colour mode off.
    explicit SvgColourRemap(const juce::Drawable *source);
    ~SvgColourRemap();
    SvgColourRemap(const SvgColourRemap &) = delete;
    SvgColourRemap &operator=(const SvgColourRemap &) = delete;

    void setSource(const juce::Drawable *source) { source_ = source; }
    // Empties the table (its fill dictionaries freed); the table stays.
    void clear();
    // Every plain colour that is not fully transparent becomes c.
    void setSingleColour(juce::Colour c);
    // A copy of the source (NULL for none) with its colours replaced; the
    // caller owns it.
    std::unique_ptr<juce::Drawable> perform() const;

    // Packed colour (0xAARRGGBB) keys, each holding a fill dictionary.
    kiv_hashtab *table() const { return table_; }
    bool single() const { return single_; }
    juce::Colour singleColour() const { return singleColour_; }

private:
    const juce::Drawable *source_;
    kiv_hashtab *table_;
    bool single_ = false;
    juce::Colour singleColour_;
};

// The owning pointer of a view's remap: each remap it is given is freed
// exactly once, by the holder, when it is replaced or the holder goes.
class KernelObjectHolderPtr {
public:
    KernelObjectHolderPtr() = default;
    ~KernelObjectHolderPtr()
    {
        deleteHeld(held_);
        held_ = nullptr;
    }
    KernelObjectHolderPtr(const KernelObjectHolderPtr &) = delete;
    KernelObjectHolderPtr &operator=(const KernelObjectHolderPtr &) = delete;

    // Holds remap, releasing the one held before (nothing when it is the same).
    void reset(SvgColourRemap *remap)
    {
        if (remap == held_)
            return;
        SvgColourRemap *old = held_;
        held_ = remap;
        deleteHeld(old);
    }
    // Releases one remap: its table, then the remap (null is ignored).
    static void deleteHeld(SvgColourRemap *remap) { delete remap; }
    SvgColourRemap *get() const { return held_; }
    SvgColourRemap *operator->() const { return held_; }
    explicit operator bool() const { return held_ != nullptr; }

private:
    SvgColourRemap *held_ = nullptr;
};

// Files the replacement (a plain colour: a fill dictionary with "color" and
// "type" "color") under the original, freeing a dictionary it replaces.
void jsvg_remap_storecolor(SvgColourRemap *remap, kiv_uint32 original, kiv_uint32 replacement);
// Rewrites the fills and strokes of every shape under the composite, at every
// depth, in place.
void jsvg_remap_drawable(const SvgColourRemap *remap, juce::DrawableComposite *composite);

} // namespace kiv::graphics

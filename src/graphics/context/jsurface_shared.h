// For the rooms that hand surfaces to the toolkit themselves (popup menus):
// the surface record, whose image the toolkit draws.
#pragma once

#include <kiv/kiv_jgraphics.h>

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>

struct kiv_jsurface {
    juce::Image image;                  // none for a view surface
    juce::Graphics *graphics = nullptr; // draws on this surface; made on first use for an image
    bool ownsGraphics = false;
    double width = 0, height = 0;       // logical size of a view target; 0 otherwise
    double deviceOffsetX = 0, deviceOffsetY = 0;
    std::atomic<uint32_t> count{1};     // uses
    kiv_symbol *cacheKey = nullptr;     // the key of a surface shared by file
    std::unique_ptr<juce::Image::BitmapData> lock; // the pixel lock not yet released

    kiv_jsurface() = default;
    explicit kiv_jsurface(juce::Image im) : image(std::move(im)) {}
    ~kiv_jsurface() = default;
    kiv_jsurface(const kiv_jsurface &) = delete;
    kiv_jsurface &operator=(const kiv_jsurface &) = delete;
};

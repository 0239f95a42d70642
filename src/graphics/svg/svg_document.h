// SVG documents from outside (files, messages, patchers, resources) made
// safe for the toolkit's SVG reader, and the drawables it makes of them.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>

namespace kiv::graphics {

// The largest document read, the deepest nesting of elements, the largest
// side of an embedded image, the pixels all embedded images of a document
// may take together, and the longest chain of links from one <use> to the
// next.
inline constexpr size_t kSvgMaxBytes = size_t(16) << 20;
inline constexpr int kSvgMaxDepth = 256;
inline constexpr float kSvgMaxImageSide = 4096.0f;
inline constexpr double kSvgMaxImagePixels = 4.0 * 4096.0 * 4096.0;
inline constexpr int kSvgMaxUseChain = 64;

// The XML tree of length bytes of text, or NULL when the text is refused
// (with an error posted) or is no XML. The text is refused when it declares
// entities or nests elements deeper than kSvgMaxDepth; in the tree an
// <image> is kept only with PNG or JPEG data in the document (read by our
// own decoders, handed on re-encoded, at most kSvgMaxImageSide a side), a
// <use> whose links come back to an element on its chain (itself, an
// ancestor, a pair linking each other) is dropped, and so are groups inside
// a clip path (from where a clip path could reach itself).
std::unique_ptr<juce::XmlElement> svg_parse(const char *text, size_t length);

// The toolkit's drawable of such a tree, or NULL when it is no SVG drawing.
// A dash pattern the toolkit's dasher could not walk over the drawing's
// paths in bounded time is dropped first (those strokes are drawn solid).
std::unique_ptr<juce::Drawable> svg_drawable(juce::XmlElement &svg);

} // namespace kiv::graphics

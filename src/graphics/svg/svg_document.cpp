// SVG documents made safe for the toolkit's SVG reader (see svg_document.h):
// a scan of the text before it is parsed, the tree cleaned before the
// reader sees it, and dash patterns checked against the drawing's paths.
//
// The text is parsed as a string, never from a file, so the toolkit's XML
// reader has nothing to read outside DTDs or entities from; entity
// declarations are refused outright, and so is nesting that would carry its
// reader (and the SVG reader after it) too deep. The SVG reader itself opens
// any <image> link that is not "data:" as a file, rescales an image to the
// element's size with no limit, follows <use> links without end and lets a
// clip path's groups ask for the clip path again; the tree it is given holds
// none of these. Its dasher runs as each shape is made: a pattern it would
// walk without end is found from the paths of a first reading made without
// patterns.
#include "graphics/svg/svg_document.h"

#include "graphics/context/jgraphics_private.h"
#include "graphics/images/image_codecs.h"
#include "platform/toolkit_text.h"

#include <kiv/kiv_post.h>

#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kiv::graphics {

namespace {

// ---- the text ----

bool starts_at(const char *p, size_t n, size_t i, const char *s)
{
    const size_t k = std::strlen(s);
    return i + k <= n && std::memcmp(p + i, s, k) == 0;
}

// The index just past the first s at or after i, or n.
size_t skip_past(const char *p, size_t n, size_t i, const char *s)
{
    const size_t k = std::strlen(s);
    for (; i + k <= n; i++)
        if (std::memcmp(p + i, s, k) == 0)
            return i + k;
    return n;
}

bool contains_ignoring_case(const char *p, size_t n, const char *s)
{
    const size_t k = std::strlen(s);
    for (size_t i = 0; i + k <= n; i++) {
        size_t j = 0;
        while (j < k && std::tolower(static_cast<unsigned char>(p[i + j])) == s[j])
            j++;
        if (j == k)
            return true;
    }
    return false;
}

bool identifier_char(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '-' || c == ':' || c == '.' || c >= 0x80;
}

enum class Scan { Ok, Entities, TooDeep };

// Past a comment or processing instruction at i, or i.
size_t skip_aside(const char *p, size_t n, size_t i)
{
    if (starts_at(p, n, i, "<!--"))
        return skip_past(p, n, i + 4, "-->");
    if (starts_at(p, n, i, "<?"))
        return skip_past(p, n, i + 2, "?>");
    return i;
}

// Past white space, comments and processing instructions, which the reader
// passes over wherever white space may stand (also inside a tag).
size_t skip_blank(const char *p, size_t n, size_t i)
{
    for (;;) {
        while (i < n && std::isspace(static_cast<unsigned char>(p[i])))
            i++;
        const size_t j = skip_aside(p, n, i);
        if (j == i)
            return i;
        i = j;
    }
}

// Follows the text as the toolkit's XML reader does (comments, processing
// instructions, character data, declarations, quoted attribute values; any
// close tag closes the open element) and counts how deep elements nest.
// Where the two could differ, the count is the larger.
Scan scan(const char *p, size_t n)
{
    if (contains_ignoring_case(p, n, "<!entity"))
        return Scan::Entities;
    int depth = 0;
    for (size_t i = 0; i < n;) {
        if (p[i] != '<') {
            i++;
        } else if (const size_t j = skip_aside(p, n, i); j != i) {
            i = j;
        } else if (starts_at(p, n, i, "<![CDATA[")) {
            i = skip_past(p, n, i + 9, "]]>");
        } else if (starts_at(p, n, i, "<!")) {
            int open = 1;
            for (i += 2; i < n && open > 0; i++)
                open += p[i] == '<' ? 1 : p[i] == '>' ? -1 : 0;
        } else if (starts_at(p, n, i, "</")) {
            depth = depth > 0 ? depth - 1 : 0;
            i = skip_past(p, n, i + 2, ">");
        } else {
            i = skip_blank(p, n, i + 1);
            if (i >= n || !identifier_char(static_cast<unsigned char>(p[i])))
                continue;
            bool empty = false;
            while (i < n) {
                const char c = p[i];
                if (const size_t j = skip_aside(p, n, i); j != i) {
                    i = j;
                } else if (c == '"' || c == '\'') {
                    const char *q = static_cast<const char *>(std::memchr(p + i + 1, c, n - i - 1));
                    i = q ? size_t(q - p) + 1 : n;
                } else if (c == '/' && i + 1 < n && p[i + 1] == '>') {
                    empty = true;
                    i += 2;
                    break;
                } else {
                    i++;
                    if (c == '>')
                        break;
                }
            }
            if (!empty && ++depth > kSvgMaxDepth)
                return Scan::TooDeep;
        }
    }
    return Scan::Ok;
}

// ---- the tree ----

juce::String bare_tag(const juce::XmlElement &e)
{
    return e.getTagNameWithoutNamespace();
}

// Every element below the root in document order, with its parent.
struct Tree {
    std::vector<juce::XmlElement *> elements;
    std::unordered_map<const juce::XmlElement *, juce::XmlElement *> parent;
    // The element a "#id" link reaches: the first in document order with
    // that id that is no <defs>, as the reader looks it up.
    std::unordered_map<std::string, juce::XmlElement *> ids;

    explicit Tree(juce::XmlElement &root)
    {
        std::vector<juce::XmlElement *> stack{&root};
        while (!stack.empty()) {
            juce::XmlElement *e = stack.back();
            stack.pop_back();
            if (e != &root) {
                elements.push_back(e);
                if (e->hasAttribute("id") && !e->hasTagName("defs"))
                    ids.emplace(e->getStringAttribute("id").toStdString(), e);
            }
            std::vector<juce::XmlElement *> children;
            for (juce::XmlElement *c : e->getChildIterator()) {
                parent[c] = e;
                children.push_back(c);
            }
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }

    juce::XmlElement *link_of(const juce::XmlElement *e) const
    {
        const juce::String link = e->getStringAttribute("xlink:href");
        if (!link.startsWithChar('#') || link.length() < 2)
            return nullptr;
        auto it = ids.find(link.substring(1).toStdString());
        return it == ids.end() ? nullptr : it->second;
    }

    juce::XmlElement *parent_of(const juce::XmlElement *e) const
    {
        auto it = parent.find(e);
        return it == parent.end() ? nullptr : it->second;
    }

    // Removes the elements (with what they hold); one inside another that
    // goes goes with it.
    void remove_all(const std::vector<juce::XmlElement *> &drop) const
    {
        const std::unordered_set<const juce::XmlElement *> going(drop.begin(), drop.end());
        std::vector<juce::XmlElement *> top;
        for (juce::XmlElement *e : drop) {
            bool inside = false;
            for (const juce::XmlElement *a = parent_of(e); a && !inside; a = parent_of(a))
                inside = going.count(a) != 0;
            if (!inside)
                top.push_back(e);
        }
        for (juce::XmlElement *e : top)
            if (juce::XmlElement *p = parent_of(e))
                p->removeChildElement(e, true);
    }
};

bool is_use(const juce::XmlElement &e)
{
    return bare_tag(e).equalsIgnoreCase("use");
}

bool is_image(const juce::XmlElement &e)
{
    return bare_tag(e).equalsIgnoreCase("image");
}

// The reader's reading of a number attribute: 0 for none, NaN or infinity.
float safe_float(const juce::String &s)
{
    const float v = s.getFloatValue();
    return std::isfinite(v) ? v : 0.0f;
}

// An <image>'s data link as an image our decoders read, or an invalid image.
juce::Image embedded_image(const juce::XmlElement &e)
{
    const juce::String link = e.getStringAttribute("xlink:href");
    if (!link.startsWith("data:"))
        return {};
    const int comma = link.indexOfChar(',');
    const juce::String format = link.substring(5, comma).trim();
    const int semi = format.indexOfChar(';');
    if (comma < 0 || semi < 0 || !format.substring(semi + 1).trim().equalsIgnoreCase("base64"))
        return {};
    const juce::String mime = format.substring(0, semi).trim();
    if (!mime.equalsIgnoreCase("image/png") && !mime.equalsIgnoreCase("image/jpeg"))
        return {};
    juce::MemoryOutputStream bytes;
    if (!juce::Base64::convertFromBase64(bytes, link.substring(comma + 1).removeCharacters("\t\n\r ")))
        return {};
    return decode_image(static_cast<const uint8_t *>(bytes.getData()), bytes.getDataSize(), Decoded::AsRead);
}

// Keeps an <image> only with an embedded PNG or JPEG, its size limited and
// set, and its data handed on as a PNG of our own making. Returns the
// pixels the reader will make of it (0 when it goes).
double keep_image(juce::XmlElement &e)
{
    const juce::Image im = embedded_image(e);
    if (!im.isValid())
        return 0;
    auto side = [&](const char *name, int own) {
        const float v = safe_float(e.getStringAttribute(name, juce::String(own)));
        return std::min(v, kSvgMaxImageSide);
    };
    const float w = side("width", im.getWidth()), h = side("height", im.getHeight());
    if (!(int(w) >= 1 && int(h) >= 1))
        return 0;
    juce::MemoryOutputStream png;
    if (!encode_png(im, 0, png))
        return 0;
    e.setAttribute("width", double(w));
    e.setAttribute("height", double(h));
    e.setAttribute("xlink:href", "data:image/png;base64," + juce::Base64::toBase64(png.getData(), png.getDataSize()));
    return double(int(w)) * double(int(h));
}

// True when the <use>'s chain of links comes back to an element on it (an
// element linked, or an ancestor of one), or runs longer than the limit.
bool use_loops(const Tree &t, const juce::XmlElement *use)
{
    std::unordered_set<const juce::XmlElement *> on;
    auto add = [&](const juce::XmlElement *e) {
        for (; e; e = t.parent_of(e))
            on.insert(e);
    };
    add(use);
    int steps = 0;
    for (const juce::XmlElement *e = t.link_of(use); e; e = t.link_of(e)) {
        if (on.count(e) || ++steps > kSvgMaxUseChain)
            return true;
        if (!is_use(*e))
            return false;
        add(e);
    }
    return false;
}

// The element the <use>'s chain ends at (NULL when it ends at no element).
const juce::XmlElement *use_end(const Tree &t, const juce::XmlElement *use)
{
    const juce::XmlElement *e = t.link_of(use);
    while (e && is_use(*e))
        e = t.link_of(e);
    return e;
}

bool is_group(const juce::XmlElement &e)
{
    const juce::String tag = bare_tag(e);
    return tag == "g" || tag == "svg" || tag == "a" || tag == "switch";
}

void clean(juce::XmlElement &root)
{
    // Images, and the pixels each kept one takes.
    std::unordered_map<const juce::XmlElement *, double> pixels;
    double budget = kSvgMaxImagePixels;
    {
        Tree t(root);
        std::vector<juce::XmlElement *> drop;
        for (juce::XmlElement *e : t.elements)
            if (is_image(*e)) {
                const double p = keep_image(*e);
                if (p > 0 && p <= budget) {
                    budget -= p;
                    pixels[e] = p;
                } else {
                    drop.push_back(e);
                }
            }
        t.remove_all(drop);
    }
    // Links that loop. Dropping an element can hand its id to a later one,
    // so this runs until nothing loops (after a few rounds it drops every
    // <use> still linking anywhere).
    for (int round = 0;; round++) {
        Tree t(root);
        std::vector<juce::XmlElement *> drop;
        for (juce::XmlElement *e : t.elements)
            if (is_use(*e) && (round >= 8 ? t.link_of(e) != nullptr : use_loops(t, e)))
                drop.push_back(e);
        if (drop.empty())
            break;
        t.remove_all(drop);
    }
    // Each <use> of an image makes the image again; groups inside a clip path.
    Tree t(root);
    std::vector<juce::XmlElement *> drop;
    for (juce::XmlElement *e : t.elements) {
        if (is_use(*e))
            if (const juce::XmlElement *end = use_end(t, e); end && pixels.count(end)) {
                if (pixels[end] > budget)
                    drop.push_back(e);
                else
                    budget -= pixels[end];
            }
        const juce::XmlElement *up = t.parent_of(e);
        if (is_group(*e) && up && up->hasTagNameIgnoringNamespace("clipPath"))
            drop.push_back(e);
    }
    t.remove_all(drop);
}

// ---- dash patterns ----

// Calls fn with every dash pattern the reader may read, in place: the
// "stroke-dasharray" attributes and the same property inside "style"
// attributes and style sheets.
void for_each_dash_pattern(juce::XmlElement &root, const std::function<void(juce::String &)> &fn)
{
    static const juce::String name("stroke-dasharray");
    auto in_list = [&](juce::String &list) {
        juce::String out;
        int from = 0;
        // every mention, also those the reader passes over as part of a longer name
        for (int i = list.indexOf(name); i >= 0; i = list.indexOf(i + 1, name)) {
            const int colon = list.indexOfChar(i, ':');
            if (colon < 0)
                break;
            int end = list.length();
            for (juce::juce_wchar stop : {juce::juce_wchar(';'), juce::juce_wchar('}')})
                if (const int at = list.indexOfChar(colon, stop); at >= 0 && at < end)
                    end = at;
            juce::String value = list.substring(colon + 1, end);
            fn(value);
            out += list.substring(from, colon + 1) + value;
            from = end;
            i = std::max(i, end - 1);
        }
        if (from > 0)
            list = out + list.substring(from);
    };
    std::vector<juce::XmlElement *> stack{&root};
    while (!stack.empty()) {
        juce::XmlElement *e = stack.back();
        stack.pop_back();
        if (e->isTextElement()) {
            juce::String text = e->getText();
            in_list(text);
            e->setText(text);
            continue;
        }
        if (e->hasAttribute(name)) {
            juce::String v = e->getStringAttribute(name);
            fn(v);
            e->setAttribute(name, v);
        }
        if (e->hasAttribute("style")) {
            juce::String v = e->getStringAttribute("style");
            in_list(v);
            e->setAttribute("style", v);
        }
        for (juce::XmlElement *c : e->getChildIterator())
            if (!c->isTextElement() || bare_tag(*e) == "style")
                stack.push_back(c);
    }
}

// The dash lengths the reader makes of a pattern (none for an empty one).
std::vector<float> dash_lengths(const juce::String &pattern)
{
    std::vector<float> out;
    if (pattern.trim().equalsIgnoreCase("none") || pattern.trim().equalsIgnoreCase("null"))
        return out;
    auto p = pattern.getCharPointer();
    for (;;) {
        while (p.isWhitespace() || *p == ',')
            ++p;
        auto start = p;
        if (p.isDigit() || *p == '-' || *p == '+')
            ++p;
        while (p.isDigit())
            ++p;
        if (*p == '.')
            for (++p; p.isDigit();)
                ++p;
        if ((*p == 'e' || *p == 'E') && (juce::CharacterFunctions::isDigit(p[1]) || p[1] == '-' || p[1] == '+'))
            for (p += 2; p.isDigit();)
                ++p;
        while (p.isLetter())
            ++p;
        if (p == start)
            break;
        const juce::String number(start, p);
        float v = safe_float(number);
        if (number.endsWith("in"))
            v *= 96.0f;
        else if (number.endsWith("mm"))
            v *= 96.0f / 25.4f;
        else if (number.endsWith("cm"))
            v *= 96.0f / 2.54f;
        else if (number.endsWith("pc"))
            v *= 15.0f;
        out.push_back(v);
    }
    // zero-length dashes are made short ones (a single one means none)
    for (size_t i = 0; i < out.size(); i++)
        if (out[i] <= 0) {
            if (out.size() == 1)
                return {};
            out[i] = 0.001f;
            if (const size_t pair = i ^ 1; pair < out.size() && out[pair] > 0.001f)
                out[pair] -= 0.001f;
        }
    return out;
}

// Gives the protected clip path of a drawable.
struct ClipPathOf : juce::Drawable {
    static const juce::Drawable *of(const juce::Drawable &d) { return (d.*&ClipPathOf::drawableClipPath).get(); }
};

// The longest path of the drawing and all its paths together.
void path_lengths(const juce::Drawable &d, double &longest, double &total)
{
    if (auto *p = dynamic_cast<const juce::DrawablePath *>(&d)) {
        const double l = p->getPath().getLength();
        longest = std::max(longest, l);
        total += l;
    }
    for (int i = 0; i < d.getNumChildComponents(); i++)
        if (auto *c = dynamic_cast<const juce::Drawable *>(d.getChildComponent(i)))
            path_lengths(*c, longest, total);
    if (const juce::Drawable *clip = ClipPathOf::of(d))
        path_lengths(*clip, longest, total);
}

} // namespace

std::unique_ptr<juce::XmlElement> svg_parse(const char *text, size_t length)
{
    if (!text)
        return nullptr;
    switch (scan(text, length)) {
    case Scan::Entities:
        error("jsvg: an SVG document declaring entities is not read");
        return nullptr;
    case Scan::TooDeep:
        error("jsvg: an SVG document nesting elements deeper than %d is not read", kSvgMaxDepth);
        return nullptr;
    case Scan::Ok:
        break;
    }
    juce::XmlDocument doc(kiv::platform::toolkit_text(text, size_t(std::min(length, kSvgMaxBytes))));
    std::unique_ptr<juce::XmlElement> xml = doc.getDocumentElement();
    if (xml)
        clean(*xml);
    return xml;
}

std::unique_ptr<juce::Drawable> svg_drawable(juce::XmlElement &svg)
{
    bool dashed = false;
    for_each_dash_pattern(svg, [&](juce::String &v) { dashed = dashed || !dash_lengths(v).empty(); });
    if (!dashed)
        return juce::Drawable::createFromSVG(svg);
    // The paths come first, read without patterns; a flattened path is a
    // little longer than its measure, hence the margin.
    juce::XmlElement plain(svg);
    for_each_dash_pattern(plain, [](juce::String &v) { v = "none"; });
    std::unique_ptr<juce::Drawable> first = juce::Drawable::createFromSVG(plain);
    if (!first)
        return nullptr;
    double longest = 0, total = 0;
    path_lengths(*first, longest, total);
    first.reset();
    for_each_dash_pattern(svg, [&](juce::String &v) {
        const std::vector<float> lengths = dash_lengths(v);
        if (!lengths.empty() && !dashes_walkable(lengths, 2 * longest + 1, 2 * total + 1))
            v = "none";
    });
    return juce::Drawable::createFromSVG(svg);
}

} // namespace kiv::graphics

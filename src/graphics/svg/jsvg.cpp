// SVG pictures: made from files, XML text and resources (through the
// document checks of svg_document.h), destroyed under the toolkit's
// message-thread lock, measured, drawn at their own coordinates or fitted
// into a rectangle; and the cache of pictures by file name.
//
// Cache: a table from name symbols to pictures (plain data, never freed by
// the table) and a list of pictures whose entry was dropped. A dropped entry
// only stops the cache from handing the picture out: views may still draw
// it, and no call says when the last one stops, so dropped pictures are
// destroyed with the cache, by jsvg_cache_clear. Main thread only.
#include "graphics/svg/jsvg_internal.h"

#include "graphics/context/jgraphics_private.h"
#include "graphics/graphics_convert.h"
#include "graphics/images/image_resources.h"
#include "graphics/svg/svg_document.h"

#include "collectives/xpcoll.h"
#include "kernel/hooks.h"
#include "platform/toolkit_stream.h"
#include "platform/toolkit_text.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

using namespace kiv::graphics;

namespace {

// A picture of the text (NULL when it is refused or no XML); with lock the
// drawable is made under the message-thread lock.
kiv_jsvg *svg_from_text(const char *text, size_t length, bool lock)
{
    if (length > kSvgMaxBytes) {
        error("jsvg: an SVG document of more than %zu bytes is not read", kSvgMaxBytes);
        return nullptr;
    }
    std::unique_ptr<juce::XmlElement> xml = svg_parse(text, length);
    if (!xml)
        return nullptr;
    std::optional<juce::MessageManagerLock> held;
    if (lock)
        held.emplace();
    auto *r = new (std::nothrow) kiv_jsvg{nullptr};
    if (r)
        r->drawable = svg_drawable(*xml).release();
    return r;
}

// A picture of a file (a byte order mark read as the toolkit reads one).
kiv_jsvg *svg_from_native_file(const char *native)
{
    const std::unique_ptr<juce::InputStream> in = kiv::platform::toolkit_file_stream(native);
    if (!in)
        return nullptr;
    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock(bytes, ::ssize_t(kSvgMaxBytes) + 1);
    if (bytes.getSize() > kSvgMaxBytes) {
        error("jsvg_create_from_file: %s is larger than %zu bytes", native, kSvgMaxBytes);
        return nullptr;
    }
    const juce::String text = juce::String::createStringFromData(bytes.getData(), int(bytes.getSize()));
    return svg_from_text(text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
}

struct Cache {
    kiv_hashtab *table = nullptr;
    std::vector<kiv_jsvg *> retired;
};

Cache &cache()
{
    static Cache *c = new Cache; // lives for the process
    return *c;
}

kiv_jsvg *cached(kiv_symbol *name)
{
    void *v = nullptr;
    Cache &c = cache();
    return c.table && hashtab_lookup(c.table, name, &v) == 0 ? static_cast<kiv_jsvg *>(v) : nullptr;
}

void retire(kiv_symbol *name)
{
    if (kiv_jsvg *r = name ? cached(name) : nullptr) {
        hashtab_chuckkey(cache().table, name);
        cache().retired.push_back(r);
    }
}

constexpr kiv_uint32 kSvgType = KIV_FOURCC('s', 'v', 'g', ' ');

// The drawable's bounds through t lie where the rasteriser can take them.
bool drawable_within_reach(const juce::Drawable &d, const juce::AffineTransform &t)
{
    return is_finite(t) && within_draw_bound(d.getDrawableBounds().transformedBy(t));
}

} // namespace

// ---- making and destroying ----

extern "C" KIV_EXPORT kiv_jsvg *jsvg_create_from_file(const char *filename, short path)
{
    if (!filename)
        return nullptr;
    kiv_jsvg *r = nullptr;
    if (read_folder_file(filename, path, "jsvg_create_from_file",
                         [&](const char *native) { r = svg_from_native_file(native); }) == FileRead::NoName)
        error("jsvg_create_from_file: can't get pathname");
    return r;
}

extern "C" KIV_EXPORT kiv_jsvg *jsvg_create_from_xmlstring(const char *xml)
{
    return xml ? svg_from_text(xml, std::strlen(xml), false) : nullptr;
}

extern "C" KIV_EXPORT kiv_jsvg *jsvg_create_from_resource(const void *module, const char *name)
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    if (!module || !resource_find(module, name, &data, &size) || size == 0)
        return nullptr;
    const char *text = reinterpret_cast<const char *>(data);
    return svg_from_text(text, strnlen(text, size), false);
}

extern "C" KIV_EXPORT void jsvg_destroy(kiv_jsvg *image)
{
    if (!image)
        return;
    if (image->drawable) {
        const juce::MessageManagerLock held;
        delete image->drawable;
    }
    delete image;
}

// ---- measuring and drawing ----

extern "C" KIV_EXPORT void jsvg_get_size(kiv_jsvg *image, double *width, double *height)
{
    if (width)
        *width = 0.0;
    if (height)
        *height = 0.0;
    if (!image || !image->drawable)
        return;
    const juce::Rectangle<int> b = image->drawable->getBounds();
    if (width)
        *width = b.getRight();
    if (height)
        *height = b.getBottom();
}

extern "C" KIV_EXPORT void jsvg_render(kiv_jsvg *image, kiv_jgraphics *g)
{
    if (!image || !image->drawable || !g)
        return;
    juce::Graphics *tg = g->state().graphics();
    const juce::AffineTransform t = g->state().full();
    if (tg && drawable_within_reach(*image->drawable, t))
        image->drawable->draw(*tg, 1.0f, t);
}

extern "C" KIV_EXPORT void jgraphics_draw_jsvg(kiv_jgraphics *g, kiv_jsvg *image, const kiv_rect *rect,
                                               kiv_int32 flags, double opacity)
{
    if (!g || !image || !image->drawable || !rect || rect->width == 0.0 || rect->height == 0.0)
        return;
    juce::Graphics *tg = g->state().graphics();
    if (!tg)
        return;
    juce::Drawable &d = *image->drawable;
    const juce::Rectangle<float> dest(float(rect->x), float(rect->y), float(rect->width), float(rect->height));
    juce::Rectangle<float> content = d.getDrawableBounds();
    auto *composite = flags & 2 ? dynamic_cast<juce::DrawableComposite *>(&d) : nullptr;
    if (composite)
        content = composite->getContentArea();
    const juce::AffineTransform fit =
        juce::RectanglePlacement(juce::RectanglePlacement::centred).getTransformToFit(content, dest);
    const juce::AffineTransform &device = g->state().device;
    if (!drawable_within_reach(d, fit.followedBy(device)))
        return;
    if (flags & 2) {
        const juce::Graphics::ScopedSaveState saved(*tg);
        tg->addTransform(device);
        tg->addTransform(fit);
        tg->reduceClipRegion(content.getSmallestIntegerContainer());
        d.draw(*tg, float(opacity));
    } else {
        d.draw(*tg, float(opacity), fit.followedBy(device));
    }
}

// ---- the cache ----

extern "C" KIV_EXPORT void jsvg_load_cached(kiv_symbol *name, kiv_jsvg **image)
{
    if (!name || !name->name || !image)
        return;
    if (kiv_jsvg *r = cached(name)) {
        *image = r;
        return;
    }
    char file[KIV_PATH_MAX];
    std::snprintf(file, sizeof file, "%s", name->name);
    path_name_fixencoding(file);
    short path = 0;
    kiv_uint32 type = 0;
    if (xpcoll_locatefile(file, &path, &type, &kSvgType, 1) != 0) {
        void *project = kiv::kernel_hooks.context_project();
        const kiv_err e = project
                              ? kiv::kernel_hooks.project_locatefile(project, file, &path, &type, &kSvgType, 1, nullptr, 0)
                              : locatefile_search(file, &path, &type, &kSvgType, 1, 0);
        if (e != 0)
            return;
    }
    kiv_jsvg *r = jsvg_create_from_file(file, path);
    if (!r)
        return;
    Cache &c = cache();
    if (!c.table && (c.table = hashtab_new(0)))
        hashtab_flags(c.table, KIV_HT_NOTOBJ);
    if (c.table)
        hashtab_storeflags(c.table, name, r, KIV_HT_NOTOBJ);
    else
        c.retired.push_back(r); // handed out all the same, destroyed with the cache
    *image = r;
}

extern "C" KIV_EXPORT void jsvg_cache_release(kiv_symbol *name)
{
    retire(name);
}

extern "C" KIV_EXPORT void jsvg_cache_forget(kiv_symbol *name)
{
    retire(name);
}

extern "C" KIV_EXPORT void jsvg_cache_clear(void)
{
    Cache &c = cache();
    if (c.table) {
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        if (hashtab_getkeys(c.table, &n, &keys) == 0)
            for (kiv_atom_long i = 0; i < n; i++)
                c.retired.push_back(cached(keys[i]));
        sysmem_freeptr(keys);
        freeobject(c.table);
        c.table = nullptr;
    }
    for (kiv_jsvg *r : c.retired)
        jsvg_destroy(r);
    c.retired.clear();
}

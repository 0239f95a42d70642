// SVG colour remaps (see SvgColourRemap.h), and the exported remap calls
// over them: a remap handle is a memory block holding the remap.
#include "graphics/svg/SvgColourRemap.h"

#include "graphics/fills/fill_toolkit.h"
#include "graphics/graphics_testing.h"
#include "graphics/colours/jrgba_internal.h"
#include "graphics/svg/jsvg_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <new>

namespace kiv::graphics {

namespace {

// The colour number itself becomes the pointer-sized key. No symbol lives at that address, so keys
// of this table must never be dereferenced.
kiv_symbol *key_of(kiv_uint32 colour)
{
    return reinterpret_cast<kiv_symbol *>(static_cast<uintptr_t>(colour));
}

// Replaces one plain-colour fill (or stroke) of a shape.
void recolour(const SvgColourRemap &r, juce::DrawableShape &shape, bool stroke)
{
    const juce::FillType &now = stroke ? shape.getStrokeFill() : shape.getFill();
    // Gradient and image fills are left as they are, because the table is keyed by plain colours.
    if (!now.isColour())
        return;
    juce::FillType next;
    void *d = nullptr;
    // In single-colour mode the table is bypassed for anything with some opacity; fully
    // transparent colours still go through the lookup. The match is on the whole ARGB value, so an
    // entry for 0xFF102030 does not affect 0x80102030. With no entry the shape keeps its fill.
    if (r.single() && now.colour.getAlpha() != 0)
        next = juce::FillType(r.singleColour());
    else if (hashtab_lookup(r.table(), key_of(now.colour.getARGB()), &d) == 0 && d)
        next = jgraphics_fill_from_dictionary(static_cast<kiv_dictionary *>(d), 0, 0, 100, 100);
    else
        return;
    // An equal fill is not set again, which spares the shape a needless update.
    if (next != now) {
        if (stroke)
            shape.setStrokeFill(next);
        else
            shape.setFill(next);
    }
}

} // namespace

// The table may come back null when it cannot be created; jsvg_remap_create checks for that, and
// the other methods test it before use.
SvgColourRemap::SvgColourRemap(const juce::Drawable *source) : source_(source), table_(hashtab_new(0)) {}

// The release is recorded while the table pointer is still valid, then the table is freed.
SvgColourRemap::~SvgColourRemap()
{
    if (table_) {
        record_freed(KIV_GRAPHICS_FREED_REMAP_TABLE, table_);
        freeobject(table_);
    }
}

// Single-colour mode is not affected and stays on if it was set.
void SvgColourRemap::clear()
{
    if (table_)
        hashtab_clear(table_);
}

// Table entries are kept, but they then apply only to fully transparent colours.
void SvgColourRemap::setSingleColour(juce::Colour c)
{
    single_ = true;
    singleColour_ = c;
}

std::unique_ptr<juce::Drawable> SvgColourRemap::perform() const
{
    if (!source_)
        return nullptr;
    // Recolouring happens on the copy, so the source can be performed on again after more colours
    // are added.
    std::unique_ptr<juce::Drawable> copy = source_->createCopy();
    // Only a composite root is walked; a copy with another kind of root is returned as copied.
    if (auto *composite = dynamic_cast<juce::DrawableComposite *>(copy.get()))
        jsvg_remap_drawable(this, composite);
    return copy;
}

void jsvg_remap_storecolor(SvgColourRemap *remap, kiv_uint32 original, kiv_uint32 replacement)
{
    static kiv_symbol *const s_color = gensym("color"), *const s_type = gensym("type");
    if (!remap || !remap->table())
        return;
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return;
    // The packed colour is unpacked to its four components because the fill dictionary stores
    // "color" as four atoms.
    kiv_jrgba c;
    jrgba_frompacked(&c, replacement);
    kiv_atom av[4];
    jrgba_to_atoms(&c, av);
    dictionary_appendatoms(d, s_color, 4, av);
    dictionary_appendsym(d, s_type, s_color);
    // The table takes the dictionary over only when the store succeeds; otherwise it is still ours
    // to free.
    if (hashtab_store(remap->table(), key_of(original), d) != 0)
        freeobject(d);
}

void jsvg_remap_drawable(const SvgColourRemap *remap, juce::DrawableComposite *composite)
{
    if (!remap || !composite)
        return;
    for (int i = 0; i < composite->getNumChildComponents(); i++) {
        juce::Component *child = composite->getChildComponent(i);
        if (auto *shape = dynamic_cast<juce::DrawableShape *>(child)) {
            // Fill and stroke are looked up separately, so one shape can have either, both or
            // neither replaced.
            recolour(*remap, *shape, false);
            recolour(*remap, *shape, true);
        } else if (auto *group = dynamic_cast<juce::DrawableComposite *>(child)) {
            jsvg_remap_drawable(remap, group);
        }
    }
}

} // namespace kiv::graphics

using kiv::graphics::SvgColourRemap;

// The handle passed through the C calls. It owns the remap it points to, and jsvg_remap_destroy
// releases both.
struct kiv_jsvg_remap {
    SvgColourRemap *remap;
};

namespace {

// Gives 0 for a null colour.
kiv_uint32 packed(const kiv_jrgba *c)
{
    kiv_uint32 p = 0;
    if (c)
        jrgba_to_colour(&p, c);
    return p;
}

} // namespace

extern "C" KIV_EXPORT kiv_jsvg_remap *jsvg_remap_create(kiv_jsvg *image)
{
    if (!image)
        return nullptr;
    auto *h = static_cast<kiv_jsvg_remap *>(sysmem_newptr(sizeof(kiv_jsvg_remap)));
    if (!h)
        return nullptr;
    // The remap borrows the image's drawable, so the image has to outlive any later
    // jsvg_remap_perform on this handle.
    h->remap = new (std::nothrow) SvgColourRemap(image->drawable);
    // A handle is given out only with a remap and a table behind it, which lets the calls below
    // use remap->remap without testing it.
    if (!h->remap || !h->remap->table()) {
        delete h->remap;
        sysmem_freeptr(h);
        return nullptr;
    }
    return h;
}

// Adding the same from colour again replaces the earlier entry.
extern "C" KIV_EXPORT void jsvg_remap_addcolor(kiv_jsvg_remap *remap, const kiv_jrgba *from, const kiv_jrgba *to)
{
    if (remap && from && to)
        jsvg_remap_storecolor(remap->remap, packed(from), packed(to));
}

extern "C" KIV_EXPORT void jsvg_remap_addsinglecolor(kiv_jsvg_remap *remap, const kiv_jrgba *color)
{
    if (remap && color)
        remap->remap->setSingleColour(juce::Colour(packed(color)));
}

// Writes a new image to *image, owned by the caller, or null if it cannot be allocated. If the
// remap has no source, the new image holds a null drawable.
extern "C" KIV_EXPORT void jsvg_remap_perform(kiv_jsvg_remap *remap, kiv_jsvg **image)
{
    if (!remap || !image)
        return;
    auto *r = new (std::nothrow) kiv_jsvg{nullptr};
    // release() hands the copy to the new image, since the unique_ptr would otherwise delete it at
    // the end of this statement.
    if (r)
        r->drawable = remap->remap->perform().release();
    *image = r;
}

// The remap goes first, because the only pointer to it is stored inside the block freed
// afterwards.
extern "C" KIV_EXPORT void jsvg_remap_destroy(kiv_jsvg_remap *remap)
{
    // a block that is no remap handle is refused by the free, unread
    if (remap && sysmem_ptrsize(remap) >= kiv_atom_long(sizeof *remap))
        delete remap->remap;
    sysmem_freeptr(remap);
}

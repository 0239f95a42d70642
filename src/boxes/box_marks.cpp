// Each class's attributes with their marks for saving (the "save", "frozen"
// and "autofrozen" marks, the style alias and the default value), kept until
// the class's attribute table or any attribute changes.
#include "boxes/box_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_style.h>

#include "containers/hashtab_record.h"
#include "kernel/builtin.h"

#include <mutex>
#include <unordered_map>

namespace kiv::boxes {

namespace {

// The class's save marks, worked out from its attribute objects and kept
// while neither the class's table nor any attribute changes.
struct ClassMarks {
    SaveMarksList marks;
    uint64_t generation = 0;
    const void *order = nullptr; // the ClassOrder the marks were made from
};

// The bytes test of a saved attribute's default, where its value is a whole
// number kept at an offset and its default one whole number.
SaveMarks::Plain plain_marks(const SaveMarks &m)
{
    SaveMarks::Plain p;
    const std::vector<kiv_atom> &def = m.dflt.def;
    if (!m.saved || m.frozen || def.size() != 1 || def[0].type != KIV_A_LONG ||
        (m.dflt.alias && m.dflt.alias != bsym().empty))
        return p;
    kiv_symbol *type = nullptr;
    kiv_method get = nullptr;
    kiv_uint32 offset = 0;
    if (!attr_offset_place(m.attr, &offset, &type, &get))
        return p;
    const AttrSyms &t = asyms();
    const unsigned char width = type == t.c8 ? 1 : type == t.long_ || type == t.int32 ? 4 : type == t.atom_long ? 8 : 0;
    if (width)
        p = {get, offset, width, def[0].w.l};
    return p;
}

} // namespace

SaveMarksList class_save_marks(kiv_class *c)
{
    if (!c || !c->c_attributes || (c->c_flags & KIV_CLASS_NOATTR) || attr_class_hook(c, 2))
        return nullptr;
    static std::mutex lock;
    static auto *all = new std::unordered_map<kiv_class *, ClassMarks>; // to the end of the process
    const uint64_t generation = attr_generation();
    // the class asked last on this thread (boxes of one class come in runs)
    thread_local kiv_class *lastclass = nullptr;
    thread_local ClassMarks last;
    if (c == lastclass && last.generation == generation && hashtab_remembered(c->c_attributes) == last.order)
        return last.marks;
    {
        std::lock_guard<std::mutex> g(lock);
        ClassMarks &m = (*all)[c];
        if (m.marks && m.generation == generation && hashtab_remembered(c->c_attributes) == m.order) {
            lastclass = c;
            last = m;
            return m.marks;
        }
    }
    std::vector<kiv_symbol *> names;
    if (!class_names_ordered(c, names))
        return nullptr;
    const void *order = hashtab_remembered(c->c_attributes);
    const BoxSyms &s = bsym();
    auto marks = std::make_shared<ClassSaveMarks>();
    marks->all.reserve(names.size());
    for (kiv_symbol *n : names) {
        void *ca = class_attr_get(c, n);
        if (!ca)
            return nullptr;
        marks->all.push_back({n, ca, object_attr_getlong(ca, s.save) != 0, object_attr_getlong(ca, s.frozen) != 0,
                              object_attr_getlong(ca, s.autofrozen) != 0, default_marks(ca), attr_is_array(ca), {}});
    }
    for (SaveMarks &m : marks->all)
        m.plain = plain_marks(m);
    for (const SaveMarks &m : marks->all) {
        if (!m.saved && !m.frozen)
            continue;
        marks->written.push_back(&m);
        if (m.saved && !m.frozen && m.name != s.style && m.name != s.parentstyle && class_attr_isstyled(m.attr)) {
            const auto *a = static_cast<const kiv_attr *>(m.attr);
            marks->styled_getters.emplace_back(a, a->get);
        } else {
            marks->unstyled.push_back(&m);
        }
    }
    marks->realclass = class_attr_get(c, s.realclass);
    marks->jspainterfile = class_attr_get(c, s.jspainterfile);
    marks->valueof = class_attr_get(c, s.valueof);
    marks->frozen_text = class_attr_get(c, s.frozen_text);
    std::lock_guard<std::mutex> g(lock);
    ClassMarks &m = (*all)[c];
    m.marks = marks;
    m.generation = generation;
    m.order = order;
    lastclass = c;
    last = m;
    return m.marks;
}

} // namespace kiv::boxes

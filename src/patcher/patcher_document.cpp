// A patcher and its document: the constructor's document form (the
// document published while it is read, its attributes, its boxes, box groups
// and cords) and the writer that turns the patcher back into that form, and
// the "newpatchline" message.
//
// Boxes join the back of their layer and cords the head of the cord list, so
// the writer walks both lists from last to first: what it writes reads back
// into the same lists, and load, save, load, save writes the same bytes.
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"

#include <initializer_list>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_stylecolors.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_shared.h"
#include "containers/dictionary_shared.h"
#include "containers/json_stream.h"
#include "containers/record_out.h"
#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "system/sysmem_slab.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

struct DocSyms {
    kiv_symbol *boxes, *lines, *boxgroups, *box, *patchline, *fileversion, *appversion, *rect, *bgcolor,
        *locked_bgcolor, *classnamespace, *sharp_D, *patcher, *box_ns;
};

const DocSyms &ds()
{
    static const DocSyms s = [] {
        auto g = [](const char *n) { return gensym(n); };
        return DocSyms{g("boxes"),          g("lines"),          g("boxgroups"), g("box"),
                       g("patchline"),      g("fileversion"),    g("appversion"), g("rect"),
                       g("bgcolor"),        g("locked_bgcolor"), g("classnamespace"),
                       g("#D"),             g("patcher"),        g("box")};
    }();
    return s;
}

// ---- the records ahead ----
//
// The read document's records were made by the read a moment ago and are
// cold by the time the walk meets them. While one box or cord is made, the
// records a few places on are pulled into the cache a level at a time: an
// entry's block, then the record it holds, then the record's values, each
// level once the one above it has arrived.

// The first lines of a block.
inline void pull(const void *p, int lines)
{
    const char *c = static_cast<const char *>(p);
    for (int i = 0; i < lines; i++)
        __builtin_prefetch(c + 64 * i);
}

// The first lines of an object and its state word (read by every question
// of whether it is live).
inline void pull_object(const void *p, int lines)
{
    pull(p, lines);
    if (std::atomic<uint64_t> *st = kiv::slab::state(p))
        __builtin_prefetch(st);
}

// The first entry of a dictionary ({key: record}), or null.
inline kiv_dictionary_entry *first_entry(kiv_dictionary *d)
{
    kiv_dict_run *r = d->entries.first;
    return r && r->used && r->entries()[0].keyword ? r->entries() : nullptr;
}

// The blocks of the values in the first run of a record.
inline void pull_values(kiv_dictionary *record)
{
    kiv_dict_run *r = record->entries.first;
    if (!r)
        return;
    const kiv_dictionary_entry *e = r->entries();
    for (kiv_uint32 i = 0, n = r->used; i < n; i++) {
        if (!e[i].keyword || !e[i].value.w.o)
            continue;
        if (e[i].value.type == KIV_A_OBJ)
            pull_object(e[i].value.w.o, 2);
        else if (e[i].value.type == KIV_A_SYM)
            pull(e[i].value.w.s, 1);
    }
}

// Places apart of the levels pulled ahead.
constexpr size_t kAhead = 2;

// The walk over the entries v: before entry i is made, the block of entry
// i + 3 kAhead, the record of i + 2 kAhead and the values of i + kAhead.
// The records are looked into only in a document the loader owns.
class Ahead {
public:
    Ahead(const std::vector<kiv_dictionary *> &v, bool owned)
        : v_(v), dictionary_(owned ? kiv::dict::dictionary_class() : nullptr)
    {
    }
    void before(size_t i) const
    {
        const size_t n = v_.size();
        if (i + 3 * kAhead < n)
            pull_object(v_[i + 3 * kAhead], 3);
        if (!dictionary_)
            return;
        if (i + 2 * kAhead < n)
            if (kiv_dictionary_entry *e = first_entry(v_[i + 2 * kAhead]))
                if (e->value.type == KIV_A_OBJ && e->value.w.o)
                    pull_object(e->value.w.o, 4);
        if (i + kAhead < n)
            if (kiv_dictionary_entry *e = first_entry(v_[i + kAhead]))
                if (e->value.type == KIV_A_OBJ && objlive_class(e->value.w.o) == dictionary_)
                    pull_values(reinterpret_cast<kiv_dictionary *>(e->value.w.o));
    }

private:
    const std::vector<kiv_dictionary *> &v_;
    kiv_class *dictionary_;
};

} // namespace

std::vector<kiv_dictionary *> patcher_document_entries(kiv_dictionary *d, kiv_symbol *key)
{
    std::vector<kiv_dictionary *> v;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // (only dictionaries are taken: strings among them need no symbols)
    if (dictionary_getatoms_ext(d, key, 0, &ac, &av) != 0 || !av)
        return v;
    v.reserve(size_t(ac));
    for (kiv_atom_long i = 0; i < ac; i++) {
        // (each one's class is read: the ones a few on are asked for)
        if (i + 8 < ac && av[i + 8].type == KIV_A_OBJ && av[i + 8].w.o)
            pull_object(av[i + 8].w.o, 1);
        if (atomisdictionary(av + i))
            v.push_back(reinterpret_cast<kiv_dictionary *>(atom_getobj(av + i)));
    }
    return v;
}

namespace {

std::vector<kiv_dictionary *> entries(kiv_dictionary *d, kiv_symbol *key)
{
    return patcher_document_entries(d, key);
}

// An atom array of dictionary atoms that frees them with it.
kiv_atomarray *dictionary_array(const std::vector<kiv_dictionary *> &dicts)
{
    std::vector<kiv_atom> atoms(dicts.size());
    for (size_t i = 0; i < dicts.size(); i++)
        atom_setobj(&atoms[i], dicts[i]);
    kiv_atomarray *a = atomarray_new(kiv_atom_long(atoms.size()), atoms.empty() ? nullptr : atoms.data());
    if (a)
        atomarray_flags(a, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    else
        for (kiv_dictionary *d : dicts)
            freeobject(d);
    return a;
}

// {key: record} with the record filled by the object's writer. Both are made
// with room for their usual entries in their own block (the wrapper one, the
// record entries), so that neither allocates its entries apart.
kiv_dictionary *wrapped_record(void *obj, kiv_symbol *key, kiv_dictionary **record, kiv_uint32 entries)
{
    // (the class's answers asked once for the pair)
    kiv_object_maker maker;
    kiv_dictionary *outer = kiv::dict::make(0, 1, false, &maker);
    kiv_dictionary *inner = kiv::dict::make(0, entries, false, &maker);
    kiv::dict::count_made(maker);
    if (!outer || !inner) {
        if (outer)
            freeobject(outer);
        if (inner)
            freeobject(inner);
        return nullptr;
    }
    object_method(obj, psyms().appendtodictionary, inner);
    dictionary_appenddictionary(outer, key, inner);
    *record = inner;
    return outer;
}

// A subpatcher saved inside its box: an object box's own patcher that has no
// file of its own.
kiv_patcher *embedded_subpatcher(void *box)
{
    void *obj = jbox_get_object(box);
    kiv_patcher *sp = obj != box ? patcher_cast(obj) : nullptr;
    return sp && sp->path == 0 && !sp->abstraction ? sp : nullptr;
}

// Only the boxes of the set, when one is given.
using BoxSet = std::unordered_set<void *>;

void write_boxes(kiv_patcher *p, kiv_dictionary *d, const BoxSet *only = nullptr)
{
    const std::vector<void *> boxes = patcher_items(p->boxes);
    std::vector<kiv_dictionary *> out;
    out.reserve(boxes.size());
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if (!only || only->count(*it))
            if (kiv_dictionary *entry = patcher_box_entry(*it))
                out.push_back(entry);
    if (kiv_atomarray *a = dictionary_array(out))
        dictionary_appendatomarray(d, ds().boxes, a);
}

// With a set: the cords whose both ends are in it.
void write_lines(kiv_patcher *p, kiv_dictionary *d, const BoxSet *only = nullptr)
{
    const std::vector<void *> lines = patcher_items(p->lines);
    std::vector<kiv_dictionary *> out;
    out.reserve(lines.size());
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!only || (only->count(jpatchline_get_box1(*it)) && only->count(jpatchline_get_box2(*it))))
            if (kiv_dictionary *entry = patcher_line_entry(*it))
                out.push_back(entry);
    if (kiv_atomarray *a = dictionary_array(out))
        dictionary_appendatomarray(d, ds().lines, a);
}

// A document being written as JSON text: while its patcher writes its
// record into d, the boxes' and cords' records are gathered flat and their
// arrays left empty, to be filled as the writer reaches them.
struct FlatDocument;
using FlatDocuments = std::vector<std::unique_ptr<FlatDocument>>;

struct FlatDocument {
    FlatDocument(kiv_patcher *patcher, kiv_dictionary *record, FlatDocuments *inner, int depth = 0)
        : p(patcher), d(record), nested(inner), level(depth)
    {
    }
    // About the bytes its records' text takes (deeper ones are indented more).
    size_t expected_text() const
    {
        return boxes.size() * size_t(360 + 32 * level) + lines.size() * size_t(180 + 16 * level);
    }
    kiv_patcher *p;
    kiv_dictionary *d;
    kiv::dict::FlatRecords boxes, lines;
    kiv_atomarray *boxes_at = nullptr, *lines_at = nullptr;
    bool taken = false;
    // the embedded subpatchers' documents (kept by the outermost one)
    FlatDocuments *nested;
    int level; // of embedding
};

thread_local FlatDocument *t_flat = nullptr;

// The patcher's record written into d; with its own writer, its boxes and
// cords are gathered flat into doc (taken tells).
void record_gathering(kiv_patcher *p, kiv_dictionary *d, FlatDocument &doc)
{
    struct Restore {
        FlatDocument *outer = t_flat;
        ~Restore() { t_flat = outer; }
    } restore;
    if (object_getmethod(p, psyms().appendtodictionary) == kmeth(patcher_m_appendtodictionary))
        t_flat = &doc;
    object_method(p, psyms().appendtodictionary, d);
}

// The flat document for p writing into d, taken (once).
FlatDocument *flat_for(kiv_patcher *p, kiv_dictionary *d)
{
    FlatDocument *f = t_flat;
    if (!f || f->taken || f->p != p || f->d != d)
        return nullptr;
    f->taken = true;
    return f;
}

// The empty array left under key (null when it cannot be made).
kiv_atomarray *left_empty(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_atomarray *a = atomarray_new(0, nullptr);
    if (!a)
        return nullptr;
    atomarray_flags(a, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    if (dictionary_appendatomarray(d, key, a) != 0) {
        object_free(a);
        return nullptr;
    }
    return a;
}

void gather_boxes(kiv_patcher *p, kiv::dict::FlatRecords &out, FlatDocuments *nested, int level)
{
    const std::vector<void *> boxes = patcher_items(p->boxes);
    out.reserve(boxes.size(), 10);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        out.begin(ds().box);
        kiv::dict::RecordOut record(out);
        if (!kiv::boxes::box_write_record(*it, record)) {
            // a class writing its own record: as a dictionary, as before
            out.drop();
            out.whole(patcher_box_entry(*it));
            continue;
        }
        if (kiv_patcher *sp = embedded_subpatcher(*it))
            if (kiv_dictionary *sub = dictionary_new()) {
                auto inner = std::make_unique<FlatDocument>(sp, sub, nested, level + 1);
                record_gathering(sp, sub, *inner);
                if (inner->taken)
                    nested->push_back(std::move(inner));
                record.dictionary(ds().patcher, sub);
            }
    }
}

void gather_lines(kiv_patcher *p, kiv::dict::FlatRecords &out)
{
    const std::vector<void *> lines = patcher_items(p->lines);
    out.reserve(lines.size(), 4);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        out.begin(ds().patchline);
        kiv::dict::RecordOut record(out);
        if (!cord_write_record(*it, record)) {
            out.drop();
            out.whole(patcher_line_entry(*it));
        }
    }
}

void write_gathered(void *records, kiv_jsonwriter *w)
{
    static_cast<kiv::dict::FlatRecords *>(records)->write(w);
}

// "newpatchline" {"patchline": record}: the new cord as an object atom.
void *m_newpatchline(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (rv)
        atom_setobj(rv, nullptr);
    void *record = nullptr;
    if (ac < 1 || !av || !atomisdictionary(av) ||
        dictionary_getdictionary(reinterpret_cast<kiv_dictionary *>(atom_getobj(av)), ds().patchline, &record) !=
            0 ||
        !record)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    kiv_atom args[2];
    atom_setobj(&args[0], p);
    atom_setobj(&args[1], record);
    void *line = object_new_typed(psyms().nobox, psyms().jpatchline, 2, args);
    if (rv)
        atom_setobj(rv, line);
    return nullptr;
}

} // namespace

kiv_dictionary *patcher_box_entry(void *box)
{
    kiv_dictionary *record = nullptr;
    kiv_dictionary *entry = wrapped_record(box, ds().box, &record, 8);
    if (!entry)
        return nullptr;
    if (kiv_patcher *sp = embedded_subpatcher(box))
        if (kiv_dictionary *sub = dictionary_new()) {
            object_method(sp, psyms().appendtodictionary, sub);
            dictionary_appenddictionary(record, ds().patcher, sub);
        }
    return entry;
}

kiv_dictionary *patcher_line_entry(void *line)
{
    kiv_dictionary *record = nullptr;
    return wrapped_record(line, ds().patchline, &record, 4);
}

bool patcher_document_is(kiv_dictionary *d)
{
    const DocSyms &s = ds();
    for (kiv_symbol *k : {s.boxes, s.lines, s.appversion, s.fileversion})
        if (dictionary_hasentry(d, k))
            return true;
    return false;
}

namespace {

// The hub of a patcher that is its own hub holder (made when create is set).
void *own_hub(kiv_patcher *p, bool create)
{
    if (!kiv::kernel_hooks.param_hub_get || jpatcher_get_hubholder(p) != p)
        return nullptr;
    return kiv::kernel_hooks.param_hub_get(p, create);
}

// The document's "parameters" (or none) for the hub, before the boxes are
// made; a hub is made only for a document that has the entry.
void load_parameters(kiv_patcher *p, kiv_dictionary *d)
{
    static kiv_symbol *const parameters = gensym("parameters");
    static kiv_symbol *const restore = gensym("restorefromdictionary");
    void *entry = nullptr;
    if (dictionary_getdictionary(d, parameters, &entry) != 0)
        entry = nullptr;
    if (void *hub = own_hub(p, entry != nullptr))
        object_method(hub, restore, entry);
}

} // namespace

void patcher_document_load(kiv_patcher *p, kiv_dictionary *d)
{
    const DocSyms &s = ds();
    kiv_dictionary *previous = jpatcher_setloadingdocument(d);
    kiv_symbol *sd = s.sharp_D;
    kiv_object *saved_d = sd->thing;
    sd->thing = reinterpret_cast<kiv_object *>(d);
    if (!dictionary_entryisdictionary(d, s.appversion))
        if (kiv_dictionary *legacy = jpatcher_legacyappversion())
            dictionary_appenddictionary(d, s.appversion, legacy);
    // a document from before the current font sizes says no version
    p->fileversion = 0;
    // "bgcolor" of a document is the locked background, not the object
    // background ("default_bgcolor"): the attribute pass must not keep it
    const bool bg_key = dictionary_hasentry(d, s.bgcolor);
    const bool bg_own = (style_attr_lookup(p, s.bgcolor) & 1) != 0;
    double bg_kept[4];
    std::copy(p->bgcolor, p->bgcolor + 4, bg_kept);
    attr_dictionary_process(p, d);
    if (bg_key) {
        std::copy(bg_kept, bg_kept + 4, p->bgcolor);
        style_attr_setinherited_internal(p, s.bgcolor, nullptr, bg_own, 0);
        if (!dictionary_hasentry(d, s.locked_bgcolor))
            dictionary_getattribute(d, s.bgcolor, s.locked_bgcolor, p);
    }
    jpatcher_readcolors(p, d);

    // a patcher loaded from a file has its name and folder first; the boxes of
    // one loaded from a collective's volume look their files up there
    kiv_symbol *filename = nullptr;
    short path = 0;
    const bool fromfile = patcher_fileload_claim(d, &filename, &path);
    if (fromfile)
        patcher_setfilename(p, filename, path);
    const bool involume = fromfile && path > 0;
    if (involume)
        eventcontext_begin(KIV_EVENTCONTEXT_COLLECTIVE, 0, 0, p);
    jpatcher_beginboxidmap(p);
    load_parameters(p, d);
    const bool owned = patcher_document_owned(d);
    const std::vector<kiv_dictionary *> boxes = entries(d, s.boxes);
    patcher_boxes_reserve(p, boxes.size());
    const Ahead ahead(boxes, owned);
    for (size_t i = 0; i < boxes.size(); i++) {
        ahead.before(i);
        patcher_newobject_entry(p, boxes[i], owned);
    }
    jboxgroup_loadgroups(p, d);
    patcher_document_lines(p, d);
    // mappings after the hub's values and the boxes, whatever parameters exist
    if (jpatcher_get_toppatcher(p) == p)
        parameter_map_fromdictionary(p, d, 0);
    jpatcher_endboxidmap(p);
    if (involume)
        eventcontext_end();
    // a document can carry its undo history
    if (dictionary_entryisdictionary(d, gensym("undo")))
        undomanager_fromdictionary(jpatchercontroller_getundomanager(p->controller), d);
    // its boxes now hold the current font sizes
    p->fileversion = jpatcher_get_currentfileversion();
    sd->thing = saved_d;
    jpatcher_setloadingdocument(previous);
}

void patcher_document_lines(kiv_patcher *p, kiv_dictionary *d)
{
    const std::vector<kiv_dictionary *> lines = entries(d, ds().lines);
    const Ahead ahead(lines, patcher_document_owned(d));
    kiv_symbol *const patchline = ds().patchline;
    kiv_class *const dictionary = kiv::dict::dictionary_class();
    for (size_t i = 0; i < lines.size(); i++) {
        ahead.before(i);
        // (a dictionary under the key is dictionary_getdictionary's answer, taken at once)
        kiv_dictionary_entry *e = kiv::dict::find_entry(lines[i], patchline);
        void *record = e && e->value.type == KIV_A_OBJ && objlive_class(e->value.w.o) == dictionary ? e->value.w.o
                                                                                                     : nullptr;
        if (!record && (dictionary_getdictionary(lines[i], patchline, &record) != 0 || !record))
            continue;
        cord_new_from_record(p, static_cast<kiv_dictionary *>(record));
    }
}

namespace {

// The patcher whose boxes and cords are being written, and whether it was
// found without an "imprint" attribute at the counts kept.
struct ImprintMemo {
    void *patcher = nullptr;
    bool lacks = false;
    uint64_t attrs = 0;
    uint64_t methods = 0;
};
constinit __attribute__((tls_model("initial-exec"))) thread_local ImprintMemo t_imprint;

// Holds p as the patcher being written; the outer one comes back after.
struct ImprintScope {
    explicit ImprintScope(void *p) : outer(t_imprint) { t_imprint = ImprintMemo{p}; }
    ~ImprintScope() { t_imprint = outer; }
    ImprintScope(const ImprintScope &) = delete;
    ImprintScope &operator=(const ImprintScope &) = delete;
    ImprintMemo outer;
};

} // namespace

bool patcher_lacks_imprint(void *p)
{
    static kiv_symbol *const imprint = gensym("imprint");
    ImprintMemo &m = t_imprint;
    const uint64_t attrs = attr_generation();
    const uint64_t methods = method_gen();
    if (m.lacks && p && p == m.patcher && m.attrs == attrs && m.methods == methods)
        return true;
    const bool lacks = !object_attr_get(p, imprint);
    // a class hook may answer anything: only tables are kept
    if (lacks && p && p == m.patcher && !attr_class_hook(object_class(p), 0)) {
        m.lacks = true;
        m.attrs = attrs;
        m.methods = methods;
    }
    return lacks;
}

void patcher_document_save(kiv_patcher *p, kiv_dictionary *d)
{
    const DocSyms &s = ds();
    ImprintScope writing(p);
    dictionary_appendlong(d, s.fileversion, p->fileversion);
    jpatcher_appendappversion(d);
    if (p->classnamespace && p->classnamespace != s.box_ns && p->classnamespace->name[0])
        dictionary_appendsym(d, s.classnamespace, p->classnamespace);
    dictionary_appendattr_value(d, s.rect, s.rect, p);
    patcher_attrs_save(p, d);
    jpatcher_writecolors(p, d);
    if (FlatDocument *flat = flat_for(p, d)) {
        gather_boxes(p, flat->boxes, flat->nested, flat->level);
        flat->boxes_at = left_empty(d, s.boxes);
        gather_lines(p, flat->lines);
        flat->lines_at = left_empty(d, s.lines);
    } else {
        write_boxes(p, d);
        write_lines(p, d);
    }
    jboxgroup_savegroups(d, jboxgroup_getlist(p));
    static kiv_symbol *const append = gensym("appendtodictionary");
    if (void *hub = own_hub(p, false))
        object_method(hub, append, d);
    if (jpatcher_get_toppatcher(p) == p)
        parameter_map_todictionary(p, d);
}

namespace {

// A handle holding a copy of the text (taken), or null.
kiv_handle as_handle(char *text)
{
    kiv_handle h = nullptr;
    if (text) {
        const size_t n = std::strlen(text);
        h = sysmem_newhandle(kiv_atom_long(n + 1));
        if (h)
            std::memcpy(h->data, text, n + 1);
        sysmem_freeptr(text);
    }
    return h;
}

} // namespace

namespace {

kiv_handle document_text(kiv_patcher *p, kiv_dictionary *&doc, kiv_dictionary *&sub)
{
    kiv_handle text = nullptr;
    if (doc && sub) {
        FlatDocuments nested;
        FlatDocument flat(p, sub, &nested);
        record_gathering(p, sub, flat);
        dictionary_appenddictionary(doc, psyms().patcher, sub);
        sub = nullptr;
        if (!flat.taken) {
            text = as_handle(patcher_jsontext(doc));
        } else {
            std::vector<kiv::json::Splice> splices;
            splices.reserve(2 * (nested.size() + 1));
            size_t expect = 65536;
            for (size_t i = 0; i <= nested.size(); i++) {
                FlatDocument &f = i ? *nested[i - 1] : flat;
                splices.push_back({f.boxes_at, write_gathered, &f.boxes, nullptr});
                splices.push_back({f.lines_at, write_gathered, &f.lines, nullptr});
                expect += f.expected_text();
            }
            for (size_t i = 1; i < splices.size(); i++)
                splices[i - 1].next = &splices[i];
            if (kiv::json::write_spliced(doc, splices.data(), &text, expect) != 0 || (text && !text->data)) {
                if (text)
                    sysmem_freehandle(text);
                text = nullptr;
            }
        }
    }
    return text;
}

} // namespace

kiv_handle patcher_document_text(kiv_patcher *p)
{
    kiv_dictionary *doc = dictionary_new();
    kiv_dictionary *sub = dictionary_new();
    kiv_handle text = nullptr;
    // memory running out in the gathering's own containers: no text, and
    // nothing thrown past the exported save calls
    try {
        text = document_text(p, doc, sub);
    } catch (const std::bad_alloc &) {
        error("patcher: out of memory while saving");
        text = nullptr;
    }
    if (sub)
        freeobject(sub);
    if (doc)
        freeobject(doc);
    return text;
}

extern "C" KIV_EXPORT char *jpatcher_savetext(void *p)
{
    kiv_patcher *x = patcher_cast(p);
    kiv_handle h = x ? patcher_document_text(x) : nullptr;
    char *text = nullptr;
    if (h) {
        const size_t n = std::strlen(h->data);
        text = static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 1)));
        if (text)
            std::memcpy(text, h->data, n + 1);
        sysmem_freehandle(h);
    }
    return text;
}

void *patcher_m_appendtodictionary(kiv_patcher *p, kiv_dictionary *d)
{
    if (d)
        patcher_document_save(p, d);
    return nullptr;
}

void patcher_document_copy(kiv_patcher *p, kiv_dictionary *d, const std::vector<void *> &boxes)
{
    const BoxSet only(boxes.begin(), boxes.end());
    write_boxes(p, d, &only);
    write_lines(p, d, &only);
}

void patcher_document_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_newpatchline), "newpatchline", KIV_A_GIMMEBACK, 0);
}

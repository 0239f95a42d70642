// The object category box: its making and freeing, its view component, the
// rebuild of its categories from a filter (keeping each section's state),
// and its answers about them. A rebuild that cannot make its array keeps
// the categories it had.
#include "ui/lists/obc.h"

#include "kernel/builtin.h"
#include "ui/lists/obc_palette.h"
#include "ui/palette/objdata.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Set once by obc_classinit, after registration succeeds, and used by obc_new for each allocation.
// A non-null value also marks the class as already made.
kiv_class *g_obc = nullptr;
// A copy of the installed callbacks, which performfilter, fill_record and free_table consult at
// each use. Replacing them affects the next rebuild, not the categories already built.
ObcPaletteData g_palette{};
bool g_havePalette = false;

// The object palette's data: the five query arguments are the category
// filter's (function, context, options, provider count, providers).
kiv_hashtab *palette_query(void *fn, void *context, void *options, void *count, void *providers)
{
    // The message passes five pointers, so options and the provider count travel as integers in
    // pointer bits and are turned back here through intptr_t. Dereferencing either would be wrong.
    return objdata_filtercategories(reinterpret_cast<objdata_filter_fn>(fn), context,
                                    long(reinterpret_cast<std::intptr_t>(options)),
                                    long(reinterpret_cast<std::intptr_t>(count)), static_cast<void **>(providers));
}

int palette_before(kiv_symbol *a, kiv_symbol *b)
{
    // The palette's ordering function takes whole categories while the sort holds only names, so
    // each name is wrapped in a temporary category without entries.
    const kiv_objcategory l{a, nullptr}, r{b, nullptr};
    return objdata_categoryorder(&l, &r);
}

void *palette_objectinfo(kiv_dictionary *entry)
{
    return obc_objectinfo_new(entry, nullptr);
}

kiv_linklist *palette_entries(void *value)
{
    return value ? static_cast<kiv_objcategory *>(value)->entries : nullptr;
}

const ObcPaletteData kObjectPalette{palette_query, palette_before, palette_objectinfo, palette_entries,
                                    objdata_freecategories};

// Releases a query's result with the function that came with the query, since such a table may own
// more than a plain hashtab does; without one, object_free is used. A null table, meaning the
// query gave nothing, is accepted.
void free_table(kiv_hashtab *table)
{
    if (!table)
        return;
    if (g_palette.release)
        g_palette.release(table);
    else
        object_free(table);
}

} // namespace

// Copies the structure, so the caller's need not outlive the call, though the functions it points
// to must. Null removes the query, after which performfilter posts an error and leaves the
// categories alone.
void obc_set_palette_data(const ObcPaletteData *data)
{
    g_havePalette = data != nullptr;
    g_palette = data ? *data : ObcPaletteData{};
}

// The allocator of category arrays (the tests make it fail).
void *(*obc_newptr)(kiv_atom_long size) = sysmem_newptr;

// ---- the section list ----

ObjectsByCategoryStandIn::ObjectsByCategoryStandIn(t_obc *b) : box(b)
{
    list = std::make_unique<HierarchicalListBox>("categories", this);
    addAndMakeVisible(list.get());
}

ObjectsByCategoryStandIn::~ObjectsByCategoryStandIn()
{
    // The list holds this object as its model and is also its child component, so it goes first,
    // while the model can still answer it.
    list.reset();
}

int ObjectsByCategoryStandIn::getNumItems()
{
    return box->categories ? box->count : 0;
}

void *ObjectsByCategoryStandIn::getItem(int index)
{
    // Items are raw pointers into the categories array. They stop being valid when performfilter
    // swaps the array, so nothing should keep one across a rebuild.
    return index >= 0 && index < getNumItems() ? &box->categories[index] : nullptr;
}

bool ObjectsByCategoryStandIn::isItemOpen(void *item)
{
    return item && static_cast<obc_category *>(item)->open;
}

void ObjectsByCategoryStandIn::setItemOpen(void *item, bool open)
{
    if (item)
        static_cast<obc_category *>(item)->open = open ? 1 : 0;
}

bool ObjectsByCategoryStandIn::isShowingAllRows(void *item)
{
    return item && static_cast<obc_category *>(item)->showall;
}

void ObjectsByCategoryStandIn::setShowingAllRows(void *item, bool all)
{
    if (item)
        static_cast<obc_category *>(item)->showall = all ? 1 : 0;
}

int ObjectsByCategoryStandIn::getNumRowsInItem(void *item)
{
    return item ? static_cast<obc_category *>(item)->stored : 0;
}

// Takes a snapshot of the open flags keyed by the name's text, not by record address, because the
// records are replaced in a rebuild. Names from an earlier snapshot are dropped. Showing all is
// not recorded here; fill_record carries that over.
void ObjectsByCategoryStandIn::saveSectionStates()
{
    saved.clear();
    for (int i = 0; i < getNumItems(); i++)
        saved[box->categories[i].name->name] = box->categories[i].open != 0;
    statesSaved = true;
}

// Sections absent from the snapshot keep the flag they have, so a category that first appears in a
// rebuild stays open as fill_record made it. The refresh comes last because the flags decide how
// many rows the list has.
void ObjectsByCategoryStandIn::restoreSectionStates()
{
    for (int i = 0; i < getNumItems(); i++)
        if (auto it = saved.find(box->categories[i].name->name); it != saved.end())
            box->categories[i].open = it->second ? 1 : 0;
    refreshContent();
}

void ObjectsByCategoryStandIn::openAllSections()
{
    for (int i = 0; i < getNumItems(); i++)
        box->categories[i].open = 1;
    refreshContent();
}

void ObjectsByCategoryStandIn::openOnlySection(obc_category *record)
{
    // Matches by address, so the record must point into the current array; with sections A, B and
    // C and the record of B, A and C close. A pointer from elsewhere would close them all.
    for (int i = 0; i < getNumItems(); i++)
        box->categories[i].open = &box->categories[i] == record ? 1 : 0;
    refreshContent();
}

void ObjectsByCategoryStandIn::refreshContent()
{
    list->updateContent();
    list->repaint();
}

void ObjectsByCategoryStandIn::resized()
{
    list->setBounds(getLocalBounds());
}

// ---- the box ----

namespace {

// The component belongs to the view, which may delete it at any time. The box therefore holds a
// SafePointer, which turns null on deletion, and callers must handle null both before a view
// exists and after it has gone.
ObjectsByCategoryStandIn *component_of(t_obc *x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

// Deletes only the heap-allocated SafePointer, never the component it refers to.
void forget_component(t_obc *x)
{
    delete x->component;
    x->component = nullptr;
}

void free_categories(obc_category *records, kiv_int32 count)
{
    if (!records)
        return;
    for (kiv_int32 i = 0; i < count; i++) {
        // Slots from stored up to capacity were never written, so the loop must stop at stored.
        // With capacity 4 and stored 3, the fourth slot holds no usable pointer.
        for (kiv_int32 j = 0; j < records[i].stored; j++)
            if (records[i].objects[j])
                object_free(records[i].objects[j]);
        if (records[i].objects)
            sysmem_freeptr(records[i].objects);
    }
    sysmem_freeptr(records);
}

obc_category *find(t_obc *x, kiv_symbol *name)
{
    // Symbols are interned, so comparing pointers compares names. The result points into the array
    // and lasts only until the next rebuild.
    for (kiv_int32 i = 0; x->categories && i < x->count; i++)
        if (x->categories[i].name == name)
            return &x->categories[i];
    return nullptr;
}

void *obc_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The box can only be made from a dictionary; anything else yields no object.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<t_obc *>(object_alloc(g_obc));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, ac, av);
    x->box.b_object = x;
    x->selectedname = gensym("");
    x->fontname = gensym("");
    x->dragrole = gensym("object");
    x->scrollpos = 0;
    x->categories = nullptr;
    x->count = 0;
    x->previous = nullptr;
    x->previousCount = 0;
    x->fill = 0;
    x->component = nullptr;
    // Runs after the defaults above are set, so attributes saved in the dictionary override them.
    // Moving it earlier would let the defaults wipe the saved values.
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

void obc_free(t_obc *x)
{
    // Emptying the categories and count straight after freeing them makes getNumItems answer 0 to
    // any question that comes during the rest of the teardown.
    free_categories(x->categories, x->count);
    x->categories = nullptr;
    x->count = 0;
    forget_component(x);
    jbox_free(&x->box);
}

void *obc_newpatcherview(t_obc *x, void *view)
{
    kiv_symbol *contain = gensym("setcontainedcomponent");
    // Checked before the component is created, so a view that cannot take it leaves nothing to
    // clean up and any earlier component handle stays in place.
    if (!view || !zgetfn(view, contain)) {
        object_error(x, "the view takes no contained component");
        return nullptr;
    }
    object_method(view, gensym("getcomponent"));
    auto *c = new ObjectsByCategoryStandIn(x);
    c->setVisible(true);
    // Drops the handle to an earlier view's component, which would otherwise leak. The box follows
    // one component at a time, the newest.
    forget_component(x);
    x->component = new juce::Component::SafePointer<ObjectsByCategoryStandIn>(c);
    // Hands the component to the view. The cast selects the juce::Component base address
    // explicitly, because an untyped message call cannot adjust the pointer itself.
    return object_method(view, contain, x, static_cast<juce::Component *>(c));
}

void *obc_freepatcherview(t_obc *x, void *)
{
    if (ObjectsByCategoryStandIn *c = component_of(x))
        c->saveSectionStates();
    forget_component(x);
    return nullptr;
}

void *obc_ignoreview(t_obc *, void *)
{
    return nullptr;
}

void *obc_getname(t_obc *x, kiv_symbol **name)
{
    if (name)
        *name = x->selectedname;
    return nullptr;
}

void *obc_getcategories(t_obc *x, kiv_atom_long *count, kiv_symbol ***names)
{
    *count = 0;
    if (!x->categories || x->count <= 0)
        return nullptr;
    // The array passes to the caller, who must release it with sysmem_freeptr; the symbols in it
    // are not copies. When there are no categories or the allocation fails, the count is 0 and
    // names is left unwritten.
    auto *out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(sizeof(kiv_symbol *)) * x->count));
    if (!out)
        return nullptr;
    for (kiv_int32 i = 0; i < x->count; i++)
        out[i] = x->categories[i].name;
    *count = x->count;
    *names = out;
    return nullptr;
}

void *obc_scrolltocategory(t_obc *x, kiv_symbol *name)
{
    ObjectsByCategoryStandIn *c = component_of(x);
    if (obc_category *r = find(x, name); r && c)
        c->getList().scrollToItem(r);
    return nullptr;
}

// Without a name every section opens; with one, that section opens and the others close. An
// unknown name changes nothing. Without a component the flags are set directly on the records, so
// a view made later shows the same state.
void *obc_disclosecategory(t_obc *x, kiv_symbol *name)
{
    ObjectsByCategoryStandIn *c = component_of(x);
    if (!name || name == gensym("")) {
        if (c)
            c->openAllSections();
        else
            for (kiv_int32 i = 0; x->categories && i < x->count; i++)
                x->categories[i].open = 1;
        return nullptr;
    }
    obc_category *r = find(x, name);
    if (!r)
        return nullptr;
    if (c) {
        c->openOnlySection(r);
        // Scrolling follows openOnlySection because closing the other sections moves the rows, and
        // that call has already updated the list.
        c->getList().scrollToItem(r);
    } else {
        for (kiv_int32 i = 0; i < x->count; i++)
            x->categories[i].open = &x->categories[i] == r ? 1 : 0;
    }
    return nullptr;
}

// Fills a record whose memory arrives uninitialised, so every field is set before any early
// return; free_categories relies on that. A category with no predecessor starts open and showing
// all. If the object array cannot be made, the category remains, with no objects.
void fill_record(obc_category &r, kiv_symbol *name, kiv_linklist *entries, const obc_category *old)
{
    r.name = name;
    r.objects = nullptr;
    r.open = old ? old->open : 1;
    r.showall = old ? old->showall : 1;
    r.stored = 0;
    r.capacity = 0;
    const kiv_int32 n = entries ? linklist_getsize(entries) : 0;
    if (n <= 0)
        return;
    r.objects = static_cast<void **>(sysmem_newptr(kiv_atom_long(sizeof(void *)) * n));
    if (!r.objects)
        return;
    r.capacity = n;
    for (kiv_int32 i = 0; i < n; i++) {
        auto *entry = static_cast<kiv_dictionary *>(linklist_getindex(entries, i));
        // Entries that give no info are skipped and the rest packed together, so slots 0 to stored
        // - 1 are all non-null. Four entries with one failure give capacity 4 and stored 3.
        if (void *info = entry && g_palette.objectinfo_new ? g_palette.objectinfo_new(entry) : nullptr)
            r.objects[r.stored++] = info;
    }
}

void *obc_performfilter(t_obc *x, void *a, void *b, void *c, void *d, void *e)
{
    if (!g_havePalette || !g_palette.query) {
        object_error(x, "no category query");
        return nullptr;
    }
    ObjectsByCategoryStandIn *view = component_of(x);
    // A snapshot already pending is kept, not overwritten, and its flags win over the records'
    // current ones when they are restored below.
    if (view && !view->statesSaved)
        view->saveSectionStates();
    kiv_hashtab *table = g_palette.query(a, b, c, d, e);
    // A null or empty table is a valid result and leaves the box with no categories, unlike a
    // failed allocation, which returns before the swap and keeps the old ones.
    kiv_atom_long n = table ? hashtab_getsize(table) : 0;
    kiv_symbol **names = nullptr;
    if (n > 0) {
        kiv_atom_long got = 0;
        hashtab_getkeys(table, &got, &names);
        n = names ? got : 0;
    }
    obc_category *records = nullptr;
    if (n > 0) {
        records = static_cast<obc_category *>(obc_newptr(kiv_atom_long(sizeof(obc_category)) * n));
        if (!records) {
            // the allocator has posted; the categories stay as they were
            if (names)
                sysmem_freeptr(names);
            free_table(table);
            if (view)
                view->statesSaved = false;
            return nullptr;
        }
    }
    // The old array stays alive through the loop, because each new record copies its flags from
    // the old record of the same name.
    x->previous = x->categories;
    x->previousCount = x->count;
    // The callback must be a strict ordering, as std::stable_sort requires: non-zero only when the
    // left name comes before the right. Without a callback the hashtab's key order stands.
    if (names && g_palette.before)
        std::stable_sort(names, names + n,
                         [](kiv_symbol *l, kiv_symbol *r) { return g_palette.before(l, r) != 0; });
    for (x->fill = 0; x->fill < n; x->fill++) {
        kiv_symbol *name = names[x->fill];
        const obc_category *old = nullptr;
        for (kiv_int32 i = 0; x->previous && i < x->previousCount; i++)
            if (x->previous[i].name == name)
                old = &x->previous[i];
        void *entries = nullptr;
        hashtab_lookup(table, name, &entries);
        // Without an entries accessor, the table's value is itself taken to be the linklist.
        fill_record(records[x->fill], name,
                    g_palette.entries ? g_palette.entries(entries) : static_cast<kiv_linklist *>(entries), old);
    }
    x->categories = records;
    x->count = kiv_int32(n);
    // Safe to release only now that no record is left to fill from it and the box points at the
    // new array.
    free_categories(x->previous, x->previousCount);
    x->previous = nullptr;
    x->previousCount = 0;
    if (names)
        sysmem_freeptr(names);
    free_table(table);
    if (view) {
        // The list must drop its rows for the old records before it is used again. Clearing
        // statesSaved lets the next rebuild take a fresh snapshot; the saved map itself survives
        // for the restore that follows.
        view->refreshContent();
        view->statesSaved = false;
        view->restoreSectionStates();
    }
    return nullptr;
}

// The object rows the section list shows: its rows less the headings.
void *obc_count(t_obc *x)
{
    ObjectsByCategoryStandIn *c = component_of(x);
    if (!c)
        return nullptr;
    // With 9 rows over 2 categories the answer is 7. The number is returned in the pointer itself,
    // so having no component reads the same as 0.
    const int rows = c->getList().getNumRows() - c->getNumItems();
    return reinterpret_cast<void *>(kiv_atom_long(std::max(0, rows)));
}

kiv_err obc_notify(t_obc *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

} // namespace

kiv_err obc_classinit()
{
    if (g_obc)
        return 0;
    kiv_class *c =
        class_new("obc", kmeth(obc_new), kmeth(obc_free), sizeof(t_obc), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, kmeth(obc_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_newpatcherview), "newpatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_freepatcherview), "freepatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_ignoreview), "patcherview_vis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_ignoreview), "patcherview_invis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_getname), "getname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_getcategories), "getcategories", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_scrolltocategory), "scrolltocategory", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_disclosecategory), "disclosecategory", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_performfilter), "performfilter", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(obc_count), "count", KIV_A_CANT, 0);
    // These offset attributes tie names to fields of t_obc, so each declared type must agree with
    // its field. They are also what lets the dictionary processing in obc_new find the fields.
    class_addattr(c, attr_offset_new("selectedname", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_obc, selectedname)));
    class_addattr(c, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_obc, fontname)));
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr, offsetof(t_obc, dragrole)));
    class_addattr(c, attr_offset_new("scrollpos", gensym("float64"), 0, nullptr, nullptr, offsetof(t_obc, scrollpos)));
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 100. 100.");
    class_register(gensym("box"), c);
    g_obc = c;
    // The object palette is only the default: data installed before this point, as a test may do,
    // is kept.
    if (!g_havePalette)
        obc_set_palette_data(&kObjectPalette);
    return 0;
}

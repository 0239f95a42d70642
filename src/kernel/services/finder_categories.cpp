// The object finder's catalogue. It only grows and lives until the process
// ends; it is filed and read on the main thread, the lock only guards against
// a stray reader elsewhere.
#include "kernel/services/finder_internal.h"

#include <kiv/kiv_finder.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <mutex>
#include <vector>

namespace {

// Keeps a growing two-level list, categories and under each its classes, both held in order by
// inserting at the right place instead of sorting later. finder_oblist adds to it; the readers
// copy what they need while holding g_lock and allocate or post after releasing it. Identity is
// the symbol pointer, while order goes by the text without ASCII case, so two symbols that differ
// only in case are two categories that sort as equals.
struct Category {
    std::vector<kiv_symbol *> classes;
    kiv_symbol *name;
};

std::mutex g_lock;
// Null until the first filing; the readers treat that as an empty catalogue.
std::vector<Category> *g_categories = nullptr;

int lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// ASCII letters compared as lower case.
int compare_names(const kiv_symbol *a, const kiv_symbol *b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(a && a->name ? a->name : "");
    const auto *q = reinterpret_cast<const unsigned char *>(b && b->name ? b->name : "");
    for (;; p++, q++) {
        const int d = lower(*p) - lower(*q);
        // Two texts that end together leave d at 0. A shorter name meets its NUL first and sorts
        // in front: "ab" against "abc" gives 0 - 99.
        if (d || !*p)
            return d;
    }
}

// The index in front of the first item that sorts after the name.
template <class V, class Name>
size_t insert_position(const V &items, kiv_symbol *name, Name name_of)
{
    size_t i = 0;
    // Equal names are passed over too (<= 0), which puts a new item behind them.
    while (i < items.size() && compare_names(name_of(items[i]), name) <= 0)
        i++;
    return i;
}

void store_array(const std::vector<kiv_symbol *> &v, kiv_atom_long *count, kiv_symbol ***array)
{
    // Cleared before any early return, so the count is right even when the allocation fails;
    // *array is written only on success.
    if (count)
        *count = 0;
    if (v.empty() || !count || !array)
        return;
    auto *out = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(v.size() * sizeof(kiv_symbol *))));
    if (!out)
        return;
    for (size_t i = 0; i < v.size(); i++)
        out[i] = v[i];
    *count = kiv_atom_long(v.size());
    *array = out;
}

} // namespace

extern "C" KIV_EXPORT kiv_err finder_oblist(void *, kiv_symbol *category, kiv_symbol *classname, kiv_symbol *)
{
    if (!category || !classname)
        return KIV_ERR_NONE;
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_categories)
        g_categories = new std::vector<Category>();
    Category *cat = nullptr;
    for (Category &c : *g_categories)
        if (c.name == category)
            cat = &c;
    if (!cat) {
        const size_t at = insert_position(*g_categories, category, [](const Category &c) { return c.name; });
        // insert may move the stored categories, so cat is taken from the iterator it returns.
        cat = &*g_categories->insert(g_categories->begin() + long(at), Category{{}, category});
    }
    const size_t at = insert_position(cat->classes, classname, [](kiv_symbol *s) { return s; });
    // Duplicates are not looked for: a class filed twice is listed twice.
    cat->classes.insert(cat->classes.begin() + long(at), classname);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void finder_test(void *)
{
    std::vector<Category> copy;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (g_categories)
            copy = *g_categories;
    }
    for (const Category &c : copy) {
        post("cat: %s", c.name->name);
        for (kiv_symbol *s : c.classes)
            post(" %s", s->name);
    }
}

extern "C" KIV_EXPORT void finder_getclasses(kiv_symbol *category, kiv_atom_long *count, kiv_symbol ***array)
{
    std::vector<kiv_symbol *> v;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (g_categories)
            for (const Category &c : *g_categories)
                if (c.name == category)
                    v = c.classes;
    }
    store_array(v, count, array);
}

extern "C" KIV_EXPORT void finder_getcategories(kiv_atom_long *count, kiv_symbol ***array)
{
    std::vector<kiv_symbol *> v;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (g_categories)
            for (const Category &c : *g_categories)
                v.push_back(c.name);
    }
    store_array(v, count, array);
}

extern "C" KIV_EXPORT void finder_addclass(const char *, const char *)
{
}

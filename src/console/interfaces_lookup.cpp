// The element table's label lookup and the scan for the end of a JSON object.
#include <kiv/kiv_interfaces.h>

#include <atomic>
#include <cstring>

namespace {
// Null until a table is set, and lookups miss while it is.
std::atomic<kiv_hashtab *> g_elements{nullptr};
} // namespace

extern "C" KIV_EXPORT void interfaces_setelementtable(kiv_hashtab *table)
{
    g_elements.store(table);
}

extern "C" KIV_EXPORT long interfaces_lookup(kiv_symbol *category, kiv_symbol *element, const char **text)
{
    const char *own = element ? element->name : "";
    if (text)
        *text = own;
    kiv_hashtab *table = g_elements.load();
    void *sub = nullptr;
    kiv_symbol *label = nullptr;
    // The category gives a sub-table, which gives the element's label symbol. A miss at either
    // level, or an empty label, returns -1 with the element's own name left in text.
    if (!table || !category || !element || hashtab_lookup(table, category, &sub) != 0 || !sub ||
        hashtab_lookupsym(static_cast<kiv_hashtab *>(sub), element, &label) != 0 || !label || !label->name[0])
        return -1;
    if (text)
        *text = label->name;
    return 0;
}

extern "C" KIV_EXPORT const char *json_skipobject(const char *text)
{
    if (!text || *text != '{')
        return nullptr;
    int depth = 1;
    bool instring = false;
    const char *p = text + 1;
    while (depth > 0) {
        // Inside a string only the next quote matters, so braces there leave depth alone:
        // {"a":"}"} ends at the last brace, not the quoted one.
        p = instring ? std::strchr(p, '"') : std::strpbrk(p, "{}\"");
        if (!p)
            return nullptr;
        if (*p == '"')
            instring = !instring;
        else if (*p == '{')
            depth++;
        else
            depth--;
        // Without this step the next search would find the same character again.
        p++;
    }
    return p;
}

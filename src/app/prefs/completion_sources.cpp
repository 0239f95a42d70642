// What the object box's name completion reads from above the box room: the
// names of a custom class name space and the user history.
#include "app/prefs/prefs_internal.h"

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_seams.h"
#include "objects/newobj_names.h"

namespace {

// Adapts the object name completion and the user history to the interface the box code calls.
// prefs_completion_fill registers one instance, and requests made through it are forwarded
// straight on; the class holds no state of its own.
class Sources final : public kiv::boxes::CompletionSources {
public:
    void namespace_names(void *box, kiv_symbol *name_space, const char *text, kiv_atom_long mode,
                         kiv_atom_long *count, kiv_symbol ***names, kiv_symbol ***kinds) override
    {
        char flag = 0;
        newobj_completion(box, name_space, text, mode, count, names, kinds, &flag);
    }
    std::vector<std::pair<kiv_symbol *, kiv_atom_long>> history(kiv_symbol *category, const char *part) override
    {
        kiv_atom_long n = 0;
        void *entries = nullptr;
        userhistory_find(category, part, &n, &entries);
        std::vector<std::pair<kiv_symbol *, kiv_atom_long>> out;
        auto *e = static_cast<kiv_historyentry *>(entries);
        for (kiv_atom_long i = 0; e && i < n; i++)
            out.emplace_back(e[i].text, e[i].seq);
        // The array belongs to this call. The pairs hold symbol pointers and numbers, not pointers
        // into it, so they outlast it.
        sysmem_freeptr(entries);
        return out;
    }
    void history_add(kiv_symbol *category, kiv_symbol *text, kiv_symbol *kind) override
    {
        userhistory_add(category, text, kind, nullptr);
    }
};

} // namespace

void prefs_completion_fill()
{
    // Static, because its address is handed over and must stay valid after the return.
    static Sources sources;
    kiv::boxes::set_completion_sources(&sources);
}

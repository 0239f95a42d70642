// The console's answers to posting (the kernel's hooks): a dictionary's
// console text; and a stand-in until it exists: (exported) console_open.
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "console/kivwindow.h"
#include "kernel/hooks.h"

namespace {

// The console store builds the text of a live dictionary; anything else gives null.
char *dictionary_text(void *d)
{
    static kiv_symbol *const s_dictionary = gensym("dictionary");
    if (!d || object_isnogood(d) || object_classname(d) != s_dictionary)
        return nullptr;
    return kivwindow_dictionarytext(static_cast<kiv_dictionary *>(d));
}

} // namespace

void console_fill_hooks()
{
    kiv::kernel_hooks.dictionary_text = dictionary_text;
}

// No console window yet.
extern "C" KIV_EXPORT void console_open(void)
{
}

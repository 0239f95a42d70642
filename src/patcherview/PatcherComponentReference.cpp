// The editing surface's reference command: the reference of the selected
// boxes, of the class being typed into a box, or the object browser.
#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/BoxComponent.h"

#include <string>

// Tries its targets in turn and stops at the first that applies: the selected boxes, then the
// first word of the text being edited, then the browser of the app object. While the view has
// mapping enabled, the selection is passed over.
void PatcherComponent::openReference()
{
    static kiv_symbol *const reference = gensym("reference"), *const mapping = gensym("ismappingenabled"),
                             *const gettextptr = gensym("gettextptr"), *const browser = gensym("showunibrowser");
    if (!(view && object_attr_getlong(view, mapping))) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        getSelectedBoxesAsAtoms(&n, &av);
        for (kiv_atom_long i = 0; av && i < n; i++) {
            void *box = atom_getobj(av + i);
            if (!box || object_isnogood(box)) {
                object_warn(nullptr, "method %s called on invalid object", reference->name);
                continue;
            }
            // the object when it answers, else the box, which opens its object's page
            void *obj = jbox_get_object(box);
            void *to = obj && !object_isnogood(obj) && zgetfn(obj, reference) ? obj : box;
            object_method_typed(to, reference, 0, nullptr, nullptr);
        }
        sysmem_freeptr(av);
        // n also counts boxes found invalid above, so a selection of nothing but those gives
        // warnings and does not fall through to the browser.
        if (n > 0)
            return;
    }
    if (editBox) {
        void *tf = jbox_get_textfield(editBox->box());
        char *text = nullptr;
        kiv_int32 size = 0;
        if (tf && !object_isnogood(tf))
            object_method(tf, gettextptr, &text, &size);
        if (text && text[0]) {
            const std::string all(text);
            // Cuts at the first blank: "abc 440" gives "abc", and text without a blank is taken
            // whole. Text that starts with a blank gives an empty word and falls through to the
            // browser.
            const std::string word = all.substr(0, all.find_first_of(" \t\r\n"));
            if (!word.empty()) {
                classname_openrefpage(word.c_str());
                return;
            }
        }
    }
    if (kiv_object *app = gensym("kiv")->thing; app && !object_isnogood(app))
        object_method_typed(app, browser, 0, nullptr, nullptr);
}

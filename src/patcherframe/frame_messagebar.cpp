// The frame's message bar over a patcher's notices: its text, a click on the
// message and a click on a link.
#include "patcherframe/frame_messagebar.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/patcher_notices.h"

#include <cstring>

namespace {

// Each call reads the patcher's first notice afresh, so no notice is kept between calls. The one
// piece of shared state is the replaceable tinge function, which is never null. A link click works
// from the link's text alone.
void no_tinge(void *, void *, bool) {}

FrameTingeSeam g_tinge = no_tinge;

// Whether the simple preferences hold a non-zero number under the key.
bool suppressed(kiv_symbol *key)
{
    if (!key)
        return false;
    kiv_dictionary *d = simpleprefs_dictionary();
    kiv_atom_long v = 0;
    return d && dictionary_getlong(d, key, &v) == 0 && v != 0;
}

} // namespace

FrameMessageBarText frame_messagebar_text(void *patcher)
{
    FrameMessageBarText t;
    PatcherNotice n;
    // A notice without a dontshowid cannot be suppressed. A suppressed first notice leaves the bar
    // empty, since no later notice is tried.
    if (!jpatcher_firstnotice(patcher, &n) || n.message.empty() || suppressed(n.dontshowid))
        return t;
    if (n.object)
        if (kiv_symbol *c = object_classname(n.object))
            t.id = c->name;
    t.message = n.message;
    t.linktext = n.linktext;
    t.hyperlink = n.hyperlink;
    t.dontshowid = n.dontshowid;
    return t;
}

bool frame_messagebar_click(void *view, void *patcher)
{
    PatcherNotice n;
    if (!jpatcher_firstnotice(patcher, &n) || !n.object)
        return false;
    void *owner = nullptr;
    object_obex_lookup(n.object, gensym("#P"), &owner);
    // A sender owned by another patcher goes out with a null view and reveal set; one without a
    // known owner is tinged in the given view.
    if (owner && owner != patcher)
        g_tinge(nullptr, n.object, true);
    else
        g_tinge(view, n.object, false);
    return true;
}

bool frame_messagebar_link(const char *link)
{
    static const char prefix[] = "kiv:";
    if (!link || std::strncmp(link, prefix, sizeof prefix - 1) != 0)
        return false;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (atom_setparse(&ac, &av, link + sizeof prefix - 1) != 0 || !av)
        return false;
    bool sent = false;
    kiv_symbol *app = gensym("kiv");
    // For "kiv:open 3" the parser gets "open 3", so the message open goes out with the one
    // argument 3. A leading number sends nothing.
    if (ac > 0 && atom_gettype(av) == KIV_A_SYM && app->thing) {
        object_method_typed(app->thing, atom_getsym(av), ac - 1, av + 1, nullptr);
        sent = true;
    }
    sysmem_freeptr(av);
    return sent;
}

void frame_set_tinge_seam(FrameTingeSeam seam)
{
    g_tinge = seam ? seam : no_tinge;
}

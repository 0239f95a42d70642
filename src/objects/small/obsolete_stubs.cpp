// Exported functions of the old patcher-box and text-editor interface: each
// reports that it is no longer supported and does nothing else.
#include <kiv/kiv_objects_obsolete.h>
#include <kiv/kiv_post.h>

extern "C" KIV_EXPORT void *patchbox(void *)
{
    error("patchbox: no longer supported!");
    return nullptr;
}

extern "C" KIV_EXPORT void *ed_new(void *)
{
    error("ed_new: no longer supported");
    return nullptr;
}

extern "C" KIV_EXPORT void ed_vis(void *)
{
    error("ed_vis: no longer supported");
}

extern "C" KIV_EXPORT void ed_settext(void *, char **, kiv_atom_long)
{
    error("ed_settext: no longer supported");
}

// The calls of the floating helpers beside the patcher windows: toolbar
// captions and the "caption" class, and the clue window's texts.
#pragma once

#include <kiv/kiv_types.h>

extern "C" {

// Registers "caption" (name space "nobox").
KIV_EXPORT kiv_err caption_classinit(void);

// The clue window's kind (0 system, non-zero user; negative keeps it),
// headline and text; stored, and shown when the window is open.
KIV_EXPORT void jclue_settext(kiv_int32 kind, const char *headline, const char *text);
}

#ifdef __cplusplus
namespace kiv::floating {
class ToolbarCaptionComponent;
// The caption a "caption" object shows now, or null.
ToolbarCaptionComponent *caption_of(void *x);
} // namespace kiv::floating
#endif

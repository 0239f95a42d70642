// Stand-ins for the audio engine's mixer classes: the patcher's mixer owner
// ("mixerowner", made with its top-level patcher, in whose extension store
// it keeps itself), "mixer_global", "mixer_gaincontrol" and
// "mixer_audiometer", with the attributes and messages the toolbar reads.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
KIV_EXPORT kiv_err mixer_standins_classinit(void);
KIV_END_DECLS

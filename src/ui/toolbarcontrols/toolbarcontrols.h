// The class-inits of the toolbar control classes and the snapshot menu box,
// and the components' entry points the other files of the room share.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

KIV_EXPORT kiv_err viewzoommenu_classinit(void);
KIV_EXPORT kiv_err toolbaraudiopower_classinit(void);
KIV_EXPORT kiv_err toolbarmeterslider_classinit(void);
KIV_EXPORT kiv_err toolbartransport_classinit(void);
KIV_EXPORT kiv_err toolbartitle_classinit(void);
KIV_EXPORT kiv_err toolbarcalendar_classinit(void);
KIV_EXPORT kiv_err toolbarautosavesnapshot_classinit(void);
KIV_EXPORT kiv_err toolbarsearchbar_classinit(void);
KIV_EXPORT kiv_err toolbarsnapshotmenu_classinit(void);

KIV_END_DECLS

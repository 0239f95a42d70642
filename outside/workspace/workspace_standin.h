// Stand-in for the outside class "workspace" that the window object asks to
// show a document's folder in the file manager and to open it in the
// external text editor. The window object registers it on first use when
// no outside module has brought the class.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

extern "C" {
KIV_EXPORT kiv_err workspace_standin_classinit(void);
// The last request, "revealinfinder FOLDER" or "open EDITOR FILE" (tests).
KIV_EXPORT const char *kiv_workspace_test_last(void);
}

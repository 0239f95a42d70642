// The About box: a patcher built in code (version line, the support
// information button, the legal notice, the background picture), owned by
// the one "sysabout" object and built again after its window closed; and
// the product's version line.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The About object, its patcher built (again) and shown.
KIV_EXPORT void *app_showabout(void);
// Writes the version line ("Version 8.0.0 (...) (64-bit linux)") into the
// buffer of size bytes, cut to fit.
KIV_EXPORT void app_getversionstring(char *buffer, size_t size);
// The version number alone ("8.0.0"), as the system information gives it.
KIV_EXPORT void app_getversionnumber(char *buffer, size_t size);
// Builds the About patcher for the About object: the patcher, or null.
KIV_EXPORT void *about_build(void *about);
// The About object's patcher, or null (tests).
KIV_EXPORT void *about_test_patcher(void);
// The interface font name the boxes use, replaced (null: the default) (tests).
KIV_EXPORT void about_test_setfont(const char *name);
// The legal notice.
KIV_EXPORT const char *about_legalnotice(void);
KIV_END_DECLS

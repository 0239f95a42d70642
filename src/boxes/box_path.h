// Box paths and the tests that tell special kinds of boxes apart by the
// class of their object (the inner object, else the box).
#pragma once

#include <kiv/kiv_jbox.h>

KIV_BEGIN_DECLS
// The box's object is the plug-in host ("vst~").
KIV_EXPORT int jbox_ispluginhost(void *box);
// The box is an embedded patcher box, or its object is a patcher such a box
// holds.
KIV_EXPORT int jbox_isembeddedpatcher(void *box);
// The box's object is a device ("kiv~" or "akvd~").
KIV_EXPORT int jbox_isdevice(void *box);
KIV_END_DECLS

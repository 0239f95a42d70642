// Stand-ins for box classes that come from outside the program: "button",
// "number", "flonum", "attrui", "message" and "textbutton" (standin_boxes.cpp).
#pragma once

#include <kiv/kiv_types.h>

kiv_err standin_boxes_classinit();

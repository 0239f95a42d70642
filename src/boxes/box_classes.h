// The box room's classes, registered by the start-up list of the patcher and
// interface classes.
#pragma once

#include <kiv/kiv_types.h>

kiv_err jboxview_classinit();
kiv_err jboxgroup_classinit();
kiv_err inlet_box_classinit();
kiv_err outlet_box_classinit();
kiv_err textfield_classinit();

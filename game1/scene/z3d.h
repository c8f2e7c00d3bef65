// 3D click zones: polygons of directions around the viewer, read from the scene files.
#pragma once

#include "game1/scene/wam_records.h"

// Appends the point at the end of the zone's point list; 1 when linked. A null zone or point is
// reported ("z3d_add_point() p=NULL") through the scene reader's reporter and nothing is linked: 0.
int z3d_add_point(zclic* zone, point_zclic* point);

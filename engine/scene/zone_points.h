// The points of a 3D click zone as the scene reader links them.
#pragma once

#include "engine/scene/wam_records.h"

// Appends the point at the end of the zone's point list; 1 when linked. A null zone or point is
// reported ("z3d_add_point() p=NULL") through the scene reader's reporter and nothing is linked: 0.
int z3d_add_point(zclic* zone, point_zclic* point);

/*
 * Links a point at the tail of a zone's list, refusing null arguments with a warning.
 */
#include "engine/scene/zone_points.h"

#include "engine/scene/wam_report.h"

int z3d_add_point(zclic* zone, point_zclic* point) {
    if (zone == nullptr || point == nullptr) {
        wam_warning("z3d_add_point() p=NULL");
        return 0;
    }
    wam_list_append(zone->points, point);
    return 1;
}

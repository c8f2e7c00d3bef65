/*
 * Defines rasterizerTR, a CTRasterizer object with static storage duration and external linkage.
 */
#include "engine/pipeline/rasterizer.h"

#include "engine/framework/cpu_class.h"

namespace Velkgen {

CTRasterizer rasterizerTR;

} // namespace Velkgen

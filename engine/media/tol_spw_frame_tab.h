// The frame-table rules of the view animations on any table of entries: the layer's own AddSpwToFrameTab,
// SubSpwToFrameTab, IsSpwInFrameTab and ClearSpwFrameTab apply them to its loaded entries, and the
// puzzles' tests to a table of their own.
#pragma once

#include "engine/media/tol_spw.h"

#include <cstdint>

namespace Velkgen {

int TolSpw_AddToFrameTab(TolSpw_Entry* entries, int count, std::int32_t id, std::int32_t frame);
int TolSpw_SubFromFrameTab(TolSpw_Entry* entries, int count, std::int32_t id, std::int32_t frame);
bool TolSpw_IsInFrameTab(const TolSpw_Entry* entries, int count, std::int32_t id, std::int32_t frame);
void TolSpw_ClearFrameTab(TolSpw_Entry* entries, int count, std::int32_t id);
// An entry as a free one is: every field cleared, every frame-table slot free.
void TolSpw_ResetEntry(TolSpw_Entry& entry);

} // namespace Velkgen

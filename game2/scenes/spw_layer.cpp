#include "game2/scenes/spw_layer.h"

SpwLayer::~SpwLayer() = default;

void SpwLayer::Unload() {
    RemoveAllSpw();
}

void SpwLayer::RemoveAllSpw() {}

void SpwLayer::Update(Velkgen::CSurface* const[6]) {}

// The layer holds no animation yet: nothing is ever found.
bool SpwLayer::ShowSpw(const char*, int, int, bool) {
    return false;
}

bool SpwLayer::QueueSpw(const char*, int, int) {
    return false;
}

bool SpwLayer::HideSpw(const char*) {
    return false;
}

bool SpwLayer::SetSpwClick(const char*, bool) {
    return false;
}

bool SpwLayer::SetSpwLegend(const char*, bool) {
    return false;
}

bool SpwLayer::HasSpw(const char*) const {
    return false;
}

#include "game2/scenes/spw_layer.h"

SpwLayer::~SpwLayer() = default;

void SpwLayer::Unload() {
    RemoveAllSpw();
}

void SpwLayer::RemoveAllSpw() {}

void SpwLayer::Update(Velkgen::CSurface* const[6]) {}

// The movie player's settings: 19 fields of 32 bits, two of them floats.
#pragma once

#include <cstdint>

struct MovieSettings {
    std::int32_t readerBlocks = 0;
    std::int32_t readerBlockKilobytes = 0;
    std::int32_t readerPriority = 0; // -2 lowest .. 2 highest
    float frameRate = 0;             // frames per second without sound
    float soundFrameRate = 0;        // frames per second from the sound
    std::int32_t reserved6 = 0;      // cleared for a movie without sound; read by nothing
    std::int32_t waitVerticalBlank = 0;
    std::int32_t reserved8 = 0;
    std::int32_t dropLateFrames = 0;
    std::int32_t pause = 0; // pause request
    std::int32_t waitInBlits = 0;
    std::int32_t fullScreen = 0;
    std::int32_t playSound = 0;
    std::int32_t audioBlocks = 0;
    std::int32_t audioFactor = 0;
    std::int32_t pcmSlots = 0;
    std::int32_t imageSlots = 0;
    std::int32_t surfaces = 0;
    std::int32_t reserved19 = 0;

    // A record of zeros; MovieSettings(true) holds the library's defaults.
    MovieSettings() = default;
    explicit MovieSettings(bool defaults) {
        if (defaults)
            SetDefaults();
    }
    // The library's defaults; fields 12 (full screen) and 19 stay as they are.
    void SetDefaults();
};

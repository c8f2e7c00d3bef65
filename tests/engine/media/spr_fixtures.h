// Helpers for the sprite tests: the built-in blitter started on a pinned processor, banks in memory, and
// pictures made in code.
#pragma once

#include "engine/media/spr.h"
#include "plugins/blitter/blitter.h"
#include "tests/platform/temp_folder.h"
#include "tools/spr/spr_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace spr_testing {

using namespace Velkgen;

inline SprProcessorProbe PentiumII() {
    SprProcessorProbe probe;
    probe.family = 6;
    probe.mmx = true;
    return probe;
}

// The built-in blitter bound and started for the screen format; everything undone at the end.
class BlitterTest : public testing::Test {
protected:
    void SetUp() override {
        Spr_Unload();
        Blitter_RegisterBuiltIn();
        previousSource_ = Spr_SetProcessorSource(&PentiumII);
    }
    void TearDown() override {
        Spr_Unload();
        Spr_SetProcessorSource(previousSource_);
        Blitter_RegisterBuiltIn();
    }
    void Start(const SprFormatDescriptor& format = kSprRgb555) {
        ASSERT_EQ(Spr_InitForProgram(Program::Tolvaren2, kSprVersion, format, nullptr), 0);
    }
    // The second game's binding, with the collision tests.
    void StartNelom(const SprFormatDescriptor& format = kSprRgb555) {
        ASSERT_EQ(Spr_InitForProgram(Program::Nelom, kSprVersionNelom, format, nullptr), 0);
    }

private:
    SprProcessorSource previousSource_ = nullptr;
};

// A bank as the loader leaves it, from the bank bytes (without magic).
inline std::vector<std::uint8_t> InMemory(const std::vector<std::uint8_t>& bytes,
                                          std::uint32_t kind = kSprKindSprites) {
    std::vector<std::uint8_t> bank(kSprBankHeaderSize + bytes.size());
    SprBank_SetHeader(bank.data(), static_cast<std::uint32_t>(bytes.size()), kind);
    if (!bytes.empty())
        std::memcpy(bank.data() + kSprBankHeaderSize, bytes.data(), bytes.size());
    return bank;
}
inline const SprBankData* Bank(const std::vector<std::uint8_t>& bank) {
    return SprBank_From(bank.data());
}
inline SprBankData* Bank(std::vector<std::uint8_t>& bank) {
    return SprBank_From(bank.data());
}

// The file bytes without their magic.
inline std::vector<std::uint8_t> WithoutMagic(const std::vector<std::uint8_t>& file) {
    return std::vector<std::uint8_t>(file.begin() + 8, file.end());
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit picture with its destination record.
struct Screen {
    int width, height;
    std::vector<std::uint16_t> pixels;

    Screen(int w, int h, std::uint16_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    std::uint16_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    SprDest Dest() {
        SprDest dest;
        dest.pixels = pixels.data();
        dest.pitch = width * 2;
        dest.clipTop = 0;
        dest.clipBottom = height - 1;
        dest.clipLeft = 0;
        dest.clipRight = width - 1;
        return dest;
    }
};

inline std::uint16_t Rgb555(int r, int g, int b) {
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

// A picture of one colour with the given alpha, for the writer.
inline SprTool::RgbaPicture Filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   std::uint8_t a) {
    SprTool::RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    return picture;
}

inline std::vector<std::uint8_t> OneSpriteBank(const SprTool::RgbaPicture& picture,
                                               SprTool::BankOptions options = {}, int x = 0, int y = 0) {
    SprTool::BankSprite sprite;
    sprite.picture = picture;
    sprite.x = x;
    sprite.y = y;
    return InMemory(WithoutMagic(SprTool::BuildBank({sprite}, options)));
}

} // namespace spr_testing

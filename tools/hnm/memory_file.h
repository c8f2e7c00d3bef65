// An HNM file held in memory, for the tests and fuzz targets of the block reader.
#pragma once

#include "engine/media/hnm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Velkgen::HnmTool {

class MemoryFile : public TolHnm_File {
public:
    explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int Read(void* buffer, int count) override {
        if (count <= 0)
            return 0;
        const std::size_t n = std::min(bytes_.size() - position_, static_cast<std::size_t>(count));
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<int>(n);
    }
    void Seek(std::size_t position) { position_ = std::min(position, bytes_.size()); }
    std::size_t Position() const { return position_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

} // namespace Velkgen::HnmTool

// The script's save block: its run state, and the size and date of its file so that a paused run is
// not resumed in a script file that changed.
#include "game2/core/data_file.h"
#include "game2/script/script.h"
#include "platform/file.h"

#include <cstring>
#include <ctime>

namespace {

void Put32(unsigned char* p, std::int32_t value) {
    const auto v = std::uint32_t(value);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

void Put16(unsigned char* p, std::int32_t value) {
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(std::uint32_t(value) >> 8);
}

std::int32_t Get32(const unsigned char* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

std::int32_t Get16(const unsigned char* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8);
}

} // namespace

bool Script::GetFileInfo(const char* path, FileInfo& info) {
    DataFile file(path, DataFile::OpenRead);
    MbString opened;
    if (!file.IsOpen() || !file.GetPath(opened))
        return false;
    const std::int32_t size = file.GetSize();
    std::int64_t seconds = 0;
    if (!platform::FileLastWriteTime(opened.GetText(), seconds))
        return false;
    const std::time_t time = std::time_t(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return false;
    info.size = size;
    info.day = local.tm_mday;
    info.month = local.tm_mon + 1;
    info.year = local.tm_year + 1900;
    info.hour = local.tm_hour;
    info.minute = local.tm_min;
    info.second = local.tm_sec;
    return true;
}

Script::FileInfo Script::GetSavedFileInfo(const unsigned char* block) {
    FileInfo info;
    info.size = Get32(block + 33);
    info.day = Get16(block + 37);
    info.month = Get16(block + 39);
    info.year = Get16(block + 41);
    info.hour = Get16(block + 43);
    info.minute = Get16(block + 45);
    info.second = Get16(block + 47);
    return info;
}

void Script::SaveState(unsigned char* block) const {
    for (std::int32_t i = 0; i < kMaxDepth; ++i)
        block[i] = flags_[i] ? 1 : 0;
    Put32(block + 16, depth_);
    block[20] = running_ ? 1 : 0;
    Put32(block + 21, line_);
    Put32(block + 25, position_ != nullptr && text_ != nullptr ? std::int32_t(position_ - text_) : 0);
    Put32(block + 29, resume_ != nullptr && text_ != nullptr ? std::int32_t(resume_ - text_) : 0);
    FileInfo info;
    GetFileInfo(fileName_.c_str(), info);
    Put32(block + 33, info.size);
    Put16(block + 37, info.day);
    Put16(block + 39, info.month);
    Put16(block + 41, info.year);
    Put16(block + 43, info.hour);
    Put16(block + 45, info.minute);
    Put16(block + 47, info.second);
}

bool Script::LoadState(const unsigned char* block, std::size_t length) {
    if (length < std::size_t(kSaveSize))
        return false;
    const std::int32_t depth = Get32(block + 16);
    const auto position = std::uint32_t(Get32(block + 25));
    const auto resume = std::uint32_t(Get32(block + 29));
    const auto inText = [this](std::uint32_t offset) {
        return offset == 0 || (text_ != nullptr && offset < size_);
    };
    if (depth < -1 || !inText(position) || !inText(resume))
        return false;
    if (resume != 0) {
        FileInfo now;
        if (!GetFileInfo(fileName_.c_str(), now) || !(now == GetSavedFileInfo(block)))
            return false;
    }
    for (std::int32_t i = 0; i < kMaxDepth; ++i)
        flags_[i] = block[i] != 0;
    depth_ = depth;
    running_ = block[20] != 0;
    line_ = Get32(block + 21);
    position_ = position != 0 ? text_ + position : nullptr;
    resume_ = resume != 0 ? text_ + resume : nullptr;
    return true;
}

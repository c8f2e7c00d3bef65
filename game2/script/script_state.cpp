// The script's save block: its run state, and the size and date of its file so that a paused run is
// not resumed in a script file that changed.
#include "game2/core/data_file.h"
#include "game2/script/le_bytes.h"
#include "game2/script/script.h"
#include "platform/file.h"

#include <cstring>
#include <ctime>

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
    info.size = GetLe32(block + 33);
    info.day = GetLe16(block + 37);
    info.month = GetLe16(block + 39);
    info.year = GetLe16(block + 41);
    info.hour = GetLe16(block + 43);
    info.minute = GetLe16(block + 45);
    info.second = GetLe16(block + 47);
    return info;
}

void Script::SaveState(unsigned char* block) const {
    for (std::int32_t i = 0; i < kMaxDepth; ++i)
        block[i] = flags_[i] ? 1 : 0;
    PutLe32(block + 16, depth_);
    block[20] = running_ ? 1 : 0;
    PutLe32(block + 21, line_);
    PutLe32(block + 25, position_ != nullptr && text_ != nullptr ? std::int32_t(position_ - text_) : 0);
    PutLe32(block + 29, resume_ != nullptr && text_ != nullptr ? std::int32_t(resume_ - text_) : 0);
    FileInfo info;
    GetFileInfo(fileName_.c_str(), info);
    PutLe32(block + 33, info.size);
    PutLe16(block + 37, info.day);
    PutLe16(block + 39, info.month);
    PutLe16(block + 41, info.year);
    PutLe16(block + 43, info.hour);
    PutLe16(block + 45, info.minute);
    PutLe16(block + 47, info.second);
}

bool Script::LoadState(const unsigned char* block, std::size_t length) {
    if (length < std::size_t(kSaveSize))
        return false;
    const std::int32_t depth = GetLe32(block + 16);
    const auto position = std::uint32_t(GetLe32(block + 25));
    const auto resume = std::uint32_t(GetLe32(block + 29));
    const auto inText = [this](std::uint32_t offset) {
        return offset == 0 || (text_ != nullptr && offset < size_);
    };
    // A block that points past the text is not taken at all.
    if (depth < -1 || !inText(position) || !inText(resume))
        return false;
    for (std::int32_t i = 0; i < kMaxDepth; ++i)
        flags_[i] = block[i] != 0;
    depth_ = depth;
    running_ = block[20] != 0;
    line_ = GetLe32(block + 21);
    position_ = position != 0 ? text_ + position : nullptr;
    resume_ = resume != 0 ? text_ + resume : nullptr;
    // A paused run in a script file that changed is restored all the same: false tells the reader, whose
    // player may keep the game as loaded.
    if (resume == 0)
        return true;
    FileInfo now;
    return GetFileInfo(fileName_.c_str(), now) && now == GetSavedFileInfo(block);
}

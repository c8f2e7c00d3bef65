// The largest file of each kind the tools and the world builders read, and the one read they all make: the
// size is asked of the opened file before a byte is read, and no more than the bound and one byte is ever
// read, so that neither a huge file nor one that grows while it is read takes the tool's memory. A tool's
// bound is never below the game's for what the tool writes from the file: nothing the game would take is
// refused. docs/damage.md shows this table beside the games'.
#pragma once

#include "platform/file_bounds.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velkgen::Tools {

struct InputBound {
    std::uint64_t bytes;
    const char* what; // the kind as the error names it: "a description", "a picture"
};

// The bound of a file a tool gives to the game's own reader: the game's bound, in the tool's words.
constexpr InputBound GameInput(const platform::FileBound& bound) {
    return {bound.bytes, bound.what};
}

namespace input_bounds {

inline constexpr std::uint64_t kMegabyte = platform::kMegabyte;

// A text description, list or table: the games' texts are 16 MB in their code page, and a character of it
// takes up to three bytes in UTF-8.
inline constexpr InputBound kDescription{64 * kMegabyte, "a description"};
// A picture (JPEG, PNG, TGA, PPM, PAM, PGM): one of 16384 x 16384 pixels at 32 bits, the largest side any
// tool takes, uncompressed, with room for its header, colour map and notes.
inline constexpr InputBound kPicture{1024 * kMegabyte + kMegabyte, "a picture"};
// A WAV sound: the game streams one of up to 2 GB, and the APC written from one is a quarter of it.
inline constexpr InputBound kWavSound{platform::bounds::kWavSound.bytes, "a WAV sound"};
// Raw 16-bit samples: as many as a WAV sound holds.
inline constexpr InputBound kRawSamples{platform::bounds::kWavSound.bytes, "raw samples"};
// An APC sound a tool reads back (a music whose marks it writes): as the game streams it.
inline constexpr InputBound kApcSound{platform::bounds::kStreamedSound.bytes, "an APC sound"};
// A panorama a tool damages for the readers' tests: as large as the game reads one.
inline constexpr InputBound kPanorama{platform::bounds::kPanorama.bytes, "a panorama"};
// A depth image's values: as large as the game reads a depth image.
inline constexpr InputBound kDepthValues{platform::bounds::kDepthImage.bytes, "depth values"};
// A file to pack: the game unpacks at most this much.
inline constexpr InputBound kFileToPack{platform::bounds::kGameAnimationBank.bytes, "a file to pack"};
// A TrueType face drawn into a bitmap font: as large as the game takes one.
inline constexpr InputBound kFont{platform::bounds::kTrueTypeFont.bytes, "a font"};
// The list of the folders a world was installed in, kept beside the world.
inline constexpr InputBound kInstallList{platform::bounds::kSmallText, "the list of installs"};
// A script and its variables and definitions that a tool runs with the game's own readers: the game's
// bounds.
inline constexpr InputBound kScript = GameInput(platform::bounds::kScript);
inline constexpr InputBound kVariables = GameInput(platform::bounds::kVariables);
inline constexpr InputBound kDefinitions = GameInput(platform::bounds::kDefinitions);
// The name definitions and a chapter a tool runs with the game's own readers: a chapter fills at most the
// game's script buffer.
inline constexpr InputBound kNameDefinitions = GameInput(platform::bounds::kNameDefinitions);
inline constexpr InputBound kChapter{64000, "a chapter"};
// A 3D database a tool draws with the game's own reader.
inline constexpr InputBound kDatabase = GameInput(platform::bounds::kDatabase);
// A JPEG the game draws as it stands, copied into a world when the game would take it.
inline constexpr InputBound kCopiedPicture = GameInput(platform::bounds::kGamePicture);

// Nothing the game would take is refused by the tool that writes it.
static_assert(kDescription.bytes >= 3 * platform::bounds::kText);
static_assert(kPicture.bytes >= platform::bounds::kPicture &&
              kPicture.bytes >= platform::bounds::kGamePicture.bytes);
static_assert(kWavSound.bytes >= platform::bounds::kWavSound.bytes);
static_assert(kApcSound.bytes >= platform::bounds::kStreamedSound.bytes);

// The table docs/damage.md shows: which files each bound stands for.
struct BoundRow {
    const char* tools;
    const char* files;
    const InputBound* bound;
};
inline constexpr BoundRow kTable[] = {
    {"velk_world1, world2, velk_wam, velk_db, velk_dialogue, velk_save, hypertext",
     "world.txt and every description, list, script and text table", &kDescription},
    {"velk_world1, world2, velk_spr, velk_spw, hnm, velk_jp6, tga_write",
     "faces, panoramas, page and menu pictures, video and movie frames (JPEG, PNG, TGA, PPM, PAM, PGM)",
     &kPicture},
    {"velk_world1, world2, velk_apc, hnm", "*.wav", &kWavSound},
    {"velk_apc", "raw PCM", &kRawSamples},
    {"velk_world1, velk_apc", "an APC music whose marks are written", &kApcSound},
    {"velk_jp6", "the .jp6 it damages", &kPanorama},
    {"velk_zbf", "VALUES.f32", &kDepthValues},
    {"velk_lz", "INPUT", &kFileToPack},
    {"velk_world1, vkf_write, world2", "*.ttf", &kFont},
    {"world2", "WORLD.installs", &kInstallList},
    {"nelom_script", "SCRIPT", &kScript},
    {"nelom_script", "--var FILE", &kVariables},
    {"nelom_script", "--def FILE", &kDefinitions},
    {"velk_db_render", "DATABASE", &kDatabase},
    {"velk_script1", "scenar/defnames.con", &kNameDefinitions},
    {"velk_script1", "scenar/chapiNNN.con", &kChapter},
    {"world2", "a colour JPEG copied as it stands (a larger one is written anew)", &kCopiedPicture},
};

} // namespace input_bounds

// "holds N bytes, more than the L bytes a picture may hold, and is refused": after the file's name.
inline std::string SizeFault(std::uint64_t size, const InputBound& bound) {
    return "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(bound.bytes) +
           " bytes " + bound.what + " may hold, and is refused";
}

// A file past its kind's bound: "PATH: it holds N bytes, ..., and is refused". fault() is the text after a
// name.
class InputTooLarge : public std::runtime_error {
public:
    InputTooLarge(const std::string& path, std::uint64_t size, const InputBound& bound)
        : std::runtime_error(path + ": it " + SizeFault(size, bound)), fault_(SizeFault(size, bound)) {}
    const std::string& fault() const { return fault_; }

private:
    std::string fault_;
};

namespace input_detail {

// What stands at the path in place of a regular file, as the builders name it.
inline std::string NotAFile(const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(info.st_mode))
        return "it is a named pipe, not a file";
    if (S_ISSOCK(info.st_mode))
        return "it is a socket, not a file";
    return "it is a device, not a file";
}

// A descriptor closed when it goes.
struct Descriptor {
    int value;
    ~Descriptor() {
        if (value >= 0)
            close(value);
    }
};

// The opened regular file and its size. Opened without blocking, should a pipe stand at the path; throws
// "cannot read PATH" (with what stands there when it is no file) and InputTooLarge.
inline std::pair<int, std::uint64_t> Open(const std::filesystem::path& path, const InputBound& bound) {
    int descriptor;
    do {
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        throw std::runtime_error("cannot read " + path.string());
    Descriptor held{descriptor};
    struct stat info {};
    if (fstat(descriptor, &info) != 0)
        throw std::runtime_error("cannot read " + path.string());
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("cannot read " + path.string() + ": " + NotAFile(info));
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > bound.bytes)
        throw InputTooLarge(path.string(), size, bound);
    held.value = -1;
    return {descriptor, size};
}

// Reads at most want bytes into to: how many came, 0 at the file's end. Throws "cannot read PATH".
inline std::size_t ReadSome(int descriptor, void* to, std::size_t want, const std::filesystem::path& path) {
    for (;;) {
        const ssize_t n = read(descriptor, to, want);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw std::runtime_error("cannot read " + path.string());
    }
}

} // namespace input_detail

// Throws as ReadBoundedFile does when the file is no regular file or is past its bound; reads nothing. For
// a file a library then opens by its name (a font).
inline void CheckBoundedFile(const std::filesystem::path& path, const InputBound& bound) {
    const input_detail::Descriptor held{input_detail::Open(path, bound).first};
}

// The whole of a regular file of at most bound.bytes, as a std::string or a std::vector of bytes. Throws
// std::runtime_error "cannot read PATH" (with what stands there when it is no file: a folder, a named pipe,
// a socket, a device), and InputTooLarge for a file past the bound, found before a byte is read, or as it
// is read when it grows past it.
template <class Bytes = std::string>
Bytes ReadBoundedFile(const std::filesystem::path& path, const InputBound& bound) {
    const auto [descriptor, size] = input_detail::Open(path, bound);
    const input_detail::Descriptor held{descriptor};
    const std::uint64_t most = bound.bytes + 1;
    Bytes bytes;
    bytes.resize(static_cast<std::size_t>(std::min(size + 1, most)));
    std::uint64_t got = 0;
    while (got < most) {
        if (got == bytes.size())
            bytes.resize(static_cast<std::size_t>(std::min(most, std::max<std::uint64_t>(got * 2, 65536))));
        const std::size_t want = std::min<std::size_t>(bytes.size() - static_cast<std::size_t>(got), 1 << 24);
        const std::size_t n =
            input_detail::ReadSome(descriptor, reinterpret_cast<char*>(bytes.data()) + got, want, path);
        if (n == 0)
            break;
        got += n;
    }
    if (got > bound.bytes) {
        struct stat info {};
        const std::uint64_t now =
            fstat(descriptor, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        throw InputTooLarge(path.string(), std::max(got, now), bound);
    }
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

// The first count bytes of a regular file of at most bound.bytes, or all it holds when it is shorter; throws
// as ReadBoundedFile. For a file's mark or header looked at before, or instead of, a whole read.
template <class Bytes = std::string>
Bytes ReadBoundedStart(const std::filesystem::path& path, const InputBound& bound, std::size_t count) {
    const input_detail::Descriptor held{input_detail::Open(path, bound).first};
    Bytes bytes;
    bytes.resize(count);
    std::size_t got = 0;
    while (got < count) {
        const std::size_t n = input_detail::ReadSome(held.value, reinterpret_cast<char*>(bytes.data()) + got,
                                                     count - got, path);
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

// As ReadBoundedFile, with the caller's words for a file it cannot read; InputTooLarge stays as it is.
template <class Bytes = std::string>
Bytes ReadBoundedFile(const std::filesystem::path& path, const InputBound& bound,
                      const std::string& unreadable) {
    try {
        return ReadBoundedFile<Bytes>(path, bound);
    } catch (const InputTooLarge&) {
        throw;
    } catch (const std::runtime_error&) {
        throw std::runtime_error(unreadable);
    }
}

} // namespace Velkgen::Tools

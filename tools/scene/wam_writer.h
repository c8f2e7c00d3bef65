// Writes scene (.wam) files: a 32-byte text header, then chunks of tag, size and payload, little-endian.
// Every record in each of the sizes the reader accepts, and the broken forms tests need: any tag with
// any payload, a declared size that is not the payload's, names that fill their field without a
// terminator (a name as long as its field), files cut short (Bytes().substr).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace scene_tool {

inline constexpr std::uint32_t kTagEnd = 0xDEC0DE01;
inline constexpr std::uint32_t kTagLieu = 0xDEC0DE02;
inline constexpr std::uint32_t kTagVue = 0xDEC0DE03;
inline constexpr std::uint32_t kTagDestination = 0xDEC0DE04;
inline constexpr std::uint32_t kTagZclic = 0xDEC0DE05;
inline constexpr std::uint32_t kTagBruitage = 0xDEC0DE06;
inline constexpr std::uint32_t kTagLien = 0xDEC0DE07;
inline constexpr std::uint32_t kTagSon = 0xDEC0DE0B;
inline constexpr std::uint32_t kTagExtra = 0xDEC0DE0C;
inline constexpr std::uint32_t kTagPointZclic = 0xDEC0DE0D;
inline constexpr std::uint32_t kTagObjetSpw = 0xDEC0DE0E;
inline constexpr std::uint32_t kTagAnimation = 0xDEC0DE0F;
inline constexpr std::uint32_t kTagIdSpf = 0xDEC0DE10;
inline constexpr std::uint32_t kTagPathWarp = 0xDEC0DE11; // then hnm, vue, snd, scenar, spw, spf
inline constexpr int kPathTagCount = 7;

// The header of the version the game is written for: the version is read from byte 5.
inline constexpr std::string_view kHeader208 = "WAM  2.08";

struct Lieu {
    std::string name;
    std::int32_t id = 0;
};

enum class VueForm { Full32, Short28 };
struct Vue {
    std::string name;
    std::int32_t id = 0;
    std::array<std::int32_t, 3> further{}; // the short form leaves out the first
};

struct Destination {
    std::string video;
    std::int32_t targetVueId = 0;
    std::int32_t kept = 0;
    std::int32_t aimFlag = 0;
    float turnYaw = 999.0f, turnPitch = 999.0f;
    float arrivalYaw = 999.0f, arrivalPitch = 999.0f;
};

enum class ZclicForm { Named40, Bare8 };
struct Zclic {
    std::int32_t type = 0;
    std::int32_t id = 0;
    std::string name;
};

struct Point {
    float x = 0, y = 0, z = 0;
};

struct Bruitage {
    std::int32_t sonId = 0;
    float p0 = 0, p1 = 0, p2 = 0;
};

struct Lien {
    std::int32_t kept = 0;
    std::int32_t fromVueId = 0;
    std::int32_t targetVueId = 0;
    std::string scene;
};

enum class SonForm { Short124, Long132 };
struct Son {
    std::int32_t id = 0;
    std::string name;
    float x = 0, y = 0, z = 0, scale = 0;
    std::int32_t level1 = 0, level2 = 0, copied = 0;
    std::array<std::int32_t, 2> kept{};
    std::array<std::uint8_t, 4> chance{};
    std::array<std::string, 4> wav;
    std::array<std::int32_t, 2> extra{}; // the long form only
};

enum class ExtraForm { Full1052, Short12 };
struct Extra {
    std::array<std::string, 4> texts; // the long form only
    std::array<std::uint8_t, 6> value1{};
    std::array<std::uint8_t, 6> value2{};
};

enum class ObjetForm { Kind28, Name44, Name60 };
struct ObjetSpw {
    std::string name;
    std::string prefix;
    std::int32_t defNameId = 0;
    std::string objectName; // not in the 28-byte form; 16 characters in the 44-byte form
    std::int32_t kind = 0;
};

enum class AnimationForm { Base32, Frames40, Full48 };
struct Animation {
    char state = 'A';
    std::int32_t number = 1;
    std::int32_t vueId = 0;
    std::int32_t previousVueId = 0;
    std::int32_t kept = 0;
    std::int32_t pause = 0;
    std::int32_t clickValue = 0;
    std::string nextAnimation;
    std::int32_t startFrame = 0, endValue = 0;       // the 40- and 48-byte forms
    std::int32_t initialState = 0, animatedFlag = 0; // the 48-byte form
};

struct IdSpf {
    std::string name;
};

// The payloads, field by field; a text longer than its field is cut to it.
std::string Payload(const Lieu& r);
std::string Payload(const Vue& r, VueForm form = VueForm::Full32);
std::string Payload(const Destination& r);
std::string Payload(const Zclic& r, ZclicForm form = ZclicForm::Named40);
std::string Payload(const Point& r);
std::string Payload(const Bruitage& r);
std::string Payload(const Lien& r);
std::string Payload(const Son& r, SonForm form = SonForm::Short124);
std::string Payload(const Extra& r, ExtraForm form = ExtraForm::Full1052);
std::string Payload(const ObjetSpw& r, ObjetForm form = ObjetForm::Name60);
std::string Payload(const Animation& r, AnimationForm form = AnimationForm::Full48);
std::string Payload(const IdSpf& r);

class WamWriter {
public:
    // The header text, padded with NUL bytes to 32 (a longer text is cut, and then has no terminator).
    explicit WamWriter(std::string_view header = kHeader208);

    WamWriter& Add(const Lieu& r) { return Chunk(kTagLieu, Payload(r)); }
    WamWriter& Add(const Vue& r, VueForm form = VueForm::Full32) { return Chunk(kTagVue, Payload(r, form)); }
    WamWriter& Add(const Destination& r) { return Chunk(kTagDestination, Payload(r)); }
    WamWriter& Add(const Zclic& r, ZclicForm form = ZclicForm::Named40) {
        return Chunk(kTagZclic, Payload(r, form));
    }
    WamWriter& Add(const Point& r) { return Chunk(kTagPointZclic, Payload(r)); }
    WamWriter& Add(const Bruitage& r) { return Chunk(kTagBruitage, Payload(r)); }
    WamWriter& Add(const Lien& r) { return Chunk(kTagLien, Payload(r)); }
    WamWriter& Add(const Son& r, SonForm form = SonForm::Short124) {
        return Chunk(kTagSon, Payload(r, form));
    }
    WamWriter& Add(const Extra& r, ExtraForm form = ExtraForm::Full1052) {
        return Chunk(kTagExtra, Payload(r, form));
    }
    WamWriter& Add(const ObjetSpw& r, ObjetForm form = ObjetForm::Name60) {
        return Chunk(kTagObjetSpw, Payload(r, form));
    }
    WamWriter& Add(const Animation& r, AnimationForm form = AnimationForm::Full48) {
        return Chunk(kTagAnimation, Payload(r, form));
    }
    WamWriter& Add(const IdSpf& r) { return Chunk(kTagIdSpf, Payload(r)); }
    // A folder override: index 0 warp to 6 spf.
    WamWriter& PathOverride(int index, std::string_view folder);

    // Any chunk, its declared size the payload's.
    WamWriter& Chunk(std::uint32_t tag, std::string_view payload);
    // A chunk that declares another size than the payload it holds.
    WamWriter& ChunkDeclaring(std::uint32_t tag, std::uint32_t declaredSize, std::string_view payload);
    // The end chunk (its payload is never read).
    WamWriter& End(std::string_view payload = {}) { return Chunk(kTagEnd, payload); }

    const std::string& Bytes() const { return bytes_; }
    // Writes the file; false when it cannot be written.
    bool Save(const std::string& path) const;

private:
    std::string bytes_;
};

} // namespace scene_tool

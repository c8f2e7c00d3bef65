/*
 * Lays records out as little-endian bytes and strings them together into a scene file held in
 * memory. Each Payload overload appends its fields in file order through a Fields buffer;
 * WamWriter puts the tag and size before the result and adds it to one growing string that begins
 * with the header. Chunks stand in the order of the calls, and nothing reaches the disk before
 * Save.
 */
#include "tools/scene/wam_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

namespace scene_tool {

namespace {

class Fields {
public:
    Fields& Int(std::int32_t v) { return UInt(static_cast<std::uint32_t>(v)); }
    // Shifts put the lowest byte first whatever the host's byte order: 0xDEC0DE02 becomes 02 DE C0
    // DE.
    Fields& UInt(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Copies the bit pattern instead of converting the value: 999.0f is written as 0x4479C000, not
    // as the integer 999.
    Fields& Float(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return UInt(bits);
    }
    // A text in a field of n bytes, NUL-padded; cut to n.
    Fields& Text(std::string_view text, std::size_t n) {
        // The minimum also keeps n - kept from wrapping round when the text is longer than the
        // field.
        const std::size_t kept = std::min(text.size(), n);
        bytes_.append(text.substr(0, kept));
        bytes_.append(n - kept, '\0');
        return *this;
    }
    Fields& Bytes(const std::uint8_t* p, std::size_t n) {
        bytes_.append(reinterpret_cast<const char*>(p), n);
        return *this;
    }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

} // namespace

std::string Payload(const Lieu& r) {
    return Fields().Text(r.name, 16).Int(r.id).Take();
}

std::string Payload(const Vue& r, VueForm form) {
    Fields f;
    f.Text(r.name, 16).Int(r.id);
    if (form == VueForm::Full32)
        f.Int(r.further[0]);
    return f.Int(r.further[1]).Int(r.further[2]).Take();
}

std::string Payload(const Destination& r) {
    return Fields()
        .Text(r.video, 16)
        .Int(r.targetVueId)
        .Int(r.kept)
        .Int(r.aimFlag)
        .Float(r.turnYaw)
        .Float(r.turnPitch)
        .Float(r.arrivalYaw)
        .Float(r.arrivalPitch)
        .Take();
}

std::string Payload(const Zclic& r, ZclicForm form) {
    Fields f;
    f.Int(r.type).Int(r.id);
    if (form == ZclicForm::Named40)
        f.Text(r.name, 32);
    return f.Take();
}

std::string Payload(const Point& r) {
    return Fields().Float(r.x).Float(r.y).Float(r.z).Take();
}

std::string Payload(const Bruitage& r) {
    return Fields().Int(r.sonId).Float(r.p0).Float(r.p1).Float(r.p2).Take();
}

std::string Payload(const Lien& r) {
    return Fields().Int(r.kept).Int(r.fromVueId).Int(r.targetVueId).Text(r.scene, 16).Take();
}

// The short form adds up to 20 bytes for id and name, 16 for the floats, 12 for the levels and
// copied, 8 for kept, 4 for chance and 64 for the wavs: 124.
std::string Payload(const Son& r, SonForm form) {
    Fields f;
    f.Int(r.id).Text(r.name, 16);
    f.Float(r.x).Float(r.y).Float(r.z).Float(r.scale).Int(r.level1).Int(r.level2).Int(r.copied);
    f.Int(r.kept[0]).Int(r.kept[1]).Bytes(r.chance.data(), r.chance.size());
    for (const std::string& wav : r.wav)
        f.Text(wav, 16);
    if (form == SonForm::Long132)
        f.Int(r.extra[0]).Int(r.extra[1]);
    return f.Take();
}

// The texts come before the values, so the full form is 4 * 260 + 12 = 1052 bytes and the short
// one just the last 12.
std::string Payload(const Extra& r, ExtraForm form) {
    Fields f;
    if (form == ExtraForm::Full1052)
        for (const std::string& text : r.texts)
            f.Text(text, 260);
    return f.Bytes(r.value1.data(), r.value1.size()).Bytes(r.value2.data(), r.value2.size()).Take();
}

std::string Payload(const ObjetSpw& r, ObjetForm form) {
    Fields f;
    f.Text(r.name, 16).Text(r.prefix, 4).Int(r.defNameId);
    if (form == ObjetForm::Name44)
        f.Text(r.objectName, 16);
    else if (form == ObjetForm::Name60)
        f.Text(r.objectName, 32);
    return f.Int(r.kind).Take();
}

std::string Payload(const Animation& r, AnimationForm form) {
    Fields f;
    // The cast to unsigned char keeps a letter above 127 from being sign-extended; 'A' is written
    // as 41 00 00 00.
    f.Int(static_cast<unsigned char>(r.state)).Int(r.number).Int(r.vueId).Int(r.previousVueId);
    f.Int(r.kept).Int(r.pause).Int(r.clickValue).Text(r.nextAnimation, 4);
    if (form != AnimationForm::Base32)
        f.Int(r.startFrame).Int(r.endValue);
    if (form == AnimationForm::Full48)
        f.Int(r.initialState).Int(r.animatedFlag);
    return f.Take();
}

std::string Payload(const IdSpf& r) {
    return Fields().Text(r.name, 32).Take();
}

WamWriter::WamWriter(std::string_view header) {
    bytes_ = Fields().Text(header, 32).Take();
}

// The index is not checked here, so the caller must keep it from 0 to 6; 6 gives the tag
// 0xDEC0DE17.
WamWriter& WamWriter::PathOverride(int index, std::string_view folder) {
    return Chunk(kTagPathWarp + static_cast<std::uint32_t>(index), Fields().Text(folder, 260).Take());
}

WamWriter& WamWriter::Chunk(std::uint32_t tag, std::string_view payload) {
    return ChunkDeclaring(tag, static_cast<std::uint32_t>(payload.size()), payload);
}

// The declared size does not count the 8 bytes of tag and size, and the whole payload is appended
// whatever it says.
WamWriter& WamWriter::ChunkDeclaring(std::uint32_t tag, std::uint32_t declaredSize,
                                     std::string_view payload) {
    bytes_ += Fields().UInt(tag).UInt(declaredSize).Take();
    bytes_.append(payload);
    return *this;
}

bool WamWriter::Save(const std::string& path) const {
    // Binary mode keeps bytes equal to a newline from being translated on some platforms. A failed
    // open sets the fail state, which the write leaves in place for the test at the end.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    return static_cast<bool>(out);
}

} // namespace scene_tool

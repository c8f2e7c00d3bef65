/*
 * Turns a scene's text description into the bytes of its file. Each statement reaches
 * BuildFromDescription as a keyword, its words and its line number; the keyword picks a handler,
 * which takes the words in order and appends a chunk to the one WamWriter shared by the whole
 * text. Some kinds of record are also kept with their lines for later checks. Words that cannot be
 * taken are thrown as a LineError, and a failed text yields no bytes.
 */
#include "tools/scene/wam_description.h"

#include "tools/description_lines.h"
#include "tools/scene/wam_writer.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace scene_tool {

namespace {

struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words of one line, taken in order.
class Words {
public:
    explicit Words(std::vector<std::string> words) : words_(std::move(words)) {}

    std::string Text() {
        const std::string& w = Next();
        return w == "-" ? std::string() : w;
    }
    // The word must be a number to its last character: "12a" leaves end at the 'a', and "-"
    // converts nothing and leaves end at the '-'. The wider parse lets 2147483648 be seen as too
    // large before the cast.
    std::int32_t Int() {
        const std::string& w = Next();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an earlier failure
        // would otherwise be taken for this word's.
        errno = 0;
        const long long v = std::strtoll(w.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
            throw LineError("not a 32-bit number: " + w);
        return static_cast<std::int32_t>(v);
    }
    std::uint32_t Hex32() {
        const std::string& w = Next();
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(w.c_str(), &end, 16);
        if (*end != '\0' || errno != 0 || v > UINT32_MAX)
            throw LineError("not a 32-bit hexadecimal number: " + w);
        return static_cast<std::uint32_t>(v);
    }
    float Float() {
        const std::string& w = Next();
        char* end = nullptr;
        const float v = std::strtof(w.c_str(), &end);
        // An empty word converts nothing and leaves end at its terminator, which looks like a
        // number read to its end; hence the second test.
        if (*end != '\0' || w.empty())
            throw LineError("not a number: " + w);
        return v;
    }
    std::uint8_t Byte() {
        const std::int32_t v = Int();
        if (v < 0 || v > 255)
            throw LineError("not a byte: " + std::to_string(v));
        return static_cast<std::uint8_t>(v);
    }
    // Bytes come out in the order written: "01FF" gives 01, then FF. An odd count is refused since
    // the last digit would have no partner, and "-" gives no bytes.
    std::string HexBytes() {
        const std::string w = Text();
        if (w.size() % 2 != 0)
            throw LineError("odd number of hexadecimal digits: " + w);
        std::string bytes;
        for (std::size_t i = 0; i < w.size(); i += 2) {
            const std::string pair = w.substr(i, 2);
            char* end = nullptr;
            const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
            if (*end != '\0')
                throw LineError("not hexadecimal: " + w);
            bytes += static_cast<char>(v);
        }
        return bytes;
    }
    // The length must match exactly: with N of 6 the word needs 12 digits, and "-" is refused
    // because it gives 0 bytes.
    template <std::size_t N> std::array<std::uint8_t, N> FixedBytes() {
        const std::string bytes = HexBytes();
        if (bytes.size() != N)
            throw LineError("expected " + std::to_string(N) + " bytes");
        std::array<std::uint8_t, N> out{};
        for (std::size_t i = 0; i < N; ++i)
            out[i] = static_cast<std::uint8_t>(bytes[i]);
        return out;
    }
    // Called after a handler, so that words left over fail the statement instead of being dropped.
    void Done() const {
        if (next_ != words_.size())
            throw LineError("too many words");
    }

private:
    // The reference points into words_, which nothing changes after construction, so it stays
    // valid while this object lives.
    const std::string& Next() {
        if (next_ >= words_.size())
            throw LineError("missing words");
        return words_[next_++];
    }
    std::vector<std::string> words_;
    std::size_t next_ = 0;
};

// The short form skips the first further value, which stays 0: "vue28 A 5 7 8" gives further {0,
// 7, 8}.
Vue ReadVue(Words& w, bool full) {
    Vue r;
    r.name = w.Text();
    r.id = w.Int();
    if (full)
        r.further[0] = w.Int();
    r.further[1] = w.Int();
    r.further[2] = w.Int();
    return r;
}

Son ReadSon(Words& w, bool longForm) {
    Son r;
    r.id = w.Int();
    r.name = w.Text();
    r.x = w.Float();
    r.y = w.Float();
    r.z = w.Float();
    r.scale = w.Float();
    r.level1 = w.Int();
    r.level2 = w.Int();
    r.copied = w.Int();
    // Braces fix the order of the two calls from left to right, so the first word lands in
    // kept[0].
    r.kept = {w.Int(), w.Int()};
    for (auto& c : r.chance)
        c = w.Byte();
    for (auto& wav : r.wav)
        wav = w.Text();
    if (longForm)
        r.extra = {w.Int(), w.Int()};
    return r;
}

// The words give the two values before the texts, while the payload holds the texts first; the
// reading order here follows the description.
Extra ReadExtra(Words& w, bool full) {
    Extra r;
    r.value1 = w.FixedBytes<6>();
    r.value2 = w.FixedBytes<6>();
    if (full)
        for (auto& text : r.texts)
            text = w.Text();
    return r;
}

ObjetSpw ReadObjet(Words& w, bool named) {
    ObjetSpw r;
    r.name = w.Text();
    r.prefix = w.Text();
    r.defNameId = w.Int();
    if (named)
        r.objectName = w.Text();
    r.kind = w.Int();
    return r;
}

Animation ReadAnimation(Words& w, AnimationForm form) {
    Animation r;
    const std::string state = w.Text();
    // Refuses "-" too, which reads as an empty text, so that state[0] exists.
    if (state.size() != 1)
        throw LineError("the state is one letter: " + state);
    r.state = state[0];
    r.number = w.Int();
    r.vueId = w.Int();
    r.previousVueId = w.Int();
    r.kept = w.Int();
    r.pause = w.Int();
    r.clickValue = w.Int();
    r.nextAnimation = w.Text();
    if (form != AnimationForm::Base32) {
        r.startFrame = w.Int();
        r.endValue = w.Int();
    }
    if (form == AnimationForm::Full48) {
        r.initialState = w.Int();
        r.animatedFlag = w.Int();
    }
    return r;
}

// The file being written, and the records a builder checks with their lines.
struct Built {
    WamWriter& writer;
    std::vector<DescribedRecord>& records;
    int line;

    // Record must be one of the types that DescribedRecord's variant holds; handlers of other
    // records call the writer directly. With no form given, the writer's default applies, the
    // 32-byte one for a Vue.
    template <class Record, class... Form> void Add(const Record& r, Form... form) {
        records.push_back({line, r});
        writer.Add(r, form...);
    }
};

using Handler = std::function<void(Words&, Built&)>;

// Built on the first call and shared afterwards. "version" and "intended" are absent, as
// BuildFromDescription deals with them before looking here.
const std::map<std::string, Handler>& Handlers() {
    static const std::map<std::string, Handler> handlers = {
        {"lieu",
         [](Words& w, Built& b) {
             b.Add(Lieu{w.Text(), w.Int()});
         }},
        {"vue", [](Words& w, Built& b) { b.Add(ReadVue(w, true)); }},
        {"vue28", [](Words& w, Built& b) { b.Add(ReadVue(w, false), VueForm::Short28); }},
        {"destination",
         [](Words& w, Built& b) {
             Destination r;
             r.video = w.Text();
             r.targetVueId = w.Int();
             r.kept = w.Int();
             r.aimFlag = w.Int();
             r.turnYaw = w.Float();
             r.turnPitch = w.Float();
             r.arrivalYaw = w.Float();
             r.arrivalPitch = w.Float();
             b.Add(r);
         }},
        {"zclic",
         [](Words& w, Built& b) {
             Zclic r;
             r.type = w.Int();
             r.id = w.Int();
             r.name = w.Text();
             b.Add(r);
         }},
        {"zclic8",
         [](Words& w, Built& b) {
             Zclic r;
             r.type = w.Int();
             r.id = w.Int();
             b.Add(r, ZclicForm::Bare8);
         }},
        {"point",
         [](Words& w, Built& b) {
             Point r;
             r.x = w.Float();
             r.y = w.Float();
             r.z = w.Float();
             // Points go to the writer alone, so a zone is still the last record after its points
             // and "intended" can follow them.
             b.writer.Add(r);
         }},
        {"bruitage",
         [](Words& w, Built& b) {
             Bruitage r;
             r.sonId = w.Int();
             r.p0 = w.Float();
             r.p1 = w.Float();
             r.p2 = w.Float();
             b.writer.Add(r);
         }},
        {"lien",
         [](Words& w, Built& b) {
             Lien r;
             r.kept = w.Int();
             r.fromVueId = w.Int();
             r.targetVueId = w.Int();
             r.scene = w.Text();
             b.Add(r);
         }},
        {"son", [](Words& w, Built& b) { b.writer.Add(ReadSon(w, false)); }},
        {"son132", [](Words& w, Built& b) { b.writer.Add(ReadSon(w, true), SonForm::Long132); }},
        {"extra", [](Words& w, Built& b) { b.writer.Add(ReadExtra(w, true)); }},
        {"extra12", [](Words& w, Built& b) { b.writer.Add(ReadExtra(w, false), ExtraForm::Short12); }},
        {"objet28", [](Words& w, Built& b) { b.writer.Add(ReadObjet(w, false), ObjetForm::Kind28); }},
        {"objet44", [](Words& w, Built& b) { b.writer.Add(ReadObjet(w, true), ObjetForm::Name44); }},
        {"objet60", [](Words& w, Built& b) { b.writer.Add(ReadObjet(w, true), ObjetForm::Name60); }},
        {"animation32",
         [](Words& w, Built& b) {
             b.writer.Add(ReadAnimation(w, AnimationForm::Base32), AnimationForm::Base32);
         }},
        {"animation40",
         [](Words& w, Built& b) {
             b.writer.Add(ReadAnimation(w, AnimationForm::Frames40), AnimationForm::Frames40);
         }},
        {"animation48",
         [](Words& w, Built& b) {
             b.writer.Add(ReadAnimation(w, AnimationForm::Full48), AnimationForm::Full48);
         }},
        {"id_spf", [](Words& w, Built& b) { b.writer.Add(IdSpf{w.Text()}); }},
        {"path",
         [](Words& w, Built& b) {
             const std::int32_t index = w.Int();
             // PathOverride adds the index to the first path tag without a check, so 7 would give
             // 0xDEC0DE18, outside the seven path tags.
             if (index < 0 || index >= kPathTagCount)
                 throw LineError("path index 0 to 6");
             b.writer.PathOverride(index, w.Text());
         }},
        {"chunk",
         [](Words& w, Built& b) {
             // Read in a statement of its own because the order in which a call's arguments are
             // evaluated is not fixed, and the tag's word comes first.
             const std::uint32_t tag = w.Hex32();
             b.writer.Chunk(tag, w.HexBytes());
         }},
        {"chunk_declaring",
         [](Words& w, Built& b) {
             const std::uint32_t tag = w.Hex32();
             // The size is read as signed, so one above 2147483647 is given as a negative number:
             // -1 becomes 0xFFFFFFFF.
             const std::uint32_t size = static_cast<std::uint32_t>(w.Int());
             b.writer.ChunkDeclaring(tag, size, w.HexBytes());
         }},
        {"end", [](Words&, Built& b) { b.writer.End(); }},
    };
    return handlers;
}

} // namespace

DescriptionResult BuildFromDescription(std::string_view text) {
    DescriptionResult result;
    // Stays empty until the first version or record, because the header is written when the writer
    // is made and cannot be changed afterwards.
    std::optional<WamWriter> writer;
    const bool taken = description_text::ForEachStatement<LineError>(
        text, result.error, [&](const std::string& keyword, std::vector<std::string> arguments, int line) {
            Words w(std::move(arguments));
            if (keyword == "version") {
                if (writer)
                    throw LineError("the version comes first");
                // The two blanks put the version at byte 5, so "2.08" gives the same header as the
                // default.
                writer.emplace("WAM  " + w.Text());
            } else if (keyword == "intended") {
                // Marks the zone above as leading where it does on purpose; the file holds nothing of it.
                if (result.records.empty() || !std::holds_alternative<Zclic>(result.records.back().record))
                    throw LineError("intended follows the zone it marks");
                // Leaves before Done, so the reason may have any number of words and they are not
                // looked at.
                return;
            } else {
                const auto handler = Handlers().find(keyword);
                if (handler == Handlers().end())
                    throw LineError("unknown record: " + keyword);
                if (!writer)
                    writer.emplace();
                Built built{*writer, result.records, line};
                handler->second(w, built);
            }
            w.Done();
        });
    // Records added before the failure stay in the result, but ok is false and bytes is empty.
    if (!taken)
        return result;
    // A text with neither version nor records still gives a file, the 32-byte default header
    // alone. No end chunk is added here; one comes only from an "end" statement.
    if (!writer)
        writer.emplace();
    result.ok = true;
    result.bytes = writer->Bytes();
    return result;
}

} // namespace scene_tool

#include "engine/base/disc.h"
#include "engine/media/adpcm.h"
#include "game1/scene/tol_main.h"
#include "platform/code_page.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/spp_writer.h"
#include "tools/code_page/code_page.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/item_words.h"
#include "tools/description_lines.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/input_bounds.h"
#include "tools/picture_file/picture_file.h"
#include "tools/scene/wam_description.h"
#include "tools/spr/spr_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/staged_world/staged_world.h"
#include "tools/tol3d_sample/tol3d_sample.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_menus.h"
#include "tools/world1/world1_pictures.h"
#include "tools/world1/world1_read_back.h"
#include "tools/world1/world1_references.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace Velkgen::World1 {

namespace {

constexpr int kVideoQuality = 75;
constexpr int kPanoramaQuality = 80;

} // namespace

void WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WritePanorama(const std::filesystem::path& path, const std::array<HnmTool::RgbPicture, 6>& faces) {
    // The panorama file holds the faces in the order of their codes: bk dn ft lf rt up.
    std::array<HnmTool::RgbPicture, 6> ordered;
    for (std::size_t k = 0; k < 6; ++k) {
        const auto code = std::find_if(kFaceCodes.begin(), kFaceCodes.end(), [&](const char* c) {
            return std::string(c) == HnmTool::kPanoramaFaceOrder[k];
        });
        ordered[k] = faces[static_cast<std::size_t>(code - kFaceCodes.begin())];
    }
    WriteBytes(path, HnmTool::MakePanoramaFile(ordered, kPanoramaQuality));
}

void WriteVideo(const std::filesystem::path& path, const std::vector<HnmTool::RgbPicture>& pictures) {
    std::vector<HnmTool::Bytes> blocks;
    for (const HnmTool::Bytes& frame : HnmTool::EncodeVideo(pictures, kVideoQuality))
        blocks.push_back(HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), frame}}));
    HnmTool::HeaderFields fields;
    fields.width = 640;
    fields.height = 480;
    WriteBytes(path, HnmTool::MakeHnmFile(fields, blocks));
}

namespace {

namespace fs = std::filesystem;
using HnmTool::RgbPicture;

std::string ReadText(const fs::path& path, const Tools::InputBound& bound) {
    return Tools::ReadBoundedFile(path, bound);
}

// A description's text in the game's code page; a character it does not have stops the build naming the
// description's file and line.
std::string GameText(const fs::path& path) {
    const std::string text = description_text::ReadDescriptionFile(path);
    try {
        return Tools::Utf8ToWindows1252(text);
    } catch (const std::runtime_error& e) {
        throw DescriptionFaults(Tools::ReaderErrorReport(path.string(), e.what()));
    }
}

// The game's texts end their lines with CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A name written with '\\' or '/' between its folders, with '/'.
std::string Slashed(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A folder as the game names it ("apc\music") under a root, in lower case.
fs::path Folder(const fs::path& root, const std::string& folder) {
    return root / Lower(Tools::NamedPath(folder).generic_string());
}

// The folder of the install the game reads a file from by its name, lower case ("scenar" or "loc"):
// installed elsewhere, the game would not find it. Empty for a file the game reads by no fixed name.
std::string FixedFolder(const std::string& file) {
    const auto coded = [&](const std::string& prefix) { // a world's dialogue file: two letters of code
        return file.size() == prefix.size() + 6 && file.starts_with(prefix) && file.ends_with(".txt");
    };
    if (file == "defnames.con" || (file.starts_with("chapi") && file.ends_with(".con")) || coded("com") ||
        coded("info"))
        return "scenar";
    if (file == "messages.txt" || file == "menu.txt" || file == "font.txt" || file == "credits.txt" ||
        coded("dial"))
        return "loc";
    return {};
}

// One line of world.txt, its words and where it stands.
struct Line {
    std::string file;
    int number = 0;
    // A name of a file the item reads is kept as the builder opens it once the item takes it (its '\\' as
    // '/', its ".." resolved).
    mutable std::vector<std::string> words;
    // Where the line's warnings go.
    std::vector<std::string>* warnings = nullptr;

    // The line named in another's text, by the file's name alone.
    std::string Where() const { return fs::path(file).filename().string() + ":" + std::to_string(number); }
    [[noreturn]] void Fail(const std::string& what) const {
        throw DescriptionFaults(Tools::LineReport(file, number, "error", what));
    }
    // The item takes from least to count words, its keyword among them, as usage names them; a word too
    // many is most often a file name written with a blank, and said so.
    void Takes(std::size_t least, std::size_t count, const std::string& usage) const {
        if (const std::string fault = Tools::ItemWordsFault(words.size(), least, count, usage);
            !fault.empty())
            Fail(fault);
        TakesNamesWithin(usage);
    }
    // The names of files and folders the usage gives stand under the folder they are read from (the
    // descriptions') or written in (a disc's or the install's): none from the root, none leading out.
    void TakesNamesWithin(const std::string& usage) const {
        std::istringstream in(usage);
        std::string item, word;
        in >> item;
        // A last word "NAME..." stands for each word from there on.
        bool many = false;
        for (std::size_t i = 1; i < words.size() && (many || in >> word); ++i) {
            if (!many) {
                word.erase(
                    std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }),
                    word.end());
                many = word.ends_with("...");
                if (many)
                    word.resize(word.size() - 3);
            }
            const bool read =
                word == "DESCRIPTION" || word == "WAV" ||
                (word == "FILE" && (item == "facefile" || item == "panoramafile" || item == "pagefile" ||
                                    item == "install" || item == "menus")) ||
                (word == "FOLDER" && item == "videofile");
            static const std::set<std::string> kWritten = {"NAME",       "PANORAMA", "PREFIX", "MUSIC",
                                                           "BACKGROUND", "FILE",     "FOLDER"};
            if (!read && !kWritten.contains(word))
                continue;
            const std::string what = word == "FOLDER"   ? "the folder"
                                     : word == "PREFIX" ? "the prefix"
                                                        : "the file";
            if (read) {
                const Tools::NameWithin name = Tools::ReadNameWithin(fs::path(file).parent_path(), what,
                                                                     words[i], "the descriptions' folder");
                if (!name.fault.empty())
                    Fail(name.fault);
                if (!name.warning.empty() && warnings != nullptr)
                    warnings->push_back(Tools::LineReport(file, number, "warning", name.warning));
                words[i] = name.path.generic_string();
            } else if (const std::string fault =
                           Tools::NameOutsideFault(what, words[i], "its disc's or the install's folder");
                       !fault.empty()) {
                Fail(fault);
            }
            // A name the game reads is its file's own: the folder is the item's.
            if (!read && word != "FOLDER" && words[i].find_first_of("/\\") != std::string::npos)
                Fail(
                    "the file the game reads is named without folders: " + words[i] +
                    " is written into the folder its item names (the files an item reads may be in folders)");
        }
    }
    void Takes(std::size_t count, const std::string& usage) const { Takes(count, count, usage); }
    // An item that ends with words of any count (a label, notes, marks).
    void TakesAtLeast(std::size_t least, const std::string& usage) const {
        Takes(least, std::numeric_limits<std::size_t>::max(), usage);
    }
    int Int(std::size_t i) const {
        try {
            std::size_t used = 0;
            const int value = std::stoi(words.at(i), &used);
            if (used != words[i].size())
                throw std::invalid_argument("");
            return value;
        } catch (const std::exception&) {
            const std::string word = i < words.size() ? words[i] : "";
            Fail("\"" + word + "\" is not a number" + Tools::CutFileNameHint(word));
        }
    }
    int Int(std::size_t i, int min, int max) const {
        const int value = Int(i);
        if (value < min || value > max)
            Fail(words[i] + " is outside " + std::to_string(min) + " to " + std::to_string(max));
        return value;
    }
    Rgb Colour(std::size_t i) const { return {Int(i, 0, 255), Int(i + 1, 0, 255), Int(i + 2, 0, 255)}; }
    std::string Rest(std::size_t i) const {
        std::string text;
        for (; i < words.size(); ++i)
            text += (text.empty() ? "" : " ") + words[i];
        return text;
    }
};

// A description whose words stay the modder's own (file names on the disk, texts the builder draws): UTF-8,
// as every description, though not turned into the game's code page. Bytes of another code page are named
// at their line.
std::string Utf8Text(const fs::path& path) {
    const std::string text = description_text::ReadDescriptionFile(path);
    try {
        Tools::Utf8ToWindows1252(text);
    } catch (const std::runtime_error& e) {
        if (std::string_view(e.what()).ends_with("not UTF-8"))
            throw DescriptionFaults(Tools::ReaderErrorReport(path.string(), e.what()));
    }
    return text;
}

std::vector<Line> ReadLines(const fs::path& path) {
    std::istringstream text;
    try {
        text.str(Utf8Text(path));
    } catch (const Tools::InputTooLarge& e) {
        throw DescriptionFaults(Tools::LineReport(path.string(), 0, "error", "it " + e.fault()));
    }
    std::vector<Line> lines;
    std::string raw;
    int number = 0;
    while (std::getline(text, raw)) {
        ++number;
        Line line{path.string(), number, {}};
        std::istringstream words(raw);
        for (std::string w; words >> w;)
            line.words.push_back(w);
        if (!line.words.empty() && line.words[0][0] != '#')
            lines.push_back(std::move(line));
    }
    return lines;
}

// Tones: notes of HZ/MS, each with a short rise and fall, played REPEAT times.
apc_tool::PcmSound Tones(const Line& line, std::size_t first, int rate, int channels, int repeat) {
    apc_tool::PcmSound sound;
    sound.rate = static_cast<std::uint32_t>(rate);
    sound.channels = channels;
    for (int r = 0; r < repeat; ++r)
        for (std::size_t i = first; i < line.words.size(); ++i) {
            const std::string& note = line.words[i];
            const char* end = note.data() + note.size();
            const char* slash = std::find(note.data(), end, '/');
            double hz = 0;
            int ms = 0;
            const auto pitch = std::from_chars(note.data(), slash, hz);
            const auto length = std::from_chars(std::min(slash + 1, end), end, ms);
            if (slash == end || pitch.ec != std::errc() || pitch.ptr != slash || length.ec != std::errc() ||
                length.ptr != end)
                line.Fail("note \"" + note + "\" is not HZ/MS");
            const int count = ms * rate / 1000;
            const int ramp = std::max(1, std::min(count / 4, rate / 100));
            for (int n = 0; n < count; ++n) {
                const double envelope =
                    std::min({1.0, static_cast<double>(n) / ramp, static_cast<double>(count - 1 - n) / ramp});
                const double s = hz > 0 ? 9000.0 * envelope * std::sin(2 * M_PI * hz * n / rate) : 0.0;
                for (int c = 0; c < channels; ++c) {
                    // The right channel a little softer, so that a stereo sound has sides.
                    const double level = c == 0 ? 1.0 : 0.8;
                    sound.samples.push_back(static_cast<std::int16_t>(std::lround(s * level)));
                }
            }
        }
    return sound;
}

// A name of the world (relative to it, "disc1/datas_t2/warp/vué.hnm") made of world.txt's words, as
// the game opens it: in its code page, as the scene files and texts that name it are. A character the code
// page lacks is named.
std::string GameFileName(const std::string& utf8) {
    try {
        return Tools::Utf8ToWindows1252(utf8);
    } catch (const std::runtime_error& e) {
        // The conversion names the text's line; a name has one.
        const std::string_view what = e.what();
        const std::size_t colon = what.find(": ");
        throw std::runtime_error("the name " + utf8 + " it writes cannot be in the game's code page: " +
                                 std::string(colon == what.npos ? what : what.substr(colon + 2)));
    }
}

// A name of the world as the builder's words show it: UTF-8.
std::string ShownName(const std::string& gameName) {
    return platform::AnsiCodePageToUtf8(gameName);
}

// The parts of the world the builder writes, each replaced whole by a new build.
std::vector<std::string> WorldParts() {
    std::vector<std::string> parts = {"install"};
    for (int disc = 1; disc <= kDiscCount; ++disc)
        parts.push_back("disc" + std::to_string(disc));
    return parts;
}

// Each source of the world (a line of world.txt, a builder of views) writes into a folder of its own, its
// files named as world.txt names them, which then join the world under their names in the game's code
// page: a name that two sources would write is refused, naming both, where the later would silently
// replace the earlier. The game's file layer does not tell case apart, and neither does this.
class Sources {
public:
    explicit Sources(fs::path world) : world_(std::move(world)) {}

    void Join(const fs::path& folder, const std::string& source) {
        std::vector<fs::directory_entry> entries(fs::recursive_directory_iterator(folder), {});
        for (const fs::directory_entry& entry : entries) {
            const std::string name = GameFileName(entry.path().lexically_relative(folder).generic_string());
            if (entry.is_directory()) {
                fs::create_directories(world_ / name);
                continue;
            }
            const auto [owner, added] = owners_.emplace(Lower(name), source);
            if (!added)
                throw std::runtime_error(ShownName(name) + " is written by " + owner->second + " and by " +
                                         source);
            written_[Lower(name)] = {name, source};
            fs::rename(entry.path(), world_ / name);
        }
        fs::remove_all(folder);
    }

    // Where a file named as world.txt names it (relative to the world) is in the world.
    fs::path Path(const std::string& utf8) const { return world_ / GameFileName(utf8); }

    // Whether a source wrote the file (a name relative to the world as the descriptions name it, any
    // case).
    bool Has(const std::string& utf8) const {
        try {
            return owners_.contains(Lower(GameFileName(utf8)));
        } catch (const std::runtime_error&) {
            return false; // no name the game could open
        }
    }

    // Each file written (its name relative to the world, as written) and its source, in the names' order.
    const std::map<std::string, std::pair<std::string, std::string>>& Written() const { return written_; }

private:
    fs::path world_;
    std::map<std::string, std::string> owners_;
    std::map<std::string, std::pair<std::string, std::string>> written_;
};

class Builder {
public:
    Builder(fs::path data, fs::path world)
        : data_(std::move(data)), world_(std::move(world)), out_(world_ / "source"), sources_(world_) {}

    void Run() {
        if (Adpcm_Init(Adpcm_VersionOf()) != 0)
            throw std::runtime_error("the APC library does not start");
        Source("the discs' markers", [&] {
            for (int disc = 1; disc <= kDiscCount; ++disc)
                WriteMarker(disc);
        });
        std::vector<Line> lines = ReadLines(data_ / "world.txt");
        for (Line& line : lines)
            line.warnings = &warnings_;
        for (const Line& line : lines)
            if (line.words[0] == "soundfile" && line.words.size() >= 5 &&
                Folder("", line.words[2]) == Folder("", "apc\\dial"))
                recordedVoices_.insert(line.words[1] + " " + Lower(line.words[3]));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t first = i;
            itemLines_.emplace(lines[i].Where(), lines[i]);
            try {
                Source(lines[i].Where(), [&] {
                    try {
                        i = Item(lines, i);
                    } catch (const DescriptionFaults&) {
                        throw;
                    } catch (const description_text::DescriptionFileError&) {
                        throw;
                    } catch (const std::exception& e) {
                        lines[i].Fail(e.what());
                    }
                });
            } catch (const DescriptionFaults&) {
                throw;
            } catch (const description_text::DescriptionFileError&) {
                throw;
            } catch (const std::exception& e) {
                // A file an earlier line wrote already: named at this item's line with the first place.
                lines[first].Fail(e.what());
            }
        }
        CodeSource("the puzzles' views", "puzzles", WritePuzzleViews);
        CodeSource("the views of the puzzles kept in variables", "variable-puzzles",
                   WriteVariablePuzzleViews);
        CodeSource("the views of the puzzles of random numbers", "random-puzzles", WriteRandomPuzzleViews);
        CodeSource("the spider web's views", "spider", WriteSpiderViews);
        CodeSource("the canoe's views", "canoe", WriteCanoeViews);
        const std::vector<std::string> unread = ReadBack();
        // What the descriptions name is resolved once the whole world is written; every fault is named at
        // once.
        WorldDescriptions descriptions;
        descriptions.data = data_;
        descriptions.scenes = sceneDescriptions_;
        descriptions.chapters = chapters_;
        descriptions.defnames = defnames_;
        descriptions.messages = messages_;
        descriptions.dialogueCommands = dialogueCommands_;
        descriptions.dialogueDescriptions = dialogueDescriptions_;
        descriptions.writtenByCode = DescriptionsWrittenByCode();
        descriptions.built = world_;
        descriptions.written = [&](const std::string& name) { return sources_.Has(name); };
        // A refused build names the files the game would not take, then the warnings too, in the table's
        // order.
        std::string all;
        for (const std::string& fault : unread)
            all += (all.empty() ? "" : "\n") + fault;
        bool refused = !unread.empty();
        for (const BrokenReference& broken : CheckReferences(descriptions)) {
            all += (all.empty() ? "" : "\n") + Shown(broken, data_);
            refused = refused || broken.error;
            if (!broken.error)
                warnings_.push_back(Shown(broken, data_));
        }
        if (refused)
            throw DescriptionFaults(all);
    }

    const std::vector<std::string>& Warnings() const { return warnings_; }

    // Called once the world is written, before it is read back (a test damages it there).
    std::function<void(const fs::path&)> beforeReadBack;

    static void KeepCodeViews(const fs::path& folder) { KeptCodeViews() = folder; }

private:
    // Every file the world has read back as the game reads it; what the game would refuse is named at the
    // item's line that wrote it, one report a file.
    std::vector<std::string> ReadBack() {
        if (beforeReadBack)
            beforeReadBack(world_);
        std::vector<std::string> all;
        for (const auto& [lowered, written] : sources_.Written()) {
            const auto& [name, source] = written;
            const std::string fault = GameReadFault(world_, name);
            if (fault.empty())
                continue;
            const std::string what = "the game cannot take " + ShownName(name) + " that it writes: " + fault;
            const auto item = itemLines_.find(source);
            all.push_back(item != itemLines_.end()
                              ? Tools::LineReport(item->second.file, item->second.number, "error", what)
                              : name + " (written by " + source + "): error: " + what);
        }
        return all;
    }

    // Runs a source of the world in a folder of its own, laid out as the world, and joins its files.
    template <typename Write> void Source(const std::string& name, Write&& write) {
        fs::remove_all(out_);
        for (int disc = 1; disc <= kDiscCount; ++disc) {
            fs::create_directories(DataFolder(disc) / "warp");
            fs::create_directories(DataFolder(disc) / "apc");
        }
        for (const char* folder : {"wam", "scenar", "loc", "spr"})
            fs::create_directories(out_ / "install" / folder);
        write();
        sources_.Join(out_, name);
    }

    // A source written by the builder's own code alone, the same in every world: with a folder to keep
    // them in (KeepCodeViewsIn), its files are written once there and copied from it after.
    void CodeSource(const std::string& name, const char* id, void (*write)(const fs::path&)) {
        Source(name, [&] {
            if (KeptCodeViews().empty())
                return write(out_);
            const fs::path kept = KeptCodeViews() / id;
            if (fs::is_directory(kept))
                return fs::copy(kept, out_,
                                fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            write(out_);
            // Whole or not at all, whichever process keeps them first.
            const fs::path partial = kept.string() + "." + std::to_string(getpid());
            fs::create_directories(KeptCodeViews());
            fs::copy(out_, partial, fs::copy_options::recursive);
            std::error_code error;
            fs::rename(partial, kept, error);
            if (error)
                fs::remove_all(partial);
        });
    }

    static fs::path& KeptCodeViews() {
        static fs::path folder;
        return folder;
    }

    // Every item a line of world.txt may start with, as Item takes them.
    static bool IsItem(const std::string& word) {
        static const std::set<std::string> kItems = {
            "scene",   "install", "font",      "view",    "tgaview", "sound",   "soundfile",
            "marks",   "video",   "videofile", "overlay", "spw",     "bank",    "interface",
            "credits", "menus",   "tol3d",     "head",    "stands",  "dialogue"};
        return kItems.contains(word);
    }

    // The item of the line; gives the last line it took.
    std::size_t Item(const std::vector<Line>& lines, std::size_t i) {
        const Line& line = lines[i];
        const std::string& what = line.words[0];
        if (what == "scene")
            Scene(line);
        else if (what == "install")
            Install(line);
        else if (what == "font")
            Font(line);
        else if (what == "view" || what == "tgaview")
            return View(lines, i);
        else if (what == "sound")
            Sound(line);
        else if (what == "soundfile")
            SoundFile(line);
        else if (what == "marks")
            Marks(line);
        else if (what == "video")
            Video(line);
        else if (what == "videofile")
            VideoFile(line);
        else if (what == "overlay")
            Overlay(line);
        else if (what == "spw")
            Spw(line);
        else if (what == "bank")
            Bank(line);
        else if (what == "interface")
            Interface(line);
        else if (what == "credits" || what == "menus")
            return PageFiles(lines, i, what == "credits" ? Credits(line) : Menus(line));
        else if (what == "tol3d")
            Tol3D(line);
        else if (what == "head")
            Head(line);
        else if (what == "stands")
            Stands(line);
        else if (what == "dialogue")
            Dialogue(line);
        else
            line.Fail("unknown item " + what);
        return i;
    }

    fs::path DataFolder(int disc) const { return DataFolder(out_, disc); }
    static fs::path DataFolder(const fs::path& root, int disc) {
        return root / ("disc" + std::to_string(disc)) / "datas_t2";
    }

    int Disc(const Line& line, std::size_t i) const {
        const int disc = line.Int(i);
        if (disc < 1 || disc > kDiscCount)
            line.Fail("disc " + line.words[i] + " is not 1 to 4");
        return disc;
    }

    // A bank of count numbered squares of that size.
    static std::vector<SprTool::BankSprite> Squares(int count, int size) {
        std::vector<SprTool::BankSprite> sprites;
        for (int n = 0; n < count; ++n) {
            SprTool::BankSprite sprite;
            sprite.picture = SprTool::RgbaPicture(size, size);
            RgbPicture label(size, size);
            DrawText(label, 1, (size - 16) / 2, 1, std::to_string(n), {255, 255, 255});
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    std::uint8_t* p = sprite.picture.At(x, y);
                    const bool ink = label.At(x, y)[0] != 0;
                    const bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
                    p[0] = ink || frame ? 255 : static_cast<std::uint8_t>(40 + 50 * (n % 4));
                    p[1] = ink || frame ? 255 : static_cast<std::uint8_t>(60 + 30 * (n % 5));
                    p[2] = ink || frame ? 255 : 120;
                    p[3] = 255;
                }
            sprite.hotX = size / 2;
            sprite.hotY = size / 2;
            sprites.push_back(std::move(sprite));
        }
        return sprites;
    }

    // Disc n holds the marker file of disc n, and no other.
    void WriteMarker(int disc) const {
        const fs::path path = DataFolder(disc) / "spf" / kTolDiscMarkers[disc - 1];
        fs::create_directories(path.parent_path());
        SprTool::WriteBank(path.string(), Squares(1, 16), {});
    }

    void Scene(const Line& line) {
        line.Takes(3, "scene NAME DESCRIPTION");
        const std::string text = description_text::ReadDescriptionFile(data_ / line.words[2]);
        const std::string description = (data_ / line.words[2]).string();
        // The scene file's names and texts in the game's code page.
        const scene_tool::DescriptionResult result =
            scene_tool::BuildFromDescription(GameText(data_ / line.words[2]));
        if (!result.ok)
            throw DescriptionFaults(Tools::ReaderErrorReport(description, result.error));
        WriteBytes(out_ / "install" / "wam" / line.words[1], result.bytes);
        try {
            scenes_[line.words[2]] = ReadSceneViews(text);
        } catch (const std::runtime_error& e) {
            throw DescriptionFaults(Tools::ReaderErrorReport(description, e.what()));
        }
        sceneDescriptions_.emplace_back(line.words[1], line.words[2]);
    }

    void Install(const Line& line) {
        line.Takes(3, "install FOLDER FILE");
        // Read from a folder of the descriptions' or not, written under its own name: the game reads no
        // folder of its own under FOLDER.
        const std::string name = fs::path(Slashed(line.words[2])).filename().string();
        const std::string folder = Lower(line.words[1]), file = Lower(name);
        if (const std::string fixed = FixedFolder(file);
            !fixed.empty() && (Folder("", line.words[1]) / name).parent_path() != fs::path(fixed))
            line.Fail(name + " is installed into " + line.words[1] +
                      ", where the game does not read it: the game reads " + name + " from " + fixed +
                      " (install " + fixed + " " + line.words[2] + ")");
        if (folder == "scenar" && file == "defnames.con")
            defnames_ = line.words[2];
        else if (folder == "scenar" && fs::path(file).extension() == ".con")
            chapters_.push_back(line.words[2]);
        else if (folder == "loc" && file == "messages.txt")
            messages_ = line.words[2];
        else if (folder == "scenar" && file.starts_with("com"))
            dialogueCommands_.push_back(line.words[2]);
        WriteBytes(Folder(out_ / "install", line.words[1]) / name, WithCrLf(GameText(data_ / line.words[2])));
    }

    // The first world's own dialogues (IR): the sample's, the puzzles', the greenhouse's, and those of a
    // modder's description when the line names one; a voice for each reply, but for the replies a modder
    // recorded on the same disc (a soundfile line in apc\dial writes those).
    void Dialogue(const Line& line) {
        line.Takes(2, 3, "dialogue DISC [DESCRIPTION]");
        std::string more;
        if (line.words.size() > 2) {
            const fs::path description = data_ / line.words[2];
            more = ReadText(description, Tools::input_bounds::kDescription);
            std::string reports;
            for (const std::string& fault : DialogueTool::DescriptionFaults(more))
                reports +=
                    (reports.empty() ? "" : "\n") + Tools::ReaderErrorReport(description.string(), fault);
            if (!reports.empty())
                throw DescriptionFaults(reports);
            dialogueDescriptions_.push_back(line.words[2]);
        }
        const int disc = Disc(line, 1);
        const std::string own = PoetDialogues() + GreenhouseDialogues();
        CheckDialogues(line, own, more);
        DialogueTool::WriteFirstWorldDialogue(out_ / "install", out_ / ("disc" + std::to_string(disc)),
                                              own + more);
        std::vector<fs::path> recorded;
        for (const fs::directory_entry& entry : fs::directory_iterator(DataFolder(disc) / "apc" / "dial"))
            if (recordedVoices_.contains(line.words[1] + " " + Lower(entry.path().filename().string())))
                recorded.push_back(entry.path());
        for (const fs::path& voice : recorded)
            fs::remove(voice);
    }

    // The dialogue files the item writes, read back as the game starts each dialogue: a fault is named at
    // the line of the modder's description that made it, or as the item's own.
    void CheckDialogues(const Line& line, const std::string& own, const std::string& more) {
        const std::string builtIn = DialogueTool::SampleDescriptionText() + own;
        DialogueTool::Description all;
        std::string error;
        if (!DialogueTool::ParseDescription(builtIn + more, &all, &error))
            line.Fail("the item's dialogues do not parse: " + error);
        const std::vector<DialogueTool::GameFault> faults = DialogueTool::FindGameFaults(all);
        const int ownLines = static_cast<int>(std::count(builtIn.begin(), builtIn.end(), '\n'));
        std::string reports;
        for (const DialogueTool::GameFault& fault : faults) {
            if (fault.line <= ownLines || line.words.size() <= 2)
                line.Fail("the item's own dialogues: " + fault.what);
            reports +=
                (reports.empty() ? "" : "\n") + Tools::LineReport((data_ / line.words[2]).string(),
                                                                  fault.line - ownLines, "error", fault.what);
        }
        if (!reports.empty())
            throw DescriptionFaults(reports);
    }

    void Font(const Line& line) {
        line.Takes(3, "font FILE SYSTEM-FILE");
        // Written as it stands, read within the bound past which the game reads no font.
        const std::string font = Tools::ReadBoundedFile(line.words[2], Tools::input_bounds::kFont);
        WriteBytes(out_ / "install" / "loc" / line.words[1], font.data(), font.size());
    }

    std::size_t View(const std::vector<Line>& lines, std::size_t at) {
        const Line& line = lines[at];
        line.Takes(4, line.words[0] + " PANORAMA DISC DESCRIPTION");
        const auto scene = scenes_.find(line.words[3]);
        if (scene == scenes_.end())
            line.Fail("scene " + line.words[3] + " is not listed before its views");
        const auto view = std::find_if(scene->second.begin(), scene->second.end(),
                                       [&](const SceneView& v) { return v.name == line.words[1]; });
        if (view == scene->second.end())
            line.Fail(line.words[3] + " has no view " + line.words[1]);
        std::array<RgbPicture, 6> faces;
        std::array<bool, 6> done{};
        // The line that gave each face, so that a face given twice names the first.
        std::array<const Line*, 6> givenAt{};
        std::size_t i = at + 1;
        for (; i < lines.size() && lines[i].words[0] == "panoramafile"; ++i) {
            const Line& face = lines[i];
            if (i > at + 1)
                face.Fail("the view " + line.words[1] + " has its panorama from " + lines[i - 1].Where() +
                          " already");
            face.Takes(2, "panoramafile FILE");
            const RgbPicture panorama = PanoramaPicture(face);
            for (std::size_t k = 0; k < 6; ++k)
                faces[k] = FaceOfPanorama(panorama, static_cast<int>(k));
            done.fill(true);
        }
        for (; i < lines.size() && (lines[i].words[0] == "face" || lines[i].words[0] == "facefile"); ++i) {
            const Line& face = lines[i];
            const bool painted = face.words[0] == "face";
            if (painted)
                face.TakesAtLeast(6, "face CODE R G B LABEL...");
            else
                face.Takes(3, "facefile CODE FILE");
            const auto code = std::find(kFaceCodes.begin(), kFaceCodes.end(), face.words[1]);
            if (code == kFaceCodes.end())
                face.Fail("face " + face.words[1] + " is not one of ft bk up dn lf rt");
            const int index = static_cast<int>(code - kFaceCodes.begin());
            if (const Line* first = givenAt[static_cast<std::size_t>(index)]) {
                const std::string missing = MissingFaces(lines, i);
                face.Fail("face " + face.words[1] + " of view " + line.words[1] + " is given at " +
                          first->Where() + " already" +
                          (missing.empty() ? "" : "; no line gives the face " + missing));
            }
            givenAt[static_cast<std::size_t>(index)] = &face;
            faces[static_cast<std::size_t>(index)] =
                painted ? PaintFace(index, face.Colour(2), face.Rest(5), view->zones) : FacePicture(face);
            done[static_cast<std::size_t>(index)] = true;
        }
        // A line that is no item at all ended the face lines: it is named, not the view.
        if (i < lines.size() && !IsItem(lines[i].words[0]))
            lines[i].Fail("unknown item " + lines[i].words[0]);
        if (std::count(done.begin(), done.end(), true) != 6) {
            const std::string missing = MissingFaces(lines, at + 1);
            line.Fail("view " + line.words[1] + " needs six face lines, one of each face: " + missing +
                      (missing.find(' ') == std::string::npos ? " is" : " are") + " missing");
        }
        const fs::path warp = DataFolder(Disc(line, 2)) / "warp";
        if (line.words[0] == "view") {
            WritePanorama(warp / line.words[1], faces);
        } else {
            const std::string& name = line.words[1];
            if (name.size() < 8)
                line.Fail("view " + name + " is not a prefix, four digits and an extension");
            for (std::size_t k = 0; k < 6; ++k)
                WriteTga(warp / TgaFaceName(name, kFaceCodes[k]), faces[k]);
        }
        return i - 1;
    }

    // The faces no face line of the view's block gives, the block's lines around the one at "from".
    static std::string MissingFaces(const std::vector<Line>& lines, std::size_t from) {
        const auto isFace = [&](std::size_t k) {
            return lines[k].words[0] == "face" || lines[k].words[0] == "facefile";
        };
        std::size_t begin = from;
        while (begin > 0 && isFace(begin - 1))
            --begin;
        std::set<std::string> given;
        for (std::size_t k = begin; k < lines.size() && isFace(k); ++k)
            if (lines[k].words.size() > 1)
                given.insert(lines[k].words[1]);
        std::string missing;
        for (const char* code : kFaceCodes)
            if (!given.contains(code))
                missing += std::string(missing.empty() ? "" : " ") + code;
        return missing;
    }

    // A face a modder drew: taken as it is, the view's zones not drawn on it.
    RgbPicture FacePicture(const Line& line) const {
        return PictureFile(line, "the face picture", line.words[2], kFaceSize, kFaceSize, "a face");
    }

    // A panorama a modder's tool stitched: equirectangular, twice as wide as high.
    RgbPicture PanoramaPicture(const Line& line) const {
        const std::string& file = line.words[1];
        RgbPicture picture = AnyPicture(line, "the panorama", file);
        if (picture.width != 2 * picture.height)
            FaultAt(line, "the panorama " + file + " is " + std::to_string(picture.width) + " x " +
                              std::to_string(picture.height) +
                              " pixels: an equirectangular panorama is twice as wide as high");
        return picture;
    }

    // A picture file of the descriptions' folder, which must have that size.
    RgbPicture PictureFile(const Line& line, const std::string& what, const std::string& file, int width,
                           int height, const std::string& whose) const {
        RgbPicture picture = AnyPicture(line, what, file);
        if (picture.width != width || picture.height != height)
            FaultAt(line, what + " " + file + " is " + std::to_string(picture.width) + " x " +
                              std::to_string(picture.height) + " pixels: " + whose + " is " +
                              std::to_string(width) + " x " + std::to_string(height));
        return picture;
    }

    RgbPicture AnyPicture(const Line& line, const std::string& what, const std::string& file) const {
        NeedInputFile(line, what, file);
        try {
            return Tools::ReadPictureFile(data_ / file);
        } catch (const Tools::PictureFileError& e) {
            FaultAt(line, what + " " + file + " " + e.what());
        }
    }

    void NeedInputFile(const Line& line, const std::string& what, const std::string& file) const {
        if (const std::string fault = Tools::InputFileFault(data_ / file); !fault.empty())
            FaultAt(line, what + " " + file + " cannot be taken: " + fault);
    }

    // A fault of a line named as editors jump to it: its file is named with the descriptions' folder
    // already.
    [[noreturn]] static void FaultAt(const Line& line, const std::string& what) { line.Fail(what); }

    void Sound(const Line& line) {
        line.TakesAtLeast(8, "sound DISC FOLDER FILE RATE CHANNELS REPEAT NOTE...");
        const apc_tool::PcmSound pcm = Tones(line, 7, line.Int(4), line.Int(5), line.Int(6));
        std::vector<std::uint8_t> apc;
        std::string error;
        if (!apc_tool::EncodeApc(pcm, &apc, &error))
            line.Fail(error);
        const fs::path path = Folder(DataFolder(Disc(line, 1)), line.words[2]) / line.words[3];
        WriteBytes(path, apc);
    }

    // A recording a modder made: the WAV file's samples as they are.
    void SoundFile(const Line& line) {
        line.Takes(5, "soundfile DISC FOLDER FILE WAV");
        const std::string& file = line.words[4];
        NeedInputFile(line, "the sound", file);
        std::vector<std::uint8_t> wav;
        try {
            wav = Tools::ReadBoundedFile<std::vector<std::uint8_t>>(data_ / file,
                                                                    Tools::input_bounds::kWavSound);
        } catch (const Tools::InputTooLarge& e) {
            FaultAt(line, "the sound " + file + " " + e.fault());
        } catch (const std::runtime_error&) {
            FaultAt(line, "the sound " + file + " cannot be taken: it cannot be read");
        }
        std::string error;
        apc_tool::PcmSound pcm;
        if (!apc_tool::ParseWav(wav.data(), wav.size(), file, &pcm, &error))
            FaultAt(line, "the sound " + error);
        // A voice of no samples ends its reply before its subtitle is read; a reply meant silent is marked
        // voiceless, and the item dialogue writes it a silent voice of its subtitle's length.
        if (pcm.samples.empty())
            FaultAt(line,
                    "the sound " + file + " cannot be taken: it holds no sample" +
                        (Folder("", line.words[2]) == Folder("", "apc\\dial")
                             ? "; for a reply heard in silence, leave out this line and mark the reply " +
                                   fs::path(line.words[3]).stem().string() +
                                   " voiceless in its dialogue description"
                             : ""));
        std::vector<std::uint8_t> apc;
        if (!apc_tool::EncodeApc(pcm, &apc, &error))
            FaultAt(line, "the sound " + file + ": " + error);
        WriteBytes(Folder(DataFolder(Disc(line, 1)), line.words[2]) / line.words[3], apc);
    }

    void Marks(const Line& line) {
        line.TakesAtLeast(6, "marks DISC FOLDER FILE MUSIC FRAME...");
        // The frames first: the rest of a name a blank cut stands there, and is said so.
        std::vector<std::uint32_t> frames;
        for (std::size_t i = 5; i < line.words.size(); ++i)
            frames.push_back(static_cast<std::uint32_t>(line.Int(i)));
        // The music is a file an earlier line wrote.
        const fs::path written = sources_.Path(
            (Folder(DataFolder({}, Disc(line, 1)), line.words[2]) / line.words[4]).generic_string());
        if (!fs::is_regular_file(written))
            line.Fail("the music " + line.words[4] + " is written by no line before");
        const std::string music = ReadText(written, Tools::input_bounds::kApcSound);
        const fs::path folder = Folder(DataFolder(Disc(line, 1)), line.words[2]);
        std::vector<std::uint8_t> spp;
        std::string error;
        if (!apc_tool::WriteMarks(std::vector<std::uint8_t>(music.begin(), music.end()), frames, &spp,
                                  &error))
            line.Fail(error);
        WriteBytes(folder / line.words[3], spp);
    }

    void Video(const Line& line) {
        line.TakesAtLeast(5, "video DISC FILE KIND FRAMES [TEXT...]");
        if (const std::string& kind = line.words[3]; kind != "title" && kind != "scene" && kind != "travel")
            line.Fail("video kind " + kind + " is not title, scene or travel" + Tools::CutFileNameHint(kind));
        WriteVideo(DataFolder(Disc(line, 1)) / "hnm" / line.words[2],
                   VideoFrames(line.words[3], line.Int(4), line.Rest(5)));
    }

    // A video a modder made: each file of the folder a frame, in the order of their names.
    void VideoFile(const Line& line) {
        line.Takes(4, "videofile DISC FILE FOLDER");
        const std::string& folder = line.words[3];
        if (!fs::is_directory(data_ / folder))
            FaultAt(line, "the video's frames " + folder + " are not a folder");
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(data_ / folder))
            if (!entry.is_directory())
                names.push_back(entry.path().filename().string());
        if (names.empty())
            FaultAt(line, "the video's frames folder " + folder + " holds no picture");
        std::sort(names.begin(), names.end());
        std::vector<RgbPicture> frames;
        for (const std::string& name : names)
            frames.push_back(PictureFile(line, "the video frame", (fs::path(folder) / name).generic_string(),
                                         640, 480, "a frame"));
        WriteVideo(DataFolder(Disc(line, 1)) / "hnm" / line.words[2], frames);
    }

    // The figure of a character walking across the travel video, one sprite a frame at its place.
    void Overlay(const Line& line) {
        line.Takes(7, "overlay DISC FILE FRAMES R G B");
        const int frames = line.Int(3);
        std::vector<SprTool::BankSprite> sprites;
        for (int f = 0; f < frames; ++f) {
            SprTool::BankSprite sprite;
            sprite.picture = SoftFigure(30, line.Colour(4));
            sprite.x = 80 + f * (480 / std::max(1, frames));
            sprite.y = 300;
            sprites.push_back(std::move(sprite));
        }
        const fs::path path = DataFolder(Disc(line, 1)) / "spf" / line.words[2];
        fs::create_directories(path.parent_path());
        SprTool::WriteBank(path.string(), sprites, {});
    }

    // A view animation: the figure on its face, moving right, the part past the face's right edge on
    // the next face.
    void Spw(const Line& line) {
        line.Takes(16, "spw DISC PREFIX STATE NUMBER VIEW PREVIOUS FRAMES FACE X Y STEP RADIUS R G B");
        const int frames = line.Int(7);
        const auto code = std::find(kFaceCodes.begin(), kFaceCodes.end(), line.words[8]);
        if (code == kFaceCodes.end())
            line.Fail("face " + line.words[8] + " is not one of ft bk up dn lf rt");
        const int face = static_cast<int>(code - kFaceCodes.begin());
        const int x = line.Int(9), y = line.Int(10), step = line.Int(11), radius = line.Int(12);
        const SprTool::RgbaPicture figure = SoftFigure(radius, line.Colour(13));
        std::vector<SpwTool::SpwFrame> spwFrames;
        for (int f = 0; f < frames; ++f) {
            SpwTool::SpwFrame frame;
            // A character at rest bobs up and down; one that walks keeps its height.
            const int left = x + f * step - radius;
            const int top =
                y - radius + (step == 0 ? static_cast<int>(6 * std::sin(f * 2 * M_PI / frames)) : 0);
            Place(frame, face, figure, left, top);
            spwFrames.push_back(std::move(frame));
        }
        const std::string name =
            SpwTool::SpwFileName(line.words[2], line.words[3][0], line.Int(4), line.Int(5), line.Int(6));
        const fs::path path = DataFolder(Disc(line, 1)) / "spw" / name;
        fs::create_directories(path.parent_path());
        SpwTool::WriteSpw(path.string(), spwFrames, {});
    }

    static void Place(SpwTool::SpwFrame& frame, int face, const SprTool::RgbaPicture& figure, int left,
                      int top) {
        const int width = figure.width;
        const int inside = std::clamp(kFaceSize - left, 0, width);
        if (inside > 0)
            frame.faces[static_cast<std::size_t>(face)] = Part(figure, 0, inside, left, top);
        const int next = kFaceOnTheRight[static_cast<std::size_t>(face)];
        if (inside < width && next >= 0)
            frame.faces[static_cast<std::size_t>(next)] =
                Part(figure, inside, width - inside, std::max(0, left + inside - kFaceSize), top);
    }

    static SpwTool::SpwFacePicture Part(const SprTool::RgbaPicture& figure, int from, int width, int left,
                                        int top) {
        SpwTool::SpwFacePicture part;
        part.present = true;
        part.picture = SprTool::RgbaPicture(width, figure.height);
        for (int y = 0; y < figure.height; ++y)
            std::copy_n(figure.At(from, y), static_cast<std::size_t>(width) * 4, part.picture.At(0, y));
        part.left = left;
        part.top = top;
        return part;
    }

    void Interface(const Line& line) {
        line.Takes(2, "interface FILE");
        WriteInterfaceBank(out_ / "install" / "spr" / line.words[1]);
    }

    // The page backgrounds each writes, for the pagefile lines after it.
    std::vector<std::string> Credits(const Line& line) {
        line.Takes(2, "credits COUNT");
        return WriteCreditsBackgrounds(out_ / "install" / "spr" / "menu", line.Int(1));
    }

    std::vector<std::string> Menus(const Line& line) {
        line.Takes(2, "menus FILE");
        WriteBytes(Folder(out_ / "install", "loc") / fs::path(Slashed(line.words[1])).filename(),
                   WithCrLf(GameText(data_ / line.words[1])));
        return WriteMenuBanks(out_ / "install" / "spr" / "menu");
    }

    // The page backgrounds a modder drew, on the lines after the item that wrote the generated ones: each
    // replaces one of them, at its size.
    std::size_t PageFiles(const std::vector<Line>& lines, std::size_t at,
                          const std::vector<std::string>& written) {
        const fs::path menu = out_ / "install" / "spr" / "menu";
        std::size_t i = at + 1;
        for (; i < lines.size() && lines[i].words[0] == "pagefile"; ++i) {
            const Line& line = lines[i];
            line.Takes(3, "pagefile BACKGROUND FILE");
            const std::string& page = line.words[1];
            fs::path background;
            for (const std::string& name : written)
                if (Lower(name) == Lower(page))
                    background = menu / name;
            if (background.empty()) {
                std::string names;
                for (const std::string& name : written)
                    names += (names.empty() ? "" : ", ") + name;
                FaultAt(line, page + " is not a page background that the line " +
                                  std::to_string(lines[at].number) + " writes: " + names);
            }
            // The generated background's size, from its TGA header.
            const std::string header = ReadText(background, Tools::input_bounds::kPicture).substr(0, 18);
            const auto word = [&](std::size_t offset) {
                return static_cast<std::uint8_t>(header[offset]) |
                       static_cast<std::uint8_t>(header[offset + 1]) << 8;
            };
            WriteTga(background, PictureFile(line, "the page picture", line.words[2], word(12), word(14),
                                             "the background " + page));
        }
        return i - 1;
    }

    void Tol3D(const Line& line) {
        line.Takes(2, "tol3d DISC");
        Tools::WriteTol3DSample(DataFolder(Disc(line, 1)) / "3d");
    }

    void Head(const Line& line) {
        line.Takes(3, "head DISC FILE");
        Tools::WriteSampleHead(DataFolder(Disc(line, 1)) / "3d", line.words[2]);
    }

    // A character's further stands: the game loads a resident's stands one after another up to the
    // first without a face, and each it looks for and misses is an error in its log.
    void Stands(const Line& line) {
        line.TakesAtLeast(3, "stands DISC FILE...");
        const int disc = Disc(line, 1);
        for (std::size_t i = 2; i < line.words.size(); ++i)
            Tools::WriteSampleHeadDatabase(DataFolder(disc) / "3d", line.words[i]);
    }

    void Bank(const Line& line) {
        line.Takes(4, "bank FILE COUNT SIZE");
        SprTool::BankOptions options;
        options.hotSpots = true;
        SprTool::WriteBank((out_ / "install" / "spr" / line.words[1]).string(),
                           Squares(line.Int(2), line.Int(3)), options);
    }

    fs::path data_;
    fs::path world_;
    // The folder of the source being run.
    fs::path out_;
    Sources sources_;
    std::map<std::string, std::vector<SceneView>> scenes_;
    // Each scene file described here and its description.
    std::vector<std::pair<std::string, std::string>> sceneDescriptions_;
    std::vector<std::string> warnings_;
    std::vector<std::string> chapters_;
    std::string defnames_, messages_;
    std::vector<std::string> dialogueCommands_;
    std::vector<std::string> dialogueDescriptions_;
    // The voices soundfile lines write, by disc and name.
    std::set<std::string> recordedVoices_;
    // The line of each item of world.txt, by its source's name (Line::Where).
    std::map<std::string, Line> itemLines_;
};

} // namespace

void KeepCodeViewsIn(const fs::path& folder) {
    Builder::KeepCodeViews(folder);
}

void BuildWorld(const fs::path& dataFolder, const fs::path& outFolder, std::vector<std::string>* warnings) {
    BuildWorld(dataFolder, outFolder, warnings, {});
}

const Tools::GameOnDisk& PlayingGame() {
    static const Tools::GameOnDisk game{"tolvaren2", kTolMainTitle, "tolvaren2"};
    return game;
}

void BuildWorld(const fs::path& dataFolder, const fs::path& outFolder, std::vector<std::string>* warnings,
                const std::function<void(const fs::path& world)>& beforeReadBack) {
    Tools::RefuseWhileTheGamePlaysFrom(PlayingGame(), outFolder, false);
    Tools::BuildBeside(outFolder, WorldParts(), [&](const fs::path& world) {
        Builder builder(dataFolder, world);
        builder.beforeReadBack = beforeReadBack;
        builder.Run();
        if (warnings != nullptr)
            *warnings = builder.Warnings();
        // A game started while it was written is not given it either.
        Tools::RefuseWhileTheGamePlaysFrom(PlayingGame(), outFolder, false);
    });
}

} // namespace Velkgen::World1

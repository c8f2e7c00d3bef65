#include "tools/world2/world2_read_back.h"

#include "engine/media/adpcm.h"
#include "engine/scene/wam.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/dialog_file.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/core/tga_pixels.h"
#include "game2/movie/movie_chunks.h"
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_header.h"
#include "game2/movie/movie_reader.h"
#include "game2/scenes/jpeg.h"
#include "game2/scenes/spr_bank.h"
#include "game2/scenes/spw_anim.h"
#include "game2/scenes/warp_view.h"
#include "game2/screens/hyper_text.h"
#include "game2/script/scene_file.h"
#include "game2/script/script.h"
#include "game2/script/script_vars.h"
#include "game2/sound/sound_player.h"
#include "game2/sound/sound_tables.h"
#include "game2/sound/wav_file.h"
#include "platform/debug_sink.h"
#include "platform/working_folder.h"
#include "plugins/codec/codec.h"
#include "tools/scene/wam_description.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_list.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

// What the game's readers warn of while one reads: kept, not printed, to be told as the reason; their
// routine lines are not faults.
class Told {
public:
    Told()
        : saved_(platform::SetDebugSink([this](std::string_view text, platform::DebugKind kind) {
              if (kind == platform::DebugKind::Warning)
                  text_ += std::string(text);
          })) {}
    ~Told() { platform::SetDebugSink(std::move(saved_)); }
    Told(const Told&) = delete;
    Told& operator=(const Told&) = delete;
    // What was told, on one line, without the game's "Warning: " marks.
    std::string Text() const {
        std::string out;
        for (std::size_t at = 0; at < text_.size();) {
            std::size_t end = text_.find('\n', at);
            if (end == std::string::npos)
                end = text_.size();
            std::string line = text_.substr(at, end - at);
            if (line.rfind("Warning: ", 0) == 0)
                line = line.substr(9);
            if (!line.empty())
                out += (out.empty() ? "" : "; ") + line;
            at = end + 1;
        }
        return out;
    }

private:
    platform::DebugSink saved_;
    std::string text_;
};

// The game's words for a file it refuses, or what its reader's result says.
std::string Why(const Told& told, const char* refused) {
    const std::string text = told.Text();
    return text.empty() ? refused : text;
}

// The description a written text of "Data\Game" is made of: the first named, and every other joined to it.
struct GameText {
    const char* written;
    std::vector<const char*> descriptions;
    // The game's reader of the file: true when it takes it.
    bool (*read)(const std::string& path);
    // Read in lines of at most kVariableLineBytes bytes.
    bool fixedLines = false;
};

// The game's reader of a kind of file, on a table of its own.
template <class Table, bool (Table::*Load)(const char*)> bool Reads(const std::string& path) {
    Table table;
    return (table.*Load)(path.c_str());
}
constexpr auto ReadsDefinitions = Reads<DefTable, &DefTable::Load>;
constexpr auto ReadsVariables = Reads<IntVarTable, &IntVarTable::Load>;
constexpr auto ReadsLegends = Reads<LegendFile, &LegendFile::Open>;
constexpr auto ReadsDialogueLines = Reads<DialogFile, &DialogFile::Open>;
constexpr auto ReadsAmbiences = Reads<AmbientTable, &AmbientTable::Load>;
constexpr auto ReadsMusicList = Reads<MusicList, &MusicList::Open>;
constexpr auto ReadsScript = Reads<Script, &Script::LoadText>;

// A text table's Load takes its marks too.
bool ReadsTexts(const std::string& path) {
    TextTable table;
    return table.Load(path.c_str());
}

const std::vector<GameText>& GameTexts() {
    static const std::vector<GameText> kTexts = {
        {"Nelom.msg", {"Nelom.msg", "Map.msg", "Menus.msg", "PuzzlesA.msg", "PuzzlesB.msg"}, ReadsTexts},
        {"Nelom.def", {"Nelom.def"}, ReadsDefinitions, true},
        {"Nelom.var",
         {"Nelom.var", "Map.var", "Effects.var", "PuzzlesA.var", "PuzzlesB.var"},
         ReadsVariables,
         true},
        {"Visit.var", {"Visit.var", "Map.var", "PuzzlesA.var", "PuzzlesB.var"}, ReadsVariables, true},
        {"Nelom.min", {"Nelom.min", "Menus.min", "PuzzlesB.min"}, ReadsTexts},
        {"Nelom.Leg", {"Nelom.Leg", "PuzzlesA.leg"}, ReadsLegends},
        {"Nelom.amb", {"Nelom.amb"}, ReadsAmbiences},
        {"Nelom.mus", {"Nelom.mus"}, ReadsMusicList},
        {"Nelom.scp",
         {"Nelom.scp", "Map.scp", "Yard.scp", "Effects.scp", "PuzzlesA.scp", "PuzzlesB.scp", "Menus.scp"},
         ReadsScript},
        {"NelomDlg.scp", {"NelomDlg.scp"}, ReadsScript},
        {"Visit.scp", {"Visit.scp"}, ReadsScript},
        {"Nelom.dlg", {"Nelom.dlg"}, ReadsDialogueLines},
    };
    return kTexts;
}

// A description's lines as the game's text mode reads them (CR-LF or LF ends a line), numbered from 1.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// The game's definitions reader refuses a category of more entries than its table holds: the line of the
// first entry past them.
int LineOfTooManyDefinitions(const fs::path& description) {
    int entries = 0, number = 0;
    bool inCategory = false;
    for (const std::string& raw : TextLines(ReadFile(description))) {
        ++number;
        const std::size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == ';' || raw.compare(start, 2, "//") == 0)
            continue;
        if (raw[start] == '#') {
            inCategory = raw.compare(start, 4, "#end") != 0 && raw.compare(start, 4, "#END") != 0;
            entries = 0;
            continue;
        }
        if (inCategory && ++entries > DefTable::kMaxEntries)
            return number;
    }
    return 0;
}

// The world.txt line of the item that wrote a file of the disc's or the install's "Data" (the folder's
// name and the file's), 0 when the builder drew it from no item.
int ItemLine(const ListedWorld& listed, const std::string& folder, const std::string& file) {
    const auto found = listed.itemLines.find(Lower("data\\" + folder + "\\" + file));
    if (found != listed.itemLines.end())
        return found->second;
    if (Lower(folder) != "warp")
        return 0;
    // A view's faces: "TPft0001.jpg" (the code's letters, the face, its digits), "TP0001.jp6", "TP0001".
    const std::string stem = Lower(fs::path(file).stem().string());
    for (const auto& [code, line] : listed.views) {
        const std::string lower = Lower(code);
        if (stem == lower || (stem.size() == lower.size() + 2 && stem.substr(0, 2) == lower.substr(0, 2) &&
                              stem.substr(4) == lower.substr(2)))
            return line;
    }
    return 0;
}

// A file the game refuses: at the item's line that wrote it, or as the builder's own fault.
[[noreturn]] void Refused(const fs::path& descriptions, int line, const std::string& shown,
                          const std::string& why) {
    const std::string text = "the game does not take " + shown + " written from it: " + why;
    if (line > 0)
        throw LineFault(descriptions / "world.txt", line, text);
    throw std::runtime_error("the builder wrote " + shown + ", which the game does not take: " + why);
}

// ---- the movies

// The game's player opening the movie: its header's checks, then every block and chunk as the play thread
// takes them, and as many pictures as the header counts. Empty when it plays whole.
std::string MovieFault(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return "it cannot be opened";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(file, std::fclose);
    std::uint8_t header[kMovieHeaderSize] = {};
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return "it is shorter than a movie's header";
    MovieHeaderInfo info;
    if (const int code = MovieCheckHeader(header, info); code != kMovieOk)
        return MovieDescribeCode(code, header);
    std::fseek(file, 0, SEEK_END);
    if (const std::string damage = MovieDescribeDamage(header, static_cast<std::uint64_t>(std::ftell(file)));
        !damage.empty())
        return damage;
    std::rewind(file);
    MovieReader reader;
    if (const int code = reader.Open(file, info.dataSize, 8, 8); code != kMovieOk)
        return MovieDescribeCode(code, header);
    std::uint8_t skipped[kMovieHeaderSize];
    reader.Read(skipped, sizeof skipped);
    MovieChunkReader chunks(reader, info.paddedChunks);
    std::uint32_t pictures = 0;
    std::vector<std::uint8_t> payload;
    for (;;) {
        MovieChunk chunk;
        int code = chunks.NextHead(chunk);
        if (code == kMovieOk) {
            payload.resize(chunk.payload.read);
            code = chunks.ReadPayload(chunk, payload.data());
        }
        if (code != kMovieOk) {
            if (chunks.State() == kMovieFailed)
                return MovieDescribeCode(code, header);
            break;
        }
        if (MovieIsImageTag(chunk.head.tag))
            ++pictures;
    }
    if (pictures < info.frameCount)
        return "it holds " + std::to_string(pictures) + " of the " + std::to_string(info.frameCount) +
               " pictures its header counts";
    return {};
}

// ---- the sounds

std::string SoundFault(const std::string& path) {
    Told told;
    std::int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    bool opened = false;
    // The game readies the decoder at start; a builder run from any program asks for that program's.
    Adpcm_Init(Adpcm_VersionOf());
    if (IsApcPath(path.c_str())) {
        SoundChannel channel;
        opened = ApcWholeOpen(path.c_str(), &bytes, &rate, &bits, &channels, &channel);
        if (opened)
            ApcClose(&channel);
    } else {
        WavState state;
        opened = WavOpen(path.c_str(), &bytes, &rate, &bits, &channels, &state);
        if (opened)
            WavClose(&state);
        else if (!state.error.empty())
            return state.error;
    }
    if (!opened || !told.Text().empty())
        return Why(told, "its reader refuses it");
    return {};
}

// ---- the pictures

std::string PictureFault(const std::string& path) {
    Told told;
    const std::string extension = Lower(fs::path(path).extension().string());
    bool read = true;
    if (extension == ".jpg" || extension == ".jpeg") {
        std::vector<std::uint16_t> pixels;
        std::int32_t width = 0, height = 0;
        read = Jpeg_LoadPicture(path.c_str(), true, pixels, width, height);
    } else if (extension == ".tga") {
        std::int32_t width = 0, height = 0, bits = 0;
        std::unique_ptr<std::uint8_t[]> pixels;
        read = LoadTgaPixels(path.c_str(), width, height, bits, pixels);
    } else if (extension == ".spr") {
        SprBank bank;
        read = bank.Load(path.c_str());
    } else if (extension == ".spw" || extension == ".spz") {
        // An animation's bank, plain or packed, as the view loads it.
        SpwAnim animation;
        read = animation.Load(path.c_str(), 0, 0, 15);
    }
    if (!read || !told.Text().empty())
        return Why(told, "its reader refuses it");
    return {};
}

// ---- the panoramas

// The game's view loading its panorama as it enters the view: the file named as the code, the .jp6, or
// the six faces, their sizes fitted as the game fits them. Empty when it loads without a word.
std::string PanoramaFault(const std::string& code) {
    Told told;
    WarpView view;
    view.InitCamera(640, 480);
    if (!view.LoadPanorama(MbString(("Data\\Warp\\" + code).c_str())) || !told.Text().empty())
        return Why(told, "its loader refuses it");
    return {};
}

// ---- the scene files

std::string* g_sceneTold = nullptr;
void NoteScene(const char* text) {
    if (g_sceneTold != nullptr)
        *g_sceneTold += (g_sceneTold->empty() ? "" : "; ") + std::string(text);
}

// The game's scene reader under the game's rules, its reports kept rather than shown in its box.
std::string SceneFault(const std::string& path) {
    WamReaderRules rules = wam_second_game_rules();
    rules.warn = NoteScene;
    rules.warnStray = NoteScene;
    std::string told;
    g_sceneTold = &told;
    const bool read = wam_load_game(path, rules);
    g_sceneTold = nullptr;
    wam_free_game();
    if (!read || !told.empty())
        return told.empty() ? std::string("its reader refuses it") : told;
    return {};
}

// The install's and the disc's files of a folder, with their names as written.
std::vector<fs::path> FilesOf(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

WrittenFiles WrittenSoFar(const fs::path& built) {
    WrittenFiles files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(built, error))
        if (entry.is_regular_file())
            files.emplace(entry.path(), entry.last_write_time());
    return files;
}

void CheckItemsKept(const fs::path& descriptions, const ListedWorld& listed, const fs::path& built,
                    const WrittenFiles& before) {
    for (const auto& [path, written] : WrittenSoFar(built)) {
        const auto was = before.find(path);
        if (was == before.end() || was->second == written)
            continue;
        const std::string folder = path.parent_path().filename().string(), file = path.filename().string();
        if (const int line = ItemLine(listed, folder, file); line > 0)
            throw LineFault(descriptions / "world.txt", line,
                            "Data\\" + folder + "\\" + file +
                                " is drawn by the builder itself after this item, and would replace what the "
                                "item writes");
    }
}

void CheckFixedPlaces(const fs::path& descriptions) {
    // The descriptions the builder takes by their names from the folder itself: the texts of "Data\\Game"
    // and the parts it joins to them, the credits, the logo's list, the pages and the demo's list.
    std::set<std::string> names = {"world.txt", "Nelom.cr0",        "Nelom.crd",
                                   "Logo.lst",  "Encyclopedia.txt", "Demo.txt"};
    for (const GameText& text : GameTexts())
        names.insert(text.descriptions.begin(), text.descriptions.end());
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(descriptions, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_regular_file())
            files.push_back(entry->path());
    std::sort(files.begin(), files.end());
    for (const std::string& name : names) {
        if (fs::exists(descriptions / name))
            continue;
        // Beside where it is read, in another case: the world's file, out of its place.
        std::vector<std::string> inFolders;
        for (const fs::path& file : files) {
            if (Lower(file.filename().string()) != Lower(name))
                continue;
            if (file.parent_path().lexically_relative(descriptions) == ".")
                throw LineFault(file, 0,
                                "the builder reads " + name + " by that name, in that case: " +
                                    file.filename().string() + " is not read; rename it " + name);
            inFolders.push_back(file.lexically_relative(descriptions).generic_string());
        }
        // Only in folders of it (a modder's notes, or the file put there): the fault is the file missing
        // where the build reads it, and the others are named as not read.
        if (!inFolders.empty()) {
            std::string others;
            for (const std::string& other : inFolders)
                others += (others.empty() ? "" : ", ") + other;
            throw LineFault(descriptions / name, 0,
                            "the builder reads " + name +
                                " from the descriptions' folder itself, and it is not there: " + others +
                                (inFolders.size() > 1 ? " are" : " is") +
                                " not read; move the world's there");
        }
    }
}

void CheckReadLines(const fs::path& descriptions) {
    for (const GameText& text : GameTexts()) {
        if (!text.fixedLines)
            continue;
        for (const char* name : text.descriptions) {
            const fs::path description = descriptions / name;
            if (!fs::exists(description))
                continue;
            int number = 0;
            for (const std::string& line : TextLines(ToGameText(ReadFile(description)))) {
                ++number;
                if (line.size() > static_cast<std::size_t>(kVariableLineBytes))
                    throw LineFault(description, number,
                                    "the line is " + std::to_string(line.size()) +
                                        " bytes long, and the game " + "reads " + text.written +
                                        " in lines of at most " + std::to_string(kVariableLineBytes) +
                                        " bytes: the rest would be read " + "as more lines");
            }
        }
    }
}

void ReadBackWorld(const fs::path& descriptions, const ListedWorld& listed, const fs::path& staged) {
    // Read from the game's folders, the builder's own paths taken whole.
    const fs::path built = fs::absolute(staged);
    const fs::path source = fs::absolute(descriptions);
    // The files are opened by their data names, as the game does from its folder (the install) and from
    // the disc's.
    const auto dataName = [](const std::string& folder, const std::string& file) {
        return "Data\\" + folder + "\\" + file;
    };
    {
        const platform::WorkingFolder game(built / "install");
        // The texts of "Data\Game", in the order the game loads them.
        for (const GameText& text : GameTexts()) {
            const std::string name = dataName("Game", text.written);
            if (!fs::exists(built / "install" / "Data" / "Game" / text.written))
                continue;
            Told told;
            if (text.read(name) && told.Text().empty())
                continue;
            const fs::path first = descriptions / text.descriptions.front();
            const int line = text.read == ReadsDefinitions
                                 ? LineOfTooManyDefinitions(source / text.descriptions.front())
                                 : 0;
            const std::string why = line > 0 ? "its category holds more than " +
                                                   std::to_string(DefTable::kMaxEntries) + " entries"
                                             : Why(told, "its reader refuses it");
            throw LineFault(first, line,
                            "the game does not load " + name + " written from it" +
                                (text.descriptions.size() > 1 ? " and the descriptions joined to it" : "") +
                                ": " + why);
        }

        // The scene files.
        for (const ListedScene& scene : listed.scenes)
            if (const std::string why = SceneFault(dataName("Game", scene.file)); !why.empty())
                Refused(descriptions, ItemLine(listed, "Game", scene.file), dataName("Game", scene.file),
                        why);

        // The encyclopaedia's pages, each as its screen opens it.
        if (!listed.pages.empty()) {
            Told told;
            HyperText pages;
            const std::string name = dataName("Game", "Nelom.dem");
            if (!pages.Load(name.c_str()))
                Refused(descriptions, ItemLine(listed, "Game", "Nelom.dem"), name,
                        Why(told, "it does not open"));
            for (const Tools::HyperTextPage& page : listed.pages)
                if (!pages.GotoPage(page.key.c_str()) || !told.Text().empty()) {
                    const std::size_t at = listed.pagesText.find("key=" + page.key);
                    const int line =
                        at == std::string::npos
                            ? 0
                            : 1 + static_cast<int>(std::count(
                                      listed.pagesText.begin(),
                                      listed.pagesText.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
                    throw LineFault(listed.pagesFile, line,
                                    "the game's encyclopaedia does not open the page " + page.key + " of " +
                                        name + " written from it: " +
                                        Why(told, pages.GetPageCount() >= 256
                                                      ? "it indexes the first 256 pages alone"
                                                      : "its reader refuses the page"));
                }
        }

        // The fonts the game loads at start, each of the type it asks for.
        for (int n = 1; n <= 6; ++n) {
            const std::string name = dataName("Font", "font0" + std::to_string(n) + ".vkf");
            Told told;
            BitmapFont font;
            if (!font.Load(name.c_str(), BitmapFont::European) || !told.Text().empty())
                Refused(descriptions, 0, name, Why(told, "its reader refuses it"));
        }
    }

    // Each view's panorama, as the game loads it on entering the view; a panorama file's faces are coded
    // as movie pictures, which the game's codec decodes.
    Codec_RegisterBuiltIn();
    {
        const platform::WorkingFolder disc(built / "disc");
        std::set<std::string> loaded;
        for (const ListedScene& scene : listed.scenes)
            for (const scene_tool::DescribedRecord& record : scene.records)
                if (const auto* vue = std::get_if<scene_tool::Vue>(&record.record);
                    vue != nullptr && loaded.insert(Lower(vue->name)).second)
                    if (const std::string why = PanoramaFault(vue->name); !why.empty()) {
                        const std::string shown = "the panorama Data\\Warp\\" + vue->name;
                        const int line = ItemLine(listed, "Warp", vue->name);
                        if (line == 0)
                            throw std::runtime_error("the builder wrote " + shown +
                                                     ", which the game does not take: " + why);
                        Refused(descriptions, line, shown, why);
                    }
    }

    // The pictures and banks of "Data\Spr", the animations' banks, the pages' pictures, the disc's sounds.
    const struct {
        const char* part;
        const char* folder;
        bool sounds;
    } kFolders[] = {{"install", "Spr", false}, {"disc", "Spr", false},  {"disc", "Doczone", false},
                    {"disc", "Spw", false},    {"disc", "Sound", true}, {"disc", "Music", true},
                    {"disc", "Dialog", true}};
    for (const auto& folder : kFolders) {
        const platform::WorkingFolder root(built / folder.part);
        for (const fs::path& path : FilesOf(built / folder.part / "Data" / folder.folder)) {
            const std::string file = path.filename().string();
            const std::string extension = Lower(path.extension().string());
            if (folder.sounds && extension != ".apc" && extension != ".wav")
                continue;
            const std::string name = dataName(folder.folder, file);
            if (const std::string why = folder.sounds ? SoundFault(name) : PictureFault(name); !why.empty())
                Refused(descriptions, ItemLine(listed, folder.folder, file), name, why);
        }
    }

    // The disc's movies.
    for (const fs::path& path : FilesOf(built / "disc" / "Data" / "FMV")) {
        const std::string extension = Lower(path.extension().string());
        if (extension != ".hnm" && extension != ".hns")
            continue;
        if (const std::string why = MovieFault(path); !why.empty())
            Refused(descriptions, ItemLine(listed, "FMV", path.filename().string()),
                    dataName("FMV", path.filename().string()), why);
    }
}

} // namespace Velkgen::World2

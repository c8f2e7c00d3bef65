/*
 * Holds the file and report steps the world builders share. Writers either replace a file or add
 * to its end, and check the stream afterwards. AppendScript builds on them: it joins a script to
 * the game's and records where its lines landed.
 */
#include "tools/world2/world2_files.h"

#include "game2/script/script_lines.h"
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Velkgen::World2 {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, std::string_view bytes) {
    // A bare file name has no parent, and there is then no folder to make.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Descriptions, mostly; the builder's own texts and the JPEG pictures read here never start with a
// byte-order mark.
std::string ReadFile(const fs::path& path) {
    return description_text::ReadDescriptionFile(path);
}

void Append(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string Lower(std::string text) {
    // Only A-Z change, by adding 32; accented letters of any code page stay as they are, so names
    // differing in the case of those stay distinct.
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

std::set<std::string> FolderFiles(const fs::path& folder) {
    std::set<std::string> files;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            files.insert(Lower(entry.path().filename().string()));
    return files;
}

std::string LineReport(const fs::path& file, int line, const std::string& text, bool warning) {
    return Tools::LineReport(file.string(), line, warning ? "warning" : "error", text);
}

DescriptionError LineFault(const fs::path& file, int line, const std::string& text) {
    return DescriptionError(LineReport(file, line, text));
}

DescriptionError LineFault(const fs::path& file, const std::string& reported) {
    return DescriptionError(Tools::ReaderErrorReport(file.string(), reported));
}

void AppendScript(const fs::path& joined, const fs::path& description, const std::string& before) {
    const std::string lead = ToGameText(before);
    const std::string text = ToGameText(ReadFile(description));
    const std::string held = fs::exists(joined) ? ReadFile(joined) : std::string();
    const long first =
        std::count(held.begin(), held.end(), '\n') + std::count(lead.begin(), lead.end(), '\n') + 1;
    Append(joined, lead + text);
    // The entry is made from the converted text, the same bytes that were joined.
    Append(fs::path(joined.string() + ".lines"),
           ScriptLines_Entry(description.filename().string(), static_cast<std::int32_t>(first), text));
}

} // namespace Velkgen::World2

// Any bytes as the dialogue texts: indexed, then the text of every entry found and of a few other names,
// and whether each is marked voiceless.
#include "fuzz/scratch_folder.h"
#include "game2/core/dialog_file.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.dlg", std::string(reinterpret_cast<const char*>(data), size));
    DialogFile file;
    file.Open("fuzz.dlg");
    fuzz_files::Check(file.GetCount() >= 0 && file.GetCount() <= DialogFile::kMaxEntries);
    std::vector<std::string> names{"", "HR001", "a"};
    for (std::int32_t i = 0; i < file.GetCount() && i < 64; ++i) {
        fuzz_files::Check(std::strlen(file.GetName(i)) < DialogFile::kNameSize);
        names.push_back(file.GetName(i));
    }
    for (const std::string& name : names) {
        const MbString text = file.GetText(name.c_str());
        fuzz_files::Check(text.GetByteLength() <= static_cast<std::int32_t>(size));
        // A mark is a line of the file.
        fuzz_files::Check(!file.IsVoiceless(name.c_str()) || size >= sizeof DialogFile::kVoicelessMark - 1);
    }
    file.Close();
    return 0;
}

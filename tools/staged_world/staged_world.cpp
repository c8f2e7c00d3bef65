#include "tools/staged_world/staged_world.h"

namespace Velkgen::Tools {

namespace fs = std::filesystem;

void BuildBeside(const fs::path& out, const std::vector<std::string>& parts,
                 const std::function<void(const fs::path& staged)>& build) {
    fs::path target = fs::absolute(out).lexically_normal();
    if (!target.has_filename())
        target = target.parent_path();
    const fs::path staged = target.parent_path() / (target.filename().string() + ".building");
    fs::remove_all(staged);
    fs::create_directories(staged);
    try {
        build(staged);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staged, ignored);
        throw;
    }
    fs::create_directories(target);
    for (const std::string& part : parts) {
        fs::remove_all(target / part);
        if (fs::exists(staged / part))
            fs::rename(staged / part, target / part);
    }
    fs::remove_all(staged);
}

} // namespace Velkgen::Tools

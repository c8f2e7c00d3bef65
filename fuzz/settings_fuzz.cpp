// Any bytes as a settings file, read with the first game's keys and with the environment's: a line the
// reader cannot take ends the reading as the program would end (code 2); otherwise every value given
// is one of the file's keys and is what its rule accepts.
#include "fuzz/scratch_folder.h"
#include "platform/process.h"
#include "platform/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace {

// The reader's warnings and stop lines go to stderr; one a run is enough for the fuzzer's log.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(2)) {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
    }

private:
    int saved_;
};

void Read(std::span<const platform::SettingRule> keys) {
    const std::string path = (fuzz_files::ScratchPath() / "velkgen.cfg").string();
    try {
        platform::ExitInterception intercept;
        QuietStderr quiet;
        for (const auto& [key, value] : platform::ReadSettingsFile(path, keys)) {
            const platform::SettingRule* rule = nullptr;
            for (const platform::SettingRule& r : keys)
                if (key == r.name)
                    rule = &r;
            fuzz_files::Check(rule != nullptr && !platform::SettingError(*rule, value));
        }
    } catch (const platform::ProcessExit& exit) {
        fuzz_files::Check(exit.code == platform::kBadSettingExitCode);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_files::WriteScratchFile("velkgen.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
    Read(platform::GameSettingsKeys());
    Read(platform::EnvironmentSettings());
    return 0;
}

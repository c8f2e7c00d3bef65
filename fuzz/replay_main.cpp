// Runs a fuzz target without libFuzzer: every file of the given folders (or the given files), then each
// of them with bytes changed, then generated inputs. The inputs are the same on every run.
// "fuzz_replay TARGET FOLDER|FILE...", TARGET one of the targets the program holds.
#include "fuzz/replay_targets.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// Changed variants made of each seed that is not empty, beyond the one run of the seed as it
// stands.
constexpr int kMutationsPerFile = 64;
constexpr int kGeneratedInputs = 2000;

// The fixed start value makes the sequence repeat from run to run. The state wraps at 32 bits, and
// the shift drops its low eight bits, which repeat with short periods in such a generator. Results
// stay below 2^24.
struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

const Velkgen::FuzzTarget* FindTarget(std::string_view name) {
    for (const Velkgen::FuzzTarget& target : Velkgen::FuzzTargets())
        if (name == target.name)
            return &target;
    return nullptr;
}

// A file that cannot be opened comes back empty, and main still runs it once as an empty input.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    const Velkgen::FuzzTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET [FOLDER|FILE]...; the targets:");
        for (const Velkgen::FuzzTarget& known : Velkgen::FuzzTargets())
            std::fprintf(stderr, " %s", known.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // An empty vector may pass a null pointer with size 0, so a target must look at the size
    // before it reads. The target's return value is ignored.
    const auto run = [target](const std::vector<std::uint8_t>& input) {
        target->run(input.data(), input.size());
    };

    // Seeds are all read before the first run, so files a target writes cannot change them.
    // Folders are not searched below their first level, and a path that is neither a folder nor a
    // regular file is skipped.
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    seeds.push_back(ReadFile(entry.path()));
        } else if (std::filesystem::is_regular_file(path)) {
            seeds.push_back(ReadFile(path));
        }
    }

    // One sequence feeds both the variants and the generated inputs, so adding a seed or changing
    // its length shifts every input after it.
    Lcg random;
    for (const auto& seed : seeds) {
        run(seed);
        // An empty seed gets no variants: the position below is taken modulo the size, which would
        // divide by zero.
        for (int m = 0; m < kMutationsPerFile && !seed.empty(); ++m) {
            std::vector<std::uint8_t> input = seed;
            const int changes = 1 + static_cast<int>(random.Next() % 8);
            for (int c = 0; c < changes; ++c)
                input[random.Next() % input.size()] = static_cast<std::uint8_t>(random.Next());
            // About one variant in four is cut. The + 1 lets the full length be drawn too: a
            // 10-byte input keeps 0 to 10 bytes and never grows.
            if (random.Next() % 4 == 0)
                input.resize(random.Next() % (input.size() + 1));
            run(input);
        }
    }
    for (int g = 0; g < kGeneratedInputs; ++g) {
        std::vector<std::uint8_t> input(random.Next() % 512);
        for (auto& byte : input)
            byte = static_cast<std::uint8_t>(random.Next());
        run(input);
    }
    std::printf("replayed %zu files and their variants, and %d generated inputs\n", seeds.size(),
                kGeneratedInputs);
    return 0;
}

// Runs a fuzz target without libFuzzer: every file of the given folders (or the given files), then each
// of them with bytes changed, then generated inputs. The inputs are the same on every run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kMutationsPerFile = 64;
constexpr int kGeneratedInputs = 2000;

struct Lcg {
    std::uint32_t state = 12345;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

void Run(const std::vector<std::uint8_t>& input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    seeds.push_back(ReadFile(entry.path()));
        } else if (std::filesystem::is_regular_file(path)) {
            seeds.push_back(ReadFile(path));
        }
    }

    Lcg random;
    for (const auto& seed : seeds) {
        Run(seed);
        for (int m = 0; m < kMutationsPerFile && !seed.empty(); ++m) {
            std::vector<std::uint8_t> input = seed;
            const int changes = 1 + static_cast<int>(random.Next() % 8);
            for (int c = 0; c < changes; ++c)
                input[random.Next() % input.size()] = static_cast<std::uint8_t>(random.Next());
            if (random.Next() % 4 == 0)
                input.resize(random.Next() % (input.size() + 1));
            Run(input);
        }
    }
    for (int g = 0; g < kGeneratedInputs; ++g) {
        std::vector<std::uint8_t> input(random.Next() % 512);
        for (auto& byte : input)
            byte = static_cast<std::uint8_t>(random.Next());
        Run(input);
    }
    std::printf("replayed %zu files and their variants, and %d generated inputs\n", seeds.size(),
                kGeneratedInputs);
    return 0;
}

// The file layer's input stream: reads of every size across its buffer and straight into the caller's
// memory, a read past the end, and a file that does not open.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "engine/tol3d/file_stream.h"

#include <numeric>

namespace tol3d_testing {
namespace {

using FileStreamTest = Tol3DTest;

// Reads one patterned file through TolFileInputStream in several splits and checks that the joined
// pieces equal the file's start. The same loop checks the end-of-file state and that the stream
// holds its file open only while it lives.
TEST_F(FileStreamTest, ReadsOfEverySizeGiveTheFileInOrder) {
    std::string data(200 * 1024 + 17, '\0');
    // i * 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern, so a block taken
    // from the wrong place shows.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    testing_files::WriteFile(folder_ / "stream.bin", data);

    const struct {
        const char* name;
        std::vector<std::size_t> reads;
    } cases[] = {
        {"small reads across the buffer", {1, 3, 4090, 10, 70000, 1, 5000}},
        {"one read of everything", {data.size()}},
        {"a read past the end", {100, data.size()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file was written as stream.bin, so the name is matched without regard to case.
        TolFileInputStream stream("STREAM.BIN", platform::bounds::kDatabase);
        ASSERT_TRUE(stream.Opened());
        EXPECT_EQ(stream.Size(), data.size());
        std::string got;
        for (const std::size_t n : c.reads) {
            std::string piece(n, '?');
            stream.read(piece.data(), static_cast<std::streamsize>(n));
            got.append(piece.data(), static_cast<std::size_t>(stream.gcount()));
        }
        const std::size_t asked = std::accumulate(c.reads.begin(), c.reads.end(), std::size_t{0});
        ASSERT_EQ(got.size(), std::min(asked, data.size()));
        EXPECT_TRUE(got == data.substr(0, got.size()));
        // Reading exactly the whole size does not set end of file; asking for 100 bytes more does.
        EXPECT_EQ(stream.eof(), asked > data.size());
        EXPECT_EQ(TolFile_GetOpenCount(), 1);
    }
    EXPECT_EQ(TolFile_GetOpenCount(), 0);

    TolFileInputStream missing("missing.bin", platform::bounds::kDatabase);
    EXPECT_FALSE(missing.Opened());
    EXPECT_EQ(missing.Size(), 0u);
    char byte = 0;
    EXPECT_FALSE(missing.read(&byte, 1));
}

} // namespace
} // namespace tol3d_testing

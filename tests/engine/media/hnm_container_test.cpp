// HNM files: the header, reading blocks into the block buffer, and walking their chunks.
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/media/hnm.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"
#include "tools/hnm/hnm_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

using HnmTool::Bytes;
using HnmTool::ChunkTag;

// Overwrites four bytes already in the buffer, lowest byte first, so 0x40001 is stored as 01 00 04
// 00. The buffer is not grown: at + 4 must not exceed its size.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A chunk as raw bytes: size field, tag, two unread bytes, payload.
Bytes RawChunk(std::uint32_t size, const char (&tag)[3], Bytes payload) {
    // The size goes in exactly as given and is not checked against the payload, so a test can
    // state a size that is wrong. An honest size counts these eight head bytes too: 12 for a
    // payload of four.
    const Bytes head = {static_cast<std::uint8_t>(size),
                        static_cast<std::uint8_t>(size >> 8),
                        static_cast<std::uint8_t>(size >> 16),
                        static_cast<std::uint8_t>(size >> 24),
                        static_cast<std::uint8_t>(tag[0]),
                        static_cast<std::uint8_t>(tag[1]),
                        0,
                        0};
    payload.insert(payload.begin(), head.begin(), head.end());
    return payload;
}

// A block of raw chunks; its head holds the length, with extra bits in the top byte if asked.
Bytes RawBlock(const std::vector<Bytes>& chunks, std::uint32_t topByte = 0) {
    // Four bytes are kept free for the head, which can only be filled in once all chunks are
    // appended, because the length counts the head as well.
    Bytes b(4);
    for (const Bytes& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    // The shift binds tighter than the or. One 12-byte chunk gives length 16, and with topByte
    // 0x7F the head becomes 0x7F000010.
    PutU32(b, 0, static_cast<std::uint32_t>(b.size()) | topByte << 24);
    return b;
}

// Blocks joined this way have no file header in front, so the first one lies at offset 0, where a
// freshly opened file is read.
Bytes Cat(std::vector<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// An absent chunk gives "(none)" instead of an empty string, so it can't be confused with a chunk
// whose payload is empty.
std::string Text(const TolHnm_Chunk& c) {
    return c ? std::string(c.data, c.data + c.size) : "(none)";
}

// Files in a folder of their own; fatal reports are written down instead of ending the program.
class HnmContainerTest : public testing::Test {
protected:
    void SetUp() override {
        // Open passes a bare file name, so the temporary folder has to be the working folder
        // before any test body runs.
        working_.emplace(folder_.Path());
        TolFatalHooks hooks;
        // With a quit hook that does nothing, control comes back to the code that reported, and
        // the tests can check the value it then returns.
        hooks.quit = [](int) {};
        previousHooks_ = TolDebug_SetFatalHooks(hooks);
        previousSink_ = platform::SetDebugSink([this](std::string_view text) { output_ += text; });
    }
    void TearDown() override {
        // The file is closed while its folder is still the working folder. The sink is put back
        // because the one installed in SetUp holds a pointer to this fixture.
        Close();
        platform::SetDebugSink(previousSink_);
        TolDebug_SetFatalHooks(previousHooks_);
        working_.reset();
    }

    // Writes the bytes as a file and opens it, closing the one opened before.
    TolFileHandle Open(const Bytes& bytes) {
        Close();
        testing_files::WriteFile(folder_.Path() / "blocks.hnm", std::string(bytes.begin(), bytes.end()));
        // The name is in capitals although the file was written in small letters, so opening must
        // ignore case. The reports quote the name as it is spelled here.
        file_ = TolFile_Open("BLOCKS.HNM", kTolFileRead);
        // An ASSERT can't be used in a function that returns a value, so after a failed open the
        // test goes on with a null handle.
        EXPECT_NE(file_, nullptr);
        return file_;
    }
    void Close() {
        if (file_ != nullptr)
            TolFile_Close(file_);
        // Both Open and TearDown call Close; clearing the handle keeps a second call from closing
        // the same file twice.
        file_ = nullptr;
    }

    // The fatal reports since the last call.
    std::vector<std::string> Reports() {
        std::vector<std::string> reports;
        std::istringstream lines(output_);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("ERREUR: ", 0) == 0)
                reports.push_back(line.substr(8));
        // Emptying the text makes each report count once, so one case's report can't show up in
        // the next case's check.
        output_.clear();
        return reports;
    }

    testing_files::TempFolder folder_;
    std::optional<testing_files::WorkingFolder> working_;
    TolFileHandle file_ = nullptr;
    std::string output_;
    TolFatalHooks previousHooks_;
    platform::DebugSink previousSink_;
};

TEST_F(HnmContainerTest, HeaderFieldsAsWritten) {
    HnmTool::HeaderFields fields;
    fields.depth = 15;
    fields.width = 512;
    fields.height = 384;
    const Bytes block = HnmTool::MakeBlock({{ChunkTag("IV"), Bytes(10, 1)}});
    const Bytes file = HnmTool::MakeHnmFile(fields, {block, block, block});
    TolHnm_Header h;
    std::memcpy(h.bytes.data(), file.data(), TolHnm_Header::kSize);
    EXPECT_TRUE(h.HasSignature());
    EXPECT_EQ(h.Depth(), 15);
    EXPECT_EQ(h.Width(), 512);
    EXPECT_EQ(h.Height(), 384);
    EXPECT_EQ(h.FileSize(), file.size());
    EXPECT_EQ(h.FrameCount(), 3u);
    // All three blocks have the same size, so this check holds whichever block the field is taken
    // from.
    EXPECT_EQ(h.ReadAheadSize(), block.size());
    EXPECT_EQ(block.size(), 4u + 8 + 12) << "payloads are padded to 4 bytes";
}

TEST_F(HnmContainerTest, BlockLengths) {
    // The head and the number of body bytes are set apart from each other. The result is the
    // length without the head's four bytes: 0xA5000010 keeps 0x10, which is 16, and gives 12.
    struct Case {
        const char* name;
        std::uint32_t head; // the block head as stored
        std::size_t bodyBytes;
        int result;
        std::string report;
    } cases[] = {
        {"the longest block", 0x40000, 0x3FFFC, 0x3FFFC, ""},
        {"one byte longer", 0x40001, 0x3FFFD, 0,
         "Tol_Hnm:Ubb_load_one_block(BLOCKS.HNM, block at offset 0):len > (BUFCOMPSIZE-4) :262141"},
        {"bits in the top byte are not length", 0xA5000010, 12, 12, ""},
        {"a head without a body", 4, 0, 0,
         "Tol_Hnm:Ubb_load_one_block(BLOCKS.HNM, block at offset 0):len <= 4 :4"},
        {"a length below the head's", 0x01000002, 0, 0,
         "Tol_Hnm:Ubb_load_one_block(BLOCKS.HNM, block at offset 0):len <= 4 :2"},
    };
    for (const Case& c : cases) {
        // The overlong case has its whole body in the file, so its 0 comes from the length check
        // and not from running out of data.
        Bytes file(4 + c.bodyBytes, 0);
        PutU32(file, 0, c.head);
        EXPECT_EQ(Ubb_load_one_block(Open(file)), c.result) << c.name;
        const std::vector<std::string> reports = Reports();
        if (c.report.empty())
            EXPECT_TRUE(reports.empty()) << c.name;
        else
            EXPECT_EQ(reports, std::vector<std::string>{c.report}) << c.name;
    }
    // The panorama loader's reader reports under its own name, naming the file and the block.
    Bytes big(8, 0);
    // Eight bytes of file are enough, since the head alone decides: 0x50000 is 327680, and less
    // the head's four bytes that is the 327676 in the report.
    PutU32(big, 0, 0x50000);
    EXPECT_EQ(Ubb_ReadBlock(Open(big), "TolW512:load_frame()"), 0);
    EXPECT_EQ(Reports(),
              std::vector<std::string>{
                  "TolW512:load_frame(BLOCKS.HNM, block at offset 0):len > (BUFCOMPSIZE-4) :327676"});
}

TEST_F(HnmContainerTest, ChunkWalks) {
    const Bytes iv = RawChunk(12, "IV", {'i', 'v', '1', '.'});
    const Bytes ix = RawChunk(12, "IX", {'i', 'x', '2', '.'});
    const Bytes al = RawChunk(12, "AL", {'a', 'l', '3', '.'});
    const Bytes other = RawChunk(12, "ZZ", {'z', 'z', '4', '.'});
    // Size 13: five payload bytes, but the next chunk starts 12 bytes on, over the fifth.
    Bytes odd = RawChunk(13, "ZZ", {'o', 'd', 'd', '.'});
    // Each block is walked from its start, and the texts are the payloads expected at the end.
    // Where a walk stops early, chunks found before that point still count, and those behind it,
    // like the IX after the size of 4, do not.
    struct Case {
        const char* name;
        Bytes block;
        std::string image, alpha;
    } cases[] = {
        {"an IX chunk is an image", RawBlock({other, ix}), "ix2.", "(none)"},
        {"an AL chunk alone", RawBlock({al}), "(none)", "al3."},
        {"the later of two images wins", RawBlock({iv, al, ix}), "ix2.", "al3."},
        {"a chunk of size 13 advances 12", RawBlock({odd, iv}), "iv1.", "(none)"},
        {"top-byte bits in the head", RawBlock({iv}, 0x7F), "iv1.", "(none)"},
        {"a chunk size below 8 ends the walk", RawBlock({iv, RawChunk(4, "ZZ", {}), ix}), "iv1.", "(none)"},
        {"a chunk size of 0 ends the walk", RawBlock({al, RawChunk(0, "IV", {'x', 'x', 'x', 'x'})}), "(none)",
         "al3."},
        {"a chunk past its block is not used", RawBlock({iv, RawChunk(40, "AL", {'a', 'b', 'c', 'd'})}),
         "iv1.", "(none)"},
        {"a huge chunk size does not wrap", RawBlock({RawChunk(0xFFFFFFF8u, "IV", {1, 2, 3, 4})}), "(none)",
         "(none)"},
    };
    for (const Case& c : cases) {
        const TolHnm_Chunks chunks = TolHnm_ParseBlock(c.block.data(), c.block.size());
        EXPECT_EQ(Text(chunks.image), c.image) << c.name;
        EXPECT_EQ(Text(chunks.alpha), c.alpha) << c.name;
    }
    // The chunk of size 13 keeps its size: five bytes.
    const Bytes alone = RawBlock({RawChunk(13, "IV", {'a', 'b', 'c', 'd', 'e', 0, 0, 0})});
    // The payload is the stated size less the eight head bytes, 13 - 8 = 5. Advancing by 12
    // affects only where the next chunk is looked for.
    EXPECT_EQ(TolHnm_ParseBlock(alone.data(), alone.size()).image.size, 5u);
}

TEST_F(HnmContainerTest, ReadingToTheEndOfTheFile) {
    const Bytes first = HnmTool::MakeBlock({{ChunkTag("IV"), {'o', 'n', 'e', '!'}}});
    const Bytes second =
        HnmTool::MakeBlock({{ChunkTag("IV"), {'t', 'w', 'o', '!'}}, {ChunkTag("AL"), {'m', 'a', 's', 'k'}}});
    TolFileHandle f = Open(Cat({first, second}));
    // The return value leaves out the head: the first block is 4 + 8 + 4 = 16 bytes long and gives
    // 12.
    ASSERT_EQ(Ubb_load_one_block(f), static_cast<int>(first.size()) - 4);
    EXPECT_EQ(Text(TolHnm_ParseBufferedBlock().image), "one!");
    // The parser takes no file; it works on whatever the last successful read left in the buffer,
    // here a block without an alpha chunk.
    EXPECT_FALSE(TolHnm_ParseBufferedBlock().alpha);
    ASSERT_EQ(Ubb_load_one_block(f), static_cast<int>(second.size()) - 4);
    // Past the last block: 0, and the buffer keeps the last block.
    EXPECT_EQ(Ubb_load_one_block(f), 0);
    EXPECT_EQ(Text(TolHnm_ParseBufferedBlock().image), "two!");
    EXPECT_EQ(Text(TolHnm_ParseBufferedBlock().alpha), "mask");
    EXPECT_TRUE(Reports().empty());

    // A file that ends inside a block head: 0, the buffer as it was.
    TolFileHandle stray = Open(Cat({second, Bytes{0x10, 0x00}}));
    // This read has to succeed first, so that the buffer holds a known block when the two stray
    // bytes are met. Open has closed f by now, so f must not be used again.
    ASSERT_GT(Ubb_load_one_block(stray), 0);
    EXPECT_EQ(Ubb_load_one_block(stray), 0);
    EXPECT_EQ(Text(TolHnm_ParseBufferedBlock().alpha), "mask");

    // A file that ends inside a block body: what was read, and only chunks wholly read are used.
    const Bytes cut(second.begin(), second.end() - 2);
    // The head still says 28 bytes but only 26 are there, so the read gives 22. The image chunk
    // ends at byte 16 and is used; the alpha chunk would end at 28 and is dropped.
    TolFileHandle truncated = Open(cut);
    EXPECT_EQ(Ubb_load_one_block(truncated), static_cast<int>(cut.size()) - 4);
    EXPECT_EQ(Text(TolHnm_ParseBufferedBlock().image), "two!");
    EXPECT_FALSE(TolHnm_ParseBufferedBlock().alpha);
}

TEST_F(HnmContainerTest, TheWriterRefusesBlocksLongerThanTheBuffer) {
    // Four bytes of block head, eight of chunk head and this payload come to exactly BUFCOMPSIZE.
    // The payload is a multiple of 4, so no padding is added; one byte more goes over the limit.
    EXPECT_NO_THROW(HnmTool::MakeBlock({{ChunkTag("IV"), Bytes(BUFCOMPSIZE - 12, 0)}}));
    EXPECT_THROW(HnmTool::MakeBlock({{ChunkTag("IV"), Bytes(BUFCOMPSIZE - 11, 0)}}), std::length_error);
}

} // namespace
} // namespace Velkgen

/*
 * These tests hold a stdio-like stream against plain string models of what it must return and
 * store. Each test puts files in a temporary folder, opens them by relative name, and compares
 * reads, positions, sizes and the bytes left on disk with the model. In text mode a CR-LF pair in
 * the file is one LF to the caller, while positions and sizes still count file bytes. One test
 * drives random seeks and reads through the read model, and others cover mode strings, descriptor
 * use, refused seeks and calls after closing.
 */
#include "platform/stdio_stream.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <string>

namespace {

using testing_files::ReadFile;
using testing_files::TempFolder;
using testing_files::WorkingFolder;
using testing_files::WriteFile;

// What a text-mode read of up to count bytes from the file offset gives, and the offset after it.
std::pair<std::string, std::size_t> TextRead(const std::string& raw, std::size_t offset, std::size_t count) {
    // The count limits characters produced, not file bytes used: from "a\r\nb" a count of 2 gives
    // "a\n" and leaves the offset at 3.
    std::string out;
    while (out.size() < count && offset < raw.size()) {
        // Only a CR directly before an LF is dropped, so "\r\r\n" becomes "\r\n". The bounds check
        // keeps a CR that is the last byte of the file.
        if (raw[offset] == '\r' && offset + 1 < raw.size() && raw[offset + 1] == '\n') {
            out += '\n';
            offset += 2;
        } else {
            out += raw[offset++];
        }
    }
    return {out, offset};
}

// Every LF as a CR-LF pair.
std::string WithPairs(const std::string& text) {
    // A CR already in the text is not looked at, so "\r\n" becomes "\r\r\n".
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string ReadAll(platform::StdioStream& stream, std::size_t piece) {
    std::string all, part(piece, '\0');
    // A read of zero ends the loop. Only the first got characters are appended, because a short
    // read leaves older data in the rest of the buffer.
    for (std::size_t got; (got = stream.Read(part.data(), piece)) > 0;)
        all.append(part, 0, got);
    return all;
}

class PlatformStdioStream : public ::testing::Test {
protected:
    // Must stay declared before working_, whose initialiser asks it for the path; members are
    // built in this order and destroyed in reverse.
    TempFolder folder_;
    WorkingFolder working_{folder_.Path()};
};

TEST_F(PlatformStdioStream, TextModeReadsPairsAsLineFeedsInAnyPieces) {
    // A pair straddles the end of the first fill of the buffer and of later ones.
    std::string big(100000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 97)
        big[i] = '\n';
    // These go in after the line feeds so that none is overwritten. A CR at 20479 has its LF at
    // 20480, and the next two pairs follow at steps of 16384.
    for (std::size_t at : {20479u, 36863u, 53247u, 70000u}) {
        big[at] = '\r';
        big[at + 1] = '\n';
    }
    // The last byte is a CR with nothing after it, which must come through as a CR.
    big[99999] = '\r';
    const struct {
        const char* name;
        std::string raw;
    } files[] = {
        {"crlf", "a\r\nbc\r\n"},
        {"lf", "a\nbc\n"},
        {"lone cr", "a\rb\r\r\n\r"},
        {"no end", "a\r\nb"},
        {"ctrl-z", "a\x1A\r\nb"},
        {"empty", ""},
        {"big", big},
    };
    for (const auto& file : files) {
        WriteFile(folder_.Path() / "t.txt", file.raw);
        // Text is never longer than its raw bytes, so the raw size is a sufficient count. The 0x1A
        // byte is expected as ordinary data and does not end the file.
        const std::string expected = TextRead(file.raw, 0, file.raw.size()).first;
        for (std::size_t piece : {1u, 2u, 7u, 4096u, 70000u}) {
            // The file was written as "t.txt", so this open also needs the name to match
            // regardless of case.
            auto stream = platform::StdioStream::Open("T.TXT", "rt");
            ASSERT_NE(stream, nullptr);
            EXPECT_TRUE(stream->IsText());
            EXPECT_EQ(ReadAll(*stream, piece), expected) << file.name << " in pieces of " << piece;
            // The position counts file bytes, not characters delivered: "a\r\nbc\r\n" gives 5
            // characters but ends at 7.
            EXPECT_EQ(stream->Tell(), std::int64_t(file.raw.size())) << file.name;
            EXPECT_EQ(stream->Size(), std::int64_t(file.raw.size())) << file.name;
        }
        auto binary = platform::StdioStream::Open("t.txt", "rb");
        ASSERT_NE(binary, nullptr);
        EXPECT_FALSE(binary->IsText());
        EXPECT_EQ(ReadAll(*binary, 3), file.raw) << file.name;
    }
}

TEST_F(PlatformStdioStream, ReadsAndSeeksBackAtRandomAsTheOracle) {
    // The fixed seed repeats the same sequence on each run, so a failure reported by step number
    // can be reproduced.
    std::mt19937 random(7);
    std::string raw(60000, '\0');
    // CR fills two of the six places, which makes pairs, lone CRs and runs of CRs frequent. The
    // array has no terminator, so sizeof is exactly the number of choices.
    const char alphabet[] = {'\r', '\n', 'a', 'b', '\r', 'c'};
    for (char& c : raw)
        c = alphabet[random() % sizeof alphabet];
    WriteFile(folder_.Path() / "r.txt", raw);
    for (const char* mode : {"rt", "rb"}) {
        const bool text = mode[1] == 't';
        auto stream = platform::StdioStream::Open("r.txt", mode);
        ASSERT_NE(stream, nullptr);
        std::size_t offset = 0;
        for (int step = 0; step < 3000; ++step) {
            switch (random() % 4) {
            case 0: // back a little, as a line reader does
                // The minimum stops the unsigned offset from wrapping: 250 back from 40 gives 0.
                // The target may fall between a CR and its LF, and the LF is then read by itself.
                offset -= std::min<std::size_t>(offset, random() % 300);
                ASSERT_TRUE(stream->Seek(std::int64_t(offset), 0));
                break;
            case 1: // anywhere
                // Offsets reach up to 9 bytes past the end, where a seek must succeed and a read
                // give nothing.
                offset = random() % (raw.size() + 10);
                // Both operands are signed because the distance from the current position can be
                // negative.
                ASSERT_TRUE(stream->Seek(std::int64_t(offset) - stream->Tell(), 1));
                break;
            default:
                break;
            }
            const std::size_t count = random() % 3 == 0 ? random() % 40000 : random() % 300;
            std::string got(count, '\0');
            got.resize(stream->Read(got.data(), count));
            // The offset is clamped to the size since substr throws for a start beyond the end.
            const auto [expected, after] =
                text ? TextRead(raw, std::min(offset, raw.size()), count)
                     : std::pair{raw.substr(std::min(offset, raw.size()), count),
                                 std::min(offset, raw.size()) +
                                     std::min(count, raw.size() - std::min(offset, raw.size()))};
            ASSERT_EQ(got, expected) << mode << " step " << step << " at " << offset;
            // The model's offset after a read past the end is the file size, but the stream stays
            // where it was: from 60007 it must still report 60007, not 60000.
            offset = std::max(after, offset);
            ASSERT_EQ(stream->Tell(), std::int64_t(offset)) << mode << " step " << step;
        }
    }
}

TEST_F(PlatformStdioStream, TextModeWritesLineFeedsAsPairs) {
    std::string many;
    // This makes 10000 line feeds and 20000 "ab", so 50000 characters become 60000 bytes in the
    // file.
    for (int i = 0; i < 30000; ++i)
        many += i % 3 == 0 ? "\n" : "ab";
    const struct {
        std::string written;
        std::string file;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"a\rb\r\n", "a\rb\r\r\n"},
        {many, WithPairs(many)},
    };
    for (const auto& c : cases) {
        auto stream = platform::StdioStream::Open("w.txt", "wt");
        ASSERT_NE(stream, nullptr);
        // In two calls, the second starting where the first left off.
        const std::size_t half = c.written.size() / 2;
        // The result counts the caller's characters, without the CRs added to the file.
        EXPECT_EQ(stream->Write(c.written.data(), half), half);
        EXPECT_EQ(stream->Write(c.written.data() + half, c.written.size() - half), c.written.size() - half);
        // Asked before closing, the size must already include everything written, in file bytes: 4
        // for "a\nb".
        EXPECT_EQ(stream->Size(), std::int64_t(c.file.size()));
        EXPECT_EQ(stream->Tell(), std::int64_t(c.file.size()));
        EXPECT_TRUE(stream->Close());
        EXPECT_EQ(ReadFile(folder_.Path() / "w.txt"), c.file);

        auto binary = platform::StdioStream::Open("w.bin", "wb");
        ASSERT_NE(binary, nullptr);
        EXPECT_EQ(binary->Write(c.written.data(), c.written.size()), c.written.size());
        binary.reset(); // closing writes what waits
        EXPECT_EQ(ReadFile(folder_.Path() / "w.bin"), c.written);
    }
}

TEST_F(PlatformStdioStream, Modes) {
    EXPECT_EQ(platform::StdioStream::Open("missing", "r"), nullptr);
    EXPECT_EQ(platform::StdioStream::Open("missing", "r+b"), nullptr);
    // "w+" is among the refused modes, although "r+" and "a+" are accepted.
    for (const char* bad : {"", "x", "rw", "w+", "rq", "tr"})
        EXPECT_EQ(platform::StdioStream::Open("m.txt", bad), nullptr) << bad;

    // "w" empties, "a" writes at the end whatever the position, "r" does not write.
    WriteFile(folder_.Path() / "m.txt", "old contents");
    auto w = platform::StdioStream::Open("m.txt", "wb");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size(), 0);
    EXPECT_EQ(w->Write("12345", 5), 5u);
    char byte;
    EXPECT_EQ(w->Read(&byte, 1), 0u);
    w.reset();
    auto a = platform::StdioStream::Open("m.txt", "ab");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->Seek(0, 0));
    // The seek to 0 does not move the write: "67" lands after the five bytes present, and the
    // position becomes 7.
    EXPECT_EQ(a->Write("67", 2), 2u);
    EXPECT_EQ(a->Tell(), 7);
    a.reset();
    EXPECT_EQ(ReadFile(folder_.Path() / "m.txt"), "1234567");
    auto r = platform::StdioStream::Open("m.txt", "rb");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Write("x", 1), 0u);
    r.reset();

    // "r+" reads and writes in place, through one position.
    auto update = platform::StdioStream::Open("m.txt", "r+b");
    ASSERT_NE(update, nullptr);
    char two[2];
    EXPECT_EQ(update->Read(two, 2), 2u);
    // No seek separates the read from the write. The read took "12", so "ab" replaces "34" and the
    // next read gives "56".
    EXPECT_EQ(update->Write("ab", 2), 2u);
    EXPECT_EQ(update->Tell(), 4);
    EXPECT_EQ(update->Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "56");
    EXPECT_TRUE(update->Seek(0, 0));
    EXPECT_EQ(ReadAll(*update, 100), "12ab567");
    update.reset();

    // "a+" creates the file, writes at its end and reads from anywhere.
    auto both = platform::StdioStream::Open("New\\Both.txt", "a+t");
    EXPECT_EQ(both, nullptr); // the folder does not exist
    both = platform::StdioStream::Open("both.txt", "a+t");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->Write("one\n", 4), 4u);
    EXPECT_TRUE(both->Seek(0, 0));
    // The stream is still open, so reading must see what it has just written, with the pair turned
    // back into one LF.
    EXPECT_EQ(ReadAll(*both, 2), "one\n");
    EXPECT_EQ(both->Write("two\n", 4), 4u);
    EXPECT_TRUE(both->Seek(0, 0));
    EXPECT_EQ(ReadAll(*both, 100), "one\ntwo\n");
    both.reset();
    EXPECT_EQ(ReadFile(folder_.Path() / "both.txt"), "one\r\ntwo\r\n");
}

// "r+" and "a+" hold one descriptor of the file, as the C library's streams do.
TEST_F(PlatformStdioStream, ReadWriteModesOpenTheFileOnce) {
    const auto descriptors = [] {
        // Listing the directory itself takes a descriptor, but it does so in both counts, so it
        // cancels out in the difference.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    WriteFile(folder_.Path() / "once.txt", "abc");
    for (const char* mode : {"r+b", "a+b", "rb", "ab"}) {
        SCOPED_TRACE(mode);
        const auto before = descriptors();
        auto stream = platform::StdioStream::Open("once.txt", mode);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(descriptors(), before + 1);
    }
}

TEST_F(PlatformStdioStream, SeekRefusalsMoveNothing) {
    WriteFile(folder_.Path() / "s.bin", "0123456789");
    auto stream = platform::StdioStream::Open("s.bin", "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->Seek(4, 0));
    // From 4 this would land at -1, as would -11 from the end of ten bytes. Origin 3 is none of
    // start (0), current (1) or end (2), and INT64_MAX added to 4 overflows.
    EXPECT_FALSE(stream->Seek(-5, 1));
    EXPECT_FALSE(stream->Seek(-11, 2));
    EXPECT_FALSE(stream->Seek(0, 3));
    EXPECT_FALSE(stream->Seek(INT64_MAX, 1));
    EXPECT_EQ(stream->Tell(), 4);
    EXPECT_TRUE(stream->Seek(-1, 2));
    EXPECT_EQ(stream->Tell(), 9);
    EXPECT_TRUE(stream->Seek(5, 2)); // past the end: nothing to read there
    char byte;
    EXPECT_EQ(stream->Read(&byte, 1), 0u);
    EXPECT_EQ(stream->Tell(), 15);
    EXPECT_TRUE(stream->Close());
    // Closing again still reports success, while later calls on the closed stream fail through
    // their return values.
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(stream->Read(&byte, 1), 0u);
    EXPECT_FALSE(stream->Seek(0, 0));
    EXPECT_EQ(stream->Size(), -1);
}

} // namespace

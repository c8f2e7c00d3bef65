// The movie's file reader and chunk rings across threads, and the play thread's chunk reading on movies
// from the writer: tags, stated padding against rounding, whole-dword block heads, size 0, and every cut
// length of a small movie.
#include "game2/movie/chunk_ring.h"
#include "game2/movie/movie_chunks.h"
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_reader.h"
#include "tools/hnm/movie_writer.h"

#include "movie_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

namespace HnmTool = Velkgen::HnmTool;
using HnmTool::Bytes;

using movie_test::TempFile;

// The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 and byte 1024 is
// 7168 + 4, or 4 once cut to a byte, so a 1 KB block read twice or out of order is noticed.
Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return b;
}

// Blocks are 1 KB here, so pieces of up to 1500 bytes can run across block ends and even be longer
// than a block. The totals also cover a file longer than its data (6000), data of exactly one
// block (1024), and none at all (0), where the loop is skipped and the very first read gives the
// end.
TEST(MovieReader, ReadsTheDataSizeInPiecesOfAnyLength) {
    const Bytes bytes = Counting(10000);
    struct Case {
        std::uint32_t total;
        int blocks;
    } cases[] = {{10000, 4}, {10000, 1}, {6000, 2}, {1024, 3}, {0, 2}};
    for (const Case& c : cases) {
        TempFile file(bytes);
        MovieReader reader;
        ASSERT_EQ(reader.Open(file.file, c.total, c.blocks, 1), kMovieOk);
        std::mt19937 random(c.total);
        Bytes got;
        while (got.size() < c.total) {
            const auto n =
                std::min<std::uint32_t>(std::uniform_int_distribution<std::uint32_t>(1, 1500)(random),
                                        c.total - static_cast<std::uint32_t>(got.size()));
            Bytes piece(n);
            ASSERT_EQ(reader.Read(piece.data(), n), kMovieOk);
            got.insert(got.end(), piece.begin(), piece.end());
        }
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin())) << c.total;
        EXPECT_EQ(reader.Consumed(), c.total);
        // Past the data size, even where the file goes on.
        std::uint8_t more = 0;
        EXPECT_EQ(reader.Read(&more, 1), kMovieEndOfData) << c.total;
        // Reaching the data size does not set Ended(); a file that runs out before it does, as the
        // next test shows.
        EXPECT_FALSE(reader.Ended());
    }
}

TEST(MovieReader, AFileShorterThanItsDataEndsTheReads) {
    // An empty file, part of a block, exactly one block, exactly the two blocks of the ring, and a
    // partial third one.
    for (const std::size_t length : {0u, 100u, 1024u, 2048u, 3000u}) {
        TempFile file(Counting(length));
        MovieReader reader;
        ASSERT_EQ(reader.Open(file.file, 5000, 2, 1), kMovieOk);
        Bytes all(5000);
        EXPECT_EQ(reader.Read(all.data(), 5000), kMovieEndOfData) << length;
        // The failed read still counts the bytes that were there, so Consumed() stops at the
        // file's length, not at 5000.
        EXPECT_EQ(reader.Consumed(), length);
        EXPECT_TRUE(reader.Ended());
        EXPECT_EQ(reader.Read(all.data(), 1), kMovieEndOfData) << length;
    }
}

TEST(MovieReader, OpeningAndClosing) {
    TempFile file(Counting(100000));
    MovieReader reader;
    EXPECT_EQ(reader.Open(nullptr, 10, 2, 1), kMovieNoFile);
    EXPECT_EQ(reader.Open(file.file, 10, 0, 1), kMovieNoMemory);
    EXPECT_EQ(reader.Open(file.file, 10, 2, 0), kMovieNoMemory);
    // Makes the next thread start fail. The same reader is opened again below, so a failed Open
    // must leave nothing behind that stops a new one.
    platform::Thread::FailNextStarts(1);
    EXPECT_EQ(reader.Open(file.file, 10, 2, 1), kMovieThreadFailed);
    // Closing while the reader waits for a free block: the ring is full after two blocks.
    ASSERT_EQ(reader.Open(file.file, 100000, 2, 1), kMovieOk);
    // Ten bytes leave the first block still in use, so both 1 KB blocks stay taken with nearly all
    // of the 100000 bytes unread, and the reader's thread can't go on until Close wakes it.
    std::uint8_t b[10];
    EXPECT_EQ(reader.Read(b, 10), kMovieOk);
    reader.Close();
    EXPECT_TRUE(reader.Done());
    EXPECT_EQ(reader.Read(b, 10), kMovieEndOfData);
    for (int p : {-2, -1, 0, 1, 2})
        EXPECT_EQ(reader.SetPriority(p), kMovieOk);
    EXPECT_EQ(reader.SetPriority(3), kMovieBadPriority);
    EXPECT_EQ(reader.SetPriority(-3), kMovieBadPriority);
}

TEST(MovieChunkRing, HandsChunksOverBetweenThreads) {
    MovieChunkRing ring;
    ASSERT_TRUE(ring.Allocate(4, 10));
    EXPECT_TRUE(ring.Empty());
    platform::Event stop(true, false);
    std::vector<Bytes> sent;
    // Sizes run from 1 to 300 bytes against slots first made for 10, so the slots must grow: i = 8
    // gives 1 + 296 = 297.
    for (int i = 0; i < 200; ++i)
        sent.push_back(Counting(static_cast<std::size_t>(1 + i * 37 % 300)));
    platform::Thread producer;
    ASSERT_TRUE(producer.Start([&] {
        for (const Bytes& b : sent) {
            // Grow comes after WaitFree, since until then the slot may still hold a chunk the
            // consumer is reading. Commit comes last, after the copy, because it is what lets the
            // consumer at the data.
            if (!ring.WaitFree(stop) || !ring.Grow(static_cast<std::uint32_t>(b.size())))
                return;
            EXPECT_GE(ring.ProducerCapacity(), b.size());
            EXPECT_EQ(ring.ProducerCapacity() % 4, 0u);
            std::copy(b.begin(), b.end(), ring.ProducerData());
            ring.Commit(static_cast<std::uint32_t>(b.size()));
        }
    }));
    for (const Bytes& b : sent) {
        ASSERT_TRUE(ring.WaitFilled(stop));
        ASSERT_EQ(ring.ConsumerSize(), b.size());
        Bytes got(b.size());
        const std::uint32_t half = ring.ConsumerSize() / 2;
        EXPECT_EQ(ring.Take(got.data(), half), half);
        EXPECT_EQ(ring.ConsumerLeft(), b.size() - half);
        // Asking for 100000 gives just what is left of the chunk and does not run on into the next
        // one.
        EXPECT_EQ(ring.Take(got.data() + half, 100000), b.size() - half);
        EXPECT_EQ(got, b);
        // Hands the slot back. Without it the producer would fill the 4 slots and wait for good.
        ring.Release();
    }
    producer.Join();
    EXPECT_TRUE(ring.Empty());

    // A stop breaks a consumer's wait on an empty ring and a producer's on a full one.
    platform::Thread waiter;
    // Starts as the wrong answer, so false can only come from the wait itself. The stop may be set
    // before or after the waiter begins to wait, and both must end it.
    bool filled = true;
    ASSERT_TRUE(waiter.Start([&] { filled = ring.WaitFilled(stop); }));
    stop.Set();
    waiter.Join();
    EXPECT_FALSE(filled);
    platform::Event stopProducer(true, false);
    // Four commits without a release fill all 4 slots, so the next WaitFree has to block.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ring.WaitFree(stopProducer));
        ring.Commit(1);
    }
    EXPECT_FALSE(ring.Empty());
    bool free = true;
    platform::Thread blocked;
    ASSERT_TRUE(blocked.Start([&] { free = ring.WaitFree(stopProducer); }));
    stopProducer.Set();
    blocked.Join();
    EXPECT_FALSE(free);
    EXPECT_TRUE(ring.GrowAll(1000));
    MovieChunkRing none;
    EXPECT_FALSE(none.WaitFree(stop));
    EXPECT_FALSE(none.Allocate(0, 10));
}

// The chunks of a movie as the play thread reads them: {tag, data} until the end, and the state.
struct Read {
    std::vector<std::pair<std::uint16_t, Bytes>> chunks;
    int code = 0, state = 0;
};

// total is given apart from the movie, so a test can state more or less data than the file holds.
// The header is read through the same reader as the chunks, and its bytes count towards total. An
// Open that fails gives back an empty result.
Read ReadMovie(const Bytes& movie, std::uint32_t total, int blockKilobytes = 1) {
    TempFile file(movie);
    MovieReader reader;
    Read out;
    if (reader.Open(file.file, total, 3, blockKilobytes) != kMovieOk)
        return out;
    std::uint8_t header[kMovieHeaderSize];
    MovieHeaderInfo info;
    if (reader.Read(header, sizeof header) != kMovieOk || MovieCheckHeader(header, info) != kMovieOk) {
        out.code = -1;
        return out;
    }
    MovieChunkReader chunks(reader, info.paddedChunks);
    while (true) {
        MovieChunk chunk;
        out.code = chunks.NextHead(chunk);
        if (out.code == kMovieOk) {
            // The buffer takes the bytes with their padding and is then cut to the data: a 45-byte
            // chunk reads 48 and keeps 45. Leaving the padding unread would misplace the next
            // head.
            Bytes payload(chunk.payload.read);
            out.code = chunks.ReadPayload(chunk, payload.data());
            if (out.code == kMovieOk) {
                payload.resize(chunk.payload.data);
                out.chunks.push_back({chunk.head.tag, payload});
                continue;
            }
        }
        out.state = chunks.State();
        return out;
    }
}

// Lengths of 45, 30, 9 and 1 need padding to a whole dword, and 2048 is more than one 1 KB block
// of the reader.
std::vector<std::vector<HnmTool::Chunk>> SmallMovie() {
    return {{{HnmTool::ChunkTag("AL"), Counting(45)}, {HnmTool::ChunkTag("IV"), Counting(30)}},
            {{HnmTool::ChunkTag("BB"), Counting(9)}, {HnmTool::ChunkTag("IX"), Counting(2048)}},
            {{HnmTool::ChunkTag("IX"), Counting(1)}}};
}

TEST(MovieChunkReader, ChunksWithAndWithoutStatedPadding) {
    for (const bool padded : {true, false}) {
        HnmTool::MovieFields fields;
        fields.paddedChunks = padded;
        const auto blocks = SmallMovie();
        const Bytes movie = HnmTool::MakeMovie(fields, blocks);
        const Read r = ReadMovie(movie, static_cast<std::uint32_t>(movie.size()));
        EXPECT_EQ(r.code, kMovieEndOfData);
        EXPECT_EQ(r.state, kMovieEnded);
        std::vector<std::pair<std::uint16_t, Bytes>> expected;
        for (const auto& block : blocks)
            for (const auto& c : block)
                expected.push_back({c.tag, c.payload});
        EXPECT_EQ(r.chunks, expected) << padded;
    }
}

TEST(MovieChunkReader, EndsAndFailures) {
    const Bytes good = HnmTool::MakeMovie({}, SmallMovie());
    struct Case {
        const char* name;
        // The changes aim at fixed places: the block head is at 64, the first chunk's size at 68
        // and its tag at 72. That chunk is 8 + 48 = 56 bytes, so 0x10 in the size's second byte
        // makes it 4152, and 5 in the lowest makes it less than its 8-byte head.
        void (*change)(Bytes&);
        std::size_t chunks;
        int code, state;
    } cases[] = {
        {"a block head of 0 ends the data", [](Bytes& m) { std::fill_n(m.begin() + 64, 4, 0); }, 0,
         kMovieEndOfData, kMovieEnded},
        // The block then runs on into the next one, whose head is taken for a chunk's.
        {"a block head's top byte counts", [](Bytes& m) { m[64 + 3] = 1; }, 2, kMovieBadChunk, kMovieFailed},
        {"a chunk size of 0 ends the data", [](Bytes& m) { std::fill_n(m.begin() + 68, 4, 0); }, 0,
         kMovieEndOfData, kMovieEnded},
        {"an unknown tag", [](Bytes& m) { m[68 + 5] = 'Q'; }, 0, kMovieBadChunk, kMovieFailed},
        {"a chunk longer than its block", [](Bytes& m) { m[68 + 1] = 0x10; }, 0, kMovieBadChunk,
         kMovieFailed},
        {"a chunk size under its head", [](Bytes& m) { m[68] = 5; }, 0, kMovieBadChunk, kMovieFailed},
    };
    for (const Case& c : cases) {
        Bytes movie = good;
        c.change(movie);
        const Read r = ReadMovie(movie, static_cast<std::uint32_t>(movie.size()));
        EXPECT_EQ(r.chunks.size(), c.chunks) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.state, c.state) << c.name;
    }
    // A data size that stops inside a chunk: the chunk is larger than what is left of the data.
    const Read r = ReadMovie(good, static_cast<std::uint32_t>(good.size() - 2));
    // The last chunk is 1 byte and 3 of padding, so the 2 missing bytes are padding alone. It is
    // refused all the same, and the movie fails instead of ending.
    EXPECT_EQ(r.chunks.size(), 4u);
    EXPECT_EQ(r.state, kMovieFailed);
}

TEST(MovieChunkReader, EveryCutLengthEnds) {
    const Bytes good = HnmTool::MakeMovie(
        {}, {{{HnmTool::ChunkTag("AL"), Counting(45)}, {HnmTool::ChunkTag("IV"), Counting(30)}},
             {{HnmTool::ChunkTag("BB"), Counting(9)}, {HnmTool::ChunkTag("IX"), Counting(200)}},
             {{HnmTool::ChunkTag("IX"), Counting(1)}}});
    for (std::size_t length = 64; length < good.size(); ++length) {
        // The file cut short of the size its header states.
        const Read r = ReadMovie(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)),
                                 static_cast<std::uint32_t>(good.size()));
        EXPECT_TRUE(r.state == kMovieEnded || r.state == kMovieFailed) << length;
        // The fifth chunk can't be whole at any of these lengths: even one byte short, it lacks
        // part of its padding.
        EXPECT_LT(r.chunks.size(), 5u) << length;
    }
}

} // namespace

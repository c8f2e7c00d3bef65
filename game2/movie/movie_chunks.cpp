/*
 * Walks a movie's data as blocks that hold chunks, keeping in blockLeft_ how much of the current
 * block is unread. NextHead steps over block ends and checks a chunk before ReadPayload takes its
 * bytes. The two calls must alternate, since only ReadPayload moves the reader past the payload
 * and takes it off blockLeft_.
 */
#include "game2/movie/movie_chunks.h"

#include "game2/movie/movie_codes.h"

int MovieChunkReader::NextHead(MovieChunk& chunk) {
    while (blockLeft_ == 0) {
        if (reader_.Consumed() >= reader_.Total())
            return End(kMovieEndOfData, kMovieEnded);
        std::uint8_t head[kMovieBlockHeadSize];
        if (reader_.Read(head, sizeof head) != kMovieOk)
            return End(kMovieEndOfData, kMovieEnded);
        // The whole dword is the block's length, head included.
        const std::uint32_t length =
            static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
            static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
        if (length == 0)
            return End(kMovieEndOfData, kMovieEnded);
        // A block no longer than its own head holds no chunks, and the loop goes on to the next
        // block.
        blockLeft_ =
            length > kMovieBlockHeadSize ? length - static_cast<std::uint32_t>(kMovieBlockHeadSize) : 0;
    }
    std::uint8_t bytes[MovieChunkHead::kSize];
    if (reader_.Read(bytes, sizeof bytes) != kMovieOk)
        return End(kMovieEndOfData, kMovieEnded);
    chunk.head = MovieChunkHead::Read(bytes);
    if (chunk.head.size == 0)
        return End(kMovieEndOfData, kMovieEnded);
    if (!MovieIsAudioTag(chunk.head.tag) && !MovieIsImageTag(chunk.head.tag))
        return End(kMovieBadChunk, kMovieFailed);
    chunk.payload = MoviePayloadOf(chunk.head, padded_);
    const std::uint32_t dataLeft = reader_.Total() - reader_.Consumed();
    // blockLeft_ is compared with the head size before the subtraction, which would otherwise wrap
    // to a huge value and let an oversized payload through.
    if (chunk.head.size < MovieChunkHead::kSize || blockLeft_ < MovieChunkHead::kSize ||
        chunk.payload.read > blockLeft_ - MovieChunkHead::kSize || chunk.payload.read > dataLeft)
        return End(kMovieBadChunk, kMovieFailed);
    blockLeft_ -= static_cast<std::uint32_t>(MovieChunkHead::kSize);
    return kMovieOk;
}

int MovieChunkReader::ReadPayload(const MovieChunk& chunk, std::uint8_t* destination) {
    if (reader_.Read(destination, chunk.payload.read) != kMovieOk)
        return End(kMovieEndOfData, kMovieEnded);
    blockLeft_ -= chunk.payload.read;
    return kMovieOk;
}

// The play thread's reading of a movie's data: block heads, then the chunks of each block, each taken
// through the file reader.
#pragma once

#include "game2/movie/movie_header.h"
#include "game2/movie/movie_reader.h"

#include <cstdint>

struct MovieChunk {
    MovieChunkHead head;
    MoviePayloadSize payload;
};

class MovieChunkReader {
public:
    MovieChunkReader(MovieReader& reader, bool paddedChunks) : reader_(reader), padded_(paddedChunks) {}

    // The next chunk's head, reading block heads as blocks end: 0; -11 when the data ends (all of it
    // consumed, a block head or chunk size of 0, or a read that fails: the movie ends with state 2); -3
    // for a tag other than 'AL', 'BB', 'IV' and 'IX', or a chunk larger than what is left of its block
    // or of the data (state 5: nothing is grown to it).
    int NextHead(MovieChunk& chunk);
    // Reads the chunk's payload (its read size) into destination: 0, or -11 (state 2).
    int ReadPayload(const MovieChunk& chunk, std::uint8_t* destination);

    // The state the last failing call ends the movie with: 2 or 5 (0 while none failed).
    int State() const { return state_; }
    std::uint32_t BlockLeft() const { return blockLeft_; }

private:
    int End(int code, int state) {
        state_ = state;
        return code;
    }

    MovieReader& reader_;
    bool padded_;
    std::uint32_t blockLeft_ = 0;
    int state_ = 0;
};

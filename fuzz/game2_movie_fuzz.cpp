// The movie player's reading of any file: the header's checks, then the blocks and chunks through the
// file reader's ring until the data ends or a chunk is refused. The data size is the header's, and no
// more than the file holds.
#include "game2/movie/movie_chunks.h"
#include "game2/movie/movie_codes.h"
#include "game2/movie/movie_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kMovieHeaderSize)
        return 0;
    MovieHeaderInfo info;
    if (MovieCheckHeader(data, info) != kMovieOk)
        return 0;
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::rewind(file);
    {
        MovieReader reader;
        const auto total = static_cast<std::uint32_t>(std::min<std::size_t>(info.dataSize, size + 16));
        if (reader.Open(file, total, 3, 1) == kMovieOk) {
            std::uint8_t header[kMovieHeaderSize];
            if (reader.Read(header, sizeof header) == kMovieOk) {
                MovieChunkReader chunks(reader, info.paddedChunks);
                std::vector<std::uint8_t> payload;
                MovieChunk chunk;
                while (chunks.NextHead(chunk) == kMovieOk) {
                    if (chunk.payload.read > total || chunk.payload.data > chunk.payload.read)
                        std::abort();
                    payload.resize(chunk.payload.read);
                    if (chunks.ReadPayload(chunk, payload.data()) != kMovieOk)
                        break;
                }
                if (chunks.State() != kMovieEnded && chunks.State() != kMovieFailed)
                    std::abort();
            }
        }
    }
    std::fclose(file);
    return 0;
}

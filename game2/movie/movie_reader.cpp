/*
 * A reader thread fills a ring of fixed blocks from the file while Read, on the consumer's thread,
 * copies bytes out of them in any length. Each block carries two events, free and filled, which
 * hand it back and forth so that the two sides never touch it at once. The stop event breaks
 * either side's wait. Open starts the thread and Close ends it, and Open closes first, so one
 * reader can serve several files in turn.
 */
#include "game2/movie/movie_reader.h"

#include "game2/movie/movie_codes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

MovieReader::~MovieReader() {
    Close();
}

int MovieReader::Open(std::FILE* file, std::uint32_t totalBytes, int blockCount, int blockKilobytes) {
    Close();
    if (file == nullptr)
        return kMovieNoFile;
    if (blockCount <= 0 || blockKilobytes <= 0 || blockKilobytes > 0x10000)
        return kMovieNoMemory;
    blockSize_ = static_cast<std::uint32_t>(blockKilobytes) * 1024u;
    try {
        memory_.assign(static_cast<std::size_t>(blockCount) * blockSize_, 0);
        blocks_.resize(static_cast<std::size_t>(blockCount));
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            // The pointers go straight into memory_, so that vector must keep its size as long as
            // the thread runs.
            blocks_[i].data = memory_.data() + i * blockSize_;
            blocks_[i].free = std::make_unique<platform::Event>(true, true);
            blocks_[i].filled = std::make_unique<platform::Event>(true, false);
        }
        stop_ = std::make_unique<platform::Event>(true, false);
        thread_ = std::make_unique<platform::Thread>();
    } catch (const std::bad_alloc&) {
        Close();
        return kMovieNoMemory;
    }
    file_ = file;
    total_ = totalBytes;
    consumed_ = 0;
    readPosition_ = 0;
    consumer_ = producer_ = 0;
    ended_ = false;
    // Cleared before the thread starts; done afterwards, it could overwrite the true that a very
    // short read has already stored.
    done_ = false;
    if (!thread_->Start([this] { ReaderThread(); })) {
        done_ = true;
        Close();
        return kMovieThreadFailed;
    }
    return kMovieOk;
}

void MovieReader::ReaderThread() {
    while (true) {
        Block& block = blocks_[producer_];
        platform::Event* waits[2] = {stop_.get(), block.free.get()};
        if (platform::WaitForAny(waits) != 1)
            break;
        const std::size_t count = std::fread(block.data, 1, blockSize_, file_);
        block.bytes = static_cast<std::uint32_t>(count);
        block.readOffset = 0;
        // With 8192-byte blocks and 20000 bytes in all, the third block is the last: it reaches
        // 20000 if the file stops there, or 24576 if the file goes on. Read never hands out the
        // surplus.
        const std::uint64_t last = readPosition_ + count; // one past the block's last byte
        readPosition_ += blockSize_;
        producer_ = (producer_ + 1) % blocks_.size();
        // A file shorter than its data: the consumer is told, not left waiting.
        if (count < blockSize_ && last < total_)
            ended_ = true;
        // Free is reset before filled is set. The other way round, the consumer could empty the
        // block and set free in between, and the late reset would lose that signal and stall the
        // ring.
        block.free->Reset();
        block.filled->Set();
        if (ended_ || last >= total_)
            break;
    }
    done_ = true;
}

int MovieReader::Read(void* destination, std::uint32_t length) {
    auto* out = static_cast<std::uint8_t*>(destination);
    if (blocks_.empty())
        return length == 0 ? kMovieOk : kMovieEndOfData;
    while (length > 0 && consumed_ < total_) {
        Block& block = blocks_[consumer_];
        platform::Event* waits[2] = {stop_.get(), block.filled.get()};
        if (platform::WaitForAny(waits) != 1)
            return kMovieStopped;
        const std::uint32_t left = block.bytes - block.readOffset;
        // Reached when the file ends exactly on a block boundary, or on a further Read after the
        // short block was used up: that block stays filled, so the call returns without waiting.
        if (left == 0)
            return kMovieEndOfData; // the short block the file ended in
        const std::uint32_t n = std::min({length, left, total_ - consumed_});
        std::memcpy(out, block.data + block.readOffset, n);
        out += n;
        length -= n;
        consumed_ += n;
        block.readOffset += n;
        if (block.readOffset == block.bytes) {
            if (block.bytes < blockSize_ && ended_)
                return length == 0 ? kMovieOk : kMovieEndOfData; // the file ended here
            block.filled->Reset();
            block.free->Set();
            consumer_ = (consumer_ + 1) % blocks_.size();
        }
    }
    return length == 0 ? kMovieOk : kMovieEndOfData;
}

void MovieReader::Close() {
    if (thread_ != nullptr) {
        if (stop_ != nullptr)
            stop_->Set();
        // The thread uses the blocks, their events and file_, so it must be gone before they are
        // released. The file itself is not closed here.
        thread_->Join();
    }
    thread_.reset();
    done_ = true;
    blocks_.clear();
    memory_.clear();
    memory_.shrink_to_fit();
    stop_.reset();
    file_ = nullptr;
}

int MovieReader::SetPriority(int priority) {
    // Threads run at the system's one priority here; the range is still checked.
    return priority < -2 || priority > 2 ? kMovieBadPriority : kMovieOk;
}

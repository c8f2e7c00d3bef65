/*
 * Plays a movie's PCM sound through one looping DirectSound buffer cut into equal blocks. Open
 * keeps the device and the format, CreateBuffer makes the buffer and ties each block's event to
 * its last byte, and Play starts the loop. Fill writes at a cursor, made of current_ and that
 * block's left count, which goes round the blocks and keeps its place between calls. Close drops
 * the buffer, the blocks and the device, so a new start begins with Open.
 */
#include "game2/movie/movie_audio.h"

#include "game2/movie/movie_codes.h"

#include <algorithm>
#include <cstring>
#include <new>

// device_ is set only at the end, and the Close at the top clears it, so after a failed Open
// CreateBuffer answers -25 instead of using an earlier device.
int MovieAudio::Open(platform::AudioDevice* device, platform::AudioWindow window, int channels, int rate) {
    Close();
    if (device == nullptr)
        return kMovieNoDirectSound;
    if (window == nullptr)
        return kMovieNoWindow;
    platform::DeviceCaps caps;
    if (device->GetCaps(&caps) != platform::kDsOk)
        return kMovieDirectSoundFailed;
    format_ = platform::PcmFormat(static_cast<std::uint32_t>(rate), 16, static_cast<std::uint16_t>(channels));
    if (!platform::IsPlayableFormat(format_))
        return kMovieDirectSoundFailed;
    if (device->SetCooperativeLevel(window, platform::kDssclNormal) != platform::kDsOk)
        return kMovieDirectSoundFailed;
    device_ = device;
    return kMovieOk;
}

int MovieAudio::CreateBuffer(int blocks, std::uint32_t blockBytes) {
    // The product is taken in 64 bits: 65536 blocks of 65536 bytes would come to 0 in 32 bits and
    // pass the limit.
    if (device_ == nullptr || blocks <= 0 || blockBytes == 0 ||
        static_cast<std::uint64_t>(blocks) * blockBytes > platform::kDsbSizeMax)
        return kMovieDirectSoundFailed;
    // Whole sample frames in a block.
    blockBytes -= blockBytes % format_.blockAlign;
    // With 4-byte frames a block of 1002 bytes becomes 1000, and one of 3 bytes becomes 0 and is
    // refused.
    if (blockBytes == 0)
        return kMovieDirectSoundFailed;
    platform::BufferDesc desc;
    desc.flags = platform::kDsbCapsCtrlVolume | platform::kDsbCapsCtrlPositionNotify |
                 platform::kDsbCapsGetCurrentPosition2;
    desc.bufferBytes = static_cast<std::uint32_t>(blocks) * blockBytes;
    desc.format = &format_;
    std::unique_ptr<platform::SoundBuffer> made;
    if (device_->CreateSoundBuffer(desc, &made) != platform::kDsOk || made == nullptr)
        return kMovieDirectSoundFailed;
    {
        // The lock ends with this scope because the failure paths below call Close, which takes
        // the same non-recursive mutex.
        std::lock_guard lock(bufferMutex_);
        buffer_ = std::move(made);
    }
    std::vector<platform::PositionNotify> positions;
    try {
        blocks_.resize(static_cast<std::size_t>(blocks));
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            Block& b = blocks_[i];
            b.start = static_cast<std::uint32_t>(i) * blockBytes;
            b.left = blockBytes;
            b.event = std::make_unique<platform::Event>(true, true);
            // With blocks of 1000 bytes, block 2 starts at 2000 and signals at 2999. The entry
            // holds a plain pointer, so the event must outlive the notification.
            positions.push_back({b.start + blockBytes - 1, b.event.get()});
        }
    } catch (const std::bad_alloc&) {
        Close();
        return kMovieNoMemory;
    }
    blockBytes_ = blockBytes;
    current_ = 0;
    platform::SoundNotify* notify = nullptr;
    if (buffer_->QueryNotify(&notify) != platform::kDsOk ||
        notify->SetNotificationPositions(static_cast<std::uint32_t>(positions.size()), positions.data()) !=
            platform::kDsOk) {
        Close();
        return kMovieDirectSoundFailed;
    }
    return kMovieOk;
}

bool MovieAudio::HasBuffer() const {
    std::lock_guard lock(bufferMutex_);
    return buffer_ != nullptr;
}

int MovieAudio::Play() {
    std::lock_guard lock(bufferMutex_);
    if (buffer_ == nullptr)
        return kMovieNoSoundBuffer;
    return buffer_->Play(platform::kDsbPlayLooping) == platform::kDsOk ? kMovieOk : kMovieDirectSoundFailed;
}

void MovieAudio::Stop() {
    std::lock_guard lock(bufferMutex_);
    if (buffer_ != nullptr)
        buffer_->Stop();
}

void MovieAudio::Close() {
    std::lock_guard lock(bufferMutex_);
    if (buffer_ != nullptr) {
        buffer_->Stop();
        // The notifications are withdrawn before blocks_.clear() destroys the events they point
        // to.
        platform::SoundNotify* notify = nullptr;
        if (buffer_->QueryNotify(&notify) == platform::kDsOk)
            notify->SetNotificationPositions(0, nullptr);
        buffer_.reset();
    }
    blocks_.clear();
    device_ = nullptr;
}

bool MovieAudio::Fill(const std::uint8_t* bytes, std::uint32_t length) {
    // Nothing here waits for the block to have been played; the caller has to do that through
    // BlockEvent.
    while (length > 0 && !blocks_.empty()) {
        Block& b = blocks_[current_];
        // Taken as the filling starts, so that a play of the block while it fills is not missed.
        if (b.left == blockBytes_)
            b.event->Reset();
        const std::uint32_t n = std::min(length, b.left);
        // A partly filled block goes on where it stopped: start 2000, block size 1000 and 400 left
        // give offset 2600. n stays inside the block, so the range cannot wrap and no second
        // region is asked for.
        const std::uint32_t offset = b.start + (blockBytes_ - b.left);
        void* region = nullptr;
        std::uint32_t regionBytes = 0;
        if (buffer_->Lock(offset, n, &region, &regionBytes, nullptr, nullptr) != platform::kDsOk)
            return false;
        const std::uint32_t copied = std::min(n, regionBytes);
        if (bytes != nullptr)
            std::memcpy(region, bytes, copied);
        else
            std::memset(region, 0, copied);
        buffer_->Unlock(region, copied, nullptr, 0);
        // Without this exit a lock that yields no bytes would keep the loop running forever.
        if (copied == 0)
            return false;
        b.left -= copied;
        length -= copied;
        if (bytes != nullptr)
            bytes += copied;
        if (b.left == 0) {
            // A full count marks the block as not begun, which makes the next round reset its
            // event.
            b.left = blockBytes_;
            current_ = (current_ + 1) % blocks_.size();
        }
    }
    return true;
}

// Also true when there are no blocks, as after Close.
bool MovieAudio::AllPlayed() const {
    return std::all_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.event->IsSet(); });
}

// Streams: a ring buffer of equal chunks that a notification thread refills from the caller's source as
// the play cursor leaves each chunk, and counts the passes through the ring to stop after the data.
#include "game2/core/data_file.h"
#include "game2/sound/verizaz.h"

#include "game2/sound/wav_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A plain function as deleter: its pointer travels with the state when StreamWavSound moves it
// into the stream.
void DeleteWavState(WavState* state) {
    delete state;
}

} // namespace

int SoundLibrary::StreamSound(const char* name, std::int32_t flags, SoundStream** out, SoundOpenCallback open,
                              SoundReadCallback read, SoundSeekCallback seek, SoundCloseCallback close,
                              void* user) {
    // A source shorter than the ring is loaded whole and played as a sample; a longer one gets a
    // ring and a notification thread. In the second case the thread goes on calling read and seek,
    // so the user data must live until FreeStream has returned.
    if (name == nullptr) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    if (open == nullptr || read == nullptr || seek == nullptr || close == nullptr) {
        SetError(kSndErrBadArgument, 4);
        return 0;
    }
    if (out != nullptr)
        *out = nullptr;
    std::unique_ptr<SoundStream> stream(new (std::nothrow) SoundStream);
    if (!stream) {
        SetError(kSndErrOutOfMemory, 0);
        return 0;
    }
    std::int32_t total = 0, rate = 0, bits = 0, channels = 0;
    if (!open(name, &total, &rate, &bits, &channels, user)) {
        DataFile_WarnUnreadable("sound", name);
        SetError(kSndErrOpenCallback, 0);
        return 0;
    }
    std::int32_t count = 32, chunk = 0;
    if ((flags & kSndStreamChunks) != 0) {
        count = streamChunkCount_;
        chunk = streamChunkSize_;
    } else {
        // Wide: a damaged file's rate would overflow; a chunk that does not fit is refused below.
        const std::int64_t perSecond = static_cast<std::int64_t>(bits / 8) * rate * channels;
        // A chunk is a 32nd of a second rounded up to a multiple of 4, so the default ring holds
        // about one second. At 22050 Hz, 16 bits, stereo, 88200 bytes a second give 2757, then
        // 2760, and a ring of 88320 bytes.
        const std::int64_t wanted = ((perSecond + 31) / 32 + 3) / 4 * 4;
        chunk = wanted > 0x7fffffff ? 0 : static_cast<std::int32_t>(wanted);
    }
    const std::int64_t ring = static_cast<std::int64_t>(chunk) * count;
    if (count < 1 || chunk < 1 || ring > 0x7fffffff) {
        close(user);
        SetError(kSndErrBadArgument, 2);
        return 0;
    }
    const std::int32_t ringSize = static_cast<std::int32_t>(ring);
    // A caller that keeps no handle could never stop or free the stream: it is freed at once, its
    // thread ended first, as StreamWavSound does with its own.
    auto handOver = [&] {
        SoundStream* made = stream.release();
        if (out != nullptr)
            *out = made;
        else
            FreeStream(made);
        return 1;
    };
    stream->open = open;
    stream->read = read;
    stream->seek = seek;
    stream->close = close;
    stream->user = user;
    stream->flags = flags;
    if (ringSize > total) {
        // LoadSample opens and closes the source itself, so the first opening ends here. The
        // stream's buffer stays null, which is how StopStream, IsStreamPlaying, SetStreamVolume
        // and FreeStream know to work on the sample.
        close(user);
        stream->sample = std::make_unique<SoundSample>();
        if (!LoadSample(name, stream->sample.get(), open, read, close, user) ||
            !PlaySample(stream->sample.get(), flags)) {
            if (stream->sample->tag == kSoundSampleTag)
                FreeSample(stream->sample.get());
            return 0;
        }
        return handOver();
    }
    SoundBuffer* buffer = CreateStreamBuffer(ringSize, rate, bits, channels, kSndKind2D);
    if (buffer == nullptr) {
        close(user);
        return 0;
    }
    // The owned mark keeps FindIdleBuffer from lending the ring to another sound while it is
    // silent, both before the play starts and after a stop.
    buffer->flags.fetch_or(kSndStreamBuffer | kSndStreamOwned);
    // From here a failure gives the ring back to the pool.
    auto fail = [&] {
        // The thread's callbacks use the source and the stream object, so it ends before the
        // source is closed and before the stream is destroyed on return.
        EndNotificationThread(buffer);
        buffer->flags.fetch_and(static_cast<std::uint8_t>(~kSndStreamOwned));
        close(user);
        return 0;
    };
    stream->dataStart = seek(0, 2, user);
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(ringSize));
    if (!read(scratch.data(), ringSize, user)) {
        SetError(kSndErrFirstRead, 0);
        return fail();
    }
    stream->buffer = buffer;
    stream->total = total;
    stream->readSoFar = ringSize;
    stream->chunkCount = count;
    stream->chunkSize = chunk;
    stream->chunk.assign(static_cast<std::size_t>(chunk), 0);
    SoundStream* self = stream.get();
    // One entry on the last byte of each chunk refills that chunk, and one more marks where the
    // data ends. With chunks of 2760 bytes the refills are at 2759, 5519 and so on. The callbacks
    // keep the stream's bare address, which stays the same when handOver releases it.
    std::vector<SoundNotification> entries(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 0; i < count; ++i)
        entries[static_cast<std::size_t>(i)] = {2, chunk * (i + 1) - 1,
                                                [self](SoundLibrary* library, SoundBuffer* b,
                                                       std::int32_t v) { library->RefillChunk(self, b, v); },
                                                self};
    // The place in the ring where the last pass ends. If that is also the last byte of a chunk it
    // moves one byte back, so that it does not share an offset with the refill entry and sorts
    // before it.
    std::int32_t endOffset = total % ringSize;
    if (endOffset % chunk == chunk - 1)
        --endOffset;
    entries.back() = {
        2, endOffset,
        [self](SoundLibrary* library, SoundBuffer* b, std::int32_t v) { library->CountEndPass(self, b, v); },
        self};
    // For 100000 bytes in a ring of 88320 there is one full pass and an end offset of 11680.
    // CountEndPass takes the count to 0 at the first crossing and to -1 at the second, after 88320
    // + 11680 bytes, and then asks for the stop.
    stream->passesLeft = total / ringSize;
    if (!WriteBuffer(buffer, 0, static_cast<std::uint32_t>(ringSize), scratch.data()))
        return fail();
    // The platform buffer loops for every stream, since a ring must go round even for a sound
    // heard once. Whether the data itself repeats therefore needs a flag of its own, which
    // RefillChunk and CountEndPass read.
    if ((flags & kSndLoop) != 0) {
        stream->flags |= kSndStreamLoops;
        buffer->flags.fetch_or(kSndStreamLoops);
    }
    // Comes before the play: DirectSound does not accept notification positions on a playing
    // buffer, and the thread must be waiting before the cursor leaves the first chunk.
    if (!SetNotifications(buffer, count + 1, entries.data()))
        return fail();
    if (!PlayBuffer(buffer, flags | kSndLoop))
        return fail();
    return handOver();
}

int SoundLibrary::StreamWavSound(const char* name, std::int32_t flags, SoundStream** out) {
    if (name == nullptr) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    std::unique_ptr<WavState, void (*)(WavState*)> state(new (std::nothrow) WavState, &DeleteWavState);
    if (!state) {
        SetError(kSndErrOutOfMemory, 0);
        return 0;
    }
    SoundStream* stream = nullptr;
    // A handle is always asked for, because the state must be moved into the stream, whose thread
    // may already be using it; the move does not change its address. When this fails, the caller's
    // handle is not written.
    if (!StreamSound(name, flags, &stream, &WavOpen, &WavRead, &WavSeek, &WavClose, state.get()))
        return 0;
    stream->wav = std::move(state);
    if (out != nullptr)
        *out = stream;
    else
        FreeStream(stream);
    return 1;
}

void SoundLibrary::RefillChunk(SoundStream* stream, SoundBuffer* buffer, std::int32_t position) {
    // With 640 bytes left and chunks of 2760, a looping stream fills the other 2120 from the start
    // of the data and counts 2120 as read. One that does not loop gets 2120 zero bytes, and later
    // calls find nothing left.
    const std::int32_t left = stream->total - stream->readSoFar;
    const std::int32_t n = left < stream->chunkSize ? std::max(left, 0) : stream->chunkSize;
    std::uint8_t* chunk = stream->chunk.data();
    if (n != 0 && !stream->read(chunk, n, stream->user))
        return; // the old chunk is heard again
    if (n != stream->chunkSize && (stream->flags & kSndStreamLoops) != 0) {
        stream->seek(stream->dataStart, 1, stream->user);
        if (!stream->read(chunk + n, stream->chunkSize - n, stream->user))
            return;
        stream->readSoFar = stream->chunkSize - n;
    } else {
        // Past the end of a stream that does not loop the ring plays silence until the stop.
        std::memset(chunk + n, 0, static_cast<std::size_t>(stream->chunkSize - n));
        stream->readSoFar += n;
    }
    // The position is the last byte of the chunk the cursor has just left, so the chunk starts
    // chunkSize - 1 bytes earlier: 5519 with chunks of 2760 gives 2760.
    WriteBuffer(buffer, static_cast<std::uint32_t>(position - stream->chunkSize + 1),
                static_cast<std::uint32_t>(stream->chunkSize), chunk);
}

void SoundLibrary::CountEndPass(SoundStream* stream, SoundBuffer* buffer, std::int32_t) {
    if ((stream->flags & kSndStreamLoops) != 0)
        return;
    // Runs on the notification thread, so it only raises the request. The thread sees it at the
    // top of its loop and stops the buffer itself; waiting here for the thread to end would be
    // waiting for itself.
    --stream->passesLeft;
    TraceMessage("NotifEnding= %d", stream->passesLeft);
    if (stream->passesLeft < 0)
        buffer->flags.fetch_or(kSndStopRequest);
}

int SoundLibrary::SetNotifications(SoundBuffer* buffer, std::int32_t count,
                                   const SoundNotification* entries) {
    if (buffer == nullptr || buffer->tag != kSoundBufferTag) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    if (count < 1) {
        SetError(kSndErrBadArgument, 2);
        return 0;
    }
    if (entries == nullptr) {
        SetError(kSndErrBadArgument, 3);
        return 0;
    }
    if (!lock_) {
        SetError(kSndErrNoDevice, 0);
        return 0;
    }
    // The old thread has to be gone before its list is replaced. The stop request is then cleared,
    // or the new thread would leave at its first check. Sorting matters because the thread waits
    // for one entry at a time, in list order.
    EndNotificationThread(buffer);
    buffer->flags.fetch_and(static_cast<std::uint8_t>(~kSndStopRequest));
    std::vector<SoundNotification> sorted(entries, entries + count);
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const SoundNotification& a, const SoundNotification& b) { return a.value < b.value; });
    if (buffer->notify == nullptr) {
        const platform::AudioResult r =
            buffer->ds ? buffer->ds->QueryNotify(&buffer->notify) : platform::kDsErrUninitialized;
        if (r != platform::kDsOk) {
            buffer->notify = nullptr;
            SetError(kSndErrNoNotify, r);
            return 0;
        }
    }
    std::vector<platform::PositionNotify> positions(sorted.size());
    std::vector<std::unique_ptr<platform::Event>> events;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        std::int32_t offset = 0;
        if (sorted[i].kind == 2) {
            offset = sorted[i].value;
        } else if (sorted[i].kind == 1) {
            if (buffer->sample == nullptr) {
                SetError(kSndErrPercentWithoutSample, 0);
                return 0;
            }
            // A percentage becomes the offset one frame before that point: 50 percent of 88200
            // bytes with 4-byte frames gives 44096. The product is taken in 64 bits, and a result
            // below 1 becomes 0.
            const std::int64_t bytes = buffer->sample->desc.bufferBytes;
            offset =
                static_cast<std::int32_t>(bytes * sorted[i].value / 100) - buffer->sample->format.blockAlign;
        }
        if (offset < 1)
            offset = 0;
        events.push_back(std::make_unique<platform::Event>(false, false));
        positions[i] = {static_cast<std::uint32_t>(offset), events.back().get()};
    }
    if (const platform::AudioResult r = buffer->notify->SetNotificationPositions(
            static_cast<std::uint32_t>(positions.size()), positions.data());
        r != platform::kDsOk) {
        SetError(kSndErrNotifications, r);
        return 0;
    }
    {
        std::lock_guard lock(*lock_);
        buffer->notifications = std::move(sorted);
        buffer->notificationCount = count;
        buffer->currentNotification = 0;
        buffer->events = std::move(events);
    }
    auto thread = std::make_unique<platform::Thread>();
    if (!thread->Start([this, buffer] { NotificationThread(buffer); })) {
        // The platform holds bare pointers to the events, so the positions are withdrawn before
        // the events are destroyed.
        buffer->notify->SetNotificationPositions(0, nullptr);
        std::lock_guard lock(*lock_);
        buffer->notifications.clear();
        buffer->notificationCount = 0;
        buffer->events.clear();
        SetError(kSndErrNotifications, 0);
        return 0;
    }
    buffer->thread = std::move(thread);
    return 1;
}

void SoundLibrary::NotificationThread(SoundBuffer* buffer) {
    std::mutex& lock = *lock_;
    for (;;) {
        platform::Event* event = nullptr;
        {
            std::lock_guard held(lock);
            if (buffer->currentNotification == buffer->notificationCount ||
                (buffer->flags.load() & kSndStopRequest) != 0)
                break;
            event = buffer->events[static_cast<std::size_t>(buffer->currentNotification)].get();
        }
        // Waits without the lock, so that EndNotificationThread can take it to raise the request
        // and set this very event. The request is checked again after waking, because that event
        // does not mean the cursor has arrived.
        platform::WaitForEvent(*event);
        std::lock_guard held(lock);
        if ((buffer->flags.load() & kSndStopRequest) != 0)
            continue;
        const SoundNotification& entry =
            buffer->notifications[static_cast<std::size_t>(buffer->currentNotification)];
        // Callbacks run with the library's lock held. They must not call SetNotifications,
        // EndNotificationThread or FreeStream, which would take the same lock again or join the
        // thread from within itself.
        if (entry.callback)
            entry.callback(this, buffer, entry.value);
        if (++buffer->currentNotification == buffer->notificationCount &&
            (buffer->flags.load() & kSndLoop) != 0)
            buffer->currentNotification = 0;
    }
    if (buffer->ds)
        buffer->ds->Stop();
    if (buffer->notify != nullptr)
        buffer->notify->SetNotificationPositions(0, nullptr);
    std::lock_guard held(lock);
    buffer->notificationCount = 0;
    buffer->notifications.clear();
    buffer->events.clear();
}

// Wakes the thread through the event it is waiting for, then joins it outside the lock, which the
// thread needs to clear its lists. If the request was already raised, the thread is leaving by
// itself; if it has left, the events are gone, hence the check against their number.
void SoundLibrary::EndNotificationThread(SoundBuffer* buffer) {
    if (!buffer->thread)
        return;
    if (lock_) {
        std::lock_guard held(*lock_);
        if ((buffer->flags.load() & kSndStopRequest) == 0) {
            buffer->flags.fetch_or(kSndStopRequest);
            if (buffer->currentNotification < static_cast<std::int32_t>(buffer->events.size()))
                buffer->events[static_cast<std::size_t>(buffer->currentNotification)]->Set();
        }
    }
    buffer->thread->Join();
    buffer->thread.reset();
}

int SoundLibrary::FreeStream(SoundStream* stream) {
    if (stream == nullptr || stream->tag != kSoundStreamTag) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    StopStream(stream);
    // A sample played whole had its source closed by LoadSample, so close is called only for a
    // ring. The ring keeps its platform buffer and becomes free for the next stream once the owned
    // mark is removed.
    if (stream->buffer == nullptr) {
        if (stream->sample && stream->sample->tag == kSoundSampleTag)
            FreeSample(stream->sample.get());
    } else {
        // The thread may be reading the source: it ends before the source closes.
        EndNotificationThread(stream->buffer);
        stream->close(stream->user);
        stream->buffer->flags.fetch_and(static_cast<std::uint8_t>(~kSndStreamOwned));
    }
    stream->tag = 0;
    delete stream;
    return 1;
}

int SoundLibrary::StopStream(SoundStream* stream) {
    if (stream == nullptr || stream->tag != kSoundStreamTag) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    return stream->buffer != nullptr ? StopBuffer(stream->buffer) : StopSample(stream->sample.get());
}

int SoundLibrary::IsStreamPlaying(SoundStream* stream) {
    if (stream == nullptr || stream->tag != kSoundStreamTag) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    // A ring loops on the platform, so it becomes idle only when it is stopped, at the end of the
    // data by the notification thread; a sample played whole without looping runs out by itself.
    return stream->buffer != nullptr ? IsBufferPlaying(stream->buffer)
                                     : IsSamplePlaying(stream->sample.get());
}

int SoundLibrary::SetStreamVolume(SoundStream* stream, std::int32_t percent) {
    if (stream == nullptr || stream->tag != kSoundStreamTag) {
        SetError(kSndErrBadArgument, 1);
        return 0;
    }
    return stream->buffer != nullptr ? SetBufferVolume(stream->buffer, percent)
                                     : SetSampleVolume(stream->sample.get(), percent);
}

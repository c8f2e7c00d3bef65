// The voice of a dialogue reply: a whole APC file read and decoded into PCM, played on a sound voice and
// handed to the lip-sync analyser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AdpcmStream {
public:
    // Starts the APC library; a refusal is a fatal report.
    AdpcmStream();

    // Loads and decodes a voice file. A missing file leaves the stream closed without a message; a
    // header the library refuses is a fatal report.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open_; }
    const std::int16_t* GetPcm() const { return pcm_.data(); }
    // The decoded data in bytes.
    std::int32_t GetPcmSize() const { return pcmSize_; }
    std::int32_t GetRate() const { return rate_; }
    bool IsStereo() const { return stereo_ != 0; }
    const std::string& GetName() const { return name_; }
    // Plays the PCM once on the voice at the volume (hundredths of a decibel) and pan.
    void Play(int voice, int volume, int pan) const;

private:
    std::string name_;
    std::vector<std::uint8_t> compressed_;
    std::vector<std::int16_t> pcm_;
    std::int32_t pcmSize_ = 0;
    std::int32_t rate_ = 0;
    std::int32_t stereo_ = 0;
    bool open_ = false;
};

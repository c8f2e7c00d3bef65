#include "game1/dialogue/adpcm_stream.h"

#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/media/adpcm.h"
#include "engine/media/tol_sound.h"

AdpcmStream::AdpcmStream() {
    if (Adpcm_Init(Adpcm_VersionOf(Velkgen::Program::Tolvaren2)) != ADPCM_OK)
        TolDebug_Fatal("AdpcmStream::AdpcmStream() ERROR: Initialisation échouée.");
}

void AdpcmStream::Open(const std::string& path) {
    Close();
    name_ = path;
    // The access test first, as the game always made it; then the header, bounded before anything is read.
    TolApcFile apc;
    const TolApcOpen opened =
        TolFile_Exists(path) ? TolSound_OpenApc(path.c_str(), "a dialogue voice", apc) : TolApcOpen::Missing;
    if (opened == TolApcOpen::Missing) {
        // The reply's voice the disc lacks is named: the reply goes on without sound or lip-sync.
        TolFile_CheckNeeded(path, "void AdpcmStream::Open");
        return;
    }
    // A voice too large to play was named: the reply goes on without it.
    if (opened == TolApcOpen::TooLarge)
        return;
    if (opened == TolApcOpen::Ok) {
        // The header and the data the voice's PCM needs, no more.
        compressed_.assign(apc.header, apc.header + kApcHeaderSize);
        compressed_.resize(kApcHeaderSize + apc.dataBytes);
        const std::uint32_t got =
            apc.dataBytes != 0 ? TolFile_Read(apc.file, compressed_.data() + kApcHeaderSize, apc.dataBytes)
                               : 0;
        TolFile_Close(apc.file);
        compressed_.resize(kApcHeaderSize + got);
    }
    int pcmSize = 0, rate = 0, stereo = 0;
    if (Adpcm_GetPcmSize(compressed_.data(), compressed_.size(), &pcmSize, &rate, &stereo) != ADPCM_OK) {
        TolDebug_Fatal("void AdpcmStream::Open(%s) ERROR: Erreur lors de GetPcmSize().", path.c_str());
        Close();
        return;
    }
    // A damaged voice is played as far as it goes, and named.
    if (const std::string damage = Adpcm_DescribeDamage(apc.header, apc.fileSize); !damage.empty())
        TolDebug_Warning("void AdpcmStream::Open(%s) : fichier endommagé : %s", path.c_str(), damage.c_str());
    pcm_.assign(static_cast<std::size_t>(pcmSize) / 2, 0);
    pcmSize_ = static_cast<std::int32_t>(pcm_.size() * 2);
    rate_ = rate;
    stereo_ = stereo;
    Adpcm_DecodeBuffer(compressed_.data(), compressed_.size(), pcm_.data(),
                       static_cast<std::size_t>(pcmSize_));
    open_ = true;
}

void AdpcmStream::Close() {
    compressed_.clear();
    compressed_.shrink_to_fit();
    pcm_.clear();
    pcm_.shrink_to_fit();
    name_.clear();
    pcmSize_ = rate_ = stereo_ = 0;
    open_ = false;
}

void AdpcmStream::Play(int voice, int volume, int pan) const {
    TolSound_play_buffer(pcm_.data(), pcmSize_, voice, 0, rate_, 16, stereo_ + 1, volume, pan, 0);
}

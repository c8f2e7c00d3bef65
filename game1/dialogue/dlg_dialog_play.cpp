// The dialogue's player: its characters and replies, the step of each clock tick and the drawing of the
// current reply.
#include "engine/3d/draw.h"
#include "engine/base/display.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/clock.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spw.h"
#include "game1/dialogue/dlg_dialog.h"
#include "game1/dialogue/dlg_lipsync.h"
#include "game1/dialogue/dlg_perso.h"
#include "game1/dialogue/dlg_perso_info.h"
#include "game1/scene/defname.h"
#include "game1/scene/tol_config.h"
#include "platform/random.h"
#include "platform/system_info.h"

#include <ctime>
#include <optional>

using Velkgen::ClipRect;
using Velkgen::CSurface;
using Velkgen::SurfaceLock;
using Velkgen::TolSpw_Entry;
using Velkgen::Win32Clock;

namespace {

constexpr std::uint32_t kPipelineVertices = 2048;
constexpr std::uint32_t kPipelineFaces = 2048;
constexpr std::uint32_t kPipelineLights = 16;
// Play, the state poll in Update and the stops all use this one channel, so they must go on naming
// the same number.
constexpr int kVoice = 1;

double Now() {
    return Win32Clock::Instance().Now();
}

// time (NULL) from the platform's date source.
std::uint32_t DateSeed() {
    // timegm takes the local date as if it were UTC, so the result counts local seconds: enough to
    // vary a seed, not a timestamp to compare with others.
    std::tm date = platform::LocalDateTime();
    return static_cast<std::uint32_t>(timegm(&date));
}

} // namespace

// The pipeline keeps the addresses of two sibling members, both declared before it and so
// destroyed after it. This ties the object to its place in memory.
dlg_Dialog::dlg_Dialog() : pipeline_(kPipelineVertices, kPipelineFaces, kPipelineLights) {
    rasterizer_.SetColor(0xFFFFFFFF);
    // The clip rectangle's corners are inclusive: 640 by 480 gives 0 to 639 and 0 to 479. Display
    // sets the same one again for each on-screen reply.
    rasterizer_.SetClipRect(ClipRect(0, 0, width_ - 1, height_ - 1));
    pipeline_.rasterizer = &rasterizer_;
    pipeline_.binder = &configurer_;
    zBuffer_.Create(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_),
                    rasterizer_.ZBufferFormat(), 0, 1);
    // The generator belongs to the whole process, so making a dialogue object restarts the
    // sequence for its other users too. Here it serves the camera draw in AddRepliqueNow.
    platform::ProcessRandom().Seed(DateSeed());
}

dlg_Dialog::~dlg_Dialog() = default;

// The match is exact and the first one wins. The pointer stays good while the list grows, since
// the list holds pointers, but Remove and RemoveResidents destroy the character behind it.
dlg_Perso* dlg_Dialog::FindPerso(const std::string& name) const {
    for (const auto& perso : persos_)
        if (perso->GetName() == name)
            return perso.get();
    return nullptr;
}

// The character is made on its first mention and stays in the list even when AddAnime fails, so a
// false result does not mean that the name is unknown.
bool dlg_Dialog::AddPersoNow(const std::string& name, int stand) {
    dlg_Perso* perso = FindPerso(name);
    if (perso == nullptr) {
        persos_.push_back(std::make_unique<dlg_Perso>(name));
        perso = persos_.back().get();
    }
    return perso->AddAnime(stand);
}

bool dlg_Dialog::AddResident(const std::string& name) {
    if (active_) {
        TolDebug_Warning("dlg_Dialog::AddResident(string&) ERROR : le mode dialogue est encore actif.");
        return false;
    }
    for (int s = 0; s < 8; ++s) {
        bool added = false;
        // Stands are tried until one fails, so a failure is expected at the end of the series.
        // Warnings are held until the file checks below show which case it was: with faces for
        // stands 0 to 2 only, s = 3 fails and end stays true.
        const std::string held = TolDebug_HoldWarnings([&] { added = AddPerso(name, s); });
        // After the first, the first stand without a face, where none follows, is where the character's
        // stands end; a face that is there and does not load (damaged, too large), or one missing before
        // another, is told.
        bool end = s > 0 && !added && !dlg_Perso::StandFileThere(name, s);
        for (int later = s + 1; end && later < kDlgStandCount; ++later)
            end = !dlg_Perso::StandFileThere(name, later);
        TolDebug_ReleaseWarnings(held, end);
        if (!added)
            break;
    }
    if (dlg_Perso* perso = FindPerso(name))
        perso->SetResident(true);
    return true;
}

bool dlg_Dialog::RemoveResidents() {
    if (active_) {
        TolDebug_Warning("dlg_Dialog::RemoveResidents() ERROR : le mode dialogue est encore actif.");
        return false;
    }
    // This drops every character, resident or not. Replies refer to characters by position in this
    // list, hence the refusal while a dialogue is active.
    persos_.clear();
    return true;
}

// The speaker must have been added before. The voice stem and subtitle window are not parameters:
// they come from the members filled by the reply line read last, so a reply has to be added before
// the next line is read.
void dlg_Dialog::AddRepliqueNow(const std::string& name, int stand, int camera, int mood,
                                const std::string& text, int kind) {
    std::int32_t index = -1;
    for (std::size_t i = 0; i < persos_.size(); ++i)
        if (persos_[i]->GetName() == name) {
            index = static_cast<std::int32_t>(i);
            break;
        }
    if (index < 0) {
        TolDebug_Fatal(
            "void dlg_Dialog::AddReplique(string&,long,long,long,string&) ERROR: personnage inexistant: %s",
            name.c_str());
        return;
    }
    CameraMemory& memory = cameraMemory_;
    int c = camera;
    // A speaker who goes on talking keeps the camera of the reply before, even if the stand
    // changes, unless the script names one. A previous reply without stand or camera breaks the
    // chain, and the next one draws afresh.
    if (name == memory.speaker && memory.stand != -1 && memory.camera != -1) {
        if (c == -1)
            c = memory.camera;
    } else if (c == -1 && stand != -1) {
        const int n = persos_[static_cast<std::size_t>(index)]->GetCameraCount(stand);
        if (n <= 0) {
            c = 0;
        } else {
            // Taking off 0.1 keeps the top draw below n. With n = 3, a draw of 16384 gives 1.45,
            // so camera 1, and 32767 gives 2.9, so camera 2. The clamp covers larger draws.
            c = static_cast<int>(platform::ProcessRandom().Next() / 32767.0 * (n - 0.1));
            if (c > n - 1)
                c = n - 1;
        }
    }
    // Stored for every reply, with -1 values as they are, because the test above relies on them to
    // tell that there is no camera to keep.
    memory.speaker = name;
    memory.stand = stand;
    memory.camera = c;

    dlg_Replique r;
    r.perso = index;
    r.stand = stand;
    r.camera = c;
    r.mood = mood;
    r.kind = kind;
    r.text = text;
    r.from = from_;
    r.to = to_;
    if (stand == -1 || c == -1) {
        r.video = "NIL";
    } else {
        const auto info = g_PersoInfo.find(name);
        const std::string mesh = info != g_PersoInfo.end() ? info->second.mesh : name.substr(0, 2);
        // Stands and cameras count from 0 in memory and from 1 in file names: mesh "ab", stand 0
        // and camera 2 give "dial/abs1c3.hnm". A speaker without an entry uses the first two
        // characters of the name as mesh.
        r.video = TolFile_GetPathHnm("dial/" + mesh + "s" + std::to_string(stand + 1) + "c" +
                                     std::to_string(c + 1) + ".hnm");
    }
    r.voice = TolFile_GetPathApcDial("") + voiceStem_ + ".apc";
    replies_.push_back(std::move(r));
}

// Null before the first reply and after the last. The pointer goes into replies_, so adding a
// reply or calling Remove can invalidate it.
const dlg_Replique* dlg_Dialog::GetCurrentReply() const {
    if (current_ < 0 || static_cast<std::size_t>(current_) >= replies_.size())
        return nullptr;
    return &replies_[static_cast<std::size_t>(current_)];
}

void dlg_Dialog::ClearReplyState() {
    lipSync_.reset();
    mouth_.reset();
}

// Needs current_ to be a valid index, which Update checks first. Lip sync and mouth values exist
// only for a reply whose voice opened; otherwise they stay null from ClearReplyState.
void dlg_Dialog::StartReply() {
    const dlg_Replique& r = replies_[static_cast<std::size_t>(current_)];
    dlg_Perso& p = *persos_[static_cast<std::size_t>(r.perso)];
    if (r.stand != -1) {
        // Consecutive replies filmed by the same clip run on from the current frame instead of
        // jumping back to its start.
        if (video_.IsOpen() && video_.GetName() == r.video)
            video_.NextFrame();
        else
            video_.Open(r.video);
        p.ResetMouth(r.stand);
        // Must follow the video step above, as the face takes its pose from the video's frame
        // number.
        p.SetAnimFrame(r.stand, video_.GetFrame());
    }
    if (TolSound_HasSoundCard())
        voice_.Open(r.voice);
    else
        voice_.Close();
    if (voice_.IsOpen()) {
        const auto info = g_PersoInfo.find(p.GetName());
        const dlg_PersoInfo defaults = dlg_PersoInfo::ForName(p.GetName());
        const dlg_PersoInfo& i = info != g_PersoInfo.end() ? info->second : defaults;
        // The PCM size is in bytes and the analysis wants 16-bit samples, hence the halving: 44100
        // bytes are 22050 samples. The voice has to be open by now, as the constructor reads the
        // samples at once.
        lipSync_ =
            std::make_unique<dlg_LipSync>(kDlgMouthShapes, &i.matrix[0][0], voice_.GetPcm(),
                                          static_cast<std::uint32_t>(voice_.GetPcmSize() / 2), i.smooth);
        mouth_ = std::make_unique<float[]>(kDlgMouthShapes);
        voice_.Play(kVoice, TolSound_VolumeToDS(TolDial_VoiceVolume), 0);
        // UpdateFace measures the position in the voice from this moment, so it is taken right
        // after playback starts.
        voiceStart_ = Now();
    }
}

// finished_ starts out true, so the first call moves current_ from -1 to 0 and starts the first
// reply. A voice found played out only sets the flag; the change of reply comes on the next tick.
bool dlg_Dialog::Update() {
    const dlg_Replique* reply = GetCurrentReply();
    if (reply != nullptr && reply->kind == 3) {
        // The counter is not reset between replies here, so the windows of successive kind 3
        // replies lie on one running count. With to = 100 the reply ends when the counter reaches
        // 101.
        ++frameCounter_;
        if (reply->to < frameCounter_)
            finished_ = true;
    }
    const bool voicePlayedOut = [this] { return voice_.IsOpen() && TolSound_get_voice_state(kVoice) == 0; }();
    if (finished_) {
        finished_ = false;
        ClearReplyState();
        TolSound_stop_voice(kVoice);
        ++current_;
        // Callers must act on this false: current_ is now -1 and finished_ is false, so a further
        // call finds nothing to do and returns true.
        if (static_cast<std::size_t>(current_) >= replies_.size()) {
            current_ = -1;
            return false;
        }
        StartReply();
        return true;
    }
    if (reply != nullptr) {
        if (voicePlayedOut)
            finished_ = true;
        if (reply->stand != -1) {
            video_.NextFrame();
            persos_[static_cast<std::size_t>(reply->perso)]->SetAnimFrame(reply->stand, video_.GetFrame());
        }
    }
    return true;
}

void dlg_Dialog::UpdateFace() {
    const dlg_Replique* r = GetCurrentReply();
    if (r == nullptr || r->stand == -1)
        return;
    dlg_Perso& p = *persos_[static_cast<std::size_t>(r->perso)];
    const auto info = g_PersoInfo.find(p.GetName());
    const float offset = info != g_PersoInfo.end() ? info->second.offset : dlg_PersoInfo().offset;
    // Seconds since the voice started, shifted by the character's offset; a positive offset makes
    // the mouth run ahead of the sound.
    const float t = static_cast<float>(Now() - voiceStart_) + offset;
    p.UpdateMouth(r->stand, r->mood, lipSync_.get(), mouth_.get(), t);
}

int dlg_Dialog::Display(CSurface* surface, bool showText) {
    const dlg_Replique* r = GetCurrentReply();
    if (r == nullptr)
        return -1;
    CSurface& target = surface != nullptr ? *surface : TolDisplay_GetSurface();
    // Only kind 0 draws the video and the face. The other kinds leave the picture alone and add at
    // most their subtitle.
    if (r->kind == 0) {
        UpdateFace();
        const ClipRect clip(0, 0, width_ - 1, height_ - 1);
        rasterizer_.SetSurface(&target);
        rasterizer_.SetColor(0xFFFFFFFF);
        rasterizer_.ZBuffer(&zBuffer_);
        rasterizer_.SetClipRect(clip);
        pipeline_.HZBuffer(nullptr);
        ClearSurface(zBuffer_, 0);
        {
            // The inner block ends both locks before DisplayText prints on the same surface.
            // Inside it the video goes first, as the background over which the face is drawn.
            SurfaceLock targetLock = SurfaceLock::IfUnlocked(target, Velkgen::kSurfaceLockReadWrite);
            SurfaceLock depthLock(zBuffer_, Velkgen::kSurfaceLockReadWrite);
            configurer_.BeginScene();
            rasterizer_.BeginScene(0);
            pipeline_.BeginScene();
            video_.Display(target);
            if (r->stand != -1)
                persos_[static_cast<std::size_t>(r->perso)]->Display(r->stand, pipeline_,
                                                                     static_cast<unsigned long>(r->camera));
            pipeline_.DrawSortedPolygons();
            rasterizer_.EndScene();
            configurer_.EndScene();
        }
    }
    // Both ends are exclusive: a kind 3 window from 10 to 20 shows its text on frames 11 to 19.
    // Other kinds show it for as long as the reply lasts.
    if (showText && (r->kind != 3 || (r->from < frameCounter_ && frameCounter_ < r->to)))
        DisplayText(&target);
    return 0;
}

void dlg_Dialog::Remove() {
    if (!active_) {
        TolDebug_Warning("dlg_Dialog::Remove() ERROR : le dialogue est déja fermé");
        return;
    }
    debug_log("DIALOG: Fermeture du mode dialogue.");
    TolSound_stop_voice(kVoice);
    // Walking backwards keeps the positions still to be visited unchanged by an erase. Erasing
    // does shift later characters, so the indexes in the replies turn stale and the replies are
    // cleared next.
    for (std::size_t i = persos_.size(); i-- > 0;)
        if (!persos_[i]->IsResident())
            persos_.erase(persos_.begin() + static_cast<std::ptrdiff_t>(i));
    replies_.clear();
    ClearReplyState();
    current_ = -1;
    // Lets the first Update of the next dialogue start its reply at once.
    finished_ = true;
    active_ = false;
    video_.Close();
    voice_.Close();
}

int dlg_Dialog::GetCurrentReplyMode() const {
    const dlg_Replique* r = GetCurrentReply();
    return r != nullptr ? r->kind : -1;
}

std::string dlg_Dialog::GetCurrentSpeaker() const {
    const dlg_Replique* r = GetCurrentReply();
    return r != nullptr ? persos_[static_cast<std::size_t>(r->perso)]->GetName() : std::string();
}

float dlg_Dialog::GetCurrentFocal() const {
    const dlg_Replique* r = GetCurrentReply();
    if (r == nullptr)
        return kDlgDefaultFocal;
    const auto info = g_PersoInfo.find(GetCurrentSpeaker());
    if (info == g_PersoInfo.end())
        return kDlgDefaultFocal;
    return info->second.GetFocal(r->stand, r->camera);
}

// Returns a slot number in the sprite table, not an identifier. The names are tried in their
// listed order, so an earlier name wins over a later one even if its slot is higher; slots with
// state 0 are passed over.
int dlg_Dialog::FindSpeakerAnimation() const {
    const auto info = g_PersoInfo.find(GetCurrentSpeaker());
    if (GetCurrentReply() == nullptr || info == g_PersoInfo.end())
        return -1;
    const int entries = Velkgen::kTolSpwMaxVisibles;
    for (const std::string& name : info->second.idTexts) {
        const std::int32_t id = DefName_GetIdName(kDefNamePersonnages, name.c_str());
        for (int e = 0; e < entries; ++e) {
            const TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(e);
            if (entry.id == id && entry.state != 0)
                return e;
        }
    }
    return -1;
}

// The dialogue object's script side: the world's dialogue text and command files kept in memory with its
// character table, and the making of a dialogue's replies from them.
//
// A reply line pair is read from the two copies, the text line first: the key (dialogue number in its
// first three characters, reply number from its fifth up to the first separator), the speaker, then the
// subtitle (text file) or the reply's tokens (command file). The replies and characters themselves belong
// to the dialogue's player, reached through the hooks below.
#pragma once

#include "engine/3d/surface.h"
#include "engine/pipeline/configurer.h"
#include "engine/pipeline/polygon_pipeline.h"
#include "engine/pipeline/rasterizer.h"
#include "game1/dialogue/adpcm_stream.h"
#include "game1/dialogue/hnm_stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class dlg_Perso;
class dlg_LipSync;

// One reply of a dialogue.
struct dlg_Replique {
    std::int32_t perso = 0;  // index of the speaker among the characters
    std::int32_t stand = -1; // -1 for kinds 1 to 3
    std::int32_t camera = -1;
    std::int32_t mood = 1;
    std::int32_t kind = 0;
    std::string video; // "NIL" without one
    std::string voice;
    std::string text;
    std::int32_t from = 0, to = 0; // subtitle window in video frames (kind 3)
};

// What the subtitles are measured and printed with: the draw layer's text calls and the dialogue font's
// height. Null members go to the font layer.
struct dlg_TextHooks {
    void (*printBegin)(const char* font, std::uint32_t colour) = nullptr;
    void (*setColour)(std::uint32_t colour) = nullptr;
    void (*printAt)(int x, int y, const char* text) = nullptr;
    void (*textSize)(const char* text, int length, int* width, int* height) = nullptr;
    void (*printEnd)() = nullptr;
    int (*height)() = nullptr;
    bool (*isPartitionCode)(const char* text) = nullptr;
    void (*screenSize)(int* width, int* height) = nullptr;
};
dlg_TextHooks dlg_Dialog_SetTextHooks(const dlg_TextHooks& hooks);

// The lines a subtitle is cut into for a screen of that width and height and a text height.
std::vector<std::string> dlg_WrapText(const std::string& text, int screenWidth, int screenHeight,
                                      int lineHeight);

// Kinds of reply.
inline constexpr int kDlgKindOnScreen = 0;
inline constexpr int kDlgKindVoiceOver = 1;
inline constexpr int kDlgKindVoiceOverCloseUp = 2;
inline constexpr int kDlgKindCinema = 3;

// The longest line of a dialogue file, its line feed excluded.
inline constexpr std::size_t kDlgMaxLine = 1023;

// Stand-ins for the player's AddPerso and AddReplique (tests of the script side); null members go to the
// player itself.
struct dlg_DialogHooks {
    bool (*addPerso)(const std::string& name, int stand) = nullptr;
    void (*addReplique)(const std::string& name, int stand, int camera, int mood, const std::string& text,
                        int kind) = nullptr;
};
// Installs the hooks and returns those they replace.
dlg_DialogHooks dlg_Dialog_SetHooks(const dlg_DialogHooks& hooks);

class dlg_Dialog {
public:
    dlg_Dialog();
    ~dlg_Dialog();
    dlg_Dialog(const dlg_Dialog&) = delete;
    dlg_Dialog& operator=(const dlg_Dialog&) = delete;

    // Loads the text file (language folder), the command file and the character file (script folder).
    // A missing text or command file is a fatal report; a missing character file leaves the table empty.
    void LoadScript(const std::string& textFile, const std::string& commandFile,
                    const std::string& persoFile);
    // As LoadScript's text and command files, from texts in memory named by the paths given (a builder
    // reads back what it wrote); the character table is left as it is.
    void TakeScripts(std::string text, std::string command, const std::string& textPath,
                     const std::string& commandPath);
    // Frees both copies and empties the character table.
    void FreeScripts();
    // Makes the replies of dialogue n; true in every case.
    bool Initialise(unsigned long n);

    bool AddPerso(const std::string& name, int stand);
    void AddReplique(const std::string& name, int stand, int camera, int mood, const std::string& text,
                     int kind);

    // Residents stay between dialogues; both refuse while a dialogue is active.
    bool AddResident(const std::string& name);
    bool RemoveResidents();
    // One clock tick; false when no reply is left.
    bool Update();
    // Draws the current reply on the draw surface; -1 without one.
    int Display(Velkgen::CSurface* surface, bool showText);
    void DisplayText(Velkgen::CSurface* surface);
    void Remove();
    void SetReplyFinished() { finished_ = true; }
    int GetCurrentReplyMode() const;
    std::string GetCurrentSpeaker() const;
    float GetCurrentFocal() const;
    int FindSpeakerAnimation() const;

    const std::vector<std::unique_ptr<dlg_Perso>>& GetPersos() const { return persos_; }
    const std::vector<dlg_Replique>& GetReplies() const { return replies_; }
    std::int32_t GetCurrent() const { return current_; }
    const dlg_Replique* GetCurrentReply() const;
    dlg_Perso* FindPerso(const std::string& name) const;
    HnmStream& GetVideo() { return video_; }
    AdpcmStream& GetVoice() { return voice_; }
    const float* GetMouth() const { return mouth_.get(); }

    bool IsActive() const { return active_; }
    // The end of a dialogue, as far as the script side knows it.
    void SetInactive() { active_ = false; }
    std::int32_t GetFrameCounter() const { return frameCounter_; }

    // The command line's first token of the reply read last: the stem of its voice file.
    const std::string& GetVoiceStem() const { return voiceStem_; }
    // The subtitle window of the reply read last, in video frames.
    std::int32_t GetFrom() const { return from_; }
    std::int32_t GetTo() const { return to_; }

    // The camera memory of AddReplique: the speaker, stand and camera of the reply added last.
    struct CameraMemory {
        std::string speaker;
        std::int32_t stand = -1;
        std::int32_t camera = -1;
    };
    CameraMemory& GetCameraMemory() { return cameraMemory_; }

private:
    class Reader;

    bool AddPersoNow(const std::string& name, int stand);
    void AddRepliqueNow(const std::string& name, int stand, int camera, int mood, const std::string& text,
                        int kind);
    void StartReply();
    void UpdateFace();
    void ClearReplyState();

    std::int32_t width_ = 640, height_ = 480;
    Velkgen::CTRasterizer rasterizer_;
    Velkgen::CTConfigurer configurer_;
    Velkgen::CTPolygonPipeline pipeline_;
    Velkgen::CSystemMemorySurface zBuffer_;
    HnmStream video_;
    AdpcmStream voice_;
    std::unique_ptr<dlg_LipSync> lipSync_;
    std::unique_ptr<float[]> mouth_;
    std::vector<std::unique_ptr<dlg_Perso>> persos_;
    std::vector<dlg_Replique> replies_;
    std::int32_t current_ = -1;
    bool finished_ = true;
    double voiceStart_ = 0.0;

    std::string text_;                   // the text file's bytes
    std::string command_;                // the command file's bytes
    std::string textPath_, commandPath_; // their files, as reports name them
    std::string persoPath_;              // the characters' informations
    bool active_ = false;
    std::int32_t frameCounter_ = -1;
    std::string voiceStem_;
    std::int32_t from_ = 0;
    std::int32_t to_ = 0;
    CameraMemory cameraMemory_;
};

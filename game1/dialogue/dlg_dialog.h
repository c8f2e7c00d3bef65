// The dialogue object's script side: the world's dialogue text and command files kept in memory with its
// character table, and the making of a dialogue's replies from them.
//
// A reply line pair is read from the two copies, the text line first: the key (dialogue number in its
// first three characters, reply number from its fifth up to the first separator), the speaker, then the
// subtitle (text file) or the reply's tokens (command file). The replies and characters themselves belong
// to the dialogue's player, reached through the hooks below.
#pragma once

#include <cstdint>
#include <string>

// Kinds of reply.
inline constexpr int kDlgKindOnScreen = 0;
inline constexpr int kDlgKindVoiceOver = 1;
inline constexpr int kDlgKindVoiceOverCloseUp = 2;
inline constexpr int kDlgKindCinema = 3;

// The longest line of a dialogue file, its line feed excluded.
inline constexpr std::size_t kDlgMaxLine = 1023;

// What the script side calls in the dialogue's player. Null members do nothing; addPerso then answers true.
struct dlg_DialogHooks {
    bool (*addPerso)(const std::string& name, int stand) = nullptr;
    void (*addReplique)(const std::string& name, int stand, int camera, int mood, const std::string& text,
                        int kind) = nullptr;
};
// Installs the hooks and returns those they replace.
dlg_DialogHooks dlg_Dialog_SetHooks(const dlg_DialogHooks& hooks);

class dlg_Dialog {
public:
    // Loads the text file (language folder), the command file and the character file (script folder).
    // A missing text or command file is a fatal report; a missing character file leaves the table empty.
    void LoadScript(const std::string& textFile, const std::string& commandFile,
                    const std::string& persoFile);
    // Frees both copies and empties the character table.
    void FreeScripts();
    // Makes the replies of dialogue n; true in every case.
    bool Initialise(unsigned long n);

    bool AddPerso(const std::string& name, int stand);
    void AddReplique(const std::string& name, int stand, int camera, int mood, const std::string& text,
                     int kind);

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

    std::string text_;    // the text file's bytes
    std::string command_; // the command file's bytes
    bool active_ = false;
    std::int32_t frameCounter_ = -1;
    std::string voiceStem_;
    std::int32_t from_ = 0;
    std::int32_t to_ = 0;
    CameraMemory cameraMemory_;
};

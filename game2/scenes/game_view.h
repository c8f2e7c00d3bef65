// The game's view object: the panorama view with its dialogue display (which comes with the dialogue).
#pragma once

#include "game2/scenes/warp_view.h"

#include <array>
#include <cstdint>

struct ViewHooks;
struct MainScriptHooks;
class DialogScript;
class DialogFile;

// The voice of a line and the muting of music and ambience while characters speak: the program's sound
// player unless a test puts a stand-in.
struct DialogVoice {
    // voiceless: the line's entry says it has no voice.
    bool (*play)(const char* id, bool voiceless) = nullptr;
    bool (*isPlaying)() = nullptr;
    std::int32_t (*duration)() = nullptr;
    void (*stop)() = nullptr;
    void (*muteMusic)(bool) = nullptr;
    void (*muteAmbient)(bool) = nullptr;
};
// The calls on the program's sound player (false and 0 while none is installed).
DialogVoice SoundPlayerVoice();

class GameView : public WarpView {
public:
    static constexpr std::int32_t kIdBytes = 13;
    static constexpr std::int32_t kIdLength = kIdBytes - 1;
    static constexpr std::int32_t kChoices = 8;
    static constexpr std::int32_t kMaxChosen = 32;
    static constexpr std::int32_t kTextBytes = 2048;
    static constexpr std::int32_t kWrapWidth = 601;
    // Line kinds.
    enum : std::int32_t { PlayerLine = 0, ChoiceList = 1, CharacterLine = 2 };

    GameView();
    ~GameView() override;

    // WarpView::Draw when the surface is not null.
    void DrawView(Velkgen::CSurface* surface);

    // ---- the dialogue display (the "dialog" command pushes mode 6 or 7)
    // Mode 6: the speaker (the target's definition, else the line's) turned to; a player's id the only
    // reply on offer, any other the current line.
    void OpenDialog(const char* id, const char* target, std::int32_t idleNumber, std::int32_t talkingNumber);
    // Mode 7: a line said over the view.
    void ShowLine(const char* id);
    // The first frame of mode 6: false, nothing muted, without a speaker or its animations.
    bool StartDialog(const char* id);
    // The first frame of mode 7.
    void StartLineOverView(const char* id);
    // One frame of mode 6: buttons bit 0 left, bit 2 right; false ends the conversation.
    bool RunDialog(std::int32_t x, std::int32_t y, std::int32_t buttons, bool skip);
    // One frame of mode 7: whether the line still runs.
    bool IsLineRunning();
    void EndDialog();
    void AbortDialog();
    void DrawDialog(Velkgen::CSurface& surface, bool subtitles);

    void SetLine(const char* id);
    // Offers the ids not chosen yet, up to the first empty one; true when one remains.
    bool SetChoices(const char* const ids[kChoices]);
    bool SetSingleChoice(const char* id);
    // The text of an id (at most 2047 bytes) into out: the id itself without a text file.
    void GetText(const char* id, char* out);
    // The id's index when already chosen; else appended (-1 when 32 are stored).
    std::int32_t MarkChosen(const char* id);
    bool FindChosen(const char* id) const;
    void ClearChosen();
    objet_spw* FindSpeaker(const char* id);
    void StartLineSound();
    // The line that follows the current one, or the replies; false when the conversation ends.
    bool Advance();
    bool StartTalkAnim(const char* name, std::int32_t idleNumber, std::int32_t talkingNumber);
    void StopTalkAnim();
    void TellNoTalkingBank(const char* name, std::int32_t talking);
    bool IsPlayerId(const char* id) const;

    // The speaker's two animations take turns while a conversation runs.
    void RestoreBackground(std::int32_t index) override;
    void DrawSpw(std::int32_t index) override;

    std::int32_t idleSlot = -1;
    std::int32_t talkingSlot = -1;
    std::int32_t idleNumber = 1;
    std::int32_t talkingNumber = 2;
    bool active = false;
    std::int32_t lineKind = PlayerLine;
    bool overView = false;
    bool speaking = false;
    char playerPrefix[3] = {};
    char speaker[256] = {};
    char lineId[kIdBytes] = {};
    std::array<std::array<char, kIdBytes>, kChoices> choiceIds{};
    char nextId[kIdBytes] = {};
    bool started = false;
    DialogScript* dialogScript = nullptr;
    DialogFile* dialogFile = nullptr;
    std::array<std::array<char, kIdBytes>, kMaxChosen> chosen{};
    std::int32_t chosenCount = 0;
    std::array<std::array<char, kTextBytes>, kChoices> texts{};
    std::array<std::int32_t, kChoices> textHeights{};
    std::int32_t selected = -1;
    std::int32_t lineStart = 0;
    std::int32_t lineDuration = 0;
    DialogVoice voice;

private:
    // The pixel height of a text wrapped at 601 pixels in game font 0.
    static std::int32_t TextHeight(const char* text);
    // The dialogue script's section of the id run into the choice ids and the next id; false when it has
    // none (both then stay as they were).
    bool RunSection(const char* id);
    void Mute(bool on);

    // The speaker's animations, followed by what they are rather than where: slots move as others leave.
    const SpwAnim* idleAnim_ = nullptr;
    const SpwAnim* talkingAnim_ = nullptr;
};

// The game's one view.
GameView& TheGameView();

// The game's calls on its view, as the game object's view hooks make them, and the "dialog" command's.
void GameView_FillHooks(ViewHooks& hooks);
// The main script's sections and runs on the game's view.
void GameView_FillScriptHooks(MainScriptHooks& hooks);

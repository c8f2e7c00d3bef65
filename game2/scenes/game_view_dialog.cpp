// The game view's dialogue display: conversations (mode 6) with the speaker's idle and talking
// animations, the replies offered at the bottom of the screen, and lines said over the view (mode 7).
#include "engine/scene/wam_records.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/dialog_file.h"
#include "game2/core/game.h"
#include "game2/scenes/game_view.h"
#include "game2/scenes/scene_clock.h"
#include "game2/script/color_table.h"
#include "game2/script/dialog_script.h"
#include "game2/script/scene_file.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/debug_sink.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The selected reply and the subtitles; the other replies.
constexpr std::int32_t kBright[3] = {208, 224, 240};
constexpr std::int32_t kDim[3] = {128, 144, 160};
// The replies end 10 pixels above the bottom; the darkened band reaches it.
constexpr std::int32_t kChoicesBottom = 470;
constexpr std::int32_t kBandWidth = 640;
// Text starts 20 pixels in and wraps at 601, so it ends by x 621 inside the 640 pixel band.
constexpr std::int32_t kTextX = 20;

// Keeps at most 12 characters and writes the terminator in every case, so out needs 13 bytes. A
// 15-character id is cut to its first 12, and a null id becomes an empty one.
void CopyId(char* out, const char* id) {
    std::size_t n = 0;
    if (id != nullptr)
        for (; n < static_cast<std::size_t>(GameView::kIdLength) && id[n] != '\0'; ++n)
            out[n] = id[n];
    out[n] = '\0';
}

} // namespace

// Each function looks the sound player up again when called, so the table may be made before a
// player is installed and stays usable when it changes.
DialogVoice SoundPlayerVoice() {
    DialogVoice v;
    v.play = [](const char* id, bool voiceless) {
        return TheSoundPlayer() != nullptr && TheSoundPlayer()->PlayDialog(id, -1, voiceless);
    };
    v.isPlaying = [] { return TheSoundPlayer() != nullptr && TheSoundPlayer()->IsDialogPlaying(); };
    v.duration = [] { return TheSoundPlayer() != nullptr ? TheSoundPlayer()->GetDialogDuration() : 0; };
    v.stop = [] {
        if (TheSoundPlayer() != nullptr)
            TheSoundPlayer()->StopDialog();
    };
    v.muteMusic = [](bool on) {
        if (TheSoundPlayer() != nullptr)
            TheSoundPlayer()->MuteMusic(on);
    };
    v.muteAmbient = [](bool on) {
        if (TheSoundPlayer() != nullptr)
            TheSoundPlayer()->MuteAmbient(on);
    };
    return v;
}

// Compares two characters without regard to case. The test for an empty prefix matters: without it
// an empty id would match an empty prefix and pass for the player's.
bool GameView::IsPlayerId(const char* id) const {
    return id != nullptr && playerPrefix[0] != '\0' && strncasecmp(id, playerPrefix, 2) == 0;
}

std::int32_t GameView::TextHeight(const char* text) {
    BitmapFont& font = GameFonts[0];
    return font.CountLines(text, kWrapWidth, true) * font.GetLineHeight();
}

// out must hold kTextBytes. A null id leaves it empty.
void GameView::GetText(const char* id, char* out) {
    out[0] = '\0';
    if (id == nullptr)
        return;
    const char* text = id;
    // Declared outside the branch because text points into it until the copy below is done.
    MbString found;
    if (dialogFile != nullptr) {
        found = dialogFile->GetText(id);
        text = found.GetText();
    }
    std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(kTextBytes - 1))
        n = kTextBytes - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void GameView::SetLine(const char* id) {
    char copy[kIdBytes];
    CopyId(copy, id);
    std::memcpy(lineId, copy, sizeof lineId);
    lineKind = IsPlayerId(lineId) ? PlayerLine : CharacterLine;
    // Makes the next RunDialog frame start the line's voice and clock. Mode 7 has no such step, so
    // StartLineOverView starts them itself.
    started = false;
    // The current line shares entry 0 with the first reply, so setting a line overwrites that
    // reply's text and height.
    GetText(lineId, texts[0].data());
    textHeights[0] = TextHeight(texts[0].data());
}

bool GameView::SetChoices(const char* const ids[kChoices]) {
    lineKind = ChoiceList;
    started = false;
    // The ids may point into choiceIds itself, as Advance passes them, so the remaining ones are
    // gathered here and replace it only after the last has been read. With A, B and C offered and
    // B already chosen, A and C end up in entries 0 and 1.
    std::array<std::array<char, kIdBytes>, kChoices> kept{};
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < kChoices && ids[i] != nullptr && ids[i][0] != '\0'; ++i)
        if (!FindChosen(ids[i]))
            CopyId(kept[static_cast<std::size_t>(count++)].data(), ids[i]);
    choiceIds = kept;
    for (std::int32_t i = 0; i < kChoices; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (i < count) {
            GetText(choiceIds[k].data(), texts[k].data());
            textHeights[k] = TextHeight(texts[k].data());
        } else {
            // Unused entries get height 0, so the sums over all eight heights in RunDialog and
            // DrawDialog count just the replies on offer.
            texts[k][0] = '\0';
            textHeights[k] = 0;
        }
    }
    selected = -1;
    return count > 0;
}

bool GameView::SetSingleChoice(const char* id) {
    // The other seven pointers are null, which ends the loop in SetChoices after this id.
    const char* ids[kChoices] = {id};
    return SetChoices(ids);
}

std::int32_t GameView::MarkChosen(const char* id) {
    for (std::int32_t i = 0; i < chosenCount; ++i)
        if (strncasecmp(chosen[static_cast<std::size_t>(i)].data(), id, kIdLength) == 0)
            return i;
    // With the list full the id is not recorded, so SetChoices will go on offering it.
    if (chosenCount >= kMaxChosen)
        return -1;
    CopyId(chosen[static_cast<std::size_t>(chosenCount)].data(), id);
    return chosenCount++;
}

bool GameView::FindChosen(const char* id) const {
    // Comparing 12 characters matches what CopyId stores, so a longer id still finds its shortened
    // entry.
    for (std::int32_t i = 0; i < chosenCount; ++i)
        if (strncasecmp(chosen[static_cast<std::size_t>(i)].data(), id, kIdLength) == 0)
            return true;
    return false;
}

void GameView::ClearChosen() {
    chosen = {};
    chosenCount = 0;
}

bool GameView::RunSection(const char* id) {
    if (dialogScript == nullptr || !dialogScript->GotoSection(id))
        return false;
    // The script writes straight into choiceIds and nextId through these pointers, replacing the
    // replies held there.
    char* slots[kChoices];
    for (std::int32_t i = 0; i < kChoices; ++i)
        slots[i] = choiceIds[static_cast<std::size_t>(i)].data();
    dialogScript->Run(slots, nextId);
    return true;
}

// Finds the character from the first two characters of an id. A player's id names no partner, so
// its section is run to see who answers: the next line, or failing that the first reply. This
// overwrites choiceIds and nextId.
objet_spw* GameView::FindSpeaker(const char* id) {
    if (id == nullptr)
        return nullptr;
    const char* look = id;
    if (IsPlayerId(id) && RunSection(id))
        look = nextId[0] != '\0' ? nextId : choiceIds[0].data();
    // The second character is read only when the first is not the terminator, so an empty id is
    // not read past its end.
    const char prefix[3] = {look[0], look[0] != '\0' ? look[1] : '\0', '\0'};
    const SceneFile& file = scene != nullptr ? *scene : TheSceneFile();
    return file.FindCharacter(prefix);
}

void GameView::Mute(bool on) {
    if (voice.muteMusic != nullptr)
        voice.muteMusic(on);
    if (voice.muteAmbient != nullptr)
        voice.muteAmbient(on);
}

void GameView::OpenDialog(const char* id, const char* target, std::int32_t idle, std::int32_t talking) {
    // Must come before SetSingleChoice: a reply remembered from the last conversation would
    // otherwise be dropped and the list left empty.
    ClearChosen();
    // The speaker is looked up before the line or reply is set, because FindSpeaker may run a
    // section that overwrites choiceIds.
    objet_spw* definition = target != nullptr && target[0] != '\0' ? FindSpwDef(target) : FindSpeaker(id);
    if (definition != nullptr) {
        std::strncpy(speaker, definition->name, sizeof speaker - 1);
        speaker[sizeof speaker - 1] = '\0';
        TurnToTarget(speaker);
    } else {
        // An empty name makes StartDialog look for the speaker again, from the current line's id.
        speaker[0] = '\0';
    }
    overView = false;
    idleNumber = idle;
    talkingNumber = talking;
    if (IsPlayerId(id))
        SetSingleChoice(id);
    else
        SetLine(id);
}

void GameView::ShowLine(const char* id) {
    overView = true;
    SetLine(id);
}

bool GameView::StartDialog(const char* id) {
    active = true;
    speaking = false;
    // A null id keeps the line or the single reply that OpenDialog set.
    if (id != nullptr)
        SetLine(id);
    objet_spw* definition = speaker[0] != '\0' ? FindSpwDef(speaker) : FindSpeaker(lineId);
    if (definition == nullptr)
        return false;
    if (!StartTalkAnim(definition->name, idleNumber, talkingNumber))
        return false;
    Mute(true);
    return true;
}

void GameView::StartLineOverView(const char* id) {
    active = true;
    if (id != nullptr)
        SetLine(id);
    // With no pair of its own, a line over the view leaves DrawSpw and RestoreBackground to treat
    // each animation as WarpView does.
    idleSlot = talkingSlot = -1;
    idleAnim_ = talkingAnim_ = nullptr;
    StartLineSound();
    Mute(true);
}

void GameView::StartLineSound() {
    started = true;
    lineStart = SceneNow();
    lineDuration = 0;
    // A player's line within a conversation has no voice and keeps duration 0, so RunDialog moves
    // on once the clock has passed its start.
    if (lineKind != CharacterLine && !overView)
        return;
    const bool voiceless = dialogFile != nullptr && dialogFile->IsVoiceless(lineId);
    if (voice.play != nullptr && voice.play(lineId, voiceless)) {
        lineDuration = voice.duration();
        return;
    }
    // Without its voice a line still stays long enough to be read.
    lineDuration = voice.duration != nullptr ? voice.duration() : 0;
    // An unknown duration becomes 5000 and one from 1 to 500 becomes 1000: 300 is raised to 1000,
    // while 501 stays.
    if (lineDuration == 0)
        lineDuration = 5000;
    else if (lineDuration >= 1 && lineDuration <= 500)
        lineDuration = 1000;
}

bool GameView::Advance() {
    if (!RunSection(lineId)) {
        // A line without a section ends the conversation rather than repeat the last run's answers.
        choiceIds = {};
        nextId[0] = '\0';
    }
    // A next line takes precedence over replies when the section gives both.
    if (nextId[0] != '\0') {
        char next[kIdBytes];
        std::memcpy(next, nextId, sizeof next);
        SetLine(next);
        return true;
    }
    if (choiceIds[0][0] != '\0') {
        const char* ids[kChoices];
        for (std::int32_t i = 0; i < kChoices; ++i)
            ids[i] = choiceIds[static_cast<std::size_t>(i)].data();
        // Replies already chosen drop out here, so the conversation also ends when none is left.
        return SetChoices(ids);
    }
    return false;
}

bool GameView::RunDialog(std::int32_t, std::int32_t y, std::int32_t buttons, bool skip) {
    if (!active)
        return false;
    if (game != nullptr)
        game->cursor.Set(0, 0);
    speaking = false;
    switch (lineKind) {
    case PlayerLine:
    case CharacterLine: {
        // A line without text is passed over before its voice is started.
        if (texts[0][0] == '\0')
            return Advance();
        if (!started)
            StartLineSound();
        const bool playing = voice.isPlaying != nullptr && voice.isPlaying();
        // Both the voice and the time must have run out. A line of 5000 started at 1000 still
        // stands at 6000 and gives way at 6001.
        if (!playing && lineDuration < SceneNow() - lineStart)
            return Advance();
        // Picks the animation DrawSpw shows. It is cleared at the start of each frame, so the idle
        // one returns for replies and player's lines.
        speaking = lineKind == CharacterLine;
        if (skip || (buttons & 4) != 0) {
            if (voice.stop != nullptr)
                voice.stop();
            // The line still returns true this frame. With no duration left, a later frame
            // advances once the voice is silent and the clock has moved.
            lineDuration = 0;
        }
        return true;
    }
    case ChoiceList: {
        selected = -1;
        std::int32_t sum = 0;
        for (std::int32_t h : textHeights)
            sum += h;
        // A reply's first baseline is a line down from its top: its rows end on its last line's lowest
        // ink, descenders included, as every list's line does.
        const std::int32_t descent = GameFonts[overView ? 1 : 0].GetDescent();
        // Same layout as DrawDialog, and the two must change together. With heights 20 and 40 the
        // top is 410. Given a descent of 4, the first reply takes y 415 to 434 and the second 435
        // to 474. An entry of height 0 can match no y.
        std::int32_t top = kChoicesBottom - sum;
        for (std::int32_t i = 0; i < kChoices; ++i) {
            const std::int32_t h = textHeights[static_cast<std::size_t>(i)];
            if (y > top + descent && y <= top + h + descent)
                selected = i;
            top += h;
        }
        if ((buttons & 1) != 0 && selected >= 0 && choiceIds[static_cast<std::size_t>(selected)][0] != '\0') {
            char id[kIdBytes];
            std::memcpy(id, choiceIds[static_cast<std::size_t>(selected)].data(), sizeof id);
            // Recorded so that later lists leave this reply out. It then becomes the current line,
            // and its own section decides what follows.
            MarkChosen(id);
            SetLine(id);
        }
        return true;
    }
    default:
        return true;
    }
}

bool GameView::IsLineRunning() {
    if (!active || texts[0][0] == '\0')
        return false;
    // Without a duration the voice alone decides. Otherwise only the clock counts: a line of 3000
    // started at 1000 runs at 3999 and is over at 4000.
    if (lineDuration == 0)
        return voice.isPlaying != nullptr && voice.isPlaying();
    return SceneNow() - lineStart < lineDuration;
}

void GameView::EndDialog() {
    Mute(false);
    active = false;
    StopTalkAnim();
}

// Unlike EndDialog, leaves the talking animation and the stored pointers alone. With active false
// the drawing overrides ignore them.
void GameView::AbortDialog() {
    Mute(false);
    active = false;
}

bool GameView::StartTalkAnim(const char* name, std::int32_t idle, std::int32_t talking) {
    // Cleared first and set again only at the end, so after a failure DrawSpw holds back no
    // animation.
    idleSlot = talkingSlot = -1;
    idleAnim_ = talkingAnim_ = nullptr;
    std::int32_t slot = FindSpw(name);
    // An idle animation already shown with the right number and looping is kept as it is.
    // Otherwise it is shown anew in the character's slot, or slot 0 when he has none.
    const ViewSpwAnim* shown = GetViewSpw(slot);
    if (shown == nullptr || shown->entry == nullptr || shown->entry->number != idle ||
        (shown->GetFlags() & kSpwLoop) == 0) {
        slot = ShowSpwAt(name, idle, kSpwLoop, true, slot >= 0 ? slot : 0);
        if (slot < 0)
            return false;
    }
    // The pair must sit in neighbouring slots, so any other slot counts as failure.
    if (ShowSpwAt(name, talking, kSpwLoop, false, slot + 1) != slot + 1) {
        TellNoTalkingBank(name, talking);
        return false;
    }
    SpwAnim* idleAnim = GetSpw(slot);
    SpwAnim* talkingAnim = GetSpw(slot + 1);
    talkingAnim->TakeTiming(*idleAnim);
    idleSlot = slot;
    talkingSlot = slot + 1;
    idleAnim_ = idleAnim;
    talkingAnim_ = talkingAnim;
    return true;
}

// Without its talking bank a character talks with his idle one, which would pass for the game's own
// choice: named, with the bank looked for.
void GameView::TellNoTalkingBank(const char* name, std::int32_t talking) {
    objet_spw* definition = FindSpwDef(name);
    const animation* entry = FindAnimation(definition, talking, CurrentViewId());
    std::string why;
    // A full view is tested first, since then the bank itself need not be at fault. After that, an
    // empty search result means the bank was not found, and a path means it was found but not
    // read.
    if (GetSpwCount() >= kSpwSlots) {
        why = "the view shows " + std::to_string(kSpwSlots) + " animations already";
    } else if (definition != nullptr && entry != nullptr) {
        const MbString found = SpwFile_Find(*definition, *entry);
        why = found.IsEmpty() ? SpwFile_NotThere(*definition, *entry)
                              : "its bank " + std::string(found.GetText()) + " cannot be read";
    } else {
        return; // the scene file, which lacks it, was named as it was looked for
    }
    platform::OutputDebugString("Warning: " + std::string(name) + "'s talking animation " +
                                    std::to_string(talking) + " cannot be shown: " + why + "\n",
                                platform::DebugKind::Warning);
}

void GameView::StopTalkAnim() {
    idleSlot = -1;
    idleAnim_ = nullptr;
    if (talkingAnim_ == nullptr) {
        talkingSlot = -1;
        return;
    }
    // Searched by pointer because the slot may have moved since StartTalkAnim. Only the talking
    // animation is removed, and the idle one stays in the view.
    for (std::int32_t i = 0; i < GetSpwCount(); ++i)
        if (GetSpw(i) == talkingAnim_) {
            // Cleared before the removal so that it does not point to an animation already gone.
            talkingAnim_ = nullptr;
            RemoveSpw(i);
            break;
        }
    talkingAnim_ = nullptr;
    talkingSlot = -1;
}

void GameView::RestoreBackground(std::int32_t index) {
    // The null test keeps an index without an animation from matching an unset talkingAnim_.
    if (active && speaking && talkingAnim_ != nullptr && GetSpw(index) == talkingAnim_)
        return;
    WarpView::RestoreBackground(index);
}

// During a conversation just one of the speaker's pair is drawn: the talking one while speaking is
// set, the idle one otherwise. Other animations go on to WarpView.
void GameView::DrawSpw(std::int32_t index) {
    const SpwAnim* anim = GetSpw(index);
    if (active && anim != nullptr) {
        if (anim == talkingAnim_ && !speaking)
            return;
        if (anim == idleAnim_ && speaking)
            return;
    }
    WarpView::DrawSpw(index);
}

void GameView::DrawDialog(Velkgen::CSurface& surface, bool subtitles) {
    if (!active)
        return;
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
    BitmapFont& font = GameFonts[overView ? 1 : 0];
    const std::int32_t lineHeight = font.GetLineHeight();
    const ColorTable& shade = GameColorTable();
    if (lineKind == ChoiceList) {
        std::int32_t sum = 0;
        for (std::int32_t h : textHeights)
            sum += h;
        // The band reaches 10 pixels beyond the replies above and below: for a sum of 60 it starts
        // at 400 and is 80 high, ending at 480.
        shade.ApplyRect(surface, 0, kChoicesBottom - 10 - sum, kBandWidth, sum + 20, false);
        // The y given to the font is a baseline, so the first one lies a line height below the top
        // of the replies.
        std::int32_t y = kChoicesBottom - sum + lineHeight;
        for (std::int32_t i = 0; i < kChoices && choiceIds[static_cast<std::size_t>(i)][0] != '\0'; ++i) {
            const std::int32_t* c = i == selected ? kBright : kDim;
            font.DrawText(texts[static_cast<std::size_t>(i)].data(), kTextX, y, c[0], c[1], c[2], surface,
                          false, kWrapWidth);
            y += textHeights[static_cast<std::size_t>(i)];
        }
    } else if (lineKind == CharacterLine && subtitles && texts[0][0] != '\0') {
        // A character's subtitle goes at the top of the screen, with 20 pixels added to the text's
        // height for the margins.
        shade.ApplyRect(surface, 0, 0, kBandWidth, textHeights[0] + 20, false);
        font.DrawText(texts[0].data(), kTextX, GameFonts[0].GetLineHeight() + 10, kBright[0], kBright[1],
                      kBright[2], surface, false, kWrapWidth);
    } else if (lineKind == PlayerLine && overView && subtitles && texts[0][0] != '\0') {
        // A player's line said over the view takes the place of the replies at the bottom: a
        // height of 40 gives a band from 420 to 480. Within a conversation the player's line is
        // not drawn.
        const std::int32_t h = textHeights[0];
        shade.ApplyRect(surface, 0, kChoicesBottom - 10 - h, kBandWidth, h + 20, false);
        font.DrawText(texts[0].data(), kTextX, kChoicesBottom - h + lineHeight, kBright[0], kBright[1],
                      kBright[2], surface, false, kWrapWidth);
    }
    lock.Unlock();
}

// The commands that reach the game-play services: the inventory, the messages, the big sprite, the
// worlds, the sounds and musics, the view animations and the characters' subjects.
#include "engine/base/disc.h"
#include "engine/base/report.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "game1/scene/defname.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp_internal.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_message.h"
#include "game1/scene/view_big_spr.h"
#include "platform/debug_sink.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace interp {

namespace {

using Velkgen::TolSpw_Entry;

// The value's text up to ')' or the line end, blanks around it taken off.
std::string ValueText(const Command& c) {
    const char* v = SkipBlanks(c.value, c.lineEnd);
    // Without a ')' the text runs to the end of the line.
    const char* close = Find(v, c.lineEnd, ')');
    // The bound at v keeps the trimming inside the value; an empty value gives an empty string.
    while (close > v && (close[-1] == ' ' || close[-1] == '\t'))
        --close;
    return std::string(v, close);
}

// The name at the start of the value (letters, digits and '_').
std::string ValueName(const Command& c) {
    const char* v = SkipBlanks(c.value, c.lineEnd);
    const char* p = v;
    // The first other character ends the name: "CHEVAL,12)" gives "CHEVAL", and a value that
    // starts with a comma gives an empty name.
    while (p < c.lineEnd &&
           ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || IsDigit(*p) || *p == '_'))
        ++p;
    return std::string(v, p);
}

bool CommaFollowsName(const Command& c) {
    const char* v = SkipBlanks(c.value, c.lineEnd);
    const char* close = Find(v, c.lineEnd, ')');
    // A comma after the ')' does not count, since what follows the command is ignored.
    return Find(v, close, ',') < close;
}

// The number after the name's comma (0 without one).
std::int32_t SecondNumber(const Command& c) {
    // AfterComma gives its own warning when the comma is missing, so the 0 is returned without a
    // second one.
    const char* second = c.AfterComma();
    if (second == nullptr)
        return 0;
    // A value that is no number is warned about but still parsed, and the command goes on with the
    // result.
    if (!StartsNumber(second, c.lineEnd))
        c.WarnForm();
    return ParseDecimal(second, c.lineEnd);
}

// The entry's index among the loaded animations.
int IndexOf(const TolSpw_Entry* entry) {
    // Entries are compared by address, so the pointer must come from this table and not from a
    // copy. The index is the form in which PlayAnim stores a follow-up.
    for (int i = 0; i < Velkgen::TolSpw_Count(); ++i)
        if (&Velkgen::TolSpw_GetEntry(i) == entry)
            return i;
    return -1;
}

// State 1 is what counts as running here; entries without data are passed over.
TolSpw_Entry* FirstRunning(std::int32_t id, int kind) {
    for (int i = 0; i < Velkgen::TolSpw_Count(); ++i) {
        TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(i);
        if (entry.data != nullptr && entry.id == id && entry.kind == kind && entry.state == 1)
            return &entry;
    }
    return nullptr;
}

// Hands over from the running animation to the requested one: the running one is let play to its
// last frame and linked to the target, which is rewound to its start. With nothing running, the
// target is only prepared.
void PlayAnim(const Command& c, int kind) {
    const std::int32_t id = NameId(kind == Velkgen::kTolSpwCharacter ? kDefNamePersonnages : kDefNameObjets,
                                   ValueName(c).c_str());
    if (id < 0)
        return;
    const std::int32_t a = SecondNumber(c);
    TolSpw_Entry* target = FirstAnimation(id, kind, a);
    TolSpw_Entry* running = FirstRunning(id, kind);
    // Done before the target is checked, so the running animation plays out even when the
    // requested one is not loaded.
    if (running != nullptr)
        running->endFrame = running->frameCount;
    if (target == nullptr)
        return;
    if (running != nullptr) {
        running->linkedRecord = nullptr;
        running->linkedByChoice = true;
        // The link is an index into the loaded animations, so it holds only as long as their order
        // does.
        running->followUp = IndexOf(target);
    }
    target->linkedRecord = nullptr;
    target->linkedByChoice = false;
    target->currentFrame = 0;
    // An end value of 20 gives an end frame of 19; an end value of 0, or no record, lets the whole
    // animation play.
    const std::int32_t end = target->hasRecord ? target->record.endValue : 0;
    target->endFrame = end != 0 ? end - 1 : target->frameCount;
}

// The object of that name, else the character; false (with the fatal report) for neither.
bool ObjectOrCharacter(const std::string& name, const char* fatal, std::int32_t* id, int* kind) {
    // Objects are tried first, so a name found in both sections means the object. The quiet lookup
    // keeps a character's name from being reported as an unknown object.
    if (const std::int32_t object = QuietNameId(kDefNameObjets, name.c_str()); object >= 0) {
        *id = object;
        *kind = Velkgen::kTolSpwObject;
        return true;
    }
    if (const std::int32_t character = QuietNameId(kDefNamePersonnages, name.c_str()); character >= 0) {
        *id = character;
        *kind = Velkgen::kTolSpwCharacter;
        return true;
    }
    TolDebug_Fatal("%s%s", fatal, Interp_ChapterPlaceShown().c_str());
    return false;
}

// The first loaded animation of the NAME of a "NAME,n" value (a character or an object), with its id
// and n; null when the name is unknown or nothing of it is loaded.
TolSpw_Entry* NamedAnimation(const Command& c, int kind, std::int32_t* id, std::int32_t* n) {
    *id = NameId(kind == Velkgen::kTolSpwObject ? kDefNameObjets : kDefNamePersonnages, ValueName(c).c_str());
    // The number is not read for an unknown name, so the caller's n keeps its earlier value.
    if (*id < 0)
        return nullptr;
    *n = SecondNumber(c);
    // The -1 accepts whatever animation number is loaded first.
    return FirstAnimation(*id, kind, -1);
}

// GOTOFRAME: only frames of the table are taken.
void GotoFrame(const Command& c, int kind) {
    const bool object = kind == Velkgen::kTolSpwObject;
    std::int32_t id = 0, f = 0;
    TolSpw_Entry* entry = NamedAnimation(c, kind, &id, &f);
    if (entry == nullptr)
        return;
    // The frame count is the animation file's, which is named: the script or the file may be wrong, or
    // the view left out the bank the script meant, and another of the object's stands in for it.
    if (object && f > entry->frameCount) {
        const std::string banks = Velkgen::TolSpw_NeededBanks(id);
        TolDebug_Fatal("SetVariables(): GOTOFRAMEOBJET! %d>%d (%s)%s%s", f, entry->frameCount,
                       Velkgen::TolSpw_FileOf(entry->data), banks.c_str(),
                       Interp_ChapterPlaceShown().c_str());
        return;
    }
    if (f < 0 || f >= entry->frameCount) {
        TolDebug_Warning("SetVariables(): %s %d hors des images 0 a %d (%s)%s",
                         object ? "GOTOFRAMEOBJET" : "GOTOFRAMEPERSO", f, entry->frameCount - 1,
                         Velkgen::TolSpw_FileOf(entry->data), Interp_ChapterPlaceShown().c_str());
        return;
    }
    // Only the position moves; the end frame and the running state stay as they were.
    entry->currentFrame = f;
    if (object) {
        char line[64];
        // The longest line is 47 characters with two 11-character numbers, so it fits the buffer
        // and n is its true length.
        const int n = std::snprintf(line, sizeof line, "GOTOFRAMEOBJET id=%d val= %d\n", id, f);
        platform::OutputDebugString(std::string_view(line, static_cast<std::size_t>(n)));
    }
}

// Moves an animation by n frames, backwards when n is negative, and holds it between frame 0 and
// its end frame. The object CHEVAL alone may run past that end.
void AddFrame(const Command& c, int kind) {
    const bool object = kind == Velkgen::kTolSpwObject;
    std::int32_t id = 0, n = 0;
    TolSpw_Entry* entry = NamedAnimation(c, kind, &id, &n);
    if (entry == nullptr)
        return;
    // The sum is made in 64 bits so that a large n cannot overflow. From frame 5, an n of -8 gives
    // 0.
    const std::int64_t frame = std::max<std::int64_t>(0, static_cast<std::int64_t>(entry->currentFrame) + n);
    if (frame < entry->endFrame) {
        entry->currentFrame = static_cast<std::int32_t>(frame);
        return;
    }
    // Instead of stopping, CHEVAL loses its record's range and goes on through the whole file. At
    // frame 18 with an end frame of 20 and 50 frames in all, adding 5 gives frame 23 and an end
    // frame of 50; another object would stop at 20.
    if (object && id == QuietNameId(kDefNameObjets, "CHEVAL")) {
        entry->record.startFrame = 0;
        entry->record.endValue = 0;
        entry->endFrame = entry->frameCount;
        // Held to the last frame of the file; the inner maximum keeps an animation without frames
        // at 0.
        entry->currentFrame =
            static_cast<std::int32_t>(std::min<std::int64_t>(frame, std::max(0, entry->frameCount - 1)));
        return;
    }
    entry->currentFrame = std::max(0, entry->endFrame);
}

void ShowHide(const Command& c, int kind, bool show) {
    const std::int32_t id = NameId(kind == Velkgen::kTolSpwCharacter ? kDefNamePersonnages : kDefNameObjets,
                                   ValueName(c).c_str());
    if (id < 0)
        return;
    if (!show) {
        // For hiding, only the presence of a comma is passed on; the number after it is not read.
        Velkgen::TolSpw_Disable(id, kind, CommaFollowsName(c));
    } else {
        // A number is read only for a character, and only when there is a comma, so that "NAME"
        // alone gives 0 without a warning. Objects are shown with 0.
        const std::int32_t a = kind == Velkgen::kTolSpwCharacter && CommaFollowsName(c) ? SecondNumber(c) : 0;
        Velkgen::TolSpw_Enable(id, kind, a);
    }
}

} // namespace

// Each case reads its own operands from the command's value. Many only call a service, while some
// also store the value's leading number in the keyword's variable. A null return stops the caller,
// so it is kept for the cases that cannot go on.
const char* RunGameKeyword(const Command& c, Keyword keyword, std::int32_t variable) {
    State& s = S();
    switch (keyword) {
    case Keyword::Sacados: {
        const std::string name = ValueName(c);
        // "NOT_" followed by a name takes that object out, and the name alone takes it in. The
        // prefix is matched all in capitals or all in small letters; "Not_" would be read as part
        // of a name.
        if (name.rfind("NOT_", 0) == 0 || name.rfind("not_", 0) == 0)
            Inventaire_RemoveObj(name.c_str() + 4);
        else
            PrendObj(name.c_str());
        break;
    }
    case Keyword::ObjetEnMain: {
        const char* v = SkipBlanks(c.value, c.lineEnd);
        // Only the first character is tested. A 0 empties the hand in the variable, the sprite and
        // the cursor together; otherwise the inventory is given the name and the variable is not
        // set here.
        if (v < c.lineEnd && *v == '0') {
            Var(variable) = 0;
            Velkgen::TolSpr_set_objetenmain(0, nullptr);
            Velkgen::TolSpr_reset_curseur();
        } else {
            Inventaire_SetObjEnMain(ValueName(c).c_str());
        }
        break;
    }
    case Keyword::ChangeObjectWorld: {
        const std::int32_t id = NameId(kDefNameObjets, ValueName(c).c_str());
        // Read before the id is tested, so a malformed number is reported even when the name is
        // unknown.
        const std::int32_t world = SecondNumber(c);
        if (id >= 0)
            Inventaire_SetMondeObjet_id(id, world);
        break;
    }
    case Keyword::MessageClic:
        TolMessage_Show(ValueText(c).c_str(), 0);
        break;
    case Keyword::ViewBigSpr:
        ViewBigSpr_Start(ValueText(c).c_str());
        Var(variable) = ParseDecimal(c.value, c.lineEnd);
        break;
    case Keyword::Monde: {
        const std::int32_t n = c.Number();
        Var(variable) = n;
        // The continuation and the variable are set before the change of world, because that may
        // ask for another disc and the script must then resume after this line, not at it.
        SetContinuation(c.text, c.next);
        Interp_ChangeMonde(n, 1);
        break;
    }
    case Keyword::TrajSound:
        if (s.media.setTrajSound != nullptr)
            s.media.setTrajSound((ValueText(c) + ".apc").c_str());
        // Stored even when no trajectory sound service is set.
        Var(variable) = ParseDecimal(c.value, c.lineEnd);
        break;
    case Keyword::NewSound: {
        char name[32];
        // The number is padded to three digits: 7 gives sound007.apc and 203 gives sound203.apc.
        std::snprintf(name, sizeof name, "sound%03d.apc", c.Number());
        if (s.media.playVoice2 != nullptr)
            s.media.playVoice2(name);
        break;
    }
    case Keyword::LoadMusik:
        if (s.media.copyMusic != nullptr)
            s.media.copyMusic(ValueText(c).c_str());
        break;
    case Keyword::DelMusik:
        if (s.media.deleteMusic != nullptr)
            s.media.deleteMusic(ValueText(c).c_str());
        break;
    case Keyword::HidePerso:
    case Keyword::ShowPerso:
        ShowHide(c, Velkgen::kTolSpwCharacter, keyword == Keyword::ShowPerso);
        break;
    case Keyword::HideObjet:
    case Keyword::ShowObjet:
        ShowHide(c, Velkgen::kTolSpwObject, keyword == Keyword::ShowObjet);
        break;
    // Takes "NAME,a,b" and links animation b after a for that character.
    case Keyword::ChangeAnimGotoPerso: {
        const std::int32_t id = NameId(kDefNamePersonnages, ValueName(c).c_str());
        const char* second = c.AfterComma();
        if (id >= 0 && second != nullptr) {
            const std::int32_t a = ParseDecimal(second, c.lineEnd);
            const char* third = Find(second, c.lineEnd, ',');
            const std::int32_t b = third < c.lineEnd ? ParseDecimal(third + 1, c.lineEnd) : 0;
            // Without a second comma there is no b, so a warning is given and no link is made.
            if (third == c.lineEnd)
                c.WarnForm();
            else if (FirstAnimation(id, Velkgen::kTolSpwCharacter, a) != nullptr &&
                     FirstAnimation(id, Velkgen::kTolSpwCharacter, b) != nullptr)
                Velkgen::TolSpw_SetNextAnim(id, a, b);
        }
        Var(variable) = ParseDecimal(c.value, c.lineEnd);
        break;
    }
    case Keyword::PlayAnimP:
        PlayAnim(c, Velkgen::kTolSpwCharacter);
        break;
    case Keyword::PlayAnimO:
        PlayAnim(c, Velkgen::kTolSpwObject);
        break;
    case Keyword::ContinueAnim: {
        std::int32_t id = 0;
        int kind = 0;
        // A name in neither section has already been reported as fatal, so the run ends here.
        if (!ObjectOrCharacter(ValueName(c), "SetVariables(): CONTINUEANIM : ni obj ni perso", &id, &kind))
            return nullptr;
        // Moving the end frame to the frame count lets the animation play past a shorter end. If
        // none is running, nothing happens.
        if (TolSpw_Entry* running = FirstRunning(id, kind); running != nullptr)
            running->endFrame = running->frameCount;
        break;
    }
    case Keyword::StopAnim: {
        const std::int32_t id = NameId(kDefNamePersonnages, ValueName(c).c_str());
        const std::int32_t a = SecondNumber(c);
        // The scan goes over the whole table, since more than one loaded entry can match. An
        // unknown name gives a negative id and skips it entirely.
        for (int i = 0; id >= 0 && i < Velkgen::TolSpw_Count(); ++i) {
            TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(i);
            if (entry.data != nullptr && entry.id == id && entry.kind == Velkgen::kTolSpwCharacter &&
                entry.hasRecord && entry.record.number == a) {
                entry.state = 0;
                entry.currentFrame = 0;
            }
        }
        break;
    }
    case Keyword::GotoFramePerso:
        GotoFrame(c, Velkgen::kTolSpwCharacter);
        break;
    case Keyword::GotoFrameObjet:
        GotoFrame(c, Velkgen::kTolSpwObject);
        break;
    case Keyword::AnimTheFrame: {
        // The number is checked before the name is looked up, so a wrong flag is the first thing
        // reported.
        const std::int32_t b = SecondNumber(c);
        if (b != 0 && b != 1) {
            TolDebug_Fatal("SetVariables(): ANIM_THE_FRAME != 0 ou 1%s", Interp_ChapterPlaceShown().c_str());
            return nullptr;
        }
        std::int32_t id = 0;
        int kind = 0;
        if (!ObjectOrCharacter(ValueName(c), "SetVariables(): ANIM_THE_FRAME : ni obj ni perso", &id, &kind))
            return nullptr;
        if (TolSpw_Entry* entry = FirstAnimation(id, kind, -1); entry != nullptr)
            entry->visible = static_cast<std::uint8_t>(b);
        break;
    }
    case Keyword::AddFramePerso:
        AddFrame(c, Velkgen::kTolSpwCharacter);
        break;
    case Keyword::AddFrameObjet:
        AddFrame(c, Velkgen::kTolSpwObject);
        break;
    case Keyword::EnableSuj:
        // The subject commands pass the whole text on, without looking a name up here; CLEARSUJ
        // below is the exception and needs a character's id.
        TolDial_EnableSuj(ValueText(c).c_str());
        break;
    case Keyword::DisableSuj:
        TolDial_DisableSuj(ValueText(c).c_str());
        break;
    case Keyword::KillSuj:
        TolDial_KillSuj(ValueText(c).c_str());
        break;
    case Keyword::ClearSuj: {
        const std::int32_t id = NameId(kDefNamePersonnages, ValueName(c).c_str());
        if (id < 0)
            return nullptr;
        // Id 0 is reported but still cleared: the warning does not stop the command.
        if (id == 0)
            TolDebug_Warning("SetVariables(): Problème avec un 'clearsuj'%s :%s", ValueText(c).c_str(),
                             Interp_ChapterPlaceShown().c_str());
        TolDial_ClearSuj(id);
        break;
    }
    default:
        // A keyword with no case of its own is treated as a plain assignment.
        Var(variable) = ParseDecimal(c.value, c.lineEnd);
        break;
    }
    return c.next;
}

} // namespace interp

namespace {

// Read at world - 1. A first field of 0 accepts whichever disc is in. World 6 has the files of
// world 2 but asks for disc 4, so the files alone do not tell the disc.
constexpr Interp_World kWorlds[6] = {
    {1, "objeire.spr", "sujeire.spr", "dialIR.txt", "comIR.txt", "infoIR.txt"},
    {2, "objyuc.spr", "sujyuc.spr", "dialYU.txt", "comYU.txt", "infoYU.txt"},
    {3, "objchine.spr", "sujchine.spr", "dialCH.txt", "comCH.txt", "infoCH.txt"},
    {4, "objshamb.spr", "sujshamb.spr", "dialSH.txt", "comSH.txt", "infoSH.txt"},
    {0, "objtibet.spr", "sujtibet.spr", "dialTI.txt", "comTI.txt", "infoTI.txt"},
    {4, "objyuc.spr", "sujyuc.spr", "dialYU.txt", "comYU.txt", "infoYU.txt"},
};

} // namespace

// Worlds outside 1 to 6 give null, which the caller must test.
const Interp_World* Interp_FindWorld(std::int32_t world) {
    return world >= 1 && world <= 6 ? &kWorlds[world - 1] : nullptr;
}

void Interp_ChangeMonde(std::int32_t world, int resume) {
    // Done before the world is looked up, so the hand is emptied even for an unknown world, which
    // changes nothing else.
    Velkgen::TolSpr_set_objetenmain(0, nullptr);
    const Interp_World* found = Interp_FindWorld(world);
    if (found == nullptr)
        return;
    const Interp_World& w = *found;
    // The disc is settled before the object bank and the dialogues of the new world are loaded.
    if (w.disc == 0)
        TolCD_SelectAnyDisc();
    else
        TolCD_RequireDisc(w.disc, resume);
    Inventaire_LoadObjectBank(w.objects);
    TolDial_LoadMonde(w.subjects, w.dialogues, w.comments, w.infos);
}

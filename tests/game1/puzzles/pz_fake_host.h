// A recording host for the puzzles (for the tests and the fuzz target): variables named without regard to
// case, name-definition tables, one ordered log of the commands and calls, a scene made from a text
// description and read by the real reader, a table of 34 animation entries run by the view-animation layer's
// own frame-table functions, settable flags, mouse and voice states and a seeded generator. A fatal report is
// logged and thrown.
#pragma once

#include "engine/media/tol_spw_frame_tab.h"
#include "engine/scene/wam.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"
#include "game1/scene/tol_warp.h"
#include "platform/file_bounds.h"
#include "platform/random.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pz_testing {

// Stands in for the game behind the PzHost interface. A test sets the public fields and calls a
// puzzle; the puzzle calls back into the overrides, which read or change those fields and in many
// cases add a line to the log. The test then compares the fields and the log with what it expects.
// A fatal report leaves the puzzle as a PzFatal exception, which a test can catch to read its
// text, while forbidden acts that need not stop the run gather in faults, which the fixture checks
// at teardown.
struct PzFatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented letters can have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Two kinds of state live here: plain fields that a test sets directly, without a log line, and
// the log, which only the overrides write. Animation entries are held by value and count as in use
// below animCount; banks are mere addresses, told apart by bankNames.
class PzFake : public PzHost {
public:
    // The log of commands and calls, in order.
    std::vector<std::string> log;
    std::map<std::string, std::int32_t> vars; // by upper-case name
    std::map<int, std::int32_t> flags;
    // An id is an index into the vector of its kind, so the order of the Def calls decides the ids
    // and a new definition belongs after those whose ids a test relies on.
    std::vector<std::pair<std::string, std::int32_t>> defs[5]; // name and first parameter, by kind
    Velkgen::TolSpw_Entry anims[Velkgen::kTolSpwMaxVisibles];
    int animCount = 0;
    std::set<std::int32_t> inventory;
    std::map<std::string, int> soundIds; // loaded sounds
    std::set<int> freedSounds;
    std::set<std::string> missingSounds;
    std::set<std::string> neededSounds; // loaded where the game cannot go on without them
    int nextSound = 10;
    vue* current = nullptr;
    std::string sceneName; // the scene file of the current view, for reports
    std::int32_t loopType = 0;
    bool paused = false, clic = false, newFrame = false;
    int mouseX = 320, mouseY = 240;
    bool pointerAway = false;
    std::map<int, int> voices;
    std::set<std::string> hiddenPersos;
    platform::GameRandom random{12345};
    std::map<const Velkgen::SprBankData*, std::string> bankNames;
    std::vector<std::string> faults; // what no puzzle may do

    // Both fixed banks get their names here so that cursor and drawing calls can log a name in
    // place of an address.
    PzFake() {
        for (auto& entry : anims)
            Velkgen::TolSpw_ResetEntry(entry);
        bankNames[ObjectBank()] = "objets";
        bankNames[InterfaceBank()] = "interfac";
    }

    // Definitions: one name a call, its index its place.
    std::int32_t Def(int kind, const std::string& name, std::int32_t param = 0) {
        defs[kind].push_back({name, param});
        return static_cast<std::int32_t>(defs[kind].size()) - 1;
    }
    // A name seen for the first time is created with value 0. The reference stays valid while
    // other variables are added, since map insertion doesn't move elements.
    std::int32_t& V(const std::string& name) { return vars[Upper(name)]; }
    // An animation entry for a named definition; frame-table animations when animated is 0.
    int AddAnim(std::int32_t id, std::int32_t kind, std::int32_t number = 1, std::int32_t animated = 1) {
        // The entry is reset before it is filled, so nothing from an earlier use of the slot
        // remains. The returned index stays valid because nothing here removes entries.
        Velkgen::TolSpw_Entry& entry = anims[animCount];
        Velkgen::TolSpw_ResetEntry(entry);
        entry.id = id;
        entry.kind = kind;
        entry.record.number = number;
        entry.animated = animated;
        entry.visible = 1;
        entry.frameCount = 80;
        return animCount++;
    }
    // Gives the first match, or -1. SpwFindIndex turns the -1 into a fatal report, whereas Frames
    // turns it into an empty list.
    int Find(std::int32_t id) const {
        for (int i = 0; i < animCount; ++i)
            if (anims[i].id == id)
                return i;
        return -1;
    }
    // The frames listed in the table of the first entry with that id, in slot order.
    std::vector<int> Frames(std::int32_t id) const {
        std::vector<int> frames;
        const int i = Find(id);
        // Reading stops at the first free slot, so a frame stored beyond a gap would not be
        // listed.
        for (int s = 0;
             i >= 0 && s < Velkgen::kTolSpwFrameTabSize && anims[i].frameTab[s] != Velkgen::kTolSpwSlotFree;
             ++s)
            frames.push_back(anims[i].frameTab[s]);
        // Sorting makes the result ascending whatever the order in which frames were added, so a
        // test can compare it with a fixed list.
        std::sort(frames.begin(), frames.end());
        return frames;
    }
    // Empties the log as it returns it, so what a test checks next comes only from later calls.
    // With, in contrast, leaves the log as it is.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    // The log lines that begin with the prefix.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // Logs the line, then carries out simple assignments: "(pz_etoile_started=1)" yields the name
    // between the parenthesis and the equals sign, and stores 1 under PZ_ETOILE_STARTED. A line
    // without the parentheses or the equals sign is only logged.
    void RunOneCommand(const char* line) override {
        log.push_back(std::string("cmd ") + line);
        // A variable's name sets it, as the interpreter does.
        std::string text = line;
        const std::size_t eq = text.find('=');
        if (text.size() > 2 && text.front() == '(' && text.back() == ')' && eq != std::string::npos) {
            const std::string name = Upper(text.substr(1, eq - 1));
            // These three names are only logged, so "(NewSound=115)" leaves no variable behind.
            // For the others atoi stops at the closing parenthesis: "1)" gives 1.
            if (name != "NEWSOUND" && name != "CINEMA" && name != "DIAL")
                vars[name] = std::atoi(text.substr(eq + 1).c_str());
        }
    }
    // Nothing is assigned here, unlike in RunOneCommand: a variable named in such a line keeps its
    // value, and the "after " prefix keeps the line out of With("cmd ").
    void RunOneCommand_AfterDisplay(const char* line) override {
        log.push_back(std::string("after ") + line);
    }
    std::int32_t ReadVar(const char* name) override { return V(name); }
    // A write by a puzzle is logged, while a test that sets a value through V leaves no line; the
    // "set " lines therefore show the puzzle's own writes.
    void WriteVar(const char* name, std::int32_t value) override {
        log.push_back("set " + Upper(name) + "=" + std::to_string(value));
        V(name) = value;
    }
    std::int32_t AddVar(const char* name, std::int32_t delta) override {
        log.push_back("add " + Upper(name) + " " + std::to_string(delta));
        return V(name) += delta;
    }
    std::int32_t Flag(int index) override { return flags[index]; }
    void SetFlag(int index, std::int32_t value) override { flags[index] = value; }
    // Names compare without regard to case, and the first of two equal names wins. An unknown name
    // is a fatal report rather than a quiet -1.
    std::int32_t DefName_GetIdName(int kind, const char* name) override {
        const auto& table = defs[kind];
        for (std::size_t i = 0; i < table.size(); ++i)
            if (Upper(table[i].first) == Upper(name))
                return static_cast<std::int32_t>(i);
        Fatal("DefName_GetIdName(%d,%s) : nom inconnu", kind, name);
        return -1;
    }
    std::int32_t DefName_GetParamInt(int kind, const char* name) override {
        // The parameter sits beside the name, so the id found by name is also its index in the
        // same table.
        return defs[kind][static_cast<std::size_t>(DefName_GetIdName(kind, name))].second;
    }
    void CtrlScenarIN() override { log.push_back("CtrlScenarIN"); }
    // The asked name is put in upper case but the set is searched as it stands, so a test must
    // insert its names in upper case.
    bool IsPersoHidden(const char* name) override { return hiddenPersos.count(Upper(name)) != 0; }

    vue* CurrentVue() override { return current; }
    const char* SceneName() override { return sceneName.c_str(); }
    // Searches the views of every place in the loaded scene and returns the first with that id, or
    // null, so a scene must have been read first.
    vue* FindVue(std::int32_t id) override {
        for (lieu* place = wam_Root.lieux.first; place != nullptr; place = place->next)
            for (vue* view = place->vues.first; view != nullptr; view = view->next)
                if (view->id == id)
                    return view;
        return nullptr;
    }
    void ChangeVue(vue* view) override {
        log.push_back("ChangeVue " + std::string(view != nullptr ? view->name : "-"));
        current = view;
    }

    int SpwCount() override { return animCount; }
    Velkgen::TolSpw_Entry& SpwEntry(int index) override {
        // The limit is the size of the table, not animCount, so an unused slot can still be
        // reached. The exception isn't a PzFatal, so a test that expects a fatal report doesn't
        // mistake a bad index for one.
        if (index < 0 || index >= Velkgen::kTolSpwMaxVisibles)
            throw std::out_of_range("animation entry " + std::to_string(index));
        return anims[index];
    }
    // The banks the view left out, by sprite set: named in the reports of the lookups that stop.
    std::map<std::int32_t, std::string> leftOut;
    // Gives the tail of a lookup's message, or an empty string when the test listed no bank for
    // that id.
    std::string SpwNeededBanks(std::int32_t id) override {
        const auto found = leftOut.find(id);
        return found != leftOut.end() ? "; its bank " + found->second + " was left out" : "";
    }
    int SpwFindIndex(std::int32_t id) override {
        const int i = Find(id);
        if (i < 0)
            Fatal("TolSpw_find_index(%d) introuvable%s", id, SpwNeededBanks(id).c_str());
        return i;
    }
    // The number tells apart several animations of the same object, where SpwFindIndex would stop
    // at the first.
    int SpwFindIndexAnum(std::int32_t id, std::int32_t number) override {
        for (int i = 0; i < animCount; ++i)
            if (anims[i].id == id && anims[i].record.number == number)
                return i;
        Fatal("TolSpw_find_index_anum(%d,%d) introuvable", id, number);
        return 0;
    }
    // The entry is found by id and kind alone; the number is merely logged. "enable 11 2 0"
    // therefore switches on an entry that AddAnim gave number 1. With no match the log line is the
    // sole effect.
    void SpwEnable(std::int32_t id, std::int32_t kind, std::int32_t number) override {
        log.push_back("enable " + std::to_string(id) + " " + std::to_string(kind) + " " +
                      std::to_string(number));
        for (int i = 0; i < animCount; ++i)
            if (anims[i].id == id && anims[i].kind == kind) {
                anims[i].state = 1;
                break;
            }
    }
    void SpwDisable(std::int32_t id, std::int32_t kind, bool keep) override {
        log.push_back("disable " + std::to_string(id) + " " + std::to_string(kind) + (keep ? " keep" : ""));
        for (int i = 0; i < animCount; ++i)
            if (anims[i].id == id && anims[i].kind == kind) {
                anims[i].state = 0;
                // Without keep the animation also returns to frame 0; with keep it stays at the
                // frame it had reached.
                if (!keep)
                    anims[i].currentFrame = 0;
                break;
            }
    }
    // Adding and removing a frame goes through the layer's own functions and leaves no log line,
    // so a test checks the outcome with Frames.
    int AddSpwToFrameTab(std::int32_t id, std::int32_t frame) override {
        return Velkgen::TolSpw_AddToFrameTab(anims, animCount, id, frame);
    }
    int SubSpwToFrameTab(std::int32_t id, std::int32_t frame) override {
        return Velkgen::TolSpw_SubFromFrameTab(anims, animCount, id, frame);
    }
    int IsSpwInFrameTab(std::int32_t id, std::int32_t frame) override {
        return Velkgen::TolSpw_IsInFrameTab(anims, animCount, id, frame) ? 1 : 0;
    }

    // Adds to the inventory without touching the hand. PrendObjEnMain_id does both, and
    // Inventaire_SetObjEnMain_id changes the hand alone.
    void Inventaire_PrendObj_id_nspr(std::int32_t id, std::int32_t sprite) override {
        log.push_back("prend " + std::to_string(id) + " spr " + std::to_string(sprite));
        inventory.insert(id);
    }
    void PrendObjEnMain_id(std::int32_t id) override {
        log.push_back("prend en main " + std::to_string(id));
        inventory.insert(id);
        V("OBJETENMAIN") = id;
    }
    void PrendObjEnMain(const char* name) override {
        PrendObjEnMain_id(DefName_GetIdName(kPzDefObjet, name));
    }
    void Inventaire_SetObjEnMain_id(std::int32_t id) override {
        log.push_back("en main " + std::to_string(id));
        V("OBJETENMAIN") = id;
    }
    // The hand keeps its value here, even when the object removed is the one held; the result is 1
    // only if the inventory had it.
    int Inventaire_RemoveObj_id(std::int32_t id) override {
        log.push_back("retire " + std::to_string(id));
        return inventory.erase(id) != 0 ? 1 : 0;
    }
    int Inventaire_RemoveObjEnMain_id(std::int32_t id) override {
        log.push_back("retire en main " + std::to_string(id));
        // The hand is emptied whichever object it held, and even when the inventory lacks this id
        // and the result is 0.
        V("OBJETENMAIN") = 0;
        return inventory.erase(id) != 0 ? 1 : 0;
    }
    bool Inventaire_HasObj(const char* name) override {
        return inventory.count(DefName_GetIdName(kPzDefObjet, name)) != 0;
    }

    bool LoadBank(const char* name, Velkgen::SprBankData** bank) override {
        log.push_back(std::string("bank ") + name);
        *bank = reinterpret_cast<Velkgen::SprBankData*>(&bankStorage_[1]);
        // Every loaded bank gets the same address, so the name stored last is the one that later
        // log lines and sprite counts use.
        bankNames[*bank] = name;
        return true;
    }
    void LibereBank(Velkgen::SprBankData** bank) override {
        // The name must be read before the caller's pointer is cleared, as the address is the key
        // to it.
        log.push_back("libere " + bankNames[*bank]);
        *bank = nullptr;
    }
    void SetCurseur(Velkgen::SprBankData* bank, int sprite) override {
        log.push_back("curseur " + (bank != nullptr ? bankNames[bank] : std::string("-")) + " " +
                      std::to_string(sprite));
    }
    // The sprite comes before the bank here, the reverse of SetCurseur, but both log the bank
    // first.
    void SetObjetEnMain(int sprite, Velkgen::SprBankData* bank) override {
        log.push_back("main " + (bank != nullptr ? bankNames[bank] : std::string("-")) + " " +
                      std::to_string(sprite));
    }
    void ResetCurseur() override {
        log.push_back("reset curseur");
        // Resetting the cursor also empties the hand, so a puzzle that reads OBJETENMAIN
        // afterwards gets 0.
        V("OBJETENMAIN") = 0;
    }
    Velkgen::SprBankData* ObjectBank() override {
        return reinterpret_cast<Velkgen::SprBankData*>(&bankStorage_[0]);
    }
    Velkgen::SprBankData* InterfaceBank() override {
        return reinterpret_cast<Velkgen::SprBankData*>(&bankStorage_[2]);
    }
    void SetPersoClicked() override { log.push_back("perso clicked"); }

    int SoundLoad(const char* name) override {
        log.push_back(std::string("load ") + name);
        // A sound read where the game cannot go on without it: a size warning of it says so.
        if (platform::NeededHere(platform::FileBound{0, "a sound"}))
            neededSounds.insert(name);
        if (missingSounds.count(name) != 0)
            return -1;
        // Each successful load takes a new id, starting at 10. Loading one name twice gives 10
        // then 11, and soundIds keeps 11; a later play of 10 is logged by its number instead of
        // its name.
        const int id = nextSound++;
        soundIds[name] = id;
        freedSounds.erase(id);
        return id;
    }
    void SoundPlay(int id, int voice) override {
        // A failed load gives -1, so playing its result unchecked is caught here, as is playing a
        // freed id. The fault doesn't stop the puzzle; the fixture fails the test at teardown.
        if (id < 0 || freedSounds.count(id) != 0)
            faults.push_back("sound " + std::to_string(id) + " played while not loaded");
        log.push_back("play " + SoundName(id) + " " + std::to_string(voice));
    }
    void SoundFree(int id, int voice) override {
        log.push_back("free " + SoundName(id) + " " + std::to_string(voice));
        // The name stays in soundIds, so a play after the free is still logged by name next to its
        // fault.
        freedSounds.insert(id);
    }
    // A voice the test has not set reads as 0.
    int VoiceState(int voice) override { return voices[voice]; }
    bool HnmStart(const char* name) override {
        log.push_back(std::string("hnm ") + name);
        return false;
    }
    void MusicFadeToVolume(int percent) override { log.push_back("fade " + std::to_string(percent)); }

    std::int32_t SetLoopType(std::int32_t type) override {
        log.push_back("loop " + std::to_string(type));
        // Returns the type that was in force before the call, so a caller can put it back later.
        return std::exchange(loopType, type);
    }
    std::int32_t LoopType() override { return loopType; }
    bool Paused() override { return paused; }
    bool ClicFlag() override { return clic; }
    void ClearClicFlag() override { clic = false; }
    bool NewFrame() override { return newFrame; }
    void MousePosition(int* x, int* y) override {
        *x = mouseX;
        *y = mouseY;
    }
    bool PointerAway() override { return pointerAway; }

    void Report(bool fatal, const char* text) override {
        // Logged before the throw, so the message is still in the log once a test has caught the
        // exception. A warning returns to the puzzle, which goes on.
        log.push_back(std::string(fatal ? "fatal " : "warning ") + text);
        if (fatal)
            throw PzFatal(text);
    }
    void Log(const char* text) override { log.push_back(std::string("log ") + text); }
    // The seed is fixed, so each new fake yields the same sequence and a test that depends on
    // chance repeats exactly.
    int Rand() override { return random.Next(); }

    void ClearSpwFrameTab(std::int32_t id) override {
        // Clearing the table is logged, unlike adding or removing a single frame.
        log.push_back("clear tab " + std::to_string(id));
        Velkgen::TolSpw_ClearFrameTab(anims, animCount, id);
    }
    void ClearNewFrame() override { newFrame = false; }
    void ScreenSize(int* width, int* height) override {
        *width = screenWidth;
        *height = screenHeight;
    }
    void SetMousePosition(int x, int y) override {
        log.push_back("souris " + std::to_string(x) + " " + std::to_string(y));
        mouseX = x;
        mouseY = y;
    }
    void ResetMouseDeltas() override { log.push_back("deltas"); }
    // Banks loaded by name have the sprite count bankSprites gives them (1 when absent).
    int BankSpriteCount(const Velkgen::SprBankData* bank) override {
        const auto name = bankNames.find(bank);
        // A null or unnamed bank has 0 sprites, whereas a named one missing from bankSprites has
        // 1.
        if (bank == nullptr || name == bankNames.end())
            return 0;
        const auto count = bankSprites.find(name->second);
        return count != bankSprites.end() ? count->second : 1;
    }
    void SprAff(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) override {
        // Looked up with find so that drawing from an unknown bank logs "-" and adds no entry to
        // bankNames.
        const auto name = bankNames.find(bank);
        log.push_back("aff " + (name != bankNames.end() ? name->second : std::string("-")) + " " +
                      std::to_string(sprite) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(mode));
    }
    void SongColumnOrigin(int* x, int* y) override {
        *x = gridX;
        *y = gridY;
    }
    int screenWidth = 640, screenHeight = 480;
    std::map<std::string, int> bankSprites; // sprite counts by bank name
    int gridX = 450, gridY = 180;           // the song column's corner

    // Animations loaded by a puzzle: the entry set up by the layer's own code from the scene's records, with
    // the frame count spwFrames gives its file name (64 when absent); names in missingSpw fail to load.
    int SpwFindByAnimation(const animation* anim) override {
        // Compares the address of the scene's animation, not the object id, so two animations of
        // one object stay distinct. Entries without a record are passed over.
        for (int i = 0; i < animCount; ++i)
            if (anims[i].hasRecord && anims[i].record.identity == anim)
                return i;
        return -1;
    }
    // Returns 1 once the entry is in the table and 0 for a name in missingSpw, which is logged but
    // takes no slot.
    int SpwLoad(objet_spw* object, animation* anim) override {
        char name[64];
        wam_build_spw_name(name, sizeof name, object, anim);
        log.push_back(std::string("spw ") + name);
        if (missingSpw.count(name) != 0)
            return 0;
        // Checked before the entry is touched, since animCount is the next free index and would
        // lie past the end of a full table.
        if (animCount >= Velkgen::kTolSpwMaxVisibles) {
            Fatal("TolSpw_load(): n>MAX_SPW_VISIBLES for :%s", name);
            return 0;
        }
        Velkgen::TolSpw_Entry& entry = anims[animCount];
        Velkgen::TolSpw_ResetEntry(entry);
        const auto frames = spwFrames.find(name);
        entry.frameCount = frames != spwFrames.end() ? frames->second : 64;
        Velkgen::TolSpwObjectRecord record;
        record.id = object->defNameId;
        record.kind = object->kind;
        Velkgen::TolSpw_SetUpEntry(entry, record, TolWarp_AnimationRecord(*object, *anim));
        // Raised only after the entry is set up, so lookups never see one that is half filled.
        ++animCount;
        return 1;
    }
    // One tick of the animation layer over the table.
    void StepAnims() { Velkgen::TolSpw_StepEntries(anims, animCount); }
    void ViewAngles(float* y, float* p) override {
        *y = yaw;
        *p = pitch;
    }
    void ShakeStart(int cycles) override { log.push_back("shake " + std::to_string(cycles)); }
    void ShakeStop() override { log.push_back("shake stop"); }
    // Counted rather than logged, which keeps a call repeated over many frames from filling the
    // log.
    void ShakeContinue() override { ++shakeSteps; }
    int ClickedEntry() override { return clicked; }
    int HoverCode() override { return hover; }
    bool FreeCursor() override { return freeCursor; }
    const zclic* ZoneUnderCursor() override { return zoneUnder; }
    void CurseurUpdate(int kind, int code) override {
        log.push_back("curseur update " + std::to_string(kind) + " " + std::to_string(code));
    }
    void AffCurseurCentre() override { log.push_back("curseur centre"); }
    // Leaves no log line; a test reads the outcome from worlds.
    void SetMondeObjet(std::int32_t id, std::int32_t world) override { worlds[id] = world; }
    std::map<std::string, int> spwFrames;
    std::set<std::string> missingSpw;
    float yaw = 0, pitch = 0; // radians
    int clicked = -1, hover = 0, shakeSteps = 0;
    bool freeCursor = false;
    const zclic* zoneUnder = nullptr;
    std::map<std::int32_t, std::int32_t> worlds; // objects' worlds by id
    // Has the same effect on current as ChangeVue but a different log line, so a test can tell
    // which of the two a puzzle called.
    void SetCurrentVue(vue* view) override {
        log.push_back("SetCurrentVue " + std::string(view != nullptr ? view->name : "-"));
        current = view;
    }
    void ForgetCurrentVue() override {
        log.push_back("ForgetCurrentVue");
        // CurrentVue returns null from here until a view is set again.
        current = nullptr;
    }
    // Only logged: the current view, the animation table and the variables keep their state.
    void ReloadView() override { log.push_back("reload"); }
    void SetZoneUnderCursor(zclic* zone) override { zoneUnder = zone; }

private:
    // Searches the name-to-id map backwards. An id that no name holds any more, or -1, is given as
    // its number.
    std::string SoundName(int id) const {
        for (const auto& [name, loaded] : soundIds)
            if (loaded == id)
                return name;
        return std::to_string(id);
    }
    // Three distinct addresses serve as the object, loaded and interface banks, in that order.
    // Nothing in this class reads through them, so they have no bank content and must not be
    // handed to code that expects some.
    std::uint64_t bankStorage_[3] = {};
};

} // namespace pz_testing

// The second game's scene-file manager: the one loaded scene (".wa2" files, read by the engine's scene
// reader under this game's rules), the view the game has entered, and the finders over its click zones
// and animated objects.
#pragma once

#include "engine/scene/wam.h"
#include "game2/core/mb_string.h"

#include <cstdint>

namespace Velkgen {
class CSurface;
}

// This game's reader rules: only the 32-byte view form, no version check, and every report shown in the
// "Fatal" box before the program ends.
const WamReaderRules& wam_second_game_rules();

class SceneFile {
public:
    SceneFile() = default;
    virtual ~SceneFile();
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;

    // Reads the scene in place of the loaded one; a name after the last '\' without a '.' gets ".wa2". False
    // when the reader fails; nothing is reported here.
    bool Open(const char* path);
    // The file Open reads for a path: a name after the last '\' without a '.' gets ".wa2".
    static MbString FilePath(const char* path);
    // Forgets the current view and frees the loaded scene.
    virtual void Close();
    wam_root* GetRoot() const;
    // The first animated object whose character prefix is the text, ignoring case; null when none.
    objet_spw* FindCharacter(const char* prefix) const;
    // From the record on, the first zone with that number, or text id ignoring case; null when none.
    static zclic* FindZone(zclic* list, std::int32_t number);
    static zclic* FindZoneByName(zclic* list, const char* name);

    const MbString& GetFileName() const { return fileName_; }
    std::int32_t GetSceneNumber() const { return sceneNumber_; }

    // The view the game has entered; null after Open and Close.
    vue* currentView = nullptr;

private:
    MbString fileName_;
    std::int32_t sceneNumber_ = 0;
};

// The game's scene-file manager.
SceneFile& TheSceneFile();

// The game's calls on its scene: open and close, the current view's name (empty without one), and
// whether the current place, the file's first, has a view of that id.
bool SceneFile_Open(const char* path);
void SceneFile_Close();
MbString SceneFile_CurrentViewName();
bool SceneFile_HasView(std::int32_t id);

// Copies the source's pixels whole into the destination of the same layout, both locked meanwhile.
void CopySurface(Velkgen::CSurface& destination, Velkgen::CSurface& source);

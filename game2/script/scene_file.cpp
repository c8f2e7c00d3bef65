#include "game2/script/scene_file.h"

#include "engine/3d/surface.h"
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "platform/debug_sink.h"
#include "platform/message_box.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

void ShowFatal(const char* text) {
    GameMessageBox(MbString(text), MbString("Fatal"), platform::kMbOk | platform::kMbIconStop);
    GameTerminate(kGameFailureExitCode);
}

// A chunk the reader skips is named and the scene read on: a changed bit in a record's tag loses only
// that record.
void WarnStray(const char* text) {
    platform::OutputDebugString("Warning: scene file damaged: " + std::string(text) + "\n",
                                platform::DebugKind::Warning);
}

const WamReaderRules kSecondGameRules = {ShowFatal, false, false, "pas glop wam_load_game", true, WarnStray};

} // namespace

const WamReaderRules& wam_second_game_rules() {
    return kSecondGameRules;
}

SceneFile::~SceneFile() {
    // The engine's scene is the game's: the manager frees it when it goes.
    currentView = nullptr;
    wam_free_game();
}

bool SceneFile::Open(const char* path) {
    if (path == nullptr)
        return false;
    if (!wam_load_game(FilePath(path).GetText(), wam_second_game_rules()))
        return false;
    fileName_ = MbString(path);
    // Our records keep no scene number of their own; the first place's id stands for it.
    sceneNumber_ = wam_Root.lieux.first != nullptr ? wam_Root.lieux.first->id : 0;
    currentView = nullptr;
    GetGameHooks().debug.setWamText(path);
    return true;
}

MbString SceneFile::FilePath(const char* path) {
    MbString name(path);
    const std::int32_t slash = name.ReverseFind('\\');
    if (slash >= 0 && name.Find('.', slash + 1) < 0)
        name += ".wa2";
    return name;
}

void SceneFile::Close() {
    currentView = nullptr;
    wam_free_game();
}

wam_root* SceneFile::GetRoot() const {
    return &wam_Root;
}

objet_spw* SceneFile::FindCharacter(const char* prefix) const {
    if (prefix == nullptr)
        return nullptr;
    for (objet_spw* object = wam_Root.objets.first; object != nullptr; object = object->next)
        if (strcasecmp(object->prefix, prefix) == 0)
            return object;
    return nullptr;
}

zclic* SceneFile::FindZone(zclic* list, std::int32_t number) {
    for (zclic* zone = list; zone != nullptr; zone = zone->next)
        if (zone->id == number)
            return zone;
    return nullptr;
}

zclic* SceneFile::FindZoneByName(zclic* list, const char* name) {
    if (name == nullptr)
        return nullptr;
    for (zclic* zone = list; zone != nullptr; zone = zone->next)
        if (strcasecmp(zone->name, name) == 0)
            return zone;
    return nullptr;
}

SceneFile& TheSceneFile() {
    static SceneFile scene;
    return scene;
}

bool SceneFile_Open(const char* path) {
    // The game's own opening names a file that is missing, empty or cannot be read; the game stays where
    // it is.
    if (TheSceneFile().Open(path))
        return true;
    if (path != nullptr)
        DataFile_WarnNotLoaded("scene file", SceneFile::FilePath(path).GetText());
    return false;
}

void SceneFile_Close() {
    TheSceneFile().Close();
}

MbString SceneFile_CurrentViewName() {
    const vue* view = TheSceneFile().currentView;
    return view != nullptr ? MbString(view->name) : MbString();
}

bool SceneFile_HasView(std::int32_t id) {
    const lieu* place = wam_Root.lieux.first;
    if (place == nullptr)
        return false;
    for (const vue* view = place->vues.first; view != nullptr; view = view->next)
        if (view->id == id)
            return true;
    return false;
}

void CopySurface(Velkgen::CSurface& destination, Velkgen::CSurface& source) {
    Velkgen::SurfaceLock from(source, Velkgen::kSurfaceLockRead);
    Velkgen::SurfaceLock to(destination, Velkgen::kSurfaceLockWrite);
    // Row by row, within both: the same layout gives the whole block.
    const std::uint32_t height = std::min(source.height, destination.height);
    const std::size_t rowBytes =
        static_cast<std::size_t>(std::min(source.width, destination.width)) * source.BytesPerPixel();
    if (source.BytesPerPixel() != destination.BytesPerPixel())
        return;
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(destination.Row(y), source.Row(y), rowBytes);
}

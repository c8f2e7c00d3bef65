/*
 * Holds a character's faces, one slot per stand, and passes the dialogue's calls on to the right
 * one. AddAnime fills a slot from a database file whose name comes from the character's record in
 * g_PersoInfo; the frame, mouth and drawing calls then find the slot through GetAnim. On an empty
 * slot or a stand out of range those calls do nothing, and the camera count is 0.
 */
#include "game1/dialogue/dlg_perso.h"

#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "game1/dialogue/dlg_perso_info.h"

dlg_Anim* dlg_Perso::GetAnim(int stand) const {
    return stand >= 0 && stand < kDlgStandCount ? anims_[stand].get() : nullptr;
}

namespace {

// The number in the file name counts from 1: mesh "H1" and stand 0 give "H1s1.db".
std::string StandPath(const dlg_PersoInfo& info, int stand) {
    return TolFile_GetPathDB(info.mesh + "s" + std::to_string(stand + 1) + ".db");
}

} // namespace

// A name without a record is tried with its default mesh, and no record is added for it.
bool dlg_Perso::StandFileThere(const std::string& name, int stand) {
    const auto info = g_PersoInfo.find(name);
    return platform::SomethingLiesAt(
        StandPath(info != g_PersoInfo.end() ? info->second : dlg_PersoInfo::ForName(name), stand));
}

bool dlg_Perso::AddAnime(int stand) {
    if (name_.empty()) {
        TolDebug_Fatal("void dlg_Perso::AddAnime(long) ERROR: Nom du personnage non initialisé.");
        return false;
    }
    auto info = g_PersoInfo.find(name_);
    if (info == g_PersoInfo.end())
        info = g_PersoInfo.emplace(name_, dlg_PersoInfo::ForName(name_)).first;
    // Tested only after the record is made, so stand -1 leaves a record and returns true, as a
    // loaded stand does; stand 8 returns false.
    if (stand < 0 || stand >= kDlgStandCount || anims_[stand] != nullptr)
        return stand < kDlgStandCount;
    const std::string path = StandPath(info->second, stand);
    if (!TolFile_Exists(path)) {
        TolDebug_Warning(
            "bool dlg_Perso::AddAnime(const long p_lStand) ERREUR: impossible de trouver le fichier %s.",
            path.c_str());
        return false;
    }
    // The load runs with the global pointing at this character's sets. It is cleared before the
    // result is tested, so a failed load leaves no pointer to them behind.
    g_TextureSet = &textureSets_;
    g_CurrentTextureSet = -1;
    auto anim = std::make_unique<dlg_Anim>();
    const bool loaded = anim->LoadDataBase(path);
    g_TextureSet = nullptr;
    if (!loaded)
        return false;
    anims_[stand] = std::move(anim);
    return true;
}

int dlg_Perso::GetCameraCount(int stand) const {
    const dlg_Anim* anim = GetAnim(stand);
    return anim != nullptr ? static_cast<int>(anim->GetCameraCount()) : 0;
}

void dlg_Perso::SetAnimFrame(int stand, int frame) {
    if (dlg_Anim* anim = GetAnim(stand))
        anim->SetFrame(frame);
}

void dlg_Perso::ResetMouth(int stand) {
    if (dlg_Anim* anim = GetAnim(stand))
        anim->ResetMouth();
}

void dlg_Perso::UpdateMouth(int stand, int mood, dlg_LipSync* lipSync, float* mouth, float time) {
    if (dlg_Anim* anim = GetAnim(stand))
        anim->UpdateMouth(mood, lipSync, mouth, time);
}

void dlg_Perso::Display(int stand, Velkgen::CTPolygonPipeline& pipeline, unsigned long camera) {
    if (dlg_Anim* anim = GetAnim(stand))
        anim->DisplayFace(pipeline, camera, textureSets_);
}

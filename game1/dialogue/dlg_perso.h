// A dialogue character: its name (the key into the character table), whether it stays between dialogues,
// its faces for the stands 0 to 7 and the texture sets they use.
#pragma once

#include "game1/dialogue/dlg_anim.h"

#include <memory>
#include <string>

class dlg_Perso {
public:
    explicit dlg_Perso(std::string name) : name_(std::move(name)) {}
    dlg_Perso(const dlg_Perso&) = delete;
    dlg_Perso& operator=(const dlg_Perso&) = delete;

    // Loads the face of the stand unless it is loaded; stand -1 only makes sure the character has a
    // record in the character table. False when the face's database is missing or damaged.
    bool AddAnime(int stand);
    // Whether a file lies where the character's stand is read from (0-based), loadable or not.
    static bool StandFileThere(const std::string& name, int stand);

    const std::string& GetName() const { return name_; }
    void SetResident(bool resident) { resident_ = resident; }
    bool IsResident() const { return resident_; }

    int GetCameraCount(int stand) const;
    void SetAnimFrame(int stand, int frame);
    void ResetMouth(int stand);
    void UpdateMouth(int stand, int mood, class dlg_LipSync* lipSync, float* mouth, float time);
    void Display(int stand, Velkgen::CTPolygonPipeline& pipeline, unsigned long camera);
    // The face of a stand, null when none is loaded or the stand is outside 0-7.
    dlg_Anim* GetAnim(int stand) const;
    dlg_TextureSlots& GetTextureSets() { return textureSets_; }

private:
    std::string name_;
    bool resident_ = false;
    dlg_TextureSlots textureSets_;
    std::unique_ptr<dlg_Anim> anims_[kDlgStandCount];
};

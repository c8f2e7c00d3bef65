#include "engine/media/tol_hnm.h"

#include "engine/media/tol_muzik.h"

bool TolHnm_restoreMusic = false;
bool TolHnm_voice2Pending = false;

void TolHnm_ClearMusicRestore() {
    TolHnm_restoreMusic = false;
}

bool TolHnm_RestoreMusicVolume() {
    if (!TolHnm_restoreMusic)
        return false;
    TolHnm_restoreMusic = false;
    TolMuzik_FadeToVolume(100);
    return true;
}

// Scene files: whatever the bytes, the reader stays inside the file and its block, every name it keeps
// is terminated, and the lookups over what it built end.
#include "engine/base/report.h"
#include "engine/scene/wam.h"
#include "fuzz/scratch_folder.h"
#include "game1/scene/tol_wam.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "tests/platform/temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// The reader opens files by data name: a folder of its own for the run, mounted as the drive "d:\".
struct Setup {
    // Members are built in the order declared: the folder must exist before the drive variable and
    // the file name are made from its path.
    testing_files::TempFolder folder;
    testing_files::ScopedEnvironment drives{platform::kDiscDrivesVariable, folder.Path().string()};
    std::string file = folder / "fuzz.wam";
    Setup() {
        // The constructor body runs after the members, so the drive variable is already set when
        // the drives are mounted.
        platform::MountDiscDrives();
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        // A quit that returns, so that a fatal report on bad bytes does not end the run.
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
    }
};

// The search is bounded by the field's own size, so callers must pass the array's sizeof; a name
// that fills its array with no zero byte aborts.
void Terminated(const char* field, std::size_t size) {
    if (std::memchr(field, '\0', size) == nullptr)
        std::abort();
}

// Walks whatever the last load left in the global root; an empty list is simply skipped.
void Visit() {
    for (lieu* l = wam_Root.lieux.first; l != nullptr; l = l->next) {
        Terminated(l->name, sizeof l->name);
        for (vue* v = l->vues.first; v != nullptr; v = v->next) {
            Terminated(v->name, sizeof v->name);
            // Only a null result fails, so two views sharing an id pass whichever of them is
            // found.
            if (wam_cherche_vue_id(l, v->id) == nullptr)
                std::abort();
            for (destination* d = v->destinations.first; d != nullptr; d = d->next) {
                Terminated(d->video, sizeof d->video);
                if (wam_cherche_destination(v->id, d->targetVueId) == nullptr)
                    std::abort();
                for (id_spf* s = d->spfs.first; s != nullptr; s = s->next)
                    Terminated(s->name, sizeof s->name);
            }
            for (zclic* z = v->zones.first; z != nullptr; z = z->next) {
                Terminated(z->name, sizeof z->name);
                // Off, then on, so that both values are tried on each zone.
                TolWam_EnableZone(v->id, z->id, 0);
                TolWam_EnableZone(v->id, z->id, 1);
            }
        }
        for (lien* k = l->liens.first; k != nullptr; k = k->next)
            Terminated(k->scene, sizeof k->scene);
    }
    for (son* s = wam_Root.sons.first; s != nullptr; s = s->next) {
        Terminated(s->name, sizeof s->name);
        for (const auto& wav : s->wav)
            Terminated(wav, sizeof wav);
    }
    for (objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next) {
        Terminated(o->name, sizeof o->name);
        Terminated(o->prefix, sizeof o->prefix);
        Terminated(o->objectName, sizeof o->objectName);
        // The text written here and in the name below is not compared; the calls are made for
        // their reads and writes, each given its buffer's size.
        char prefix[8];
        wam_cherche_prefixe_perso(prefix, sizeof prefix, o->objectName);
        for (animation* a = o->animations.first; a != nullptr; a = a->next) {
            Terminated(a->nextAnimation, sizeof a->nextAnimation);
            wam_cherche_animation(o, a);
            char name[24];
            wam_build_spw_name(name, sizeof name, o, a);
        }
    }
}

void Quiet(const char*) {}

constexpr const char* kPath = "d:\\fuzz.wam";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once, on the first input; later inputs overwrite the same file.
    static Setup setup;
    fuzz_files::WriteFileOver(setup.file, std::string_view(reinterpret_cast<const char*>(data), size));

    // The result is not looked at: the root must be fit to walk after a refused file too.
    wam_load_game(kPath);
    wam_get_file_version();
    Visit();

    // The second game's rules on the same bytes.
    const WamReaderRules second = {Quiet, false, false, "pas glop wam_load_game"};
    // No free comes between the two loads, so this one starts with the first one's root still in
    // place.
    wam_load_game(kPath, second);
    Visit();
    wam_free_game();
    return 0;
}

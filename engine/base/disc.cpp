/*
 * Keeps the list of CD-ROM drives, works out which game disc each holds and tracks the current
 * drive and disc. A scan must come first, as it fills the list that the identifying and selecting
 * functions walk. Requiring a disc either finds it at once or records it as current and starts the
 * menu, whose polling then completes the request. The scan also saves the autorun setting that the
 * restore function writes back, and the hooks link all this to the script interpreter and menus.
 */
#include "engine/base/disc.h"

#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "platform/disc_drives.h"
#include "platform/registry.h"

#include <optional>
#include <utility>

namespace {

std::vector<CdDrive> g_drives;
// Points into g_drives, so it must be reset whenever that list is emptied or grown; the scan
// clears both together.
const CdDrive* g_currentDrive = nullptr;
int g_currentDisc = 0;
bool g_discRequested = false;
// The autorun value to write back at exit; nothing until a scan has read the registry.
std::optional<std::uint32_t> g_savedAutoRun;
TolCDHooks g_cdHooks;

bool Ask(bool (*hook)()) {
    return hook != nullptr && hook();
}

std::optional<platform::RegistryKey> OpenAutoRunKey() {
    return platform::RegistryKey::Open(platform::RegistryRoot::CurrentUser, kTolAutoRunKey);
}

// Writes the low byte first whatever the machine's byte order: 0x95 becomes 95 00 00 00.
std::vector<std::uint8_t> LittleEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// The value as a 4-byte read gets it: nothing when it is missing or longer.
std::optional<std::uint32_t> ReadAutoRun(const platform::RegistryKey& key) {
    const auto value = key.QueryValue(kTolAutoRunValue);
    // Shorter values are accepted and their missing high bytes count as 0, so the single byte 0x95
    // reads as 0x95.
    if (!value || value->data.size() > 4)
        return std::nullopt;
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < value->data.size(); ++i)
        result |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    return result;
}

void SaveAndDisableAutoRun() {
    // TolCD_RestoreAutoRun asks the same hook, so install the hooks before the first scan;
    // otherwise the value is changed here whatever the system.
    if (Ask(g_cdHooks.isWindows98orLater))
        return;
    auto key = OpenAutoRunKey();
    if (!key)
        return;
    if (const auto value = ReadAutoRun(*key)) {
        g_savedAutoRun = *value;
        key->SetValue(kTolAutoRunValue, platform::RegistryType::Binary, LittleEndian(kTolAutoRunOff));
    } else {
        // The value is not written now; only the one to write at exit is noted.
        g_savedAutoRun = kTolAutoRunMissing;
    }
    key->Flush();
}

// The last drive in list order that holds the disc, after identifying every drive.
const CdDrive* FindLastHolding(int disc) {
    const CdDrive* found = nullptr;
    for (CdDrive& drive : g_drives) {
        drive.Identify();
        if (drive.disc == disc && disc != 0)
            found = &drive;
    }
    return found;
}

} // namespace

void CdDrive::Identify() {
    const CdDrive* savedDrive = g_currentDrive;
    const int savedDisc = g_currentDisc;
    // File paths are built from the current drive and disc, so this drive and each disc number in
    // turn are made current for the lookup. The saved pair is put back afterwards, and the search
    // leaves the caller's selection unchanged.
    g_currentDrive = this;
    disc = 0;
    for (int n = 1; n <= kTolDiscCount; ++n) {
        g_currentDisc = n;
        if (TolFile_GetSizeByName(TolFile_GetPathSpf(kTolDiscMarkers[n - 1])) != 0)
            disc = n;
    }
    g_currentDrive = savedDrive;
    g_currentDisc = savedDisc;
}

bool TolCD_ScanDrives() {
    g_drives.clear();
    g_currentDisc = 0;
    g_currentDrive = nullptr;
    SaveAndDisableAutoRun();
    platform::MountDiscDrives();
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (platform::IsCdRomDrive(letter)) {
            CdDrive drive;
            drive.root = std::string(1, letter) + ":\\";
            g_drives.push_back(std::move(drive));
        }
    }
    return !g_drives.empty();
}

bool TolCD_IdentifyDiscs() {
    bool any = false;
    for (CdDrive& drive : g_drives) {
        drive.Identify();
        // Identify runs before the test, so drives after the first match are refreshed too.
        any = any || drive.disc != 0;
    }
    return any;
}

const char* TolCD_GetDiscPath() {
    // Both are needed: TolCD_RequireDisc sets the disc number before it knows whether a drive
    // holds it.
    if (g_currentDrive == nullptr || g_currentDisc == 0)
        return nullptr;
    return g_currentDrive->root.c_str();
}

const char* TolCD_GetInstallPath() {
    return "";
}

std::uint64_t TolCD_GetFreeDiskSpace() {
    const std::string install = TolCD_GetInstallPath();
    // A failed query gives 0, which callers cannot tell from a full disk.
    return platform::FreeDiskSpace(install.empty() ? "." : install).value_or(0);
}

bool TolCD_RequireDisc(int disc, int resume) {
    // Set before the search, because TolCD_CheckRequestedDisc later looks for this number when no
    // drive holds the disc yet.
    g_currentDisc = disc;
    g_discRequested = false;
    if (const CdDrive* drive = FindLastHolding(disc)) {
        g_currentDrive = drive;
        if (Ask(g_cdHooks.isResumePending)) {
            // The mark is cleared before the script runs, so a resumed action that needs yet
            // another disc can set it again without losing it here.
            if (g_cdHooks.setResumePending != nullptr)
                g_cdHooks.setResumePending(false);
            if (g_cdHooks.resumeScript != nullptr)
                g_cdHooks.resumeScript();
        }
        return true;
    }
    if (!Ask(g_cdHooks.isInterpreterInCommand) && resume == 1 && g_cdHooks.setResumePending != nullptr)
        g_cdHooks.setResumePending(true);
    if (g_cdHooks.startChangeDiscMenu != nullptr)
        g_cdHooks.startChangeDiscMenu();
    g_discRequested = true;
    // The result is true here as well; TolCD_IsDiscRequested tells whether the disc is still
    // awaited.
    return true;
}

bool TolCD_CheckRequestedDisc() {
    const CdDrive* drive = FindLastHolding(g_currentDisc);
    // On failure the current drive and the request stay as they were, so the menu can simply ask
    // again.
    if (drive == nullptr)
        return false;
    g_currentDrive = drive;
    g_discRequested = false;
    return true;
}

void TolCD_SelectAnyDisc() {
    for (CdDrive& drive : g_drives) {
        drive.Identify();
        if (drive.disc != 0) {
            g_currentDrive = &drive;
            g_currentDisc = drive.disc;
            // Drives after this one are not identified and keep the disc number of their last
            // check.
            return;
        }
    }
    TolDebug_Fatal("### ERREUR #### Plus aucun CD d'Tolvaren2 n'est actuellement présent dans un Lecteur.");
}

int TolCD_GetCurrentDisc() {
    return g_currentDisc;
}

bool TolCD_IsDiscRequested() {
    return g_discRequested;
}

void TolCD_RestoreAutoRun() {
    // Without a saved value nothing is written, so calling this before a scan is harmless to the
    // registry.
    if (Ask(g_cdHooks.isWindows98orLater) || !g_savedAutoRun)
        return;
    auto key = OpenAutoRunKey();
    if (!key)
        return;
    key->SetValue(kTolAutoRunValue, platform::RegistryType::Binary, LittleEndian(*g_savedAutoRun));
    key->Flush();
}

const std::vector<CdDrive>& TolCD_GetDrives() {
    return g_drives;
}

TolCDHooks TolCD_SetHooks(const TolCDHooks& hooks) {
    // The old hooks are returned so that a caller can put them back later.
    return std::exchange(g_cdHooks, hooks);
}

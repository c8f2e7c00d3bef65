/*
 * Writes the game to a file of tagged chunks and reads it back. A set of owners, one for each kind
 * of state, turns live objects into byte blocks and back; SaveGame_Collect asks them for blocks in
 * a fixed order and SaveReader hands each chunk to the owner its tag names. Puzzle and effect
 * chunks carry no number of their own, so reader and writer must walk the slots in the same order,
 * after the game state. Most problems in reading go to a question box and reading continues, while
 * writing goes through a temporary file that replaces the save at the end.
 */
#include "game2/screens/save_game.h"

#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/text_table.h"
#include "game2/scenes/game_view.h"
#include "game2/screens/icon_bar.h"
#include "game2/screens/inventory.h"
#include "game2/script/le_bytes.h"
#include "game2/script/main_script.h"
#include "game2/script/script_vars.h"
#include "game2/script/view_effect.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/window.h"

#include <cassert>
#include <cstdio>
#include <cstring>

namespace {

// ---- the game's own owners

SaveBlockOwner IntTableOwner(IntVarTable& (*table)()) {
    // The table is reached through its function at each save or load, so building the owners
    // touches no table. The block gets its full size first because SaveValues writes through a
    // bare pointer.
    return {[table](Game&, std::vector<std::uint8_t>& block) {
                block.assign(static_cast<std::size_t>(table().GetSaveSize()), 0);
                table().SaveValues(block.data());
            },
            [table](Game&, const std::uint8_t* block, std::size_t length) {
                return table().LoadValues(block, length);
            }};
}

template <typename Table> SaveBlockOwner TableOwner(Table& (*table)()) {
    return {[table](Game&, std::vector<std::uint8_t>& block) {
                block.assign(static_cast<std::size_t>(table().GetSaveSize()), 0);
                table().SaveValues(block.data());
            },
            [table](Game&, const std::uint8_t* block, std::size_t length) {
                return table().LoadValues(block, length);
            }};
}

SaveOwners GameOwners() {
    SaveOwners owners;
    owners.userInts = IntTableOwner(UserIntVars);
    owners.systemStrings = TableOwner(SystemStrVars);
    owners.systemInts = IntTableOwner(SystemIntVars);
    owners.lists = TableOwner(ListVars);
    owners.gameState = {[](Game& game, std::vector<std::uint8_t>& block) {
                            block.assign(static_cast<std::size_t>(Game::GetStateSize()), 0);
                            game.SaveState(block.data());
                        },
                        [](Game& game, const std::uint8_t* block, std::size_t length) {
                            return game.RestoreState(block, length);
                        }};
    owners.view = {[](Game&, std::vector<std::uint8_t>& block) {
                       block.assign(static_cast<std::size_t>(WarpView::GetSaveSize()), 0);
                       TheGameView().SaveState(block.data());
                   },
                   [](Game&, const std::uint8_t* block, std::size_t length) {
                       return TheGameView().LoadState(block, length);
                   }};
    // The inventory takes the vector itself and not a pointer, so unlike the owners above this one
    // gives it no size beforehand.
    owners.inventory = {[](Game&, std::vector<std::uint8_t>& block) { GameInventory().SaveState(block); },
                        [](Game&, const std::uint8_t* block, std::size_t length) {
                            return GameInventory().LoadState(block, length);
                        }};
    owners.iconBar = {[](Game&, std::vector<std::uint8_t>& block) { GameIconBar().SaveState(block); },
                      [](Game&, const std::uint8_t* block, std::size_t length) {
                          return GameIconBar().RestoreState(block, length);
                      }};
    owners.mainScript = {[](Game&, std::vector<std::uint8_t>& block) {
                             block.assign(static_cast<std::size_t>(Script::GetSaveSize()), 0);
                             TheMainScript().SaveState(block.data());
                         },
                         [](Game&, const std::uint8_t* block, std::size_t length) {
                             return TheMainScript().LoadState(block, length);
                         }};
    owners.marks = {[](Game&, std::vector<std::uint8_t>& block) { MinTable.SaveMarks(block); },
                    [](Game&, const std::uint8_t* block, std::size_t length) {
                        // The length is held against the buffer size before it is narrowed to 32
                        // bits, so the cast cannot change it.
                        return length <= static_cast<std::size_t>(kSaveBlockBufferSize) &&
                               MinTable.RestoreMarks(block, static_cast<std::int32_t>(length));
                    }};
    owners.sound = {[](Game&, std::vector<std::uint8_t>& block) {
                        SoundPlayer* player = TheSoundPlayer();
                        // Without a sound player the chunk is written empty, and on loading any
                        // block is accepted, so a game running without sound can still read a save
                        // made with it.
                        block.assign(player != nullptr ? static_cast<std::size_t>(player->GetStateSize()) : 0,
                                     0);
                        if (player != nullptr)
                            player->SaveState(block.data());
                    },
                    [](Game&, const std::uint8_t* block, std::size_t length) {
                        SoundPlayer* player = TheSoundPlayer();
                        return player == nullptr || player->RestoreState(block, length);
                    }};
    owners.saveEffect = [](Game&, std::int32_t n, std::vector<std::uint8_t>& block) {
        ViewEffect& effect = GameViewEffect(n);
        block.assign(static_cast<std::size_t>(effect.GetSaveSize()), 0);
        effect.SaveState(block.data());
    };
    owners.loadEffect = [](Game&, std::int32_t n, const std::uint8_t* block, std::size_t length) {
        ViewEffect& effect = GameViewEffect(n);
        // The exact length is checked before the parameters are picked out of the block below.
        if (length != static_cast<std::size_t>(effect.GetSaveSize()))
            return false;
        // The effect starts with its stored parameters, then takes the rest of its state.
        float parameters[ViewEffect::kParameters];
        for (std::int32_t i = 0; i < ViewEffect::kParameters; ++i) {
            // The parameters lie one after another from byte 5, four bytes each, so parameter 2 is
            // read at byte 13. The bits are copied into the float by memcpy, since reading an
            // integer through a float pointer is not allowed.
            const auto bits = static_cast<std::uint32_t>(GetLe32(block + 5 + 4 * i));
            std::memcpy(&parameters[i], &bits, 4);
        }
        effect.Start(parameters);
        if (effect.LoadState(block, length))
            return true;
        // The effect was already started above, so a refused state has to stop it again.
        effect.Stop();
        return false;
    };
    owners.scriptPath = [] { return std::string(TheMainScript().GetFileName()); };
    owners.scriptFileInfo = [](Script::FileInfo& info) {
        return Script::GetFileInfo(TheMainScript().GetFileName(), info);
    };
    return owners;
}

// One set is shared by reading and writing and is built on first use. SaveGame_Owners gives out
// this same object, so an owner replaced through it takes effect in both directions.
SaveOwners& Owners() {
    static SaveOwners owners = GameOwners();
    return owners;
}

// Tags are four bytes with no ending zero, so they are compared by length and must not be handled
// as C strings.
bool TagIs(const char tag[4], const char* name) {
    return std::memcmp(tag, name, 4) == 0;
}

SaveChunk Chunk(const char* tag, std::vector<std::uint8_t> data = {}) {
    return SaveChunk{std::string(tag, 4), std::move(data)};
}

SaveChunk OwnerChunk(const char* tag, const SaveBlockOwner& owner, Game& game) {
    SaveChunk chunk = Chunk(tag);
    owner.save(game, chunk.data);
    return chunk;
}

// The first snprintf only measures and the second writes. The size of text.size() + 1 lets the
// ending zero fall on the string's own terminator; a negative size from a format error gives an
// empty string.
std::string Format(const char* format, auto... values) {
    const int size = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

void ReportWriteFailure(const char* step, const std::string& path) {
    platform::OutputDebugString("SaveGame_Write: " + std::string(step) + " failed: " + path + "\n",
                                platform::DebugKind::Warning);
}

// ---- reading

class SaveReader {
public:
    // The path is kept as a pointer, so the caller's string must outlive the reader.
    SaveReader(const char* path, Game& game) : path_(path), game_(game), buffer_(kSaveBlockBufferSize) {}

    bool Read() {
        // The view names the save in the warnings of what its block restores without.
        struct NamedForTheView {
            explicit NamedForTheView(const char* path) { TheGameView().stateFile = path; }
            // The destructor clears the name on each way out of Read, including the early returns.
            ~NamedForTheView() { TheGameView().stateFile.clear(); }
        } named(path_);
        // The whole file at once: the chunks are then read from memory.
        if (!file_.Open(path_, DataFile::OpenRead | DataFile::OpenInMemory, platform::bounds::kSave))
            return false;
        const std::int32_t size = file_.GetSize();
        size_ = size > 0 ? size : 0;
        if (!ReadVersion())
            return false;
        for (;;) {
            char tag[4];
            // The length goes in as the room in the buffer and comes back as the chunk's own
            // length, so it has to be set again for each chunk.
            std::int32_t length = kSaveBlockBufferSize;
            const std::int32_t read = file_.ReadChunk(tag, length, buffer_.data());
            if (read == 4) {
                // Passed over by its length, unless that could never end.
                if (!PassOver(length))
                    return false;
                // The answer does not matter here: the file already stands at the next chunk, and
                // reading goes on after either Yes or No.
                Ask(SaveGame_ErrorText(5, length));
                continue;
            }
            if (read != 0) {
                Ask(SaveGame_ErrorText(4, 0));
                return false;
            }
            // The end chunk is the only way to a true result; a file that stops before it ends in
            // the EOF box. The running puzzle is entered here, when no further block for it can
            // come.
            if (TagIs(tag, SaveTag::End)) {
                EnterRunningPuzzle();
                return true;
            }
            Dispatch(tag, buffer_.data(), static_cast<std::size_t>(length));
        }
    }

private:
    // The first chunk: "KUVO" with the version. Its data is passed over by its length, so that after a
    // wrong tag and Yes the next chunks are read in step.
    bool ReadVersion() {
        char tag[4];
        std::int32_t length = 4;
        const std::int32_t read = file_.ReadChunk(tag, length, buffer_.data());
        if (read == 4 && !PassOver(length))
            return false;
        if (read != 0 && read != 4) {
            Ask(SaveGame_ErrorText(4, 0));
            return false;
        }
        // A wrong tag, length or version only raises the box, and the function still returns true.
        // The version is looked at only after the tag and the length fit, so the four bytes
        // compared are known to be there.
        if (!TagIs(tag, SaveTag::Version) || length != 4)
            Ask(SaveGame_ErrorText(2, 0));
        else if (const std::int32_t version = GetLe32(buffer_.data()); version != kSaveVersion)
            Ask(SaveGame_ErrorText(3, version));
        return true;
    }

    // Moves past data not read; false, after the EOF box, for a length that is negative or runs past
    // the end of the file.
    bool PassOver(std::int32_t length) {
        const std::int32_t at = file_.Tell();
        // The sum is made in 64 bits, because a large length from the file could overflow 32. In a
        // file of 150 bytes at position 100, a length of 50 just reaches the end and is accepted,
        // while 51 is refused.
        if (length < 0 || at < 0 || static_cast<std::int64_t>(at) + length > size_) {
            Ask(SaveGame_ErrorText(4, 0));
            return false;
        }
        file_.Seek(at + length, 0);
        return true;
    }

    void Ask(const std::string& message) { SaveGame_Error(path_, message); }

    void Load(const SaveBlockOwner& owner, const std::uint8_t* block, std::size_t length) {
        if (!owner.load(game_, block, length))
            Ask(SaveGame_ErrorText(2, 0));
    }

    // A tag that matches none of the branches is dropped without a box. The block lies in the
    // reader's buffer, which the next chunk overwrites, so whatever must last has to be copied
    // during the call.
    void Dispatch(const char tag[4], const std::uint8_t* block, std::size_t length) {
        SaveOwners& owners = Owners();
        if (TagIs(tag, SaveTag::UserInts))
            Load(owners.userInts, block, length);
        else if (TagIs(tag, SaveTag::SystemStrings))
            Load(owners.systemStrings, block, length);
        else if (TagIs(tag, SaveTag::SystemInts))
            Load(owners.systemInts, block, length);
        else if (TagIs(tag, SaveTag::Lists))
            Load(owners.lists, block, length);
        else if (TagIs(tag, SaveTag::GameState)) {
            // The flag is set only when the state was taken. Puzzle and effect blocks depend on
            // the current puzzle and the active effects from that state, and are refused while it
            // is false.
            if (owners.gameState.load(game_, block, length))
                stateRead_ = true;
            else
                Ask(SaveGame_ErrorText(2, 0));
        } else if (TagIs(tag, SaveTag::View))
            Load(owners.view, block, length);
        else if (TagIs(tag, SaveTag::Inventory))
            Load(owners.inventory, block, length);
        else if (TagIs(tag, SaveTag::IconBar))
            Load(owners.iconBar, block, length);
        else if (TagIs(tag, SaveTag::MainScript))
            LoadMainScript(block, length);
        else if (TagIs(tag, SaveTag::Puzzle))
            LoadPuzzle(block, length);
        else if (TagIs(tag, SaveTag::Effect))
            LoadEffect(block, length);
        else if (TagIs(tag, SaveTag::Marks))
            Load(owners.marks, block, length);
        else if (TagIs(tag, SaveTag::Sound))
            Load(owners.sound, block, length);
    }

    void LoadMainScript(const std::uint8_t* block, std::size_t length) {
        SaveOwners& owners = Owners();
        if (owners.mainScript.load(game_, block, length))
            return;
        // The box compares the script file recorded in the block with the one there now. A block
        // shorter than a script's save size is not searched for the record, and the stored values
        // stay as FileInfo sets them.
        Script::FileInfo stored;
        if (length >= static_cast<std::size_t>(Script::GetSaveSize()))
            stored = Script::GetSavedFileInfo(block);
        Script::FileInfo current;
        owners.scriptFileInfo(current);
        Ask(SaveGame_ScriptChangedText(owners.scriptPath(), stored, current));
    }

    // The next slot's block: none when empty, else exactly its puzzle's state size and a block the
    // puzzle takes. A refused block leaves the slot with none.
    void LoadPuzzle(const std::uint8_t* block, std::size_t length) {
        // The slot moves on before any check, so a refused block still uses up its place and the
        // following blocks stay with their own puzzles.
        const std::int32_t slot = puzzleSlot_++;
        if (!stateRead_ || slot >= Game::kPuzzles) {
            Ask(SaveGame_ErrorText(6, slot));
            return;
        }
        const PuzzleHooks& puzzles = GetGameHooks().puzzles;
        auto& kept = game_.puzzleStates[static_cast<std::size_t>(slot)];
        kept.reset();
        if (length != 0) {
            // A puzzle that does not exist counts as size 0, so any block with data for it is
            // refused, while an empty block passes.
            const std::int32_t size = puzzles.exists(slot) ? puzzles.stateSize(slot) : 0;
            if (size <= 0 || length != static_cast<std::size_t>(size) ||
                !puzzles.checkState(slot, block, length)) {
                Ask(SaveGame_ErrorText(6, slot));
                return;
            }
            kept.emplace(block, block + length);
        }
        // The running puzzle is entered as soon as its block is in place, or with null when the
        // block was empty. A refused block returns above without setting puzzleEntered_, so
        // EnterRunningPuzzle enters that puzzle at the end with null.
        if (slot == game_.currentPuzzle && puzzles.exists(slot)) {
            puzzles.enter(slot, kept ? &*kept : nullptr);
            puzzleEntered_ = true;
        }
    }

    // The next active effect takes the block.
    void LoadEffect(const std::uint8_t* block, std::size_t length) {
        // The search skips effects that are not active. With effects 1 and 4 active, the first
        // block goes to 1 and the search resumes at 2, so the second goes to 4.
        std::int32_t effect = nextEffect_;
        while (stateRead_ && effect < Game::kEffects && !game_.effectActive[static_cast<std::size_t>(effect)])
            ++effect;
        // The box names the effect the search started from.
        if (!stateRead_ || effect >= Game::kEffects) {
            Ask(SaveGame_ErrorText(7, nextEffect_));
            return;
        }
        // This moves on before the block is tried, so a refused block does not push the next one
        // onto the same effect.
        nextEffect_ = effect + 1;
        if (!Owners().loadEffect(game_, effect, block, length))
            Ask(SaveGame_ErrorText(7, effect));
    }

    // A game saved while a puzzle ran, whose file held no block for it: it opens with its kept block.
    void EnterRunningPuzzle() {
        const std::int32_t slot = game_.currentPuzzle;
        const PuzzleHooks& puzzles = GetGameHooks().puzzles;
        // Without the game state, currentPuzzle says nothing about this save. The range check
        // comes before the slot is used as an index, and puzzleEntered_ keeps a puzzle from being
        // entered twice.
        if (!stateRead_ || puzzleEntered_ || slot < 0 || slot >= Game::kPuzzles || !puzzles.exists(slot))
            return;
        const auto& kept = game_.puzzleStates[static_cast<std::size_t>(slot)];
        puzzles.enter(slot, kept ? &*kept : nullptr);
    }

    const char* path_;
    Game& game_;
    DataFile file_;
    // Reused for each chunk and as large as the largest block the writer lets through.
    std::vector<std::uint8_t> buffer_;
    std::int64_t size_ = 0;
    // True once a game state chunk has been accepted.
    bool stateRead_ = false;
    std::int32_t puzzleSlot_ = 0;
    bool puzzleEntered_ = false;
    // Where the search for the next active effect begins; a search that finds none leaves it
    // unchanged.
    std::int32_t nextEffect_ = 0;
};

} // namespace

SaveOwners& SaveGame_Owners() {
    return Owners();
}

// Assigns into the shared object, so references already taken from SaveGame_Owners stay valid and
// see the game's own owners again.
void SaveGame_ResetOwners() {
    Owners() = GameOwners();
}

// ---- writing

std::vector<SaveChunk> SaveGame_Collect(Game& game) {
    // The order of the chunks is part of the format: the version is expected first, and the game
    // state has to come before the puzzles and effects that rely on it.
    SaveOwners& owners = Owners();
    std::vector<SaveChunk> chunks;
    std::vector<std::uint8_t> version(4);
    PutLe32(version.data(), kSaveVersion);
    chunks.push_back(Chunk(SaveTag::Version, version));
    chunks.push_back(OwnerChunk(SaveTag::UserInts, owners.userInts, game));
    chunks.push_back(OwnerChunk(SaveTag::SystemStrings, owners.systemStrings, game));
    chunks.push_back(OwnerChunk(SaveTag::SystemInts, owners.systemInts, game));
    chunks.push_back(OwnerChunk(SaveTag::Lists, owners.lists, game));
    chunks.push_back(OwnerChunk(SaveTag::GameState, owners.gameState, game));
    chunks.push_back(OwnerChunk(SaveTag::View, owners.view, game));
    chunks.push_back(OwnerChunk(SaveTag::Inventory, owners.inventory, game));
    chunks.push_back(OwnerChunk(SaveTag::IconBar, owners.iconBar, game));
    chunks.push_back(OwnerChunk(SaveTag::MainScript, owners.mainScript, game));
    // The running puzzle gives its live state whatever it keeps between visits; the others their kept
    // block at their state size.
    const PuzzleHooks& puzzles = GetGameHooks().puzzles;
    // A chunk is written for each slot, empty or not, because the reader tells puzzles apart only
    // by counting.
    for (std::int32_t slot = 0; slot < Game::kPuzzles; ++slot) {
        SaveChunk chunk = Chunk(SaveTag::Puzzle);
        const std::int32_t size = puzzles.exists(slot) ? puzzles.stateSize(slot) : 0;
        const auto& kept = game.puzzleStates[static_cast<std::size_t>(slot)];
        if (size > 0 && slot == game.currentPuzzle) {
            chunk.data.assign(static_cast<std::size_t>(size), 0);
            puzzles.saveState(slot, chunk.data);
            // The puzzle gets the vector itself and may change its size, so the length is set
            // again: the reader refuses any block that is not exactly the state size.
            chunk.data.resize(static_cast<std::size_t>(size));
        } else if (size > 0 && kept) {
            chunk.data = *kept;
            // A kept block of 60 bytes for a puzzle with a state size of 64 is filled up with four
            // zeros, and a longer one is cut.
            chunk.data.resize(static_cast<std::size_t>(size));
        }
        chunks.push_back(std::move(chunk));
    }
    for (std::int32_t effect = 0; effect < Game::kEffects; ++effect) {
        // Inactive effects get no chunk at all. The reader finds the right effects again from the
        // same active flags in the game state chunk.
        if (!game.effectActive[static_cast<std::size_t>(effect)])
            continue;
        SaveChunk chunk = Chunk(SaveTag::Effect);
        owners.saveEffect(game, effect, chunk.data);
        chunks.push_back(std::move(chunk));
    }
    chunks.push_back(OwnerChunk(SaveTag::Marks, owners.marks, game));
    chunks.push_back(OwnerChunk(SaveTag::Sound, owners.sound, game));
    chunks.push_back(Chunk(SaveTag::End));
    return chunks;
}

bool SaveGame_WriteChunks(const char* path, const std::vector<SaveChunk>& chunks) {
    const std::string target = path;
    const std::string temporary = target + ".tmp";
    // Each failure leaves the save at the target path as it was and removes the temporary file.
    // Where the file is open it is closed first, since some systems do not remove an open file.
    const auto fail = [&](const char* step) {
        ReportWriteFailure(step, target);
        platform::RemoveFile(temporary);
        return false;
    };
    for (const SaveChunk& chunk : chunks) {
        // The reader's buffer could not take a larger block: such a block is the program's fault.
        assert(chunk.tag.size() == 4 && chunk.data.size() <= static_cast<std::size_t>(kSaveBlockBufferSize));
        // The assert vanishes in a build with NDEBUG, so the same condition is tested again. It
        // runs over all chunks before anything is opened, so an oversized block costs no file
        // work.
        if (chunk.tag.size() != 4 || chunk.data.size() > static_cast<std::size_t>(kSaveBlockBufferSize))
            return fail("block");
    }
    // The object needs its name: it lasts until the function returns and so covers the rename too,
    // while an unnamed one would end on this line.
    const platform::UnbrokenWrite unbroken;
    DataFile file;
    MbString opened;
    // A temporary file that did not open beside the save (the data disc's) is not used.
    if (!file.Open(temporary.c_str(), DataFile::OpenWrite) || !file.GetPath(opened) ||
        temporary != opened.GetText()) {
        file.Close();
        return fail("open");
    }
    for (const SaveChunk& chunk : chunks) {
        if (file.WriteChunk(chunk.tag.data(), static_cast<std::int32_t>(chunk.data.size()),
                            chunk.data.data()) != 0) {
            file.Close();
            return fail("write");
        }
    }
    if (!file.Flush()) {
        file.Close();
        return fail("flush");
    }
    // The flush has to come first, so that the sync has the complete data to work on.
    if (!file.Sync()) {
        file.Close();
        return fail("sync");
    }
    if (!file.Close())
        return fail("close");
    // The rename comes last, after the file is complete and closed, so the target path is not
    // given a half-written save.
    if (!platform::RenameFile(temporary, target))
        return fail("rename");
    return true;
}

bool SaveGame_Write(const char* path, Game& game) {
    return SaveGame_WriteChunks(path, SaveGame_Collect(game));
}

// Chunks are applied to the game as they are read, so after a false result the game may hold part
// of the save; nothing is rolled back here.
bool SaveGame_Read(const char* path, Game& game) {
    SaveReader reader(path, game);
    return reader.Read();
}

// Looks only for the first view chunk and returns what WarpView finds to say about it. The text is
// empty when the file does not open, breaks off or ends without such a chunk. Unlike SaveGame_Read
// it opens no box, checks no version and hands nothing to the owners.
std::string SaveGame_CheckPlace(const char* path) {
    DataFile file;
    if (!file.Open(path, DataFile::OpenRead | DataFile::OpenInMemory, platform::bounds::kSave))
        return {};
    std::vector<std::uint8_t> buffer(kSaveBlockBufferSize);
    for (;;) {
        char tag[4];
        std::int32_t length = kSaveBlockBufferSize;
        const std::int32_t read = file.ReadChunk(tag, length, buffer.data());
        // A block too large for the buffer is passed over while it stays inside the file.
        if (read == 4) {
            // Worked out in 64 bits like the reader's PassOver; the cast back for Seek is sound
            // because the position has been held against the file's size.
            const std::int64_t next = static_cast<std::int64_t>(file.Tell()) + length;
            if (length < 0 || file.Tell() < 0 || next > file.GetSize())
                return {};
            file.Seek(static_cast<std::int32_t>(next), 0);
            continue;
        }
        if (read != 0 || TagIs(tag, SaveTag::End))
            return {};
        if (TagIs(tag, SaveTag::View))
            return WarpView::CheckPlace(buffer.data(), static_cast<std::size_t>(length));
    }
}

// ---- the error box

std::string SaveGame_ErrorText(std::int32_t code, std::int32_t value) {
    switch (code) {
    case 2:
        return "Bad file format";
    case 3:
        // The upper 16 bits are the major number and the lower 16 the minor, so 0x00010002 shows
        // as 1.02. The expected version is written out as 1 and 1, so a change of kSaveVersion has
        // to be made here as well.
        return Format("Bad file version\nExpected version: %d.%02d\nFile version: %d.%02d", 1, 1,
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(value) >> 16), value & 0xFFFF);
    case 4:
        return "Unexpected EOF";
    case 5:
        // The value is the chunk's own length, shown beside the room the buffer has.
        return Format("Buffer too small: %d (size needed: %d)\n", kSaveBlockBufferSize, value);
    case 6:
        return Format("Missing data to load puzzle: %d\n", value);
    case 7:
        return Format("Missing data to load sfx: %d\n", value);
    default:
        return {};
    }
}

std::string SaveGame_ScriptChangedText(const std::string& script, const Script::FileInfo& stored,
                                       const Script::FileInfo& current) {
    return Format("Script file \"%s\" has changed\nExpected file: %d bytes %d/%02d/%4d %02d:%02d:%02d\n"
                  "Current file: %d bytes %d/%02d/%4d %02d:%02d:%02d",
                  script.c_str(), stored.size, stored.day, stored.month, stored.year, stored.hour,
                  stored.minute, stored.second, current.size, current.day, current.month, current.year,
                  current.hour, current.minute, current.second);
}

bool SaveGame_Error(const char* path, const std::string& message) {
    const std::string text = message + "\n\nContinue anyway?\n";
    const std::string caption = std::string("Loading savegame... ") + path;
    const std::int32_t answer =
        TheGame.BoxOverWindow(MbString(text.c_str()), MbString(caption.c_str()),
                              platform::kMbYesNo | platform::kMbIconStop | platform::kMbSetForeground);
    // Any answer other than No counts as going on, which includes a box that could not be shown.
    if (answer != platform::kIdNo)
        return true;
    // No: the program ends at its next message pump; the reading goes on meanwhile.
    platform::PostQuitMessage(0);
    return false;
}

// The game reaches saving, loading and the check of a save through these three pointers, so the
// functions must keep the signatures the hooks expect.
void SaveGame_FillHooks(SaveHooks& hooks) {
    hooks.readSave = SaveGame_Read;
    hooks.writeSave = SaveGame_Write;
    hooks.checkSave = SaveGame_CheckPlace;
}

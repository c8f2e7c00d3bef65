// Stand-ins for what the chapter-script interpreter calls in the rest of the game: each call is written
// down, in order, as one line of text ("startVideo cine005.hnm"), and the answers the interpreter reads
// (animation frames, a busy voice, a running dialogue, the camera's angles...) are set by the caller.
#pragma once

#include "game1/scene/interp.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace script_tool {

struct RecordedAnswers {
    // Current frame of the first loaded animation by (id, kind); absent means not loaded.
    std::map<std::pair<std::int32_t, int>, std::int32_t> frames;
    // Frame of the animation with a number, by (id, animation number), for characters.
    std::map<std::pair<std::int32_t, int>, std::int32_t> numberedFrames;
    // State-list records by (id, kind); absent means 2.
    std::map<std::pair<std::int32_t, int>, int> states;
    std::vector<std::int32_t> heldObjects;
    bool voice2Busy = false;
    bool videoStarts = true;
    bool dialogueRunning = false;
    bool waitingForDisc = false;
    bool hasCamera = false;
    float cameraYaw = 0.0f;
    float cameraPitch = 0.0f;
    int currentMusic = 0;
    int currentMark = 0;
    bool clickFlag = false;
};

// Installs the stand-ins as the interpreter's hooks and media for its lifetime (one at a time).
class CallRecorder {
public:
    CallRecorder();
    ~CallRecorder();
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    RecordedAnswers& Answers() { return answers_; }
    const std::vector<std::string>& Calls() const { return calls_; }
    // The calls since the last take.
    std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }

    static CallRecorder& Current();
    void Record(std::string call) { calls_.push_back(std::move(call)); }

private:
    RecordedAnswers answers_;
    std::vector<std::string> calls_;
    InterpHooks previousHooks_;
    InterpMedia previousMedia_;
};

} // namespace script_tool

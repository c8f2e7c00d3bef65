/*
 * Stands in for the rest of the game by giving the interpreter two tables of small functions,
 * which either write a line into the live CallRecorder or answer from its RecordedAnswers. The
 * constructor publishes the recorder through a file-level pointer, installs both tables and keeps
 * the earlier ones, which the destructor puts back. The functions capture nothing and find the
 * recorder only through that pointer, so they may run only while a recorder exists. A few of them
 * also change the answers, so that the script sees the effect of its own call.
 */
#include "tools/script1/script_recorder.h"

#include <algorithm>
#include <cstdio>

namespace script_tool {

namespace {

// Null outside a recorder's life. Current() dereferences it without a test, so having a live
// recorder is the caller's duty.
CallRecorder* g_current = nullptr;

RecordedAnswers& A() {
    return CallRecorder::Current().Answers();
}
// Formats into a fixed buffer: snprintf cuts a longer line at 255 characters instead of running
// over.
void Rec(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    CallRecorder::Current().Record(text);
}
// A call with a single argument picks this overload over the template, so its text is stored as it
// stands and never read as a format.
void Rec(const char* text) {
    CallRecorder::Current().Record(text);
}

// Actions are recorded and questions are answered silently, so polling by the interpreter does not
// fill the transcript.
InterpHooks RecordingHooks() {
    InterpHooks h;
    h.setYaw = [](float a) { Rec("setYaw %.4f", static_cast<double>(a)); };
    h.setPitch = [](float a) { Rec("setPitch %.4f", static_cast<double>(a)); };
    h.zoomStart = [](float s, float t) {
        Rec("zoomStart %.2f %.2f", static_cast<double>(s), static_cast<double>(t));
    };
    h.zoomPsychoStart = [](float s, float t) {
        Rec("zoomPsychoStart %.2f %.2f", static_cast<double>(s), static_cast<double>(t));
    };
    // Both angles are written even when the result says there is no camera; the caller has to go
    // by the result.
    h.cameraAngles = [](float* yaw, float* pitch) {
        *yaw = A().cameraYaw;
        *pitch = A().cameraPitch;
        return A().hasCamera;
    };
    // A null view is written as -1, which keeps the call in the transcript.
    h.changeVue = [](vue* v) { Rec("changeVue %d", v != nullptr ? v->id : -1); };
    h.setPendingVue = [](vue* v) { Rec("setPendingVue %d", v != nullptr ? v->id : -1); };
    h.cancelDeparture = [] { Rec("cancelDeparture"); };
    h.clickFlag = [] { return A().clickFlag; };
    // Updates the answer as well as recording, so a clickFlag question later in the same step gets
    // the new value.
    h.setClickFlag = [](bool on) {
        A().clickFlag = on;
        Rec("setClickFlag %d", on ? 1 : 0);
    };
    h.clearMouseFlags = [](unsigned flags) {
        // Only the click bit has an answer behind it; other bits appear just in the recorded
        // number.
        if ((flags & kInterpMouseClick) != 0)
            A().clickFlag = false;
        Rec("clearMouseFlags %u", flags);
    };
    h.requestQuit = [] { Rec("requestQuit"); };
    h.isObjectHeld = [](std::int32_t object) {
        const std::vector<std::int32_t>& held = A().heldObjects;
        return std::find(held.begin(), held.end(), object) != held.end();
    };
    h.setObjectInHand = [](std::int32_t object) { Rec("setObjectInHand %d", object); };
    h.isDialogueRunning = [] { return A().dialogueRunning; };
    h.startDialogue = [](std::int32_t n) { Rec("startDialogue %d", n); };
    h.stopDialogue = [] { Rec("stopDialogue"); };
    h.startCredits = [] { Rec("startCredits"); };
    h.isWaitingForDisc = [] { return A().waitingForDisc; };
    return h;
}

InterpMedia RecordingMedia() {
    InterpMedia m;
    m.fadeMusicToVolume = [](int percent) { Rec("fadeMusicToVolume %d", percent); };
    m.stopMusic = [] { Rec("stopMusic"); };
    // Playing does not change currentMusic or currentMark: those keep what the caller set in the
    // answers.
    m.playMusic = [](int music, int mark, int loops) { Rec("playMusic %d %d %d", music, mark, loops); };
    m.currentMusic = [] { return A().currentMusic; };
    m.currentMark = [] { return A().currentMark; };
    m.loadVoice2 = [](const char* name) { Rec("loadVoice2 %s", name); };
    m.isVoice2Busy = [] { return A().voice2Busy; };
    // The call is recorded before the answer is given, so a video that is told not to start still
    // shows up.
    m.startVideo = [](const char* name) {
        Rec("startVideo %s", name);
        return A().videoStarts;
    };
    m.startDialogueVideo = [](const char* name, int dialogue) {
        Rec("startDialogueVideo %s %d", name, dialogue);
        return A().videoStarts;
    };
    m.animationFrame = [](std::int32_t id, int kind, std::int32_t* frame) {
        const auto found = A().frames.find({id, kind});
        // An absent key means false and leaves *frame untouched.
        if (found == A().frames.end())
            return false;
        *frame = found->second;
        return true;
    };
    m.animationNumberFrame = [](std::int32_t id, int kind, int animation, std::int32_t* frame) {
        const auto found = A().numberedFrames.find({id, animation});
        // The map's key holds no kind, so the kind is tested apart: anything but 1 answers false
        // even when the id and animation are present.
        if (kind != 1 || found == A().numberedFrames.end())
            return false;
        *frame = found->second;
        return true;
    };
    m.rewindAnimation = [](std::int32_t id, int kind) {
        Rec("rewindAnimation %d %d", id, kind);
        const auto found = A().frames.find({id, kind});
        // Only an existing entry is set to 0, since adding one would make the animation look
        // loaded. With {12, 1} at frame 30, the next animationFrame for that pair gives 0.
        if (found != A().frames.end())
            found->second = 0;
    };
    m.animationState = [](std::int32_t id, int kind) {
        const auto found = A().states.find({id, kind});
        return found != A().states.end() ? found->second : 2;
    };
    m.setTrajSound = [](const char* name) { Rec("setTrajSound %s", name); };
    m.playVoice2 = [](const char* name) { Rec("playVoice2 %s", name); };
    m.copyMusic = [](const char* list) { Rec("copyMusic %s", list); };
    m.deleteMusic = [](const char* list) { Rec("deleteMusic %s", list); };
    return m;
}

} // namespace

CallRecorder::CallRecorder() {
    // Set before the tables go in, so that no installed function can run without a recorder to
    // find.
    g_current = this;
    previousHooks_ = Interp_SetHooks(RecordingHooks());
    previousMedia_ = Interp_SetMedia(RecordingMedia());
}

CallRecorder::~CallRecorder() {
    // The earlier tables return before the pointer is cleared, the reverse of the constructor's
    // order and for the same reason.
    Interp_SetHooks(previousHooks_);
    Interp_SetMedia(previousMedia_);
    g_current = nullptr;
}

CallRecorder& CallRecorder::Current() {
    return *g_current;
}

} // namespace script_tool

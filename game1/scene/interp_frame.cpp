// The script's per-frame events, the per-view reset, the once-a-second clock variables and the timed
// special events.
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/media/tol_spr.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp_internal.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/warp_state.h"
#include "platform/x86.h"

namespace interp {

namespace {

// The view is where the event plays out, and the frame is the one its animation must reach before
// the event counts as done.
struct Demon {
    const char* character;
    std::int32_t view;
    std::int32_t frame;
};
// Interp_SpecialEvent reads this table at n - 1, so the order is the event number: event 1 is
// DEMON_RAT in view 25, event 6 is DEMON_CHEVAL in view 33.
constexpr Demon kDemons[] = {
    {"DEMON_RAT", 25, 60},   {"DEMON_DOGUE", 12, 70},  {"DEMON_COCHON", 19, 75},
    {"DEMON_LAPIN", 57, 76}, {"DEMON_CHEVRE", 51, 70}, {"DEMON_CHEVAL", 33, 70},
};
constexpr std::int32_t kChacView = 123;
constexpr int kChacAnimation = 2;
constexpr std::int32_t kChacFrame = 60;

std::int32_t CurrentViewId() {
    const vue* view = TolWam_GetCurrentVue();
    // With no view loaded the id is 0, which matches none of the event views.
    return view != nullptr ? view->id : 0;
}

// Whole degrees, 0 to 359, of an angle in radians.
std::int32_t Degrees(float radians) {
    std::int32_t degrees = x86::TruncToInt32(radians * 180.0f / 3.1415927f);
    // The truncation goes toward zero: -45.7 degrees becomes -45, then 315. One turn is added at
    // most.
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

// Called again each frame while TestSpecialEvent keeps its number. In the demon's view it returns
// early until the animation gets there; in another view it finishes at once.
void DemonEvent(const Demon& demon) {
    const InterpMedia& media = S().media;
    const bool here = CurrentViewId() == demon.view;
    if (here) {
        const std::int32_t id = NameId(kDefNamePersonnages, demon.character);
        std::int32_t frame = 0;
        if (id < 0 || media.animationFrame == nullptr || !media.animationFrame(id, 1, &frame))
            return;
        // Nine frames ahead of the end, frame 51 for DEMON_RAT, and only if a call meets exactly
        // that frame while the second voice is free.
        if (frame == demon.frame - 9 && !(media.isVoice2Busy != nullptr && media.isVoice2Busy()))
            RunOneCommand("(NewSound=203)");
        if (frame < demon.frame)
            return;
        if (media.rewindAnimation != nullptr)
            media.rewindAnimation(id, 1);
    }
    // Both variables are set before CtrlScenarIN so that it runs with the event already done; the
    // zero also ends the calls from Interp_GereFrame.
    RunOneCommand("(SpecialEventDone=1)");
    RunOneCommand("(TestSpecialEvent=0)");
    CtrlScenarIN();
    // The next arrival empties the hand, so the object is left here for Interp_GereFrame to give
    // back afterwards.
    if (!here)
        Set("Objetenmain_NextWarp", Get("OBJETENMAIN"));
}

void ChacEvent(int n) {
    // Unlike DemonEvent, being elsewhere finishes nothing: the event stays pending until this view
    // is current.
    if (CurrentViewId() != kChacView)
        return;
    const InterpMedia& media = S().media;
    const std::int32_t id = NameId(kDefNamePersonnages, "CHAC");
    std::int32_t frame = 0;
    if (id < 0 || media.animationNumberFrame == nullptr ||
        !media.animationNumberFrame(id, 1, kChacAnimation, &frame) || frame < kChacFrame)
        return;
    RunOneCommand_Format("(SpecialEventDone=%d)", n);
    RunOneCommand("(TestSpecialEvent=0)");
    CtrlScenarIN();
}

} // namespace

} // namespace interp

void Interp_ResetViewVars() {
    interp::State& s = interp::S();
    const std::int32_t view = interp::CurrentViewId();
    s.currentView = view;
    s.chapterNumber = interp::Get("CHAPTER");
    interp::Set("CLICPERSO", 0);
    interp::Set("CLICZONE", 0);
    interp::Set("CLICOBJET", 0);
    interp::Set("VUE", view);
    interp::Set("ABORTDEPART", 0);
    interp::Set("LIMITEANGLEWARPY", 70);
    interp::Set("LIMITEANGLEWARPX", -1);
    interp::Set("SACADOS", 0);
    interp::Set("FLAG", 0);
    interp::Set("OBJETENMAIN", 0);
    // The variable and the sprite are cleared together, so that neither shows an object the other
    // lacks.
    Velkgen::TolSpr_set_objetenmain(0, nullptr);
    interp::ClearMouse(kInterpMouseClick | kInterpMouseDoubleClick | kInterpMouseRightClick);
}

void Interp_UpdateTimeVars() {
    interp::Set("RANDOM", TolClock_GetTickCount() & 0xff);
    for (const char* name : {"TIME1", "TIME2"}) {
        std::int32_t& v = interp::Var(Interp_VariableId(name));
        // The addition is unsigned so that the largest value wraps round instead of overflowing a
        // signed integer.
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
    }
}

void Interp_SpecialEvent(int n) {
    if (n >= 1 && n <= 6)
        interp::DemonEvent(interp::kDemons[n - 1]);
    else if (n == 7 || n == 8)
        interp::ChacEvent(n);
}

void Interp_GereFrame() {
    interp::State& s = interp::S();
    if (s.hasPending) {
        char command[kInterpCommandSize + 1];
        // The command is copied and the flag dropped before it runs, so one queued during the run
        // is kept for the next frame.
        std::memcpy(command, s.pending, sizeof command);
        s.hasPending = false;
        RunOneCommand(command);
    }
    if (const std::int32_t n = interp::Get("TestSpecialEvent"); n != 0)
        Interp_SpecialEvent(n);
    if (const std::int32_t exit = interp::Get("EXIT"); exit != 0)
        interp::LogExit(exit);
    if (interp::Get("ARRIVEEVUE") != 0) {
        Interp_ResetViewVars();
        // This must follow the reset, which empties the hand; the variable is then zeroed so the
        // object is given once.
        if (const std::int32_t object = interp::Get("Objetenmain_NextWarp"); object != 0) {
            if (s.hooks.setObjectInHand != nullptr)
                s.hooks.setObjectInHand(object);
            interp::Set("Objetenmain_NextWarp", 0);
        }
        debug_log("# CtrlScenarIN (arrivéevue in interp_gereframe) #");
        // ARRIVEEVUE is still set during this call and is cleared only after it.
        CtrlScenarIN();
        interp::Set("FLAG", 0);
        interp::Set("ARRIVEEVUE", 0);
        interp::Set("CLICZONE", 0);
    }
    // Tested after the arrival, so an abort asked for by its script takes effect in the same
    // frame.
    if (interp::Get("ABORTDEPART") != 0) {
        interp::Set("ARRIVEEVUE", 0);
        interp::Set("ABORTDEPART", 0);
        interp::Set("DEPARTVUE", 0);
        interp::ClearMouse(kInterpMouseClick);
        TolWarp_GoFlag = 0;
        if (s.hooks.cancelDeparture != nullptr)
            s.hooks.cancelDeparture();
    }
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (s.hooks.cameraAngles != nullptr && s.hooks.cameraAngles(&yaw, &pitch)) {
        interp::Set("ANGLEWARPX", interp::Degrees(yaw));
        interp::Set("ANGLEWARPY", interp::Degrees(pitch));
    }
    // The timers come last and so run with this frame's angles.
    Interp_RunTimers();
}

// Runs the first game's chapter scripts outside the game, on a scenario folder (the working folder:
// "scenar\defnames.con", "scenar\chapiNNN.con", scene files under "wam\"), and writes down what each
// step did: the calls into the rest of the game, the variables and flags it changed, and the lines it
// logged.
//
// Steps, one text each:
//   init              the chapter's init section
//   scene NAME        loads the scene file and makes its first place current
//   view N            arrives in view N (of the current place when it has one) and runs the view's pass
//   out               the departure pass
//   timers            the timer passes
//   frame             the per-frame events
//   second            the once-a-second clock step
//   command TEXT      one command, as the program sends it
//   resume            resumes a paused run
//   set NAME VALUE    sets a variable (not written down)
//   flag N VALUE      sets a flag (not written down)
#pragma once

#include "tools/script1/script_recorder.h"

#include <memory>
#include <string>
#include <vector>

namespace script_tool {

class ScriptRunner {
public:
    // Starts the interpreter on the working folder's scenario with that chapter (the log starts there
    // too). A fatal report is written down and the run goes on.
    explicit ScriptRunner(int chapter);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs one step and returns its transcript: "> step", then "call ...", "var NAME old -> new",
    // "flag N old -> new" and "log ..." lines.
    std::vector<std::string> Step(const std::string& step);

    CallRecorder& Recorder() { return recorder_; }

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
    CallRecorder recorder_;
};

// Runs every step and joins the transcripts, one line each ending in '\n'.
std::string RunSteps(int chapter, const std::vector<std::string>& steps);

} // namespace script_tool

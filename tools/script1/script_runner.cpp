/*
 * Drives the chapter-script interpreter one text step at a time and works out what each step did
 * by comparing before and after. Step copies the variables and flags, empties the recorder, runs
 * the action, then lists the recorded calls, the values that differ and the log lines added since
 * the last report. The interpreter's state is global and carries over from step to step, so the
 * order of steps matters. The constructor replaces the fatal hooks and the debug sink for the
 * runner's life, and the destructor puts them back.
 */
#include "tools/script1/script_runner.h"

#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "game1/scene/tol_wam.h"
#include "platform/debug_sink.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace script_tool {

// Holds two kinds of things: the hooks and sink to give back at the end, and the picture taken
// before the latest step. logLines counts the log lines already dealt with.
struct ScriptRunner::Saved {
    TolFatalHooks fatalHooks;
    platform::DebugSink sink;
    std::array<std::int32_t, kInterpVariableCount> variables{};
    std::array<std::int32_t, kInterpFlagCount> flags{};
    std::size_t logLines = 0;
};

namespace {

// Reads the whole log again from its start; a file that cannot be opened gives an empty list.
std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::ifstream in(debug_log_path());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string VariableName(int index) {
    char name[kDefNameMaxSize];
    DefName_GetNameFromId(name, kDefNameVariables, index);
    return name;
}

// Text without leading digits counts as 0, and so does a missing word: "view" alone means view 0.
std::int32_t Number(const std::string& text) {
    return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Looks for view n in the current place and makes it current when found. Without a place or a
// matching view the pass still runs: VUE is then set by hand, after the reset, so that the number
// is there when CtrlScenarIN starts.
void Arrive(std::int32_t n) {
    lieu* place = TolWam_GetCurrentLieu();
    vue* view = place != nullptr ? wam_cherche_vue_id(place, n) : nullptr;
    if (view != nullptr)
        TolWam_SetCurrentVue(view);
    Interp_ResetViewVars();
    if (view == nullptr)
        Interp_SetVariable("VUE", n);
    CtrlScenarIN();
}

} // namespace

// The recorder is a member, so it is built and its tables installed before this body starts the
// interpreter. The fatal hooks and the sink are replaced first, so they already cover whatever the
// start-up reports.
ScriptRunner::ScriptRunner(int chapter) : saved_(std::make_unique<Saved>()) {
    TolFatalHooks hooks;
    hooks.quit = [](int) {}; // the report is in the log; the run goes on
    saved_->fatalHooks = TolDebug_SetFatalHooks(hooks);
    saved_->sink = platform::SetDebugSink([](std::string_view) {}); // the log holds the same lines
    debug_maininit();
    Interp_InstallSeams();
    Interp_Init();
    // Clears the global values a previous runner in the same process may have left.
    for (std::int32_t& v : Interp_Variables)
        v = 0;
    Interp_MusikScript[0] = '\0';
    // A chapter that does not load is only a warning; the runner stays usable.
    if (!LoadCurrentChap(chapter))
        TolDebug_Warning("velk_script1 : chapitre %d introuvable", chapter);
    Interp_SetChapterVar();
    // Lines logged during the start count as dealt with, so the first step shows only its own.
    saved_->logLines = LogLines().size();
}

ScriptRunner::~ScriptRunner() {
    // The members outlive this body, so the recorder can still take calls made while the
    // interpreter shuts down.
    Interp_Shutdown();
    TolWam_Reset();
    TolDebug_SetFatalHooks(saved_->fatalHooks);
    platform::SetDebugSink(saved_->sink);
}

std::vector<std::string> ScriptRunner::Step(const std::string& step) {
    std::vector<std::string> out{"> " + step};
    std::istringstream words(step);
    std::string action, first, second;
    // Words that are not there stay empty. "flag 5 1" gives action "flag", first "5" and second
    // "1".
    words >> action >> first >> second;
    if (action == "set") {
        // Returns before the copies are taken, so the new value becomes part of the next step's
        // starting picture and never shows as a change.
        Interp_SetVariable(first.c_str(), Number(second));
        return out;
    }
    if (action == "flag") {
        const std::int32_t n = Number(first);
        // Keeps the write inside the array; an index outside it changes nothing.
        if (n >= 0 && n < kInterpFlagCount)
            Interp_Flags[n] = Number(second);
        return out;
    }
    std::copy(std::begin(Interp_Variables), std::end(Interp_Variables), saved_->variables.begin());
    std::copy(std::begin(Interp_Flags), std::end(Interp_Flags), saved_->flags.begin());
    // Throws away calls made since the last report, so that the list below belongs to this step
    // alone.
    recorder_.TakeCalls();

    if (action == "init") {
        Interp_RunInit();
    } else if (action == "scene") {
        TolWam_Load(first.c_str());
        // With the first place current, a later view step has somewhere to look for its view.
        TolWam_SetCurrentLieu(wam_Root.lieux.first);
    } else if (action == "view") {
        Arrive(Number(first));
    } else if (action == "out") {
        CtrlScenarOUT();
    } else if (action == "timers") {
        Interp_RunTimers();
    } else if (action == "frame") {
        Interp_GereFrame();
    } else if (action == "second") {
        Interp_UpdateTimeVars();
    } else if (action == "command") {
        // The 8 is the seven letters of "command" and one space. The rest goes on whole, inner
        // spaces included, unlike the words split above.
        RunOneCommand(step.substr(step.find("command") + 8).c_str());
    } else if (action == "resume") {
        Interp_Resume();
    } else {
        out.push_back("unknown step");
    }

    for (const std::string& call : recorder_.TakeCalls())
        out.push_back("call " + call);
    std::int32_t count = 0;
    // Only the count is asked for. Slots past the last defined name have none to print, so the
    // loop stops there.
    DefName_GetSection(kDefNameVariables, nullptr, nullptr, &count);
    for (int i = 0; i < kInterpVariableCount && i < count; ++i)
        if (Interp_Variables[i] != saved_->variables[static_cast<std::size_t>(i)])
            out.push_back("var " + VariableName(i) + " " +
                          std::to_string(saved_->variables[static_cast<std::size_t>(i)]) + " -> " +
                          std::to_string(Interp_Variables[i]));
    for (int i = 0; i < kInterpFlagCount; ++i)
        if (Interp_Flags[i] != saved_->flags[static_cast<std::size_t>(i)])
            out.push_back("flag " + std::to_string(i) + " " +
                          std::to_string(saved_->flags[static_cast<std::size_t>(i)]) + " -> " +
                          std::to_string(Interp_Flags[i]));
    const std::vector<std::string> log = LogLines();
    // Starts at the first line not yet dealt with: with 40 before and 43 now, indexes 40 to 42 are
    // looked at. Empty lines and lines made only of asterisks are dropped as well.
    for (std::size_t i = saved_->logLines; i < log.size(); ++i)
        // The file and memory layers' lines name handles and addresses: left out.
        if (!log[i].empty() && log[i].find_first_not_of('*') != std::string::npos &&
            log[i].rfind("TOL ", 0) != 0)
            out.push_back("log " + log[i]);
    // Counts the dropped lines too, so that they do not come up again.
    saved_->logLines = log.size();
    return out;
}

std::string RunSteps(int chapter, const std::vector<std::string>& steps) {
    // One runner serves the whole list, which lets a later step build on what an earlier one set,
    // loaded or paused.
    ScriptRunner runner(chapter);
    std::string transcript;
    for (const std::string& step : steps)
        for (const std::string& line : runner.Step(step))
            transcript += line + '\n';
    return transcript;
}

} // namespace script_tool

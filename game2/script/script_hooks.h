// What the script engine asks of the modules above it: the run-time error box and the debug dialog.
// The defaults do nothing, except that the box writes its text to the debug stream and answers Yes.
#pragma once

class DefTable;

struct ScriptHooks {
    // The Yes/No box with the exclamation icon and no owner, the game window minimised around it: true
    // for Yes.
    bool (*askRunTimeError)(const char* text, const char* caption);
    // The debug dialog: its variable lists shown again, and the object list of the definitions.
    void (*refreshVariables)();
    void (*setObjectList)(const DefTable& definitions);
};

ScriptHooks& GetScriptHooks();
// The hooks of the defaults.
ScriptHooks DefaultScriptHooks();

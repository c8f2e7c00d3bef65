// The second game's debug trace. The game's modules call it with printf-style messages. The program's
// start-up sends them to the debugger output, where a line starting "Warning:" reaches the player (a
// damaged file, a record refused) and the others are routine; tests may install a sink to read them.
#pragma once

using TraceSink = void (*)(const char* message);

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sink that receives each message formatted; null for none.
void SetTraceSink(TraceSink sink);

// The program's sink: "Warning:" lines as warnings, the others as routine lines.
void Trace_ToDebugOutput(const char* message);

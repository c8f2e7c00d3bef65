// The second game's debug trace. The game's modules call it with printf-style messages; it writes
// nothing, and nothing depends on it. Tests may install a sink to read the messages.
#pragma once

using TraceSink = void (*)(const char* message);

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sink that receives each message formatted; null (the game's choice) for none.
void SetTraceSink(TraceSink sink);

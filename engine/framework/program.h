// Which program this is. The engine is one set of sources for both games; where the second game's copy
// of a routine differs, the routine asks this. Each program (and each test program) defines the constant.
#pragma once

namespace Velkgen {

enum class Program { Tolvaren2, Nelom };

extern const Program kThisProgram;

} // namespace Velkgen

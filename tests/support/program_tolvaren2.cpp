/*
 * Sets kThisProgram to Tolvaren2 for the program this unit is linked into.
 */
#include "engine/framework/program.h"

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

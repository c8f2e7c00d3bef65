// The sound tests stand for the second game, whose APC decoder version the player asks for.
#include "engine/framework/program.h"

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

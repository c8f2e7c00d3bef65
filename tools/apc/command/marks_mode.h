#pragma once

// velk_apc marks input.apc output.spp FRAME...: the arguments after the mode's name.
int MarksMode(int argc, char** argv);

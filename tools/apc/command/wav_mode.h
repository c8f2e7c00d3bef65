// The wav mode of velk_apc: raw 16-bit PCM written as a WAV file, in any of the writer's forms.
#pragma once

int WavMode(int argc, char** argv);

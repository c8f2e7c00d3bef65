/*
 * Gives a settings record its default values; the reader's 64 blocks of 8 kilobytes make 512
 * kilobytes of read-ahead.
 */
#include "game2/movie/movie_settings.h"

void MovieSettings::SetDefaults() {
    readerBlocks = 64;
    readerBlockKilobytes = 8;
    readerPriority = 0;
    frameRate = 15.0f;
    soundFrameRate = 0.0f;
    reserved6 = 0;
    waitVerticalBlank = 0;
    reserved8 = 0;
    dropLateFrames = 1;
    pause = 0;
    waitInBlits = 0;
    playSound = 1;
    audioBlocks = 8;
    audioFactor = 2;
    pcmSlots = 64;
    imageSlots = 64;
    surfaces = 2;
}

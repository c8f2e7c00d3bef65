// The movie-player library's result codes (0 is success). The codec binding's own codes pass through.
#pragma once

enum MovieCode : int {
    kMovieOk = 0,
    kMovieNoUnits = -2,  // the header's dword at offset 28 is 0
    kMovieBadChunk = -3, // a chunk tag the library does not know, or a chunk its block cannot hold
    kMovieNotHnm6 = -4,  // neither "HNM6" nor "UBB2", or "UBB2"
    kMovieNoMemory = -5,
    kMovieNoSurfaceRoom = -6,
    kMovieNoFile = -7,
    kMovieEndOfData = -11,
    kMovieBadDepth = -13,
    kMovieBadWidth = -14,
    kMovieNoRing = -15,
    kMovieStopped = -16,
    kMovieThreadFailed = -17,
    kMovieEventFailed = -18,
    kMovieDirectDrawFailed = -23,
    kMovieNoWindow = -24,
    kMovieDirectSoundFailed = -25,
    kMovieNoSoundBuffer = -27,
    kMovieBadPriority = -28,
    kMovieSoundFailed = -29,
    kMovieNoWindowSize = -30,
    kMovieNoInstance = -31,
    kMovieNoClass = -32,
    kMovieNoDirectDraw = -33,
    kMovieNoParameters = -35,
    kMovieBadWindowIndex = -36,
    kMovieWindowLongFailed = -37,
    kMovieNoDirectSound = -38,
};

// How the play thread ended.
enum MoviePlayState : int {
    kMovieRunning = 0,
    kMovieEnded = 2,
    kMovieFailed = 5,
};

/*
 * Plays a looping background video through the TolHnm player and lays its frames over a 16-bit
 * surface. Open builds the blend tables for the display's pixel format and steps the video,
 * NextFrame advances or rewinds it, and Display sends the current frame and its alpha runs to
 * AlphaBlit. The player calls take no handle and the tables are shared by all streams, so the
 * streams are not independent of each other.
 */
#include "game1/dialogue/hnm_stream.h"

#include "engine/3d/convert.h"
#include "engine/3d/surface.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/media/tol_hnm.h"

#include <algorithm>
#include <cstring>

namespace {

HnmBlendTables g_tables;

// What w / 32 of a green part keeps: the product over 16, halved with the half rounded up, at most top.
std::int32_t GreenShare(std::int32_t product, std::int32_t top) {
    // With part 8 and w 30 the product is 240: over 16 that is 15, which is odd, so 7 + 1 = 8
    // results for an exact 7.5.
    const std::int32_t v = product >> 4;
    return std::min((v & 1) ? v / 2 + 1 : v / 2, top);
}

} // namespace

const HnmBlendTables& HnmStream_BlendTables() {
    return g_tables;
}

// Each byte of a background pixel is scaled on its own, so that a blend needs two lookups and two
// additions. Green straddles both bytes; its upper bits are scaled at their place value and the
// two parts meet again in the sum. For r5g6b5, level 15 (w = 16) and pixel 0xffff, hi gives 0x7b80
// and lo 0x6f, together 0x7bef: red 15, green 31, blue 15.
void HnmStream::BuildBlendTables(bool rgb555) {
    for (std::int32_t a = 0; a < kAlphaLevels; ++a) {
        const std::int32_t w = kAlphaOpaque - a;
        for (std::int32_t b = 0; b < 256; ++b) {
            if (rgb555) {
                const std::int32_t r = (((b >> 2) & 31) * w) >> 5;
                const std::int32_t g = GreenShare(((b & 3) << 3) * w, 31);
                g_tables.hi[a][b] = ((r << 5) + g) << 5;
            } else {
                const std::int32_t r = (((b >> 3) & 31) * w) >> 5;
                const std::int32_t g = GreenShare(((b & 7) << 3) * w, 63);
                g_tables.hi[a][b] = ((r << 6) + g) << 5;
            }
            g_tables.lo[a][b] = (((((b >> 5) & 7) * w) >> 5) << 5) + (((b & 31) * w) >> 5);
        }
    }
}

void HnmStream::AlphaBlit(const std::uint16_t* source, std::int32_t sourcePitch, std::uint16_t* destination,
                          std::int32_t destinationPitch, const std::uint8_t* runs, std::uint32_t runsSize,
                          int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    std::int64_t left = static_cast<std::int64_t>(width) * height;
    std::int32_t rowLeft = width;
    const std::ptrdiff_t sourceSkip = sourcePitch - width, destinationSkip = destinationPitch - width;
    const std::uint8_t* const end = runs + runsSize;
    while (left > 0 && end - runs >= 2) {
        // Cut to the pixels still owed, so a last run that is too long cannot write past the
        // frame.
        std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(runs[0] + 1, left));
        // A level past the last is taken as the last: the tables have no row for it.
        const int level = std::min<int>(runs[1], kAlphaOpaque);
        runs += 2;
        left -= n;
        while (n > 0) {
            // The step to the next row waits until a pixel of that row is needed, so the pointers
            // do not move on after the last row. A run may cross rows: at width 640, 100 pixels
            // from column 600 are done as 40 and then 60.
            if (rowLeft == 0) {
                source += sourceSkip;
                destination += destinationSkip;
                rowLeft = width;
            }
            const std::int32_t m = std::min(n, rowLeft);
            // Level 31 is a plain copy, as its table rows are all 0. Level 0 must bypass the
            // tables: its row keeps only 31/32 and would darken a background that has to stay as
            // it is.
            if (level == kAlphaOpaque) {
                std::memcpy(destination, source, static_cast<std::size_t>(m) * 2);
            } else if (level != 0) {
                const std::int32_t* hi = g_tables.hi[level];
                const std::int32_t* lo = g_tables.lo[level];
                for (std::int32_t i = 0; i < m; ++i) {
                    const std::uint16_t back = destination[i];
                    destination[i] = static_cast<std::uint16_t>(source[i] + hi[back >> 8] + lo[back & 0xff]);
                }
            }
            source += m;
            destination += m;
            rowLeft -= m;
            n -= m;
        }
    }
}

// The test keeps a stream that is not open from closing a video the player holds for someone else.
HnmStream::~HnmStream() {
    if (open_)
        Close();
}

void HnmStream::Open(const std::string& path) {
    if (open_)
        Close();
    name_ = path;
    if (!TolFile_Exists(path) || !TolHnm_Open(path.c_str())) {
        open_ = false;
        TolDebug_Warning("void HnmStream::Open(string) ERROR: Pb ouverture HNM %s", path.c_str());
        return;
    }
    debug_log("void HnmStream::Open(string) : Ouverture HNM %s OK.", path.c_str());
    open_ = true;
    frame_ = -1;
    rgb555_ = !TolDisplay_IsRGB565();
    BuildBlendTables(rgb555_);
    NextFrame();
    NextFrame();
    if (!TolHnm_HasAlpha())
        TolDebug_Warning("void HnmStream::Open(string) ATTENTION: ouverture d'un HNM sans ALPHA: %s",
                         path.c_str());
}

void HnmStream::Close() {
    name_.clear();
    open_ = false;
    frame_ = 0;
    TolHnm_Close();
}

void HnmStream::NextFrame() {
    if (!open_)
        return;
    // The rewind is followed by a decode, so the first frame is ready at once and the count
    // restarts at 1.
    if (TolHnm_IsFinished()) {
        TolHnm_Rewind();
        TolHnm_DecodeNextFrame();
        frame_ = 1;
    } else {
        TolHnm_DecodeNextFrame();
        ++frame_;
    }
}

bool HnmStream::Display(Velkgen::CSurface& target) {
    if (!open_)
        return false;
    Velkgen::CSurface& frame = TolHnm_GetFrameSurface();
    if (target.width < frame.width || target.height < frame.height)
        return false;
    if (!TolHnm_HasAlpha()) {
        Velkgen::ConvertSurface(target, frame);
        return true;
    }
    // Both lock objects must live until the blit is done, and the pixel pointers and pitches are
    // read only after they are made.
    Velkgen::SurfaceLock source = Velkgen::SurfaceLock::IfUnlocked(frame, Velkgen::kSurfaceLockRead);
    Velkgen::SurfaceLock destination = Velkgen::SurfaceLock::IfUnlocked(target, Velkgen::kSurfaceLockWrite);
    AlphaBlit(static_cast<const std::uint16_t*>(frame.pixels), frame.pitch,
              static_cast<std::uint16_t*>(target.pixels), target.pitch, TolHnm_GetAlphaChunk(),
              TolHnm_GetAlphaChunkSize(), static_cast<int>(frame.width), static_cast<int>(frame.height));
    return true;
}

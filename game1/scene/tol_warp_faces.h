// The six faces of a view and the view cube: the faces are read from the view's panorama file (an HNM
// file of six image blocks, decoded by the video codec) or else from six TGA files, and the cube is drawn
// through the warp camera with the panorama renderer every frame.
//
// Face order: 0 ft (front, +z), 1 bk (back, -z), 2 up (-y), 3 dn (+y), 4 lf (-x), 5 rt (+x).
#pragma once

#include "engine/3d/surface.h"
#include "engine/pipeline/warp_rasterizer.h"
#include "engine/scene/w512.h"
#include "engine/scene/warp_cube.h"

#include <string>
#include <string_view>

// The face surfaces of the panoramic view, in face order; the view sets them when it makes its faces.
extern Velkgen::CSurface* TolWarp_FaceSurfaces[kTolWarpFaceCount];

// Fills the view's face surfaces from the panorama file, or else from its TGA faces; false when neither
// the file nor any face opens (the faces then hold their placeholder colours), and then the system's error
// of the panorama file's open in openError when given.
bool TolWarp_LoadFaces(std::string_view path, int* openError = nullptr);
// The TGA name of one face: "ab0012.xxx" and "ft" give "abft0012.tga".
std::string TolWarp_FaceTgaName(std::string_view path, std::string_view code);
// Reads a TGA picture and converts it into the surface; a file that does not open, or a damaged one,
// leaves the surface as it was. False when the file does not open.
bool TolWarp_LoadTga(std::string_view name, Velkgen::CSurface* surface);

// The panorama renderer and the cube of the first game.
extern Velkgen::CTWarpRasterizer warpTR;
extern CWarpCube TolWarp_Cube;

// Hotspots (Hot elements) and the user origin: the small X mark that keeps its screen size at every
// zoom, drawn at a model point and registered as a snap point.
//
// While recording a hotspot leaves one opcode-7 record in gMainDispList (its pixel point) and its snap
// point (kind 32); while removing it draws in white and takes both back. The user origin registers
// kind 43 (index 1) and draws its mark in XOR, so that drawing it twice takes it off again.
//
// Hotspots are marks of the screen: plot passes, prints and pictures never show them, and only the
// screen targets draw them (the DXF/DWG export and the Pagemonde writer get their own records).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

constexpr uint8_t kSnapKindHot = 32;
constexpr uint8_t kSnapKindUserOrigin = 43;

// The X mark centred at a pixel: two diagonals of 8 pixels (one pixel in a miniature).
void DrwHotMark(int16_t h, int16_t v);
// The mark at a model point, whose pixel point goes to out (may be nil); while recording the point is
// registered under (snapKind, sub 0, snapKey), while removing taken back.
void DrwHotPoint(tb::Point* out, double x, double y, uint8_t snapKind, int32_t snapKey);

// Hotspot element drawer (1-based index).
void DrwHot(int32_t index);

// The user origin mark (gUserOrigin) in XOR, with withMark; registers (or, removing, takes back) its
// snap point while recording. Nothing while printing, drawing into a picture, in front of the
// area-calculation window, or when the origin lies outside the visible rectangle.
void DrwUserOrigin(bool withMark);

// Installs the hotspot drawer, the two user-origin passes and the replay of opcode 7.
void InstallHotspotDrawers();

// The default settings of the library-part tools, and the layer masks of the library-part symbol
// windows.
//
// The library parts subsystem is not built yet: a default record per part kind is kept here, of
// which the system services read the layer in its header; the symbol windows' masks are kept per
// window.
#pragma once

#include <cstdint>
#include <vector>

#include "database/elem_head.h"
#include "platform/toolbox/quickdraw_types.h"

// The default settings record of a library-part tool of the part kind (1 door, 2 window, 3 object,
// 4 lamp, 6 room): its element header (a and b are not used). Kinds never set give layer 1.
void GetLibDefault(int16_t partKind, int32_t a, int32_t b, ElemHead* out);
void SetLibDefaultLayer(int16_t partKind, int16_t layer);

// The opening settings of the door (part kind 1) and window (2) tools: the library part with its
// name, the opening's sizes and its side and reveal flags. sub-kind 2 marks a part whose side mark
// is two-sided.
struct LibOpeningDefault {
  int32_t libInd = 0;
  double width = 0.0;
  double height = 0.0;
  double sill = 0.0;
  double revealDepth = 0.0;
  double jambStep = 0.0;
  uint8_t subKind = 0;
  uint8_t mirror = 0;
  uint8_t side = 0;
  uint8_t reveal = 0;
  uint8_t revealSide = 0;
  char partName[32] = {};
  int32_t paramSize = 0;  // bytes of the part's parameters; 0: the part has none
  char idText[16] = {};   // the ID text new openings take
};
// False, with out reset, for a kind whose settings were never set.
bool GetLibOpeningDefault(int16_t partKind, LibOpeningDefault* out);
void SetLibOpeningDefault(int16_t partKind, const LibOpeningDefault& def);

// The library part of the object (tool id 3) and lamp (4) tools' defaults and its parameter values
// (the data of an ADDP block). No parameters: no part is loaded for the tool. The 120-byte settings
// block of these defaults is the tool's SymbSettings record (settings/default_settings.h).
struct LibSymbDefault {
  int32_t libInd = 0;
  std::vector<char> params;
};
// False, with out reset, for an id whose default was never set.
bool GetLibSymbDefault(int16_t toolId, LibSymbDefault* out);
void SetLibSymbDefault(int16_t toolId, const LibSymbDefault& def);

// In a symbol window (kind 21) shows (on) or hides one of the layers 1 .. 16 (bit layer - 1 of the
// window's own mask) or, with all set, all of them. Other layers change nothing.
void SetWinLayerMask(tb::GrafPtr window, int16_t layer, bool all, bool on);
// The window's mask; all 16 layers shown for a window never set.
uint16_t GetWinLayerMask(tb::GrafPtr window);

void ResetLibDefaults();

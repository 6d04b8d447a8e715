// The window and door dimensions (WinDim) that the window and door tools attach to an opening: four
// Notes beside the opening in its wall (a label, the width, the height and the sill value), written
// from the opening and the window or door dimension defaults and placed along the opening's wall.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/record_layouts.h"

// The window or door dimension defaults (one record for windows, one for doors; 72 bytes as kept in
// the settings). Offsets are those of the stored record.
struct WinDimDefaults {
  uint8_t pen;           // +0: the WinDim's state (pen) byte; 0 or below leaves it as it is
  uint8_t byte1;
  uint8_t byte2;         // +2: WinDim byte 103
  uint8_t bytes3[4];
  uint8_t side;          // +7: WinDim byte 177, compared with the opening's side byte
  double labelOff;       // +8: distance of the label from the wall face (paper millimetres)
  double value16;        // +16: WinDim double 144
  double sizeTextOff;    // +24: distance of the width and height texts from the wall face
  double sillTextOff;    // +32: distance of the sill text from the other wall face
  double labelBand;      // +40: half of it is added to labelOff
  char label[4];         // +48: the label text, at most three characters
  uint8_t display[3];    // +52..54: WinDim bytes 100..102
  uint8_t byte55;
  double rsv56;
  double sillCorr;       // +64: subtracted from the sill value
};
static_assert(sizeof(WinDimDefaults) == 72 && offsetof(WinDimDefaults, labelOff) == 8 &&
              offsetof(WinDimDefaults, label) == 48 && offsetof(WinDimDefaults, display) == 52 &&
              offsetof(WinDimDefaults, sillCorr) == 64);

// The text tool's defaults that new window and door dimension texts take.
struct TextDefaults {
  int16_t pen;
  double size;    // paper millimetres
  double slant;   // the second text value (radians; pi/2 upright)
  int16_t font;   // -1: the plan font
};

// kChangeWindow / kChangeDoor: which kind of opening a WinDim is made for.
constexpr int16_t kChangeWindow = 5;
constexpr int16_t kChangeDoor = 6;

const WinDimDefaults& GetWinDimDefaults(bool window);
void SetWinDimDefaults(bool window, const WinDimDefaults& defaults);
const TextDefaults& GetTextDefaults();
void SetTextDefaults(const TextDefaults& defaults);
// Back to the factory defaults of both records and of the text defaults.
void ResetWinDimDefaults();

// Fills WinDim winDimInd and its four Notes from opening openingInd (a window for changeCode 5, else
// a door) and the defaults. Nothing for an index outside its table.
void InitWinDim(int32_t winDimInd, int32_t openingInd, int16_t changeCode);
// Writes Note noteInd as text kind 1 (the label), 2 (width), 3 (height) or 4 (sill value) of a window
// (changeCode 5) or door dimension; nothing for Note index 0 or one outside the table.
void SetWinDimNote(int kind, int32_t noteInd, double value, int16_t changeCode);
// Places the four Notes along the wall of the WinDim's opening.
void UpdWinDim(int32_t winDimInd);
// Renews the texts of a window or door dimension from its opening record: the label (its width),
// the width and height, the sill value, as the three flags ask, in the current dimension standard;
// the texts keep their pen, size and font, and the values shown are kept in the WinDim. Then the
// four texts are placed again (also when no text is renewed: the drawing scale may have changed).
void UpdWinDimTexts(int32_t winDimInd, const Wind* opening, bool label, bool sizes, bool sill);
// The direction of travel of a curved wall at distance t along it from its begin node.
double WallTangentAng(const Wall* wall, double t);

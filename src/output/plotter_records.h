// The records that describe a plotter model and the user's plot settings: the plotter description
// (Plds), the port settings (Pldt), the paper (Plpa), a physical pen (Plpn), the carousel names
// (Plcr), the paper table and the plot options kept in memory.
//
// The description of the plotter in use comes from the driver the program has chosen; the records
// are laid out field by field at fixed offsets because drivers and settings files hold them as
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct PldsRec {
  int16_t pensPerCarousel;  // also the limit of pen slots in direct-pen mode
  int16_t unused0;
  float unitsPerMM;
  int32_t flags;
  int32_t modelCode;  // passed in every driver call
  float maxLong;      // longest paper side the plotter takes, millimetres
  float maxShort;     // longest short side
  float margin1[2];   // per margin set; taken from the paper width
  float margin2[2];   // from the height
  float margin3[2];   // from the width
  float margin4[2];   // from the height
  int16_t paperKinds;   // bit k - 1 allows paper kind k
  int16_t fillDensity;  // lines per inch; fill pen width 25400 / value micrometres (0: 100)
  float unused1;
  char labelTerm;  // ends the text of a label
  char unused2;
  int16_t fillParam;
  char initStr[128];
  char endStr[32];
  char xonStr[32];
  char hwStr[32];
};
static_assert(sizeof(PldsRec) == 292 && offsetof(PldsRec, margin1) == 24 && offsetof(PldsRec, paperKinds) == 56 &&
              offsetof(PldsRec, labelTerm) == 64 && offsetof(PldsRec, initStr) == 68 &&
              offsetof(PldsRec, endStr) == 196 && offsetof(PldsRec, xonStr) == 228 && offsetof(PldsRec, hwStr) == 260);

// Plotter description flags.
constexpr int32_t kPlfCircles = 0x1;
constexpr int32_t kPlfArcs = 0x2;
constexpr int32_t kPlfFills = 0x4;
constexpr int32_t kPlfShades = 0x8;
constexpr int32_t kPlfFillParam = 0x10;
constexpr int32_t kPlfProgPens = 0x40;
constexpr int32_t kPlfPenWidths = 0x80;
constexpr int32_t kPlfPenColours = 0x100;
constexpr int32_t kPlfPenParam1 = 0x200;
constexpr int32_t kPlfPenParam2 = 0x400;
constexpr int32_t kPlfPenParam3 = 0x800;
constexpr int32_t kPlfCarousels = 0x1000;
constexpr int32_t kPlfCopies = 0x4000;
constexpr int32_t kPlfCentreOrigin = 0x8000;
constexpr int32_t kPlfAttrsFirst = 0x10000;
constexpr int32_t kPlfFillWidth = 0x20000;

struct PldtRec {
  int16_t port;  // 1-4 serial, 5-7 parallel, 8 spooler
  int16_t baud;
  int16_t parity;
  int16_t stopBits;
  int16_t dataBits;
  int16_t handshake;
  int16_t reserved;
  int16_t mediaB;
  int16_t mediaA;
  uint8_t options[6];  // passed to the driver when the plot opens
  uint8_t unused[8];
};
static_assert(sizeof(PldtRec) == 32 && offsetof(PldtRec, options) == 18);

struct PlpaRec {
  int16_t kind;   // paper kind 1..7
  int16_t index;  // size within the kind
  float longSide;
  float shortSide;
  float scale;          // paper scale
  int16_t orientation;  // 1..4
  int16_t marginSet;    // 1 or 2
  uint8_t unused[12];
};
static_assert(sizeof(PlpaRec) == 32 && offsetof(PlpaRec, orientation) == 16);

struct PlpnRec {
  char unused0[32];
  int32_t unused1;
  float width;  // millimetres
  float param[3];
  int32_t cyan, magenta, yellow;  // the low 16 bits are used
};
static_assert(sizeof(PlpnRec) == 64 && offsetof(PlpnRec, width) == 36 && offsetof(PlpnRec, cyan) == 52);

struct PlcrRec {
  char names[8][32];  // a carousel has pens only when its name is not empty
};
static_assert(sizeof(PlcrRec) == 256);

// The long and short side of a paper size in millimetres; 0 x 0 for a kind or size not in the table.
void GetPaperSize(int16_t kind, int16_t index, float* longSide, float* shortSide);

// Plot option flags.
constexpr uint32_t kPlotGrey = 0x10;
constexpr uint32_t kPlotColour = 0x20;
constexpr uint32_t kPlotOptimise = 0x40;
constexpr uint32_t kPlotPhysPens = 0x80;

// Output modes.
constexpr uint8_t kPlotToPort = 1;
constexpr uint8_t kPlotToFolder = 2;
constexpr uint8_t kPlotToChosenFile = 3;

// The plot options, in memory only; the plot dialog changes them.
struct PlotOptions {
  uint32_t flags = kPlotColour;
  float scale = 1.0f;  // scale denominator
  int16_t copies = 1;
  uint8_t outputMode = kPlotToPort;
};
PlotOptions& PlotOpts();
void ResetPlotOptions();

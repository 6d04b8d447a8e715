// The tools' default settings: the records of the construction tools (walls of both types, columns,
// slabs, both roof kinds, section markers), the choices the palettes read and change, and the values
// shared by the dimension tools and the label tool.
//
// Every new element of a tool takes these values. They are program-wide: one set whatever window or
// story is in front. The settings dialogs (settings/dialogs/) and the palettes change them (the Info
// box's choice controls hand the change on to the selected elements, edit/info_box_edits.h). The
// records that a plan file stores whole as a settings section are laid out byte for byte as stored;
// the bytes beyond the fields the dialogs show are carried unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "database/record_layouts.h"

// The wall tool's default record for walls of the first type (104 bytes, stored as it stands).
struct WallSettings {
  int16_t pen;
  int16_t fillPen;
  int16_t layer;
  uint8_t refKind;      // where the reference line lies: 0, 1 one face or the other, 2 (3) the middle
  uint8_t useCompPens;  // 1: a composite is drawn with its own skin pens, 0: with pen and fillPen
  double height;
  double bottom;        // above the story level
  double thick;
  double offset;        // of the reference line from the chosen face, 0 .. thick
  int16_t fill;         // fill, or minus a composite index
  int16_t rsv42;
  int16_t material[3];
  int16_t rsv50[3];
  char idText[16];
  uint8_t rsv72[32];
};
static_assert(sizeof(WallSettings) == 104);
static_assert(offsetof(WallSettings, refKind) == 6 && offsetof(WallSettings, useCompPens) == 7 &&
              offsetof(WallSettings, height) == 8 && offsetof(WallSettings, bottom) == 16 &&
              offsetof(WallSettings, thick) == 24 && offsetof(WallSettings, offset) == 32 &&
              offsetof(WallSettings, fill) == 40 && offsetof(WallSettings, material) == 44 &&
              offsetof(WallSettings, idText) == 56);

// The wall tool's default record for walls of the second type (112 bytes).
struct Wall2Settings {
  int16_t pen;
  int16_t fillPen;
  int16_t layer;
  uint8_t refKind;
  uint8_t useCompPens;
  double height;
  double bottom;
  double begThick;
  double endThick;      // the second thickness
  double offset;
  int16_t fill;
  int16_t material[3];
  uint8_t rsv56[8];
  char idText[16];
  uint8_t rsv80[32];
};
static_assert(sizeof(Wall2Settings) == 112);
static_assert(offsetof(Wall2Settings, refKind) == 6 && offsetof(Wall2Settings, begThick) == 24 &&
              offsetof(Wall2Settings, endThick) == 32 && offsetof(Wall2Settings, offset) == 40 &&
              offsetof(Wall2Settings, fill) == 48 && offsetof(Wall2Settings, material) == 50 &&
              offsetof(Wall2Settings, idText) == 64);

// The column tool's settings record (112 bytes, written whole as a settings section).
struct ColuSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t coreFillPen;
  int16_t coluKind;       // 1 .. 3: the column's cross lines (Colu::crossLines)
  int16_t coreFill;       // fill, or minus a composite index
  double coreSizeY;       // across the column's direction
  double coreSizeX;       // along it
  double height;
  double bottom;          // above the story level
  char idText[16];
  int16_t layer;
  int16_t material;
  uint8_t veneerKind;     // 0 or 1; with byte61 kept in the column's bytes at 126
  uint8_t byte61;
  int16_t rsv62;
  double veneerThick;
  int16_t veneerFillPen;
  int16_t veneerFill;
  uint8_t rsv76[36];
};
static_assert(sizeof(ColuSettings) == 112);
static_assert(offsetof(ColuSettings, coluKind) == 4 && offsetof(ColuSettings, coreFill) == 6 &&
              offsetof(ColuSettings, coreSizeY) == 8 && offsetof(ColuSettings, coreSizeX) == 16 &&
              offsetof(ColuSettings, height) == 24 && offsetof(ColuSettings, bottom) == 32 &&
              offsetof(ColuSettings, idText) == 40 && offsetof(ColuSettings, layer) == 56 &&
              offsetof(ColuSettings, material) == 58 && offsetof(ColuSettings, veneerKind) == 60 &&
              offsetof(ColuSettings, veneerThick) == 64 && offsetof(ColuSettings, veneerFillPen) == 72 &&
              offsetof(ColuSettings, veneerFill) == 74);

// The name block of the object and lamp settings: the library part's name (it doubles as the ID
// text of new elements) and four flag bytes the element keeps.
struct LibNameBlock {
  char text[22];
  uint8_t flags[4];       // bytes 22 to 25
  uint8_t rsv26[6];
};
static_assert(sizeof(LibNameBlock) == 32 && offsetof(LibNameBlock, flags) == 22);

// The object tool's and the lamp tool's settings record (120 bytes each).
struct SymbSettings {
  int16_t pen;
  int16_t layer;
  int16_t material;
  uint8_t penUse;         // each symbol line keeps its own pen when 0
  uint8_t mirror;
  double angle;
  double elev;            // above the story level
  double sizeX;
  double sizeY;
  LibNameBlock name;
  Coord anchorOffs;       // the placement anchor's offset from the element's position
  uint8_t rsv88[32];
};
static_assert(sizeof(SymbSettings) == 120);
static_assert(offsetof(SymbSettings, angle) == 8 && offsetof(SymbSettings, name) == 40 &&
              offsetof(SymbSettings, anchorOffs) == 72);

// The slab tool's settings record (80 bytes).
struct CeilSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t layer;
  int16_t material[3];
  int16_t fillOrComp;     // fill, or minus a composite index
  uint8_t bytes12[3];     // shown on every story, on the story above, on the story below its own
  uint8_t rsv15;
  double thick;           // +16: read as the slab thickness elsewhere
  double topOffset;       // of the slab top above the story level
  char idText[16];
  uint8_t rsv48[32];
};
static_assert(sizeof(CeilSettings) == 80);
static_assert(offsetof(CeilSettings, layer) == 2 && offsetof(CeilSettings, material) == 4 &&
              offsetof(CeilSettings, fillOrComp) == 10 && offsetof(CeilSettings, bytes12) == 12 &&
              offsetof(CeilSettings, thick) == 16 && offsetof(CeilSettings, topOffset) == 24 &&
              offsetof(CeilSettings, idText) == 32);

// The settings record of the roof tool with a pivot line (96 bytes).
struct NewRoofSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t layer;
  int16_t word4;          // the roof mode 0, 1 or 3; kept in the roof's word at 228
  uint8_t bytes6[3];      // the three show-on-stories flags, as the slab's
  uint8_t rsv9;
  int16_t rsv10[3];
  double pivotHeight;     // above the story level
  double thick;           // measured vertically
  double slope;           // degrees
  int16_t material[3];
  int16_t fillOrComp;
  char idText[16];
  uint8_t rsv64[32];
};
static_assert(sizeof(NewRoofSettings) == 96);
static_assert(offsetof(NewRoofSettings, word4) == 4 && offsetof(NewRoofSettings, bytes6) == 6 &&
              offsetof(NewRoofSettings, pivotHeight) == 16 && offsetof(NewRoofSettings, thick) == 24 &&
              offsetof(NewRoofSettings, slope) == 32 && offsetof(NewRoofSettings, material) == 40 &&
              offsetof(NewRoofSettings, fillOrComp) == 46 && offsetof(NewRoofSettings, idText) == 48);

// The settings record of the roof tool with stacked levels (120 bytes).
struct OldRoofSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t layer;
  int16_t material[2];
  int16_t levels;         // levels above the base, 1 .. 4 (a stored value may be anything)
  uint8_t bytes10[3];     // the three show-on-stories flags, as the slab's
  uint8_t rsv13[3];
  double levelHeights[5]; // element 0 belongs to the base
  double pivotElev;       // the base elevation, above the story level
  double value64;         // the depth (the height of the first level)
  char idText[16];
  uint8_t rsv88[32];
};
static_assert(sizeof(OldRoofSettings) == 120);
static_assert(offsetof(OldRoofSettings, material) == 4 && offsetof(OldRoofSettings, levels) == 8 &&
              offsetof(OldRoofSettings, bytes10) == 10 && offsetof(OldRoofSettings, levelHeights) == 16 &&
              offsetof(OldRoofSettings, pivotElev) == 56 && offsetof(OldRoofSettings, value64) == 64 &&
              offsetof(OldRoofSettings, idText) == 72);
constexpr int16_t kOldRoofMaxLevels = 4;

// The section tool's settings record (128 bytes): the fields of a section marker that new markers
// take; the comments name the CutPlane field each feeds.
struct CutPlaneSettings {
  uint8_t pen;            // the state byte
  uint8_t rsv1;
  int16_t lineType;       // lineType
  int16_t layer;
  int16_t pen3;           // the word at 68
  int16_t pen4;           // the word at 70
  int16_t pen2;           // pen
  int16_t font;
  int16_t rsv14;
  double size1;           // the double at 280, paper millimetres
  double size2;           // markerSize, paper millimetres
  int16_t markerKind;     // the byte at 66, from 0
  uint8_t flag1;          // the byte at 63
  uint8_t flag2;          // the byte at 64
  uint8_t sideFlag;       // the byte at 61
  uint8_t rangeOn;        // the byte at 65: the vertical range is in force
  uint8_t rsv38[2];
  double rangeBottom;     // elev
  double rangeTop;        // the double at 304
  char name[32];          // at most 31 characters
  char idText[8];         // at most 7 characters
  uint8_t rsv96[32];
};
static_assert(sizeof(CutPlaneSettings) == 128);
static_assert(offsetof(CutPlaneSettings, lineType) == 2 && offsetof(CutPlaneSettings, layer) == 4 &&
              offsetof(CutPlaneSettings, pen3) == 6 && offsetof(CutPlaneSettings, pen4) == 8 &&
              offsetof(CutPlaneSettings, pen2) == 10 && offsetof(CutPlaneSettings, font) == 12 &&
              offsetof(CutPlaneSettings, size1) == 16 && offsetof(CutPlaneSettings, size2) == 24 &&
              offsetof(CutPlaneSettings, markerKind) == 32 && offsetof(CutPlaneSettings, flag1) == 34 &&
              offsetof(CutPlaneSettings, rangeOn) == 37 && offsetof(CutPlaneSettings, rangeBottom) == 40 &&
              offsetof(CutPlaneSettings, rangeTop) == 48 && offsetof(CutPlaneSettings, name) == 56 &&
              offsetof(CutPlaneSettings, idText) == 88);

// The lengths of the plan-file settings sections that hold the tools' defaults. The construction
// tools' records are stored whole; the drafting tools' values are parts of larger sections.
constexpr int32_t kWallSetsSectLen = 104;      // 316
constexpr int32_t kWall2SetsSectLen = 112;     // 518
constexpr int32_t kColuSetsSectLen = 112;      // 452
constexpr int32_t kCeilSetsSectLen = 80;       // 473
constexpr int32_t kOldRoofSetsSectLen = 120;   // 474
constexpr int32_t kNewRoofSetsSectLen = 96;    // 475
constexpr int32_t kCutPlaneSetsSectLen = 128;  // 476
constexpr int32_t kDimSetsSectLen = 320;       // 323, all dimension tools
constexpr int32_t kTextSetsSectLen = 128;      // 324
constexpr int32_t kLabelSetsSectLen = 360;     // 515
constexpr int32_t kRoomSetsSectLen = 128;      // 463
constexpr int32_t kFillSetsSectLen = 32;       // 451
constexpr int32_t kLineSetsSectLen = 72;       // 284, lines, arcs and hotspots
constexpr int32_t kSplineSetsSectLen = 56;     // 464
constexpr int32_t kCameraSetsSectLen = 168;    // 456
static_assert(sizeof(WallSettings) == kWallSetsSectLen && sizeof(Wall2Settings) == kWall2SetsSectLen &&
              sizeof(ColuSettings) == kColuSetsSectLen && sizeof(CeilSettings) == kCeilSetsSectLen &&
              sizeof(OldRoofSettings) == kOldRoofSetsSectLen && sizeof(NewRoofSettings) == kNewRoofSetsSectLen &&
              sizeof(CutPlaneSettings) == kCutPlaneSetsSectLen);

// The text values shared by every dimension tool and the label tool (they also serve the markers of
// doors and windows and new area texts): pen, size in paper millimetres, slant in radians (pi/2
// upright) and font (-1 and 0xFE00 the two fixed fonts).
struct DimTextSettings {
  int16_t textPen;
  int16_t textFont;
  double textSize;
  double textSlant;
};
static_assert(sizeof(DimTextSettings) <= kDimSetsSectLen);

// The program-wide choices of the settings dialogs: the same-material check boxes (bit 0 wall, 1
// slab, 2 roof with a pivot line, 3 roof with stacked levels) and the unit roof slopes are shown in
// (0 degrees, 1 percent, 2 rise per 12 feet, 3 rise per foot).
struct DlgChoices {
  uint16_t sameMatOptions;
  uint8_t slopeUnit;
};

// The label tool's settings, from which the automatic labels are made too.
struct LabelSettings {
  uint8_t pen;            // the text's pen
  uint8_t textMode;       // automatic labels show 2 the unique id, 1 the ID text, else "?"
  int16_t layer;
  uint8_t leaderKind;
  uint8_t frame;          // a frame round the text
  uint8_t markerPen;      // the leader's start marker (0 none)
  uint8_t markerType;
  int16_t leaderPen;
  int16_t rsv10[3];
  double markerSize;      // paper millimetres
  double leaderAngle;     // radians: the direction of the leader's second leg
};
static_assert(sizeof(LabelSettings) == 32);

// Which new elements get an automatic label.
enum AutoLabelKind : int {
  kAutoLabelWalls,
  kAutoLabelColumns,
  kAutoLabelOpenings,
  kAutoLabelObjects,
  kAutoLabelSlabs,
  kAutoLabelRoofs,
  kAutoLabelFills,
  kAutoLabelKinds
};

// The room tool's settings record (128 bytes, the length of its settings section); the bytes after
// the room number are carried unchanged.
struct RoomSettings {
  uint8_t pen;            // the new room's state byte
  uint8_t rsv1;
  int16_t layer;
  int32_t stampPart;      // the room stamp's library part; 0 none set
  uint8_t penUse;         // the flag byte kept in the room's pen-use byte
  uint8_t rsv9[7];
  char idText[48];        // zero-terminated
  char numberText[32];    // zero-terminated, the room number
  uint8_t rsv96[32];
};
static_assert(sizeof(RoomSettings) == kRoomSetsSectLen);
static_assert(offsetof(RoomSettings, stampPart) == 4 && offsetof(RoomSettings, penUse) == 8 &&
              offsetof(RoomSettings, idText) == 16 && offsetof(RoomSettings, numberText) == 64);

// The room tool's default room: the name and values a new room's stamp parameters take (its number
// is the settings' room number). Kept for the session with the tool's defaults; an empty name stands
// for the program's default room name.
struct DefaultRoomRec {
  char name[32];        // zero-terminated
  double baseLevel;     // ROOM_BASELEV
  double height;        // ROOM_HEIGHT
  double floorThick;    // ROOM_FL_THICK
  double labelSize;     // ROOM_LSIZE, paper millimetres
};

// The arc tool's settings (circles take them too).
struct ArcSettings {
  uint8_t pen;
  uint8_t rsv1;
  int16_t lineType;
  int16_t layer;
};

struct ToolDefaultsRec {
  WallSettings wall;
  Wall2Settings wall2;
  uint8_t coluOption;           // the column's two-valued option
  uint8_t openingPlacement[2];  // window (0) and door (1) tools: placement choice 0 .. 2
  uint8_t dimMode;              // linear dimensions: 0, 1 or 2
  uint8_t radDimOption;         // radial dimensions: the centre point counts (1) or not (0)
  uint8_t angDimDir;            // angle dimensions: the direction of the measured angle
  int16_t textJust;             // 0 left, 1 centred, -1 right
  uint8_t fillAreaOff;          // new fills show no area text
  uint8_t closedSplineOpt;      // the spline tool closes its splines
  // The arrow blocks of the line, arc and spline tools; the state byte holds the arrow kind
  // (0 none, 1 at the start, 2 at the end, 3 both).
  Arrow lineArrow;
  Arrow arcArrow;
  Arrow splineArrow;
  ColuSettings colu;
  SymbSettings obj[2];           // the object tool (0) and the lamp tool (1)
  CeilSettings ceil;
  NewRoofSettings newRoof;
  OldRoofSettings oldRoof;
  LabelSettings label;
  uint8_t autoLabel[kAutoLabelKinds];
  ArcSettings arc;
  char lineIdText[16];          // the ID text of new lines, arcs and circles
  RoomSettings room;
  int16_t roomCategory;         // the room tool's room category (attribute index)
  DefaultRoomRec defaultRoom;
  DimTextSettings dimText;
  DlgChoices choices;
  int16_t pictLayer;            // the layer of new pictures (tool 2)
  uint8_t splineKind;           // the kind of new splines, 0 the first (the only one with end markers)
  int16_t labelGap;             // labels: percent of the text height between the leader's end and the text
  // The label tool's text slant and text angle (radians). New labels take the slant, which a plan
  // keeps with the label settings; the angle is what the label dialog shows for the tool, kept for
  // the session only (the stored label settings have no field for it).
  double labelSlant;
  double labelAngle;
};


// A construction tool's default record read from a plan or settings file, checked before the tool
// takes it: its texts are terminated in place, and false is returned when it cannot be a default of
// the tool (a layer outside 1 .. 8191, a size, height or thickness not above 0, a value that is not
// finite, a count or kind outside its range). The zeroed records that plans of earlier versions of
// this program hold fail as well, so such a plan leaves the defaults as they are.
bool CheckToolRecord(WallSettings* s);
bool CheckToolRecord(Wall2Settings* s);
bool CheckToolRecord(ColuSettings* s);
bool CheckToolRecord(CeilSettings* s);
bool CheckToolRecord(NewRoofSettings* s);
bool CheckToolRecord(OldRoofSettings* s);
bool CheckToolRecord(RoomSettings* s);
bool CheckToolRecord(CutPlaneSettings* s);

ToolDefaultsRec& ToolDefaults();
void ResetToolDefaults();  // the factory values
// The room tool's factory settings: its pen and layer, no stamp part yet (the tool looks it up by
// its category when it first needs it), room number 1.
RoomSettings FactoryRoomSettings();
// The room tool's factory default room: no name of its own, the values 0, label size 3.
DefaultRoomRec FactoryDefaultRoom();

// The height of a story inserted by the story settings: the height of the wall tool's defaults of
// the wall type it makes (Wall2Switch) plus the thickness of the slab tool's defaults.
double DefaultStoryHeight();

// After composites changed (changed: a byte per composite index, count bytes, non-zero for a changed
// or deleted one): each default record of the wall (both types) and slab tools whose fill field names
// a changed composite takes its total thickness when thickness finds the composite (the wall's
// reference offset kept within the new thickness, the slab's top set to it), else fallbackFill.
using CompositeThicknessProbe = bool (*)(int16_t composite, double* thickness);
void UpdDefaultsForComposites(const uint8_t* changed, int32_t count, CompositeThicknessProbe thickness,
                              int16_t fallbackFill);

// The wall tool's current reference kind: of the Wall2 record while the wall tool makes walls of
// the second type (Wall2Switch), else of the Wall record; and its change.
uint8_t CurWallRefKind();
void SetCurWallRefKind(uint8_t kind);

// The arrow kind (0 .. 3) of a tool's arrow block: 21 line, 22 arc, 23 spline; 0 for other tools.
uint8_t GetToolArrowKind(int16_t tool);
void SetToolArrowKind(int16_t tool, uint8_t kind);
const Arrow* GetToolArrowBlock(int16_t tool);  // null for other tools

// Whether new elements of the kind get an automatic label.
bool AutoLabelOn(AutoLabelKind kind);
void SetAutoLabel(AutoLabelKind kind, bool on);

// The layer field of the tool's settings record: 2 new pictures, 3 wall (of the type the wall tool
// makes), 4 column, 7 object, 8 lamp, 9 slab, 10 old roof, 11 roof, 18 label, 19 room, 22 arc, 410
// the wall of the second type; null for a tool without one here (the drafting tools keep their
// layers with their tools).
int16_t* ToolRecordLayer(int16_t tool);

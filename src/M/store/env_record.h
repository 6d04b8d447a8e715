// The 3D environment record: the creator block, the view state of the first environment entry, the
// rendering settings and a tail of options (456 bytes). Plan files and the model files store it whole
// as section 303 ("ENV5"), the preferences file its rendering settings and tail; its layout is a file
// format, little-endian as this program writes it.
//
// Beside it the engine keeps one view state per environment entry (entry 0's lives inside the record,
// the others in blocks of their own) and one view-transform stack per entry; the current entry's
// records are the ones every 3D view, dialog and output path reads (view3d_access.h holds the field
// accessors). The current view state always points at the selected entry's record.
//
// A record read from a file is kept as read (it round-trips byte for byte); values that drive memory
// or loops are checked where they are used (SanitizeEnvSettings, SanitizeView3DState).
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/view_projections.h"

static_assert(sizeof(float) == 4 && sizeof(double) == 8);

constexpr int32_t kEnv3DRecSize = 456;
constexpr int32_t kView3DStateSize = 232;
constexpr int32_t kRenderSettingsSize = 116;
constexpr int32_t kLight3DSettingsSize = 56;
// Section 303 as this program writes it: the tag, the record, and a 256-byte path field.
constexpr int32_t kEnvSectionSize = 4 + kEnv3DRecSize + 256;

// The projection record of a view state (152 bytes): the kind, then two 3 x 3 matrices for the
// parallel kinds, or the camera for kinds 10, 20 and 21.
using ProjRec = ViewProj;

// A stored file reference: volume and folder, and the name as a length-prefixed string.
struct EnvFileRef {
  int16_t rsv;
  int16_t volume;
  int32_t folderId;
  uint8_t name[32];  // length byte, at most 31 characters
};
static_assert(sizeof(EnvFileRef) == 40 && offsetof(EnvFileRef, volume) == 2 && offsetof(EnvFileRef, folderId) == 4 &&
              offsetof(EnvFileRef, name) == 8);

// The rendering settings (116 bytes at offset 296 of the record): the options the photo-rendering
// engine reads at the start of each run. Colours are 16-bit RGB channels.
struct RenderSettings {
  uint8_t transpOn;         // 0: transparent materials rendered transparent
  uint8_t smoothOn;         // 1: vertex normals interpolated across smooth polygons
  uint8_t shadowOn;         // 2: shadows (with lightFlags 0x2 or 0x8)
  uint8_t emissionOn;       // 3: emission colour added
  uint8_t specularOn;       // 4: specular highlights
  uint8_t hazeOn;           // 5: distance haze
  uint8_t spotFalloffOn;    // 6: soft edges of spot cones
  uint8_t textureOn;        // 7: textures, texture alpha, background picture texels
  int16_t scanMode;         // 8: 1..4; 2, 4 direct scan in bands; 3, 4 region start
  int16_t shadowMode;       // 10: 1 box tests, else visibility renders from each light
  int16_t lightFlags;       // 12: 0x1 sun, 0x2 sun shadows, 0x4 lamps, 0x8 lamp shadows
  int16_t bkgFlags;         // 14: 0x1 background picture; 0x2 toggled by the Special menu
  float hazeDensity;        // 16: haze density k (0.3, 1.0 or 9.0 for haze class 1, 2, 3)
  int16_t firstRow;         // 20: render region, pixel rows from 1
  int16_t lastRow;          // 22: last row, inclusive
  int16_t bandLines;        // 24: rows per band in direct scan
  int16_t firstCol;         // 26: first column, from 1
  int16_t lastCol;          // 28: last column, inclusive
  int16_t colourCacheRun;   // 30: a polygon's colour reused for run x oversample - 1 further samples
  int16_t oversample;       // 32: samples per pixel side, 1..4
  int16_t outCode;          // 34: exposure word: tone mode in the low two bits, level above
  uint16_t outRec[3];       // 36: clip colour of the tone mapping
  int16_t picWidth;         // 42: pixels
  int16_t picHeight;        // 44
  int16_t picResolution;    // 46: dots per inch
  uint8_t keepProportions;  // 48: the settings dialog's keep-proportions choice
  uint8_t auxFlag;          // 49: keep the whole picture in memory
  uint16_t skyColour[3];    // 50: background above the horizon
  int16_t bkgPict;          // 56: texture index of the background picture (0 or 1)
  uint16_t groundColour[3]; // 58: background below the horizon
  int16_t oldBkgPict;       // 64: a copy of bkgPict made by the old-environment conversion; unread
  int16_t oldResolution;    // 66: set by the old-environment conversion; unread
  EnvFileRef bkgPictRef;    // 68: the background picture's file
  int16_t bkgPictRect[4];   // 108: top, left, bottom, right in rendered pixels
};
using EnvSettings = RenderSettings;
static_assert(sizeof(RenderSettings) == kRenderSettingsSize);
static_assert(offsetof(RenderSettings, transpOn) == 0 && offsetof(RenderSettings, smoothOn) == 1 &&
              offsetof(RenderSettings, shadowOn) == 2 && offsetof(RenderSettings, emissionOn) == 3 &&
              offsetof(RenderSettings, specularOn) == 4 && offsetof(RenderSettings, hazeOn) == 5 &&
              offsetof(RenderSettings, spotFalloffOn) == 6 && offsetof(RenderSettings, textureOn) == 7 &&
              offsetof(RenderSettings, scanMode) == 8 && offsetof(RenderSettings, shadowMode) == 10 &&
              offsetof(RenderSettings, lightFlags) == 12 && offsetof(RenderSettings, bkgFlags) == 14 &&
              offsetof(RenderSettings, hazeDensity) == 16 && offsetof(RenderSettings, firstRow) == 20 &&
              offsetof(RenderSettings, lastRow) == 22 && offsetof(RenderSettings, bandLines) == 24 &&
              offsetof(RenderSettings, firstCol) == 26 && offsetof(RenderSettings, lastCol) == 28 &&
              offsetof(RenderSettings, colourCacheRun) == 30 && offsetof(RenderSettings, oversample) == 32 &&
              offsetof(RenderSettings, outCode) == 34 && offsetof(RenderSettings, outRec) == 36 &&
              offsetof(RenderSettings, picWidth) == 42 && offsetof(RenderSettings, picHeight) == 44 &&
              offsetof(RenderSettings, picResolution) == 46 && offsetof(RenderSettings, keepProportions) == 48 &&
              offsetof(RenderSettings, auxFlag) == 49 && offsetof(RenderSettings, skyColour) == 50 &&
              offsetof(RenderSettings, bkgPict) == 56 && offsetof(RenderSettings, groundColour) == 58 &&
              offsetof(RenderSettings, oldBkgPict) == 64 && offsetof(RenderSettings, oldResolution) == 66 &&
              offsetof(RenderSettings, bkgPictRef) == 68 && offsetof(RenderSettings, bkgPictRect) == 108);

// A view transform: pixel = model value x scale + offset.
struct ViewXform {
  float hScale;
  float vScale;
  float hOffset;
  float vOffset;
};
static_assert(sizeof(ViewXform) == 16 && offsetof(ViewXform, vScale) == 4 && offsetof(ViewXform, hOffset) == 8 &&
              offsetof(ViewXform, vOffset) == 12);
constexpr ViewXform kIdentityXform{1.0f, 1.0f, 0.0f, 0.0f};

// The view-transform stack of an entry: the depth (index of the top entry) and the capacity, then
// capacity entries (ViewXformEntries).
struct ViewXformStack {
  int16_t depth;
  int16_t capacity;
};
static_assert(sizeof(ViewXformStack) == 4);
ViewXform* ViewXformEntries(ViewXformStack* stack);

// View flag word bits.
constexpr uint16_t kViewPerspOpt = 0x0001;
constexpr uint16_t kViewFrameOpt = 0x0002;
constexpr uint16_t kViewThickLines = 0x0004;
constexpr uint16_t kViewPen1Opt = 0x0008;
constexpr uint16_t kViewSoftEdges = 0x0010;
constexpr uint16_t kViewGenStep = 0x0020;
constexpr uint16_t kViewMethodOpt = 0x0040;
constexpr uint16_t kViewShadowsShown = 0x0080;
constexpr uint16_t kViewShared = 0x0300;  // shared by all entries: always entry 0's
constexpr uint16_t kViewCutModel = 0x0400;
constexpr uint16_t kViewKeptBits = 0x001f;  // kept by SetView3DFlags

// The 3D view state of an environment entry (232 bytes).
struct View3DState {
  ProjRec proj;              // 0
  float viewAngle;           // 152: degrees, from which parallel projections are built
  int16_t method;            // 156: 10 wireframe, 11..19 hidden-line and shaded methods
  uint16_t flags;            // 158: the view flag word
  int16_t imageRect[4];      // 160: top, left, bottom, right (pixels)
  ViewXform xform;           // 168
  uint16_t backColor[3];     // 184: RGB
  int16_t auxFlag;           // 190: 0 or 1
  float lightDir[3];         // 192: unit vector
  float lightAz;             // 204: degrees
  float lightAlt;            // 208: degrees
  uint16_t lightColor[3];    // 212: light colour times intensity
  uint16_t mixedColor[3];    // 218: mixed surface colour
  uint16_t thirdColor[3];    // 224
  int16_t qualityClass;      // 230: 0..3
};
static_assert(sizeof(View3DState) == kView3DStateSize);
static_assert(offsetof(View3DState, proj) == 0 && offsetof(View3DState, viewAngle) == 152 &&
              offsetof(View3DState, method) == 156 && offsetof(View3DState, flags) == 158 &&
              offsetof(View3DState, imageRect) == 160 && offsetof(View3DState, xform) == 168 &&
              offsetof(View3DState, backColor) == 184 && offsetof(View3DState, auxFlag) == 190 &&
              offsetof(View3DState, lightDir) == 192 && offsetof(View3DState, lightAz) == 204 &&
              offsetof(View3DState, lightAlt) == 208 && offsetof(View3DState, lightColor) == 212 &&
              offsetof(View3DState, mixedColor) == 218 && offsetof(View3DState, thirdColor) == 224 &&
              offsetof(View3DState, qualityClass) == 230);

// The 3D environment record (456 bytes).
struct Env3DRec {
  char product[8];           // 0: not terminated
  char platform[8];          // 8: space-padded
  char version[5];           // 16: zero-padded
  char dateStamp[26];        // 21: ctime text, newline, zero
  char maker[11];            // 47: zero-terminated
  char filler[6];            // 58: five spaces and a zero
  View3DState view0;         // 64: the view state of entry 0
  EnvSettings render;        // 296
  int16_t hiddenLineParam;   // 412: bands of the hidden-line passes, 1..1000
  uint16_t dispFlags;        // 414
  int16_t dispCount1;        // 416: line type of the hidden stretches, at least 1
  int16_t dispCount2;        // 418: stub length in hundredths, 0..30000
  uint8_t shadowBlock[32];   // 420: mode, kind, int16, float height, 24 bytes
  int16_t reportOption;      // 452: build report option
  int16_t spare;             // 454: carried through reads, conversions and resets
};
static_assert(sizeof(Env3DRec) == kEnv3DRecSize);
static_assert(offsetof(Env3DRec, platform) == 8 && offsetof(Env3DRec, version) == 16 &&
              offsetof(Env3DRec, dateStamp) == 21 && offsetof(Env3DRec, maker) == 47 &&
              offsetof(Env3DRec, filler) == 58 && offsetof(Env3DRec, view0) == 64 && offsetof(Env3DRec, render) == 296 &&
              offsetof(Env3DRec, hiddenLineParam) == 412 && offsetof(Env3DRec, dispFlags) == 414 &&
              offsetof(Env3DRec, dispCount1) == 416 && offsetof(Env3DRec, dispCount2) == 418 &&
              offsetof(Env3DRec, shadowBlock) == 420 && offsetof(Env3DRec, reportOption) == 452 &&
              offsetof(Env3DRec, spare) == 454);

// The light and colour choices of the document (56 bytes; plan-file section 312 and the preferences).
struct Light3DSettings {
  double azimuth;            // 0: degrees
  double altitude;           // 8: degrees
  uint16_t lightColor[3];    // 16
  int16_t intensity;         // 22: percent
  int16_t share;             // 24: share of the light colour in the surface colour, percent
  uint16_t surfaceColor[3];  // 26
  int16_t surfaceStrength;   // 32: percent
  uint16_t thirdColor[3];    // 34
  int16_t qualityClass;      // 40: 1..3
  uint8_t reserved[14];      // 42
};
static_assert(sizeof(Light3DSettings) == kLight3DSettingsSize);
static_assert(offsetof(Light3DSettings, altitude) == 8 && offsetof(Light3DSettings, lightColor) == 16 &&
              offsetof(Light3DSettings, intensity) == 22 && offsetof(Light3DSettings, share) == 24 &&
              offsetof(Light3DSettings, surfaceColor) == 26 && offsetof(Light3DSettings, surfaceStrength) == 32 &&
              offsetof(Light3DSettings, thirdColor) == 34 && offsetof(Light3DSettings, qualityClass) == 40 &&
              offsetof(Light3DSettings, reserved) == 42);

// What the environment needs of the layers above it, filled at start-up; nil entries do nothing.
struct Env3DHooks {
  // After an entry was selected (its display counts already clamped): the Special menu's marks.
  void (*viewSettingsChanged)();
  // Palette entry index of the 3D views takes rgb.
  void (*setPaletteEntry)(int16_t index, const uint16_t rgb[3]);
  // A new light: the bodies that depend on the light are dropped and the body extents' marks cleared;
  // afterwards the light edges are marked anew for the light direction (by default the current
  // model's, MarkLightEdges).
  void (*dropLightBodies)();
  void (*markLightEdges)(int16_t light);
};
void SetEnv3DHooks(const Env3DHooks* hooks);  // nil: the neutral hooks
const Env3DHooks& GetEnv3DHooks();

// ---- Life cycle and entries ----

// At start-up: the slot arrays (four nil entries), entry 0's stack, the record, entry 0 current and
// its view state reset. 0, or -1111 when a block cannot be had.
int16_t Init3DEnv();
// At quit: the view states of entries 1.., every stack, the slot arrays; the record's next use makes
// it anew.
void Dispose3DEnv();
int16_t NewViewXformStack(int16_t slot, int16_t n);  // capacity n + 3; 0 or -1111
void ResetViewXformStack(ViewXformStack* stack);
int16_t EnvSlotCount();
int16_t DefaultEnvEntry();
// Makes entry slot current (growing the slot arrays for a new slot, making its view state and stack).
void SelectViewSlot(int16_t slot);
// SelectViewSlot and the model of the same index (created when missing); -1111 when the slot arrays
// could not grow (nothing selected) or the model cannot be had. makeDefault: the entry to come back to.
int16_t SelectEnvEntry(int16_t slot, bool makeDefault);
int16_t ReselectEnvEntry();
// Frees entry slot (0 < slot < count): its view state, stack and model.
void FreeEnvEntry(int16_t slot);
// Frees every entry from the last down to 2 with its model; model 0 current again.
void FreeEnvEntries();
// The view state of entry slot (nil when it has none) and its stack.
View3DState* EnvEntryView(int16_t slot);
ViewXformStack* EnvEntryStack(int16_t slot);

// ---- The current records ----

Env3DRec* CurEnv3D();
View3DState* CurView3DState();
ViewXformStack* CurViewXforms();

// ---- Resets ----

// The projection record of kind at angle (degrees); kind 19 is stored as 7.
void InitProjRec(int16_t kind, View3DState* state, double angle);
// The current view state's defaults: kind 7 at 270 degrees, method 10, image 300 x 200, white
// background, identity transform; then the light fields from the light settings.
void ResetView3DState();
// The whole record: creator block, current view state, rendering settings, tail (the spare word kept).
void ResetEnv3D();
// The rendering settings' defaults on any 116-byte block, and on the current record's.
void InitRenderSettings(RenderSettings* block);
void ResetRenderSettings();
// Haze class 1, 2, 3 -> density 0.3, 1.0, 9.0; any other class -> 0. The class of a density: above
// 8.95 -> 3, above 0.95 -> 2, above 0.25 -> 1, else 0 (each bound exclusive).
double HazeClassValue(int16_t hazeClass);
int16_t HazeClass(double density);
// Single fields of the current record's rendering settings, for the shell's menu toggles.
void GetRenderAuxFlag(uint8_t* flag);
void SetRenderAuxFlag(uint8_t flag);
void GetRenderBkgFlags(int16_t* flags);
void SetRenderBkgFlags(int16_t flags);

// ---- Whole-record access ----

void GetView3DState(View3DState* dst);
void SetView3DState(const View3DState* src);
void GetEnvSettings(EnvSettings* out);
void SetEnvSettings(const EnvSettings& in);  // then GetViewXform
void GetRenderFileRef(EnvFileRef* dst);
void SetRenderFileRef(const EnvFileRef* src);  // then GetViewXform
// The background picture's file: volume, folder id and name (length-prefixed, at most 31
// characters). Set keeps the reference's other bytes and cuts a longer name.
void GetBackgroundSpec(int16_t* volume, int32_t* folderId, unsigned char name[32]);
void SetBackgroundSpec(int16_t volume, int32_t folderId, const unsigned char* name);

// The largest rendered picture or image side the settings take.
constexpr int16_t kMaxRenderSide = 32000;
// Makes settings read from a file safe to use: sizes within 5..32000 (the factory size when not),
// the rendered range inside the picture, a positive resolution, a picture name of at most 31
// characters, the picture flags 0 or 1, oversample and scan mode within 1..4, at least one band line, a
// colour cache run of at least 0. True when nothing had to change.
bool SanitizeEnvSettings(EnvSettings* s);
// Makes a view state read from a file safe: a projection with finite doubles (and for kinds 10, 20
// and 21 a positive second distance and tangent), else the state is reset; the image rectangle's sides
// within 5..32000, the quality class 0..3. True when nothing had to change.
bool SanitizeView3DState(View3DState* s);
// A projection record whose doubles are finite, of a known kind, with a positive second distance and
// tangent for the camera kinds.
bool IsUsableProjRec(const ProjRec& p);

// The whole record as bytes; a range of it copied out or replaced (a range outside does nothing).
const uint8_t* Env3DRecBytes();
void GetEnv3DRecRange(int32_t from, int32_t n, uint8_t* out);
void SetEnv3DRecRange(int32_t from, int32_t n, const uint8_t* in);

// The other byte order. SwapEnvTail swaps the values of the record's layout from the view angle on
// (offset 216) with the given shift (0 for this record; the older 380-byte record lies 76 bytes
// earlier). SwapEnv3DRec turns a whole record of the other byte order into this one's: the first 58
// bytes (the creator texts) through the file's character translation, every number swapped, and the
// background picture's file reference (volume, folder id, name length) set to none, as it names a
// place of the other machine. The flag and option bytes stay as they are.
void SwapEnvTail(uint8_t* rec, int32_t shift);
void SwapEnv3DRec(uint8_t rec[kEnv3DRecSize]);

// Section 303: writes kEnvSectionSize bytes into out (the date stamp renewed unless stampDate is
// false), the path field holding the background picture's full path (zero-terminated; empty when
// there is no picture name or the path is too long).
void PackEnvSection(uint8_t out[kEnvSectionSize], bool stampDate = true);
// Takes a section body read from a plan: "ENV5" and the record, with or without the path field.
// The view state and settings read are made safe to use. A path in the field becomes the picture's
// volume, folder id and name of this run; an empty field or a path that cannot be resolved keeps the
// stored reference. False (the record unchanged) for any other form.
bool TakeEnvSection(const uint8_t* body, int32_t length);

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

// The rendering settings (116 bytes at offset 296 of the record).
struct EnvSettings {
  uint8_t option0;          // 0
  uint8_t option1;          // 1
  uint8_t sourceOptAny;     // 2: the shadows-on flag: the option of source A or of source B is on
  uint8_t option3;          // 3
  uint8_t option4;          // 4
  uint8_t option5;          // 5
  uint8_t option6;          // 6
  uint8_t option7;          // 7
  int16_t appliedFlag1;     // 8: 1 once the settings were confirmed
  int16_t sourceOptKind;    // 10: 1 or 2
  int16_t sourceBits;       // 12: shadow kinds: 0x1, 0x2 of the sun, 0x8 of the lamps
  int16_t optBits;          // 14
  float quality;            // 16: 0.3, 1.0 or 9.0 for quality class 1, 2, 3
  int16_t rangeTop;         // 20: first row rendered, from 1
  int16_t rangeBottom;      // 22: last row, inclusive
  int16_t appliedFlag2;     // 24
  int16_t rangeLeft;        // 26: first column, from 1
  int16_t rangeRight;       // 28: last column, inclusive
  int16_t methodCode;       // 30: 0, 4, 2 or 1
  int16_t levelCode;        // 32: 1 to 4
  uint16_t brightMode;      // 34: brightness << 2 | colour mode (1 to 3)
  uint16_t modeColor[3];    // 36
  int16_t picWidth;         // 42: pixels
  int16_t picHeight;        // 44
  int16_t picResolution;    // 46: dots per inch
  uint8_t keepProportions;  // 48
  uint8_t option49;         // 49
  uint16_t upperColor[3];   // 50: upper part of the background (the sky)
  int16_t useBgPicture;     // 56: 1 when the background is a picture
  uint16_t lowerColor[3];   // 58: lower part (the ground)
  int16_t useBgPictureCopy; // 64
  int16_t resolution2;      // 66
  EnvFileRef bgPictureRef;  // 68
  int16_t bgPictureRect[4]; // 108: top, left, bottom, right in rendered pixels
};
using RenderSettings = EnvSettings;
static_assert(sizeof(EnvSettings) == kRenderSettingsSize);
static_assert(offsetof(EnvSettings, sourceOptAny) == 2 && offsetof(EnvSettings, option6) == 6 &&
              offsetof(EnvSettings, appliedFlag1) == 8 && offsetof(EnvSettings, sourceOptKind) == 10 &&
              offsetof(EnvSettings, sourceBits) == 12 && offsetof(EnvSettings, optBits) == 14 &&
              offsetof(EnvSettings, quality) == 16 && offsetof(EnvSettings, rangeTop) == 20 &&
              offsetof(EnvSettings, rangeRight) == 28 && offsetof(EnvSettings, brightMode) == 34 &&
              offsetof(EnvSettings, modeColor) == 36 && offsetof(EnvSettings, picWidth) == 42 &&
              offsetof(EnvSettings, picHeight) == 44 && offsetof(EnvSettings, picResolution) == 46 &&
              offsetof(EnvSettings, keepProportions) == 48 && offsetof(EnvSettings, option49) == 49 &&
              offsetof(EnvSettings, upperColor) == 50 && offsetof(EnvSettings, useBgPicture) == 56 &&
              offsetof(EnvSettings, lowerColor) == 58 && offsetof(EnvSettings, useBgPictureCopy) == 64 &&
              offsetof(EnvSettings, resolution2) == 66 && offsetof(EnvSettings, bgPictureRef) == 68 &&
              offsetof(EnvSettings, bgPictureRect) == 108);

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
// The rendering settings' defaults on any 116-byte block, and on the record's.
void InitRenderSettings(EnvSettings* block);
void ResetEnvRenderSettings();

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
// The factory rendering settings.
void GetEnvDefaults(EnvSettings* out);

// The largest rendered picture or image side the settings take.
constexpr int16_t kMaxRenderSide = 32000;
// Makes settings read from a file safe to use: sizes within 5..32000 (the factory size when not),
// the rendered range inside the picture, a positive resolution, a picture name of at most 31
// characters, the picture flags 0 or 1. True when nothing had to change.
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

// Section 303: writes kEnvSectionSize bytes into out (the date stamp renewed), the path field holding
// the background picture's full path (zero-terminated; empty when there is no picture name or the
// path is too long).
void PackEnvSection(uint8_t out[kEnvSectionSize]);
// Takes a section body read from a plan: "ENV5" and the record, with or without the path field.
// The view state and settings read are made safe to use. A path in the field becomes the picture's
// volume, folder id and name of this run; an empty field or a path that cannot be resolved keeps the
// stored reference. False (the record unchanged) for any other form.
bool TakeEnvSection(const uint8_t* body, int32_t length);

// The 3D environment record: the creator block, the view state of the first environment entry, the
// rendering settings and the tail of options. Plan files store it as section 303 ("ENV5"), the
// preferences file its rendering settings and tail; the 3D menu keeps its drawing method in the view
// state and the rendering settings dialog edits the rendering settings.
//
// The record is kept as read (a stored file round-trips byte for byte); whoever uses a value read
// from a file checks it first (SanitizeEnvSettings).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kEnv3DRecSize = 456;
// Section 303 as this program writes it: the tag, the record, and a 256-byte path field.
constexpr int32_t kEnvSectionSize = 4 + kEnv3DRecSize + 256;

// A stored file reference: volume and folder, and the name as a length-prefixed string.
struct EnvFileRef {
  int16_t rsv;
  int16_t volume;
  int32_t folderId;
  uint8_t name[32];  // length byte, at most 31 characters
};
static_assert(sizeof(EnvFileRef) == 40 && offsetof(EnvFileRef, name) == 8);

// The rendering settings (116 bytes at offset 296 of the record).
struct EnvSettings {
  uint8_t option0;          // 0
  uint8_t option1;          // 1
  uint8_t sourceOptAny;     // 2: the option of source A or of source B is on
  uint8_t option3;          // 3
  uint8_t option4;          // 4
  uint8_t option5;          // 5
  uint8_t option6;          // 6
  uint8_t option7;          // 7
  int16_t appliedFlag1;     // 8: 1 once the settings were confirmed
  int16_t sourceOptKind;    // 10: 1 or 2
  int16_t sourceBits;       // 12: bit 0 source A, 1 its option, 2 source B, 3 its option
  int16_t optBits;          // 14
  float quality;            // 16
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
  uint16_t upperColor[3];   // 50: upper part of the background
  int16_t useBgPicture;     // 56: 1 when the background is a picture
  uint16_t lowerColor[3];   // 58
  int16_t useBgPictureCopy; // 64
  int16_t resolution2;      // 66
  EnvFileRef bgPictureRef;  // 68
  int16_t bgPictureRect[4]; // 108: top, left, bottom, right in rendered pixels
};
static_assert(sizeof(EnvSettings) == 116);
static_assert(offsetof(EnvSettings, appliedFlag1) == 8 && offsetof(EnvSettings, quality) == 16 &&
              offsetof(EnvSettings, rangeTop) == 20 && offsetof(EnvSettings, rangeRight) == 28 &&
              offsetof(EnvSettings, brightMode) == 34 && offsetof(EnvSettings, modeColor) == 36 &&
              offsetof(EnvSettings, picWidth) == 42 && offsetof(EnvSettings, picResolution) == 46 &&
              offsetof(EnvSettings, keepProportions) == 48 && offsetof(EnvSettings, upperColor) == 50 &&
              offsetof(EnvSettings, useBgPicture) == 56 && offsetof(EnvSettings, lowerColor) == 58 &&
              offsetof(EnvSettings, useBgPictureCopy) == 64 && offsetof(EnvSettings, bgPictureRef) == 68 &&
              offsetof(EnvSettings, bgPictureRect) == 108);

// The largest rendered picture side the settings take.
constexpr int16_t kMaxRenderSide = 32000;

// The rendering settings of the record, and the record's rendering settings replaced.
void GetEnvSettings(EnvSettings* out);
void SetEnvSettings(const EnvSettings& in);
// The background picture's file: volume, folder id and name (length-prefixed, at most 31
// characters). Set keeps the reference's other bytes and cuts a longer name.
void GetBackgroundSpec(int16_t* volume, int32_t* folderId, unsigned char name[32]);
void SetBackgroundSpec(int16_t volume, int32_t folderId, const unsigned char* name);
// The factory rendering settings.
void GetEnvDefaults(EnvSettings* out);
// Makes settings read from a file safe to use: sizes within 1..32000 (the factory size when not),
// the rendered range inside the picture, a positive resolution, a picture name of at most 31
// characters, the picture flags 0 or 1. True when nothing had to change.
bool SanitizeEnvSettings(EnvSettings* s);

// The drawing method of the 3D window (the first entry's view state).
int16_t GetEnvDrawMethod();
void SetEnvDrawMethod(int16_t method);
// The colour the view state keeps for the rendering (RGB).
void GetViewColor(uint16_t rgb[3]);
void SetViewColor(const uint16_t rgb[3]);

// The short option at the end of the record (452): the detail level of the Special menu's model
// reports (1 by default).
int16_t GetEnvOption();

// The whole record as bytes.
const uint8_t* Env3DRecBytes();
// The record's bytes from..from + n, copied out or replaced (a range outside the record does nothing).
void GetEnv3DRecRange(int32_t from, int32_t n, uint8_t* out);
void SetEnv3DRecRange(int32_t from, int32_t n, const uint8_t* in);
// The factory record: creator block, view state (drawing method 16), rendering settings, tail.
void ResetEnv3D();

// Section 303: writes kEnvSectionSize bytes into out, the path field holding the background
// picture's full path (zero-terminated; empty when there is no picture name or the path is too long).
void PackEnvSection(uint8_t out[kEnvSectionSize]);
// Takes a section body read from a plan: "ENV5" and the record, with or without the path field.
// A path in the field becomes the picture's volume, folder id and name of this run; an empty field or
// a path that cannot be resolved keeps the stored reference.
// False (the record unchanged) for any other form.
bool TakeEnvSection(const uint8_t* body, int32_t length);

#include "M/store/env_record.h"

#include <algorithm>
#include <cstring>

#include "base/date_texts.h"
#include "platform/emulation/paths.h"

namespace {

static_assert(sizeof(float) == 4);

constexpr int32_t kViewStateAt = 64;
constexpr int32_t kMethodAt = kViewStateAt + 156;
constexpr int32_t kViewColorAt = kViewStateAt + 184;
constexpr int32_t kSettingsAt = 296;
constexpr int32_t kTailAt = 412;
constexpr int32_t kReportOptionAt = 452;
constexpr int16_t kStartMethod = 16;
constexpr uint8_t kTag[4] = {'E', 'N', 'V', '5'};
constexpr int32_t kPathAt = 4 + kEnv3DRecSize;  // the path field of section 303
constexpr int32_t kPathField = kEnvSectionSize - kPathAt;

uint8_t gRec[kEnv3DRecSize];
bool gMade = false;

// The record is made with its factory values on first use.
uint8_t* Rec() {
  if (!gMade) ResetEnv3D();
  return gRec;
}

void PutShort(int32_t at, int16_t v) { std::memcpy(gRec + at, &v, 2); }

}  // namespace

void GetEnvDefaults(EnvSettings* out) {
  EnvSettings s{};
  const uint8_t bytes[8] = {1, 1, 0, 1, 1, 1, 1, 1};
  std::memcpy(&s, bytes, 8);
  s.appliedFlag1 = 1;
  s.sourceOptKind = 1;
  s.sourceBits = 1;
  s.optBits = 0;
  s.quality = 0.3f;
  s.rangeTop = 1;
  s.rangeBottom = 200;
  s.appliedFlag2 = 1;
  s.rangeLeft = 1;
  s.rangeRight = 300;
  s.methodCode = 1;
  s.levelCode = 2;
  s.brightMode = 255 * 4 + 2;
  s.modeColor[0] = 65535;
  s.modeColor[1] = 0;
  s.modeColor[2] = 65535;
  s.picWidth = 300;
  s.picHeight = 200;
  s.picResolution = 72;
  s.upperColor[0] = 50000;
  s.upperColor[1] = 60000;
  s.upperColor[2] = 65000;
  s.lowerColor[0] = 33000;
  s.lowerColor[1] = 47000;
  s.lowerColor[2] = 40000;
  s.resolution2 = 72;
  *out = s;
}

bool SanitizeEnvSettings(EnvSettings* s) {
  const EnvSettings before = *s;
  EnvSettings f{};
  GetEnvDefaults(&f);
  if (s->picWidth < 1 || s->picWidth > kMaxRenderSide || s->picHeight < 1 || s->picHeight > kMaxRenderSide) {
    s->picWidth = f.picWidth;
    s->picHeight = f.picHeight;
  }
  if (s->picResolution < 1) s->picResolution = f.picResolution;
  s->rangeTop = std::clamp<int16_t>(s->rangeTop, 1, s->picHeight);
  s->rangeBottom = std::clamp<int16_t>(s->rangeBottom, s->rangeTop, s->picHeight);
  s->rangeLeft = std::clamp<int16_t>(s->rangeLeft, 1, s->picWidth);
  s->rangeRight = std::clamp<int16_t>(s->rangeRight, s->rangeLeft, s->picWidth);
  if (s->bgPictureRef.name[0] > 31) s->bgPictureRef.name[0] = 0;
  if (s->useBgPicture != 0) s->useBgPicture = 1;
  s->useBgPictureCopy = s->useBgPicture;
  if (s->keepProportions > 1) s->keepProportions = 1;
  return std::memcmp(&before, s, sizeof before) == 0;
}

void GetEnvSettings(EnvSettings* out) { std::memcpy(out, Rec() + kSettingsAt, sizeof *out); }
void SetEnvSettings(const EnvSettings& in) { std::memcpy(Rec() + kSettingsAt, &in, sizeof in); }

void GetBackgroundSpec(int16_t* volume, int32_t* folderId, unsigned char name[32]) {
  EnvSettings s{};
  GetEnvSettings(&s);
  *volume = s.bgPictureRef.volume;
  *folderId = s.bgPictureRef.folderId;
  std::memcpy(name, s.bgPictureRef.name, sizeof s.bgPictureRef.name);
  if (name[0] > 31) name[0] = 0;
}

void SetBackgroundSpec(int16_t volume, int32_t folderId, const unsigned char* name) {
  EnvSettings s{};
  GetEnvSettings(&s);
  s.bgPictureRef.volume = volume;
  s.bgPictureRef.folderId = folderId;
  std::memset(s.bgPictureRef.name, 0, sizeof s.bgPictureRef.name);
  const size_t n = name != nullptr ? std::min<size_t>(name[0], 31) : 0;
  s.bgPictureRef.name[0] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(s.bgPictureRef.name + 1, name + 1, n);
  SetEnvSettings(s);
}

int16_t GetEnvDrawMethod() {
  int16_t m = 0;
  std::memcpy(&m, Rec() + kMethodAt, 2);
  return m;
}
void SetEnvDrawMethod(int16_t method) {
  Rec();
  PutShort(kMethodAt, method);
}

void GetViewColor(uint16_t rgb[3]) { std::memcpy(rgb, Rec() + kViewColorAt, 6); }
void SetViewColor(const uint16_t rgb[3]) { std::memcpy(Rec() + kViewColorAt, rgb, 6); }

const uint8_t* Env3DRecBytes() { return Rec(); }

void GetEnv3DRecRange(int32_t from, int32_t n, uint8_t* out) {
  if (from < 0 || n < 0 || from > kEnv3DRecSize - n) return;
  std::memcpy(out, Rec() + from, static_cast<size_t>(n));
}
void SetEnv3DRecRange(int32_t from, int32_t n, const uint8_t* in) {
  if (from < 0 || n < 0 || from > kEnv3DRecSize - n) return;
  std::memcpy(Rec() + from, in, static_cast<size_t>(n));
}

int16_t GetEnvOption() {
  int16_t level = 0;
  std::memcpy(&level, Rec() + kReportOptionAt, 2);
  return level;
}

void ResetEnv3D() {
  gMade = true;
  uint16_t keep = 0;
  std::memcpy(&keep, gRec + 454, 2);  // the spare word is carried through a reset
  std::memset(gRec, 0, sizeof gRec);
  std::memcpy(gRec, "Murvidax", 8);
  std::memcpy(gRec + 8, "Mac     ", 8);
  std::memcpy(gRec + 16, "4.6", 3);
  if (const char* t = GetCTimeStr(); t != nullptr) {
    std::memcpy(gRec + 21, t, std::min<size_t>(std::strlen(t), 25));
  }
  std::memcpy(gRec + 47, "Corrivanta", 10);
  std::memcpy(gRec + 58, "     ", 5);
  PutShort(kMethodAt, kStartMethod);
  const uint16_t white[3] = {65535, 65535, 65535};
  std::memcpy(gRec + kViewColorAt, white, 6);
  EnvSettings s{};
  GetEnvDefaults(&s);
  std::memcpy(gRec + kSettingsAt, &s, sizeof s);
  PutShort(kTailAt, 5);       // bands of the hidden-line passes
  PutShort(kTailAt + 4, 1);   // first display count
  PutShort(kReportOptionAt, 1);  // build report option
  std::memcpy(gRec + 454, &keep, 2);
}

void PackEnvSection(uint8_t out[kEnvSectionSize]) {
  std::memset(out, 0, kEnvSectionSize);
  std::memcpy(out, kTag, 4);
  std::memcpy(out + 4, Rec(), kEnv3DRecSize);
  // Folder ids hold only for the run that made them: the background picture's full path goes with
  // the record, so that a later run finds the file again. A path that does not fit leaves the field
  // empty.
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[32] = {};
  GetBackgroundSpec(&volume, &folderId, name);
  if (name[0] == 0 || folderId == 0) return;
  char path[emu::kMaxPathText] = {};
  if (!emu::GetFilePath(volume, folderId, name, path)) return;
  const size_t length = std::strlen(path);
  if (length < static_cast<size_t>(kPathField)) std::memcpy(out + kPathAt, path, length);
}

bool TakeEnvSection(const uint8_t* body, int32_t length) {
  if (body == nullptr || (length != kEnvSectionSize && length != 4 + kEnv3DRecSize)) return false;
  if (std::memcmp(body, kTag, 4) != 0) return false;
  gMade = true;
  std::memcpy(gRec, body + 4, kEnv3DRecSize);
  if (length != kEnvSectionSize) return true;
  // The path field names the background picture for this run. An empty field (a record written
  // without one), a path without its end, one that names no folder of this machine or a name longer
  // than the reference holds keeps the reference as stored: the missing-items check then reports the
  // picture, and an archive's reader puts its extracted copy there.
  const uint8_t* field = body + kPathAt;
  if (std::memchr(field, 0, static_cast<size_t>(kPathField)) == nullptr || field[0] == 0) return true;
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[64] = {};
  if (emu::InsertFile(reinterpret_cast<const char*>(field), &volume, &folderId, name) && name[0] > 0 &&
      name[0] <= 31) {
    SetBackgroundSpec(volume, folderId, name);
  }
  return true;
}

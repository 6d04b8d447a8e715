#include "planfile/old_env_sects.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "M/store/env_record.h"
#include "base/byte_order.h"
#include "database/plan_stream.h"
#include "geom/view_projections.h"
#include "planfile/plan_header.h"
#include "planfile/prefs_blocks.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "M/store/view3d_access.h"

namespace {

// Offsets in the current record.
constexpr int32_t kView = 64;                // the first entry's view state
constexpr int32_t kProj = kView;             // its projection record
constexpr int32_t kViewAngle = kView + 152;  // float, degrees
constexpr int32_t kMethod = kView + 156;
constexpr int32_t kViewFlags = kView + 158;
constexpr int32_t kImageRect = kView + 160;
constexpr int32_t kXform = kView + 168;
constexpr int32_t kBackColor = kView + 184;
constexpr int32_t kAuxFlag = kView + 190;
constexpr int32_t kLightDir = kView + 192;
constexpr int32_t kLightAz = kView + 204;
constexpr int32_t kLightAlt = kView + 208;
constexpr int32_t kThirdColor = kView + 224;
constexpr int32_t kQualityClass = kView + 230;
constexpr int32_t kRender = 296;
constexpr int32_t kTail = 412;
constexpr int32_t kSpare = 454;
// The older record's fields after its projection lie 76 bytes before their current places.
constexpr int32_t kOldShift = 76;

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTwoAtanToDeg = 114.59155902616465;

int16_t I16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put16(uint8_t* p, int16_t v) { std::memcpy(p, &v, 2); }
void PutF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
void PutF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }

// The kinds of projection the program draws; another kind is taken as the standard view 7.
bool DrawnKind(int16_t kind) { return (kind >= 0 && kind <= 15) || kind == kProjParallel || kind == kProjPano; }

// The rendering settings of the record, made safe to use.
void SanitizeRender(uint8_t* rec) {
  EnvSettings s{};
  std::memcpy(&s, rec + kRender, sizeof s);
  SanitizeEnvSettings(&s);
  std::memcpy(rec + kRender, &s, sizeof s);
}

// The record with the file's spare word kept, the view transform the identity.
void Install(uint8_t* rec) {
  std::memcpy(rec + kSpare, Env3DRecBytes() + kSpare, 2);
  const float identity[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  std::memcpy(rec + kXform, identity, sizeof identity);
  SanitizeRender(rec);
  SetEnv3DRecRange(0, kEnv3DRecSize, rec);
  // The old record's light direction becomes the document's light (the light settings of a current
  // plan carry it), so that it survives the next save; the view state's light fields then follow the
  // light settings as they do for a current plan.
  View3DState* view = &CurEnv3D()->view0;
  SanitizeView3DState(view);
  ClampEnvCounts();
  Light3DSettings light = *CurLight3D();
  if (std::isfinite(view->lightAz) && std::isfinite(view->lightAlt)) {
    light.azimuth = view->lightAz;
    light.altitude = view->lightAlt;
  }
  light.qualityClass = view->qualityClass;
  SetLight3DSettings(light);
  ApplyPrefColors3D(false);
}

int16_t ReadBytes(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = n > 0 ? StreamRead(PlanRefNum(), &got, data) : 0;
  if (err != 0) return err;
  return got == n ? 0 : tb::eofErr;
}

}  // namespace

void FixEnv46Rec(uint8_t rec[kEnv46RecSize]) {
  char text[6] = {};
  std::memcpy(text, rec + 16, 5);
  float version = 0.0f;
  const bool read = std::sscanf(text, "%f", &version) == 1;
  if (!read || version < 4.01f) {
    const uint16_t back[3] = {33000, 47000, 40000};
    std::memcpy(rec + 332, back, 6);
  }
  if (!read || version < 4.02f) Put16(rec + 338, 0);
  if (!read || version < 4.03f) {
    Put16(rec + 340, 1);
    Put16(rec + 342, I16(rec + 268));
    Put16(rec + 344, 1);
    Put16(rec + 346, 1);
  }
  Put16(rec + 214, static_cast<int16_t>(I16(rec + 214) & 7));
  const int16_t bands = I16(rec + 216);
  if (bands < 1 || bands > 1000) Put16(rec + 216, 5);
}

void ConvEnv46Rec(const uint8_t rec[kEnv46RecSize]) {
  uint8_t n[kEnv3DRecSize] = {};
  // Creator block: the file's names and date, this record's version.
  std::memcpy(n, rec, 16);
  std::memcpy(n + 16, "4.6\0\0", 5);
  std::memcpy(n + 21, rec + 21, 26);
  std::memcpy(n + 47, rec + 47, 11);
  n[46] = 0;
  n[57] = 0;
  std::memcpy(n + 58, "     \0", 6);

  // Projection.
  int16_t kind = rec[86];
  if (kind == kProjNoMatrix || !DrawnKind(kind)) kind = 7;
  const double angle = static_cast<double>(F32(rec + 328)) * kRadToDeg;
  PutF32(n + kViewAngle, static_cast<float>(angle));
  if (kind == kProjPersp || kind == kProjParallel || kind == kProjPano) {
    // The camera: eye, horizontal axis, vertical axis (stored negated), viewing axis, the distance
    // twice, the cone angle and its half angle's tangent.
    double d[18] = {};
    const int srcs[4] = {108, 144, 132, 120};
    for (int a = 0; a < 4; ++a) {
      for (int k = 0; k < 3; ++k) {
        const double v = F32(rec + srcs[a] + 4 * k);
        d[3 * a + k] = a == 2 ? -v : v;
      }
    }
    const double dist = F32(rec + 156), tangent = F32(rec + 160);
    d[12] = dist;
    d[13] = dist;
    d[14] = std::atan(tangent) * kTwoAtanToDeg;
    d[15] = tangent;
    Put16(n + kProj, kind);
    std::memcpy(n + kProj + 8, d, sizeof d);
  } else {
    ViewProj proj{};
    SetStdViewMatrix(kind, &proj, angle);
    static_assert(sizeof proj == 152);
    std::memcpy(n + kProj, &proj, sizeof proj);
  }

  // Method, flags, picture and background.
  const int16_t oldMethod = I16(rec + 214);
  int16_t method = 10;
  if (oldMethod == 1) method = 14;
  else if (oldMethod == 3) method = 11;
  else if (oldMethod == 4) method = 12;
  else if (oldMethod == 5) method = 13;
  Put16(n + kMethod, method);
  uint16_t flags = 0;
  if (I16(rec + 338) > 0) flags |= 0x4;
  if (I16(rec + 90) != 0) flags |= 0x1;
  std::memcpy(n + kViewFlags, &flags, 2);
  const int16_t rect[4] = {0, 0, 200, 300};
  std::memcpy(n + kImageRect, rect, 8);
  // The view transform (four floats at 92) is not taken: the entry's starts as the identity.
  std::memcpy(n + kBackColor, rec + 332, 6);
  Put16(n + kAuxFlag, 0);

  // Light.
  const double az = F32(rec + 218), alt = F32(rec + 222);
  PutF32(n + kLightDir, static_cast<float>(std::cos(az) * std::cos(alt)));
  PutF32(n + kLightDir + 4, static_cast<float>(std::sin(az) * std::cos(alt)));
  PutF32(n + kLightDir + 8, static_cast<float>(std::sin(alt)));
  PutF32(n + kLightAz, static_cast<float>(az * kRadToDeg));
  PutF32(n + kLightAlt, static_cast<float>(alt * kRadToDeg));
  Light3DSettings light = *CurLight3D();
  std::memcpy(light.lightColor, rec + 248, 6);
  std::memcpy(&light.intensity, rec + 254, 2);
  std::memcpy(&light.share, rec + 264, 2);
  std::memcpy(light.surfaceColor, rec + 242, 6);
  std::memcpy(&light.surfaceStrength, rec + 240, 2);
  SetLight3DSettings(light);

  // Rendering settings.
  uint8_t* r = n + kRender;
  const int16_t options = I16(rec + 234);
  for (int b = 0; b < 6; ++b) r[b] = static_cast<uint8_t>((options >> b) & 1);
  r[6] = 1;
  r[7] = 0;
  const float quality = F32(rec + 260);
  PutF32(r + 16, quality);
  std::memset(n + kThirdColor, 0, 6);
  Put16(n + kQualityClass, HazeClass(quality));
  Put16(r + 8, I16(rec + 346));
  Put16(r + 10, 1);
  Put16(r + 12, 1);
  Put16(r + 14, 0);
  Put16(r + 20, I16(rec + 340));
  Put16(r + 22, I16(rec + 342));
  Put16(r + 24, I16(rec + 344));
  Put16(r + 26, 1);
  Put16(r + 28, I16(rec + 266));
  Put16(r + 30, I16(rec + 236));
  Put16(r + 32, I16(rec + 238));
  Put16(r + 34, 1022);
  const uint16_t mode[3] = {65535, 0, 65535};
  std::memcpy(r + 36, mode, 6);
  std::memcpy(r + 42, rec + 266, 6);  // width, height, resolution
  r[48] = 0;
  r[49] = 0;
  std::memcpy(r + 50, rec + 276, 6);
  std::memcpy(r + 58, rec + 276, 6);
  const int16_t picture = I16(rec + 274) == 0 ? 1 : 0;
  Put16(r + 56, picture);
  Put16(r + 64, picture);
  Put16(r + 66, I16(rec + 272));
  Put16(r + 68, 0);
  std::memcpy(r + 70, rec + 282, 38);
  std::memcpy(r + 108, rec + 320, 8);

  // Tail.
  Put16(n + kTail, I16(rec + 216));
  Put16(n + kTail + 4, 1);
  Put16(n + 452, 3);
  Install(n);
}

void SwapOldEnvRec(uint8_t rec[kOldEnvRecSize]) {
  int at = 0;
  for (int width : {8, 8, 5, 26, 11}) {
    TranslateTextField(reinterpret_cast<char*>(rec + at), static_cast<size_t>(width));
    at += width;
  }
  SwapShort(rec + 64);
  SwapShort(rec + 66);
  for (int i = 0; i < 18; ++i) SwapFloat(rec + 68 + 4 * i);
  // The rest as the current record's from the view angle on, with its picture reference cleared.
  SwapEnvTail(rec, kOldShift);
}

void ConvOldEnvRec(const uint8_t rec[kOldEnvRecSize]) {
  uint8_t n[kEnv3DRecSize] = {};
  std::memcpy(n, rec, 68);
  std::memset(n + 68, 0, 4);
  for (int i = 0; i < 18; ++i) PutF64(n + 72 + 8 * i, F32(rec + 68 + 4 * i));
  std::memcpy(n + 216, rec + 140, kOldEnvRecSize - 140);
  int16_t kind = I16(n + kProj);
  if (kind == kProjNoMatrix || !DrawnKind(kind)) Put16(n + kProj, 7);
  Install(n);
}

int16_t TakeOldEnvPayload(const uint8_t* payload, int32_t length, bool swap) {
  if (payload == nullptr || (length != kOldEnvRecSize && length != kOldEnvRecSize + kOldEnvPathSize)) return -1111;
  uint8_t rec[kOldEnvRecSize];
  std::memcpy(rec, payload, kOldEnvRecSize);
  if (swap) SwapOldEnvRec(rec);
  if (length > kOldEnvRecSize) {
    // The picture's full path on the machine that wrote the file: it names nothing here, so the
    // record's picture is not used.
    Put16(rec + 220 + 56, 0);
    Put16(rec + 220 + 64, 0);
  }
  ConvOldEnvRec(rec);
  return 0;
}

int16_t ReadOldEnvSection(int32_t length, bool swap) {
  // The tag, then the payload.
  const int32_t payload = length - 4;
  if (payload != kOldEnvRecSize && payload != kOldEnvRecSize + kOldEnvPathSize) {
    ResetEnv3D();
    return StreamSkip(length);
  }
  uint8_t tag[4];
  int16_t err = ReadBytes(tag, 4);
  std::vector<uint8_t> bytes(static_cast<size_t>(payload));
  if (err == 0) err = ReadBytes(bytes.data(), payload);
  if (err != 0) {
    ResetEnv3D();
    return err;
  }
  return TakeOldEnvPayload(bytes.data(), payload, swap);
}

int16_t ReadEnv46Section(int32_t length) {
  if (length < kEnv46RecSize) return -1;
  std::vector<uint8_t> rec(kEnv46RecSize);
  const int16_t err = ReadBytes(rec.data(), kEnv46RecSize);
  if (err != 0) {
    ResetEnv3D();
    return err;
  }
  FixEnv46Rec(rec.data());
  ConvEnv46Rec(rec.data());
  return 0;
}

#include "planfile/old_story_cameras.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/plan_stream.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "geom/proj_axes.h"
#include "planfile/old_env_sects.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "tools/camera_tool.h"

namespace {

// The settings sections the old ones fill.
constexpr int16_t kSect311 = 311;
constexpr int16_t kSect327 = 327;
constexpr int16_t kSect456 = 456;
constexpr int16_t kSect459 = 459;
constexpr int32_t kSize311 = 212;
constexpr int32_t kSize311First = 176;
constexpr int32_t kSize327 = 168;
constexpr int32_t kSize456 = 168;
constexpr int32_t kSize459 = 240;

// The kind of an old camera record that is a camera; any other is a 3D view's projection kind.
constexpr int16_t kOldCameraKind = 8;
// The projection kind and angle the view settings fall back to.
constexpr int16_t kDefaultProjKind = 7;
constexpr double kDefaultViewAngle = 270.0;
// The camera name format: item 6 of list 532, one integer argument (the camera's index).
constexpr int16_t kCamNameList = 532;
constexpr int16_t kCamNameItem = 6;
constexpr size_t kCamNameMax = 31;
// The most entries a story table can have: stories -32000 .. 32000 and the top entry.
constexpr int32_t kMaxOldStoryEntries = 64002;
// The largest name an old name field holds.
constexpr uint8_t kOldNameMax = 25;

// The versions whose section 60 is read.
constexpr int32_t kOldEnvFrom = 4100;
constexpr int32_t kOldEnvTo = 4178;

int16_t ReadBytes(void* data, int32_t n) {
  int32_t got = n;
  const int16_t err = StreamRead(PlanRefNum(), &got, data);
  if (err != 0) return err;
  return got == n ? 0 : tb::eofErr;
}

float RealAt(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void PutDouble(uint8_t* p, double v) { std::memcpy(p, &v, sizeof v); }
// A 4-byte real of the old record at from widened into the double at to.
void Widen(const uint8_t* old, int32_t from, uint8_t* img, int32_t to) { PutDouble(img + to, RealAt(old + from)); }

// A name of a length byte and up to 25 characters as a zero-terminated string (out holds max + 1).
void TakeOldName(const uint8_t* old, char* out, size_t max) {
  const size_t n = std::min<size_t>({old[0], kOldNameMax, max});
  std::memcpy(out, old + 1, n);
  out[n] = 0;
}

void PutAxes(uint8_t* at, const ProjAxis axes[3]) {
  for (int i = 0; i < 3; ++i) {
    PutDouble(at + 16 * i, axes[i].length);
    PutDouble(at + 16 * i + 8, axes[i].angle);
  }
}

// The camera set the cameras go into: the current one when it has no cameras yet, else a new one
// (made current). 0 when none could be made.
int32_t CamSetForCameras() {
  const int32_t cur = CurStoryInfo().curCamSet;
  if (cur > 0 && cur <= GetElemCount(kCamSetType, nullptr, false)) {
    const auto* set = reinterpret_cast<const CamSet*>(GetCamSetRec(cur));
    if (set != nullptr && set->head.state > 0 && set->firstCam <= 0) return cur;
  }
  return NewCamSet(0);
}

CamSet ReadCamSet(int32_t ind) {
  CamSet set{};
  std::memcpy(&set, GetCamSetRec(ind), sizeof set);
  return set;
}

Camera ReadCamera(int32_t ind) {
  Camera cam{};
  std::memcpy(&cam, GetCameraRec(ind), sizeof cam);
  return cam;
}

// One old 3D view record appended to the view list; refused kinds are dropped.
void ConvOldView(const uint8_t* old, int16_t kind) {
  uint8_t entry[kViewEntrySize] = {};
  const double angle = RealAt(old + 64);
  ProjAxis axes[3];
  if (!CalcProjAxes(kind, angle, axes)) return;
  TakeOldName(old, reinterpret_cast<char*>(entry), kCamNameMax);
  PutShortAt(entry + 32, 0x3FFF);
  PutShortAt(entry + 34, kind);
  PutLongAt(entry + 36, 0);
  PutDouble(entry + 40, angle);
  PutAxes(entry + 48, axes);
  Widen(old, 52, entry, 96);
  Widen(old, 56, entry, 104);
  ViewKeyframe rec{};
  std::memcpy(&rec, entry, sizeof rec);
  InsertViewKeyframe(&rec, CountKeyFrames(true), false);
}

}  // namespace

bool IsOldStoryCamSect(int16_t id) {
  switch (id) {
    case kOldSectCameras:
    case kOldSectStories:
    case kOldSectEnv:
    case kOldSectToolSettings:
    case kOldSectViewSettings:
    case kOldSectCamSet:
    case kOldSectImageSettings: return true;
    default: return false;
  }
}

int16_t ReadOldStoryCamSect(int16_t id, int32_t length, int32_t version) {
  if (length < 0) return -1;
  switch (id) {
    case kOldSectCameras:
    case kOldSectCamSet: return ReadOldCamSect(length, id);
    case kOldSectStories: return ReadOldStoryTable(length);
    case kOldSectEnv:
      if (version < kOldEnvFrom || version > kOldEnvTo) return StreamSkip(length);
      return ReadOldEnvSect(length);
    case kOldSectToolSettings: return ReadOld102(length);
    case kOldSectViewSettings: return ReadOld103(length);
    case kOldSectImageSettings: return ReadOld148(length);
    default: return StreamSkip(length);
  }
}

int16_t ReadOldStoryTable(int32_t length) {
  if (length < 0 || length % kOldStoryEntrySize != 0) return -1;
  const int32_t n = length / kOldStoryEntrySize;
  if (n > kMaxOldStoryEntries) return -1;
  std::vector<uint8_t> body(static_cast<size_t>(length));
  int16_t err = ReadBytes(body.data(), length);
  if (err != 0) return err;

  StoryInfo& info = CurStoryInfo();
  const int32_t size = n * kStoryEntrySize;
  if (info.entries == nullptr) {
    info.entries = tb::NewHandle(size);
    if (info.entries == nullptr) return tb::MemError() != 0 ? tb::MemError() : tb::memFullErr;
  } else {
    tb::SetHandleSize(info.entries, size);
    if (tb::MemError() != tb::noErr) return tb::MemError();
  }
  if (tb::GetHandleSize(info.entries) != size) return -1;
  if (size > 0) std::memset(*info.entries, 0, static_cast<size_t>(size));
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* old = body.data() + static_cast<size_t>(i) * kOldStoryEntrySize;
    StoryEntry e{};
    e.level = RealAt(old);
    // The entry after the last story is the top of the building: it has no name.
    if (i + 1 < n) TakeOldName(old + 4, e.name, sizeof e.name - 1);
    e.slab = GetShortAt(old + 30);
    std::memcpy(*info.entries + static_cast<size_t>(i) * kStoryEntrySize, &e, sizeof e);
  }
  return 0;
}

int16_t ReadOldEnvSect(int32_t length) { return ReadEnv46Section(length); }

int16_t ReadOld102(int32_t length) {
  if (length < kOld102Size) return -1;
  uint8_t old[kOld102Size];
  const int16_t err = ReadBytes(old, kOld102Size);
  if (err != 0) return err;
  uint8_t img[kSize327];
  if (!GetSettingSect(kSect327, img)) return -1;
  std::memcpy(img + 0, old + 0, 2);
  img[6] = old[4];
  img[7] = old[5];
  std::memcpy(img + 16, old + 6, 4);
  Widen(old, 10, img, 24);
  Widen(old, 14, img, 32);
  std::memcpy(img + 20, old + 18, 2);
  std::memcpy(img + 22, old + 20, 2);
  Widen(old, 22, img, 40);
  Widen(old, 26, img, 48);
  std::memcpy(img + 56, old + 30, 2);
  std::memcpy(img + 58, old + 32, 2);
  for (int i = 0; i < 4; ++i) Widen(old, 34 + 4 * i, img, 80 + 8 * i);
  std::memcpy(img + 128, old + 50, 6);
  std::memcpy(img + 134, old + 56, 6);
  // The drawing scale: the settings take it from 144 (and set the scale's factor from it).
  PutLongAt(img + 144, GetShortAt(old + 62));
  // The current tool; one above the tools there are becomes the first (the settings' own rule).
  std::memcpy(img + 140, old + 64, 2);
  std::memcpy(img + 142, old + 66, 2);
  PutSettingSect(kSect327, img);
  return 0;
}

int16_t ReadOld103(int32_t length) {
  if (length < kOld103Size + kOld103SecondSize) return -1;
  uint8_t old[kOld103Size];
  int16_t err = ReadBytes(old, kOld103Size);
  if (err != 0) return err;
  uint8_t second[kOld103SecondSize];
  err = ReadBytes(second, kOld103SecondSize);
  if (err != 0) return err;
  uint8_t img[kSize311];
  if (!GetSettingSect(kSect311, img)) return -1;
  std::memset(img, 0, kSize311First);
  for (int i = 0; i < 6; ++i) Widen(old, 4 * i, img, 40 + 8 * i);
  Widen(old, 24, img, 8);
  Widen(old, 28, img, 88);
  Widen(old, 32, img, 16);
  Widen(old, 36, img, 24);
  const int16_t kind = GetShortAt(old + 40);
  PutShortAt(img + 0, kind == kOldCameraKind ? 1 : 0);
  if (kind != kOldCameraKind) PutShortAt(img + 112, kind);
  PutDouble(img + 96, 0.0);
  double angle;
  std::memcpy(&angle, img + 8, sizeof angle);
  ProjAxis axes[3];
  if (kind == kOldCameraKind || !CalcProjAxes(kind, angle, axes)) {
    PutShortAt(img + 112, kDefaultProjKind);
    PutDouble(img + 8, kDefaultViewAngle);
    axes[0] = {1.0, 7.13};
    axes[1] = {0.5, -41.19};
    axes[2] = {1.0, -90.0};
  }
  PutAxes(img + 120, axes);
  std::memcpy(img + kSize311First, second, kOld103SecondSize);
  PutSettingSect(kSect311, img);
  return 0;
}

int16_t ReadOld148(int32_t length) {
  if (length < kOld148Size) return -1;
  uint8_t old[kOld148Size];
  const int16_t err = ReadBytes(old, kOld148Size);
  if (err != 0) return err;
  uint8_t img[kSize459];
  if (!GetSettingSect(kSect459, img)) return -1;
  int16_t v12 = GetShortAt(old + 12);
  // The int16 at 12 goes whole to 41 (1 taken as 2) and its first byte to 40.
  img[40] = old[12];
  if (v12 == 1) v12 = 2;
  PutShortAt(img + 41, v12);
  img[0] = old[14];
  std::memcpy(img + 2, old + 16, 4);
  std::memcpy(img + 6, old + 20, 5);
  std::memcpy(img + 14, old + 26, 2);
  std::memcpy(img + 20, old + 28, 3);
  Widen(old, 32, img, 24);
  Widen(old, 36, img, 32);
  std::memcpy(img + 16, old + 40, 2);
  std::memcpy(img + 52, old + 60, 2);
  std::memcpy(img + 56, old + 62, 8);
  std::memcpy(img + 64, old + 70, 3);
  std::memcpy(img + 88, old + 78, 6);
  std::memcpy(img + 96, old + 86, 3);
  if (GetShortAt(img + 88) > 4) img[98] = 0;
  for (int i = 1; i <= 7; ++i) std::memcpy(img + 88 + 12 * i, img + 88, 12);
  img[13] = 1;
  PutSettingSect(kSect459, img);
  return 0;
}

int16_t ReadOldCamSect(int32_t length, int16_t id) {
  const int32_t namePart = id == kOldSectCamSet ? kOldCamSetNameSize : 0;
  if (length < namePart) return -1;
  const int32_t recBytes = length - namePart;
  const int32_t n = recBytes / kOldCamRecSize;
  tb::Handle records = tb::NewHandle(recBytes);
  if (records == nullptr) return -1008;
  int16_t err = ReadBytes(*records, recBytes);
  uint8_t nameRec[kOldCamSetNameSize] = {};
  if (err == 0 && namePart > 0) err = ReadBytes(nameRec, kOldCamSetNameSize);
  int32_t cur = 0;
  if (err == 0) ConvOldCamerasInto(records, n, &cur);
  tb::DisposeHandle(records);
  char name[kOldNameMax + 1] = {};
  if (err == 0) TakeOldName(nameRec, name, kOldNameMax);
  // The set the cameras went into (the current one when the records could not be read).
  if (cur == 0) cur = CurStoryInfo().curCamSet;
  if (cur > 0 && cur <= GetElemCount(kCamSetType, nullptr, false)) {
    CamSet set = ReadCamSet(cur);
    std::memset(set.name, 0, sizeof set.name);
    std::memcpy(set.name, name, std::strlen(name));
    PutCamSetRec(cur, &set);
  }
  return err;
}

int16_t ConvOldCameras(tb::Handle records, int32_t count) { return ConvOldCamerasInto(records, count, nullptr); }

int16_t ConvOldCamerasInto(tb::Handle records, int32_t count, int32_t* camSet) {
  if (camSet != nullptr) *camSet = 0;
  if (records == nullptr || count < 0) return 0;
  // Never past what the handle holds.
  count = std::min(count, tb::GetHandleSize(records) / kOldCamRecSize);
  const int32_t setInd = CamSetForCameras();
  if (setInd == 0) return 1;
  if (camSet != nullptr) *camSet = setInd;

  char format[256];
  if (!GetIndStr(format, kCamNameList, kCamNameItem)) format[0] = 0;
  format[CutAtCharBoundary(format, std::strlen(format), kCamNameMax)] = 0;
  uint8_t tool[kSize456];
  if (!GetSettingSect(kSect456, tool)) std::memset(tool, 0, sizeof tool);
  // The pen of a camera marks it live: a camera tool record without one gives the first pen.
  const int8_t pen = tool[64] > 0 && tool[64] < 128 ? static_cast<int8_t>(tool[64]) : 1;

  CamSet set = ReadCamSet(setInd);
  set.firstCam = 0;
  PutCamSetRec(setInd, &set);
  int32_t prev = 0;
  int32_t made = 0;
  int16_t result = 0;
  std::vector<uint8_t> old(kOldCamRecSize);
  for (int32_t i = 0; i < count; ++i) {
    // The handle may move while records are made: each record is copied out first.
    std::memcpy(old.data(), *records + static_cast<size_t>(i) * kOldCamRecSize, kOldCamRecSize);
    const int16_t kind = GetShortAt(old.data() + 26);
    if (kind != kOldCameraKind) {
      ConvOldView(old.data(), kind);
      continue;
    }
    const int32_t ind = NewCameraInd();
    if (ind == 0) {
      result = 2;
      break;
    }
    Camera cam{};
    cam.head.state = pen;
    cam.head.tag = GetElemTag(kCameraType);
    cam.head.unId = GetNewUnId();
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(ind));
    char name[256];
    SubstParamText(format, number, nullptr, nullptr, nullptr, name);
    std::memcpy(cam.name, name, CutAtCharBoundary(name, std::strlen(name), kCamNameMax));
    cam.prevCam = prev;
    cam.nextCam = 0;
    auto* reals = reinterpret_cast<uint8_t*>(&cam) + 88;
    for (int k = 0; k < 9; ++k) Widen(old.data(), 28 + 4 * k, reals, 8 * k);
    PutDouble(reinterpret_cast<uint8_t*>(&cam) + 160, 0.0);
    cam.rsv192 = 0;
    cam.kind = 0;
    cam.camSet = static_cast<int16_t>(setInd);
    PutCameraRec(ind, &cam);

    set = ReadCamSet(setInd);
    if (prev != 0) {
      Camera before = ReadCamera(prev);
      before.nextCam = ind;
      PutCameraRec(prev, &before);
    } else {
      set.firstCam = ind;
    }
    ++made;
    // The first camera's previous link holds the negated number of cameras of the set.
    Camera first = ReadCamera(set.firstCam);
    first.prevCam = -made;
    PutCameraRec(set.firstCam, &first);
    set.lastCam = ind;
    PutCamSetRec(setInd, &set);
    prev = ind;
  }
  if (made > 0) UpdCamSetPath(ReadCamSet(setInd).firstCam);
  return result;
}

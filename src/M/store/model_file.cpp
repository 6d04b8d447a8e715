#include "M/store/model_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/bin_model.h"
#include "M/store/env_record.h"
#include "M/store/model_lights.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/pen_colours.h"
#include "base/system_utils.h"
#include "base/user_break.h"

namespace {

ModelFileHooks gHooks{};
OldEnvRecordTaker gOldEnvTaker = nullptr;

constexpr int16_t kUserBreak = -2222;
// The binary model goes to the file in pieces of this size: one progress step and one break poll each.
constexpr int32_t kBRepPieceBytes = 1 << 20;
// The progress title of the model's writing.
constexpr int16_t kWriteTitle = 61;
// The section heads, the environment, pen colour and camera counts and the binary model's counts
// record.
constexpr int32_t kFixedFileBytes = 10 + 712 + 10 + 596 + 10 + 2 + 10 + 60;

// The older record's payload lengths: the record alone, or with the picture's path.
constexpr int32_t kOldEnvRecBytes = 380;
constexpr int32_t kOldEnvWithPathBytes = 380 + 256;

bool OldEnvPayload(int32_t length) { return length == kOldEnvRecBytes || length == kOldEnvWithPathBytes; }

int32_t GetCameraViewCount(bool flag) {
  return gHooks.cameraViewCount != nullptr ? gHooks.cameraViewCount(flag) : 0;
}

}  // namespace

void SetModelFileHooks(const ModelFileHooks* hooks) { gHooks = hooks != nullptr ? *hooks : ModelFileHooks{}; }

void SetOldEnvRecordTaker(OldEnvRecordTaker taker) { gOldEnvTaker = taker; }

int16_t WriteSectHead(int16_t fileRef, int16_t id, int32_t length, const char tag[4]) {
  unsigned char head[kSectHeadBytes];
  const int32_t stored = length + 4;
  std::memcpy(head, &id, 2);
  std::memcpy(head + 2, &stored, 4);
  std::memcpy(head + 6, tag, 4);
  return WriteFileRef(fileRef, kSectHeadBytes, head);
}

int16_t ReadSectHead(int16_t fileRef, int16_t id, int32_t* len) {
  *len = 0;
  int32_t at = 0, eof = 0;
  int16_t err = GetFileRefPos(fileRef, &at);
  if (err == 0) err = GetFileRefEOF(fileRef, &eof);
  if (err != 0) return err;
  unsigned char head[kSectHeadBytes];
  err = ReadFileRef(fileRef, kSectHeadBytes, head);
  int16_t gotId = 0;
  int32_t length = 0;
  if (err == 0) {
    std::memcpy(&gotId, head, 2);
    std::memcpy(&length, head + 2, 4);
    // The length counts the tag: it is at least 4, and the payload lies inside the file.
    if (gotId != id || length < 4 || int64_t{at} + 6 + length > eof) err = kFail;
  }
  if (err != 0) {
    SetFileRefPos(fileRef, at);
    GetFileRefErr(fileRef, true);
    return err;
  }
  *len = length - 4;
  return 0;
}

int16_t WriteEnvSect(int16_t fileRef, bool stampDate) { return WriteEnvSection(fileRef, stampDate); }

int16_t WriteEnvSection(int16_t fileRef, bool stampDate) {
  uint8_t packed[kEnvSectionSize];
  PackEnvSection(packed, stampDate);
  const int16_t err = WriteSectHead(fileRef, kSectEnv, kEnvSectPayload, "ENV5");
  if (err != 0) return err;
  return WriteFileRef(fileRef, kEnvSectPayload, packed + 4);
}

int16_t ReadEnvSect(int16_t fileRef, int32_t len, bool swap) {
  int32_t payload = 0;
  if (len == 0) {
    const int16_t err = ReadSectHead(fileRef, kSectEnv, &payload);
    if (err != 0) return err;
  } else {
    if (len < 4) {
      ResetEnv3D();
      return 0;
    }
    const int16_t err = MoveFileRefPos(fileRef, 4);
    if (err != 0) return err;
    payload = len - 4;
  }
  return ReadEnvSection(fileRef, payload, swap);
}

int16_t ReadEnvSection(int16_t fileRef, int32_t payload, bool swap) {
  if (payload < 0) {
    ResetEnv3D();
    return kFail;
  }
  int32_t at = 0, eof = 0;
  int16_t err = GetFileRefPos(fileRef, &at);
  if (err == 0) err = GetFileRefEOF(fileRef, &eof);
  if (err != 0) return err;
  if (int64_t{at} + payload > eof) {
    ResetEnv3D();
    return kFail;
  }
  if (payload != kEnv3DRecSize && payload != kEnvSectPayload && !OldEnvPayload(payload)) {
    ResetEnv3D();
    return MoveFileRefPos(fileRef, payload);
  }
  static_assert(kOldEnvWithPathBytes <= kEnvSectPayload, "the read buffer holds the older record too");
  uint8_t body[kEnvSectPayload] = {};
  err = ReadFileRef(fileRef, payload, body);
  if (err != 0) {
    ResetEnv3D();
    return err;
  }
  return TakeEnvSectPayload(body, payload, swap);
}

int16_t TakeEnvSectPayload(const uint8_t* payload, int32_t length, bool swap) {
  if (payload != nullptr && OldEnvPayload(length)) {
    const int16_t err =
        gOldEnvTaker != nullptr ? gOldEnvTaker(payload, length, swap) : kFail;
    if (err != 0) ResetEnv3D();
    return err;
  }
  if (payload == nullptr || (length != kEnv3DRecSize && length != kEnvSectPayload)) {
    ResetEnv3D();
    return kFail;
  }
  uint8_t body[kEnvSectionSize] = {'E', 'N', 'V', '5'};
  std::memcpy(body + 4, payload, static_cast<size_t>(length));
  // A record of the other byte order is swapped into this one's; its picture path names a place of
  // the other machine and is not taken (the picture reference stays cleared).
  int32_t taken = length;
  if (swap) {
    SwapEnv3DRec(body + 4);
    taken = kEnv3DRecSize;
  }
  if (!TakeEnvSection(body, taken + 4)) {
    ResetEnv3D();
    return kFail;
  }
  return 0;
}

int16_t WritePenColSection(int16_t fileRef) {
  int16_t err = WriteSectHead(fileRef, kSectPenColors, kPenColSectPayload, "PENC");
  if (err != 0) return err;
  unsigned char payload[kPenColSectPayload];
  const int16_t count = 99;
  std::memcpy(payload, &count, 2);
  for (int16_t pen = 1; pen <= 99; ++pen) {
    tb::RGBColor c{65535, 65535, 65535};
    if (GetPenColor(pen, &c) != 0) c = tb::RGBColor{65535, 65535, 65535};
    const uint16_t rgb[3] = {c.red, c.green, c.blue};
    std::memcpy(payload + 2 + (pen - 1) * 6, rgb, 6);
  }
  return WriteFileRef(fileRef, kPenColSectPayload, payload);
}

int16_t WriteCameraSection(int16_t fileRef, bool cameraFlag) {
  const int32_t n = GetCameraViewCount(cameraFlag);
  if (n < 0 || n > INT16_MAX) return kFail;
  std::vector<View3DRec> views;
  try {
    views.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  if (n > 0 && (gHooks.cameraViewRecs == nullptr || gHooks.cameraViewRecs(cameraFlag, n, views.data()) != 0)) {
    return kFail;
  }
  int16_t err = WriteSectHead(fileRef, kSectCameras, 2 + kCameraRecBytes * n, "CAME");
  const int16_t count = static_cast<int16_t>(n);
  if (err == 0) err = WriteFileRef(fileRef, 2, &count);
  if (err == 0 && n > 0) err = WriteFileRef(fileRef, kCameraRecBytes * n, views.data());
  return err;
}

int16_t WriteBRepSection(int16_t fileRef, bool purge) {
  int32_t head = 0;
  int16_t err = GetFileRefPos(fileRef, &head);
  if (err == 0) err = WriteSectHead(fileRef, kSectBRep, 0, "BREP");
  std::vector<unsigned char> bytes;
  // The file carries the textures' pixels: those not read yet are read from their pictures first. A
  // picture that cannot be read leaves every texture without pixels (blocks of 0 bytes) rather than
  // the model unsaved.
  if (err == 0) m3d::LoadTexturePixels(true, false);
  if (err == 0) err = WriteBinModel(&bytes, true);
  // Written piece by piece: the progress moves on and the user's break stops the writing before the
  // next piece (-2222; the caller's safe save deletes the partial file).
  for (size_t at = 0; err == 0 && at < bytes.size(); at += kBRepPieceBytes) {
    if (CheckInterrupt(true)) {
      err = kUserBreak;
      break;
    }
    const size_t n = std::min<size_t>(kBRepPieceBytes, bytes.size() - at);
    err = WriteFileRef(fileRef, static_cast<int32_t>(n), bytes.data() + at);
    LongOpAddValue(1);
  }
  if (purge) ResetModelAfterError();
  if (err != 0) return err;
  const auto written = static_cast<int32_t>(bytes.size());
  int32_t end = 0;
  err = GetFileRefPos(fileRef, &end);
  // The head's length: the payload and the tag.
  const int32_t length = written + 4;
  if (err == 0) err = SetFileRefPos(fileRef, head + 2);
  if (err == 0) err = WriteFileRef(fileRef, 4, &length);
  if (err == 0) err = SetFileRefPos(fileRef, end);
  return err;
}

int16_t WriteModelFile(int16_t fileRef, bool cameraFlag, bool purge) {
  m3d::BindUMatFills();
  int16_t err = WriteEnvSect(fileRef);
  LongOpAddValue(1);
  if (err == 0) err = WritePenColSection(fileRef);
  LongOpAddValue(1);
  if (err == 0) err = WriteCameraSection(fileRef, cameraFlag);
  LongOpAddValue(1);
  if (err == 0) err = WriteBRepSection(fileRef, purge);
  return err;
}

int64_t EstimateModelArrSize(const m3d::CountsRec& h, int64_t* largest) {
  // The largest single array, which the writer holds once more while it writes.
  if (largest != nullptr) {
    *largest = std::max({int64_t{h.pgon} * 28, int64_t{h.edge} * 20, int64_t{h.vert} * 24, int64_t{h.vect} * 24,
                         int64_t{h.body} * 76, int64_t{h.pedg} * 4});
  }
  return BinModelMemSize(h);
}

int64_t EstimateModelFileSize(int64_t* extra, bool cameraFlag) {
  m3d::CountsRec h{};
  h.body = h.bext = GetBodyNum();
  h.pgon = GetPgonNum();
  h.pedg = GetPedgNum();
  h.edge = GetEdgeNum();
  h.vert = GetVertNum();
  h.vect = GetVectNum();
  h.lght = m3d::GetLGHTNum();
  h.rtxt = m3d::GetRTXTNum();
  h.ufil = m3d::GetUFILNum();
  h.umat = GetUMATNum();
  h.fidesBytes = m3d::GetFIDESNum();
  const int64_t cameras = std::max<int32_t>(0, GetCameraViewCount(cameraFlag));
  const int64_t fixed = kFixedFileBytes + kCameraRecBytes * cameras + 32 * int64_t{h.lght};
  const int64_t pixels = m3d::GetRtxtPixelBytes();
  int64_t largest = 0;
  const int64_t arrays = EstimateModelArrSize(h, &largest);
  // Beside the file the writing needs the largest array once more, and the model's arrays and the
  // texture pixels as memory holds them.
  if (extra != nullptr) *extra = largest + fixed + m3d::GetModelArrMem() + m3d::GetRtxtMemory();
  return fixed + arrays + pixels + 4 * int64_t{h.rtxt};
}

int16_t WriteModelFileToRef(int16_t fileRef, bool cameraFlag) {
  const int64_t need = EstimateModelFileSize(nullptr, cameraFlag);
  int16_t err = OpenFileRef(fileRef, 2);
  if (err != 0) return err;
  // A progress of one step a section and one a piece of the binary model, shown after ten seconds.
  const int64_t pieces = (need + kBRepPieceBytes - 1) / kBRepPieceBytes;
  BeginInterruptible(true);
  LongOpStart(kWriteTitle, static_cast<int32_t>(std::min<int64_t>(pieces + 3, INT32_MAX)), 600);
  err = WriteModelFile(fileRef, cameraFlag, false);
  LongOpStop();
  EndInterruptible(false);
  const int16_t closed = CloseFileRef(fileRef);
  return err != 0 ? err : closed;
}

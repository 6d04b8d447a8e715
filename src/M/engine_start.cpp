#include "M/engine_start.h"

#include <cstdio>
#include <cstring>

#include "M/store/attr_bridge.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/temp_arrays.h"
#include "M/store/view3d_access.h"
#include "M/view_method_hooks.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/reserve_block.h"
#include "base/temp_names.h"
#include "dialogs/error_alerts.h"
#include "geom/poly_ops.h"
#include "library/lib_files.h"
#include "plandraw/draw_procs.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/host_buffers.h"

namespace {

constexpr int32_t kEngineStateSize = 280;
// One point in metres: the model size of a picture pixel.
constexpr double kPointSize = 0.0003527777777777;
constexpr int16_t kNoPictureSide = 80;
constexpr int16_t kMaxPictureSide = 32000;

constexpr uint32_t kEngineModeValue = 49157;

tb::Handle gEngineState = nullptr;

// The model's palette goes with the model.
void DisposeModelPalette(tb::Handle palette) {
  if (palette != nullptr) tb::DisposeHandle(palette);
}

int16_t InitEngineState() {
  if (gEngineState == nullptr) gEngineState = tb::NewHandleClear(kEngineStateSize);
  if (gEngineState == nullptr) return kFail;
  std::memset(*gEngineState, 0, kEngineStateSize);
  const uint16_t first = 0x8000;
  std::memcpy(*gEngineState, &first, sizeof first);
  return 0;
}

// The file of a picture reference opened for reading: 0 and the reference, or an error (nothing
// left open).
int16_t OpenPictureRef(const tb::FSSpec* picture, int16_t* ref) {
  *ref = 0;
  if (picture == nullptr || picture->name[0] == 0 || picture->name[0] > 31) return kFail;
  int16_t err = SpecToFileRef(picture, ref);
  if (err == 0) err = OpenFileRef(*ref, 1);
  if (err != 0) FreeFileRef(ref);
  return err != 0 ? err : 0;
}

}  // namespace

bool EngineArraysInMemory() { return emu::GetRegistryDword(nullptr, kEngineModeValue, 0, 1) == 0; }

int16_t StartEngineProcs() {
  InstallReportProcs();
  // The engine reaches the attributes only through this table. Its adds are script-defined records:
  // a record of the same name that a script defined is reused or replaced, any other one kept.
  const m3d::AttrAccessProcs attrs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                   FindAttrByName,  GetAttrName, LineItemSize};
  m3d::RegisterAttrAccess(&attrs);
  const m3d::TexProcs textures{DefaultTexInfo, TexPictSize, FindTexPicture};
  if (const int16_t err = m3d::RegisterTexProcs(&textures); err < 0) return err;
  ClearMemError();
  if (const int16_t err = NewHostBuffer(); err < 0) return err;
  InitDrawProcs();
  return 0;
}

int16_t StartEngine(bool inMemory) {
  if (const int16_t err = m3d::InitModelStore(DisposeModelPalette, nullptr, inMemory); err < 0) return err;
  ViewMethods().initFlags();
  SetHostModeWord(1);
  if (StartQZLEngine(HostGetStrfText) < 0) return kFail;
  if (const int16_t err = InitEngineState(); err < 0) return err;
  // The first view transform is the current view state's.
  if (ViewXformStack* stack = CurViewXforms(); stack != nullptr) stack->depth = 0;
  PutViewXform();
  // The polygon engine's working arrays live as long as the program.
  if (InitPolyOps() != 0) return -108;
  // The engine holds the memory reserve that a system dialog may use up while it runs.
  NewMemReserve();
  return 0;
}

void EndEngineBuffers() {
  FreeHostBuffer();
  SetHostModeWord(0);
}

void EndEngine() {
  StopQZLEngine(1);
  ViewMethods().quit();
  m3d::ReleaseModelStore();
  m3d::FreeTempArrs();
  if (gEngineState != nullptr) tb::DisposeHandle(gEngineState);
  gEngineState = nullptr;
}

tb::Handle EngineStateBlock() { return gEngineState; }

int16_t DefaultTexInfo(float* width, float* height, int16_t* pixelWidth, int16_t* pixelHeight, tb::FSSpec* picture) {
  *width = *height = 1.0f;
  *pixelWidth = *pixelHeight = kNoPictureSide;
  *picture = tb::FSSpec{};
  EnvSettings s{};
  GetEnvSettings(&s);
  if (s.bkgPict <= 0 || s.bkgPictRef.name[0] == 0 || s.bkgPictRef.name[0] > 31) return 0;
  tb::FSSpec spec{};
  spec.vRefNum = s.bkgPictRef.volume;
  spec.parID = s.bkgPictRef.folderId;
  std::memcpy(spec.name, s.bkgPictRef.name, static_cast<size_t>(s.bkgPictRef.name[0]) + 1);
  int16_t w = 0, h = 0;
  if (TexPictSize(&spec, &w, &h) != 0 || w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) return 0;
  *pixelWidth = w;
  *pixelHeight = h;
  *width = static_cast<float>(w * kPointSize);
  *height = static_cast<float>(h * kPointSize);
  *picture = spec;
  return 0;
}

int16_t FindTexPicture(const char* name, tb::FSSpec* picture) {
  *picture = tb::FSSpec{};
  if (name == nullptr || std::strlen(name) > 31) return kFail;
  char fileName[32];
  std::snprintf(fileName, sizeof fileName, "%s", name);
  int16_t vol = 0;
  int32_t dir = 0;
  if (FindLibFile(fileName, nullptr, &vol, &dir) <= 0 && FindLibFile(fileName, name, &vol, &dir) <= 0) return kFail;
  tb::FSSpec spec{};
  unsigned char pascal[32] = {static_cast<unsigned char>(std::strlen(fileName))};
  std::memcpy(pascal + 1, fileName, pascal[0]);
  if (tb::FSMakeFSSpec(vol, dir, pascal, &spec) != tb::noErr) return kFail;
  // Only a picture: a file whose first bytes name a picture kind the readers know.
  int16_t ref = 0;
  if (OpenPictureRef(&spec, &ref) != 0) return kFail;
  char kind = 0;
  const int16_t err = SniffPictFileKind(ref, &kind);
  CloseFileRef(ref);
  FreeFileRef(&ref);
  if (err != 0 || kind == 0) return kFail;
  *picture = spec;
  return 0;
}

int16_t TexPictSize(const tb::FSSpec* picture, int16_t* pixelWidth, int16_t* pixelHeight) {
  return m3d::MeasurePictureFile(picture, pixelWidth, pixelHeight) == 0 ? 0 : kFail;
}

#include "M/model_startup.h"

#include <cstdio>
#include <cstring>

#include "M/store/attr_bridge.h"
#include "M/store/model_textures.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/reserve_block.h"
#include "base/standin_calls.h"
#include "geom/poly_ops.h"
#include "library/lib_files.h"
#include "platform/toolbox/files.h"

namespace {
int16_t gEngineResult = 0;

// A texture's picture: the loaded libraries' other file of that file name, or of that title (the
// name without its extension).
int16_t FindLibTexturePicture(const char* name, tb::FSSpec* picture) {
  if (name == nullptr || std::strlen(name) > 31) return -1111;
  char fileName[32];
  std::snprintf(fileName, sizeof fileName, "%s", name);
  int16_t vol = 0;
  int32_t dir = 0;
  if (FindLibFile(fileName, nullptr, &vol, &dir) <= 0 && FindLibFile(fileName, name, &vol, &dir) <= 0) return -1111;
  unsigned char pascal[32] = {static_cast<unsigned char>(std::strlen(fileName))};
  std::memcpy(pascal + 1, fileName, pascal[0]);
  return tb::FSMakeFSSpec(vol, dir, pascal, picture) == tb::noErr ? 0 : -1111;
}
}  // namespace


int16_t Start3DEngine(bool flag) {
  RecordStandInCall("Start3DEngine", flag ? 1 : 0);
  // The engine reaches the attributes only through this table. Its adds are script-defined records:
  // a record of the same name that a script defined is reused or replaced, any other one kept.
  const m3d::AttrAccessProcs procs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                   FindAttrByName,  GetAttrName, LineItemSize};
  m3d::RegisterAttrAccess(&procs);
  // Texture pictures are found among the loaded libraries' files and measured from their files.
  const m3d::TexProcs textures{nullptr, nullptr, FindLibTexturePicture};
  m3d::SetTexProcs(&textures);
  // The polygon engine's working arrays live as long as the program.
  if (gEngineResult == 0 && InitPolyOps() != 0) return -108;
  // The engine holds the memory reserve that a system dialog may use up while it runs.
  if (gEngineResult == 0) NewMemReserve();
  return gEngineResult;
}

void Set3DEngineStartResult(int16_t result) { gEngineResult = result; }

#include "M/model_startup.h"

#include "M/store/attr_bridge.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/reserve_block.h"
#include "base/standin_calls.h"
#include "geom/poly_ops.h"

namespace {
int16_t gEngineResult = 0;
}  // namespace

void Init3DEnvironment() { RecordStandInCall("Init3DEnvironment"); }
void Reset3DEnvironment() { RecordStandInCall("Reset3DEnvironment"); }
void Reset3DColours() { RecordStandInCall("Reset3DColours"); }
void Apply3DColours() { RecordStandInCall("Apply3DColours"); }

int16_t Start3DEngine(bool flag) {
  RecordStandInCall("Start3DEngine", flag ? 1 : 0);
  // The engine reaches the attributes only through this table. Its adds are script-defined records:
  // a record of the same name that a script defined is reused or replaced, any other one kept.
  const m3d::AttrAccessProcs procs{GetAttrRecQuick, GetAttr,     AddOrReplaceAttr, GetAttrMaxInd,
                                   FindAttrByName,  GetAttrName, LineItemSize};
  m3d::RegisterAttrAccess(&procs);
  // The polygon engine's working arrays live as long as the program.
  if (gEngineResult == 0 && InitPolyOps() != 0) return -108;
  // The engine holds the memory reserve that a system dialog may use up while it runs.
  if (gEngineResult == 0) NewMemReserve();
  return gEngineResult;
}

void Set3DEngineStartResult(int16_t result) { gEngineResult = result; }

/*
 * Prepares the host environment record and gives numbered access to its callback block.
 * ClearHostEnv must come before anything is filled in, because it wipes the whole record;
 * InitTextHostEnv does this itself and then installs the two text wrappers. GetHostSlot and
 * GetHostSlotName share one 1-based numbering, so a loop over it can pair each pointer with its
 * name.
 */
#include "script/host_env.h"

#include <cstring>

#include "base/string_lists.h"

namespace {

// Entry n - 1 names slot n, so the order must follow HostCallbacks exactly. An extra name fails to
// compile, but a missing one leaves a null pointer at the end.
const char* const kSlotNames[kHostSlotCount] = {
    "GetStrfText", "GetIndStr", "PutReportLine", "ResetWarnings", "PutWarning",
    "PutError", "GetModelSize", "GetColorValue", "GetDimFormat", "GetZoneCategory",
    "GetPlanName", "GetCurStoryName", "FindOpeningByUnId", "GetCleanIntersections", "GetZoneRelations",
    "DefineMaterial", "FindMaterial", "GetMaterialName", "DefineFill", "FindFill",
    "GetFillName", "CheckMaterialArgs", "GetMaterialTextureArg", "DefineLineType", "FindLineType",
    "GetLineTypeName", "DefineStyle", "FindStyle", "GetStyleName", "BeginBody3D",
    "EndBody3D", "ResetBody3D", "FlushBody3D", "MakeVoca", "HostCallMacro",
    "MakeLin", "MakeArc", "MakeCircle3D", "MakeRect", "MakeBlock",
    "MakeCylind", "MakeFrustum", "MakeSphere", "MakeEllips", "MakeCone",
    "MakeElbow", "CheckPolygon", "CutWithPlanes", "MakePrism", "MakeBPrism",
    "MakeFPrism", "MakePyramid", "MakeRevolve", "MakeSweep", "MakeTube",
    "MakeRuled", "MakeMesh", "MakeCoons", "MakeWall", "MakeCWall",
    "MakeBinary", "ReplayBinary", "MakeText3D", "MakeLight", "MakePicture",
    "MarkBodyBase", "PutVert", "PutVect", "PutEdge", "PutPgon",
    "PutPipg", "PutCoor", "PutLine", "PutTri", "DrawHotspot2",
    "DrawLine2", "DrawRect2", "DrawArc2", "DrawCircle2", "DrawSpline2",
    "DrawPoly2", "DrawText2", "MeasureText", "GetStyleHeight", "DrawFragment2",
    "Project2Begin", "Project2Run", "Project2End", "BeginProps", "EndProps",
    "PutDescriptor", "PutComponent", "GetSurfVol3D", "BeginChannels", "EndChannels",
    "OpenChannel", "InputChannel", "OutputChannel", "CloseChannel", "BeginUI",
    "EndUI", "UISize", "UIButton", "UIInfield", "UIOutfield",
    "BeginValues", "EndValues", "PutValues", "ShowStopPosition",
};

}  // namespace

void ClearHostEnv(QZLHostEnv* env) {
  if (env == nullptr) return;
  std::memset(env, 0, sizeof *env);
  env->EnvVersion = kHostEnvVersion;
}

void* GetHostSlot(const QZLHostEnv* env, int32_t n) {
  if (env == nullptr || n < 1 || n > kHostSlotCount) return nullptr;
  void* slot = nullptr;
  // The block is read as raw bytes because the slots have different function types. Slot 3 lies 2
  // * sizeof(void*) bytes in.
  std::memcpy(&slot, reinterpret_cast<const char*>(&env->callbacks) + (n - 1) * sizeof(void*), sizeof slot);
  return slot;
}

const char* GetHostSlotName(int32_t n) { return n >= 1 && n <= kHostSlotCount ? kSlotNames[n - 1] : ""; }

bool HostGetStrfText(char* buf, int16_t listId, int16_t n) {
  if (buf == nullptr) return false;
  if (GetStrfText(buf, listId, n)) return true;
  // Clearing the buffer keeps a caller from reading leftover text after a failed lookup.
  buf[0] = 0;
  return false;
}

bool HostGetIndStr(char* buf, int16_t listId, int16_t n) { return GetIndStr(buf, listId, n); }

void InitTextHostEnv(QZLHostEnv* env, int16_t scriptKind) {
  if (env == nullptr) return;
  // Clearing must precede the assignments below, or it would erase them.
  ClearHostEnv(env);
  env->ScriptKind = scriptKind;
  env->callbacks.GetStrfText = HostGetStrfText;
  env->callbacks.GetIndStr = HostGetIndStr;
}

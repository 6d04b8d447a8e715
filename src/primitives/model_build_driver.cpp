#include "primitives/model_build_driver.h"

#include <cmath>

#include "M/store/model_store.h"
#include "base/sounds.h"
#include "primitives/model_prims.h"
#include "primitives/prim_driver.h"
#include "windows/model_windows.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

// The conversion sends at most a few steps per element and drops them at the next element's start;
// a longer list is refused step by step (the abort flag stops the pass).
constexpr int32_t kMaxSteps = 13;
constexpr double kNoChange = 0.0001;
constexpr int16_t kBuildFlags = kConvFiltered | kConvIncremental | kConvCutModel;  // 0x25

Prim3DState gState{1, 1, 0, 0, 36, 0, 0, 0, 0, false};
int16_t gStepCodes[kMaxSteps] = {};
double gStepValues[kMaxSteps] = {};
// Begins refused because a build was under way: their ends are not the outer build's end, so that a
// build started while another runs cannot end it.
int32_t gRefusedBegins = 0;

void SlotBegin(int32_t, int32_t) {
  if (gState.buildUnderway) {
    PrimConv().abort = 1;
    ++gRefusedBegins;
    return;
  }
  gState.buildUnderway = true;
}

void SlotEnd() {
  if (gRefusedBegins > 0) {
    --gRefusedBegins;
    return;
  }
  if (!gState.buildUnderway) return;
  PlaySnd(2);
  gState.buildUnderway = false;
}

void SlotBeginPass(void*, int32_t* keptBodyCount, uint32_t*, uint8_t selOnly, uint8_t marqueeOnly) {
  if (Filter3DRec().wholeModel == 0 && (selOnly != 0 || marqueeOnly != 0)) *keptBodyCount = 0;
  // Dropping only the changed elements' bodies needs the element change log, which is not there
  // yet: the model is built anew.
  *keptBodyCount = 0;
  m3d::ClearModel(false);
}

bool SlotOpenWindow(void*, int32_t keptBodyCount) {
  tb::WindowPtr window = nullptr;
  if (keptBodyCount > 0) window = Get3DWinFor(CurWin(), 0);
  else window = OpenNamedWin(nullptr, nullptr, kWinKind3D, nullptr, true, false);
  SetPrimOutputWindow(window);
  return window != nullptr;
}

void SlotElemInfo(int16_t kind, int32_t index, int32_t sub, int32_t unId) {
  gState.ownerKind = kind;
  gState.ownerIndex = index;
  gState.ownerSub = sub;
  gState.ownerUnId = unId;
}

void StoreVar(int16_t index, double value) {
  if (index < 0 || index >= kPrimGlobalVars) return;
  double& v = PrimConv().vars[index];
  if (std::fabs(v - value) > kNoChange) v = value;
}
void SlotIntVar(int16_t index, int16_t value) { StoreVar(index, value); }
void SlotLenVar(int16_t index, double value) { StoreVar(index, value); }
void SlotRealVar(int16_t index, double value) { StoreVar(index, value); }
void SlotMaterial(int16_t m) { gState.material = m; }
void SlotPen(int16_t p) { gState.pen = p; }
void SlotLayer(int16_t l) { gState.layer = l; }
void SlotResol(int32_t n) { gState.resolution = n; }

void SlotXform(int16_t code, double value) {
  if (PrimConv().abort != 0) return;
  if (code >= 7 && code <= 9) {
    if (std::fabs(value - 1.0) < kNoChange) return;
  } else if (std::fabs(value) < kNoChange) {
    return;
  }
  if (code < 1 || code > 9 || gState.stepCount >= kMaxSteps) {
    PrimConv().abort = 1;
    return;
  }
  gStepCodes[gState.stepCount] = code;
  gStepValues[gState.stepCount] = value;
  ++gState.stepCount;
  ++PrimConv().xformCount;
}

void SlotAdd(double dx, double dy, double dz) {
  SlotXform(1, dx);
  SlotXform(2, dy);
  SlotXform(3, dz);
}

void SlotDel(int16_t n) {
  if (n <= 0) return;
  const int32_t drop = n > gState.stepCount ? gState.stepCount : n;
  gState.stepCount -= drop;
  PrimConv().xformCount = static_cast<int16_t>(PrimConv().xformCount - drop);
}

}  // namespace

void ResetPrimState() {
  gState.pen = 1;
  gState.layer = 1;
  gState.material = 0;
  gState.stepCount = 0;
}

PrimDriver Make3DBuildDriver() {
  PrimDriver d{};
  d.PrimBegin = SlotBegin;
  d.PrimEnd = SlotEnd;
  d.PrimBeginPass = SlotBeginPass;
  d.PrimOpenWindow = SlotOpenWindow;
  d.PrimElemInfo = SlotElemInfo;
  d.PrimIntVar = SlotIntVar;
  d.PrimLenVar = SlotLenVar;
  d.PrimRealVar = SlotRealVar;
  d.PrimMaterial = SlotMaterial;
  d.PrimPen = SlotPen;
  d.PrimLayer = SlotLayer;
  d.PrimResol = SlotResol;
  d.PrimDel = SlotDel;
  d.PrimAdd = SlotAdd;
  d.PrimXform = SlotXform;
  return d;
}

const Prim3DState& Get3DBuildState() { return gState; }

bool Get3DBuildStep(int32_t i, int16_t* code, double* value) {
  if (i < 0 || i >= gState.stepCount) return false;
  *code = gStepCodes[i];
  *value = gStepValues[i];
  return true;
}

tb::WindowPtr Build3DModelPrims(int16_t varValue, int32_t extraLevels) {
  ResetPrimState();
  InstallPrimDriver(Make3DBuildDriver(), nullptr);
  const Filter3D saved = Filter3DRec();
  const int16_t levels = static_cast<int16_t>(extraLevels < 0 ? 0 : (extraLevels > 100 ? 100 : extraLevels));
  tb::WindowPtr window = BuildModelPrims(1, kBuildFlags, 0, 0, varValue, levels);
  Filter3DRec() = saved;
  return window;
}

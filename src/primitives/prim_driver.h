// The primitive driver table: the 32 slots through which the conversion of the plan's construction
// elements hands every 3D primitive to its current consumer (the 3D model builder, a script writer,
// a dump writer), and the conversion state that drivers and converters share.
//
// Every slot may be empty; the conversion tests a slot before it calls it and skips an empty one.
// Lengths are metres, angles radians. Only PrimOpenWindow's result is read by the conversion; a driver
// reports its own failure by setting the abort flag.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

struct BodyBuildState;

struct PrimDriver {
  void (*PrimBegin)(int32_t context1, int32_t context2);
  void (*PrimEnd)();
  void (*PrimBeginPass)(std::vector<int32_t>* changedIds, int32_t* keptBodyCount, int64_t* changeStamp,
                        uint8_t selOnly, uint8_t marqueeOnly);
  bool (*PrimOpenWindow)(void* window, int32_t keptBodyCount);
  void (*PrimUpdateWindow)();
  void (*PrimElemInfo)(int16_t ownerKind, int32_t elemIndex, int32_t subIndex, int32_t unId);
  void (*PrimWall)(int16_t matA, int16_t matB, int16_t mat3D, int16_t matEdge, double height, double x1, double x2,
                   double x3, double x4, double thickness, int32_t holeCount, tb::Handle holes, tb::Handle holeFlags,
                   int32_t cutCount, tb::Handle cuts);
  void (*PrimWallArc)(int16_t matA, int16_t matB, int16_t mat3D, int16_t matEdge, double height, double x1,
                      double x2, double x3, double x4, double thickness, double radius, int32_t holeCount,
                      tb::Handle holes, tb::Handle holeFlags, int32_t cutCount, tb::Handle cuts);
  void (*PrimCallLibPart)(int32_t elemIndex, int32_t partIndex, tb::Handle params, int32_t cacheIndex, int32_t unId,
                          const char* idText, uint8_t runParamScript);
  void (*PrimSlab)(int16_t topMat, int16_t botMat, int16_t sideMat, double thickness, int32_t n, const double* x,
                   const double* y, const double* z, const int16_t* edgeStatus, const char* idText);
  void (*PrimRoof)(int16_t mat1, int16_t mat2, int16_t mat3, double thickness, int32_t n, const double* x,
                   const double* y, const double* edgeAngle, double a, double b, double c, double d, double rx1,
                   double rx2, double ry1, double ry2, double slope, const int16_t* edgeStatus, const char* idText);
  void (*PrimPrism)(int16_t topMat, int16_t botMat, int16_t sideMat, double height, double bendRadius, int32_t n,
                    const double* x, const double* y, const int16_t* status, const int16_t* edgeMats, int32_t kind,
                    const char* idText);
  void (*PrimLine)(double x1, double y1, double z1, double x2, double y2, double z2);
  void (*PrimPgon)(int32_t edgeCount, int32_t vectIndex, int32_t status, const int32_t* edges);
  void (*PrimEdge)(int32_t vert1, int32_t vert2, int32_t pgon1, int32_t pgon2, int32_t status);
  void (*PrimVert)(double x, double y, double z);
  void (*PrimVect)(double x, double y, double z);
  void (*PrimIntVar)(int16_t index, int16_t value);
  void (*PrimLenVar)(int16_t index, double value);
  void (*PrimRealVar)(int16_t index, double value);
  void (*PrimMaterial)(int16_t material);
  void (*PrimPen)(int16_t pen);
  void (*PrimLayer)(int16_t layer);
  void (*PrimComment)(const char* text);
  void (*PrimResol)(int32_t segments);
  void (*PrimDel)(int16_t n);
  void (*PrimAdd)(double dx, double dy, double dz);
  void (*PrimXform)(int16_t code, double value);
  void (*PrimBodyOpen)();
  void (*PrimBodyClose)();
  void (*PrimCutPlane)(int16_t pen, int16_t material, double a, double b, double c, double d);
  void (*PrimCutEnd)();
};
static_assert(sizeof(PrimDriver) == 32 * sizeof(void*));

// The global script variables the conversion sets (A_ .. Z_, A~ .. Z~).
constexpr int kPrimGlobalVars = 52;
// No story's level variables sent yet.
constexpr int16_t kNoLastStory = 32767;

// The conversion state shared by the drivers and the converters: module globals of the conversion.
extern int32_t gKeptBodyCount;     // bodies an incremental pass keeps; 0 builds from scratch
extern int64_t gModelChangeStamp;   // change-log stamp at which the kept model was built
extern uint8_t gPrimAbort;          // set by a failing driver or a user break: converters stop
extern int32_t gArcResol;           // the resolution last sent with PrimResol
extern int16_t gXformCount;         // transformations in effect
extern int16_t gLastStory;          // story whose level variables were sent last
// The same state by field, for the callers that hand it around whole.
struct PrimConvState {
  int32_t& keptBodyCount;
  int64_t& modelChangeStamp;
  uint8_t& abort;
  int32_t& arcResol;
  int16_t& xformCount;
  int16_t& lastStory;
  double (&vars)[kPrimGlobalVars];  // the global script variables of the pass
  uint8_t& instanceError;           // a library part's script failed during the pass
};
PrimConvState& PrimConv();

// Body-building state words the conversion touches: the leading status word (0 before a free-form
// body), the line-body kind (3600 curved, 3500 straight wall frame lines) and the current body's
// vector range.
void SetBodyStatusWord(uint16_t status);
void SetLineBodyKind(int16_t kind);
// The index, within the current body, of the vector sent last (last - first + 1 of its range).
int32_t LastSentVectIndex();

// Start-up: the current table (empty) and the saved environment variables. 0, or -108.
int16_t InitPrimDriver();
// Makes a copy of table the current driver; resets the kept-body count and the change stamp and
// hands out the body-building state record of the conversion (state may be null).
void InstallPrimDriver(const PrimDriver& table, BodyBuildState** state);
const PrimDriver& CurPrimDriver();

// Calls a slot of the current table when it is filled: CallPrim(&PrimDriver::PrimPen, pen).
template <typename F, typename... Args>
void CallPrim(F PrimDriver::*slot, Args... args) {
  const F f = CurPrimDriver().*slot;
  if (f != nullptr) f(args...);
}
// The transformations as the conversion sends them: skipped when they change nothing (a move or turn
// within 0.0001 of 0, a scale within 0.0001 of 1, a translation with all three parts near 0).
void SendPrimXform(int16_t code, double value);
void SendPrimAdd(double dx, double dy, double dz);
// The variable slots (17, 18, 19) when filled.
void SendIntVarPrim(int16_t index, int16_t value);
void SendLenVarPrim(int16_t index, double value);
void SendRealVarPrim(int16_t index, double value);
// Drops the transformations in effect (PrimDel of gXformCount, also when it is 0).
void SendPrimDelAll();

// The environment variables (0, 13, 14, 15, 36..41, 45, 46) kept around a library part's run.
void SaveEnvVars();
void RestoreEnvVars();

// Tests: the table emptied, the state cleared.
void ResetPrimDriver();

// The engine's run block: the copy of the host environment of the run in progress and the drawing
// state that script statements change and graphic commands read (arc resolution, pen, attributes,
// MODEL and SHADOW, BOX, SFLINE, item counters, POSITION, the transformation, the inline definition
// tables, the body builder state and the in-memory script source).
//
// One block lives from engine start to engine stop. Every other part of the engine reaches the host
// only through this block's copy of the callback slots. A failed host callback gives -1 without a
// message of its own; refused settings give warnings and keep their previous values.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "script/def_tables.h"
#include "script/body_build_state.h"
#include "script/host_env.h"

// Kind 1: a host attribute index. Kind 2: the host index an inline definition received. Kind 0: the
// number of an inline definition not yet passed to the host.
struct AttrRef {
  int16_t kind;
  int16_t value;
};

enum : int32_t {
  kResolRadius = 0,
  kResolToler = 1,
  kResolCount = 2,
};

struct RunBlock {
  QZLHostEnv env;
  int32_t resolMode;
  double resolR1;
  double resolR2;
  int32_t resolN1;
  int32_t resolN2;
  double surf3D;
  double vol3D;
  int16_t position;
  AttrRef curMaterial;
  AttrRef curFill;
  AttrRef curLineType;
  AttrRef curStyle;
  int32_t modelMode;
  int32_t shadowMode;
  int32_t shadowKind;
  int16_t pen;
  int16_t cmdMode;
  int32_t vertCount;
  int32_t vectCount;
  int32_t edgeCount;
  int32_t sfLineCount;
  DefTable defTables[5];  // MATERIAL, FILL, LINE_TYPE, STYLE, TEXTURE
  Transf transf;
  BodyBuildState build;
  int32_t bodyCounter;
  int32_t reportLines;  // PRINT lines this run has reported
  uint8_t boxFlag;
  // In-memory script source.
  uint8_t srcInMemory;
  int16_t srcKind;
  tb::Handle srcHandle;
  int32_t srcLength;
  int32_t srcPos;
  int32_t srcEnd;
};

int16_t NewRunBlock();
void DisposeRunBlock();
RunBlock* GetRunBlock();
// The host slots of the current run (zeroed slots while no block exists).
const HostCallbacks& HostSlots();

// env must be given; its CheckMode is also kept in an engine flag that the compiler reads.
int16_t SetRunEnv(int16_t mode, const QZLHostEnv* env);
uint8_t GetEngineCheckMode();
int16_t BeginRunBlock();
int16_t EndRunBlock();

int16_t SetResolution(int32_t mode, int32_t countA, double radiusA, double radiusB, int32_t countB);
void GetResolution(int32_t* mode, double* r1, double* r2, int32_t* n1, int32_t* n2);
int32_t ArcSegments(double r);
int32_t ResolSegments();
int16_t SetRunPen(double pen);
int16_t GetRunPen();
int16_t SetModelMode(int32_t mode);
int32_t GetModelMode();
int16_t SetShadowMode(int32_t mode, int32_t kind);
void GetShadowMode(int32_t* mode, int32_t* kind);
int16_t CheckBox3D(double x1, double x2, double y1, double y2, double z1, double z2);
void SetBoxFlag(uint8_t flag);
uint8_t GetBoxFlag();
int16_t SetSfLineCount(int32_t n);
int32_t GetSfLineCount();
void SetPosition(int16_t n);
void SetAttrRef(int16_t kind, AttrRef ref);
void GetAttrRef(int16_t kind, AttrRef* ref);
int16_t SetRunTransf(const double matrix[12], bool saveFlag);
int16_t BeginBodyItems();
int16_t SetBodyCounter(int32_t n);
int16_t ForceFlushBody();
// Closes the body built so far (forceFlush set for the flush, then the body-limit rule): the flush of
// BODY's neighbours CUTPLANE and CUTEND. 0, or -1 when the flush failed.
int16_t FlushBodyNow();
int16_t SetMacroSource(tb::Handle source, int16_t kind);
int16_t CallResetWarnings(const QZLSource* source, const void* params, int32_t paramLen);
// For a 3D run of a script that is not in memory: the part file's header read again.
int16_t CheckStoredCode(const QZLSource* part);
int16_t GetScriptKind();
void SetScriptKind(int16_t kind);
void GetEnvVersion(int32_t* out);

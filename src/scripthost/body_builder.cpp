/*
 * Collects script items into the body described by BodyBuildState and turns that state into a
 * stored model body. BeginBody3D comes first and EndBody3D last, since they set up and free the
 * cutting plane list. Between them FlushBody3D either leaves the body open or completes, stores,
 * checks and cuts it as the state asks, then resets the state for the next one. The index bases
 * and message procedures are file statics, shared by whatever state is passed in.
 */
#include "scripthost/body_builder.h"

#include <cstring>

#include "M/store/cut_dispatch.h"
#include "M/store/cut_records.h"
#include "M/store/model_arrays.h"
#include "base/fail_code.h"
#include "script/cut_planes.h"
#include "scripthost/basic_bodies.h"
#include "scripthost/cone_body.h"
#include "scripthost/sphere_body.h"
#include "scripthost/model_builder.h"
#include "scripthost/polygon_check.h"
#include "scripthost/bent_prism.h"
#include "scripthost/prism_body.h"
#include "scripthost/prim_items.h"
#include "scripthost/fprism_body.h"
#include "scripthost/pyramid_body.h"
#include "scripthost/ruled_body.h"
#include "scripthost/revolve_body.h"
#include "scripthost/mesh_body.h"
#include "scripthost/sweep_body.h"

namespace {

BodyIndexBases gBases{};
BuildTextProc gFetch = nullptr;
BuildMsgSinkProc gSink = nullptr;

}  // namespace

// First 0 with last -1 marks an empty item range, and first 0 is what MarkBodyBase and the flush
// test. The active cutting planes are left alone, so they go on to cut the next body too.
int16_t ResetBody3D(BodyBuildState* st) {
  st->status = st->modelKind == 1 ? kBodySurface : 0;
  st->bodyExtra = 0;
  st->bodyPen = 0;
  st->bodyMat = 0;
  st->pgonFirst = st->pedgFirst = st->edgeFirst = st->vertFirst = st->vectFirst = 0;
  st->pgonLast = st->pedgLast = st->edgeLast = st->vertLast = st->vectLast = -1;
  st->sumPgons = st->sumPedgs = st->sumEdges = 0;
  std::memset(st->coorRef, 0, sizeof st->coorRef);
  st->coorKind = 0;
  st->forceFlush = st->newBodyReq = st->nextSolid = st->autoStatus = st->hasOpen = 0;
  st->hasSolid = st->primAdded = st->orientReq = st->openPgon = st->coplanarReq = 0;
  st->bodyType = kBodyTypeUnset;
  gBases = BodyIndexBases{};
  // The model arrays live in memory whole, so no access windows need opening here.
  return 0;
}

int16_t BeginBody3D(BodyBuildState* st) {
  ResetBody3D(st);
  st->modelKind = 2;
  if (InitCutPlaneList(st) != 0) return kFail;
  ResetRepeatCheck();
  ResetLineChain();
  return 0;
}

int16_t EndBody3D(BodyBuildState* st) {
  FreeCutPlaneList(st);
  return 0;
}

// Each base is the number of items already in the open body: with vertFirst 101 and vertLast 108
// the vertex base is 8, so the script's next vertex is the body's ninth.
int16_t MarkBodyBase(BodyBuildState* st) {
  gBases.vert = st->vertFirst == 0 ? 0 : st->vertLast - st->vertFirst + 1;
  gBases.vect = st->vectFirst == 0 ? 0 : st->vectLast - st->vectFirst + 1;
  gBases.edge = st->edgeFirst == 0 ? 0 : st->edgeLast - st->edgeFirst + 1;
  gBases.pgon = st->pgonFirst == 0 ? 0 : st->pgonLast - st->pgonFirst + 1;
  return 0;
}

BodyIndexBases GetBodyIndexBases() { return gBases; }

int16_t MakeVoca(int32_t a, int32_t b, int32_t c, int16_t d, int16_t e, int16_t f, int16_t g) {
  SetVocaRecord(a, b, c, d, e, f, g);
  return 0;
}

void SetBuildMsgProcs(BuildTextProc fetch, BuildMsgSinkProc sink) {
  gFetch = fetch;
  gSink = sink;
}

void ClearBuildMsgProcs() {
  gFetch = nullptr;
  gSink = nullptr;
}

// A bodyPen of 0 or less means not chosen yet. Pens 3, 3, 5 leave bodyPen at 3 and set
// kBodyManyPens at the third call.
void ApplyPenRule(BodyBuildState* st, int16_t pen) {
  if (pen == st->bodyPen) return;
  if (st->bodyPen <= 0) st->bodyPen = pen;
  else st->status |= kBodyManyPens;
}

void ApplyMaterialRule(BodyBuildState* st, int16_t material) {
  if (st->modelKind == 0 || material == st->bodyMat) return;
  if (st->bodyMat <= 0) st->bodyMat = material;
  else st->status |= kBodyManyMaterials;
}

int16_t FlushBody3D(BodyBuildState* st, int32_t) {
  // Resetting clears the status word, so the shading bits are saved here and put back for the next
  // body.
  const uint16_t shading = st->status & kBodyShadingMask;
  auto resetKeepingShading = [&]() {
    ResetBody3D(st);
    st->status = static_cast<uint16_t>(st->status | shading);
  };
  if ((st->status & kBodyAddFailed) != 0) {
    DiscardBody(st);
    resetKeepingShading();
    return kFail;
  }
  // Without vertices there is nothing to store. Unless the flush is forced, the state stays as it
  // is, so pending requests and the pen still apply to items added later.
  if (st->vertFirst == 0 || st->vertLast - st->vertFirst < 0) {
    if (st->forceFlush) resetKeepingShading();
    return 0;
  }
  // The size rule closes a body from 1202 vertices on (last - first above 1200), but never one
  // holding script primitives, whose later items may still refer to earlier ones by number. Active
  // cutting planes close the body at every flush that finds vertices.
  const bool closeNow = st->forceFlush || (st->hasSolid && !st->nextSolid) || (st->hasOpen && st->nextSolid) ||
                        (st->primAdded && st->newBodyReq) || (st->vertLast - st->vertFirst > 1200 && !st->primAdded) ||
                        st->cutPlanes.count > 0;
  if (!closeNow) return 0;
  // A break polled during the flush ends it: the body is not stored and the run stops with its
  // break error.
  BeginFlushBreakPoll();
  struct PollEnd {
    ~PollEnd() { EndFlushBreakPoll(); }
  } pollEnd;
  auto broken = [&]() {
    DiscardBody(st);
    resetKeepingShading();
    return kFlushBreak;
  };
  FillEmptyRanges(st);
  const bool allLinked = ResolveEdgePgons(st);
  if (FlushBroken()) return broken();
  const bool closed = allLinked && !st->openPgon;
  double box[6];
  // Kind 99 marks a body that received more than one texture reference, so like kind 0 it gets
  // default coordinates, derived from the box computed just before.
  if (st->coorKind == 0 || st->coorKind == 99) {
    CalcBodyBox(st, box, true);
    if (AddDefaultCoor(st, box) != 0) {
      DiscardBody(st);
      resetKeepingShading();
      return kFail;
    }
  } else {
    CalcBodyBox(st, box, false);
  }
  bool check = false;
  // The computed status replaces the collected bits, so shading is merged in again. Otherwise
  // kBodyCheckTopology is only a request and is removed before the body is stored.
  if (st->autoStatus) {
    st->status = static_cast<uint16_t>(CalcBodyStatus(st) | shading);
    check = true;
  } else {
    check = (st->status & kBodyCheckTopology) != 0;
    st->status &= static_cast<uint16_t>(~kBodyCheckTopology);
  }
  if (check || st->orientReq) OrientBodyPgons(st);
  if (st->coplanarReq) MarkCoplanarEdges(st);
  if (FlushBroken()) return broken();
  // Set only now, because the computed status above would have overwritten it.
  if (closed) st->status |= kBodyClosed;
  int32_t body = StoreBody(st, box);
  if (body > 0 && check) {
    char text[kBodyCheckTextSize];
    int16_t r = CheckBody(body, gFetch, text);
    if (FlushBroken()) {
      DeleteBody(body);
      return broken();
    }
    // A body that fails the check is deleted and reported, but the flush still returns 0 and the
    // run goes on; body = 0 also skips the cutting below.
    if (r == kFail) {
      DeleteBody(body);
      if (text[0] != 0 && gSink != nullptr) gSink(text);
      body = 0;
    } else if (text[0] != 0 && st->primAdded && gSink != nullptr) {
      gSink(text);
    }
  }
  // The active cutting records of the script cut the body just stored (a body cut away entirely is
  // dropped from the model).
  bool failed = body < 0;
  if (body > 0 && st->cutPlanes.count > 0) {
    bool unchanged = true;
    if (m3d::CutBuiltBody(body, CutPlaneRecs(st), st->cutPlanes.count, &unchanged) != 0) failed = true;
  }
  resetKeepingShading();
  return failed ? kFail : 0;
}

int16_t CheckCutPolygon(int32_t n, const Coord3D* points, double a, double b, double c, double d,
                        const Coord3D* direction, int16_t* problem) {
  *problem = 0;
  // CheckPrismCut takes the direction by reference, so a null one has to be answered here.
  if (direction == nullptr) {
    *problem = 2;
    return kFail;
  }
  return m3d::CheckPrismCut(n, points, a, b, c, d, *direction, problem);
}

void FillBody3DSlots(HostCallbacks* slots) {
  slots->CutWithPlanes = CheckCutPolygon;
  slots->BeginBody3D = BeginBody3D;
  slots->EndBody3D = EndBody3D;
  slots->ResetBody3D = ResetBody3D;
  slots->FlushBody3D = FlushBody3D;
  slots->MarkBodyBase = MarkBodyBase;
  slots->MakeVoca = MakeVoca;
  slots->PutVert = PutVert;
  slots->PutVect = PutVect;
  slots->PutEdge = PutEdge;
  slots->PutPgon = PutPgon;
  slots->PutCoor = PutCoor;
  slots->PutLine = PutLine;
  slots->PutTri = PutTri;
  slots->MakeLin = MakeLin;
  slots->MakeBlock = MakeBlock;
  slots->MakeRect = MakeRect;
  slots->MakeCircle3D = MakeCircle3D;
  slots->MakeArc = MakeArc;
  slots->MakeCylind = MakeCylind;
  slots->CheckPolygon = CheckPolygon;
  slots->MakePrism = MakePrism;
  slots->MakeBPrism = MakeBPrism;
  slots->MakeFPrism = MakeFPrism;
  slots->MakePyramid = MakePyramid;
  slots->MakeRuled = MakeRuled;
  slots->MakeRevolve = MakeRevolve;
  slots->MakeSweep = MakeSweep;
  slots->MakeTube = MakeTube;
  slots->MakeMesh = MakeMesh;
  slots->MakeCoons = MakeCoons;
  slots->MakeFrustum = MakeFrustum;
  slots->MakeCone = MakeCone;
  slots->MakeSphere = MakeSphere;
  slots->MakeEllips = MakeEllips;
  slots->MakeElbow = MakeElbow;
}

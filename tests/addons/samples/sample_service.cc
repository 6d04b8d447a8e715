// A sample add-on (a service, or with another record a script data channel), built against the
// published add-on header alone. When it is loaded it reports, through the host's report-line
// function, the kind and document of the call it was loaded for, so that a run shows that its code
// was reached and what the environment record told it.
//
// Built as the service (MX_SAMPLE_SERVICE_RUN), its run works on the plan through the host's service
// table: with elements selected it draws a line, a fill and a text of its run's number in one
// undoable change, and counts its runs in the project data it stores. Built as the placing sample
// (MX_SAMPLE_PLACE) it has the user place a hotspot with the hotspot tool. Built as the model sample
// (MX_SAMPLE_MODEL) it asks the host's model, polygon, triangle and text-reading services and writes
// their answers as one text on the plan. Built as the render sample (MX_SAMPLE_RENDER) it asks the
// host for pictures rendered from eye points and writes the answers as a text; as the marquee sample
// (MX_SAMPLE_MARQUEE) it writes the selection the host reports, a marquee's shape with it.
#include <stdio.h>
#include <string.h>

#include "murvidax_addon.h"

#ifdef MX_SAMPLE_SERVICE_RUN
namespace {

const AddOnServices* gServices = nullptr;
MXDisposeBlockProc gDisposeBlock = nullptr;

int16_t Begin() { return 0; }

#ifdef MX_SAMPLE_MODEL
// Built as the model sample: the host's model, polygon and text services, their answers written as
// one text on the plan.
int16_t CountBody(int32_t, int32_t value) { return value == 0 ? 0 : 1; }
int32_t gBodies = 0;
int16_t TallyBody(int32_t, int32_t) { return ++gBodies, 0; }

// Two figures: squares of side 2 from x 0 and from x 2 (they share an edge), and their results.
ApiFigVertex gSquares[2][4];
const ApiFigVertex* SquareA(int32_t i) { return i >= 1 && i <= 4 ? &gSquares[0][i - 1] : nullptr; }
const ApiFigVertex* SquareB(int32_t i) { return i >= 1 && i <= 4 ? &gSquares[1][i - 1] : nullptr; }
ApiFigVertex gOut[64];
int32_t gOutCount = 0;
ApiFigure gResult;
int32_t gResults = 0;
int16_t KeepVertex(int32_t* slot, const ApiFigVertex* v) {
  if (gOutCount >= 64) return 1;
  gOut[gOutCount] = *v;
  *slot = ++gOutCount;
  return 0;
}
int16_t KeepFigure(const ApiFigure* f) { return gResult = *f, ++gResults, 0; }
const ApiFigVertex* OutAt(int32_t i) { return i >= 1 && i <= gOutCount ? &gOut[i - 1] : nullptr; }

void MakeSquares() {
  for (int k = 0; k < 2; ++k) {
    const double x0 = 2.0 * k;
    const double xs[4] = {x0, x0 + 2, x0 + 2, x0}, ys[4] = {0, 0, 2, 2};
    for (int i = 0; i < 4; ++i) {
      memset(&gSquares[k][i], 0, sizeof gSquares[k][i]);
      gSquares[k][i].x = xs[i];
      gSquares[k][i].y = ys[i];
    }
    gSquares[k][3].flags = 2;
  }
}

int16_t Run(const void*) {
  char summary[256];
  // The model of the plan: its bodies, walked; the walk stopped by the procedure's answer; the
  // lights; the marks cleared; the model cut by the plane z = 1.
  const int16_t built = gServices->BuildPlanModel(0);
  gBodies = 0;
  const int16_t walked = gServices->WalkModelItems(TallyBody, 0);
  const int16_t stopped = gServices->WalkModelItems(CountBody, 7);
  const int32_t lights = gServices->CountRenderLights(0, 1, 1000);
  const int16_t cleared = gServices->ClearBodyMarks();
  const double plane[4] = {0, 0, 1, 1};
  const int16_t cut = gServices->CutModelByPlane(plane);
  const int32_t bodiesBeforeCut = gBodies;
  gBodies = 0;
  gServices->WalkModelItems(TallyBody, 0);
  gServices->EndPlanModel();
  // The polygon services: the relation of the squares, their union and its area.
  MakeSquares();
  ApiFigure a, b;
  memset(&a, 0, sizeof a);
  memset(&b, 0, sizeof b);
  a.first = b.first = 1;
  a.last = b.last = 4;
  int16_t relation = -1, unionRelation = -1;
  gServices->InitIsect();
  const int16_t related = gServices->IsectFigures2(&a, SquareA, &b, SquareB, &relation);
  const int16_t united = gServices->IsectFigures4(&a, SquareA, &b, SquareB, KeepVertex, KeepFigure, &unionRelation);
  double area = 0;
  const int16_t measured = gResults == 1 ? gServices->FigureMeasure(&gResult, OutAt, &area) : -1;
  int16_t inside = -1;
  const ApiCoord middle = {2.0, 1.0};
  if (gResults == 1) gServices->PointInFigure(&gResult, OutAt, &middle, 0, &inside);
  // A square of side 4 with a square hole of side 2, cut into triangles; their area.
  const ApiCoord ring[11] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}};
  const int32_t ends[3] = {0, 5, 10};
  ApiTriangles tris;
  memset(&tris, 0, sizeof tris);
  const int16_t decomposed = gServices->DecompPolygon(2, ends, 10, ring, &tris);
  double triArea = 0;
  for (int32_t t = 0; t < tris.count && tris.coords != nullptr; ++t) {
    const ApiCoord* p = tris.coords + 3 * t;
    triArea += ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2.0;
  }
  if (tris.coords != nullptr && gDisposeBlock != nullptr) gDisposeBlock(tris.coords);
  // A text made and read back.
  if (gServices->BeginApiChange() != 0) return -1111;
  ApiText text;
  memset(&text, 0, sizeof text);
  text.head.type = MX_API_TEXT;
  text.head.size = sizeof text;
  text.head.status = 1;
  text.head.layer = 1;
  text.anchor = ApiCoord{0, -4};
  text.width = 4.0;
  text.charHeight = 0.25;
  text.spacing = -1.0;
  text.slant = 1.5707963267948966;
  text.font = 1;
  text.byLines = 1;
  text.anchorPos = 7;
  text.text = "read me";
  int16_t err = gServices->NewApiElem(&text.head, nullptr, nullptr, nullptr);
  ApiText back;
  memset(&back, 0, sizeof back);
  back.head.type = MX_API_TEXT;
  back.head.size = sizeof back;
  back.head.index = text.head.index;
  const int16_t read = err == 0 ? gServices->GetApiElem(&back.head) : err;
  snprintf(summary, sizeof summary,
           "model %d walk %d bodies %d stop %d lights %d marks %d cut %d after %d | relation %d %d union %d %d "
           "figures %d area %d %.2f inside %d | triangles %d %d %.2f | read %d [%s] %.2f",
           built, walked, (int)bodiesBeforeCut, stopped, (int)lights, cleared, cut, (int)gBodies, related, relation,
           united, unionRelation, (int)gResults, measured, area, inside, decomposed, (int)tris.count, triArea, read,
           back.text != nullptr ? back.text : "", back.charHeight);
  if (back.text != nullptr && gDisposeBlock != nullptr) gDisposeBlock(const_cast<char*>(back.text));
  ApiText report = text;
  report.anchor = ApiCoord{0, -5.5};
  report.width = 40.0;
  report.text = summary;
  if (err == 0) err = gServices->NewApiElem(&report.head, nullptr, nullptr, nullptr);
  gServices->EndApiChange();
  return err;
}
#elif defined(MX_SAMPLE_MARQUEE)
// Built as the marquee sample: the selection as the host reports it (a polygon marquee's points, a
// rectangle's corners, a rotated rectangle's corners and turn), written as one text on the plan.
int16_t Run(const void*) {
  ApiSelection sel;
  memset(&sel, 0, sizeof sel);
  const int16_t got = gServices->GetApiSelection(&sel);
  char summary[256];
  int n = snprintf(summary, sizeof summary, "sel %d kind %d", got, (int)sel.kind);
  if (sel.kind == 2 && sel.u.polygon != NULL) {
    n += snprintf(summary + n, sizeof summary - (size_t)n, " points %d:", (int)sel.points);
    for (int32_t i = 0; i < sel.points && i < 8 && n < 200; ++i) {
      n += snprintf(summary + n, sizeof summary - (size_t)n, " %.2f,%.2f", sel.u.polygon[i].x, sel.u.polygon[i].y);
    }
    if (gDisposeBlock != nullptr) gDisposeBlock(sel.u.polygon);
  } else if (sel.kind == 3 || sel.kind == 4) {
    double turn = 0;
    memcpy(&turn, sel.rotation, sizeof turn);
    snprintf(summary + n, sizeof summary - (size_t)n, " %.2f,%.2f %.2f,%.2f turn %.4f", sel.u.corners[0].x,
             sel.u.corners[0].y, sel.u.corners[1].x, sel.u.corners[1].y, turn);
  }
  if (gServices->BeginApiChange() != 0) return -1111;
  ApiText text;
  memset(&text, 0, sizeof text);
  text.head.type = MX_API_TEXT;
  text.head.size = sizeof text;
  text.head.status = 1;
  text.head.layer = 1;
  text.anchor = ApiCoord{0, -8};
  text.width = 20.0;
  text.charHeight = 0.25;
  text.spacing = -1.0;
  text.slant = 1.5707963267948966;
  text.font = 1;
  text.byLines = 1;
  text.anchorPos = 7;
  text.text = summary;
  const int16_t err = gServices->NewApiElem(&text.head, nullptr, nullptr, nullptr);
  gServices->EndApiChange();
  return err;
}
#elif defined(MX_SAMPLE_RENDER)
// Built as the render sample: pictures asked from three eye points (one not a number, one on the
// view's target, one in front of the plan's origin), the answers written as one text on the plan.
int16_t Run(const void*) {
  const double nan = __builtin_nan("");
  const double notANumber[3] = {1.0, nan, 1.0};
  const double onTarget[3] = {0.0, 0.0, 1.7};
  const double inFront[3] = {2.5, -12.0, 1.35};
  const int16_t bad = gServices->RenderFromPoint(notANumber);
  const int16_t none = gServices->RenderFromPoint(nullptr);
  const int16_t same = gServices->RenderFromPoint(onTarget);
  const int16_t made = gServices->RenderFromPoint(inFront);
  char summary[96];
  snprintf(summary, sizeof summary, "render %d %d %d %d", bad, none, same, made);
  if (gServices->BeginApiChange() != 0) return -1111;
  ApiText text;
  memset(&text, 0, sizeof text);
  text.head.type = MX_API_TEXT;
  text.head.size = sizeof text;
  text.head.status = 1;
  text.head.layer = 1;
  text.anchor = ApiCoord{0, -4};
  text.width = 10.0;
  text.charHeight = 0.25;
  text.spacing = -1.0;
  text.slant = 1.5707963267948966;
  text.font = 1;
  text.byLines = 1;
  text.anchorPos = 7;
  text.text = summary;
  const int16_t err = gServices->NewApiElem(&text.head, nullptr, nullptr, nullptr);
  gServices->EndApiChange();
  return err;
}
#else
int16_t Run(const void* data) {
  if (gServices == nullptr) return -1111;
#ifdef MX_SAMPLE_PLACE
  // Built as the placing sample: a hotspot on layer 1 placed where the user clicks.
  (void)data;
  if (gServices->BeginApiChange() != 0) return -1111;
  ApiHotspot hot;
  memset(&hot, 0, sizeof hot);
  hot.head.type = MX_API_HOTSPOT;
  hot.head.size = sizeof hot;
  hot.head.status = 1;
  hot.head.layer = 1;
  gServices->PlaceApiElem(&hot.head);
  gServices->EndApiChange();
  return 0;
#endif
  int32_t runs = 0;
  if (data != nullptr) memcpy(&runs, data, sizeof runs);
  if (runs < 0 || runs > 100000) runs = 0;  // stored data of another kind counts from the start
  ++runs;
  gServices->PutAddOnDataCallBack(&runs, sizeof runs);
  ApiSelection sel;
  if (gServices->GetApiSelection(&sel) != 0 || sel.kind != 1) return 0;
  if (gServices->BeginApiChange() != 0) return -1111;
  ApiLine line;
  memset(&line, 0, sizeof line);
  line.head.type = MX_API_LINE;
  line.head.size = sizeof line;
  line.head.status = 1;
  line.head.layer = 1;
  line.head.lineType = 1;
  line.begin = ApiCoord{0, -2};
  line.end = ApiCoord{5, -2};
  int16_t err = gServices->NewApiElem(&line.head, nullptr, nullptr, nullptr);
  ApiFill fill;
  memset(&fill, 0, sizeof fill);
  fill.head.type = MX_API_FILL;
  fill.head.size = sizeof fill;
  fill.head.layer = 1;
  fill.poly.contourPen = 1;
  fill.poly.fillPen = 1;
  fill.poly.fillIndex = 1;
  fill.poly.points = 5;
  fill.poly.ends = 1;
  const ApiCoord coords[6] = {{0, 0}, {1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}};
  const int32_t ends[2] = {0, 5};
  if (err == 0) err = gServices->NewApiElem(&fill.head, coords, ends, nullptr);
  // A text of the run's number, each run's 2 m right of the one before, below the line.
  char number[16];
  snprintf(number, sizeof number, "%d", (int)runs);
  ApiText text;
  memset(&text, 0, sizeof text);
  text.head.type = MX_API_TEXT;
  text.head.size = sizeof text;
  text.head.status = 1;
  text.head.layer = 1;
  text.anchor = ApiCoord{2.0 * (runs - 1), -3.2};
  text.width = 1.0;
  text.charHeight = 0.4;
  text.spacing = -1.0;
  text.slant = 1.5707963267948966;
  text.font = 1;
  text.byLines = 1;
  text.anchorPos = 7;
  text.text = number;
  if (err == 0) err = gServices->NewApiElem(&text.head, nullptr, nullptr, nullptr);
  gServices->EndApiChange();
  return err;
}
#endif

int16_t End(int16_t result) { return result; }

}  // namespace
#endif

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
#ifdef MX_SAMPLE_SERVICE_RUN
  gDisposeBlock = reinterpret_cast<MXDisposeBlockProc>(env->DisposeBlock);
#endif
  if (env->AddOnLogLine != nullptr) {
    char text[96];
    snprintf(text, sizeof text, "Sample add-on loaded: kind %d, document %d", env->kind, env->document);
    env->AddOnLogLine(text, 1, 0);
  }
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
#ifdef MX_SAMPLE_SERVICE_RUN
  if (exported == nullptr) return -1111;
  ServiceAddOnFuncs* f = static_cast<ServiceAddOnFuncs*>(exported);
  f->ServiceBegin = Begin;
  f->ServiceRun = Run;
  f->ServiceEnd = End;
#else
  (void)exported;
#endif
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
#ifdef MX_SAMPLE_SERVICE_RUN
  gServices = static_cast<const AddOnServices*>(imported);
#else
  (void)imported;
#endif
  return 0;
}

}  // extern "C"

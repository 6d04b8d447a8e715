// A sample add-on (a service, or with another record a script data channel), built against the
// published add-on header alone. When it is loaded it reports, through the host's report-line
// function, the kind and document of the call it was loaded for, so that a run shows that its code
// was reached and what the environment record told it.
//
// Built as the service (MX_SAMPLE_SERVICE_RUN), its run works on the plan through the host's service
// table: with elements selected it draws a line, a fill and a text of its run's number in one
// undoable change, and counts its runs in the project data it stores. Built as the placing sample
// (MX_SAMPLE_PLACE) it has the user place a hotspot with the hotspot tool.
#include <stdio.h>
#include <string.h>

#include "murvidax_addon.h"

#ifdef MX_SAMPLE_SERVICE_RUN
namespace {

const AddOnServices* gServices = nullptr;

int16_t Begin() { return 0; }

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

int16_t End(int16_t result) { return result; }

}  // namespace
#endif

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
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

// A recording file add-on, built against the published add-on header alone: it writes every call the
// host makes, with its arguments, as one line of the document, so that a test reads back what the
// 3D model interface handed over and in which order. What it answers comes from a fixture file beside
// it ("<add-on>.fixture"): a line "options N" gives the options word it answers (default 0x100,
// body by body), a line "close N" the result its close gives (default: the result it was handed), a
// line "progress N" makes the end of each pass report a phase of its own of N steps through the
// host's progress functions, polling for the user's break after each step.
// A non-zero close result is also reported to the add-on log as an error line.
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "murvidax_addon.h"

namespace {

AddOnEnvRec gEnvCopy;
const AddOnEnvRec* gEnv = nullptr;
const AddOnModelTable* gTable = nullptr;
FILE* gFile = nullptr;
int32_t gOptions = MX_OPT_BODIES;
bool gHasClose = false;
int16_t gClose = 0;
int32_t gProgressSteps = 0;

// The fixture beside the add-on's own file.
void ReadFixture() {
  gOptions = MX_OPT_BODIES;
  gHasClose = false;
  gProgressSteps = 0;
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ReadFixture), &info) == 0 || info.dli_fname == nullptr) return;
  char path[4096];
  if (snprintf(path, sizeof path, "%s.fixture", info.dli_fname) >= static_cast<int>(sizeof path)) return;
  FILE* f = fopen(path, "r");
  if (f == nullptr) return;
  char line[128];
  while (fgets(line, sizeof line, f) != nullptr) {
    long v = 0;
    if (sscanf(line, "options %li", &v) == 1) gOptions = static_cast<int32_t>(v);
    if (sscanf(line, "close %li", &v) == 1) gHasClose = true, gClose = static_cast<int16_t>(v);
    if (sscanf(line, "progress %li", &v) == 1 && v > 0 && v <= 100000) gProgressSteps = static_cast<int32_t>(v);
  }
  fclose(f);
}

void Put(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Put(const char* format, ...) {
  if (gFile == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(gFile, format, args);
  va_end(args);
  fputc('\n', gFile);
}

int16_t Open(const char* path, const char* name, int16_t mode) {
  if (path == nullptr || path[0] == '\0') return -43;
  ReadFixture();
  gFile = fopen(path, mode == 3 ? "rb" : "w");
  if (gFile == nullptr) return -36;
  Put("Open %s %d", name != nullptr ? name : "", mode);
  return 0;
}

int16_t Options(const FileAddOnCall* call, int32_t* options, int16_t* item, const void* data) {
  if (options == nullptr) return -1111;
  *options = gOptions;
  if (item != nullptr) *item = 1;
  Put("Options %d 0x%x %s", call != nullptr ? call->operation : -1, static_cast<unsigned>(gOptions),
      data != nullptr ? "data" : "nodata");
  return 0;
}

int16_t Read() { Put("Read"); return 0; }
int16_t BeginWrite() { Put("BeginWrite"); return 0; }
int16_t PutViews(int32_t count, const ApiView* views, int16_t columns, int16_t rows) {
  Put("PutViews %d %d %d %d", count, views != nullptr ? views[0].kind : -1, columns, rows);
  return 0;
}
int16_t PutLights(const ApiLight* lights, int32_t count) {
  Put("PutLights %d%s", count, lights != nullptr || count == 0 ? "" : " null");
  return 0;
}
int16_t PutMaterials(const ApiMaterial* materials, int32_t count) {
  Put("PutMaterials %d%s", count, materials != nullptr || count == 0 ? "" : " null");
  return 0;
}
int16_t PutPenColours(const uint16_t (*rgb)[3], int32_t count) {
  Put("PutPenColours %d%s", count, rgb != nullptr || count == 0 ? "" : " null");
  return 0;
}
int16_t PutModelBox(const float box[6]) {
  if (box == nullptr) return Put("PutModelBox null"), 0;
  Put("PutModelBox %.3f %.3f %.3f %.3f %.3f %.3f", box[0], box[1], box[2], box[3], box[4], box[5]);
  return 0;
}
int16_t BeginGroup(const char* name, int16_t kind) { Put("BeginGroup %s %d", name != nullptr ? name : "", kind); return 0; }
int16_t PutGroupVerts(int32_t count, const ApiVert*, const ApiVect*) { Put("PutGroupVerts %d", count); return 0; }
int16_t PutGroupVects(const ApiVect*, int32_t count) { Put("PutGroupVects %d", count); return 0; }
int16_t PutGroupPgon(int16_t status, int32_t word, int32_t vect, int32_t body, int32_t contours, const int32_t* list) {
  Put("PutGroupPgon %d %d %d %d %d %d", status, word, vect, body, contours, list != nullptr ? -list[0] : 0);
  return 0;
}
int16_t EndGroup() { Put("EndGroup"); return 0; }
int16_t BeginBodies(int32_t layers, const char (*)[32], int32_t categories, const char (*)[32]) {
  Put("BeginBodies %d %d", layers, categories);
  return 0;
}
int16_t PutBody(const ApiBody* body, int32_t layer, int32_t elemIndex, int32_t category, int32_t, int32_t,
                int32_t bodyNumber, const char* idText) {
  if (body == nullptr) return Put("PutBody null"), -1111;
  // The body's first polygon and its first edge through the host's model table (1-based).
  int32_t firstEdge = 0;
  ApiPgon pgon;
  if (gTable != nullptr && body->pgons > 0 && gTable->GetApiPgon(&pgon, 1) == 0) firstEdge = pgon.firstPedg;
  Put("PutBody %d layer %d elem %d category %d pgons %d edges %d verts %d first %d id %s", bodyNumber, layer,
      elemIndex, category, body->pgons, body->edges, body->verts, firstEdge, idText != nullptr ? idText : "");
  return 0;
}
// The pass's own phase: its steps one by one, each followed by the break poll; a break ends the write.
typedef void (*ProgressValueProc)(int32_t value);
typedef bool (*CheckInterruptProc)(bool forward);
int16_t ReportProgress() {
  if (gProgressSteps <= 0 || gEnv == nullptr || gEnv->AddOnNextPhase == nullptr) return 0;
  const auto setValue = reinterpret_cast<ProgressValueProc>(gEnv->LongOpSetValue);
  const auto check = reinterpret_cast<CheckInterruptProc>(gEnv->CheckInterrupt);
  if (setValue == nullptr || check == nullptr) return -1111;
  gEnv->AddOnNextPhase("Recording the wall's faces", gProgressSteps);
  for (int32_t i = 1; i <= gProgressSteps; ++i) {
    setValue(i);
    if (check(true)) {
      Put("Progress broken at %d", i);
      return -2222;
    }
  }
  Put("Progress %d", gProgressSteps);
  return 0;
}

int16_t EndPass() {
  Put("EndPass");
  return ReportProgress();
}
int16_t EndWrite() { Put("EndWrite"); return 0; }

int16_t Close(int16_t result) {
  Put("Close %d", result);
  if (gFile != nullptr) fclose(gFile);
  gFile = nullptr;
  if (gHasClose) result = gClose;
  if (result != 0 && gEnv != nullptr && gEnv->AddOnLogLine != nullptr) {
    char text[96];
    snprintf(text, sizeof text, "Recorder: the recording ends with %d.", result);
    gEnv->AddOnLogLine(text, 0, 1);
  }
  return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) {
  if (env == nullptr) return -1;
  gEnvCopy = *env;
  gEnv = &gEnvCopy;
  return 0;
}

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
  if (exported == nullptr) return -1111;
  auto* f = static_cast<FileAddOnFuncs*>(exported);
  memset(f, 0, sizeof *f);
  f->AddOnOpen = Open;
  f->AddOnOptions = Options;
  f->AddOnRead = Read;
  f->AddOnBeginWrite = BeginWrite;
  f->AddOnPutViews = PutViews;
  f->AddOnPutLights = PutLights;
  f->AddOnPutMaterials = PutMaterials;
  f->AddOnPutPenColours = PutPenColours;
  f->AddOnPutModelBox = PutModelBox;
  f->AddOnBeginGroup = BeginGroup;
  f->AddOnPutGroupVerts = PutGroupVerts;
  f->AddOnPutGroupVects = PutGroupVects;
  f->AddOnPutGroupPgon = PutGroupPgon;
  f->AddOnEndGroup = EndGroup;
  f->AddOnBeginBodies = BeginBodies;
  f->AddOnPutBody = PutBody;
  f->AddOnEndPass = EndPass;
  f->AddOnEndWrite = EndWrite;
  f->AddOnClose = Close;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
  gTable = static_cast<const AddOnModelTable*>(imported);
  return gTable != nullptr ? 0 : -1111;
}

}  // extern "C"

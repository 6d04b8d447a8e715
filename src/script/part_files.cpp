/*
 * Passes the script engine's file requests on to the host entries in gHost. Calls that take a
 * source answer with a failure when it names no file or the entry they need is nil. A script is
 * opened with OpenPartScript, read with ReadPartScriptLine until that returns a negative value and
 * ended with ClosePartScript, with gOpen marking the time between. The progress calls keep the
 * last phase, length and value here besides telling the host, so they can be read back with no
 * host installed.
 */
#include "script/part_files.h"

#include <cstring>

#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kFail = -1111;

PartFileHost gHost{};
// True only from a successful openSource until ClosePartScript, so closeSource is called at most
// once per open.
bool gOpen = false;

int16_t gPhase = 0;
int32_t gProgressLength = 0;
int32_t gProgressValue = 0;

bool HasFile(const tb::FSSpec* source) { return source != nullptr && source->vRefNum != 0; }

}  // namespace

void SetPartFileHost(const PartFileHost& host) {
  // An open script belongs to the old table, so it is closed through that table's closeSource
  // before the table is replaced.
  ClosePartScript();
  gHost = host;
}

int16_t PartTypeOfFileType(tb::OSType type) {
  struct Row {
    tb::OSType code;
    int16_t part;
  };
  static constexpr Row kRows[] = {
      {tb::FourCC("TEXT"), 1},  {tb::FourCC("TXQZ"), 1},  {tb::FourCC("DODA"), 1},  {tb::FourCC("DSYM"), 2},
      {tb::FourCC("WSYM"), 3},  {tb::FourCC("LSYM"), 4},  {tb::FourCC("GSYM"), 5},  {tb::FourCC("MSYM"), 5},
      {tb::FourCC("RSYM"), 5},  {tb::FourCC("PICT"), 6},  {tb::FourCC("ESYM"), 7},  {tb::FourCC(".WPS"), 8},
      {tb::FourCC(".CPS"), 9},  {tb::FourCC(".SPS"), 10}, {tb::FourCC(".RPS"), 11}, {tb::FourCC(".FPS"), 12}};
  for (const Row& r : kRows) {
    if (r.code == type) return r.part;
  }
  return 0;
}

bool FindPartSource(const char* name, tb::FSSpec* source, bool asMacro, int16_t* status) {
  if (status != nullptr) *status = 0;
  if (name == nullptr || gHost.findSource == nullptr) return false;
  tb::FSSpec found{};
  int16_t why = 0;
  // Success needs both a 0 answer and a file with a nonzero volume. The status is passed on even
  // on failure, while source is written only on success.
  const bool ok = gHost.findSource(name, &found, &why, asMacro) == 0 && HasFile(&found);
  if (status != nullptr) *status = why;
  if (ok && source != nullptr) *source = found;
  return ok;
}

int16_t OpenPartScript(const tb::FSSpec* source, int32_t* length, int16_t* kind, int16_t scriptKind, char* buffer) {
  ClosePartScript();
  if (!HasFile(source) || gHost.openSource == nullptr) return kFail;
  if (gHost.openSource(source, length, kind, scriptKind, buffer) != 0) return kFail;
  gOpen = true;
  return 0;
}

int32_t ReadPartScriptLine(char* buffer, int32_t size) {
  if (!gOpen || gHost.readLine == nullptr) return -1010;
  return gHost.readLine(buffer, size, '\n', kAnyLineEnd);
}

void ClosePartScript() {
  if (gOpen && gHost.closeSource != nullptr) gHost.closeSource();
  gOpen = false;
}

int16_t GetPartCode(const tb::FSSpec* source, tb::Handle* code, int16_t scriptKind) {
  if (code != nullptr) *code = nullptr;
  if (!HasFile(source) || gHost.readCode == nullptr || code == nullptr) return kFail;
  if (gHost.readCode(source, code, scriptKind) != 0) return kFail;
  // The host can answer 0 and still give no handle; that means the part has no stored code, which
  // is kept apart from -1111.
  return *code != nullptr ? 0 : tb::resNotFound;
}

int16_t PutPartCode(const tb::FSSpec* source, tb::Handle code, int32_t used, int16_t /*flag*/, int16_t scriptKind,
                    int16_t* status) {
  if (status != nullptr) *status = 0;
  if (!HasFile(source) || gHost.writeCode == nullptr || code == nullptr || *code == nullptr || used < 0) return kFail;
  // The engine keeps its handle: the host stores a copy of the used bytes.
  tb::Handle keep = code;
  // The host gets the address of the local copy, so the caller's variable keeps its value. A
  // negative answer becomes -1111 and the cause is left to status.
  const int16_t r = gHost.writeCode(source, &keep, used, true, scriptKind, status);
  return r < 0 ? kFail : r;
}

int16_t RemoveStoredCode(const tb::FSSpec* source) {
  if (!HasFile(source) || gHost.removeCode == nullptr) return kFail;
  return gHost.removeCode(source);
}

int16_t GetPartModDate(const tb::FSSpec* source, uint32_t* date) {
  if (date != nullptr) *date = 0;
  if (!HasFile(source) || gHost.modDate == nullptr) return kFail;
  return gHost.modDate(source, date);
}

int16_t GetPartFileType(const tb::FSSpec* source, int16_t* type) {
  if (type != nullptr) *type = 0;
  if (!HasFile(source) || gHost.sourceKind == nullptr) return kFail;
  return gHost.sourceKind(source, type);
}

int16_t GetPartParams(const tb::FSSpec* source, tb::Handle* params, int32_t* length) {
  if (params != nullptr) *params = nullptr;
  if (length != nullptr) *length = 0;
  if (!HasFile(source) || gHost.partParams == nullptr) return kFail;
  return gHost.partParams(source, params, length);
}

int16_t CheckPartHeader(const tb::FSSpec* source) {
  if (!HasFile(source) || gHost.checkHeader == nullptr) return kFail;
  return gHost.checkHeader(source);
}

bool PushCalledPart(const tb::FSSpec* source) {
  return HasFile(source) && gHost.pushCalled != nullptr && gHost.pushCalled(source);
}

void EndPartFileRun() {
  if (gHost.runEnded != nullptr) gHost.runEnded();
}

void PopCalledPart() {
  if (gHost.popCalled != nullptr) gHost.popCalled();
}

void SetScriptProgressPhase(int16_t phase) {
  gPhase = phase;
  if (gHost.progressMode != nullptr) gHost.progressMode(phase);
}
int16_t GetScriptProgressPhase() { return gPhase; }

void BeginScriptProgress(int16_t phase, int32_t length) {
  // A phase of 0 or less starts nothing and leaves the last length and value in place.
  if (phase <= 0) return;
  gProgressLength = length;
  gProgressValue = 0;
  if (gHost.progressBegin != nullptr) gHost.progressBegin(0, phase, length);
}

void SetScriptProgress(int16_t phase, int32_t value) {
  gProgressValue = value;
  if (gHost.progressValue != nullptr) gHost.progressValue(phase, value);
}

void EndScriptProgress(int16_t phase) {
  // A phase above 0 is ended as mode 0, other values go through unchanged: 2 becomes 0, -1 stays
  // -1.
  if (gHost.progressEnd != nullptr) gHost.progressEnd(phase > 0 ? 0 : phase);
}

void GetScriptProgress(int32_t* length, int32_t* value) {
  if (length != nullptr) *length = gProgressLength;
  if (value != nullptr) *value = gProgressValue;
}

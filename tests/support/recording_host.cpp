/*
 * Callbacks for a script host that write each call into one shared record and answer 0, or -1 when
 * the test has listed the slot as failing. MakeRecordingEnv puts them into a host record, and
 * CallsOf and CallSequence read back what came in. The record belongs to the file and not to a
 * host, so calls of several hosts mix in it, and a test has to call ResetRecorder to start from an
 * empty one.
 */
#include "recording_host.h"

#include <algorithm>

#include "base/file_layer.h"
#include "script/body_build_state.h"

namespace {

RecordingHost gHost;

bool Fails(const char* slot) {
  return std::find(gHost.failing.begin(), gHost.failing.end(), slot) != gHost.failing.end();
}

std::string NameOf(const QZLSource* source) {
  if (source == nullptr) return "";
  char name[64];
  PStrToCName31(name, source->name);
  return name;
}

// The call is noted before the answer is chosen, so a failing slot still shows up in the record. A
// listed slot goes on failing until the test takes it off the list or resets the recorder.
int16_t Record(const char* slot, HostCall call = {}) {
  call.slot = slot;
  gHost.calls.push_back(call);
  return Fails(slot) ? -1 : 0;
}

int16_t RecResetWarnings(const QZLSource* source, const void*, int32_t) {
  HostCall c;
  c.source = NameOf(source);
  return Record("ResetWarnings", c);
}

// The answer is warningAnswer alone; listing PutWarning among the failing slots changes nothing.
// The text must not be null, as it is copied into a string.
int16_t RecPutWarning(const QZLSource* source, int16_t, const char* text, int32_t first, int32_t last) {
  HostCall c;
  c.source = NameOf(source);
  c.text = text;
  c.first = first;
  c.last = last;
  Record("PutWarning", c);
  return gHost.warningAnswer;
}

int16_t RecPutError(const QZLSource* source, int16_t, const char* text, int32_t first, int32_t last,
                    int16_t extra) {
  HostCall c;
  c.source = NameOf(source);
  c.text = text;
  c.first = first;
  c.last = last;
  c.extra = extra;
  return Record("PutError", c);
}

int16_t RecReportLine(const char* text) {
  HostCall c;
  c.text = text;
  return Record("PutReportLine", c);
}

// Like the body builder, the begin of a run starts with solids.
int16_t RecBeginBody3D(BodyBuildState* st) {
  // Set before the answer is chosen, so the model kind changes even when the test makes this begin
  // fail.
  if (st != nullptr) st->modelKind = 2;
  return Record("BeginBody3D");
}
int16_t RecEndBody3D(BodyBuildState*) { return Record("EndBody3D"); }
int16_t RecFlushBody3D(BodyBuildState*, int32_t) { return Record("FlushBody3D"); }
int16_t RecMarkBodyBase(BodyBuildState*) { return Record("MarkBodyBase"); }
int16_t RecBeginProps() { return Record("BeginProps"); }
int16_t RecEndProps() { return Record("EndProps"); }
int16_t RecBeginChannels() { return Record("BeginChannels"); }
int16_t RecEndChannels() { return Record("EndChannels"); }
int16_t RecBeginUI() { return Record("BeginUI"); }
int16_t RecEndUI() { return Record("EndUI"); }
int16_t RecBeginValues() { return Record("BeginValues"); }
int16_t RecEndValues() { return Record("EndValues"); }

}  // namespace

RecordingHost& Recorder() { return gHost; }

void ResetRecorder() {
  gHost.calls.clear();
  gHost.failing.clear();
  gHost.warningAnswer = 0;
}

void MakeRecordingEnv(QZLHostEnv* env, int16_t scriptKind) {
  // Has to come first: it sets up the whole record, and the assignments below then replace single
  // callbacks in it.
  InitTextHostEnv(env, scriptKind);
  HostCallbacks& h = env->callbacks;
  h.PutReportLine = RecReportLine;
  h.ResetWarnings = RecResetWarnings;
  h.PutWarning = RecPutWarning;
  h.PutError = RecPutError;
  h.BeginBody3D = RecBeginBody3D;
  h.EndBody3D = RecEndBody3D;
  h.FlushBody3D = RecFlushBody3D;
  h.MarkBodyBase = RecMarkBodyBase;
  h.BeginProps = RecBeginProps;
  h.EndProps = RecEndProps;
  h.BeginChannels = RecBeginChannels;
  h.EndChannels = RecEndChannels;
  h.BeginUI = RecBeginUI;
  h.EndUI = RecEndUI;
  h.BeginValues = RecBeginValues;
  h.EndValues = RecEndValues;
}

std::vector<HostCall> CallsOf(const std::string& slot) {
  std::vector<HostCall> out;
  for (const HostCall& c : gHost.calls) {
    if (c.slot == slot) out.push_back(c);
  }
  return out;
}

// A begin and end of the interface script, for example, reads "BeginUI EndUI". Failed calls are
// included.
std::string CallSequence() {
  std::string s;
  for (const HostCall& c : gHost.calls) {
    if (!s.empty()) s += ' ';
    s += c.slot;
  }
  return s;
}

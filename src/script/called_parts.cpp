/*
 * Finds the parts and pictures that scripts name by compiling the scripts and reading the name
 * tables of the resulting code. GetCalledPartNames goes through the script kinds of a part and
 * CollectScriptNames handles one kind; both read through ReadNameTable, which appends to a growing
 * handle with AppendPartName. Both borrow the engine: they start it only when it is not running,
 * put the script kind back afterwards and stop only an engine they started. The compiled code must
 * be read before DiscardCode, since the tables lie inside it.
 */
#include "script/called_parts.h"

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "script/code_layout.h"
#include "script/code_writer.h"
#include "script/compile_driver.h"
#include "script/engine.h"
#include "script/part_files.h"
#include "script/run_block.h"

namespace {

constexpr int16_t kFail = -1111;
constexpr int16_t kFirstScriptKind = kScriptProps;
constexpr int16_t kLastScriptKind = kScriptValues;

int32_t LongAt(const char* p) {
  int32_t v = 0;
  // Copied byte by byte because a table may start at an offset that is not aligned for a 32-bit
  // read.
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

// Each entry is a length byte followed by the characters, with no terminator: "Door" takes 5
// bytes. The handle is dereferenced again after the resize, since the block may have moved.
bool AppendPartName(tb::Handle* names, const char* text, uint8_t n) {
  if (*names == nullptr) *names = NewHdl(0);
  if (*names == nullptr) return false;
  const int32_t at = GetHdlSize(*names);
  SetHdlSize(*names, at + 1 + n);
  // Reading the size back is the test for lack of memory.
  if (GetHdlSize(*names) != at + 1 + n) return false;
  (**names)[at] = static_cast<char>(n);
  if (n > 0) std::memcpy(**names + at + 1, text, n);
  return true;
}

bool ResolvePartSource(const QZLSource* part, QZLSource* out) {
  // A part whose file type is recognised is used as it stands; otherwise its length-prefixed file
  // name is looked up among the stored parts.
  int16_t type = 0;
  GetPartFileType(part, &type);
  if (type != 0) {
    *out = *part;
    return true;
  }
  const std::string name(reinterpret_cast<const char*>(part->name + 1), part->name[0]);
  return FindPartSource(name.c_str(), out);
}

namespace {

// The names of one name table of compiled code (its count and offset fields in the header).
bool ReadNameTable(const char* code, int32_t used, size_t countField, size_t offsetField, tb::Handle* names) {
  if (code == nullptr || used < kCodeHeaderSize) return false;
  const int32_t count = LongAt(code + countField);
  const int32_t offset = LongAt(code + offsetField);
  // Dividing the room avoids the overflow that 4 * count could cause: with 100 bytes used and the
  // table at 60, at most 10 entries fit.
  if (count < 0 || offset < kCodeHeaderSize || offset > used || count > (used - offset) / 4) return false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t at = LongAt(code + offset + 4 * i);
    if (at < kCodeHeaderSize || at >= used) return false;
    const auto n = static_cast<uint8_t>(code[at]);
    // The characters must end inside the used bytes: with 100 used and the length byte at 95, at
    // most 4 may follow. Names appended before a bad entry stay in the handle.
    if (n > used - at - 1) return false;
    if (!AppendPartName(names, code + at + 1, n)) return false;
  }
  return true;
}

}  // namespace

bool ReadCalledNames(const char* code, int32_t used, tb::Handle* names) {
  return ReadNameTable(code, used, offsetof(CodeHeader, macroCount), offsetof(CodeHeader, macroOffset), names);
}

int16_t CollectScriptNames(const QZLSource* part, int16_t kind, const void* params, int32_t paramLen, bool store,
                           tb::Handle* macros, tb::Handle* pictures) {
  const bool started = IsQZLEngineStarted();
  if (!started && StartQZLEngine(HostGetStrfText) != 0) return kFail;
  const int16_t kindBefore = GetScriptKind();
  SetScriptKind(kind);
  int16_t result = 0;
  int32_t length = 0;
  int16_t partType = 0;
  char sample[256];
  // Opened only to learn whether the script exists and has text; it is closed again before the
  // compiler reads the part.
  if (OpenPartScript(part, &length, &partType, kind, sample) != 0) {
    result = 1;
  } else {
    ClosePartScript();
    if (length <= 0) result = 1;
  }
  if (result == 0 && QZLCompile(part, params, paramLen, true, false, false, store, false) != 0) result = kFail;
  if (result == 0) {
    const qzlwriter::CodeRec* rec = qzlwriter::GetCodeRec();
    const char* code = rec->hdl != nullptr ? *rec->hdl : nullptr;
    if (macros != nullptr && !ReadCalledNames(code, rec->used, macros)) result = kFail;
    if (pictures != nullptr &&
        !ReadNameTable(code, rec->used, offsetof(CodeHeader, pictCount), offsetof(CodeHeader, pictOffset), pictures))
      result = kFail;
  }
  // Reached on failure as well, so no compiled block outlives the call.
  qzlwriter::DiscardCode();
  SetScriptKind(kindBefore);
  if (!started) StopQZLEngine(1);
  return result;
}

int16_t GetCalledPartNames(const QZLSource* part, tb::Handle* names, int16_t flag) {
  (void)flag;
  if (names == nullptr) return kFail;
  *names = nullptr;
  QZLSource source{};
  if (part == nullptr || part->vRefNum == 0 || !ResolvePartSource(part, &source)) return kFail;
  // The compiler needs the engine's run block: a caller outside a script run gets the engine for
  // this call only.
  const bool started = IsQZLEngineStarted();
  if (!started && StartQZLEngine(HostGetStrfText) != 0) return kFail;
  const int16_t kindBefore = GetScriptKind();
  tb::Handle params = nullptr;
  int32_t paramLen = 0;
  GetPartParams(&source, &params, &paramLen);
  int16_t result = 0;
  // A kind that is missing, empty or does not compile is passed over; only an unreadable name
  // table or lack of memory ends the loop as a failure.
  for (int16_t kind = kFirstScriptKind; kind <= kLastScriptKind && result == 0; ++kind) {
    SetScriptKind(kind);
    int32_t length = 0;
    int16_t partType = 0;
    char sample[256];
    if (OpenPartScript(&source, &length, &partType, kind, sample) != 0) continue;
    ClosePartScript();
    if (length <= 0) continue;
    // A script that does not compile calls nothing that can be followed.
    if (QZLCompile(&source, params != nullptr ? *params : nullptr, paramLen, true, false, false, false, false) != 0) {
      qzlwriter::DiscardCode();
      continue;
    }
    const qzlwriter::CodeRec* rec = qzlwriter::GetCodeRec();
    if (rec->hdl != nullptr && !ReadCalledNames(*rec->hdl, rec->used, names)) result = kFail;
    qzlwriter::DiscardCode();
    // A plain text part has one script, whatever the kind.
    if (partType == 1) break;
  }
  if (params != nullptr) DisposeHdl(params);
  SetScriptKind(kindBefore);
  if (!started) StopQZLEngine(1);
  // A partial list is dropped, so a failure leaves the caller with nil and nothing to dispose.
  if (result != 0 && *names != nullptr) {
    DisposeHdl(*names);
    *names = nullptr;
  }
  return result;
}

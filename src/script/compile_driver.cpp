/*
 * Compiles one script from source to checked code and keeps the record of what went wrong.
 * QZLCompile resets the shared state, opens the writer's block and the source, and lets Passes
 * translate the statements, resolve the jumps and write the tables. The result is then verified,
 * stored if asked, and kept or discarded. The report functions fill the one error record along the
 * way, and it stays readable through GetCompileError afterwards.
 */
#include "script/compile_driver.h"

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/string_compare.h"
#include "script/part_files.h"
#include "script/code_verify.h"
#include "script/compiler_state.h"
#include "script/keywords.h"
#include "script/run_block.h"
#include "script/script_source.h"
#include "script/stmt_compiler.h"
#include "script/tokens.h"

namespace w = qzlwriter;

namespace {

constexpr int16_t kFail = -1111;
constexpr int32_t kParamNameOffset = 16;
constexpr int16_t kStringParam = 12;

CompileErrRec gErr = {};
QZLSource gSource = {};
// WriteTables alone fills these, so after a failed compile they may still be the words of an
// earlier one.
uint32_t gMasks[3] = {0, 0, 0};

// The error line from the scanner's reference position; the statement's lines when it lies beyond.
void LocateError(int32_t* first, int32_t* last) {
  const CompileState& s = CS();
  *first = s.firstLine;
  *last = s.lastLine;
  int32_t line = LineOfOffset(s.tok.errRef);
  if (line > 0) *first = *last = line;
}

void Record(int16_t code, const char* text, int32_t first, int32_t last) {
  gErr.code = code;
  size_t n = strnlen(text, sizeof gErr.text - 1);
  std::memmove(gErr.text, text, n);
  gErr.text[n] = 0;
  gErr.source = gSource;
  gErr.firstLine = first;
  gErr.lastLine = last;
}

int16_t Send(int16_t code, const char* text, int32_t first, int32_t last) {
  Record(code, text, first, last);
  return qzlsrc::ReportErrorAt(&gSource, text, first, last, gErr.storeResult);
}

// The parameter records of the list: length (32-bit), type (16-bit) and, from byte 16, the name.
// A record of length 0, or one that runs past the list, ends it.
int16_t EnterParams(const void* params, int32_t paramLen, bool warnings) {
  const char* p = static_cast<const char*>(params);
  int32_t off = 0;
  while (p != nullptr && paramLen - off >= 8) {
    int32_t len = 0;
    int16_t type = 0;
    std::memcpy(&len, p + off, 4);
    std::memcpy(&type, p + off + 4, 2);
    // A length of 0 or less would keep off from advancing, and an overlong one would let the name
    // loop read past the list.
    if (len <= 0 || len > paramLen - off) break;
    std::string name;
    // The name ends at a zero byte, at the record's end or at 255 characters; a 24-byte record
    // leaves room for 8.
    for (int32_t i = kParamNameOffset; i < len && p[off + i] != 0 && name.size() < 255; ++i) name += p[off + i];
    UpperStr(name.data());
    if (warnings && !name.empty() && FindKeyword(name.c_str()) >= 1) {
      return ReportCompileErrorText(-89, name.c_str());
    }
    NewVar(name, type == kStringParam ? 2 : 1, 1, 0, 0);
    off += len;
  }
  return 0;
}

int16_t WriteTables() {
  CompileState& s = CS();
  CodeHeader& h = w::GetCodeRec()->header;
  int16_t r = w::WriteLabelTable(s.labels);
  if (r == 0) r = w::WriteNameTable(s.macros.names, &h.macroCount, &h.macroOffset);
  if (r == 0) r = w::WriteAttrNameTable(s.attrs);
  if (r == 0) r = w::WriteNameTable(s.strings, &h.stringCount, &h.stringOffset);
  gMasks[0] = s.useMask1 | kFlagWordMark;
  gMasks[1] = s.useMask2 | kFlagWordMark;
  gMasks[2] = s.features | kFlagWordMark;
  if (r == 0) r = w::WriteFlagWords(gMasks);
  if (r == 0) r = w::WriteNameTable(s.pictures.names, &h.pictCount, &h.pictOffset);
  if (r == 0 && s.debug) {
    // VerifyCompiledCode walks userVarCount entries of this table, so s.userVars must agree with
    // the number of entries collected here.
    std::vector<w::VarNameEntry> vars;
    for (const VarEntry& v : s.vars) {
      if (v.origin == 2) vars.push_back({v.name, v.type, v.cell, v.dim1, v.dim2});
    }
    r = w::WriteVarNameTable(vars);
  }
  // These two counts have to be in the image before FinishHeader copies it into the block.
  h.userVarCount = s.userVars;
  h.cellCount = s.nextCell - kFirstCell;
  int32_t version = 1;
  GetEnvVersion(&version);
  if (r == 0) r = w::FinishHeader(version);
  return r;
}

int16_t Passes(const void* params, int32_t paramLen, bool progress) {
  CompileState& s = CS();
  CodeHeader zero{};
  // Reserves the header's place at the start of the still empty block; the real header overwrites
  // it once the tables are written.
  int16_t r = w::AppendCode(&zero, -1, kCodeHeaderSize);
  if (r != 0) return ReportCompileError(r);
  if (EnterParams(params, paramLen, s.warnings) != 0) return -1;
  w::GetCodeRec()->header.debugFlag = s.debug ? 1 : 0;
  while (true) {
    r = ReadStatement();
    // Here -3 means the end of the source and leaves the loop normally; another nonzero result
    // fails the compile without a further report.
    if (r == -3) break;
    if (r != 0) return -1;
    if (CompileStatement() != 0) return -1;
    s.progress += static_cast<int32_t>(s.text.size());
    if (progress) SetScriptProgress(0, s.progress);
  }
  // Errors found after the last statement carry its lines.
  s.tok.errRef = INT32_MAX;
  r = OpenBlockError();
  if (r != 0) return ReportCompileError(r);
  if (ResolveJumps() != 0) return -1;
  r = WriteTables();
  if (r != 0) return ReportCompileError(r);
  return 0;
}

}  // namespace

int16_t QZLCompile(const QZLSource* source, const void* params, int32_t paramLen, bool keepCode, bool warnings,
                   bool progress, bool store, bool debug) {
  if (CallResetWarnings(source, params, paramLen) < 0) return kFail;
  ResetCompileState();
  CompileState& s = CS();
  s.warnings = warnings;
  s.debug = debug;
  s.features = kFeatPlainScript;
  // The script kind is set from outside through SetCompileErrKind, so it has to survive the
  // clearing of the record.
  int16_t kind = gErr.scriptKind;
  gErr = CompileErrRec{};
  gErr.scriptKind = kind;
  gSource = source != nullptr ? *source : QZLSource{};
  if (w::NewCode() != 0) {
    gErr.code = -1;
    return kFail;
  }
  int32_t length = 0;
  int16_t srcKind = 0;
  if (qzlsrc::OpenScriptSource(source, &length, &srcKind) != 0) {
    ReportCompileError(-3);
    w::DiscardCode();
    return kFail;
  }
  s.sourceKind = srcKind;
  if (progress) BeginScriptProgress(20, length);
  int16_t r = Passes(params, paramLen, progress);
  if (progress) EndScriptProgress(20);
  ResetCompileState();
  // The source is closed even after a failed pass, but a failure to close is reported only when
  // the passes succeeded, so the first cause stays on record.
  if (qzlsrc::CloseScriptSource() != 0 && r == 0) r = ReportCompileError(-5);
  if (r != 0) {
    w::DiscardCode();
    return kFail;
  }
  // Everything the compiler writes must pass the check that stored code passes.
  const w::CodeRec* rec = w::GetCodeRec();
  if (VerifyCompiledCodeHdl(rec->hdl, rec->used) != 0) {
    gErr.code = -1;
    w::DiscardCode();
    return kFail;
  }
  if (store) {
    int16_t status = 0;
    int16_t sr = qzlsrc::StoreScriptCode(source, rec->hdl, rec->used, 0, &status);
    gErr.storeResult = status;
    // Only -1111 fails the compile; another negative result goes into storeResult and the code
    // still counts as compiled.
    if (sr == kFail) {
      w::DiscardCode();
      return kFail;
    }
    if (sr < 0) gErr.storeResult = sr;
  }
  // With keepCode the block stays in the writer's record, where the caller can take it with
  // DetachCode.
  if (!keepCode) w::DiscardCode();
  // ReportCompileNote can leave -1 behind as a mark without text; a successful compile must not
  // show it as an error.
  if (gErr.code == -1) gErr.code = 0;
  return 0;
}

const CompileErrRec* GetCompileError() { return &gErr; }

void SetCompileErrKind(int16_t kind) { gErr.scriptKind = kind; }

uint32_t GetCompileFlags() { return gMasks[2]; }

void GetCompileMasks(uint32_t masks[3]) {
  for (int i = 0; i < 3; ++i) masks[i] = gMasks[i];
}

int16_t ReportCompileError(int16_t code) {
  if (code == 0) return 0;
  int32_t first = 0, last = 0;
  LocateError(&first, &last);
  // This code is recorded without text and not sent on, and an error already on record is kept.
  if (code == -1) {
    if (gErr.code == 0) Record(-1, "", first, last);
    return -1;
  }
  char text[256];
  qzlsrc::GetMessageText(code, text);
  return Send(code, text, first, last);
}

// Unlike ReportCompileError, this gives the lines of the whole statement and ignores the scanner's
// reference position.
int16_t ReportCompileErrorNum(int16_t code, int32_t number) {
  const CompileState& s = CS();
  char text[256];
  qzlsrc::GetMessageText(code, text);
  FormatFitting(text, text, "d", number);
  return Send(code, text, s.firstLine, s.lastLine);
}

int16_t ReportCompileErrorText(int16_t code, const char* arg) {
  const CompileState& s = CS();
  char text[256];
  qzlsrc::GetMessageText(code, text);
  FormatFitting(text, text, "s", arg != nullptr ? arg : "");
  return Send(code, text, s.firstLine, s.lastLine);
}

int16_t ReportCompileNote(int16_t code) {
  int32_t first = 0, last = 0;
  LocateError(&first, &last);
  // The lines are recorded even when no message follows, as for 0 and 1000, but not over an
  // earlier code.
  if (gErr.code == 0) Record(-1, "", first, last);
  if (code == 0 || code == 1000) return 0;
  char text[256];
  qzlsrc::GetMessageText(code, text);
  return qzlsrc::ReportWarningAt(&gSource, text, first, last);
}

// With warnings off the note leaves no trace in the error record either.
int16_t CompileWarnNote(int16_t code) { return CS().warnings ? ReportCompileNote(code) : 0; }

#include "script/interpreter.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/user_break.h"
#include "database/par_records.h"
#include "script/part_files.h"
#include "script/attr_defs.h"
#include "script/builtins.h"
#include "script/code_fusion.h"
#include "script/code_reader.h"
#include "script/code_verify.h"
#include "script/code_writer.h"
#include "script/compile_driver.h"
#include "script/exec_command.h"
#include "script/cut_planes.h"
#include "script/debugger.h"
#include "script/interp_state.h"
#include "script/keywords.h"
#include "script/messages.h"
#include "script/requests.h"
#include "script/run_block.h"
#include "script/script_source.h"
#include "script/transf_stack.h"
#include "script/value_format.h"

namespace r = qzlreader;

namespace {

constexpr int16_t kFail = -1111;
constexpr double kPi = 3.141592653589793;

int64_t gBudget = kDefaultInstructionBudget;
bool gInPlace = true;
// Calls of the runs that wait for a nested run (SURFACE3D, VOLUME3D): they count toward the call depth
// of the nested run, so that runs nested in runs stop at the same depth as calls.
int32_t gOuterDepth = 0;
// QZLRun calls under way (nested ones included).
int32_t gRunDepth = 0;
int64_t gSteps = 0;
uint32_t gWords[3] = {0, 0, 0x20000000u};
tb::Handle gCallerCode = nullptr;  // a precompiled block handed in: never disposed here
tb::Handle gParams = nullptr;      // the run's parameter list
int32_t gParamLen = 0;
std::vector<char> gAnswers;        // the REQUEST answer records of the run
bool gDebugEnded = false;          // the main script of the debug run has ended
// The parameter lists of the scripts on the debug run's call chain: the debugger's copy is the
// newest; a called script's END gives back its caller's.
std::vector<std::vector<char>> gDebugParams;

QZLState* S() { return GetQZLState(); }

// The reader's record lives as long as the program; its address is taken once so that the operands
// of every instruction are read here, with the reader's bounds check, without a call per operand.
r::CodeRec* const gCode = r::GetCodeRec();

template <typename T>
int16_t ReadOperand(T* v) {
  r::CodeRec* c = gCode;
  constexpr int32_t n = static_cast<int32_t>(sizeof(T));
  if (c->hdl != nullptr && *c->hdl != nullptr && c->pos >= 0 && c->pos <= c->length - n) {
    std::memcpy(v, *c->hdl + c->pos, sizeof(T));
    c->pos += n;
    return 0;
  }
  return r::ReadCode(v, -2, n);  // out of the code: the reader reports it
}

// The cell operand of a cell instruction (and the letter of a letter instruction): a short, or a long
// for the long forms.
int16_t ReadCellOperand(uint8_t code, int32_t* v) {
  if (ShortCellCode(code) != code) return ReadOperand(v);
  int16_t n = 0;
  if (ReadOperand(&n) != 0) return -1;
  *v = n;
  return 0;
}

CodeCacheEntry* CacheAt(int32_t i) {
  return reinterpret_cast<CodeCacheEntry*>(DynArrItemPtr(&S()->CodeCache, i));
}

[[gnu::always_inline]] inline int32_t ToInt(double v) { return qzlfuse::TruncToInt(v); }

bool IsZero(double v) { return v == 0.0; }

// An integer as "%*d" writes it: right-aligned in width places, left-aligned for a negative width
// (|width| at most 100, so the text fits 256 bytes).
void FormatIntWidth(char* text, int width, int32_t v) {
  char digits[16];
  int n = 0;
  int64_t m = v < 0 ? -static_cast<int64_t>(v) : v;
  do {
    digits[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (v < 0) digits[n++] = '-';
  bool left = width < 0;
  int w = left ? -width : width;
  int pad = w > n ? w - n : 0;
  char* p = text;
  if (!left) p = static_cast<char*>(std::memset(p, ' ', static_cast<size_t>(pad))) + pad;
  for (int i = n - 1; i >= 0; --i) *p++ = digits[i];
  if (left) p = static_cast<char*>(std::memset(p, ' ', static_cast<size_t>(pad))) + pad;
  *p = 0;
}

// --- Values -------------------------------------------------------------------------------------

int16_t Pop(QZLValue* v) { return PopValue(v); }

int16_t PopNumber(double* x) {
  QZLValue v{};
  int16_t rr = Pop(&v);
  if (rr != 0) return rr;
  *x = v.value;
  return 0;
}

// The text of a string value, or a number written with "%g".
void TextOf(const QZLValue& v, char* text) {
  if (v.type == kValString) GetPoolString(ToInt(v.value), text);
  else std::snprintf(text, 256, "%g", v.value);
}

QZLValue* Cell(int32_t cell) { return ValueAt(S()->varBase + cell); }

int16_t PushResult(double x) {
  QZLValue v{};
  v.value = x;
  return PushNumber(&v);
}

// --- Frames -------------------------------------------------------------------------------------

int16_t PushParams(const char* list, int32_t len) {
  int32_t n = 0;
  for (int32_t off = 0;; ++n) {
    int16_t type = 0;
    double value = 0;
    char text[256];
    if (!ReadParRecord(list, len, off, &type, &value, nullptr, text)) break;
    int16_t rr;
    if (type == kParString) {
      rr = PushStrParam(text, n + 1);
    } else {
      QZLValue v{};
      v.aux = n + 1;
      v.value = value;
      rr = PushParamValue(&v);
    }
    if (rr != 0) return rr;
    int32_t reclen = 0;
    std::memcpy(&reclen, list + off, 4);
    off += reclen;
  }
  return 0;
}

int16_t PushCallFrame(int32_t callerIndex, const char* params, int32_t paramLen) {
  QZLState* s = S();
  RunBlock* b = GetRunBlock();
  const RunLinePos* lp = GetRunLinePos();
  int32_t frame = s->top;
  double cells[kFirstVarCell] = {};
  cells[kFrameCodeIndex] = callerIndex;
  cells[kFrameReturnPos] = s->returnPos;
  cells[kFrameVarBase] = s->varBase;
  cells[kFrameBottom] = s->frameBottom;
  cells[kFrameMarkCount] = s->markCount;
  cells[kFramePen] = b->pen;
  cells[kFrameModel] = b->modelMode;
  cells[kFrameShadow] = b->shadowMode + 4.0 * b->shadowKind;
  cells[kFrameFirstLine] = lp->firstLine;
  cells[kFrameLastLine] = lp->lastLine;
  cells[kFrameRangeLine] = lp->rangeLine;
  cells[kFrameStepByte] = GetQZLDebugState()->allowStop;
  cells[kFrameTransfBase] = s->transfBase;
  cells[kFrameCutBase] = s->cutBase;
  const AttrRef refs[4] = {b->curMaterial, b->curFill, b->curLineType, b->curStyle};
  for (int i = 0; i < 4; ++i) {
    cells[kFrameAttrRefs + 2 * i] = refs[i].kind;
    cells[kFrameAttrRefs + 2 * i + 1] = refs[i].value;
  }
  for (int16_t k = 1; k <= 5; ++k) {
    int32_t n = 0;
    GetDefCount(k, &n);
    cells[kFrameDefCounts + k - 1] = n;
  }
  cells[kFrameBoxFlag] = b->boxFlag;
  cells[kFrameResolution] = b->resolMode;
  cells[kFrameResolution + 1] = b->resolR1;
  cells[kFrameResolution + 2] = b->resolR2;
  cells[kFrameResolution + 3] = b->resolN1;
  cells[kFrameResolution + 4] = b->resolN2;
  for (double c : cells) {
    int16_t rr = PushResult(c);
    if (rr != 0) return rr;
  }
  int16_t rr = PushParams(params, paramLen);
  if (rr != 0) return rr;
  // A frame holds at least the cells the code uses, whatever the parameter list holds.
  int32_t want = frame + kFirstVarCell + r::GetCodeRec()->header.cellCount;
  if (s->top < want && (rr = PushZeroVars(want - s->top)) != 0) return rr;
  s->varBase = frame;
  s->frameBottom = s->top;
  return 0;
}

int16_t PopCallFrame(int32_t frame) {
  QZLState* s = S();
  RunBlock* b = GetRunBlock();
  RunLinePos* lp = GetRunLinePos();
  double c[kFirstVarCell];
  for (int32_t i = 0; i < kFirstVarCell; ++i) {
    const QZLValue* v = ValueAt(frame + i);
    if (v == nullptr) return -30;
    c[i] = v->value;
  }
  s->codeIndex = ToInt(c[kFrameCodeIndex]);
  s->returnPos = ToInt(c[kFrameReturnPos]);
  s->varBase = ToInt(c[kFrameVarBase]);
  s->frameBottom = ToInt(c[kFrameBottom]);
  s->markCount = ToInt(c[kFrameMarkCount]);
  lp->firstLine = ToInt(c[kFrameFirstLine]);
  lp->lastLine = ToInt(c[kFrameLastLine]);
  if (c[kFrameRangeLine] > 0) lp->rangeLine = ToInt(c[kFrameRangeLine]);
  GetQZLDebugState()->allowStop = c[kFrameStepByte] != 0 ? 1 : 0;
  s->transfBase = ToInt(c[kFrameTransfBase]);
  s->cutBase = ToInt(c[kFrameCutBase]);
  s->top = frame;
  if (SetRunPen(c[kFramePen]) != 0) return -1;
  if (SetModelMode(ToInt(c[kFrameModel])) != 0) return -1;
  int32_t shadow = ToInt(c[kFrameShadow]);
  SetShadowMode(shadow % 4, shadow / 4);
  for (int16_t i = 0; i < 4; ++i) {
    AttrRef ref{static_cast<int16_t>(ToInt(c[kFrameAttrRefs + 2 * i])),
                static_cast<int16_t>(ToInt(c[kFrameAttrRefs + 2 * i + 1]))};
    SetAttrRef(static_cast<int16_t>(i + 1), ref);
  }
  for (int16_t k = 1; k <= 5; ++k) TruncDefinitions(k, ToInt(c[kFrameDefCounts + k - 1]));
  b->boxFlag = static_cast<uint8_t>(ToInt(c[kFrameBoxFlag]));
  b->resolMode = ToInt(c[kFrameResolution]);
  b->resolR1 = c[kFrameResolution + 1];
  b->resolR2 = c[kFrameResolution + 2];
  b->resolN1 = ToInt(c[kFrameResolution + 3]);
  b->resolN2 = ToInt(c[kFrameResolution + 4]);
  return 0;
}

// --- Code -------------------------------------------------------------------------------------

// An entry's code and its loop form go (a precompiled block handed in stays with its owner).
void DropCode(CodeCacheEntry* e) {
  if (e->code != nullptr && e->code != gCallerCode) DisposeHdl(e->code);
  e->code = nullptr;
  qzlfuse::ReleaseFusedCode(e->fused);
  e->fused = nullptr;
}

// The statement loop's form of the current code, made when first asked for; nil when the current code
// is not its cache entry's (or without memory): the general path then runs every instruction.
qzlfuse::FusedCode* CurrentFused() {
  QZLState* s = S();
  const r::CodeRec* c = gCode;
  if (c->hdl == nullptr || *c->hdl == nullptr || s->codeIndex < 1 || s->codeIndex > s->CodeCache.count) return nullptr;
  CodeCacheEntry* e = CacheAt(s->codeIndex);
  if (e == nullptr || e->code != c->hdl) return nullptr;
  if (e->fused != nullptr && e->fused->length != c->length) {
    qzlfuse::ReleaseFusedCode(e->fused);
    e->fused = nullptr;
  }
  if (e->fused == nullptr) e->fused = qzlfuse::FuseCode(c->hdl, c->length, c->header.labelOffset);
  return e->fused;
}

int32_t FindCachedCode(const QZLSource* source) {
  QZLState* s = S();
  for (int32_t i = 1; i <= s->CodeCache.count; ++i) {
    CodeCacheEntry* e = CacheAt(i);
    if (CompareSpecs(&e->source, source) != 0) continue;
    if (e->code != nullptr && GetHdlSize(e->code) > 0) return i;
    DropCode(e);
    return -i;
  }
  return 0;
}

// The stored or handed-in code of a script, when it is sound and current; nil otherwise.
tb::Handle LoadStoredCode(const QZLSource* source, tb::Handle code) {
  tb::Handle h = code;
  if (h == nullptr) {
    tb::Handle src = nullptr;
    int16_t kind = 0;
    qzlsrc::GetRunSource(&src, &kind);
    if (src != nullptr) return nullptr;
    int16_t rr = qzlsrc::LoadScriptCode(source, &h);
    if (rr != 0) GetQZLErrRec()->loadCode = rr;
  }
  if (h == nullptr) return nullptr;
  int32_t len = GetHdlSize(h);
  uint32_t date = 0;
  GetPartModDate(source, &date);
  CodeHeader hd{};
  bool ok = len >= kCodeHeaderSize && VerifyCompiledCodeHdl(h, len) == 0;
  if (ok) {
    std::memcpy(&hd, *h, sizeof hd);
    ok = hd.timeStamp >= date && hd.debugFlag == S()->debugRun;
  }
  if (!ok) {
    if (h != code) DisposeHdl(h);
    return nullptr;
  }
  return h;
}

// Makes the code of source current: cached, stored or compiled. 0 or -1.
int16_t GetRunCode(const QZLSource* source, tb::Handle params, int32_t paramLen, tb::Handle code, bool store) {
  QZLState* s = S();
  int32_t index = FindCachedCode(source);
  tb::Handle h = nullptr;
  bool compiled = false;
  if (index > 0) {
    h = CacheAt(index)->code;
  } else {
    if (index == 0) {
      index = NewDynArrItem(&s->CodeCache);
      if (index < 0) return -1;
      CodeCacheEntry e{};
      if (source != nullptr) e.source = *source;
      std::memcpy(CacheAt(index), &e, sizeof e);
    } else {
      index = -index;
    }
    h = LoadStoredCode(source, code);
    if (h == nullptr) {
      int16_t rr = QZLCompile(source, params != nullptr ? *params : nullptr, paramLen, true,
                              GetEngineCheckMode() != 0, false, store, s->debugRun != 0);
      if (rr != 0) return -1;
      int32_t used = 0;
      h = qzlwriter::DetachCode(&used);
      SetHdlSize(h, used);
      compiled = true;
    }
    CacheAt(index)->code = h;
  }
  s->source = CacheAt(index)->source;
  s->codeIndex = index;
  if (r::SetCurrentCode(h) != 0) return -1;
  if (gInPlace) CurrentFused();
  uint32_t w[3];
  if (compiled) GetCompileMasks(w);
  else if (r::ReadFlagWords(&w[0], &w[1], &w[2]) != 0) return -1;
  uint32_t plain = (gWords[2] & w[2] & 0x20000000u);
  gWords[0] |= w[0];
  gWords[1] |= w[1];
  gWords[2] = ((gWords[2] | w[2]) & ~0x20000000u) | plain;
  if (!(w[0] & w[1] & w[2] & 0x40000000u)) gWords[2] |= 0x10000000u;
  return 0;
}

// Makes the code of a script current again (a caller's, when a called script ends): cached, or stored
// and sound; never compiled. 0, or -1 when there is no such code.
int16_t EnterCode(const QZLSource* source) {
  QZLState* s = S();
  int32_t index = FindCachedCode(source);
  tb::Handle h = nullptr;
  if (index > 0) {
    h = CacheAt(index)->code;
  } else {
    if (index == 0) return -1;
    index = -index;
    h = LoadStoredCode(source, nullptr);
    if (h == nullptr) return -1;
    CacheAt(index)->code = h;
  }
  s->source = CacheAt(index)->source;
  s->codeIndex = index;
  if (r::SetCurrentCode(h) != 0) return -1;
  if (gInPlace) CurrentFused();
  return 0;
}

// --- Debugger -----------------------------------------------------------------------------------

QZLDebugState* Dbg() { return GetQZLDebugState(); }

bool DebugOn() { return S()->debugRun != 0; }

// The stop position shown to the editor: the running script and the statement's lines.
void ShowStop() {
  QZLWhere w{};
  w.source = S()->source;
  w.firstLine = GetRunLinePos()->firstLine;
  w.lastLine = GetRunLinePos()->lastLine;
  qzlsrc::ShowRunStop(&w);
}

// Makes a parameter list the debugger's copy.
void SetDebugCopy(const char* list, int32_t length) {
  QZLDebugState* d = Dbg();
  if (d->paramCopy == nullptr) d->paramCopy = NewHdl(0);
  if (d->paramCopy == nullptr) return;
  SetHdlSize(d->paramCopy, length > 0 ? length : 0);
  if (length > 0 && list != nullptr && GetHdlSize(d->paramCopy) == length)
    std::memcpy(*d->paramCopy, list, static_cast<size_t>(length));
}

// A line record: a step stops here when stops are allowed and it is armed.
void DebugLineRecord() {
  QZLDebugState* d = Dbg();
  if (!d->stepping || d->stepOut || d->runOn) return;
  if (d->allowStop && !d->armed) {
    d->allowStop = d->savedAllow;
    d->armed = 1;
  }
  if (d->allowStop && d->armed) {
    DebugSyncParams();
    ShowStop();
    d->stepping = 0;
  }
}

// A CALL that runs a script: a step over it does not stop inside; the called part's parameters
// become the debugger's copy.
void DebugCall(const char* params, int32_t paramLen) {
  QZLDebugState* d = Dbg();
  if (d->armed) {
    d->savedAllow = d->allowStop;
    d->allowStop = 0;
  } else {
    d->armed = 1;
  }
  try {
    gDebugParams.emplace_back(params, params + (params != nullptr && paramLen > 0 ? paramLen : 0));
  } catch (const std::bad_alloc&) {
    return;
  }
  SetDebugCopy(params, paramLen);
}

// The END of a called script: the caller's parameters come back; a step or a step out that began
// deeper stops at the caller's next statement.
void DebugReturn() {
  QZLDebugState* d = Dbg();
  if (!gDebugParams.empty()) gDebugParams.pop_back();
  if (!gDebugParams.empty())
    SetDebugCopy(gDebugParams.back().data(), static_cast<int32_t>(gDebugParams.back().size()));
  if (S()->callDepth < d->stepDepth && (d->stepOut || d->stepping)) {
    d->stepOut = 0;
    d->stepping = 1;
    d->armed = 1;
    d->savedAllow = d->allowStop;
    d->allowStop = 1;
  }
}

// BREAKPOINT v: a non-zero value stops a debug run unless breakpoints are off.
void DebugBreakpoint(double v) {
  QZLDebugState* d = Dbg();
  if (v == 0 || d->breakOff) return;
  DebugSyncParams();
  if (d->stepping || d->stepOut || d->runOn) {
    ShowStop();
    d->stepping = 0;
    d->savedAllow = d->allowStop;
    d->allowStop = 1;
  }
  d->runOn = 0;
  d->stepOut = 0;
}

// --- Statements -----------------------------------------------------------------------------------

// Argument count of a setting keyword; -26/-27 for a wrong count.
int16_t SettingArgs(uint8_t kw, int32_t* count, int32_t* base) {
  int32_t n = 0;
  int16_t rr = GetArgCount(&n);
  if (rr != 0) return rr;
  int32_t want = -1;
  switch (kw) {
    case kwBOX: case kwSHADOW: break;
    case kwBASE: want = 0; break;
    case kwRADIUS: want = 2; break;
    case kwPEN: case kwMODEL: case kwSFLINE: case kwRESOL: case kwTOLER: case kwPOSITION: case kwBREAKPOINT:
      want = 1;
      break;
    default: return -62;
  }
  if (want >= 0 && n < want) return -26;
  if (want >= 0 && n > want) return -27;
  *count = n;
  *base = S()->top - n - 1;
  return 0;
}

int16_t DoSetting() {
  uint8_t kw = 0;
  if (ReadOperand(&kw) != 0) return -1;
  int32_t count = 0, base = 0;
  int16_t rr = SettingArgs(kw, &count, &base);
  if (rr != 0) return rr;
  auto arg = [&](int32_t i) { return i <= count ? ValueAt(base + i)->value : 0.0; };
  if (kw == kwSFLINE && GetSfLineCount() > 0) return -42;
  switch (kw) {
    case kwBOX:
      if (count == 1) SetBoxFlag(arg(1) != 0.0 ? 1 : 0);
      else if (count > 1) rr = CheckBox3D(arg(1), arg(2), arg(3), arg(4), arg(5), arg(6));
      break;
    case kwRADIUS: rr = SetResolution(0, 6, arg(1), arg(2), 36); break;
    case kwPEN: rr = SetRunPen(arg(1)); break;
    case kwMODEL:
      rr = SetModelMode(ToInt(arg(1)));
      S()->runFlags |= kRunModel;
      break;
    case kwSHADOW:
      if (count == 1) rr = SetShadowMode(ToInt(arg(1)), 1);
      else if (count == 2) rr = SetShadowMode(ToInt(arg(1)), ToInt(arg(2)));
      break;
    case kwBASE: rr = BeginBodyItems(); break;
    case kwSFLINE: rr = SetSfLineCount(ToInt(arg(1))); break;
    case kwRESOL: rr = SetResolution(2, ToInt(arg(1)), 0, 0, 0); break;
    case kwTOLER: rr = SetResolution(1, 0, arg(1), 0, 0); break;
    case kwPOSITION: SetPosition(static_cast<int16_t>(ToInt(arg(1)))); break;
    case kwBREAKPOINT:
      if (DebugOn()) DebugBreakpoint(arg(1));
      break;
    default: break;
  }
  if (rr != 0) return rr;
  return PopValues(count);
}

// Which transformation statements act in a script kind.
bool TransfActs(uint8_t code, int16_t kind) {
  if (kind == kScriptProps) return false;
  if (code == opDel || code == opDelTop) return true;
  bool is2D = code >= opAdd2 && code <= opRot2;
  if ((kind == kScript2D || kind == kScriptUI) && !is2D) return false;
  if (kind == kScript3D && is2D) return false;
  return true;
}

int16_t DoTransform(uint8_t code) {
  int32_t lo = 0, hi = 0;
  switch (code) {
    case opOrigo: case opAddT: case opMulT: lo = hi = 3; break;
    case opRot: lo = hi = 4; break;
    case opXform: lo = hi = 12; break;
    case opDel: lo = 1; hi = 2; break;
    case opDelTop: lo = hi = 0; break;
    case opAdd2: case opMul2: lo = hi = 2; break;
    default: lo = hi = 1; break;
  }
  int32_t n = 0;
  int16_t rr = GetArgCount(&n);
  if (rr != 0) return rr;
  // Too many values is -27 and too few -26, as for every other statement.
  if (n > hi) return -27;
  if (n < lo) return -26;
  double v[12] = {};
  int32_t base = S()->top - n;
  for (int32_t i = 0; i < n; ++i) v[i] = ValueAt(base + i)->value;
  if (TransfActs(code, S()->kind)) {
    switch (code) {
      case opOrigo: rr = OrigoTransf(v[0], v[1], v[2]); break;
      case opDel: rr = DelTransf(v[0], v[1], n == 2); break;
      case opDelTop: DelTopTransf(); break;
      default: rr = PushTransf(code, v, n); break;
    }
    if (rr < 0) return rr;
    int16_t t = HandTransfToRun();
    if (t < 0) return t;
  }
  return PopValues(n);
}

int16_t DoPrint() {
  int32_t n = 0;
  int16_t rr = GetArgCount(&n);
  if (rr != 0) return rr;
  std::vector<QZLValue> vals(static_cast<size_t>(n));
  for (int32_t i = n - 1; i >= 0; --i) {
    if ((rr = Pop(&vals[static_cast<size_t>(i)])) != 0) return rr;
  }
  std::string line;
  for (const QZLValue& v : vals) {
    char piece[512];
    if (v.type == kValString) {
      char text[256], out[256];
      GetPoolString(ToInt(v.value), text);
      UnescapeOrWarn(text, out, 0, 0);
      std::snprintf(piece, sizeof piece, "%s", out);
    } else {
      std::snprintf(piece, sizeof piece, " %g ", v.value);
    }
    if (line.size() + std::strlen(piece) <= 254) line += piece;
  }
  return qzlsrc::PrintReportLine(line.c_str());
}

int16_t DoDefine() {
  int16_t kind = 0;
  if (ReadOperand(&kind) != 0) return -1;
  int32_t count = 0;
  int16_t rr = GetArgCount(&count);
  if (rr != 0) return rr;
  int32_t m = count - 1;
  if (m < 0) return -26;
  bool twoTexts = kind == 4 || kind == 5;
  tb::Handle values = NewHdlClear(static_cast<int32_t>((m > 0 ? m : 1) * sizeof(double)));
  if (values == nullptr) return -1;
  int32_t take = twoTexts ? m - 1 : m;
  for (int32_t i = take; i >= 1; --i) {
    QZLValue v{};
    if ((rr = Pop(&v)) != 0) {
      DisposeHdl(values);
      return rr;
    }
    // Text values take no place value: their places stay 0.
    if (v.type != kValString) reinterpret_cast<double*>(*values)[twoTexts ? i : i - 1] = v.value;
  }
  char second[256] = "";
  QZLValue v{};
  if (twoTexts) {
    if ((rr = Pop(&v)) != 0) {
      DisposeHdl(values);
      return rr;
    }
    TextOf(v, second);
  }
  char name[256];
  if ((rr = Pop(&v)) != 0) {
    DisposeHdl(values);
    return rr;
  }
  TextOf(v, name);
  rr = DefineAttr(kind, name, second, m, values);
  DisposeHdl(values);
  if (kind == 2) S()->runFlags |= kRunDefineFill;
  if (kind == 1) S()->runFlags |= kRunDefineMaterial;
  if (kind == 5) S()->runFlags |= kRunDefineTexture;
  return rr;
}

int16_t DoSetAttr(bool byName) {
  int16_t kind = 0;
  if (ReadOperand(&kind) != 0) return -1;
  QZLValue v{};
  int16_t rr = Pop(&v);
  if (rr != 0) return rr;
  int32_t n = 0;
  if (byName) {
    char text[256];
    TextOf(v, text);
    if ((rr = FindAttrIndex(kind, text, &n)) < 0) return rr;
  } else {
    n = ToInt(v.value);
  }
  AttrRef ref = n < 0 ? AttrRef{0, static_cast<int16_t>(n < -32767 ? 32767 : -n)}
                      : AttrRef{1, static_cast<int16_t>(n > 32767 ? 32767 : n)};
  SetAttrRef(kind, ref);
  int32_t mark = 0;
  return PopMark(&mark);
}

// A text value in pool cell `cell` made from `like`: a parameter's text keeps its number, other texts
// keep the origin and refer to their cell.
QZLValue TextValue(const QZLValue& like, int32_t cell) {
  if (like.origin == kOriginParam) return QZLValue{like.aux, kValString, kOriginParam, 2, static_cast<double>(cell)};
  int16_t origin = like.origin == kOriginVar ? kOriginVar : kOriginTemp;
  return QZLValue{cell, kValString, origin, 0, static_cast<double>(cell)};
}

int16_t PushOrigin(const QZLValue& like, const char* text) {
  int32_t cell = FindOrAddPoolString(text);
  if (cell < 0) return static_cast<int16_t>(cell);
  QZLValue v = TextValue(like, cell);
  return PushValueCopy(&v);
}

// STR's number form: x in w places with d decimals, the format built from checked integers only.
// 0, or -61 for a width or decimals out of their range.
int16_t StrNumber(double x, double w, double d, char* text) {
  // Width and decimals are whole numbers: cut before they are checked (2 and 1.5 are 2 and 1).
  w = std::trunc(w);
  d = std::trunc(d);
  if (!(w >= -100 && w <= 100 && d >= 0 && d <= 20 && d <= std::fabs(w) - 1)) return -61;
  int wi = static_cast<int>(w), di = static_cast<int>(d);
  if (di > 0) std::snprintf(text, 256, "%#*.*f", wi, di, x);
  else FormatIntWidth(text, wi, ToInt(x));
  return 0;
}

// Pushes the count of a REQUEST or INPUT and its answers, each answered variable's value with a mark
// (the compiled stores after the call take one each), the variables without an answer 0.
int16_t PushAnswers(int32_t n, const RequestAnswers& a) {
  int16_t rr = PushResult(a.count < 0 ? 0 : a.count);
  int32_t count = a.count < 0 ? 0 : (a.count > n ? n : a.count);
  for (int32_t i = count; i < n && rr == 0; ++i) {
    rr = PushResult(0);
    if (rr == 0) rr = PushMark();
  }
  for (int32_t i = count - 1; i >= 0 && rr == 0; --i) {
    if (static_cast<size_t>(i) >= a.values.size()) rr = PushResult(0);
    else if (a.values[static_cast<size_t>(i)].isText) rr = PushStrLiteral(a.values[static_cast<size_t>(i)].text.c_str());
    else {
      QZLValue v{};
      v.value = a.values[static_cast<size_t>(i)].number;
      rr = PushVarValue(&v);
    }
    if (rr == 0) rr = PushMark();
  }
  return rr;
}

// One record of the answer buffer: size, n, argument (256), id, reserved, number bytes, text bytes,
// then the numbers and the texts.
void KeepAnswers(int32_t n, const char* argument, const RequestAnswers& a) {
  for (size_t off = 0; off + 280 <= gAnswers.size();) {
    int32_t size = 0, id = 0;
    std::memcpy(&size, &gAnswers[off], 4);
    std::memcpy(&id, &gAnswers[off + 264], 4);
    if (id == a.requestId) return;
    if (size <= 0) break;
    off += static_cast<size_t>(size);
  }
  std::vector<char> numbers, texts;
  for (const RequestAnswer& v : a.values) {
    if (v.isText) {
      texts.insert(texts.end(), v.text.begin(), v.text.end());
      texts.push_back(0);
    } else {
      const char* p = reinterpret_cast<const char*>(&v.number);
      numbers.insert(numbers.end(), p, p + 8);
    }
  }
  int32_t data = static_cast<int32_t>(numbers.size() + texts.size());
  int32_t size = 288 + ((data + 7) & ~7);
  // The record is written in place at the end of the buffer; the zero fill ends the argument text.
  size_t at = gAnswers.size();
  gAnswers.resize(at + static_cast<size_t>(size), 0);
  char* rec = gAnswers.data() + at;
  std::memcpy(rec, &size, 4);
  std::memcpy(rec + 4, &n, 4);
  std::memcpy(rec + 8, argument, strnlen(argument, 255));
  std::memcpy(rec + 264, &a.requestId, 4);
  int32_t nb = static_cast<int32_t>(numbers.size()), tbytes = static_cast<int32_t>(texts.size());
  std::memcpy(rec + 272, &nb, 4);
  std::memcpy(rec + 276, &tbytes, 4);
  if (nb > 0) std::memcpy(rec + 280, numbers.data(), numbers.size());
  if (tbytes > 0) std::memcpy(rec + 280 + static_cast<size_t>(nb), texts.data(), texts.size());
}

int16_t DoRequest() {
  QZLState* s = S();
  s->runFlags |= kRunRequest;
  double nd = 0;
  QZLValue arg{}, name{};
  int16_t rr;
  if ((rr = PopNumber(&nd)) != 0 || (rr = Pop(&arg)) != 0 || (rr = Pop(&name)) != 0) return rr;
  if (name.type != kValString) return -1;
  int32_t n = ToInt(nd);
  if (n < 0 || n > 1000) return -27;
  char argument[256], text[256];
  if (arg.type == kValString) GetPoolString(ToInt(arg.value), argument);
  else std::snprintf(argument, sizeof argument, "%g", arg.value);
  GetPoolString(ToInt(name.value), text);
  const QZLSource* mainPart = nullptr;
  const QZLValue* callerCell = ValueAt(s->varBase);
  if (callerCell != nullptr) {
    const CodeCacheEntry* e = CacheAt(ToInt(callerCell->value));
    if (e != nullptr && ToInt(callerCell->value) >= 1) mainPart = &e->source;
  }
  RequestAnswers answers;
  rr = FnRequest(text, argument, &s->source, mainPart, n, &answers);
  if (rr < 0) return -1;
  if ((rr = PushAnswers(n, answers)) != 0) return rr;
  if (answers.keep) KeepAnswers(n, argument, answers);
  return 0;
}

int16_t CallBuiltin() {
  uint8_t fn = 0;
  if (ReadOperand(&fn) != 0) return -1;
  QZLState* s = S();
  int16_t rr = 0;
  switch (fn) {
    case kwMIN:
    case kwMAX: {
      int32_t n = 0;
      if ((rr = GetArgCount(&n)) != 0) return rr;
      double acc = fn == kwMIN ? 1e100 : -1e100;
      for (int32_t i = 0; i < n; ++i) {
        double x = 0;
        if ((rr = PopNumber(&x)) != 0) return rr;
        acc = fn == kwMIN ? (x <= acc ? x : acc) : (x >= acc ? x : acc);
      }
      return PushResult(acc);
    }
    case kwPI: return PushResult(kPi);
    case kwRND: s->runFlags |= kRunUsedRnd; break;
    case kwGET:
    case kwUSE: {
      double nd = 0;
      if ((rr = PopNumber(&nd)) != 0) return rr;
      int32_t n = ToInt(nd);
      if (n < 1 || n > s->putBuffer.count) return -58;
      std::vector<double> vals(static_cast<size_t>(n));
      std::memcpy(vals.data(), DynArrItemPtr(&s->putBuffer, 1), static_cast<size_t>(n) * sizeof(double));
      for (double x : vals) {
        if ((rr = PushResult(x)) != 0) return rr;
      }
      // GET takes the values off the buffer's front in one move.
      if (fn == kwGET) DeleteDynArrItems(&s->putBuffer, 1, n);
      return 0;
    }
    case kwNSP: return PushResult(s->putBuffer.count);
    case kwNTR: return PushResult(CountLiveTransf());
    case kwSTRLEN:
    case kwSTRSTR:
    case kwSTRSUB: {
      QZLValue a{}, b{}, c{};
      if (fn == kwSTRSUB) {
        if (Pop(&c) != 0 || Pop(&b) != 0 || Pop(&a) != 0) return -1;
        if (a.type != kValString || b.type == kValString || c.type == kValString) return -1;
        char out[256];
        FnStrSub(PoolText(ToInt(a.value)), b.value, c.value, out);
        return PushOrigin(a, out);
      }
      if (fn == kwSTRSTR && Pop(&b) != 0) return -1;
      if (Pop(&a) != 0) return -1;
      if (a.type != kValString || (fn == kwSTRSTR && b.type != kValString)) return -1;
      char text[256], pattern[256];
      GetPoolString(ToInt(a.value), text);
      double out = 0;
      if (fn == kwSTRLEN) {
        FnStrLen(text, &out);
      } else {
        GetPoolString(ToInt(b.value), pattern);
        FnStrStr(text, pattern, &out);
      }
      return PushResult(out);
    }
    case kwSTR: {
      int16_t form = 0;
      if (ReadOperand(&form) != 0) return -1;
      if (form != 0) {
        QZLValue x{}, f{};
        if ((rr = Pop(&x)) != 0 || (rr = Pop(&f)) != 0) return rr;
        char format[256], text[256];
        TextOf(f, format);
        if ((rr = FormatValueStr(text, format, x.value)) != 0) return rr;
        return PushOrigin(x, text);
      }
      double d = 0, w = 0;
      QZLValue x{};
      if ((rr = PopNumber(&d)) != 0 || (rr = PopNumber(&w)) != 0 || (rr = Pop(&x)) != 0) return rr;
      char text[256];
      if ((rr = StrNumber(x.value, w, d, text)) != 0) return rr;
      return PushOrigin(x, text);
    }
    case kwREQ: {
      s->runFlags |= kRunUsedReq;
      QZLValue v{};
      if ((rr = Pop(&v)) != 0) return rr;
      char text[256];
      TextOf(v, text);
      double out = 0;
      if (FnReq(text, &out) != 0) return -1;
      return PushResult(out);
    }
    case kwREQUEST: return DoRequest();
    case kwOPEN: {
      QZLValue param{}, file{}, filter{};
      if ((rr = Pop(&param)) != 0 || (rr = Pop(&file)) != 0 || (rr = Pop(&filter)) != 0) return rr;
      char p1[256], p2[256], p3[256];
      TextOf(param, p1);
      TextOf(file, p2);
      TextOf(filter, p3);
      int16_t channel = 0;
      OpenChannelProc proc = HostSlots().OpenChannel;
      if (proc != nullptr) {
        rr = proc(p3, p2, p1, &channel);
        if (rr < 0) return rr == -1 ? -1 : ReportQZLErrorStr(rr, p3);
      }
      return PushResult(channel);
    }
    case kwINPUT: {
      double nd = 0, channel = 0;
      QZLValue field{}, record{};
      if ((rr = PopNumber(&nd)) != 0 || (rr = Pop(&field)) != 0 || (rr = Pop(&record)) != 0 ||
          (rr = PopNumber(&channel)) != 0) {
        return rr;
      }
      int32_t n = ToInt(nd);
      if (n < 0 || n > 1000) return -27;
      char recordId[256], fieldId[256];
      TextOf(record, recordId);
      TextOf(field, fieldId);
      RequestAnswers answers;
      answers.count = -1;
      InputChannelProc proc = HostSlots().InputChannel;
      if (proc != nullptr && n > 0) {
        std::vector<double> numbers(static_cast<size_t>(n), 0.0);
        std::vector<int16_t> types(static_cast<size_t>(n), 0);
        int32_t read = -1;
        // Texts come back in a handle of zero-terminated texts; a value of type 2 is its offset there.
        tb::Handle texts = NewHdl(0);
        rr = proc(static_cast<int16_t>(ToInt(channel)), recordId, fieldId, n, numbers.data(), texts, types.data(),
                  &read);
        if (rr < 0) {
          DisposeHdl(texts);
          return -1;
        }
        answers.count = read;
        const int32_t textBytes = texts != nullptr ? GetHdlSize(texts) : 0;
        for (int32_t i = 0; i < read && i < n; ++i) {
          const double value = numbers[static_cast<size_t>(i)];
          if (types[static_cast<size_t>(i)] == 2 && texts != nullptr && value >= 0 && value < textBytes) {
            const char* start = *texts + static_cast<int32_t>(value);
            const size_t len = strnlen(start, static_cast<size_t>(textBytes - static_cast<int32_t>(value)));
            answers.values.push_back({true, 0.0, std::string(start, len < 255 ? len : 255)});
          } else {
            answers.values.push_back({false, types[static_cast<size_t>(i)] == 2 ? 0.0 : value, ""});
          }
        }
        DisposeHdl(texts);
      }
      return PushAnswers(n, answers);
    }
    case kwIND: {
      double kind = 0;
      QZLValue name{};
      if ((rr = PopNumber(&kind)) != 0 || (rr = Pop(&name)) != 0) return rr;
      char text[256];
      TextOf(name, text);
      int32_t index = 0;
      if ((rr = FindAttrIndex(static_cast<int16_t>(ToInt(kind)), text, &index)) < 0) return rr;
      return PushResult(index);
    }
    case kwSTW: {
      QZLValue v{};
      if (Pop(&v) != 0 || v.type != kValString) return -1;
      char text[256];
      GetPoolString(ToInt(v.value), text);
      double width = 0;
      FnStw(text, &width);
      return PushResult(width);
    }
    case kwSURFACE3D:
    case kwVOLUME3D: {
      RunBlock* b = GetRunBlock();
      if (b->surf3D < 0 || b->vol3D < 0) {
        GetSurfVol3DProc proc = HostSlots().GetSurfVol3D;
        if (proc == nullptr) return PushResult(0);
        // The host runs another script for it, one call level deeper.
        double surface = 0, volume = 0;
        struct Out {
          GetSurfVol3DProc proc;
          double* surface;
          double* volume;
        } out{proc, &surface, &volume};
        rr = QZLRunNested([](void* p) -> int16_t {
          Out* o = static_cast<Out*>(p);
          return o->proc(0, 0, 0, o->surface, o->volume);
        }, &out);
        if (rr == kErrCallsTooDeep) return rr;
        if (rr < 0) return -1;
        b->surf3D = surface;
        b->vol3D = volume;
      }
      return PushResult(fn == kwSURFACE3D ? b->surf3D : b->vol3D);
    }
    default: break;
  }
  if (!IsFunctionKeyword(fn)) return -62;
  double x = 0;
  if ((rr = PopNumber(&x)) != 0) return rr;
  double out = 0;
  rr = EvalNumOp(opFunc, fn, x, 0, &out);
  if (rr != 0) return rr;
  return PushResult(out);
}

// --- Operators and control flow ------------------------------------------------------------------

int16_t DoBinary(uint8_t k) {
  QZLValue b{}, a{};
  int16_t rr = Pop(&b);
  if (rr == 0) rr = Pop(&a);
  if (rr != 0) return rr;
  bool strA = a.type == kValString, strB = b.type == kValString;
  if (strA != strB) return -63;
  QZLValue res{};
  bool text = false;
  char buf[256];
  buf[0] = 0;
  if (!strA) {
    rr = EvalNumOp(k, 0, a.value, b.value, &res.value);
    if (rr != 0) return rr;
  } else {
    // Two strings take + and the comparisons only.
    if ((rr = QZLStrOp(k, PoolText(ToInt(a.value)), PoolText(ToInt(b.value)), buf, &res.value, &text)) != 0) {
      return rr == -62 ? -66 : rr;
    }
  }
  const QZLValue* param = a.origin == kOriginParam && b.origin == kOriginTemp   ? &a
                          : b.origin == kOriginParam && a.origin == kOriginTemp ? &b
                                                                                : nullptr;
  if (param != nullptr) {
    if (text) return PushStrParam(buf, param->aux);
    res.aux = param->aux;
    return PushParamValue(&res);
  }
  if (text) return PushStrLiteral(buf);
  return PushVarValue(&res);
}

// The cell of an array element from the two dimensions and indexes on the stack.
int16_t ArrayIndex(int32_t first, int32_t* cell) {
  double i2 = 0, i1 = 0, d2 = 0, d1 = 0;
  int16_t rr;
  if ((rr = PopNumber(&i2)) != 0 || (rr = PopNumber(&i1)) != 0 || (rr = PopNumber(&d2)) != 0 ||
      (rr = PopNumber(&d1)) != 0) {
    return rr;
  }
  int64_t a = ToInt(i1), b = ToInt(i2), e1 = ToInt(d1), e2 = ToInt(d2);
  if (a < 0 || b < 0) return -105;
  if (e1 < a || e2 < b) return -106;
  int64_t c;
  if (e2 != 0) {
    if (a < 1 || b < 1) return -105;
    c = first + (a - 1) * e2 + (b - 1);
  } else {
    if (a < 1) return -105;
    c = first + a - 1;
  }
  // Whatever dimensions the code pushed, the cell lies in the frame.
  QZLState* s = S();
  if (c < kFirstVarCell || s->varBase + c >= s->frameBottom) return -106;
  *cell = static_cast<int32_t>(c);
  return 0;
}

int16_t LoadCell(int32_t cell) {
  QZLState* s = S();
  if (cell < kFirstVarCell || s->varBase + cell >= s->frameBottom) return -106;
  QZLValue v = *Cell(cell);
  if (v.type != kValString) v.type = kValNumber;
  return PushValueCopy(&v);
}

int16_t StoreCell(int32_t cell, QZLValue v) {
  QZLState* s = S();
  if (cell < kFirstVarCell || s->varBase + cell >= s->frameBottom) return -106;
  QZLValue* c = Cell(cell);
  v.varKind = c->varKind;
  *c = v;
  return 0;
}

// --- Calls ----------------------------------------------------------------------------------------

// Sets the called part's parameters from the values on the stack (above the name at base + 1).
int16_t SetCallParams(int16_t form, int32_t count, const char* macro, tb::Handle* params, int32_t* paramLen) {
  QZLState* s = S();
  int32_t n = count - 1;
  int32_t base = s->top - n;  // first value
  if (*params != nullptr) {
    int32_t have = CountPars(nullptr, *params, *paramLen);
    if (form == 1) {
      if (have < n / 2) return -27;
      for (int32_t i = n - 2; i >= 0; i -= 2) {
        const QZLValue* name = ValueAt(base + i);
        const QZLValue* value = ValueAt(base + i + 1);
        if (name == nullptr || value == nullptr || name->type != kValString) return -1;
        char pname[256], text[256];
        GetPoolString(ToInt(name->value), pname);
        TextOf(*value, text);
        int16_t why = 0;
        const int16_t rr = SetParValue(*params, paramLen, -1, pname, value->value,
                                       value->type == kValString ? text : nullptr, true, &why);
        if (rr != 0 && why == -1) return ReportQZLErrorStr(-70, pname);
        if (rr != 0) return ReportQZLErrorStr(-69, pname);
      }
    } else {
      if (n > 26) return -27;
      for (int32_t p = n; p < have; ++p) SetParValue(*params, paramLen, p, nullptr, 0, nullptr, true, nullptr);
      bool missing = false;
      for (int32_t j = n - 1; j >= 0; --j) {
        const QZLValue* value = ValueAt(base + j);
        char letter[2] = {static_cast<char>('A' + j), 0};
        if (value->type == kValString) return ReportQZLErrorStr(-77, letter);
        int16_t why = 0;
        const int16_t rr = SetParValue(*params, paramLen, -1, letter, value->value, nullptr, true, &why);
        if (rr != 0 && why == -1) return ReportQZLErrorStr(-70, letter);
        if (rr != 0) missing = true;
      }
      if (missing && GetEngineCheckMode()) ReportQZLErrorStr(-75, macro);
    }
  } else {
    if (form == 1) return -76;
    if (n > 26) return -27;
    for (int32_t j = 0; j < n; ++j) {
      const QZLValue* value = ValueAt(base + j);
      if (value->type == kValString) return -65;
      char letter[2] = {static_cast<char>('A' + j), 0};
      if (AppendParRecord(params, nullptr, letter, 4, value->value, nullptr, nullptr) != 0) return -1;
      *paramLen = GetHdlSize(*params);
    }
  }
  return PopValues(n);
}

// Per call depth: whether the called part was pushed on the 2D output's call stack.
std::vector<bool> gCalledPushed;

int16_t DoCall() {
  QZLState* s = S();
  int16_t form = 0;
  if (ReadOperand(&form) != 0) return -1;
  if (GetSfLineCount() > 0) return -42;
  s->returnPos = r::GetCodePos();
  int32_t count = 0;
  int16_t rr = GetArgCount(&count);
  if (rr != 0) return rr;
  if (count < 1) return -26;
  const QZLValue* nameValue = ValueAt(s->top - count);
  char macro[256];
  TextOf(*nameValue, macro);
  if (gOuterDepth + s->callDepth + 1 > kMaxCallDepth) return kErrCallsTooDeep;
  QZLSource called{};
  rr = CheckMacroName(macro, &called);
  if (rr < 0) return -1;
  if (rr > 0) return 0;  // reported; the name and values stay, the script goes on
  tb::Handle params = nullptr;
  int32_t paramLen = 0;
  GetPartParams(&called, &params, &paramLen);
  if (params != nullptr && paramLen == 0) {
    DisposeHdl(params);
    params = nullptr;
  }
  rr = SetCallParams(form, count, macro, &params, &paramLen);
  QZLValue dropped{};
  if (rr == 0) rr = Pop(&dropped);
  if (rr == 0 && HostSlots().HostCallMacro != nullptr) {
    rr = HostSlots().HostCallMacro(&called, params, paramLen, &GetRunBlock()->transf);
    DisposeHdl(params);
    if (rr < 0) return -1;
    s->runFlags |= kRunCalledPart;
    return 0;
  }
  if (rr != 0) {
    DisposeHdl(params);
    return rr;
  }
  int32_t caller = s->codeIndex;
  // A called part's script comes from its file, never from the caller's text in memory.
  tb::Handle text = nullptr;
  int16_t textKind = 0;
  qzlsrc::GetRunSource(&text, &textKind);
  qzlsrc::SetRunSource(nullptr, 0);
  rr = GetRunCode(&called, params, paramLen, nullptr, s->storeCode != 0);
  qzlsrc::SetRunSource(text, textKind);
  if (rr != 0) {
    DisposeHdl(params);
    // A called script that does not compile: its error names only the called part's lines, so the
    // run's error is also recorded at this CALL, which is where the caller's script stopped.
    const CompileErrRec* ce = GetCompileError();
    if (ce != nullptr && ce->code != 0) {
      char text[256];
      GetQZLMessage(ce->code < 0 ? ce->code : -1, text);
    }
    ReportQZLWarningStr(14, macro);
    return -1;
  }
  rr = PushCallFrame(caller, params != nullptr ? *params : nullptr, paramLen);
  if (rr == 0 && DebugOn()) DebugCall(params != nullptr ? *params : nullptr, paramLen);
  DisposeHdl(params);
  if (rr != 0) return rr;
  s->transfBase = s->transfTop;
  s->cutBase = s->cutDepth;
  // The called part is on the 2D output's call stack while it runs (its own symbol for fragment
  // replays); its END takes it off again.
  if (gCalledPushed.size() <= static_cast<size_t>(s->callDepth)) gCalledPushed.resize(static_cast<size_t>(s->callDepth) + 1);
  gCalledPushed[static_cast<size_t>(s->callDepth)] = PushCalledPart(&called);
  ++s->callDepth;
  RunLinePos* lp = GetRunLinePos();
  lp->rangeLine = lp->firstLine = lp->lastLine = 1;
  s->runFlags |= kRunCalledPart;
  return r::SetCodePos(kCodeHeaderSize);
}

int16_t DoEnd() {
  QZLState* s = S();
  if (s->callDepth > 0) {
    if (ForceFlushBody() != 0) return -1;
    if (SetBodyCounter(GetRunBlock()->bodyCounter + 1) != 0) return -1;
  }
  if (GetSfLineCount() > 0) return -42;
  if (s->transfTop != s->transfBase) {
    s->transfTop = s->transfBase;
    RebuildTransf();
    HandTransfToRun();
  }
  if (s->cutDepth > s->cutBase) {
    // The cuts the script left open end with it.
    bool failed = false;
    for (; s->cutDepth > s->cutBase; --s->cutDepth) failed = CmdCutEnd() != 0 || failed;
    if (ReportQZLWarning(17) < 0 || failed) return -1;
  }
  int16_t rr = PopCallFrame(s->varBase);
  if (rr != 0) return rr;
  if (s->codeIndex > 0) {
    QZLSource source = CacheAt(s->codeIndex)->source;
    if (EnterCode(&source) != 0) return -1;
    if (r::SetCodePos(s->returnPos) != 0) return -1;
  }
  --s->callDepth;
  if (static_cast<size_t>(s->callDepth) < gCalledPushed.size() && gCalledPushed[static_cast<size_t>(s->callDepth)]) {
    gCalledPushed[static_cast<size_t>(s->callDepth)] = false;
    PopCalledPart();
  }
  if (DebugOn() && s->codeIndex > 0) DebugReturn();
  return 0;
}

// The jump target and the loop variable's cell of a FOR head or NEXT: the values since the mark end
// with the cell number, after the array reference when there are arrayCount of them.
int16_t LoopCell(int32_t arrayCount, int32_t* target, int32_t* cell) {
  if (ReadOperand(target) != 0) return -1;
  int32_t count = 0;
  int16_t rr = GetArgCount(&count);
  if (rr != 0) return rr;
  if (count > arrayCount) return -27;
  double cellNum = 0;
  if ((rr = PopNumber(&cellNum)) != 0) return rr;
  *cell = ToInt(cellNum);
  if (count == arrayCount) return ArrayIndex(*cell, cell);
  return 0;
}

int16_t DoForHead() {
  int32_t exitPos = 0, cell = 0;
  int16_t rr = LoopCell(7, &exitPos, &cell);
  if (rr != 0) return rr;
  QZLState* s = S();
  if (cell < kFirstVarCell || s->varBase + cell >= s->frameBottom) return -106;
  // A loop counts with a number: a text's value is the number of its pool cell.
  if (Cell(cell)->type == kValString) return -65;
  double current = Cell(cell)->value;
  double step = 0, limit = 0;
  if ((rr = PopNumber(&step)) != 0 || (rr = PopNumber(&limit)) != 0) return rr;
  if ((step < 0 && current < limit) || (step > 0 && current > limit)) return r::SetCodePos(exitPos);
  if ((rr = PushMark()) != 0 || (rr = PushResult(limit)) != 0 || (rr = PushResult(step)) != 0) return rr;
  QZLValue marker{};
  marker.aux = cell;
  marker.origin = kOriginVar;
  marker.type = kValLoopMark;
  return PushValueCopy(&marker);
}

int16_t DoNext() {
  int32_t back = 0, cell = 0;
  int16_t rr = LoopCell(5, &back, &cell);
  if (rr != 0) return rr;
  QZLState* s = S();
  int32_t i = s->top - 1;
  for (; i >= s->frameBottom; --i) {
    const QZLValue* v = ValueAt(i);
    if (v->type == kValLoopMark && v->aux == cell) break;
  }
  if (i < s->frameBottom) return -39;
  s->top = i;
  double step = 0;
  if ((rr = PopNumber(&step)) != 0) return rr;
  if (cell < kFirstVarCell || s->varBase + cell >= s->frameBottom) return -106;
  if (Cell(cell)->type == kValString) return -65;  // stepping a pool cell number would name another text
  Cell(cell)->value += step;
  if ((rr = PushResult(step)) != 0) return rr;
  if ((rr = r::SetCodePos(back)) != 0) return rr;
  int32_t mark = 0;
  return PopMark(&mark);
}

int16_t DoLine(bool isLong) {
  int32_t n = 0;
  if (isLong) {
    if (ReadOperand(&n) != 0) return -1;
  } else {
    int16_t sn = 0;
    if (ReadOperand(&sn) != 0) return -1;
    n = sn;
  }
  RunLinePos* lp = GetRunLinePos();
  lp->firstLine = lp->rangeLine = lp->lastLine = n;
  QZLState* s = S();
  int32_t innermost = -1;
  if (s->markCount > 0) innermost = s->MarkStack[s->markCount - 1];
  if (s->markCount == 0 || innermost != s->top) return PushMark();
  return 0;
}

int16_t GotoLabel(double label) {
  int32_t pos = r::FindLabel(ToInt(label));
  if (pos < 0) return -1;
  return r::SetCodePos(pos);
}

int16_t Step(uint8_t code) {
  QZLState* s = S();
  int16_t rr = 0;
  switch (code) {
    case opNop: return 0;
    case opSwap: {
      QZLValue a{}, b{};
      if ((rr = Pop(&a)) != 0 || (rr = Pop(&b)) != 0) return rr;
      if ((rr = PushNumber(&a)) != 0) return rr;
      return PushNumber(&b);
    }
    case opNot: {
      double x = 0;
      if ((rr = PopNumber(&x)) != 0) return rr;
      double out = 0;
      if ((rr = EvalNumOp(opFunc, kwNOT, x, 0, &out)) != 0) return rr;
      return PushResult(out);
    }
    case opNeg: {
      QZLValue v{};
      if ((rr = Pop(&v)) != 0) return rr;
      if (v.type == kValString) return -66;
      v.value = -v.value;
      return PushValueCopy(&v);
    }
    case opPushReal: {
      double x = 0;
      if (ReadOperand(&x) != 0) return -1;
      return PushTempNumber(x);
    }
    case opPushByte: {
      uint8_t b = 0;
      if (ReadOperand(&b) != 0) return -1;
      return PushTempNumber(b);
    }
    case opPushShort: {
      int16_t v = 0;
      if (ReadOperand(&v) != 0) return -1;
      return PushTempNumber(v);
    }
    case opPushZero: return PushTempNumber(0);
    case opPushOne: return PushTempNumber(1);
    case opLoadVar:
    case opLoadVarLong: {
      int32_t cell = 0;
      if (ReadCellOperand(code, &cell) != 0) return -1;
      return LoadCell(cell);
    }
    case opStoreVar:
    case opStoreVarLong:
    case opStoreLetter: {
      int32_t count = 0;
      if ((rr = GetArgCount(&count)) != 0) return rr;
      if (count > 1) return -27;
      int32_t operand = 0;
      if (ReadCellOperand(code, &operand) != 0) return -1;
      QZLValue v{};
      if ((rr = Pop(&v)) != 0) return rr;
      if (code != opStoreLetter) return StoreCell(operand, v);
      if (operand < 0 || operand >= kLetterVarCount) return -43;
      if (s->letterVars != nullptr) s->letterVars[operand] = v.value;
      return 0;
    }
    case opLoadLetter: {
      int16_t i = 0;
      if (ReadOperand(&i) != 0) return -1;
      if (i < 0 || i >= kLetterVarCount) return -43;
      QZLValue v{};
      v.value = s->letterVars != nullptr ? s->letterVars[i] : 0.0;
      if (i < 26) s->letterUse1 |= 1u << i;
      else s->letterUse2 |= 1u << (i - 26);
      return PushVarValue(&v);
    }
    case opFunc: return CallBuiltin();
    case opCommand: {
      uint8_t kw = 0;
      if (ReadOperand(&kw) != 0) return -1;
      int32_t count = 0, base = 0;
      if ((rr = CheckArgCount(kw, &count, &base)) != 0) return rr;
      return QZLExecCommand(kw, count, base);
    }
    case opSetting: return DoSetting();
    case opPrint: return DoPrint();
    case opCall: return DoCall();
    case opEnd: return DoEnd();
    case opForHead: return DoForHead();
    case opNext: return DoNext();
    case opGoto: {
      int32_t target = 0;
      if (ReadOperand(&target) != 0) return -1;
      if ((rr = r::SetCodePos(target)) != 0) return rr;
      int32_t mark = 0;
      PopMark(&mark);
      return 0;
    }
    case opGotoExpr: {
      int32_t count = 0;
      if ((rr = GetArgCount(&count)) != 0) return rr;
      if (count > 1) return -27;
      double label = 0;
      if ((rr = PopNumber(&label)) != 0) return rr;
      return GotoLabel(label);
    }
    case opGosub:
    case opGosubExpr: {
      int32_t target = 0;
      if (code == opGosub) {
        if (ReadOperand(&target) != 0) return -1;
      } else {
        int32_t count = 0;
        if ((rr = GetArgCount(&count)) != 0) return rr;
        double label = 0;
        if ((rr = PopNumber(&label)) != 0) return rr;
        target = r::FindLabel(ToInt(label));
        if (target < 0) return -1;
      }
      QZLValue marker{};
      marker.type = kValReturnMark;
      marker.aux = r::GetCodePos();
      if ((rr = PushValueCopy(&marker)) != 0) return rr;
      if ((rr = r::SetCodePos(target)) != 0) return rr;
      if (code == opGosub) {
        int32_t mark = 0;
        PopMark(&mark);
      }
      return 0;
    }
    case opJumpIfTrue: {
      int32_t target = 0;
      if (ReadOperand(&target) != 0) return -1;
      int32_t count = 0;
      if ((rr = GetArgCount(&count)) != 0) return rr;
      double c = 0;
      if ((rr = PopNumber(&c)) != 0) return rr;
      return IsZero(c) ? 0 : r::SetCodePos(target);
    }
    case opIfGotoExpr: {
      int32_t count = 0;
      if ((rr = GetArgCount(&count)) != 0) return rr;
      if (count > 2) return -27;
      double label = 0, c = 0;
      if ((rr = PopNumber(&label)) != 0 || (rr = PopNumber(&c)) != 0) return rr;
      return IsZero(c) ? 0 : GotoLabel(label);
    }
    case opReturn: {
      int32_t i = s->top - 1;
      for (; i >= s->frameBottom; --i) {
        if (ValueAt(i)->type == kValReturnMark) break;
      }
      if (i < s->frameBottom) return -40;
      int32_t back = ValueAt(i)->aux;
      s->top = i;
      if ((rr = r::SetCodePos(back)) != 0) return rr;
      int32_t mark = 0;
      PopMark(&mark);
      return 0;
    }
    case opLine:
    case opLineLong:
      rr = DoLine(code == opLineLong);
      if (rr == 0 && s->debugRun) DebugLineRecord();
      return rr;
    case opLineEnd:
    case opLineEndLong: {
      int32_t n = 0;
      if (code == opLineEndLong) {
        if (ReadOperand(&n) != 0) return -1;
      } else {
        int16_t sn = 0;
        if (ReadOperand(&sn) != 0) return -1;
        n = sn;
      }
      GetRunLinePos()->lastLine = n;
      return 0;
    }
    case opDefine: return DoDefine();
    case opSetAttr: return DoSetAttr(false);
    case opSetAttrName: return DoSetAttr(true);
    case opMark: return PushMark();
    case opUnmark: {
      int32_t mark = 0;
      return PopMark(&mark);
    }
    case opPushStr: {
      double index = 0;
      if (ReadOperand(&index) != 0) return -1;
      char text[256];
      if (r::ReadPoolString(ToInt(index), text) != 0) return -1;
      return PushStrTemp(text);
    }
    case opLoadElem:
    case opStoreElem:
    case opLoadElemLong:
    case opStoreElemLong: {
      const bool store = code == opStoreElem || code == opStoreElemLong;
      QZLValue v{};
      if (store && (rr = Pop(&v)) != 0) return rr;
      int32_t first = 0;
      if (ReadCellOperand(code, &first) != 0) return -1;
      int32_t cell = 0;
      if ((rr = ArrayIndex(first, &cell)) != 0) return rr;
      return store ? StoreCell(cell, v) : LoadCell(cell);
    }
    default:
      if ((code >= opOrigo && code <= opDelTop) || (code >= opAdd2 && code <= opRot2)) return DoTransform(code);
      if (code >= opPower && code <= opExor) return DoBinary(code);
      return -43;
  }
}

// --- The statement loop -----------------------------------------------------------------------------

inline bool IsMarker(const QZLValue& v) { return v.type == kValLoopMark || v.type == kValReturnMark; }

// The marker of the loop of a cell, as the FOR head pushes it (its number, type and origin in one
// compare).
[[gnu::always_inline]] inline bool IsLoopMarker(const QZLValue& v, int32_t cell) {
  static_assert(offsetof(QZLValue, aux) == 0 && offsetof(QZLValue, type) == 4 && offsetof(QZLValue, origin) == 6);
  uint64_t head = 0;
  std::memcpy(&head, &v, sizeof head);
  const uint64_t want = static_cast<uint32_t>(cell) | static_cast<uint64_t>(static_cast<uint16_t>(kValLoopMark)) << 32 |
                        static_cast<uint64_t>(static_cast<uint16_t>(kOriginVar)) << 48;
  return head == want;
}

// True when a FOR loop's variable, now current, is past its limit in the step's direction (a step of
// 0 or NaN never ends the loop).
[[gnu::always_inline]] inline bool PastLimit(double step, double current, double limit) {
  return step > 0 ? current > limit : step < 0 && current < limit;
}

// The helpers of the statement loop are inlined into it. They read and write values field by field:
// a record copied whole right after a field of it was written would wait for that write.
#define QZL_INLINE [[gnu::always_inline]] inline

// A number in an expression with what the origin rule needs of it.
struct ExprValue {
  double x;
  int32_t aux;
  int16_t origin;
};

// An operator on two numbers with the origin rule: a parameter's value changed by a temporary keeps
// the parameter's number. False when the operator fails (the general path then reports it) or is the
// power, which calls out of the loop.
QZL_INLINE void CombineOrigin(const ExprValue& a, const ExprValue& b, double x, ExprValue* out) {
  out->x = x;
  // Origins are 0, 1 or 2: one parameter's value and one temporary are the only pair 2 apart.
  static_assert((kOriginParam ^ kOriginTemp) == 2 && (kOriginVar ^ kOriginParam) != 2 && (kOriginVar ^ kOriginTemp) != 2);
  if ((a.origin ^ b.origin) == 2) {
    out->aux = a.origin == kOriginParam ? a.aux : b.aux;
    out->origin = kOriginParam;
  } else {
    out->aux = 0;
    out->origin = kOriginVar;
  }
}

QZL_INLINE bool Combine(uint8_t code, const ExprValue& a, const ExprValue& b, ExprValue* out) {
  double x = 0;
  if (EvalArithOp(code, a.x, b.x, &x) != 0) return false;
  CombineOrigin(a, b, x, out);
  return true;
}

// The first eight bytes of a value (number, type, origin) in one store.
QZL_INLINE void PutHead(QZLValue& to, int32_t aux, int16_t type, int16_t origin) {
  static_assert(offsetof(QZLValue, aux) == 0 && offsetof(QZLValue, type) == 4 && offsetof(QZLValue, origin) == 6);
  const uint64_t head = static_cast<uint32_t>(aux) | static_cast<uint64_t>(static_cast<uint16_t>(type)) << 32 |
                        static_cast<uint64_t>(static_cast<uint16_t>(origin)) << 48;
  std::memcpy(&to, &head, sizeof head);
}
QZL_INLINE void PutPushed(QZLValue& to, const ExprValue& r) {
  PutHead(to, r.aux, kValNumber, r.origin);
  to.varKind = r.origin == kOriginParam ? 2 : 1;
  to.value = r.x;
}
QZL_INLINE void PutStored(QZLValue& to, const ExprValue& r) {
  PutHead(to, r.aux, kValNumber, r.origin);
  to.value = r.x;
}

// A cell's value as loadVar pushes it (a text stays a text, anything else is a number); the variable
// kind is the caller's.
QZL_INLINE void PutLoaded(QZLValue& to, const QZLValue& from) {
  const int16_t type = from.type;
  to.aux = from.aux;
  to.type = type == kValString ? kValString : kValNumber;
  to.origin = from.origin;
  to.value = from.value;
}

// The cell of an array element as ArrayIndex finds it (a, b the indexes, e1, e2 the dimensions); false
// where that fails.
QZL_INLINE bool ElemAt(int32_t first, int64_t e1, int64_t e2, int64_t a, int64_t b, int32_t frameCells,
                       int32_t* cell) {
  if (a < 1 || b < 0 || e1 < a || e2 < b) return false;
  int64_t c = first + a - 1;
  if (e2 != 0) {
    if (b < 1) return false;
    c = first + (a - 1) * e2 + (b - 1);
  }
  if (c < kFirstVarCell || c >= frameCells) return false;
  *cell = static_cast<int32_t>(c);
  return true;
}

// The element of a fused expression.
QZL_INLINE bool ElemCell(const qzlfuse::Leaf& l, const QZLValue* vars, int32_t frameCells, int32_t* cell) {
  const int64_t a = l.indexVar[0] ? ToInt(vars[l.index[0]].value) : l.index[0];
  const int64_t b = l.indexVar[1] ? ToInt(vars[l.index[1]].value) : l.index[1];
  return ElemAt(l.cell, l.dim[0], l.dim[1], a, b, frameCells, cell);
}

// The element whose reference (two dimensions, two indexes) lies below top on the stack.
QZL_INLINE bool StackElemCell(const QZLValue* v, int32_t top, int32_t bottom, int32_t first, int32_t frameCells,
                              int32_t* cell) {
  if (top - 4 < bottom) return false;
  for (int32_t i = top - 4; i < top; ++i) {
    if (IsMarker(v[i])) return false;
  }
  return ElemAt(first, ToInt(v[top - 4].value), ToInt(v[top - 3].value), ToInt(v[top - 2].value),
                ToInt(v[top - 1].value), frameCells, cell);
}

// A value of an expression under an operator: false for a text (the operator is left to the general
// path) or an element that fails.
QZL_INLINE bool LeafNumber(const qzlfuse::Leaf& l, const QZLValue* vars, int32_t frameCells, ExprValue* out) {
  if (l.kind == qzlfuse::kLeafConst) {
    out->x = l.value;
    out->aux = 0;
    out->origin = kOriginTemp;
    return true;
  }
  int32_t cell = l.cell;
  if (l.kind == qzlfuse::kLeafElem && !ElemCell(l, vars, frameCells, &cell)) return false;
  const QZLValue& c = vars[cell];
  if (c.type == kValString) return false;
  out->x = c.value;
  out->aux = c.aux;
  out->origin = c.origin;
  return true;
}

// The number that a fused expression of two or three values gives; false where one of its
// instructions would fail or meet a text.
QZL_INLINE bool SeqNumber(const qzlfuse::Seq& q, const QZLValue* vars, int32_t frameCells, ExprValue* r) {
  ExprValue a, b, c, t;
  if (!LeafNumber(q.leaf[0], vars, frameCells, &a) || !LeafNumber(q.leaf[1], vars, frameCells, &b)) return false;
  if (q.shape == qzlfuse::kShapeTwo) return Combine(q.op[0], a, b, r);
  if (!LeafNumber(q.leaf[2], vars, frameCells, &c)) return false;
  if (q.shape == qzlfuse::kShapeLeft) return Combine(q.op[0], a, b, &t) && Combine(q.op[1], t, c, r);
  return Combine(q.op[0], b, c, &t) && Combine(q.op[1], a, t, r);
}

// The value of an inline expression's operand: a variable's cell, or one of the entry's constants.
QZL_INLINE bool RefNumber(const qzlfuse::Ins* in, int32_t ref, const QZLValue* vars, ExprValue* out) {
  if (ref >= 0) {
    const QZLValue& c = vars[ref];
    if (c.type == kValString) return false;
    out->x = c.value;
    out->aux = c.aux;
    out->origin = c.origin;
    return true;
  }
  out->x = ref == qzlfuse::kRefX ? in->x : in->y;
  out->aux = 0;
  out->origin = kOriginTemp;
  return true;
}

// The number that the fused expression of an entry gives (two or three values); false where one of
// its instructions would fail or meet a text.
QZL_INLINE bool ExprNumber(const qzlfuse::Ins* in, const qzlfuse::Seq* seqs, const QZLValue* vars,
                           int32_t frameCells, ExprValue* r) {
  if (in->shape & qzlfuse::kSeqShape) return SeqNumber(seqs[in->ref[0]], vars, frameCells, r);
  ExprValue a, b, c, t;
  if (!RefNumber(in, in->ref[0], vars, &a) || !RefNumber(in, in->ref[1], vars, &b)) return false;
  if (in->shape == qzlfuse::kShapeTwo) return Combine(in->op0, a, b, r);
  if (!RefNumber(in, in->ref[2], vars, &c)) return false;
  if (in->shape == qzlfuse::kShapeLeft) return Combine(in->op0, a, b, &t) && Combine(in->op1, t, c, r);
  return Combine(in->op0, b, c, &t) && Combine(in->op1, a, t, r);
}

// A variable's number in an expression; false for a text.
QZL_INLINE bool VarNumber(const QZLValue& c, ExprValue* out) {
  if (c.type == kValString) return false;
  out->x = c.value;
  out->aux = c.aux;
  out->origin = c.origin;
  return true;
}

// Combine for an operator of a form's entry, which is one of the operators EvalArithOp computes (the
// power excepted): the entries are only chosen for these.
QZL_INLINE bool FormCombine(uint8_t code, const ExprValue& a, const ExprValue& b, ExprValue* out) {
  if (code < opMul || code > opExor) __builtin_unreachable();
  return Combine(code, a, b, out);
}

// The truth that a condition tests (the number not zero) of an operator's result, for the same
// operators: the comparisons and the logical operators give it without making their number first.
// False where the operator fails.
QZL_INLINE bool FormTruth(uint8_t code, double x, double y, bool* truth) {
  switch (code) {
    case opEq: *truth = x == y; return true;
    case opNe: *truth = x != y; return true;
    case opLt: *truth = x < y; return true;
    case opLe: *truth = x <= y; return true;
    case opGt: *truth = x > y; return true;
    case opGe: *truth = x >= y; return true;
    case opAnd: *truth = x != 0.0 && y != 0.0; return true;
    case opOr: *truth = x != 0.0 || y != 0.0; return true;
    case opExor: *truth = (x != 0.0) != (y != 0.0); return true;
    default: {
      if (code < opMul || code > opExor) __builtin_unreachable();
      double r = 0;
      if (EvalArithOp(code, x, y, &r) != 0) return false;
      *truth = !(r == 0.0);
      return true;
    }
  }
}

// The values of an inline expression whose form (qzlfuse::ExprForm) was chosen when the code was
// loaded, without the tests of its shape and of its values' kinds: the two that its last operator
// takes (the first operator done for a form of three values). False where a value is a text or the
// first operator fails.
template <int F>
QZL_INLINE bool FormOperands(const qzlfuse::Ins* in, const QZLValue* vars, ExprValue* a, ExprValue* b) {
  using namespace qzlfuse;
  if constexpr (F == kFormCV) {
    *a = ExprValue{in->x, 0, kOriginTemp};
    return VarNumber(vars[in->ref[1]], b);
  } else {
    ExprValue v0, v1;
    if (!VarNumber(vars[in->ref[0]], &v0)) return false;
    if constexpr (F == kFormVC || F == kFormVCC) {
      v1 = ExprValue{in->x, 0, kOriginTemp};
    } else if (!VarNumber(vars[in->ref[1]], &v1)) {
      return false;
    }
    if constexpr (F == kFormVC || F == kFormVV) {
      *a = v0;
      *b = v1;
      return true;
    } else {
      *b = ExprValue{F == kFormVCC ? in->y : in->x, 0, kOriginTemp};
      return FormCombine(in->op0, v0, v1, a);
    }
  }
}

// The last operator of a form's expression.
template <int F>
QZL_INLINE uint8_t FormLastOp(const qzlfuse::Ins* in) {
  return F == qzlfuse::kFormVCC || F == qzlfuse::kFormVVC ? in->op1 : in->op0;
}

// The number of a form's expression (ExprNumber).
template <int F>
QZL_INLINE bool FormNumber(const qzlfuse::Ins* in, const QZLValue* vars, ExprValue* r) {
  ExprValue a, b;
  return FormOperands<F>(in, vars, &a, &b) && FormCombine(FormLastOp<F>(in), a, b, r);
}

// A form's expression stored into a cell that keeps its kind (PutExprValue).
template <int F>
QZL_INLINE bool BodyFormStore(const qzlfuse::Ins* in, const QZLValue* vars, QZLValue& to) {
  ExprValue r;
  if (!FormNumber<F>(in, vars, &r)) return false;
  PutStored(to, r);
  return true;
}

// Whether a form's expression is not zero (CondNumber, then the test).
template <int F>
QZL_INLINE bool FormCondition(const qzlfuse::Ins* in, const QZLValue* vars, bool* truth) {
  ExprValue a, b;
  return FormOperands<F>(in, vars, &a, &b) && FormTruth(FormLastOp<F>(in), a.x, b.x, truth);
}

// True for the shape of an expression of a single value, inline or with an array element (two compares
// of the byte, fewer instructions than masking it).
QZL_INLINE bool IsSingleShape(uint8_t shape) {
  return shape == qzlfuse::kShapeOne || shape == (qzlfuse::kShapeOne | qzlfuse::kSeqShape);
}

// The single value of a fused expression: its cell (nil for a constant, in *x); false for an element
// that fails.
QZL_INLINE bool SingleValue(const qzlfuse::Ins* in, const qzlfuse::Seq* seqs, const QZLValue* vars,
                            int32_t frameCells, const QZLValue** cell, double* x) {
  if (!(in->shape & qzlfuse::kSeqShape)) {
    *cell = in->ref[0] >= 0 ? vars + in->ref[0] : nullptr;
    *x = in->x;
    return true;
  }
  const qzlfuse::Leaf& l = seqs[in->ref[0]].leaf[0];
  *x = l.value;
  if (l.kind == qzlfuse::kLeafConst) {
    *cell = nullptr;
    return true;
  }
  int32_t c = l.cell;
  if (l.kind == qzlfuse::kLeafElem && !ElemCell(l, vars, frameCells, &c)) return false;
  *cell = vars + c;
  return true;
}

// The value that the fused expression of an entry leaves on the stack, put as pushed (push) or as
// stored into a cell that keeps its kind; false where one of its instructions would fail.
QZL_INLINE bool PutExprValue(const qzlfuse::Ins* in, const qzlfuse::Seq* seqs, const QZLValue* vars,
                             int32_t frameCells, bool push, QZLValue& to) {
  if (!IsSingleShape(in->shape)) {
    ExprValue r;
    if (!ExprNumber(in, seqs, vars, frameCells, &r)) return false;
    if (push) PutPushed(to, r);
    else PutStored(to, r);
    return true;
  }
  const QZLValue* from = nullptr;
  double x = 0;
  if (!SingleValue(in, seqs, vars, frameCells, &from, &x)) return false;
  if (from == nullptr) {
    to.aux = 0;
    to.type = kValNumber;
    to.origin = kOriginTemp;
    if (push) to.varKind = 0;
    to.value = x;
    return true;
  }
  if (push) to.varKind = from->varKind;
  PutLoaded(to, *from);
  return true;
}

// The number that a condition tests: NOT and the jump take a single value's number as it is, a text's
// too.
QZL_INLINE bool CondNumber(const qzlfuse::Ins* in, const qzlfuse::Seq* seqs, const QZLValue* vars,
                           int32_t frameCells, double* x) {
  if (!IsSingleShape(in->shape)) {
    ExprValue r;
    if (!ExprNumber(in, seqs, vars, frameCells, &r)) return false;
    *x = r.x;
    return true;
  }
  const QZLValue* from = nullptr;
  if (!SingleValue(in, seqs, vars, frameCells, &from, x)) return false;
  if (from != nullptr) *x = from->value;
  return true;
}

// The cell of a text that an instruction makes, for its value at stack entry `at`: the entry's scratch
// cell when the instruction's text dies in the instruction that reads it next (code_fusion.h), else
// the text's pool cell; negative on failure.
int32_t MadeTextCell(const qzlfuse::Ins* in, int32_t at, const char* text) {
  if (in->scratch != 0) {
    const int32_t cell = PutScratchText(at, text);
    if (cell > 0) return cell;
  }
  return FindOrAddPoolString(text);
}

// The instructions that the loop's plain forms cannot do in line (operators on texts, the power,
// built-in functions of numbers and the text functions of string building), done on the stack v
// (entries up to *top, the frame's bottom at bottom): true when done, *top then the new top; false
// when the general path is to run the instruction (Step, with its errors). The statement loop calls
// it in place, the general path between stints.
bool CallingOp(const qzlfuse::Ins* in, QZLValue* v, int32_t* topIo, int32_t bottom) {
  const int32_t top = *topIo;
  if (in->plain == qzlfuse::fBinary) {
    if (top - 2 < bottom) return false;
    QZLValue& a = v[top - 2];
    const QZLValue& b = v[top - 1];
    if (a.type == kValNumber && b.type == kValNumber) {
      double x = 0;
      if (EvalBinaryOp(in->code, a.value, b.value, &x) != 0) return false;
      ExprValue r;
      CombineOrigin(ExprValue{a.value, a.aux, a.origin}, ExprValue{b.value, b.aux, b.origin}, x, &r);
      PutPushed(a, r);
    } else {
      if (a.type != kValString || b.type != kValString) return false;
      // Two texts joined (at most 254 characters) or compared.
      char buf[256];
      double number = 0;
      bool isText = false;
      if (QZLStrOp(in->code, PoolText(ToInt(a.value)), PoolText(ToInt(b.value)), buf, &number, &isText) != 0) {
        return false;
      }
      const QZLValue* param = a.origin == kOriginParam && b.origin == kOriginTemp   ? &a
                              : b.origin == kOriginParam && a.origin == kOriginTemp ? &b
                                                                                    : nullptr;
      QZLValue res;
      if (isText) {
        const int32_t cell = MadeTextCell(in, top - 2, buf);
        if (cell < 0) return false;
        res = param != nullptr ? TextValue(*param, cell)
                               : QZLValue{cell, kValString, kOriginVar, 0, static_cast<double>(cell)};
      } else {
        res = param != nullptr ? QZLValue{param->aux, kValNumber, kOriginParam, 2, number}
                               : QZLValue{0, kValNumber, kOriginVar, 1, number};
      }
      a = res;
    }
    *topIo = top - 1;
    return true;
  }
  if (in->plain != qzlfuse::fFunc) return false;
  const int32_t fn = in->a;
  if (fn >= kwABS && fn <= kwNOT) {
    // A numeric function of one value.
    double x = 0;
    if (top <= bottom || IsMarker(v[top - 1]) ||
        EvalNumOp(opFunc, static_cast<int16_t>(fn), v[top - 1].value, 0, &x) != 0) {
      return false;
    }
    v[top - 1] = QZLValue{0, kValNumber, kOriginTemp, 0, x};
    return true;
  }
  // STRSUB, and STR's number form.
  if (top - 3 < bottom || IsMarker(v[top - 1]) || IsMarker(v[top - 2]) || IsMarker(v[top - 3])) return false;
  const QZLValue& x = v[top - 3];
  char text[256];
  if (fn == kwSTRSUB) {
    if (x.type != kValString || v[top - 2].type == kValString || v[top - 1].type == kValString) return false;
    FnStrSub(PoolText(ToInt(x.value)), v[top - 2].value, v[top - 1].value, text);
  } else if (fn == kwSTR) {
    if (in->b != 0 || StrNumber(x.value, v[top - 2].value, v[top - 1].value, text) != 0) return false;
  } else {
    return false;
  }
  const int32_t cell = MadeTextCell(in, top - 3, text);
  if (cell < 0) return false;
  v[top - 3] = TextValue(x, cell);
  *topIo = top - 2;
  return true;
}

// CallingOp between two stints of the loop, on the state written back: the read position then at the
// next instruction.
bool CallingStep(const qzlfuse::Ins* in) {
  QZLState* s = S();
  int32_t top = s->top;
  if (!CallingOp(in, s->ValueStack, &top, s->frameBottom)) return false;
  s->top = top;
  gCode->pos = in[1].pos;
  return true;
}

// The statement loop. Its code is the loaded code's own form (code_fusion.h): the frequent
// instructions, and the fused sequences of them, run in place on the stacks, with the stack tops, the
// step count and the line record held in locals, each one going on to the next entry by its own jump.
// Each of them checks everything that could fail before it changes anything; a fused sequence that
// cannot run whole goes to the plain form of its first instruction; a plain instruction whose check
// fails, and every other instruction, goes to the general path: the locals are written back and Step
// runs that one instruction with its errors. Every instruction of a fused sequence counts as a step,
// and a sequence runs fused only when no stop (the budget, the user-break poll) falls inside it.
// GCC's global common-subexpression pass takes values out of the threaded dispatch (the jump table's
// address among them) and keeps them on the stack, which costs more loads at every entry than it saves;
// its cross-jumping merges the entries' dispatch jumps into one, which the processor predicts worse
// than one jump per entry.
#if defined(__GNUC__) && !defined(__clang__)
#define QZL_EXEC_ATTR __attribute__((optimize("no-gcse", "no-crossjumping")))
#else
#define QZL_EXEC_ATTR
#endif
QZL_EXEC_ATTR int16_t QZLExec() {
  using namespace qzlfuse;
  QZLState* s = S();
  RunLinePos* lp = GetRunLinePos();
  r::CodeRec* c = gCode;
  int16_t result = 0;
  // Where each form goes, in the order of FastOp.
  static const void* const kOps[] = {
      &&out,        &&nop,         &&line,      &&lineEnd,   &&mark,       &&unmark,     &&pushConst,
      &&loadVar,    &&storeVar,    &&loadLetter, &&storeLetter, &&loadElem, &&storeElem,  &&notOp,
      &&neg,        &&binary,      &&jump,      &&jumpIfTrue, &&gosub,     &&ret,        &&forHead,
      &&next,       &&func,        &&pushExpr,  &&assign,    &&assignElem, &&condJump,   &&loop,
      &&markGoto,   &&lineAssign,  &&lineAssignElem, &&lineCondJump, &&lineLoop, &&lineMarkGoto, &&lineLoopBody,
      // The entries by expression form (FormOp), in the order of ExprForm.
      &&assignVC, &&assignVV, &&assignCV, &&assignVCC, &&assignVVC,
      &&lineAssignVC, &&lineAssignVV, &&lineAssignCV, &&lineAssignVCC, &&lineAssignVVC,
      &&condJumpVC, &&condJumpVV, &&condJumpCV, &&condJumpVCC, &&condJumpVVC,
      &&lineCondJumpVC, &&lineCondJumpVV, &&lineCondJumpCV, &&lineCondJumpVCC, &&lineCondJumpVVC};
  static_assert(sizeof kOps / sizeof kOps[0] == kFastOpCount);
  for (;;) {
    // A debug run takes every instruction the general way, where it may pause.
    FusedCode* const f = gInPlace && s->debugRun == 0 ? CurrentFused() : nullptr;
    QZLValue* const v = s->ValueStack;
    const int32_t cap = s->valueCap, bottom = s->frameBottom, varBase = s->varBase;
    const int32_t frameCells = bottom - varBase;
    QZLValue* const vars = v != nullptr ? v + varBase : nullptr;
    int32_t top = s->top;
    // Below its first entry the mark stack holds kMarkGuard guards, positions no value has: a compare
    // of the mark one or two below the top with a position fails where there is no such mark.
    static_assert(kMarkGuard >= 2 && kNoMarkPos < -3);
    int32_t* const marks = s->MarkStack;
    const int32_t markCap = s->markCap;
    int32_t mc = s->markCount;
    int64_t steps = gSteps;
    // The first step that the general path takes whatever the instruction: past the budget, or one
    // of the steps at which the user break is polled (every 65536th, at every call depth).
    const int64_t poll = (steps | 0xFFFF) + 1;
    const int64_t stop = gBudget < poll ? gBudget + 1 : poll;
    const Seq* const seqs = f != nullptr ? f->seqs.data() : nullptr;
    const Ins* in = nullptr;
    int64_t left = 0;  // steps to the stop
    // The line a line record of the loop set last (nil: none since the loop began): the statement's
    // first, last and range line, written to the run's line record only when the loop leaves its
    // entries, where a report or an error may read it.
    const int32_t* line = nullptr;
    const int32_t start = c->pos;
    if (f == nullptr || vars == nullptr || start < 0 || start > f->end || f->entry[static_cast<size_t>(start)] < 0 ||
        f->maxCell >= frameCells) {
      ++steps;
      goto general;
    }
    in = f->ins.data() + f->entry[static_cast<size_t>(start)];
    left = stop - steps;

// Counts the steps of entry `to` (all the instructions of a fused one) and goes to its form; when a
// stop falls inside them, the entry's first instruction runs alone, or at the stop itself the general
// path runs it.
#define QZL_NEXT(to)                              \
  do {                                            \
    in = (to);                                    \
    if ((left -= in->count) <= 0) goto stopped;   \
    goto* kOps[in->op];                           \
  } while (0)
// The entry a jump of the current one goes to (jumps are kept relative to their entry).
#define QZL_TO(rel) (in + (rel))
// A fused entry runs its first instruction alone: the steps of the others are given back.
#define QZL_PLAIN()                  \
  do {                               \
    left += in->count - 1;           \
    goto* kOps[in->plain];           \
  } while (0)
// A line as the first, last and range line of the statement (n: where the entry holds it).
#define QZL_SET_LINE_OF(n) (line = &(n))
// The line of a fused entry's line record.
#define QZL_SET_LINE() QZL_SET_LINE_OF(in->line)
// The line set last into the run's line record, before anything that may read it.
#define QZL_FLUSH_LINE()                                                \
  do {                                                                  \
    if (line != nullptr) lp->firstLine = lp->rangeLine = lp->lastLine = *line; \
    line = nullptr;                                                     \
  } while (0)
// A line record: the lines, and the statement's mark unless one is at the top already.
#define QZL_LINE_OF(n, onFull)                  \
  do {                                          \
    QZL_SET_LINE_OF(n);                         \
    if (mc == 0 || marks[mc - 1] != top) {      \
      if (mc >= markCap) onFull;                \
      marks[mc++] = top;                        \
    }                                           \
  } while (0)
#define QZL_LINE(onFull) QZL_LINE_OF(in->line, onFull)
// A fused entry's line record followed by `more` marks that the entry's instructions push and take
// again: room for all of them is checked before the line's mark is pushed.
#define QZL_LINE_MARK(more, onFull)                         \
  do {                                                      \
    const bool atTop = marks[mc - 1] == top;      \
    if (mc + (atTop ? 0 : 1) + (more) > markCap) onFull;    \
    QZL_SET_LINE();                                         \
    if (!atTop) marks[mc++] = top;                          \
  } while (0)

    QZL_NEXT(in);
  nop:
    QZL_NEXT(in + 1);
  line:
    QZL_LINE_OF(in->a, goto out);
    QZL_NEXT(in + 1);
  lineEnd:
    QZL_FLUSH_LINE();
    lp->lastLine = in->a;
    QZL_NEXT(in + 1);
  mark:
    if (mc >= markCap) goto out;
    marks[mc++] = top;
    QZL_NEXT(in + 1);
  unmark:
    if (mc <= 0) goto out;
    --mc;
    QZL_NEXT(in + 1);
  pushConst:
    if (top >= cap) goto out;
    v[top++] = QZLValue{0, kValNumber, kOriginTemp, 0, in->x};
    QZL_NEXT(in + 1);
  loadVar : {
    if (top >= cap) goto out;
    const QZLValue& from = vars[in->a];
    QZLValue& x = v[top++];
    x.varKind = from.varKind;
    PutLoaded(x, from);
    QZL_NEXT(in + 1);
  }
  storeVar : {
    // One value at most since the statement's mark.
    if (mc <= 0 || top <= bottom || top - marks[mc - 1] < 0 || top - marks[mc - 1] > 1 || IsMarker(v[top - 1])) {
      goto out;
    }
    --mc;
    const QZLValue& from = v[--top];
    QZLValue& to = vars[in->a];
    to.aux = from.aux;
    to.type = from.type;
    to.origin = from.origin;
    to.value = from.value;
    QZL_NEXT(in + 1);
  }
  loadLetter : {
    if (top >= cap) goto out;
    const int32_t i = in->a;
    if (i < 26) s->letterUse1 |= 1u << i;
    else s->letterUse2 |= 1u << (i - 26);
    v[top++] = QZLValue{0, kValNumber, kOriginVar, 1, s->letterVars != nullptr ? s->letterVars[i] : 0.0};
    QZL_NEXT(in + 1);
  }
  storeLetter:
    if (mc <= 0 || top <= bottom || top - marks[mc - 1] < 0 || top - marks[mc - 1] > 1 || IsMarker(v[top - 1])) {
      goto out;
    }
    --mc;
    --top;
    if (s->letterVars != nullptr) s->letterVars[in->a] = v[top].value;
    QZL_NEXT(in + 1);
  loadElem : {
    int32_t cell = 0;
    if (!StackElemCell(v, top, bottom, in->a, frameCells, &cell)) goto out;
    top -= 3;
    const QZLValue& from = vars[cell];
    QZLValue& x = v[top - 1];
    x.varKind = from.varKind;
    PutLoaded(x, from);
    QZL_NEXT(in + 1);
  }
  storeElem : {
    // The value on the top, the element's reference below it.
    int32_t cell = 0;
    if (top - 1 < bottom || IsMarker(v[top - 1]) || !StackElemCell(v, top - 1, bottom, in->a, frameCells, &cell)) {
      goto out;
    }
    const QZLValue& from = v[top - 1];
    QZLValue& to = vars[cell];
    to.aux = from.aux;
    to.type = from.type;
    to.origin = from.origin;
    to.value = from.value;
    top -= 5;
    QZL_NEXT(in + 1);
  }
  notOp:
    if (top <= bottom || IsMarker(v[top - 1])) goto out;
    v[top - 1] = QZLValue{0, kValNumber, kOriginTemp, 0, v[top - 1].value != 0.0 ? 0.0 : 1.0};
    QZL_NEXT(in + 1);
  neg:
    if (top <= bottom || IsMarker(v[top - 1]) || v[top - 1].type == kValString) goto out;
    v[top - 1].value = -v[top - 1].value;
    QZL_NEXT(in + 1);
  binary : {
    if (top - 2 < bottom) goto out;
    QZLValue& a = v[top - 2];
    const QZLValue& b = v[top - 1];
    if (a.type == kValNumber && b.type == kValNumber) {
      ExprValue r;
      if (Combine(in->code, ExprValue{a.value, a.aux, a.origin}, ExprValue{b.value, b.aux, b.origin}, &r)) {
        PutPushed(a, r);
        --top;
        QZL_NEXT(in + 1);
      }
    }
    // Texts and the power call out of the loop.
    QZL_FLUSH_LINE();
    if (!CallingOp(in, v, &top, bottom)) goto out;
    QZL_NEXT(in + 1);
  }
  jump:
    if (mc > 0) --mc;
    QZL_NEXT(QZL_TO(in->a));
  jumpIfTrue : {
    if (mc <= 0 || top - marks[mc - 1] < 0 || top <= bottom || IsMarker(v[top - 1])) goto out;
    const bool taken = !(v[top - 1].value == 0.0);
    --mc;
    --top;
    QZL_NEXT(taken ? QZL_TO(in->a) : in + 1);
  }
  gosub:
    if (top >= cap) goto out;
    v[top++] = QZLValue{in->b, kValReturnMark, kOriginTemp, 0, 0.0};
    if (mc > 0) --mc;
    QZL_NEXT(QZL_TO(in->a));
  ret : {
    int32_t i = top - 1;
    while (i >= bottom && v[i].type != kValReturnMark) --i;
    if (i < bottom) goto out;
    const int32_t back = v[i].aux;
    if (back < 0 || back > f->end || f->entry[static_cast<size_t>(back)] < 0) goto out;
    top = i;
    if (mc > 0) --mc;
    QZL_NEXT(f->ins.data() + f->entry[static_cast<size_t>(back)]);
  }
  forHead : {
    // Limit, step and the loop variable's cell on the stack; seven values since the mark would be an
    // array element's reference, which Step reads.
    if (mc <= 0 || top - marks[mc - 1] < 0 || top - marks[mc - 1] >= 7 || top - 3 < bottom || IsMarker(v[top - 1]) ||
        IsMarker(v[top - 2]) || IsMarker(v[top - 3])) {
      goto out;
    }
    const int32_t cell = ToInt(v[top - 1].value);
    if (cell < kFirstVarCell || cell >= frameCells || vars[cell].type == kValString) goto out;
    const double current = vars[cell].value;
    const double step = v[top - 2].value, limit = v[top - 3].value;
    if (PastLimit(step, current, limit)) {
      --mc;
      top -= 3;
      QZL_NEXT(QZL_TO(in->a));
    }
    // The loop's mark, limit, step and marker in the places of the three values.
    marks[mc - 1] = top - 3;
    v[top - 3] = QZLValue{0, kValNumber, kOriginTemp, 0, limit};
    v[top - 2] = QZLValue{0, kValNumber, kOriginTemp, 0, step};
    v[top - 1] = QZLValue{cell, kValLoopMark, kOriginVar, 0, 0.0};
    QZL_NEXT(in + 1);
  }
  next : {
    // The loop variable's cell on the stack (five values since the mark would be an array element's
    // reference); the loop's marker above its step.
    if (mc < 2 || top <= bottom || top - marks[mc - 1] < 0 || top - marks[mc - 1] >= 5 || IsMarker(v[top - 1])) {
      goto out;
    }
    const int32_t cell = ToInt(v[top - 1].value);
    int32_t i = top - 2;
    while (i >= bottom && !(v[i].type == kValLoopMark && v[i].aux == cell)) --i;
    if (i - 1 < bottom || IsMarker(v[i - 1]) || cell < kFirstVarCell || cell >= frameCells ||
        vars[cell].type == kValString) {
      goto out;
    }
    const double step = v[i - 1].value;
    vars[cell].value += step;
    v[i - 1] = QZLValue{0, kValNumber, kOriginTemp, 0, step};
    top = i;
    mc -= 2;
    QZL_NEXT(QZL_TO(in->a));
  }
  func:
    // The built-in functions that CallingOp does call out of the loop; the others take the general path.
    QZL_FLUSH_LINE();
    if (!CallingOp(in, v, &top, bottom)) goto out;
    QZL_NEXT(in + 1);
  pushExpr:
    if (top + in->depth > cap || !PutExprValue(in, seqs, vars, frameCells, true, v[top])) QZL_PLAIN();
    ++top;
    QZL_NEXT(in + in->count);
  assign:
    // The store takes the statement's mark; one value at most since it.
    if (mc <= 0 || top + 1 - marks[mc - 1] < 0 || top + 1 - marks[mc - 1] > 1 ||
        top + in->depth > cap || !PutExprValue(in, seqs, vars, frameCells, false, vars[in->target])) {
      QZL_PLAIN();
    }
    --mc;
    QZL_NEXT(in + in->count);
  lineAssign : {
    // The line's mark, pushed unless one is at the top already, is the one the store takes.
    const bool atTop = marks[mc - 1] == top;
    if ((!atTop && mc >= markCap) || top + in->depth > cap ||
        !PutExprValue(in, seqs, vars, frameCells, false, vars[in->target])) {
      QZL_PLAIN();
    }
    QZL_SET_LINE();
    mc -= atTop;
    QZL_NEXT(in + in->count);
  }
  assignElem:
    goto assignElemBody;
  lineAssignElem:
    // The element's store takes no mark: the line's stays.
    QZL_LINE(QZL_PLAIN());
    goto assignElemBody;
  assignElemBody : {
    const Seq& q = seqs[in->ref[0]];
    int32_t cell = 0;
    if (top + in->depth > cap || !ElemCell(q.dest, vars, frameCells, &cell) ||
        !PutExprValue(in, seqs, vars, frameCells, false, vars[cell])) {
      QZL_PLAIN();
    }
    QZL_NEXT(in + in->count);
  }
  condJump:
    // The mark before the jump is taken by the jump again.
    if (mc >= markCap) QZL_PLAIN();
    goto condJumpBody;
  lineCondJump:
    // Room for the line's mark (unless one is at the top already) and the jump's, in one check.
    QZL_LINE_MARK(1, QZL_PLAIN());
    goto condJumpBody;
  condJumpBody : {
    double x = 0;
    if (top + in->depth > cap || !CondNumber(in, seqs, vars, frameCells, &x)) QZL_PLAIN();
    const bool zero = x == 0.0;
    QZL_NEXT((in->negate ? zero : !zero) ? QZL_TO(in->target) : in + in->count);
  }
  // The NEXT of a loop and, at the loop's head, its FOR head. NEXT takes its own mark and the innermost
  // one below; the FOR head takes the loop's mark, which lies under the loop's limit, step and marker,
  // and puts it back when the loop goes on. A loop's marker is only ever pushed right above its limit
  // and step, as the FOR head pushes them (numbers, temporaries), and nothing writes below the top of
  // the stack but into the frame's cells: while the marker is in place, the two values below it are
  // numbers, and with the marker they are what the FOR head would write again.
#define QZL_LOOP(drop, onGoOn)                                                                                \
  do {                                                                                                        \
    const int32_t cell = in->ref[0];                                                                          \
    if (top >= cap || top - 3 < bottom || !IsLoopMarker(v[top - 1], cell) || vars[cell].type == kValString) {    \
      QZL_PLAIN();                                                                                            \
    }                                                                                                         \
    const double step = v[top - 2].value, limit = v[top - 3].value;                                           \
    const double current = vars[cell].value += step;                                                          \
    if (PastLimit(step, current, limit)) {                                     \
      mc -= (drop) + 1;                                                                                       \
      top -= 3;                                                                                               \
      QZL_NEXT(QZL_TO(in->target));                                                                           \
    }                                                                                                         \
    mc -= (drop);                                                                                             \
    onGoOn;                                                                                                   \
    QZL_NEXT(QZL_TO(in->cont));                                                                               \
  } while (0)
  loop:
    if (mc >= markCap || marks[mc - 2] != top - 3) QZL_PLAIN();
    QZL_LOOP(1, (void)0);
  // With a mark at the top NEXT takes it, else the one the line pushes.
#define QZL_LINE_LOOP(onGoOn)                                                          \
  do {                                                                                 \
    const bool atTop = marks[mc - 1] == top;                                 \
    if ((atTop ? mc >= markCap || marks[mc - 2] != top - 3                             \
               : mc + 2 > markCap || marks[mc - 1] != top - 3)) {                      \
      QZL_PLAIN();                                                                     \
    }                                                                                  \
    QZL_SET_LINE();                                                                    \
    QZL_LOOP(atTop ? 1 : 0, onGoOn);                                                   \
  } while (0)
  lineLoop:
    QZL_LINE_LOOP((void)0);
  lineLoopBody:
    QZL_LINE_LOOP(goto loopBody);
#undef QZL_LINE_LOOP
#undef QZL_LOOP
  loopBody : {
    // The iterations of a loop whose body is one fused statement, each the body's instructions and
    // the loop's (their steps counted), without going through the entries, as long as no stop falls
    // inside an iteration and the body runs fused. Between iterations the stack and the marks are
    // as the loop leaves them: the loop's mark under its limit, step and marker. The body's line
    // record pushes the statement's mark there (a variable's store takes it, an element's leaves it
    // for NEXT), so an iteration takes two more marks at most and leaves them as they were; the body
    // writes frame cells only, never the stack. The lines are the loop's between iterations.
    const Ins* const loopIn = in;
    const Ins* const body = QZL_TO(in->cont);
    const int32_t cell = in->ref[0];
    const int64_t per = static_cast<int64_t>(body->count) + loopIn->count;
    if (mc + 2 > markCap || top + body->depth > cap) QZL_NEXT(body);
    const double step = v[top - 2].value, limit = v[top - 3].value;
    // The iterations with the body's store (STORE, true when done; dest its cell) and whether it
    // stores into an element.
#define QZL_BODY_LOOP(elem, STORE)                                                       \
  while (left > per) {                                                                   \
    int32_t dest = body->target;                                                         \
    if ((elem) && !ElemCell(seqs[body->ref[0]].dest, vars, frameCells, &dest)) break;    \
    if (!(STORE)) break;                                                                 \
    left -= body->count;                                                                 \
    if (vars[cell].type == kValString) {                                                 \
      /* The body made the loop's variable a text: NEXT runs the plain way and fails. */ \
      QZL_SET_LINE_OF(body->line);                                                       \
      if (elem) marks[mc++] = top;                                                       \
      QZL_NEXT(loopIn);                                                                  \
    }                                                                                    \
    left -= loopIn->count;                                                               \
    const double current = vars[cell].value += step;                                     \
    if (PastLimit(step, current, limit)) {                                               \
      --mc;                                                                              \
      top -= 3;                                                                          \
      QZL_NEXT(loopIn + loopIn->target);                                                 \
    }                                                                                    \
  }
    // A body of an expression form stores what FormNumber finds.
#define QZL_BODY_FORM(F)                                                        \
  case FormOp(kFormLineAssign, F):                                              \
    QZL_BODY_LOOP(false, BodyFormStore<F>(body, vars, vars[dest]));             \
    break;
    switch (body->op) {
      QZL_BODY_FORM(kFormVC)
      QZL_BODY_FORM(kFormVV)
      QZL_BODY_FORM(kFormCV)
      QZL_BODY_FORM(kFormVCC)
      QZL_BODY_FORM(kFormVVC)
      case fLineAssignElem:
        QZL_BODY_LOOP(true, PutExprValue(body, seqs, vars, frameCells, false, vars[dest]));
        break;
      default:
        QZL_BODY_LOOP(false, PutExprValue(body, seqs, vars, frameCells, false, vars[dest]));
        break;
    }
#undef QZL_BODY_FORM
#undef QZL_BODY_LOOP
    QZL_NEXT(body);
  }
  // The entries of the expression forms: as assign, lineAssign, condJump and lineCondJump, with the
  // expression's number found by FormNumber.
#define QZL_ASSIGN_FORM(F)                                                                                 \
  do {                                                                                                     \
    ExprValue r;                                                                                           \
    if (mc <= 0 || top + 1 - marks[mc - 1] < 0 || top + 1 - marks[mc - 1] > 1 || top + in->depth > cap || \
        !FormNumber<F>(in, vars, &r)) {                                                                    \
      QZL_PLAIN();                                                                                         \
    }                                                                                                      \
    PutStored(vars[in->target], r);                                                                        \
    --mc;                                                                                                  \
    QZL_NEXT(in + in->count);                                                                              \
  } while (0)
#define QZL_LINE_ASSIGN_FORM(F)                                                                            \
  do {                                                                                                     \
    ExprValue r;                                                                                           \
    const bool atTop = marks[mc - 1] == top;                                                     \
    if ((!atTop && mc >= markCap) || top + in->depth > cap || !FormNumber<F>(in, vars, &r)) QZL_PLAIN();   \
    PutStored(vars[in->target], r);                                                                        \
    QZL_SET_LINE();                                                                                        \
    mc -= atTop;                                                                                           \
    QZL_NEXT(in + in->count);                                                                              \
  } while (0)
#define QZL_COND_FORM(F)                                                                                   \
  do {                                                                                                     \
    bool truth = false;                                                                                    \
    if (top + in->depth > cap || !FormCondition<F>(in, vars, &truth)) QZL_PLAIN();                         \
    QZL_NEXT(truth != (in->negate != 0) ? QZL_TO(in->target) : in + in->count);                            \
  } while (0)
  assignVC:
    QZL_ASSIGN_FORM(kFormVC);
  assignVV:
    QZL_ASSIGN_FORM(kFormVV);
  assignCV:
    QZL_ASSIGN_FORM(kFormCV);
  assignVCC:
    QZL_ASSIGN_FORM(kFormVCC);
  assignVVC:
    QZL_ASSIGN_FORM(kFormVVC);
  lineAssignVC:
    QZL_LINE_ASSIGN_FORM(kFormVC);
  lineAssignVV:
    QZL_LINE_ASSIGN_FORM(kFormVV);
  lineAssignCV:
    QZL_LINE_ASSIGN_FORM(kFormCV);
  lineAssignVCC:
    QZL_LINE_ASSIGN_FORM(kFormVCC);
  lineAssignVVC:
    QZL_LINE_ASSIGN_FORM(kFormVVC);
  condJumpVC:
    if (mc >= markCap) QZL_PLAIN();
    QZL_COND_FORM(kFormVC);
  condJumpVV:
    if (mc >= markCap) QZL_PLAIN();
    QZL_COND_FORM(kFormVV);
  condJumpCV:
    if (mc >= markCap) QZL_PLAIN();
    QZL_COND_FORM(kFormCV);
  condJumpVCC:
    if (mc >= markCap) QZL_PLAIN();
    QZL_COND_FORM(kFormVCC);
  condJumpVVC:
    if (mc >= markCap) QZL_PLAIN();
    QZL_COND_FORM(kFormVVC);
  lineCondJumpVC:
    QZL_LINE_MARK(1, QZL_PLAIN());
    QZL_COND_FORM(kFormVC);
  lineCondJumpVV:
    QZL_LINE_MARK(1, QZL_PLAIN());
    QZL_COND_FORM(kFormVV);
  lineCondJumpCV:
    QZL_LINE_MARK(1, QZL_PLAIN());
    QZL_COND_FORM(kFormCV);
  lineCondJumpVCC:
    QZL_LINE_MARK(1, QZL_PLAIN());
    QZL_COND_FORM(kFormVCC);
  lineCondJumpVVC:
    QZL_LINE_MARK(1, QZL_PLAIN());
    QZL_COND_FORM(kFormVVC);
#undef QZL_ASSIGN_FORM
#undef QZL_LINE_ASSIGN_FORM
#undef QZL_COND_FORM
  markGoto:
    // The jump takes the mark again.
    if (mc >= markCap) QZL_PLAIN();
    QZL_NEXT(QZL_TO(in->target));
  lineMarkGoto:
    QZL_LINE_MARK(1, QZL_PLAIN());
    QZL_NEXT(QZL_TO(in->target));
#undef QZL_NEXT
#undef QZL_TO
#undef QZL_PLAIN
#undef QZL_SET_LINE
#undef QZL_SET_LINE_OF
#undef QZL_LINE
#undef QZL_LINE_MARK
#undef QZL_LINE_OF
  stopped:
    // A stop inside a fused entry's instructions: its first runs alone (when before the stop).
    left += in->count - 1;
    if (left > 0) goto* kOps[in->plain];
  out:
    QZL_FLUSH_LINE();
#undef QZL_FLUSH_LINE
    s->top = top;
    s->markCount = mc;
    c->pos = in->pos;
    steps = stop - left;
  general:
    gSteps = steps;
    if (gSteps > gBudget) {
      result = kErrBudgetSpent;
      break;
    }
    // One instruction the general way; its step is counted.
    if ((gSteps & 0xFFFF) == 0 && CheckInterrupt(0)) {
      result = -2;
      break;
    }
    if (in != nullptr && CallingStep(in)) continue;
    if (s->debugRun) {
      // Paused: the loop returns with the position kept, as at an END that does nothing.
      const QZLDebugState* d = GetQZLDebugState();
      if (!d->stepping && !d->stepOut && !d->runOn) {
        gSteps--;
        break;
      }
    }
    uint8_t op = opEnd;
    if (c->pos >= c->header.labelOffset) {
      if (lp->rangeLine < lp->lastLine) lp->rangeLine = lp->lastLine;
    } else {
      if (ReadOperand(&op) != 0) return -1;
      if (op == opEnd) lp->rangeLine = lp->lastLine;
    }
    result = Step(op);
    if (op == opEnd && result == 0 && s->codeIndex == 0) {
      if (s->debugRun) {
        gDebugEnded = true;
        if (GetQZLDebugState()->stepOut || GetQZLDebugState()->runOn) ShowStop();
      }
      break;
    }
    if (result != 0 && result != kMsgSilent) break;
  }
  if (s->letterUse1 & (1u << 13)) s->runFlags |= kRunReadN;
  if (s->letterUse2 & 0xFC00u) s->runFlags |= kRunReadKtoP;
  // A step that failed because a user break ended its work (a long body flush polls the break too)
  // ends the run with the break error, as the loop's own poll does.
  if (result < 0 && result != -2 && IsInterrupted()) result = -2;
  if (result < 0) {
    if (result == kFail) return -1;
    ReportQZLError(result);
    return -1;
  }
  if (result > 0 && result != kMsgSilent) return ReportQZLWarning(result);
  return 0;
}

// --- Run ------------------------------------------------------------------------------------------

int16_t ResetRun(tb::Handle sourceText, int16_t partType, double* letterVars, const Transf* startTransf, int16_t pen,
                 int16_t material) {
  QZLState* s = S();
  s->callDepth = 0;
  s->letterVars = letterVars;
  QZLErrRec* e = GetQZLErrRec();
  e->code = e->loadCode = 0;
  s->kind = kScript3D;
  // The debugger's state starts anew; a debug run may stop at its first statement.
  QZLDebugState* d = GetQZLDebugState();
  DisposeHdl(d->paramCopy);
  *d = QZLDebugState{};
  d->allowStop = 1;
  gDebugParams.clear();
  gDebugEnded = false;
  if (s->debugRun && (d->paramCopy = NewHdl(0)) == nullptr) return -1;
  gWords[0] = gWords[1] = 0;
  gWords[2] = 0x20000000u;
  gSteps = 0;
  if (BeginRunBlock() != 0) return -1;
  if (ResetQZLState() != 0) return -1;
  s->callDepth = 0;
  if (startTransf != nullptr) {
    double v[12];
    std::memcpy(v, &startTransf->m11, sizeof v);
    if (PushTransf(48, v, 12) != 0) return -1;
    s->transfBase = 1;
  }
  RebuildTransf();
  SetRunPen(pen < 0 ? -static_cast<double>(pen) : pen);
  SetAttrRef(1, AttrRef{1, material});
  SetAttrRef(2, AttrRef{1, 0});
  SetAttrRef(3, AttrRef{1, 1});
  SetAttrRef(4, AttrRef{0, 0});
  SetRunTransf(s->matrix, true);
  BeginBodyItems();
  SetSfLineCount(0);
  qzlsrc::SetRunSource(sourceText, partType);
  s->kind = GetScriptKind();
  static const int16_t kTypeCodes[] = {4, 4, 2, 3, 5, 4, 4, 4, 1, 10, 7, 0, 6};
  SetPosition(partType >= 1 && partType <= 12 ? kTypeCodes[partType] : 4);
  return 0;
}

int16_t EndRun(int32_t keepIndex) {
  (void)keepIndex;
  QZLState* s = S();
  int16_t result = ForceFlushBody() != 0 ? -1 : 0;
  // The last body's flush ended by a user break: the run ends with the break error.
  if (result != 0 && IsInterrupted()) ReportQZLError(-2);
  s->callDepth = -1;
  QZLDebugState* d = GetQZLDebugState();
  DisposeHdl(d->paramCopy);
  d->paramCopy = nullptr;
  gDebugParams.clear();
  for (int32_t i = 1; i <= s->CodeCache.count; ++i) DropCode(CacheAt(i));
  r::SetCurrentCode(nullptr);
  FreeQZLStateArrays();
  qzlsrc::SetRunSource(nullptr, 0);
  if (EndRunBlock() != 0) result = -1;
  return result;
}

}  // namespace

void SetQZLInPlaceSteps(bool on) { gInPlace = on; }

void SetQZLInstructionBudget(int64_t budget) { gBudget = budget > 0 ? budget : kDefaultInstructionBudget; }

void GetQZLRunParams(tb::Handle* list, int32_t* length) {
  *list = gParams;
  *length = gParamLen;
}

uint32_t GetQZLRunFlags() { return S() != nullptr ? S()->runFlags : 0; }

const std::vector<char>& GetQZLRequestAnswers() { return gAnswers; }

int16_t QZLRunNested(int16_t (*call)(void* context), void* context) {
  QZLState* s = S();
  if (gOuterDepth + s->callDepth + 1 > kMaxCallDepth) return kErrCallsTooDeep;
  RunBlock* b = GetRunBlock();
  RunBlock saved = *b;
  r::CodeRec code = *r::GetCodeRec();
  std::vector<char> answers;
  answers.swap(gAnswers);
  tb::Handle callerCode = gCallerCode;
  QZLStateAside* aside = MoveQZLStateAside();
  if (aside == nullptr) return -1;
  const int32_t outer = gOuterDepth;
  gOuterDepth += s->callDepth + 1;
  const int16_t rr = call(context);
  gOuterDepth = outer;
  RestoreQZLStateAside(aside);
  gCallerCode = callerCode;
  gAnswers.swap(answers);
  *r::GetCodeRec() = code;
  *b = saved;
  return rr;
}

namespace {

// A run up to its first instruction: the state reset, the code found or compiled, the main frame
// pushed. 0, or kFail with the run ended.
int16_t StartRun(const QZLSource* source, tb::Handle sourceText, tb::Handle code, int16_t partType,
                 double* letterVars, tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen,
                 int16_t material, bool storeCode) {
  QZLState* s = S();
  s->codeGiven = code != nullptr ? 1 : 0;
  gCallerCode = code;
  gParams = paramList;
  gParamLen = paramLen;
  gAnswers.clear();
  int16_t rr = ResetRun(sourceText, partType, letterVars, startTransf, pen, material);
  if (rr != 0) {
    EndRun(0);
    gCallerCode = nullptr;
    return kFail;
  }
  s->storeCode = storeCode ? 1 : 0;
  QZLSource none{};
  const QZLSource* src = source != nullptr ? source : &none;
  rr = GetRunCode(src, paramList, paramLen, code, storeCode);
  if (rr == 0) {
    rr = PushCallFrame(0, paramList != nullptr ? *paramList : nullptr, paramLen);
    if (rr != 0 && rr != -1) rr = ReportQZLError(rr);
    if (rr == 0) rr = r::SetCodePos(kCodeHeaderSize);
  }
  if (rr != 0) {
    EndRun(s->codeIndex);
    gCallerCode = nullptr;
    return kFail;
  }
  return 0;
}

bool CanRun(const QZLSource* source, tb::Handle sourceText, tb::Handle code) {
  if (S() == nullptr || GetRunBlock() == nullptr) return false;
  return sourceText != nullptr || (source != nullptr && source->vRefNum != 0) || code != nullptr;
}

// One step entry of the debugger: its switches set, the statement loop goes on until it pauses.
int16_t DebugGoOn(void (*arm)(QZLDebugState* d), uint8_t* ended) {
  QZLState* s = S();
  if (ended != nullptr) *ended = 0;
  if (s == nullptr || !s->debugRun) {
    if (ended != nullptr) *ended = 1;
    return kFail;
  }
  if (gDebugEnded) {
    if (ended != nullptr) *ended = 1;
    return 0;
  }
  arm(GetQZLDebugState());
  const int16_t rr = QZLExec();
  if (rr != 0) {
    DebugRunEnd();
    if (ended != nullptr) *ended = 1;
    return kFail;
  }
  if (gDebugEnded && ended != nullptr) *ended = 1;
  return 0;
}

}  // namespace

int16_t QZLRun(const QZLSource* source, tb::Handle sourceText, tb::Handle code, int16_t partType, double* letterVars,
               tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
               bool storeCode) {
  QZLState* s = S();
  if (!CanRun(source, sourceText, code)) return kFail;
  if (s->debugRun) DebugRunEnd();
  // Runs nest (a 2D script's projection runs the 3D script): the host hears of the outermost end.
  struct Depth {
    Depth() { ++gRunDepth; }
    ~Depth() {
      if (--gRunDepth == 0) EndPartFileRun();
    }
  } depth;
  int16_t rr = StartRun(source, sourceText, code, partType, letterVars, paramList, paramLen, startTransf, pen,
                        material, storeCode);
  if (rr != 0) return kFail;
  rr = QZLExec();
  int16_t end = EndRun(s->codeIndex);
  gCallerCode = nullptr;
  return rr == 0 && end == 0 ? 0 : kFail;
}

int16_t DebugRunBegin(const QZLSource* source, tb::Handle sourceText, tb::Handle code, int16_t partType,
                      double* letterVars, tb::Handle paramList, int32_t paramLen, const Transf* startTransf,
                      int16_t pen, int16_t material, bool storeCode) {
  QZLState* s = S();
  if (!CanRun(source, sourceText, code)) return kFail;
  if (s->debugRun) DebugRunEnd();
  s->debugRun = 1;
  if (StartRun(source, sourceText, code, partType, letterVars, paramList, paramLen, startTransf, pen, material,
               storeCode) != 0) {
    s->debugRun = 0;
    return kFail;
  }
  const char* list = paramList != nullptr ? *paramList : nullptr;
  try {
    gDebugParams.emplace_back(list, list + (list != nullptr && paramLen > 0 ? paramLen : 0));
  } catch (const std::bad_alloc&) {
    DebugRunEnd();
    return kFail;
  }
  SetDebugCopy(list, paramLen);
  return 0;
}

int16_t DebugRunEnd() {
  QZLState* s = S();
  if (s == nullptr || !s->debugRun) return kFail;
  s->debugRun = 0;
  EndRun(s->codeIndex);
  gCallerCode = nullptr;
  gDebugEnded = false;
  if (gRunDepth == 0) EndPartFileRun();
  return 0;
}

bool DebugRunActive() {
  const QZLState* s = S();
  return s != nullptr && s->debugRun != 0;
}

int16_t DebugStepOver(tb::Handle, int32_t, uint8_t* ended) {
  return DebugGoOn(
      [](QZLDebugState* d) {
        d->stepping = 1;
        d->savedAllow = d->allowStop;
        d->armed = 1;
        d->stepDepth = S()->callDepth;
      },
      ended);
}

int16_t DebugStepInto(tb::Handle, int32_t, uint8_t* ended) {
  return DebugGoOn(
      [](QZLDebugState* d) {
        d->stepping = 1;
        d->savedAllow = d->allowStop;
        d->allowStop = 1;
        d->armed = 0;
      },
      ended);
}

int16_t DebugStepOut(tb::Handle, int32_t, uint8_t* ended) {
  return DebugGoOn(
      [](QZLDebugState* d) {
        d->savedAllow = d->allowStop;
        d->stepOut = 1;
        d->stepDepth = S()->callDepth;
      },
      ended);
}

int16_t DebugContinue(tb::Handle, int32_t, uint8_t* ended) {
  return DebugGoOn(
      [](QZLDebugState* d) {
        d->savedAllow = d->allowStop;
        d->runOn = 1;
      },
      ended);
}

void SetBreakpointsEnabled(bool on) {
  if (S() != nullptr && S()->debugRun) GetQZLDebugState()->breakOff = on ? 0 : 1;
}

uint32_t GetRunFeatureFlags() { return gWords[2]; }

void GetRunLetterMasks(uint32_t* mask1, uint32_t* mask2) {
  if (mask1 != nullptr) *mask1 = gWords[0];
  if (mask2 != nullptr) *mask2 = gWords[1];
}

uint32_t GetRunFlags() { return GetQZLRunFlags(); }

void GetRunUseMasks(uint32_t* use1, uint32_t* use2, uint32_t* flags) {
  const QZLState* s = S();
  if (use1 != nullptr) *use1 = s != nullptr ? s->letterUse1 : 0;
  if (use2 != nullptr) *use2 = s != nullptr ? s->letterUse2 : 0;
  if (flags != nullptr) *flags = GetRunFlags();
}

int16_t GetRequestAnswers(tb::Handle* out) {
  if (out == nullptr) return kFail;
  *out = nullptr;
  if (gAnswers.empty()) return 0;
  if (gAnswers.size() > static_cast<size_t>(INT32_MAX)) return kFail;
  *out = NewHdl(static_cast<int32_t>(gAnswers.size()));
  if (*out == nullptr) return kFail;
  std::memcpy(**out, gAnswers.data(), gAnswers.size());
  return 0;
}

void SetRunFeatureFlag(uint32_t flag) { gWords[2] |= flag; }

void ResetRunWords() {
  gWords[0] = gWords[1] = 0;
  gWords[2] = 0x20000000u;
}

int16_t CompileQZLOnly(const QZLSource* source, tb::Handle sourceText, int16_t partType, tb::Handle paramList,
                       int32_t paramLen, bool keepCode, bool warnings, bool progress, bool store) {
  qzlsrc::SetRunSource(sourceText, partType);
  QZLSource none{};
  int16_t rr = QZLCompile(source != nullptr ? source : &none, paramList != nullptr ? *paramList : nullptr, paramLen,
                          keepCode, warnings, progress, store, false);
  qzlsrc::SetRunSource(nullptr, 0);
  return rr == 0 ? 0 : kFail;
}

#undef QZL_INLINE
#undef QZL_EXEC_ATTR

#include "script/interp_state.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "base/memory_blocks.h"
#include "script/keywords.h"
#include "script/transf_stack.h"

namespace {

constexpr int32_t kValueStep = 1024;
constexpr int32_t kMarkStep = 20;
constexpr int32_t kCacheStep = 20;
constexpr int32_t kPoolStep = 1024;
constexpr int32_t kPutStep = 30;
constexpr int32_t kTransfStep = 50;
constexpr int16_t kStackErr = -30;
constexpr int16_t kRunTooLarge = -122;

QZLState* gState = nullptr;
QZLErrRec* gErr = nullptr;
RunLinePos* gLinePos = nullptr;
QZLDebugState* gDebug = nullptr;
// Index of the string pool by text, so that a lookup never walks the whole pool.
std::unordered_map<std::string, int32_t> gPoolIndex;

void FreeArrays(QZLState* s) {
  FreeDynArr(&s->transfEntries);
  FreeDynArr(&s->ValueStack);
  FreeDynArr(&s->MarkStack);
  FreeDynArr(&s->CodeCache);
  FreeDynArr(&s->StringPool);
  FreeDynArr(&s->putBuffer);
  gPoolIndex.clear();
}

QZLValue* Entry(int32_t i) { return reinterpret_cast<QZLValue*>(DynArrItemPtr(&gState->ValueStack, i + 1)); }

// Room for one more value at the top.
int16_t MakeRoom() {
  if (gState == nullptr) return kNilHandleCode;
  if (gState->top >= kMaxRunValues) return kRunTooLarge;
  if (gState->top >= gState->ValueStack.count) {
    if (NewDynArrItem(&gState->ValueStack) < 0) return kNilHandleCode;
  }
  return 0;
}

int16_t PushWith(const QZLValue* v, int16_t type, int16_t origin, int16_t varKind, bool setVarKind) {
  int16_t room = MakeRoom();
  if (room != 0) return room;
  QZLValue* e = Entry(gState->top);
  *e = *v;
  e->type = type;
  e->origin = origin;
  if (setVarKind) e->varKind = varKind;
  ++gState->top;
  return 0;
}

int16_t PushString(const char* text, int32_t aux, int16_t origin, int16_t varKind, bool auxIsCell) {
  int32_t cell = FindOrAddPoolString(text);
  if (cell < 0) return static_cast<int16_t>(cell);
  QZLValue v{};
  v.aux = auxIsCell ? cell : aux;
  v.value = cell;
  return PushWith(&v, kValString, origin, varKind, true);
}

}  // namespace

int16_t NewQZLState() {
  DisposeQZLState();
  gState = new (std::nothrow) QZLState{};
  gErr = new (std::nothrow) QZLErrRec{};
  gLinePos = new (std::nothrow) RunLinePos{};
  gDebug = new (std::nothrow) QZLDebugState{};
  char* text = new (std::nothrow) char[kErrTextSize]{};
  if (gState == nullptr || gErr == nullptr || gLinePos == nullptr || gDebug == nullptr || text == nullptr) {
    delete[] text;
    DisposeQZLState();
    return kNilHandleCode;
  }
  gErr->text = text;
  gState->callDepth = -1;
  gState->kind = kScript3D;
  return 0;
}

void DisposeQZLState() {
  if (gState != nullptr) FreeArrays(gState);
  delete gState;
  gState = nullptr;
  if (gErr != nullptr) delete[] gErr->text;
  delete gErr;
  gErr = nullptr;
  delete gLinePos;
  gLinePos = nullptr;
  if (gDebug != nullptr) DisposeHdl(gDebug->params);
  delete gDebug;
  gDebug = nullptr;
}

QZLState* GetQZLState() { return gState; }
QZLErrRec* GetQZLErrRec() { return gErr; }
RunLinePos* GetRunLinePos() { return gLinePos; }
QZLDebugState* GetQZLDebugState() { return gDebug; }

int16_t ResetQZLState() {
  if (gState == nullptr) return kNilHandleCode;
  QZLState* s = gState;
  FreeArrays(s);
  if (InitDynArr(&s->transfEntries, kTransfStep, sizeof(TransfEntry)) != 0 ||
      InitDynArr(&s->ValueStack, kValueStep, sizeof(QZLValue)) != 0 ||
      InitDynArr(&s->MarkStack, kMarkStep, sizeof(int32_t)) != 0 ||
      InitDynArr(&s->CodeCache, kCacheStep, sizeof(CodeCacheEntry)) != 0 ||
      InitDynArr(&s->StringPool, kPoolStep, kPoolCellSize) != 0 ||
      InitDynArr(&s->putBuffer, kPutStep, sizeof(double)) != 0) {
    FreeArrays(s);
    return kNilHandleCode;
  }
  s->top = s->varBase = s->frameBottom = s->returnPos = s->codeIndex = s->markCount = 0;
  s->transfTop = s->transfBase = s->cutDepth = s->cutBase = 0;
  s->letterUse1 = s->letterUse2 = s->runFlags = 0;
  s->strResultKind = 0;
  if (gLinePos != nullptr) {
    *gLinePos = RunLinePos{};
    gLinePos->firstLine = gLinePos->lastLine = gLinePos->rangeLine = 1;
  }
  return 0;
}

void FreeQZLStateArrays() {
  if (gState != nullptr) FreeArrays(gState);
}

struct QZLStateAside {
  QZLState state;
  RunLinePos linePos;
  std::unordered_map<std::string, int32_t> poolIndex;
};

QZLStateAside* MoveQZLStateAside() {
  if (gState == nullptr) return nullptr;
  QZLStateAside* aside = new (std::nothrow) QZLStateAside{};
  if (aside == nullptr) return nullptr;
  aside->state = *gState;
  if (gLinePos != nullptr) aside->linePos = *gLinePos;
  aside->poolIndex.swap(gPoolIndex);
  // The running state keeps no array: the nested run makes its own.
  for (DynArr* a : {&gState->transfEntries, &gState->ValueStack, &gState->MarkStack, &gState->CodeCache,
                    &gState->StringPool, &gState->putBuffer}) {
    ClearDynArr(a);
  }
  return aside;
}

void RestoreQZLStateAside(QZLStateAside* aside) {
  if (aside == nullptr || gState == nullptr) return;
  FreeArrays(gState);
  uint32_t use1 = gState->letterUse1, use2 = gState->letterUse2, flags = gState->runFlags;
  *gState = aside->state;
  // What the nested run read and used counts for the run it served.
  gState->letterUse1 |= use1;
  gState->letterUse2 |= use2;
  gState->runFlags |= flags;
  if (gLinePos != nullptr) *gLinePos = aside->linePos;
  gPoolIndex.swap(aside->poolIndex);
  delete aside;
}

int16_t PushNumber(const QZLValue* v) {
  if (gState == nullptr || v == nullptr) return kNilHandleCode;
  int16_t room = MakeRoom();
  if (room != 0) return room;
  QZLValue* e = Entry(gState->top);
  *e = *v;
  e->type = kValNumber;
  ++gState->top;
  return 0;
}

int16_t PushTemp(const QZLValue* v) { return v ? PushWith(v, kValNumber, kOriginTemp, 0, false) : kNilHandleCode; }
int16_t PushVarValue(const QZLValue* v) { return v ? PushWith(v, kValNumber, kOriginVar, 1, true) : kNilHandleCode; }
int16_t PushParamValue(const QZLValue* v) {
  return v ? PushWith(v, kValNumber, kOriginParam, 2, true) : kNilHandleCode;
}
int16_t PushStrLiteral(const char* text) { return PushString(text, 0, kOriginVar, 0, true); }
int16_t PushStrTemp(const char* text) { return PushString(text, 0, kOriginTemp, 0, true); }
int16_t PushStrParam(const char* text, int32_t paramNum) { return PushString(text, paramNum, kOriginParam, 2, false); }

int16_t PushValueCopy(const QZLValue* v) {
  if (v == nullptr) return kNilHandleCode;
  int16_t room = MakeRoom();
  if (room != 0) return room;
  *Entry(gState->top) = *v;
  ++gState->top;
  return 0;
}

int16_t PushTempNumber(double x) {
  QZLValue v{};
  v.value = x;
  return PushTemp(&v);
}

int32_t FindOrAddPoolString(const char* text) {
  if (gState == nullptr) return kNilHandleCode;
  if (text == nullptr) text = "";
  // Cells hold at most 255 characters; a longer text is the same string as its first 255.
  std::string key(text, strnlen(text, kPoolCellSize - 1));
  auto found = gPoolIndex.find(key);
  if (found != gPoolIndex.end()) return found->second;
  if (gState->StringPool.count >= kMaxPoolCells) return kRunTooLarge;
  int32_t cell = NewDynArrItem(&gState->StringPool);
  if (cell < 0) return kNilHandleCode;
  char* p = DynArrItemPtr(&gState->StringPool, cell);
  std::memcpy(p, key.c_str(), key.size() + 1);
  gPoolIndex.emplace(std::move(key), cell);
  return cell;
}

bool GetPoolString(int32_t cell, char* buffer) {
  if (buffer == nullptr) return false;
  buffer[0] = 0;
  if (gState == nullptr || cell < 1 || cell > gState->StringPool.count) return false;
  const char* p = DynArrItemPtr(&gState->StringPool, cell);
  std::memcpy(buffer, p, strnlen(p, kPoolCellSize - 1));
  buffer[strnlen(p, kPoolCellSize - 1)] = 0;
  return true;
}

int32_t GetPoolCount() { return gState ? gState->StringPool.count : 0; }

int16_t PopValue(QZLValue* out) {
  if (gState == nullptr || gState->top <= gState->frameBottom) return kStackErr;
  --gState->top;
  QZLValue* e = Entry(gState->top);
  if (out != nullptr) *out = *e;
  if (e->type == kValLoopMark || e->type == kValReturnMark) return kStackErr;
  return 0;
}

int16_t PopValues(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int16_t r = PopValue(nullptr);
    if (r != 0) return r;
  }
  return 0;
}

QZLValue* ValueAt(int32_t i) {
  if (gState == nullptr || i < 0 || i >= gState->top) return nullptr;
  return Entry(i);
}

int16_t PushMark() {
  if (gState == nullptr) return kNilHandleCode;
  if (gState->markCount >= gState->MarkStack.count && NewDynArrItem(&gState->MarkStack) < 0) return kNilHandleCode;
  int32_t pos = gState->top;
  std::memcpy(DynArrItemPtr(&gState->MarkStack, gState->markCount + 1), &pos, sizeof pos);
  ++gState->markCount;
  return 0;
}

int16_t PopMark(int32_t* out) {
  if (gState == nullptr || gState->markCount <= 0) return kStackErr;
  --gState->markCount;
  int32_t pos = 0;
  std::memcpy(&pos, DynArrItemPtr(&gState->MarkStack, gState->markCount + 1), sizeof pos);
  if (out != nullptr) *out = pos;
  return 0;
}

int16_t GetArgCount(int32_t* out) {
  int32_t mark = 0;
  int16_t r = PopMark(&mark);
  if (r != 0) return r;
  int32_t n = gState->top - mark;
  if (n < 0) return -1;
  if (out != nullptr) *out = n;
  return 0;
}

namespace {

constexpr int8_t kVariable = -1;
constexpr int8_t kNoCommand = -2;

// Fixed argument counts of the graphic commands by keyword number: kVariable where the command checks
// its own count, kNoCommand for keywords that are no command.
struct ArgCountTable {
  int8_t count[kKeywordCount + 1];
  constexpr ArgCountTable() : count{} {
    for (int8_t& c : count) c = kNoCommand;
    const int16_t fixed[][2] = {
        {kwNODE, 3},     {kwLINE, 2},     {kwTRI, 3},       {kwTETRA, 4},    {kwCIRCLE, 1},   {kwARC, 3},
        {kwBRICK, 3},    {kwBLOCK, 3},    {kwSPHERE, 1},    {kwCYLIND, 2},   {kwCONE, 5},     {kwELLIPS, 2},
        {kwARMC, 6},     {kwARME, 5},     {kwELBOW, 3},     {kwRECT, 2},     {kwRECT_, 4},    {kwLIN_, 6},
        {kwBODY, 1},     {kwVERT, 3},     {kwVECT, 3},      {kwEDGE, 5},     {kwCOOR, 5},     {kwLIGHT, 11},
        {kwPICTURE, 4},  {kwHOTSPOT2, 2}, {kwARC2, 5},      {kwLINE2, 4},    {kwCIRCLE2, 3},  {kwRECT2, 4},
        {kwFRAGMENT2, 2}, {kwPROJECT2, 3}, {kwCUTEND, 0},   {kwDESCRIPTOR, 1}, {kwCLOSE, 1},  {kwPICTURE2, 4},
        {kwCUTSHAPE, 1}, {kwSIZE, 2},
    };
    for (const auto& f : fixed) count[f[0]] = static_cast<int8_t>(f[1]);
    const int16_t variable[] = {
        kwBINARY, kwPLANE,   kwPLANE_,  kwPOLY,    kwPOLY_,    kwPRISM,   kwPRISM_,   kwCPRISM_,  kwBPRISM_,
        kwSLAB,   kwSLAB_,   kwCSLAB_,  kwWALL_,   kwCWALL_,   kwBWALL_,  kwREVOLVE,  kwPYRAMID,  kwEXTRUDE,
        kwSWEEP,  kwTUBE,    kwRULED,   kwMESH,    kwCOONS,    kwPGON,    kwPIPG,     kwPUT,      kwPOLY2,
        kwPOLY2_, kwTEXT2,   kwTEXT,    kwCUTPLANE, kwCOMPONENT, kwCROOF_, kwSPLINE2, kwOUTPUT,   kwVOCA,
        kwFPRISM_, kwPOLY2_A, kwSPLINE2A, kwCUTPOLY, kwINFIELD, kwOUTFIELD, kwBUTTON, kwVALUES,
    };
    for (int16_t k : variable) count[k] = kVariable;
  }
};

constexpr ArgCountTable kArgCounts;

}  // namespace

int16_t CheckArgCount(int16_t keyword, int32_t* count, int32_t* base) {
  int32_t n = 0;
  int16_t r = GetArgCount(&n);
  if (r != 0) return r;
  if (keyword < 1 || keyword > kKeywordCount || kArgCounts.count[keyword] == kNoCommand) return -62;
  int32_t want = kArgCounts.count[keyword];
  if (want != kVariable && n < want) return -26;
  if (want != kVariable && n > want) return -27;
  if (count != nullptr) *count = n;
  if (base != nullptr) *base = gState->top - n - 1;
  return 0;
}

bool IsTransfIdentity() {
  if (gState == nullptr) return true;
  Transf tr{};
  std::memcpy(&tr.m11, gState->matrix, sizeof gState->matrix);
  CalcTransfStatus(&tr);
  return (tr.status & kTransfIdentity) != 0;
}

// The interpreter's run state: the value stack, the mark stack, the string pool and the records of the
// last error, the script position and the debugger.
//
// The interpreter is a stack machine. One QZLState exists per engine, allocated at engine start and
// reset at the start of every run; values live on one value stack (the caller state saved by each
// script call, the parameters and variables of every script on the call chain and the operands of the
// expression being evaluated). Strings live in a pool of 256-byte cells and are referred to by cell
// number; a string is never changed in place.
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"
#include "script/host_env.h"

// Value types.
enum : int16_t {
  kValNumber = 0,
  kValLoopMark = 1,
  kValReturnMark = 2,
  kValString = 3,
};

// Value origins.
enum : int16_t {
  kOriginTemp = 0,
  kOriginVar = 1,
  kOriginParam = 2,
};

struct QZLValue {
  int32_t aux;     // parameter number, loop variable cell or return position
  int16_t type;    // kValNumber ...
  int16_t origin;  // kOriginTemp ...
  int16_t varKind; // in a variable cell: 1 user variable, 2 parameter
  double value;    // the number, or the string-pool cell of a string
};

// Cells of a script's frame relative to varBase; parameters and variables start at kFirstVarCell.
enum : int32_t {
  kFrameCodeIndex = 0,
  kFrameReturnPos = 1,
  kFrameVarBase = 2,
  kFrameBottom = 3,
  kFrameMarkCount = 4,
  kFramePen = 5,
  kFrameModel = 6,
  kFrameShadow = 7,
  kFrameFirstLine = 8,
  kFrameLastLine = 9,
  kFrameRangeLine = 10,
  kFrameStepByte = 11,
  kFrameTransfBase = 12,
  kFrameCutBase = 13,
  kFrameAttrRefs = 14,    // 14..21: MATERIAL, FILL, LINE_TYPE, STYLE as kind and value
  kFrameDefCounts = 22,   // 22..26: definitions of the five kinds
  kFrameBoxFlag = 27,
  kFrameResolution = 28,  // 28..32: mode and its four values
  kFirstVarCell = 33,
};

// Result flags of a run.
enum : uint32_t {
  kRunCalledPart = 0x1,
  kRunUsedRnd = 0x2,
  kRunUsedReq = 0x4,
  kRunReadN = 0x8,
  kRunReadKtoP = 0x10,
  kRunFragment2 = 0x20,
  kRunProject2 = 0x40,
  kRunDefineFill = 0x80,
  kRunPicture = 0x100,
  kRunDefineMaterial = 0x200,
  kRunBinary = 0x400,
  kRunModel = 0x800,
  kRunDefineTexture = 0x2000,
  kRunRequest = 0x10000,
};

constexpr int32_t kLetterVarCount = 52;
// Ceilings of one run: values on the stack, string cells, transformation entries (-122 beyond).
constexpr int32_t kMaxRunValues = 4194304;
// The mark stack has kMarkGuard entries before its first one, each holding kNoMarkPos, a position no
// value has: the statement loop compares the marks below the top with positions without testing how
// many there are.
constexpr int32_t kMarkGuard = 2;
constexpr int32_t kNoMarkPos = INT32_MIN;
constexpr int32_t kMaxPoolCells = 262144;
constexpr int32_t kMaxTransfEntries = 100000;
constexpr int32_t kPoolCellSize = 256;
constexpr int32_t kPoolBlockBytes = 262144;
// A block is closed with less than a cell's room left, so it holds more than kPoolBlockBytes / 256 - 1
// texts: the ceiling's cells fit this many blocks.
constexpr int32_t kPoolBlockTable = kMaxPoolCells / (kPoolBlockBytes / kPoolCellSize - 1) + 1;

namespace qzlfuse {
struct FusedCode;
}

// One entry of the code cache: a script's source, the handle of its compiled code and the statement
// loop's form of that code (made when the code is loaded, freed with it).
struct CodeCacheEntry {
  QZLSource source;
  tb::Handle code;
  qzlfuse::FusedCode* fused;
};

struct QZLState {
  QZLSource source;
  uint8_t storeCode;
  uint8_t debugRun;
  uint8_t codeGiven;
  int32_t callDepth;      // -1 while no run is active
  double* letterVars;     // the caller's 52 letter variable values
  DynArr transfEntries;
  int32_t transfTop;
  int32_t transfBase;
  double matrix[12];
  int32_t cutDepth;
  int32_t cutBase;
  // The value stack, the mark stack and the string pool are plain arrays that grow geometrically:
  // the statement loop pushes and pops on them in place.
  QZLValue* ValueStack;   // entries 0..top-1
  int32_t valueCap;
  int32_t* MarkStack;     // positions, entries 0..markCount-1, with kMarkGuard entries before them
  int32_t markCap;
  DynArr CodeCache;       // code cache entries
  // The pool's cells hold at most 255 characters each, numbered from 1. Their texts lie one after the
  // other, each with its terminator, in blocks of kPoolBlockBytes that never move.
  char** StringPool;      // the blocks (the table holds kPoolBlockTable)
  int32_t poolCount;      // cells
  int32_t poolBlocks;     // blocks in use
  int32_t poolUsed;       // bytes used in the last block
  DynArr putBuffer;       // doubles of PUT; count is NSP
  uint32_t letterUse1;
  uint32_t letterUse2;
  uint32_t runFlags;
  int16_t kind;
  int32_t strResultKind;
  int32_t returnPos;
  int32_t varBase;
  int32_t frameBottom;
  int32_t top;
  int32_t codeIndex;
  int32_t markCount;
};

constexpr int32_t kErrTextSize = 257;

struct QZLWhere {
  QZLSource source;
  int32_t firstLine;
  int32_t lastLine;
};

struct QZLErrRec {
  int16_t code;
  int16_t loadCode;
  char* text;          // kErrTextSize characters
  int32_t depth;
  QZLWhere where;
  QZLWhere mainWhere;
};

struct RunLinePos {
  int32_t firstLine;
  int32_t lastLine;
  int32_t rangeLine;
  uint8_t posKind;
  int32_t posFirst;
  int32_t posLast;
  uint8_t posByte1;
  uint8_t posByte2;
};

// The step debugger's state of a debug run (debugRun set), alive between the debugger's entries.
struct QZLDebugState {
  tb::Handle paramCopy;  // the debugger's copy of the running script's parameter list
  uint8_t stepping;      // a single step is under way
  uint8_t savedAllow;    // copy of allowStop
  uint8_t allowStop;     // stops are allowed at the current depth (kept in each call frame)
  uint8_t armed;         // the next line record may stop
  uint8_t stepOut;       // run until the current script returns
  uint8_t runOn;         // run until a breakpoint or the end
  uint8_t breakOff;      // BREAKPOINT statements are ignored
  int32_t stepDepth;     // callDepth when the step began
};

// Engine start and stop: the state, the error record with its text, the line position and the
// debugger state. New: 0 or -1111 (everything made is freed again).
int16_t NewQZLState();
void DisposeQZLState();
QZLState* GetQZLState();
QZLErrRec* GetQZLErrRec();
RunLinePos* GetRunLinePos();
QZLDebugState* GetQZLDebugState();

// Run start: the arrays set up anew, counters and masks 0, lines 1. 0 or -1111.
int16_t ResetQZLState();
// Run end: the arrays freed.
void FreeQZLStateArrays();
// A nested run (SURFACE3D, VOLUME3D) works on a state of its own: the running state is moved aside,
// arrays and all, and moved back afterwards (the nested run's arrays freed). nil without memory.
struct QZLStateAside;
QZLStateAside* MoveQZLStateAside();
void RestoreQZLStateAside(QZLStateAside* aside);

// Room for one more value at the top: 0, -1111 without memory, -122 beyond the run's ceiling.
int16_t GrowValueStack();
int16_t GrowMarkStack();

// Pushes. The value given is copied whole, then its type and origin fields are set. Results: 0,
// -1111 without memory, -122 beyond the run's ceiling.
int16_t PushNumber(const QZLValue* v);
int16_t PushTemp(const QZLValue* v);
int16_t PushVarValue(const QZLValue* v);
int16_t PushParamValue(const QZLValue* v);
int16_t PushStrLiteral(const char* text);
int16_t PushStrTemp(const char* text);
int16_t PushStrParam(const char* text, int32_t paramNum);
// A plain number as a temporary.
int16_t PushTempNumber(double x);
// n user variables of 0 (as PushVarValue pushes them), room made once.
int16_t PushZeroVars(int32_t n);
// The value as it is, type and all.
int16_t PushValueCopy(const QZLValue* v);

// The pool cell of a text, found by exact comparison or appended (cells from 1); -1111 on failure.
int32_t FindOrAddPoolString(const char* text);
// A text that dies in the statement that makes it (an operand of the string operator or function
// right after it) need not be entered into the pool: it is written into the scratch cell of the value
// stack entry that holds it, a cell number above the pool's, which PoolText and GetPoolString read
// like the pool's (and nothing keeps: the operand's reader makes its own result). The scratch cell of
// stack entry i (below kScratchCells); -1 beyond them or without memory.
constexpr int32_t kScratchFirstCell = kMaxPoolCells + 1;
constexpr int32_t kScratchCells = 4096;
inline bool IsScratchCell(int32_t cell) { return cell >= kScratchFirstCell && cell < kScratchFirstCell + kScratchCells; }
int32_t PutScratchText(int32_t stackIndex, const char* text);
// Copies cell n into buffer (256 bytes); an empty text for a cell outside the pool. False then.
bool GetPoolString(int32_t cell, char* buffer);
// The text of cell n in place (valid until the pool grows), or nil.
const char* PoolText(int32_t cell);
int32_t GetPoolCount();

// Pops: -30 below the frame bottom or on a marker (the marker is gone then).
int16_t PopValue(QZLValue* out);
int16_t PopValues(int32_t n);
// The value stack entry at index i (0..top-1), or nil.
QZLValue* ValueAt(int32_t i);

int16_t PushMark();
int16_t PopMark(int32_t* out);
// Pops the innermost mark; the number of values pushed since. Negative counts fail with -1.
int16_t GetArgCount(int32_t* out);

// The argument frame of a graphic command (keyword number): the count as GetArgCount gives it, checked
// against the command's fixed count where it has one (-26 fewer, -27 more); -62 for a keyword that is
// no command. Argument k (1-based) is the value stack entry base + k.
int16_t CheckArgCount(int16_t keyword, int32_t* count, int32_t* base);

// True when the current transformation matrix is the identity.
bool IsTransfIdentity();

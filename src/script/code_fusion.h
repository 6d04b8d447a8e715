// The statement loop's own form of a code block, made once when the code is loaded: every instruction
// decoded, with its operands read and its jump target turned into an entry number, and the frequent
// sequences of instructions taken as one fused entry: a statement storing an expression of at most three
// values, an IF or loop condition, the NEXT of a FOR loop with the test at the loop's head, a mark and a
// jump, and a line record followed by one of these.
//
// There is one entry per instruction of the code, in code order, and one more for the end of the
// executable code. An entry where a fused sequence starts keeps the plain form of its own instruction
// too: the loop takes the plain form whenever the fused one cannot run whole (a stop of the instruction
// budget or of the user-break poll falls inside it, a value has another type than the fusion expects,
// an operator would fail), so that every instruction of the sequence then runs, and fails, on its own.
// Entries never depend on the code being sound: an instruction that cannot be decoded, or a jump to a
// place that is no instruction, is left to the general path, which reports it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

namespace qzlfuse {

// A double as a 32-bit integer, truncated toward zero and saturated (NaN gives 0).
[[gnu::always_inline]] inline int32_t TruncToInt(double v) {
  // In range the conversion itself truncates toward zero.
  if (v > -2147483648.0 && v < 2147483648.0) return static_cast<int32_t>(v);
  if (v != v) return 0;
  return v < 0 ? INT32_MIN : INT32_MAX;
}

// The instruction forms the statement loop dispatches on.
enum FastOp : uint8_t {
  fGeneral,     // the general path: the interpreter's Step
  fNop,
  fLine,        // a: the line
  fLineEnd,     // a: the line
  fMark,
  fUnmark,
  fPushConst,   // x: the number
  fLoadVar,     // a: the cell
  fStoreVar,    // a: the cell
  fLoadLetter,  // a: the letter (0..51)
  fStoreLetter, // a: the letter
  fLoadElem,    // a: the array's first cell
  fStoreElem,   // a: the array's first cell
  fNot,
  fNeg,
  fBinary,      // code: the operator
  fGoto,        // a: the target entry
  fJumpIfTrue,  // a: the target entry
  fGosub,       // a: the target entry; b: the code position to return to
  fReturn,
  fForHead,     // a: the exit entry
  fNext,        // a: the entry at the loop's head
  fFunc,        // a: the function keyword; b: the form operand of STR
  // Fused sequences (fields below).
  fPushExpr,    // an expression of two or three values, or an array element, pushed
  fAssign,      // an expression stored into a variable
  fAssignElem,  // an expression stored into an array element
  fCondJump,    // an expression, maybe NOT, a mark and the jump if true
  fLoop,        // a mark, the variable's cell, NEXT, then at the loop's head the cell and the FOR head
  fMarkGoto,    // a mark and a jump
  // A line record (a: the line) followed by one of the sequences above.
  fLineAssign,
  fLineAssignElem,
  fLineCondJump,
  fLineLoop,
  fLineMarkGoto,
  // A line record and the NEXT of a FOR loop whose body is one fused statement with its line record
  // (fLineAssign or fLineAssignElem) right before it: the loop runs its iterations in place.
  fLineLoopBody,
  // The statements and conditions above whose expression is inline and of one of the forms below,
  // chosen when the code is loaded: each of the four entries has one form of its own per ExprForm
  // (fAssignForm + form ...), so that the loop does not test the expression's shape and the kinds of
  // its values at every run of it. Their fields are those of the entry they stand for.
  fAssignForm,
  kFastOpCount = fAssignForm + 4 * 5
};

// The forms of an inline expression that have entries of their own: its shape and which of its values
// are variables (V, a cell in ref[k]) and which constants (C, in x, the first one, and y).
enum ExprForm : uint8_t {
  kFormVC,   // v0 op0 c
  kFormVV,   // v0 op0 v1
  kFormCV,   // c op0 v1
  kFormVCC,  // (v0 op0 c) op1 c2
  kFormVVC,  // (v0 op0 v1) op1 c
  kFormCount
};
static_assert(kFastOpCount == fAssignForm + 4 * kFormCount);
// The entries of the forms, in this order, each kFormCount long.
enum FormEntry : uint8_t { kFormAssign, kFormLineAssign, kFormCondJump, kFormLineCondJump };
constexpr uint8_t FormOp(FormEntry entry, ExprForm form) {
  return static_cast<uint8_t>(fAssignForm + static_cast<int>(entry) * kFormCount + static_cast<int>(form));
}

// How the values of an expression combine: v0; v0 op0 v1; (v0 op0 v1) op1 v2; v0 op1 (v1 op0 v2).
enum Shape : uint8_t { kShapeOne = 1, kShapeTwo, kShapeLeft, kShapeRight };
// Set in Ins::shape when the expression has an array element: it is in FusedCode::seqs, Ins::ref[0].
constexpr uint8_t kSeqShape = 0x80;
// A value of an inline expression: a variable's cell (from 33 on), or one of the entry's constants.
constexpr int32_t kRefX = -1;
constexpr int32_t kRefY = -2;

// A value of an expression with array elements: a constant, a variable's cell, or an element whose
// dimensions are constants and whose indexes are constants or variables.
enum LeafKind : uint8_t { kLeafConst, kLeafVar, kLeafElem };

struct Leaf {
  uint8_t kind;
  uint8_t indexVar[2];  // element: index k is a variable (else a constant)
  int32_t cell;         // variable: its cell; element: the array's first cell
  int32_t dim[2];       // element: the dimensions, truncated as the array reference takes them
  int32_t index[2];     // element: the cell of a variable index, or the constant index truncated
  double value;         // constant: the number
};

struct Seq {
  uint8_t shape;
  uint8_t op[2];
  Leaf leaf[3];
  Leaf dest;  // the stored variable or element
};

// An entry, read by the loop for every instruction it runs. An entry that starts with a line record or a
// no-op followed by a fused entry is that entry's form with one more instruction (the plain form stays
// the first instruction's): a no-op does nothing, and of two line records the second sets the lines
// and finds the statement's mark pushed by the first, which it would otherwise push itself.
struct Ins {
  uint8_t op;      // FastOp: fused where a sequence starts
  uint8_t plain;   // FastOp of the instruction alone
  uint8_t code;    // the instruction code
  uint8_t count;   // instructions the entry stands for (1 for plain ones); the next entry is count on
  int32_t pos;     // code position of the instruction
  int32_t a;       // the plain instruction's operand (a fused line record's line)
  int32_t b;       // the plain instruction's second operand: GOSUB's return position, STR's form
  double x;        // the plain instruction's constant; a fused expression's first constant
  // Fused entries.
  uint8_t shape;   // Shape, with kSeqShape
  uint8_t op0;     // the operators
  uint8_t op1;
  uint8_t negate;  // condition: a NOT before the jump
  uint8_t scratch; // a text the plain instruction makes dies in the instruction that reads it next
  int32_t depth;   // most values the sequence's instructions hold on the stack at once
  int32_t ref[3];  // the expression's values (kSeqShape: ref[0] is its Seq); a loop: ref[0] its cell
  int32_t target;  // the stored variable's cell; the entry a jump goes to (condition, GOTO, loop exit)
  int32_t cont;    // a loop: the entry after its FOR head, where it goes on
  int32_t line;    // a fused entry that starts with a line record: the line its statement sets
  double y;        // a fused expression's second constant
};

struct FusedCode {
  int32_t length;              // the length of the block it was made from
  int32_t end;                 // the end of the executable code
  int32_t maxCell;             // the highest variable cell the entries address without a check
  std::vector<Ins> ins;        // one per instruction, then one for the end (general)
  std::vector<int32_t> entry;  // entry number by code position (0..end), -1 inside an instruction
  std::vector<Seq> seqs;
  // Kept for the blocks run again: the bytes it was made from, their hash, its users.
  std::vector<uint8_t> bytes;
  uint64_t hash;
  uint64_t lastUse;
  int32_t users;
};

// The form of a code block (length bytes, executable code up to labelOffset); nil without memory. The
// forms of the last blocks are kept by their bytes, so that a script run again (every placed part runs
// its script on every redraw that needs it) is not decoded again. Each form handed out is given back
// with ReleaseFusedCode.
FusedCode* FuseCode(tb::Handle code, int32_t length, int32_t labelOffset);
void ReleaseFusedCode(FusedCode* fused);
// The kept forms that no run uses are freed.
void ClearFusedCodeCache();

}  // namespace qzlfuse

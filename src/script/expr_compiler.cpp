/*
 * Compiles expressions from the token stream straight into stack code, by recursive descent and
 * without a syntax tree. CompileExpr enters at the loosest-binding operator level, Binary parses
 * its operands one level tighter, and Primary handles literals, variables, parentheses and
 * function calls. Operands are emitted before their operator; constant ones are folded by cutting
 * the code back to where they began and emitting the result. A parse starts on the first token of
 * its part and leaves the first token after it. An expression yields a negative error code, 1 for
 * a constant or 2 for a run-time value, while its type travels through the shared token state.
 */
#include "script/expr_compiler.h"

#include <string>

#include "script/builtins.h"
#include "script/compile_driver.h"
#include "script/compiler_state.h"
#include "script/keywords.h"
#include "script/tokens.h"

namespace w = qzlwriter;

namespace {

constexpr double kPi = 3.141592653589793;

// Type of the expression parsed last: 1 number, 2 string, or the negative error code after
// CompileExpr failed. The next operand overwrites it, so a caller that needs the left type must
// copy it before parsing on.
int16_t& Type() { return CS().tok.exprType; }

// Runs a writer call; its failure (-1 no memory, -44 too large ...) becomes the parse result.
#define EMIT(call)                       \
  do {                                   \
    int16_t emitResult_ = (call);        \
    if (emitResult_ != 0) return emitResult_; \
  } while (0)

// Ends the enclosing function with -1 whatever code ScanToken gave. Like EMIT it hides a return,
// so state that must be restored on failure cannot be restored after it.
#define SCAN()                           \
  do {                                   \
    if (ScanToken() != 0) return -1;     \
  } while (0)

int16_t Level(int level, ExprResult* r);

// Depth guard of the recursive descent.
struct Nest {
  // The limit counts calls of Level, not parentheses: one pair of parentheses goes through levels
  // 1 to 8 again and so costs eight. The constructor counts up even when it refuses, because the
  // destructor counts down in both cases.
  bool ok;
  Nest() : ok(++CS().depth <= kMaxNesting) {}
  ~Nest() { --CS().depth; }
};

// Needs r->start at the first byte of the operands. For 2+3 the code holds a push of 2 and a push
// of 3; both are cut and one push of 5 takes their place. A negative result of EvalNumOp stops the
// compilation, a positive one is a warning and the value is still used.
int16_t FoldNumber(int16_t code, int16_t fn, double x, double y, ExprResult* r) {
  double v = 0;
  int16_t res = EvalNumOp(code, fn, x, y, &v);
  if (res < 0) return res;
  if (res > 0) CompileWarnNote(res);
  EMIT(CutCode(r->start));
  EMIT(w::EmitNumber(v));
  r->constness = 1;
  r->value = v;
  Type() = 1;
  return 1;
}

// For a string constant r->value is its number in the string table, not a text. The numbers start
// at 1, so readers index strings with value - 1.
int16_t EmitString(const std::string& text, ExprResult* r) {
  int32_t n = EnterString(text);
  EMIT(w::EmitStrConst(n));
  r->constness = 1;
  r->value = n;
  Type() = 2;
  return 1;
}

// Precedence table, from 1 (binds loosest) to 7 (binds tightest). In 2+3*4 level 5 takes the plus
// and its right operand is parsed at level 6, which takes 3*4 first. On false, code is left
// unchanged.
bool OperatorOf(int level, int16_t kind, uint8_t* code) {
  switch (level) {
    case 1: if (kind == tkExor) { *code = opExor; return true; } return false;
    case 2: if (kind == tkOr) { *code = opOr; return true; } return false;
    case 3: if (kind == tkAnd) { *code = opAnd; return true; } return false;
    case 4:
      switch (kind) {
        case tkEq: *code = opEq; return true;
        case tkNe: *code = opNe; return true;
        case tkLt: *code = opLt; return true;
        case tkLe: *code = opLe; return true;
        case tkGt: *code = opGt; return true;
        case tkGe: *code = opGe; return true;
        default: return false;
      }
    case 5:
      if (kind == tkPlus) { *code = opAdd; return true; }
      if (kind == tkMinus) { *code = opSub; return true; }
      return false;
    case 6:
      if (kind == tkMul) { *code = opMul; return true; }
      if (kind == tkDiv) { *code = opDiv; return true; }
      if (kind == tkMod) { *code = opMod; return true; }
      return false;
    case 7: if (kind == tkPower) { *code = opPower; return true; } return false;
    default: return false;
  }
}

// In a name context a '+' after a string that joins another text is refused.
bool JoinFollows() {
  // Looks one token ahead and puts the scanner back, so that the caller still stands on the '+'.
  // The bare name counts as text only while nameAsText is set.
  TokenState saved = SaveScan();
  bool join = false;
  if (ScanToken() == 0) {
    const TokenState& t = CS().tok;
    join = t.kind == tkString || (t.kind == tkVariable && CS().vars[static_cast<size_t>(t.varIndex)].type == 2) ||
           (t.kind == tkFunction && t.funcKw == kwSTR) || (CS().nameAsText && t.kind == tkUnknown);
  }
  RestoreScan(saved);
  return join;
}

// Loops over the operators of one level, so all of them group to the left, power included: 2^3^2
// is (2^3)^2 = 64.
int16_t Binary(int level, ExprResult* r) {
  CompileState& s = CS();
  r->start = w::GetCodePos();
  bool negate = false;
  // A sign is accepted only in front of the first term of a sum and applies to that whole term:
  // -2^2 gives -4. In 2*-3 the minus reaches Primary, which refuses it with -13.
  if (level == 5 && (s.tok.kind == tkPlus || s.tok.kind == tkMinus)) {
    negate = s.tok.kind == tkMinus;
    SCAN();
  }
  int16_t c = Level(level + 1, r);
  if (c < 0) return c;
  if (negate) {
    if (Type() != 1) return -66;
    if (c == 1) {
      EMIT(CutCode(r->start));
      r->value = -r->value;
      EMIT(w::EmitNumber(r->value));
    } else {
      EMIT(w::EmitByte(opNeg));
    }
  }
  uint8_t code = 0;
  while (OperatorOf(level, s.tok.kind, &code)) {
    // While a string name is read, '+' and '-' end the expression and stay as the current token
    // for the caller.
    if (level == 5 && s.stringName) {
      if (Type() == 2 && s.tok.kind == tkPlus && JoinFollows()) return -71;
      break;
    }
    int16_t leftType = Type();
    // Strings are accepted by the comparisons and by '+' alone. Both sides must then have the same
    // type: a mix gives -63 for these operators and -66 for the others.
    if (level != 4 && !(level == 5 && code == opAdd) && leftType != 1) return -66;
    SCAN();
    ExprResult right{};
    int16_t rc = Level(level + 1, &right);
    if (rc < 0) return rc;
    int16_t rightType = Type();
    if (rightType != leftType) return level == 4 || (level == 5 && code == opAdd) ? -63 : -66;
    // Folding needs everything to the left to be constant. 1+2+x becomes 3+x, but x+1+2 keeps both
    // additions, because it is grouped as (x+1)+2.
    if (c == 1 && rc == 1) {
      if (leftType == 1) {
        rc = FoldNumber(code, 0, r->value, right.value, r);
        if (rc < 0) return rc;
      } else {
        const std::string& a = s.strings[static_cast<size_t>(r->value) - 1];
        const std::string& b = s.strings[static_cast<size_t>(right.value) - 1];
        char text[256];
        double number = 0;
        // An operation on two strings can give a text (joining) or a number (comparing), so the
        // result's type comes from QZLStrOp.
        bool isText = false;
        int16_t res = QZLStrOp(code, a.c_str(), b.c_str(), text, &number, &isText);
        if (res < 0) return res;
        EMIT(CutCode(r->start));
        if (isText) {
          EmitString(text, r);
        } else {
          EMIT(w::EmitNumber(number));
          r->value = number;
          Type() = 1;
        }
      }
      c = 1;
    } else {
      EMIT(w::EmitByte(code));
      c = 2;
      Type() = level == 4 ? 1 : leftType;
    }
    if (level == 4) Type() = 1;
  }
  r->constness = c;
  return c;
}

int16_t Expect(int16_t kind, int16_t error) {
  if (CS().tok.kind != kind) return error;
  SCAN();
  return 0;
}

// One argument of a function: a number (a string is -65) or a string (a number is -64).
int16_t Arg(int16_t want, ExprResult* r) {
  int16_t c = CompileExpr(r);
  if (c < 0) return c;
  if (want == 1 && Type() != 1) return -65;
  if (want == 2 && Type() != 2) return -64;
  return c;
}

// Arguments of a function with fixed types (1 number, 2 string, 0 either), in parentheses.
int16_t Args(std::initializer_list<int16_t> types, ExprResult* last) {
  // Returns the constness of the last argument, and last receives that argument's result. This
  // describes the whole list only when there is a single argument, which is the case where
  // Function folds.
  int16_t r = Expect(tkOpen, -10);
  if (r != 0) return r;
  bool first = true;
  int16_t c = 1;
  for (int16_t t : types) {
    if (!first) {
      if ((r = Expect(tkComma, -11)) != 0) return r;
    }
    first = false;
    ExprResult e{};
    c = Arg(t, &e);
    if (c < 0) return c;
    if (last) *last = e;
  }
  if ((r = Expect(tkClose, -10)) != 0) return r;
  return c;
}

// Stores of INPUT and REQUEST into the variables that follow.
int16_t AnswerStores(int32_t* count) {
  CompileState& s = CS();
  *count = 0;
  while (s.tok.kind == tkComma) {
    SCAN();
    const TokenState& t = s.tok;
    if (t.kind == tkVariable) {
      // The index is copied first because t refers to the live token, which SCAN overwrites.
      int32_t var = t.varIndex;
      SCAN();
      if (s.vars[static_cast<size_t>(var)].dim1 > 0) {
        // The index code lands after the INPUT or REQUEST call and before the store, so it runs
        // once the answers have been fetched.
        int16_t r = CompileArrayRef(var);
        if (r < 0) return r;
        EMIT(w::EmitOp(opStoreElem, s.vars[static_cast<size_t>(var)].cell));
      } else {
        EMIT(EmitVarOp(opStoreVar, var));
      }
    } else if (t.kind == tkLetter) {
      int32_t letter = t.varIndex;
      SCAN();
      EMIT(EmitLetterOp(opStoreLetter, letter));
    } else if (t.kind == tkUnknown) {
      int32_t var = NewVar(t.name, 1, 2, 0, 0);
      SCAN();
      EMIT(EmitVarOp(opStoreVar, var));
    } else {
      return -85;
    }
    ++*count;
  }
  return 0;
}

// The code order is arguments, number of variables, call, then one store per variable in written
// order. At least one variable is required; without the comma that starts their list the result is
// -26.
int16_t InputOrRequest(int16_t fn, ExprResult* r) {
  int16_t res = Expect(tkOpen, -10);
  if (res != 0) return res;
  const int16_t* types;
  static const int16_t kInput[] = {1, 0, 0};
  static const int16_t kRequest[] = {2, 0};
  types = fn == kwINPUT ? kInput : kRequest;
  int n = fn == kwINPUT ? 3 : 2;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (res = Expect(tkComma, -11)) != 0) return res;
    ExprResult e{};
    if (fn == kwREQUEST && i == 0) CS().nameAsText = true;
    int16_t c = Arg(types[i], &e);
    // Cleared before the failure check, so that an error does not leave later names being compiled
    // as strings.
    CS().nameAsText = false;
    if (c < 0) return c;
  }
  if (CS().tok.kind != tkComma) return -26;
  int32_t countPos = w::GetCodePos();
  EMIT(w::EmitOp(opPushShort, 0));
  EMIT(w::EmitOp(opFunc, fn));
  int32_t count = 0;
  if ((res = AnswerStores(&count)) != 0) return res;
  // The number of variables, now known, replaces the placeholder.
  int32_t end = w::GetCodePos();
  // Steps back over the emitted call and stores to overwrite the count, then returns to the end.
  // The new instruction must be as long as the placeholder, or it would run into the call behind
  // it.
  EMIT(w::SetCodePos(countPos));
  EMIT(w::EmitOp(opPushShort, count));
  EMIT(w::SetCodePos(end));
  if ((res = Expect(tkClose, -10)) != 0) return res;
  if (fn == kwREQUEST) CS().features |= kFeatRequest;
  Type() = 1;
  r->constness = 2;
  return 2;
}

// The mark lets the function find its values at run time, since their number varies. Neighbouring
// constants are merged while parsing: MAX(x, 2, 5) keeps x and 5, whereas MAX(2, x, 5) keeps all
// three because x separates the constants.
int16_t MinMax(int16_t fn, ExprResult* r) {
  CompileState& s = CS();
  int16_t res = Expect(tkOpen, -10);
  if (res != 0) return res;
  EMIT(w::EmitByte(opMark));
  int32_t values = 0;
  bool prevConst = false;
  ExprResult prev{};
  while (true) {
    ExprResult e{};
    int16_t c = Arg(1, &e);
    if (c < 0) return c;
    if (c == 1 && prevConst) {
      // Folded with the constant before it.
      double v = 0;
      int16_t f = EvalNumOp(opFunc, fn, prev.value, e.value, &v);
      if (f < 0) return f;
      // prev.start stays at the first constant of the run, so a further constant can be merged in
      // the same way.
      EMIT(CutCode(prev.start));
      EMIT(w::EmitNumber(v));
      prev.value = v;
    } else {
      prev = e;
      ++values;
    }
    prevConst = c == 1;
    if (s.tok.kind == tkComma || s.tok.kind == tkSemicolon) {
      if (s.tok.kind == tkSemicolon) CompileWarnNote(1);
      SCAN();
      continue;
    }
    break;
  }
  if ((res = Expect(tkClose, -10)) != 0) return res;
  Type() = 1;
  // With one value left the call is needless and the mark is just removed: MIN(3, 7) becomes the
  // constant 3. GET and USE set openCount, and then the call is kept even for a single argument.
  if (values == 1 && !s.openCount) {
    EMIT(w::EmitByte(opUnmark));
    r->constness = prevConst ? 1 : 2;
    r->value = prev.value;
    return r->constness;
  }
  EMIT(w::EmitOp(opFunc, fn));
  r->constness = 2;
  return 2;
}

// r->start was set by Primary before the name was consumed, so folding a call such as ABS(-3)
// removes the argument's code as well.
int16_t Function(ExprResult* r) {
  CompileState& s = CS();
  int16_t fn = s.tok.funcKw;
  SCAN();
  ExprResult a{};
  int16_t c;
  switch (fn) {
    case kwABS: case kwINT: case kwFRA: case kwSGN: case kwSQR: case kwACS: case kwASN: case kwATN:
    case kwCOS: case kwSIN: case kwTAN: case kwEXP: case kwLGT: case kwLOG: case kwNOT:
      c = Args({1}, &a);
      if (c < 0) return c;
      Type() = 1;
      if (c == 1) return FoldNumber(opFunc, fn, a.value, 0, r);
      EMIT(w::EmitOp(opFunc, fn));
      return r->constness = 2;
    // Not folded even when its argument is constant; the call has to happen at run time.
    case kwRND:
      c = Args({1}, &a);
      if (c < 0) return c;
      EMIT(w::EmitOp(opFunc, fn));
      s.features |= kFeatRnd;
      Type() = 1;
      return r->constness = 2;
    case kwMIN:
    case kwMAX:
      return MinMax(fn, r);
    case kwPI:
      // PI is emitted as a call but reported as a constant. Alone it stays a call; in PI/2 the
      // call is cut and the computed number is emitted.
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 1;
      r->value = kPi;
      return r->constness = 1;
    // These compile to the constant 0 with a warning, and no parentheses are read after the name.
    case kwTRI: case kwNOD: case kwLIN: case kwTET:
      CompileWarnNote(3);
      EMIT(w::EmitNumber(0));
      Type() = 1;
      r->value = 0;
      return r->constness = 1;
    case kwREQ: {
      int16_t res = Expect(tkOpen, -10);
      if (res != 0) return res;
      s.nameAsText = true;
      c = CompileStringExpr(&a);
      s.nameAsText = false;
      if (c < 0) return c;
      if ((res = Expect(tkClose, -10)) != 0) return res;
      EMIT(w::EmitOp(opFunc, fn));
      s.features |= kFeatReq;
      Type() = 1;
      return r->constness = 2;
    }
    case kwINPUT:
    case kwREQUEST:
      return InputOrRequest(fn, r);
    case kwIND: {
      int16_t res = Expect(tkOpen, -10);
      if (res != 0) return res;
      int16_t kind = 0;
      if (s.tok.kind == tkKeyword) {
        switch (s.tok.stmtKw) {
          case kwMATERIAL: kind = 1; break;
          case kwFILL: kind = 2; break;
          case kwLINE_TYPE: kind = 3; break;
          case kwSTYLE: kind = 4; break;
          case kwTEXTURE: kind = 5; break;
          default: break;
        }
      }
      if (kind == 0) return -48;
      SCAN();
      if ((res = Expect(tkComma, -11)) != 0) return res;
      s.nameAsText = true;
      c = Arg(2, &a);
      s.nameAsText = false;
      if (c < 0) return c;
      // Only a constant name is known at compile time and can be entered here; a name held in a
      // variable is left to the run.
      if (c == 1) EnterAttrName(kind, s.strings[static_cast<size_t>(a.value) - 1], nullptr);
      if ((res = Expect(tkClose, -10)) != 0) return res;
      // The kind is pushed after the name, so it lies on top of the stack when the function runs.
      EMIT(w::EmitNumber(kind));
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 1;
      return r->constness = 2;
    }
    case kwGET:
    case kwUSE:
      s.openCount = true;
      c = Args({1}, &a);
      if (c < 0) return c;
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 1;
      return r->constness = 2;
    case kwNSP:
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 1;
      return r->constness = 2;
    case kwSTR: {
      int16_t res = Expect(tkOpen, -10);
      if (res != 0) return res;
      c = CompileExpr(&a);
      if (c < 0) return c;
      bool format = Type() == 2;
      // The format form takes one number after its text, the number form two more numbers.
      for (int i = format ? 1 : 0; i < 2; ++i) {
        if ((res = Expect(tkComma, -11)) != 0) return res;
        ExprResult e{};
        if ((c = Arg(1, &e)) < 0) return c;
      }
      if ((res = Expect(tkClose, -10)) != 0) return res;
      EMIT(w::EmitOp(opFunc, fn));
      // The function number is the same for both forms, so this extra short after the instruction
      // tells them apart: 1 for a format text, 0 for a number.
      EMIT(w::EmitShort(format ? 1 : 0));
      Type() = 2;
      return r->constness = 2;
    }
    case kwSURFACE3D:
    case kwVOLUME3D:
    case kwNTR:
      c = Expect(tkOpen, -10);
      if (c != 0) return c;
      if ((c = Expect(tkClose, -10)) != 0) return c;
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 1;
      return r->constness = 2;
    case kwOPEN:
      c = Args({2, 2, 2}, &a);
      if (c < 0) return c;
      EMIT(w::EmitOp(opFunc, fn));
      s.features |= kFeatOpen;
      Type() = 1;
      return r->constness = 2;
    case kwSTW:
    case kwSTRLEN:
      c = Args({2}, &a);
      if (c < 0) return c;
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 1;
      return r->constness = 2;
    case kwSTRSTR:
      c = Args({2, 2}, &a);
      if (c < 0) return c;
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 1;
      return r->constness = 2;
    case kwSTRSUB:
      c = Args({2, 1, 1}, &a);
      if (c < 0) return c;
      EMIT(w::EmitOp(opFunc, fn));
      Type() = 2;
      return r->constness = 2;
    default:
      return -13;
  }
}

int16_t Primary(ExprResult* r) {
  CompileState& s = CS();
  TokenState& t = s.tok;
  r->start = w::GetCodePos();
  switch (t.kind) {
    case tkInteger:
    case tkReal:
    case tkUnit: {
      double v = t.number;
      EMIT(w::EmitNumber(v));
      SCAN();
      Type() = 1;
      r->value = v;
      return r->constness = 1;
    }
    case tkString: {
      std::string lit = t.literal;
      SCAN();
      return EmitString(lit, r);
    }
    case tkOpen: {
      SCAN();
      int16_t c = CompileExpr(r);
      if (c < 0) return c;
      if (s.tok.kind != tkClose) return -9;
      // Type() still holds the inner expression's type here, so this relies on ScanToken leaving
      // exprType alone.
      SCAN();
      return c;
    }
    case tkVariable: {
      int32_t var = t.varIndex;
      SCAN();
      const VarEntry& v = s.vars[static_cast<size_t>(var)];
      if (v.dim1 > 0) {
        int16_t res = CompileArrayRef(var);
        if (res < 0) return res;
        // The entry is looked up again instead of using v, because the index expression may have
        // added variables to the table.
        EMIT(w::EmitOp(opLoadElem, s.vars[static_cast<size_t>(var)].cell));
      } else {
        EMIT(EmitVarOp(opLoadVar, var));
      }
      Type() = s.vars[static_cast<size_t>(var)].type;
      return r->constness = 2;
    }
    case tkLetter: {
      int32_t letter = t.varIndex;
      SCAN();
      EMIT(EmitLetterOp(opLoadLetter, letter));
      Type() = 1;
      return r->constness = 2;
    }
    case tkUnknown: {
      std::string name = t.name;
      SCAN();
      // An unknown name cannot be used as an array. Otherwise it is taken as text where names are
      // expected, or becomes a new numeric variable.
      if (s.tok.kind == tkBracketOpen) return -108;
      if (s.nameAsText) return EmitString(name, r);
      int32_t var = NewVar(name, 1, 2, 0, 0);
      EMIT(EmitVarOp(opLoadVar, var));
      Type() = 1;
      return r->constness = 2;
    }
    // A missing operand counts as 0 with a warning. The comma is not consumed, so the caller still
    // finds its separator: MIN(,3) reads 0 and 3.
    case tkComma:
      CompileWarnNote(2);
      EMIT(w::EmitNumber(0));
      Type() = 1;
      r->value = 0;
      return r->constness = 1;
    case tkFunction:
      return Function(r);
    case tkKeyword:
      return -72;
    default:
      return -13;
  }
}

int16_t Level(int level, ExprResult* r) {
  Nest nest;
  if (!nest.ok) return kErrTooDeep;
  if (level >= 8) return Primary(r);
  return Binary(level, r);
}

}  // namespace

int16_t CutCode(int32_t start) { return w::CutCodeAt(start); }

int16_t EmitVarOp(uint8_t code, int32_t var) {
  // Cells beyond 32767 take the long form of the instruction.
  return w::EmitOp(code, CS().vars[static_cast<size_t>(var)].cell);
}

int16_t EmitLetterOp(uint8_t code, int32_t letter) {
  CompileState& s = CS();
  // Letters are numbered from 1. Letter 14 gives index 13, bit 13 of useMask1; letter 37 gives
  // index 36, bit 10 of useMask2, and falls in the second feature range.
  int32_t index = letter - 1;
  if (index < 26) s.useMask1 |= 1u << index;
  else s.useMask2 |= 1u << (index - 26);
  if (index == 13) s.features |= kFeatLetterN;
  if (index >= 26 + 10 && index <= 26 + 15) s.features |= kFeatLetterKtoP;
  return w::EmitOp(code, index);
}

// Does not report errors itself; CompileValue is the variant that does. r may be null when the
// caller needs neither value nor start.
int16_t CompileExpr(ExprResult* r) {
  ExprResult local{};
  if (r == nullptr) r = &local;
  r->start = w::GetCodePos();
  int16_t c = Level(1, r);
  if (c < 0) Type() = c;
  return c;
}

int16_t CompileValue(ExprResult* r) {
  int16_t c = CompileExpr(r);
  if (c < 0) return ReportCompileError(c);
  return c;
}

int16_t CompileStringExpr(ExprResult* r) {
  CompileState& s = CS();
  int16_t k = s.tok.kind;
  // Tests just the first token, so a text that begins with a function or a parenthesis is refused
  // with -49. A letter passes here but is numeric, and ends in -64.
  if (k != tkString && k != tkVariable && k != tkLetter && k != tkUnknown) return -49;
  int16_t c = CompileExpr(r);
  s.stringName = false;
  s.nameAsText = false;
  if (c < 0) return c;
  if (Type() != 2) return -64;
  return c;
}

int16_t CompileArrayRef(int32_t var) {
  CompileState& s = CS();
  // A copy, since compiling an index can create variables and change the table.
  const VarEntry v = s.vars[static_cast<size_t>(var)];
  // Pushes both dimensions, then both indexes, for the element instruction the caller emits. For
  // element 3 of a one-dimensional array of 5 that is 5, 0, 3, 0.
  EMIT(w::EmitNumber(v.dim1));
  EMIT(w::EmitNumber(v.dim2));
  int dims = v.dim2 > 0 ? 2 : 1;
  for (int i = 0; i < dims; ++i) {
    if (s.tok.kind != tkBracketOpen) return -107;
    SCAN();
    ExprResult e{};
    int16_t c = CompileExpr(&e);
    if (c < 0) return c;
    if (Type() != 1) return -65;
    if (c == 1) {
      // A constant index outside the declared array is refused now rather than at run time.
      if (e.value < 1) return -105;
      if (e.value > (i == 0 ? v.dim1 : v.dim2)) return -106;
    }
    if (s.tok.kind != tkBracketClose) return -101;
    SCAN();
  }
  if (dims == 1) EMIT(w::EmitNumber(0));
  if (s.tok.kind == tkBracketOpen) return -107;
  // Set last, because the index expressions left the type at number. Success is 0 here, not a
  // constness.
  Type() = v.type;
  return 0;
}

#undef EMIT
#undef SCAN

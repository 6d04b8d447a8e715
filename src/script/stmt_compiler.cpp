/*
 * Compiles one script statement at a time, from the scanner's current token into code bytes.
 * CompileStatement notes a label, emits the line number and calls CompileOne until the statement
 * text ends; CompileOne picks the handler by the first token, and keywords without a handler here
 * go to CompileKeywordCommand. Open loops and IFs wait on the shared block stack until their
 * closing statement uses the jump positions kept there. Jumps to constant labels are only noted,
 * so ResolveJumps must run after the last statement, and OpenBlockError tells whether a block was
 * left open. Negative results are errors, positive ones from CompileOne are notes.
 */
#include "script/stmt_compiler.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "script/compile_driver.h"
#include "script/compiler_state.h"
#include "script/expr_compiler.h"
#include "script/keywords.h"
#include "script/tokens.h"

namespace w = qzlwriter;

namespace {

constexpr int32_t kMaxMacroPairs = 64;

#define EMIT(call)                            \
  do {                                        \
    int16_t emitResult_ = (call);             \
    if (emitResult_ != 0) return emitResult_; \
  } while (0)

#define SCAN()                       \
  do {                               \
    if (ScanToken() != 0) return -1; \
  } while (0)

#define TRY(call)                \
  do {                           \
    int16_t tryResult_ = (call); \
    if (tryResult_ < 0) return tryResult_; \
  } while (0)

TokenState& Tok() { return CS().tok; }

bool IsKw(int16_t kw) { return Tok().kind == tkKeyword && Tok().stmtKw == kw; }

bool AtStatementEnd() { return Tok().kind == tkEnd || Tok().kind == tkColon; }

// A label number, saturated to the 32-bit range (such a label is never defined).
int32_t LabelOf(double v) {
  double t = std::trunc(v);
  // The negated test also catches NaN, which gives INT32_MIN; 12.7 gives 12.
  if (!(t >= -2147483648.0)) return INT32_MIN;
  if (t > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(t);
}

// The position of the jump itself is noted and the jump emitted with target 0, because the label
// may stand further down the script; ResolveJumps writes the real target.
int16_t EmitJumpToLabel(uint8_t code, double label) {
  int32_t pos = w::GetCodePos();
  EMIT(w::EmitOp(code, 0));
  CS().jumps.push_back({pos, LabelOf(label), code});
  return 0;
}

int16_t Patch(int32_t at, uint8_t code, int32_t target) { return w::PatchJump(at, code, target); }

// A number value that the caller uses (condition, label).
int16_t NumberExpr(ExprResult* e) {
  // The result is the constness: 1 means the value is known and stands in e, 2 that it is only
  // found at run time. A string expression gives -65.
  int16_t c = CompileExpr(e);
  if (c < 0) return c;
  if (CS().tok.exprType != 1) return -65;
  return c;
}

std::vector<uint8_t> CodeBytes(int32_t from, int32_t to) {
  const w::CodeRec* rec = w::GetCodeRec();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*rec->hdl);
  return std::vector<uint8_t>(p + from, p + to);
}

int16_t AppendBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return 0;
  return w::AppendCode(bytes.data(), -2, static_cast<int32_t>(bytes.size()));
}

int16_t CompileOne();

// --- Blocks -------------------------------------------------------------------------------------

// Pushes an IF block for a condition compiled from condStart (constness c, value v).
int16_t OpenIf(int16_t c, double v, int32_t condStart) {
  // state tells how the block began: -1 for a condition tested at run time, 1 for a constant true
  // one, 0 for a constant false one. pos2 is the jump over the branch, which CloseIfJump patches;
  // state 1 has none.
  BlockEntry b{};
  b.kind = kBlockIf;
  if (c == 2) {
    EMIT(w::EmitByte(opNot));
    EMIT(w::EmitByte(opMark));
    b.pos2 = w::GetCodePos();
    EMIT(w::EmitOp(opJumpIfTrue, 0));
    b.state = -1;
  } else if (v != 0.0) {
    EMIT(CutCode(condStart));
    b.state = 1;
  } else {
    // A constant false branch is still compiled and only jumped over, so its errors are found and
    // its labels stay defined.
    EMIT(CutCode(condStart));
    EMIT(w::EmitByte(opMark));
    b.pos2 = w::GetCodePos();
    EMIT(w::EmitOp(opGoto, 0));
    b.state = 0;
  }
  CS().blocks.push_back(b);
  return 0;
}

// The jump of an IF or ELSE block patched to the current position; with nop a code 0 lands there.
int16_t CloseIfJump(const BlockEntry& b, bool nop) {
  if (b.state == 1) return 0;
  // The opcode must be the one emitted at pos2: only an IF with a run-time condition began with
  // opJumpIfTrue; a constant false IF and an ELSE used opGoto.
  uint8_t code = b.kind == kBlockIf && b.state == -1 ? opJumpIfTrue : opGoto;
  EMIT(Patch(b.pos2, code, w::GetCodePos()));
  if (nop) EMIT(w::EmitByte(opNop));
  return 0;
}

// The end of a one-line branch from the current token: a matching ELSE (nested IFs on the line pair
// with the ELSEs in order), a ':' or the end. Its offset; atElse tells which.
int16_t FindBranchEnd(int32_t* end, bool* atElse) {
  // This only looks ahead; the scanner is put back on each way out. In IF a THEN IF b THEN x = 1
  // ELSE x = 2 ELSE x = 3 the outer search starts at the inner IF, gives the first ELSE to it and
  // stops at the second. A ':' ends the branch, so in IF a THEN x = 1 : y = 2 the second
  // assignment runs whatever a is.
  TokenState saved = SaveScan();
  int32_t depth = 0;
  *atElse = false;
  while (true) {
    const TokenState& t = Tok();
    if (t.kind == tkEnd || t.kind == tkColon) break;
    if (t.kind == tkKeyword && t.stmtKw == kwIF) ++depth;
    if (t.kind == tkKeyword && t.stmtKw == kwELSE) {
      if (depth == 0) {
        *atElse = true;
        break;
      }
      --depth;
    }
    if (ScanToken() != 0) {
      RestoreScan(saved);
      return -1;
    }
  }
  *end = Tok().start;
  if (Tok().kind == tkEnd) {
    // Inside an outer branch the end is that branch's limit, not the end of the whole text, so a
    // nested IF cannot run over it.
    int32_t size = static_cast<int32_t>(CS().text.size());
    *end = Tok().limit >= 0 && Tok().limit < size ? Tok().limit : size;
  }
  RestoreScan(saved);
  return 0;
}

// Compiles the statement from the current token up to end as a statement of its own, then scans on
// from end.
int16_t CompileBranch(int32_t end) {
  CompileState& s = CS();
  // Nested one-line branches recurse through here, so the depth is bounded. It is lowered again on
  // each way out.
  if (++s.depth > kMaxNesting) {
    --s.depth;
    return kErrTooDeep;
  }
  int32_t outer = s.tok.limit;
  s.tok.limit = end;
  int16_t r = 0;
  if ((r = w::EmitOp(opLine, s.firstLine)) == 0 && s.lastLine != s.firstLine) r = w::EmitOp(opLineEnd, s.lastLine);
  while (r >= 0 && s.tok.kind != tkEnd) {
    r = CompileOne();
    if (r > 0) {
      ReportCompileNote(r);
      r = 0;
    }
  }
  // The outer limit goes back before scanning resumes, and on failure too. The scan then restarts
  // at end, so the caller finds the ELSE, the ':' or the end there.
  s.tok.limit = outer;
  --s.depth;
  if (r < 0) return r;
  s.tok.pos = end;
  return ScanToken() != 0 ? -1 : 0;
}

// Tells a statement after THEN from a label expression. A keyword or function starts a statement;
// a name does so only if '=' follows it and its index brackets: b[2] = 5 is an assignment, b + 1 a
// label to compute.
bool StatementFollows() {
  const TokenState& t = Tok();
  if (t.kind == tkKeyword || t.kind == tkFunction) return true;
  if (t.kind != tkVariable && t.kind != tkLetter && t.kind != tkUnknown) return false;
  TokenState saved = SaveScan();
  bool assign = false;
  int32_t brackets = 0;
  while (ScanToken() == 0) {
    int16_t k = Tok().kind;
    if (k == tkBracketOpen) ++brackets;
    else if (k == tkBracketClose) --brackets;
    else if (brackets <= 0) {
      assign = k == tkEq;
      break;
    }
    if (k == tkEnd) break;
  }
  RestoreScan(saved);
  return assign;
}

int16_t CompileElse();

// THEN, GOTO and GOSUB share three forms: nothing after the word opens a block for ENDIF, a
// statement is compiled at once as a one-line branch, and anything else is a label expression to
// jump to.
int16_t CompileIf() {
  CompileState& s = CS();
  SCAN();
  int32_t condStart = w::GetCodePos();
  ExprResult cond{};
  int16_t c = NumberExpr(&cond);
  if (c < 0) return c;
  if (Tok().kind != tkKeyword || (Tok().stmtKw != kwTHEN && Tok().stmtKw != kwGOTO && Tok().stmtKw != kwGOSUB)) {
    return -14;
  }
  bool gosub = Tok().stmtKw == kwGOSUB;
  SCAN();
  if (Tok().kind == tkEnd) return OpenIf(c, cond.value, condStart);
  if (StatementFollows()) {
    int32_t end = 0;
    bool atElse = false;
    TRY(FindBranchEnd(&end, &atElse));
    TRY(OpenIf(c, cond.value, condStart));
    TRY(CompileBranch(end));
    if (atElse) return CompileElse();
    BlockEntry b = s.blocks.back();
    s.blocks.pop_back();
    return CloseIfJump(b, true);
  }
  // A label expression.
  int32_t labelStart = w::GetCodePos();
  ExprResult label{};
  int16_t lc = NumberExpr(&label);
  if (lc < 0) return lc;
  TRY(ExpectEnd());
  if (c == 1) {
    // Cutting from condStart removes the label's code as well, which was emitted behind the
    // condition, so it is saved first. A false constant leaves no code at all.
    std::vector<uint8_t> labelCode = CodeBytes(labelStart, w::GetCodePos());
    EMIT(CutCode(condStart));
    if (cond.value == 0.0) return 0;
    if (lc == 1) return EmitJumpToLabel(gosub ? opGosub : opGoto, label.value);
    EMIT(AppendBytes(labelCode));
    return w::EmitByte(gosub ? opGosubExpr : opGotoExpr);
  }
  if (!gosub) {
    if (lc == 1) {
      EMIT(CutCode(labelStart));
      return EmitJumpToLabel(opJumpIfTrue, label.value);
    }
    return w::EmitByte(opIfGotoExpr);
  }
  // For GOSUB the test is turned round: the negated condition jumps over the call. A computed
  // label lies on top of the condition, so the two are swapped before opNot.
  if (lc == 1) EMIT(CutCode(labelStart));
  else EMIT(w::EmitByte(opSwap));
  EMIT(w::EmitByte(opNot));
  int32_t p60 = w::GetCodePos();
  EMIT(w::EmitOp(opJumpIfTrue, 0));
  EMIT(w::EmitByte(opMark));
  if (lc == 1) TRY(EmitJumpToLabel(opGosub, label.value));
  else EMIT(w::EmitByte(opGosubExpr));
  EMIT(Patch(p60, opJumpIfTrue, w::GetCodePos()));
  return w::EmitByte(opNop);
}

// Ends the true branch with a jump over the ELSE part, then patches the IF's jump to land behind
// it, where the ELSE part starts. The order matters: patched first, a false condition would land
// on the opGoto and skip both parts.
int16_t CompileElse() {
  CompileState& s = CS();
  SCAN();
  EMIT(w::EmitByte(opMark));
  int32_t p56 = w::GetCodePos();
  EMIT(w::EmitOp(opGoto, 0));
  if (s.blocks.empty() || s.blocks.back().kind != kBlockIf) return -78;
  BlockEntry b = s.blocks.back();
  s.blocks.pop_back();
  // With a constant true condition there is no jump to patch, and the opGoto above keeps the ELSE
  // part from running.
  if (b.state != 1) TRY(CloseIfJump(b, true));
  BlockEntry e{};
  e.kind = kBlockElse;
  e.state = -1;
  e.pos2 = p56;
  s.blocks.push_back(e);
  if (AtStatementEnd()) return 0;
  // A statement on the same line: compiled at once, the block closed as at ENDIF.
  int32_t end = 0;
  bool atElse = false;
  TRY(FindBranchEnd(&end, &atElse));
  TRY(CompileBranch(end));
  if (s.blocks.empty() || s.blocks.back().kind != kBlockElse) return 25;
  BlockEntry top = s.blocks.back();
  s.blocks.pop_back();
  return CloseIfJump(top, true);
}

int16_t CompileEndIf() {
  CompileState& s = CS();
  SCAN();
  TRY(ExpectEnd());
  // 25 is positive, so an ENDIF with no open IF is a note and compiling goes on.
  if (s.blocks.empty() || (s.blocks.back().kind != kBlockIf && s.blocks.back().kind != kBlockElse)) return 25;
  BlockEntry b = s.blocks.back();
  s.blocks.pop_back();
  return CloseIfJump(b, false);
}

// The target of FOR: a variable (with its array reference) or a new one. var out; the reference's
// code bytes for an array element.
int16_t ForTarget(int32_t* var, std::vector<uint8_t>* ref) {
  CompileState& s = CS();
  const TokenState& t = Tok();
  if (t.kind == tkLetter) return -16;
  if (t.kind == tkUnknown) {
    *var = NewVar(t.name, 1, 2, 0, 0);
    SCAN();
    return 0;
  }
  if (t.kind != tkVariable) return -17;
  *var = t.varIndex;
  SCAN();
  if (s.vars[static_cast<size_t>(*var)].dim1 > 0) {
    // The element's index code stays in place for the first store; the copy is emitted again at
    // the loop head. For a plain variable the copy stays empty, which is how CompileFor tells the
    // two apart.
    int32_t start = w::GetCodePos();
    TRY(CompileArrayRef(*var));
    *ref = CodeBytes(start, w::GetCodePos());
  } else if (Tok().kind == tkBracketOpen) {
    return -107;
  }
  return 0;
}

int16_t EmitStore(int32_t var, bool element) {
  if (element) return w::EmitOp(opStoreElem, CS().vars[static_cast<size_t>(var)].cell);
  return EmitVarOp(opStoreVar, var);
}

// The code order is start value and store, limit, step, then the head at pos1, made of the array
// reference if there is one, the cell number and opForHead. Limit and step lie before pos1, so
// NEXT does not compute them again, while an element's index is computed on each pass.
int16_t CompileFor() {
  CompileState& s = CS();
  SCAN();
  int32_t var = 0;
  std::vector<uint8_t> ref;
  TRY(ForTarget(&var, &ref));
  if (Tok().kind != tkEq) return -17;
  SCAN();
  ExprResult e{};
  TRY(NumberExpr(&e));
  EMIT(EmitStore(var, !ref.empty()));
  s.vars[static_cast<size_t>(var)].type = 1;
  EMIT(w::EmitByte(opMark));
  if (!IsKw(kwTO)) return -17;
  SCAN();
  TRY(NumberExpr(&e));
  if (IsKw(kwSTEP)) {
    SCAN();
    TRY(NumberExpr(&e));
  } else {
    EMIT(w::EmitNumber(1));
    TRY(ExpectEnd());
  }
  BlockEntry b{};
  b.kind = kBlockFor;
  b.var = var;
  b.pos1 = w::GetCodePos();
  b.arrayRef = ref;
  EMIT(AppendBytes(ref));
  EMIT(w::EmitNumber(s.vars[static_cast<size_t>(var)].cell));
  b.pos2 = w::GetCodePos();
  EMIT(w::EmitOp(opForHead, 0));
  s.blocks.push_back(b);
  return 0;
}

int16_t CompileNext() {
  CompileState& s = CS();
  SCAN();
  if (Tok().kind == tkLetter) return -16;
  if (Tok().kind != tkVariable) return -15;
  int32_t var = Tok().varIndex;
  SCAN();
  EMIT(w::EmitByte(opMark));
  if (s.vars[static_cast<size_t>(var)].dim1 > 0) TRY(CompileArrayRef(var));
  TRY(ExpectEnd());
  // NEXT must name the variable of the innermost block: FOR i, FOR j, NEXT i gives -25.
  if (s.blocks.empty() || s.blocks.back().kind != kBlockFor || s.blocks.back().var != var) return -25;
  BlockEntry b = s.blocks.back();
  s.blocks.pop_back();
  EMIT(w::EmitNumber(s.vars[static_cast<size_t>(var)].cell));
  EMIT(w::EmitOp(opNext, b.pos1));
  EMIT(Patch(b.pos2, opForHead, w::GetCodePos()));
  return w::EmitByte(opNop);
}

// WHILE has two uses: with DO after the condition it opens a loop closed by ENDWHILE, without it
// it closes a DO loop.
int16_t CompileWhile() {
  CompileState& s = CS();
  SCAN();
  int32_t condStart = w::GetCodePos();
  ExprResult e{};
  TRY(NumberExpr(&e));
  if (IsKw(kwDO)) {
    SCAN();
    TRY(ExpectEnd());
    EMIT(w::EmitByte(opNot));
    EMIT(w::EmitByte(opMark));
    BlockEntry b{};
    b.kind = kBlockWhile;
    b.pos1 = condStart;
    b.pos2 = w::GetCodePos();
    EMIT(w::EmitOp(opJumpIfTrue, 0));
    s.blocks.push_back(b);
    return 0;
  }
  if (!AtStatementEnd()) return -94;
  if (s.blocks.empty()) return -95;
  int16_t top = s.blocks.back().kind;
  if (top == kBlockWhile) return -97;
  if (top == kBlockRepeat) return -99;
  if (top != kBlockDo) return -95;
  int32_t back = s.blocks.back().pos1;
  s.blocks.pop_back();
  EMIT(w::EmitByte(opMark));
  return w::EmitOp(opJumpIfTrue, back);
}

int16_t CompileEndWhile() {
  CompileState& s = CS();
  SCAN();
  TRY(ExpectEnd());
  if (s.blocks.empty() || s.blocks.back().kind != kBlockWhile) return -96;
  BlockEntry b = s.blocks.back();
  s.blocks.pop_back();
  EMIT(w::EmitOp(opGoto, b.pos1));
  EMIT(Patch(b.pos2, opJumpIfTrue, w::GetCodePos()));
  return w::EmitByte(opNop);
}

// DO and REPEAT emit nothing; pos1 only marks where the closing WHILE or UNTIL jumps back to.
int16_t OpenLoop(int16_t kind) {
  SCAN();
  TRY(ExpectEnd());
  BlockEntry b{};
  b.kind = kind;
  b.pos1 = w::GetCodePos();
  CS().blocks.push_back(b);
  return 0;
}

int16_t CompileUntil() {
  CompileState& s = CS();
  SCAN();
  ExprResult e{};
  TRY(NumberExpr(&e));
  if (s.blocks.empty()) return -99;
  if (s.blocks.back().kind != kBlockRepeat) return -98;
  int32_t back = s.blocks.back().pos1;
  s.blocks.pop_back();
  // UNTIL repeats while its condition is false, hence opNot before the jump back; the WHILE that
  // closes a DO loop jumps without it.
  EMIT(w::EmitByte(opNot));
  EMIT(w::EmitByte(opMark));
  return w::EmitOp(opJumpIfTrue, back);
}

int16_t CompileJump(bool gosub) {
  SCAN();
  int32_t start = w::GetCodePos();
  ExprResult e{};
  int16_t c = NumberExpr(&e);
  if (c < 0) return c;
  TRY(ExpectEnd());
  // GOTO 100 becomes a direct jump and its expression code is removed; GOTO n keeps the code and
  // finds its label at run time.
  if (c == 1) {
    EMIT(CutCode(start));
    return EmitJumpToLabel(gosub ? opGosub : opGoto, e.value);
  }
  return w::EmitByte(gosub ? opGosubExpr : opGotoExpr);
}

int16_t CompileSimple(uint8_t code) {
  SCAN();
  TRY(ExpectEnd());
  return w::EmitByte(code);
}

// An array size: an integer literal above 0.
int16_t ArraySize(int32_t* out) {
  if (Tok().kind != tkBracketOpen) return -100;
  SCAN();
  const TokenState& t = Tok();
  if (t.kind != tkInteger || !(t.number >= 1.0) || t.number > kMaxCells) return -104;
  *out = static_cast<int32_t>(t.number);
  SCAN();
  if (Tok().kind != tkBracketClose) return -101;
  SCAN();
  return 0;
}

int16_t CompileDim() {
  CompileState& s = CS();
  SCAN();
  while (true) {
    const TokenState& t = Tok();
    if (t.kind != tkUnknown && t.kind != tkVariable) return -91;
    // t refers to the live token, which the next scan overwrites, so its name and index are taken
    // first.
    std::string name = t.name;
    int32_t old = t.kind == tkVariable ? t.varIndex : -1;
    SCAN();
    int32_t d1 = 0, d2 = 0;
    TRY(ArraySize(&d1));
    if (Tok().kind == tkBracketOpen) TRY(ArraySize(&d2));
    if (Tok().kind == tkBracketOpen) return -102;
    if (Tok().kind == tkBracketClose) return -103;
    // Sizes multiplied in 64 bits and capped, also over all the script's cells.
    int64_t cells = static_cast<int64_t>(d1) * (d2 > 0 ? d2 : 1);
    if (cells > kMaxCells) return -104;
    bool reuse = false;
    if (old >= 0) {
      VarEntry& v = s.vars[static_cast<size_t>(old)];
      int64_t have = v.dim1 > 0 ? static_cast<int64_t>(v.dim1) * (v.dim2 > 0 ? v.dim2 : 1) : 1;
      // A second DIM keeps the cells if they suffice: after DIM a[4][5] with 20 cells, DIM a[10]
      // reuses them, while DIM a[30] goes through NewVar.
      if (v.dim1 > 0 && have >= cells) {
        v.dim1 = d1;
        v.dim2 = d2;
        reuse = true;
      }
    }
    if (!reuse) {
      if (s.nextCell - kFirstCell + cells > kMaxCells) return -104;
      NewVar(name, 1, 2, d1, d2);
    }
    if (Tok().kind != tkComma) break;
    SCAN();
    if (AtStatementEnd()) return -91;
  }
  return ExpectEnd();
}

int16_t CompileAssignment() {
  CompileState& s = CS();
  const TokenState& t = Tok();
  if (t.kind == tkKeyword) return -72;
  if (t.kind == tkFunction) return -73;
  int32_t var = -1, letter = 0;
  bool element = false;
  if (t.kind == tkVariable) {
    var = t.varIndex;
    SCAN();
    if (s.vars[static_cast<size_t>(var)].dim1 > 0) {
      TRY(CompileArrayRef(var));
      element = true;
    } else if (Tok().kind == tkBracketOpen) {
      return -107;
    }
  } else if (t.kind == tkLetter) {
    letter = t.varIndex;
    SCAN();
  } else if (t.kind == tkUnknown) {
    var = NewVar(t.name, 1, 2, 0, 0);
    SCAN();
  } else {
    return -18;
  }
  if (Tok().kind != tkEq) return -18;
  SCAN();
  ExprResult e{};
  int16_t c = CompileExpr(&e);
  if (c < 0) return c;
  int16_t type = Tok().exprType;
  if (letter > 0) {
    if (type != 1) return -65;
    EMIT(EmitLetterOp(opStoreLetter, letter));
  } else {
    s.vars[static_cast<size_t>(var)].type = type;
    EMIT(EmitStore(var, element));
  }
  return ExpectEnd();
}

// The called name comes first, then either name = value pairs after PARAMETERS or a plain list;
// opCall's operand tells which, 1 or 0. CALL, a leading string and a bare name all end here.
int16_t CompileMacroCall() {
  CompileState& s = CS();
  s.stringName = true;
  s.nameAsText = true;
  ExprResult name{};
  int16_t c = CompileStringExpr(&name);
  if (c < 0) return c;
  // String constants are numbered from 1, so value 1 is strings[0]. Only a constant name can be
  // entered in macros; a computed one sets a feature flag instead.
  if (c == 1) s.macros.Enter(s.strings[static_cast<size_t>(name.value) - 1]);
  else s.features |= kFeatComputedName;
  int16_t form = 0;
  if (IsKw(kwPARAMETERS)) {
    form = 1;
    SCAN();
    std::set<std::string> given;
    int32_t pairs = 0;
    // Each pair emits its name as a string constant followed by the value's code. A 65th pair
    // gives -27, a name given twice -74.
    while (!AtStatementEnd()) {
      if (++pairs > kMaxMacroPairs) return -27;
      const TokenState& t = Tok();
      bool nameToken = t.kind == tkVariable || t.kind == tkLetter || t.kind == tkUnknown;
      // Operators may be written as words or signs; only a word, known by the letter at its start,
      // is reported as a reserved name, while a sign gives -68.
      bool keyword = t.kind == tkKeyword || t.kind == tkFunction ||
                     ((t.kind == tkMod || t.kind == tkAnd || t.kind == tkOr || t.kind == tkExor) &&
                      static_cast<size_t>(t.start) < s.text.size() &&
                      std::isalpha(static_cast<unsigned char>(s.text[static_cast<size_t>(t.start)])));
      if (keyword) return ReportCompileErrorText(-69, t.name.c_str());
      if (!nameToken) return -68;
      std::string pname = t.name;
      if (!given.insert(pname).second) return ReportCompileErrorText(-74, pname.c_str());
      EMIT(w::EmitStrConst(EnterString(pname)));
      SCAN();
      if (Tok().kind != tkEq) return -68;
      SCAN();
      ExprResult v{};
      TRY(CompileExpr(&v));
      if (Tok().kind != tkComma) break;
      SCAN();
    }
  } else {
    TRY(CompileArgs(true, 0, -1));
  }
  EMIT(w::EmitOp(opCall, form));
  s.features |= kFeatMacroCall;
  return 0;
}

// The numbers follow the order of RunBlock's defTables, counted from 1; 0 means no attribute
// keyword.
int16_t AttrKindOf(int16_t kw) {
  switch (kw) {
    case kwMATERIAL: return 1;
    case kwFILL: return 2;
    case kwLINE_TYPE: return 3;
    case kwSTYLE: return 4;
    case kwTEXTURE: return 5;
    default: return 0;
  }
}

int16_t CompileDefine() {
  CompileState& s = CS();
  SCAN();
  int16_t kind = Tok().kind == tkKeyword ? AttrKindOf(Tok().stmtKw) : 0;
  if (kind == 0) return -48;
  SCAN();
  s.stringName = true;
  s.nameAsText = true;
  ExprResult name{};
  int16_t c = CompileStringExpr(&name);
  if (c < 0) return c;
  // Only a constant name can be checked here: one already entered for this kind gives -47.
  if (c == 1) {
    bool found = false;
    EnterAttrName(kind, s.strings[static_cast<size_t>(name.value) - 1], &found);
    if (found) return -47;
  }
  if (Tok().kind == tkComma) return -57;
  // STYLE and TEXTURE take a second string before their other values; a constant one of TEXTURE is
  // also entered among the pictures.
  if (kind == 4 || kind == 5) {
    s.stringName = true;
    s.nameAsText = true;
    ExprResult second{};
    int16_t c2 = CompileStringExpr(&second);
    if (c2 < 0) return c2;
    if (kind == 5 && c2 == 1) s.pictures.Enter(s.strings[static_cast<size_t>(second.value) - 1]);
    TRY(ExpectComma());
  }
  TRY(CompileArgs(kind == 1, 0, -1));
  EMIT(w::EmitOp(opDefine, kind));
  if (kind == 2) s.features |= kFeatDefineFill;
  if (kind == 1) s.features |= kFeatDefineMaterial;
  if (kind == 5) s.features |= kFeatDefineTexture;
  return 0;
}

int16_t CompileAttrSetting(int16_t kw) {
  CompileState& s = CS();
  int16_t kind = AttrKindOf(kw);
  if (kind == 0) return -48;
  SCAN();
  s.nameAsText = true;
  ExprResult v{};
  int16_t c = CompileExpr(&v);
  s.nameAsText = false;
  if (c < 0) return c;
  if (Tok().exprType == 2) {
    if (c == 1) EnterAttrName(kind, s.strings[static_cast<size_t>(v.value) - 1], nullptr);
    return w::EmitOp(opSetAttrName, kind);
  }
  return w::EmitOp(opSetAttr, kind);
}

// Skips the rest of the statement text.
void SkipStatement() {
  while (Tok().kind != tkEnd && ScanToken() == 0) {
  }
}

int16_t CompileKeywordStatement(int16_t kw) {
  CompileState& s = CS();
  switch (kw) {
    case kwLET:
      SCAN();
      return CompileAssignment();
    case kwFOR: return CompileFor();
    case kwNEXT: return CompileNext();
    case kwIF: return CompileIf();
    case kwELSE: return CompileElse();
    case kwENDIF: return CompileEndIf();
    case kwWHILE: return CompileWhile();
    case kwENDWHILE: return CompileEndWhile();
    case kwDO: return OpenLoop(kBlockDo);
    case kwREPEAT: return OpenLoop(kBlockRepeat);
    case kwUNTIL: return CompileUntil();
    case kwGOTO: return CompileJump(false);
    case kwGOSUB: return CompileJump(true);
    case kwRETURN: return CompileSimple(opReturn);
    case kwEND:
    case kwEXIT: return CompileSimple(opEnd);
    case kwDIM: return CompileDim();
    case kwCALL:
      SCAN();
      s.features &= ~kFeatPlainScript;
      return CompileMacroCall();
    case kwDEFINE: return CompileDefine();
    case kwSET:
      SCAN();
      if (Tok().kind != tkKeyword) return -48;
      return CompileAttrSetting(Tok().stmtKw);
    case kwMATERIAL:
    case kwFILL:
    case kwLINE_TYPE:
    case kwSTYLE:
      return CompileAttrSetting(kw);
    case kwPRINT:
      SCAN();
      s.features &= ~kFeatPlainScript;
      TRY(CompileArgs(true, 0, -1));
      return w::EmitByte(opPrint);
    case kwPARS:
      CompileWarnNote(5);
      SkipStatement();
      return 0;
    case kwQZLBIN:
      EMIT(w::EmitByte(opUnmark));
      ReportCompileNote(23);
      SkipStatement();
      return 0;
    default:
      return CompileKeywordCommand(kw);
  }
}

int16_t CompileOne() {
  CompileState& s = CS();
  TokenState& t = s.tok;
  switch (t.kind) {
    // One line may hold several statements; a ':' ends one and clears openCount, so the next has
    // its arguments counted again.
    case tkColon:
      EMIT(w::EmitByte(opMark));
      s.openCount = false;
      SCAN();
      return 0;
    case tkString:
      return CompileMacroCall();
    case tkKeyword: {
      int16_t kw = t.stmtKw;
      if (kw != kwDESCRIPTOR) {
        // One token of look-ahead finds a keyword used as a variable: FOR = 3 gives -72.
        // DESCRIPTOR is exempt and goes straight to its handler.
        TokenState saved = SaveScan();
        if (ScanToken() != 0) return -1;
        bool eq = Tok().kind == tkEq;
        RestoreScan(saved);
        if (eq) return -72;
      }
      return CompileKeywordStatement(kw);
    }
    case tkVariable:
    case tkLetter:
    case tkUnknown: {
      TokenState saved = SaveScan();
      int32_t brackets = 0;
      bool assign = false;
      // A name not seen before can be assigned but not indexed: a[1] = 2 needs a DIM first, else
      // it gives -108.
      if (t.kind == tkUnknown) {
        if (ScanToken() != 0) return -1;
        if (Tok().kind == tkBracketOpen) return -108;
        assign = Tok().kind == tkEq;
      } else {
        // Index brackets are skipped, so the '=' in a[b[1]] = 2 is found, while an '=' inside them
        // does not count.
        while (ScanToken() == 0) {
          int16_t k = Tok().kind;
          if (k == tkBracketOpen) {
            ++brackets;
          } else if (k == tkBracketClose) {
            --brackets;
          } else if (brackets <= 0 || k == tkEnd) {
            assign = k == tkEq;
            break;
          }
        }
      }
      RestoreScan(saved);
      if (assign) return CompileAssignment();
      CompileWarnNote(8);
      return CompileMacroCall();
    }
    case tkFunction: {
      if (t.funcKw == kwTRI) return CompileKeywordCommand(kwTRI);
      TokenState saved = SaveScan();
      if (ScanToken() != 0) return -1;
      bool eq = Tok().kind == tkEq;
      RestoreScan(saved);
      if (eq) return -73;
      ExprResult e{};
      TRY(CompileExpr(&e));
      CompileWarnNote(24);
      return 0;
    }
    default:
      return -23;
  }
}

}  // namespace

int16_t ExpectComma() {
  if (Tok().kind != tkComma) return -11;
  return ScanToken() != 0 ? -1 : 0;
}

int16_t ExpectEnd() { return AtStatementEnd() ? 0 : -23; }

// The current token is the first argument or already the statement's end, which counts as none. A
// maximum below 0 means no upper limit: with 2 and 4, one argument gives -90 and five give -27.
int16_t CompileArgs(bool stringsAllowed, int32_t minimum, int32_t maximum) {
  CompileState& s = CS();
  int32_t count = 0;
  if (!AtStatementEnd()) {
    while (true) {
      ExprResult e{};
      int16_t c = CompileExpr(&e);
      if (c < 0) {
        ReportCompileError(c);
        ReportCompileError(-67);
        return -1;
      }
      if (!stringsAllowed && Tok().exprType == 2) return -65;
      ++count;
      if (Tok().kind == tkComma) {
        SCAN();
        if (AtStatementEnd()) return -91;
        continue;
      }
      if (!AtStatementEnd()) return -91;
      break;
    }
  }
  if (s.openCount) return 0;
  if (count < minimum) return -90;
  if (maximum >= 0 && count > maximum) return -27;
  return 0;
}

// Expects the first token to be scanned already. An empty statement emits nothing; a label alone
// still emits its line number.
int16_t CompileStatement() {
  CompileState& s = CS();
  s.openCount = s.stringName = s.nameAsText = false;
  if (s.tok.kind == tkEnd) return 0;
  if (s.tok.kind == tkInteger) {
    double label = s.tok.number;
    if (ScanToken() != 0) return -1;
    if (s.tok.kind != tkColon) return ReportCompileError(-21);
    int32_t n = LabelOf(label);
    if (s.labelIndex.count(n) != 0) return ReportCompileError(-24);
    // The label's position is taken before opLine, so a jump to it also runs the line number
    // operation.
    s.labelIndex[n] = w::GetCodePos();
    s.labels.push_back({n, w::GetCodePos()});
    if (ScanToken() != 0) return -1;
    if (s.tok.kind == tkInteger) return ReportCompileError(-23);
  }
  int16_t r = w::EmitOp(opLine, s.firstLine);
  if (r == 0 && s.lastLine != s.firstLine) r = w::EmitOp(opLineEnd, s.lastLine);
  if (r != 0) return ReportCompileError(r);
  while (s.tok.kind != tkEnd) {
    s.openCount = s.stringName = s.nameAsText = false;
    r = CompileOne();
    if (r < 0) return ReportCompileError(r);
    if (r > 0) ReportCompileNote(r);
  }
  return 0;
}

// Must run when all labels are known: a GOTO 200 above label 200 can only be filled in then. The
// first undefined label ends the pass with -41 and its number.
int16_t ResolveJumps() {
  CompileState& s = CS();
  for (const JumpNote& j : s.jumps) {
    auto it = s.labelIndex.find(j.label);
    if (it == s.labelIndex.end()) return ReportCompileErrorNum(-41, j.label);
    int16_t r = w::PatchJump(j.pos, j.code, it->second);
    if (r != 0) return ReportCompileError(r);
  }
  return 0;
}

// Only the innermost open block is named, and the number is returned without being reported.
int16_t OpenBlockError() {
  const CompileState& s = CS();
  if (s.blocks.empty()) return 0;
  switch (s.blocks.back().kind) {
    case kBlockIf: return -79;
    case kBlockElse: return -80;
    case kBlockFor: return -92;
    case kBlockDo: return -93;
    case kBlockWhile: return -97;
    default: return -99;
  }
}

#undef EMIT
#undef SCAN
#undef TRY

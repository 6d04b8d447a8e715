// Commands and settings: each compiles its values and ends with one instruction naming the command by
// its keyword (code 33), the setting (code 34) or the transformation (codes 35..50, 75..77).

#include <string>

#include "script/cmd_args.h"
#include "script/code_layout.h"
#include "script/compile_driver.h"
#include "script/compiler_state.h"
#include "script/expr_compiler.h"
#include "script/keywords.h"
#include "script/stmt_compiler.h"
#include "script/tokens.h"

namespace w = qzlwriter;

namespace {

// Leaves the enclosing function on any non-zero result. The do/while wrapper makes each of these
// macros a single statement, so that one can stand unbraced between if and else, as TRY does in
// CompilePicture.
#define EMIT(call)                            \
  do {                                        \
    int16_t emitResult_ = (call);             \
    if (emitResult_ != 0) return emitResult_; \
  } while (0)

// Moves to the next token; whatever code the scanner fails with, the enclosing function returns
// -1.
#define SCAN()                       \
  do {                               \
    if (ScanToken() != 0) return -1; \
  } while (0)

// Leaves only on a negative result, because the expression compilers also return positive values
// on success, such as 1 for a constant text.
#define TRY(call)                              \
  do {                                         \
    int16_t tryResult_ = (call);               \
    if (tryResult_ < 0) return tryResult_;     \
  } while (0)

TokenState& Tok() { return CS().tok; }
bool IsKw(int16_t kw) { return Tok().kind == tkKeyword && Tok().stmtKw == kw; }
// A colon ends a statement just as the end token does. The token is only looked at, not consumed.
bool AtEnd() { return Tok().kind == tkEnd || Tok().kind == tkColon; }

// Body commands that clear the plain-script feature bit.
bool IsBodyCommand(int16_t kw) {
  return (kw >= 46 && kw <= 49) || (kw >= 52 && kw <= 88) || (kw >= 113 && kw <= 117) || kw == 119 || kw == 163 ||
         kw == 190;
}

// Compiles one expression and checks its type: want 1 asks for a number, 2 for a text, and 0 takes
// either. The type is known only after compiling, when it stands in exprType. A successful result
// is passed through, so callers must test for negative values, not for non-zero.
int16_t Value(int16_t want, ExprResult* e) {
  int16_t c = CompileExpr(e);
  if (c < 0) return c;
  if (want == 1 && Tok().exprType != 1) return -65;
  if (want == 2 && Tok().exprType != 2) return -64;
  return c;
}

// Compiles the leading materials of a command. A positive count reads that many from the source. A
// negative one reads nothing and emits zeros in their place, so -2 puts two zeros before the
// arguments. A count of 0 does neither.
int16_t CompileMaterials(int32_t count) {
  CompileState& s = CS();
  if (count < 0) {
    for (int32_t i = 0; i < -count; ++i) EMIT(w::EmitNumber(0));
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) TRY(ExpectComma());
    // Reached when the statement stops before all its materials are given, for instance after a
    // trailing comma.
    if (Tok().kind == tkEnd) return -54;
    if (IsKw(kwDEFAULT)) {
      EMIT(w::EmitNumber(0));
      SCAN();
      continue;
    }
    // Names count as texts for this one expression only. The flag is cleared before the result is
    // tested, so that an error does not leave it on for later expressions.
    s.nameAsText = true;
    ExprResult e{};
    int16_t c = CompileExpr(&e);
    s.nameAsText = false;
    if (c < 0) return c;
    // A text needs turning into an index at run time: it is already emitted, and 1 and the IND
    // function follow it. A constant text (c is 1) is also entered as an attribute name now. Its
    // value counts from 1, so 3 means strings[2]. A numeric material needs nothing more.
    if (Tok().exprType == 2) {
      if (c == 1) EnterAttrName(1, s.strings[static_cast<size_t>(e.value) - 1], nullptr);
      EMIT(w::EmitNumber(1));
      EMIT(w::EmitOp(opFunc, kwIND));
    }
  }
  // The comma after the last material is required only when arguments follow it.
  if (count > 0 && !AtEnd()) TRY(ExpectComma());
  return 0;
}

// Compiles the commands that need no special syntax: their table row gives the number of materials
// and the argument limits. Feature bits are set only after the arguments have compiled, and the
// command instruction comes last because it works on the values emitted before it.
int16_t CompileCommand(int16_t kw) {
  CompileState& s = CS();
  if (kw == kwBINARY && s.sourceKind == 1) return -22;
  const CmdArgRow* row = FindCmdArgRow(kw);
  if (row == nullptr) return -62;
  SCAN();
  TRY(CompileMaterials(row->materials));
  TRY(CompileArgs(false, row->minValues, row->maxValues));
  if (kw == kwBINARY) s.features |= kFeatBinary;
  if (kw == kwLIGHT) s.features |= kFeatLight;
  return w::EmitOp(opCommand, kw);
}

int16_t Setting(int16_t kw, int32_t minimum, int32_t maximum) {
  SCAN();
  TRY(CompileArgs(false, minimum, maximum));
  return w::EmitOp(opSetting, kw);
}

int16_t CompileBox() {
  SCAN();
  // These words stand in for the numbers: CONT emits 1 and 1, PAUSE emits 0 and 1. Any other form
  // of the statement asks for at least six values.
  if (IsKw(kwCONT) || IsKw(kwPAUSE)) {
    bool cont = IsKw(kwCONT);
    SCAN();
    TRY(ExpectEnd());
    EMIT(w::EmitNumber(cont ? 1 : 0));
    EMIT(w::EmitNumber(1));
    return w::EmitOp(opSetting, kwBOX);
  }
  TRY(CompileArgs(false, 6, -1));
  return w::EmitOp(opSetting, kwBOX);
}

int16_t CompileModel() {
  SCAN();
  // The word itself is the value: WIRE is 0, SURFACE 1 and SOLID 2, and anything else gives -19.
  int32_t mode = IsKw(kwWIRE) ? 0 : IsKw(kwSURFACE) ? 1 : IsKw(kwSOLID) ? 2 : -1;
  if (mode < 0) return -19;
  SCAN();
  EMIT(w::EmitNumber(mode));
  CS().features |= kFeatModel;
  return w::EmitOp(opSetting, kwMODEL);
}

// Returns the code of a shadow word, or -1 for another token. AUTO is accepted only in the first
// place.
int16_t ShadowWord(bool first) {
  if (IsKw(kwON)) return 1;
  if (IsKw(kwOFF)) return 2;
  if (first && IsKw(kwAUTO)) return 0;
  return -1;
}

int16_t CompileShadow() {
  SCAN();
  int16_t a = ShadowWord(true);
  if (a < 0) return -20;
  SCAN();
  EMIT(w::EmitNumber(a));
  // The second word is optional, so the instruction follows one or two numbers: ON, OFF emits 1
  // and 2, while AUTO alone emits 0. A third word gives -27.
  if (Tok().kind == tkComma) {
    SCAN();
    int16_t b = ShadowWord(false);
    if (b < 0) return -56;
    SCAN();
    EMIT(w::EmitNumber(b));
    if (Tok().kind == tkComma) return -27;
  }
  TRY(ExpectEnd());
  return w::EmitOp(opSetting, kwSHADOW);
}

int16_t CompilePosition() {
  SCAN();
  static const struct {
    int16_t kw;
    int16_t code;
  } kWords[] = {{kwWALLS, 1}, {kwDOORS, 2},  {kwWINDOWS, 3},   {kwOBJECTS, 4},       {kwLIGHTS, 5},
                {kwHATCHES, 6}, {kwCEILS, 7}, {kwHIP_ROOFS, 8}, {kwPITCHED_ROOFS, 9}, {kwCOLUMNS, 10}};
  // One of these words is required, and its code from 1 to 10 becomes the setting's only value.
  for (const auto& wd : kWords) {
    if (IsKw(wd.kw)) {
      SCAN();
      EMIT(w::EmitNumber(wd.code));
      return w::EmitOp(opSetting, kwPOSITION);
    }
  }
  return -86;
}

// Passes count as both minimum and maximum, so the number of values must match exactly. The
// instruction is a single byte, as each transformation has a code of its own and needs no keyword
// after it.
int16_t Transform(uint8_t code, int32_t count) {
  SCAN();
  TRY(CompileArgs(false, count, count));
  return w::EmitByte(code);
}

int16_t CompileDel() {
  SCAN();
  // TOP has its own instruction and takes no value.
  if (IsKw(kwTOP)) {
    SCAN();
    return w::EmitByte(opDelTop);
  }
  TRY(CompileArgs(false, 1, 2));
  return w::EmitByte(opDel);
}

int16_t CompilePicture(int16_t kw) {
  CompileState& s = CS();
  SCAN();
  ExprResult name{};
  int16_t c;
  if (kw == kwPIPG) {
    c = CompileStringExpr(&name);
  } else {
    s.nameAsText = true;
    c = CompileExpr(&name);
    s.nameAsText = false;
  }
  if (c < 0) return c;
  // A constant name goes into the picture list at compile time. A computed one is unknown until
  // the run, so only a feature bit records that such a name occurs.
  if (c == 1 && Tok().exprType == 2) s.pictures.Enter(s.strings[static_cast<size_t>(name.value) - 1]);
  else s.features |= kFeatComputedName;
  TRY(ExpectComma());
  if (kw == kwPIPG) TRY(CompileArgs(false, 7, -1));
  else TRY(CompileArgs(false, 3, 3));
  s.features |= kFeatPicture;
  return w::EmitOp(opCommand, kw);
}

int16_t CompileText(int16_t kw) {
  SCAN();
  ExprResult e{};
  TRY(Value(1, &e));
  TRY(ExpectComma());
  TRY(Value(1, &e));
  TRY(ExpectComma());
  TRY(Value(0, &e));
  // Two numbers and one value of either type are all the statement takes.
  if (!AtEnd()) return -27;
  return w::EmitOp(opCommand, kw);
}

int16_t CompileFragment2() {
  SCAN();
  // ALL emits 0 where the fragment number would stand, so both forms leave two values: ALL, 1
  // emits 0 and then 1.
  if (IsKw(kwALL)) {
    SCAN();
    EMIT(w::EmitNumber(0));
    TRY(ExpectComma());
    TRY(CompileArgs(false, 1, 1));
  } else {
    TRY(CompileArgs(false, 2, 2));
  }
  CS().features |= kFeatFragment2;
  return w::EmitOp(opCommand, kwFRAGMENT2);
}

int16_t CompileDescriptor() {
  SCAN();
  ExprResult e{};
  TRY(CompileStringExpr(&e));
  return w::EmitOp(opCommand, kwDESCRIPTOR);
}

int16_t CompileComponent() {
  SCAN();
  ExprResult e{};
  TRY(Value(2, &e));
  TRY(ExpectComma());
  TRY(Value(1, &e));
  TRY(ExpectComma());
  TRY(Value(2, &e));
  // The fourth value, a number, is optional; a comma after it gives -27.
  if (Tok().kind == tkComma) {
    SCAN();
    TRY(Value(1, &e));
    if (Tok().kind == tkComma) return -27;
  }
  TRY(ExpectEnd());
  return w::EmitOp(opCommand, kwCOMPONENT);
}

int16_t CompileOutput() {
  SCAN();
  ExprResult e{};
  TRY(Value(1, &e));
  // Two values of either type follow the channel, each after its own comma. Another comma and at
  // least one value must come after them, so a shorter statement ends with -26.
  for (int i = 0; i < 2; ++i) {
    if (Tok().kind != tkComma) return -26;
    SCAN();
    TRY(Value(0, &e));
  }
  if (Tok().kind != tkComma) return -26;
  SCAN();
  TRY(CompileArgs(true, 1, -1));
  return w::EmitOp(opCommand, kwOUTPUT);
}

// x, y [, width [, height]] of the interface statements.
int16_t PlaceNumbers() {
  ExprResult e{};
  for (int i = 0; i < 2; ++i) {
    if (Tok().kind != tkComma) return -26;
    SCAN();
    TRY(Value(1, &e));
  }
  // Takes at most two optional numbers, so a comma still standing after the loop means a fifth
  // one.
  for (int i = 0; i < 2 && Tok().kind == tkComma; ++i) {
    SCAN();
    TRY(Value(1, &e));
  }
  if (Tok().kind == tkComma) return -27;
  return ExpectEnd();
}

int16_t CompileInterface(int16_t kw) {
  SCAN();
  ExprResult e{};
  // Stays -1 for BUTTON and INFIELD, which emit no marker.
  int16_t component = -1;
  if (kw == kwBUTTON) {
    TRY(Value(1, &e));
  } else {
    TRY(Value(2, &e));
  }
  if (Tok().kind != tkComma) return -26;
  SCAN();
  if (kw == kwOUTFIELD) {
    // OUTFIELD shows either a component, named by a text after the keyword, or a plain value of
    // either type. Any other keyword here is an error.
    if (IsKw(kwCOMPONENT)) {
      SCAN();
      TRY(CompileStringExpr(&e));
      component = 1;
    } else if (Tok().kind == tkKeyword) {
      return -26;
    } else {
      TRY(Value(0, &e));
      component = 0;
    }
  } else {
    TRY(CompileStringExpr(&e));
  }
  TRY(PlaceNumbers());
  // The marker goes after the place numbers, whose count varies from two to four, so that it is
  // always the last value before the command.
  if (component >= 0) EMIT(w::EmitOp(opPushShort, component));
  return w::EmitOp(opCommand, kw);
}

int16_t CompileValues() {
  SCAN();
  ExprResult e{};
  TRY(CompileStringExpr(&e));
  // A name alone is refused, because at least one value must follow it.
  if (AtEnd()) return -26;
  TRY(CompileArgs(true, 1, -1));
  return w::EmitOp(opCommand, kwVALUES);
}

}  // namespace

// Chooses the compiler for a statement's keyword. Commands with their own syntax are handled in
// the switch, the others fall through to the argument table, and a keyword found in neither gives
// -22. The plain-script bit is cleared before any compiling, here for the body commands and in the
// cases for several others.
int16_t CompileKeywordCommand(int16_t kw) {
  CompileState& s = CS();
  if (IsBodyCommand(kw)) s.features &= ~kFeatPlainScript;
  switch (kw) {
    case kwBOX: return CompileBox();
    case kwRADIUS: return Setting(kw, 2, 2);
    case kwPEN:
    case kwRESOL:
    case kwTOLER:
      return Setting(kw, 1, 1);
    case kwSFLINE:
      s.features &= ~kFeatPlainScript;
      return Setting(kw, 1, 1);
    case kwBASE:
      SCAN();
      return w::EmitOp(opSetting, kwBASE);
    case kwMODEL: return CompileModel();
    case kwSHADOW: return CompileShadow();
    case kwPOSITION: return CompilePosition();
    case kwBREAKPOINT: {
      s.features &= ~kFeatPlainScript;
      SCAN();
      TRY(CompileArgs(false, 1, 1));
      // The argument is compiled and checked in either case, but the setting instruction is
      // emitted only when debug is on.
      return s.debug ? w::EmitOp(opSetting, kwBREAKPOINT) : 0;
    }
    case kwORIGO:
      CompileWarnNote(6);
      return Transform(opOrigo, 3);
    case kwADD: return Transform(opAddT, 3);
    case kwADDX: return Transform(opAddX, 1);
    case kwADDY: return Transform(opAddY, 1);
    case kwADDZ: return Transform(opAddZ, 1);
    case kwMUL: return Transform(opMulT, 3);
    case kwMULX: return Transform(opMulX, 1);
    case kwMULY: return Transform(opMulY, 1);
    case kwMULZ: return Transform(opMulZ, 1);
    case kwROT: return Transform(opRot, 4);
    case kwROTX: return Transform(opRotX, 1);
    case kwROTY: return Transform(opRotY, 1);
    case kwROTZ: return Transform(opRotZ, 1);
    case kwXFORM: return Transform(opXform, 12);
    case kwADD2: return Transform(opAdd2, 2);
    case kwMUL2: return Transform(opMul2, 2);
    case kwROT2: return Transform(opRot2, 1);
    case kwDEL: return CompileDel();
    case kwPICTURE:
    case kwPICTURE2:
    case kwPIPG:
      s.features &= ~kFeatPlainScript;
      return CompilePicture(kw);
    case kwTEXT:
      s.features &= ~kFeatPlainScript;
      return CompileText(kw);
    case kwTEXT2: return CompileText(kw);
    case kwFRAGMENT2: return CompileFragment2();
    case kwDESCRIPTOR:
      s.features &= ~kFeatPlainScript;
      return CompileDescriptor();
    case kwCOMPONENT:
      s.features &= ~kFeatPlainScript;
      return CompileComponent();
    case kwOUTPUT:
      s.features &= ~kFeatPlainScript;
      return CompileOutput();
    case kwCLOSE: {
      s.features &= ~kFeatPlainScript;
      SCAN();
      ExprResult e{};
      TRY(Value(1, &e));
      return w::EmitOp(opCommand, kwCLOSE);
    }
    case kwBUTTON:
    case kwINFIELD:
    case kwOUTFIELD:
      return CompileInterface(kw);
    case kwVALUES: return CompileValues();
    default:
      break;
  }
  if (FindCmdArgRow(kw) != nullptr && kw != kwBREAKPOINT) return CompileCommand(kw);
  return -22;
}

#undef EMIT
#undef SCAN
#undef TRY

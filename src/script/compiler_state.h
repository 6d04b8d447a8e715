// The work state of one compile, shared by the scanner, the expression and statement compilers and the
// compile driver: the statement text with its line lists, the token state, the switches, and the
// tables of variables, blocks, labels, jump notes and names. Every table is emptied at the start of a
// compile; lookups by name go through hash indexes so that compiling stays linear in the script.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/code_writer.h"
#include "script/host_env.h"

// Token kinds.
enum : int16_t {
  tkInteger = 1,
  tkReal = 2,
  tkUnit = 3,
  tkString = 4,
  tkKeyword = 5,
  tkVariable = 6,
  tkLetter = 7,
  tkFunction = 8,
  tkUnknown = 9,
  tkOpen = 11,
  tkClose = 12,
  tkPower = 13,
  tkMul = 14,
  tkDiv = 15,
  tkMod = 16,
  tkPlus = 17,
  tkMinus = 18,
  tkEq = 19,
  tkNe = 20,
  tkLe = 21,
  tkLt = 22,
  tkGe = 23,
  tkGt = 24,
  tkAnd = 25,
  tkOr = 26,
  tkExor = 27,
  tkColon = 28,
  tkComma = 29,
  tkSemicolon = 30,
  tkBracketOpen = 31,
  tkBracketClose = 32,
  tkEnd = 100,
};

// Feature flags of the third flag word.
enum : uint32_t {
  kFeatMacroCall = 0x1,
  kFeatRnd = 0x2,
  kFeatReq = 0x4,
  kFeatLetterN = 0x8,
  kFeatLetterKtoP = 0x10,
  kFeatFragment2 = 0x20,
  kFeatDefineFill = 0x80,
  kFeatPicture = 0x100,
  kFeatDefineMaterial = 0x200,
  kFeatBinary = 0x400,
  kFeatModel = 0x800,
  kFeatLight = 0x1000,
  kFeatDefineTexture = 0x2000,
  kFeatComputedName = 0x4000,
  kFeatOpen = 0x8000,
  kFeatRequest = 0x10000,
  kFeatPlainScript = 0x20000000,
};

struct TokenState {
  int32_t pos = 0;          // scan position in the statement text
  int32_t start = 0;        // start of the current token
  int32_t errRef = 0;       // error reference position
  bool first = true;        // the current token is the statement's first
  int16_t kind = tkEnd;
  double number = 0;
  int16_t stmtKw = 0;
  int16_t funcKw = 0;
  int32_t varIndex = 0;     // variable (0-based) or letter variable (1..52)
  int16_t exprType = 0;     // 1 number, 2 string
  std::string literal;      // last string literal, at most 254 characters
  std::string name;         // upper-cased last name
  int32_t limit = -1;       // end of the statement text being compiled (-1: its real end)
};

struct VarEntry {
  std::string name;
  int32_t cell;
  int16_t type;    // 1 number, 2 string
  int16_t origin;  // 1 parameter, 2 script
  int32_t dim1;
  int32_t dim2;
};

enum : int16_t {
  kBlockFor = 1,
  kBlockRepeat = 2,
  kBlockWhile = 3,
  kBlockIf = 4,
  kBlockElse = 5,
  kBlockDo = 6,
};

struct BlockEntry {
  int16_t kind;
  int32_t var;    // FOR: variable index
  int32_t pos1;   // FOR: loop-back position; WHILE: condition start; DO, REPEAT: loop start
  int32_t pos2;   // position of the jump to patch
  int16_t state;  // IF, ELSE: -1 computed, 0 constant false, 1 constant true
  std::vector<uint8_t> arrayRef;  // FOR over an array element: the code of its reference
};

struct JumpNote {
  int32_t pos;
  int32_t label;
  uint8_t code;
};

// A name table that compares without regard to case and keeps the first spelling.
struct NameTable {
  std::vector<std::string> names;
  std::unordered_map<std::string, int32_t> index;  // upper-cased key -> 1-based entry
  int32_t Enter(const std::string& name);
  void Clear();
};

struct CompileState {
  // Statement text and lines.
  std::string text;
  std::vector<int32_t> lineLens;
  std::vector<int32_t> lineTotals;
  int32_t firstLine = 0;
  int32_t lastLine = 0;
  int32_t physLine = 0;
  bool sourceEnded = false;
  TokenState tok;
  // Switches.
  bool openCount = false;
  bool stringName = false;
  bool nameAsText = false;
  bool warnings = false;
  bool debug = false;
  int16_t sourceKind = 0;
  int32_t depth = 0;  // nesting of expressions and one-line branches
  // Tables.
  std::vector<VarEntry> vars;
  std::unordered_map<std::string, int32_t> varIndex;  // name -> entry of the reachable variable
  int32_t nextCell = 33;
  int32_t userVars = 0;
  std::vector<BlockEntry> blocks;
  std::vector<JumpNote> jumps;
  std::vector<qzlwriter::LabelEntry> labels;
  std::unordered_map<int32_t, int32_t> labelIndex;  // label -> offset
  NameTable macros;
  NameTable pictures;
  std::vector<qzlwriter::AttrNameEntry> attrs;
  std::unordered_map<std::string, int32_t> attrIndex;  // kind and upper-cased name -> entry
  std::vector<std::string> strings;
  std::unordered_map<std::string, int32_t> stringIndex;  // exact -> 1-based entry
  uint32_t useMask1 = 0;
  uint32_t useMask2 = 0;
  uint32_t features = 0;
  int32_t progress = 0;
};

CompileState& CS();
void ResetCompileState();

// Most levels of nested expressions and one-line branches, and the longest statement text.
constexpr int32_t kMaxNesting = 200;
constexpr size_t kMaxStatementText = 65536;
constexpr int16_t kErrTooDeep = -123;

// Variables: the 1-based table index of a name, compared without regard to case; 0 when unknown.
int32_t FindVariable(const std::string& name);
// A new number variable with one cell; its 0-based table index.
int32_t NewVar(const std::string& name, int16_t type, int16_t origin, int32_t dim1, int32_t dim2);
// Letter variables: 1..52 for "A_".."Z_" and "A~".."Z~" (without regard to case), 0 when the name is
// none.
int32_t FindLetterVariable(const std::string& name);
// String pool entry of a text (1-based), added when new.
int32_t EnterString(const std::string& text);
// Attribute-name table: the entry of a kind and name, added when new; found tells whether it was there.
int32_t EnterAttrName(int16_t kind, const std::string& name, bool* found);

/*
 * Computes the value of a numeric expression in one pass by recursive descent, with no code built.
 * EvalExpr loads the number parameters and the text into an Eval, then Next scans one token ahead
 * while Level handles the operators by precedence and Primary the operands. Each operation is
 * carried out as soon as its right side is parsed. BuildEvalKeywords must have filled the keyword
 * table first, or every evaluation fails. The letter-use masks are shared by the whole file, so
 * they must be read before the next evaluation clears them.
 */
#include "script/eval_expr.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "script/builtins.h"
#include "script/compiler_state.h"
#include "script/keywords.h"
#include "script/script_source.h"
#include "script/tokens.h"

namespace {

constexpr int16_t kEvalFail = -1111;
constexpr int32_t kMaxDepth = 200;
constexpr int16_t kStringParam = 12;

// The keywords ABS (89) .. EXOR (112) by text.
std::unordered_map<std::string, int16_t> gKeywords;

uint32_t gMask1 = 0;
uint32_t gMask2 = 0;

// The scan position and the one token looked ahead. The fields number, func and letter belong to
// that token and count only when kind calls for them; the next scan may overwrite them, so Primary
// takes what it needs before calling Next.
struct Eval {
  std::string text;
  size_t pos = 0;
  int16_t kind = tkEnd;
  double number = 0;
  int16_t func = 0;
  int32_t letter = -1;  // 0..51 for a letter variable
  std::unordered_map<std::string, double> params;
  const double* letters = nullptr;
  int32_t depth = 0;
};

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '~'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Scans the next token; false when the text holds something no expression may hold.
bool Next(Eval& e) {
  const std::string& t = e.text;
  while (e.pos < t.size()) {
    unsigned char c = static_cast<unsigned char>(t[e.pos]);
    // A line feed is not skipped: it reaches the switch below and fails the expression, even at
    // the end of the text.
    if ((c >= 1 && c <= 32 && c != '\n') || c == 202) ++e.pos;
    else break;
  }
  if (e.pos >= t.size()) {
    e.kind = tkEnd;
    return true;
  }
  unsigned char c = static_cast<unsigned char>(t[e.pos]);
  if ((c >= '0' && c <= '9') || c == '.') {
    int32_t next = 0;
    int16_t kind = 0;
    if (ScanNumberText(t.data(), static_cast<int32_t>(t.size()), static_cast<int32_t>(e.pos), &e.number, &kind,
                       &next) != 0) {
      return false;
    }
    e.kind = tkInteger;
    e.pos = static_cast<size_t>(next);
    return true;
  }
  if (IsNameStart(c)) {
    size_t q = e.pos;
    while (q < t.size() && IsNameChar(static_cast<unsigned char>(t[q]))) ++q;
    std::string name = t.substr(e.pos, q - e.pos);
    UpperStr(name.data());
    e.pos = q;
    // Keywords are looked up first, then parameters, then letter variables. A parameter therefore
    // hides a letter variable of the same name, but can never replace a keyword.
    auto kw = gKeywords.find(name);
    if (kw != gKeywords.end()) {
      switch (kw->second) {
        case kwMOD: e.kind = tkMod; return true;
        case kwAND: e.kind = tkAnd; return true;
        case kwOR: e.kind = tkOr; return true;
        case kwEXOR: e.kind = tkExor; return true;
        case kwREQ: return false;
        default: e.kind = tkFunction; e.func = kw->second; return true;
      }
    }
    auto p = e.params.find(name);
    if (p != e.params.end()) {
      e.kind = tkVariable;
      e.number = p->second;
      return true;
    }
    int32_t letter = e.letters != nullptr ? FindLetterVariable(name) : 0;
    if (letter > 0) {
      e.kind = tkLetter;
      e.letter = letter - 1;
      return true;
    }
    return false;
  }
  ++e.pos;
  // Takes the second character of a two-character operator only when it matches, so <> gives the
  // same token as # and ** the same as ^.
  auto peek = [&](char x) {
    if (e.pos < t.size() && t[e.pos] == x) {
      ++e.pos;
      return true;
    }
    return false;
  };
  switch (c) {
    case '(': e.kind = tkOpen; return true;
    case ')': e.kind = tkClose; return true;
    case '^': e.kind = tkPower; return true;
    case '*': e.kind = peek('*') ? tkPower : tkMul; return true;
    case '/': e.kind = tkDiv; return true;
    case '%': e.kind = tkMod; return true;
    case '+': e.kind = tkPlus; return true;
    case '-': e.kind = tkMinus; return true;
    case '=': e.kind = tkEq; return true;
    case '#': e.kind = tkNe; return true;
    case '<': e.kind = peek('=') ? tkLe : (peek('>') ? tkNe : tkLt); return true;
    case '>': e.kind = peek('=') ? tkGe : tkGt; return true;
    case '&': e.kind = tkAnd; return true;
    case '|': e.kind = tkOr; return true;
    case '@': e.kind = tkExor; return true;
    case ',': e.kind = tkComma; return true;
    default: return false;
  }
}

bool Expr(Eval& e, double* v);

// a ^ b: integer exponents 0..99 of a positive base by multiplication, others by exp(b ln a).
bool Power(double a, double b, double* out) {
  // Exponents a little off a whole number count as whole: 2.99996 gives n = 3 and a distance of
  // 0.00004, below the limit of 0.0001.
  double n = std::trunc(b + 0.00005);
  bool whole = std::fabs(b - n) < 0.0001;
  if (a < 0.0) {
    if (!whole) return false;
    // The logarithm needs a positive number, so the size comes from -a and the sign from whether n
    // is odd: (-2)^3 becomes about 8, then -8.
    double r = std::exp(b * std::log(-a));
    *out = std::fmod(n, 2.0) != 0.0 ? -r : r;
    return true;
  }
  if (a == 0.0) {
    // Zero to the power 0 is an error here, not 1.
    if (!(b > 0.0001)) return false;
    *out = 0.0;
    return true;
  }
  if (whole && n >= 0.0 && n < 100.0) {
    double r = 1.0;
    for (int i = 0; i < static_cast<int>(n); ++i) r *= a;
    *out = r;
    return true;
  }
  *out = std::exp(b * std::log(a));
  return true;
}

bool Primary(Eval& e, double* v) {
  switch (e.kind) {
    case tkInteger:
    case tkVariable:
      *v = e.number;
      return Next(e);
    case tkLetter:
      *v = e.letters[e.letter];
      // Marked while parsing, and both sides of AND and OR are always computed, so every letter
      // variable in the expression is recorded whatever its value.
      if (e.letter < 26) gMask1 |= 1u << e.letter;
      else gMask2 |= 1u << (e.letter - 26);
      return Next(e);
    case tkOpen:
      if (!Next(e) || !Expr(e, v) || e.kind != tkClose) return false;
      return Next(e);
    case tkFunction: {
      // Saved because scanning the argument overwrites e.func when it holds another function, as
      // in ABS(SIN(1)).
      int16_t fn = e.func;
      if (!Next(e)) return false;
      if (fn == kwPI) {
        *v = 3.141592653589793;
        return true;
      }
      if (fn == kwMIN || fn == kwMAX) {
        if (e.kind != tkOpen || !Next(e)) return false;
        // The start values lie far outside ordinary numbers so that the first argument replaces
        // them: MIN(3,1,2) goes from 1e100 to 3, then 1, and stays 1. An empty list is refused
        // below.
        double acc = fn == kwMIN ? 1e100 : -1e100;
        int count = 0;
        while (e.kind != tkClose) {
          double x = 0;
          if (!Expr(e, &x)) return false;
          acc = fn == kwMIN ? (x <= acc ? x : acc) : (x >= acc ? x : acc);
          ++count;
          if (e.kind == tkComma && !Next(e)) return false;
        }
        if (count == 0) return false;
        *v = acc;
        return Next(e);
      }
      // A function written without parentheses gets the argument 0.
      double x = 0;
      if (e.kind == tkOpen) {
        if (!Next(e) || !Expr(e, &x) || e.kind != tkClose || !Next(e)) return false;
      }
      // RND is a constant 1 here, so evaluating does not draw a random number; its argument is
      // still parsed and can still fail.
      if (fn == kwRND) {
        *v = 1.0;
        return true;
      }
      return EvalNumOp(32, fn, x, 0, v) == 0;
    }
    default:
      return false;
  }
}

// Levels 1 to 7 run from EXOR, the loosest, to the power operator, and level 8 is an operand.
// Every nested parenthesis passes through 8 levels, so the limit of 200 allows 24 of them inside
// the outermost expression.
bool Level(Eval& e, int level, double* v) {
  if (++e.depth > kMaxDepth) return false;
  struct Leave {
    Eval& e;
    ~Leave() { --e.depth; }
  } leave{e};
  if (level >= 8) return Primary(e, v);
  bool negate = false;
  // A sign is taken only at the start of a sum and covers its whole first term: -2^2 is -4, and
  // -2+5 is 3. After another arithmetic operator, as in 2*-3, the operand needs parentheses.
  if (level == 5 && (e.kind == tkPlus || e.kind == tkMinus)) {
    negate = e.kind == tkMinus;
    if (!Next(e)) return false;
  }
  if (!Level(e, level + 1, v)) return false;
  if (negate) *v = -*v;
  // The right side is parsed one level tighter, so equal operators group from the left: 10-4-3 is
  // 3 and 2^3^2 is 64.
  while (true) {
    int16_t k = e.kind;
    int16_t code = 0;
    switch (level) {
      case 1: code = k == tkExor ? 22 : 0; break;
      case 2: code = k == tkOr ? 21 : 0; break;
      case 3: code = k == tkAnd ? 20 : 0; break;
      case 4:
        code = k == tkEq ? 14 : k == tkNe ? 15 : k == tkLt ? 16 : k == tkLe ? 17 : k == tkGt ? 18 : k == tkGe ? 19 : 0;
        break;
      case 5: code = k == tkPlus ? 12 : k == tkMinus ? 13 : 0; break;
      case 6: code = k == tkMul ? 9 : k == tkDiv ? 10 : k == tkMod ? 11 : 0; break;
      default: code = k == tkPower ? 8 : 0; break;
    }
    if (code == 0) return true;
    if (!Next(e)) return false;
    double right = 0;
    if (!Level(e, level + 1, &right)) return false;
    if (code == 8) {
      if (!Power(*v, right, v)) return false;
    } else if (EvalNumOp(code, 0, *v, right, v) != 0) {
      return false;
    }
  }
}

bool Expr(Eval& e, double* v) { return Level(e, 1, v); }

}  // namespace

int16_t EvalExpr(const char* text, const double* letters, const void* params, int32_t paramLen, double* result) {
  double dummy = 0;
  if (result == nullptr) result = &dummy;
  *result = 0;
  gMask1 = gMask2 = 0;
  if (text == nullptr || gKeywords.empty()) return kEvalFail;
  Eval e;
  e.letters = letters;
  // Number parameters by name; a record of length 0 or one past the list ends it.
  const char* p = static_cast<const char*>(params);
  for (int32_t off = 0; p != nullptr && paramLen - off >= 16;) {
    int32_t len = 0;
    int16_t type = 0;
    std::memcpy(&len, p + off, 4);
    std::memcpy(&type, p + off + 4, 2);
    // This check also keeps the loop moving, since a length of 0 would never advance off.
    // Parameters read before a bad record stay usable.
    if (len < 16 || len > paramLen - off) break;
    if (type != kStringParam) {
      double value = 0;
      std::memcpy(&value, p + off + 8, 8);
      std::string name;
      for (int32_t i = 16; i < len && p[off + i] != 0 && name.size() < 255; ++i) name += p[off + i];
      UpperStr(name.data());
      // emplace does not replace, so the first of two parameters with the same name counts.
      e.params.emplace(name, value);
    }
    off += len;
  }
  e.text = text;
  while (!e.text.empty() && (e.text.back() == ' ' || e.text.back() == '\t')) e.text.pop_back();
  double v = 0;
  // Requiring the end token rejects leftovers such as the second number in "2 3".
  if (e.text.empty() || !Next(e) || !Expr(e, &v) || e.kind != tkEnd) {
    gMask1 = gMask2 = 0;
    return kEvalFail;
  }
  // Bit 30 lies above the 26 letter bits, so it tells a success without letters from a failure,
  // which leaves both masks 0.
  gMask1 |= 0x40000000u;
  gMask2 |= 0x40000000u;
  *result = v;
  return 0;
}

int16_t EvalExprHandle(const char* text, const double* letters, tb::Handle params, double* result) {
  const void* data = params != nullptr ? *params : nullptr;
  return EvalExpr(text, letters, data, params != nullptr ? GetHdlSize(params) : 0, result);
}

void GetEvalUseMasks(uint32_t* mask1, uint32_t* mask2) {
  if (mask1) *mask1 = gMask1;
  if (mask2) *mask2 = gMask2;
}

int16_t BuildEvalKeywords() {
  gKeywords.clear();
  char buf[256];
  for (int16_t n = kwABS; n <= kwEXOR; ++n) {
    // One missing, empty or overlong text empties the whole table, so EvalExpr refuses to work
    // rather than miss a keyword. Texts are entered as they come, while Next looks names up in
    // capitals, so they must be in capitals to be found.
    if (qzlsrc::GetKeywordText(n, buf) != 0 || buf[0] == 0 || std::strlen(buf) > 5) {
      gKeywords.clear();
      return -1;
    }
    gKeywords.emplace(buf, n);
  }
  return 0;
}

void FreeEvalKeywords() { gKeywords.clear(); }

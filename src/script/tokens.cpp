/*
 * Turns script text into statements and statements into tokens. ReadStatement joins continued
 * physical lines into the text held by CS() and scans the first token; further ScanToken calls
 * each replace CS().tok with the token that starts at tok.pos. The scanners for numbers, strings
 * and names hand back an error code, which ScanToken reports against the token's start.
 * BuildKeywordTable must have run before names are scanned, since an empty table makes every name
 * look like no keyword.
 */
#include "script/tokens.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/string_compare.h"
#include "script/compile_driver.h"
#include "script/keywords.h"
#include "script/script_source.h"

namespace {

constexpr int32_t kLineSize = 256;
constexpr size_t kMaxLiteral = 254;
constexpr size_t kMaxName = 255;
constexpr double kInch = 0.0254;
constexpr double kFoot = 0.3048;

// Keyword slots (at most 14 characters each) and the index sorted by byte order.
std::vector<std::string> gKeywords;
// Holds keyword numbers, not texts; the numbers start at 1 and index gKeywords directly.
std::vector<int16_t> gSorted;

bool IsQuote(unsigned char c) { return c == '"' || c == '\'' || c == '`' || c == 0xA5; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '~'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c); }

// The statement text as the scanner sees it: up to the limit of a one-line branch.
int32_t TextEnd() {
  // A negative limit means there is none, and a limit beyond the text has no effect.
  const CompileState& s = CS();
  int32_t end = static_cast<int32_t>(s.text.size());
  return s.tok.limit >= 0 && s.tok.limit < end ? s.tok.limit : end;
}

// Reads as 0 from the end on, so look-ahead and the scanning loops need no bounds test of their
// own. The index must not be negative.
unsigned char At(int32_t i) { return i < TextEnd() ? static_cast<unsigned char>(CS().text[static_cast<size_t>(i)]) : 0; }

// Cuts the line at its first '!' outside a string. inString: the quote of a string open at the start
// of the line (0 none), and on return the quote still open at its end.
void CutComment(char* line, unsigned char* inString) {
  unsigned char open = *inString;
  for (size_t i = 0; line[i] != 0; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (open != 0) {
      // Only the byte that opened the string closes it; other quotes and '!' inside it are plain
      // text.
      if (c == open) open = 0;
    } else if (c == '!') {
      line[i] = 0;
      // A quote right after a digit is a foot or inch mark, not the start of a string: in 5'6"
      // neither mark opens one, so a '!' later on the line still starts a comment.
      break;
    } else if (IsQuote(c) && (i == 0 || !IsDigit(static_cast<unsigned char>(line[i - 1])))) {
      open = c;
    }
  }
  *inString = open;
}

// A text being scanned for a number: its bytes up to end.
struct NumText {
  const char* p;
  int32_t end;
  unsigned char At(int32_t i) const { return i >= 0 && i < end ? static_cast<unsigned char>(p[i]) : 0; }
};

// Digits from position p: their count.
int32_t Digits(const NumText& t, int32_t p) {
  int32_t n = 0;
  while (IsDigit(t.At(p + n))) ++n;
  return n;
}

// A plain number (digits, fraction, exponent) from p: its end, or -1 when it does not parse; real
// tells whether it had a point or an exponent.
int32_t NumberEnd(const NumText& t, int32_t p, bool* real) {
  // The digits before the point may be missing but those after it may not: .5 parses, 5. gives -1.
  // With no digits, point or exponent the result is p itself rather than -1, so callers look at
  // the first character beforehand.
  int32_t q = p + Digits(t, p);
  *real = false;
  if (t.At(q) == '.') {
    int32_t d = Digits(t, q + 1);
    if (d == 0) return -1;
    q += 1 + d;
    *real = true;
  }
  if (t.At(q) == 'E' || t.At(q) == 'e') {
    int32_t r = q + 1;
    if (t.At(r) == '+' || t.At(r) == '-') ++r;
    int32_t d = Digits(t, r);
    // An exponent letter without digits spoils the whole number: 2e or 2e+ is an error, not 2
    // followed by a name.
    if (d == 0) return -1;
    q = r + d;
    *real = true;
  }
  return q;
}

// The value of the number text [p, q); huge exponents give infinity or zero without looping.
double NumberValue(const NumText& t, int32_t p, int32_t q) {
  // strtod needs terminated text, and the copy also keeps it from reading past q.
  std::string s(t.p + p, static_cast<size_t>(q - p));
  return std::strtod(s.c_str(), nullptr);
}

// An integer at p: its end or -1.
int32_t IntegerEnd(const NumText& t, int32_t p) {
  int32_t d = Digits(t, p);
  return d > 0 ? p + d : -1;
}

// After an integer n ending at p: " a/b" or "/b" directly followed by a quote or an apostrophe. The
// value of the fraction part (a mixed number adds n) and the end, or -1.
int32_t FractionEnd(const NumText& t, int32_t p, double n, double* value) {
  int32_t q = p;
  // Set up for the "/b" form, where n itself is the numerator: 1/2" gives 0 + 1/2 = 0.5. In the "
  // a/b" form n becomes the whole part: 5 3/4" gives 5 + 3/4 = 5.75.
  double whole = 0, num = n;
  if (t.At(q) == ' ') {
    int32_t e = IntegerEnd(t, q + 1);
    if (e < 0 || t.At(e) != '/') return -1;
    whole = n;
    num = NumberValue(t, q + 1, e);
    q = e;
  }
  if (t.At(q) != '/') return -1;
  int32_t e = IntegerEnd(t, q + 1);
  if (e < 0) return -1;
  double den = NumberValue(t, q + 1, e);
  if (den == 0.0) return -1;
  // Without a unit mark this is no fraction but a division, so 1/2 stays the integer 1 followed by
  // an operator. The returned end is the position of the mark itself; the caller picks the unit
  // from it and steps over it.
  if (t.At(e) != '"' && t.At(e) != '\'') return -1;
  *value = whole + num / den;
  return e;
}

int16_t ScanNumber() {
  CompileState& s = CS();
  double v = 0;
  int16_t kind = 0;
  int32_t next = 0;
  int16_t r = ScanNumberText(s.text.data(), TextEnd(), s.tok.pos, &v, &kind, &next);
  // The token changes only on success, so after a failure tok.pos still stands at the number's
  // start.
  if (r != 0) return r;
  s.tok.kind = kind;
  s.tok.number = v;
  s.tok.pos = next;
  return 0;
}

int16_t ScanString(unsigned char quote) {
  CompileState& s = CS();
  int32_t p = s.tok.pos + 1;
  int32_t end = TextEnd();
  int32_t q = p;
  while (q < end && At(q) != quote) ++q;
  // No closing quote before the end of the text, or before the limit of a one-line branch.
  if (q >= end) return -7;
  size_t n = static_cast<size_t>(q - p);
  // An overlong literal is cut with a warning, not refused. q is left alone, so scanning still
  // goes on after the real closing quote.
  if (n > kMaxLiteral) {
    n = kMaxLiteral;
    CompileWarnNote(21);
  }
  s.tok.literal = s.text.substr(static_cast<size_t>(p), n);
  s.tok.kind = tkString;
  s.tok.pos = q + 1;
  return 0;
}

int16_t ScanName() {
  CompileState& s = CS();
  int32_t p = s.tok.pos;
  int32_t q = p;
  while (IsNameChar(At(q))) ++q;
  if (static_cast<size_t>(q - p) > kMaxName) return -44;
  std::string name = s.text.substr(static_cast<size_t>(p), static_cast<size_t>(q - p));
  // Upper-casing before the lookups makes keywords and names independent of case; tok.name keeps
  // the upper-case form.
  UpperStr(name.data());
  s.tok.name = name;
  s.tok.pos = q;
  int16_t kw = FindKeyword(name.c_str());
  // Keywords are tried before variables, so a name that matches a keyword never reaches the
  // variable lookups. The word operators become the same token kinds as their signs, for example
  // MOD and %.
  if (kw >= 1) {
    switch (kw) {
      case kwMOD: s.tok.kind = tkMod; return 0;
      case kwAND: s.tok.kind = tkAnd; return 0;
      case kwOR: s.tok.kind = tkOr; return 0;
      case kwEXOR: s.tok.kind = tkExor; return 0;
      default: break;
    }
    if (IsFunctionKeyword(kw)) {
      s.tok.kind = tkFunction;
      s.tok.funcKw = kw;
    } else {
      s.tok.kind = tkKeyword;
      s.tok.stmtKw = kw;
    }
    return 0;
  }
  int32_t var = FindVariable(name);
  if (var >= 1) {
    s.tok.kind = tkVariable;
    // FindVariable counts from 1 while varIndex counts from 0 here; the letter variables below
    // keep their index as returned.
    s.tok.varIndex = var - 1;
    return 0;
  }
  int32_t letter = FindLetterVariable(name);
  if (letter > 0) {
    s.tok.kind = tkLetter;
    s.tok.varIndex = letter;
    return 0;
  }
  // An unknown name is not an error at this level; the caller finds its text in tok.name and
  // decides.
  s.tok.kind = tkUnknown;
  return 0;
}

}  // namespace

int16_t ScanNumberText(const char* text, int32_t end, int32_t pos, double* value, int16_t* kind, int32_t* next) {
  NumText t{text, end};
  int32_t p = pos;
  bool real = false;
  int32_t q = NumberEnd(t, p, &real);
  if (q < 0) return -6;
  double v = NumberValue(t, p, q);
  int16_t k = real ? tkReal : tkInteger;
  if (real) {
    if (t.At(q) == '"' || t.At(q) == '\'') {
      // For example 2.5" becomes 2.5 * 0.0254 = 0.0635. A number with a point or exponent takes a
      // mark directly but no fraction.
      v *= t.At(q) == '"' ? kInch : kFoot;
      ++q;
      k = tkUnit;
    }
  } else if (t.At(q) == '"') {
    v *= kInch;
    ++q;
    k = tkUnit;
  } else if (t.At(q) == '\'') {
    v *= kFoot;
    ++q;
    k = tkUnit;
    // Inches after the feet: an optional '-', a number (an integer may carry a fraction) and '"'.
    int32_t r = q;
    // r runs ahead while q stays behind the foot mark. q moves only once an inch mark is found, so
    // 5'-6" is one token, 1.524 + 0.1524 = 1.6764, while 5'-6 is 5' followed by a minus and 6.
    if (t.At(r) == '-') ++r;
    bool r2 = false;
    int32_t e = IsDigit(t.At(r)) || t.At(r) == '.' ? NumberEnd(t, r, &r2) : -1;
    if (e >= 0) {
      double inches = NumberValue(t, r, e);
      if (!r2) {
        double frac = 0;
        int32_t fe = FractionEnd(t, e, inches, &frac);
        // Only a fraction ending in an inch mark counts here: 5'6 1/2" takes 6.5 inches and gives
        // 1.524 + 0.1651 = 1.6891.
        if (fe >= 0 && t.At(fe) == '"') {
          inches = frac;
          e = fe;
        }
      }
      if (t.At(e) == '"') {
        v += inches * kInch;
        q = e + 1;
      }
    }
  } else if (t.At(q) == ' ' || t.At(q) == '/') {
    double frac = 0;
    int32_t e = FractionEnd(t, q, v, &frac);
    // When no marked fraction follows, v, k and q keep the plain integer, and the blank or '/' is
    // left for the next token. With one, 1 1/2' gives 1.5 * 0.3048 = 0.4572.
    if (e >= 0) {
      v = frac * (t.At(e) == '"' ? kInch : kFoot);
      q = e + 1;
      k = tkUnit;
    }
  }
  *value = v;
  *kind = k;
  *next = q;
  return 0;
}

int16_t BuildKeywordTable() {
  // Slot 0 is only a filler, so that keyword numbers can serve as indexes without an offset.
  gKeywords.assign(kKeywordCount + 1, "____");
  char buf[256];
  for (int16_t n = 1; n <= kKeywordCount; ++n) {
    if (qzlsrc::GetKeywordText(n, buf) != 0 || buf[0] == 0 || std::strlen(buf) > 14) {
      // One bad keyword drops the whole table, so a half-filled one is never searched.
      FreeKeywordTable();
      return -1;
    }
    gKeywords[static_cast<size_t>(n)] = buf;
  }
  gSorted.clear();
  for (int16_t n = 1; n <= kKeywordCount; ++n) gSorted.push_back(n);
  // The order must come from the same strcmp that FindKeyword uses, or its binary search would
  // miss entries.
  std::sort(gSorted.begin(), gSorted.end(), [](int16_t a, int16_t b) {
    return std::strcmp(gKeywords[static_cast<size_t>(a)].c_str(), gKeywords[static_cast<size_t>(b)].c_str()) < 0;
  });
  return 0;
}

void FreeKeywordTable() {
  gKeywords.clear();
  gSorted.clear();
}

int16_t FindKeyword(const char* text) {
  if (text == nullptr || gSorted.empty()) return 0;
  // Binary search over the half-open range lo to hi: hi is never probed, and the loop ends when
  // the range is empty.
  size_t lo = 0, hi = gSorted.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = std::strcmp(gKeywords[static_cast<size_t>(gSorted[mid])].c_str(), text);
    if (c == 0) return gSorted[mid];
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return 0;
}

// The pointer refers to the table's own storage and is valid only until the table is freed or
// rebuilt.
const char* KeywordText(int16_t n) {
  return n >= 1 && static_cast<size_t>(n) < gKeywords.size() ? gKeywords[static_cast<size_t>(n)].c_str() : "";
}

int16_t ScriptHasText() {
  char line[kLineSize];
  bool met = false;
  for (;;) {
    const int32_t r = qzlsrc::ReadScriptLine(line, kLineSize);
    if (r == qzlsrc::kEndOfText) return met ? 0 : -3;
    if (r < 0) return r == -2 ? -2 : -4;
    BlankCtrlChars(line, 0, 0, 0);
    // Each line starts outside a string here; an open quote is not carried over as ReadStatement
    // does.
    unsigned char open = 0;
    CutComment(line, &open);
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
    if (n == 0) continue;
    met = true;
    if (line[n - 1] != ',') return 0;
  }
}

int16_t ReadStatement() {
  CompileState& s = CS();
  s.text.clear();
  s.lineLens.clear();
  s.lineTotals.clear();
  s.tok = TokenState{};
  bool haveText = false;
  bool joinNext = false;        // the previous line ended with a backslash
  unsigned char noted = 0;      // the quote of a string continued over a backslash
  char line[kLineSize];
  while (!s.sourceEnded) {
    int32_t r = qzlsrc::ReadScriptLine(line, kLineSize);
    if (r == qzlsrc::kEndOfText) {
      // Remembered so that a later call does not read past the end again but returns -3 at once.
      s.sourceEnded = true;
      break;
    }
    if (r < 0) {
      // The line that failed was not counted yet, so the error is placed on the last line that was
      // read.
      s.firstLine = s.lastLine = s.physLine;
      return ReportCompileError(r == -2 ? -2 : -4);
    }
    ++s.physLine;
    BlankCtrlChars(line, 0, 0, 0);
    // A string continued over a backslash is still open when the next line starts, so a '!' inside
    // it must not cut the line.
    unsigned char open = noted;
    CutComment(line, &open);
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
    line[n] = 0;
    if (n == 0) {
      if (!haveText) continue;
      s.lineLens.push_back(0);
      // A blank line within a continued statement still takes an entry, so that an index plus
      // firstLine stays a physical line number. The total of -1 keeps LineOfOffset from choosing
      // it for a real offset.
      s.lineTotals.push_back(-1);
      continue;
    }
    if (!haveText) s.firstLine = s.physLine;
    haveText = true;
    // The joining backslash is dropped only when more text arrives, whereas a joining comma stays
    // in the text as a token.
    if (joinNext && !s.text.empty() && s.text.back() == '\\') s.text.pop_back();
    s.text.append(line, n);
    if (s.text.size() > kMaxStatementText) {
      s.lastLine = s.physLine;
      return ReportCompileError(kErrTooDeep);
    }
    s.lineLens.push_back(static_cast<int32_t>(n));
    s.lineTotals.push_back(static_cast<int32_t>(s.text.size()));
    char last = line[n - 1];
    if (last == '\\' && noted == 0 && open != 0) noted = open;
    // After comments and trailing blanks are gone, only a final comma or backslash continues the
    // statement.
    if (last != ',' && last != '\\') break;
    joinNext = last == '\\';
  }
  if (!haveText) return -3;
  s.lastLine = s.physLine;
  s.tok.pos = 0;
  s.tok.first = true;
  return ScanToken();
}

int16_t ScanToken() {
  CompileState& s = CS();
  TokenState& t = s.tok;
  while (At(t.pos) == ' ' || At(t.pos) == '\t') ++t.pos;
  int32_t start = t.pos;
  // errRef points at the token before this one, because a caller often finds an error only after
  // scanning on. The first token has none before it and refers to itself.
  t.errRef = t.first ? start : t.start;
  t.first = false;
  t.start = start;
  unsigned char c = At(t.pos);
  int16_t r = 0;
  // At the end pos does not move, so scanning again gives tkEnd again.
  if (t.pos >= TextEnd()) {
    t.kind = tkEnd;
    return 0;
  }
  if (IsQuote(c)) {
    r = ScanString(c);
  } else if (IsDigit(c) || c == '.') {
    r = ScanNumber();
  } else if (IsNameStart(c)) {
    r = ScanName();
  } else {
    // pos now stands on the following character, which the two-character operators **, <=, <>, and
    // >= test. Signs are operators of their own and never part of a number.
    ++t.pos;
    switch (c) {
      case '(': t.kind = tkOpen; break;
      case ')': t.kind = tkClose; break;
      case '^': t.kind = tkPower; break;
      case '*':
        if (At(t.pos) == '*') {
          ++t.pos;
          t.kind = tkPower;
        } else {
          t.kind = tkMul;
        }
        break;
      case '/': t.kind = tkDiv; break;
      case '%': t.kind = tkMod; break;
      case '+': t.kind = tkPlus; break;
      case '-': t.kind = tkMinus; break;
      case '=': t.kind = tkEq; break;
      case '#': t.kind = tkNe; break;
      case '<':
        if (At(t.pos) == '=') {
          ++t.pos;
          t.kind = tkLe;
        } else if (At(t.pos) == '>') {
          ++t.pos;
          t.kind = tkNe;
        } else {
          t.kind = tkLt;
        }
        break;
      case '>':
        if (At(t.pos) == '=') {
          ++t.pos;
          t.kind = tkGe;
        } else {
          t.kind = tkGt;
        }
        break;
      case '&': t.kind = tkAnd; break;
      case '|': t.kind = tkOr; break;
      case '@': t.kind = tkExor; break;
      case ':': t.kind = tkColon; break;
      case ',': t.kind = tkComma; break;
      case ';': t.kind = tkSemicolon; break;
      case '[': t.kind = tkBracketOpen; break;
      case ']': t.kind = tkBracketClose; break;
      default:
        t.errRef = start;
        ReportCompileErrorNum(-8, c);
        // Returns directly because the error is already reported; going through r would report it
        // twice.
        return -1;
    }
  }
  if (r != 0) {
    // The fault lies in this token, so the reference moves from the previous token to this one.
    t.errRef = start;
    return ReportCompileError(r);
  }
  return 0;
}

// Copies only the token state, not the statement text, so a snapshot is of use only until the next
// ReadStatement.
TokenState SaveScan() { return CS().tok; }

void RestoreScan(const TokenState& state) { CS().tok = state; }

int32_t LineOfOffset(int32_t offset) {
  const CompileState& s = CS();
  for (size_t i = 0; i < s.lineTotals.size(); ++i) {
    if (s.lineTotals[i] >= offset) return s.firstLine + static_cast<int32_t>(i);
  }
  return 0;
}

// What the modules of the resource compiler share: the tokens of a line, numbers, byte output and
// the error exit, and the types that rescomp_ui compiles from their readable forms.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/types.h"

namespace rescomp {

struct Token {
  bool quoted = false;
  char quote = 0;
  std::string text;  // quoted text is Windows-1252
};

// One content line of a resource, with the file and line it came from.
struct UiLine {
  std::string where;
  std::vector<Token> toks;
};

// An error in the input: Fail throws it with the file and line and what is wrong; main reports it
// and writes nothing.
struct Failure {
  std::string text;
};
[[noreturn]] void Fail(const std::string& where, const std::string& msg);
std::vector<Token> Tokenize(const std::string& line, const std::string& where, bool comments = true);
long ParseNumber(const std::string& s, long lo, long hi, const std::string& where);
tb::ResType ParseType(const Token& t, const std::string& where);
void PutBE(std::string& d, uint32_t v, int bytes);
void PutLE(std::string& d, uint32_t v, int bytes);

// MENU, MBAR, DLOG, DITL, ALRT, CNTL, WDLG and WSTR (rescomp_ui.cpp).
bool IsUiType(tb::ResType t);
std::string CompileUi(tb::ResType t, int16_t id, const std::vector<UiLine>& lines, const std::string& where);

}  // namespace rescomp

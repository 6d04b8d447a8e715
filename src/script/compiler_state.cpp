/*
 * Holds the tables of one compile in a single record that callers share through CS(). The Enter
 * functions look a text up in a hash index first and append only when it is new, so an entry
 * number stays fixed until ResetCompileState replaces the whole record. Entry numbers start at 1,
 * which leaves 0 for unknown, but NewVar returns a 0-based index.
 */
#include "script/compiler_state.h"

#include "base/string_compare.h"

namespace {

CompileState gState;

std::string Upper(const std::string& s) {
  std::string u = s;
  if (!u.empty()) UpperStr(u.data());
  return u;
}

}  // namespace

int32_t NameTable::Enter(const std::string& name) {
  std::string key = Upper(name);
  auto it = index.find(key);
  if (it != index.end()) return it->second;
  names.push_back(name);
  int32_t n = static_cast<int32_t>(names.size());
  index.emplace(std::move(key), n);
  return n;
}

void NameTable::Clear() {
  names.clear();
  index.clear();
}

CompileState& CS() { return gState; }

void ResetCompileState() { gState = CompileState{}; }

int32_t FindVariable(const std::string& name) {
  auto it = gState.varIndex.find(Upper(name));
  return it != gState.varIndex.end() ? it->second + 1 : 0;
}

// The name must come in upper case: it becomes the key as given, while FindVariable searches for
// the upper-cased form. A later variable of the same name takes over the key, and the older entry
// keeps its cells.
int32_t NewVar(const std::string& name, int16_t type, int16_t origin, int32_t dim1, int32_t dim2) {
  // Dimensions 3 and 4 take 12 cells, 3 and 0 take 3, and a plain variable takes 1.
  int64_t cells = dim1 > 0 ? static_cast<int64_t>(dim1) * (dim2 > 0 ? dim2 : 1) : 1;
  VarEntry v{name, gState.nextCell, type, origin, dim1, dim2};
  gState.nextCell += static_cast<int32_t>(cells);
  gState.vars.push_back(v);
  int32_t i = static_cast<int32_t>(gState.vars.size()) - 1;
  gState.varIndex[name] = i;
  if (origin == 2) ++gState.userVars;
  return i;
}

int32_t FindLetterVariable(const std::string& name) {
  if (name.size() != 2) return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return 0;
  if (name[1] == '_') return c - 'A' + 1;
  if (name[1] == '~') return c - 'A' + 27;
  return 0;
}

int32_t EnterString(const std::string& text) {
  auto it = gState.stringIndex.find(text);
  if (it != gState.stringIndex.end()) return it->second;
  gState.strings.push_back(text);
  int32_t n = static_cast<int32_t>(gState.strings.size());
  gState.stringIndex.emplace(text, n);
  return n;
}

int32_t EnterAttrName(int16_t kind, const std::string& name, bool* found) {
  std::string key = std::to_string(kind) + ":" + Upper(name);
  auto it = gState.attrIndex.find(key);
  if (found) *found = it != gState.attrIndex.end();
  if (it != gState.attrIndex.end()) return it->second;
  gState.attrs.push_back({kind, name});
  int32_t n = static_cast<int32_t>(gState.attrs.size());
  gState.attrIndex.emplace(std::move(key), n);
  return n;
}

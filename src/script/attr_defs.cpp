#include "script/attr_defs.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "library/part_store.h"
#include "script/messages.h"
#include "script/run_block.h"

namespace {

DefTable* TableOf(int16_t kind) {
  RunBlock* b = GetRunBlock();
  if (b == nullptr || kind < 1 || kind > 5) return nullptr;
  return &b->defTables[kind - 1];
}

double* Values(tb::Handle h) { return h != nullptr ? reinterpret_cast<double*>(*h) : nullptr; }

}  // namespace

int16_t CheckMacroName(const char* name, void* source) {
  tb::FSSpec found{};
  if (name != nullptr && FindStorePart(name, &found)) {
    if (source != nullptr) std::memcpy(source, &found, sizeof found);
    return 0;
  }
  int16_t w = ReportQZLWarningStr(1001, name != nullptr ? name : "");
  return w < 0 ? w : 1;
}

int16_t DefineAttr(int16_t kind, const char* name, const char* text, int32_t n, tb::Handle values) {
  DefTable* t = TableOf(kind);
  if (t == nullptr) return -1;
  const HostCallbacks& h = HostSlots();
  RunBlock* b = GetRunBlock();
  if (kind == 5) {
    QZLSource pict{};
    int16_t r = CheckMacroName(text, &pict);
    if (r < 0) return -1;
  }
  if ((kind == 4 || kind == 5) && n >= 1 && Values(values) != nullptr) {
    int32_t pos = AddDefString(t, text != nullptr && text[0] != 0 ? text : " ");
    if (pos < 0) return ReportQZLWarning(1025);
    Values(values)[0] = pos;
  }
  if (AddDefinition(t, kind, name, n, values) < 0) return ReportQZLWarning(1025);
  int16_t f = b->env.DefineMode != 0 ? b->env.DefineMode : 1;
  int16_t r = 1;
  switch (kind) {
    case 1:
      if (h.DefineMaterial != nullptr) r = h.DefineMaterial(f, name, n, values, nullptr, 0, nullptr);
      break;
    case 2:
      if (h.DefineFill != nullptr) r = h.DefineFill(f, name, n, values);
      break;
    case 3:
      if (h.DefineLineType != nullptr) r = h.DefineLineType(f, name, n, values);
      break;
    case 4:
      if (h.DefineStyle != nullptr && n >= 1) {
        // The first value (the font's pool position) is not the host's.
        tb::Handle rest = NewHdl(static_cast<int32_t>((n - 1) * sizeof(double)));
        if (rest == nullptr) return -1;
        if (n > 1) std::memcpy(*rest, Values(values) + 1, static_cast<size_t>(n - 1) * sizeof(double));
        char font[256];
        std::strncpy(font, text != nullptr ? text : "", 255);
        font[255] = 0;
        r = h.DefineStyle(1, name, n - 1, rest, font, nullptr, nullptr);
        DisposeHdl(rest);
      }
      break;
    default: {
      const double* v = Values(values);
      r = 1;
      if (n != 5) r = -1;
      if (v != nullptr && n >= 2 && v[1] < 0.00001) r = -2;
      if (v != nullptr && n >= 3 && v[2] < 0.00001) r = -3;
      if (v != nullptr && n >= 4 && v[3] < -0.00001) r = -4;
      break;
    }
  }
  if (r == -1111) return -1;
  static const int16_t kBase[] = {0, 1077, 1093, 1098, 1101, 1115};
  if (b->env.CheckMode) {
    if (r > 0) return 0;
    return ReportQZLWarning(static_cast<int16_t>(kBase[kind] - (r < 0 ? r : 0)));
  }
  return r != 0 ? 0 : ReportQZLWarning(1025);
}

int16_t FindAttrIndex(int16_t kind, const char* name, int32_t* out) {
  DefTable* t = TableOf(kind);
  if (t == nullptr || out == nullptr) return -1;
  int32_t n = FindDefinition(t, kind, name);
  if (n > 0) {
    *out = -n;
    return 0;
  }
  const HostCallbacks& h = HostSlots();
  RunBlock* b = GetRunBlock();
  if (kind == 4 || kind == 5) {
    *out = 0;
    return ReportQZLWarningStr(kind == 4 ? 1112 : 1113, name);
  }
  FindAttrProc proc = kind == 1 ? h.FindMaterial : kind == 2 ? h.FindFill : h.FindLineType;
  *out = proc != nullptr ? proc(name) : 1;
  if (*out <= 0) {
    *out = 0;
    if (b->env.CheckMode) return ReportQZLWarning(kind == 1 ? 1002 : kind == 2 ? 1003 : 1111);
  }
  return 0;
}

int16_t TruncDefinitions(int16_t kind, int32_t n) {
  DefTable* t = TableOf(kind);
  if (t == nullptr) return -1;
  return TruncDefTable(t, n) != 0 ? -1 : 0;
}

int16_t GetDefCount(int16_t kind, int32_t* out) {
  DefTable* t = TableOf(kind);
  if (out != nullptr) *out = t != nullptr ? CountDefinitions(t) : 0;
  return t != nullptr ? 0 : -1;
}

/*
 * Answers a script's questions by finding the upper-cased name in a host list and switching on its
 * 1-based position, so the case numbers depend on the order of that list. FnReq gives back one
 * number, while FnRequest fills a RequestAnswers through AddText and AddNumber, which drop answers
 * past n. The data comes from host slots, tested for null before a call, and from the run block,
 * which is not tested and must already exist.
 */
#include "script/requests.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "script/messages.h"
#include "script/run_block.h"
#include "script/value_format.h"

namespace {

constexpr int16_t kReqList = 10015;
constexpr int16_t kRequestList = 10017;
constexpr double kReqPi = 3.141592653589793;

// The 1-based position of name in a list of the host (exact comparison), or the position after the
// last item; first is false when the list has no item at all.
int32_t ListPosition(int16_t list, const char* name, bool* any) {
  GetStrfTextProc proc = HostSlots().GetStrfText;
  char item[256];
  *any = false;
  int32_t n = 1;
  // The first empty item ends the list, and at most 99 items are asked for, so a miss among 99
  // filled items gives 100. Without the slot the loop stops at once, giving 1 with any false.
  for (; n <= 99; ++n) {
    item[0] = 0;
    if (proc == nullptr || !proc(item, list, static_cast<int16_t>(n)) || item[0] == 0) break;
    *any = true;
    if (std::strcmp(item, name) == 0) return n;
  }
  return n;
}

double ColorValue(int16_t code, const char* arg) {
  GetColorValueProc proc = HostSlots().GetColorValue;
  return proc != nullptr ? proc(code, arg) : 0.0;
}

// An integer read from a text with "%d" rules, range-checked; false when there is none.
bool ReadIndex(const char* text, int32_t* out) {
  if (text == nullptr) return false;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Parsing stops at the first character that is not a digit, so "12ab" gives 12, while "ab"
  // leaves end at the start and is refused. A number too big for a long is clamped to its limit,
  // which the 16-bit range then refuses.
  if (end == text || v < -32768 || v > 32767) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

void AddText(RequestAnswers* out, int32_t n, const std::string& text) {
  if (out->count >= n) return;
  out->values.push_back({true, 0, text});
  ++out->count;
}

void AddNumber(RequestAnswers* out, int32_t n, double v) {
  if (out->count >= n) return;
  out->values.push_back({false, v, ""});
  ++out->count;
}

std::string SourceName(const QZLSource* s) {
  if (s == nullptr) return "";
  char name[64];
  PStrToCName31(name, s->name);
  return name;
}

int16_t NameOf(int32_t id, const char* arg, int32_t n, RequestAnswers* out) {
  RunBlock* b = GetRunBlock();
  const HostCallbacks& h = HostSlots();
  // Ids 20 to 23 become kinds 1 to 4, which index refs and kWarn directly, their entry 0 being a
  // filler. defTables has no filler, hence kind - 1 there.
  int16_t kind = static_cast<int16_t>(id - 19);  // 1 material, 2 fill, 3 line type, 4 style
  const AttrRef refs[5] = {{}, b->curMaterial, b->curFill, b->curLineType, b->curStyle};
  static const int16_t kWarn[5] = {0, 1002, 1003, 1111, 1112};
  int32_t i = 0;
  if (!ReadIndex(arg, &i)) return 0;  // no index: no answer
  const AttrRef& ref = refs[kind];
  if (i == 0) {
    i = ref.value;
    // A fill whose ref.kind is 0 lives in the definition table, and the minus sign sends it there
    // below: value 5 becomes -5 and is looked up as definition 5.
    if (kind == 2 && ref.kind == 0) i = -i;
    if (kind == 2 && i == 0) return 0;
    if (kind == 4 && i == 0) {
      AddText(out, n, "");
      return 0;
    }
  }
  char name[256] = "";
  int16_t r = 0;
  // A negative index names a definition, so -3 looks up entry 3. A positive one goes there too
  // when the current attribute's ref.kind is 0, and to the host otherwise.
  if (i < 0 || ref.kind == 0) {
    int32_t key = 0, count = 0;
    r = GetDefinition(&b->defTables[kind - 1], i < 0 ? -i : i, &key, name, &count);
    // A number that exists but belongs to another kind of definition counts as not found.
    if (r == 0 && key != kind) r = -1;
  } else {
    GetAttrNameProc proc = kind == 1 ? h.GetMaterialName : kind == 2 ? h.GetFillName
                           : kind == 3 ? h.GetLineTypeName : h.GetStyleName;
    int32_t index = i;
    // Index 0 is left only when the current material's value is 0; the pen then stands in,
    // negated, so pen 7 asks for -7.
    if (kind == 1 && index == 0) index = -b->pen;
    if (proc != nullptr) r = proc(static_cast<int16_t>(index), name);
    if (kind != 4) out->keep = true;
  }
  if (r < 0) {
    out->keep = false;
    // A failed lookup gives no answer and is only a warning: the result is 0 unless
    // ReportQZLWarning itself returns a negative value.
    return ReportQZLWarning(kWarn[kind]) < 0 ? -1 : 0;
  }
  AddText(out, n, name);
  return r;
}

int16_t StyleHeight(const char* arg, int32_t n, RequestAnswers* out) {
  RunBlock* b = GetRunBlock();
  DefTable* t = &b->defTables[3];
  int32_t number = 0;
  if (arg != nullptr && arg[0] != 0) {
    number = FindDefinition(t, 4, arg);
    // A style name that is not defined gives no answer, whereas number 0 or an unusable definition
    // is answered with 0.
    if (number < 0) return 0;
  } else {
    number = b->curStyle.value;
  }
  if (number == 0) {
    AddNumber(out, n, 0);
    return 0;
  }
  int32_t key = 0, count = 0;
  // Values up to v[3] are read below, so a definition with fewer than four has to be turned away
  // here.
  if (GetDefinition(t, number, &key, nullptr, &count) != 0 || key != 4 || count < 4) {
    AddNumber(out, n, 0);
    return 0;
  }
  tb::Handle values = NewHdl(count * static_cast<int32_t>(sizeof(double)));
  if (values == nullptr || GetDefValues(t, number, values) != 0) {
    DisposeHdl(values);
    return -1;
  }
  const double* v = reinterpret_cast<const double*>(*values);
  char font[256] = "";
  GetDefString(t, font, static_cast<int32_t>(v[0]));
  GetStyleHeightProc proc = HostSlots().GetStyleHeight;
  // v[0] numbers the font string in the table. v[3] is passed as stored and again turned from
  // degrees to radians, so 90 also arrives as about 1.5708. The call must come before DisposeHdl,
  // because v points into that block.
  double height = proc != nullptr ? proc(font, v[3], v[3] * kReqPi / 180, v[1]) : 0.0;
  DisposeHdl(values);
  AddNumber(out, n, height);
  return 0;
}

int16_t ZoneRelations(int32_t n, RequestAnswers* out) {
  GetZoneRelationsProc proc = HostSlots().GetZoneRelations;
  char t[8][256] = {};
  // The host fills answers 1, 2, 4, 3, 5, 6, 8, 7 in this order.
  char* order[8] = {t[0], t[1], t[3], t[2], t[4], t[5], t[7], t[6]};
  if (proc != nullptr) proc(order);
  for (auto& s : t) s[255] = 0;
  for (int group = 0; group < 2; ++group) {
    char(*g)[256] = t + 4 * group;
    // A group is three texts and a number. The first group whose two leading texts are both empty
    // ends the answer, so the second is not looked at when the first is empty.
    if (g[0][0] == 0 && g[1][0] == 0) break;
    AddText(out, n, g[0]);
    AddText(out, n, g[1]);
    AddText(out, n, g[2]);
    int32_t v = 0;
    ReadIndex(g[3], &v);
    AddNumber(out, n, v);
  }
  return 0;
}

}  // namespace

int16_t FnReq(char* text, double* value) {
  if (text == nullptr || value == nullptr) return -1;
  UpperStr(text);
  char* blank = std::strchr(text, ' ');
  const char* arg = text;
  std::string argCopy;
  if (blank != nullptr) {
    *blank = 0;
    argCopy = blank + 1;
    arg = argCopy.c_str();
  }
  bool any = false;
  int32_t id = ListPosition(kReqList, text, &any);
  // -2 means that the host's list has no items, -1 below that the name is not handled; both return
  // 0.
  if (!any) {
    *value = -2.0;
    return 0;
  }
  RunBlock* b = GetRunBlock();
  switch (id) {
    case 1: *value = 1.234; break;
    case 2: *value = b->env.EnvVersion; break;
    case 3: *value = HostSlots().GetModelSize != nullptr ? HostSlots().GetModelSize() : -1.0; break;
    case 4: case 5: case 6: case 7: case 8: case 9: case 10:
      *value = ColorValue(static_cast<int16_t>(id), blank != nullptr ? arg : text);
      break;
    default: *value = -1.0; break;
  }
  return 0;
}

int16_t FnRequest(char* name, const char* argument, const QZLSource* current, const QZLSource* mainPart, int32_t n,
                  RequestAnswers* out) {
  if (name == nullptr || out == nullptr) return -1;
  *out = RequestAnswers{};
  if (argument == nullptr) argument = "";
  UpperStr(name);
  bool any = false;
  int32_t id = ListPosition(kRequestList, name, &any);
  out->requestId = id;
  RunBlock* b = GetRunBlock();
  const HostCallbacks& h = HostSlots();
  switch (id) {
    case 1: AddText(out, n, b->env.ProgramName); return 0;
    case 2:
    case 3: {
      // The codes run from 4 to 6 or from 7 to 9, the same ones FnReq passes to ColorValue.
      int16_t base = id == 2 ? 4 : 7;
      for (int k = 0; k < 3 && k < n; ++k) {
        double v = ColorValue(static_cast<int16_t>(base + k), argument);
        AddNumber(out, n, v < 0 ? -1.0 : v);
      }
      out->count = n;
      out->keep = true;
      return 0;
    }
    case 4: {
      double v = ColorValue(10, argument);
      AddNumber(out, n, v < 0 ? -1.0 : v);
      out->keep = true;
      return 0;
    }
    case 5: return StyleHeight(argument, n, out);
    case 6: AddText(out, n, SourceName(current)); return 0;
    case 7: AddText(out, n, SourceName(mainPart)); return 0;
    case 8:
      AddText(out, n, b->env.MainId);
      out->keep = true;
      return 0;
    case 9: {
      char cat[256] = "", code[256] = "";
      if (h.GetZoneCategory != nullptr) h.GetZoneCategory(cat, code);
      cat[255] = code[255] = 0;
      AddText(out, n, cat);
      AddText(out, n, code);
      out->count = n;
      out->keep = true;
      return 0;
    }
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: {
      static const int16_t kKinds[] = {0, 8, 1, 2, 3, 4, 5, 6, 7};
      char f[256];
      // The table is not a plain offset: id 11 gives kind 8, and id 12 gives kind 1.
      MakeDimFormat(kKinds[id - 10], f);
      AddText(out, n, f);
      out->keep = true;
      return 0;
    }
    case 19: {
      char plan[256] = "";
      if (h.GetPlanName != nullptr) h.GetPlanName(plan);
      plan[255] = 0;
      AddText(out, n, plan);
      out->count = n;
      return 0;
    }
    case 20: case 21: case 22: case 23: return NameOf(id, argument, n, out);
    case 24:
    case 27: {
      int16_t index = 0;
      char story[256] = "";
      int16_t r = 0;
      if (id == 24 && h.GetCurStoryName != nullptr) r = h.GetCurStoryName(&index, story);
      else if (id == 27 && h.FindOpeningByUnId != nullptr) r = h.FindOpeningByUnId(b->env.ElemUnId, b->srcKind, &index, story);
      else return 0;  // without the slot there is no answer
      story[255] = 0;
      AddNumber(out, n, index);
      AddText(out, n, story);
      out->count = n;
      out->keep = true;
      return r < 0 ? r : 0;
    }
    case 25:
      AddNumber(out, n, h.GetCleanIntersections != nullptr ? h.GetCleanIntersections() : 0);
      out->count = n;
      out->keep = true;
      return 0;
    case 26:
      out->keep = true;
      return ZoneRelations(n, out);
    // Positions 1 to 27 all have a case, so only 28 and above get here, with the name already in
    // upper case.
    default: {
      if (h.OpenChannel == nullptr) return 0;
      int16_t channel = 0;
      int16_t r = h.OpenChannel(name, nullptr, argument, &channel);
      if (r < 0) return r;
      if (h.InputChannel != nullptr && n > 0) {
        std::vector<double> numbers(static_cast<size_t>(n), 0.0);
        std::vector<int16_t> types(static_cast<size_t>(n), 0);
        int32_t read = 0;
        r = h.InputChannel(channel, nullptr, nullptr, n, numbers.data(), nullptr, types.data(), &read);
        if (r < 0) return r;
        // The second bound keeps the index inside numbers even if the host reports more values
        // than were asked for.
        for (int32_t i = 0; i < read && i < n; ++i) AddNumber(out, n, numbers[static_cast<size_t>(i)]);
      }
      return h.CloseChannel != nullptr ? h.CloseChannel(channel) : 0;
    }
  }
}

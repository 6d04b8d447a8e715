#include "windows/crit_script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/date_texts.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/user_break.h"
#include "windows/crit_text.h"

namespace {

int16_t gRef = 0;      // the file written to
int16_t gDepth = 0;    // open IF levels
int16_t gErr = 0;      // the first write error
bool gBroken = false;  // a user break ended a loop

struct CondNames {
  const char* pen;
  const char* fill;
  const char* comp;
};

CondNames NamesOf(int16_t kind, bool core) {
  switch (kind) {
    case 70: return {"WALL_OUTLINE_PEN", "WALL_FILL", "WALL_COMPS_FILL"};
    case 71:
      return core ? CondNames{"COLU_CORE_FILL_PEN", "COLU_CORE_FILL", "COLU_CORE_FILL"}
                  : CondNames{"COLU_VENEER_FILL_PEN", "COLU_VENEER_FILL", "COLU_VENEER_FILL"};
    case 72: return {"SLAB_PEN", "SLAB_FILL", "SLAB_FILL"};
    case 73: return {"ROOF_PEN", "ROOF_FILL", "ROOF_FILL"};
    default: return {"FILL_PEN", "FILL_FILL", "FILL_FILL"};
  }
}

int16_t ToolOfKind(int16_t kind) {
  switch (kind) {
    case 70: return 3;
    case 71: return 4;
    case 72: return 9;
    case 73: return 11;
    case 74: return 20;
    default: return 0;
  }
}

void WriteText(const std::string& text) {
  if (gErr != 0 || text.empty()) return;
  gErr = WriteFileRef(gRef, static_cast<int32_t>(text.size()), text.data());
}

void EmitLine(const char* text) {
  std::string s = text;
  WriteScriptLine(&s);
}

std::string Quoted(std::string text) {
  const char q = ChooseQuoteChar(&text);
  return q + text + q;
}

// The IF line of key (pen, row): row > 0 a fill, row < 0 minus a composite.
void WriteCritIfLine(int16_t kind, int16_t pen, int16_t row, bool core) {
  if (pen == 0 && row == 0) return;
  EmitLine("");
  if (gDepth > 0) EmitLine("ELSE ");
  ++gDepth;
  char attr[32] = {};
  if (row != 0 && GetAttrName(row > 0 ? kAttrFill : kAttrComposite, static_cast<int16_t>(row > 0 ? row : -row), attr) != 0)
    attr[0] = '\0';
  attr[31] = '\0';
  const CondNames n = NamesOf(kind, core);
  const bool wallComp = kind == 70 && row < 0;
  const std::string name = Quoted(attr);
  char line[512];
  if (pen != 0 && row != 0) {
    if (wallComp) std::snprintf(line, sizeof line, "IF %s = %d AND %s = %s THEN", n.pen, pen, n.comp, name.c_str());
    else std::snprintf(line, sizeof line, "IF %s = %d AND %s = IND (FILL, %s) THEN", n.pen, pen, n.fill, name.c_str());
  } else if (row != 0) {
    if (wallComp) std::snprintf(line, sizeof line, "IF %s = %s THEN", n.comp, name.c_str());
    else std::snprintf(line, sizeof line, "IF %s = IND (FILL, %s) THEN", n.fill, name.c_str());
  } else {
    std::snprintf(line, sizeof line, "IF %s = %d THEN", n.pen, pen);
  }
  EmitLine(line);
}


// The lines of the entry at entry, written; nothing for an entry whose body cannot be parsed.
void EntryToScriptLines(const CritEditRec& rec, int32_t entry) {
  int32_t open = -1, close = -1;
  FindCritBody(rec.text, entry, &open, &close, rec.escForm != 0);
  tb::Handle desc = nullptr, comps = nullptr;
  int16_t count = 0;
  if (open <= 0 || open >= close || !ParseCritBody(rec.text, open, close, 1, rec.escForm != 0, &desc, &count, &comps))
    return;
  std::string lines;
  if (desc != nullptr) DescriptorLines(std::string(*desc, static_cast<size_t>(GetHdlSize(desc))), &lines);
  if (comps != nullptr) ComponentLines(reinterpret_cast<const ListComponent*>(*comps), count, &lines);
  if (desc != nullptr) DisposeHdl(desc);
  if (comps != nullptr) DisposeHdl(comps);
  WriteText(lines);
}

// The entry of key (pen, row) with its IF line, when the text has one.
void WriteKey(const CritEditRec& rec, int16_t kind, int16_t pen, int16_t row, bool core) {
  char key[32];
  const int32_t entry = FindCritEntry(pen, row, rec.text, rec.escForm != 0, key);
  if (entry < 0) return;
  WriteCritIfLine(kind, pen, row, core);
  EntryToScriptLines(rec, entry);
}

bool Interrupted(int32_t step) {
  if (step % 10 != 0) return false;
  if (CheckInterrupt(false)) gBroken = true;
  return gBroken;
}

void WriteCritScriptBody(const CritEditRec& rec, int16_t kind, bool core) {
  int16_t maxFill = 0, maxComp = 0;
  if (GetAttrMaxInd(kAttrFill, &maxFill) != 0) maxFill = 0;
  if (GetAttrMaxInd(kAttrComposite, &maxComp) != 0) maxComp = 0;
  if (kind == 71) {
    EmitLine("");
    EmitLine(core ? "IF  COLU_CORE THEN" : "ELSE ");
  }
  for (int16_t pen = 1; pen <= 99 && !gBroken; ++pen) {
    if (Interrupted(pen)) break;
    for (int16_t f = 1; f <= maxFill && !Interrupted(f); ++f) WriteKey(rec, kind, pen, f, core);
    for (int16_t c = 1; c <= maxComp && !Interrupted(c); ++c) WriteKey(rec, kind, pen, static_cast<int16_t>(-c), core);
  }
  for (int16_t f = 1; f <= maxFill && !Interrupted(f); ++f) WriteKey(rec, kind, 0, f, core);
  for (int16_t c = 1; c <= maxComp && !Interrupted(c); ++c) WriteKey(rec, kind, 0, static_cast<int16_t>(-c), core);
  for (int16_t pen = 1; pen <= 99 && !Interrupted(pen); ++pen) WriteKey(rec, kind, pen, 0, core);
  char key[32];
  const int32_t none = FindCritEntry(0, 0, rec.text, rec.escForm != 0, key);
  if (none >= 0) EntryToScriptLines(rec, none);
  for (; gDepth > 0; --gDepth) EmitLine("ENDIF");
  if (kind == 71 && !core) EmitLine("ENDIF");
}

}  // namespace

void ComponentLines(const ListComponent* comps, int16_t count, std::string* out) {
  for (int16_t k = 0; k < count; ++k) {
    char name[32], unit[32];
    std::memcpy(name, comps[k].name, sizeof name);
    std::memcpy(unit, comps[k].unit, sizeof unit);
    name[31] = '\0';
    unit[31] = '\0';
    SanitizeCritField(name);
    SanitizeCritField(unit);
    std::string qty(comps[k].quantity, strnlen(comps[k].quantity, sizeof comps[k].quantity));
    // A quantity the file left empty (or only a sign) would leave the command without its value.
    if (qty.find_first_of("0123456789") == std::string::npos) qty = "0";
    char number[8];
    std::snprintf(number, sizeof number, "%d", PropCodeToScriptNum(comps[k].propCode));
    *out += "COMPONENT\t\t" + Quoted(name) + ", " + qty + ", " + Quoted(unit) + ", " + number + "\r\n";
  }
}

char ChooseQuoteChar(std::string* text) {
  static constexpr char kQuotes[] = {'"', '\'', '`', static_cast<char>(0xA5)};
  for (char q : kQuotes) {
    if (text->find(q) == std::string::npos) return q;
  }
  for (char& c : *text) {
    if (c == '"') c = '\'';
  }
  return '"';
}

void DescriptorLines(const std::string& descriptor, std::string* out) {
  bool visible = false;
  for (char c : descriptor) visible = visible || static_cast<uint8_t>(c) > 32;
  if (!visible) return;
  std::string text = descriptor;
  const char q = ChooseQuoteChar(&text);
  const std::string begin = std::string("DESCRIPTOR\t\t") + q;
  // The compiler reads lines of at most 255 characters and strings of at most 254: a line of the
  // text is cut where either would be passed, and a command that is full is closed and a new one
  // begun. A CR of the text becomes an escaped line break with a continuation while the string has
  // room for it.
  constexpr int32_t kLineMax = 255, kLiteralMax = 254;
  *out += begin;
  int32_t used = 0;  // characters in the current command's string
  bool first = true;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t cr = text.find('\r', pos);
    if (cr == std::string::npos) cr = text.size();
    const int32_t prefix = first ? static_cast<int32_t>(begin.size()) : 0;
    const int32_t room = std::max(1, std::min(kLineMax - prefix - 3, kLiteralMax - used - 2));
    size_t len = cr - pos;
    bool atCR = true;
    if (static_cast<int32_t>(len) > room) {
      len = static_cast<size_t>(room);
      atCR = false;
    }
    *out += text.substr(pos, len);
    used += static_cast<int32_t>(len);
    pos += len;
    if (atCR && pos < text.size()) ++pos;  // the CR itself
    const bool more = pos < text.size();
    if (more && atCR && used + 5 < kLiteralMax) {
      *out += "\\n\\\r\n";
      used += 2;
      first = false;
    } else {
      *out += q;
      *out += "\r\n";
      if (more) {
        *out += begin;
        used = 0;
        first = true;
      }
    }
  }
}

int16_t WriteScriptLine(std::string* line) {
  *line += "\r\n";
  WriteText(*line);
  line->clear();
  return gErr;
}

int16_t WriteCritScript(int16_t fileRef, int16_t kind) {
  const int16_t tool = ToolOfKind(kind);
  if (tool == 0) return -50;
  gRef = fileRef;
  gDepth = 0;
  gErr = 0;
  gBroken = false;
  CritEditRec rec;
  // The writer runs while the properties part is saved: it never opens that part instead.
  const int16_t err = ReadCritFile(&rec, tool, kNoCritVolume, 0, nullptr, nullptr);
  if (err != 0) {
    if (rec.text != nullptr) DisposeHdl(rec.text);
    return err;
  }
  char today[64] = {};
  GetTodayStr(today);
  char header[128];
  std::snprintf(header, sizeof header, "! Murvidax Properties Script, %s", today);
  EmitLine(header);
  if (kind == 71) {
    WriteCritScriptBody(rec, kind, true);
    if (!gBroken) WriteCritScriptBody(rec, kind, false);
  } else {
    WriteCritScriptBody(rec, kind, false);
  }
  if (rec.text != nullptr) DisposeHdl(rec.text);
  if (gErr != 0) return gErr;
  return gBroken ? kCritScriptBroken : 0;
}

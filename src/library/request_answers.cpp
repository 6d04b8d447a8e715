/*
 * Answers what scripts ask about the project: dimension formats, stories, attribute names,
 * neighbouring rooms and value lists. AnswerRequest serves requests made outside a run and packs
 * its answers into one block, numbers first and texts behind them. During a run the host calls
 * largely the same functions through callback slots, which InstallLibRequestAnswers hands to the
 * run drivers as filler functions. Value lists live in two shared tables, one emptied when a run
 * begins its values and one for the master lists, which takes entries only after
 * ResetMasterValueLists.
 */
#include "library/request_answers.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_compare.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dimensions/dim_texts.h"
#include "library/part_eval.h"
#include "library/zone_relations.h"
#include "script/value_format.h"
#include "scripthost/run_drivers.h"
#include "windows/crit_text.h"
#include "windows/extent_services.h"

// Kinds below kDimStdEntries read their own entry of the current standard, and the kind equal to
// kDimStdEntries reads the angle settings, which have no second digits and use fixed flags 1 and
// 0. Any other kind gives zeros, still with result 0. Each out pointer may be nil.
int16_t GetDimUnitFormat(int16_t dimKind, int16_t* unit, int16_t* secondDigits, int16_t* decimals, uint8_t* flag1,
                         uint8_t* flag2) {
  int16_t u = 0, second = 0, dec = 0;
  uint8_t f1 = 0, f2 = 0;
  DimStandard standard{};
  GetCurDimStandard(&standard);
  if (dimKind >= 0 && dimKind < kDimStdEntries) {
    const DimStdEntry& e = standard.entries[dimKind];
    u = e.norm;
    second = e.roundInch;
    dec = e.lenDecimals;
    f1 = e.show0Whole;
    f2 = e.show0Inch;
  } else if (dimKind == kDimStdEntries) {
    u = standard.angle.angleFormat;
    dec = standard.angle.angleDecimals;
    f1 = 1;
  }
  if (unit != nullptr) *unit = u;
  if (secondDigits != nullptr) *secondDigits = second;
  if (decimals != nullptr) *decimals = dec;
  if (flag1 != nullptr) *flag1 = f1;
  if (flag2 != nullptr) *flag2 = f2;
  return 0;
}

int16_t GetScriptStoryName(int16_t* index, char* name) {
  int16_t story = 0;
  char text[256] = "";
  GetCurStoryName(&story, text, nullptr);
  if (index != nullptr) *index = story;
  // Copies the whole buffer, so name must have room for 256 bytes however short the story's name
  // is.
  if (name != nullptr) std::memcpy(name, text, sizeof text);
  return 0;
}

// ---- Answers outside a run ----

namespace {

// The record of an instance of the kind (1 door, 2 window, 3 object, 4 lamp, 6 room); nil for other
// kinds or an index outside its table.
ElemTypeCode InstanceType(int16_t kind) {
  switch (kind) {
    case 1: return kDoorType;
    case 2: return kWindType;
    case 3: return kSymbType;
    case 4: return kLightType;
    case 6: return kRoomType;
    default: return 0;
  }
}

// Every instance record keeps its ID text at the same place.
constexpr size_t kElemIdTextOffset = 48;
// AnswerRequest reads the ID text through this one offset without knowing the record type, so the
// build has to stop if a layout moves it.
static_assert(offsetof(Wind, idText) == kElemIdTextOffset && offsetof(Symb, idText) == kElemIdTextOffset &&
              offsetof(Room, idText) == kElemIdTextOffset);

// Answers in the order given, at most n of them, laid out numbers first.
struct AnswerBytes {
  int32_t n = 0;
  // Counts answers offered, including those refused, and is shared by Number and Text. With n 1, a
  // story request therefore returns its number and drops the name.
  int32_t given = 0;
  std::string numbers;
  std::string texts;
  void Number(double v) {
    if (given++ >= n) return;
    numbers.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void Text(const char* t) {
    if (given++ >= n) return;
    texts.append(t, strnlen(t, 255));
    texts.push_back('\0');
  }
};

// Accepts a leading number and ignores what follows it, so "12abc" gives 12, while "" and "abc"
// fail. The range check lets callers narrow the result to 16 bits without loss.
bool ReadIndex(const char* text, int32_t* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || v < -32768 || v > 32767) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// Finds the first live element with the unique id and reports its story. The out values stay
// untouched when the result is -1.
int16_t FindInstanceStory(int32_t unId, int16_t kind, int16_t* index, char* name) {
  const ElemTypeCode type = kind == 1 ? kDoorType : kind == 2 ? kWindType : kind == 4 ? kLightType : kSymbType;
  // Kind 6 looks among the kSymbType elements first and then among the rooms. For the other kinds
  // both entries are the same type, so the second pass finds nothing new.
  const ElemTypeCode types[2] = {type, kind == 6 ? static_cast<ElemTypeCode>(kRoomType) : type};
  for (ElemTypeCode t : types) {
    const int32_t count = GetElemCount(t, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* rec = GetElemRec(t, i);
      if (rec == nullptr || rec->state <= 0 || rec->unId != unId) continue;
      if (index != nullptr) *index = rec->story;
      if (name != nullptr) GetStoryName(rec->story, name, nullptr);
      return 0;
    }
  }
  return -1;
}

// The caller splits the block at numBytes: the doubles lie before it, the NUL-terminated texts
// after it. A request without an answer leaves the block nil and both sizes 0, which is not an
// error in itself.
int16_t AnswerRequest(int32_t req, const char* argument, int32_t n, int32_t unId, int16_t kind, tb::Handle* block,
                      int32_t* numBytes, int32_t* textBytes) {
  if (argument == nullptr || block == nullptr || numBytes == nullptr || textBytes == nullptr) return -1111;
  *block = nullptr;
  *numBytes = *textBytes = 0;
  AnswerBytes a;
  a.n = n;
  int16_t result = 0;
  switch (req) {
    case 8: {
      // The ID text of the instance being evaluated.
      int16_t curKind = 0;
      int32_t curElem = 0;
      GetCurLibInstance(&curKind, &curElem);
      // One byte longer than the 16 that are copied, so the text is terminated even when the ID
      // fills its field. With no instance recorded, an empty text is still answered.
      char id[17] = {};
      const ElemTypeCode type = InstanceType(curKind);
      if (type != 0 && curElem >= 1 && curElem <= GetElemCount(type, nullptr, false)) {
        const auto* rec = reinterpret_cast<const char*>(GetElemRec(type, curElem));
        if (rec != nullptr) std::memcpy(id, rec + kElemIdTextOffset, 16);
      }
      a.Text(id);
      break;
    }
    case 9: {
      char name[256] = {}, code[256] = {};
      // The result can be ignored because both texts are empty when no category is recorded; the
      // request then answers two empty texts.
      GetCurRoomCategory(name, code);
      a.Text(name);
      a.Text(code);
      break;
    }
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: {
      // Maps the request number to a dimension kind, and the order is not a plain offset: 10 gives
      // 0, 11 gives 8, and 12 to 18 give 1 to 7.
      static const int16_t kKinds[] = {0, 8, 1, 2, 3, 4, 5, 6, 7};
      const int16_t dimKind = kKinds[req - 10];
      int16_t unit = 0, second = 0, decimals = 0;
      uint8_t flag1 = 0, flag2 = 0;
      GetDimUnitFormat(dimKind, &unit, &second, &decimals, &flag1, &flag2);
      char format[256];
      FormatDimUnit(dimKind, unit, second, decimals, flag1, flag2, format);
      a.Text(format);
      break;
    }
    case 20: case 21: case 22: {
      int32_t i = 0;
      // An argument that is not an index of 1 or more gives no answer, with result 0.
      if (!ReadIndex(argument, &i) || i < 1) break;
      const AttrKind attr = req == 20 ? kAttrMaterial : req == 21 ? kAttrFill : kAttrLineType;
      char name[256] = {};
      const int16_t r = GetAttrName(attr, static_cast<int16_t>(i), name);
      // A failed lookup is passed on for fills and line types, but for materials it shows only as
      // a missing answer.
      if (req != 20) result = r;
      if (r == 0) a.Text(name);
      break;
    }
    case 26: {
      // The rooms around the instance: their numbers first, then the texts, each only when that many
      // values are asked (the layout a run records).
      char t[8][256] = {};
      char* const texts[8] = {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]};
      GetZoneRelations(texts);
      // Without a first room there is nothing to answer, not even empty texts.
      if (t[0][0] == 0 && t[1][0] == 0) break;
      const bool second = t[4][0] != 0 || t[5][0] != 0;
      auto number = [&](const char* text) {
        int32_t v = 0;
        // An unreadable number still takes its 8 bytes as 0, so the layout does not shift.
        if (!ReadIndex(text, &v)) v = 0;
        const double d = v;
        a.numbers.append(reinterpret_cast<const char*>(&d), sizeof d);
      };
      auto text = [&](const char* s) {
        a.texts.append(s, strnlen(s, 255));
        a.texts.push_back('\0');
      };
      // These lambdas bypass the counting in AnswerBytes because a room's number is its fourth
      // value although it is stored first. With n 5 and two rooms, the block holds the number
      // t[2], then the texts t[0], t[1], t[3] and t[4].
      if (n > 3) number(t[2]);
      if (second && n > 7) number(t[6]);
      const int32_t firsts[3] = {0, 1, 3};
      for (int32_t i = 0; i < 3 && i < n; ++i) text(t[firsts[i]]);
      if (second) {
        const int32_t seconds[3] = {4, 5, 7};
        for (int32_t i = 0; i < 3 && i + 4 < n; ++i) text(t[seconds[i]]);
      }
      break;
    }
    case 24:
    case 27: {
      int16_t story = 0;
      char name[256] = {};
      if (req == 24) GetCurStoryName(&story, name, nullptr);
      else if (FindInstanceStory(unId, kind, &story, name) != 0) break;
      a.Number(story);
      a.Text(name);
      break;
    }
    default: break;
  }
  *numBytes = static_cast<int32_t>(a.numbers.size());
  *textBytes = static_cast<int32_t>(a.texts.size());
  const std::string bytes = a.numbers + a.texts;
  if (!bytes.empty()) {
    *block = NewHdl(static_cast<int32_t>(bytes.size()));
    // The sizes go back to 0 so that they do not describe a block that was not made.
    if (*block == nullptr) {
      *numBytes = *textBytes = 0;
      return result;
    }
    std::memcpy(**block, bytes.data(), bytes.size());
  }
  return result;
}

void GetDrawingSize(double* width, double* depth) {
  Box box{};
  GetDrawingExtent(false, &box);
  // An extent whose maximum lies below its minimum means an empty drawing; subtracting would give
  // a negative size.
  const bool empty = box.xMax < box.xMin || box.yMax < box.yMin;
  if (width != nullptr) *width = empty ? 0.0 : box.xMax - box.xMin;
  if (depth != nullptr) *depth = empty ? 0.0 : box.yMax - box.yMin;
}

// ---- Value lists ----

namespace {

constexpr int32_t kEntryStep = 480;
constexpr int32_t kTextStep = 320;
constexpr int32_t kMaxListValues = 32767;

// All texts of a table lie in one string, and each entry marks its part by textStart and textEnd,
// the latter being the last byte included, not one past it.
struct ValueTable {
  std::vector<ValueListEntry> entries;
  std::string texts;
  bool made = false;
};
ValueTable gRunLists;
ValueTable gMasterLists;

}  // namespace

void ResetValueLists() { gRunLists = ValueTable{}; }

// Leaves made false, so master lists added afterwards are ignored until ResetMasterValueLists is
// called.
void ClearMasterValueLists() { gMasterLists = ValueTable{}; }

void ResetMasterValueLists() {
  gMasterLists = ValueTable{};
  // Only reserves room, here a number of bytes turned into a number of entries; both tables can
  // grow beyond it.
  gMasterLists.entries.reserve(kEntryStep / sizeof(ValueListEntry));
  gMasterLists.texts.reserve(kTextStep);
  gMasterLists.made = true;
}

// Adds one list, either from numbers or from strings with their offsets; numbers win when both are
// given. Kind 2 goes to the master table, every other kind to the run's.
int16_t AddValueList(int16_t listKind, const char* name, int32_t count, const int32_t* offsets, const double* numbers,
                     const char* strings, int32_t stringBytes) {
  ValueTable& t = listKind == 2 ? gMasterLists : gRunLists;
  // A master list that arrives while no master table is open is dropped with result 0, so a script
  // defining one does not fail.
  if (listKind == 2 && !t.made) return 0;
  if (name == nullptr || count < 0 || count > kMaxListValues) return -1;
  try {
    t.made = true;
    ValueListEntry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.count = count;
    // With the values 1 and 2.5 the texts take 2 + 4 bytes, so a first entry runs from 0 to 5 and
    // the next one starts at 6. An entry without texts ends one before its start, which keeps this
    // sum right.
    e.textStart = t.entries.empty() ? 0 : t.entries.back().textEnd + 1;
    std::string texts;
    if (numbers != nullptr) {
      e.kind = 1;
      for (int32_t i = 0; i < count; ++i) {
        char text[64];
        // Numbers are stored as text with six significant digits: 1234567 becomes 1.23457e+06.
        std::snprintf(text, sizeof text, "%g", numbers[i]);
        texts.append(text);
        texts.push_back('\0');
      }
    } else if (strings != nullptr && offsets != nullptr) {
      e.kind = 2;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t at = offsets[i];
        // Offsets are checked before the table's texts or entries change, so a bad one leaves the
        // existing lists intact.
        if (at < 0 || at >= stringBytes) return -1;
        const size_t len = strnlen(strings + at, static_cast<size_t>(stringBytes - at));
        if (static_cast<int32_t>(len) == stringBytes - at) return -1;  // not terminated inside the block
        texts.append(strings + at, len + 1);
      }
    }
    // The texts follow the previous entry's; the gap keeps the start one past the previous end.
    t.texts.resize(static_cast<size_t>(e.textStart), '\0');
    t.texts += texts;
    e.textEnd = e.textStart + static_cast<int32_t>(texts.size()) - 1;
    // Pushed last: if memory runs out earlier, the entry is not listed, and the resize in the next
    // call cuts off any texts left behind.
    t.entries.push_back(e);
  } catch (const std::bad_alloc&) {
    return -1111;
  }
  return 0;
}

namespace {

// The first entry of a table whose name matches: copies of it (text offsets from 0) and its texts.
int32_t CopyValueList(const ValueTable& table, const char* name, bool exactCase, tb::Handle* entryOut,
                      tb::Handle* textsOut) {
  // Both outs are cleared first, so they are nil when nothing matches or memory is short.
  if (entryOut != nullptr) *entryOut = nullptr;
  if (textsOut != nullptr) *textsOut = nullptr;
  if (name == nullptr) return 0;
  for (const ValueListEntry& e : table.entries) {
    // The first match wins, so a later list of the same name stays hidden. Run lists are matched
    // without regard to case, master lists exactly.
    if (exactCase ? std::strcmp(e.name, name) != 0 : !EqualStrNoCase(e.name, name)) continue;
    const int32_t bytes = e.textEnd - e.textStart + 1;
    // The offsets are rebased to the copied texts: an entry from 6 to 9 becomes 0 to 3.
    ValueListEntry copy = e;
    copy.textStart = 0;
    copy.textEnd = bytes - 1;
    tb::Handle entry = NewHdl(sizeof copy);
    tb::Handle texts = NewHdl(bytes > 0 ? bytes : 0);
    if (entry == nullptr || texts == nullptr) {
      DisposeHdl(entry);
      DisposeHdl(texts);
      return -1111;
    }
    std::memcpy(*entry, &copy, sizeof copy);
    if (bytes > 0) std::memcpy(*texts, table.texts.data() + e.textStart, static_cast<size_t>(bytes));
    // A handle passed out belongs to the caller; a copy nobody asked for is disposed of here.
    if (entryOut != nullptr) *entryOut = entry;
    else DisposeHdl(entry);
    if (textsOut != nullptr) *textsOut = texts;
    else DisposeHdl(texts);
    // A list without values also returns 0, like a name not found, but its handles are not nil.
    return e.count;
  }
  return 0;
}

}  // namespace

int32_t GetValueList(const char* name, tb::Handle* entryOut, tb::Handle* textsOut) {
  return CopyValueList(gRunLists, name, false, entryOut, textsOut);
}

int32_t GetMasterValueList(const char* name, tb::Handle* entryOut, tb::Handle* textsOut) {
  return CopyValueList(gMasterLists, name, true, entryOut, textsOut);
}

int32_t CountValueLists(bool master) {
  return static_cast<int32_t>((master ? gMasterLists : gRunLists).entries.size());
}

namespace {

// VALUES of a run: the texts arrive one after the other, each with its terminator.
int16_t PutLibValues(uint8_t mode, const char* name, int32_t n, const double* numbers, tb::Handle texts) {
  if (numbers != nullptr) return AddValueList(mode, name, n, nullptr, numbers, nullptr, 0);
  if (texts == nullptr || *texts == nullptr || n < 0) return 0;
  const int32_t bytes = GetHdlSize(texts);
  std::vector<int32_t> offsets;
  // Rebuilds the offsets by walking the terminators: "a" and "bc" give 0 and 2. Fewer texts than n
  // make a shorter list, and a last text without its terminator is refused by AddValueList.
  for (int32_t at = 0, i = 0; i < n && at < bytes; ++i) {
    offsets.push_back(at);
    at += static_cast<int32_t>(strnlen(*texts + at, static_cast<size_t>(bytes - at))) + 1;
  }
  return AddValueList(mode, name, static_cast<int32_t>(offsets.size()), offsets.data(), nullptr, *texts, bytes);
}

// Empties only the run's lists; the master lists outlast the runs that fill them.
int16_t BeginLibValues() {
  ResetValueLists();
  return 0;
}
// The lists stay in place after the values end, so GetValueList can still read them.
int16_t EndLibValues() { return 0; }

void FillLibValuesSlots(HostCallbacks* slots) {
  if (slots == nullptr) return;
  slots->BeginValues = BeginLibValues;
  slots->EndValues = EndLibValues;
  slots->PutValues = PutLibValues;
}

// The properties slots: DESCRIPTOR and COMPONENT into the listing's collection (windows/crit_text.h),
// coded by the run's POSITION (which a run starts at its part's kind); a position below 0, which no
// run should leave, gives code 0, shown with every kind.
int16_t PutLibDescriptor(const char* text, int16_t position) {
  return AddListDescriptor(text, position < 0 ? int16_t{0} : position);
}

int16_t PutLibComponent(const char* name, const char* unit, double quantity, int16_t flag, int16_t position,
                        int16_t) {
  // The position goes before the flag here, the reverse of the slot's own order. Both are 16-bit,
  // so swapping them would still compile.
  return AddListComponent(name, unit, quantity, position < 0 ? int16_t{0} : position, flag);
}

// Unlike the other fillers this one does not check for nil, so slots must be valid.
void FillLibPropsSlots(HostCallbacks* slots) {
  slots->BeginProps = BeginListCollect;
  slots->EndProps = NoListOp;
  slots->PutDescriptor = PutLibDescriptor;
  slots->PutComponent = PutLibComponent;
}

// Item 0..4 of a part's header for the script host's evaluation of its expressions: the text when
// the item has one, else its stored value.
bool LibPartHdrExpr(int16_t item, int32_t partIndex, double* value, char* text, int32_t textSize) {
  char own[256] = {};
  double stored = 0.0;
  // Both outs are cleared by the call and just one is filled, so value is 0 when the item has an
  // expression. The caller tells the cases apart by whether text is empty.
  if (!GetLibPartNominalDef(item, partIndex, &stored, own)) return false;
  if (value != nullptr) *value = stored;
  if (text != nullptr && textSize > 0) {
    // Cuts the expression to textSize - 1 characters, keeping the last byte for the terminator.
    const size_t len = std::min(strnlen(own, sizeof own), static_cast<size_t>(textSize - 1));
    std::memcpy(text, own, len);
    text[len] = 0;
  }
  return true;
}

}  // namespace

// The script kind makes no difference: every run gets the same services.
void FillLibHostServices(HostCallbacks* slots, int16_t scriptKind) {
  (void)scriptKind;
  if (slots == nullptr) return;
  slots->GetDimFormat = GetDimUnitFormat;
  slots->GetCurStoryName = GetScriptStoryName;
  slots->GetZoneCategory = GetCurRoomCategory;
  slots->FindOpeningByUnId = FindInstanceStory;
  slots->GetZoneRelations = GetZoneRelations;
}

void InstallLibRequestAnswers() {
  RunDriverHooks hooks{};
  hooks.FillHostServices = FillLibHostServices;
  hooks.FillValuesSlots = FillLibValuesSlots;
  hooks.FillPropsSlots = FillLibPropsSlots;
  hooks.GetPartHdrExpr = LibPartHdrExpr;
  SetRunDriverHooks(&hooks);
}

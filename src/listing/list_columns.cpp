/*
 * Fills the running listing's column tables from text items, or from computed entries when an item
 * cannot be used. LoadListColumns goes through the tables in order, lets ReadListColumns parse
 * each one and calls BuiltInListColumns to overwrite a table whose read failed, since a failed
 * read can leave some of its numbers behind. Both sources depend on the working units in force at
 * load time, so a change of length unit or decimals reaches the tables only with another load.
 */
#include "listing/list_columns.h"

#include <cstdlib>
#include <cstring>

#include "base/number_texts.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"

namespace {

constexpr int16_t kColumnList = 512;
constexpr int16_t kColumnNote = 760;
constexpr int32_t kMaxLineWidth = 2550;  // 255 characters

struct ColTableSpec {
  int16_t item;   // the metric item; the imperial one follows
  int16_t count;  // entries read
};
// Row t describes table t, so the order has to match the table codes switched on in
// BuiltInListColumns; each count equals the number of built-in entries of that table.
constexpr ColTableSpec kColTables[kListColTableCount] = {{1, 13}, {15, 12}, {3, 13}, {5, 9},
                                                         {7, 12}, {9, 12},  {11, 3}, {13, 7}};

bool ColumnsImperial() { return GetWorkingUnits().lengthUnit >= 5; }

}  // namespace

void BuiltInListColumns(int32_t t, int16_t* table) {
  for (int32_t i = 0; i < kListColEntries; ++i) table[i] = 0;
  const int16_t d = GetWorkingUnits().lengthDecimals;
  const int32_t A = ColumnsImperial() ? 4 : d + 1;
  const int32_t T = ColumnsImperial() ? 0 : d;
  // With 2 metric decimals A is 3, T is 2 and q is 32, so q + 90 gives 122: 12 wide with 2
  // decimals. Imperial units give q = 40 and thus 130, 13 wide with none.
  const int32_t q = 10 * A + T;  // the width and decimals a quantity adds
  static const int32_t kNone = -1;
  int32_t e[kListColEntries];
  for (int32_t& v : e) v = kNone;
  switch (t) {
    case kWallCols: {
      const int32_t v[] = {80, 50, q + 90, q + 90, q + 90, 80, 140, q + 70, 160, q + 70, 120, 70, 120};
      std::memcpy(e, v, sizeof v);
      break;
    }
    case kColuCols: {
      const int32_t v[] = {80, 50, q + 100, q + 100, 80, 140, q + 70, 160, q + 180, 120, 70, 120};
      std::memcpy(e, v, sizeof v);
      break;
    }
    case kOpeningCols: {
      const int32_t v[] = {320, 40, 150, 80, 140, q + 70, q + 70, q + 70, q + 100, q + 240, 120, 70, 120};
      std::memcpy(e, v, sizeof v);
      break;
    }
    case kFillCols: {
      const int32_t v[] = {100, 50, q + 120, 80, 140, 250, 120, 70, 120};
      std::memcpy(e, v, sizeof v);
      break;
    }
    case kSlabCols: {
      const int32_t v[] = {100, 50, q + 120, q + 120, 80, 140, q + 70, 200, q + 100, 120, 70, 120};
      std::memcpy(e, v, sizeof v);
      break;
    }
    case kRoofCols: {
      const int32_t v[] = {100, 50, q + 120, q + 120, 80, 140, q + 60, 200, T + 100, 120, 70, 120};
      std::memcpy(e, v, sizeof v);
      break;
    }
    case kCompSumCols: {
      const int32_t v[] = {270, 100, T + 120};
      std::memcpy(e, v, sizeof v);
      break;
    }
    case kPropLineCols: {
      const int32_t v[] = {250, q + 80, 30, 10, 190, 50, 60};
      std::memcpy(e, v, sizeof v);
      break;
    }
    default: break;
  }
  for (int32_t i = 0; i < kListColEntries; ++i) table[i] = e[i] == kNone ? 0 : static_cast<int16_t>(e[i]);
}

bool ReadListColumns(int16_t* table, int16_t item, int16_t count) {
  for (int32_t i = 0; i < kListColEntries; ++i) table[i] = 0;
  const int32_t want = count < 0 ? 0 : count > kListColEntries ? kListColEntries : count;
  char text[kNumTextSize];
  if (!GetIndStr(text, kColumnList, static_cast<int16_t>(ColumnsImperial() ? item + 1 : item))) return true;
  int32_t read = 0;
  int32_t sum = 0;
  for (size_t at = 0; read < want && text[at] != '\0';) {
    const char c = text[at];
    if (c == '#') break;
    // Anything but a digit separates numbers, a minus sign included, so "-5" reads as 5.
    if (c < '0' || c > '9') {
      ++at;
      continue;
    }
    // A number: digits, and at most one point followed by digits.
    size_t end = at;
    while (text[end] >= '0' && text[end] <= '9') ++end;
    if (text[end] == '.' && text[end + 1] >= '0' && text[end + 1] <= '9') {
      ++end;
      while (text[end] >= '0' && text[end] <= '9') ++end;
    }
    // As large as the whole text, so even the longest number fits with its terminator.
    char number[kNumTextSize];
    std::memcpy(number, text + at, end - at);
    number[end - at] = '\0';
    const double value = std::strtod(number, nullptr) * 10.0;
    // An entry beyond the whole line's width (or an int16) cannot be a column.
    if (!(value >= 0.0) || value > kMaxLineWidth) return true;
    const int32_t entry = RoundL(value);
    table[read++] = static_cast<int16_t>(entry);
    sum += entry;
    at = end;
  }
  if (read < want || sum > kMaxLineWidth) return true;
  const int16_t d = GetWorkingUnits().lengthDecimals;
  // With 2 current decimals, 12.5 is read as 125 and becomes 122, while 8.2 is read as 82 and
  // stays.
  for (int32_t i = 0; i < read; ++i) {
    // A width written with .5 to .9 shows the current decimals.
    if (table[i] % 10 >= 5) table[i] = static_cast<int16_t>(table[i] / 10 * 10 + d);
  }
  return false;
}

void LoadListColumns() {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  bool noted = false;
  for (int32_t t = 0; t < kListColTableCount; ++t) {
    // A true result means failure, so a table that was read needs nothing more.
    if (!ReadListColumns(run->columns[t], kColTables[t].item, kColTables[t].count)) continue;
    BuiltInListColumns(t, run->columns[t]);
    if (!noted) NoteAlertStr(kColumnNote, 0, true);
    noted = true;
  }
}

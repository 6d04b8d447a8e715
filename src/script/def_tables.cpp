/*
 * Keeps definitions in three growing arrays: an index entry for each definition, a byte pool for
 * names and texts, and the values as doubles. AddDefinition appends to all three, and the lookup
 * functions go through the index to reach the other two. Names and values are laid down in the
 * same order as the entries, which lets TruncDefTable cut the arrays back at a single entry.
 * AddDefString puts texts into the same pool without an index entry. Positions and numbers count
 * from 1, and NewDefTable must succeed before a table is used.
 */
#include "script/def_tables.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "base/string_compare.h"

namespace {

constexpr int32_t kValueStep = 100;
constexpr int32_t kNameStep = 2000;
constexpr int32_t kIndexStep = 100;
constexpr int16_t kFail = -1111;
constexpr size_t kMaxText = 255;

DefIndexEntry* EntryOf(const DefTable* t, int32_t number) {
  return reinterpret_cast<DefIndexEntry*>(DynArrItemPtr(&t->index, number));
}

// Appends a terminated text of at most 255 characters to the pool; its position or -1111.
int32_t AppendText(DefTable* t, const char* text) {
  // A text of 300 characters is stored as its first 255 and a zero, 256 bytes in all, so it fits
  // the buffers CopyPoolText fills.
  size_t n = strnlen(text, kMaxText);
  int32_t count = t->names.count;
  int32_t first = AddDynArrItems(&t->names, static_cast<int32_t>(n + 1));
  if (first < 0) return kFail;
  char* p = DynArrItemPtr(&t->names, first);
  if (p == nullptr) {
    SetDynArrSize(&t->names, count, 0);
    return kFail;
  }
  std::memcpy(p, text, n);
  p[n] = 0;
  return first;
}

// The terminated text at a pool position, cut at the pool's end.
void CopyPoolText(const DefTable* t, int32_t pos, char* out) {
  size_t i = 0;
  for (int32_t k = pos; k <= t->names.count && i < kMaxText; ++k, ++i) {
    char c = *DynArrItemPtr(&t->names, k);
    if (c == 0) break;
    out[i] = c;
  }
  out[i] = 0;
}

}  // namespace

int16_t NewDefTable(DefTable* table) {
  if (table == nullptr) return kFail;
  // Clearing all three arrays before the first one is made lets FreeDefTable run on a table whose
  // later arrays were not reached.
  ClearDynArr(&table->values);
  ClearDynArr(&table->names);
  ClearDynArr(&table->index);
  if (InitDynArr(&table->values, kValueStep, sizeof(double)) != 0 ||
      InitDynArr(&table->names, kNameStep, 1) != 0 ||
      InitDynArr(&table->index, kIndexStep, sizeof(DefIndexEntry)) != 0) {
    FreeDefTable(table);
    return kFail;
  }
  return 0;
}

void FreeDefTable(DefTable* table) {
  if (table == nullptr) return;
  FreeDynArr(&table->values);
  FreeDynArr(&table->names);
  FreeDynArr(&table->index);
}

int32_t AddDefinition(DefTable* table, int32_t key, const char* name, int32_t n, tb::Handle values) {
  if (table == nullptr || name == nullptr || name[0] == 0 || n < 0) return kFail;
  if (n > 0 && (values == nullptr || *values == nullptr || GetHdlSize(values) < n * static_cast<int32_t>(sizeof(double)))) {
    return kFail;
  }
  int32_t oldIndex = table->index.count, oldNames = table->names.count, oldValues = table->values.count;
  // Puts all three counts back, so a definition that fails halfway leaves no index entry without
  // its name or values.
  auto undo = [&]() {
    SetDynArrSize(&table->index, oldIndex, 0);
    SetDynArrSize(&table->names, oldNames, 0);
    SetDynArrSize(&table->values, oldValues, 0);
    return kFail;
  };
  int32_t number = NewDynArrItem(&table->index);
  if (number < 0) return kFail;
  int32_t namePos = AppendText(table, name);
  if (namePos < 0) return undo();
  // Without values the range is empty but still placed. With 5 values held, n = 0 gives first 6
  // and last 5, a count of 0, and TruncDefTable can still derive from it that 5 values come
  // before.
  int32_t first = oldValues + 1;
  if (n > 0) {
    first = AddDynArrItems(&table->values, n);
    if (first < 0) return undo();
    std::memcpy(DynArrItemPtr(&table->values, first), *values, static_cast<size_t>(n) * sizeof(double));
  }
  DefIndexEntry e{key, namePos, first, first + n - 1};
  std::memcpy(EntryOf(table, number), &e, sizeof e);
  return number;
}

int32_t CountDefinitions(const DefTable* table) { return table ? table->index.count : 0; }

int16_t TruncDefTable(DefTable* table, int32_t n) {
  if (table == nullptr) return kFail;
  if (n < 1) {
    ResetDynArr(&table->values);
    ResetDynArr(&table->names);
    ResetDynArr(&table->index);
    return 0;
  }
  if (n >= table->index.count) return 0;
  // The first entry to go marks where its data begins, so everything before that stays. If entry n
  // + 1 has namePos 11 and firstValue 6, then 10 pool bytes and 5 values are kept. Both numbers
  // are read before the index shrinks. Texts that AddDefString added after that entry's name go
  // too.
  const DefIndexEntry* next = EntryOf(table, n + 1);
  int32_t namesKeep = next->namePos - 1;
  int32_t valuesKeep = next->firstValue - 1;
  if (SetDynArrSize(&table->index, n, 0) != 0 || SetDynArrSize(&table->names, namesKeep, 0) != 0 ||
      SetDynArrSize(&table->values, valuesKeep, 0) != 0) {
    return kFail;
  }
  return 0;
}

int16_t GetDefinition(const DefTable* table, int32_t number, int32_t* key, char* name, int32_t* count) {
  if (table == nullptr || number < 1 || number > table->index.count) return kFail;
  const DefIndexEntry* e = EntryOf(table, number);
  if (key != nullptr) *key = e->key;
  if (name != nullptr) CopyPoolText(table, e->namePos, name);
  if (count != nullptr) *count = e->lastValue - e->firstValue + 1;
  return 0;
}

int16_t GetDefValues(const DefTable* table, int32_t number, tb::Handle values) {
  if (table == nullptr || number < 1 || number > table->index.count) return kFail;
  const DefIndexEntry* e = EntryOf(table, number);
  int32_t n = e->lastValue - e->firstValue + 1;
  // A definition without values succeeds before the handle is looked at, so nil will do for it.
  if (n <= 0) return 0;
  if (values == nullptr || *values == nullptr || GetHdlSize(values) < n * static_cast<int32_t>(sizeof(double))) {
    return kFail;
  }
  std::memcpy(*values, DynArrItemPtr(&table->values, e->firstValue), static_cast<size_t>(n) * sizeof(double));
  return 0;
}

int32_t FindDefinition(const DefTable* table, int32_t key, const char* name) {
  if (table == nullptr || name == nullptr) return kFail;
  char have[kMaxText + 1];
  // AddDefinition does not refuse a name already present; searching from the end makes the latest
  // definition of a kind and name hide the earlier ones.
  for (int32_t i = table->index.count; i >= 1; --i) {
    const DefIndexEntry* e = EntryOf(table, i);
    if (e->key != key) continue;
    CopyPoolText(table, e->namePos, have);
    if (EqualStrNoCase(have, name)) return i;
  }
  return kFail;
}

int32_t AddDefString(DefTable* table, const char* text) {
  if (table == nullptr || text == nullptr || text[0] == 0) return kFail;
  return AppendText(table, text);
}

int16_t GetDefString(const DefTable* table, char* destination, int32_t position) {
  // A position inside a text is accepted as well and yields the rest of that text.
  if (table == nullptr || destination == nullptr || position < 1 || position > table->names.count) return kFail;
  CopyPoolText(table, position, destination);
  return 0;
}

/*
 * Keeps the arrays of one running listing, which the array functions reach through a single
 * file-wide pointer. A run has to be made current first; its arrays are then allocated, emptied
 * between stories and disposed while the pointer still names that run. The switches change the
 * current run's settings, or the user's when no run is current. The two text functions at the end
 * use no run at all.
 */
#include "listing/list_val_arrays.h"

#include <cstring>

#include "base/cursors.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "listing/list_run.h"
#include "listing/wall_val_qty.h"
#include "platform/toolbox/memory.h"

namespace {

ListRun* gCurListRun = nullptr;

void ForgetValArray(ListValArray* a) {
  a->data = nullptr;
  a->count = 0;
  a->capacity = 0;
}

void NewValArray(ListValArray* a) {
  a->data = tb::NewHandle(0);
  a->count = 0;
  a->capacity = 0;
}

void DisposeValHandle(tb::Handle* h) {
  if (*h != nullptr) tb::DisposeHandle(*h);
  *h = nullptr;
}

// The settings the switches act on: the running listing's copy, else the user's settings.
ListSettings* SwitchedListSets() {
  ListRun* run = CurListRun();
  return run != nullptr ? &run->sets : &ListSets();
}

}  // namespace

ListRun* CurListRun() { return gCurListRun; }
// Only the pointer changes: the previous run is not freed and its arrays stay allocated, so they
// have to be disposed before another run is set.
void SetCurListRun(ListRun* run) { gCurListRun = run; }

void ForgetListValArrays() {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  for (ListValArray& a : run->vals) ForgetValArray(&a);
  ForgetValArray(&run->compSums);
  run->idList = nullptr;
  run->idCount = 0;
  run->idUsed = 0;
  run->wallJoins = nullptr;
  for (int32_t i = 0; i < kListKeyFiles; ++i) {
    run->keyFileTexts[i] = nullptr;
    run->keyFilePending[i] = 1;
  }
}

void NewListValArrays() {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  // Forgetting drops the handles without freeing them, so arrays from an earlier call must already
  // have been disposed here.
  ForgetListValArrays();
  for (ListValArray& a : run->vals) NewValArray(&a);
  NewValArray(&run->compSums);
  run->idList = tb::NewHandle(0);
  run->idCount = 0;
  run->idUsed = 0;
}

void DisposeListValArrays() {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  for (ListValArray& a : run->vals) DisposeValHandle(&a.data);
  DisposeValHandle(&run->compSums.data);
  DisposeValHandle(&run->idList);
  for (tb::Handle& h : run->keyFileTexts) DisposeValHandle(&h);
  // Has to come before the forgetting, which sets wallJoins to null without freeing it.
  FreeWallJoinIndex(run);
  ForgetListValArrays();
}

void EmptyListValArrays() {
  ListRun* run = CurListRun();
  SpinBusyCursor();
  if (run == nullptr) return;
  for (ListValArray& a : run->vals) {
    if (a.data != nullptr) {
      const int32_t size = tb::GetHandleSize(a.data);
      // Clears the whole allocation and not just the counted entries, so a slot filled again for
      // the next story starts from zero bytes.
      if (size > 0) std::memset(*a.data, 0, static_cast<size_t>(size));
    }
    a.count = 0;
  }
  if (run->compSums.data != nullptr) {
    // Only entries the handle holds: a count beyond it is not trusted.
    const int32_t held = tb::GetHandleSize(run->compSums.data) / static_cast<int32_t>(sizeof(CompSum));
    // The count itself stays as it is, because the entries carry their totals on into the next
    // story.
    const int32_t n = run->compSums.count < held ? run->compSums.count : held;
    for (int32_t i = 0; i < n; ++i) {
      CompSum e;
      std::memcpy(&e, *run->compSums.data + i * sizeof(CompSum), sizeof e);
      e.storyKey = kStorySumKey;
      e.storyQty = 0.0;
      e.storyQty2 = 0.0;
      std::memcpy(*run->compSums.data + i * sizeof(CompSum), &e, sizeof e);
    }
  }
  run->idCount = 0;
  run->idUsed = 0;
  FreeWallJoinIndex(run);  // gathered again for the next story
  SpinBusyCursor();
}

void SetAllListKinds() {
  ListSettings* sets = SwitchedListSets();
  for (int16_t n = 12; n <= 19; ++n) SetListFlag(sets, n, true);
}

void SetAllListItems() {
  SetAllListKinds();
  ListSettings* sets = SwitchedListSets();
  // Items 7 to 11 and those above 53 keep whatever value they had.
  for (int16_t n = 3; n <= 6; ++n) SetListFlag(sets, n, true);
  for (int16_t n = 20; n <= 53; ++n) SetListFlag(sets, n, true);
}

char* GetLabelTextOf(int32_t labelInd, uint8_t* autoByte, char* text) {
  if (autoByte != nullptr) *autoByte = 255;
  if (text == nullptr) return text;
  text[0] = '\0';
  if (labelInd < 1 || labelInd > GetElemCount(kLabelType, nullptr, false)) return text;
  Label rec;
  std::memcpy(&rec, GetLabelRec(labelInd), sizeof rec);
  if (rec.head.state <= 0) return text;
  // From here on the label's own byte is reported, even when its text is then left empty as too
  // long or blank.
  if (autoByte != nullptr) *autoByte = rec.textMode;
  // Bounded by the field size, so a text that fills the field without a terminator is not read
  // past its end.
  const size_t n = strnlen(rec.text, sizeof rec.text);
  if (n > 25) return text;  // longer than the listing's 25 characters
  std::memcpy(text, rec.text, n);
  text[n] = '\0';
  if (IsBlankText(text)) text[0] = '\0';
  return text;
}

bool IsBlankText(const char* text) {
  if (text == nullptr) return true;
  for (const char* p = text; *p != '\0'; ++p) {
    // Bytes from 0x80 up are negative here and count as blank: 0xE9 reads as -23.
    if (static_cast<signed char>(*p) > 32) return false;
  }
  return true;
}

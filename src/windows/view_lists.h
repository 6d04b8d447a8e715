// The stored views of the drawing windows: one view list per floor-plan window, and per section for
// the section windows (kept with the section's owner window and key, so that a list outlives the
// closing of its section window while the section exists). Entry 0 is the current view (the top of
// the window's zoom history), entry 1 its base view (the history's entry 0), entries 2 and up the
// views the user stored, in order.
//
// A list keeps three handles as the plan file carries them: count boxes of 32 bytes (xMin, yMin,
// xMax, yMax), count 32-bit offsets into the names block, and the names block of zero-terminated
// names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

constexpr int32_t kViewBoxSize = 32;
constexpr int32_t kMaxViewName = 255;
constexpr int32_t kFixedViews = 2;

void InitQuickViews();
// The window and key a drawing window's list (and its previews) are kept under: a floor-plan window
// itself with key 0, a section window's owner window with the section's key; false for other kinds.
bool ViewListOwner(tb::WindowPtr window, tb::WindowPtr* owner, int32_t* key);
// The window and key of the current list; false when none is current.
bool CurViewListOwner(tb::WindowPtr* owner, int32_t* key);
// A list with the two fixed entries for a drawing window (kind 20, or 22 with the section's key);
// the list becomes current when none is. A list that exists already is kept.
void NewViewList(tb::WindowPtr window, int16_t kind, int32_t key);
// Makes the window's list current (for a section window: its owner's list of its key) and refreshes
// its fixed entries from the zoom history when the window is the context window.
void SelectViewList(tb::WindowPtr window);
// A closing window: a plan window's lists all go; a section window's list is kept for its section.
// With a key above 0 the list of that section goes.
void DropViewLists(tb::WindowPtr window, int32_t key);
// The lists of sections whose key is not in the zero-terminated list go.
void DropSectionViewLists(const int32_t* keys);

// The current list: its count (0 none), an entry's box and name (false outside the list).
int32_t CurViewCount();
bool GetViewEntry(int32_t entry, Box* box, char* name, int32_t room);
int32_t GetSelectedView();
void SelectView(int32_t entry);
// The name offered for the next stored view: "#n" and the list's default word.
void DefaultViewName(char* out, int32_t room);
// Appends a view of the box (an empty name takes the default word) and selects it; false when the
// list cannot grow (nothing changes).
bool AddStoredView(const Box& box, const char* name);
// The current view stored under a name (the selected entry's box for entries 0 and 1).
bool StoreCurrentView(const char* name);
// Removes stored view entry (2 and up); the selection goes to entry 0 when it was selected.
bool DeleteView(int32_t entry);
// Zooms the context window to the entry's box; entry 1 then selects entry 0.
bool ShowStoredView(int32_t entry);
// After a redraw: entry 0 follows the zoom history, and a selection whose box no longer is the
// shown one gives way to entry 0.
void UpdQuickViewsRect(tb::GrafPtr window, int16_t kind, int16_t story);

// The plan file's access. GetQuickView gives the list of a window and key (count 0 when none): the
// three handles (the store keeps them) and the format version 2. StoreQuickViews replaces the
// window's stored views by entries from..count-1 of the given handles, after checking every count,
// offset and name against the handles' sizes; false (the list unchanged) when they do not hold.
struct QuickViewBlock {
  int32_t key = 0;
  int32_t count = 0;
  int16_t version = 2;
  tb::Handle boxes = nullptr;
  tb::Handle offsets = nullptr;
  tb::Handle names = nullptr;
};
bool GetQuickView(tb::WindowPtr window, int32_t key, QuickViewBlock* out);
// The stored views of entries from..count-1 of a plan file's three blocks, each checked: count and
// from against the blocks' sizes, each name offset inside the names block, each name ended within
// 255 characters, each box finite. False (out emptied) when any check fails.
struct StoredView {
  Box box;
  std::string name;
};
bool ReadQuickViewBlocks(int32_t count, int32_t from, const uint8_t* boxes, int64_t boxBytes, const uint8_t* offsets,
                         int64_t offsetBytes, const uint8_t* names, int64_t nameBytes, std::vector<StoredView>* out);
bool StoreQuickViews(tb::WindowPtr window, int32_t key, int32_t count, int32_t from, tb::Handle boxes,
                     tb::Handle offsets, tb::Handle names);

void SuspendQuickViews();
void ResumeQuickViews();
bool QuickViewsSuspended();

int32_t CountViewLists();
void ResetViewLists();

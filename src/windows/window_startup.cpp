#include "windows/window_startup.h"

#include <cstdio>
#include <cstring>

#include "base/handle_utils.h"
#include "platform/toolbox/memory.h"
#include "windows/input_stack.h"
#include "windows/palettes.h"
#include "windows/progress_win.h"
#include "windows/quick_views_palette.h"
#include "windows/scroll_bars.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_seams.h"

namespace {

constexpr int32_t kZoomEntries = 20;
constexpr int32_t kZoomEntrySize = 32;
constexpr int32_t kPromptEntries = 5;
constexpr int32_t kPromptEntrySize = 40;
constexpr int32_t kNumberedEntrySize = 44;
constexpr int32_t kNumberedNameOffset = 12;

tb::Handle gZoomHistory = nullptr;
tb::Handle gPromptTable = nullptr;
TextDelimiters gDelimiters{};

}  // namespace

bool NewWinListRecord() { return NewViewGlobals(); }

bool NewZoomHistory() {
  KillHandle(&gZoomHistory);
  return NewHandleClearErr(&gZoomHistory, kZoomEntries * kZoomEntrySize) == 0;
}

bool NewPromptTable() {
  KillHandle(&gPromptTable);
  if (NewHandleClearErr(&gPromptTable, kPromptEntries * kPromptEntrySize) != 0) return false;
  const int16_t none = 32767;
  for (int32_t i = 0; i < kPromptEntries; ++i) std::memcpy(*gPromptTable + i * kPromptEntrySize + 2, &none, 2);
  return true;
}

tb::Handle ZoomHistoryRecord() { return gZoomHistory; }
tb::Handle PromptTableRecord() { return gPromptTable; }

void DisposeWinStartRecords() {
  DisposeWinList();
  DisposeViewGlobals();
  KillHandle(&gZoomHistory);
  KillHandle(&gPromptTable);
}

void InitViewStateModule() { InitInputStateStack(); }

void InitSmallWins() {
  // The progress window's record and texts, and the scrolling's nested count, update region and
  // steps (10 pixels an arrow, 45 % a page). The loading window, the picture viewers and the
  // QuickViews palette are windows of the window list, made when first asked for.
  InitProgressState();
  ResetScrollBars();
}
void OpenStoredViewsPalette() {
  // Left open at the last quit (its shown flag read with the preferences): made again now, shown
  // when a window it suits comes in front.
  if (GetPaletteShownFlag(kQuickViewsKind, 0)) OpenQuickViewsPalette(false);
}

void SetTextDelimiters(const TextDelimiters& delimiters) { gDelimiters = delimiters; }
const TextDelimiters& GetTextDelimiters() { return gDelimiters; }

void FillNumberedMenu(tb::MenuHandle menu, tb::Handle table, int16_t count, bool withNumbers) {
  if (menu == nullptr || table == nullptr || count <= 0) return;
  if (tb::GetHandleSize(table) < (count + 1) * kNumberedEntrySize) return;
  for (int16_t i = 0; i < count; ++i) {
    const char* entry = *table + i * kNumberedEntrySize;
    int16_t number = 0;
    std::memcpy(&number, entry + 2, 2);
    char name[32];
    std::memcpy(name, entry + kNumberedNameOffset, sizeof name);
    name[sizeof name - 1] = '\0';
    char text[64];
    if (withNumbers) {
      std::snprintf(text, sizeof text, "%d %s", number, name);
    } else {
      std::snprintf(text, sizeof text, "%s", name);
    }
    // A placeholder item named afterwards, so that characters of the name are never read as the
    // Menu Manager's item metacharacters.
    tb::insertmenuitem(menu, "x", i);
    tb::setmenuitemtext(menu, static_cast<int16_t>(i + 1), text);
  }
}

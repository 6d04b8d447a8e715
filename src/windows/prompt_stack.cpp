/*
 * Keeps a fixed-size stack of prompts, each a string list and an index, and shows the top one as
 * the status message and in the Info box's prompt line. With an empty stack the Info box's own
 * prompt is used, unless a tool input runs or something is selected. The pair last drawn is
 * remembered, so that ShowPrompt skips a repeat. Pushing only changes the stack, so ShowPrompt has
 * to follow; the pops call it themselves.
 */
#include "windows/prompt_stack.h"

#include <cstring>

#include "base/string_lists.h"
#include "database/selection.h"
#include "platform/emulation/status_line.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/textedit.h"
#include "shell/main_loop.h"
#include "shell/loop_tool_state.h"
#include "windows/info_box.h"
#include "windows/window_list.h"

namespace {

tb::Handle gStack = nullptr;  // kPromptStackSize entries
int16_t gTop = -1;
// The pair last drawn in the Info box's prompt line.
int16_t gDrawnList = 0;
int16_t gDrawnIndex = 0;
bool gDrawnAnything = false;

PromptEntry* Entries() { return gStack != nullptr ? reinterpret_cast<PromptEntry*>(*gStack) : nullptr; }

bool EnsureStack() {
  if (gStack != nullptr) return true;
  gStack = tb::NewHandleClear(static_cast<tb::Size>(kPromptStackSize * sizeof(PromptEntry)));
  return gStack != nullptr;
}

// An input of the tools runs: a point input, a text being typed, a transform or handle edit.
bool ToolInputRuns() {
  const MainLoopState& s = LoopState();
  const LoopToolState& t = LoopTools();
  return s.firstPointInput != 0 || s.furtherPointInput != 0 || t.transformInput || t.handleEdit ||
         (ToolCode() == kTextTool && t.textInput == 3);
}

// The Info box's prompt line (item 10) while the palette is open, visible and shows the line.
tb::DialogPtr PromptLineDialog(tb::Rect* box) {
  tb::DialogPtr dlg = FindWinOfNumber(10, kInfoBoxPaletteNumber);
  if (dlg == nullptr || InfoBoxPaletteLook().promptLine == 0) return nullptr;
  if (reinterpret_cast<tb::WindowPeek>(dlg)->visible == 0) return nullptr;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(dlg, kInfoPromptItem, &type, &h, box);
  return dlg;
}

void DrawPromptLine(const char* text) {
  tb::Rect box{};
  tb::DialogPtr dlg = PromptLineDialog(&box);
  if (dlg == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(dlg);
  tb::Rect inner = box;
  tb::InsetRect(&inner, 1, 1);
  tb::EraseRect(&box);
  tb::TETextBox(text, static_cast<int32_t>(std::strlen(text)), &inner, 0);
  tb::SetPort(saved);
}

}  // namespace

void PushPrompt(int16_t listId, int16_t index, uint8_t keep) {
  // A push onto a full stack, or without memory for it, is dropped.
  if (gTop >= kPromptStackSize - 1 || !EnsureStack()) return;
  ++gTop;
  Entries()[gTop] = PromptEntry{listId, index, keep, 0};
}

void PopPrompt() {
  if (gTop >= 0) --gTop;
  ShowPrompt();
}

void PopTransientPrompt() {
  // An entry pushed with keep set stays on top; it takes PopPrompt to remove it.
  if (gTop >= 0 && Entries()[gTop].keep == 0) --gTop;
  ShowPrompt();
}

void ResetPromptStack() {
  gTop = -1;
  gDrawnList = 0;
  gDrawnIndex = 0;
  gDrawnAnything = false;
}

int16_t PromptStackTop() { return gTop; }

PromptEntry GetPromptEntry(int16_t level) {
  if (level < 0 || level > gTop || Entries() == nullptr) return PromptEntry{};
  return Entries()[level];
}

void GetPromptToShow(int16_t* list, int16_t* index) {
  int16_t l = 0, i = 0;
  if (gTop >= 0) {
    l = Entries()[gTop].listId;
    i = Entries()[gTop].index;
  } else if (!ToolInputRuns() && CurSelList().count == 0) {
    // Both values stay 0, meaning no prompt, when an input runs or a selection exists.
    GetInfoBoxPrompt(&l, &i);
  }
  if (list != nullptr) *list = l;
  if (index != nullptr) *index = i;
}

void GetDrawnPrompt(int16_t* list, int16_t* index) {
  if (list != nullptr) *list = gDrawnList;
  if (index != nullptr) *index = gDrawnIndex;
}

void ForgetDrawnPrompt() {
  gDrawnList = 0;
  gDrawnIndex = 0;
  gDrawnAnything = false;
}

void ShowPrompt() {
  int16_t list = 0, index = 0;
  GetPromptToShow(&list, &index);
  if (gDrawnAnything && list == gDrawnList && index == gDrawnIndex) return;
  char text[256] = {};
  // Index 0 or a string that can't be found gives an empty text, which clears the line.
  if (index != 0 && !GetIndStr(text, list, index)) text[0] = '\0';
  emu::SetDefStatusMessage(text);
  tb::Rect box{};
  // Without a visible prompt line the pair is not recorded, so a later call tries again.
  if (PromptLineDialog(&box) == nullptr) return;
  DrawPromptLine(text);
  gDrawnList = list;
  gDrawnIndex = index;
  gDrawnAnything = list != 0 || index != 0;
}

void UpdPrompt() {
  if (gTop >= 0 || ToolInputRuns()) return;
  int16_t list = 0, index = 0;
  GetInfoBoxPrompt(&list, &index);
  const bool selection = CurSelList().count > 0;
  // With a selection, a prompt still on show has to be cleared; without one, the line is redrawn
  // only if the pair has changed. Forgetting the drawn pair keeps ShowPrompt from skipping the
  // work.
  if (selection ? gDrawnAnything : (list != gDrawnList || index != gDrawnIndex)) {
    ForgetDrawnPrompt();
    ShowPrompt();
  }
}

void DisposePromptStack() {
  if (gStack != nullptr) tb::DisposeHandle(gStack);
  gStack = nullptr;
  // The top must go back to -1 with the block, since Entries() is nil from here on.
  ResetPromptStack();
}

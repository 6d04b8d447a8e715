/*
 * Shows a progress window for loading, with a bar that fills by steps. The phase, set beforehand,
 * chooses between the full dialog with its texts and a smaller one whose line of text is the phase
 * itself. The bar's geometry and position live in a record attached to the window, which is looked
 * up again on each call, so drawing after the window has gone does nothing. Opening replaces an
 * earlier window and ends with a full draw; later steps repaint only the bar.
 */
#include "windows/loading_win.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "base/text_measure.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/progress_win.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr WinKind kLoadingKind = 9;
constexpr size_t kFolderTextLimit = 250;

tb::WindowPtr gWin = nullptr;
// 0 selects the full dialog; any other value selects the phase dialog and is also the index of its
// text in kLoadingTextList.
int16_t gPhase = 0;

tb::Handle ItemHandle(tb::WindowPtr w, int16_t item, tb::Rect* box = nullptr) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (box != nullptr) *box = r;
  return h;
}

void SetText(tb::WindowPtr w, int16_t item, const char* text) {
  if (tb::Handle h = ItemHandle(w, item)) tb::setdialogitemtext(h, text);
}

void SetListText(tb::WindowPtr w, int16_t item, int16_t index) {
  char text[256] = {};
  // An index of 0 or less leaves the text empty, which clears the item.
  if (index > 0) GetIndStr(text, kLoadingTextList, index);
  SetText(w, item, text);
}

// The names of the library folders, joined with "; " while the text stays within 250 characters,
// cut to the item's width.
void SetFolderText(tb::WindowPtr w, int16_t item) {
  std::string joined;
  tb::Handle list = ActiveLibList();
  const int32_t count = list != nullptr ? CountDirList(list) : 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t dirID = 0;
    int16_t vRefNum = 0;
    char name[kDirListNameBytes] = {};
    const int32_t found = FindValidDirListItem(list, i, &dirID, &vRefNum, name);
    if (found < 0) break;
    // The search goes on after the entry returned: a result of 2 makes the next one start at 3.
    i = found;
    const std::string next = joined.empty() ? std::string(name) : joined + "; " + name;
    // A name that does not fit is left out whole and ends the list. The separator counts too: 245
    // characters plus "; " and a name of four make 251, which is too long.
    if (next.size() > kFolderTextLimit) break;
    joined = next;
  }
  char text[256] = {};
  std::strncpy(text, joined.c_str(), sizeof text - 1);
  tb::Rect box{};
  ItemHandle(w, item, &box);
  TruncStrWidth(text, static_cast<int16_t>(box.right - box.left));
  SetText(w, item, text);
}

void FillBarTo(LoadingRec* rec) {
  // Works on a copy, so the stored rectangle keeps its frame; the inset of 1 on each side matches
  // the 2 taken off barWidth.
  tb::Rect inside = rec->barRect;
  tb::InsetRect(&inside, 1, 1);
  FillBar(&inside, rec->barPos);
}

}  // namespace

tb::WindowPtr GetLoadingWin() {
  // A window closed by the window manager (closing all windows) is forgotten here.
  if (gWin != nullptr && GetWinListIndex(gWin) < 0) gWin = nullptr;
  return gWin;
}

// The pointer leads into a relocatable block, so fetch it anew rather than keep it.
LoadingRec* GetLoadingRec() {
  tb::WindowPtr w = GetLoadingWin();
  tb::Handle h = w != nullptr ? GetWinData(w) : nullptr;
  if (h == nullptr || *h == nullptr || tb::GetHandleSize(h) < static_cast<int32_t>(sizeof(LoadingRec))) return nullptr;
  return reinterpret_cast<LoadingRec*>(*h);
}

void OpenLoadingWin(int32_t stepCount, int16_t textIndex, char kindLetter, int32_t durationMillis, bool text9,
                    bool text13, bool text14) {
  CloseLoadingWin();
  tb::Handle h = NewHdlClear(static_cast<int32_t>(sizeof(LoadingRec)));
  if (h == nullptr) return;
  const int16_t dlg = gPhase == 0 ? kLoadingDialog : kLoadingPhaseDialog;
  tb::WindowPtr w = OpenTemplateWin(dlg, nullptr, nullptr, kLoadingKind, 0, nullptr, 0, nullptr);
  if (w == nullptr) {
    // The window has not taken the record yet, so it is freed here.
    DisposeHdl(h);
    return;
  }
  SetWinData(w, h);
  gWin = w;
  auto* rec = new (*h) LoadingRec{};
  rec->dlgId = dlg;
  rec->stepCount = std::max<int32_t>(stepCount, 0);
  ItemHandle(w, dlg == kLoadingDialog ? 2 : 1, &rec->barRect);
  // Width inside the frame: a bar from 10 to 212 has 200 pixels to fill.
  rec->barWidth = static_cast<int16_t>(std::max(0, rec->barRect.right - rec->barRect.left - 2));
  tb::SetPort(w);
  if (dlg == kLoadingDialog) {
    if (tb::Handle stop = ItemHandle(w, 1)) tb::SetControlReference(reinterpret_cast<tb::ControlHandle>(stop), kProgressStopRef);
    if (!text9) tb::HideDialogItem(w, 9);
    int16_t index = textIndex;
    // The letter moves the index to another group of texts: index 2 becomes 5 for C and 8 for P,
    // and stays 2 otherwise.
    if (kindLetter == 'C') index = static_cast<int16_t>(index + 3);
    else if (kindLetter == 'P') index = static_cast<int16_t>(index + 6);
    SetListText(w, 10, index);
    SetFolderText(w, 11);
    char duration[256] = {};
    if (durationMillis > 0) FormatMillis(duration, sizeof duration, "", durationMillis, "");
    SetText(w, 12, duration);
    if (!text13) tb::HideDialogItem(w, 13);
    if (!text14) tb::HideDialogItem(w, 14);
  } else {
    SetListText(w, 2, gPhase);
  }
  tb::ShowWindow(w);
  tb::SelectWindow(w);
  DrawLoadingBar(0);
}

void CloseLoadingWin() {
  tb::WindowPtr w = GetLoadingWin();
  // Forgotten before closing, so a call made during the close finds no loading window.
  gWin = nullptr;
  if (w != nullptr) CloseOneWin(w, false);
}

void DrawLoadingBar(int32_t step) {
  tb::WindowPtr w = GetLoadingWin();
  LoadingRec* rec = GetLoadingRec();
  if (w == nullptr || rec == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  if (step > 0) {
    rec->step = std::min(step, rec->stepCount);
    // Step 3 of 8 on a width of 200 gives 75. The 64-bit product cannot overflow, and a step count
    // of 0 keeps the bar empty.
    int64_t pos = rec->stepCount > 0 ? static_cast<int64_t>(rec->step) * rec->barWidth / rec->stepCount : 0;
    pos = std::min<int64_t>(pos, rec->barWidth);
    // Steps that do not move the bar by a whole pixel draw nothing.
    if (pos == rec->barPos) {
      tb::SetPort(saved);
      return;
    }
    rec->barPos = static_cast<int16_t>(pos);
  } else {
    // A step of 0 or less repaints the whole window and keeps the bar's position.
    tb::DrawDialog(w);
    tb::ValidRect(&w->portRect);
    FrameBar(&rec->barRect);
  }
  FillBarTo(rec);
  tb::HiliteWindow(w, tb::kTrue);
  tb::SetPort(saved);
}

void SetLoadingPhase(int16_t item) {
  switch (item) {
    case 1: gPhase = 11; break;
    case 2: gPhase = 12; break;
    case 3: gPhase = 13; break;
    case 4: gPhase = 14; break;
    case 6: gPhase = 15; break;
    // A negative item names the text directly, so -7 gives 7; INT16_MIN is excluded because its
    // negation does not fit. Others, such as 5, give 0.
    default: gPhase = item < 0 && item > INT16_MIN ? static_cast<int16_t>(-item) : 0; break;
  }
  tb::WindowPtr w = GetLoadingWin();
  LoadingRec* rec = GetLoadingRec();
  // Only an open phase dialog is updated, as item 2 of the full dialog is the bar.
  if (w != nullptr && rec != nullptr && rec->dlgId == kLoadingPhaseDialog) {
    SetListText(w, 2, gPhase);
    tb::SetPort(w);
    tb::DrawDialogItem(w, 2);
  }
}

int16_t GetLoadingPhase() { return gPhase; }

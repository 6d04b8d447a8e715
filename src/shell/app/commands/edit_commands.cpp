// The Edit menu's handler: each clipboard command goes to the owner of what the front window holds
// (the plan's selection, the text being typed on the plan, a text window, a picture, the 3D picture,
// the library part editor, the element data windows), select all by the window's class, and the
// element commands of items 17 to 29.
//
// The plan clipboard, the pictures' and 3D picture's clipboard, the library part editor and the
// element data windows are not built yet: their commands record their call (base/standin_calls.h).
#include <algorithm>
#include <cstring>

#include "library/editor/ed_dialog.h"
#include "edit/crit_palette.h"
#include "windows/crit_win.h"
#include "base/cursors.h"
#include "base/standin_calls.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/undo_log.h"
#include "edit/adjust_command.h"
#include "edit/resize_command.h"
#include "edit/select_criteria.h"
#include "edit/split_command.h"
#include "edit/trim_command.h"
#include "edit/xform_commands.h"
#include "planfile/clip_commands.h"
#include "planfile/plan_edit_seams.h"
#include "planfile/pict_paste.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "shell/app/commands/menu_commands.h"
#include "dialogs/settings/display_opts_dlg.h"
#include "dialogs/settings/fit_options_dlg.h"
#include "shell/menu_dispatch.h"
#include "shell/story_menu_items.h"
#include "tools/marquee_tool.h"
#include "tools/loop_tools.h"
#include "windows/text_win_cmds.h"
#include "windows/window_updates.h"

namespace {

// Window kinds: the plan-type windows (floor plan, symbol, section, area calculation, detail), the 3D
// windows, the picture windows, the text windows (40 read-only), the library part editor and the
// element data windows.
constexpr int16_t kPlanKind = 20;
constexpr int16_t kSymbolKind = 21;
constexpr int16_t kSectionKind = 22;
constexpr int16_t kAreaCalcKind = 23;
constexpr int16_t kDetailKind = 24;
constexpr int16_t kReadOnlyTextKind = 40;
constexpr int16_t kLibPartEdKind = 50;
constexpr int16_t kTextClass = 3;
constexpr int16_t kPictureClass = 4;
// A text line holds at most 251 characters; a longer one is broken after 250.
constexpr int16_t kMaxLineChars = 251;
constexpr int16_t kBreakAfter = 250;

bool IsPlanTypeKind(int16_t kind) { return kind >= kPlanKind && kind <= kDetailKind; }
bool IsDrawingKind(int16_t kind) { return kind == kPlanKind || kind == kSymbolKind || kind == kSectionKind; }
bool IsTextKind(int16_t kind) {
  return (kind >= 35 && kind <= 39) || (kind >= 41 && kind <= 49) || kind == 51;
}
bool IsDataWinKind(int16_t kind) { return kind >= 52 && kind <= 56; }

// A window that belongs to the system (a desk accessory) has a negative window kind.
bool SystemWindowInFront() {
  tb::WindowPtr front = tb::FrontWindow();
  return front != nullptr && reinterpret_cast<tb::WindowPeek>(front)->windowKind < 0;
}

// The replay of the undo log is the editor's; the log hands it over through its table of services.
void ReplayStep(int16_t dir) {
  const UndoDbProcs& procs = GetUndoDbProcs();
  if (procs.doUndoRedo != nullptr) procs.doUndoRedo(dir, &CurUndoLog().position);
}

// A text is being typed on the plan: the text tool is current and its field is up.
bool TextInputRuns() {
  const LoopToolState& tools = LoopTools();
  return ToolCode() == kTextTool && tools.textFieldExists && TextFieldTE() != nullptr;
}

void Record(const char* name, int32_t value = 0) { RecordStandInCall(name, value); }

// Cut (5) and copy (6) of the windows that are not text windows.
void CopyOrCut(int16_t cmd, int16_t kind) {
  if (IsDrawingKind(kind) || kind == kDetailKind) {
    if (TextInputRuns()) DoTextEditCmd(cmd, 0);
    else PlanEditCmd(cmd);
  } else if (kind == kAreaCalcKind) {
    if (cmd == 6) PlanEditCmd(6);
    else Beep(1);
  } else if (kind == 27 || kind == 28) {
    // The 3D picture goes out through the vector output options.
    if (DoDisplayOptsDlg(false, 0, false)) Copy3DView();
  } else if (kind == 30) {
    CopyWinImage();
  } else if (kind == 31) {
    CopyWinImage();
    if (cmd == 5) Record("ClearPictWin", kind);
  } else if (IsTextKind(kind)) {
    if (cmd == 5) CutTextWin();
    else CopyTextWin();
  } else if (kind == kReadOnlyTextKind) {
    if (cmd == 6) CopyTextWin();
    else Beep(1);
  } else if (kind == kLibPartEdKind) {
    if (cmd == 5) EdCut();
    else EdCopy();
  } else if (IsDataWinKind(kind)) {
    Record(cmd == 5 ? "DataWinCut" : "DataWinCopy", kind);
  }
}

// The element commands of items 17 to 21, entries of the element editing: Resize (a stretch of the
// marquee's contents without a selection), Split, Adjust and Trim run; the others record their call.
void ElemEditItem(int16_t item) {
  switch (item) {
    case 17: DoResize(false, false); return;
    case 18: DoSplitCmd(); return;
    case 19: DoAdjustCmd(); return;
    case 20: DoTrimCmd(false, Coord{}); return;
  }
  static const char* const kNames[] = {"SelTransformCmd", "SelEditCmd1", "SelEditCmd2", "SelEditCmd3",
                                       "TransformSel1"};
  if (item >= 17 && item <= 21) Record(kNames[item - 17], item);
}

}  // namespace

void UndoCmd() {
  const int16_t kind = FrontWinKind();
  if (IsDrawingKind(kind) || kind == kDetailKind) ReplayStep(-1);
  else if (kind == kAreaCalcKind || kind == kReadOnlyTextKind) Beep(1);
  else if (IsTextKind(kind)) UndoTextWin();
  // Kinds 25 to 34 (3D, pictures) and the library part editor have nothing to undo here.
}

void RedoCmd() {
  if (IsPlanTypeKind(FrontWinKind())) ReplayStep(1);
}

void CutCmd() { CopyOrCut(5, FrontWinKind()); }
void CopyCmd() { CopyOrCut(6, FrontWinKind()); }

void PasteCmd() {
  const int16_t kind = FrontWinKind();
  if (IsDrawingKind(kind)) {
    if (TextInputRuns()) DoTextEditCmd(7, 0);
    else PasteToPlan();
  } else if (kind == kDetailKind || kind == kAreaCalcKind || kind == 27 || kind == 28 || kind == 30 ||
             kind == kReadOnlyTextKind) {
    Beep(1);
  } else if (kind == 31) {
    PasteIntoPreviewWin(tb::FrontWindow());
  } else if (IsTextKind(kind)) {
    PasteTextWin();
  } else if (kind == kLibPartEdKind) {
    EdPaste();
  } else if (IsDataWinKind(kind)) {
    PasteIntoCritWin();
  }
}

void ClearCmd() {
  const int16_t kind = FrontWinKind();
  if (IsDrawingKind(kind) || kind == kDetailKind) {
    if (TextInputRuns()) DoTextEditCmd(8, 0);
    else PlanEditCmd(8);
  } else if (kind == kAreaCalcKind || kind == 30 || kind == kReadOnlyTextKind) {
    Beep(1);
  } else if (kind == 27 || kind == 28) {
    PlanEditCmd(8);
  } else if (kind == 31) {
    Record("ClearPictWin", kind);
  } else if (IsTextKind(kind)) {
    Record("TextWinEditCmd", 8);
  } else if (kind == kLibPartEdKind) {
    EdClear();
  } else if (IsDataWinKind(kind)) {
    Record("DataWinClear", kind);
  }
}

void SelectAllMarquee() {
  if (ToolCode() != kMarqueeTool) return;
  MarqueeWholeArea();
}

void LimitTextLines(tb::TEHandle te) {
  if (te == nullptr) return;
  int16_t selStart = (**te).selStart, selEnd = (**te).selEnd;
  // Every pass either breaks one line, which shortens what is left, or changes nothing: the loop ends
  // after at most one pass a 250 characters of text.
  for (bool changed = true; changed;) {
    changed = false;
    const int16_t lines = (**te).nLines;
    for (int16_t line = 0; line < lines; ++line) {
      const int16_t start = (**te).lineStarts[line];
      const int16_t end = (**te).lineStarts[line + 1];
      if (end - start <= kMaxLineChars) continue;
      const int16_t at = static_cast<int16_t>(start + kBreakAfter);
      // The last character of a line may be its return: a line of exactly 251 characters and a return
      // is not broken.
      const char* text = *(**te).hText;
      if (end - start == kMaxLineChars + 1 && text[end - 1] == '\r') continue;
      tb::TESetSelect(at, at, te);
      const char cr = '\r';
      tb::TEInsert(&cr, 1, te);
      if (selStart >= at) ++selStart;
      if (selEnd >= at) ++selEnd;
      tb::TESetSelect(selStart, selEnd, te);
      tb::TECalText(te);
      changed = true;
      break;
    }
  }
}

void DoTextEditCmd(int16_t cmd, int16_t anchor) {
  (void)anchor;
  if (!TextInputRuns()) return;
  tb::TEHandle te = TextFieldTE();
  switch (cmd) {
    case 5:
      tb::TECut(te);
      tb::ZeroScrap();
      tb::TEToScrap();
      break;
    case 6:
      tb::TECopy(te);
      tb::ZeroScrap();
      tb::TEToScrap();
      break;
    case 7:
      tb::TEFromScrap();
      tb::TEPaste(te);
      break;
    case 8: tb::TEDelete(te); break;
    default: break;
  }
  tb::TECalText(te);
  LimitTextLines(te);
  // The field shows every line again (it grows for more lines); the text tool's box follows the lines
  // when the typing ends.
  GrowTextField(te);
  const tb::Rect field = LoopTools().textField;
  InvalRectInVis(field);
  tb::TEUpdate(&field, te);
  tb::HiliteMenu(0);
}

void DeactivateTextInput() {
  if (TextInputRuns()) tb::TEDeactivate(TextFieldTE());
}

void InvalRectInVis(const tb::Rect& rect) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr || port->visRgn == nullptr) return;
  const tb::Rect vis = (**port->visRgn).rgnBBox;
  tb::Rect common{};
  if (tb::SectRect(&rect, &vis, &common)) tb::InvalRect(&common);
}

void DoEditMenu(int16_t item, bool fromKey) {
  // A command key while a desk accessory is in front is the accessory's, not ours.
  if (fromKey && SystemWindowInFront()) return;
  if (tb::SystemEdit(static_cast<int16_t>(item - 1))) {
    ResetCursor(kArrowCursorKind);
    return;
  }
  const int16_t kind = FrontWinKind();
  switch (item) {
    case 1: UndoCmd(); break;
    case 2: RedoCmd(); break;
    case 3: RepeatLastCommand(); break;
    case 5: CutCmd(); break;
    case 6: CopyCmd(); break;
    case 7:
      PasteCmd();
      if (kind == kPlanKind && !TextInputRuns()) BuildStoryMenu();
      break;
    case 8: ClearCmd(); break;
    case 9:
      if (FrontClass() == kTextClass) {
        SelectAllText(reinterpret_cast<tb::WindowPtr>(CurWin()));
      } else if (FrontClass() == kPictureClass || kind == kAreaCalcKind || kind == kDetailKind) {
        SelectAllMarquee();
      } else if (IsPlanTypeKind(kind)) {
        // Select All is the find step of the current tool without criteria: the arrow selects every
        // element of the story (inside the marquee when one is drawn), a tool its own kind.
        FindAndSelect(false);
      } else {
        SelectAllMarquee();
      }
      break;
    case 10: OpenCriteriaPalette(-1); break;
    case 12: DoFitOptionsDlg(); break;
    default:
      if (item >= 17 && item <= 21) ElemEditItem(item);
      else if (!DoXformMenuItem(item)) RecordStandInCall("DoEditMenu", item);
      break;
  }
  ResetCursor(kArrowCursorKind);
}

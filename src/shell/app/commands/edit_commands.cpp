// The Edit menu's handler: Undo and Redo step through the undo log of the database in use, Repeat
// runs the last repeatable command again. The clipboard, selection and editing commands are not
// built yet: each of those items records its call (base/standin_calls.h).
#include "base/cursors.h"
#include "base/standin_calls.h"
#include "database/change_notify.h"
#include "database/undo_log.h"
#include "edit/xform_commands.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"
#include "shell/app/commands/menu_commands.h"
#include "shell/menu_dispatch.h"

namespace {

// Window kinds of the plan-type windows: the floor plan, a library part's symbol, a section or
// elevation, the area calculation and the detail window.
constexpr int16_t kPlanKind = 20;
constexpr int16_t kSymbolKind = 21;
constexpr int16_t kSectionKind = 22;
constexpr int16_t kAreaCalcKind = 23;
constexpr int16_t kDetailKind = 24;
constexpr int16_t kReadOnlyTextKind = 40;

bool IsPlanTypeKind(int16_t kind) { return kind >= kPlanKind && kind <= kDetailKind; }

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

}  // namespace

void UndoCmd() {
  const int16_t kind = FrontWinKind();
  if (kind == kPlanKind || kind == kSymbolKind || kind == kSectionKind || kind == kDetailKind) ReplayStep(-1);
  else if (kind == kAreaCalcKind || kind == kReadOnlyTextKind) Beep(1);
  // Text windows undo their typing through their own Edit menu (DoTextEditItem) before the
  // command gets here; the other kinds have nothing to undo.
}

void RedoCmd() {
  if (IsPlanTypeKind(FrontWinKind())) ReplayStep(1);
}

void DoEditMenu(int16_t item, bool fromKey) {
  // A command key while a desk accessory is in front is the accessory's, not ours.
  if (fromKey && SystemWindowInFront()) return;
  if (tb::SystemEdit(static_cast<int16_t>(item - 1))) {
    ResetCursor(kArrowCursorKind);
    return;
  }
  switch (item) {
    case 1: UndoCmd(); break;
    case 2: RedoCmd(); break;
    case 3: RepeatLastCommand(); break;
    default:
      if (!DoXformMenuItem(item)) RecordStandInCall("DoEditMenu", item);
      break;
  }
  ResetCursor(kArrowCursorKind);
}

#include "planfile/doc_settings.h"

#include <cstring>
#include <vector>

#include "base/layer_states.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "base/standin_calls.h"
#include "base/tools_typesets.h"
#include "plandraw/window_redraw.h"
#include "database/plan_db.h"
#include "dialogs/number_fields.h"
#include "library/missing_parts.h"
#include "library/room_stamp_part.h"
#include "planfile/plan_format.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/menus.h"
#include "shell/menu_state.h"
#include "shell/run_settings.h"
#include "shell/story_menu_items.h"
#include "tools/input_feedback.h"
#include "tools/loop_tools.h"
#include "tools/snap_dirs.h"
#include "windows/coord_box_window.h"
#include "windows/info_box.h"
#include "windows/open_windows.h"
#include "windows/report_win.h"
#include "windows/view_contexts.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_startup.h"
#include "windows/zoom_display.h"

namespace {

constexpr int16_t kFileOptionsSect = 459;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kEditExtraMenu = 154;
constexpr int16_t kLayerCombMenuId = 140;
constexpr double kInchesPerMetre = 39.37007874015748;

int16_t ShortAt(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The zoom history of the document's view section (313) into the live view, when it holds one: the
// count at 16 (the same again at 18) and up to 20 boxes from 24. A count outside 1 .. 20 or two counts
// that differ leave the live history as it is.
void TakeStoredZoomHistory() {
  std::vector<uint8_t> img(static_cast<size_t>(SettingSectSize(kSectViewHistory)), 0);
  if (img.size() < 24 + sizeof(Box) * kZoomHistoryLen || !GetSettingSect(kSectViewHistory, img.data())) return;
  const int16_t count = ShortAt(img.data() + 16);
  if (count < 1 || count > kZoomHistoryLen || ShortAt(img.data() + 18) != count) return;
  LiveView& live = GetLiveView();
  for (int16_t i = 0; i < count; ++i) {
    Box box;
    std::memcpy(&box, img.data() + 24 + sizeof(Box) * static_cast<size_t>(i), sizeof box);
    // A box of another shape than a real rectangle would break the window transform.
    if (!(box.xMax > box.xMin) || !(box.yMax > box.yMin)) return;
    live.zoomHist[i] = box;
  }
  live.zoomCount = count;
  live.zoomCountCopy = count;
}

}  // namespace

double UnitTextFactor(int16_t lengthUnit, int16_t decimals, int16_t fracDenom) {
  if (lengthUnit >= 5) return fracDenom * kInchesPerMetre;
  double factor = 1.0;
  for (int16_t i = 0; i < decimals; ++i) factor *= 10.0;
  return factor;
}

void ApplyDocSettings(tb::WindowPtr window) {
  if (window == nullptr) window = FindWin(kFloorPlanKind);
  // 1: the parts missing so far are forgotten; the room tool follows its library part.
  ClearMissingParts();
  UpdRoomToolPart();

  // 2: the dialogs show the working units.
  const UnitPrefs& units = GetWorkingUnits();
  const bool fractional = units.lengthUnit == 6 || units.lengthUnit == 7;
  SetDlgUnits(units.lengthUnit, fractional ? units.fracDenom : units.lengthDecimals, units.angleDecimals);

  // 3: snap directions, report window, layer combinations and the zoom history.
  SetupSnapDirs();
  ShowReportWin();
  SetLayerComboMenu(tb::GetMenuHandle(kLayerCombMenuId));
  RebuildLayerComboMenu();
  BuildStoryMenu();
  if (window != nullptr) {
    TakeStoredZoomHistory();
    const tb::Rect drawRect = GetWinDrawRect(window, 0);
    LiveView& live = GetLiveView();
    const int16_t count = live.zoomCount < 0 ? 0 : live.zoomCount > kZoomHistoryLen ? kZoomHistoryLen : live.zoomCount;
    for (int16_t i = 0; i < count; ++i) FitBoxToRect(&live.zoomHist[i], &drawRect);
    if (count > 0) SetShownRect(live.zoomHist[count - 1]);
  }

  // 4: the grid and snap mode gets its first state.
  if (GridMode() == 0) GridMode() = 3;

  // 5: palettes and menu marks.
  for (int16_t icon : {4, 5}) DrawCoordBox(GetCoordBoxIcon(icon), icon, 0);
  UpdInfoBox(1);
  RecordStandInCall("RedrawToolBoxItem");
  MarkDisplayOption();
  std::vector<uint8_t> options(static_cast<size_t>(SettingSectSize(kFileOptionsSect)), 0);
  if (options.size() > kMarkOptionItem4 && GetSettingSect(kFileOptionsSect, options.data())) {
    MarkMenuItem(kEditExtraMenu, 3, options[kMarkOptionItem3] != 0);
    MarkMenuItem(kEditExtraMenu, 4, options[kMarkOptionItem4] != 0);
  }
  MarkMenuItem(kOptionsMenu, 1, DisplayFlag1() == 1);
  // The plan's 3D drawing method (an unknown one becomes the shaded method).
  UpdMenuMarks();

  // 6: the element types shown follow the display flag of item 1.
  TypeSet& shown = DisplayTypeSet();
  FullTypeSet(&shown);
  if (DisplayFlag1() == 0) {
    DelFromTypeSet(&shown, 3);
  } else {
    AddToTypeSet(&shown, 3);
  }

  // 7: tool menu, marquee, cursors, background and tool tips.
  UpdToolMenuItems();
  KillMarquee();
  EnableMarquee(ToolCode() == kMarqueeTool);
  SetToolCursorKinds(false);
  CheckDarkBackColor();
  InitInfoBoxToolTips(true);

  // 8 and 9: the unit-text factor and the drawing scale of the plan windows.
  SetLengthRoundFactor(UnitTextFactor(units.lengthUnit, units.lengthDecimals, units.fracDenom));
  SetWinsScale(kFloorPlanKind, CurDrawScale().denom, units.lengthUnit);
}

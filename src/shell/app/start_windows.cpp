#include "shell/app/start_windows.h"
#include "windows/window_menu.h"

#include <algorithm>

#include "addons/addon_manager.h"
#include "shell/addon_part_kinds.h"
#include "windows/toolbox_pal.h"

#include "base/screen_mapping.h"
#include "dimensions/dim_texts.h"
#include "settings/work_prefs.h"
#include "edit/select_criteria.h"
#include "base/standin_calls.h"
#include "geom/geom_types.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/open_windows.h"
#include "windows/window_create.h"
#include "windows/window_updates.h"
#include "database/plan_db.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "tools/loop_tools.h"
#include "windows/control_box.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/window_activate.h"
#include "windows/window_startup.h"

namespace {

tb::WindowPtr gPlanWin = nullptr;
tb::Rect g3DSizeDelta[2] = {};  // stored minus default rectangle of kinds 27 and 28

// An add-on tool's button shows the bitmaps its add-on brought: the add-on's tool number is its
// library default's id less 12.
bool AddOnToolIcon(int16_t tool, bool large, tb::Handle* dib) {
  AddOnPartKind part{};
  if (dib == nullptr || !FindAddOnPartKindByTool(tool, &part)) return false;
  tb::Handle small = nullptr, big = nullptr;
  if (!GetToolAddOnBitmaps(static_cast<int16_t>(part.id - kAddOnPartKindBase), &small, &big)) return false;
  *dib = large ? big : small;
  return *dib != nullptr;
}

// The plan's first zoom: 20 by 15 metres about the origin, until the preferences keep another.
constexpr Box kFirstZoom{-10.0, -7.5, 10.0, 7.5};

}  // namespace

void OpenStartWindows() {
  InitWinMenu();
  InitSmallWins();
  InitInfoBoxState();
  InitDefaultViews();
  for (int i = 0; i < 2; ++i) {
    const int16_t kind = static_cast<int16_t>(27 + i);
    tb::Rect defaults{}, stored{};
    DefaultWinRect(kind, &defaults);
    GetDefaultWinRect(kind, &stored);
    if (tb::EmptyRect(&stored)) stored = defaults;
    g3DSizeDelta[i] = tb::Rect{static_cast<int16_t>(stored.top - defaults.top), static_cast<int16_t>(stored.left - defaults.left),
                               static_cast<int16_t>(stored.bottom - defaults.bottom),
                               static_cast<int16_t>(stored.right - defaults.right)};
  }
  InitInfoBoxToolTips(true);

  // The find criteria that the criteria palette edits live from here to quit.
  InitFindCriteria();
  // The tool add-ons registered their tools (27 and up) with the add-on scan before.
  if (InitPalettes(std::max(ToolCount(), HighestObjType()))) {
    for (int16_t tool = kBuiltInObjTypes + 1; tool <= HighestObjType(); ++tool) {
      AddOnPartKind part{};
      if (FindAddOnPartKindByTool(tool, &part)) SetAddOnTool(tool, part.baseTool, part.id);
    }
    SetToolIconProc(AddOnToolIcon);
    OpenCoordBox(false);
    OpenInfoBox(false);
    OpenToolbox(false);
    OpenControlBox(false);
    // The palettes' tip procedure is registered now: tips come on, which builds every open
    // palette's tips, so that a tip shows when the mouse rests over a tool or a palette item.
    emu::EnableToolTips(true);
  }
  OpenStoredViewsPalette();
  SetPaletteItemTexts();

  gPlanWin = OpenWinOfKind(nullptr, nullptr, kFloorPlanKind, nullptr);
  if (gPlanWin == nullptr) return;
  // The floor plan becomes the current window, shown in front of the documents (the palettes stay
  // in front of it), with its first zoom.
  SetCurWin(gPlanWin);
  tb::ShowWindow(gPlanWin);
  tb::SelectWindow(gPlanWin);
  if (!AreWinsOrdered()) SortWinLayers();
  tb::SetPort(gPlanWin);
  const tb::Rect drawRect = GetWinDrawRect(gPlanWin, 0);
  Box zoom = kFirstZoom;
  FitBoxToRect(&zoom, &drawRect);
  SetShownRect(zoom);
  StoreWinContext(gPlanWin);
  SetWindowTransform(&drawRect, &zoom, gPlanWin);
  // The plan's dimensions and areas are written by the standard the settings name (the factory
  // set's, in the units of its region, or the one the preferences keep).
  UseDimStandardAttr(WorkPrefs().currentDimStd);
  // The palettes opened before the plan show with it, the control box with the tool's default.
  ShowPalettesForKind(CurWinKind());
  UpdControlBox();
}

tb::WindowPtr StartPlanWindow() { return gPlanWin; }

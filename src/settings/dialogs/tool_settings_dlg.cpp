#include "settings/dialogs/tool_settings_dlg.h"

#include "windows/palette_dispatch.h"
#include "base/cursors.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "plandraw/window_redraw.h"
#include "settings/default_settings.h"
#include "settings/dialogs/dim_dlgs.h"
#include "settings/dialogs/fill_dlg.h"
#include "settings/dialogs/hot_section_dlgs.h"
#include "settings/dialogs/label_dlg.h"
#include "settings/dialogs/lev_dim_dlg.h"
#include "settings/dialogs/line_dlgs.h"
#include "settings/dialogs/slab_roof_dlgs.h"
#include "settings/dialogs/wall_colu_dlgs.h"
#include "settings/dialogs/word_dlg.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/label_tool.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/line_services.h"
#include "tools/section_tool.h"
#include "tools/spline_tool.h"
#include "tools/text_tool.h"

namespace {

constexpr int16_t kFirstLibTool = 27;

// After the wall or column dialog: a change that shows redraws the plan.
void RedrawAfter(bool ok, bool redraw) {
  if (ok && redraw) UpdPlanWindow();
}

void WallToolSettings() {
  ToolDefaultsRec& d = ToolDefaults();
  bool redraw = false;
  if (Wall2Switch() == 1) {
    WallSettings work = d.wall;
    Wall2SetsToWallSets(&work, d.wall2);
    const bool ok = WallSettingsDlg(&work, nullptr, 0, 0, &redraw, nullptr);
    // Only OK writes the record back: Cancel leaves every byte of it as it was.
    if (ok) WallSetsToWall2Sets(&d.wall2, work);
    RedrawAfter(ok, redraw);
    return;
  }
  RedrawAfter(WallSettingsDlg(&d.wall, nullptr, 0, 0, &redraw, nullptr), redraw);
}

// The slab and roof dialogs work on absolute elevations: a copy of the defaults with the story's
// level added goes into the dialog, and only OK writes it back with the level taken off again (so
// that Cancel leaves every byte as it was). An elevation the user did not change (its mask bit
// clear) keeps its stored value rather than one turned through the level and back.
template <typename Rec, typename Dlg>
void StoryLevelSettings(Rec* defaults, double Rec::*elevation, SettingsMask elevBit, Dlg dialog) {
  const double level = GetCurStoryLevel();
  Rec work = *defaults;
  work.*elevation += level;
  bool redraw = false;
  SettingsMask mask = 0;
  if (!dialog(&work, 0, 0, &redraw, &mask)) return;
  work.*elevation = (mask & elevBit) != 0 ? work.*elevation - level : (*defaults).*elevation;
  *defaults = work;
}

// The text tool's defaults in the text dialog.
void WordToolSettings() {
  WordSettings& t = WordToolSets();
  int16_t pen = t.pen, anchor = t.anchorCode;
  uint8_t style = t.face;
  WordSettingsVals v{&pen, &t.layer, &anchor, &t.textSize, &t.spacing, &t.angle, &t.slant, &style, &t.font,
                     &ToolDefaults().textJust};
  bool redraw = false;
  int16_t mask = 0;
  if (!WordSettingsDlg(v, &redraw, &mask, 0, 0)) return;
  t.pen = static_cast<uint8_t>(pen);
  t.anchorCode = static_cast<uint8_t>(anchor);
  t.face = style;
}

}  // namespace

static LibToolSettingsProc gLibToolSettings = nullptr;

void SetLibToolSettingsProc(LibToolSettingsProc proc) { gLibToolSettings = proc; }

void DoLibToolSettings(int16_t tool) {
  if (gLibToolSettings != nullptr) gLibToolSettings(tool);
  else RecordStandInCall("DoLibToolSettings", tool);
}

void DoToolSettings(int16_t tool) {
  if (tool == 5 || tool == 6 || tool == 7 || tool == 8 || (tool >= kFirstLibTool && tool <= UserToolCount())) {
    DoLibToolSettings(tool);
    return;
  }
  if (tool == 406) {
    Beep(1);
    return;
  }
  if (tool < 3 || tool > 26) return;
  ToolDefaultsRec& d = ToolDefaults();
  bool redraw = false;
  switch (tool) {
    case 3: WallToolSettings(); break;
    case 4: RedrawAfter(ColuSettingsDlg(&d.colu, nullptr, 0, 0, &redraw, nullptr), redraw); break;
    case 9: StoryLevelSettings(&d.ceil, &CeilSettings::topOffset, 0x2, CeilSettingsDlg); break;
    case 10: StoryLevelSettings(&d.oldRoof, &OldRoofSettings::pivotElev, 0x20, OldRoofSettingsDlg); break;
    case 11: StoryLevelSettings(&d.newRoof, &NewRoofSettings::pivotHeight, 0x20, NewRoofSettingsDlg); break;
    case 12: LinDimToolSettings(); break;
    case 13: RadDimToolSettings(); break;
    case 14: LevDimToolSettings(); break;
    case 15: ElDimToolSettings(); break;
    case 16: AngDimToolSettings(); break;
    case 17: WordToolSettings(); break;
    case 18: LabelToolSettings(); break;
    case 19: DoLibToolSettings(tool); break;  // the room stamp is a library part
    case 20: FillToolSettings(); break;
    case 21: LineToolSettings(false); break;
    case 22: LineToolSettings(true); break;
    case 23: SplineToolSettings(); break;
    case 24: {
      HotSettings& hot = HotToolSets();
      int16_t pen = hot.pen;
      int16_t mask = 0;
      if (HotSettingsDlg(&pen, &hot.layer, &redraw, 0, 0, &mask)) hot.pen = static_cast<uint8_t>(pen);
      break;
    }
    case 25: {
      SettingsMask mask = 0;
      CutPlaneSettingsDlg(&SectionToolSets(), &redraw, 0, 0, &mask);
      break;
    }
    case 26: OpenNavPalette(nullptr, 0, 0); break;
    default: break;
  }
}

int16_t* ToolLayerField(int16_t tool) {
  switch (tool) {
    case 12: return &LinDimDefaults().layer;
    case 13: return &RadDimDefaults().layer;
    case 14: return &LevDimDefaults().layer;
    case 15: return &ElDimDefaults().layer;
    case 16: return &AngDimDefaults().layer;
    case 17: return &WordToolSets().layer;
    case 20: return &FillDefaults().layer;
    case 21: return &LineToolSets().layer;
    case 23: return &SplineToolSets().layer;
    case 24: return &HotToolSets().layer;
    case 25: return &SectionToolSets().layer;
    default: return ToolRecordLayer(tool);
  }
}

int16_t GetToolDefaultLayer(int16_t tool) {
  const int16_t* layer = ToolLayerField(tool);
  return layer != nullptr ? *layer : 1;
}

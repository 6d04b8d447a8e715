/*
 * Takes a change of attribute, layer, top or bottom and writes it either to the selected elements
 * or to the defaults of a tool. ApplyCtlBoxChange handles one wall thickness case itself and
 * passes the rest to InfoBoxSettings, which looks at the last selected item to choose the route.
 * The selection route packs the values and their set flags into a SettingsOverride for
 * ApplySelSettings. The defaults route has no flags and writes the fields of its kind into shared
 * records such as ToolDefaults, turning most absolute heights into offsets from the current story.
 */
#include "settings/dialogs/apply/info_box_apply.h"

#include <cmath>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/selection.h"
#include "database/window_services.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "shell/loop_tool_state.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "tools/fill_tool.h"
#include "tools/section_tool.h"
#include "tools/text_tool.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/window_updates.h"

namespace {

constexpr double kEps = 0.0001;
// Levels are counted from 1, so levelHeights[4] is the highest element touched.
constexpr int16_t kMaxOldRoofLevels = 4;

// Thicknesses of walls of the second kind: above zero and within a sane size.
constexpr double kMinThick = 0.0001;
constexpr double kMaxThick = 100.0;

bool InSectionWindow() { return CurWinKind() == kSectionWinKind; }

// The kinds whose defaults a section window does not set.
bool SectionRefuses(int16_t kind) {
  switch (kind) {
    case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 14: case 19: case 25: case 26:
      return true;
    default:
      return false;
  }
}

void SetLayerOf(int16_t tool, int16_t layer) {
  int16_t* field = ToolLayerField(tool);
  if (field != nullptr) *field = layer;
}

// Top and bottom arrive as absolute heights; the bottom is stored relative to the story. With
// level 3.0, bottom 3.0 and top 5.7, the wall gets bottom 0 and height 2.7.
void WallDefaults(int16_t attr, int16_t layer, double top, double bottom, double level) {
  ToolDefaultsRec& d = ToolDefaults();
  if (Wall2Switch() != 0) {
    Wall2Settings& w = d.wall2;
    w.fill = attr;
    w.layer = layer;
    w.bottom = bottom - level;
    w.height = top - bottom;
    return;
  }
  WallSettings& w = d.wall;
  w.fill = attr;
  // A negative attribute names a composite, which brings its own thickness; any other fill leaves
  // the thickness alone.
  if (attr < 0) {
    const double thick = CompositeThick(attr);
    if (thick > 0 && std::fabs(thick - w.thick) > kEps) {
      w.thick = thick;
      // An offset beyond the new thickness is dropped: 0.25 becomes 0 when the wall thins from 0.3
      // to 0.2.
      if (w.thick < w.offset) w.offset = 0.0;
    }
  }
  w.layer = layer;
  w.bottom = bottom - level;
  w.height = top - bottom;
}

}  // namespace

// True when at least one set flag concerns this kind, so a layer change alone leaves kinds 5, 6
// and 26 untouched.
bool InfoBoxKindTakes(int16_t kind, const SettingsOverride& o) {
  switch (kind) {
    case 3: case kWall2ChangeCode: case 4: case 9: case 11:
      return o.setAttr || o.setLayer || o.setTop || o.setBottom;
    case 5: case 6: case 26:
      return o.setTop || o.setBottom;
    case 10: case 25:
      return o.setLayer || o.setTop || o.setBottom;
    case 7: case 8: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case kNoteChangeCode:
      return o.setLayer || o.setBottom;
    case 19: case 21: case 22: case 23: case 24:
      return o.setLayer;
    case 20:
      return o.setLayer || o.setAttr;
    case kVirtSyChangeCode:
      return true;
    default:
      return false;
  }
}

// Fits the roof's stacked heights between bottom and top by walking upwards with v, the absolute
// height reached so far. With level 0, bottom 3, value64 0.5, two levels of 2 and top 6, v goes
// 3.5, 5.5, and the second level is cut to 0.5.
void FitOldRoofStack(OldRoofSettings* s, double level, double top, double bottom) {
  s->pivotElev = bottom - level;
  // Only the local count is clamped; the stored number of levels stays as it was.
  const int16_t count = s->levels < 0 ? 0 : s->levels > kMaxOldRoofLevels ? kMaxOldRoofLevels : s->levels;
  double v = s->pivotElev + s->value64 + level;
  if (v > top) {
    s->value64 = top - bottom > 0 ? top - bottom : 0.0;
    v = top;
  }
  for (int16_t i = 1; i <= count; ++i) {
    double& h = s->levelHeights[i];
    if (v + h > top) h = top - v > 0 ? top - v : 0.0;
    v += h;
  }
  // A stack that ends too low is stretched in one level: the first empty one before the last,
  // otherwise the last. In the example above with top 9, v ends at 7.5 and the second level grows
  // from 2 to 3.5. Without levels the gap stays.
  if (top > v && count >= 1) {
    int16_t grow = count;
    for (int16_t i = 1; i < count; ++i) {
      if (s->levelHeights[i] == 0.0) {
        grow = i;
        break;
      }
    }
    s->levelHeights[grow] += top - v;
  }
}

void InfoBoxToSel(int16_t kind, int16_t tool, int16_t attr, bool setAttr, int16_t layer, bool setLayer, double top,
                  bool setTop, double bottom, bool setBottom) {
  SettingsOverride ovr{};
  ovr.setAttr = setAttr;
  ovr.setLayer = setLayer;
  ovr.setTop = setTop;
  ovr.setBottom = setBottom;
  ovr.attr = attr;
  ovr.layer = layer;
  ovr.top = top;
  ovr.bottom = bottom;
  PrepSelForSettings(false);
  if (MemFullFlag() != 0) return;
  int16_t code = kind, undoCode = kind;
  int32_t count = 0, editable = 0;
  // Both codes go in by address and can come back changed, so the test below uses code, not kind.
  CountSelOfType(&code, &undoCode, tool, &count, &editable);
  if (count <= 0 || editable <= 0) return;
  if (!InfoBoxKindTakes(code, ovr)) return;
  ApplySelSettings(code, undoCode, count, 0, SelPrimePos(), &ovr);
}

// Values are written whether or not the user changed them, so the caller must pass current ones
// for the rest. False means no default was set.
bool InfoBoxToDefaults(int16_t kind, int16_t, int16_t attr, int16_t layer, double top, double bottom) {
  if (InSectionWindow() && SectionRefuses(kind)) return false;
  ToolDefaultsRec& d = ToolDefaults();
  const double level = GetCurStoryLevel();
  switch (kind) {
    case 3:
      WallDefaults(attr, layer, top, bottom, level);
      return true;
    case 4:
      d.colu.coreFill = attr;
      d.colu.layer = layer;
      d.colu.bottom = bottom - level;
      d.colu.height = top - bottom;
      return true;
    case 7:
    case 8: {
      SymbSettings& s = d.obj[kind == 7 ? 0 : 1];
      s.layer = layer;
      s.elev = bottom - level;
      return true;
    }
    case 9:
      d.ceil.fillOrComp = attr;
      d.ceil.layer = layer;
      // Slabs are measured from their top: level 3.0, top 3.0 and bottom 2.7 give offset 0 and
      // thickness 0.3.
      d.ceil.topOffset = top - level;
      d.ceil.thick = top - bottom;
      return true;
    case 10:
      d.oldRoof.layer = layer;
      FitOldRoofStack(&d.oldRoof, level, top, bottom);
      return true;
    case 11:
      d.newRoof.fillOrComp = attr;
      d.newRoof.layer = layer;
      d.newRoof.pivotHeight = bottom - level;
      d.newRoof.slope = top;
      return true;
    case 12: case 13: case 14: case 15: case 16: case 18:
      SetLayerOf(kind, layer);
      if (kind == 18) d.label.layer = layer;
      // For these kinds bottom carries the text size, shared by all of them; zero or less keeps
      // the old size.
      if (bottom > 0) d.dimText.textSize = bottom;
      return true;
    case 17: {
      WordSettings& w = WordToolSets();
      w.layer = layer;
      if (bottom > 0) w.textSize = bottom;
      Word* typed = TypedWordRec();
      // Text being typed has its own record, so it must be updated and restyled along with the
      // defaults.
      if (ToolCode() == kTextTool && LoopTools().textInput == 3 && typed != nullptr) {
        typed->head.layer = layer;
        if (bottom > 0 && std::fabs(typed->textSize - bottom) > kEps) typed->textSize = bottom;
        RestyleTypedField();
      }
      return true;
    }
    case 19: case 21: case 22: case 23: case 24:
      SetLayerOf(kind, layer);
      return true;
    case 20:
      FillDefaults().pattern = attr;
      FillDefaults().layer = layer;
      return true;
    case 25: {
      CutPlaneSettings& s = SectionToolSets();
      s.layer = layer;
      s.rangeBottom = bottom;
      s.rangeTop = top;
      // Range heights stay absolute. Bottom 2.0 with top 2.00005 is too thin, so the range
      // collapses to 2.0 and goes off; top 2.5 switches it on.
      if (bottom + kEps > top) {
        s.rangeTop = bottom;
        s.rangeOn = 0;
      } else {
        s.rangeOn = 1;
      }
      return true;
    }
    default:
      // Doors and windows keep their heights in their library part's defaults, cameras in the
      // navigation palette's camera: neither is reachable from here yet.
      return false;
  }
}

bool InfoBoxSettings(int16_t kind, int16_t tool, int16_t attr, bool setAttr, int16_t layer, bool setLayer, double top,
                     bool setTop, double bottom, bool setBottom) {
  SelItem last{};
  // With a selection the result is true even if InfoBoxToSel found nothing to change, and the
  // defaults stay untouched.
  if (GetLastSelInd() != 0 && GetSelItem(GetLastSelInd(), &last) && last.kind != 0) {
    InfoBoxToSel(kind, tool, attr, setAttr, layer, setLayer, top, setTop, bottom, setBottom);
    return true;
  }
  return InfoBoxToDefaults(kind, tool, attr, layer, top, bottom);
}

bool ApplyCtlBoxChange(const CtlBoxChange& c) {
  // The wall tool's default of the second kind shows its begin and end thickness.
  if (c.source == 3 && c.kind == 3 && Wall2Switch() != 0 && !c.structureChanged && !c.layerChanged) {
    const auto usable = [](double t) { return std::isfinite(t) && t > kMinThick && t <= kMaxThick; };
    // Both thicknesses are checked before either is written, so a bad second value can't leave the
    // first one applied.
    if ((c.value1Changed && !usable(c.value1)) || (c.value2Changed && !usable(c.value2))) return false;
    if (c.value1Changed) ToolDefaults().wall2.begThick = c.value1;
    if (c.value2Changed) ToolDefaults().wall2.endThick = c.value2;
    return true;
  }
  // On this route value1 travels as the top and value2 as the bottom.
  return InfoBoxSettings(c.kind, c.subKind, c.structure, c.structureChanged, c.layer, c.layerChanged, c.value1,
                         c.value1Changed, c.value2, c.value2Changed);
}

/*
 * Turns a render's settings, times and memory sizes into numbered texts of the report lists and
 * sends them line by line to the report window. ReportRenderStart writes the head of a run,
 * ReportRenderEndAt the times and model memory, ReportRenderStats the closing figures.
 * RenderReportLevel decides at the moment of the call how much appears: above 0 the start time,
 * above 1 the memory, above 2 the option details. The settings come from the current environment,
 * while the scan figures must be handed over through SetRenderScanFigures before the end reports
 * read them.
 */
#include "render/render_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/view_arrays.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "platform/toolbox/memory.h"

namespace {

// Zero until the first SetRenderScanFigures, then kept from one run to the next until set again.
RenderScanFigures gFigures;
constexpr int16_t kSeparatorItem = 7;

// A report line built item by item.
struct ReportLine {
  std::string text;
  void Add(int16_t item, const char* kinds = "", int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    char buf[256] = "";
    FormatIndStr(buf, kRenderReportList, item, kinds, a, b, c);
    text += buf;
  }
  // The text is emptied after printing, so one ReportLine can serve several lines in a row, as the
  // option list in ReportRenderStart needs.
  void Put() {
    PutReportLine(text.c_str());
    text.clear();
  }
};

void ReportTextLine(int16_t item, const char* kinds = "", int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  ReportLine l;
  l.Add(item, kinds, a, b, c);
  l.Put();
}

}  // namespace

void SetRenderScanFigures(const RenderScanFigures& figures) { gFigures = figures; }

// While a frame-series report is open, level 3 acts as 2, which drops the option details, and
// level 1 acts as 0.
int16_t RenderReportLevel() {
  const int16_t level = CurEnv3D()->reportOption;
  return static_cast<int16_t>(FramesReportOpen() ? level - 1 : level);
}

// Rounds to the nearest KB: 511 bytes give 0, 512 give 1 and 1536 give 2.
int32_t ReportKB(int64_t bytes) { return static_cast<int32_t>((bytes + 512) / 1024); }

void ReportSeparator() {
  char buf[256] = "";
  GetIndStr(buf, kRunTextList, kSeparatorItem);
  PutReportLine(buf);
}

void ReportRenderStart(int16_t width, int16_t height, int16_t firstRow, int16_t lastRow, int16_t frame,
                       int16_t lastFrame, bool series) {
  const RenderSettings& r = CurEnv3D()->render;
  const View3DState& v = *CurView3DState();
  const int16_t level = RenderReportLevel();
  // With lastFrame 0 the frame itself is printed as the last: 5 and 0 give 5 and 5.
  if (series) ReportTextLine(46, "dd", frame, lastFrame != 0 ? lastFrame : frame);
  else ReportTextLine(1);
  if (level > 2) ReportTextLine(2, "dd", r.scanMode, ReportKB(tb::FreeMem()));
  ReportLine size;
  size.Add(3, "ddd", width, height, ReportKB(int64_t{width} * height * 4));
  if (r.bandLines > 1) size.Add(4, "d", r.bandLines);
  size.Put();
  // Rows and columns count from 1, so 1 to height is the whole picture and needs no line.
  if (firstRow > 1 || lastRow < height) ReportTextLine(5, "dd", firstRow, lastRow);
  if (r.firstCol > 1 || r.lastCol < width) ReportTextLine(6, "dd", r.firstCol, r.lastCol);
  if (level > 2) {
    ReportTextLine(7, "dd", r.colourCacheRun, r.oversample);
    ReportLine l;
    l.Add(8);
    // 0xA is 0x2 and 0x8 together: item 10 is added only if one of the two items after it will
    // follow.
    if (r.shadowOn != 0 && (r.lightFlags & 0xA) != 0) {
      l.Add(10);
      if ((r.lightFlags & 0x2) != 0) l.Add(11);
      if ((r.lightFlags & 0x8) != 0) l.Add(12);
    }
    l.Put();
    l.Add(9);
    const struct {
      uint8_t on;
      int16_t item;
    } options[] = {{r.transpOn, 13},   {r.smoothOn, 14}, {r.emissionOn, 15},    {r.specularOn, 16},
                   {r.hazeOn, 17},     {r.spotFalloffOn, 21}, {r.textureOn, 22}};
    // Each option in force gets its own line, opened by item 9. The item 9 added after the last
    // one stays in l unprinted.
    for (const auto& o : options) {
      if (o.on == 0) continue;
      if (o.item == 17) {
        l.Add(17, "ddd", v.thirdColor[0], v.thirdColor[1], v.thirdColor[2]);
        // Classes 1, 2 and 3 pick items 20, 19 and 18; another class adds no text.
        const int16_t hazeClass = HazeClass(r.hazeDensity);
        if (hazeClass >= 1 && hazeClass <= 3) l.Add(static_cast<int16_t>(21 - hazeClass));
      } else {
        l.Add(o.item);
      }
      l.Put();
      l.Add(9);
    }
    ReportTextLine(23, "ddd", v.mixedColor[0], v.mixedColor[1], v.mixedColor[2]);
    if ((r.lightFlags & 0x1) != 0) ReportTextLine(24, "ddd", v.lightColor[0], v.lightColor[1], v.lightColor[2]);
    if ((r.lightFlags & 0x4) != 0 && m3d::GetLGHTNum() > 0) ReportTextLine(25, "d", m3d::GetLGHTNum());
  }
  if (!series) ReportSeparator();
}

int32_t ReportRenderEnd(int32_t startTime, const char* title, bool timed) {
  return ReportRenderEndAt(startTime, GetTime(), title, timed);
}

int32_t ReportRenderEndAt(int32_t startTime, int32_t now, const char* title, bool timed) {
  const int16_t level = RenderReportLevel();
  ReportLine head;
  head.Add(26);
  head.text += title != nullptr ? title : "";
  head.Put();
  if (level > 0) {
    ReportStartTime(startTime);
    if (timed) {
      // 125 seconds become m = 2 and left = 5; below a minute the seconds alone are printed.
      const double s = std::difftime(static_cast<time_t>(now), static_cast<time_t>(startTime));
      const int32_t m = static_cast<int32_t>(std::trunc(s / 60.0));
      const int32_t left = static_cast<int32_t>(std::trunc(s - 60.0 * m));
      if (m > 0) ReportTextLine(27, "dd", m, left);
      else ReportTextLine(28, "d", left);
    }
    if (level > 2) {
      char buf[256] = "";
      const View3DState& v = *CurView3DState();
      FormatIndStr(buf, kRenderReportList, 29, "gg", static_cast<double>(v.lightAlt), static_cast<double>(v.lightAz));
      PutReportLine(buf);
    }
  }
  if (level <= 1) return 0;
  const int64_t c = m3d::ModelMemoryBytes();
  const int64_t d = m3d::CurModelDataBytes();
  const int64_t e = m3d::GetRtxtPixelBytes() + m3d::GetViewArrBytes();
  const int64_t h = m3d::HasSecondary() ? d : 0;
  ReportLine mem;
  mem.Add(30, "dd", ReportKB(c + e + h), ReportKB(d));
  if (c > d) mem.Add(31, "d", ReportKB(c - d));
  if (h > 0) mem.Add(32, "d", ReportKB(h));
  mem.Add(33, "d", ReportKB(e));
  mem.Put();
  const int16_t bandLines = CurEnv3D()->render.bandLines;
  if (bandLines == 1) ReportTextLine(34, "dd", gFigures.secondaryPolygons, gFigures.peakActivePolygons);
  else ReportTextLine(35, "ddd", gFigures.secondaryPolygons, gFigures.peakActivePolygons, bandLines);
  return static_cast<int32_t>(m3d::HasSecondary() ? h + e : c + e);
}

void ReportRenderStats(int32_t startTime, bool interrupted, int32_t rowReached, int32_t reportedModelBytes,
                       int32_t modelBytes, int32_t estimatedBytes, int32_t outputBytes, int32_t normalBytes,
                       int32_t textureBytes, int32_t savedBytes) {
  const int16_t level = RenderReportLevel();
  ReportElapsed(level, startTime, GetTime(), false, interrupted);
  // At least 1, because it divides below: rowReached counts sample rows, so with oversample 4 row
  // 400 is printed as 100.
  const int16_t o = std::max<int16_t>(CurEnv3D()->render.oversample, 1);
  if (rowReached < gFigures.scanLimit && rowReached < gFigures.lastScanRow) ReportTextLine(36, "d", rowReached / o);
  if (level > 2) {
    // The divisor is at least 1, so a reported size of 0 does no harm. 1,500,000 bytes against
    // 2,000,000 reported make 0.75, printed as 75.
    const double ratio = static_cast<double>(modelBytes) / std::max(reportedModelBytes, 1);
    ReportLine l;
    l.Add(37, "d", ReportKB(modelBytes));
    if (ratio < 1.0) l.Add(38, "d", static_cast<int32_t>(std::trunc(ratio * 100.0)));
    if (normalBytes > 0) l.Add(39, "d", ReportKB(normalBytes));
    if (textureBytes > 0) l.Add(40, "d", ReportKB(textureBytes));
    l.Add(41, "d", ReportKB(estimatedBytes));
    l.Add(42, "d", ReportKB(outputBytes));
    l.Put();
  }
  if (savedBytes > 0) ReportTextLine(43, "d", ReportKB(savedBytes));
}

void ReportIncompleteImage(int32_t completedRows) {
  ReportTextLine(33, "d", completedRows);
  ReportSeparator();
}

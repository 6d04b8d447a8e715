// The report of a photo-rendering run: a header with the picture size and the options in force, and
// the time and memory figures after it, in the report window through the report-line service. Texts
// come from list 2019 (the render report) and 2015 (separators); the level of the 3D environment
// (less 1 while a frame-series report runs) says how much is written. KB figures are
// (bytes + 512) / 1024.
#pragma once

#include <cstdint>

constexpr int16_t kRenderReportList = 2019;

// The scan's figures the end report prints, set by the engine during the run.
struct RenderScanFigures {
  int32_t secondaryPolygons = 0;
  int32_t peakActivePolygons = 0;
  int32_t scanLimit = 0;     // the engine's scan limit and last scan row (sample rows)
  int32_t lastScanRow = 0;
};
void SetRenderScanFigures(const RenderScanFigures& figures);

int16_t RenderReportLevel();
int32_t ReportKB(int64_t bytes);
void ReportRenderStart(int16_t width, int16_t height, int16_t firstRow, int16_t lastRow, int16_t frame,
                       int16_t lastFrame, bool series);
// The model bytes reported (0 at level 1 or below).
int32_t ReportRenderEnd(int32_t startTime, const char* title, bool timed);
// The same at a given clock (the elapsed time is clock - startTime).
int32_t ReportRenderEndAt(int32_t startTime, int32_t now, const char* title, bool timed);
void ReportRenderStats(int32_t startTime, bool interrupted, int32_t rowReached, int32_t reportedModelBytes,
                       int32_t modelBytes, int32_t estimatedBytes, int32_t outputBytes, int32_t normalBytes,
                       int32_t textureBytes, int32_t savedBytes);
void ReportSeparator();
// Line 33 with the completed row count and a separator: a re-shown image whose band was never
// written back.
void ReportIncompleteImage(int32_t completedRows);

// Reading a run of sections of the open plan file into the current database: each section head is
// read, the id dispatched to its reader, unknown ids stepped over by their length, and the run ends
// at an end mark (-2) or a section-window mark (-4). Then the database check runs.
//
// Sections of the older file versions go to the old-version readers; the embedded files of archive
// plans are extracted only when the open asks for it; the pictures in portable form (472) are taken
// only from a file of the other byte order (planfile/portable_picts.h).
#pragma once

#include <cstdint>

#include "planfile/plan_header.h"
#include "platform/toolbox/windows.h"

// The program-wide failure flag of a read.
bool ErrorFlag();
void SetErrorFlag(bool on);

// What to do when records of the plan carry bad check words: true goes on (the database check
// repairs them), false stops the read silently (error 1956). Without a handler alert 1309 asks: its
// item 1 stops, any other goes on.
using BadCheckSumsProc = bool (*)(int32_t badRecords, int32_t badTables);
void SetBadCheckSumsProc(BadCheckSumsProc proc);

// Reads from startPos (negative: where the stream is) into the current database. windowId 0 reads a
// whole plan; a positive one the database of that section window (its database made current by the
// caller). *failed is set on an error or a user break; *nextWinId receives the id of a -4 mark.
void ReadPlanSections(tb::WindowPtr planWindow, const PlanFileHeader& header, int16_t windowId, uint8_t* failed,
                      int32_t startPos, bool skipSettings, bool archiveExtraction, uint8_t* partsMissing,
                      uint8_t* attrsRead, int16_t* nextWinId);

// Before the loop: the layer maximum from the header and the font map from the font table.
void ReadPlanPrelude(int16_t* layerMax, const PlanFileHeader& header, bool skipSettings, bool windowIdMode);

// A non-zero error is reported (error alert 709/11 unless it is 1956) and ends the read: true.
bool ReportReadError(int16_t error, uint8_t* failed);
// The file whose read errors the alert names while an object of this lives (the previous one again
// after it); nil or empty names none.
class ReadErrorFileName {
 public:
  explicit ReadErrorFileName(const char* name);
  ~ReadErrorFileName();
  ReadErrorFileName(const ReadErrorFileName&) = delete;
  ReadErrorFileName& operator=(const ReadErrorFileName&) = delete;

 private:
  char previous_[64];
};
// The last code ReportReadError took (0 when none since the last read began).
int16_t LastReadError();

// A plan file of lines: a drawing handed over line by line (the 3D window's vector output) written as
// a plan that File > Open reads like any other. The file holds the header (file kind 20, file type
// plan), the plan's attribute sections, the story list, the Line table sections, the settings
// sections, an empty record heap and the end mark.
//
// The lines become Line elements of the current story: live with their pen as state (pens outside
// 1..99 take pen 1), the Line tag, size and index, a new unique id and the check word. They are
// gathered in a buffer and written as one Line table section per kLinePlanSectionLines lines (the
// reader appends each section to the table), so a line costs a copy, not a file write.
//
// The first failed write sets the write-error flag; nothing more is written into that file after
// it, and EndLinePlanFile answers the error.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

constexpr int32_t kLinePlanSectionLines = 4096;
// The answer of BeginLinePlanFile while a file is being written already.
constexpr int16_t kLinePlanBusy = -1;

// Starts the file on the open file refNum at its current position (a new, empty file): the header
// with fileName (length-prefixed, may be nil) as its document name, the attributes and the story
// list. 0, or the first write's error (the write-error flag is set then; EndLinePlanFile ends it all
// the same); kLinePlanBusy while a file is being written already.
int16_t BeginLinePlanFile(int16_t refNum, const unsigned char* fileName);
// One line of the drawing; nothing without a begun file or once the write-error flag is set.
void WriteLineToPlanFile(const Line* lineRec);
// Writes the lines still buffered and the closing sections, and ends the file's use of the plan
// stream (the file itself stays open). 0, or the first write error of the file; -1 without a begun
// file.
int16_t EndLinePlanFile();

// The write-error flag of the file being written (false when none is).
bool LinePlanWriteError();
// The lines taken into the file being written, or into the last one ended.
int32_t LinePlanLineCount();

// The receivers of texts, labels and dimensions in the exchange passes that run the plan drawers with
// their own draw target: the DXF/DWG export (target 4) and the Pagemonde drawing writer (target 5).
//
// The writers are not built yet: each call is noted in the stand-in log (base/standin_calls.h) under
// its name, and the texts handed over are kept so that tests can read what was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "plandraw/export_sinks.h"

// The option bytes of the running DXF/DWG export that the drawers test (DxfExportOptsRec: the
// drawing's table of the export's writers reads them).
DxfExportOptsRec& DxfExportOpts();

// DXF/DWG: one line of text (alignment code 7, or 9 when a raised text follows); a label and a window
// or door dimension as insertions of their prepared blocks.
void DxfPutText(const char* text, int16_t pen, Coord origin, int16_t font, double size, double width, double angle,
                uint8_t face, int16_t anchor, int16_t alignment);
void DxfPutLabel(int32_t labelIndex);
void DxfPutWinDim(int32_t winDimIndex);

// Pagemonde: a note's text with its raised text; a text block with its layout, characters and line
// starts.
void PutPQNoteText(const char* text, const Note& note);
void PutPQText(const Word& word, const Coord corners[4], const char* chars, int32_t textLen);

// What the text receivers were handed, in order (tests).
struct ExportedText {
  std::string writer;  // "DxfPutText", "PutPQNoteText", "PutPQText"
  std::string text;
  Coord origin;
  double size;
  double angle;
  int16_t alignment;
};
const std::vector<ExportedText>& GetExportedTexts();
// Empties the list of texts and clears the export options.
void ResetExchangeTextSinks();

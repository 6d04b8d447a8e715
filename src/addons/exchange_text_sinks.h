// The receivers of texts, labels and dimensions of the DXF/DWG export (target 4), which runs the plan
// drawers with its own draw target. The Pagemonde writer's texts go to addons/pq_capture.h.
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
// The insert of a library-part element's block where the element stands (kind: the library-element
// kind), with the attributes-follow answer of PutDXFLibPartInsert (-1 no block, 0 none, 1 they follow).
int16_t DxfLibPartInsert(int16_t kind, int32_t ind);

// A text handed to an exchange writer, as the drawing tests' recorders keep it.
struct ExportedText {
  std::string writer;  // "DxfPutText", "PutPQNoteText", "PutPQText"
  std::string text;
  Coord origin;
  double size;
  double angle;
  int16_t alignment;
};
// Clears the export options.
void ResetExchangeTextSinks();

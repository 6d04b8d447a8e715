// What the plan drawers hand the DXF/DWG export, as the drawing tests look at it: while a recorder
// lives, every entry of the export's sink table notes its call in the stand-in log under the
// drawers' name (with the value the drawing tests read: the line type, the filled flag, the pen or the
// point count) and keeps the texts, then hands the call on to the program's entry.
#pragma once

#include <vector>

#include "addons/exchange_text_sinks.h"
#include "plandraw/export_sinks.h"

class DxfSinkRecorder {
 public:
  DxfSinkRecorder();
  ~DxfSinkRecorder();
  DxfSinkRecorder(const DxfSinkRecorder&) = delete;
  DxfSinkRecorder& operator=(const DxfSinkRecorder&) = delete;
  // The texts handed to the export (writer "DxfPutText").
  static const std::vector<ExportedText>& Texts();
};

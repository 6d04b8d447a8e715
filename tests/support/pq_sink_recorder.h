// What the plan drawers hand the Pagemonde writer, as the drawing tests look at it: while a recorder
// lives, every entry of the writer's sink table notes its call in the stand-in log under the drawers'
// name (with the value the drawing tests read: the element type, the marker flag, the point count or
// the pen) and keeps the texts, then hands the call on to the program's entry (which captures only
// while a drawing is being written).
#pragma once

#include <vector>

#include "addons/exchange_text_sinks.h"
#include "plandraw/export_sinks.h"

class PQSinkRecorder {
 public:
  PQSinkRecorder();
  ~PQSinkRecorder();
  PQSinkRecorder(const PQSinkRecorder&) = delete;
  PQSinkRecorder& operator=(const PQSinkRecorder&) = delete;
  // The texts handed to the writer (writers "PutPQNoteText" and "PutPQText").
  static const std::vector<ExportedText>& Texts();
};

/*
 * Logs each line written to the plan file and passes it to the sink installed before; the
 * destructor puts that table back.
 */
#include "support/line_plan_sink_recorder.h"

#include "base/standin_calls.h"
#include "plandraw/export_sinks.h"

namespace {

LibMakerSinks gLinePlanProgram{};

void RecLine(const Line* line) {
  RecordStandInCall("WriteLineToPlanFile");
  gLinePlanProgram.writeLineToPlanFile(line);
}

}  // namespace

LinePlanSinkRecorder::LinePlanSinkRecorder() {
  gLinePlanProgram = GetLibMakerSinks();
  // Entries not named here hold their defaults while the recorder lives.
  SetLibMakerSinks(LibMakerSinks{.writeLineToPlanFile = RecLine});
}

LinePlanSinkRecorder::~LinePlanSinkRecorder() { SetLibMakerSinks(gLinePlanProgram); }

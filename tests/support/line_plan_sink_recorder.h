// What the plan drawers hand the plan file of lines (draw target 7), as the drawing tests look at it:
// while a recorder lives, the sink notes each line in the stand-in log as "WriteLineToPlanFile", then
// hands it on to the program's entry (which writes only while a plan file of lines is begun).
#pragma once

class LinePlanSinkRecorder {
 public:
  LinePlanSinkRecorder();
  ~LinePlanSinkRecorder();
  LinePlanSinkRecorder(const LinePlanSinkRecorder&) = delete;
  LinePlanSinkRecorder& operator=(const LinePlanSinkRecorder&) = delete;
};

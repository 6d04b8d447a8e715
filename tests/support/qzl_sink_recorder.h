// What the plan drawers hand the QZL 2D writer (draw target 9), as the drawing tests look at it:
// while a recorder lives, every entry of the writer's sink table notes its call in the stand-in log
// under the entry's name (with the value the tests read: the point count, the fill, the picture, the
// element) and keeps the texts, then hands the call on to the program's entry (which writes only
// while a write is begun).
#pragma once

#include <string>
#include <vector>

class QzlSinkRecorder {
 public:
  QzlSinkRecorder();
  ~QzlSinkRecorder();
  QzlSinkRecorder(const QzlSinkRecorder&) = delete;
  QzlSinkRecorder& operator=(const QzlSinkRecorder&) = delete;
  // The texts handed over (note texts and text blocks), in order.
  static const std::vector<std::string>& Texts();
};

// Drawing on behalf of a record that keeps its own port (TextEdit records, lists): the record's port
// made current with its text, pen and colour state kept, and the clip narrowed for a while; both put
// back when the scope ends.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

class PortSave {
 public:
  explicit PortSave(GrafPtr port);  // nullptr keeps the current port
  ~PortSave();
  PortSave(const PortSave&) = delete;
  PortSave& operator=(const PortSave&) = delete;
  GrafPtr Port() const { return port_; }
  // The port's foreground colour when the scope began.
  const RGBColor& SavedForeColor() const { return fg_; }

 private:
  GrafPtr old_ = nullptr;
  GrafPtr port_ = nullptr;
  int16_t font_ = 0, size_ = 0, mode_ = 0;
  Style face_ = 0;
  PenState pen_{};
  RGBColor fg_{}, bk_{};
  int32_t fgIndex_ = 0, bkIndex_ = 0;
};

// Clips the current port's drawing to a rectangle (inside its own clip) while it lives.
class ClipSave {
 public:
  explicit ClipSave(const Rect& r);
  ~ClipSave();
  ClipSave(const ClipSave&) = delete;
  ClipSave& operator=(const ClipSave&) = delete;

 private:
  RgnHandle saved_ = nullptr;
};

}  // namespace tb

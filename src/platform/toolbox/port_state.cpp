/*
 * Two scope guards that capture drawing state in the constructor and put it back in the
 * destructor. Both act through the current port, so a ClipSave made inside a PortSave has to end
 * first, while that port is still current.
 */
#include "platform/toolbox/port_state.h"

#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"

namespace tb {

PortSave::PortSave(GrafPtr port) {
  GetPort(&old_);
  if (port != nullptr) SetPort(port);
  port_ = qd.thePort;
  if (port_ == nullptr) return;
  font_ = port_->txFont;
  face_ = port_->txFace;
  size_ = port_->txSize;
  mode_ = port_->txMode;
  GetPenState(&pen_);
  fg_ = port_->rgbFgColor;
  bk_ = port_->rgbBkColor;
  fgIndex_ = port_->fgColor;
  bkIndex_ = port_->bkColor;
}

PortSave::~PortSave() {
  if (port_ != nullptr) {
    // Code inside the scope may have switched ports, and the colour and pen calls below act on the
    // current one.
    if (qd.thePort != port_) SetPort(port_);
    RGBForeColor(&fg_);
    RGBBackColor(&bk_);
    // Written after the RGB calls so that the saved indexes stand, whatever those calls stored.
    port_->fgColor = fgIndex_;
    port_->bkColor = bkIndex_;
    port_->txFont = font_;
    port_->txFace = face_;
    port_->txSize = size_;
    port_->txMode = mode_;
    SetPenState(&pen_);
  }
  SetPort(old_);
}

ClipSave::ClipSave(const Rect& r) {
  if (qd.thePort == nullptr) return;
  saved_ = NewRgn();
  RgnHandle v = NewRgn();
  if (saved_ == nullptr || v == nullptr) {
    if (v != nullptr) DisposeRgn(v);
    if (saved_ != nullptr) DisposeRgn(saved_);
    // With saved_ nil the destructor leaves the clip alone, matching a clip that was never
    // narrowed.
    saved_ = nullptr;
    return;
  }
  GetClip(saved_);
  RectRgn(v, &r);
  SectRgn(v, saved_, v);
  SetClip(v);
  DisposeRgn(v);
}

ClipSave::~ClipSave() {
  if (saved_ == nullptr) return;
  SetClip(saved_);
  DisposeRgn(saved_);
}

}  // namespace tb

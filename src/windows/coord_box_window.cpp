#include "windows/coord_box_window.h"

#include "platform/toolbox/fonts.h"
#include "platform/toolbox/quickdraw.h"

namespace {

tb::GrafPtr gPort = nullptr;
bool gSmall = false;
bool gIcons[2] = {false, false};
int16_t gLockShown = 0;
std::vector<CoordFieldDraw> gDraws;

}  // namespace

void OpenCoordBox(tb::GrafPtr port, bool small) {
  gPort = port;
  gSmall = small;
}

bool IsCoordBoxOpen() { return gPort != nullptr; }
tb::GrafPtr CoordBoxPort() { return gPort; }
bool IsCoordBoxSmall() { return gSmall; }

void DrawCoordBox(bool on, int16_t icon, int16_t reserved) {
  (void)reserved;
  if (icon == 4 || icon == 5) gIcons[icon - 4] = on;
}

bool GetCoordBoxIcon(int16_t icon) { return (icon == 4 || icon == 5) && gIcons[icon - 4]; }

void PutCoordBoxValue(int16_t slot, int16_t style, double value) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  gDraws.push_back({slot, style, value, port, port != nullptr ? port->txSize : int16_t{0}, tb::GetFractEnable()});
}

void PutCoordBoxLock(int16_t lock) {
  PutCoordBoxValue(kCoordLockField, lock, 0.0);
  gLockShown = lock;
}

int16_t ShownCoordBoxLock() { return gLockShown; }

const std::vector<CoordFieldDraw>& GetCoordFieldDraws() { return gDraws; }
void ClearCoordFieldDraws() { gDraws.clear(); }

void ResetCoordBoxWindow() {
  gPort = nullptr;
  gSmall = false;
  gIcons[0] = gIcons[1] = false;
  gLockShown = 0;
  gDraws.clear();
}

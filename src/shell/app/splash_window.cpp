#include "shell/app/splash_window.h"

#include "base/standin_calls.h"

namespace {
bool gOpen = false;
}  // namespace

void OpenSplashWindow(tb::WindowPtr* splash, bool credits) {
  RecordStandInCall("OpenSplashWindow", credits ? 1 : 0);
  if (splash != nullptr) *splash = nullptr;
  gOpen = true;
}

void DrawSplashEdition(bool extendTitle) { RecordStandInCall("DrawSplashEdition", extendTitle ? 1 : 0); }

void CloseSplashWindow() {
  RecordStandInCall("CloseSplashWindow");
  gOpen = false;
}

bool IsSplashOpen() { return gOpen; }

/*
 * Keeps the drawing globals in file-local variables. The scale and view records are handed out by
 * pointer, so callers change them in place, while the window list and the screen rectangle are
 * reached through functions only. Ports are looked up by a linear search, and an unknown port is
 * answered with a default or ignored.
 */
#include "windows/screen_services.h"

#include <vector>

namespace {

struct DrawWin {
  tb::GrafPtr port;
  int16_t kind;
  std::vector<Box> zooms;
};

DrawScaleRec gDrawScale{100, 0.1};
ViewStateRec gViewState{};
std::vector<DrawWin> gWins;
tb::Rect gScreenRect{0, 0, 480, 640};

// The pointer goes into the vector's storage, so it holds only until the next push or erase on
// gWins.
DrawWin* FindDrawWin(tb::GrafPtr win) {
  for (DrawWin& w : gWins) {
    if (w.port == win) return &w;
  }
  return nullptr;
}

}  // namespace

DrawScaleRec* GetDrawScale() { return &gDrawScale; }

void SetDrawScale(int32_t scale) {
  gDrawScale.scale = scale;
  gDrawScale.mPerMM = scale * 0.001;
}

ViewStateRec* GetViewState() { return &gViewState; }

void ResetDrawnBox() {
  gViewState.drawnBox = Box{0.0, 0.0, 0.0, 0.0};
  gViewState.drawnBoxValid = 0;
}

void RegisterDrawWin(tb::GrafPtr win, int16_t kind) {
  if (win == nullptr) return;
  // Registering a known port again changes its kind and keeps its zoom history.
  if (DrawWin* w = FindDrawWin(win)) {
    w->kind = kind;
    return;
  }
  gWins.push_back(DrawWin{win, kind, {}});
}

void UnregisterDrawWin(tb::GrafPtr win) {
  for (size_t i = 0; i < gWins.size(); ++i) {
    if (gWins[i].port == win) {
      // Erasing keeps the order of the rest, so FindDrawWinPort still returns the earliest
      // registered window of a kind.
      gWins.erase(gWins.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

int16_t GetWinKind(tb::GrafPtr win) {
  const DrawWin* w = FindDrawWin(win);
  return w != nullptr ? w->kind : kWinKindOther;
}

tb::GrafPtr FindDrawWinPort(int16_t kind) {
  for (const DrawWin& w : gWins) {
    if (w.kind == kind) return w.port;
  }
  return nullptr;
}

void PushZoomBox(tb::GrafPtr win, const Box& box) {
  if (DrawWin* w = FindDrawWin(win)) w->zooms.push_back(box);
}

bool GetLastZoomBox(tb::GrafPtr win, Box* box) {
  const DrawWin* w = FindDrawWin(win);
  if (w == nullptr || w->zooms.empty() || box == nullptr) return false;
  *box = w->zooms.back();
  return true;
}

void GetMainScreenRect(tb::Rect* rect, int16_t* width, int16_t* height) {
  if (rect != nullptr) *rect = gScreenRect;
  if (width != nullptr) *width = static_cast<int16_t>(gScreenRect.right - gScreenRect.left);
  if (height != nullptr) *height = static_cast<int16_t>(gScreenRect.bottom - gScreenRect.top);
}

void SetMainScreenRect(const tb::Rect& rect) { gScreenRect = rect; }

void ResetScreenServices() {
  ResetScreenMapping();
  SetDrawScale(100);
  gViewState = ViewStateRec{};
  gWins.clear();
  gScreenRect = tb::Rect{0, 0, 480, 640};
}

#include "windows/window_seams.h"

#include <cstdio>
#include <cstring>


namespace {

bool gCloseRefused = false;
SharedProjectState gShared;

}  // namespace

bool CloseOneWin(tb::GrafPtr window, bool) {
  if (window == nullptr) return true;
  return !gCloseRefused;
}

void SetCloseRefused(bool refused) { gCloseRefused = refused; }

void MakeWinTitle(int16_t, int16_t, const char* fileName, const char* title, char* out, int32_t room) {
  if (out == nullptr || room <= 0) return;
  const char* text = title != nullptr && title[0] != '\0' ? title : fileName != nullptr ? fileName : "";
  std::snprintf(out, static_cast<size_t>(room), "%s", text);
}

void RegisterWinMenu(tb::GrafPtr, int16_t, int16_t, tb::GrafPtr, const char*) {}
void SetWinMenuName(tb::GrafPtr, const char*) {}
void NewWinZoomRec(tb::GrafPtr) {}
void LayoutWinBars(tb::GrafPtr) {}
void SetImageWinBars(tb::GrafPtr, const tb::Rect*) {}
void ClipToContent(tb::GrafPtr) {}
void NewTextWinTE(tb::GrafPtr) {}
void NewViewList(tb::GrafPtr) {}
void SetTextPortFont(tb::GrafPtr, int16_t) {}
void SetWinPaletteOf(tb::GrafPtr, int16_t) {}
void RefreshWinPalette(tb::GrafPtr) {}
void SetSnapGridRect(const tb::Rect*) {}
void InitSnapGrid() {}

bool RotatePixMap(tb::GWorldPtr, double, tb::GWorldPtr* out) {
  if (out != nullptr) *out = nullptr;
  return false;
}

bool OpenWinOffscreen(tb::GrafPtr) { return false; }
tb::PicHandle CloseWinOffscreen(tb::GrafPtr) { return nullptr; }
void SaveWinImage(tb::GrafPtr, tb::PicHandle picture) {
  if (picture != nullptr) tb::KillPicture(picture);
}
tb::GrafPtr OpenPictWin(const char*, const tb::Rect*) { return nullptr; }

tb::GrafPtr GetLibPartWin(tb::GrafPtr) { return nullptr; }
bool IsLibEditorChanged(tb::GrafPtr) { return false; }
void SetLibEditorChanged(tb::GrafPtr, bool) {}
void GetEditorWords(tb::GrafPtr, int16_t words[6]) {
  for (int i = 0; i < 6; ++i) words[i] = 1;
}
void SetEditorWords(tb::GrafPtr, const int16_t*) {}

bool GetOpeningRefInfo(tb::GrafPtr, OpeningRefInfo* info) {
  if (info != nullptr) *info = OpeningRefInfo{};
  return false;
}
void RegisterOpeningSnap(Coord, int16_t, int16_t, bool) {}

SharedProjectState& SharedProject() { return gShared; }
void RefreshSharedPalette() {}

void ResetWindowSeams() {
  gCloseRefused = false;
  gShared = SharedProjectState{};
}

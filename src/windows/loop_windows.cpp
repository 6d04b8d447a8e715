#include "windows/loop_windows.h"

#include "base/standin_calls.h"
#include "windows/open_windows.h"
#include "windows/screen_services.h"

namespace {
LoopWinState gWin;
}  // namespace

LoopWinState& LoopWin() { return gWin; }
void ResetLoopWin() { gWin = LoopWinState{}; }

tb::WindowPtr LoopCurWin() { return tb::FrontWindow(); }

int16_t LoopWinKind(tb::WindowPtr window) {
  if (window == nullptr) return 0;
  return GetWinKind(reinterpret_cast<tb::GrafPtr>(window));
}

int16_t LoopFrontKind() {
  if (gWin.frontKindOverride != 0) return gWin.frontKindOverride;
  return LoopWinKind(LoopCurWin());
}

int16_t LoopFrontClass() {
  const int16_t kind = LoopFrontKind();
  if (kind == 0) return 0;
  if (kind == kWinKindDialog || kind == kWinKindOther) return 0;
  return GetWinClass(kind);
}

tb::WindowPtr GetFrontDocWin(int16_t) { return LoopCurWin(); }

void GrowZoomWin(tb::WindowPtr, tb::Point) { RecordStandInCall("GrowZoomWin"); }
void DragWin(tb::WindowPtr window, int16_t, tb::Point where, bool) {
  RecordStandInCall("DragWin");
  if (window != nullptr) tb::DragWindow(window, where, nullptr);
}
void SortWinLayers() { RecordStandInCall("SortWinLayers"); }
void ActivateLoopWin(tb::WindowPtr window, bool flag) {
  RecordStandInCall("ActivateWin", flag ? 1 : 0);
  if (window != nullptr && window != tb::FrontWindow()) tb::SelectWindow(window);
}
void DeactivateWin(int16_t flag) { RecordStandInCall("DeactivateWin", flag); }
void DispatchPaletteEvent(tb::WindowPtr, const tb::EventRecord& event) {
  RecordStandInCall("DispatchPaletteEvent", event.what);
}
void ResumeApp(int16_t flag, bool) { RecordStandInCall("ResumeApp", flag); }
void SuspendApp() { RecordStandInCall("SuspendApp"); }
void SelectToolByArrow(uint8_t arrow) { RecordStandInCall("SelectToolByArrow", arrow); }
void DoZoomKey(tb::WindowPtr) { RecordStandInCall("DoZoomKey"); }
void ControlWinCommand() { RecordStandInCall("ControlWinCommand"); }
void TrackWinScrollBar(tb::Point) { RecordStandInCall("TrackWinScrollBar"); }
void StoredViewsClick() { RecordStandInCall("StoredViewsClick"); }
void ListWinClick() { RecordStandInCall("ListWinClick"); }
void TextWinClick(bool shift) { RecordStandInCall("TextWinClick", shift ? 1 : 0); }
void TextWinKey(uint8_t ch) { RecordStandInCall("TextWinKey", ch); }
void DialogWinClick(int16_t kind, bool) { RecordStandInCall("DialogWinClick", kind); }
void DialogWinKey(int16_t kind, uint8_t) { RecordStandInCall("DialogWinKey", kind); }
void UpdToolBox() { RecordStandInCall("UpdToolBox"); }
void UpdPrompt() { RecordStandInCall("UpdPrompt"); }
void LayerRepaint() { RecordStandInCall("LayerRepaint"); }
void ScrollWinTo(tb::WindowPtr) { RecordStandInCall("ScrollWinTo"); }
void SetInputIndicators(int16_t on, int16_t) { RecordStandInCall("SetInputIndicators", on); }
void StartPromptInput() { RecordStandInCall("StartPromptInput"); }
void EndPromptInput() { RecordStandInCall("EndPromptInput"); }
void Switch3DMode(tb::WindowPtr) { RecordStandInCall("Switch3DMode"); }
void RefreshWinOfKind(int16_t kind) { RecordStandInCall("RefreshWinOfKind", kind); }
void UpdateTextCaret() { RecordStandInCall("UpdateTextCaret"); }
void BeepOnReport() { RecordStandInCall("BeepOnReport"); }
bool PaletteContextClick(tb::WindowPtr) {
  RecordStandInCall("PaletteContextClick");
  return false;
}

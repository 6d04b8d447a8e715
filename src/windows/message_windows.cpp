#include "windows/message_windows.h"

#include <cstdio>
#include <string>

#include "base/cursors.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/doc_titles.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_list.h"

namespace {

constexpr WinKind kMessageWinKind = 43;
constexpr WinKind kTextDocKind = 44;
constexpr WinKind kLibPartKind = 50;
constexpr int16_t kFolderNameList = 707;  // item 1: the program's name, the message window's title

bool gMessageShown = false;
constexpr WinKind kReportTextWinKind = 40;
tb::Handle gReportText = nullptr;  // the text of the report text window, which leaves it to this module

std::string HandleText(tb::Handle h) {
  if (h == nullptr || *h == nullptr) return {};
  return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
}

// The script window of a library part window for a script kind of the script host.
WinKind ScriptWinKind(int16_t scriptKind) {
  switch (scriptKind) {
    case 1: return 47;
    case 2: return 45;
    case 3: return 46;
    default: return 0;
  }
}

uint32_t DocFileType(tb::WindowPtr window) {
  int16_t vol = 0;
  int32_t dir = 0;
  unsigned char pname[64] = {};
  if (!GetWinDocSpec(window, &vol, &dir, pname) || pname[0] == 0) return 0;
  tb::FInfo info{};
  return tb::HGetFInfo(vol, dir, pname, &info) == tb::noErr ? info.fdType : 0;
}

}  // namespace

tb::WindowPtr ShowMessageText(tb::Handle text, const char* docName) {
  if (text == nullptr) return nullptr;
  tb::WindowPtr window = FindWin(kMessageWinKind);
  if (window != nullptr) {
    AppendTextWin(window, HandleText(text).c_str(), false);
    tb::DisposeHandle(text);
    gMessageShown = true;
    return window;
  }
  char title[256] = {};
  GetStrfText(title, kFolderNameList, 1);
  SetPendingWinText(text);
  window = OpenWinOfKind(docName, title, kMessageWinKind, nullptr);
  // A window that did not take the text leaves it pending: it goes here.
  if (GetPendingWinText() == text) {
    SetPendingWinText(nullptr);
    tb::DisposeHandle(text);
  }
  if (window != nullptr && GetTextDoc(window) == nullptr) {
    CloseOneWin(window, false);
    window = nullptr;
  }
  SetPendingWinText(nullptr);
  if (window != nullptr) gMessageShown = true;
  return window;
}

tb::WindowPtr ShowReportText(tb::Handle text, const char* title) {
  if (text == nullptr) return nullptr;
  if (tb::WindowPtr old = FindWin(kReportTextWinKind); old != nullptr) CloseOneWin(old, false);
  // A read-only window leaves its text with its caller: the text of the window just closed goes now.
  if (gReportText != nullptr) tb::DisposeHandle(gReportText);
  gReportText = text;
  SetPendingWinText(text);
  // The report's title names the window and its document alike.
  tb::WindowPtr window = OpenWinOfKind(title, title, kReportTextWinKind, nullptr);
  SetPendingWinText(nullptr);
  if (window != nullptr && GetTextDoc(window) == nullptr) {
    CloseOneWin(window, false);
    window = nullptr;
  }
  return window;
}

bool BeepIfWin43() {
  if (!gMessageShown) return false;
  gMessageShown = false;
  tb::WindowPtr window = FindWin(kMessageWinKind);
  if (window == nullptr) return false;
  ActivateWin(window, true);
  Beep(1);
  return true;
}

tb::WindowPtr FindTextWinByFile(const char* name, uint32_t* type, tb::Handle* text, int16_t scriptKind) {
  if (type != nullptr) *type = 0;
  if (text != nullptr) *text = nullptr;
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinKind kind = GetWinKind(w);
    if (kind != kTextDocKind && kind != kLibPartKind) continue;
    char fileName[32] = {}, title[32] = {};
    GetWinFileName(w, fileName, title);
    if (fileName[0] == '\0' || !EqualStrNoCase(fileName, name)) continue;
    uint32_t found = tb::FourCC("TEXT");
    if (kind == kLibPartKind) {
      found = DocFileType(w);
      const WinKind scriptWin = ScriptWinKind(scriptKind);
      w = scriptWin != 0 ? FindWinOfOwner(scriptWin, w) : nullptr;
      if (w == nullptr) return nullptr;
    }
    tb::Handle whole = GetTextHandle(w);  // edits written back first
    if (whole == nullptr) return nullptr;
    if (type != nullptr) *type = found;
    if (text != nullptr) *text = whole;
    return w;
  }
  return nullptr;
}

void ResetMessageWindows() {
  gMessageShown = false;
  gReportText = nullptr;
}

/*
 * Finds a marker's window by its stored number and, when it is open, rewrites its title from the
 * marker's text, handing the window's own file name back unchanged.
 */
#include "windows/elem_windows.h"

#include <cstring>

#include "windows/doc_titles.h"
#include "windows/window_list.h"

namespace {

constexpr WinKind kElemSectionKind = 22;

}  // namespace

tb::WindowPtr FindElemWin(const CutPlane* rec, tb::WindowPtr owner) {
  // A winId of 0 means no window.
  if (rec == nullptr || rec->winId == 0) return nullptr;
  tb::WindowPtr window = FindWinById(kElemSectionKind, rec->winId, owner);
  if (window == nullptr) return nullptr;
  // The marker's name may fill its field without a terminator.
  char title[sizeof rec->text + 1];
  std::memcpy(title, rec->text, sizeof rec->text);
  title[sizeof rec->text] = '\0';
  char fileName[32] = {};
  GetWinFileName(window, fileName, nullptr);
  SetWinDocTitle(window, fileName, title);
  return window;
}

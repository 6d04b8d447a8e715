/*
 * Drives the part editor as a user would, by scripted mouse and dialog input. Layout items and
 * list cells are turned into screen points from the editor's current record, which is looked up
 * again on each call. A pop-up pick runs in two stages that share one static record: the press is
 * queued first, and a callback finds the entry and releases once the menu is open. Steps that take
 * a next function queue it to run after their own input.
 */
#include "program/part_editor_steps.h"

#include <filesystem>
#include <system_error>

#include "library/editor/ed_items.h"
#include "platform/emulation/paths.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/file_dialogs.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace part_editor_steps {

namespace {

constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenLibPartItem = 10;
constexpr int16_t kOpenDlg = 173;
constexpr int16_t kFileList = 1120;

struct PopupPick {
  std::string text;
  tb::Point pressed{};
  int waits = 0;
};
// The callback takes its data from here and not from its argument, so one pick must finish before
// the next is set up.
PopupPick gPick;

// Once the pop-up's menu is up, the release on the entry of the text.
void ReleaseOnEntry(void*) {
  tb::MenuHandle m = tb::GetOpenPopUpMenu();
  if (m == nullptr) {
    // Without a menu the callback queues itself again, up to 200 times; the next call releases at
    // the press point, so the button never stays down.
    if (gPick.waits++ < 200) tb::ScriptCallFirst(ReleaseOnEntry, nullptr);
    else tb::ScriptReleaseAtFirst(gPick.pressed);
    return;
  }
  // Menu items count from 1. The text must match exactly, and the first match that has a rectangle
  // wins.
  for (int16_t k = 1; k <= tb::CountMItems(m); ++k) {
    char text[256];
    tb::getmenuitemtext(m, k, text);
    tb::Rect entry{};
    if (gPick.text == text && tb::GetOpenPopUpItemRect(k, &entry)) {
      return tb::ScriptReleaseAtFirst(tb::Point{static_cast<int16_t>((entry.top + entry.bottom) / 2),
                                                static_cast<int16_t>((entry.left + entry.right) / 2)});
    }
  }
  tb::ScriptReleaseAtFirst(gPick.pressed);
}

tb::Point Middle(const tb::Rect& r) {
  return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

}  // namespace

tb::WindowPtr Editor() { return FindWin(kEditorWinKind); }

// Null without an editor window or window data. The result is the handle's dereferenced pointer,
// so fetch it anew rather than keep it.
LibEditRec* EditorRec() {
  tb::WindowPtr editor = Editor();
  auto rec = editor != nullptr ? reinterpret_cast<LibEditHdl>(GetWinData(editor)) : nullptr;
  return rec != nullptr ? *rec : nullptr;
}

// Without an editor record the rectangle stays all zero, and its middle is then (0, 0).
tb::Rect EdItemRect(int16_t id) {
  tb::Rect r{};
  LibEditRec* rec = EditorRec();
  if (rec != nullptr) tb::GetDialogItem(Editor(), EdItemToDItemOf(rec->partKind, id), nullptr, nullptr, &r);
  return r;
}

void ClickEdItem(int16_t id) { e2e::ClickAt(e2e::GlobalOf(Editor(), Middle(EdItemRect(id)))); }

bool CellPoint(int16_t row, int16_t column, tb::Point* global) {
  LibEditRec* r = EditorRec();
  if (r == nullptr || r->parListH == nullptr) return false;
  tb::Rect cell{};
  // The list gives only the row's vertical place; the horizontal one comes from the layout item
  // that stands for the column.
  tb::LRect(&cell, tb::Cell{row, 0}, r->parListH);
  const tb::Rect col = EdItemRect(column);
  *global = e2e::GlobalOf(Editor(), tb::Point{static_cast<int16_t>((cell.top + cell.bottom) / 2),
                                              static_cast<int16_t>((col.left + col.right) / 2)});
  return true;
}

void PickFromEdPopup(int16_t id, const std::string& entry) {
  gPick = PopupPick{entry, e2e::GlobalOf(Editor(), Middle(EdItemRect(id))), 0};
  tb::ScriptMouseMove(gPick.pressed);
  tb::ScriptMouseDown();
  tb::ScriptCall(ReleaseOnEntry, nullptr);
  // Waiting one tick past the double-click time keeps a following press from counting as a second
  // click.
  tb::ScriptWait(tb::GetDblTime() + 1);
}

void PickSubWin(const std::string& entry) { PickFromEdPopup(kEdSubWinPopup, entry); }

void EditorToFront(std::function<void()> next) {
  tb::WindowPtr editor = Editor();
  bool clicked = false;
  // Tries 5 heights (60 to 92) by 34 columns (12 to 540) and stops at the first point where the
  // editor is the topmost window.
  for (int16_t v = 60; v < 94 && !clicked && editor != nullptr; v += 8) {
    for (int16_t h = 12; h < 548 && !clicked; h += 16) {
      const tb::Point global = e2e::GlobalOf(editor, tb::Point{v, h});
      tb::WindowPtr hit = nullptr;
      if (tb::FindWindow(global, &hit) == tb::inContent && hit == editor) {
        e2e::ClickAt(global);
        clicked = true;
      }
    }
  }
  if (!clicked) e2e::Finding("editor covered", "");
  e2e::Then([next] {
    e2e::Finding("front kind", GetWinKind(GetFrontDocWin(true)));
    next();
  });
}

void OpenPartFile(const std::string& folder, const std::string& typeText, const std::string& file,
                  std::function<void()> next) {
  // Item 1 is clicked twice: first with the folder typed in the name field, then with the file's
  // row selected.
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, typeText),
                             tb::TypeIntoItem(w32::kCtlNameField, emu::HostPathToWin(folder)), tb::ClickItem(1),
                             tb::ClickListRow(kFileList, file), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) e2e::Finding("no open library part item", "");
  e2e::AfterModal(kOpenDlg, 0, [next] { e2e::AfterUpdates(next); });
}

std::set<std::string> TempFiles() {
  std::set<std::string> names;
  int16_t vol = 0;
  int32_t dir = 0;
  std::string path;
  if (tb::FindFolder(0, tb::kTemporaryFolderType, true, &vol, &dir) != tb::noErr ||
      tb::DirIDToHostPath(vol, dir, nullptr, &path) != tb::noErr) {
    return names;
  }
  std::error_code ec;
  // With an error code passed, a folder that can't be read gives an empty loop instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace part_editor_steps

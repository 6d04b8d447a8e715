// Steps shared by the program tests of the library part editor: the editor window in front and its
// record, the screen place of a layout item or a list cell, a pick from one of its pop-ups (pressed
// on the pop-up, released on the entry of a text once the menu is up), File > Open Library Part...
// answered through the Open dialog, and the files of the run's temporary folder.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

namespace part_editor_steps {

// The first editor window and its record (nil without one).
tb::WindowPtr Editor();
LibEditRec* EditorRec();
// The rectangle of a logical item in the editor's layout (the layout of its part kind).
tb::Rect EdItemRect(int16_t id);
// A click in the middle of a logical item.
void ClickEdItem(int16_t id);
// The screen point in the middle of a row's cell in a column item; false without a list.
bool CellPoint(int16_t row, int16_t column, tb::Point* global);
// A press on a pop-up item of the editor, released on its entry of that text (on the pop-up itself
// when no entry has the text, which picks nothing).
void PickFromEdPopup(int16_t id, const std::string& entry);
// The subwindow pop-up's entry of that text.
void PickSubWin(const std::string& entry);
// The editor brought forward by a click on a bare part of it that no other window covers; the
// finding "front kind" then tells which window is in front.
void EditorToFront(std::function<void()> next);
// File > Open Library Part...: the Open dialog shows the folder's files of the type text (such as
// "Object (*.mpo)") and opens the file; next once the editor is drawn.
void OpenPartFile(const std::string& folder, const std::string& typeText, const std::string& file,
                  std::function<void()> next);
// The names of the files in the run's temporary folder.
std::set<std::string> TempFiles();

}  // namespace part_editor_steps

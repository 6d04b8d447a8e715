#include "shell/standin_commands.h"

namespace {

// Menu ids as the dispatcher knows them.
constexpr StandInCommand kStandIns[] = {
    {130, 4, 4, false},                // Edit: the clipboard, selection and editing commands but
                                       // cut, copy, paste, clear and select all (Element List,
                                       // Fitting Options, Element Fitting, Line Transforms and
                                       // Polygon Editing, 10, 12, 13, 14 and 16, are built)
    {130, 21, 21, false},              // and the element commands but Resize, Split, Adjust and Trim
    {130, 30, kToLastItem, false},     // and their submenus (22 to 29, the transforms, are built)
    {133, 13, 13, false},              // View: Full Screen (the drawing scale, 15, is built)
    {144, 17, 19, false},              // Special: the shadow mode and the display switches (the
                                       // model reports, 1 to 4, the model export, 6, the display
                                       // counts, 7, the build options, 10, the seam
                                       // switch, 12, the hidden edges, 13, the 3D view's three
                                       // switches, 14 to 16, and the renderer's picture-in-memory
                                       // and background switches, 20 and 22, are built; so are 24
                                       // to 32 and 34)
};
}  // namespace

const StandInCommand* StandInCommands(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kStandIns / sizeof kStandIns[0]);
  return kStandIns;
}

bool IsStandInCommand(int16_t menuId, int16_t item, int16_t itemCount) {
  if (item < 1) return false;
  for (const StandInCommand& c : kStandIns) {
    if (c.menuId != menuId) continue;
    const int16_t last = c.lastItem == kBeforeLastItem ? static_cast<int16_t>(itemCount - 1) : c.lastItem;
    if (item >= c.firstItem && item <= last) return true;
  }
  return false;
}

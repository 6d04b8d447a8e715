/*
 * Words a refused edit right from the string list kEditNoteList and shows it as a tip text,
 * handing the code back unchanged on each path so that a check can end by returning this call.
 */
#include "shell/edit_right_notes.h"

#include "attributes/attr_store.h"
#include "base/string_lists.h"
#include "database/edit_rights.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/resources.h"
#include "windows/loop_windows.h"
#include "shell/editor_hooks.h"

namespace {

constexpr int16_t kNoEditItem = 19;

void MemberName(int16_t id, char* out) { GetEditorHooks().memberName(id, out); }

}  // namespace

int16_t ReportEditRight(int16_t code, int16_t layer, int16_t owner, int16_t share, bool allowLocked, bool report) {
  if (!report) return code;
  // The note's item without the locked-layer variant tells whose name goes into it.
  const int16_t base = EditRightNoteItem(code, owner, share, false);
  if (base == 0 || !tb::Button()) return code;
  char name[256] = {0};
  // Items 2 and 4 take a member's name, 3 and 5 the layer's; with another item the name stays
  // empty and the substitution below puts nothing in its place.
  if (base == 2) MemberName(owner, name);
  else if (base == 4) MemberName(share, name);
  else if (base == 3 || base == 5) GetAttrName(kAttrLayer, layer, name);
  char text[256] = {0};
  char note[256] = {0};
  tb::getindstring(text, kEditNoteList, EditRightNoteItem(code, owner, share, allowLocked));
  SubstParamText(text, name, nullptr, nullptr, nullptr, note);
  ShowTipText(note);
  return code;
}

void ShowNoEditNote() {
  if (!tb::Button()) return;
  char text[256] = {0};
  tb::getindstring(text, kEditNoteList, kNoEditItem);
  ShowTipText(text);
}

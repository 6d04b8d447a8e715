/*
 * Routes the settings command to the apply function of an element kind and runs it inside an undo
 * step. DoSelSettings chooses between the 3D window, the element under the cursor, a text being
 * typed, the selection and the tool's defaults. For the selection it has PrepSelForSettings and
 * CountSelOfType run first and hands their results to ApplySelSettings, which looks up the
 * function and brackets its call with the undo step. The functions after that are shared steps:
 * they mark elements through the selected flags, draw the marked ones and keep labels in line.
 */
#include "settings/dialogs/apply/sel_settings.h"

#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/3d/xform_3d_cmds.h"
#include "edit/edit_dim_procs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "platform/toolbox/misc.h"
#include "settings/dialogs/apply/constr_apply.h"
#include "settings/dialogs/apply/dim_apply.h"
#include "settings/dialogs/apply/dim_kinds_apply.h"
#include "settings/dialogs/apply/draft_apply.h"
#include "settings/dialogs/apply/label_apply.h"
#include "settings/dialogs/apply/note_apply.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/wall_apply.h"
#include "settings/dialogs/apply/word_apply.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "tools/loop_tools.h"
#include "shell/loop_tool_state.h"
#include "settings/dialogs/apply/settings_3d.h"
#include "settings/dialogs/apply/virt_sy_settings.h"
#include "tools/text_tool.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/palette_dispatch.h"
#include "windows/window_updates.h"

namespace {

SettingsMask gLastMask = 0;
LibApplyHooks gLibApply{};
// An apply function has no parameter for pen or layer, so these values must be set here before one
// is called with a negative mode.
PenLayerChange gPenLayer{};

constexpr int16_t k3DWinClass = 2;
constexpr int16_t kCameraSettingsCode = 26;
constexpr int16_t kSettingsUndoBase = 500;

struct ApplyRow {
  int16_t code;
  ApplySettingsProc proc;
};

// The kinds whose settings can be applied here; the library-part kinds come through LibApplyHooks. A
// kind not listed (cameras, virtual symbols) beeps.
constexpr ApplyRow kApplyRows[] = {
    {3, ChWall_Elem},
    {4, ChColu_Elem},
    {9, ChCeil_Elem},
    {10, ChOldRoof_Elem},
    {11, ChNewRoof_Elem},
    {12, ChDim_Elem},
    {13, ChRadDim_Elem},
    {14, ChLevDim_Elem},
    {15, ChElDim_Elem},
    {16, ChAngDim_Elem},
    {17, ChWord_Elem},
    {18, ChLabel_Elem},
    {20, ChHatch_Elem},
    {21, ChLine_Elem},
    {22, ChArc_Elem},
    {23, ChSpline_Elem},
    {24, ChHot_Elem},
    {25, ChCutPlane_Elem},
    {kPictChangeCode, ChPictObj_Elem},
    {kNoteChangeCode, ChNote_Elem},
    {kWall2ChangeCode, ChWall2_Elem},
    {kVirtSyChangeCode, ChVirtSySettings},
};

}  // namespace

PenLayerChange& SelPenLayerChange() { return gPenLayer; }
SettingsMask& LastSettingsMask() { return gLastMask; }

void SetLibApplyHooks(const LibApplyHooks& hooks) { gLibApply = hooks; }

// The fixed table is searched first, then the hooks. Until SetLibApplyHooks has run, the
// library-part kinds give null, which ApplySelSettings answers with a beep.
ApplySettingsProc GetApplySettingsProc(ChangeCode type) {
  for (const ApplyRow& row : kApplyRows) {
    if (row.code == type) return row.proc;
  }
  switch (type) {
    case 5: return gLibApply.wind;
    case 6: return gLibApply.door;
    case 7: return gLibApply.symb;
    case 8: return gLibApply.light;
    case 19: return gLibApply.room;
    default: return nullptr;
  }
}

void DoSelSettings(bool inject, int16_t type, int16_t libTool) {
  // With a 3D window in front the settings go to the construction elements of the kind selected
  // there, as the transform commands edit there: only with 3D editing on. Otherwise the command
  // beeps and changes nothing.
  if (FrontClass() == k3DWinClass) {
    if (inject) return;
    if (Edit3DInFront()) DoSelSettings3D(type > 0 ? type : ToolCode());
    else tb::SysBeep(1);
    return;
  }
  if (CursorHit().kind == kSelKindCamSet) return;
  if (inject) {
    const int16_t code = GetSelItemType(CursorHit(), nullptr, nullptr);
    PrepSelForSettings(false);
    if (MemFullFlag() != 0) return;
    // The count of 0 selects the inject mode, and the position of 0 makes ApplySelSettings take
    // the element under the cursor as prime. With nothing there the code is 0, which has no apply
    // function and beeps.
    ApplySelSettings(code, code, 0, 0, 0);
    return;
  }
  // The settings of a text being typed go into that text alone.
  if (ToolCode() == kTextTool && LoopTools().textInput == 3 && TypedWordRec() != nullptr) {
    DoEditTextSettings();
    return;
  }
  int16_t code = type;
  if (code <= 0) {
    code = ToolCode();
    SelItem last{};
    if (code == kTextTool && GetLastSelInd() != 0 && GetSelItem(GetLastSelInd(), &last)) {
      int16_t secondary = 0;
      // With the text tool, a last selected entry that is a dimension text, or a dimension (whose
      // secondary code is 402), turns the command to dimension texts instead of text blocks.
      if (GetSelItemType(last, &secondary, nullptr) == kNoteChangeCode || secondary == kNoteChangeCode) {
        code = kNoteChangeCode;
      }
    }
  }
  if (code > kBuiltInTools && code <= ToolCount()) {
    // A tool beyond the built-in ones keeps its own number as the library filter, while the code
    // becomes the built-in kind it belongs to.
    libTool = code;
    code = ToolLibPartKind(code);
  } else if (libTool == 0) {
    // DoToolSettings below needs a tool when nothing matches; CountSelOfType heeds this value only
    // for codes 5 to 8.
    libTool = code;
  }
  PrepSelForSettings(false);
  if (MemFullFlag() != 0) return;
  int16_t undoCode = code;
  int32_t count = 0, editable = 0;
  // May change code but leaves undoCode as asked: with only walls of the second kind selected, 3
  // becomes 410 while the undo step stays 503.
  CountSelOfType(&code, &undoCode, libTool, &count, &editable);
  // Tests count, not editable, so a selection that may not be edited still reaches the apply
  // function, with the refusal code in editable.
  if (count > 0) ApplySelSettings(code, undoCode, count, editable, SelPrimePos());
  else DoToolSettings(libTool);
}

void ApplySelSettings(ChangeCode type, int16_t undoBase, int32_t count, int32_t editable, int32_t primePos,
                      const SettingsOverride* ovr) {
  int32_t prime = CursorHit().index;
  SelItem entry{};
  if (primePos > 0 && GetSelItem(primePos, &entry)) prime = entry.index;
  // Leaves before any undo step is begun here. With an override a camera goes on to the lookup,
  // finds no function and beeps.
  if (type == kCameraSettingsCode && count > 0 && ovr == nullptr) {
    // Cameras are edited in the navigation palette of their set's kind, which applies each change.
    int32_t camIndex = 0;
    const int32_t cameras = CountSelCameras(&camIndex);
    NavPaletteRec rec{};
    if (cameras > 0 && GetCamPaletteData(camIndex, &rec)) OpenNavPalette(&rec, cameras, camIndex);
    return;
  }
  // Looked up before BegUndoStep, so a kind without a function leaves no empty undo step behind.
  const ApplySettingsProc proc = GetApplySettingsProc(type);
  if (proc == nullptr) {
    Beep(1);
    return;
  }
  const int16_t cmdId = static_cast<int16_t>(kSettingsUndoBase + undoBase);
  BegUndoStep(cmdId);
  // The dimension kinds and rooms bring their associative dimensions up to date themselves.
  const bool ownDims = type == 12 || type == 14 || type == 15 || type == 16 || type == 19 || type == kNoteChangeCode;
  SetDimsUpdatedInStep(ownDims);
  // If memory ran out by now the function is skipped, but EndUndoStep still runs to close the step
  // that was begun.
  if (MemFullFlag() == 0) proc(count, editable, prime, ovr, nullptr);
  EndUndoStep(cmdId);
}

void UpdLabelText(int32_t label, const char* text) {
  if (label <= 0 || label > GetElemCount(kLabelType, nullptr, false) || text == nullptr) return;
  Label rec;
  std::memcpy(&rec, GetElemRec(kLabelType, label), sizeof rec);
  if (rec.textMode != 1) return;
  // The label's text field holds 26 bytes; the ID text at most 15 characters.
  size_t n = 0;
  while (n < kIdTextSize - 1 && text[n] != 0) ++n;
  // Clearing the whole field first removes the tail of a longer old text and leaves the new one
  // zero-terminated.
  std::memset(rec.text, 0, sizeof rec.text);
  std::memcpy(rec.text, text, n);
  // The label is passed as a Note, so the fields used there must lie at the same offsets in both
  // records. It has to run after the text is in place and before the record is stored.
  EditCalcNoteWidth(reinterpret_cast<Note*>(&rec));
  std::memcpy(GetElemRec(kLabelType, label), &rec, sizeof rec);
  UpdElemCheckSum(GetElemRec(kLabelType, label), false);
}

void PenLayerToLabel(int32_t label) {
  const PenLayerChange& pl = SelPenLayerChange();
  if (!pl.labelsToo || label <= 0 || label > GetElemCount(kLabelType, nullptr, false)) return;
  Label rec;
  std::memcpy(&rec, GetElemRec(kLabelType, label), sizeof rec);
  // The pen also goes into head.state, so a 0 must not get through: it means keep the pen.
  if (pl.pen != 0) {
    rec.head.state = pl.pen;
    rec.pen2 = pl.pen;
    rec.markerPen = static_cast<uint8_t>(pl.pen);
  }
  if (pl.layer != 0) rec.head.layer = pl.layer;
  std::memcpy(GetElemRec(kLabelType, label), &rec, sizeof rec);
  // Must follow the copy into the table, since the sum is taken from the stored record.
  UpdElemCheckSum(GetElemRec(kLabelType, label), false);
}

void MarkElemsToChange(ElemTypeCode type, const uint8_t* kinds, int kindCount, int32_t count, tb::Handle list) {
  auto mark = [&](int32_t ind) {
    if (ind < 1 || ind > count) return;
    // Elements that may not be edited are passed over silently, so fewer may be marked than were
    // selected or listed.
    if (CheckElemEditRight(type, ind, 2, false) != 0) return;
    SetElemSelFlag(type, ind, true);
  };
  if (list != nullptr) {
    // A list replaces the selection, and kinds is then ignored. Reading stops at -1 or at the end
    // of the handle, whichever comes first: 7, 9, -1, 4 marks 7 and 9.
    const int32_t n = GetHdlSize(list) / static_cast<int32_t>(sizeof(int32_t));
    for (int32_t i = 0; i < n; ++i) {
      int32_t ind;
      std::memcpy(&ind, *list + i * sizeof(int32_t), sizeof ind);
      if (ind == -1) break;
      mark(ind);
    }
    return;
  }
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    SelItem e{};
    if (!GetSelItem(pos, &e) || e.kind == 0) continue;
    for (int k = 0; k < kindCount; ++k) {
      if (e.kind == kinds[k]) {
        mark(e.index);
        break;
      }
    }
  }
}

void DrawMarkedElems(ElemTypeCode type, int32_t count, bool erase) {
  // Drawing only shows the change: what it could not have (a scratch block of the wall outlines)
  // must not take the command back.
  const bool failed = MemFullFlag() != 0;
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsElemSelFlagged(type, i)) continue;
    // The flags lie under the old indices, so the loop runs over those and maps each to its new
    // record when drawing after the change. An element without a mapping is drawn under its old
    // index.
    int32_t ind = erase ? i : MappedElemIndex(type, i);
    if (ind <= 0) ind = i;
    const ElemHead* head = GetElemRec(type, ind);
    if (head == nullptr) continue;
    // Each element's own layer decides whether it shows.
    if (!erase && IsToolLayerHidden(head->layer)) continue;
    DrawElemAs(type, ind, erase);
  }
  // Clears only a failure that arose while drawing; one already raised before must survive for the
  // caller.
  if (!failed) ClearMemFullFlag();
}

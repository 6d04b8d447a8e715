/*
 * Carries out the commands on the plan's current camera set: making, copying, renaming and
 * deleting it, changing its settings and duplicating its selected cameras. The commands that need
 * an answer ask through a replaceable table of dialogs and change records only after OK. A set's
 * cameras form a chain through nextCam and prevCam, entered at the set's firstCam, and the code
 * that adds cameras must keep both directions and the count in step. The current set's settings
 * are also held in globals, which have to be loaded again after another set becomes current.
 */
#include "shell/app/commands/camset_commands.h"

#include <cstring>
#include <vector>

#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "geom/elem_ref_points.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "plandraw/camera_draw.h"
#include "views3d/cam_path_dlg.h"
#include "windows/window_records.h"
#include "windows/window_list.h"
#include "database/table_reads.h"

namespace {

constexpr int16_t kCamSetNameList = 1024;
constexpr int16_t kDeleteQuestionList = 1962;
constexpr int16_t kDeleteCamSetCmd = 1024;  // command-name ids of the undo steps
constexpr int16_t kNewCamSetCmd = 1024;
constexpr int16_t kDupCamerasCmd = 1015;
// The codes 1220, 1221 and 5220 go to SetCameraField and 1222, 1225 and 1226 to SetCamSetField;
// the two groups must not be mixed.
constexpr int16_t kFieldSetPrevCam = 1220;
constexpr int16_t kFieldSetNextCam = 1221;
constexpr int16_t kFieldSetLastCam = 1222;
constexpr int16_t kFieldSetFirstCam = 1225;
constexpr int16_t kFieldSetName = 1226;
constexpr int16_t kFieldDecrPrevCam = 5220;
constexpr int16_t kPlanKind = 20;
constexpr int16_t kFullRedraw = 6;

// A working copy of the current set's values. Changing it does not change the record; CamSetCmd
// writes both.
CamSetSettingsRec gSettings{};
int16_t gStateMirror = 0;
bool gKeepCamerasSelectable = true;

// The default dialogs only record their call and answer false, which the commands take as Cancel,
// so nothing is changed until real dialogs are put in.
bool DefaultNewCamSetDlg(char*, int16_t kind) {
  RecordStandInCall("NewCamSetDlg", kind);
  return false;
}
bool DefaultCamSetNameDlg(char*, bool*) {
  RecordStandInCall("CamSetNameDlg");
  return false;
}
bool DefaultRenameCamSetDlg(char*, int16_t kind) {
  RecordStandInCall("RenameCamSetDlg", kind);
  return false;
}
const CamSetDlgHooks kDefaultDlgs = {DefaultNewCamSetDlg, DefaultCamSetNameDlg, CamSetSettingsDlg,
                                     DefaultRenameCamSetDlg};
CamSetDlgHooks gDlgs = kDefaultDlgs;

// Indices begin at 1. Zero, which stands for no set, and an index past the table give null, so
// callers can pass a link or the current set unchecked and test the result.
CamSet* SetRec(int32_t ind) {
  return ind >= 1 && ind <= CountOf(kCamSetType) ? reinterpret_cast<CamSet*>(GetCamSetRec(ind)) : nullptr;
}
const Camera* CamRec(int32_t ind) {
  return ind >= 1 && ind <= CountOf(kCameraType) ? reinterpret_cast<const Camera*>(GetCameraRec(ind)) : nullptr;
}
// A record can exist without being live: a state of zero or below fails here although SetRec still
// returns the record.
bool IsLiveSet(int32_t ind) {
  const CamSet* s = SetRec(ind);
  return s != nullptr && s->head.state >= 1;
}

// The floor plan shows the current camera set: its window drawn again after a change of the set.
void RedrawPlanCameras() {
  // With no floor plan window open there is nothing to draw, and the change of the records stands.
  if (tb::WindowPtr plan = FindWin(kPlanKind); plan != nullptr) RedrawWindow(kFullRedraw, plan);
}

// The same item number serves the list of default names and the list of deletion questions, so
// both lists must keep this order. An unknown kind gives 0.
int16_t KindItem(int16_t kind) {
  if (kind == 0) return 1;
  if (kind == 11) return 2;
  if (kind == 10) return 3;
  return 0;
}

// The set to make current after set gone (of the kind) was deleted: the next live set of the same
// kind, else the nearest one before it, else the next live set of any kind, else the nearest before.
int32_t ChooseNextSet(int32_t gone, int16_t kind) {
  const int32_t n = CountOf(kCamSetType);
  // The first pass accepts only the given kind, the second any live set; each looks upward from
  // the gap before downward. With sets 1 to 4 of kinds 0, 10, 0, 10 and set 3 gone, kind 0 finds
  // set 1; were set 1 not live, the second pass would give set 4.
  for (int pass = 0; pass < 2; ++pass) {
    const bool sameKind = pass == 0;
    for (int32_t i = gone + 1; i <= n; ++i) {
      if (IsLiveSet(i) && (!sameKind || SetRec(i)->kind == kind)) return i;
    }
    for (int32_t i = gone - 1; i >= 1; --i) {
      if (IsLiveSet(i) && (!sameKind || SetRec(i)->kind == kind)) return i;
    }
  }
  return 0;
}

}  // namespace

CamSetSettingsRec& CamSetSettings() { return gSettings; }
int16_t& CamSetStateMirror() { return gStateMirror; }

// The values travel through a CamPathValues, and the caller's variables are written only after OK,
// so Cancel leaves them all as they were.
bool CamSetSettingsDlg(char* name, int16_t* pen, CamSetSettingsRec* settings, int32_t range[2], bool*,
                       bool* drawingChanged) {
  CamPathValues v{};
  // One byte less than the field is copied, so the zero from the initialization still ends the
  // name.
  std::memcpy(v.name, name, sizeof v.name - 1);
  v.pen = *pen;
  v.framesPerSegment = settings->value80;
  v.curved = settings->value98;
  v.closed = settings->byte96;
  v.straightTarget = settings->byte97;
  v.rangeFrom = range[0];
  v.rangeTo = range[1];
  v.displayMode = static_cast<int8_t>(CamPathDisplayMode());
  bool pathChanged = false, changed = false;
  if (!CamPathDlg(&v, &pathChanged, &changed)) return false;
  std::memcpy(name, v.name, sizeof v.name);
  name[31] = '\0';
  *pen = v.pen;
  settings->value80 = v.framesPerSegment;
  settings->value98 = v.curved;
  settings->byte96 = v.closed;
  settings->byte97 = v.straightTarget;
  range[0] = v.rangeFrom;
  range[1] = v.rangeTo;
  CamPathDisplayMode() = static_cast<uint8_t>(v.displayMode);
  *drawingChanged = pathChanged || changed;
  return true;
}
CamSetDlgHooks& GetCamSetDlgHooks() { return gDlgs; }
void ResetCamSetDlgHooks() { gDlgs = kDefaultDlgs; }

void LoadCamSetSettings() {
  const CamSet* s = SetRec(GetCurCamSet());
  // Without a current set the globals keep their last values.
  if (s == nullptr) return;
  gStateMirror = s->head.state;
  gSettings.value80 = s->rsv80;
  gSettings.value98 = s->rsv98;
  // The settings record holds these two bytes in the reverse order of the set's record, so they
  // must be copied one by one and not as a block.
  gSettings.byte97 = s->bytes96[1];
  gSettings.byte96 = s->bytes96[0];
}

int32_t DupCamSet(int32_t source) {
  const CamSet* src = SetRec(source);
  if (src == nullptr) return 0;
  CamSet copy;
  // The record is copied before a new one is reserved, and the source is looked up again
  // afterwards, so no pointer from before the reservation is used.
  std::memcpy(&copy, src, sizeof copy);
  const int32_t set = NewCamSetInd();
  if (set == 0) return 0;
  // The copied links still name the source's cameras; cleared, they let the walk below build a
  // chain of the set's own.
  copy.firstCam = 0;
  copy.lastCam = 0;
  std::memset(reinterpret_cast<char*>(&copy) + 16, 0, 4);
  copy.head.unId = GetNewUnId();
  PutCamSetRec(set, &copy);
  // The walk follows the next links at most as many steps as there are cameras, so a chain that
  // loops or leaves the table ends.
  int32_t cam = SetRec(source)->firstCam;
  const int32_t lastOfSource = SetRec(source)->lastCam;
  int32_t previous = 0;
  for (int32_t steps = CountOf(kCameraType); cam > 0 && steps > 0; --steps) {
    const Camera* from = CamRec(cam);
    if (from == nullptr) break;
    Camera c;
    std::memcpy(&c, from, sizeof c);
    // The next link is kept before the copy's own link is cleared, since the walk continues along
    // the source's chain.
    const int32_t next = c.nextCam;
    const int32_t ind = NewCameraInd();
    // When no camera can be reserved the walk ends, and the set is returned with the cameras
    // copied so far.
    if (ind == 0) break;
    c.nextCam = 0;
    std::memset(reinterpret_cast<char*>(&c) + 16, 0, 4);
    c.camSet = static_cast<int16_t>(set);
    c.prevCam = previous;
    c.head.unId = GetNewUnId();
    PutCameraRec(ind, &c);
    // The first copy must be entered as firstCam before the count step below, which finds its
    // camera through that field.
    if (previous == 0) SetCamSetField(set, kFieldSetFirstCam, &ind);
    else SetCameraField(previous, kFieldSetNextCam, &ind);
    // The first camera of a chain holds the negated number of its cameras in its previous link.
    const int32_t first = SetRec(set)->firstCam;
    // The first copy is stored with a previous link of 0, so three cameras take it to -1, -2 and
    // -3.
    SetCameraField(first, kFieldDecrPrevCam, nullptr);
    if (cam == lastOfSource) SetCamSetField(set, kFieldSetLastCam, &ind);
    previous = ind;
    cam = next;
  }
  return set;
}

int32_t NewCamSetCmd(int16_t kind, bool ask) {
  char name[32] = {};
  bool copy = false;
  if (ask) {
    unsigned char text[256] = {};
    tb::GetIndString(text, kCamSetNameList, KindItem(kind));
    // The toolbox string has its length in byte 0; it is cut to 31 characters to leave room for
    // the closing zero.
    const size_t n = text[0] < 31 ? text[0] : 31;
    std::memcpy(name, text + 1, n);
    name[n] = 0;
    // Only the dialog for kind 0 can ask for a copy, so the other kinds begin empty.
    const bool ok = kind == 0 ? gDlgs.camSetNameDlg(name, &copy) : gDlgs.newCamSetDlg(name, kind);
    if (!ok) return 0;
    name[31] = 0;
  }
  DeselectCameras(false);
  const int32_t current = GetCurCamSet();
  const int32_t set = copy && IsLiveSet(current) ? DupCamSet(current) : NewCamSet(kind);
  if (set == 0) return 0;
  if (ask) SetCamSetField(set, kFieldSetName, name);
  BegUndoStep(kNewCamSetCmd);
  LogElemChange(kCamSetChange, set);
  EndUndoStep(kNewCamSetCmd);
  // The set must be current before the settings are loaded, because the loading reads the current
  // set.
  SetCurCamSet(set);
  LoadCamSetSettings();
  RedrawPlanCameras();
  return set;
}

void RenameCamSetCmd(int16_t kind) {
  const int32_t set = GetCurCamSet();
  if (!IsLiveSet(set)) return;
  char name[33] = {};
  // The dialog edits a local copy, so Cancel leaves the stored name alone.
  std::memcpy(name, SetRec(set)->name, 32);
  name[31] = 0;
  if (!gDlgs.renameCamSetDlg(name, kind)) return;
  name[31] = 0;
  BegUndoStep(kNewCamSetCmd);
  LogElemChange(kCamSetChange, set);
  SetCamSetField(set, kFieldSetName, name);
  EndUndoStep(kNewCamSetCmd);
  RedrawPlanCameras();
}

void DeleteCamSetCmd(const char* text, int16_t kind) {
  const int32_t gone = GetCurCamSet();
  if (!IsLiveSet(gone)) return;
  if (!AskCautionInd(kDeleteQuestionList, KindItem(kind), text)) return;
  // The cameras are deselected while their set still exists, before the removal.
  DeselectCameras(false);
  TrimUndoLog();
  LogElemChange(kStepBegCode, kDeleteCamSetCmd);
  RmveCamSet(gone);
  CloseUndoStep(kDeleteCamSetCmd, false, false);
  const int32_t next = ChooseNextSet(gone, kind);
  // When no live set is left the beep tells the user, and the current set becomes 0.
  if (next == 0) tb::SysBeep(1);
  SetCurCamSet(next);
  LoadCamSetSettings();
  RedrawPlanCameras();
}

void CamSetCmd(int16_t n) {
  const int32_t set = GetCurCamSet();
  CamSet* rec = SetRec(set);
  if (rec == nullptr || rec->head.state < 1) return;
  if (n == 1) {
    char name[32] = {};
    std::memcpy(name, rec->name, sizeof name);
    name[31] = 0;
    // The dialog works on copies of the settings, limits, pen and option, so Cancel changes
    // neither the globals nor the record.
    CamSetSettingsRec settings = gSettings;
    int32_t values[2] = {rec->firstLimit, rec->lastLimit};
    int16_t pen = rec->head.state;
    bool keep = gKeepCamerasSelectable, changed = false;
    if (!gDlgs.camSetSettingsDlg(name, &pen, &settings, values, &keep, &changed)) return;
    gSettings = settings;
    // The pen is the set's state byte: a pen it cannot hold (above 127 it would read as deleted)
    // leaves the pen as it was.
    gStateMirror = pen >= 1 && pen <= 127 ? pen : rec->head.state;
    gKeepCamerasSelectable = keep;
    if (!keep) DeselectCameras(false);
    CamSet updated;
    // The whole record is taken again and only the edited fields are replaced, which keeps the
    // camera links and the identity of the set.
    std::memcpy(&updated, SetRec(set), sizeof updated);
    name[31] = 0;
    std::memcpy(updated.name, name, sizeof updated.name);
    updated.head.state = static_cast<int8_t>(gStateMirror);
    updated.rsv80 = settings.value80;
    updated.bytes96[0] = settings.byte96;
    updated.bytes96[1] = settings.byte97;
    updated.rsv98 = settings.value98;
    updated.firstLimit = values[0];
    updated.lastLimit = values[1];
    PutCamSetRec(set, &updated);
    if (changed) RedrawPlanCameras();
    return;
  }
  if (n != 2 || rec->firstCam == 0) return;
  // The selected cameras of the set duplicated into it, each copy right after its camera in the
  // chain, in one undo step; the copies join the selection.
  std::vector<int32_t> sources;
  // The sources are gathered first because the loop below appends each copy to the selection;
  // walking the selection there would meet the copies too. Selection positions begin at 1.
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (GetSelItem(p, &e) && e.kind == kSelKindCamera && CamRec(e.index) != nullptr &&
        CamRec(e.index)->head.state >= 1 && CamRec(e.index)->camSet == set) {
      sources.push_back(e.index);
    }
  }
  if (sources.empty()) return;
  BegUndoStep(kDupCamerasCmd);
  for (int32_t source : sources) {
    const int32_t ind = NewCameraInd();
    if (ind == 0) break;
    Camera c;
    std::memcpy(&c, CamRec(source), sizeof c);
    const int32_t next = c.nextCam;
    // With a chain 4, 7 and camera 4 copied to 9, the copy already holds 7 as its next link and
    // gets 4 as its previous one; then 4 points on to 9 and 7 back to 9. This also replaces the
    // negated count that a copy of the first camera would carry.
    c.prevCam = source;
    std::memset(reinterpret_cast<char*>(&c) + 16, 0, 4);
    c.head.unId = GetNewUnId();
    PutCameraRec(ind, &c);
    SetCameraField(source, kFieldSetNextCam, &ind);
    if (CamRec(next) != nullptr) SetCameraField(next, kFieldSetPrevCam, &ind);
    // The first camera's count grows with each copy: -2 becomes -3.
    SetCameraField(SetRec(set)->firstCam, kFieldDecrPrevCam, nullptr);
    LogElemChange(kCameraChange, ind);
    AppendSelElem(kCameraType, ind, 1);
  }
  EndUndoStep(kDupCamerasCmd);
  RedrawPlanCameras();
}

void ClearCamSetRedraw(tb::WindowPtr window) {
  // Windows of other kinds keep their flag; for the floor plan the flag is cleared without
  // drawing.
  if (window == nullptr || GetWinKind(window) != kPlanKind) return;
  SetWinFlagA(window, 0);
}

void RedrawCamPathRange(tb::WindowPtr window) {
  if (window == nullptr || GetWinKind(window) != kPlanKind) return;
  // The path is drawn anew with the current frame range; the marks of the old range go with it.
  RedrawWindow(kFullRedraw, window);
  // The flag is cleared after the drawing, so the next activation does not repeat it.
  SetWinFlagB(window, 0);
}

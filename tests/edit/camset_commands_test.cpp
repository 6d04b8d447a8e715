// The camera set commands: which set becomes current after a deletion, the copy of a set with its
// camera chain, a new set cancelled in its name dialog, and the settings mirrored from the set.
#include "shell/app/commands/camset_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "geom/elem_ref_points.h"
#include "platform/backend/headless.h"
#include "support/alert_rig.h"
#include "plandraw/camera_draw.h"
#include "views3d/cam_path_dlg.h"
#include "views3d/name_prompts.h"
#include "undo_redo_fixture.h"

namespace camset_commands_test {

namespace {

class CamSetCommandsTest : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    ResetCamSetDlgHooks();
  }
  void TearDown() override {
    ResetCamSetDlgHooks();
    ClearSelList();
    DbOpsFixture::TearDown();
  }
  // A live camera set of the kind; its index.
  static int32_t Set(int16_t kind) {
    const int32_t s = AddElem(kCamSetType);
    R<CamSet>(kCamSetType, s)->kind = kind;
    return s;
  }
  // A chain of n cameras in set s (the first's previous link the negated count); the indexes.
  static std::vector<int32_t> Chain(int32_t s, int n) {
    std::vector<int32_t> cams;
    for (int i = 0; i < n; ++i) {
      const int32_t c = AddElem(kCameraType);
      Camera* cam = R<Camera>(kCameraType, c);
      cam->camSet = static_cast<int16_t>(s);
      cam->pos = {static_cast<double>(i), 0, 1.6};
      cam->prevCam = cams.empty() ? 0 : cams.back();
      if (!cams.empty()) R<Camera>(kCameraType, cams.back())->nextCam = c;
      cams.push_back(c);
    }
    if (!cams.empty()) {
      R<Camera>(kCameraType, cams[0])->prevCam = -n;
      R<CamSet>(kCamSetType, s)->firstCam = cams[0];
    }
    return cams;
  }
  // The answer to the next question; each command runs in a pass of its own.
  static void Answer(int16_t item) {
    ClearAlertShown();
    tb::AnswerModal(kQuestionAlertId, {tb::ClickItem(item)});
  }
};

// Deleting a kind-10 set makes the next kind-10 set current even with a kind-0 set nearer; deleting
// the last set leaves none current.
TEST_F(CamSetCommandsTest, DeletingASetChoosesTheNextOfItsKind) {
  const int32_t a = Set(0), b = Set(10), c = Set(0), d = Set(10);
  (void)a;
  (void)c;
  SetCurCamSet(b);
  Answer(1);
  DeleteCamSetCmd(nullptr, 10);
  EXPECT_LT(State(kCamSetType, b), 1);
  EXPECT_EQ(GetCurCamSet(), d) << "the next set of the same kind, past the nearer kind-0 set";

  // Without a later set of its kind the nearest one before it; without any of its kind any set.
  Answer(1);
  DeleteCamSetCmd(nullptr, 10);
  EXPECT_EQ(GetCurCamSet(), c) << "no kind-10 set is left: the nearest set before";
}

TEST_F(CamSetCommandsTest, DeletingTheLastSetLeavesNoneAndCancelKeepsIt) {
  const int32_t only = Set(0);
  SetCurCamSet(only);
  Answer(2);
  DeleteCamSetCmd(nullptr, 0);
  EXPECT_EQ(State(kCamSetType, only), 1) << "Cancel deletes nothing";
  EXPECT_EQ(GetCurCamSet(), only);
  const int32_t stepsBefore = CurUndoLog().stepCount;
  Answer(1);
  DeleteCamSetCmd(nullptr, 0);
  EXPECT_LT(State(kCamSetType, only), 1);
  EXPECT_EQ(GetCurCamSet(), 0) << "no set is left current";
  EXPECT_EQ(CurUndoLog().stepCount, stepsBefore + 1) << "one undo step";
}

// A copy keeps the cameras in their order, links them to the new set and keeps the set's camera.
TEST_F(CamSetCommandsTest, CopyKeepsTheCameraOrderAndTheLastCamera) {
  const int32_t s = Set(0);
  const std::vector<int32_t> cams = Chain(s, 3);
  R<CamSet>(kCamSetType, s)->lastCam = cams[1];
  const int32_t copy = DupCamSet(s);
  ASSERT_GT(copy, s);
  const CamSet* set = R<CamSet>(kCamSetType, copy);
  EXPECT_NE(set->head.unId, R<CamSet>(kCamSetType, s)->head.unId);
  std::vector<double> xs;
  int32_t cam = set->firstCam, second = 0;
  for (int guard = 0; cam > 0 && guard < 10; ++guard) {
    const Camera* c = R<Camera>(kCameraType, cam);
    EXPECT_EQ(c->camSet, copy);
    EXPECT_EQ(std::find(cams.begin(), cams.end(), cam), cams.end()) << "a new record";
    xs.push_back(c->pos.x);
    if (xs.size() == 2) second = cam;
    cam = c->nextCam;
  }
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(set->lastCam, second) << "the copy of the set's camera";
  EXPECT_EQ(R<Camera>(kCameraType, set->firstCam)->prevCam, -3) << "the first camera counts the chain";
  // The source is untouched.
  EXPECT_EQ(R<CamSet>(kCamSetType, s)->firstCam, cams[0]);
  EXPECT_EQ(R<Camera>(kCameraType, cams[0])->prevCam, -3);
}

// A chain that loops back on itself is copied once round and the copy ends.
TEST_F(CamSetCommandsTest, CopyOfALoopingChainEnds) {
  const int32_t s = Set(0);
  const std::vector<int32_t> cams = Chain(s, 2);
  R<Camera>(kCameraType, cams[1])->nextCam = cams[0];
  const int32_t before = GetElemCount(kCameraType, nullptr, false);
  ASSERT_GT(DupCamSet(s), 0);
  EXPECT_LE(GetElemCount(kCameraType, nullptr, false), before * 2) << "at most one copy per record";
}

bool CancelName(char*, bool*) { return false; }
bool CopyNamed(char* name, bool* copy) {
  std::snprintf(name, 32, "Tour");
  *copy = true;
  return true;
}

// Cancel in the name dialog changes nothing; OK with the copy flag copies the current set.
TEST_F(CamSetCommandsTest, NewSetCancelledChangesNothingAndOkCopiesTheCurrent) {
  const int32_t s = Set(0);
  Chain(s, 2);
  SetCurCamSet(s);
  const int32_t sets = GetElemCount(kCamSetType, nullptr, false);
  const int32_t log = CurUndoLog().count;
  GetCamSetDlgHooks().camSetNameDlg = CancelName;
  EXPECT_EQ(NewCamSetCmd(0, true), 0);
  EXPECT_EQ(GetElemCount(kCamSetType, nullptr, false), sets);
  EXPECT_EQ(CurUndoLog().count, log);
  EXPECT_EQ(GetCurCamSet(), s);

  GetCamSetDlgHooks().camSetNameDlg = CopyNamed;
  const int32_t made = NewCamSetCmd(0, true);
  ASSERT_GT(made, s);
  EXPECT_EQ(GetCurCamSet(), made);
  EXPECT_STREQ(R<CamSet>(kCamSetType, made)->name, "Tour");
  EXPECT_NE(R<CamSet>(kCamSetType, made)->firstCam, 0) << "the cameras were copied";
}

// The real name prompts: dialog 1204 names a new path and copies the current one when asked; dialog
// 30302 names a new orbit; Cancel in it makes nothing.
TEST_F(CamSetCommandsTest, TheNamePromptsNameTheNewSet) {
  StartAlertRig();
  GetCamSetDlgHooks().camSetNameDlg = CamSetNameDlg;
  GetCamSetDlgHooks().newCamSetDlg = [](char* name, int16_t kind) { return NamePromptDlg(name, kind, false); };
  const int32_t s = Set(0);
  Chain(s, 2);
  SetCurCamSet(s);

  tb::AnswerModal(1204, {tb::TypeIntoItem(6, "A walk through the house and the garden"), tb::ClickItem(7),
                         tb::ClickItem(1)});
  const int32_t path = NewCamSetCmd(0, true);
  ASSERT_GT(path, s);
  EXPECT_STREQ(R<CamSet>(kCamSetType, path)->name, "A walk through the house ") << "cut to 25 characters";
  EXPECT_NE(R<CamSet>(kCamSetType, path)->firstCam, 0) << "the cameras were copied";

  tb::AnswerModal(30302, {tb::PauseModal(60), tb::TypeIntoItem(6, "Ring"), tb::ClickItem(1)});
  const int32_t orbit = NewCamSetCmd(11, true);
  ASSERT_GT(orbit, path);
  EXPECT_STREQ(R<CamSet>(kCamSetType, orbit)->name, "Ring");
  EXPECT_EQ(R<CamSet>(kCamSetType, orbit)->kind, 11);

  const int32_t sets = GetElemCount(kCamSetType, nullptr, false);
  tb::AnswerModal(30302, {tb::PauseModal(60), tb::TypeIntoItem(6, "Net"), tb::ClickItem(2)});
  EXPECT_EQ(NewCamSetCmd(10, true), 0);
  EXPECT_EQ(GetElemCount(kCamSetType, nullptr, false), sets);
  StopAlertRig();
}

// The palette's rename: the current set's name in the renaming prompt, stored on OK, kept on Cancel.
TEST_F(CamSetCommandsTest, RenameStoresTheNameTypedOnOK) {
  StartAlertRig();
  GetCamSetDlgHooks().renameCamSetDlg = [](char* name, int16_t kind) { return NamePromptDlg(name, kind, true); };
  RenameCamSetCmd(0);  // no current set: no prompt
  EXPECT_TRUE(tb::GetModalLog().empty());
  const int32_t s = Set(0);
  std::strcpy(R<CamSet>(kCamSetType, s)->name, "Walk");
  SetCurCamSet(s);
  tb::AnswerModal(30302, {tb::PauseModal(60), tb::TypeIntoItem(6, "Evening walk"), tb::ClickItem(2)});
  RenameCamSetCmd(0);
  EXPECT_STREQ(R<CamSet>(kCamSetType, s)->name, "Walk");
  tb::AnswerModal(30302, {tb::PauseModal(60), tb::TypeIntoItem(6, "Evening walk"), tb::ClickItem(1)});
  RenameCamSetCmd(0);
  EXPECT_STREQ(R<CamSet>(kCamSetType, s)->name, "Evening walk");
  StopAlertRig();
}

// Dialog 1204 hands back the name typed, cut to 25 characters, and the copy check box after Cancel
// as after OK; only OK answers true.
TEST_F(CamSetCommandsTest, PathNameComesBackCutAfterCancelToo) {
  StartAlertRig();
  const struct {
    int16_t button;
    bool clickCopy;
  } cases[] = {{1, false}, {2, true}, {2, false}, {1, true}};
  for (const auto& c : cases) {
    char name[32] = "Path";
    bool copy = false;
    std::vector<tb::ModalStep> steps = {tb::TypeIntoItem(6, "abcdefghijklmnopqrstuvwxyz1234")};
    if (c.clickCopy) steps.push_back(tb::ClickItem(7));
    steps.push_back(tb::ClickItem(c.button));
    tb::AnswerModal(1204, steps);
    EXPECT_EQ(CamSetNameDlg(name, &copy), c.button == 1) << c.button;
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvwxy") << c.button;
    EXPECT_EQ(copy, c.clickCopy) << c.button;
  }
  StopAlertRig();
}

// The settings mirror the current set's fields.
TEST_F(CamSetCommandsTest, SettingsMirrorTheCurrentSet) {
  const int32_t s = Set(11);
  CamSet* rec = R<CamSet>(kCamSetType, s);
  rec->rsv80 = 7;
  rec->rsv98 = -3;
  rec->bytes96[0] = 4;
  rec->bytes96[1] = 5;
  SetCurCamSet(s);
  LoadCamSetSettings();
  EXPECT_EQ(CamSetSettings().value80, 7);
  EXPECT_EQ(CamSetSettings().value98, -3);
  EXPECT_EQ(CamSetSettings().byte96, 4);
  EXPECT_EQ(CamSetSettings().byte97, 5);
  EXPECT_EQ(CamSetStateMirror(), 1);
}

// Duplicating the selected cameras puts each copy after its camera and selects it, in one step.
TEST_F(CamSetCommandsTest, DuplicatedCamerasFollowTheirSources) {
  const int32_t s = Set(0);
  const std::vector<int32_t> cams = Chain(s, 2);
  SetCurCamSet(s);
  ASSERT_EQ(AppendSelElem(kCameraType, cams[0], 1), 0);
  const int32_t steps = CurUndoLog().stepCount;
  CamSetCmd(2);
  const int32_t copy = R<Camera>(kCameraType, cams[0])->nextCam;
  ASSERT_NE(copy, cams[1]);
  EXPECT_EQ(R<Camera>(kCameraType, copy)->nextCam, cams[1]);
  EXPECT_EQ(R<Camera>(kCameraType, cams[1])->prevCam, copy);
  EXPECT_EQ(R<Camera>(kCameraType, cams[0])->prevCam, -3);
  EXPECT_EQ(CurUndoLog().stepCount, steps + 1);
  EXPECT_EQ(SelListCount(), 2);
}


// The frames of a path: from each camera to the next, and back to the first when closed.
TEST_F(CamSetCommandsTest, PathFrameCountFollowsTheCamerasAndTheClosedFlag) {
  const int32_t s = Set(0);
  Chain(s, 4);
  SetCurCamSet(s);
  EXPECT_EQ(CountSetChainCameras(), 4);
  EXPECT_EQ(PathFrameCount(4, 10, false), 31);
  EXPECT_EQ(PathFrameCount(4, 10, true), 40);
  EXPECT_EQ(PathFrameCount(1, 10, true), 0);
  SetCurCamSet(0);
  EXPECT_EQ(CountSetChainCameras(), 0) << "no current set, no cameras";
}

// The answer to the next dialog 1206, a moment before each step so that no two clicks make a double
// click.
void AnswerPathDlg(const std::vector<tb::ModalStep>& steps) {
  std::vector<tb::ModalStep> paced;
  for (const tb::ModalStep& step : steps) {
    paced.push_back(tb::PauseModal(60));
    paced.push_back(step);
  }
  tb::AnswerModal(1206, paced);
}

// Dialog 1206 on the current set: the name is cut to 25 characters, a range typed backwards comes
// back in order, and the path settings, the pen, the range and the display mode are stored; Cancel
// changes nothing.
TEST_F(CamSetCommandsTest, TheSettingsDialogStoresThePathSettings) {
  StartAlertRig();
  const int32_t s = Set(0);
  Chain(s, 4);
  SetCurCamSet(s);
  LoadCamSetSettings();
  CamPathDisplayMode() = 0;
  const CamSet before = *R<CamSet>(kCamSetType, s);

  AnswerPathDlg({tb::TypeIntoItem(22, "A walk round the garden"), tb::ClickItem(2)});
  CamSetCmd(1);
  EXPECT_EQ(std::memcmp(R<CamSet>(kCamSetType, s), &before, sizeof before), 0) << "Cancel keeps the set";

  AnswerPathDlg({tb::TypeIntoItem(22, "A walk round the garden and the house"), tb::TypeIntoItem(8, "12"),
                         tb::ClickItem(14), tb::ClickItem(12), tb::ClickItem(26), tb::TypeIntoItem(18, "3"),
                         tb::TypeIntoItem(19, "2"), tb::TypeIntoItem(23, "7"), tb::PickPopupEntry(17, 3),
                         tb::ClickItem(1)});
  CamSetCmd(1);
  const CamSet* set = R<CamSet>(kCamSetType, s);
  EXPECT_STREQ(set->name, "A walk round the garden a");
  EXPECT_EQ(set->rsv80, 12) << "frames between cameras";
  EXPECT_EQ(set->bytes96[0], 1) << "closed";
  EXPECT_EQ(set->rsv98, 1) << "curved";
  EXPECT_EQ(set->bytes96[1], 0) << "the target along the curve";
  EXPECT_EQ(set->firstLimit, 2);
  EXPECT_EQ(set->lastLimit, 3) << "the range typed 3 to 2 is kept as 2 to 3";
  // The movie's frame range is read from the same two fields.
  int32_t first = 0, last = 0, total = 0, setFirst = 0, setLast = 0, lastCam = 0;
  GetAnimFrameRange(&first, &last, &total, &setFirst, &setLast, &lastCam);
  EXPECT_EQ(setFirst, 2);
  EXPECT_EQ(setLast, 3);
  EXPECT_EQ(set->head.state, 7) << "the pen";
  EXPECT_EQ(CamPathDisplayMode(), 2);
  EXPECT_EQ(CamSetSettings().value80, 12);

  // The straight path moves the target on straight lines; all cameras clears the range.
  AnswerPathDlg({tb::ClickItem(11), tb::ClickItem(16), tb::ClickItem(1)});
  CamSetCmd(1);
  EXPECT_EQ(set->rsv98, 0);
  EXPECT_EQ(set->bytes96[1], 1);
  EXPECT_EQ(set->firstLimit, 0);
  EXPECT_EQ(set->lastLimit, 0);
  StopAlertRig();
}

// Only the name changed: the drawing is not reported changed; a range beyond the cameras is shown and
// returned as all cameras.
TEST_F(CamSetCommandsTest, TheSettingsDialogReportsWhatChanged) {
  StartAlertRig();
  const int32_t s = Set(0);
  Chain(s, 2);
  SetCurCamSet(s);
  char name[32] = "Path";
  int16_t pen = 3;
  CamSetSettingsRec settings{};
  settings.value80 = 5;
  int32_t range[2] = {1, 9};
  bool keep = true, changed = true;
  AnswerPathDlg({tb::TypeIntoItem(22, "Renamed"), tb::ClickItem(1)});
  ASSERT_TRUE(CamSetSettingsDlg(name, &pen, &settings, range, &keep, &changed));
  EXPECT_STREQ(name, "Renamed");
  EXPECT_FALSE(changed);
  EXPECT_EQ(pen, 3);
  EXPECT_EQ(settings.value80, 5);
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], 0);

  AnswerPathDlg({tb::TypeIntoItem(8, "6"), tb::ClickItem(1)});
  ASSERT_TRUE(CamSetSettingsDlg(name, &pen, &settings, range, &keep, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(settings.value80, 6);
  StopAlertRig();
}

}  // namespace

}  // namespace camset_commands_test

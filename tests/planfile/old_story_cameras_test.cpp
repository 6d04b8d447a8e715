// The story table, the view and tool settings and the cameras of the oldest plans, read through the
// plan reader from files the old-plan builder makes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "addons/addon_startup.h"
#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "geom/proj_axes.h"
#include "plan_file_fixture.h"
#include "planfile/old_story_cameras.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "planfile/view_keyframes.h"
#include "settings/plan_settings.h"
#include "support/old_plan_builder.h"
#include "support/undo_fixture.h"

namespace old_story_cameras_test {

// The keyframe list's records as the stored 120-byte entries.
int32_t ViewEntryCount() { return CountKeyFrames(true); }
// Copies keyframe i, counted from 0, as raw bytes, so the tests can look at its stored offsets.
// out is written only when the result is true.
bool GetViewEntry(int32_t i, uint8_t* out) {
  ViewKeyframe rec{};
  if (!GetViewKeyframe(i, &rec)) return false;
  std::memcpy(out, &rec, sizeof rec);
  return true;
}
namespace {

using oldplan::Sect;

// Reads plans with the story services installed, so that cameras and camera sets are built as in
// the running program. The tests then look at three places: the element tables, the setting
// records and the keyframe list.
class OldStoryCams : public PlanFileFixtureOn<UndoFixture> {
 protected:
  // The undo and link procedures are saved before InstallStoryServices, so that TearDown can put
  // back what was there before the install.
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    // The story services the program installs at start-up: a new camera set becomes the current one.
    undo_ = GetUndoDbProcs();
    links_ = GetElemLinkProcs();
    InstallStoryServices();
    ResetSettingSects();
    SetErrorFlag(false);
    SetUnIdCounter(100);
  }
  // The hooks and procedures go back first, so the rest of the clean-up and the next test run
  // without the story services. The entries are freed before the assignment that drops their
  // handle.
  void TearDown() override {
    SetStoryHooks(StoryHooks{});
    SetUndoDbProcs(undo_);
    SetElemLinkProcs(links_);
    ResetSettingSects();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  UndoDbProcs undo_{};
  ElemLinkProcs links_{};
  // h may be left out by tests that do not look at the header; a null pointer is then passed on.
  int16_t Read(const std::string& bytes, PlanFileHeader* h = nullptr) {
    HostWrite("o.pln", bytes);
    const std::string p = PName("o.pln");
    return ReadPlanFile(vol_, dir_, P(p), h);
  }
  // A one-story 4100 plan holding the given sections before its story end.
  static std::string Plan(const std::string& sects, int16_t top = 0) {
    oldplan::Block b;
    b.top = top;
    std::string s = oldplan::HeaderBlock(b) + sects + oldplan::StoryEnd();
    // Each story above the first adds an empty one, so a top of 1 gives two story ends, and the
    // sections all belong to story 0.
    for (int16_t story = 1; story <= top; ++story) s += oldplan::StoryEnd();
    return s + oldplan::End();
  }
  // The length comes from the handle's size, so the tests can check how many entries the reader
  // made. No handle means no entries.
  static std::vector<StoryEntry> Stories() {
    std::vector<StoryEntry> out;
    const StoryInfo& info = CurStoryInfo();
    if (info.entries == nullptr) return out;
    out.resize(static_cast<size_t>(tb::GetHandleSize(info.entries) / kStoryEntrySize));
    if (!out.empty()) std::memcpy(out.data(), *info.entries, out.size() * sizeof(StoryEntry));
    return out;
  }
  static std::vector<uint8_t> Setting(int16_t id) {
    std::vector<uint8_t> img(static_cast<size_t>(SettingSectSize(id)));
    EXPECT_TRUE(GetSettingSect(id, img.data()));
    return img;
  }
  // The copy works at any offset, which the int16 at the odd offset 41 of record 459 needs.
  template <typename T>
  static T At(const std::vector<uint8_t>& img, size_t off) {
    T v;
    std::memcpy(&v, img.data() + off, sizeof v);
    return v;
  }
  // Returns a copy, so the values stay as they were even if the camera table changes afterwards.
  static Camera Cam(int32_t i) {
    Camera c;
    std::memcpy(&c, GetCameraRec(i), sizeof c);
    return c;
  }
  static CamSet Set(int32_t i) {
    CamSet c;
    std::memcpy(&c, GetCamSetRec(i), sizeof c);
    return c;
  }
  // Record numbers start at 1 and run to the count inclusive. Records with a state of 0 or less
  // are passed over.
  static int32_t LiveOf(ElemTypeCode type) {
    int32_t n = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
    return n;
  }
  static std::vector<int32_t> LiveAll() {
    std::vector<int32_t> n;
    for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) n.push_back(LiveOf(t));
    return n;
  }
};

TEST_F(OldStoryCams, TheStoryTableBecomesTheStoryEntries) {
  const std::string three = oldplan::OldStoryEntry(0.0f, "Ground", 0) + oldplan::OldStoryEntry(3.0f, "Upper", -2) +
                            oldplan::OldStoryEntry(6.5f, "Top");
  // Three entries go with a top story of 1: stories 0 and 1, and one more on top that gives a
  // level but no name. That is why last is 1 and not 2.
  ASSERT_EQ(Read(Plan(Sect(59, three), 1)), 0);
  std::vector<StoryEntry> e = Stories();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].level, 0.0);
  EXPECT_STREQ(e[0].name, "Ground");
  EXPECT_EQ(e[1].level, 3.0);
  EXPECT_STREQ(e[1].name, "Upper");
  EXPECT_EQ(e[1].slab, -2) << "the int16 at 30 widened with its sign";
  EXPECT_EQ(e[2].level, 6.5);
  EXPECT_STREQ(e[2].name, "") << "the top entry has no name whatever the file holds";
  EXPECT_EQ(CurStoryInfo().last, 1);

  // A name whose length byte is beyond its field keeps the 25 characters the field holds.
  std::string longName = oldplan::OldStoryEntry(0.0f, std::string(25, 'n'));
  // Offset 4 is the length byte, after the 4-byte level. In section 59 a length of 200 keeps the
  // 25 characters, while section 241 in the settings tests empties such a name.
  longName[4] = static_cast<char>(200);
  ASSERT_EQ(Read(Plan(Sect(59, longName + oldplan::OldStoryEntry(3.0f, "")))), 0);
  e = Stories();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(std::string(e[0].name), std::string(25, 'n'));
}

TEST_F(OldStoryCams, AStoryTableOfAPartEntryFailsAndLeavesTheOpenPlan) {
  ASSERT_EQ(Read(Plan(Sect(59, oldplan::OldStoryEntry(0.0f, "A") + oldplan::OldStoryEntry(3.0f, "")))), 0);
  const std::vector<StoryEntry> before = Stories();
  EXPECT_NE(Read(Plan(Sect(59, std::string(100, '\0'))), nullptr), 0);
  const std::vector<StoryEntry> after = Stories();
  // The sizes are compared with ASSERT because the next line reads entry 0, which must exist.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_STREQ(after[0].name, "A");
}

TEST_F(OldStoryCams, ViewSettingsTakeTheirKindOrTheDefaults) {
  struct Case {
    const char* name;
    int16_t kind;
    float angle;
    int16_t camera;
    int16_t kindAfter;
    double angleAfter;
  };
  // Only the isometric case keeps its own kind and angle, 3 and 300. The other three fall back to
  // kind 7 at 270, and kind 8 also sets the camera flag at offset 0.
  const Case cases[] = {
      {"a camera kind", 8, 45.0f, 1, 7, 270.0},
      {"a kind without axes", 15, 45.0f, 0, 7, 270.0},
      {"a kind beyond the table", 99, 45.0f, 0, 7, 270.0},
      {"an isometric view", 3, 300.0f, 0, 3, 300.0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Read(Plan(Sect(103, oldplan::Old103(c.kind, c.angle)))), 0) << c.name;
    const std::vector<uint8_t> img = Setting(311);
    EXPECT_EQ(At<int16_t>(img, 0), c.camera) << c.name;
    EXPECT_EQ(At<int16_t>(img, 112), c.kindAfter) << c.name;
    EXPECT_EQ(At<double>(img, 8), c.angleAfter) << c.name;
    ProjAxis axes[3];
    // The expected axes are worked out from the kind and angle after the fallback. The record
    // holds them as pairs of length and angle, 16 bytes apart from 120 on: lengths at 120, 136 and
    // 152, angles at 128, 144 and 160.
    ASSERT_TRUE(CalcProjAxes(c.kindAfter, c.angleAfter, axes));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(At<double>(img, 120 + 16 * i), axes[i].length) << c.name << " axis " << i;
      EXPECT_NEAR(At<double>(img, 128 + 16 * i), axes[i].angle, 1e-9) << c.name << " axis " << i;
    }
    EXPECT_EQ(At<double>(img, 40), 1.0) << c.name;
    EXPECT_EQ(At<double>(img, 80), 6.0) << c.name;
    EXPECT_EQ(At<double>(img, 88), 2.5) << c.name;
    EXPECT_EQ(At<double>(img, 16), 10.0) << c.name;
    EXPECT_EQ(At<double>(img, 24), 20.0) << c.name;
    // The second record covers 176 to 211, 36 bytes; its first and last bytes are checked.
    EXPECT_EQ(img[176], 'v') << c.name << ": the second record as stored";
    EXPECT_EQ(img[211], 'v') << c.name;
  }
  // The defaults are kind 7's own axes at the standard angle.
  ASSERT_EQ(Read(Plan(Sect(103, oldplan::Old103(8, 10.0f)))), 0);
  // The loop above compares with CalcProjAxes, so an error there would go unseen. These are fixed
  // numbers: the three angles at 128, 144 and 160 and the second length at 136.
  const std::vector<uint8_t> img = Setting(311);
  EXPECT_EQ(At<double>(img, 128), 7.13);
  EXPECT_EQ(At<double>(img, 136), 0.5);
  EXPECT_EQ(At<double>(img, 144), -41.19);
  EXPECT_EQ(At<double>(img, 160), -90.0);
}

TEST_F(OldStoryCams, ToolSettingsSetTheScaleAndABoundedTool) {
  struct Case {
    int16_t scale;
    int16_t tool;
    int32_t denom;
    int16_t toolAfter;
  };
  // Tool 26 is kept and 30 is replaced by 1, while the scale passes unchanged in each case.
  const Case cases[] = {{250, 5, 250, 5}, {100, 30, 100, 1}, {50, 26, 50, 26}};
  for (const Case& c : cases) {
    ASSERT_EQ(Read(Plan(Sect(102, oldplan::Old102(c.scale, c.tool)))), 0) << c.scale;
    EXPECT_EQ(CurDrawScale().denom, c.denom);
    EXPECT_DOUBLE_EQ(CurDrawScale().factor, c.denom * 0.001);
    const std::vector<uint8_t> img = Setting(327);
    EXPECT_EQ(At<int16_t>(img, 140), c.toolAfter) << c.tool;
    EXPECT_EQ(At<int16_t>(img, 0), 3);
    EXPECT_EQ(img[6], 1);
    EXPECT_EQ(img[7], 2);
    EXPECT_EQ(At<double>(img, 24), 1.5);
    EXPECT_EQ(At<double>(img, 80), 0.25);
    EXPECT_EQ(At<uint16_t>(img, 128), 0x1111);
    EXPECT_EQ(At<uint16_t>(img, 134), 0x2222);
    EXPECT_EQ(At<int16_t>(img, 142), 9);
  }
}

TEST_F(OldStoryCams, ImageSettingsFillTheirPlacesAndRepeatTheirLastBlock) {
  struct Case {
    int16_t at12;
    int16_t at78;
    int16_t at41;
    uint8_t at98;
  };
  // The value at 78 decides the byte at 98: with 2 or 4 it is 3, with 5 it is 0, so 4 is still
  // within the limit. The value at 12 goes to byte 40, and the int16 at 41 is 2 for a 1 and 3 for
  // a 3.
  const Case cases[] = {{1, 2, 2, 3}, {3, 5, 3, 0}, {1, 4, 2, 3}};
  for (const Case& c : cases) {
    ASSERT_EQ(Read(Plan(Sect(148, oldplan::Old148(c.at12, c.at78)))), 0) << c.at12;
    const std::vector<uint8_t> img = Setting(459);
    EXPECT_EQ(At<int16_t>(img, 41), c.at41);
    EXPECT_EQ(img[40], static_cast<uint8_t>(c.at12));
    EXPECT_EQ(img[0], 4);
    EXPECT_EQ(At<double>(img, 24), 0.5);
    EXPECT_EQ(At<int16_t>(img, 88), c.at78);
    EXPECT_EQ(img[96], 1);
    EXPECT_EQ(img[98], c.at98);
    EXPECT_EQ(img[13], 1);
    // The block runs from 88 to 99, so each copy repeats the value at 88 and the bytes at 96 and
    // 98 checked above.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(std::memcmp(img.data() + 88, img.data() + 88 + 12 * i, 12), 0) << i;
  }
}

TEST_F(OldStoryCams, CamerasBecomeAChainOfANewSetAndViewsEndTheViewList) {
  // One section holds both kinds of record: the camera joins the chain of a new set and the view
  // goes to the keyframe list.
  const std::string sect = oldplan::OldCamera("", {1, 2, 1.6f, 4, 5, 1.7f, 0.5f, 0.25f, 9}) +
                           oldplan::OldView("North", 2, 3.0f, 4.0f, 90.0f);
  ASSERT_EQ(Read(Plan(Sect(28, sect))), 0);
  ASSERT_EQ(LiveOf(kCamSetType), 1);
  ASSERT_EQ(LiveOf(kCameraType), 1);
  const int32_t setInd = CurStoryInfo().curCamSet;
  ASSERT_GT(setInd, 0);
  const CamSet set = Set(setInd);
  EXPECT_STREQ(set.name, "");
  ASSERT_GT(set.firstCam, 0);
  EXPECT_EQ(set.lastCam, set.firstCam);
  const Camera cam = Cam(set.firstCam);
  EXPECT_EQ(cam.prevCam, -1) << "the first camera holds the negated count";
  EXPECT_EQ(cam.nextCam, 0);
  EXPECT_EQ(cam.camSet, setInd);
  EXPECT_EQ(cam.pos.x, 1.0);
  EXPECT_EQ(cam.pos.y, 2.0);
  EXPECT_EQ(cam.target.x, 4.0);
  EXPECT_NE(cam.head.unId, 0);
  EXPECT_GT(cam.head.state, 0);
  // The stored name is empty, so the camera is named after its record number.
  EXPECT_EQ(std::string(cam.name), "Camera " + std::to_string(set.firstCam));

  ASSERT_EQ(ViewEntryCount(), 1);
  uint8_t entry[kViewEntrySize];
  ASSERT_TRUE(GetViewEntry(0, entry));
  EXPECT_STREQ(reinterpret_cast<const char*>(entry), "North");
  int16_t marks = 0, kind = 0;
  std::memcpy(&marks, entry + 32, 2);
  std::memcpy(&kind, entry + 34, 2);
  EXPECT_EQ(marks, 0x3FFF);
  EXPECT_EQ(kind, 2);
  double angle = 0, a = 0, b = 0;
  std::memcpy(&angle, entry + 40, 8);
  std::memcpy(&a, entry + 96, 8);
  std::memcpy(&b, entry + 104, 8);
  EXPECT_EQ(angle, 90.0);
  EXPECT_EQ(a, 3.0);
  EXPECT_EQ(b, 4.0);
}

TEST_F(OldStoryCams, ASetSectionNamesItsSetAndDropsViewsWithoutAxes) {
  // Kind 15 has no axes, so the view is dropped without failing the read. The set is still made
  // and named, although nothing is left to put in it.
  ASSERT_EQ(Read(Plan(Sect(110, oldplan::OldCamSet(oldplan::OldView("X", 15, 0, 0, 0), "Tour")))), 0);
  EXPECT_EQ(LiveOf(kCameraType), 0);
  EXPECT_EQ(ViewEntryCount(), 0);
  const int32_t setInd = CurStoryInfo().curCamSet;
  ASSERT_GT(setInd, 0);
  EXPECT_STREQ(Set(setInd).name, "Tour");
}

TEST_F(OldStoryCams, ASetWithoutCamerasIsReusedAndChainsLinkInOrder) {
  // The first section makes a set with views only; the second fills that set with three cameras.
  const std::string views = Sect(110, oldplan::OldCamSet(oldplan::OldView("V", 3, 0, 0, 270), "Views"));
  const std::string cams = Sect(28, oldplan::OldCamera("", {0, 0}) + oldplan::OldCamera("", {1, 0}) +
                                        oldplan::OldCamera("", {2, 0}));
  ASSERT_EQ(Read(Plan(views + cams)), 0);
  ASSERT_EQ(LiveOf(kCamSetType), 1);
  ASSERT_EQ(LiveOf(kCameraType), 3);
  const CamSet set = Set(CurStoryInfo().curCamSet);
  // The set was named Views by section 110; reusing it for section 28 clears that name.
  EXPECT_STREQ(set.name, "") << "section 28 leaves the set without a name";
  std::vector<double> xs;
  int32_t prev = 0;
  int32_t cam = set.firstCam;
  // The step limit ends the walk even if the links form a loop. The check for 0 after it then
  // shows that the chain has exactly three cameras.
  for (int step = 0; step < 3 && cam > 0; ++step) {
    const Camera c = Cam(cam);
    // The first camera has none before it and holds the negated count instead. For cameras a, b
    // and c the values are -3, a and b.
    EXPECT_EQ(c.prevCam, step == 0 ? -3 : prev);
    xs.push_back(c.pos.x);
    prev = cam;
    cam = c.nextCam;
  }
  EXPECT_EQ(cam, 0);
  EXPECT_EQ(set.lastCam, prev);
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(ViewEntryCount(), 1);

  // A second camera section makes a second set: the current one has cameras now.
  ASSERT_EQ(Read(Plan(views + cams + Sect(28, oldplan::OldCamera("", {7, 7})))), 0);
  // The open replaces the plan read before, so the counts start anew: three cameras in the first
  // set and one in the second.
  EXPECT_EQ(LiveOf(kCamSetType), 2);
  EXPECT_EQ(LiveOf(kCameraType), 4);
}

TEST_F(OldStoryCams, AWholePlanOpensSavesAsCurrentAndOpensAgain) {
  PlanFileHeader h{};
  ASSERT_EQ(Read(oldplan::StoryCameraOldPlan(), &h), 0);
  EXPECT_EQ(h.version, 4100);
  EXPECT_EQ(LiveOf(kWallType), 2);
  EXPECT_EQ(LiveOf(kCameraType), 2);
  EXPECT_EQ(LiveOf(kCamSetType), 1);
  EXPECT_STREQ(Set(CurStoryInfo().curCamSet).name, "Walk");
  EXPECT_EQ(ViewEntryCount(), 1);
  EXPECT_EQ(CurDrawScale().denom, 100);
  const std::vector<int32_t> live = LiveAll();
  const std::vector<StoryEntry> stories = Stories();
  ASSERT_EQ(stories.size(), 3u);
  const std::vector<uint8_t> s311 = Setting(311), s459 = Setting(459);

  const int16_t ref = CreateFile("new.pln");
  SetPlanRefNum(ref);
  PlanFileHeader written{};
  const std::string p = PName("new.pln");
  ASSERT_EQ(WritePlanFileSections(P(p), 7, 0, &written), 0);
  SetPlanRefNum(0);
  CloseFile(ref);
  PlanFileHeader again{};
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), &again), 0);
  // The file read first is version 4100, but a save writes the current version, so this second
  // open takes the path for current plans.
  EXPECT_EQ(again.version, kPlanFileVersion);
  EXPECT_EQ(LiveAll(), live);
  const std::vector<StoryEntry> back = Stories();
  ASSERT_EQ(back.size(), stories.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].level, stories[i].level);
    EXPECT_STREQ(back[i].name, stories[i].name);
  }
  EXPECT_EQ(Setting(311), s311);
  EXPECT_EQ(Setting(459), s459);
  EXPECT_EQ(ViewEntryCount(), 1);
  EXPECT_STREQ(Set(CurStoryInfo().curCamSet).name, "Walk");
}

TEST_F(OldStoryCams, DamagedSectionsFailAndLeaveTheOpenPlan) {
  // The open plan has tool settings of its own (an old one read before).
  ASSERT_EQ(Read(Plan(Sect(102, oldplan::Old102(200, 4)))), 0);
  // A number the reads do not produce by themselves here, set after the successful read so that a
  // failed one can be seen to leave it.
  SetUnIdCounter(321);
  const std::vector<int32_t> open = LiveAll();
  const std::vector<uint8_t> s311 = Setting(311), s327 = Setting(327), s459 = Setting(459);
  const int32_t views = ViewEntryCount();
  const std::string good = oldplan::StoryCameraOldPlan();

  std::vector<std::pair<std::string, std::string>> bad;
  // The cuts start right after the header block, so the shortest plan tried is a header with
  // nothing behind it.
  const size_t first = oldplan::HeaderBlock(oldplan::Block{}).size();
  for (size_t cut = first; cut < good.size(); ++cut) bad.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  // A section is a 2-byte id, a 4-byte length and the body, so the walk moves by 6 + length. Each
  // step raises one length to the size of the whole file, which reaches past the end from any
  // position.
  for (size_t pos = first; pos + 6 <= good.size();) {
    int32_t length = 0;
    std::memcpy(&length, good.data() + pos + 2, 4);
    std::string raised = good;
    oldplan::Put32(&raised, pos + 2, static_cast<int32_t>(good.size()));
    bad.emplace_back("length raised at " + std::to_string(pos), raised);
    // The step uses the length read from the good plan, not the raised one, so the walk stays on
    // section starts.
    pos += 6 + static_cast<size_t>(length);
  }
  bad.emplace_back("a story table of 100 bytes", Plan(Sect(59, std::string(100, '\0'))));
  bad.emplace_back("a set section shorter than its name", Plan(Sect(110, std::string(25, '\0'))));
  bad.emplace_back("tool settings cut short", Plan(Sect(102, std::string(67, '\0'))));
  bad.emplace_back("view settings without their second part", Plan(Sect(103, std::string(56, '\0'))));
  bad.emplace_back("image settings cut short", Plan(Sect(148, std::string(93, '\0'))));
  // One byte less than the 512 that the last test reads without error.
  bad.emplace_back("an environment block cut short", Plan(Sect(60, std::string(511, '\0'))));
  // All cases run against the same open plan. Reading must fail and change neither the records,
  // the id counter, the settings nor the keyframes.
  for (const auto& [name, bytes] : bad) {
    EXPECT_NE(Read(bytes), 0) << name;
    EXPECT_EQ(LiveAll(), open) << name;
    EXPECT_EQ(GetUnIdCounter(), 321) << name;
    EXPECT_EQ(Setting(311), s311) << name;
    EXPECT_EQ(Setting(327), s327) << name;
    EXPECT_EQ(CurDrawScale().denom, 200) << name;
    EXPECT_EQ(Setting(459), s459) << name;
    EXPECT_EQ(ViewEntryCount(), views) << name;
  }
}

TEST_F(OldStoryCams, TheEnvironmentBlockIsReadOnlyByItsVersions) {
  // 4100 reads the block whole (a short one fails); the oldest files step over the section.
  EXPECT_EQ(Read(Plan(Sect(60, std::string(512, '\0')))), 0);
  // The same section with only 10 bytes does no harm in a plan with the short header, because its
  // body is skipped and not read as a block.
  std::string oldest = oldplan::ShortHeader(100.5f, "Oldest") + Sect(60, std::string(10, '\0')) +
                       oldplan::StoryEnd() + oldplan::End();
  EXPECT_EQ(Read(oldest), 0);
}

}  // namespace
}  // namespace old_story_cameras_test

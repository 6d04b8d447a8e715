// The animation runs' frame stepping and their output layer: the steps of a camera path with a held
// camera (one picture standing for its frames, the range cut inside the hold), key mode, the camera
// and sun a frame puts into the working record and when the sun is applied, the sun study's frame
// counts, sunrise and sunset through a day and in the polar night, the dates of the days of the
// year, and the frame-file base names and movie kinds of the output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/date_texts.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "geom/elem_ref_points.h"
#include "render/animation/anim_output.h"
#include "render/animation/anim_run_state.h"
#include "render/animation/fly_through.h"
#include "render/animation/sun_study.h"
#include "render/movie_writers.h"
#include "shell/run_state.h"
#include "M/store/env_record.h"
#include "platform/toolbox/misc.h"
#include "movies/movie_rig.h"
#include "support/stories_fixture.h"
#include "views3d/cam_path.h"
#include "geom/elem_record_fields.h"

namespace anim_runs_test {

namespace {

// What the run applied to the 3D view, frame by frame.
struct Applied {
  Proj3DSettings view;
  bool sunChanged;
};
std::vector<Applied> gApplied;

void RecordView(tb::WindowPtr, const Proj3DSettings& view, bool sunChanged, bool, bool) {
  gApplied.push_back({view, sunChanged});
}

class AnimSteps : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    hooks_ = GetAnimHooks();
    AnimHooks h = hooks_;
    h.setViewFromCam = RecordView;
    SetAnimHooks(&h);
    gApplied.clear();
  }
  void TearDown() override {
    AnimRun().viewRec = nullptr;
    SetAnimHooks(nullptr);
    FreeCamPathFrames();
    StoriesFixture::TearDown();
  }
  // Three cameras 10 m apart along x, frames per segment `frames`, camera i held hold[i] frames,
  // with the sun azimuths given.
  static void ThreeCameras(int16_t frames, const int16_t hold[3], const double azimuth[3]) {
    const int32_t s = AddElem(kCamSetType);
    char* rec = reinterpret_cast<char*>(R<CamSet>(kCamSetType, s));
    std::memcpy(rec + 80, &frames, 2);
    SetCurCamSet(s);
    int32_t prev = 0;
    for (int i = 0; i < 3; ++i) {
      const int32_t c = AddElem(kCameraType);
      Camera* cam = R<Camera>(kCameraType, c);
      cam->camSet = static_cast<int16_t>(s);
      cam->pos = Coord3D{10.0 * i, 0, 1.5};
      cam->target = Coord3D{10.0 * i, 10, 1.5};
      elemfields::Write<double>(cam, elemfields::kCameraSymbolAngle, azimuth[i]);
      elemfields::Write<double>(cam, elemfields::kCameraSunAltitude, 30.0);
      elemfields::Write<double>(cam, elemfields::kCameraViewAngle, 60.0);
      std::memcpy(reinterpret_cast<char*>(cam) + 192, &hold[i], 2);
      cam->prevCam = prev;
      if (prev != 0) R<Camera>(kCameraType, prev)->nextCam = c;
      else R<CamSet>(kCamSetType, s)->firstCam = c;
      prev = c;
    }
    CalcCamPath();
  }
  AnimHooks hooks_{};
};

// Two in-betweens a segment (three frames from one camera to the next) and the middle camera held
// two frames more: frames 1 | 2 3 | 4 5 6 | 7 8 | 9. The held camera's three frames are one step
// (one picture); a range that ends inside the hold cuts the step there.
TEST_F(AnimSteps, AHeldCameraIsOneStepOfItsFrames) {
  const int16_t hold[3] = {0, 2, 0};
  const double az[3] = {10, 10, 40};
  ThreeCameras(3, hold, az);
  int32_t first = 0, last = 0, total = 0;
  GetAnimFrameRange(&first, &last, &total, nullptr, nullptr, nullptr);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 9);
  const struct {
    int32_t current, last, frames;
  } steps[] = {{1, 9, 1}, {2, 9, 1}, {3, 9, 1}, {4, 9, 3}, {4, 5, 2}, {5, 9, 2}, {7, 9, 1}, {9, 9, 1}};
  for (const auto& s : steps) {
    EXPECT_EQ(GetAnimStepFrames(s.current, s.last, false, false), s.frames) << s.current << ".." << s.last;
  }
  EXPECT_EQ(CountAnimPictures(1, 9, false, false), 7) << "the three held frames are drawn once";
  EXPECT_EQ(CountAnimPictures(4, 6, false, false), 1);
  // Walking the steps covers every frame exactly once.
  int32_t frames = 0, pictures = 0;
  for (int32_t f = 1; f <= 9; f += GetAnimStepFrames(f, 9, false, false)) {
    frames += GetAnimStepFrames(f, 9, false, false);
    ++pictures;
  }
  EXPECT_EQ(frames, 9);
  EXPECT_EQ(pictures, 7);
  // Key mode: one frame per camera, each a step of its own.
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(GetAnimStepFrames(k, 3, true, false), 1);
  EXPECT_EQ(CountAnimPictures(1, 3, true, false), 3);
}

// The frame's camera goes into the working record: the first and last frames are the first and last
// cameras, the held frames the middle one, an in-between frame between its cameras. The sun is
// applied on the run's first frame and afterwards only when it moved by more than 0.0001.
TEST_F(AnimSteps, TheFramesCameraAndSunGoIntoTheWorkingRecord) {
  const int16_t hold[3] = {0, 2, 0};
  const double az[3] = {10, 10, 40};
  ThreeCameras(3, hold, az);
  Proj3DSettings work{};
  AnimRun().viewRec = &work;
  double prevAz = 0, prevAlt = 0;
  const int32_t frames[] = {1, 2, 5, 7, 9};
  for (int32_t f : frames) SetFrameCamera(f, f == 1, &prevAz, &prevAlt, false, false);
  ASSERT_EQ(gApplied.size(), 5u);
  EXPECT_NEAR(gApplied[0].view.viewPoint.x, 0, 1e-9);
  EXPECT_NEAR(gApplied[0].view.targetPoint.y, 10, 1e-9);
  EXPECT_GT(gApplied[1].view.viewPoint.x, 0.1);
  EXPECT_LT(gApplied[1].view.viewPoint.x, 9.9) << "an in-between frame lies between its cameras";
  EXPECT_NEAR(gApplied[2].view.viewPoint.x, 10, 1e-9) << "a held frame shows the middle camera";
  EXPECT_NEAR(gApplied[4].view.viewPoint.x, 20, 1e-9);
  EXPECT_NEAR(gApplied[4].view.sunAzimuth, 40, 1e-9);
  EXPECT_NEAR(gApplied[4].view.viewCone, 60, 1e-9);
  const bool changed[] = {true, false, false, true, true};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(gApplied[i].sunChanged, changed[i]) << "frame " << frames[i];
  // A range that starts in the middle applies the sun on its first frame whatever came before.
  gApplied.clear();
  SetFrameCamera(5, true, &prevAz, &prevAlt, false, false);
  ASSERT_EQ(gApplied.size(), 1u);
  EXPECT_TRUE(gApplied[0].sunChanged);
  // Key mode takes the cameras themselves.
  gApplied.clear();
  SetFrameCamera(3, false, &prevAz, &prevAlt, true, false);
  ASSERT_EQ(gApplied.size(), 1u);
  EXPECT_NEAR(gApplied[0].view.viewPoint.x, 20, 1e-9);
  EXPECT_EQ(gApplied[0].view.perspective, 1);
}

TEST(AnimSunChange, MovesAboveTheToleranceOnly) {
  double az = 100, alt = 20;
  EXPECT_TRUE(AnimSunChanged(true, 100, 20, &az, &alt));
  EXPECT_FALSE(AnimSunChanged(false, 100.00004, 20.00004, &az, &alt)) << "0.00008 in sum";
  EXPECT_TRUE(AnimSunChanged(false, 100.0002, 20, &az, &alt));
  EXPECT_NEAR(az, 100.0002, 1e-12);
}

// Frames of a sun-study span: ((end hour - start hour) x 60 + end minute - start minute) / step + 1.
TEST(SunStudyTimes, FrameCountsAndTheEndKeptAfterTheStart) {
  SunTimes t;
  t.startHour = 6;
  t.startMinute = 0;
  t.endHour = 18;
  t.endMinute = 0;
  t.step = 30;
  t.allFrames = true;
  AdjustSunTimes(&t, 19);
  EXPECT_EQ(t.rangeMax, 25);
  EXPECT_EQ(t.first, 1);
  EXPECT_EQ(t.last, 25);
  // Same hour, the end minute moved below the start minute: the start follows it, one frame.
  SunTimes same;
  same.startHour = same.endHour = 10;
  same.startMinute = 40;
  same.endMinute = 20;
  same.step = 15;
  AdjustSunTimes(&same, 25);
  EXPECT_EQ(same.startMinute, 20);
  EXPECT_EQ(same.endMinute, 20);
  EXPECT_EQ(same.rangeMax, 1);
  // The start minute moved past the end minute: the end follows it.
  SunTimes start = same;
  start.startMinute = 50;
  AdjustSunTimes(&start, 22);
  EXPECT_EQ(start.endMinute, 50);
  // The end hour before the start hour after a start change: the end hour follows.
  SunTimes hours;
  hours.startHour = 15;
  hours.endHour = 12;
  hours.step = 60;
  AdjustSunTimes(&hours, 28);
  EXPECT_EQ(hours.endHour, 15);
  // A step of 0 counts as 1 (no division by zero); a range past the span is cut to it.
  SunTimes zero;
  zero.startHour = 10;
  zero.endHour = 12;
  zero.startMinute = zero.endMinute = 0;
  zero.step = 0;
  zero.allFrames = false;
  zero.first = 200;
  zero.last = 300;
  AdjustSunTimes(&zero, 19);
  EXPECT_EQ(zero.step, 1);
  EXPECT_EQ(zero.rangeMax, 121);
  EXPECT_EQ(zero.last, 121);
  EXPECT_EQ(zero.first, 121);
}

TEST(SunStudyDates, DaysOfTheYearAsMonthAndDay) {
  const struct {
    int16_t doy, month, day, days;
  } cases[] = {{1, 1, 1, 31}, {31, 1, 31, 31}, {32, 2, 1, 28}, {59, 2, 28, 28}, {60, 3, 1, 31},
               {365, 12, 31, 31}, {0, 1, 1, 31}, {400, 1, 1, 31}, {-5, 1, 1, 31}};
  for (const auto& c : cases) {
    int16_t m = 0, d = 0, n = 0;
    DayToMonthDay(c.doy, &m, &d, &n);
    EXPECT_EQ(m, c.month) << c.doy;
    EXPECT_EQ(d, c.day) << c.doy;
    EXPECT_EQ(n, c.days) << c.doy;
    if (c.doy >= 1 && c.doy <= 365) {
      EXPECT_EQ(MonthDayToDay(m, d), c.doy);
    }
  }
  // Day 31 of January taken to February is its last day.
  EXPECT_EQ(MonthDayToDay(2, 31), MonthDayToDay(2, 28));
  EXPECT_EQ(DaysOfMonth(2), 28);
}

// Through a summer day at 48 degrees north the sun rises in the morning, stands highest about noon
// and sets in the evening: the search finds the minutes where its altitude crosses 0, and a study
// from sunrise to sunset starts and ends on the horizon. In the polar night at 80 degrees north the
// searches end at 11:59 and 12:00.
TEST(SunStudySun, SunriseSunsetAndThePolarNight) {
  SunPosState date{};
  date.dayOfYear = 172;
  date.minutes = 720;
  SunStudyCity city;
  city.latitude = 48 * 60;
  city.longitude = 0;
  city.zone = 0;
  int16_t rise = 0, set = 0;
  FindSunSpan(date, city, &rise, &set);
  EXPECT_GT(rise, 3 * 60);
  EXPECT_LT(rise, 6 * 60);
  EXPECT_GT(set, 18 * 60);
  EXPECT_LT(set, 21 * 60);
  auto altitude = [&](int32_t minute) {
    SunPosState d = date;
    d.minutes = static_cast<int16_t>(minute);
    double alt = 0, az = 0;
    SunPosition(&d, city.zone, 0, city.longitude, city.latitude, &alt, &az);
    return alt;
  };
  EXPECT_LT(altitude(rise - 2), 0);
  EXPECT_GT(altitude(rise + 2), 0);
  EXPECT_GT(altitude(set - 2), 0);
  EXPECT_LT(altitude(set + 2), 0);
  // The frames of a study every 60 minutes from 06:00: the altitude climbs to noon and falls after.
  std::vector<double> alts;
  for (int32_t f = 1; f <= 13; ++f) alts.push_back(altitude(360 + (f - 1) * 60));
  for (size_t i = 1; i <= 6; ++i) EXPECT_GT(alts[i], alts[i - 1]) << "hour " << 6 + i;
  for (size_t i = 7; i < alts.size(); ++i) EXPECT_LT(alts[i], alts[i - 1]) << "hour " << 6 + i;

  SunPosState winter = date;
  winter.dayOfYear = 355;
  SunStudyCity north = city;
  north.latitude = 80 * 60;
  FindSunSpan(winter, north, &rise, &set);
  EXPECT_EQ(rise, 11 * 60 + 59);
  EXPECT_EQ(set, 12 * 60);
}

// The sun study's city: a readable one is taken as it is; an index past the cities or a deleted
// one beeps once and the highest readable city is taken.
TEST_F(AnimSteps, AnUnreadableCityBeepsOnceAndTheHighestReadableIsTaken) {
  int16_t idx[3] = {};
  for (int16_t i = 0; i < 3; ++i) {
    const int16_t body[4] = {static_cast<int16_t>(600 * (i + 1)), static_cast<int16_t>(60 * (i + 1)),
                             static_cast<int16_t>(60 * i), 0};
    char name[32];
    std::snprintf(name, sizeof name, "Study town %d", i + 1);
    ASSERT_EQ(AddAttrWith(kAttrCity, name, 0, body, sizeof body, &idx[i]), 0);
  }
  ASSERT_EQ(idx[1], idx[0] + 1);
  ASSERT_EQ(idx[2], idx[0] + 2);
  const struct {
    int16_t asked, taken, latitude, beeps;
  } before[] = {{idx[1], idx[1], 1200, 0}, {static_cast<int16_t>(idx[2] + 5), idx[2], 1800, 1}};
  for (const auto& c : before) {
    tb::ResetSysBeepCount();
    const SunStudyCity city = FindSunStudyCity(c.asked);
    EXPECT_EQ(city.index, c.taken) << c.asked;
    EXPECT_TRUE(city.readable);
    EXPECT_EQ(city.latitude, c.latitude) << c.asked;
    EXPECT_EQ(tb::GetSysBeepCount(), c.beeps) << c.asked;
  }
  ASSERT_EQ(DeleteAttr(kAttrCity, idx[2]), 0);
  tb::ResetSysBeepCount();
  const SunStudyCity city = FindSunStudyCity(idx[2]);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_TRUE(city.readable);
  EXPECT_EQ(city.index, idx[1]) << "the deleted city's place is skipped";
  EXPECT_EQ(city.latitude, 1200);
  EXPECT_EQ(city.zone, 60);
}

// The report of a run: the title line with the given title, or the kind's name without one; the
// frame range; at the end the frames made, and the name when no frame was.
std::vector<std::string> gReportLines;
void TakeReportLine(const char* text) { gReportLines.emplace_back(text); }

TEST(AnimReport, StartAndEndLinesOfARun) {
  const ReportProcs saved = GetReportProcs();
  SetReportProcs(saved.errorMsg, saved.statusLine, TakeReportLine, saved.continueTest);
  const auto has = [](const std::string& line) {
    for (const std::string& l : gReportLines) {
      if (l == line) return true;
    }
    return false;
  };
  char kindName[32] = "";
  ASSERT_TRUE(GetFileKindInfo(57, kindName, nullptr, nullptr, nullptr, nullptr));
  const int32_t now = GetTime();
  gReportLines.clear();
  ReportAnimStart(57, nullptr, 1, 7, now);
  EXPECT_TRUE(has(std::string("Title: ") + kindName)) << "the kind's name";
  EXPECT_TRUE(has("Frames 1 to 7 (7 frames)"));
  ReportAnimEnd(1, 7, 7, "walk.avi", now);
  EXPECT_TRUE(has("Frames 1 to 7 done (7 frames)."));
  EXPECT_FALSE(has("Note: walk.avi"));
  gReportLines.clear();
  ReportAnimStart(57, "walk.avi", 3, 3, now);
  EXPECT_TRUE(has("Title: walk.avi"));
  EXPECT_TRUE(has("Frame 3"));
  ReportAnimEnd(3, 3, 3, "walk.avi", now);
  EXPECT_TRUE(has("Frame 3 done."));
  EXPECT_TRUE(has("Note: walk.avi")) << "no frame beyond the first was made: the name is told";
  SetReportProcs(saved.errorMsg, saved.statusLine, saved.reportLine, saved.continueTest);
}

class AnimOutputNames : public ::testing::Test {
 protected:
  void TearDown() override { ClearStartFlags(); }
};

// The frame-file base name: cut at the separator's last occurrence, cut so that it and a kind's
// extension fit in 26 characters, the separator appended; a path separator in a name never leaves
// the folder.
TEST_F(AnimOutputNames, BaseNamesAreCutAndEndInTheSeparator) {
  char sep[256] = "";
  ASSERT_TRUE(GetIndStr(sep, 529, 5));
  char ext[16] = "";
  ASSERT_TRUE(GetFileKindExt(50, ext));
  ASSERT_EQ(std::strlen(ext), 4u) << ext;
  char name[64] = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  PrepareFrameBaseName(name, 50);
  EXPECT_EQ(std::string(name), std::string("abcdefghijklmnopqrstuv") + sep[0]);
  std::snprintf(name, sizeof name, "walk%cone%cthree", sep[0], sep[0]);
  PrepareFrameBaseName(name, 50);
  EXPECT_EQ(std::string(name), std::string("walk") + sep[0] + "one" + sep[0]);
  std::snprintf(name, sizeof name, "short");
  PrepareFrameBaseName(name, 50);
  EXPECT_EQ(std::string(name), std::string("short") + sep[0]);
  char path[64] = "../up/and\\away:x";
  SanitizeFrameFileName(path);
  EXPECT_EQ(std::string(path), ".._up_and_away_x");
  char dots[8] = "..";
  SanitizeFrameFileName(dots);
  EXPECT_NE(std::string(dots), "..");
}

// Without movie support the movie kinds are refused before anything is opened; the frame-title
// format substitutes the name as a value (a name holding a format directive stays as it is).
TEST_F(AnimOutputNames, MovieKindsNeedMovieSupportAndTitlesTakeTheNameAsAValue) {
  SetStartFlag(kStartFlagNoQuickTime);
  AnimRun().saveMode = 1;
  for (int16_t kind : {56, 57}) {
    char name[64] = "movie";
    int16_t ref = 7;
    EXPECT_EQ(OpenAnimOutput(kDefaultDirRef, name, &ref, kind, 5, nullptr, true, 0, 0), -1111) << kind;
    EXPECT_EQ(ref, 0);
    RestoreMovieFrameSize(nullptr, true);
    StopMovieRecording();
  }
  AnimRun().saveMode = 0;
  char title[256] = "";
  FormatAnimTitle(title, 9, "%s%n%d", 12);
  EXPECT_NE(std::string(title).find("%s%n%d"), std::string::npos) << title;
  EXPECT_NE(std::string(title).find("0012"), std::string::npos) << title;
}


Proj3DSettings gCurView{};
Proj3DSettings* CurViewForTest() { return &gCurView; }

// The output layer on a real folder: the frame series replaces a file of its name, Show only opens
// and writes nothing but sets the frame size and the recording, and closing puts back the view of
// a photo-rendering run or keeps the last frame's camera after a 3D-window run.
class AnimOutputFiles : public movie_rig::MovieFolder {
 protected:
  void SetUp() override {
    movie_rig::MovieFolder::SetUp();
    AnimHooks h = GetAnimHooks();
    h.curViewRec = CurViewForTest;
    SetAnimHooks(&h);
    saved_ = CurEnv3D()->render;
  }
  void TearDown() override {
    CurEnv3D()->render = saved_;
    AnimRun().viewRec = nullptr;
    AnimRun().saveMode = 0;
    SetAnimHooks(nullptr);
    movie_rig::MovieFolder::TearDown();
  }
  RenderSettings saved_{};
};

TEST_F(AnimOutputFiles, TheFrameSeriesReplacesAFileOfItsName) {
  Put("walk.bms", std::string(5000, 'x'));
  AnimRun().saveMode = 1;
  char name[64] = "walk.bms";
  int16_t ref = 0;
  ASSERT_EQ(OpenAnimOutput(dirRef_, name, &ref, 51, 3, nullptr, true, 0, 0), 0);
  EXPECT_NE(ref, 0);
  EXPECT_EQ(std::filesystem::file_size(Host("walk.bms")), 0u) << "the old file is gone";
  CloseAnimOutput(&ref, 51, nullptr, true);
  EXPECT_EQ(ref, 0);
}

TEST_F(AnimOutputFiles, ShowOnlyOpensNothingButSetsTheFrameSizeAndRecording) {
  CurEnv3D()->render.picWidth = 640;
  CurEnv3D()->render.picHeight = 480;
  MovieFrameRect() = tb::Rect{0, 0, 90, 120};
  AnimRun().saveMode = 0;
  char name[64] = "shown.avi";
  int16_t ref = 0;
  ASSERT_EQ(OpenAnimOutput(dirRef_, name, &ref, 57, 3, nullptr, true, 0, 0), 0);
  EXPECT_EQ(ref, 0);
  EXPECT_NE(IsMovieRecording(), 0);
  EXPECT_EQ(GetMovieRec()->isOpen, 0);
  EXPECT_EQ(CurEnv3D()->render.picWidth, 120);
  EXPECT_EQ(CurEnv3D()->render.picHeight, 90);
  CloseAnimOutput(&ref, 57, nullptr, true);
  EXPECT_EQ(IsMovieRecording(), 0);
  EXPECT_EQ(CurEnv3D()->render.picWidth, 640);
  EXPECT_EQ(CurEnv3D()->render.picHeight, 480);
  EXPECT_FALSE(std::filesystem::exists(Host("shown.avi")));
}

TEST_F(AnimOutputFiles, ClosingPutsBackThePhotoRunsViewAndKeepsTheWindowRunsLastCamera) {
  for (bool pict : {true, false}) {
    Proj3DSettings before{};
    before.perspective = 0;
    before.projKind = 3;
    before.viewAngle = 45;
    gCurView = before;
    Proj3DSettings work = before;
    AnimRun().viewRec = &work;
    char name[64] = "";
    int16_t ref = 0;
    ASSERT_EQ(OpenAnimOutput(dirRef_, name, &ref, 51, 3, nullptr, pict, 0, 0), 0);
    EXPECT_EQ(work.perspective, 1);
    EXPECT_EQ(work.projKind, 8);
    work.viewPoint = Coord3D{7, 8, 9};
    CloseAnimOutput(&ref, 51, nullptr, pict);
    if (pict) {
      EXPECT_EQ(gCurView.perspective, 0);
      EXPECT_EQ(gCurView.projKind, 3);
      EXPECT_EQ(gCurView.viewPoint.x, 0);
    } else {
      EXPECT_EQ(gCurView.perspective, 1);
      EXPECT_EQ(gCurView.projKind, 8);
      EXPECT_EQ(gCurView.viewPoint.x, 7);
    }
  }
}

}  // namespace

}  // namespace anim_runs_test

// A channel add-on used from a part's script, through the real program: the sample channel add-on
// (channel "SAMPLE") copied into the user's add-on folder, as a user installs one, and "Test Tally"
// placed with the object tool. Its 2D script writes a count through a channel of the add-on, reads
// it back and draws that many lines across the part; the add-on's code is loaded only while the
// script has the channel open, so none of it is mapped into the program once the plan is drawn, and
// what it reports at its load shows no alert in the middle of the drawing. Without the add-on the
// channel cannot be opened and no line is drawn.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "program/program_rig.h"
#include "support/test_library.h"

namespace channel_addon_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kObjectTool = 7;
constexpr Coord kSpot{3.0, 2.0};
constexpr char kInstalledName[] = "Sample Channel.so";

// Whether a file of that name is mapped into this process.
bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
  }
  return false;
}

// The ink on the part's lines at y = B / 5 .. 4 B / 5 (B = 1) and between two of them, each a thin
// band across the middle of the 2 by 1 part, away from its stored outline (its base and right side).
void NoteLines(const std::string& key, Coord p) {
  constexpr double kBand = 0.03;
  for (int i = 1; i <= 4; ++i) {
    const double y = p.y + 0.2 * i;
    Finding(key + " line " + std::to_string(i), e2e::InkIn(Coord{p.x + 0.6, y - kBand}, Coord{p.x + 1.4, y + kBand}));
  }
  Finding(key + " between", e2e::InkIn(Coord{p.x + 0.6, p.y + 0.3 - kBand}, Coord{p.x + 1.4, p.y + 0.3 + kBand}));
}

void PlaceATally() {
  Finding("mapped at start", Mapped(kInstalledName) ? 1 : 0);
  if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point pt{};
    if (!e2e::PlanPoint(kSpot, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!e2e::ClickPlan(kSpot)) return e2e::QuitByMenu();
    Then([] {
      tb::Point away{};
      if (e2e::PlanPoint(Coord{-4.0, -3.0}, &away)) e2e::MoveTo(away);
      e2e::AfterUpdates([] {
        Finding("objects", e2e::CountLiveElems(kSymbType));
        const int32_t ind = e2e::FirstLiveElem(kSymbType);
        if (ind > 0) {
          Symb s;
          std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
          LoadedLibPartInfo info{};
          Finding("part", GetLoadedLibPart(s.libInd, &info) ? info.title : "");
          NoteLines("placed", s.pos);
        }
        Finding("mapped after", Mapped(kInstalledName) ? 1 : 0);
        e2e::QuitByMenu();
      });
    });
  });
}

class ChannelAddOnProgram : public e2e::ProgramTest {};

TEST_F(ChannelAddOnProgram, APartsScriptWritesAndReadsThroughTheAddOnsChannel) {
  const char* samples = std::getenv("MX_SAMPLE_ADDONS");
  ASSERT_NE(samples, nullptr);
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "the add-on installed" : "no add-on");
    const std::string home = e2e::NewHome(installed ? "channel-addon" : "no-channel-addon");
    if (installed) {
      const std::string folder = home + "/.local/share/murvidax/Add-Ons";
      std::filesystem::create_directories(folder);
      const std::string from = std::string(samples) + "/";
      std::filesystem::copy_file(from + "sample_channel.so", folder + "/" + kInstalledName);
      std::filesystem::copy_file(from + "._sample_channel.so", folder + "/._" + kInstalledName);
      for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
    }
    e2e::RunOptions options;
    options.home = home;
    options.libraryFolders = {TestSampleChannelLibraryPath()};
    const e2e::RunResult r = Run(PlaceATally, options);
    ASSERT_TRUE(r.exited) << r.Describe();
    ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
    EXPECT_EQ(r.Get("part"), "Test Tally") << r.Describe();
    EXPECT_EQ(r.Int("mapped at start"), 0) << "the add-on scan runs no code\n" << r.Describe();
    EXPECT_EQ(r.Int("mapped after"), 0) << "the last channel's close unloads it\n" << r.Describe();
    // The count read back is the 3 written: three lines, not a fourth.
    for (int i = 1; i <= 3; ++i) {
      const int64_t ink = r.Int("placed line " + std::to_string(i));
      if (installed) {
        EXPECT_GT(ink, 0) << i << "\n" << r.Describe();
      } else {
        EXPECT_EQ(ink, 0) << i << "\n" << r.Describe();
      }
    }
    if (installed) {
      // What the add-on reports when it is loaded goes to the status line, not into an alert.
      for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m << "\n" << r.Describe();
    }
    EXPECT_EQ(r.Int("placed line 4"), 0) << r.Describe();
    EXPECT_EQ(r.Int("placed between"), 0) << r.Describe();
  }
}

}  // namespace

}  // namespace channel_addon_program_test

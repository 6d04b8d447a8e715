// A plan made with the metric factory set, through the real program: the program's resources are
// those of a region that measures in metres (the version resource's region code other than 0), so
// the start takes the metric set, and what a new user reads of a wall, its dimension and a room made
// from the walls is metric everywhere: the working units, the coordinate box, the control box, the
// dimension's text and the room's area with its unit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "base/number_texts.h"
#include "dimensions/dim_texts.h"
#include "program/program_rig.h"
#include "shell/run_settings.h"
#include "windows/control_box.h"
#include "windows/coord_box_window.h"

namespace metric_set_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kLinDimTool = 12, kRoomTool = 19;
constexpr int16_t kWallMethodRef = 1121, kRoomMethodRef = 1151;
constexpr int16_t kMetres = 1;
constexpr int16_t kDistanceSlot = 4;

// ---- Resources of a metric region ----

uint32_t BE32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}
uint32_t BE16(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8 | static_cast<uint8_t>(b[at + 1]);
}

// Sets the region code of the 'vers' 1 resource of a resource file's bytes (the classic layout: the
// header's data and map offsets, the map's type list and reference lists); false when it has none.
bool SetVersRegion(std::string* file, uint16_t region) {
  const std::string& b = *file;
  if (b.size() < 16) return false;
  const uint32_t data = BE32(b, 0), map = BE32(b, 4);
  if (map + 28 > b.size()) return false;
  const size_t types = map + BE16(b, map + 24);
  if (types + 2 > b.size()) return false;
  const uint32_t typeCount = BE16(b, types) + 1;
  for (uint32_t t = 0; t < typeCount; ++t) {
    const size_t entry = types + 2 + 8 * t;
    if (entry + 8 > b.size()) return false;
    if (b.compare(entry, 4, "vers") != 0) continue;
    const uint32_t refs = BE16(b, entry + 4) + 1;
    const size_t list = types + BE16(b, entry + 6);
    for (uint32_t r = 0; r < refs; ++r) {
      const size_t ref = list + 12 * r;
      if (ref + 12 > b.size() || BE16(b, ref) != 1) continue;
      const size_t at = data + (BE32(b, ref + 4) & 0xFFFFFF) + 4;
      if (at + 6 > b.size()) return false;
      (*file)[at + 4] = static_cast<char>(region >> 8);
      (*file)[at + 5] = static_cast<char>(region & 0xFF);
      return true;
    }
  }
  return false;
}

// A copy of the program's resource folder whose version resources name a metric region (3); the
// number of resource files changed, -1 when the copy failed.
int MetricResources(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::create_directories(to, ec);
  if (ec) return -1;
  int changed = 0;
  for (const auto& e : std::filesystem::directory_iterator(from, ec)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (SetVersRegion(&bytes, 3)) ++changed;
    std::ofstream out(to + "/" + e.path().filename().string(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return -1;
  }
  return ec ? -1 : changed;
}

// ---- Inside the program ----

// The value text of the first linear dimension's first measured point with a note.
std::string DimText() {
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* h = GetElemRec(kDimElemType, i);
    if (h == nullptr || h->state <= 0) continue;
    DimElem e;
    std::memcpy(&e, h, sizeof e);
    if (e.note1 <= 0) continue;
    Note n;
    std::memcpy(&n, GetElemRec(kNoteType, e.note1), sizeof n);
    return std::string(n.text, strnlen(n.text, sizeof n.text)) + std::string(n.suffix, strnlen(n.suffix, sizeof n.suffix));
  }
  return "<none>";
}

// The text the coordinate box showed last in its distance field.
std::string CoordDistanceText() {
  const std::vector<CoordFieldDraw>& draws = GetCoordFieldDraws();
  for (auto d = draws.rbegin(); d != draws.rend(); ++d) {
    if (d->slot != kDistanceSlot) continue;
    char text[64] = "";
    CoordFieldText(d->slot, d->value, IsCoordBoxWide(), text);
    return text;
  }
  return "<none>";
}

void WallsRoomAndDimension() {
  Finding("imperial", ImperialWorkUnits() ? 1 : 0);
  Finding("unit", GetWorkingUnits().lengthUnit);
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("control box value 1", ShownCtlBoxInfo().value1Text);
    Finding("control box value 2", ShownCtlBoxInfo().value2Text);
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      e2e::AfterUpdates([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        Finding("coordinate distance", CoordDistanceText());
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2.5, 2});
            e2e::AfterUpdates([] {
              const int32_t room = e2e::FirstLiveElem(kRoomType);
              Finding("rooms", e2e::CountLiveElems(kRoomType));
              if (room != 0) {
                Room r;
                std::memcpy(&r, GetElemRec(kRoomType, room), sizeof r);
                // The room from the walls is a rectangle: its box's area, as the stamp writes it.
                Finding("room area text", AreaWithUnitText((r.box.xMax - r.box.xMin) * (r.box.yMax - r.box.yMin)));
              }
              if (!ClickTool(kLinDimTool)) return e2e::QuitByMenu();
              Then([] {
                if (!ClickPlan({0, -1}) || !e2e::DoubleClickPlan({5, -1}) || !ClickPlan({2, -2})) return e2e::QuitByMenu();
                e2e::AfterUpdates([] {
                  Finding("dims", e2e::CountLiveElems(kDimType));
                  Finding("dim text", DimText());
                  e2e::PressKey(27);
                  Then(e2e::QuitByMenu);
                });
              });
            });
          });
        });
      });
    });
  });
}

bool Imperial(const std::string& text) {
  return text.find('\'') != std::string::npos || text.find('"') != std::string::npos || text.find("ft") != std::string::npos;
}

class MetricSetProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    const char* env = std::getenv("MX_RESOURCE_DIR");
    ASSERT_NE(env, nullptr);
    saved_ = env;
    folder_ = std::filesystem::temp_directory_path().string() + "/mx_metric_res_" + std::to_string(getpid());
    ASSERT_GT(MetricResources(saved_, folder_), 0) << "no version resource to change";
    setenv("MX_RESOURCE_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (!saved_.empty()) setenv("MX_RESOURCE_DIR", saved_.c_str(), 1);
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    e2e::ProgramTest::TearDown();
  }
  std::string saved_, folder_;
};

TEST_F(MetricSetProgram, APlanOfTheMetricSetShowsMetricValuesWhereverTheUserLooks) {
  // A new user's first start: a home of its own, without the preferences an earlier run of the
  // shard may have saved (their units would be taken instead of the region's set).
  e2e::RunOptions fresh;
  fresh.home = e2e::NewHome("metric-set");
  ASSERT_FALSE(fresh.home.empty());
  const e2e::RunResult r = Run(WallsRoomAndDimension, fresh);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("imperial"), 0) << r.Describe();
  EXPECT_EQ(r.Int("unit"), kMetres) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  // The control box (the wall's heights) and the coordinate box.
  for (const char* key : {"control box value 1", "control box value 2", "coordinate distance"}) {
    const std::string text = r.Get(key);
    EXPECT_FALSE(text.empty() || text == "<none>") << key << "\n" << r.Describe();
    EXPECT_FALSE(Imperial(text)) << key << ": " << text << "\n" << r.Describe();
  }
  // The 5 m wall's dimension reads 5 metres with the metric standard's decimals.
  ASSERT_EQ(r.Int("dims"), 1) << r.Describe();
  const std::string dim = r.Get("dim text");
  EXPECT_FALSE(Imperial(dim)) << dim << "\n" << r.Describe();
  EXPECT_EQ(dim.rfind("5", 0), 0u) << dim << "\n" << r.Describe();
  EXPECT_TRUE(dim == "5" || dim.rfind("5.0", 0) == 0 || dim.rfind("5,0", 0) == 0 || dim.rfind("500", 0) == 0) << dim;
  // The room's area in square metres, with its unit.
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  const std::string area = r.Get("room area text");
  EXPECT_FALSE(Imperial(area)) << area << "\n" << r.Describe();
  EXPECT_NE(area.find("m\xB2"), std::string::npos) << area << "\n" << r.Describe();
  std::filesystem::remove_all(fresh.home);
}

}  // namespace

}  // namespace metric_set_program_test

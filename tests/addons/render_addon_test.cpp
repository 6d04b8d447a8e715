// The rendering add-ons: a picture add-on's run (Begin, Render, End and the map it returns), the
// shadow hook, and the recording movie add-on loaded from a folder: started with the rendering
// model table, its entries called with what the host hands them, its regions checked on return.
#include "render/render_addon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "addons/addon_manager.h"
#include "addons/movie_addons.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "platform/emulation/run_folder.h"
#include "plandraw/pixmap32.h"
#include "platform/toolbox/gworld.h"
#include "support/alert_rig.h"
#include "support/fresh_home.h"

namespace render_addon_test {

namespace {

// ---- A picture add-on in this process: its answers and the calls it saw ----

// How Render answers with a map: none, one made through slot 81, one of the test's own (not made by
// the host), one made through slot 81 whose head the add-on wrote over, or the host's given map.
enum class MapAnswer { none, made, own, madeRetargeted, given };
// One run's scripted answers and what the run left behind. The entry points are plain functions
// with no context argument, so they reach the current script through gScript.
struct PictScript {
  int16_t begin = 0, render = 0, end = 0;
  MapAnswer answer = MapAnswer::none;
  int16_t mapWidth = 0, mapHeight = 0;  // the size of a map Render makes
  std::vector<std::string> calls;
  // Set for MapAnswer::own alone, so that the test can dispose the map after the run.
  tb::PixMapHandle map = nullptr;
  void* given = nullptr;  // the map the host handed to Render
  // Stored by PictImported and read by PictRender, so the import has to come before Render, and
  // the table has to stay alive through the run.
  const RenderModelTable* table = nullptr;
};
// The entries below use this without a null check: point it at a script before a run that calls
// them.
PictScript* gScript = nullptr;

int16_t PictBegin(int32_t user) {
  gScript->calls.push_back("Begin " + std::to_string(user));
  return gScript->begin;
}
// 64 * 64 * 4 is 16384 bytes, enough for the 40 by 30 map that is pointed here (160 * 30 = 4800).
uint8_t gOwnPixels[64 * 64 * 4];
// pixMap works both ways: it arrives holding the host's map or null and leaves holding the answer.
// The arriving value is recorded before the switch can overwrite it.
int16_t PictRender(void*, void** pixMap) {
  gScript->calls.push_back("Render");
  gScript->given = *pixMap;
  auto make = reinterpret_cast<MXNewPixBufProc>(gScript->table->slots[MX_RENDER_SLOT_NEW_PIXBUF]);
  switch (gScript->answer) {
    case MapAnswer::none: *pixMap = nullptr; break;
    case MapAnswer::given: break;
    case MapAnswer::made:
    case MapAnswer::madeRetargeted: {
      // A row takes four bytes a pixel: width 40 gives 160, width 41 gives 164.
      MXPixBuf m = make(gScript->mapWidth, gScript->mapHeight, static_cast<int16_t>(gScript->mapWidth * 4), 72);
      // The handle is still one the host made; just the pixel address in its head changes.
      // Recognising the handle is therefore not enough for the host to refuse this map.
      if (m != nullptr && gScript->answer == MapAnswer::madeRetargeted) (*m)->base = gOwnPixels;
      *pixMap = m;
      break;
    }
    case MapAnswer::own: {
      // Rect runs top, left, bottom, right, so the height comes before the width.
      const tb::Rect r{0, 0, gScript->mapHeight, gScript->mapWidth};
      gScript->map = tb::NewPixMap();
      (*gScript->map)->bounds = r;
      *pixMap = gScript->map;
      break;
    }
  }
  return gScript->render;
}
// Records the code it is handed: -39 after a failed Begin, -2222 after a failed Render. A refused
// map still shows "End 0", so that refusal is not passed to End.
int16_t PictEnd(int16_t result) {
  gScript->calls.push_back("End " + std::to_string(result));
  return gScript->end;
}
int16_t PictExported(void* exported) {
  auto* p = static_cast<PictAddOnProcs*>(exported);
  p->Begin = PictBegin;
  p->Render = PictRender;
  p->End = PictEnd;
  return 0;
}
int16_t PictImported(const void* imported) {
  gScript->table = static_cast<const RenderModelTable*>(imported);
  return 0;
}

// Each row runs one script and compares the result, the order of calls and whether a map came
// back. An error from Begin or Render stands even when End answers 0, and an error from End
// replaces a good Render.
TEST(PictureAddOn, BeginEndAndTheReturnedMapDecideTheResult) {
  struct Case {
    const char* what;
    int16_t begin, render, end;
    MapAnswer answer;
    int16_t mapWidth, mapHeight;
    bool giveMap;  // the host hands a map of the asked size (direct mode)
    int16_t result;
    bool taken;  // the caller receives a map
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"all well", 0, 0, 0, MapAnswer::none, 0, 0, false, 0, false, {"Begin 1", "Render", "End 0"}},
      {"Begin fails: End still called with its code", -39, 0, 0, MapAnswer::none, 0, 0, false, -39, false,
       {"Begin 1", "End -39"}},
      {"End fails after a good Render", 0, 0, -5, MapAnswer::none, 0, 0, false, -5, false,
       {"Begin 1", "Render", "End 0"}},
      {"Render fails, End answers 0", 0, -2222, 0, MapAnswer::none, 0, 0, false, -2222, false,
       {"Begin 1", "Render", "End -2222"}},
      {"a map made by the host of the asked size", 0, 0, 0, MapAnswer::made, 40, 30, false, 0, true,
       {"Begin 1", "Render", "End 0"}},
      {"a made map of another size is refused", 0, 0, 0, MapAnswer::made, 41, 30, false, -1111, false,
       {"Begin 1", "Render", "End 0"}},
      {"a map the host did not make is refused", 0, 0, 0, MapAnswer::own, 40, 30, false, -1111, false,
       {"Begin 1", "Render", "End 0"}},
      {"a made map pointed at other pixels is refused", 0, 0, 0, MapAnswer::madeRetargeted, 40, 30, false, -1111,
       false, {"Begin 1", "Render", "End 0"}},
      {"the host's map filled and handed back", 0, 0, 0, MapAnswer::given, 0, 0, true, 0, true,
       {"Begin 1", "Render", "End 0"}},
      {"the host's map put aside for one of the add-on's", 0, 0, 0, MapAnswer::made, 40, 30, true, 0, true,
       {"Begin 1", "Render", "End 0"}},
      {"a failed run hands back no map", 0, -7, 0, MapAnswer::given, 0, 0, true, -7, false,
       {"Begin 1", "Render", "End -7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictScript script;
    script.begin = c.begin;
    script.render = c.render;
    script.end = c.end;
    script.answer = c.answer;
    script.mapWidth = c.mapWidth;
    script.mapHeight = c.mapHeight;
    gScript = &script;
    // The host's map has the asked size, 40 by 30 with rows of 40 * 4 = 160 bytes. Rows without
    // giveMap pass null, and Render then sees null on entry.
    tb::PixMapHandle given = c.giveMap ? NewPixMap32(40, 30, 160, 72) : nullptr;
    if (c.giveMap) {
      ASSERT_NE(given, nullptr);
    }
    tb::PixMapHandle picture = nullptr;
    const RenderAddOnLink link{PictExported, PictImported, 1};
    EXPECT_EQ(RenderWithAddOn(link, nullptr, 40, 30, given, &picture), c.result);
    EXPECT_EQ(script.calls, c.calls);
    // Holds for the row where Begin fails too: the table is handed over even if Render is not
    // reached.
    ASSERT_NE(script.table, nullptr);
    EXPECT_EQ(picture != nullptr, c.taken);
    if (c.giveMap && script.calls.size() > 1) {
      EXPECT_EQ(script.given, given) << "the host's map is handed to Render";
    }
    if (picture != nullptr) {
      EXPECT_EQ((*picture)->bounds.right, 40);
      EXPECT_EQ((*picture)->bounds.bottom, 30);
      // A map that comes back belongs to the caller, whether it was the host's own or made through
      // the slot.
      DisposePixMap32(picture);
    }
    // The add-on's own map came from tb::NewPixMap, so it goes back through the matching call and
    // not DisposePixMap32.
    if (script.map != nullptr) tb::DisposePixMap(script.map);
    // The script dies at the end of this pass, so the pointer must not outlive it.
    gScript = nullptr;
  }
}

TEST(PictureAddOn, MapsAreMadeOnlyDuringARunAndOnlyMadeOnesDisposed) {
  EXPECT_EQ(NewAddOnPixBuf(10, 10, 40, 72), nullptr) << "outside a run";
  tb::PixMapHandle own = NewPixMap32(10, 10, 40, 72);
  ASSERT_NE(own, nullptr);
  // The test still owns this map after the call, reads its bounds and disposes it itself.
  DisposeAddOnPixBuf(own);  // not the add-on's: left alone
  EXPECT_EQ((*own)->bounds.right, 10);
  DisposePixMap32(own);
}

// gScript is null here, so PictImported would write through a null pointer if it ran: the first
// link has to be refused before its import entry is called.
TEST(PictureAddOn, ALinkWithoutEntriesIsRefusedBeforeAnyCall) {
  EXPECT_EQ(RenderWithAddOn(RenderAddOnLink{nullptr, PictImported, 1}, nullptr, 10, 10), -1111);
  EXPECT_EQ(RenderWithAddOn(RenderAddOnLink{PictExported, nullptr, 1}, nullptr, 10, 10), -1111);
}

TEST(RenderModelTable, ServesTheShadowPassAndThePixelCopyInTheirSlots) {
  RenderModelTable table;
  FillRenderModelTable(&table);
  EXPECT_NE(table.slots[MX_RENDER_SLOT_SHADOWS_WITH_HOOK], nullptr);
  EXPECT_NE(table.slots[MX_RENDER_SLOT_COPY_PIXMAP], nullptr);
  EXPECT_NE(table.slots[MX_RENDER_SLOT_NEW_PIXBUF], nullptr);
  EXPECT_NE(table.slots[MX_RENDER_SLOT_DISPOSE_PIXBUF], nullptr);
  EXPECT_NE(table.slots[MX_RENDER_SLOT_GET_BODY], nullptr);
  EXPECT_EQ(table.slots[45], nullptr) << "a slot the host does not serve is null (the view box)";
}

TEST(ShadowHook, AnswersOnlyWhileTheShadowPassRuns) {
  EXPECT_EQ(CallShadowHook(1, 2, 3), -1111);
  // Without a model the pass fails, and the hook is cleared after it all the same.
  CalcShadowsWithHook(0, 0, [](int32_t, int32_t, int32_t) -> int16_t { return 7; });
  // The hook passed above answers 7, so a 7 here would mean it had stayed installed.
  EXPECT_EQ(CallShadowHook(1, 2, 3), -1111);
}

// A movie add-on in this process that fills its start entry only.
int gStarts = 0;
// The comma operator counts the start, drops that value and returns 0.
int16_t OnlyStart(int32_t) { return static_cast<int16_t>(++gStarts, 0); }
int16_t OnlyStartExported(void* exported) {
  static_cast<MovieAddOnProcs*>(exported)->Start = OnlyStart;
  return 0;
}
int16_t AnyTable(const void* imported) { return imported != nullptr ? 0 : -1111; }

TEST(MovieAddOnEntries, AnEntryTheAddOnLeftNullIsRefused) {
  gStarts = 0;
  ASSERT_EQ(StartMovieAddOn(RenderAddOnLink{OnlyStartExported, AnyTable, 0}), 0);
  EXPECT_EQ(gStarts, 1);
  int16_t count = 0;
  MXRegionRect* regions = nullptr;
  // A movie add-on that is not started gives -1111 as well; the count of 1 above shows that these
  // refusals come from the empty entries.
  EXPECT_EQ(CallMovieAddOn4("/tmp/x", "x", 1, 1, 1, 1, 1, 1, 1, 1, 0, nullptr), -1111);
  EXPECT_EQ(CallMovieAddOn5(0, nullptr, 45.0f, 1, 8, 8, &count, &regions), -1111);
  EXPECT_EQ(CallMovieAddOn6("/tmp", "/tmp/s", 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1111);
  EXPECT_EQ(CallMovieAddOn7("/tmp/x", "x", "t", 0, 0, 0, 0, 1, 1, 1, 1, 1, 1), -1111);
  StopMovieAddOn(0);
  EXPECT_FALSE(MovieAddOnStarted());
}

// ---- The recording movie add-on loaded from a folder ----

class MovieAddOn : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("render_addon");
    ASSERT_EQ(InitFileRefs(), 0);
    StartAlertRig();
    ResetAddOnTable();
    const char* samples = std::getenv("MX_SAMPLE_ADDONS");
    ASSERT_NE(samples, nullptr);
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mx_movie_addon_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // umask returns the previous mask, which TearDown puts back because the mask belongs to the
    // whole process.
    mask_ = umask(022);
    // The library and its "._" companion are renamed together, so that the two names still match
    // in the new folder.
    for (const char* f : {"sample_movie.so", "._sample_movie.so"}) {
      std::filesystem::copy_file(std::string(samples) + "/" + f,
                                 dir_ + "/" + (f[0] == '.' ? "._movie.so" : "movie.so"));
    }
  }
  // The movie add-on is ended before its folder and the add-on table go. This also covers a test
  // that stopped at a failed ASSERT with the add-on still started.
  void TearDown() override {
    EndMovieAddOn();
    umask(mask_);
    emu::RemoveHostTree(dir_);
    DisposeAddOns();
    StopAlertRig();
    DisposeFileRefs();
    home_.reset();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // add-on is loaded. Opening it truncates the file, so an empty text clears the previous case.
  void Fixture(const std::string& text) { std::ofstream(dir_ + "/movie.so.fixture") << text; }
  // A missing file gives an empty list, since the first getline fails.
  std::vector<std::string> Calls() const {
    std::ifstream in(dir_ + "/movie.so.calls");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Gives 0 unless exactly one code is listed, so a stray second add-on shows up as a failure
  // instead of being picked by chance.
  int16_t MovieKind() const {
    int16_t count = 0;
    const int16_t* codes = GetAddOnList(7, &count);
    return codes != nullptr && count == 1 ? codes[0] : int16_t{0};
  }
  std::unique_ptr<FreshHome> home_;
  std::string dir_;
  mode_t mask_ = 022;
};

TEST_F(MovieAddOn, IsStartedWithTheTableAndHandedTheObjectMovie) {
  EXPECT_FALSE(HasMovieAddOns());
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  ASSERT_TRUE(HasMovieAddOns());
  const int16_t kind = MovieKind();
  ASSERT_GT(kind, 0);
  EXPECT_EQ(BeginMovieAddOn(static_cast<int16_t>(kind + 1), nullptr), -1111) << "no movie add-on of that kind";
  // Starts as true so that the false checked below must have been written by the call.
  bool direction = true;
  ASSERT_EQ(BeginMovieAddOn(kind, &direction), 0);
  EXPECT_FALSE(direction) << "flag bit 2 is clear";
  EXPECT_TRUE(MovieAddOnStarted());
  EXPECT_EQ(CallMovieAddOn7("/tmp/none.mov", "none.mov", "Tressali.TMP", -30, 60, 90, 10, 5, 24, 1, 160, 120, 24),
            0);
  EndMovieAddOn();
  EXPECT_FALSE(MovieAddOnStarted());
  EXPECT_EQ(CallMovieAddOn7("/tmp/x", "x", "t", 0, 0, 0, 0, 1, 1, 1, 1, 1, 1), -1111) << "after the end";
  const std::vector<std::string> calls = Calls();
  // The refused call after the end adds no line, which leaves the start and the one object movie.
  // The assertion also guards the two indexes below.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "Start 0 table served");
  EXPECT_EQ(calls[1],
            "ObjectMovie /tmp/none.mov none.mov Tressali.TMP low -30.0 high 60.0 az 90.0 el 10.0 rows 5 columns 24 "
            "value 1 160x120 depth 24 size -1");
}

TEST_F(MovieAddOn, AFailingStartEndsTheLoad) {
  Fixture("start -39\n");
  // The scan still lists the add-on: the failure appears when it is begun, and its own code -39
  // comes back unchanged.
  ASSERT_EQ(ScanAddOnFolder(dir_), 1);
  EXPECT_EQ(BeginMovieAddOn(MovieKind(), nullptr), -39);
  EXPECT_FALSE(MovieAddOnStarted());
  EXPECT_EQ(CallMovieAddOn4("/tmp/x", "x", 1, 1, 1, 1, 1, 1, 1, 1, 0, nullptr), -1111);
}

TEST_F(MovieAddOn, TheRegionsItReturnsAreChecked) {
  struct Case {
    const char* what;
    const char* fixture;
    int16_t result, count;
  };
  // The count is held against the regions really returned: one region with "count 5" claims four
  // too many and is refused, with the count set to 0. No regions and a count of 0 is a good
  // answer.
  const Case cases[] = {
      {"two regions", "region 0 0 8 8 1\nregion 8 0 16 8 2\n", 0, 2},
      {"no regions", "", 0, 0},
      {"a count past its block", "region 0 0 8 8 1\ncount 5\n", -1111, 0},
      {"a negative count", "region 0 0 8 8 1\ncount -1\n", -1111, 0},
      {"a count without regions", "count 3\n", -1111, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture(c.fixture);
    // Empties the table so that this scan again finds one add-on and MovieKind sees a single code.
    ResetAddOnTable();
    ASSERT_EQ(ScanAddOnFolder(dir_), 1);
    ASSERT_EQ(BeginMovieAddOn(MovieKind(), nullptr), 0);
    // -7 is no expected count, so a call that left it unwritten would fail the check.
    int16_t count = -7;
    MXRegionRect* regions = nullptr;
    EXPECT_EQ(CallMovieAddOn5(0, nullptr, 45.0f, 1, 96, 64, &count, &regions), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(regions != nullptr, c.count > 0);
    if (regions != nullptr) {
      if (count == 2) {
        EXPECT_EQ(regions[1].code, 2);
      }
      // The caller owns the returned regions and frees them as a memory block; a refused or empty
      // answer leaves null and nothing to free.
      DisposeBlock(reinterpret_cast<tb::Ptr>(regions));
    }
    // Ends this load so that the next case starts the add-on afresh with its own fixture.
    EndMovieAddOn();
  }
}

}  // namespace

}  // namespace render_addon_test

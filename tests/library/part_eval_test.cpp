// A placed object evaluated for its part's 2D script: its parameter list takes the element's own
// values over the part's, A and B scaled by its sizes; the script sees them and the script globals
// filled for the element, and the globals are as before once the run is over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/par_records.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "dialogs/error_alerts.h"
#include "library/eval_cache.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_load.h"
#include "library/lib_par_list.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_part_names.h"
#include "library/lib_symbols.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/part_eval.h"
#include "library/room_sym2d.h"
#include "library/script_globals.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/part_receivers.h"
#include "settings/lib_default_recs.h"
#include "shell/appl_interface.h"
#include "support/alert_rig.h"
#include "support/core_database_fixture.h"
#include "support/test_library.h"

namespace part_eval_test {

namespace {

class PartEvalTest : public LibFolderFixtureOn<CoreDatabaseFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<CoreDatabaseFixture>::SetUp();
    InitLibDefaultRecs();
    InitMemoHeap();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    InstallLibPartFiles();
    RegisterApplInterface();
    InstallOut2DReceivers();  // as the program's start-up does
    // The script engine the program starts with: the expressions of the nominal sizes are evaluated
    // with its keywords.
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    ASSERT_EQ(InitLibPartDefaults(), 0);
    ASSERT_EQ(WriteTestParamsLibrary(vol_, Folder("lib")), 0);
    tb::Handle list = ListOf({"lib"});
    ASSERT_EQ(LoadLibraries(list), 1);
    DisposeHdl(list);
    ring_ = FindLibPartByName("Test Ring", 0, true);
    ASSERT_GT(ring_, 0);
    ASSERT_EQ(LoadLibPartData(ring_), 0);
    savedDenom_ = CurDrawScale().denom;
    CurDrawScale().denom = 200;
  }
  void TearDown() override {
    CurDrawScale().denom = savedDenom_;
    ResetLoadedLib();
    DisposeLibPartDefaults();
    DisposeLibDefaultRecs();
    DisposeFileRefs();
    StopAlertRig();
    SetPartReceivers(nullptr);
    StopQZLEngine(1);
    LibFolderFixtureOn<CoreDatabaseFixture>::TearDown();
  }

  // A ring placed at the origin with sizes 2 and 0.5 and, when given, its own radius.
  int32_t PlaceRing(double ownRadius) {
    const int32_t ind = AddRecord(kSymbType, 4, 77);
    Symb* s = Rec(ind);
    s->libInd = ring_;
    s->sizeX = 2.0;
    s->sizeY = 0.5;
    s->binSlot = 9;
    std::strcpy(s->idText, "RING-1");
    if (ownRadius > 0.0) {
      char rec[64];
      const int32_t n = MakeParRecord(rec, sizeof rec, "ringR", kParTypeLength, ownRadius, nullptr);
      tb::Handle h = NewHdl(n);
      std::memcpy(*h, rec, static_cast<size_t>(n));
      int32_t memo = 0;
      StoreHandleMemo(&memo, h);
      DisposeHdl(h);
      EXPECT_GT(memo, 0);
      Rec(ind)->addPar = memo;
    }
    return ind;
  }
  static Symb* Rec(int32_t ind) { return reinterpret_cast<Symb*>(GetElemRec(kSymbType, ind)); }

  static double Value(tb::Handle list, int32_t position) {
    const int32_t at = FindParRecord(list, position);
    return at < 0 ? -1.0 : ParRecordValue(*list + at);
  }

  int32_t ring_ = 0;
  int32_t savedDenom_ = 0;
};

TEST_F(PartEvalTest, TheInstanceListTakesTheElementsValuesAndSizes) {
  const int32_t ind = PlaceRing(0.8);
  tb::Handle list = nullptr;
  int32_t slot = 0, unId = 0;
  char id[16] = {};
  ASSERT_TRUE(GetInstParList(ring_, 3, Rec(ind), &list, &slot, &unId, id, true, 2));
  EXPECT_DOUBLE_EQ(Value(list, 0), 2.0);  // the part's A (1) by the element's sizes
  EXPECT_DOUBLE_EQ(Value(list, 1), 0.5);
  EXPECT_DOUBLE_EQ(Value(list, 2), 0.8);  // the element's own radius
  EXPECT_STREQ(ParRecordName(*list + FindParRecord(list, 3)), "finish");
  EXPECT_STREQ(ParRecordString(*list + FindParRecord(list, 3)), "Oak");
  EXPECT_EQ(slot, 9);
  EXPECT_EQ(unId, 77);
  EXPECT_STREQ(id, "RING-1");
  EXPECT_EQ(ScriptGlobals()[0], 200.0);
  EXPECT_EQ(ScriptGlobals()[45], 2.0);
  DisposeHdl(list);

  // Without a block of its own the part's values; without the part nothing.
  const int32_t plain = PlaceRing(0.0);
  ASSERT_TRUE(GetInstParList(ring_, 3, Rec(plain), &list, nullptr, nullptr, nullptr, false, 0));
  EXPECT_DOUBLE_EQ(Value(list, 2), 0.5);
  DisposeHdl(list);
  EXPECT_FALSE(GetInstParList(ring_ + 1, 3, Rec(plain), &list, nullptr, nullptr, nullptr, false, 0));
  EXPECT_EQ(list, nullptr);
  EXPECT_FALSE(GetInstParList(ring_, 7, Rec(plain), &list, nullptr, nullptr, nullptr, false, 0));
  EXPECT_FALSE(GetInstParList(ring_, 3, nullptr, &list, nullptr, nullptr, nullptr, false, 0));
}

TEST_F(PartEvalTest, TheScriptDrawsWithTheElementsRadiusAndTheGlobalsAndLeavesThemAsTheyWere) {
  const int32_t own = PlaceRing(0.8);
  const int32_t plain = PlaceRing(0.0);
  double* g = ScriptGlobals();
  for (int32_t i = 0; i < kScriptGlobalCount; ++i) g[i] = -3.0 - i;
  double before[kScriptGlobalCount];
  std::memcpy(before, g, sizeof before);
  struct Case {
    int32_t ind;
    double radius;
  };
  for (const Case& c : {Case{own, 0.8}, Case{plain, 0.5}}) {
    tb::Handle drawn = RunLibPart2D(ring_, 3, c.ind, nullptr);
    ASSERT_NE(drawn, nullptr);
    int32_t cursor = SymbolWalkStart(), at = 0;
    SymbolRecHead head{};
    double radius = -1.0, lineBottom = 1.0;
    while (NextSymbolRec(drawn, &cursor, &at, &head)) {
      if (head.kind == kSym2DArc) {
        Sym2DArcRec arc{};
        std::memcpy(&arc, *drawn + at, sizeof arc);
        radius = arc.radius;
      } else if (head.kind == kSym2DLine) {
        Sym2DLineRec line{};
        std::memcpy(&line, *drawn + at, sizeof line);
        lineBottom = std::min(line.begY, line.endY);
      }
    }
    EXPECT_DOUBLE_EQ(radius, c.radius);
    // The plan scale 1:200 as A_: the line reaches 2 m below the origin.
    EXPECT_DOUBLE_EQ(lineBottom, -2.0);
    // The symbol's box is that of what the script drew (the circle and the line), whatever the
    // stored symbol spans: the selection, the extent and the previews take it.
    Sym2DHeader box{};
    std::memcpy(&box, *drawn, sizeof box);
    EXPECT_DOUBLE_EQ(box.box[0], -c.radius);
    EXPECT_DOUBLE_EQ(box.box[1], -2.0);
    EXPECT_DOUBLE_EQ(box.box[2], c.radius);
    EXPECT_DOUBLE_EQ(box.box[3], c.radius);
    DisposeHdl(drawn);
    EXPECT_EQ(std::memcmp(before, g, sizeof before), 0);
  }
}

// Gives the loaded ring's parameter list nominal floats and an expression block of the texts (each
// with its terminator), as a part file with such a block would load.
void SetRingNominals(int32_t ring, const std::vector<std::string>& texts) {
  tb::Handle pard = LibPartParameters(ring);
  ASSERT_NE(pard, nullptr);
  tb::HNoPurge(pard);
  std::string block;
  for (const std::string& t : texts) block += t + '\0';
  const int32_t at = GetHdlSize(pard);
  SetHdlSize(pard, at + static_cast<int32_t>(block.size()));
  ASSERT_EQ(GetHdlSize(pard), at + static_cast<int32_t>(block.size()));
  std::memcpy(*pard + at, block.data(), block.size());
  ParListHeader header{};
  std::memcpy(&header, *pard, sizeof header);
  header.nominal0 = 0.125f;
  header.nominal[0] = 0.25f;
  header.nominal[1] = 0.5f;
  header.nominal[2] = 0.75f;
  header.nominal[3] = 1.5f;
  header.nomTextOffset = at;
  header.nomTextLength = static_cast<int32_t>(block.size());
  std::memcpy(*pard, &header, sizeof header);
  ASSERT_EQ(CheckParList(*pard, GetHdlSize(pard)), 0);
}

TEST_F(PartEvalTest, NominalSizesAreTheStoredFloatsOrTheirExpressionsOverTheInstance) {
  const int32_t ind = PlaceRing(0.8);  // sizes 2 and 0.5: the instance's A is 2, B 0.5
  double* g = ScriptGlobals();
  for (int32_t i = 0; i < kScriptGlobalCount; ++i) g[i] = -3.0 - i;
  double before[kScriptGlobalCount];
  std::memcpy(before, g, sizeof before);

  // Without an expression block every value is its float.
  double s[4] = {-1, -1, -1, -1}, hdr = -1;
  SetRingNominals(ring_, {});
  GetLibPartSizes(ring_, Rec(ind), &s[0], &s[1], nullptr, &s[3]);
  EXPECT_FLOAT_EQ(static_cast<float>(s[0]), 0.25f);
  EXPECT_FLOAT_EQ(static_cast<float>(s[1]), 0.5f);
  EXPECT_FLOAT_EQ(static_cast<float>(s[3]), 1.5f);

  // Value 0 twice B, value 1 twice A, value 2 stored, value 3 the radius plus the scale global A_
  // (1:200); value 4 lies beyond the block.
  ASSERT_NO_FATAL_FAILURE(SetRingNominals(ring_, {"B * 3", "A*2", "", "ringR + A_"}));
  GetLibPartHdrValue(ring_, Rec(ind), &hdr);
  EXPECT_DOUBLE_EQ(hdr, 1.5);
  GetLibPartSizes(ring_, Rec(ind), &s[0], &s[1], &s[2], &s[3]);
  EXPECT_DOUBLE_EQ(s[0], 4.0);
  EXPECT_FLOAT_EQ(static_cast<float>(s[1]), 0.5f);
  EXPECT_DOUBLE_EQ(s[2], 200.8);
  EXPECT_EQ(s[3], 0.0);
  // The globals were filled for the instance and given back.
  EXPECT_EQ(std::memcmp(before, g, sizeof before), 0);
  // Without an element the part's own A (1) and radius (0.5).
  GetLibPartSizes(ring_, nullptr, &s[0], nullptr, &s[2], nullptr);
  EXPECT_DOUBLE_EQ(s[0], 2.0);
  EXPECT_DOUBLE_EQ(s[2], 200.5);
  EXPECT_EQ(std::memcmp(before, g, sizeof before), 0);

  // The definitions: an expression's text, else the float; nothing beyond the block.
  char text[256];
  double v = -1.0;
  ASSERT_TRUE(GetLibPartNominalDef(1, ring_, &v, text));
  EXPECT_STREQ(text, "A*2");
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(GetLibPartNominalDef(2, ring_, &v, text));
  EXPECT_STREQ(text, "");
  EXPECT_FLOAT_EQ(static_cast<float>(v), 0.5f);
  ASSERT_TRUE(GetLibPartNominalDef(4, ring_, &v, text));
  EXPECT_EQ(v, 0.0);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(GetLibPartNominalDef(5, ring_, &v, text));

  // An expression that cannot be evaluated, and parts that are none, answer 0.
  ASSERT_NO_FATAL_FAILURE(SetRingNominals(ring_, {"nosuch * 2", "A*2"}));
  GetLibPartHdrValue(ring_, Rec(ind), &hdr);
  EXPECT_EQ(hdr, 0.0);
  for (int32_t part : {0, -1, ring_ + 1}) {
    GetLibPartHdrValue(part, nullptr, &hdr);
    GetLibPartSizes(part, nullptr, &s[0], &s[1], &s[2], &s[3]);
    EXPECT_EQ(hdr, 0.0) << part;
    EXPECT_EQ(s[0] + s[1] + s[2] + s[3], 0.0) << part;
    EXPECT_FALSE(GetLibPartNominalDef(0, part, &v, text)) << part;
  }
}

TEST_F(PartEvalTest, ABoxIsTheStoredSymbolsWithoutARunOrTheRoomStampsOrTheImages) {
  DropAllBinData();
  const int32_t ind = PlaceRing(0.8);
  Box box{};
  // The stored outline (0, 0)-(1, 1), with no script run and no cache asked.
  ASSERT_TRUE(GetLibPart2DBox(ring_, ind, Rec(ind), 3, &box));
  EXPECT_EQ(box.xMin, 0.0);
  EXPECT_EQ(box.yMin, 0.0);
  EXPECT_EQ(box.xMax, 1.0);
  EXPECT_EQ(box.yMax, 1.0);
  EXPECT_EQ(BinHits() + BinMisses(), 0);
  Box def{};
  ASSERT_TRUE(GetLibPartDef2DBox(ring_, &def));
  EXPECT_EQ(def.xMax, 1.0);
  // A room without its stamp part: the box of the program's own stamp, about its origin.
  Room room{};
  ASSERT_TRUE(GetLibPart2DBox(0, 1, &room, 6, &box));
  Box stamp{};
  ASSERT_TRUE(GetSym2DBox(GetRoomSym2D(&room, nullptr, kRoomStampFull, false), &stamp));
  EXPECT_EQ(box.xMin, stamp.xMin);
  EXPECT_EQ(box.yMax, stamp.yMax);
  EXPECT_TRUE(box.xMin <= 0.0 && box.xMax >= 0.0 && box.yMin <= 0.0 && box.yMax >= 0.0);
  // No part, another kind, a virtual symbol without its image: none.
  EXPECT_FALSE(GetLibPart2DBox(0, ind, Rec(ind), 3, &box));
  EXPECT_FALSE(GetLibPart2DBox(ring_ + 1, ind, Rec(ind), 3, &box));
  EXPECT_FALSE(GetLibPart2DBox(ring_, ind, Rec(ind), 9, &box));
  EXPECT_FALSE(GetLibPart2DBox(0, 0, nullptr, 5, &box));
  EXPECT_EQ(box.xMax, 0.0);
  EXPECT_FALSE(GetLibPartDef2DBox(ring_ + 1, &def));
  // Symbol data's own box; nil or short data none.
  tb::Handle sym = NewHdl(0);
  ASSERT_EQ(NewSym2DData(sym, true), 0);
  ASSERT_EQ(AddSym2DLine(sym, -2.0, 1.0, 3.0, 4.0, 1, 1), 0);
  CalcSym2DBox(sym);
  ASSERT_TRUE(GetSym2DBox(sym, &box));
  EXPECT_EQ(box.xMin, -2.0);
  EXPECT_EQ(box.yMax, 4.0);
  SetHdlSize(sym, 40);
  EXPECT_FALSE(GetSym2DBox(sym, &box));
  EXPECT_FALSE(GetSym2DBox(nullptr, &box));
  DisposeHdl(sym);
}

// The evaluated-data cache in the run's temporary folder: instances of equal inputs share one stored
// symbol through their slots, a changed input misses, and a damaged record is never used.
TEST_F(PartEvalTest, ASymbolDrawnBeforeForTheSameStateComesFromTheCache) {
  InitBinCache(vol_, Folder("cache"));
  ASSERT_TRUE(IsBinCacheOpen());
  const int32_t first = PlaceRing(0.8);
  const int32_t twin = PlaceRing(0.8);
  const int32_t other = PlaceRing(0.6);
  for (int32_t ind : {first, twin, other}) {
    Rec(ind)->binSlot = 0;
    Rec(ind)->head.unId = 500 + ind;
  }
  int64_t runs = 0;
  auto draw = [&](int32_t ind) {
    const int64_t missesBefore = BinMisses(), hitsBefore = BinHits();
    tb::Handle h = RunLibPart2D(ring_, 3, ind, nullptr);
    EXPECT_NE(h, nullptr);
    std::string bytes = h != nullptr ? std::string(*h, static_cast<size_t>(GetHdlSize(h))) : std::string();
    DisposeHdl(h);
    if (BinHits() == hitsBefore && BinMisses() > missesBefore) ++runs;
    return bytes;
  };
  const std::string drawn = draw(first);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(CountBinEntries(), 1);
  EXPECT_GT(Rec(first)->binSlot, 0) << "the element is bound to its record";
  // The same instance again, and one of equal values: one stored symbol serves both, through two slots.
  EXPECT_EQ(draw(first), drawn);
  EXPECT_EQ(draw(twin), drawn);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(CountBinEntries(), 1);
  EXPECT_GT(Rec(twin)->binSlot, 0);
  EXPECT_NE(Rec(twin)->binSlot, Rec(first)->binSlot);
  // Deleting the instance that did not store the record frees nothing.
  FreeElemBinData(3, twin, 0);
  EXPECT_EQ(Rec(twin)->binSlot, 0);
  EXPECT_EQ(CountBinEntries(), 1);
  EXPECT_EQ(draw(first), drawn);
  EXPECT_EQ(runs, 1);
  // Another radius misses and draws its own.
  EXPECT_NE(draw(other), drawn);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(CountBinEntries(), 2);
  // A changed global the script reads (the plan scale) misses too; the element's new record replaces
  // its old one.
  CurDrawScale().denom = 100;
  EXPECT_NE(draw(first), drawn);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(CountBinEntries(), 2);
  CurDrawScale().denom = 200;
  EXPECT_EQ(draw(first), drawn);
  EXPECT_EQ(runs, 4);
  // Freeing the last record shrinks the file; what parts draw changed elsewhere (cut planes, a library
  // loaded anew): everything is drawn anew.
  RefreshPlacedLibPartData();
  EXPECT_EQ(CountBinEntries(), 0);
  EXPECT_EQ(Rec(first)->binSlot, 0);
  CloseBinCache();
}

TEST_F(PartEvalTest, TheCacheComparesParametersWithinTheirToleranceAndReadsRecordsAsUntrusted) {
  InitBinCache(vol_, Folder("cache"));
  tb::Handle sym = NewHdl(0);
  ASSERT_EQ(NewSym2DData(sym, true), 0);
  ASSERT_EQ(CloseSym2D(sym), 0);
  char rec[64];
  auto listOf = [&](double v, const char* text) {
    const int32_t n = MakeParRecord(rec, sizeof rec, "ringR", kParTypeLength, v, nullptr);
    const int32_t m = MakeParRecord(rec + n, static_cast<int32_t>(sizeof rec) - n, "mat", kParTypeText, 0.0, text);
    tb::Handle h = NewHdl(n + m);
    std::memcpy(*h, rec, static_cast<size_t>(n + m));
    return h;
  };
  tb::Handle stored = listOf(0.5, "Oak");
  const int32_t owner = PlaceRing(0.0);
  Rec(owner)->binSlot = 0;
  const int32_t slot = StoreBin2D(0, Rec(owner)->head.unId, 3, ring_, 0, 0, stored, nullptr, sym);
  ASSERT_GT(slot, 0);
  struct Case {
    double value;
    const char* text;
    bool hit;
  };
  const Case cases[] = {{0.5 + 0.000001, "Oak", true}, {0.5 + 0.001, "Oak", false}, {0.5, "Pine", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tb::Handle probe = listOf(c.value, c.text);
    Box box{};
    EXPECT_EQ(LookupBin2D(slot, 0, 3, ring_, probe, &box, nullptr), c.hit);
    EXPECT_EQ(SearchBin2D(0, 0, 3, ring_, probe, &box, nullptr, nullptr), c.hit);
    DisposeHdl(probe);
  }
  // Another part or kind never matches; a slot beyond the table misses.
  Box box{};
  EXPECT_FALSE(LookupBin2D(slot, 0, 4, ring_, stored, &box, nullptr));
  EXPECT_FALSE(LookupBin2D(slot + 50, 0, 3, ring_, stored, &box, nullptr));
  EXPECT_FALSE(FreeBinSlot(slot + 50, -1, 0, true, true));
  // A record damaged on disk is dropped, not used.
  const std::string bytes = "short";
  EXPECT_EQ(CheckBin2DRecord(bytes.data(), static_cast<int32_t>(bytes.size())), -1);
  DisposeHdl(stored);
  DisposeHdl(sym);
  CloseBinCache();
}

// A run made for a symbol reports nothing; the other modes apply only while reports are on, and the
// mode before the run comes back after it.
TEST_F(PartEvalTest, ARunsReportModeIsSetForTheRunAndGivenBack) {
  const int16_t before = GetReportMode();
  struct Case {
    int16_t current;
    int16_t asked;
    int16_t during;
  };
  const Case cases[] = {{kReportBoth, 0, kNoReports}, {kReportBoth, kReportWindow, kReportWindow},
                        {kNoReports, kReportAlerts, kNoReports}, {kReportAlerts, 7, kReportAlerts}};
  for (const Case& c : cases) {
    SetReportMode(c.current);
    int16_t saved = -1;
    SetRunReportMode(c.asked, &saved);
    EXPECT_EQ(GetReportMode(), c.during) << c.asked;
    EXPECT_EQ(saved, c.current);
    RestoreRunReportMode(saved);
    EXPECT_EQ(GetReportMode(), c.current);
  }
  SetReportMode(before);
}

TEST_F(PartEvalTest, APartsListComesWithItsDescriptionsWithOrWithoutAAndB) {
  tb::Handle recs = nullptr, descs = nullptr;
  int32_t offsets[64];
  GetLibPartParList(ring_, nullptr, true, &recs, offsets, &descs, false);
  ASSERT_NE(recs, nullptr);
  ASSERT_NE(descs, nullptr);
  EXPECT_EQ(CountPars(nullptr, recs, 0), 4);
  EXPECT_STREQ(*descs + offsets[2] - 1, "Own size");
  EXPECT_STREQ(*descs + offsets[3] - 1, "Own text");
  EXPECT_EQ(offsets[4], 0);
  // Without A and B the list and the offsets start at the part's own parameters (the handles are
  // resized in place).
  GetLibPartParList(ring_, nullptr, false, &recs, offsets, &descs, false);
  EXPECT_EQ(CountPars(nullptr, recs, 0), 2);
  char name[256];
  GetParNameByIndex(recs, -1, 1, name);
  EXPECT_STREQ(name, "ringR");
  EXPECT_STREQ(*descs + offsets[0] - 1, "Own size");
  // A part index that names no part empties them, unless the room-stamp defaults are asked for.
  GetLibPartParList(CountLoadedLibParts() + 1, nullptr, true, &recs, offsets, &descs, false);
  EXPECT_EQ(GetHdlSize(recs), 0);
  EXPECT_EQ(GetHdlSize(descs), 0);
  GetLibPartParList(0, nullptr, false, &recs, offsets, &descs, true);
  EXPECT_EQ(CountPars(nullptr, recs, 0), 17);
  EXPECT_TRUE(HasPar(recs, "ROOM_NAME"));
  DisposeHdl(recs);
  DisposeHdl(descs);

  char text[256], desc[256];
  int16_t type = 0;
  double value = 0;
  GetLibPartParByIndex(ring_, 4, name, &type, &value, text, desc);
  EXPECT_STREQ(name, "finish");
  EXPECT_EQ(type, kParTypeText);
  EXPECT_STREQ(text, "Oak");
  EXPECT_STREQ(desc, "Own text");
  GetLibPartParByIndex(CountLoadedLibParts() + 1, 3, name, &type, &value, text, desc);
  EXPECT_STREQ(name, "A");
  EXPECT_EQ(type, kParTypeLength);
  EXPECT_EQ(value, 1.0);
}

TEST_F(PartEvalTest, AnElementsMemoFollowsItsPartsList) {
  // The part lists Q and R after A and B.
  tb::Handle pard = NewParList(3, 1.0, 1.0);
  ASSERT_EQ(AddParToList(pard, "Q", kParTypeLength, 1.0, nullptr, nullptr), 0);
  ASSERT_EQ(AddParToList(pard, "R", kParTypeLength, 2.0, nullptr, nullptr), 0);
  const auto memoOf = [](std::initializer_list<std::pair<const char*, int16_t>> recs, double value) {
    tb::Handle h = nullptr;
    for (const auto& r : recs) EXPECT_EQ(AppendParRecord(&h, nullptr, r.first, r.second, value, nullptr, nullptr), 0);
    int32_t memo = 0;
    StoreHandleMemo(&memo, h);
    DisposeHdl(h);
    return memo;
  };
  const auto bytesOf = [](int32_t memo) {
    tb::Handle h = nullptr;
    CopyMemoToHandle(memo, &h);
    std::string out(*h, static_cast<size_t>(GetHdlSize(h)));
    DisposeHdl(h);
    return out;
  };
  // The element kept P and Q: Q keeps its value, R comes with the part's, P is dropped.
  int32_t memo = memoOf({{"P", kParTypeLength}, {"Q", kParTypeLength}}, 7.0);
  memo = MergeElemPars(pard, memo);
  ASSERT_GT(memo, 0);
  tb::Handle merged = nullptr;
  CopyMemoToHandle(memo, &merged);
  EXPECT_EQ(CountPars(nullptr, merged, 0), 2);
  double v = 0;
  EXPECT_TRUE(GetParValue(merged, -1, "Q", nullptr, &v));
  EXPECT_EQ(v, 7.0);
  EXPECT_TRUE(GetParValue(merged, -1, "R", nullptr, &v));
  EXPECT_EQ(v, 2.0);
  EXPECT_FALSE(HasPar(merged, "P"));
  DisposeHdl(merged);
  // Untyped records of the same layout take the part's types in place.
  int32_t untyped = memoOf({{"Q", kParUntyped}, {"R", kParUntyped}}, 5.0);
  EXPECT_EQ(MergeElemPars(pard, untyped), untyped);
  tb::Handle typed = nullptr;
  CopyMemoToHandle(untyped, &typed);
  int16_t type = 0;
  EXPECT_TRUE(GetParValueEx(&typed, "R", nullptr, &v, &type, nullptr));
  EXPECT_EQ(type, kParTypeLength);
  EXPECT_EQ(v, 5.0);
  DisposeHdl(typed);
  // An element without a memo gets the part's own parameters.
  const int32_t fresh = MergeElemPars(pard, 0);
  ASSERT_GT(fresh, 0);
  EXPECT_EQ(bytesOf(fresh), std::string(*pard + 96 + 48, 48));
  DisposeHdl(pard);
  // A part without own parameters drops an untyped memo and keeps a typed one.
  tb::Handle bare = NewParList(3, 1.0, 1.0);
  EXPECT_EQ(MergeElemPars(bare, memoOf({{"X", kParUntyped}}, 1.0)), 0);
  const int32_t kept = memoOf({{"X", kParTypeLength}}, 1.0);
  EXPECT_EQ(MergeElemPars(bare, kept), kept);
  DisposeHdl(bare);
}

}  // namespace

}  // namespace part_eval_test

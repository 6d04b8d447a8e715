// The display lists: appending records and groups, growth and shrinking, removal by element, the
// damaged-list checks of the walks, and the replay of the records into a port.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/error_alerts.h"
#include "dialogs/alerts.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/memory.h"
#include "support/alert_rig.h"
#include "windows/windows_fixture.h"

namespace disp_list_test {

namespace {

// The header is value-initialised, so the fields not set here are zero. A group passes size 0 and
// gets its real size from CloseDispGroup; a single record has to pass its own full size.
DispRec Head(uint8_t opcode, int32_t key, int32_t size, uint8_t pen = 1) {
  DispRec h{};
  h.opcode = opcode;
  h.pen = pen;
  h.key = key;
  h.size = size;
  return h;
}

// Takes h before v, while tb::Point is initialised v first, hence the swapped braces. The record
// is 24 bytes, which is the figure behind the 40-byte groups expected further down.
DispLineRec LineRec(int32_t key, int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  DispLineRec r{};
  r.h = Head(kDispLine, key, sizeof r);
  r.from = tb::Point{v1, h1};
  r.to = tb::Point{v2, h2};
  return r;
}

// The record headers of a list walked at the top level (stepping over groups by their size).
std::vector<DispRec> TopLevel(const DispList& list) {
  std::vector<DispRec> out;
  int32_t off = 0;
  // A header takes 16 bytes, so the walk stops as soon as fewer than that remain before used.
  while (off + 16 <= list.used) {
    const DispRec h = ReadDispRec<DispRec>(*list.data + off);
    out.push_back(h);
    // A size of 0 would keep off in place and loop for ever. The header is stored before this
    // check, so a record with a bad size still shows up in the result as its last entry.
    if (h.size <= 0) break;
    off += h.size;
  }
  return out;
}

// Reads a copy of the header at a byte offset. There is no range check, so the offset must be the
// start of a record inside used.
DispRec RecAt(const DispList& list, int32_t offset) { return ReadDispRec<DispRec>(*list.data + offset); }

// Writes a group of the opcode and key holding one line record, closed.
int32_t AddLineGroup(DispList* list, uint8_t opcode, int32_t key) {
  // Size 0 marks the group as still open; CloseDispGroup below writes the real one, 16 + 24 = 40.
  const DispRec g = Head(opcode, key, 0);
  EXPECT_EQ(AddDispRec(list, &g, sizeof g, true), 0);
  // The start is read from openGroup after the append, because AddDispRec may first pad the group
  // before it and so begin this one later than the old used.
  const int32_t at = list->openGroup;
  const DispLineRec line = LineRec(key, 0, 0, 10, 10);
  EXPECT_EQ(AddDispRec(list, &line, sizeof line, false), 0);
  // With no final record to copy, the close only fixes the group's size and its padding.
  CloseDispGroup(list, nullptr, 0, at);
  return at;
}

// Gives each test fresh lists and a recorder for alerts. The module state is reset before
// InitDispLists runs, and the teardown disposes the lists before resetting the module again.
class DispListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAlertRig();
    ClearShownAlerts();
    ResetDispListModule();
    ResetDrawTarget();
    InitDispLists();
  }
  void TearDown() override {
    // Goes first: a test that an ASSERT ends early may leave its fault hook set, and the disposal
    // below should run with normal memory calls.
    tb::SetMemFaultHook(nullptr);
    DisposeDispLists();
    ResetDispListModule();
    ResetDrawTarget();
    StopAlertRig();
  }
  // The memory-full alert with error code err was the last one shown.
  static void ExpectMemAlert(int16_t err) {
    // An ASSERT in a helper returns only from the helper, so the calling test goes on after a
    // failure here; the return keeps back() off an empty vector.
    ASSERT_FALSE(ShownAlerts().empty());
    EXPECT_EQ(ShownAlerts().back().id, kTextAlertId);
    const std::string text = ShownAlerts().back().params[0];
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the list item. The error's own text may stand anywhere after it.
    EXPECT_EQ(text.rfind(ListItemText(708, 4), 0), 0u) << text;
    char errText[256] = "";
    GetErrorText(errText, err);
    EXPECT_NE(text.find(errText), std::string::npos) << text;
  }
};

// Capacity moves in steps of 10240 bytes: 30000 bytes need 3 steps, 30720. The 24-byte line brings
// used to 30024 and still fits; 700 more make 30724, four bytes too many, so a fourth step gives
// 40960.
TEST_F(DispListTest, GrowsInStepsOfTenKilobytes) {
  DispList& list = gMainDispList();
  std::vector<uint8_t> big(30000, 0);
  const DispRec h = Head(kDispNothing24, 1, 30000);
  std::memcpy(big.data(), &h, sizeof h);
  ASSERT_EQ(AddDispRec(&list, big.data(), 30000, true), 0);
  EXPECT_EQ(list.capacity, 30720) << "30000 bytes need three steps";
  EXPECT_EQ(list.used, 30000);
  EXPECT_EQ(tb::GetHandleSize(list.data), 30720);
  EXPECT_EQ(list.openGroup, 0);

  const DispLineRec line = LineRec(2, 1, 2, 3, 4);
  ASSERT_EQ(AddDispRec(&list, &line, sizeof line, false), 0);
  EXPECT_EQ(list.capacity, 30720) << "room left: no growth";
  // These bytes are all zero and form no valid record. That is enough here, as only the growth is
  // looked at and the list is not walked afterwards.
  std::vector<uint8_t> more(700, 0);
  ASSERT_EQ(AddDispRec(&list, more.data(), 700, false), 0);
  EXPECT_EQ(list.capacity, 40960) << "a small record grows by one step";
  EXPECT_EQ(list.used, 30724);
  EXPECT_EQ(ReadDispRec<DispLineRec>(*list.data + 30000).to.h, 3) << "the record's bytes went in";
}

// Opening a new group rounds the size of the one before it up to a multiple of 8. The three groups
// fill 0 to 120; the 20-byte record then ends at 140, so the next one starts at 144 and the first
// one's size becomes 24.
TEST_F(DispListTest, GroupsStartAtMultiplesOfEight) {
  DispList& list = gMainDispList();
  for (int32_t key = 1; key <= 3; ++key) {
    const int32_t at = AddLineGroup(&list, kDispWallGroup, key);
    EXPECT_EQ(at % 8, 0) << key;
    EXPECT_EQ(at, (key - 1) * 40) << "16 + 24 bytes, padded to 40";
    EXPECT_EQ(RecAt(list, at).size, 40);
  }
  EXPECT_EQ(list.used, 120);
  // A record written as its own group after a closed group stays on a multiple of 8 as well.
  DispHotspotRec hot{};
  hot.h = Head(kDispHotspot, 9, 20);  // an odd size the writer made
  ASSERT_EQ(AddDispRec(&list, &hot, 20, true), 0);
  ASSERT_EQ(AddDispRec(&list, &hot, 20, true), 0);
  EXPECT_EQ(list.openGroup, 144) << "the first single record (size 20 ending at used) was padded to 24";
  EXPECT_EQ(RecAt(list, 120).size, 24);
}

// Padding works by enlarging the last group's size, which is right only while that group is the
// last thing in the list. Here the group ends at 20 but used is 38, so stretching it would swallow
// bytes of the record behind it.
TEST_F(DispListTest, OpenGroupIsPaddedOnlyWhenItEndsAtUsed) {
  DispList& list = gMainDispList();
  DispRec g = Head(kDispNothing24, 1, 20);
  uint8_t rec20[20] = {};
  std::memcpy(rec20, &g, sizeof g);
  ASSERT_EQ(AddDispRec(&list, rec20, 20, true), 0);
  // Bytes appended after the group was closed: its size no longer ends at used.
  uint8_t rec18[18] = {};
  const DispRec r = Head(kDispNothing27, 2, 18);
  std::memcpy(rec18, &r, sizeof r);
  ASSERT_EQ(AddDispRec(&list, rec18, 18, false), 0);
  ASSERT_EQ(list.used, 38);
  const DispRec next = Head(kDispWallGroup, 3, 16);
  ASSERT_EQ(AddDispRec(&list, &next, sizeof next, true), 0);
  EXPECT_EQ(RecAt(list, 0).size, 20) << "the closed group is not padded";
  EXPECT_EQ(list.openGroup, 38) << "padding given up: the new group follows at once";
  EXPECT_EQ(RecAt(list, 38).opcode, kDispWallGroup);

  // A group that is still open (size 0) is padded by its closing.
  DispList& top = gTopDispList();
  // 16 bytes of header and 5 of tail make 21, which the close rounds up to 24 in both used and the
  // group's size.
  const DispRec open = Head(kDispWord, 4, 0);
  ASSERT_EQ(AddDispRec(&top, &open, sizeof open, true), 0);
  uint8_t tail[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(AddDispRec(&top, tail, 5, false), 0);
  CloseDispGroup(&top, nullptr, 0, 0);
  EXPECT_EQ(top.used, 24);
  EXPECT_EQ(RecAt(top, 0).size, 24);
}

// A drawer knows its entry count only after writing the entries, so it opens the group with a
// provisional record and hands the finished one to the close, which copies it over the start.
TEST_F(DispListTest, CloseCopiesTheFinalRecordOverTheGroupStart) {
  DispList& list = gMainDispList();
  ASSERT_EQ(AddLineGroup(&list, kDispWallGroup, 1), 0);
  DispSlabRec slab{};
  slab.h = Head(kDispSlab, 7, 0);
  ASSERT_EQ(AddDispRec(&list, &slab, sizeof slab, true), 0);
  const int32_t at = list.openGroup;
  const DispRunEntry entries[3] = {{1, 0}, {2, 0.5}, {1, 0}};
  ASSERT_EQ(AddDispRec(&list, entries, sizeof entries, false), 0);
  slab.entryCount = 3;
  // slab.h.size is still 0 in the record passed in. The close must write the size after the copy,
  // or the group would end up with size 0 and stop a walk.
  CloseDispGroup(&list, &slab, sizeof slab, at);
  const DispSlabRec back = ReadDispRec<DispSlabRec>(*list.data + at);
  EXPECT_EQ(back.entryCount, 3);
  EXPECT_EQ(back.h.size, 24 + 48) << "the closing sets the size, not the copied record";
  // A close at or past used changes nothing.
  const int32_t used = list.used;
  CloseDispGroup(&list, &slab, sizeof slab, used);
  EXPECT_EQ(list.used, used);
}

// Four groups of 40 bytes stand at 0, 40, 80 and 120. Taking out the one at 40 moves the later two
// down by 40, so the last group starts at 80 and its line, after the 16-byte header, at 96.
TEST_F(DispListTest, RemovingAMiddleGroupKeepsTheRest) {
  DispList& list = gMainDispList();
  AddLineGroup(&list, kDispWallGroup, 1);
  AddLineGroup(&list, kDispWallGroup, 2);
  AddLineGroup(&list, kDispColuGroup, 2);
  const int32_t last = AddLineGroup(&list, kDispWallGroup, 3);
  ASSERT_EQ(list.openGroup, last);
  RemoveDispRecs(kDispWallGroup, 2);
  EXPECT_EQ(list.used, 120);
  const std::vector<DispRec> recs = TopLevel(list);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].key, 1);
  EXPECT_EQ(recs[1].opcode, kDispColuGroup) << "same key, other opcode: kept";
  EXPECT_EQ(recs[2].key, 3);
  EXPECT_EQ(ReadDispRec<DispLineRec>(*list.data + 96).to.h, 10) << "the moved group's line is intact";
  // openGroup is an offset and has to move with the bytes. Left at 120 it would point at used, and
  // the next append would judge its padding from bytes that are no group.
  ASSERT_EQ(list.openGroup, last - 40);
  EXPECT_EQ(RecAt(list, list.openGroup).key, 3) << "openGroup still names the last group";
  // The list goes on growing correctly after the removal.
  const int32_t next = AddLineGroup(&list, kDispWallGroup, 4);
  EXPECT_EQ(next, 120);
  EXPECT_EQ(TopLevel(list).size(), 4u);
}

// When the removed group is the open one, no start is left to remember, and openGroup becomes -1.
// The next append then has nothing to pad and begins at used, which is 40 here.
TEST_F(DispListTest, RemovingTheOpenGroupGivesUpItsPadding) {
  DispList& list = gMainDispList();
  AddLineGroup(&list, kDispWallGroup, 1);
  const int32_t second = AddLineGroup(&list, kDispWallGroup, 2);
  ASSERT_EQ(list.openGroup, second);
  RemoveDispRecs(kDispWallGroup, 2);
  EXPECT_EQ(list.openGroup, -1) << "the open group itself went";
  EXPECT_EQ(list.used, 40);
  // With the padding given up, a new group follows without touching the remaining group.
  AddLineGroup(&list, kDispWallGroup, 5);
  EXPECT_EQ(RecAt(list, 0).size, 40);
  EXPECT_EQ(TopLevel(list).size(), 2u);
}

// Emptying the list puts openGroup back to 0 instead of -1, although the group removed was the
// open one: the list returns to its starting state.
TEST_F(DispListTest, RemovingTheOnlyGroupEmptiesTheList) {
  DispList& list = gMainDispList();
  AddLineGroup(&list, kDispWallGroup, 8);
  RemoveDispRecs(kDispWallGroup, 8);
  EXPECT_EQ(list.used, 0);
  EXPECT_EQ(list.openGroup, 0);
  // Unknown opcode or key: nothing happens.
  AddLineGroup(&list, kDispWallGroup, 8);
  RemoveDispRecs(kDispWallGroup, 9);
  RemoveDispRecs(kDispColuGroup, 8);
  EXPECT_EQ(list.used, 40);
}

// RemoveDispRecs gets no list, only an opcode and a key, so it must look up the list itself. The
// record is added straight to the expected list, and used drops to 0 only if the lookup arrives at
// that same list.
TEST_F(DispListTest, RemovalFindsTheListOfTheOpcode) {
  struct Case {
    uint8_t opcode;
    uint8_t order;
    DispList* list;
  };
  const Case cases[] = {{kDispFillRgn, 2, &gFillDispList()},  {kDispPictElem, 2, &gFillDispList()},
                        {kDispGrid, 2, &gFillDispList()},     {kDispGrid, 3, &gRoomDispList()},
                        {kDispRoomGroup, 2, &gRoomDispList()}, {kDispNote, 2, &gTopDispList()},
                        {kDispWord, 2, &gTopDispList()},      {kDispCamera, 2, &gTopDispList()},
                        {kDispCamLink, 3, &gTopDispList()},   {kDispRoomRgn, 2, &gRoomDispList()},
                        {kDispLine, 2, &gMainDispList()}};
  for (const Case& c : cases) {
    // Set before the lookup, since the order decides where some records belong: kDispGrid goes to
    // the fill list for order 2 and to the room list for order 3.
    gRoomFillOrder() = c.order;
    EXPECT_EQ(&DispListOf(c.opcode), c.list) << int(c.opcode);
    const DispRec r = Head(c.opcode, 5, 16);
    ASSERT_EQ(AddDispRec(c.list, &r, sizeof r, true), 0);
    RemoveDispRecs(c.opcode, 5);
    EXPECT_EQ(c.list->used, 0) << int(c.opcode);
  }
}

// After the first removal 40 bytes are used and 30680 free, more than one step, so the capacity
// falls by a single step to 20480. The second leaves 20480 free and gives 10240. Then exactly
// 10240 are free, which is not more than a step.
TEST_F(DispListTest, ShrinksByOneStepWhenMoreThanAStepIsFree) {
  DispList& list = gMainDispList();
  std::vector<uint8_t> big(30000, 0);
  const DispRec h = Head(kDispNothing24, 1, 30000);
  std::memcpy(big.data(), &h, sizeof h);
  ASSERT_EQ(AddDispRec(&list, big.data(), 30000, true), 0);
  AddLineGroup(&list, kDispWallGroup, 2);
  ASSERT_EQ(list.capacity, 30720);
  RemoveDispRecs(kDispNothing24, 1);
  EXPECT_EQ(list.used, 40);
  EXPECT_EQ(list.capacity, 20480) << "one step per removal";
  EXPECT_EQ(tb::GetHandleSize(list.data), 20480);
  EXPECT_EQ(RecAt(list, 0).key, 2);
  RemoveDispRecs(kDispWallGroup, 2);
  EXPECT_EQ(list.capacity, 10240);
  // Exactly one step free: no shrinking.
  RemoveDispRecs(kDispWallGroup, 2);
  EXPECT_EQ(list.capacity, 10240);
}

// The list holds 40 bytes, and 20000 more need a capacity of 20480, which the hook refuses. The
// list then loses its old contents too, and the two flags tell the drawing code that what it holds
// is incomplete.
TEST_F(DispListTest, GrowthFailureEmptiesTheListAndForcesAFullRedraw) {
  DispList& list = gMainDispList();
  AddLineGroup(&list, kDispWallGroup, 1);
  // Only the list's growth fails (the alert's own window still gets its memory).
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size requested) {
    return call == tb::MemCall::kSetHandleSize && requested >= 20000 ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  std::vector<uint8_t> big(20000, 0);
  EXPECT_EQ(AddDispRec(&list, big.data(), 20000, false), tb::memFullErr);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(list.used, 0);
  EXPECT_EQ(list.capacity, 0);
  EXPECT_EQ(list.openGroup, 0);
  EXPECT_NE(gOpAborted(), 0);
  EXPECT_NE(gDrawInterrupted(), 0) << "otherwise later updates replay the emptied list";
  ExpectMemAlert(tb::memFullErr);
  // The list takes records again afterwards.
  EXPECT_EQ(AddLineGroup(&list, kDispWallGroup, 2), 0);
  EXPECT_EQ(list.capacity, 10240);
}

// Here the resize reports no error but yields a block of another size. AddDispRec has to compare
// the size it got with the 10240 it asked for, and answers -1 because there is no system error to
// pass on.
TEST_F(DispListTest, GrowthToTheWrongSizeFailsWithMinusOne) {
  DispList& list = gTopDispList();
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size requested) {
    return call == tb::MemCall::kSetHandleSize && requested == 10240 ? tb::MemFault::kShortBlock
                                                                      : tb::MemFault::kNone;
  });
  const DispRec r = Head(kDispCamera, 1, 16);
  EXPECT_EQ(AddDispRec(&list, &r, sizeof r, true), -1);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(list.used, 0);
  EXPECT_NE(gOpAborted(), 0);
}

// The region record takes 48 bytes, so the 6 copied ones land at 48 to 53 and hold the source
// values 4 to 9. An offset of 8 with 6 bytes would end at 14 in a 12-byte handle; it is refused
// and used stays at 54.
TEST_F(DispListTest, AddDispDataCopiesFromAHandleOffset) {
  DispList& list = gFillDispList();
  DispRgnRec rec{};
  rec.h = Head(kDispFillRgn, 3, 0);
  ASSERT_EQ(AddDispRec(&list, &rec, sizeof rec, true), 0);
  tb::Handle src = tb::NewHandle(12);
  for (int i = 0; i < 12; ++i) (*src)[i] = static_cast<char>(i);
  EXPECT_EQ(AddDispData(&list, src, 4, 6), 0);
  EXPECT_EQ(list.used, 54);
  EXPECT_EQ((*list.data)[48], 4);
  EXPECT_EQ((*list.data)[53], 9);
  EXPECT_NE(AddDispData(&list, src, 8, 6), 0) << "past the source handle";
  EXPECT_NE(AddDispData(&list, nullptr, 0, 6), 0);
  EXPECT_EQ(list.used, 54);
  tb::DisposeHandle(src);
}

TEST_F(DispListTest, ClearAndDisposeReleaseSymbolPictures) {
  // Static because the release procedure is a lambda without captures and can reach only static
  // storage. It is cleared at the start, as its contents outlive the test body.
  static std::vector<int16_t> released;
  released.clear();
  SetDispImageReleaseProc([](int16_t id) { released.push_back(id); });
  DispList& list = gMainDispList();
  // An object group with two pictures, a bare picture, and a lamp group with one.
  auto pict = [&](int16_t id) {
    DispSymbPictRec p{};
    p.h = Head(kDispSymbPict, 1, sizeof p);
    p.imageId = id;
    ASSERT_EQ(AddDispRec(&list, &p, sizeof p, false), 0);
  };
  DispRec g = Head(kDispSymbGroup, 1, 0);
  ASSERT_EQ(AddDispRec(&list, &g, sizeof g, true), 0);
  pict(11);
  pict(12);
  CloseDispGroup(&list, nullptr, 0, 0);
  pict(13);
  g = Head(kDispLightGroup, 2, 0);
  ASSERT_EQ(AddDispRec(&list, &g, sizeof g, true), 0);
  const int32_t lamp = list.openGroup;
  pict(14);
  CloseDispGroup(&list, nullptr, 0, lamp);
  // A wall group holding a picture is stepped over whole.
  g = Head(kDispWallGroup, 3, 0);
  ASSERT_EQ(AddDispRec(&list, &g, sizeof g, true), 0);
  const int32_t wall = list.openGroup;
  pict(15);
  CloseDispGroup(&list, nullptr, 0, wall);

  RemoveDispRecs(kDispLightGroup, 2);
  EXPECT_EQ(released, (std::vector<int16_t>{14})) << "removing a library-part group releases its pictures";
  released.clear();
  // The lamp group and its picture 14 are already gone, so 14 is not released twice. Picture 15 is
  // missing from the expected ids because it sits inside the wall group.
  ClearDispLists();
  EXPECT_EQ(released, (std::vector<int16_t>{11, 12, 13}));
  EXPECT_EQ(list.used, 0);
  EXPECT_EQ(list.capacity, 0);
  // Clearing keeps the handle and shrinks it to nothing, so records can be added at once, as 16
  // is. Disposing gives up the handle as well, and data becomes null.
  EXPECT_NE(list.data, nullptr);
  EXPECT_EQ(tb::GetHandleSize(list.data), 0);
  EXPECT_TRUE(ShownAlerts().empty());
  pict(16);
  released.clear();
  DisposeDispLists();
  EXPECT_EQ(released, (std::vector<int16_t>{16}));
  EXPECT_EQ(gMainDispList().data, nullptr);
  InitDispLists();
}

TEST_F(DispListTest, ReleasingPicturesStopsAtADamagedRecord) {
  static std::vector<int16_t> released;
  released.clear();
  SetDispImageReleaseProc([](int16_t id) { released.push_back(id); });
  DispList& list = gMainDispList();
  DispSymbPictRec p{};
  p.h = Head(kDispSymbPict, 1, sizeof p);
  p.imageId = 21;
  ASSERT_EQ(AddDispRec(&list, &p, sizeof p, false), 0);
  // Size 0 leaves the walk no way to find the next record. Picture 21 before it is released, 22
  // behind it stays unreleased, and the alert carries error -1002.
  DispRec bad = Head(kDispLine, 2, 0);
  ASSERT_EQ(AddDispRec(&list, &bad, sizeof bad, false), 0);
  p.imageId = 22;
  ASSERT_EQ(AddDispRec(&list, &p, sizeof p, false), 0);
  ReleaseDispPictures();
  EXPECT_EQ(released, (std::vector<int16_t>{21}));
  ExpectMemAlert(-1002);
}

TEST_F(DispListTest, ClearGivesAListWithoutAHandleANewOne) {
  DispList& list = gRoomDispList();
  tb::DisposeHandle(list.data);
  // The handle was just disposed, so the field is reset with the rest of the list; otherwise
  // ClearDispLists would work on a dangling handle.
  list = DispList{};
  ClearDispLists();
  ASSERT_NE(list.data, nullptr);
  EXPECT_EQ(AddLineGroup(&list, kDispRoomGroup, 1), 0);
}

// A Point stores v and then h, two bytes each, so the second radius and p48.h are the same
// storage. Setting either one overwrites the other.
TEST(DispListLayouts, LevelMarkerOuterRadiusSharesPointFortyEight) {
  DispLevelMarkRec rec{};
  SetLevelMarkR2(&rec, 37);
  EXPECT_EQ(rec.p48.h, 37) << "byte 50 is the h of the Point at 48";
  EXPECT_EQ(GetLevelMarkR2(rec), 37);
}

}  // namespace

// ---- The lists of each window ------------------------------------------------------------------

namespace {

class DispListWindows : public WindowsFixture {};

// A camera record is a bare 16-byte header with its size filled in, so it is complete when added
// and needs no close.
DispRec Cam(int32_t key) {
  DispRec h{};
  h.opcode = kDispCamera;
  h.pen = 1;
  h.key = key;
  h.size = 16;
  return h;
}

// The list accessors refer to the lists of the active window. Window a gets one record and b two,
// so used (16 or 32), the key and the handle each tell which window's lists are in place after a
// switch.
TEST_F(DispListWindows, EachDrawingWindowKeepsItsOwnLists) {
  tb::WindowPtr a = OpenElemWin(plan_, kSectionWinKind, 15000, false);
  ASSERT_NE(a, nullptr);
  ActivateWin(a, true);
  EXPECT_EQ(gTopDispList().used, 0) << "a new window starts with empty lists";
  const DispRec ca = Cam(7);
  ASSERT_EQ(AddDispRec(&gTopDispList(), &ca, sizeof ca, true), 0);
  // Kept to show that coming back to a brings back the same handle, and not a copy of its
  // contents.
  const tb::Handle ha = gTopDispList().data;

  tb::WindowPtr b = OpenElemWin(plan_, kSectionWinKind, 15001, false);
  ASSERT_NE(b, nullptr);
  ActivateWin(b, true);
  EXPECT_EQ(gTopDispList().used, 0);
  EXPECT_NE(gTopDispList().data, ha);
  const DispRec cb = Cam(8);
  ASSERT_EQ(AddDispRec(&gTopDispList(), &cb, sizeof cb, true), 0);
  ASSERT_EQ(AddDispRec(&gTopDispList(), &cb, sizeof cb, true), 0);

  ActivateWin(a, true);
  ASSERT_EQ(gTopDispList().used, 16);
  EXPECT_EQ(gTopDispList().data, ha);
  EXPECT_EQ(ReadDispRec<DispRec>(*gTopDispList().data).key, 7);
  ActivateWin(b, true);
  ASSERT_EQ(gTopDispList().used, 32);
  EXPECT_EQ(ReadDispRec<DispRec>(*gTopDispList().data).key, 8);

  // Closing a window disposes its lists and leaves the other's alone.
  DisposeWin(b);
  ActivateWin(a, true);
  EXPECT_EQ(gTopDispList().data, ha);
  EXPECT_EQ(gTopDispList().used, 16);
  DisposeWin(a);
}

}  // namespace

}  // namespace disp_list_test

// Apple event descriptors and handlers: lists of file specifications, the required-parameter check,
// the handler look-up, copies that never pass the caller's buffer, and damaged descriptor data.
#include "platform/toolbox/apple_events.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace apple_events_test {

namespace {

using namespace tb;

// Builds Apple events in memory, reads them back through the toolbox calls and passes them through
// the event queue to a handler. Descriptors taken out of an event or list are copies with their
// own data, so each one that was filled is disposed separately. The pending events and the
// installed handlers are global and are cleared around the tests. The last test overwrites counts
// and sizes inside the data and expects each reader to notice.
class AppleEvents : public ::testing::Test {
 protected:
  void SetUp() override { ResetEventQueue(); }
  void TearDown() override {
    ResetAppleEvents();
    ResetEventQueue();
  }
  // An 'odoc' with a list of n file specifications (names "1", "2" ...).
  static AppleEvent OpenDocs(int n) {
    AEDescList list;
    EXPECT_EQ(AECreateList(nullptr, 0, kFalse, &list), noErr);
    // Each parent id is 100 plus the item number, so item 2 is known by 102. The name is a Pascal
    // string with its length in byte 0, and its single digit limits n to 9.
    for (int i = 1; i <= n; ++i) {
      FSSpec spec{};
      spec.vRefNum = -1;
      spec.parID = 100 + i;
      spec.name[0] = 1;
      spec.name[1] = static_cast<unsigned char>('0' + i);
      // Index 0 appends to the list; a positive index would replace that item.
      EXPECT_EQ(AEPutPtr(&list, 0, typeFSS, &spec, sizeof spec), noErr);
    }
    AppleEvent e;
    EXPECT_EQ(AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, nullptr, 0, 0, &e), noErr);
    EXPECT_EQ(AEPutParamDesc(&e, keyDirectObject, &list), noErr);
    // The event took a copy of the list, so the list can go while the event lives on.
    AEDisposeDesc(&list);
    return e;
  }
};

TEST_F(AppleEvents, ListItemsAreCopiedWithinTheBuffer) {
  AppleEvent e = OpenDocs(2);
  AEDescList list;
  ASSERT_EQ(AEGetParamDesc(&e, keyDirectObject, typeAEList, &list), noErr);
  int32_t count = 0;
  ASSERT_EQ(AECountItems(&list, &count), noErr);
  EXPECT_EQ(count, 2);
  FSSpec spec{};
  Size actual = 0;
  DescType type = 0;
  // Items count from 1, which is why both 0 and 3 are refused below for a list of two.
  ASSERT_EQ(AEGetNthPtr(&list, 2, typeFSS, nullptr, &type, &spec, sizeof spec, &actual), noErr);
  EXPECT_EQ(actual, 72);
  EXPECT_EQ(type, typeFSS);
  EXPECT_EQ(spec.parID, 102);
  // A short buffer gets what fits; the size says what there was.
  char small[10];
  // The marker byte shows how far the call wrote: 6 of the item's 72 bytes may arrive, so small[6]
  // must still be 0x5A.
  std::memset(small, 0x5A, sizeof small);
  ASSERT_EQ(AEGetNthPtr(&list, 1, typeFSS, nullptr, nullptr, small, 6, &actual), noErr);
  EXPECT_EQ(actual, 72);
  EXPECT_EQ(small[6], 0x5A) << "nothing past the given size";
  EXPECT_EQ(AEGetNthPtr(&list, 3, typeFSS, nullptr, nullptr, &spec, sizeof spec, &actual), errAEIllegalIndex);
  EXPECT_EQ(AEGetNthPtr(&list, 0, typeFSS, nullptr, nullptr, &spec, sizeof spec, &actual), errAEIllegalIndex);
  EXPECT_EQ(AEGetNthPtr(&list, 1, typeAEList, nullptr, nullptr, &spec, sizeof spec, &actual), errAECoercionFail);
  EXPECT_EQ(AEGetNthPtr(&list, 1, typeFSS, nullptr, nullptr, &spec, -1, &actual), paramErr);
  // Replacing an item keeps the others.
  const char text[] = "x";
  // The new item has 1 byte where the old one had 72, so item 2 shifts within the data and must
  // still be found.
  ASSERT_EQ(AEPutPtr(&list, 1, FourCC("TEXT"), text, 1), noErr);
  ASSERT_EQ(AECountItems(&list, &count), noErr);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(AEGetNthPtr(&list, 2, typeWildCard, nullptr, &type, &spec, sizeof spec, &actual), noErr);
  EXPECT_EQ(spec.parID, 102);
  AEDisposeDesc(&list);
  AEDisposeDesc(&e);
}

TEST_F(AppleEvents, MissedKeywordUntilEveryParameterWasRead) {
  AppleEvent e = OpenDocs(1);
  AEKeyword missed = 0;
  DescType type = 0;
  // This attribute names a parameter that has not been read yet. A handler asks for it last, and
  // errAEDescNotFound then means that nothing was overlooked.
  ASSERT_EQ(AEGetAttributePtr(&e, keyMissedKeywordAttr, typeWildCard, &type, &missed, 4, nullptr), noErr);
  EXPECT_EQ(missed, keyDirectObject);
  EXPECT_EQ(type, typeKeyword);
  AEDesc direct;
  // Reading the direct object, even with a wildcard type, marks it as read, so the same question
  // finds nothing afterwards.
  ASSERT_EQ(AEGetParamDesc(&e, keyDirectObject, typeWildCard, &direct), noErr);
  EXPECT_EQ(direct.descriptorType, typeAEList);
  AEDisposeDesc(&direct);
  EXPECT_EQ(AEGetAttributePtr(&e, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr), errAEDescNotFound);
  EXPECT_EQ(AEGetParamDesc(&e, FourCC("prm2"), typeWildCard, &direct), errAEDescNotFound);
  // An empty event has nothing to read.
  const AppleEvent empty{typeNull, nullptr};
  EXPECT_EQ(AEGetAttributePtr(&empty, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr),
            errAEDescNotFound);
  AEDisposeDesc(&e);
}

int gCalls = 0;
int32_t gRefcon = 0;
// Returns a fixed nonzero result, so the test can see that AEProcessAppleEvent passes on the
// handler's answer and not noErr or an error of its own.
OSErr Counting(const AppleEvent*, AppleEvent*, int32_t refcon) {
  ++gCalls;
  gRefcon = refcon;
  return -128;
}

TEST_F(AppleEvents, PendingEventsReachTheirHandlerOneByOne) {
  ASSERT_EQ(QueueCoreAppleEvent(kAEOpenApplication), noErr);
  ASSERT_EQ(QueueCoreAppleEvent(kAEQuitApplication), noErr);
  // Posting moves one waiting event into the event queue. The second call fails until GetNextEvent
  // has taken the first.
  EXPECT_TRUE(PostPendingAppleEvent());
  EXPECT_FALSE(PostPendingAppleEvent()) << "one high-level event waits at a time";
  EventRecord rec;
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &rec));
  EXPECT_EQ(rec.what, kHighLevelEvent);
  EXPECT_EQ(rec.message, kCoreEventClass);
  EXPECT_EQ(AEProcessAppleEvent(&rec), errAEHandlerNotFound) << "no handler for 'oapp'";
  // The event without a handler is used up as well. Two were queued, so only the quit event is
  // left.
  EXPECT_EQ(CountPendingAppleEvents(), 1);

  gCalls = 0;
  ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, Counting, 77, kFalse), noErr);
  EXPECT_TRUE(PostPendingAppleEvent());
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &rec));
  EXPECT_EQ(AEProcessAppleEvent(&rec), -128) << "the handler's own result";
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gRefcon, 77);
  EXPECT_EQ(CountPendingAppleEvents(), 0);
  // The record is unchanged, but its event was consumed by the first call, so it cannot run the
  // handler twice.
  EXPECT_EQ(AEProcessAppleEvent(&rec), errAENotAppleEvent) << "the event is gone";
  rec.what = keyDown;
  EXPECT_EQ(AEProcessAppleEvent(&rec), errAENotAppleEvent);
  ASSERT_EQ(AERemoveEventHandler(kCoreEventClass, kAEQuitApplication, Counting, kFalse), noErr);
  EXPECT_EQ(AERemoveEventHandler(kCoreEventClass, kAEQuitApplication, Counting, kFalse), errAEHandlerNotFound);
}

TEST_F(AppleEvents, DamagedDescriptorsAreRefused) {
  AppleEvent e = OpenDocs(2);
  AEDescList list;
  ASSERT_EQ(AEGetParamDesc(&e, keyDirectObject, typeAEList, &list), noErr);
  struct Damage {
    const char* what;
    Size at;        // offset in the list's data
    int32_t value;  // written there
    Size size;      // the handle's new size, or 0 to keep it
  };
  // The list's data begins with the item count at offset 0, and the first item's size lies at
  // offset 8. The cut handle keeps the true count of 2, but its 100 bytes cannot hold two items of
  // 72.
  const Damage damages[] = {
      {"negative count", 0, -1, 0},
      {"count beyond the data", 0, 1000000, 0},
      {"item size past the end", 8, 1 << 30, 0},
      {"negative item size", 8, -8, 0},
      {"cut handle", 0, 2, 100},
      {"no room for the count", 0, 0, 2},
  };
  for (const Damage& d : damages) {
    // HandToHand replaces the handle in copy with a duplicate, so every case starts from the
    // undamaged list.
    Handle copy = list.dataHandle;
    ASSERT_EQ(HandToHand(&copy), noErr);
    if (d.size > 0) SetHandleSize(copy, d.size);
    // The resizing comes first, and the value is written only if its 4 bytes still fit. With a
    // handle of 2 bytes nothing is written, and the size alone is the damage.
    if (d.at + 4 <= GetHandleSize(copy)) std::memcpy(*copy + d.at, &d.value, 4);
    AEDescList bad{typeAEList, copy};
    int32_t count = 0;
    EXPECT_EQ(AECountItems(&bad, &count), errAECorruptData) << d.what;
    FSSpec spec;
    EXPECT_EQ(AEGetNthPtr(&bad, 1, typeFSS, nullptr, nullptr, &spec, sizeof spec, nullptr), errAECorruptData) << d.what;
    // The same damage inside an event's direct object.
    AppleEvent ev;
    ASSERT_EQ(AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, nullptr, 0, 0, &ev), noErr);
    // Putting the damaged list into an event succeeds, because its contents are checked only when
    // it is taken out as a list.
    ASSERT_EQ(AEPutParamDesc(&ev, keyDirectObject, &bad), noErr);
    AEDesc got;
    EXPECT_EQ(AEGetParamDesc(&ev, keyDirectObject, typeAEList, &got), errAECorruptData) << d.what;
    AEDisposeDesc(&ev);
    AEDisposeDesc(&bad);
  }
  // An event whose parameter count runs past its data.
  Handle ev = e.dataHandle;
  const int32_t many = 50;
  std::memcpy(*ev + 8, &many, 4);
  AEDesc got;
  EXPECT_EQ(AEGetParamDesc(&e, keyDirectObject, typeAEList, &got), errAECorruptData);
  EXPECT_EQ(AEGetAttributePtr(&e, keyMissedKeywordAttr, typeWildCard, nullptr, nullptr, 0, nullptr), errAECorruptData);
  EXPECT_EQ(QueueAppleEvent(&e), errAENotAppleEvent) << "a damaged event is never queued";
  AEDisposeDesc(&list);
  AEDisposeDesc(&e);
  AEDesc notList{typeFSS, nullptr};
  // The count starts at 5 to show that a refused call still sets it to 0.
  int32_t count = 5;
  EXPECT_EQ(AECountItems(&notList, &count), errAEWrongDataType);
  EXPECT_EQ(count, 0);
}

}  // namespace

}  // namespace apple_events_test

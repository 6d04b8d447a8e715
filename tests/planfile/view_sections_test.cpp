// The quick views of a plan written on the other platform are swapped field by field; view sets and
// linked views of that platform are stepped over.
#include "planfile/view_sections.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "addons/linked_views.h"
#include "database/plan_stream.h"
#include "plan_file_fixture.h"
#include "planfile/plan_format.h"
#include "windows/stored_views.h"

namespace view_sections_test {

namespace {

std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Be32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return std::string{static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                     static_cast<char>(u)};
}
std::string Le16(int16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string Be16(int16_t v) {
  return std::string{static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string LeD(double d) { return std::string(reinterpret_cast<const char*>(&d), 8); }
std::string BeD(double d) {
  std::string s = LeD(d);
  return std::string(s.rbegin(), s.rend());
}

// Quick views in the given order: head, one box of four doubles, two items, a text.
std::string QuickViews(bool big) {
  auto l = big ? Be32 : Le32;
  auto h = big ? Be16 : Le16;
  auto d = big ? BeD : LeD;
  return l(7) + l(1) + l(2) + l(32) + l(8) + l(3) + h(-1) + h(2) + h(300) + h(400) + d(1.5) + d(-2.25) + d(1e6) +
         d(0) + l(11) + l(-12) + "abc";
}

class ViewSections : public PlanFileFixture {
 protected:
  void TearDown() override {
    ClearStoredViews();
    PlanFileFixture::TearDown();
  }
  // Reads the body with the reader of the section id, the stream swapping or not.
  int16_t Read(int16_t id, const std::string& body, bool swap) {
    const int16_t ref = CreateFile("views");
    int32_t n = static_cast<int32_t>(body.size());
    EXPECT_EQ(tb::FSWrite(ref, &n, body.data()), tb::noErr);
    tb::SetFPos(ref, tb::fsFromStart, 0);
    SetPlanRefNum(ref);
    SetSwapOnRead(swap);
    const int32_t length = static_cast<int32_t>(body.size());
    const int16_t err = id == kSectQuickViews ? ReadQuickViews(id, length)
                        : id == kSectViewSets ? ReadViewSets(id, length)
                                              : ReadLinkedViews(id, length);
    SetSwapOnRead(false);
    SetPlanRefNum(0);
    CloseFile(ref);
    return err;
  }
  static std::string Kept(StoredViewKind kind) {
    tb::Handle h = StoredViews(kind);
    return h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : "none";
  }
};

TEST_F(ViewSections, QuickViewsOfTheOtherByteOrderAreSwappedFieldByField) {
  ASSERT_EQ(Read(kSectQuickViews, QuickViews(true), true), 0);
  EXPECT_EQ(Kept(kQuickViews), QuickViews(false));
  ASSERT_EQ(Read(kSectQuickViews, QuickViews(false), false), 0);
  EXPECT_EQ(Kept(kQuickViews), QuickViews(false));
  // Block sizes read in the wrong order do not add up: refused, the views kept as they were.
  EXPECT_EQ(Read(kSectQuickViews, QuickViews(true), false), -1);
  EXPECT_EQ(Kept(kQuickViews), QuickViews(false));
}

TEST_F(ViewSections, ViewSetsAndLinkedViewsOfTheOtherByteOrderAreSteppedOver) {
  const std::string sets = Le32(1) + std::string(54, 's') + Le32(0);
  ASSERT_EQ(Read(kSectViewSets, sets, true), 0);
  EXPECT_EQ(Kept(kViewSets), "none");
  ASSERT_EQ(Read(kSectViewSets, sets, false), 0);
  EXPECT_EQ(Kept(kViewSets), sets);
  // An entry whose size runs past the section is refused.
  EXPECT_EQ(Read(kSectViewSets, Le32(1) + std::string(54, 's') + Le32(9), false), -1);
  EXPECT_EQ(Read(kSectViewSets, Le32(-1), false), -1);
  // Linked views: one entry, one alias block and one layer block (each an int32 length counting
  // itself, then its bytes).
  const std::string linked = Le32(16) + Le32(8) + Le32(8) + Le32(20) + Le32(1234) + Le32(250) + Le32(0) +
                             Le32(8) + "alis" + Le32(8) + std::string(4, '\0');
  ASSERT_EQ(Read(kSectLinkedViews, linked, true), 0);
  EXPECT_EQ(LinkedViewCount(), 0) << "the other byte order is stepped over";
  ASSERT_EQ(Read(kSectLinkedViews, linked, false), 0);
  ASSERT_EQ(LinkedViewCount(), 1);
  LinkedViewRec rec{};
  ASSERT_TRUE(GetLinkedView(0, &rec));
  EXPECT_EQ(rec.viewKind, 20);
  EXPECT_EQ(rec.viewKey, 1234);
  EXPECT_EQ(rec.scale, 250);
  // Damaged sections leave an empty list: sizes that overflow 32 bits, do not add up, entries that
  // are not whole records, a block shorter than its length field, or block counts that differ from
  // the entries'.
  const std::string damaged[] = {
      Le32(0x7FFFFFF0) + Le32(0x7FFFFFF0) + Le32(0x20) + "x",
      Le32(16) + Le32(8) + Le32(9) + linked.substr(12),
      Le32(12) + Le32(8) + Le32(12) + linked.substr(12),
      Le32(16) + Le32(8) + Le32(8) + linked.substr(12, 16) + Le32(3) + "alis" + Le32(8) + std::string(4, '\0'),
      Le32(16) + Le32(16) + Le32(8) + linked.substr(12, 16) + Le32(8) + "alis" + Le32(8) + "more" + Le32(8) +
          std::string(4, '\0'),
      Le32(32) + Le32(8) + Le32(8) + linked.substr(12, 16) + linked.substr(12, 16) + linked.substr(28),
  };
  for (const std::string& bad : damaged) {
    ASSERT_EQ(Read(kSectLinkedViews, linked, false), 0);
    ASSERT_EQ(LinkedViewCount(), 1);
    EXPECT_EQ(Read(kSectLinkedViews, bad, false), 0);
    EXPECT_EQ(LinkedViewCount(), 0) << bad.size();
  }
  // A section shorter than its three sizes is stepped over too.
  EXPECT_EQ(Read(kSectLinkedViews, Le32(16) + Le32(0), false), 0);
  EXPECT_EQ(LinkedViewCount(), 0);
}

}  // namespace

}  // namespace view_sections_test

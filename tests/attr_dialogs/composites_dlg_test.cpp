// The composite structures dialog: the normalisation of a composite when it is stored (variations
// brought to one total, empty skins dropped), the run of core skins, the skin slots' limits, and
// the dialog answered as a user would (Cancel, OK, duplicating, the view-only copy).
#include "attributes/dialogs/composites_dlg.h"

#include <gtest/gtest.h>

#include <vector>

#include "attr_dialogs/attr_dlg_rig.h"
#include "settings/default_settings.h"
#include "edit/db_updates.h"

namespace composites_dlg_test {

namespace {

// Scripted answers and EndedWith pick a dialog by these ids.
constexpr int16_t kCompositesDlg = 2000;
constexpr int16_t kNameDlg = 1992;

// A skin in use has a fill other than 0. Bit value 2 in bits marks it as a core skin.
SkinSlot Skin(int16_t fill, float thick, uint16_t bits = 0) {
  SkinSlot s{};
  s.fillID = fill;
  s.fillPen = 1;
  s.framePen = 1;
  s.flagBits = bits;
  s.fillThick = thick;
  return s;
}

class CompositesDlg : public attrdlgtest::AttrDlgTest {
 protected:
  void SetUp() override {
    AttrDlgTest::SetUp();
    FillRec f{};
    std::memset(f.bitPattern, 0xFF, 8);
    // The store takes a record's body without the common head, hence the pointer moved on by
    // kAttrHeadSize and the size reduced by it.
    EXPECT_EQ(AddAttrWith(kAttrFill, "solid", 0, reinterpret_cast<const char*>(&f) + kAttrHeadSize,
                          sizeof f - kAttrHeadSize, &fill_),
              0);
  }
  // A composite of variations, each a list of skins; its index.
  static int16_t AddComposite(const char* name, const std::vector<std::vector<SkinSlot>>& variations) {
    // The body holds the total thickness at byte 0, the number of variations at byte 4 and the
    // variations from byte 8. There must be at least one variation, each with no more than eight
    // skins.
    std::vector<char> body(8 + variations.size() * sizeof(CompVariation), 0);
    float total = 0.0f;
    // Only the first variation sets the total, so a test can store a second one that disagrees
    // with it.
    for (const SkinSlot& s : variations[0]) total += s.fillThick;
    const int16_t n = static_cast<int16_t>(variations.size());
    std::memcpy(body.data(), &total, sizeof total);
    std::memcpy(body.data() + 4, &n, sizeof n);
    for (size_t v = 0; v < variations.size(); ++v) {
      CompVariation var{};
      var.variation = static_cast<int16_t>(v);
      var.nSkins = static_cast<int16_t>(variations[v].size());
      for (size_t i = 0; i < variations[v].size(); ++i) var.skins[i] = variations[v][i];
      std::memcpy(body.data() + 8 + v * sizeof var, &var, sizeof var);
    }
    int16_t ind = 0;
    EXPECT_EQ(AddAttrWith(kAttrComposite, name, 0, body.data(), static_cast<int32_t>(body.size()), &ind), 0);
    return ind;
  }
  // Copies the record out, so the result stays valid when the store changes later. An unknown
  // index gives an empty list and leaves head untouched. The stored count is used as it stands, so
  // the record must really hold that many variations.
  static std::vector<CompVariation> Variations(int16_t comp, CompositeRec* head) {
    std::vector<CompVariation> out;
    const char* rec = GetAttrRec(kAttrComposite, comp);
    if (rec == nullptr) return out;
    std::memcpy(head, rec, sizeof *head);
    out.resize(static_cast<size_t>(head->nVariation));
    std::memcpy(out.data(), rec + sizeof *head, out.size() * sizeof(CompVariation));
    return out;
  }
  int16_t fill_ = 0;
};

TEST_F(CompositesDlg, StoringBringsEveryVariationToTheTotal) {
  // The first variation gives the total, 0.1 + 0.2 = 0.3; the second, a single skin of 0.25, is
  // the one that has to change.
  const int16_t c = AddComposite("wall", {{Skin(fill_, 0.1f), Skin(fill_, 0.2f, 2)}, {Skin(fill_, 0.25f, 2)}});
  CompEditBlock b{};
  float loaded = 0.0f;
  // loaded receives the total as it was when loaded. StoreComposite compares the new total with it
  // to decide whether to mark the composite as changed.
  ASSERT_TRUE(LoadComposite(c, 1, &b, &loaded));
  // One byte for each composite, indexed directly by its attribute index.
  uint8_t changed[255] = {};
  ASSERT_EQ(StoreComposite(&b, changed, loaded), 0);
  CompositeRec head{};
  const std::vector<CompVariation> v = Variations(c, &head);
  EXPECT_NEAR(head.totalThick, 0.3f, 1e-6);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[1].skins[0].fillThick, 0.3f, 1e-6) << "its last skin grows by 0.05";
  EXPECT_EQ(changed[c], 0) << "the total did not change";
}

TEST_F(CompositesDlg, EmptySkinsAreDroppedAndAnEmptyCompositeIsNotStored) {
  const int16_t c = AddComposite("wall", {{Skin(fill_, 0.1f, 2), Skin(fill_, 0.2f, 2)}});
  CompEditBlock b{};
  float loaded = 0.0f;
  ASSERT_TRUE(LoadComposite(c, 1, &b, &loaded));
  b.slot[0].skins[0].fillThick = 0.0f;
  uint8_t changed[255] = {};
  ASSERT_EQ(StoreComposite(&b, changed, loaded), 0);
  CompositeRec head{};
  std::vector<CompVariation> v = Variations(c, &head);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].nSkins, 1);
  EXPECT_EQ(changed[c], 1) << "the total changed from 0.3 to 0.2";
  const std::string before = KindBytes(kAttrComposite);
  // The first store also closed up the edit block, so skin 0 is now the 0.2 skin that is left.
  // Setting it to 0 leaves the composite with no skin at all.
  b.slot[0].skins[0].fillThick = 0.0f;
  tb::ResetSysBeepCount();
  // The result is 0 even though nothing is stored; the beep is what tells the user. The last
  // argument is 0.2 because that is the stored total by now.
  EXPECT_EQ(StoreComposite(&b, changed, 0.2f), 0);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(KindBytes(kAttrComposite), before);
}

TEST_F(CompositesDlg, CoreSkinsStayOneRun) {
  CompEditBlock b{};
  // Skins 0 to 2 are core and skin 3 is not; the core skins must always lie next to each other.
  for (int i = 0; i < 3; ++i) b.slot[0].skins[i] = Skin(1, 0.1f, 2);
  b.slot[0].skins[3] = Skin(1, 0.1f);
  // Unchecking the middle of three unchecks the third.
  SkinCheckClicked(&b, 1, false);
  EXPECT_EQ(b.slot[0].skins[0].flagBits & 2, 2);
  EXPECT_EQ(b.slot[0].skins[1].flagBits & 2, 0);
  EXPECT_EQ(b.slot[0].skins[2].flagBits & 2, 0);
  // Checking the third again closes the run.
  SkinCheckClicked(&b, 2, true);
  // Skins 0 and 2 are core at this point, so the gap between them is filled: core bits 1, 0, 1
  // become 1, 1, 1.
  EXPECT_EQ(b.slot[0].skins[1].flagBits & 2, 2);
  // The last one left keeps its bit.
  for (int i = 0; i < 3; ++i) b.slot[0].skins[i].flagBits = 0;
  b.slot[0].skins[3].flagBits = 2;
  SkinCheckClicked(&b, 3, false);
  // A composite needs at least one core skin, so unchecking the only one has no effect.
  EXPECT_EQ(b.slot[0].skins[3].flagBits & 2, 2);
  // No core skin: the thickest (the first of equal ones) gets the bit.
  CompEditBlock e{};
  e.slot[0].skins[0] = Skin(1, 0.1f);
  e.slot[0].skins[1] = Skin(1, 0.3f);
  e.slot[0].skins[2] = Skin(1, 0.3f);
  // With 0.1, 0.3 and 0.3 the bit goes to index 1; the equal skin at index 2 stays without it.
  EnsureCoreSkin(&e);
  EXPECT_EQ(e.slot[0].skins[1].flagBits & 2, 2);
  EXPECT_EQ(e.slot[0].skins[2].flagBits & 2, 0);
}

TEST_F(CompositesDlg, SkinSlotLimits) {
  CompEditBlock b{};
  // The blocks here are built by hand with nSkins left at 0, so the skin functions have to
  // recognise the skins in use by their slots.
  b.slot[0].skins[0] = Skin(1, 0.1f, 2);
  int16_t added = 0;
  // Seven additions fill slots 1 to 7. AddSkin returns the index of the new skin, so the last one
  // gives 7 and all eight slots are taken.
  for (int i = 1; i < 8; ++i) added = AddSkin(&b, 0);
  EXPECT_EQ(added, 7);
  tb::ResetSysBeepCount();
  EXPECT_EQ(AddSkin(&b, 0), -1) << "the ninth skin";
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  // The only used skin cannot be deleted.
  CompEditBlock one{};
  one.slot[0].skins[0] = Skin(1, 0.1f, 2);
  // The current index is passed by address because deleting a skin can move it.
  int16_t cur = 0;
  EXPECT_FALSE(DeleteSkin(&one, &cur));
  // Deleting the last used skin makes the one before current.
  CompEditBlock two{};
  two.slot[0].skins[0] = Skin(1, 0.1f, 2);
  two.slot[0].skins[1] = Skin(1, 0.2f);
  cur = 1;
  EXPECT_TRUE(DeleteSkin(&two, &cur));
  EXPECT_EQ(cur, 0);
  // A fill of 0 marks the slot as free again.
  EXPECT_EQ(two.slot[0].skins[1].fillID, 0);
  // Insert doubles the current skin.
  CompEditBlock three{};
  three.slot[0].skins[0] = Skin(1, 0.1f);
  three.slot[0].skins[1] = Skin(1, 0.2f);
  // The copy goes in after the current skin and the later ones move up: 0.1, 0.2 becomes 0.1, 0.1,
  // 0.2.
  InsertSkin(&three, 0);
  EXPECT_FLOAT_EQ(three.slot[0].skins[1].fillThick, 0.1f);
  EXPECT_FLOAT_EQ(three.slot[0].skins[2].fillThick, 0.2f);
}

TEST_F(CompositesDlg, RecordsLongerThanTheirCountsAreReadBounded) {
  const int16_t c = AddComposite("wall", {{Skin(fill_, 0.1f, 2)}});
  char* rec = GetAttrRec(kAttrComposite, c);
  ASSERT_NE(rec, nullptr);
  // A count the record's length cannot hold, and a skin count past the eight slots.
  const int16_t many = 300, skins = 40;
  // The counts are overwritten inside the stored record while its length stays that of one
  // variation. In a variation the skin count follows the two-byte variation number, hence the
  // offset of 2.
  std::memcpy(rec + offsetof(CompositeRec, nVariation), &many, sizeof many);
  std::memcpy(rec + sizeof(CompositeRec) + 2, &skins, sizeof skins);
  CompEditBlock b{};
  float loaded = 0.0f;
  // Loading still succeeds, but takes only what fits: 40 skins are cut to the eight slots, and the
  // second variation stays empty because the record has no bytes for it.
  ASSERT_TRUE(LoadComposite(c, 1, &b, &loaded));
  EXPECT_EQ(b.slot[0].nSkins, 8);
  EXPECT_EQ(b.slot[1].nSkins, 0);
}

TEST_F(CompositesDlg, CancelRestoresAndOKCommits) {
  AddComposite("wall", {{Skin(fill_, 0.1f, 2), Skin(fill_, 0.2f)}});
  AddComposite("other", {{Skin(fill_, 0.3f, 2)}});
  const std::string before = KindBytes(kAttrComposite);
  // The answers are queued before the dialog is opened, since DoCompositesDlg returns only after
  // the dialog has ended. The typed thickness makes sure there is an edit to undo.
  tb::AnswerModal(kCompositesDlg, {tb::TypeIntoItem(17, "0.5"), tb::ClickItem(11), tb::ClickItem(9)});
  Settle();
  DoCompositesDlg();
  EXPECT_EQ(EndedWith(kCompositesDlg), 2);
  EXPECT_EQ(KindBytes(kAttrComposite), before);
  EXPECT_EQ(AttrKindChanged(kAttrComposite), 0);
  // The copy saved for undoing must be gone once the dialog has ended.
  EXPECT_EQ(CountSavedAttrBlocks(), 0);

  // The same edit again, this time ended with OK, so the difference in outcome comes from how the
  // dialog was left.
  tb::AnswerModal(kCompositesDlg, {tb::TypeIntoItem(17, "0.5"), tb::ClickItem(1)});
  Settle();
  DoCompositesDlg();
  EXPECT_EQ(AttrKindChanged(kAttrComposite), 1);
  EXPECT_NE(KindBytes(kAttrComposite), before);
}

// The wall tool's defaults follow their composite's new total thickness; a deleted one gives way to
// the first cut fill.
class CompositeWallDefaults : public CompositesDlg {
 protected:
  void SetUp() override {
    CompositesDlg::SetUp();
    // The tool defaults are shared by the whole program, so they are copied here and put back in
    // TearDown; otherwise these wall settings would reach later tests.
    saved_ = ToolDefaults();
  }
  void TearDown() override {
    ToolDefaults() = saved_;
    CompositesDlg::TearDown();
  }
  ToolDefaultsRec saved_{};
};

TEST_F(CompositeWallDefaults, ThicknessChangeReachesBothWallKinds) {
  const int16_t c = AddComposite("wall", {{Skin(fill_, 0.1f, 2), Skin(fill_, 0.2f)}});
  // A negative fill in a wall default names a composite: -c stands for composite c, while a
  // positive value is a plain fill.
  ToolDefaults().wall.fill = static_cast<int16_t>(-c);
  ToolDefaults().wall.thick = 0.3;
  ToolDefaults().wall2.fill = static_cast<int16_t>(-c);
  ToolDefaults().wall2.begThick = ToolDefaults().wall2.endThick = 0.3;
  // Item 17 changes the first skin from 0.1 to 0.5, so the total goes from 0.3 to 0.5 + 0.2 = 0.7.
  // The second wall kind has a thickness at each end and both must follow.
  tb::AnswerModal(kCompositesDlg, {tb::TypeIntoItem(17, "0.5"), tb::ClickItem(1)});
  DoCompositesDlg();
  EXPECT_NEAR(ToolDefaults().wall.thick, 0.7, 1e-6);
  EXPECT_NEAR(ToolDefaults().wall2.begThick, 0.7, 1e-6);
  EXPECT_NEAR(ToolDefaults().wall2.endThick, 0.7, 1e-6);
  // Unchanged totals leave the defaults alone.
  ToolDefaults().wall.thick = 0.9;
  // 0.9 differs on purpose from the composite's 0.7, so a default rewritten without need would
  // show. OK without an edit leaves the total as it was.
  tb::AnswerModal(kCompositesDlg, {tb::ClickItem(1)});
  Settle();
  DoCompositesDlg();
  EXPECT_DOUBLE_EQ(ToolDefaults().wall.thick, 0.9);
}

TEST_F(CompositeWallDefaults, DeletedCompositeFallsBackToTheFirstCutFill) {
  FillRec f{};
  int16_t cut = 0;
  // The fixture's own fill came first and has no flags, so getting this one back shows that the
  // fallback goes by the flag 0x0002 and not simply by the lowest index.
  ASSERT_EQ(AddAttrWith(kAttrFill, "cut", 0x0002, reinterpret_cast<const char*>(&f) + kAttrHeadSize,
                        sizeof f - kAttrHeadSize, &cut),
            0);
  const int16_t c = AddComposite("wall", {{Skin(fill_, 0.1f, 2)}});
  const int16_t other = AddComposite("other", {{Skin(fill_, 0.2f, 2)}});
  ToolDefaults().wall.fill = static_cast<int16_t>(-c);
  ToolDefaults().wall2.fill = static_cast<int16_t>(-other);
  ASSERT_EQ(DeleteAttr(kAttrComposite, c), 0);
  // Cleared memory with one byte for each composite index, so only the composite marked below
  // counts as changed. The test owns the handle and disposes of it after the call.
  tb::Handle changed = tb::NewHandleClear(255);
  ASSERT_NE(changed, nullptr);
  (*changed)[c] = 1;
  UpdCompositeUsers(changed);
  tb::DisposeHandle(changed);
  EXPECT_EQ(ToolDefaults().wall.fill, cut);
  EXPECT_EQ(ToolDefaults().wall2.fill, -other) << "a default of an unmarked composite stays";
}

TEST_F(CompositesDlg, DuplicateUnderANewName) {
  AddComposite("wall", {{Skin(fill_, 0.1f, 2)}});
  // Item 7 opens the name dialog, whose answers are queued under its own id. The key press goes to
  // the composites dialog once the name dialog has ended.
  tb::AnswerModal(kCompositesDlg, {tb::ClickItem(7), tb::PressModalKey(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "wall copy"), tb::ClickItem(1)});
  Settle();
  DoCompositesDlg();
  int16_t copy = 0;
  // The copy is looked up after the dialog has closed, so it must have been committed and not just
  // added while the dialog was open.
  EXPECT_EQ(FindAttrByName(kAttrComposite, "wall copy", &copy), 0);
}

TEST_F(CompositesDlg, ViewOnlyCopyCannotCommit) {
  AddComposite("wall", {{Skin(fill_, 0.1f, 2)}});
  SetShareMode('V');
  const std::string before = KindBytes(kAttrComposite);
  // OK is clicked after an edit, yet in a view-only copy the dialog must end with 2, the result of
  // a cancel, and put the blocks back. The rig's TearDown resets the share mode.
  tb::AnswerModal(kCompositesDlg, {tb::TypeIntoItem(17, "0.4"), tb::ClickItem(1)});
  Settle();
  DoCompositesDlg();
  EXPECT_EQ(EndedWith(kCompositesDlg), 2);
  EXPECT_EQ(KindBytes(kAttrComposite), before);
}

}  // namespace

}  // namespace composites_dlg_test

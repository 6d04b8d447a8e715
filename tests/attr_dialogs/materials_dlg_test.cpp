// The materials dialog answered as a user would: values typed into the expanded dialog and stored
// on OK only, Cancel after new, renamed and deleted materials, the shininess and attenuation scales,
// preset types falling back to the user's own values, the name cut of new materials, the preview
// through the renderer's hooks and the texture chooser without library pictures.
#include "attributes/dialogs/materials_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "attr_dialogs/attr_dlg_rig.h"
#include "attributes/dialogs/texture_dlg.h"
#include "base/locale_settings.h"
#include "base/standin_calls.h"
#include "base/text_measure.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/palettes.h"
#include "windows/color_palettes.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/default_settings.h"
#include "support/screen_pixels.h"

namespace materials_dlg_test {

namespace {

// These are the dialog ids that queued answers are filed under. A test names an answer list for
// each dialog it expects, and the answers for 1992 or 744 wait until a click in the materials
// dialog opens that one. The texture chooser, 740, is driven by a script instead.
constexpr int16_t kMaterialsDlg = 750;
constexpr int16_t kNameDlg = 1992;
constexpr int16_t kNoTexturesAlert = 744;

// Fixture for tests that run the real dialog. The settings it touches are globals that outlive a
// test, so SetUp puts them in a known state and TearDown undoes what would reach later tests. A
// test adds its materials, names the one to start with through the wall tool's default, queues the
// answers, and only then calls DoMaterialsDlg.
class MaterialsDlg : public attrdlgtest::AttrDlgTest {
 protected:
  void SetUp() override {
    AttrDlgTest::SetUp();
    // Must be read before the test body calls StartWith, which overwrites it; TearDown writes it
    // back.
    savedWall_ = ToolDefaults().wall.material[0];
    // Items such as 13 are hidden while the dialog is collapsed, so the tests that type into them
    // need it expanded from the start.
    MaterialDlgExpanded() = true;
    MaterialPreviewOption() = true;
    SetMaterialDlgHooks(nullptr);
    ClearStandInCalls();
  }
  // Restores the material settings first and lets the base class finish last, the reverse of
  // SetUp. The double-byte switch is put back here too because the names code reads it globally.
  void TearDown() override {
    ToolDefaults().wall.material[0] = savedWall_;
    MaterialDlgExpanded() = false;
    SetMaterialDlgHooks(nullptr);
    SetDoubleByteSystem(false);
    AttrDlgTest::TearDown();
  }
  // Adds a material whose values the tests rely on: shine 1100 is slider position 50, and emission
  // 0 is field 0. The function returns a value, so a failed add can only be reported with EXPECT;
  // ASSERT needs a void function, and the test goes on with whatever index is in ind.
  static int16_t AddMaterial(const char* name, int16_t ambient, int16_t mtype = 0, double xSize = 1.0,
                             const char* texName = "") {
    MaterialRec m{};
    m.mtype = mtype;
    m.surfaceRGB[0] = 0x8000;
    m.ambientPc = ambient;
    m.diffusePc = 50;
    m.specularPc = 20;
    m.shine = 1100;
    m.transpAtt = 8;
    m.emissionAtt = 0;
    // A negative pen, so that a test can see it come through an edit of other values unchanged.
    m.fillCol = -3;
    m.xSize = xSize;
    m.ySize = 1.0;
    std::strncpy(m.texName, texName, 31);
    // The bit goes together with a texture name: the texture tests expect it to stay while the
    // name stays and to be gone once the texture is cleared.
    if (texName[0] != '\0') m.texStatus = 0x1000;
    int16_t ind = 0;
    // The header is not handed over: the pointer skips kAttrHeadSize bytes and the size is
    // shortened by the same amount. The name travels as its own argument and the new index comes
    // back in ind.
    EXPECT_EQ(AddAttrWith(kAttrMaterial, name, 0, reinterpret_cast<const char*>(&m) + kAttrHeadSize,
                          sizeof m - kAttrHeadSize, &ind),
              0);
    return ind;
  }
  // Returns a copy, so the caller holds no pointer into the attribute block while dialogs add and
  // delete records. A missing record gives all zeros rather than a failure, which is why the
  // deletion tests ask GetAttrRec directly.
  static MaterialRec Mat(int16_t ind) {
    MaterialRec m{};
    const char* rec = GetAttrRec(kAttrMaterial, ind);
    if (rec != nullptr) std::memcpy(&m, rec, sizeof m);
    return m;
  }
  // The dialog starts with the wall tool's material.
  static void StartWith(int16_t ind) { ToolDefaults().wall.material[0] = ind; }
  int16_t savedWall_ = 1;
};

// The slider is not proportional to the shine value: equal slider steps of 25 cover growing
// ranges. Between 100 and 1100 the scale is straight, so 500 lies 400/1000 of the way from 25 to
// 50, which gives 25 + 10 = 35.
TEST(MaterialScales, ShininessAndAttenuationMapBothWays) {
  struct Case {
    int16_t shine;
    int16_t slider;
  };
  const Case cases[] = {{0, 0}, {100, 25}, {1100, 50}, {3600, 75}, {10000, 100}, {500, 35}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShineToSlider(c.shine), c.slider) << c.shine;
    // The round trip is checked from the slider side only. There are far more shine values than
    // slider positions, so many shines share a position and could not come back exactly.
    EXPECT_EQ(ShineToSlider(SliderToShine(c.slider)), c.slider) << c.slider;
  }
  EXPECT_EQ(SliderToShine(50), 1100);
  EXPECT_EQ(SliderToShine(100), 10000);
  EXPECT_EQ(ShineToSlider(32767), 100) << "held at the slider's end";
  EXPECT_EQ(EmissionToField(0), 0);
  EXPECT_EQ(FieldToEmission(0), 0);
  EXPECT_EQ(FieldToEmission(100), 10000);
  EXPECT_EQ(EmissionToField(10000), 100);
  EXPECT_EQ(FieldToEmission(500), 10000) << "beyond the scale the field's end counts";
  // Checks only that the two conversions undo each other at 60; the stored value in between is
  // left open.
  EXPECT_EQ(EmissionToField(FieldToEmission(60)), 60);
}

// A name takes 31 characters plus the closing zero. A cut name of 40 keeps 30 letters and spends
// the 31st on the ellipsis, so the mark itself does not push the name over the limit.
TEST(MaterialNames, LongNamesAreCutWithTheEllipsis) {
  const std::string forty(40, 'm');
  MaterialRec m{};
  SetMaterialName(&m, forty.c_str(), 7);
  EXPECT_EQ(std::strlen(m.head.name), 31u);
  EXPECT_EQ(std::string(m.head.name, 30), std::string(30, 'm'));
  EXPECT_EQ(static_cast<unsigned char>(m.head.name[30]), GetEllipsisChar());
  // Naming also fills in the header: the record was zeroed, yet afterwards it carries its length
  // in bytes and the index passed in.
  EXPECT_EQ(m.head.length, 152);
  EXPECT_EQ(m.head.index, 7);
  SetMaterialName(&m, "short", 0);
  EXPECT_STREQ(m.head.name, "short");
  SetDoubleByteSystem(true);
  SetMaterialName(&m, forty.c_str(), 0);
  EXPECT_EQ(std::string(m.head.name), std::string(31, 'm')) << "a double-byte system cuts by characters";
  // This is a plain TEST without the fixture, so no TearDown resets the switch. The checks above
  // are EXPECTs, which do not leave the function, so this line is reached even when they fail.
  SetDoubleByteSystem(false);
}

// Bit 0x0400 flips odd columns and adds 1 to the result, bit 0x0800 flips odd rows and adds 2.
// With both bits set, column 3 of row 2 gives 1: the column is odd, the row is even.
TEST(TextureTiles, MirrorBitsFlipOddColumnsAndRows) {
  struct Case {
    uint16_t status;
    int16_t col, row, flip;
  };
  const Case cases[] = {
      {0, 1, 1, 0},      {0x0400, 1, 0, 1}, {0x0400, 0, 1, 0}, {0x0800, 0, 1, 2}, {0x0800, 1, 0, 0},
      {0x0C00, 0, 0, 0}, {0x0C00, 1, 0, 1}, {0x0C00, 0, 1, 2}, {0x0C00, 1, 1, 3}, {0x0C00, 3, 2, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(TextureTileFlip(c.status, c.col, c.row), c.flip) << c.status << " " << c.col << c.row;
  const bool masks[6] = {true, false, false, false, false, true};
  EXPECT_EQ(TextureStatusOf(1, masks, false), 0x0100 | 0x0008 | 0x0001);
  // The mirror choices are not in the order of the bits: 2 mirrors rows, 3 mirrors columns and 4
  // both, while 1 adds no mirror bit. Null masks add no mask bits, and the last argument adds
  // 0x0200.
  EXPECT_EQ(TextureStatusOf(2, nullptr, true), 0x0800 | 0x0200);
  EXPECT_EQ(TextureStatusOf(3, nullptr, false), 0x0400);
  EXPECT_EQ(TextureStatusOf(4, nullptr, false), 0x0C00);
  const std::vector<LibTexture> list{{1, "Brick"}, {2, "Wood"}};
  // The result is a position counted from zero, and letter case is ignored. A name that is not in
  // the list also gives 0, the position of the first entry, so 0 alone does not tell a match from
  // a miss.
  EXPECT_EQ(FindTextureInList(list, "wood"), 1);
  EXPECT_EQ(FindTextureInList(list, "stone"), 0);
}

TEST_F(MaterialsDlg, TypedValuesAreStoredOnOKOnly) {
  const int16_t m = AddMaterial("brick", 30);
  StartWith(m);
  // The bytes of the whole kind are compared, not single fields, so a change to any other material
  // would show as well.
  const std::string before = KindBytes(kAttrMaterial);
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "40"), tb::TypeIntoItem(25, "50"), tb::TypeIntoItem(35, "100"),
                                  tb::ClickItem(2)});
  DoMaterialsDlg();
  EXPECT_EQ(KindBytes(kAttrMaterial), before) << "Cancel stores nothing";
  EXPECT_EQ(AttrKindChanged(kAttrMaterial), 0);
  // The material palette is rebuilt after Cancel: base colours, three reserved entries, materials.
  int16_t maxMat = 0;
  GetAttrMaxInd(kAttrMaterial, &maxMat);
  // ASSERT rather than EXPECT, because the next line passes this palette on and has no use for a
  // null one.
  ASSERT_NE(GetPaletteVar(kMatPalette), nullptr);
  EXPECT_EQ(tb::GetPaletteEntries(GetPaletteVar(kMatPalette)), GetSysColorCount() + kAppBaseColors + 3 + maxMat);
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "40"), tb::TypeIntoItem(25, "100"), tb::TypeIntoItem(35, "100"),
                                  tb::ClickItem(1)});
  Settle();
  DoMaterialsDlg();
  EXPECT_EQ(Mat(m).ambientPc, 40);
  EXPECT_EQ(Mat(m).shine, 10000) << "shininess field 100 is slider 100";
  EXPECT_EQ(Mat(m).emissionAtt, 10000);
  EXPECT_EQ(Mat(m).diffusePc, 50) << "values not touched stay";
  EXPECT_EQ(Mat(m).fillCol, -3) << "the fill's own pens keep the pen for later";
  EXPECT_EQ(AttrKindChanged(kAttrMaterial), 1);
}

TEST_F(MaterialsDlg, ShininessFieldFiftyStores1100) {
  const int16_t m = AddMaterial("steel", 30);
  StartWith(m);
  // The material already has shine 1100, which is field value 50. Typing 10 first makes sure the
  // 50 is a real change; otherwise the test would pass even if the field were ignored.
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(25, "10"), tb::TypeIntoItem(25, "50"), tb::ClickItem(1)});
  DoMaterialsDlg();
  EXPECT_EQ(Mat(m).shine, 1100);
}

TEST_F(MaterialsDlg, SliderArrowsMoveTheirFields) {
  const int16_t m = AddMaterial("brick", 30);
  StartWith(m);
  // The right arrow of the ambient slider (item 14, 135 pixels wide), twice.
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItemAt(14, 130, 8), tb::ClickItemAt(14, 130, 8), tb::ClickItem(1)});
  DoMaterialsDlg();
  // The material starts at 30 and one click on the arrow moves the value by 1, so two clicks give
  // 32.
  EXPECT_EQ(Mat(m).ambientPc, 32);
}

TEST_F(MaterialsDlg, ZeroTextureSizeShowsAndStoresOne) {
  const int16_t m = AddMaterial("plain", 30, 0, 0.0);
  StartWith(m);
  // Typing 31 over 30 gives the dialog a change to store. The size of 0 was not touched by the
  // user, yet it is written back as 1.
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "31"), tb::ClickItem(1)});
  DoMaterialsDlg();
  EXPECT_DOUBLE_EQ(Mat(m).xSize, 1.0);
  EXPECT_DOUBLE_EQ(Mat(m).ySize, 1.0);
}

TEST_F(MaterialsDlg, CancelAfterNewRenamedAndDeletedMaterialsRestoresTheBlock) {
  const int16_t a = AddMaterial("alpha", 10);
  AddMaterial("beta", 20);
  AddMaterial("gamma", 30);
  StartWith(a);
  const std::string before = KindBytes(kAttrMaterial);
  // The order matters: 77 goes into alpha, item 5 opens the name dialog and makes delta, item 7
  // deletes the material then selected, and key 27 (Escape) cancels. One Cancel thus has to undo a
  // change, an addition and a deletion together.
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "77"), tb::ClickItem(5), tb::ClickItem(7), tb::PressModalKey(27)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "delta"), tb::ClickItem(1)});
  Settle();
  DoMaterialsDlg();
  EXPECT_EQ(EndedWith(kMaterialsDlg), 2);
  EXPECT_EQ(KindBytes(kAttrMaterial), before) << "records added, changed and deleted are all put back";
  EXPECT_EQ(AttrKindChanged(kAttrMaterial), 0);
}

TEST_F(MaterialsDlg, NewMaterialTakesTheEditsAndATakenNameBeeps) {
  const int16_t a = AddMaterial("alpha", 10);
  StartWith(a);
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "66"), tb::ClickItem(5), tb::PressModalKey(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "copy of alpha"), tb::ClickItem(1)});
  Settle();
  DoMaterialsDlg();
  int16_t copy = 0;
  ASSERT_EQ(FindAttrByName(kAttrMaterial, "copy of alpha", &copy), 0);
  EXPECT_NE(copy, a);
  EXPECT_EQ(Mat(copy).ambientPc, 66);
  EXPECT_EQ(Mat(a).ambientPc, 66) << "the current material is stored before the copy is made";
  const uint32_t beeps = tb::GetSysBeepCount();
  // The second run offers a name that exists. The beep shows the refusal, and the count of 2 below
  // shows that only alpha and the copy from the first run are there.
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItem(5), tb::PressModalKey(3)});
  tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "alpha"), tb::ClickItem(1)});
  Settle();
  DoMaterialsDlg();
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  int16_t count = 0;
  GetAttrCount(kAttrMaterial, &count);
  EXPECT_EQ(count, 2);
}

TEST_F(MaterialsDlg, DeletingTheFirstByNameSelectsTheNewFirst) {
  const int16_t a = AddMaterial("alpha", 10);
  const int16_t b = AddMaterial("beta", 20);
  const int16_t c = AddMaterial("gamma", 30);
  StartWith(a);
  // After the deletion the value typed goes into the material then shown.
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItem(7), tb::PauseModal(3), tb::TypeIntoItem(13, "88"), tb::ClickItem(1)});
  DoMaterialsDlg();
  // Deleting leaves the other indexes alone: b and c still reach their own records afterwards, so
  // an index must not be taken as a position in the list.
  EXPECT_EQ(GetAttrRec(kAttrMaterial, a), nullptr);
  EXPECT_EQ(Mat(b).ambientPc, 88) << "beta is the new first by name";
  EXPECT_EQ(Mat(c).ambientPc, 30);
}

TEST_F(MaterialsDlg, DeletingALaterMaterialSelectsTheOneBeforeItAndTheLastCannotGo) {
  AddMaterial("alpha", 10);
  const int16_t b = AddMaterial("beta", 20);
  const int16_t c = AddMaterial("gamma", 30);
  StartWith(c);
  // The neighbour is found in name order: before gamma comes beta, so beta takes the typed 55.
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItem(7), tb::PauseModal(3), tb::TypeIntoItem(13, "55"), tb::ClickItem(1)});
  DoMaterialsDlg();
  EXPECT_EQ(GetAttrRec(kAttrMaterial, c), nullptr);
  EXPECT_EQ(Mat(b).ambientPc, 55);
  // Down to one material: Delete only beeps.
  int16_t count = 0;
  // Alpha and beta are left at this point. This run takes one of them away; the next run asks to
  // delete the survivor and must leave it.
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItem(7), tb::ClickItem(1)});
  Settle();
  DoMaterialsDlg();
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItem(7), tb::ClickItem(1)});
  // Counted after the earlier run, so only a beep from the last attempt can raise it.
  const uint32_t beeps = tb::GetSysBeepCount();
  Settle();
  DoMaterialsDlg();
  GetAttrCount(kAttrMaterial, &count);
  EXPECT_EQ(count, 1);
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
}

TEST_F(MaterialsDlg, EditingAPresetTurnsTheTypeToOwnValues) {
  const int16_t m = AddMaterial("glass", 30, 4);
  StartWith(m);
  // The type popup counts from 1 and the record from 0, so the shown entry is mtype + 1. The same
  // shift makes the stored 0 below the popup's first type.
  CheckInsideDialog([] { EXPECT_EQ(GetDItemValue(10), 5) << "mtype 4 shows type 5"; });
  DoMaterialsDlg();
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(16, "12"), tb::ClickItem(1)});
  Settle();
  DoMaterialsDlg();
  EXPECT_EQ(Mat(m).diffusePc, 12);
  EXPECT_EQ(Mat(m).mtype, 0) << "an edited preset becomes type 1";
}

TEST_F(MaterialsDlg, ChoosingATypeAppliesItsDefaults) {
  const int16_t m = AddMaterial("paint", 30, 0);
  StartWith(m);
  // The hook is a plain function pointer, so its lambda cannot capture and has to count in a
  // static. A static keeps its value when the test is repeated in one process, hence the separate
  // reset to 0.
  static int calls = 0;
  calls = 0;
  // Starts from a copy of the hooks in force, so replacing one member leaves the others as they
  // were.
  MaterialDlgHooks hooks = GetMaterialDlgHooks();
  hooks.setMaterialTypeDefaults = [](MaterialRec* rec) {
    ++calls;
    rec->ambientPc = 90;
  };
  SetMaterialDlgHooks(&hooks);
  tb::AnswerModal(kMaterialsDlg, {tb::PickPopupEntry(10, 3), tb::ClickItem(1)});
  DoMaterialsDlg();
  // Exactly one call: choosing popup entry 3 applies the defaults, while opening the dialog and
  // pressing OK do not. The hook's 90 must then survive into the stored record.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Mat(m).mtype, 2);
  EXPECT_EQ(Mat(m).ambientPc, 90);
}

TEST_F(MaterialsDlg, PreviewIsRenderedOnlyWithARenderer) {
  const int16_t m = AddMaterial("brick", 30);
  StartWith(m);
  static int renders = 0;
  static int lastAmbient = 0;
  renders = 0;
  // Without a renderer nothing is asked of it; the preview shows the question mark.
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItem(8), tb::ClickItem(2)});
  DoMaterialsDlg();
  MaterialDlgHooks hooks = GetMaterialDlgHooks();
  // The 9 is an arbitrary reference; the render hook checks that it gets this very number back.
  hooks.rendPreviewFileRef = [] { return static_cast<int16_t>(9); };
  hooks.makeMatPreviewPict = [](int16_t ref, const MaterialRec& rec, const tb::Rect& r) -> tb::PicHandle {
    EXPECT_EQ(ref, 9);
    EXPECT_GT(r.right - r.left, 0);
    ++renders;
    lastAmbient = rec.ambientPc;
    return nullptr;
  };
  SetMaterialDlgHooks(&hooks);
  // Ends with Cancel on purpose: the preview has to use the values in the fields, not those stored
  // by OK.
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "45"), tb::ClickItem(2)});
  Settle();
  DoMaterialsDlg();
  // A lower bound, because extra redraws are allowed. One render at opening and one after the
  // change are the least that must happen.
  EXPECT_GE(renders, 2) << "rendered at opening and again for the changed value";
  EXPECT_EQ(lastAmbient, 45) << "the preview follows the dialog";
}

TEST_F(MaterialsDlg, TextureWithoutLibraryPicturesOnlyAlertsAndKeepsTheName) {
  const int16_t m = AddMaterial("tiles", 30, 0, 2.0, "Tile picture");
  StartWith(m);
  // Item 42 asks for the texture chooser, which gives way to the alert when there are no pictures.
  // Key 3 (Enter) then confirms the materials dialog, so the typed 35 is stored and the texture
  // fields pass through an OK untouched.
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "35"), tb::ClickItem(42), tb::PressModalKey(3)});
  tb::AnswerModal(kNoTexturesAlert, {tb::ClickItem(1)});
  DoMaterialsDlg();
  EXPECT_EQ(EndedWith(kNoTexturesAlert), 1);
  EXPECT_EQ(Mat(m).ambientPc, 35);
  EXPECT_STREQ(Mat(m).texName, "Tile picture") << "a texture whose picture is not loaded keeps its name";
  EXPECT_EQ(Mat(m).texStatus & 0x1000, 0x1000);
  EXPECT_DOUBLE_EQ(Mat(m).xSize, 2.0);
  // No texture clears it.
  tb::AnswerModal(kMaterialsDlg, {tb::ClickItem(43), tb::ClickItem(1)});
  Settle();
  DoMaterialsDlg();
  EXPECT_EQ(Mat(m).texName[0], '\0');
  EXPECT_EQ(Mat(m).texStatus, 0);
  EXPECT_DOUBLE_EQ(Mat(m).xSize, 1.0);
}

// A picture of 40 x 20 pixels: the left half red, the right half blue (a bitmap picture).
tb::PicHandle MakeTestPict() {
  // A Rect is top, left, bottom, right, so this is 20 high and 40 wide. The 2 : 1 shape is what
  // the height check of the texture test rests on.
  const tb::Rect bounds{0, 0, 20, 40};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != 0) return nullptr;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // The current port is remembered before drawing moves to the offscreen world. It has to be set
  // back before that world is disposed of, or the current port would point at freed memory.
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(reinterpret_cast<tb::CGrafPtr>(world), nullptr);
  const tb::RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  const tb::Rect left{0, 0, 20, 20}, right{0, 20, 20, 40};
  tb::RGBForeColor(&red);
  tb::PaintRect(&left);
  tb::RGBForeColor(&blue);
  tb::PaintRect(&right);
  tb::ForeColor(tb::blackColor);
  tb::SetGWorld(port, device);
  // The picture is made from the world's pixels, so this must come before DisposeGWorld.
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, 0, 0);
  tb::DisposeGWorld(world);
  return reinterpret_cast<tb::PicHandle>(pict);
}

// Stands in for the library's picture list as a walk: 0 asks for the first and gives 1 with Brick,
// 1 gives 2 with Wood, and 2 gives 0, the end. The name may be null when the caller only wants to
// step on.
int32_t TwoPictures(int32_t after, char* name) {
  if (after >= 2) return 0;
  if (name != nullptr) std::strcpy(name, after == 0 ? "Brick" : "Wood");
  return after + 1;
}

// The limits leave room around the pure colour, so a pixel slightly changed by scaling or colour
// conversion still counts.
bool IsRed(const tb::RGBColor& c) { return c.red > 0xC000 && c.green < 0x4000 && c.blue < 0x4000; }
bool IsBlue(const tb::RGBColor& c) { return c.blue > 0xC000 && c.red < 0x4000 && c.green < 0x4000; }

TEST_F(MaterialsDlg, TextureChosenFromTheLibraryPicturesKeepsItsProportions) {
  const int16_t m = AddMaterial("tiles", 30);
  StartWith(m);
  MaterialDlgHooks hooks = GetMaterialDlgHooks();
  hooks.nextLibPicture = TwoPictures;
  // Both names get the same picture, so the pixel checks do not depend on which one is chosen; the
  // name check does that.
  hooks.readTexturePict = [](const char*) { return MakeTestPict(); };
  SetMaterialDlgHooks(&hooks);
  LetNextDialogDraw();
  InNextDialog([] {
    tb::ScriptClick(Mid(ItemGlobal(42)));
    tb::ScriptWait(5);
    // Item places are worked out when a lambda runs, in the dialog then in front. Clicks meant for
    // the texture dialog therefore sit in a call that is run after the click on 42 has opened it.
    tb::ScriptCall([](void*) {
      // The texture dialog: the next picture, a width of 3, mirrored columns, the first mask option.
      ASSERT_EQ(reinterpret_cast<tb::DialogPeek>(GetCurrDlgWin())->resID, 740);
      tb::ScriptClick(Mid(ItemGlobal(5)));
      // Waits longer than the double-click time, so that the next click is not joined with this
      // one into a double click.
      tb::ScriptWait(tb::GetDblTime() + 2);
      tb::ScriptClick(Mid(ItemGlobal(7)));
      // Char 29 with key 124 is the right arrow, and char 8 with key 51 is backspace. The click
      // may land anywhere in the text, so the cursor is first moved to the end and then the old
      // value is rubbed out.
      for (int i = 0; i < 8; ++i) tb::ScriptType(29, 124);
      for (int i = 0; i < 8; ++i) tb::ScriptType(8, 51);
      TypeKeys("3");
      tb::ScriptClick(Mid(ItemGlobal(20)));
      tb::ScriptWait(tb::GetDblTime() + 2);
      tb::ScriptClick(Mid(ItemGlobal(10)));
      tb::ScriptWait(tb::GetDblTime() + 2);
      tb::ScriptCall([](void*) {
        // A width of 3 over a picture of 40 x 20 gives 3 * 20 / 40 = 1.5.
        EXPECT_NEAR(GetDItemValue(8), 1.5, 1e-9) << "the height keeps the picture's 2 : 1";
        char name[256];
        GetDItemText(23, name);
        EXPECT_STREQ(name, "Wood");
        // Two tiles a row of 100 x 50 pixels from the preview's top left, each showing the picture.
        tb::DialogPtr d = GetCurrDlgWin();
        const tb::Rect r = DItemRectOf(d, 3);
        EXPECT_TRUE(IsRed(ScreenColorAt(d, static_cast<int16_t>(r.left + 5), static_cast<int16_t>(r.top + 25))));
        EXPECT_TRUE(IsBlue(ScreenColorAt(d, static_cast<int16_t>(r.left + 95), static_cast<int16_t>(r.top + 25))));
        EXPECT_TRUE(IsRed(ScreenColorAt(d, static_cast<int16_t>(r.left + 5), static_cast<int16_t>(r.top + 75))))
            << "rows are not mirrored";
        tb::ScriptClick(Mid(ItemGlobal(1)));
        tb::ScriptWait(5);
        // Nested once more for the same reason: by now the texture dialog is closed, and item 1
        // has to be looked up in the materials dialog.
        tb::ScriptCall([](void*) { tb::ScriptClick(Mid(ItemGlobal(1))); }, nullptr);
      }, nullptr);
    }, nullptr);
  });
  DoMaterialsDlg();
  EXPECT_EQ(EndedWith(kMaterialsDlg), 1);
  EXPECT_STREQ(Mat(m).texName, "Wood");
  EXPECT_DOUBLE_EQ(Mat(m).xSize, 3.0);
  EXPECT_DOUBLE_EQ(Mat(m).ySize, 1.5);
  // 0x1000 goes with the texture's name, 0x0400 is the mirroring of columns, and 0x0100 with
  // 0x0001 comes from the mask option.
  EXPECT_EQ(static_cast<uint16_t>(Mat(m).texStatus), 0x1000 | 0x0400 | 0x0100 | 0x0001);
}

TEST_F(MaterialsDlg, CollapsedDialogHidesTheValuesAndExpandsOnRequest) {
  const int16_t m = AddMaterial("brick", 30);
  StartWith(m);
  // Undoes the fixture's setting, since the collapsed dialog is the subject here.
  MaterialDlgExpanded() = false;
  CheckInsideDialog([] {
    EXPECT_TRUE(Hidden(13));
    EXPECT_TRUE(Hidden(3));
    EXPECT_FALSE(Hidden(58));
  });
  DoMaterialsDlg();
  // The places of the items are taken once the dialog has grown.
  Settle();
  LetNextDialogDraw();
  InNextDialog([] {
    tb::ScriptClick(Mid(ItemGlobal(58)));
    tb::ScriptWait(tb::GetDblTime() + 2);
    tb::ScriptCall([](void*) {
      EXPECT_FALSE(Hidden(13));
      EXPECT_TRUE(Hidden(58));
      tb::ScriptClick(Mid(ItemGlobal(13)));
      // Two arrows and two backspaces are enough for the 30 in the field.
      for (int i = 0; i < 2; ++i) tb::ScriptType(29, 124);
      for (int i = 0; i < 2; ++i) tb::ScriptType(8, 51);
      TypeKeys("22");
      tb::ScriptWait(tb::GetDblTime() + 2);
      tb::ScriptCall([](void*) { tb::ScriptClick(Mid(ItemGlobal(1))); }, nullptr);
    }, nullptr);
  });
  DoMaterialsDlg();
  EXPECT_EQ(EndedWith(kMaterialsDlg), 1);
  // The choice outlives the dialog: the global now says expanded, so the next opening starts that
  // way.
  EXPECT_TRUE(MaterialDlgExpanded());
  EXPECT_EQ(Mat(m).ambientPc, 22);
}

TEST_F(MaterialsDlg, ViewOnlyCopyCannotCommit) {
  const int16_t m = AddMaterial("brick", 30);
  StartWith(m);
  SetShareMode('V');
  const std::string before = KindBytes(kAttrMaterial);
  tb::AnswerModal(kMaterialsDlg, {tb::TypeIntoItem(13, "3"), tb::ClickItem(1)});
  // The check runs inside the same dialog that the queued answers drive, and shows why the click
  // on item 1 has no effect.
  CheckInsideDialog([] { EXPECT_TRUE(Dimmed(1)); });
  DoMaterialsDlg();
  EXPECT_EQ(EndedWith(kMaterialsDlg), 2) << "OK was dimmed: the dialog ended with Cancel";
  EXPECT_EQ(KindBytes(kAttrMaterial), before);
}

// Share mode C is checked only for what is dimmed: the ambient field 13, item 6 and Delete, item
// 7.
TEST_F(MaterialsDlg, LockedMemberCannotEditValues) {
  const int16_t m = AddMaterial("brick", 30);
  StartWith(m);
  SetShareMode('C');
  CheckInsideDialog([] {
    EXPECT_TRUE(Dimmed(13));
    EXPECT_TRUE(Dimmed(6));
    EXPECT_TRUE(Dimmed(7));
  });
  DoMaterialsDlg();
}

}  // namespace

}  // namespace materials_dlg_test

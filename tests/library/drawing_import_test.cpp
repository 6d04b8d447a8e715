// The drawing-import services driven as an import add-on drives them: parameter names from tags,
// parts written into numbered subfolders with their scale, text and end lines, objects placed with
// their value texts, layers and line types by name, the grid record and the named views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "M/store/script_attr_defs.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/kind_file_name.h"
#include "base/layer_checks.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "library/drawing_import.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "support/attr_store_reset.h"
#include "support/undo_fixture.h"
#include "windows/view_lists.h"
#include "lib_folder_fixture.h"

namespace drawing_import_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The tests look for saved parts under root_/Lib/part_N because SetUp points this folder reference
// at Lib.
constexpr int16_t kObjectSaveFolder = 22;

// Element numbers start at 1 and run up to and including the count. A record whose state is not
// above zero still takes up a number, so the count alone would not tell how many elements are
// live.
int32_t CountLiveElems(ElemTypeCode type) {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) n += GetElemRec(type, i)->state > 0 ? 1 : 0;
  return n;
}

// Takes the place of the font name hook during a test. Ids 1 and 2 have names, and any other id
// returns false with out untouched. The second name holds double quotes so that the script writer
// has to pick another quote for it.
bool FontName(bool, int16_t id, char* out) {
  if (id == 1) std::strcpy(out, "Test Sans");
  else if (id == 2) std::strcpy(out, "Odd \"Quote\" Font");
  else return false;
  return true;
}

// Each test starts with a running script engine, the font hook above, a 2D output context and an
// import already begun, so a test body only adds parts, attributes or views.
class DrawingImport : public LibFolderFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<UndoFixture>::SetUp();
    ResetAttrStore();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
    saved_ = GetCoreHooks();
    // The changed set starts as a copy of the current hooks, so only the font hook differs, and
    // TearDown can put the whole saved set back.
    CoreHooks hooks = saved_;
    hooks.getFontNameById = FontName;
    SetCoreHooks(hooks);
    ASSERT_EQ(InitFileRefs(), 0);
    const int32_t dir = Folder("Lib");
    SetDirRefLoc(kObjectSaveFolder, vol_, dir);
    ASSERT_EQ(PushOut2DContext(false, true, 60, "Lib", 3), 0);
    ASSERT_EQ(BeginDrawingImport(), 0);
  }
  // Undoes SetUp in reverse: the import ends while its output context still exists, and the base
  // fixture goes last because the steps before it may still use what it set up.
  void TearDown() override {
    EndDrawingImport();
    DisposeOut2DStack();
    SetCoreHooks(saved_);
    StopQZLEngine(1);
    LibFolderFixtureOn<UndoFixture>::TearDown();
  }

  // A part of one line from (0, 0) to (w, h) and the given texts (tag, value, angle, invisible).
  struct Text {
    // The tests fill this by position ({"q", "Q", 0.0, false, 2}), so the order of the fields
    // matters.
    std::string tag, value;
    // In radians: kPi / 2.0 comes out in the script as ROT2 90.000000.
    double angle = 0.0;
    bool invisible = false;
    int16_t font = 1;
  };
  // Draws between begin and save, so the line and texts go into the part and not into the plan.
  // The result of the save is handed back unchecked because one test expects a refusal; the steps
  // before it must succeed for any name.
  int16_t Part(const std::string& name, double w, double h, const std::vector<Text>& texts = {}) {
    EXPECT_EQ(BeginImportPart(), 0);
    EXPECT_TRUE(Out2DCollecting());
    // This line sets the extent of the part, so w and h turn up as the divisors of A and B in the
    // scale lines of the script.
    EXPECT_EQ(Out2DLine(1, 1, 1, 0.0, 0.0, w, h), 0);
    for (const Text& t : texts) {
      EXPECT_EQ(AddImportPartText(1, 7, 0, t.font, 0.25, 0.5, 0.2, t.angle, 0.0, t.tag.c_str(), "a text",
                                  t.value.c_str(), t.invisible),
                0);
    }
    const int16_t r = SaveImportPart(name.c_str());
    EXPECT_FALSE(Out2DCollecting()) << "the context is back in element mode";
    return r;
  }
  // Gives the bytes of one section of a saved part. An empty string stands for a part not found, a
  // failed read or a section that is absent or empty, so a test expecting "" needs another check
  // that the part exists.
  static std::string Section(const std::string& title, uint32_t tag) {
    const int32_t part = FindLibPartByName(title.c_str(), 3, false);
    tb::Handle h = nullptr;
    if (part <= 0 || ReadLibPartSect(part, tag, &h) != 0 || h == nullptr) return "";
    // Built with an explicit length because symbol data hold zero bytes, at which a plain C string
    // would end.
    std::string s(*h, static_cast<size_t>(tb::GetHandleSize(h)));
    tb::DisposeHandle(h);
    return s;
  }
  std::string Ext() const {
    char ext[16] = "";
    GetFileKindExt(22, ext);
    return ext;
  }
  CoreHooks saved_{};
};

TEST_F(DrawingImport, ParameterNamesComeFromTagsByTheNameRule) {
  // The dash, blank and dot become underscores. Names get a tilde when they would meet one the
  // part already uses (A, b, v_scale), and so do IF and names that begin with a digit. The 40
  // digits are cut to 31 behind the tilde, 32 characters in all.
  const std::pair<const char*, const char*> cases[] = {
      {"A", "~A"},        {"v_scale", "~v_scale"}, {"IF", "~IF"},          {"3D", "~3D"},
      {"door-no", "door_no"}, {"b", "~b"},          {"x y.z", "x_y_z"},     {"door_2", "door_2"},
      {"0123456789012345678901234567890123456789", "~0123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    char name[kImportParNameRoom] = "";
    MakeImportParName(c.first, name);
    EXPECT_STREQ(name, c.second) << c.first;
  }
  // Two texts of one tag: the second name is made unique.
  ASSERT_EQ(Part("TWICE", 1.0, 1.0, {{"door-no", "D1"}, {"DOOR-NO", "D2"}}), 0);
  const std::string script = Section("TWICE", kSect2DSC);
  EXPECT_NE(script.find("TEXT2 0.250000, 0.500000, door_no\r\n"), std::string::npos) << script;
  // The clash is found although the two names differ in case, and the second keeps its own
  // capitals in front of the ~1.
  EXPECT_NE(script.find("TEXT2 0.250000, 0.500000, DOOR_NO~1\r\n"), std::string::npos) << script;
}

TEST_F(DrawingImport, PartsGoIntoSubfoldersOfAHundredAndAPartWithoutTextsHasNoScript) {
  for (int i = 1; i <= 101; ++i) {
    ASSERT_EQ(Part("P" + std::to_string(i), 1.0, 0.5), 0) << i;
    // The change comes after a full hundred: part 100 is still in subfolder 1, and part 101 opens
    // subfolder 2.
    EXPECT_EQ(ImportSubFolderNo(), i <= 100 ? 1 : 2) << i;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/Lib/part_1/P1" + Ext()));
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/Lib/part_1/P100" + Ext()));
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/Lib/part_2/P101" + Ext()));
  EXPECT_EQ(Section("P1", kSect2DSC), "") << "neither scale lines nor the end line";
  // Its symbol data draw it: the line and the end record.
  const std::string sym = Section("P1", kSect2DDR);
  ASSERT_GE(sym.size(), sizeof(Sym2DHeader));
  Sym2DHeader head;
  std::memcpy(&head, sym.data(), sizeof head);
  // The counts are indexed by element kind minus 2, as kSym2DText - 2 is used further down. The
  // single line drawn by Part is the one counted here.
  EXPECT_EQ(head.counts[1], 1);
  EXPECT_GT(static_cast<size_t>(head.endOffset), sizeof head);
  EXPECT_LT(static_cast<size_t>(head.endOffset), sym.size()) << "the end record follows";
}

TEST_F(DrawingImport, AnEarlierImportsSubfolderIsNotReused) {
  // The folder is made after BeginDrawingImport has run in SetUp, so the import has to notice it
  // when the first part is saved.
  Folder("Lib/part_1");
  ASSERT_EQ(Part("LATER", 1.0, 1.0), 0);
  EXPECT_EQ(ImportSubFolderNo(), 2);
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/Lib/part_2/LATER" + Ext()));
}

TEST_F(DrawingImport, ScriptLinesScaleTheTextsAndEndWithTheFragment) {
  ASSERT_EQ(Part("WIDE", 1.5, 0.5, {{"door-no", "D1", kPi / 2.0}, {"hidden", "H", 0.0, true}, {"q", "Q", 0.0, false, 2}}),
            0);
  const std::string script = Section("WIDE", kSect2DSC);
  // rfind from position 0 tests only the beginning of the script. With A = 1.5 the factor is 1.5 /
  // 1.5 = 1, so an object placed at its own size is drawn unscaled.
  EXPECT_EQ(script.rfind("as = A/1.500000\r\nbs = B/0.500000\r\nMUL2 as,bs\r\n\r\n", 0), 0u) << script;
  // A turned text is drawn at the origin of a moved and rotated system. DEL 2 takes back both ADD2
  // and ROT2; otherwise the texts after it would be shifted and turned too.
  EXPECT_NE(script.find("SET STYLE \"1\"\r\nPEN 1\r\nADD2 0.250000, 0.500000\r\nROT2 90.000000\r\nTEXT2 0.0, 0.0, door_no\r\nDEL 2\r\n\r\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("! TEXT2 0.250000, 0.500000, hidden\r\n\r\n"), std::string::npos) << script;
  // A font name holding the double quote is written between another quote.
  EXPECT_NE(script.find("DEFINE STYLE \"3\" 'Odd \"Quote\" Font', bs*"), std::string::npos) << script;
  // The last FRAGMENT2 line starts exactly its own length before the end, so nothing follows it.
  EXPECT_EQ(script.size() - script.rfind("FRAGMENT2 1,1\r\n"), std::strlen("FRAGMENT2 1,1\r\n")) << script;
  // A part of no width scales by 1.
  ASSERT_EQ(Part("THIN", 0.0, 2.0, {{"t", "T"}}), 0);
  // Dividing by the width 0 would fail in the script, so that factor is written as a constant
  // while the height 2.0 still scales as usual.
  EXPECT_EQ(Section("THIN", kSect2DSC).rfind("as = 1.0\r\nbs = B/2.000000\r\n", 0), 0u) << Section("THIN", kSect2DSC);
  // The parameters: V_SCALE first, then a string parameter per text with its value.
  const int32_t part = FindLibPartByName("WIDE", 3, false);
  char name[256] = "", text[256] = "";
  int16_t type = 0;
  double value = 0.0;
  GetLibPartParByIndex(part, 3, name, &type, &value, text, nullptr);
  EXPECT_STREQ(name, "V_SCALE");
  EXPECT_EQ(type, 2);
  EXPECT_EQ(value, 1.0);
  GetLibPartParByIndex(part, 4, name, &type, &value, text, nullptr);
  EXPECT_STREQ(name, "door_no");
  EXPECT_EQ(type, 12);
  EXPECT_STREQ(text, "D1");
}

TEST_F(DrawingImport, TextsPastTheParameterListStayPlainTextsOfTheSymbol) {
  std::vector<Text> texts;
  for (int i = 0; i < 70; ++i) texts.push_back({"t" + std::to_string(i), "v" + std::to_string(i)});
  ASSERT_EQ(Part("MANY", 1.0, 1.0, texts), 0);
  const std::string sym = Section("MANY", kSect2DDR);
  ASSERT_GE(sym.size(), sizeof(Sym2DHeader));
  Sym2DHeader head;
  std::memcpy(&head, sym.data(), sizeof head);
  // V_SCALE takes one place in the list, which leaves kImportMaxPars - 1 for texts. Whatever
  // remains of the 70 is stored as plain text elements.
  EXPECT_EQ(head.counts[kSym2DText - 2], 70 - (kImportMaxPars - 1));
  tb::Handle pars = nullptr;
  GetLibPartParList(FindLibPartByName("MANY", 3, false), nullptr, false, &pars, nullptr, nullptr, false);
  ASSERT_NE(pars, nullptr);
  EXPECT_EQ(CountPars(nullptr, pars, 0), kImportMaxPars);
  tb::DisposeHandle(pars);
}

TEST_F(DrawingImport, ABlockNameThatGivesNoFileNameWritesNothing) {
  const std::string ext = Ext();
  // Slashes and the control byte are dropped, and CON, a reserved device name on Windows, gets a
  // suffix. The 40 letters are shortened so that name and extension together make 31 characters,
  // which with the closing zero fill out[32].
  const std::pair<std::string, std::string> names[] = {
      {"DOOR-1", "DOOR-1" + ext}, {"a/b\\c", "abc" + ext},  {"CON", "CON_BLK" + ext}, {"..", ""},
      {"", ""},                   {"x\x01y", "xy" + ext},    {std::string(40, 'L'), std::string(31 - ext.size(), 'L') + ext},
  };
  for (const auto& n : names) {
    char out[32] = "";
    EXPECT_EQ(MakeKindFileName(n.first.c_str(), 22, out), !n.second.empty()) << n.first;
    EXPECT_EQ(std::string(out), n.second) << n.first;
  }
  EXPECT_EQ(Part("..", 1.0, 1.0), -1111);
  EXPECT_EQ(FindLibPartByName("..", 3, false), 0);
  // An insert of a block that was never written returns 0 and not an error, so one bad block name
  // does not stop an import.
  EXPECT_EQ(PlaceImportObject(1, 1, "..", 0, 0, 0, 0, 1, 1, 0, nullptr), 0);
  EXPECT_EQ(CountLiveElems(kSymbType), 0) << "its inserts place nothing";
}

TEST_F(DrawingImport, ValueTextsGoToTheStringParametersOfThePlacedObject) {
  ASSERT_EQ(Part("DOOR", 1.0, 0.5, {{"no", "N0"}, {"room", "R0"}}), 0);
  const char* values[] = {"D7", "Hall"};
  int32_t info[14] = {};
  ASSERT_EQ(BeginOut2DGroup("import", "", info), 0);
  ASSERT_EQ(PlaceImportObject(3, 1, "DOOR", 2.0, 3.0, 0.5, 0.0, -1.5, 0.5, 2, values), 0);
  const int32_t group = Out2DGroupId();
  EndOut2DGroup();
  ASSERT_EQ(CountLiveElems(kSymbType), 1);
  Symb s;
  std::memcpy(&s, GetElemRec(kSymbType, 1), sizeof s);
  EXPECT_EQ(s.head.state, 3);
  EXPECT_EQ(s.pos.x, 2.0);
  EXPECT_EQ(s.pos.y, 3.0);
  EXPECT_EQ(s.angle, 0.5);
  // The sizes are the scales of the part's own A (1.0) and B (0.5).
  EXPECT_EQ(s.sizeX, 1.5);
  // The given B is divided by the part's own: 0.5 / 0.5 = 1.0. For A it is 1.5 / 1.0 = 1.5, with
  // the sign moved into mirror.
  EXPECT_EQ(s.sizeY, 1.0);
  EXPECT_EQ(s.mirror, 1) << "a negative A mirrors";
  EXPECT_EQ(s.head.group, group);
  EXPECT_EQ(s.head.topGroup, group);
  EXPECT_EQ(s.libInd, FindLibPartByName("DOOR", 3, false));
  tb::Handle pars = nullptr;
  CopyMemoToHandle(s.addPar, &pars);
  ASSERT_NE(pars, nullptr);
  char text[256] = "";
  double v = 0.0;
  // Values are handed out in order to string parameters only. Counted from the first parameter,
  // "D7" would fall on V_SCALE and "Hall" on no.
  EXPECT_TRUE(GetParValue(pars, -1, "V_SCALE", nullptr, &v));
  EXPECT_EQ(v, 1.0) << "the numeric first parameter is passed over";
  EXPECT_TRUE(GetParValue(pars, -1, "no", text, nullptr));
  EXPECT_STREQ(text, "D7");
  EXPECT_TRUE(GetParValue(pars, -1, "room", text, nullptr));
  EXPECT_STREQ(text, "Hall");
  tb::DisposeHandle(pars);
  // A block name longer than a title: the part and its inserts go by its first 31 characters.
  const std::string longName(40, 'Q');
  ASSERT_EQ(Part(longName, 1.0, 1.0), 0);
  EXPECT_EQ(PlaceImportObject(1, 1, longName.c_str(), 0, 0, 0, 0, 1, 1, 0, nullptr), 0);
  EXPECT_EQ(CountLiveElems(kSymbType), 2);
  // No part of that title: nothing placed, no failure.
  EXPECT_EQ(PlaceImportObject(1, 1, "NONE", 0, 0, 0, 0, 1, 1, 0, nullptr), 0);
  EXPECT_EQ(CountLiveElems(kSymbType), 2);
}

TEST_F(DrawingImport, LayersAndLineTypesAreFoundByNameOrMade) {
  const int16_t walls = GetImportLayer("Walls-1", 1);
  ASSERT_GE(walls, 1);
  EXPECT_EQ(GetLayerFlags(walls) & kLayerHidden, kLayerHidden);
  EXPECT_EQ(GetImportLayer("WALLS-1", 0), walls) << "without case";
  const int16_t locked = GetImportLayer(std::string(40, 'K').c_str(), 2);
  ASSERT_GE(locked, 1);
  EXPECT_NE(locked, walls);
  // Both bits are masked so that the check also proves that a locked layer is not hidden.
  EXPECT_EQ(GetLayerFlags(locked) & (kLayerHidden | kLayerLocked), kLayerLocked);
  char name[32] = "";
  GetAttrName(kAttrLayer, locked, name);
  EXPECT_EQ(std::string(name), std::string(31, 'K'));

  // Positive entries are dashes and negative ones gaps, and neighbours of one sign are joined: 1 +
  // 0.2 = 1.2 and 0.3 + 0.1 = 0.4. The last dash has no gap after it and is closed with 0.
  const double dashes[] = {-0.5, 1, 0.2, -0.3, -0.1, 2};
  const int16_t lt = GetImportLineType("DashDot", 6, dashes, 1.0);
  ASSERT_GE(lt, 1);
  const char* rec = GetAttrRec(kAttrLineType, lt);
  ASSERT_NE(rec, nullptr);
  // The pattern read back: the start offset as a gap in front, then the pairs.
  double d[6] = {};
  EXPECT_EQ(m3d::LineTypeToDashes(rec, d, 6), 6);
  const double want[6] = {0.0, 0.5, 1.2, 0.4, 2.0, 0.0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d[i], want[i], 1e-12) << i;
  double start = 0.0;
  std::memcpy(&start, rec + sizeof(LineTypeRec) + sizeof(LineItem), sizeof start);
  EXPECT_DOUBLE_EQ(start, 0.5) << "the leading gap is the start offset";
  // The name alone decides: another case and a shorter pattern still give the existing line type.
  EXPECT_EQ(GetImportLineType("DASHDOT", 2, dashes, 1.0), lt);
  const double bad[] = {1.0, std::nan("")};
  // A value that is not a number refuses the whole pattern, and the lookup below shows that no
  // half-made attribute stays behind.
  EXPECT_EQ(GetImportLineType("Bad", 2, bad, 1.0), -1);
  int16_t badIndex = 0;
  EXPECT_NE(FindAttrByName(kAttrLineType, "Bad", &badIndex), 0);

  // Measured symbol lines become a block of kind 9 of a symbol line type.
  ASSERT_EQ(BeginOut2DMeasure(), 0);
  ASSERT_EQ(Out2DLine(1, 1, 1, 0.0, -0.1, 0.5, 0.1), 0);
  const double one[] = {1.0, -0.5};
  const int16_t sym = GetImportLineType("Symbol", 2, one, 1.0);
  ASSERT_GE(sym, 1);
  LineTypeRec head;
  std::memcpy(&head, GetAttrRec(kAttrLineType, sym), sizeof head);
  EXPECT_EQ(head.lineType, 3);
  EXPECT_NE(head.longOffs[9], 0u);
  // The height is the vertical extent of the measured line, from -0.1 to 0.1.
  EXPECT_DOUBLE_EQ(head.lineHeight, 0.2);
  EXPECT_EQ(head.numberOfLItems, 2);
  EXPECT_TRUE(CheckLineTypeSums(GetAttrRec(kAttrLineType, sym)));
  const std::vector<double>* lines = nullptr;
  GetOut2DMeasured(&lines, nullptr, nullptr);
  EXPECT_EQ(lines, nullptr) << "measure mode ended";
}

TEST_F(DrawingImport, TheGridNeedsASpacingAboveZeroAndViewsKeepTheirBoxes) {
  EXPECT_EQ(SetImportGrid(1, 1, 7.5, -1.0, 2.0, 3.0, 0.0, 4.0), 0);
  EXPECT_EQ(ImportGridRecord(), nullptr) << "no grid for a spacing of 0";
  EXPECT_EQ(SetImportGrid(1, 1, 7.5, -1.0, 2.0, 3.0, std::nan(""), 4.0), 0);
  EXPECT_EQ(ImportGridRecord(), nullptr);
  // The two refused calls above did not count as the first grid, so this one is still taken.
  ASSERT_EQ(SetImportGrid(1, 0, 7.5, -1.0, 2.0, 3.0, 2.0, 4.0), 0);
  const uint8_t* g = ImportGridRecord();
  ASSERT_NE(g, nullptr);
  double v[6];
  std::memcpy(v, g + 48, sizeof v[0] * 4);
  // The origin is brought into the first cell by whole spacings: 7.5 - 3 * 2.0 = 1.5, and below it
  // -1.0 + 4.0 = 3.0.
  EXPECT_DOUBLE_EQ(v[0], 1.5);
  EXPECT_DOUBLE_EQ(v[1], 3.0);
  EXPECT_DOUBLE_EQ(v[2], 2.0);
  EXPECT_DOUBLE_EQ(v[3], 4.0);
  std::memcpy(&v[4], g + 8, 8);
  std::memcpy(&v[5], g + 24, 8);
  EXPECT_EQ(v[4], 3.0);
  EXPECT_EQ(v[5], 2.0);
  EXPECT_EQ(g[80], 1);
  EXPECT_EQ(g[81], 0);
  EXPECT_EQ(SetImportGrid(0, 1, 0, 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(ImportGridRecord()[80], 1) << "the first grid counts";
  EXPECT_EQ(ImportGridRecord()[81], 0);

  // A box with neither width nor height is passed over without an error, which is why the list
  // below holds only two views of its own.
  EXPECT_EQ(AddImportView("Dot", 1.0, 1.0, 1.0, 1.0), 0);
  ASSERT_EQ(AddImportView("Flat", 1.0, 2.0, 1.0, 5.0), 0);
  ASSERT_EQ(AddImportView("Wide", 0.0, 0.0, 4.0, 0.0), 0);
  tb::Handle boxes = nullptr, offsets = nullptr, names = nullptr;
  ASSERT_EQ(GetImportViewList(&boxes, &offsets, &names), 4) << "two fixed entries and two views";
  std::vector<StoredView> views;
  ASSERT_TRUE(ReadQuickViewBlocks(4, 2, reinterpret_cast<const uint8_t*>(*boxes), tb::GetHandleSize(boxes),
                                  reinterpret_cast<const uint8_t*>(*offsets), tb::GetHandleSize(offsets),
                                  reinterpret_cast<const uint8_t*>(*names), tb::GetHandleSize(names), &views));
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].name, "Flat");
  EXPECT_EQ(views[0].box.xMin, 1.0);
  // The missing width is taken from the height: 5.0 - 2.0 = 3.0, so xMax is 1.0 + 3.0 = 4.0.
  // "Wide" gets its height from its width in the same way.
  EXPECT_EQ(views[0].box.xMax, 4.0) << "a flat view is a square";
  EXPECT_EQ(views[0].box.yMax, 5.0);
  EXPECT_EQ(views[1].box.yMax, 4.0);
  int32_t second = 0;
  // Byte 12 is the fourth offset, after those of the two fixed entries and "Flat". That name
  // starts at 8 and takes 5 bytes with its zero, padded to 8, so the next starts at 16.
  std::memcpy(&second, *offsets + 12, sizeof second);
  EXPECT_EQ(second, 16) << "names padded to four bytes after the 8 zero bytes";
}

}  // namespace

}  // namespace drawing_import_test

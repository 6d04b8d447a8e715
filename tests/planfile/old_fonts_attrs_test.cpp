// The fonts, attribute blocks, library-part tool defaults and 3D environments of old plans, read
// through the plan reader from files the old-plan builder makes: each lands where the current plan
// keeps it, damaged sections fail and leave the open plan as it was.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/env_record.h"
#include "addons/addon_startup.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "database/elem_links.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "plan_file_fixture.h"
#include "planfile/old_env_sects.h"
#include "planfile/old_plan_header.h"
#include "planfile/old_settings_sects.h"
#include "planfile/plan_header.h"
#include "planfile/plan_read.h"
#include "planfile/plan_save.h"
#include "planfile/plan_sections.h"
#include "planfile/plan_services.h"
#include "planfile/prefs_blocks.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "support/attr_store_reset.h"
#include "support/old_plan_builder.h"
#include "support/undo_fixture.h"
#include "windows/plan_text.h"
#include "M/store/view3d_access.h"

namespace old_fonts_attrs_test {
namespace {

using oldplan::Sect;

// Fixture for reading old plans end to end. A test builds section bytes, Plan wraps them in a
// header and closing sections, and Read stores them as a file and runs ReadPlanFile. The result
// lands in global stores (attributes, environment, tool defaults, font map), so the helpers take
// snapshots of those stores and SetUp and TearDown both reset them.
class OldFontsAttrs : public PlanFileFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    PlanFileFixtureOn<UndoFixture>::SetUp();
    // The undo and link procs are taken before InstallStoryServices runs, so TearDown can put back
    // what the base fixture had set up.
    undo_ = GetUndoDbProcs();
    links_ = GetElemLinkProcs();
    InstallStoryServices();
    ResetSettingSects();
    ResetAttrStore();
    ResetEnv3D();
    ResetToolDefaults();
    InitLibDefaultRecs();
    ClearFontRemap();
    SetErrorFlag(false);
    SetUnIdCounter(100);
  }
  void TearDown() override {
    DisposeLibDefaultRecs();
    SetStoryHooks(StoryHooks{});
    SetUndoDbProcs(undo_);
    SetElemLinkProcs(links_);
    ResetSettingSects();
    ResetAttrStore();
    ResetEnv3D();
    ResetToolDefaults();
    ClearFontRemap();
    // The handle is released before the struct is overwritten; the other way round the assignment
    // would drop the pointer and leak the entries.
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    SetUnIdCounter(0);
    SetPlanText(nullptr);
    UnpackAddOnData(nullptr);
    PlanFileFixtureOn<UndoFixture>::TearDown();
  }
  UndoDbProcs undo_{};
  ElemLinkProcs links_{};

  // Returns the reader's result, 0 for success. With the default name a later call replaces the
  // earlier file, but the plan opened by the earlier call stays in the global stores, which the
  // tests that read twice build on.
  int16_t Read(const std::string& bytes, const std::string& name = "f.pln") {
    HostWrite(name, bytes);
    const std::string p = PName(name);
    return ReadPlanFile(vol_, dir_, P(p), nullptr);
  }
  // Puts the given sections between a header block and the two closing sections. Tests that need
  // another header value, such as those of section 60, join the parts themselves.
  static std::string Plan(const std::string& sects) {
    oldplan::Block b;
    b.real = 104.4f;
    return oldplan::HeaderBlock(b) + sects + oldplan::StoryEnd() + oldplan::End();
  }
  // The names of a kind's live records, by index (empty for free ones).
  static std::vector<std::string> Names(AttrKind kind) {
    std::vector<std::string> out;
    int16_t max = 0;
    if (GetAttrMaxInd(kind, &max) != 0) return out;
    for (int16_t i = 1; i <= max; ++i) {
      char name[32] = {};
      // A record whose name cannot be had still adds an empty string, so the name of index i stays
      // at position i - 1.
      out.emplace_back(GetAttrName(kind, i, name) == 0 ? name : "");
    }
    return out;
  }
  // Returns a copy of the live record's bytes, so a snapshot taken before a read can be compared
  // with the record after it.
  static std::vector<uint8_t> Env() { return {Env3DRecBytes(), Env3DRecBytes() + kEnv3DRecSize}; }
  // Reads a value at a byte offset through memcpy, because the offsets into these byte buffers
  // need not suit the alignment of T.
  template <typename T>
  static T At(const uint8_t* p, size_t off) {
    T v;
    std::memcpy(&v, p + off, sizeof v);
    return v;
  }
  static std::vector<std::pair<int16_t, int16_t>> FontMap() {
    std::vector<int16_t> o, n;
    GetFontRemap(&o, &n);
    std::vector<std::pair<int16_t, int16_t>> out;
    // Entry 0 of the two arrays is left out, so the pairs start at index 1. Empty arrays give an
    // empty list, as 1 < 0 fails at once.
    for (size_t i = 1; i < o.size(); ++i) out.emplace_back(o[i], n[i]);
    return out;
  }
};

// MatchFontByName269 takes the file's font number and name, stores this system's number in its
// last argument and returns true only when the file's number has to be mapped. The first half
// checks that answer directly, the second checks the pairs a whole read collects from its font
// sections.
TEST_F(OldFontsAttrs, FontEntriesMapTheFontsThisSystemNumbersOtherwise) {
  unsigned char geneva[] = "\x06Geneva";
  int16_t local = 0;
  ASSERT_FALSE(MatchFontByName269(tb::kFontIDGeneva, geneva, &local)) << "the same number here";
  EXPECT_EQ(local, tb::kFontIDGeneva);
  EXPECT_TRUE(MatchFontByName269(40, geneva, &local));
  EXPECT_EQ(local, tb::kFontIDGeneva);
  unsigned char missing[] = "\x0bNo Such One";
  EXPECT_TRUE(MatchFontByName269(40, missing, &local));
  // A substitute drawn with the system's sans font stands in, under the stored name.
  tb::Str255 shown;
  tb::GetFontName(local, shown);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 1), shown[0]), "No Such One");
  EXPECT_NE(local, 40);
  EXPECT_FALSE(MatchFontByName269(-3, geneva, &local)) << "a negative file number maps nothing";

  // Read through the plan reader, the map holds the fonts the database check then remaps.
  ASSERT_EQ(Read(Plan(Sect(1003, oldplan::OldFontEntry(tb::kFontIDGeneva, "Geneva")) +
                      Sect(1003, oldplan::OldFontEntry(40, "geneva")) +
                      Sect(1003, oldplan::OldFontEntry(-2, "Monaco")) +
                      Sect(1003, oldplan::OldFontEntry(41, "No Such Font Here")))),
            0);
  int16_t substitute = 0;
  const unsigned char stored[] = "\x11No Such Font Here";
  tb::GetFNum(stored, &substitute);
  ASSERT_NE(substitute, 0) << "a substitute under the stored name";
  // Four font sections leave two pairs: Geneva under its own number needs none and the negative
  // number -2 gives none. Number 40 is matched to Geneva although its name is stored in lower
  // case, and 41 goes to the substitute.
  const std::vector<std::pair<int16_t, int16_t>> want = {{40, tb::kFontIDGeneva}, {41, substitute}};
  EXPECT_EQ(FontMap(), want);
  EXPECT_EQ(RemapFont(41), substitute);
}

TEST_F(OldFontsAttrs, TheForkFontsOfAnOldMacintoshPlanMapItsFonts) {
  // A fork with three 'CVFN' resources: one font numbered as here, one numbered otherwise and one
  // whose name claims more bytes than the resource holds (cut to what it holds).
  const std::string name = "mac.pln";
  HostWrite(name, "data");
  const std::string p = PName(name);
  tb::HCreateResFile(vol_, dir_, P(p));
  const int16_t fork = tb::HOpenResFile(vol_, dir_, P(p), tb::fsRdWrPerm);
  ASSERT_GT(fork, 0);
  // The resource id is the font number the old plan used, and the data is the name with its length
  // byte first. By the Resource Manager's convention AddResource takes over the handle, so it is
  // not disposed here.
  auto add = [](int16_t id, const std::string& data) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(data.size()));
    std::memcpy(*h, data.data(), data.size());
    tb::AddResource(h, tb::FourCC("CVFN"), id, nullptr);
  };
  add(tb::kFontIDMonaco, "\x06Monaco");
  add(60, "\x06Monaco");
  // The length byte claims 240 characters, but the resource is 8 bytes long and so holds only the
  // 7 of \"No Such\".
  add(61, std::string("\xF0No Such", 8));
  tb::CloseResFile(fork);
  // The map of a read before is replaced.
  ASSERT_EQ(AddFontRemap(90, 91), 0);
  ASSERT_EQ(ReadOldFontRes(vol_, dir_, P(p)), 0);
  // The cut name is the name a substitute is registered under.
  int16_t substitute = 0;
  const unsigned char cut[] = "\x07No Such";
  tb::GetFNum(cut, &substitute);
  ASSERT_NE(substitute, 0);
  // Monaco under its own number adds no pair, and the pair 90 to 91 put in before the call is
  // gone.
  const std::vector<std::pair<int16_t, int16_t>> want = {{60, tb::kFontIDMonaco}, {61, substitute}};
  EXPECT_EQ(FontMap(), want);
  // The first call answers true and uses the mark up, so the second answers false.
  EXPECT_TRUE(TakeKeptFontRemap()) << "kept for the sections read next";
  EXPECT_FALSE(TakeKeptFontRemap());

  // A file without a fork: no failure, an empty map.
  HostWrite("nofork.pln", "data");
  const std::string q = PName("nofork.pln");
  ASSERT_EQ(ReadOldFontRes(vol_, dir_, P(q)), 0);
  EXPECT_TRUE(FontMap().empty());
  // Called only for its effect: a mark that this read may have left must not reach a later test.
  TakeKeptFontRemap();
}

TEST_F(OldFontsAttrs, AttributeSectionsReplaceTheirKindsBlocks) {
  ASSERT_EQ(Read(oldplan::FontsAttrsOldPlan()), 0);
  const std::vector<std::string> layers = {"Walls", "Doors", "Notes"};
  EXPECT_EQ(Names(kAttrLayer), layers);
  const std::vector<std::string> pens = {"Thin", "Red"};
  EXPECT_EQ(Names(kAttrPen), pens);
  const auto* red = reinterpret_cast<const PenRec*>(GetAttrRec(kAttrPen, 2));
  ASSERT_NE(red, nullptr);
  EXPECT_FLOAT_EQ(red->width, 0.3f);
  EXPECT_EQ(red->rgb[0], 65535);

  // Every id names its kind.
  struct Case {
    int16_t id;
    AttrKind kind;
    const char* tag;
    std::string records;
  };
  // The city record carries 6 bytes of its own after the common part, with 47 as a 16-bit number
  // at their start.
  std::string city(6, '\0');
  oldplan::Put16(&city, 0, 47);
  const Case cases[] = {
      {1005, kAttrCity, "CITY", oldplan::OldAttrRec("Town", 1, city)},
      {1008, kAttrLayer, "LAYE", oldplan::OldAttrRec("Only", 1)},
      {1012, kAttrPen, "PEN_", oldplan::OldPen("Pen", 1, 0.2f, 1, 2, 3)},
  };
  // The first read left three layers and two pens, so a count of one shows that a section replaces
  // its kind's whole block and does not add to it.
  for (const Case& c : cases) {
    ASSERT_EQ(Read(Plan(Sect(c.id, oldplan::OldAttrSection(c.tag, c.records)))), 0) << c.id;
    ASSERT_EQ(Names(c.kind).size(), 1u) << c.id;
  }
  // The range is checked with both ends, 1005 and 1013, and with the nearest ids outside it.
  for (int16_t id = 1005; id <= 1013; ++id) EXPECT_TRUE(IsOldAttrSect(id)) << id;
  EXPECT_FALSE(IsOldAttrSect(1004));
  EXPECT_FALSE(IsOldAttrSect(1014));
}

// The four old sections go to two places: 277 and 278 become the setting sections 317 and 318,
// while 279 and 280 fill the first two object entries of the tool defaults.
TEST_F(OldFontsAttrs, LibraryPartToolDefaultsTakeTheirOldValues) {
  ASSERT_EQ(Read(Plan(Sect(277, oldplan::OldLibDefault(277, 4, 0x0101, 0.9f, "W-1")) +
                      Sect(278, oldplan::OldLibDefault(278, 6, 0x0001, 0.8f, "D-1")) +
                      Sect(279, oldplan::OldLibDefault(279, 5, 3, 0.75f, "OBJ")) +
                      Sect(280, oldplan::OldLibDefault(280, 8, 2, 2.5f, "LAMP")))),
            0);
  // The door's buffer takes its size from section 317, so section 318 must not be longer than
  // that.
  std::vector<uint8_t> window(static_cast<size_t>(SettingSectSize(317))), door(window.size());
  ASSERT_TRUE(GetSettingSect(317, window.data()));
  ASSERT_TRUE(GetSettingSect(318, door.data()));
  EXPECT_EQ(At<int16_t>(window.data(), 0), 4);
  EXPECT_EQ(At<int16_t>(window.data(), 2), 7) << "a window's side 6, bit 0 by byte 3";
  EXPECT_EQ(At<int16_t>(door.data(), 2), 2) << "a door's side 2 without bit 0";
  // The expected value is the float 0.9f widened to double, about 0.89999998, because the old file
  // stores a 4-byte real. A plain 0.9 would not match; 0.25 and 0.75 are exact in both sizes and
  // need no such care.
  EXPECT_DOUBLE_EQ(At<double>(window.data(), 16), 0.9f);
  EXPECT_DOUBLE_EQ(At<double>(window.data(), 40), 0.25);
  EXPECT_EQ(At<int16_t>(window.data(), 6), 7);
  EXPECT_EQ(At<int16_t>(window.data(), 82), 9);
  EXPECT_STREQ(reinterpret_cast<const char*>(window.data() + 64), "W-1");
  EXPECT_EQ(window[84], 1);
  EXPECT_EQ(window[85], 2);

  const SymbSettings& obj = ToolDefaults().obj[0];
  EXPECT_EQ(obj.pen, 5);
  EXPECT_EQ(obj.layer, 3);
  EXPECT_EQ(obj.material, 9);
  EXPECT_EQ(obj.penUse, 1);
  EXPECT_DOUBLE_EQ(obj.elev, 0.75);
  const auto* lamp = reinterpret_cast<const uint8_t*>(&ToolDefaults().obj[1]);
  EXPECT_STREQ(reinterpret_cast<const char*>(lamp + 56), "LAMP");
  EXPECT_EQ(lamp[78], 2) << "the lamp's byte 45";
}

TEST_F(OldFontsAttrs, TheOlderEnvironmentSectionBecomesTheEnvironment) {
  ASSERT_EQ(Read(Plan(Sect(301, oldplan::OldEnv301(3, 11, 800, 600, false)))), 0);
  std::vector<uint8_t> env = Env();
  EXPECT_EQ(At<int16_t>(env.data(), 64), 3);
  EXPECT_EQ(At<int32_t>(env.data(), 68), 0);
  EXPECT_DOUBLE_EQ(At<double>(env.data(), 72 + 8 * 5), 2.5) << "the projection reals widened";
  EXPECT_EQ(GetView3DMethod(), 11);
  EnvSettings s{};
  GetEnvSettings(&s);
  EXPECT_EQ(s.picWidth, 800);
  EXPECT_EQ(s.picHeight, 600);
  EXPECT_EQ(s.bkgPict, 1);
  EXPECT_EQ(At<int16_t>(env.data(), 412), 7);
  EXPECT_FLOAT_EQ(At<float>(env.data(), 64 + 168), 1.0f) << "the view transform is the identity";

  // The path of the picture names nothing here: the picture is not used. A picture size the
  // renderer cannot make gets the factory size.
  ASSERT_EQ(Read(Plan(Sect(301, oldplan::OldEnv301(3, 12, -5, 600, true)))), 0);
  GetEnvSettings(&s);
  EXPECT_EQ(s.bkgPict, 0);
  EXPECT_EQ(s.picWidth, 300);
  // Refusing the picture size does not discard the rest of the record: its method 12 is still
  // taken.
  EXPECT_EQ(GetView3DMethod(), 12);

  // A projection kind the program does not draw becomes the standard view 7.
  ASSERT_EQ(Read(Plan(Sect(301, oldplan::OldEnv301(99, 10, 300, 200, false)))), 0);
  EXPECT_EQ(At<int16_t>(Env3DRecBytes(), 64), 7);

  // Another payload size resets the environment and is stepped over.
  SetView3DMethod(13);
  // The payload is 104 bytes and the read still succeeds. The method is set to 13 first because
  // the read before left 10, the factory value, and a reset would otherwise not show.
  ASSERT_EQ(Read(Plan(Sect(301, "ENV4" + std::string(100, '\0')))), 0);
  EXPECT_EQ(GetView3DMethod(), 10) << "the factory environment";
}

// A section of a Macintosh writer: its head and numbers big-endian.
std::string MacSect(int16_t id, const std::string& body) {
  // The head is 6 bytes: the id in 2 and the payload length in 4, high byte first. Id 301 is
  // 0x012D and gives the bytes 01 2D.
  std::string s(6, '\0');
  s[0] = static_cast<char>(id >> 8);
  s[1] = static_cast<char>(id);
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) s[2 + static_cast<size_t>(i)] = static_cast<char>(n >> (24 - 8 * i));
  return s + body;
}
// Overwrites two bytes at the offset, high byte first, so 800 (0x0320) becomes 03 20. The string
// must already reach past at + 1, as nothing is appended.
void PutBE16(std::string* s, size_t at, int16_t v) {
  (*s)[at] = static_cast<char>(static_cast<uint16_t>(v) >> 8);
  (*s)[at + 1] = static_cast<char>(v);
}

TEST_F(OldFontsAttrs, TheOlderEnvironmentOfAMacintoshPlanIsSwapped) {
  // The record of OldEnv301(3, 11, 800, 600) as a Macintosh writer of 4.5 stored it.
  std::string rec = oldplan::OldEnv301(0, 0, 0, 0, false);
  // Only the first 68 bytes of the built section are kept, and the numbers after them are written
  // anew in big-endian order. The section has 4 bytes ahead of the record, hence the 4 in each
  // offset below.
  std::fill(rec.begin() + 4 + 64, rec.end(), '\0');
  PutBE16(&rec, 4 + 64, 3);
  // Real i has the value i * 0.5. Real 5 is 2.5, or 0x40200000, stored as 40 20 00 00 at record
  // offset 68 + 20 = 88; the current record holds it as a double at 72 + 40 = 112, where it is
  // checked below.
  for (size_t i = 0; i < 18; ++i) {
    const float f = static_cast<float>(i) * 0.5f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (size_t k = 0; k < 4; ++k) rec[4 + 68 + 4 * i + k] = static_cast<char>(bits >> (24 - 8 * k));
  }
  PutBE16(&rec, 4 + 144, 11);
  PutBE16(&rec, 4 + 220 + 42, 800);
  PutBE16(&rec, 4 + 220 + 44, 600);
  PutBE16(&rec, 4 + 220 + 46, 72);
  PutBE16(&rec, 4 + 336, 7);
  oldplan::Block b;
  b.real = 4.5f;
  // The closing sections go through MacSect as well, so that their heads have the same byte order
  // as the section before them.
  const std::string file = oldplan::HeaderBlock(b) + MacSect(301, rec) + MacSect(0, "") + MacSect(-2, "");
  ASSERT_EQ(Read(file), 0);
  const uint8_t* env = Env3DRecBytes();
  EXPECT_EQ(At<int16_t>(env, 64), 3);
  EXPECT_DOUBLE_EQ(At<double>(env, 72 + 8 * 5), 2.5);
  EXPECT_EQ(GetView3DMethod(), 11);
  EXPECT_EQ(At<int16_t>(env, 412), 7);
  EnvSettings s{};
  GetEnvSettings(&s);
  EXPECT_EQ(s.picWidth, 800);
  EXPECT_EQ(s.picHeight, 600);
  EXPECT_EQ(s.picResolution, 72);
}

TEST_F(OldFontsAttrs, TheOldestEnvironmentRecordIsConverted) {
  struct Case {
    const char* version;
    uint8_t kind;
    int16_t method;
    int16_t methodAfter;
    int16_t kindAfter;
    uint16_t backRed;  // the view's background colour: the file's, or the default before 4.01
  };
  // Method 3 becomes 11, 9 becomes 14 and 6 becomes 10. Projection kind 10 is kept, while 19 and
  // 200 become the standard view 7. A version text that is no number, \"x\", gets the same default
  // background as 4.00.
  const Case cases[] = {{"4.03", 10, 3, 11, 10, 0}, {"4.00", 19, 1 + 8, 14, 7, 33000}, {"x", 200, 6, 10, 7, 33000}};
  for (const Case& c : cases) {
    // Both calls get a writable copy of the 512-byte record, first FixEnv46Rec and then
    // ConvEnv46Rec. The outcome is read from the global environment record, not from this buffer.
    std::vector<uint8_t> rec(512);
    const std::string built = oldplan::Env46Record(c.version, c.kind, c.method);
    std::memcpy(rec.data(), built.data(), 512);
    FixEnv46Rec(rec.data());
    ConvEnv46Rec(rec.data());
    const uint8_t* env = Env3DRecBytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(env + 16)), "4.6") << c.version;
    // The 16 characters are compared without a terminator, because the version text follows
    // directly at offset 16.
    EXPECT_EQ(std::memcmp(env, "Product Windows ", 16), 0);
    EXPECT_EQ(At<int16_t>(env, 64), c.kindAfter) << c.version;
    EXPECT_EQ(GetView3DMethod(), c.methodAfter) << c.version;
    EXPECT_EQ(At<int16_t>(env, 412), 5) << "hidden-line bands out of range";
    EXPECT_EQ(At<uint16_t>(env, 64 + 184), c.backRed) << c.version;
    EXPECT_NEAR(At<float>(env, 64 + 152), 180.0f, 1e-3) << "the view angle in degrees";
    EXPECT_NEAR(At<float>(env, 64 + 208), 30.0f, 1e-3) << "the light altitude in degrees";
    EnvSettings s{};
    GetEnvSettings(&s);
    EXPECT_EQ(s.picWidth, 640);
    EXPECT_EQ(s.picHeight, 480);
    EXPECT_EQ(s.bkgPict, 0) << "background kind 1: no picture";
    EXPECT_EQ(s.skyColour[0], 1000);
    EXPECT_EQ(At<int16_t>(env, 64 + 230), 2) << "quality 1.0 is class 2";
    EXPECT_EQ(CurLight3D()->intensity, 70) << "the light intensity";
    // Only the first case keeps the projection kind of its file, so only there are the file's
    // projection reals compared.
    if (c.kindAfter == 10) {
      EXPECT_DOUBLE_EQ(At<double>(env, 72), 1.0) << "the eye";
      EXPECT_DOUBLE_EQ(At<double>(env, 72 + 48), 0.5) << "the vertical axis stored negated";
      EXPECT_NEAR(At<double>(env, 72 + 14 * 8), 90.0, 1e-9) << "the cone angle";
    }
  }

  // The font map holds at most the pairs whose count the database check can take.
  ClearFontRemap();
  for (int32_t i = 0; i < kMaxFontRemap; ++i) ASSERT_EQ(AddFontRemap(static_cast<int16_t>(i), 1), 0);
  // The map is full at this point; one more pair is refused with -1 and the count stays as it was.
  EXPECT_EQ(AddFontRemap(5, 1), -1);
  EXPECT_EQ(FontRemapCount(), kMaxFontRemap);
  ClearFontRemap();

  // Through the plan reader: section 60 of a 4100 plan.
  oldplan::Block b;
  ASSERT_EQ(Read(oldplan::HeaderBlock(b) + Sect(60, oldplan::Env46Record("4.03", 10, 4)) + oldplan::StoryEnd() +
                 oldplan::End()),
            0);
  EXPECT_EQ(GetView3DMethod(), 12);
}

// Reads an old plan, writes it in the current format, empties the stores and reads the new file.
// What comes back must equal the snapshots taken after the first read.
TEST_F(OldFontsAttrs, AWholePlanOpensSavesAsCurrentAndOpensAgain) {
  ASSERT_EQ(Read(oldplan::FontsAttrsOldPlan()), 0);
  const std::vector<std::string> layers = Names(kAttrLayer), pens = Names(kAttrPen);
  const std::vector<uint8_t> env = Env();
  const int16_t ref = CreateFile("new.pln");
  // WritePlanFileSections is given no file reference, so the file is made the current plan file
  // before the call and released again before it is closed.
  SetPlanRefNum(ref);
  PlanFileHeader written{};
  const std::string p = PName("new.pln");
  ASSERT_EQ(WritePlanFileSections(P(p), 7, 0, &written), 0);
  SetPlanRefNum(0);
  CloseFile(ref);
  ResetAttrStore();
  ResetEnv3D();
  ASSERT_EQ(ReadPlanFile(vol_, dir_, P(p), nullptr), 0);
  EXPECT_EQ(Names(kAttrLayer), layers);
  EXPECT_EQ(Names(kAttrPen), pens);
  // The date stamp is renewed by the writer.
  std::vector<uint8_t> now = Env();
  // Bytes 21 to 46 are copied from the snapshot, which takes the date stamp out of the comparison
  // while every other byte must still match.
  std::memcpy(now.data() + 21, env.data() + 21, 26);
  EXPECT_EQ(now, env);
}

TEST_F(OldFontsAttrs, DamagedSectionsFailAndLeaveTheOpenPlan) {
  // The open plan: its own layers, environment and tool defaults.
  ASSERT_EQ(Read(Plan(Sect(1008, oldplan::OldAttrSection("LAYE", oldplan::OldAttrRec("Mine", 1))) +
                      Sect(301, oldplan::OldEnv301(4, 13, 400, 300, false)))),
            0);
  ToolDefaults().obj[0].pen = 33;
  const std::vector<std::string> layers = Names(kAttrLayer);
  const std::vector<uint8_t> env = Env();

  std::vector<std::pair<std::string, std::string>> bad;
  const std::string good = oldplan::FontsAttrsOldPlan();
  // Every shorter prefix from the 512-byte header on must fail, also one that stops exactly
  // between two sections, because the closing section is then absent.
  for (size_t cut = 512; cut < good.size(); ++cut) bad.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  // Each length raised beyond its data.
  bad.emplace_back("a font name past its section",
                   Plan(Sect(1003, oldplan::OldFontEntry(50, "Geneva", 7)) + Sect(1008, "")));
  bad.emplace_back("a font section without its name's length", Plan(Sect(1003, std::string(70, '\0'))));
  std::string pens = oldplan::OldAttrSection("PEN ", oldplan::OldPen("A", 1, 0.1f, 0, 0, 0));
  // The head of an attribute section is 70 bytes, so 69 is one byte too few.
  bad.emplace_back("an attribute section shorter than its head", Plan(Sect(1012, pens.substr(0, 69))));
  std::string layer = oldplan::OldAttrSection("LTYP", oldplan::OldAttrRec("L", 1, std::string(8, '\0')));
  oldplan::Put16(&layer, 70 + 46, 500);  // segments beyond the record
  bad.emplace_back("line type segments beyond their record", Plan(Sect(1010, layer)));
  for (int16_t id : {277, 278, 279, 280}) {
    bad.emplace_back("section " + std::to_string(id) + " cut short",
                     Plan(Sect(id, oldplan::OldLibDefault(id, 1, 1, 1.0f, "x").substr(0, id == 279 ? 73 : 75))));
  }
  bad.emplace_back("an empty environment section", Plan(Sect(301, "")));
  bad.emplace_back("an environment section cut inside its record",
                   Plan(Sect(301, oldplan::OldEnv301(3, 11, 800, 600, false))).substr(0, 512 + 6 + 200));
  // Section 60 of a 4100 plan cut inside its record, and shorter than it.
  oldplan::Block b4100;
  const std::string env60 = oldplan::HeaderBlock(b4100) + Sect(60, oldplan::Env46Record("4.03", 10, 4)) +
                            oldplan::StoryEnd() + oldplan::End();
  // The cuts count from the start of section 60: 0 leaves the header alone, 6 only the section's
  // head, 300 ends inside the record, and 517 is one byte short of the full 6 + 512.
  for (size_t cut : {size_t{0}, size_t{6}, size_t{300}, size_t{517}}) {
    bad.emplace_back("section 60 cut at " + std::to_string(cut), env60.substr(0, oldplan::HeaderBlock(b4100).size() + cut));
  }
  bad.emplace_back("section 60 shorter than its record",
                   oldplan::HeaderBlock(b4100) + Sect(60, std::string(511, '\0')) + oldplan::StoryEnd() + oldplan::End());
  // All the damaged files are read against the same open plan, without a reset between them. A
  // failed read that changes a layer, the environment or the pen 33 therefore shows at once, under
  // the name of its case.
  for (const auto& [name, bytes] : bad) {
    EXPECT_NE(Read(bytes), 0) << name;
    EXPECT_EQ(Names(kAttrLayer), layers) << name;
    EXPECT_EQ(Env(), env) << name;
    EXPECT_EQ(ToolDefaults().obj[0].pen, 33) << name;
  }
}

}  // namespace
}  // namespace old_fonts_attrs_test

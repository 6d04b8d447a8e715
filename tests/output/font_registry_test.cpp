#include "output/font_registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_measure.h"
#include "dialogs/font_menus.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "support/fixture_fonts.h"
#include "support/test_output.h"

namespace font_registry_test {

namespace {

int16_t FamilyNamed(const char* name) {
  tb::Str255 p;
  tb::CopyCStringToPascal(name, p);
  int16_t id = 0;
  tb::GetFNum(p, &id);
  return id;
}

std::string NameOf(int16_t id) {
  char name[256] = "?";
  if (!FindFontNameById(false, id, name)) return "(none)";
  return name;
}

bool driverFills = false;
bool DriverFills() { return driverFills; }

class FontRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFonts();
    driverFills = false;
    folder_ = TestOutputPath("font_registry_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
    tb::CopyCStringToPascal("Font Prefs", file_);
  }
  void TearDown() override {
    SetVectFontHooks(VectFontHooks{});
    DisposeFonts();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool FileThere() const { return std::filesystem::exists(folder_ + "/Font Prefs"); }
  // A preference file holding the given 'SUBS' resources, ids 0, 1, ... in order.
  void WriteSubs(const std::vector<std::string>& records) {
    tb::FSSpec spec{};
    tb::FSMakeFSSpec(vol_, dir_, file_, &spec);
    tb::FSpCreateResFile(&spec, tb::FourCC("CVFP"), tb::FourCC("CVFP"), 0);
    ASSERT_EQ(tb::ResError(), tb::noErr);
    const int16_t saved = tb::CurResFile();
    const int16_t ref = tb::HOpenResFile(vol_, dir_, file_, tb::fsRdWrPerm);
    ASSERT_NE(ref, -1);
    tb::UseResFile(ref);
    int16_t id = 0;
    for (const std::string& r : records) {
      tb::Handle h = tb::NewHandle(static_cast<tb::Size>(r.size()));
      std::memcpy(*h, r.data(), r.size());
      const unsigned char empty[1] = {0};
      tb::AddResource(h, tb::FourCC("SUBS"), id++, empty);
    }
    tb::CloseResFile(ref);
    tb::UseResFile(saved);
  }
  static std::string Subs(float threshold, uint8_t kind, uint8_t smooth, const std::string& font,
                          const std::string& subst) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &threshold, 4);
    s[4] = static_cast<char>(kind);
    s[5] = static_cast<char>(smooth);
    return s + font + '\0' + subst + '\0';
  }
  struct Subst {
    int16_t kind = 0, font = 0;
    double threshold = 0, widthFactor = 0;
    bool smooth = false;
  };
  static Subst SubstOf(int16_t font) {
    Subst s;
    GetFontSubst(font, &s.kind, &s.font, &s.threshold, &s.smooth, &s.widthFactor);
    return s;
  }

  std::string folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  tb::Str255 file_{};
};

TEST_F(FontRegistry, MenuItemsMapToThePlotterFontTheDefaultVectorFontAndTheInstalledFonts) {
  ASSERT_GE(CountInstalledFonts(), 2);
  EXPECT_EQ(FontMenuToId(1), -1);
  EXPECT_EQ(FontMenuToId(2), -512);
  EXPECT_EQ(FontMenuToId(3), 0) << "the separator line";
  EXPECT_EQ(FontMenuToId(4), InstalledFontId(1));
  EXPECT_EQ(FontMenuToId(5), InstalledFontId(2));
  EXPECT_EQ(FontMenuToId(static_cast<int16_t>(CountStartupFonts() + 4)), 0);
  // Every installed font is found by its menu name, and its name by its id.
  int32_t cursor = 0;
  char name[256];
  int16_t slot = 0;
  while (NextFontName(&cursor, name)) {
    ++slot;
    int16_t id = 0;
    ASSERT_TRUE(FindFontByName(false, name, &id)) << name;
    EXPECT_EQ(NameOf(id), name);
    EXPECT_TRUE(IsInstalledFont(id));
  }
  EXPECT_EQ(slot, CountInstalledFonts());
  int16_t id = 0;
  EXPECT_FALSE(FindFontByName(false, "No Such Family", &id));
  EXPECT_FALSE(FindFontByName(true, "DejaVu Sans", &id)) << "no vector font of that name";
  EXPECT_EQ(NameOf(4321), "(none)");
}

TEST_F(FontRegistry, CapHeightIsTheHeightOfACapitalIAt48) {
  const int16_t dejavu = FamilyNamed("DejaVu Sans");
  ASSERT_NE(dejavu, 0);
  // DejaVu Sans has capitals of 1493 units in an em of 2048: 35 pixels at 48.
  EXPECT_NEAR(GetCapHeight(dejavu), 1493.0 * 48 / 2048, 1.0);
  EXPECT_EQ(GetCapHeight(dejavu), MeasureCapHeight(dejavu, 48));
  // Larger sizes are measured at 48 and scaled; the result is never below an eighth of the size.
  EXPECT_NEAR(MeasureCapHeight(dejavu, 200), GetCapHeight(dejavu) * 200.0 / 48, 200.0 / 48);
  EXPECT_GE(MeasureCapHeight(dejavu, 1), 0);
  EXPECT_GE(MeasureCapHeight(dejavu, 16), 2);
  // A font without a record takes the system font's height.
  EXPECT_EQ(GetCapHeight(tb::applFont), GetCapHeight(tb::systemFont));
  EXPECT_EQ(GetFontKind(dejavu), 'T');
}

// Fonts whose 'I' shows no ink (a symbol font's letters are blank glyphs): the cap height at 48
// comes from the ascent, descent and leading (800 of 800 + 200 + 200 units: two thirds of 48), and
// is never below 6 at 48 (an ascent of 50 of 1000 units).
TEST_F(FontRegistry, AFontWhoseCapitalIShowsNoInkTakesItsCapHeightFromItsMetrics) {
  const std::string fonts = folder_ + "/fonts";
  ASSERT_FALSE(WriteInklessCapitalFontFile(fonts, "MX Fixture Symbols", 800, 200, 200).empty());
  ASSERT_FALSE(WriteInklessCapitalFontFile(fonts, "MX Fixture Low Symbols", 50, 950, 0).empty());
  EXPECT_EQ(tb::AddFontFolderFamilies(fonts.c_str()), 2);
  const int16_t tall = FamilyNamed("MX Fixture Symbols"), low = FamilyNamed("MX Fixture Low Symbols");
  ASSERT_NE(tall, 0);
  ASSERT_NE(low, 0);
  // Listed as the start-up lists the system's families.
  DisposeFonts();
  InitFonts();
  EXPECT_EQ(NameOf(tall), "MX Fixture Symbols");
  ASSERT_NE(GetFontRec(tall), nullptr);
  EXPECT_NEAR(GetCapHeight(tall), 48.0 * 800 / 1200, 1.0);
  EXPECT_EQ(GetCapHeight(low), 6);
  // Other sizes are scaled from the same estimate.
  EXPECT_NEAR(MeasureCapHeight(tall, 96), 2.0 * GetCapHeight(tall), 2.0);
}

TEST_F(FontRegistry, DefaultSubstitutionFollowsTheDriver) {
  const int16_t font = FamilyNamed("DejaVu Sans");
  ASSERT_TRUE(IsDefaultFontSubst());
  Subst s = SubstOf(font);
  EXPECT_EQ(s.kind, kSubstVectorFont);
  EXPECT_EQ(s.threshold, 5.0);
  EXPECT_TRUE(s.smooth);
  EXPECT_EQ(s.font, GetFontRec(font)->vectSubst);
  VectFontHooks hooks{};
  hooks.driverFillsPolygons = DriverFills;
  SetVectFontHooks(hooks);
  driverFills = true;
  s = SubstOf(font);
  EXPECT_EQ(s.kind, kSubstOutlineText);
  EXPECT_EQ(s.font, -512);
  EXPECT_EQ(s.threshold, 0.0);

  // Once a record is set, fonts the table lacks go to the plotter's font.
  SetFontSubst(font, kSubstOutlineText, -512, 7.5, false);
  EXPECT_FALSE(IsDefaultFontSubst());
  s = SubstOf(FamilyNamed("DejaVu Serif"));
  EXPECT_EQ(s.kind, kSubstPlotterFont);
  EXPECT_EQ(s.widthFactor, 0.75);
  // The dialog's copy: Cancel puts the table back, OK keeps the change.
  SaveFontSubst();
  SetFontSubst(font, kSubstPlotterFont, -512, 1.0, true);
  EndFontSubstEdit(2);
  EXPECT_EQ(SubstOf(font).kind, kSubstOutlineText);
  SaveFontSubst();
  ClearFontSubst();
  EndFontSubstEdit(1);
  EXPECT_TRUE(IsDefaultFontSubst());
}

TEST_F(FontRegistry, PreferenceFileKeepsTheTableAndDefaultModeLeavesNoFile) {
  const int16_t font = FamilyNamed("DejaVu Serif");
  SetFontSubst(font, kSubstOutlineText, -512, 7.5, false);
  WriteFontSubstFileAt(vol_, dir_, file_);
  ASSERT_TRUE(FileThere());
  ClearFontSubst();
  ReadFontSubstFileAt(vol_, dir_, file_);
  ASSERT_EQ(CountFontSubst(), 1);
  const Subst s = SubstOf(font);
  EXPECT_EQ(s.kind, kSubstOutlineText);
  EXPECT_EQ(s.font, -512);
  EXPECT_EQ(s.threshold, 7.5);
  EXPECT_FALSE(s.smooth);

  // Writing in default mode deletes the old file and writes none.
  ClearFontSubst();
  WriteFontSubstFileAt(vol_, dir_, file_);
  EXPECT_FALSE(FileThere());
  // A missing file gives the default substitution.
  SetFontSubst(font, kSubstPlotterFont, -512, 5.0, true);
  ReadFontSubstFileAt(vol_, dir_, file_);
  EXPECT_TRUE(IsDefaultFontSubst());
}

TEST_F(FontRegistry, SubsRecordsOfMissingFontsAreSkippedAndMissingVectorFontsOfVectorSubstitutionsBecomeOutlineText) {
  const int16_t serif = FamilyNamed("DejaVu Serif");
  const int16_t mono = FamilyNamed("DejaVu Sans Mono");
  std::string unterminated = Subs(5.0f, 2, 1, "DejaVu Sans", "Pagemonde");
  unterminated.pop_back();
  WriteSubs({Subs(5.0f, 2, 1, "No Such Family", "Pagemonde"),  // font not installed
             Subs(3.0f, 2, 1, "DejaVu Serif", "No Such Vector Font"),
             Subs(4.0f, 1, 0, "dejavu sans mono", ""),  // names compare without case
             Subs(4.0f, 9, 0, "DejaVu Sans", ""),       // no such kind
             unterminated});
  ReadFontSubstFileAt(vol_, dir_, file_);
  EXPECT_EQ(CountFontSubst(), 2);
  Subst s = SubstOf(serif);
  EXPECT_EQ(s.kind, kSubstOutlineText);
  EXPECT_EQ(s.font, -512);
  EXPECT_EQ(s.threshold, 3.0);
  s = SubstOf(mono);
  EXPECT_EQ(s.kind, kSubstPlotterFont) << "the plotter's font needs no vector font: the record keeps its kind";
  EXPECT_FALSE(s.smooth);
  EXPECT_EQ(SubstOf(FamilyNamed("DejaVu Sans")).kind, kSubstPlotterFont) << "not in the table";
}

TEST_F(FontRegistry, StoredFontsMapToInstalledFontsOrToSubstitutesUnderTheirNames) {
  const int16_t serif = FamilyNamed("DejaVu Serif");
  int16_t id = 0;
  EXPECT_FALSE(MapStoredFont(serif, 0, "DejaVu Serif", "DejaVu Serif", &id)) << "the same font";
  EXPECT_TRUE(MapStoredFont(77, 0, "DejaVu Serif", "dejavu serif", &id));
  EXPECT_EQ(id, serif);
  // The same face name of another character set is another font: a substitute is registered.
  const int16_t before = CountInstalledFonts();
  ASSERT_TRUE(MapStoredFont(serif, 238, "DejaVu Serif CE", "DejaVu Serif", &id));
  EXPECT_NE(id, serif);
  EXPECT_EQ(CountInstalledFonts(), before + 1);
  EXPECT_EQ(NameOf(id), "DejaVu Serif CE");
  int16_t charset = 0;
  char face[256];
  ASSERT_TRUE(GetFontFaceName(id, &charset, face));
  EXPECT_EQ(charset, 238);
  EXPECT_STREQ(face, "DejaVu Serif");
  EXPECT_EQ(FamilyNamed("DejaVu Serif"), serif) << "the installed family keeps its name and number";

  // By name: a missing font becomes a substitute under its stored name, once.
  int16_t missing = 0;
  ASSERT_TRUE(MapStoredFontName(41, "Font Of Another Machine", false, &missing));
  EXPECT_NE(missing, 41);
  EXPECT_EQ(NameOf(missing), "Font Of Another Machine");
  EXPECT_EQ(GetFontKind(missing), 'T') << "drawn with an outline font";
  int16_t again = 0;
  EXPECT_TRUE(MapStoredFontName(41, "font of another machine", false, &again));
  EXPECT_EQ(again, missing);
  EXPECT_FALSE(MapStoredFontName(missing, "Font Of Another Machine", false, &again));
  EXPECT_FALSE(MapStoredFontName(-512, "Pagemonde", false, &again)) << "vector fonts keep their ids";
  // Substitutes are not in the font menus: those list the fonts known at start-up.
  EXPECT_EQ(FontMenuToId(static_cast<int16_t>(CountStartupFonts() + 4)), 0);
}


int16_t PortSize() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port != nullptr ? port->txSize : int16_t{-1};
}

// A one-bit offscreen port made current for the test and the height of the ink drawn into it.
class CapPort {
 public:
  CapPort() {
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::NewGWorld(&world_, 1, &kBounds, nullptr, nullptr, 0);
    if (world_ != nullptr) {
      tb::SetGWorld(world_, nullptr);
      tb::EraseRect(&kBounds);
    }
  }
  ~CapPort() {
    tb::SetGWorld(savedPort_, savedDevice_);
    if (world_ != nullptr) tb::DisposeGWorld(world_);
  }
  bool ok() const { return world_ != nullptr; }
  // Rows from the highest to the lowest with any black pixel (0 without ink).
  int InkHeight() const {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world_);
    const int rowBytes = pm.rowBytes & tb::kRowBytesMask;
    const auto* base = reinterpret_cast<const uint8_t*>(pm.baseAddr);
    int top = -1, bottom = -1;
    for (int y = 0; y < kBounds.bottom; ++y) {
      for (int b = 0; b < rowBytes; ++b) {
        if (base[y * rowBytes + b] != 0) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
      }
    }
    return top < 0 ? 0 : bottom - top + 1;
  }
  static constexpr tb::Rect kBounds{0, 0, 300, 600};

 private:
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// Text sizes are cap heights: a capital 'I' set with SetTextSizeByCap(h) is h pixels high in any
// font, widths scale with the size, and neither measurement leaves the port's text settings changed.
TEST_F(FontRegistry, TextSizesByCapHeightGiveCapitalsOfThatHeightAndWidthsToScale) {
  const int16_t dejavu = FamilyNamed("DejaVu Sans");
  const int16_t serif = FamilyNamed("DejaVu Serif");
  ASSERT_NE(dejavu, 0);
  ASSERT_NE(serif, 0);
  CapPort port;
  ASSERT_TRUE(port.ok());
  for (const int16_t font : {dejavu, serif}) {
    for (const double h : {12.0, 30.0, 75.0}) {
      SCOPED_TRACE("font " + NameOf(font) + " at " + std::to_string(h));
      tb::EraseRect(&CapPort::kBounds);
      tb::TextFont(font);
      tb::TextFace(tb::normal);
      SetTextSizeByCap(h);
      EXPECT_EQ(CurrentCapTextSize(), h);
      EXPECT_DOUBLE_EQ(CapHeightRatio(), 48.0 / GetCapHeight(font));
      EXPECT_EQ(PortSize(), std::lround(h * 48.0 / GetCapHeight(font)));
      tb::MoveTo(10, 250);
      DrawTextRun("I", 1);
      // The 'I' is measured at 48 and rounded there: at most a pixel per 24 of height off.
      EXPECT_NEAR(port.InkHeight(), h, 1.0 + h / 24.0);

      const int16_t sizeBefore = PortSize();
      const bool fractBefore = tb::GetFractEnable();
      const int32_t w = TextWidthAtCap("Murvidax", 8);
      EXPECT_EQ(PortSize(), sizeBefore);
      EXPECT_EQ(tb::GetFractEnable(), fractBefore);
      // The width drawn at the set (whole) size agrees with the width at cap height scaled by the
      // size's rounding, within the hinting of small sizes; twice the size measures twice the width.
      const double rounding = sizeBefore / (h * 48.0 / GetCapHeight(font));
      EXPECT_NEAR(tb::TextWidth("Murvidax", 0, 8), w * rounding, 2.0 + w * 0.04);
      const double at = MeasureTextAtCap("Murvidax", font, tb::normal, h);
      EXPECT_NEAR(at, w, 1.0);
      EXPECT_NEAR(MeasureTextAtCap("Murvidax", font, tb::normal, 2 * h), 2 * at, 1e-9);
      EXPECT_EQ(PortSize(), sizeBefore);
    }
  }
  // Sizes that give no text size at all are clamped to 1 and 32767.
  const struct {
    double h;
    int16_t size;
  } clamps[] = {{0.0, 1}, {-5.0, 1}, {std::nan(""), 1}, {1e9, 32767}};
  for (const auto& c : clamps) {
    SetTextSizeByCap(c.h);
    EXPECT_EQ(PortSize(), c.size) << c.h;
  }
  EXPECT_EQ(TextWidthAtCap("", 0), 0);
  EXPECT_EQ(TextWidthAtCap(nullptr, 4), 0);
  EXPECT_EQ(MeasureTextAtCap("", dejavu, tb::normal, 10.0), 0.0);
}

// Without a current port sizes are only remembered and widths are 0; the cap height is the one of
// font 0's record.
TEST_F(FontRegistry, WithoutAPortSizesAreRememberedAndNothingIsMeasured) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(nullptr);
  SetTextSizeByCap(20.0);
  EXPECT_EQ(CurrentCapTextSize(), 20.0);
  EXPECT_EQ(TextWidthAtCap("I", 1), 0);
  EXPECT_EQ(MeasureTextAtCap("I", 0, tb::normal, 20.0), 0.0);
  EXPECT_DOUBLE_EQ(CapHeightRatio(), 48.0 / GetCapHeight(0));
  SetRealTextSize(12.0);
  EXPECT_EQ(MeasureTextWidth(0, 0, 1.5707963267948966, 10.0, "I"), 0.0);
  tb::SetPort(saved);
}

}  // namespace

}  // namespace font_registry_test

// The rules of the start that need no running program: the version rule of national libraries, the
// choice of the language list, the start flags of the start-up warning, the emulation's number
// conversion and the element record sizes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "database/element_tables.h"
#include "platform/emulation/window_limits.h"
#include "shell/app/app_main.h"
#include "shell/app/program_entry.h"

namespace startup_rules_test {

namespace {

TEST(NationalLibraryVersion, ReleaseWordBFitsAnyReleaseOfTheSameVersion) {
  struct Case {
    const char* library;
    const char* program;
    bool fits;
  };
  const Case cases[] = {
      {"5.1 B3 x", "5.1 R4 x", true},     // a B release fits the same version number
      {"5.1 R4 (Murvidax)", "5.1 R4 (Murvidax)", true},
      {"5.1 R4 y", "5.1 R4", true},       // only the library needs a third word
      {"5.1 R3 x", "5.1 R4 x", false},    // another release word
      {"5.2 B3 x", "5.1 R4 x", false},    // another version number, B or not
      {"5.1 B3", "5.1 R4 x", false},      // two words only
      {"5.1 R4", "5.1 R4 x", false},
      {"5.1", "5.1 R4 x", false},         // no blank at all
      {"5.1 R4 x", "5.1", false},
      {"5.10 B3 x", "5.1 R4 x", false},   // words compare whole
      {"5.1 RR4 x", "5.1 R4 x", false},
      {"", "5.1 R4 x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionStringsFit(c.library, c.program), c.fits) << c.library << " / " << c.program;
  }
}

TEST(LanguageList, OkTakesTheRowsDataAndWithoutARowTheFirstCandidate) {
  // The list is sorted: row 0 shows candidate 2, row 1 candidate 0, row 2 candidate 1.
  const int rowData[] = {2, 0, 1};
  EXPECT_EQ(LangSelectResult(false, 0, rowData, 3), 2);
  EXPECT_EQ(LangSelectResult(false, 2, rowData, 3), 1);
  EXPECT_EQ(LangSelectResult(false, -1, rowData, 3), 0) << "OK without a selected row chooses candidate 0";
  EXPECT_EQ(LangSelectResult(false, 3, rowData, 3), 0);
  EXPECT_EQ(LangSelectResult(true, 1, rowData, 3), -1) << "closing the window chooses nothing";
}

TEST(StartWarning, ShownOnlyForCoveredFlagsThatDifferFromTheSavedOnes) {
  EXPECT_EQ(kStartWarningMask, 0x67C7C);
  struct Case {
    int32_t flags;
    int32_t saved;
    bool shown;
  };
  const Case cases[] = {
      {0, 0, false},
      {kStartFlagVirtualMemory, 0, false},  // 0x80 alone never
      {kStartFlagNoQuickTime, 0, false},    // 0x100 alone never
      {kStartFlagVirtualMemory | kStartFlagNoQuickTime, 0, false},
      {kStartFlagNoAddOns, 0, true},
      {kStartFlagNoAddOns, kStartFlagNoAddOns, false},  // as saved: not again
      {kStartFlagNoAddOns | kStartFlagVirtualMemory, kStartFlagNoAddOns, false},
      {kStartFlagNoAddOns | kStartFlagNoJPEG, kStartFlagNoAddOns, true},
      {kStartFlagNoJPEG, kStartFlagNoAddOns | kStartFlagNoJPEG, true},
      {kStartFlagLowScratchSpace | kStartFlagNoDataFile | kStartFlagDriverFailed | kStartFlagNoOutlineFonts, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeedStartWarning(c.flags, c.saved), c.shown) << std::hex << c.flags << " saved " << c.saved;
  }
  EXPECT_EQ(StartWarningFlags(0x7FFFFFFF), 0x67C7C);
}

TEST(EmulationNumbers, DoubleToLongRoundsHalfAwayAndClampsFirst) {
  EXPECT_EQ(emu::DoubleToLong(2.5), 3);
  EXPECT_EQ(emu::DoubleToLong(-2.5), -3);
  EXPECT_EQ(emu::DoubleToLong(2.4999), 2);
  EXPECT_EQ(emu::DoubleToLong(1e300), INT32_MAX);
  EXPECT_EQ(emu::DoubleToLong(-1e300), INT32_MIN);
  EXPECT_EQ(emu::DoubleToLong(2147483647.4), INT32_MAX);
  EXPECT_EQ(emu::DoubleToLong(INFINITY), INT32_MAX);
  EXPECT_EQ(emu::DoubleToLong(NAN), 0);
}

TEST(ElementRecordSizes, AreTheSizesTheStartFixes) {
  // In handle-slot order: Node, Wall, Wall2, Colu, Gable, Wind, Door, Symb, Light, Ceil, OldRoof,
  // Room, NewRoof, Label, Dim, DimElem, LevDim, RadDim, AngDim, ElDim, WinDim, Note, Word, Hatch,
  // Line, Arc, Circ, Spline, Arrow, Hot, PictObj, CutPlane, Camera, CamSet, VirtSy, Group.
  const int16_t sizes[kElemTableNum] = {72,  296, 400, 240, 96,  192, 192, 216, 216, 192, 208, 344,
                                        240, 280, 128, 208, 168, 224, 352, 144, 184, 168, 136, 192,
                                        120, 208, 208, 120, 120, 80,  112, 320, 240, 120, 216, 152};
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    EXPECT_EQ(GetElemTableInfoAt(slot).recSize, sizes[slot]) << GetElemTableInfoAt(slot).name;
  }
}

}  // namespace

}  // namespace startup_rules_test

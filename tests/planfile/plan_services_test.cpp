#include "planfile/plan_services.h"

#include <cstring>
#include <string>

#include "base/byte_order.h"
#include "base/code_pages.h"
#include "plan_file_fixture.h"
#include "planfile/plan_fonts.h"
#include "planfile/plan_save.h"
#include "planfile/plan_stream.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "settings/plan_settings.h"

namespace {

class PlanServices : public PlanFileFixture {
 protected:
  void SetUp() override {
    PlanFileFixture::SetUp();
    ResetPlanSettings();
    ClearFontRemap();
  }
  void TearDown() override {
    ClearFontRemap();
    ResetPlanSettings();
    PlanFileFixture::TearDown();
  }
  static int16_t FontNamed(const char* name) {
    tb::Str255 p;
    tb::CopyCStringToPascal(name, p);
    int16_t id = 0;
    tb::GetFNum(p, &id);
    return id;
  }
  // The font table as this machine writes it, the fonts given as the plan's default fonts, read
  // back into the font map; bigEndian: the same section as the Macintosh writes it.
  void WriteAndMap(int16_t a, int16_t b, bool bigEndian) {
    PlanSettings().fonts[0] = a;
    PlanSettings().fonts[1] = b;
    PlanSettings().fonts[2] = a;
    const int16_t ref = CreateFile("fonts");
    SetPlanRefNum(ref);
    ASSERT_EQ(WriteFontTableSect(), 0);
    SetPlanRefNum(0);
    CloseFile(ref);
    std::string bytes = HostRead("fonts");
    if (bigEndian) {
      const int32_t n = GetLongAt(bytes.data() + 6);
      SwapShort(bytes.data());
      SwapLong(bytes.data() + 2);
      SwapValues(bytes.data() + 6, 4, 3);
      SwapValues(bytes.data() + 18, 2, n);
      HostWrite("fonts", bytes);
    }
    const int16_t r = OpenFile("fonts");
    SetSwapOnRead(bigEndian);
    ASSERT_EQ(BuildFontRemap(r), 0);
    SetSwapOnRead(false);
    CloseFile(r);
  }
};

TEST_F(PlanServices, FontsOfThePlanFindTheirLocalFontsByName) {
  const int16_t a = FontNamed("Arial");
  const int16_t b = FontNamed("Times New Roman");
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  ASSERT_NE(a, b);
  for (bool big : {false, true}) {
    WriteAndMap(a, b, big);
    EXPECT_EQ(FontRemapCount(), 2) << big;
    EXPECT_EQ(RemapFont(a), a) << big;
    EXPECT_EQ(RemapFont(b), b) << big;
    EXPECT_EQ(OldFontScript(a), FontToScript(a)) << big;
    // A font the map does not know takes the system script.
    EXPECT_EQ(RemapFont(12345), 0);
    EXPECT_EQ(OldFontScript(12345), static_cast<int16_t>(tb::GetScriptManagerVariable(18)));
    int16_t script = -1;
    EXPECT_EQ(GetPlanFontScript(12345, &script), GetSystemScript());
  }
}

}  // namespace

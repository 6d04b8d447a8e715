// The plan files' clipboard formats after start-up: the plan data and the seven attribute kinds are
// declared under their names, the picture records take the emulation's own formats, and every
// record keeps the file id under which clipboard files store it.
#include "planfile/clip_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/emulation/clip_formats.h"

namespace plan_clip_formats_test {

namespace {

std::string Registered(int32_t id) {
  char name[100] = "";
  w32::GetClipboardFormatNameA(static_cast<uint32_t>(id), name, sizeof name);
  return name;
}

TEST(PlanClipFormats, StartUpDeclaresThePlanAndAttributeTypesUnderTheirFileIds) {
  RegisterClipTypes();
  EXPECT_EQ(ClipFormat(kClipMetafile).winId, 3);
  EXPECT_EQ(ClipFormat(kClipMetafile).fileId, 3);
  EXPECT_EQ(ClipFormat(kClipPictComment).winId, static_cast<int32_t>(emu::CF_PICTCOMMENT));
  EXPECT_EQ(ClipFormat(kClipPictComment).fileId, 0xD005);
  for (int r : {kClipPrivate1, kClipPrivate2}) EXPECT_EQ(ClipFormat(r).winId, static_cast<int32_t>(emu::CF_MXDATA));
  EXPECT_EQ(ClipFormat(kClipPrivate1).fileId, 0xD001);
  EXPECT_EQ(ClipFormat(kClipPrivate2).fileId, 0xD002);
  const ClipFormatRec& plan = ClipFormat(kClipPlanData);
  EXPECT_EQ(plan.fileId, 0xD003);
  EXPECT_EQ(Registered(plan.winId), "Murvidax Plan");
  EXPECT_EQ(emu::DataTypeOfFormat(static_cast<uint32_t>(plan.winId)), tb::FourCC("PLAN"));
  const char* const types[] = {"LAYE", "LTYP", "FILL", "PEN_", "CW55", "MAT#", "CWAL"};
  for (int i = 0; i < kClipAttrFormatCount; ++i) {
    const ClipFormatRec& a = ClipAttrFormat(i);
    EXPECT_EQ(a.fileId, 0xC001 + i);
    EXPECT_EQ(Registered(a.winId), std::string("Murvidax Attribute ") + types[i]);
    EXPECT_EQ(std::string(a.name), Registered(a.winId));
  }
  // A second start-up step gives the same ids.
  const int32_t id = plan.winId;
  RegisterClipTypes();
  EXPECT_EQ(ClipFormat(kClipPlanData).winId, id);
}

}  // namespace

}  // namespace plan_clip_formats_test

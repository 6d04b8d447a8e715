// A tool add-on as a user installs one: the sample tool add-on copied into the user's add-on folder
// brings a tool after the 26 built-in ones. The toolbox shows its button with the add-on's bitmap
// #1001 (red above blue), its library-part kind answers with the add-on's kind name, a click on the
// button makes it the current tool and the tool's settings item in the Options menu names that
// kind. A refused copy (others may write it) brings no tool.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "shell/dde_link.h"
#include "tools/loop_tools.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"

namespace tool_addon_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kAddOnTool = 27;
constexpr int16_t kOptionsMenu = 131, kSettingsItem = 22;

std::string ItemText(int16_t menuId, int16_t item) {
  tb::MenuHandle menu = tb::GetMenuHandle(menuId);
  if (menu == nullptr) return "";
  unsigned char text[256];
  tb::GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The colour the toolbox shows at a fraction of the button's icon area (its cell inset by the
// button's edge and the icon's margin), 0xBBGGRR00.
uint32_t ButtonPixel(int16_t tool, double fx, double fy) {
  const ToolEntry e = GetToolEntry(tool);
  tb::Rect r = e.rect;
  tb::InsetRect(&r, 2, 2);
  const tb::Point p{static_cast<int16_t>(r.top + fy * (r.bottom - r.top)), static_cast<int16_t>(r.left + fx * (r.right - r.left))};
  return e2e::WindowPixel(PaletteWin(kToolboxPalette), p);
}

void ToolboxShown();

void ToolboxThenClick() {
  // The palettes are drawn once the start-up's updates have been handled.
  e2e::Pause(30);
  Then(ToolboxShown);
}

void ToolboxShown() {
  Finding("tools", ToolCount());
  const ToolEntry e = GetToolEntry(kAddOnTool);
  Finding("button", tb::EmptyRect(&e.rect) ? 0 : 1);
  Finding("base tool", e.kind);
  Finding("part kind", e.libPartKind);
  Finding("upper", ButtonPixel(kAddOnTool, 0.5, 0.2));
  Finding("lower", ButtonPixel(kAddOnTool, 0.5, 0.8));
  LinkFileKind rec{};
  if (MakeLinkFileKind(ToolLibPartKind(kAddOnTool), &rec)) {
    Finding("kind name", rec.kindName);
    Finding("part file type", std::string(reinterpret_cast<const char*>(&rec.fileType2), 4));
  }
  if (!e2e::ClickTool(kAddOnTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("current", ToolCode());
    Finding("settings item", ItemText(kOptionsMenu, kSettingsItem));
    // Pressed, the button still shows the add-on's bitmap.
    Finding("pressed upper", ButtonPixel(kAddOnTool, 0.5, 0.2));
    Finding("pressed lower", ButtonPixel(kAddOnTool, 0.5, 0.8));
    e2e::QuitByMenu();
  });
}

void Install(const std::string& sample, const std::string& folder, const std::string& name) {
  const std::string from = std::string(std::getenv("MX_SAMPLE_ADDONS")) + "/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(from + sample, folder + "/" + name);
  std::filesystem::copy_file(from + "._" + sample, folder + "/._" + name);
}

constexpr uint32_t kRed = 0x0000FF00, kBlue = 0xFF000000;

class ToolAddOnProgram : public e2e::ProgramTest {};

TEST_F(ToolAddOnProgram, AnInstalledToolAddOnShowsItsButtonAndBecomesTheCurrentTool) {
  ASSERT_NE(std::getenv("MX_SAMPLE_ADDONS"), nullptr);
  const std::string home = e2e::NewHome("tool-addon");
  const std::string folder = home + "/.local/share/murvidax/Add-Ons";
  Install("sample_tool.so", folder, "Sample Tool.so");
  // A copy that others may write is refused: it brings no second tool.
  Install("sample_tool.so", folder, "writable.so");
  chmod((folder + "/writable.so").c_str(), 0666);
  for (const std::string& f : {home + "/.local/share/murvidax", folder}) chmod(f.c_str(), 0755);
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult r = Run(ToolboxThenClick, options);
  EXPECT_EQ(r.Int("tools"), 27) << "one tool after the built-in ones\n" << r.Describe();
  ASSERT_EQ(r.Int("button"), 1) << r.Describe();
  EXPECT_EQ(r.Int("base tool"), 7) << "a tool of object parts uses the object tool's input\n" << r.Describe();
  EXPECT_EQ(r.Int("part kind"), 13) << "its library default is 12 + its tool number\n" << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("upper")), kRed) << "the icon's upper half\n" << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("lower")), kBlue) << "the icon's lower half\n" << r.Describe();
  EXPECT_EQ(r.Get("kind name"), "Sample Part") << r.Describe();
  EXPECT_EQ(r.Get("part file type"), "MYSG") << "'GSYM' in the byte order of the machine\n" << r.Describe();
  EXPECT_EQ(r.Int("current"), kAddOnTool) << r.Describe();
  EXPECT_NE(r.Get("settings item").find("Sample Part"), std::string::npos) << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("pressed upper")), kRed) << r.Describe();
  EXPECT_EQ(static_cast<uint32_t>(r.Int("pressed lower")), kBlue) << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

TEST_F(ToolAddOnProgram, WithoutToolAddOnsTheToolboxHasTheBuiltInToolsOnly) {
  const e2e::RunResult r = Run([] {
    Finding("tools", ToolCount());
    const ToolEntry e = GetToolEntry(kAddOnTool);
    Finding("button", tb::EmptyRect(&e.rect) ? 0 : 1);
    e2e::QuitByMenu();
  });
  EXPECT_EQ(r.Int("tools"), 26) << r.Describe();
  EXPECT_EQ(r.Int("button"), 0) << r.Describe();
  EXPECT_TRUE(r.exited) << r.Describe();
}

}  // namespace

}  // namespace tool_addon_program_test

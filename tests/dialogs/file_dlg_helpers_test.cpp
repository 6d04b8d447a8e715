// The file dialogs' helpers: the content test of each file kind (reading only the bytes it needs),
// links standing for shortcuts, the rules that make a typed name storable, save paths, option kinds,
// emptying a folder tree without following links, the preview's version row and picture fitting, and
// the save question that asks nothing for an unchanged document.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/file_dlg_services.h"
#include "dialogs/files/file_preview.h"
#include "dialogs/save_questions.h"
#include "planfile/plan_header.h"
#include "render/picture_files.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/misc.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/modules.h"
#include "platform/win32/template_builder.h"
#include "support/alert_rig.h"
#include "support/bitmap_pictures.h"
#include "support/fresh_home.h"

namespace file_dlg_helpers_test {

namespace {

class FileDlgHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<FreshHome>("filedlg");
    ASSERT_EQ(InitFileRefs(), 0);
    folder_ = home_->Root() + "/files";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    FileDlgServices s{};
    s.readPlanHead = [](int16_t refNum, int32_t* version, int16_t* type, uint16_t* order, char* name) {
      PlanFileHeader h{};
      const int16_t err = ReadPlanFileHeader(refNum, &h);
      if (err != 0) return err;
      *version = h.version;
      *type = h.sourceKind;
      *order = h.byteOrder;
      std::memcpy(name, h.docName, 32);
      return int16_t{0};
    };
    SetFileDlgServices(s);
    SetKindOutputRunning(false);
  }
  void TearDown() override {
    ResetFileDlgServices();
    SetKindOutputRunning(false);
    DisposeFileRefs();
    home_.reset();
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder_ + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
    return Win(name);
  }
  std::string Win(const std::string& name) const { return emu::HostPathToWin(folder_ + "/" + name); }
  static std::string PlanHeader(int32_t version, int16_t sourceKind) {
    PlanFileHeader h{};
    h.byteOrder = kByteOrderWindows;
    h.headerRev = kPlanHeaderRev;
    h.version = version;
    h.sourceKind = sourceKind;
    std::strcpy(h.docName, "stored name");
    return std::string(reinterpret_cast<const char*>(&h), sizeof h) + std::string(64, '\0');
  }
  static bool Fits(const std::string& path, int16_t kind) {
    char name[260];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    return FileMatchesKind(nullptr, name, kind, true);
  }
  std::unique_ptr<FreshHome> home_;
  std::string folder_;
};

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

TEST_F(FileDlgHelpers, EachKindIsToldByTheBytesItNeeds) {
  std::string emf(40, 'x');
  emf += Bytes({0x20, 0x45, 0x4D, 0x46});
  const struct {
    const char* name;
    std::string bytes;
    int16_t kind;
    bool fits;
  } cases[] = {
      {"old.mvp", PlanHeader(4100, 0), 7, true},
      {"new.mvp", PlanHeader(5200, 0), 7, false},
      {"cur.mvp", PlanHeader(5100, 0), 8, true},
      {"short.mvp", "WW", 7, false},
      {"module.mvp", PlanHeader(5100, 2), 20, true},
      // A plan module is picture data, or a plan of the current format (a plan of lines).
      {"plain.mvp", PlanHeader(5100, 0), 20, true},
      {"future.mvp", PlanHeader(5200, 0), 20, false},
      {"section.mvp", PlanHeader(5100, 1), 20, false},
      {"a.bmp", "BM and more", 50, true},
      {"b.bmp", "MB", 50, false},
      {"c.bmp", "B", 50, false},
      {"intel.tif", Bytes({0x49, 0x49, 42, 0}), 52, true},
      {"motorola.tif", Bytes({0x4D, 0x4D, 0x00, 0x2A}), 52, true},
      {"mixed.tif", Bytes({0x49, 0x49, 0x00, 0x2A}), 52, false},
      {"cut.tif", "II", 52, false},
      {"a.jpg", Bytes({0xFF, 0xD8, 0xFF}), 53, true},
      {"b.jpg", Bytes({0xD8, 0xFF}), 53, false},
      {"a.gif", "GIF89a", 54, true},
      {"b.gif", "GIF", 54, false},
      {"a.emf", emf, 55, true},
      {"cut.emf", emf.substr(0, 43), 55, false},
      {"a.wmf", Bytes({0xD7, 0xCD, 0xC6, 0x9A}), 63, true},
      {"b.wmf", Bytes({0x9A, 0xC6, 0xCD, 0xD7}), 63, false},
      {"a.qzl", "line one\nline two", 28, true},
      {"b.qzl", std::string(300, 'x'), 28, false},
      {"c.qzl", std::string(260, 'x') + "\n", 28, false},
      {"d.qzl", std::string(259, 'x') + "\r", 28, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fits(Write(c.name, c.bytes), c.kind), c.fits) << c.name << " as kind " << c.kind;
  }
  EXPECT_FALSE(Fits(Win("missing.bmp"), 50)) << "a file that cannot be opened fails quietly";
}

TEST_F(FileDlgHelpers, ALinkToAFolderPassesEveryKindAndALinkToAFileIsFollowed) {
  ASSERT_EQ(mkdir((folder_ + "/target").c_str(), 0700), 0);
  ASSERT_EQ(symlink((folder_ + "/target").c_str(), (folder_ + "/folder.bmp").c_str()), 0);
  Write("real.bmp", "BM");
  ASSERT_EQ(symlink((folder_ + "/real.bmp").c_str(), (folder_ + "/shortcut.bmp").c_str()), 0);
  for (int16_t kind : {7, 28, 50, 53}) EXPECT_TRUE(Fits(Win("folder.bmp"), kind)) << kind;
  EXPECT_TRUE(Fits(Win("shortcut.bmp"), 50));
  EXPECT_FALSE(Fits(Win("shortcut.bmp"), 54));
}

TEST_F(FileDlgHelpers, TheNameStoredInAPlanIsCutTo31) {
  std::string bytes = PlanHeader(5100, 0);
  std::memcpy(&bytes[offsetof(PlanFileHeader, docName)], "a name of more than thirty-one characters", 32);
  Write("named.mvp", bytes);
  SetDlgCurFolder(emu::HostPathToWin(folder_).c_str());
  const char* inner = GetFileInnerName(nullptr, "named.mvp", 7);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(std::strlen(inner), 31u);
  EXPECT_EQ(GetFileInnerName(nullptr, "named.mvp", 50), nullptr) << "pictures store no name";
  SetDlgCurFolder("");
}

TEST_F(FileDlgHelpers, TypedNamesBecomeStorable) {
  const struct {
    int16_t kind;
    const char* in;
    bool output;
    const char* out;
  } cases[] = {
      {0, "a*b?c", false, "a#b_c"},
      {0, "x:y|z", false, "x_y_z"},
      {7, "house.mvp", false, "house"},
      {7, "house.MVP", false, "house"},
      {7, ".mvp", false, ".mvp"},
      {0, "abcdefghijklmnopqrstuvwxyz0123456789", false, "abcdefghijklmnopqrstuvwxyz0"},
      {0, "abcdefghijklmnopqrstuvwxyz0123456789", true, "abcdefghijklmnopqrstuv"},
  };
  for (const auto& c : cases) {
    SetKindOutputRunning(c.output);
    char name[260];
    char copy[260] = "";
    std::snprintf(name, sizeof name, "%s", c.in);
    CleanDlgFileName(c.kind, name, copy);
    EXPECT_STREQ(name, c.out) << c.in;
    EXPECT_STREQ(copy, c.out) << c.in;
  }
}

TEST_F(FileDlgHelpers, ASavePathDropsRepeatedCopiesOfTheExtension) {
  char folder[260] = "\\plans";
  char name[260] = "house.mvp.MVP.mvp";
  char base[260] = "";
  ASSERT_TRUE(BuildSavePath(folder, name, ".mvp", base));
  EXPECT_STREQ(base, "house");
  EXPECT_STREQ(name, "house.mvp");
  EXPECT_STREQ(folder, "\\plans\\house.mvp");
  char longFolder[260];
  std::snprintf(longFolder, sizeof longFolder, "\\%s", std::string(250, 'f').c_str());
  char longName[260] = "name";
  EXPECT_FALSE(BuildSavePath(longFolder, longName, ".mvp", base)) << "no path beyond 259 characters";
  EXPECT_FALSE(BuildSavePath(nullptr, longName, ".mvp", base));
}

TEST_F(FileDlgHelpers, KindsAndTheirClasses) {
  int16_t kind = 0;
  EXPECT_EQ(RecogniseFileKind("\\plans\\a.mvp", &kind, 0, nullptr), 1);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(RecogniseFileKind("\\plans\\noext", &kind, 0, nullptr), 0);
  EXPECT_EQ(kind, 0);
  DlgKindTable[0] = 7;
  DlgKindTable[1] = 11;
  EXPECT_TRUE(KindInTypeList(8, 2)) << "the plan group stands for every plan kind";
  EXPECT_TRUE(KindInTypeList(13, 2));
  EXPECT_FALSE(KindInTypeList(50, 2));
  EXPECT_TRUE(KindInTypeList(50, 101)) << "a count beyond the table lets every kind through";
  DlgKindTable[2] = kAllPicturesKind;
  EXPECT_TRUE(KindInTypeList(50, 3)) << "the entry of all image files admits the pictures";
  EXPECT_TRUE(KindInTypeList(63, 3));
  EXPECT_FALSE(KindInTypeList(28, 3));
  EXPECT_FALSE(KindInTypeList(50, 2)) << "only within the entries counted";
  const struct {
    int16_t kind, option;
    bool fits;
  } options[] = {{70, 70, true}, {70, 71, false}, {22, 28, true}, {22, 72, false}, {50, 28, false}, {50, 23, true}};
  for (const auto& o : options) EXPECT_EQ(OptionKindFits(o.kind, o.option), o.fits) << o.kind << "/" << o.option;
  // Each option kind has its own label; any other kind the label of any file.
  const struct {
    int16_t kind;
    uint32_t text;
  } labels[] = {{23, 32272}, {24, 32271}, {25, 32273}, {28, 32276}, {70, 32277}, {74, 32281}, {22, 32270}, {50, 32270}};
  for (const auto& l : labels) {
    char label[64] = "", expected[64] = "";
    ASSERT_GT(w32::LoadStringA(nullptr, l.text, expected, sizeof expected), 0) << l.text;
    EXPECT_TRUE(GetOptionKindLabel(l.kind, label, sizeof label)) << l.kind;
    EXPECT_STREQ(label, expected) << l.kind;
  }
  char small[20];
  EXPECT_FALSE(GetOptionKindLabel(23, small, sizeof small)) << "a buffer of 20 is too small";
}

// The option combo of the Open dialog with a New button, filled as the dialog starts: its rows (their
// labels and kinds), the row shown, the option kind after it and the New button's state.
struct OptionFill {
  int16_t kind = 0;
  int16_t option = 0;
  std::vector<std::string> rows;
  std::vector<int> kinds;
  std::string shown;
  bool newOn = false;
};
OptionFill gFill;

w32::INT_PTR OptionProc(w32::HWND dialog, w32::UINT message, w32::WPARAM, w32::LPARAM) {
  if (message != w32::WM_INITDIALOG) return 0;
  w32::HWND combo = w32::GetDlgItem(dialog, 3);
  FillOptionCombo(combo, w32::GetDlgItem(dialog, 4), gFill.kind, &gFill.option);
  char text[64];
  for (w32::LRESULT i = 0; i < w32::SendMessageA(combo, w32::CB_GETCOUNT, 0, 0); ++i) {
    w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(i), reinterpret_cast<w32::LPARAM>(text));
    gFill.rows.emplace_back(text);
    gFill.kinds.push_back(static_cast<int>(w32::SendMessageA(combo, w32::CB_GETITEMDATA, static_cast<w32::WPARAM>(i), 0)));
  }
  const w32::LRESULT cur = w32::SendMessageA(combo, w32::CB_GETCURSEL, 0, 0);
  if (cur != w32::CB_ERR) {
    w32::SendMessageA(combo, w32::CB_GETLBTEXT, static_cast<w32::WPARAM>(cur), reinterpret_cast<w32::LPARAM>(text));
    gFill.shown = text;
  }
  gFill.newOn = w32::IsWindowEnabled(w32::GetDlgItem(dialog, 4)) != 0;
  w32::EndDialog(dialog, 1);
  return 1;
}

TEST_F(FileDlgHelpers, TheOptionComboOffersTheOptionKindsThatFitTheKind) {
  ClearDlgOptionKinds();
  for (int16_t o : {23, 24, 28, 70, 71}) ASSERT_TRUE(AddDlgOptionKind(o));
  const w32::SysControl controls[] = {
      {1, 0x80, w32::kSysChild, 100, 60, 50, 14, "OK"},
      {3, 0x85, w32::kSysChild | w32::CBS_DROPDOWNLIST, 10, 10, 100, 80, ""},
      {4, 0x80, w32::kSysChild, 120, 10, 50, 14, "New"},
  };
  const std::string bytes = w32::BuildSysTemplate(controls, 3, 180, 80);
  auto label = [](int id) {
    char text[64] = "";
    w32::LoadStringA(nullptr, static_cast<w32::UINT>(id), text, sizeof text);
    return std::string(text);
  };
  struct Case {
    int16_t kind, option;
    std::vector<int> kinds;
    int16_t optionAfter;
    std::string shown;
    bool newOn;
  };
  const Case cases[] = {
      // A library-part kind: the part kinds and the script, not the properties group.
      {23, 24, {23, 24, 28}, 24, label(32271), false},
      {23, 23, {23, 24, 28}, 23, label(32272), true},
      // A properties kind offers only itself; an option kind not among the rows becomes the first.
      {71, 5, {71}, 71, label(32278), false},
      // Another kind: no script, no properties.
      {7, 99, {23, 24}, 23, label(32272), false},
  };
  for (const Case& c : cases) {
    gFill = OptionFill{};
    gFill.kind = c.kind;
    gFill.option = c.option;
    ASSERT_EQ(w32::DialogBoxTemplateA(bytes.data(), bytes.size(), nullptr, OptionProc, 0), 1);
    EXPECT_EQ(gFill.kinds, c.kinds) << c.kind << "/" << c.option;
    EXPECT_EQ(gFill.rows.size(), c.kinds.size());
    EXPECT_EQ(gFill.option, c.optionAfter) << c.kind << "/" << c.option;
    EXPECT_EQ(gFill.shown, c.shown) << c.kind << "/" << c.option;
    EXPECT_EQ(gFill.newOn, c.newOn) << c.kind << "/" << c.option;
  }
  // The table keeps 20 kinds at most.
  ClearDlgOptionKinds();
  for (int i = 0; i < kMaxDlgOptionKinds; ++i) EXPECT_TRUE(AddDlgOptionKind(23));
  EXPECT_FALSE(AddDlgOptionKind(24));
  EXPECT_EQ(DlgOptionKindCount(), kMaxDlgOptionKinds);
  ClearDlgOptionKinds();
}

// Links stand for shortcuts: followed to the file they lead to, at most eight in a row.
TEST_F(FileDlgHelpers, ALinkIsFollowedToItsFileAndABrokenOrEndlessOneFails) {
  Write("plan.mvp", "BM, a bitmap by its content");
  const std::string f = folder_ + "/";
  ASSERT_EQ(symlink("plan.mvp", (f + "one").c_str()), 0);
  ASSERT_EQ(symlink((f + "one").c_str(), (f + "two").c_str()), 0);  // absolute, to a link
  ASSERT_EQ(symlink("gone.mvp", (f + "broken").c_str()), 0);
  ASSERT_EQ(symlink("loop_b", (f + "loop_a").c_str()), 0);
  ASSERT_EQ(symlink("loop_a", (f + "loop_b").c_str()), 0);
  // A chain of nine links: one more than are followed.
  std::string prev = "plan.mvp";
  for (int i = 1; i <= kMaxLinkHops + 1; ++i) {
    const std::string name = "chain" + std::to_string(i);
    ASSERT_EQ(symlink(prev.c_str(), (f + name).c_str()), 0);
    prev = name;
  }
  struct Case {
    const char* name;
    int result;
  };
  const Case cases[] = {{"plan.mvp", 0},  {"one", 1},     {"two", 1},  {"broken", -1},
                        {"loop_a", -1},   {"chain8", 1},  {"chain9", -1}, {"missing", -1}};
  for (const Case& c : cases) {
    char target[260] = "";
    EXPECT_EQ(ResolveShortCut(Win(c.name).c_str(), target, sizeof target), c.result) << c.name;
    if (c.result == 1) { EXPECT_EQ(std::string(target), Win("plan.mvp")) << c.name; }
  }
  char small[8] = "";
  EXPECT_EQ(ResolveShortCut(Win("one").c_str(), small, sizeof small), -1) << "no room for the target";

  // The dialog's check: a link to a plan passes as the plan and the path becomes the plan's; a broken
  // one beeps and fails; a link to a folder passes as a folder.
  ASSERT_EQ(mkdir((f + "sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub", (f + "tosub").c_str()), 0);
  char path[260];
  bool folder = true;
  std::snprintf(path, sizeof path, "%s", Win("one").c_str());
  EXPECT_TRUE(ResolveDlgShortcut(nullptr, path, 50, &folder));
  EXPECT_FALSE(folder);
  EXPECT_EQ(std::string(path), Win("plan.mvp"));
  const int32_t beeps = tb::GetSysBeepCount();
  std::snprintf(path, sizeof path, "%s", Win("broken").c_str());
  EXPECT_FALSE(ResolveDlgShortcut(nullptr, path, 50, &folder));
  EXPECT_GT(tb::GetSysBeepCount(), beeps);
  std::snprintf(path, sizeof path, "%s", Win("tosub").c_str());
  EXPECT_TRUE(ResolveDlgShortcut(nullptr, path, 7, &folder));
  EXPECT_TRUE(folder);
}

TEST_F(FileDlgHelpers, EmptyingAFolderTreeDeletesLinksButNotWhatTheyName) {
  const std::string tree = folder_ + "/tree";
  const std::string keep = folder_ + "/keep";
  ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(keep.c_str(), 0700), 0);
  Write("tree/a.txt", "a");
  Write("tree/sub/b.txt", "b");
  Write("keep/precious.txt", "p");
  ASSERT_EQ(symlink(keep.c_str(), (tree + "/link").c_str()), 0);
  EXPECT_EQ(IsFolderEmpty(Win("tree").c_str()), 0);
  EXPECT_EQ(IsFolderEmpty(Win("keep/none").c_str()), -1);
  ASSERT_TRUE(EmptyFolderTree(Win("tree").c_str(), false));
  struct stat st {};
  EXPECT_EQ(stat(tree.c_str(), &st), 0) << "the folder itself stays";
  EXPECT_EQ(IsFolderEmpty(Win("tree").c_str()), 1);
  EXPECT_EQ(stat((keep + "/precious.txt").c_str(), &st), 0) << "a link's target is never followed";
  ASSERT_TRUE(EmptyFolderTree(Win("tree").c_str(), true));
  EXPECT_NE(stat(tree.c_str(), &st), 0);
}

TEST_F(FileDlgHelpers, ThePreviewRowsAndThePictureFit) {
  char text[80];
  const struct {
    int32_t version;
    uint16_t order;
    const char* shown;
  } versions[] = {{4550, 0x5757, "4.55 W"}, {5000, 0x4D4D, "5.0 M"}, {5100, 0x5757, "5.1 W"}, {4180, 0x5555, "4.18 U"},
                  {5100, 0x1234, "5.1"}};
  for (const auto& v : versions) {
    FormatPlanVersion(v.version, static_cast<int16_t>(v.order), text);
    EXPECT_STREQ(text, v.shown) << v.version;
  }
  tb::Rect r{0, 0, 100, 200};
  FitPreviewRect(&r, 50, 20);
  EXPECT_EQ(r.left, 75);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 50) << "a smaller picture keeps its size, centred";
  EXPECT_EQ(r.bottom - r.top, 20);
  tb::Rect wide{0, 0, 100, 200};
  FitPreviewRect(&wide, 400, 100);
  EXPECT_EQ(wide.right - wide.left, 200);
  EXPECT_EQ(wide.bottom - wide.top, 50) << "a larger one keeps its proportions";
  EXPECT_EQ(wide.top, 25);
  // A plan with a readable header but no stored picture: "No Preview" with its version row.
  ClearPreview();
  FileDlgServices s = GetFileDlgServices();
  s.readPlanPreview = [](int16_t, int32_t* version, int32_t* a, int32_t* b, int16_t* order) {
    *version = 5100;
    *a = *b = -1;
    *order = static_cast<int16_t>(0x5757);
    return static_cast<tb::Handle>(nullptr);
  };
  SetFileDlgServices(s);
  EXPECT_TRUE(LoadPreview(7, Write("p.mvp", PlanHeader(5100, 0)).c_str()));
  EXPECT_EQ(PreviewStatus(), 1);
  EXPECT_STREQ(PreviewText1(), "5.1 W");
  EXPECT_FALSE(LoadPreview(7, "noslash.mvp")) << "a path without a folder is refused";
  // Library parts: the part's picture, its format version alone in the first row; a file whose
  // header does not read shows "Invalid File".
  s.readLibPartPreview = [](int16_t, int16_t* version) {
    *version = 14;
    return MakeBitmapPicture(3, 2);
  };
  SetFileDlgServices(s);
  EXPECT_TRUE(LoadPreview(22, Write("door.gsm", "part").c_str()));
  EXPECT_EQ(PreviewStatus(), 0);
  EXPECT_NE(PreviewPict(), nullptr);
  EXPECT_STREQ(PreviewText1(), "14");
  EXPECT_STREQ(PreviewText2(), "");
  s.readLibPartPreview = [](int16_t, int16_t* version) {
    *version = 13;
    return static_cast<tb::Handle>(nullptr);
  };
  SetFileDlgServices(s);
  EXPECT_TRUE(LoadPreview(25, Write("lamp.gsm", "part").c_str()));
  EXPECT_EQ(PreviewStatus(), 1) << "a part without a picture: No Preview";
  EXPECT_EQ(PreviewPict(), nullptr);
  EXPECT_STREQ(PreviewText1(), "13");
  s.readLibPartPreview = [](int16_t, int16_t* version) {
    *version = 0;
    return static_cast<tb::Handle>(nullptr);
  };
  SetFileDlgServices(s);
  EXPECT_FALSE(LoadPreview(22, Write("bad.gsm", "x").c_str()));
  EXPECT_EQ(PreviewStatus(), 2);
  ClearPreview();
}

// A bitmap file of w x h pixels at bits per pixel (8 bits with a two-colour table); a negative h makes
// it top-down.
std::string BitmapFile(int32_t w, int32_t h, uint16_t bits) {
  const int32_t colours = bits == 8 ? 2 : 0;
  const int32_t row = ((w * bits + 31) / 32) * 4;
  const int32_t pixels = row * (h < 0 ? -h : h);
  std::string info(40, '\0');
  auto put32 = [&info](size_t at, int32_t v) { std::memcpy(&info[at], &v, 4); };
  put32(0, 40);
  put32(4, w);
  put32(8, h);
  info[12] = 1;
  std::memcpy(&info[14], &bits, 2);
  put32(20, pixels);
  put32(32, colours);
  std::string file = "BM" + std::string(12, '\0');
  const int32_t size = 14 + 40 + colours * 4 + pixels, offset = 14 + 40 + colours * 4;
  std::memcpy(&file[2], &size, 4);
  std::memcpy(&file[10], &offset, 4);
  return file + info + std::string(static_cast<size_t>(colours * 4 + pixels), '\x7f');
}

// A TIFF of w x h pixels of samples 8-bit samples a pixel (1 grey, 3 RGB, 4 RGB with alpha), in
// big-endian order when bigEndian; the file's bytes.
std::string TiffFile(uint32_t w, uint32_t h, uint16_t samples, bool bigEndian) {
  const std::string path = ::testing::TempDir() + "file_dlg_helpers_preview.tif";
  TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
  if (t == nullptr) return "";
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  if (samples == 4) {
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * samples, 0x80);
  for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

// A picture file is read whole for its preview: a bitmap shows its width, its height without the
// sign of a top-down bitmap and its bits per pixel, a GIF always 8 bits; "All image files" previews by
// the kind the name has; a damaged bitmap, or a kind without a reader, is an invalid file.
TEST_F(FileDlgHelpers, APicturePreviewShowsItsPixelSizeAndDepth) {
  InstallPictFileWriters();
  // The stored depth of a picture file, as the program serves it.
  FileDlgServices s = GetFileDlgServices();
  s.readPictInfo = ReadPictFileInfo;
  SetFileDlgServices(s);
  const std::string gif = Bytes({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B});
  const struct {
    const char* name;
    std::string bytes;
    int16_t kind;
    bool shown;
    const char* row1;
    const char* row2;
  } files[] = {
      {"down.bmp", BitmapFile(3, -2, 24), 50, true, "3 x 2", "24"},
      {"up.bmp", BitmapFile(5, 4, 8), 50, true, "5 x 4", "8"},
      {"any.bmp", BitmapFile(7, -6, 32), 10001, true, "7 x 6", "32"},
      {"dot.gif", gif, 54, true, "1 x 1", "8"},
      {"short.bmp", BitmapFile(3, 2, 24).substr(0, 60), 50, false, "", ""},
      {"a.tif", Bytes({'I', 'I', 42, 0, 8, 0, 0, 0}), 52, false, "", ""},
      // A TIFF shows the depth of the bitmap it is read into (8-bit RGB: 24, with alpha: 32).
      {"rgb.tif", TiffFile(3, 2, 3, false), 52, true, "3 x 2", "24"},
      {"grey.tif", TiffFile(5, 4, 1, true), 52, true, "5 x 4", "8"},
      {"alpha.tif", TiffFile(2, 7, 4, false), 10001, true, "2 x 7", "32"},
      {"cut.tif", TiffFile(40, 30, 3, false).substr(0, 200), 52, false, "", ""},
      {"lost.tif", TiffFile(3, 2, 3, false).replace(4, 4, std::string("\xF0\xFF\xFF\x7F", 4)), 52, false, "", ""},
      {"notes.txt", "BM not a picture kind", 10001, false, "", ""},
  };
  for (const auto& f : files) {
    ClearPreview();
    EXPECT_EQ(LoadPreview(f.kind, Write(f.name, f.bytes).c_str()), f.shown) << f.name;
    EXPECT_EQ(PreviewStatus(), f.shown ? 0 : 2) << f.name;
    EXPECT_EQ(PreviewPict() != nullptr, f.shown) << f.name;
    EXPECT_STREQ(PreviewText1(), f.row1) << f.name;
    EXPECT_STREQ(PreviewText2(), f.row2) << f.name;
  }
  ClearPreview();
  EXPECT_EQ(PreviewPict(), nullptr);
}

// A clipboard file (kind 21) shows its picture, and in the version row the version its picture's
// form stands for; a file without a picture is an invalid file.
TEST_F(FileDlgHelpers, AClipboardFilePreviewTellsItsVersionByThePicturesForm) {
  const struct {
    int16_t form;
    bool picture;
    bool shown;
    const char* row1;
  } cases[] = {{1, true, true, "4.16"}, {2, true, true, "4.55"}, {3, true, true, "5.0"}, {0, true, true, ""},
               {3, false, false, ""}};
  static int16_t form = 0;
  static bool picture = false;
  FileDlgServices s = GetFileDlgServices();
  s.readClipPreview = [](int16_t ref, int16_t* out) {
    // The reader gets a reference to the file named.
    char name[32] = "";
    GetFileRefName(ref, name);
    *out = std::strcmp(name, "clip.clp") == 0 ? form : -1;
    return picture ? MakeBitmapPicture(4, 3) : static_cast<tb::Handle>(nullptr);
  };
  SetFileDlgServices(s);
  const std::string path = Write("clip.clp", std::string("\x50\xC3", 2) + std::string(300, '\0'));
  for (const auto& c : cases) {
    form = c.form;
    picture = c.picture;
    ClearPreview();
    EXPECT_EQ(LoadPreview(21, path.c_str()), c.shown) << c.form;
    EXPECT_EQ(PreviewStatus(), c.shown ? 0 : 2) << c.form;
    EXPECT_EQ(PreviewPict() != nullptr, c.picture) << c.form;
    EXPECT_STREQ(PreviewText1(), c.row1) << c.form;
    EXPECT_STREQ(PreviewText2(), "");
  }
  ClearPreview();
}

// Plans, library parts and the kinds stored as library parts carry preview rows; the pictures show
// only their picture.
TEST_F(FileDlgHelpers, WhichKindsHavePreviewRows) {
  const struct {
    int16_t kind;
    bool preview, info;
  } kinds[] = {{7, true, true}, {15, true, true}, {21, true, false}, {22, true, true}, {27, true, true},
               {28, false, false}, {50, true, false}, {63, true, false}, {10001, true, false}, {37, false, false},
               {0, false, false}};
  for (const auto& k : kinds) {
    EXPECT_EQ(HasPreview(k.kind), k.preview) << k.kind;
    EXPECT_EQ(HasPreviewInfo(k.kind), k.info) << k.kind;
    EXPECT_FALSE(IsEsmKind(k.kind)) << "no built-in kind is stored under .ESM: " << k.kind;
  }
}

// A recent-files item opens only a path whose file is of a known kind and fits it: the plans' items
// come first, a separator, then the other documents'.
TEST_F(FileDlgHelpers, ARecentFileOpensOnlyWhenItsFileFitsItsKind) {
  StartAlertRig();
  SetRecentFileMaxima(4, 4);
  const std::string bitmap = Write("a.bmp", Bytes({0x42, 0x4D, 0, 0}));
  const std::string notBitmap = Write("b.bmp", "text");
  NoteRecentFile(false, bitmap.c_str());
  NoteRecentFile(true, Win("missing.mvp").c_str());
  NoteRecentFile(true, notBitmap.c_str());
  // Items: 1 b.bmp, 2 missing.mvp (plans), 3 the separator, 4 a.bmp.
  int16_t kind = 0, ref = 0;
  EXPECT_FALSE(GetRecentFile(1, &kind, &ref)) << "a file whose contents do not fit";
  EXPECT_NE(LastAlertText().find("b.bmp"), std::string::npos) << "the refusal names the path";
  EXPECT_FALSE(GetRecentFile(2, &kind, &ref)) << "a missing file";
  EXPECT_FALSE(GetRecentFile(3, &kind, &ref)) << "the separator";
  ASSERT_TRUE(GetRecentFile(4, &kind, &ref));
  EXPECT_EQ(kind, 50);
  char name[64] = "";
  GetFileRefName(ref, name);
  EXPECT_STREQ(name, "a.bmp");
  FreeFileRef(&ref);
  EXPECT_FALSE(GetRecentFile(5, &kind, &ref));
  EXPECT_FALSE(GetRecentFile(0, &kind, &ref));
  DisposeRecentFiles();
  StopAlertRig();
}

TEST_F(FileDlgHelpers, TheSaveQuestionAsksNothingWhereNothingIsLost) {
  EXPECT_EQ(AskSaveWinDlg(20, false, "plan"), 3) << "an unchanged plan";
  EXPECT_EQ(AskSaveWinDlg(36, true, "notes"), 3) << "listings and notes keep no document";
  EXPECT_EQ(AskSaveWinDlg(10, true, "palette"), 3);
  EXPECT_EQ(AskSaveMarkedPlanDlg(false), 3);
}

TEST_F(FileDlgHelpers, TheFilterListsEveryPatternOfItsEntries) {
  DlgKindTable[0] = kAllPicturesKind;
  DlgKindTable[1] = 7;
  char filter[1024] = "";
  int16_t position = 0;
  ASSERT_TRUE(BuildKindFilter(7, 2, &position, filter, sizeof filter, false));
  EXPECT_EQ(position, 1);
  const std::string first = filter;
  // Without the JPEG library: the bitmap, GIF, TIFF, EMF and WMF patterns.
  const std::string patterns = first.substr(first.find('|') + 1, first.find('|', first.find('|') + 1) - first.find('|') - 1);
  int count = 1;
  for (char c : patterns) count += c == ';' ? 1 : 0;
  EXPECT_EQ(count, 5) << patterns;
  EXPECT_EQ(patterns.find(".jpg"), std::string::npos);
  char tiny[8] = "";
  position = 0;
  EXPECT_FALSE(BuildKindFilter(7, 2, &position, tiny, sizeof tiny, false)) << "a filter that does not fit";
}

// Two windows the services name: the current one ("front window.txt") and another ("house.mvp  ").
tb::WindowPtr const kFront = reinterpret_cast<tb::WindowPtr>(0x1000);
tb::WindowPtr const kOther = reinterpret_cast<tb::WindowPtr>(0x2000);

void ServeWindowsAndStory(FileDlgServices* s) {
  s->curWin = [] { return kFront; };
  s->winFileName = [](tb::WindowPtr w, char* name, char* title) {
    std::strcpy(name, w == kFront ? "front window.txt" : "house.mvp  ");
    std::strcpy(title, "title");
  };
  s->storyName = [](char* name) { std::strcpy(name, "Ground floor"); };
}

TEST_F(FileDlgHelpers, TheStoryNameFollowsTheNamesOfTheOutputKindsThatCarryIt) {
  FileDlgServices s = GetFileDlgServices();
  ServeWindowsAndStory(&s);
  SetFileDlgServices(s);
  const struct {
    int16_t kind;
    const char* name;
    const char* result;
  } cases[] = {
      {32, "house", "house-Ground floor"},
      {60, "house", "house-Ground floor"},
      {61, "house", "house-Ground floor"},
      {7, "house", "house"},                                       // other kinds keep the name
      {32, "a name of fourteen", "a name of fourteen"},            // 18 + 1 + 12 is past 27
      {32, "fourteen chars", "fourteen chars-Ground floor"},       // exactly 27
  };
  for (const auto& c : cases) {
    char name[64];
    std::strcpy(name, c.name);
    AddStorySuffix(c.kind, name);
    EXPECT_STREQ(name, c.result) << c.kind << " " << c.name;
  }
  // An unnamed story adds nothing.
  s.storyName = [](char* name) { name[0] = '\0'; };
  SetFileDlgServices(s);
  char name[64] = "house";
  AddStorySuffix(32, name);
  EXPECT_STREQ(name, "house");
}

TEST_F(FileDlgHelpers, TheDefaultSaveNameChangesWithTheKindsGroup) {
  FileDlgServices s = GetFileDlgServices();
  ServeWindowsAndStory(&s);
  SetFileDlgServices(s);
  const struct {
    int16_t previous, kind;
    bool force;
    bool changed;
    const char* name;
  } cases[] = {
      {7, 11, false, false, "kept"},      // both plan kinds
      {50, 54, false, false, "kept"},     // both others
      {50, 7, false, true, "house"},      // into the plan group: the saved window's name, no blanks
      {7, 50, false, true, "front window"},  // out of it: the current window's
      {7, 66, true, true, "house"},       // forced
  };
  for (const auto& c : cases) {
    char name[32] = "kept";
    char path[64] = "C:\\folder.x\\name.ext";
    EXPECT_EQ(GetDefaultSaveName(c.previous, c.kind, path, name, c.force, kOther), c.changed) << c.previous << c.kind;
    EXPECT_STREQ(name, c.name) << c.previous << " " << c.kind;
    EXPECT_STREQ(path, c.changed ? "C:\\folder.x\\name" : "C:\\folder.x\\name.ext") << "only a name loses its extension";
  }
}

TEST_F(FileDlgHelpers, TheHelpFileAndNetworkFolders) {
  char help[260] = "";
  // The program's folder holds no help file in a test run; the path still names it.
  EXPECT_FALSE(GetHelpFilePath(help, sizeof help));
  const std::string path = help;
  ASSERT_GE(path.size(), 5u);
  EXPECT_EQ(path.substr(path.size() - 4), ".hlp");
  char tiny[4] = "xx";
  EXPECT_FALSE(GetHelpFilePath(tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "") << "a buffer too small is left empty";
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_TRUE(emu::InsertDirectory(emu::HostPathToWin(folder_).c_str(), &vol, nullptr, &dir));
  EXPECT_FALSE(IsNetworkFolder(vol, dir)) << "a local folder";
  EXPECT_FALSE(IsNetworkFolder(vol, 0x7FFFFFF0)) << "no such folder";
}

}  // namespace

}  // namespace file_dlg_helpers_test

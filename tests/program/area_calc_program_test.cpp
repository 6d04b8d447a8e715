// The area calculation through the real program: four walls clicked as a ring of 4 m by 3 m, a room
// made by a click inside, everything selected with Command-A, Calculate > Area Calculation from the
// menu. The result window's texts are read from its database; File > Save As with a name typed into
// the calculation Save dialog writes the RTF file, which is read back (and, where soffice is
// installed, converted to a text document whose texts are found again); the calculation table chosen
// in the type list is a plan-format file of the window's drawing. A break typed behind the menu
// choice leaves the window empty.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "planfile/plan_format.h"
#include "planfile/plan_header.h"
#include "program/plan_file_lines.h"
#include "program/program_rig.h"
#include "tools/marquee_services.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace area_calc_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveAsItem = 7;
constexpr int16_t kCalcMenu = 149;
constexpr int16_t kAreaCalcItem = 8;
constexpr int16_t kAreaCalcSetupItem = 7;
constexpr int16_t kAreaCalcSetupDlg = 1307;
constexpr int16_t kByMarqueeItem = 4;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kMarqueeMethodRef = 1149;  // 1 polygon, 2 box, 3 rotated box
constexpr int16_t kPutCalcDlg = 175;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kRoomMethodRef = 1151;
constexpr int16_t kRoomDlg = 1303;
constexpr int16_t kRoomNameItem = 39;

// The texts of the live Words of the database in use, one per line.
std::string Texts() {
  std::string all;
  for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (w.head.state <= 0) continue;
    const char* t = GetTextMemoStr(w.text);
    const int32_t len = GetTextMemoLength(w.text);
    if (t != nullptr && len > 0) all += std::string(t, static_cast<size_t>(len));
    all += "\n";
  }
  return all;
}

void NoteResult() {
  tb::WindowPtr result = FindWin(23);
  Finding("result window", result != nullptr ? 1 : 0);
  Finding("front kind", GetWinKind(reinterpret_cast<tb::WindowPtr>(CurWin())));
  Finding("texts", Texts());
  Finding("lines", e2e::CountLiveElems(kLineType));
  Finding("words", e2e::CountLiveElems(kWordType));
}

// The host path of the file of the kind's folder (empty when the folder is unknown).
std::string KindHostPath(int16_t kind, const char* name) {
  const char* folder = GetKindFolderPath(kind);
  std::string host;
  if (folder == nullptr || !emu::WinPathToHost((std::string(folder) + name).c_str(), &host)) return "";
  return host;
}

// The host path of the RTF file the scenario saves (empty when the folder is unknown).
std::string RtfHostPath() { return KindHostPath(36, "calc.rtf"); }

// The answer of the calculation Save dialog: the type list's row (empty: the one preselected), then
// the name and OK.
std::string gTypeRow;

void NoteRtfFile() {
  const std::string host = RtfHostPath();
  if (host.empty()) return Finding("no rtf folder", "");
  Finding("rtf path", host);
}

// A name for the next room, typed into the room tool's settings (a double click on its button);
// empty: the room keeps the default name.
std::string gRoomName;

void CalcAndSave();

void NameRoomThenCalcAndSave() {
  tb::Point p{};
  if (!e2e::ToolButtonPoint(kRoomTool, &p)) {
    Finding("missing tool button", kRoomTool);
    return e2e::QuitByMenu();
  }
  tb::AnswerModal(kRoomDlg, {tb::TypeIntoItem(kRoomNameItem, gRoomName), tb::ClickItem(1)});
  e2e::MoveTo(p);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::AfterModal(kRoomDlg, 0, [] { CalcAndSave(); });
}

void CalcAndSave() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2, 1.5});
            Then([] {
              Finding("rooms", e2e::CountLiveElems(kRoomType));
              e2e::CommandKey('a');
              Then([] {
                Finding("selected", SelListCount());
                if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
                Then([] {
                  Then([] {
                    NoteResult();
                    // A file a run stopped before its end left behind would bring the replace question.
                    if (const std::string left = RtfHostPath(); !left.empty()) std::remove(left.c_str());
                    std::vector<tb::ModalStep> steps;
                    if (!gTypeRow.empty()) steps.push_back(tb::PickComboRow(1136, gTypeRow));
                    steps.push_back(tb::TypeIntoItem(2003, "calc"));
                    steps.push_back(tb::ClickItem(1));
                    tb::AnswerModal(kPutCalcDlg, steps);
                    if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
                    e2e::AfterModal(kPutCalcDlg, 0, [] {
                      e2e::NoteModals();
                      NoteRtfFile();
                      if (const std::string page = KindHostPath(32, "calc.mpg"); !page.empty()) {
                        Finding("page drawing exists", access(page.c_str(), F_OK) == 0 ? 1 : 0);
                        if (FILE* f = std::fopen(page.c_str(), "rb")) {
                          unsigned char head[2] = {};
                          const size_t got = std::fread(head, 1, 2, f);
                          std::fclose(f);
                          Finding("page drawing head", got == 2 ? head[0] * 256 + head[1] : -1);
                          std::remove(page.c_str());
                        }
                      }
                      if (const std::string table = KindHostPath(19, "calc.mct"); !table.empty()) {
                        Finding("calc table exists", access(table.c_str(), F_OK) == 0 ? 1 : 0);
                        Finding("calc table path", table);
                      }
                      e2e::QuitByMenu();
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// The same room; Command-period typed right behind the menu choice breaks the run off.
void CalcAndBreak() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2, 1.5});
            Then([] {
              Finding("rooms", e2e::CountLiveElems(kRoomType));
              e2e::CommandKey('a');
              Then([] {
                if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
                e2e::CommandKey('.');
                Then([] {
                  Then([] {
                    NoteResult();
                    e2e::QuitByMenu();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// The same room calculated twice from the menu, the window moved between the runs: the second run
// empties the window's database first and leaves the window where it was.
void CalcTwice() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2, 1.5});
            Then([] {
              e2e::CommandKey('a');
              Then([] {
                if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
                Then([] {
                  Then([] {
                    Finding("first words", e2e::CountLiveElems(kWordType));
                    tb::WindowPtr w = FindWin(23);
                    if (w == nullptr) return e2e::QuitByMenu();
                    tb::MoveWindow(w, 120, 140, tb::kFalse);
                    tb::Rect moved{};
                    GetWinGlobalRect(w, &moved);
                    Finding("moved left", moved.left);
                    Finding("moved top", moved.top);
                    if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
                    Then([] {
                      Then([] {
                        NoteResult();
                        Finding("second words", e2e::CountLiveElems(kWordType));
                        tb::WindowPtr again = FindWin(23);
                        tb::Rect g{};
                        if (again != nullptr) GetWinGlobalRect(again, &g);
                        Finding("window left", g.left);
                        Finding("window top", g.top);
                        e2e::QuitByMenu();
                      });
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// The same room; a box marquee drawn round it with the marquee tool, the setup dialog set to the
// rooms in the marquee, then Calculate > Area Calculation.
void CalcByMarquee() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2, 1.5});
            Then([] {
              Finding("rooms", e2e::CountLiveElems(kRoomType));
              if (!ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
              Then([] {
                if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
                Then([] {
                  if (!ClickPlan({-1, -1}) || !ClickPlan({5, 4})) return e2e::QuitByMenu();
                  Then([] {
                    Finding("marquee drawn", CurMarquee().area.empty == 0 ? 1 : 0);
                    tb::AnswerModal(kAreaCalcSetupDlg, {tb::ClickItem(kByMarqueeItem), tb::ClickItem(1)});
                    if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcSetupItem)) Finding("no setup item", "");
                    e2e::AfterModal(kAreaCalcSetupDlg, 0, [] {
                      if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
                      Then([] {
                        Then([] {
                          NoteResult();
                          e2e::QuitByMenu();
                        });
                      });
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs of white space (and the converter's U+2006 and no-break spaces) become one blank.
std::string Collapse(const std::string& s) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t skip = 0;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        static_cast<unsigned char>(s[i + 2]) == 0x86) {
      skip = 2;
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
      skip = 1;
    }
    if (skip > 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      i += skip;
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += static_cast<char>(c);
  }
  return out;
}

class AreaCalcProgram : public e2e::ProgramTest {
 protected:
  void TearDown() override {
    if (!rtf_.empty()) std::remove(rtf_.c_str());
    e2e::ProgramTest::TearDown();
  }
  std::string rtf_;
};

// The calculation table: the window's own database as a plan-format file of the list-data type in
// the chosen folder, without an error alert: the attribute, settings and story sections, the
// window's lines and texts in their tables (the formula's characters among the file's bytes), none
// of the plan's walls or rooms, the record heap, and the end mark after whole sections.
TEST_F(AreaCalcProgram, ACalculationTableIsAPlanFileOfTheWindowsDrawing) {
  gTypeRow = "Calculation table (*.mct)";
  const e2e::RunResult r = Run(CalcAndSave);
  gTypeRow.clear();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("result window"), 1) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.find(" 697 "), std::string::npos) << m;
  ASSERT_EQ(r.Int("calc table exists"), 1) << r.Describe();
  const int64_t lines = r.Int("lines"), words = r.Int("words");
  ASSERT_GE(lines, 4) << r.Describe();
  ASSERT_GT(words, 0) << r.Describe();
  const std::string bytes = plan_file_lines::ReadWholeFile(r.Get("calc table path"));
  ASSERT_GT(bytes.size(), sizeof(PlanFileHeader));
  PlanFileHeader header{};
  std::memcpy(&header, bytes.data(), sizeof header);
  EXPECT_EQ(header.fileType, kFileTypeListData);
  EXPECT_EQ(header.sourceKind, 4) << "written from a list or calculation window";
  std::set<int16_t> ids;
  const bool sound = plan_file_lines::WalkPlanFileSections(bytes, [&](int16_t id, size_t, size_t) { ids.insert(id); });
  EXPECT_TRUE(sound) << "every section within the file, the end mark last";
  for (int16_t id : {int16_t{433}, kSectFontTable, kSectAddOnData, kSect3DEnvironment, kSectStoryList, kSectRecordHeap}) {
    EXPECT_EQ(ids.count(id), 1u) << "section " << id;
  }
  // The live records of a table section of the file.
  auto live = [&bytes](int16_t sect, size_t size) {
    const plan_file_lines::PlanFileRecordsResult table = plan_file_lines::ReadPlanFileRecords(bytes, sect, size);
    EXPECT_TRUE(table.sound) << "section " << sect;
    int64_t n = 0;
    for (const std::string& rec : table.records) {
      ElemHead head;
      std::memcpy(&head, rec.data(), sizeof head);
      n += head.state > 0 ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(live(505, kLineRecSize), lines) << "the window's lines";
  EXPECT_EQ(live(504, kWordRecSize), words) << "the window's texts";
  EXPECT_EQ(live(483, kWallRecSize), 0) << "none of the plan's walls";
  EXPECT_EQ(live(493, kRoomRecSize), 0) << "none of the plan's rooms";
  EXPECT_NE(bytes.find("A : 4.00 * 3.00      =   12.00 m\xB2"), std::string::npos) << "the formula's text";
}

// The calculation window's drawing saved as a Pagemonde drawing: the file is written (its first two
// bytes mark the format) without an error alert.
TEST_F(AreaCalcProgram, APagemondeDrawingOfTheCalculationIsWritten) {
  gTypeRow = "Pagemonde drawing (*.mpg)";
  const e2e::RunResult r = Run(CalcAndSave);
  gTypeRow.clear();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("result window"), 1) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_EQ(m.find(" 697 "), std::string::npos) << m;
  EXPECT_EQ(r.Int("page drawing exists"), 1) << r.Describe();
  EXPECT_EQ(r.Int("page drawing head"), 1 * 256 + 51) << r.Describe();
}

TEST_F(AreaCalcProgram, TheMenuCalculatesTheRoomAndSaveAsWritesTheRtfFile) {
  gTypeRow.clear();
  const e2e::RunResult r = Run(CalcAndSave);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("result window"), 1) << r.Describe();
  EXPECT_EQ(r.Int("front kind"), 23) << r.Describe();
  const std::string texts = r.Get("texts");
  // The one piece of the rectangle, its formula and the total.
  EXPECT_NE(texts.find("A : 4.00 * 3.00      =   12.00 m\xB2"), std::string::npos) << texts;
  EXPECT_NE(texts.find("12.00"), std::string::npos) << texts;
  EXPECT_GE(r.Int("lines"), 4) << r.Describe();
  ASSERT_TRUE(r.Has("rtf path")) << r.Describe();
  rtf_ = r.Get("rtf path");
  const std::string rtf = ReadFile(rtf_);
  ASSERT_FALSE(rtf.empty()) << rtf_;
  EXPECT_EQ(rtf.compare(0, 7, "{\\rtf1\\"), 0) << rtf.substr(0, 80);
  EXPECT_NE(rtf.find("\\ansicpg1252"), std::string::npos);
  EXPECT_NE(rtf.find("\\dplinesolid"), std::string::npos);
  EXPECT_NE(rtf.find("A : 4.00 * 3.00      =   12.00"), std::string::npos);
  // One band: one paragraph.
  size_t pars = 0;
  for (size_t at = rtf.find("\\par"); at != std::string::npos; at = rtf.find("\\par", at + 4)) {
    if (rtf.compare(at, 5, "\\pard") != 0) ++pars;
  }
  EXPECT_EQ(pars, 1u);
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");

  // An office suite reads the file back: the formula line and the total are there.
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "soffice is not installed: the conversion check is skipped";
  const std::string dir = r.home;
  const std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' timeout 600 /usr/bin/soffice --headless --convert-to fodt --outdir '" +
                          dir + "' '" + rtf_ + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string fodt = Collapse(ReadFile(dir + "/calc.fodt"));
  ASSERT_FALSE(fodt.empty());
  EXPECT_NE(fodt.find("A : 4.00 * 3.00 = 12.00"), std::string::npos);
  EXPECT_NE(fodt.find("Total : 12.00"), std::string::npos);
}

// The RTF file of a named room: objects in their forms (absolute points, sizes, text boxes), one
// paragraph for the room's band, and a name of RTF's special characters read back literally.
TEST_F(AreaCalcProgram, TheRtfFileHoldsTheObjectsAndTheRoomsNameLiterally) {
  gTypeRow.clear();
  gRoomName = "Bad {2} \\x";
  const e2e::RunResult r = Run(NameRoomThenCalcAndSave);
  gRoomName.clear();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("rtf path")) << r.Describe();
  rtf_ = r.Get("rtf path");
  const std::string rtf = ReadFile(rtf_);
  ASSERT_FALSE(rtf.empty()) << rtf_;
  // Every line ends in CR LF; the head, the object lines and one band's paragraph.
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t e = rtf.find("\r\n"); e != std::string::npos; e = rtf.find("\r\n", at)) {
    lines.push_back(rtf.substr(at, e - at));
    at = e + 2;
  }
  EXPECT_EQ(at, rtf.size()) << "the file ends with a whole line";
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("{\\rtf1\\ansi\\ansicpg1252\\deff", 0), 0u) << lines[0];
  EXPECT_EQ(lines.back(), "}");
  size_t paras = 0, lineObjs = 0, textObjs = 0;
  for (const std::string& l : lines) {
    if (l.rfind("\\sl", 0) == 0 && l.find("\\par") != std::string::npos) ++paras;
    if (l.find("\\dpline\\dpptx") != std::string::npos) {
      ++lineObjs;
      EXPECT_NE(l.find("\\dpx0\\dpy0\\dpxsize"), std::string::npos) << l;
    }
    if (l.find("\\dptxbx\\dptxbxmar{\\dptxbxtext \\f") != std::string::npos) ++textObjs;
  }
  EXPECT_EQ(paras, 1u) << "one room: one band";
  EXPECT_GE(lineObjs, 4u);
  EXPECT_GE(textObjs, 3u);
  EXPECT_NE(rtf.find("Bad \\{2\\} \\\\x"), std::string::npos) << "the name escaped";

  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "soffice is not installed: the conversion check is skipped";
  const std::string dir = r.home;
  const std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' timeout 600 /usr/bin/soffice --headless --convert-to fodt --outdir '" +
                          dir + "' '" + rtf_ + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string fodt = Collapse(ReadFile(dir + "/calc.fodt"));
  ASSERT_FALSE(fodt.empty());
  EXPECT_NE(fodt.find("12.00"), std::string::npos);
  EXPECT_NE(fodt.find("Bad {2} \\x"), std::string::npos);
}

TEST_F(AreaCalcProgram, TheRoomsInAMarqueeDrawnWithTheMarqueeToolAreCalculated) {
  const e2e::RunResult r = Run(CalcByMarquee);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("marquee drawn"), 1) << r.Describe();
  ASSERT_EQ(r.Int("result window"), 1) << r.Describe();
  const std::string texts = r.Get("texts");
  EXPECT_NE(texts.find("A : 4.00 * 3.00      =   12.00 m\xB2"), std::string::npos) << texts;
}

TEST_F(AreaCalcProgram, ASecondRunEmptiesTheWindowFirstAndKeepsItInPlace) {
  const e2e::RunResult r = Run(CalcTwice);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("first words"), 0) << r.Describe();
  EXPECT_EQ(r.Int("second words"), r.Int("first words")) << r.Describe();
  EXPECT_NE(r.Get("texts").find("A : 4.00 * 3.00      =   12.00"), std::string::npos) << r.Describe();
  EXPECT_GE(r.Int("moved left"), 100) << r.Describe();
  EXPECT_EQ(r.Int("window left"), r.Int("moved left")) << r.Describe();
  EXPECT_EQ(r.Int("window top"), r.Int("moved top")) << r.Describe();
}

TEST_F(AreaCalcProgram, ABreakLeavesTheWindowEmpty) {
  const e2e::RunResult r = Run(CalcAndBreak);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 1) << r.Describe();
  ASSERT_EQ(r.Int("result window"), 1) << r.Describe();
  EXPECT_EQ(r.Get("texts"), "") << r.Describe();
  EXPECT_EQ(r.Int("lines"), 0) << r.Describe();
}

}  // namespace

}  // namespace area_calc_program_test

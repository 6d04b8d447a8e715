// Pagemonde drawings through the real program: a wall with a door and the line tool's rectangle,
// File > Save As with the "Pagemonde drawing" kind chosen in the Save dialog's type list. The file is
// read back by the reader of the format in tests/support (header, check word, every section's length
// and offset table): the lines are there with their coordinates x 1000, the door's primitives sit on
// a layer derived from the wall's, which the plan no longer has afterwards.
// The save links the view: Save special > Linked Views lists it, its Update writes the drawing again
// from the plan as it is now (a line drawn after the save is in the file), and the list stays with
// the plan through File > Save As and File > Open.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addons/linked_views.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/win32/file_dialogs.h"
#include "program/program_rig.h"

namespace pq_drawing_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kSaveSpecialItem = 8, kSaveSpecialMenu = 150, kLinkedViewsItem = 2;
constexpr int16_t kDrawingKind = 32;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kLineTool = 21;
constexpr int16_t kLineMethodRef = 1135;
constexpr int16_t kRectangleMethod = 3, kSingleMethod = 1;
constexpr int16_t kLinkDialog = 2100, kUpdateItem = 7;

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

std::string DrawingPath() {
  const char* folder = GetKindFolderPath(kDrawingKind);
  std::string host;
  if (folder == nullptr || !emu::WinPathToHost((std::string(folder) + "drawing.mpg").c_str(), &host)) return "";
  return host;
}

// The modification time of the drawing, in nanoseconds (0 when it is not there).
int64_t DrawingTime() {
  struct stat st {};
  if (stat(DrawingPath().c_str(), &st) != 0) return 0;
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

void NoteLinks(const std::string& key) {
  Finding(key, LinkedViewCount());
  char path[300] = "";
  if (LinkedViewCount() > 0) GetLinkAliasPath(0, path);
  Finding(key + " path", path);
}

// File > Save As of the drawing; replace: the file is there and the question is answered Yes.
void SaveDrawing(bool replace, std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  const std::string row = TypeRow(kDrawingKind);
  Finding("row", row);
  constexpr int16_t kReplaceQuestion = 158, kYes = 6;
  if (replace) tb::AnswerModal(kReplaceQuestion, {tb::ClickItem(kYes)});
  tb::AnswerModal(175, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, "drawing"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(175, 0, [] { gNext(); });
}

void CopyDrawing(const std::string& as) {
  const std::string from = DrawingPath();
  const std::string to = from + "." + as;
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = std::fopen(to.c_str(), "wb");
  if (in != nullptr && out != nullptr) {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
  Finding(as, to);
}

void UpdateAndReopen();

// A wall with a door, the rectangle of four lines, the save as a Pagemonde drawing.
void DrawAndSave() {
  int16_t layers = 0;
  GetAttrCount(kAttrLayer, &layers);
  Finding("layers before", layers);
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    Finding("doors drawn", e2e::CountLiveElems(kDoorType));
    if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kRectangleMethod)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickPlan({1.0, 1.0}) || !e2e::ClickPlan({4.0, 3.0})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then([] {
          Finding("lines drawn", e2e::CountLiveElems(kLineType));
          SaveDrawing(false, [] {
            Finding("saved", DrawingPath());
            int16_t after = 0;
            GetAttrCount(kAttrLayer, &after);
            Finding("layers after", after);
            NoteLinks("links");
            CopyDrawing("first");
            UpdateAndReopen();
          });
        });
      });
    });
  });
}

// Another line, then Save special > Linked Views > Update; the same view saved again into the same
// file keeps one link; the plan saved and opened again keeps it too.
void UpdateAndReopen() {
  if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kSingleMethod)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({6.0, 1.0}) || !e2e::ClickPlan({8.0, 2.0})) return e2e::QuitByMenu();
    e2e::Pause(tb::GetDblTime() + 1);
    Then([] {
      Finding("lines before update", e2e::CountLiveElems(kLineType));
      const int64_t before = DrawingTime();
      tb::AnswerModal(kLinkDialog, {tb::ClickItem(kUpdateItem), tb::ClickItem(1)});
      if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, kLinkedViewsItem)) Finding("no linked views item", "");
      e2e::AfterModal(kLinkDialog, 0, [before] {
        e2e::NoteModals();
        Finding("rewritten", DrawingTime() != before ? 1 : 0);
        CopyDrawing("updated");
        SaveDrawing(true, [] {
          NoteLinks("links after second save");
          e2e::SavePlanAs("linked", [] {
            e2e::OpenPlanFile("linked.mvp", [] {
              NoteLinks("links after open");
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}


// ---- A link's target that is not a Pagemonde drawing ----

bool gTargetIsLink = false;  // the drawing is replaced by a link to another file, else by that file

std::string VictimPath() { return e2e::HomeFile("victim.txt"); }

void UpdateOverForeignTarget() {
  if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kRectangleMethod)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1.0, 1.0}) || !e2e::ClickPlan({4.0, 3.0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        SaveDrawing(false, [] {
          NoteLinks("links");
          // What a plan from elsewhere may name: a file that is not a drawing, or a link to one.
          const std::string drawing = DrawingPath();
          if (FILE* f = std::fopen(VictimPath().c_str(), "wb")) {
            std::fputs("keep me", f);
            std::fclose(f);
          }
          std::remove(drawing.c_str());
          if (gTargetIsLink) {
            Finding("link made", symlink(VictimPath().c_str(), drawing.c_str()) == 0 ? 1 : 0);
          } else if (FILE* f = std::fopen(drawing.c_str(), "wb")) {
            std::fputs("not a drawing", f);
            std::fclose(f);
          }
          tb::AnswerModal(kLinkDialog, {tb::ClickItem(kUpdateItem), tb::ClickItem(1)});
          if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, kLinkedViewsItem)) {
            Finding("no linked views item", "");
          }
          e2e::AfterModal(kLinkDialog, 0, [] {
            e2e::NoteModals();
            std::string victim, target;
            char buf[256];
            if (FILE* f = std::fopen(VictimPath().c_str(), "rb")) {
              victim.assign(buf, std::fread(buf, 1, sizeof buf, f));
              std::fclose(f);
            }
            if (FILE* f = std::fopen(DrawingPath().c_str(), "rb")) {
              target.assign(buf, std::fread(buf, 1, sizeof buf, f));
              std::fclose(f);
            }
            struct stat st {};
            Finding("victim", victim);
            Finding("target", target);
            Finding("target is a link", lstat(DrawingPath().c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? 1 : 0);
            NoteLinks("links after update");
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// The reader's account of a drawing file.
std::string Read(const std::string& path) {
  const char* data = std::getenv("MX_TEST_DATA");
  const std::string cmd = "/usr/bin/python3 '" + std::string(data != nullptr ? data : "") +
                          "/../support/pq_reader.py' '" + path + "' 2>&1";
  std::string text;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "no python";
  char buf[1024];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  pclose(p);
  return text;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The line records whose ends are (x1, y1) and (x2, y2) in file units, in either direction.
int CountLine(const std::string& text, const char* a, const char* b) {
  int n = 0;
  for (const std::string& l : Lines(text, "line ")) {
    if (l.find(std::string(a) + " " + b) != std::string::npos || l.find(std::string(b) + " " + a) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace

class PQDrawingProgram : public e2e::ProgramTest {};

TEST_F(PQDrawingProgram, TheSavedDrawingHoldsTheLinesAndTheLinkedViewUpdatesIt) {
  // The test library gives the door its symbol.
  const std::string library = e2e::CopyTestLibrary("mxpqdrawing");
  ASSERT_FALSE(library.empty());
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run(DrawAndSave, options);
  std::filesystem::remove_all(library);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("doors drawn"), 1) << r.Describe();
  ASSERT_EQ(r.Int("lines drawn"), 4) << r.Describe();
  ASSERT_FALSE(r.Get("row").empty()) << "the Save dialog offers the Pagemonde kind\n" << r.Describe();
  ASSERT_TRUE(r.Has("first")) << r.Describe();

  const std::string first = Read(r.Get("first"));
  ASSERT_EQ(Lines(first, "error").size(), 0u) << first;
  EXPECT_EQ(Lines(first, "header ok").size(), 1u) << first;
  EXPECT_EQ(Lines(first, "name drawing.mpg").size(), 1u) << first;
  EXPECT_EQ(Lines(first, "end").size(), 1u) << first;
  // The sections in their order: lines before fills before groups, attributes, the view, the window.
  std::vector<int> order;
  for (const std::string& s : Lines(first, "section ")) order.push_back(std::atoi(s.c_str() + 8));
  const int expected[] = {152, 158, 164, 1021, 1022, 1020, 1023, 1024, 123, 121};
  size_t at = 0;
  for (int id : order) {
    if (at < std::size(expected) && id == expected[at]) ++at;
  }
  EXPECT_EQ(at, std::size(expected)) << first;
  for (int id : order) EXPECT_NE(id, 151) << "no hotspots were drawn\n" << first;
  // The rectangle's four sides in millimetres.
  EXPECT_EQ(CountLine(first, "1000.000 1000.000", "4000.000 1000.000"), 1) << first;
  EXPECT_EQ(CountLine(first, "4000.000 1000.000", "4000.000 3000.000"), 1) << first;
  EXPECT_EQ(CountLine(first, "4000.000 3000.000", "1000.000 3000.000"), 1) << first;
  EXPECT_EQ(CountLine(first, "1000.000 3000.000", "1000.000 1000.000"), 1) << first;
  // The wall's body pieces are fills; the wall and its door are automatic groups.
  EXPECT_GE(Lines(first, "fill ").size(), 1u) << first;
  EXPECT_GE(Lines(first, "group ").size(), 2u) << first;
  for (const std::string& l : Lines(first, "fillheap3 ")) EXPECT_EQ(l, "fillheap3 -1");
  // The door's primitives went onto a layer derived from the wall's, which the plan gave up after the
  // save: the file has one layer more than the plan.
  const std::vector<std::string> layers = Lines(first, "layers ");
  ASSERT_EQ(layers.size(), 1u) << first;
  EXPECT_NE(layers[0].find(" doors"), std::string::npos) << layers[0];
  EXPECT_EQ(r.Int("layers after"), r.Int("layers before")) << r.Describe();
  // The door symbol's lines carry that layer (the next index after the plan's layers) and the ids of
  // their automatic groups; the rectangle's lines belong to no group.
  const int derived = static_cast<int>(r.Int("layers before")) + 1;
  int onDerived = 0;
  for (const std::string& l : Lines(first, "line ")) {
    int pen = 0, layer = 0, inner = 0, outer = 0;
    if (std::sscanf(l.c_str(), "line %d %d %d %d", &pen, &layer, &inner, &outer) == 4 && layer == derived && inner != 0 &&
        outer != 0) {
      ++onDerived;
    }
  }
  EXPECT_GE(onDerived, 1) << first;
  EXPECT_EQ(Lines(first, "line 1 1 0 0 ").size(), 4u) << "the rectangle's lines\n" << first;

  // The link: made by the save, listed and updated by the dialog.
  EXPECT_EQ(r.Int("links"), 1) << r.Describe();
  EXPECT_EQ(r.Get("links path"), r.Get("saved")) << r.Describe();
  EXPECT_EQ(r.Int("rewritten"), 1) << r.Describe();
  const std::string updated = Read(r.Get("updated"));
  ASSERT_EQ(Lines(updated, "error").size(), 0u) << updated;
  EXPECT_EQ(CountLine(updated, "6000.000 1000.000", "8000.000 2000.000"), 1) << updated;
  EXPECT_EQ(CountLine(first, "6000.000 1000.000", "8000.000 2000.000"), 0) << first;
  EXPECT_EQ(r.Int("links after second save"), 1) << "the same view into the same file keeps one link";
  EXPECT_EQ(r.Int("links after open"), 1) << r.Describe();
  EXPECT_EQ(r.Get("links after open path"), r.Get("saved")) << r.Describe();
}

// The update writes only where its drawing is missing or is a Pagemonde drawing: a link in its place
// is refused (its target stays as it was), and so is a file of another kind; the link stays listed.
TEST_F(PQDrawingProgram, AnUpdateLeavesALinkOrAFileOfAnotherKindAtItsTargetAlone) {
  for (const bool link : {true, false}) {
    gTargetIsLink = link;
    const e2e::RunResult r = Run(UpdateOverForeignTarget);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("links"), 1) << r.Describe();
    if (link) {
      ASSERT_EQ(r.Int("link made"), 1) << r.Describe();
    }
    EXPECT_EQ(r.Get("victim"), "keep me") << r.Describe();
    EXPECT_EQ(r.Get("target"), link ? "keep me" : "not a drawing") << r.Describe();
    EXPECT_EQ(r.Int("target is a link"), link ? 1 : 0) << r.Describe();
    EXPECT_EQ(r.Int("links after update"), 1) << r.Describe();
  }
}

}  // namespace pq_drawing_program_test

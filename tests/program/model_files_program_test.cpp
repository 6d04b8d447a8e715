// The 3D model saved from the 3D window through the real program: four walls and a slab drawn on the
// plan, the 3D window opened, File > Save As. As a model file, an independent reader
// (tests/tools/read_model_file.py) finds the environment, pen colour, camera and binary model
// sections and in the model the bodies, polygons, edges and the vertex box the program's model has;
// as QZL script text, a BODY line for every body, a polygon line for every polygon and an EDGE line
// for every edge, each line ending in CR LF, in text that reads as Windows-1252; as a library part
// ("Part from a window"), a part file whose 3D script places its binary 3D data, and that data holds
// the model's bodies; its 2D symbol is the window's drawing, and the part, entered in the library as
// the object tool's default, draws that symbol where the object tool places it. Special > Export Model as QZL Text (item 6) writes the model in its first form
// (a BODY, polygon and EDGE line for each of the model's), the project's materials (a DEFINE
// MATERIAL line for each material, by its name) and its fills (a DEFINE FILL line for each, by its
// name), line types and pens, and the model's other three forms (the form without vectors has none),
// each replacing an older file of its name and holding what the form's writer gives for the model;
// without a 3D window the item beeps and asks for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "M/store/bin_model.h"
#include "M/model_qzl.h"
#include "M/store/model_arrays.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "settings/lib_default_recs.h"
#include "library/loaded_lib.h"
#include "library/editor/lib_edit_rec.h"
#include "library/lib_part_file.h"
#include "platform/emulation/paths.h"
#include "platform/win32/file_dialogs.h"
#include "windows/text_win_doc.h"
#include "windows/window_images.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "program/part_editor_steps.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/save_contents.h"

namespace model_files_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7;
constexpr int16_t kSaveDlg = 175, kTypeList = 1136, kNameItem = 2003;

int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

// The model as the program holds it: bodies not deleted, their polygons and edges, and the box of
// every vertex.
void NoteModel() {
  int32_t bodies = 0, pgons = 0, edges = 0;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (int32_t i = 1; i <= GetBodyNum(); ++i) {
    ModelBody* p = nullptr;
    const ModelBody b = *GetBody(&p, i);
    if ((b.status & kBodyDeleted) == 0) {
      ++bodies;
      pgons += Count(b.pgonFirst, b.pgonLast);
      edges += Count(b.edgeFirst, b.edgeLast);
    }
  }
  for (int32_t i = 1; i <= GetVertNum(); ++i) {
    ModelVert* v = nullptr;
    GetVert(&v, i);
    const double c[3] = {v->x, v->y, v->z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::fmin(lo[k], c[k]);
      hi[k] = std::fmax(hi[k], c[k]);
    }
  }
  Finding("all bodies", GetBodyNum());
  Finding("bodies", bodies);
  Finding("polygons", pgons);
  Finding("edges", edges);
  char box[200];
  std::snprintf(box, sizeof box, "BOX %.4f %.4f %.4f %.4f %.4f %.4f", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
  Finding("box", box);
}

// File > Save As of the 3D window in front, as the kind row with the name; then the program quits.
void SaveAs(const std::string& row, const std::string& name) {
  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, row), tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kSaveDlg, 0, [name] {
    e2e::NoteModals();
    Finding("saved", name);
    Then([] { e2e::QuitByMenu(); });
  });
}

void DrawThenSave(const std::string& row, const std::string& name) {
  placed_door_steps::DrawWallsAndASlab([row, name] {
    if (!e2e::Open3DWindowInFront([row, name] {
          e2e::Pause(2);
          Then([row, name] {
            NoteModel();
            SaveAs(row, name);
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RunCommand(const std::string& cmd, int* status) {
  std::string out;
  *status = -1;
  if (FILE* p = popen(cmd.c_str(), "r"); p != nullptr) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    *status = pclose(p);
  }
  return out;
}

std::string ReaderScript() {
  const char* data = std::getenv("MX_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/../tools/read_model_file.py";
}

int32_t CountLinesStarting(const std::string& text, const std::string& start) {
  int32_t n = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, start.size(), start) == 0) ++n;
    const size_t e = text.find('\n', at);
    if (e == std::string::npos) break;
    at = e + 1;
  }
  return n;
}

constexpr int16_t kObjectTool = 7;
constexpr int16_t kFarWallTool = 3, kFarWallMethodRef = 1121;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kPlanWinKind = 20;
constexpr int16_t kNoSaveAlert = 698;

// The plan window's drawing area's ink.
int64_t PlanInk() {
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  return plan != nullptr ? e2e::InkInWindow(plan, GetWinDrawRect(plan, kPlanWinKind)) : -1;
}

// The plan's ink in the 3 m square whose lower left corner is the point the part is placed at.
int64_t InkByTheClick() { return e2e::InkIn(Coord{-8.2, 1.8}, Coord{-5.0, 5.0}); }

constexpr int16_t kOptionsMenu = 131, kObjectDefaultsItem = 14, kObjectDlg = 1200;

void PlaceTheDefaultPart();

// After the part was saved from the 3D window: the object tool's default, then, back in the plan, an
// object placed by a click with the object tool, and what the plan shows before and after. With a
// dialog answer (1 OK, 2 Cancel), the object tool's settings are opened and answered unchanged first.
void PlaceThePartAfterItsSettings(int16_t answerSettings) {
  int32_t part = 0;
  GetLibDefault(3, nullptr, &part, nullptr);
  LoadedLibPartInfo info{};
  if (part > 0 && GetLoadedLibPart(part, &info)) {
    Finding("object default", info.title);
    Finding("object default file", info.fileName);
  }
  Finding("default part", part);
  const int16_t plan = placed_door_steps::WindowMenuItemOf(kPlanWinKind);
  if (plan <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, plan)) {
    Finding("no plan item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterUpdates([answerSettings] {
    if (answerSettings == 0) return PlaceTheDefaultPart();
    tb::AnswerModal(kObjectDlg, {tb::ClickItem(answerSettings)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) {
      Finding("no settings item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterModal(kObjectDlg, 0, [] {
      e2e::NoteModals();
      int32_t after = 0;
      GetLibDefault(3, nullptr, &after, nullptr);
      Finding("default part after the dialog", after);
      PlaceTheDefaultPart();
    });
  });
}

void PlaceThePartFromTheWindow() { PlaceThePartAfterItsSettings(0); }

// The object tool chosen and one click on the plan with it.
void PlaceTheDefaultPart() {
  e2e::AfterUpdates([] {
    if (!e2e::ClickTool(kObjectTool)) return e2e::QuitByMenu();
    Then([] {
      Finding("ink before", PlanInk());
      Finding("ink by the click before", InkByTheClick());
      if (!e2e::ClickPlan({-8, 2})) {
        Finding("no place for the part", "");
        return e2e::QuitByMenu();
      }
      e2e::AfterUpdates([] {
        Finding("objects", e2e::CountLiveElems(kSymbType));
        const int32_t ind = e2e::FirstLiveElem(kSymbType);
        if (ind > 0) {
          Symb obj{};
          std::memcpy(&obj, GetElemRec(kSymbType, ind), sizeof obj);
          Finding("placed part", obj.libInd);
          // The object's own parameters (its sizes are not among them).
          tb::Handle own = nullptr;
          CopyMemoToHandle(obj.addPar, &own);
          Finding("placed own parameter bytes", own != nullptr ? tb::GetHandleSize(own) : 0);
          if (own != nullptr) tb::DisposeHandle(own);
        }
        Finding("ink after", PlanInk());
        Finding("ink by the click after", InkByTheClick());
        e2e::DumpScreen();
        tb::AnswerModal(kNoSaveAlert, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
}

// The part file's sections: the 3D script's text, the parsed binary model, and which of the symbol
// and parameter sections it holds with their sizes.
struct PartSections {
  std::string script;
  BinModelData model;
  int16_t parsed = -1;
  int32_t symbolBytes = -1;
  int32_t paramBytes = -1;
  double symbolBox[4] = {};  // the 2D symbol's box: x min, y min, x max, y max
  std::string preview;       // the preview picture's GIF bytes
};

bool ReadPartSections(const std::string& part, PartSections* out) {
  if (part.size() <= static_cast<size_t>(kLibHeaderSize)) return false;
  LibPartFileHeader head{};
  std::memcpy(&head, part.data(), sizeof head);
  if (head.tag != kSectHEAD || head.dirOffset <= 0 ||
      static_cast<size_t>(head.dirOffset) + static_cast<size_t>(head.dirSize) > part.size()) {
    return false;
  }
  for (int32_t at = head.dirOffset; at + 16 <= head.dirOffset + head.dirSize; at += 16) {
    LibSectDirEntry e{};
    std::memcpy(&e, part.data() + at, sizeof e);
    if (e.tag == 0 || e.offset < 0 || e.length < 16 || static_cast<size_t>(e.offset) + e.length > part.size()) continue;
    const char* data = part.data() + e.offset + 16;
    const int32_t n = e.length - 16;
    if (e.tag == kSect3DSC) out->script.assign(data, static_cast<size_t>(n));
    if (e.tag == kSect3DBN && e.subIndex == 1) out->parsed = ParseBinModel(data, n, 0, 2, &out->model);
    if (e.tag == kSect2DDR) {
      out->symbolBytes = n;
      if (n >= static_cast<int32_t>(sizeof(Sym2DHeader))) {
        std::memcpy(out->symbolBox, data + offsetof(Sym2DHeader, box), sizeof out->symbolBox);
      }
    }
    if (e.tag == kSectPARD) out->paramBytes = n;
    if (e.tag == kSectGIFF) out->preview.assign(data, static_cast<size_t>(n));
  }
  return true;
}

class ModelFilesProgram : public e2e::ProgramTest {};

TEST_F(ModelFilesProgram, ModelFileHoldsTheModel) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-file");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] { DrawThenSave("3D model file (*.mv3)", "model"); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  ASSERT_FALSE(r.Has("no save as item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  ASSERT_EQ(r.Get("saved"), "model") << r.Describe();
  // Four walls and a slab.
  ASSERT_GE(r.Int("bodies"), 5) << r.Describe();
  const std::string path = here + "/model.mv3";
  ASSERT_TRUE(std::filesystem::exists(path)) << r.Describe();
  int status = 0;
  const std::string got = RunCommand("python3 '" + ReaderScript() + "' '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << got;
  std::istringstream lines(got);
  std::string line;
  std::vector<std::string> tags;
  std::vector<int64_t> brep;
  int32_t bodyLines = 0, bodyPgons = 0, bodyEdges = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "ENV5" || tag == "PENC" || tag == "CAME" || tag == "BREP") tags.push_back(tag);
    if (tag == "ENV5") {
      EXPECT_EQ(line.substr(0, 9), "ENV5 712 ") << line;
    }
    if (tag == "PENC") {
      EXPECT_EQ(line, "PENC 99");
    }
    if (tag == "CAME") {
      EXPECT_EQ(line, "CAME 0") << "no camera path";
    }
    if (tag == "BREP") {
      for (int64_t v = 0; words >> v;) brep.push_back(v);
    }
    if (tag == "BOX") {
      EXPECT_EQ(line, r.Get("box"));
    }
    if (tag == "BODY") {
      int32_t index = 0, verts = 0, edges = 0, pgons = 0;
      words >> index >> verts >> edges >> pgons;
      ++bodyLines;
      bodyPgons += pgons;
      bodyEdges += edges;
    }
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"ENV5", "PENC", "CAME", "BREP"})) << got;
  ASSERT_EQ(brep.size(), 12u) << got;
  EXPECT_EQ(brep[0], r.Int("all bodies")) << got;
  EXPECT_EQ(bodyLines, r.Int("all bodies")) << got;
  // Deleted bodies keep their ranges empty: the live ones' polygons and edges are all there.
  EXPECT_GE(bodyPgons, r.Int("polygons")) << got;
  EXPECT_GE(bodyEdges, r.Int("edges")) << got;
  EXPECT_GT(brep[1], 0) << got;
  EXPECT_GT(brep[10], 0) << "the model's materials" << got;
}

TEST_F(ModelFilesProgram, QZLTextOfTheModelHoldsEveryBody) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-qzl");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] { DrawThenSave("QZL script text (*.qzl)", "model"); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  ASSERT_EQ(r.Get("saved"), "model") << r.Describe();
  const std::string path = here + "/model.qzl";
  const std::string text = ReadFile(path);
  ASSERT_FALSE(text.empty()) << r.Describe();
  // Every line ends in CR LF.
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++lf;
    if (i > 0 && text[i - 1] == '\r') ++crlf;
  }
  EXPECT_EQ(lf, crlf);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(CountLinesStarting(text, "BODY\t"), r.Int("bodies")) << text.substr(0, 2000);
  EXPECT_EQ(CountLinesStarting(text, "PGON\t") + CountLinesStarting(text, "PIPG\t"), r.Int("polygons"));
  EXPECT_EQ(CountLinesStarting(text, "EDGE\t"), r.Int("edges"));
  EXPECT_GT(CountLinesStarting(text, "DEFINE MATERIAL\t"), 0);
  int status = 0;
  RunCommand("iconv -f WINDOWS-1252 -t UTF-8 '" + path + "' > /dev/null 2>&1", &status);
  EXPECT_EQ(status, 0);
}

constexpr int16_t kSpecialMenu = 144, kExportItem = 6;
constexpr int16_t kReplaceDlg = 158, kReplaceYes = 6;
// The program's registry value that shows the Special menu from the next start on.
constexpr uint32_t kSpecialMenuValue = 32001;

void SetTheValue() {
  Then([] {
    Finding("value", static_cast<int64_t>(emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1)));
    e2e::QuitByMenu();
  });
}


// The names of the project's materials, one finding each.
void NoteMaterials() {
  int16_t last = 0;
  GetAttrMaxInd(kAttrMaterial, &last);
  for (int16_t i = 1; i <= last; ++i) {
    char name[32] = "";
    if (CheckAttrInd(kAttrMaterial, i) == 0 && GetAttrName(kAttrMaterial, i, name) == 0) Finding("material", name);
  }
  GetAttrMaxInd(kAttrFill, &last);
  for (int16_t i = 1; i <= last; ++i) {
    char name[32] = "";
    if (CheckAttrInd(kAttrFill, i) == 0 && GetAttrName(kAttrFill, i, name) == 0) Finding("fill", name);
  }
}

constexpr int16_t kQZLExportKind = 29;

// Special > item 6 with the 3D window in front: the export's Save dialog, the form's row and the name.
// Then the model's QZL writer writes the same form once more under the name with ".ref" (kind 29's
// folder, the export's), for the test to compare.
void ExportThenQuit(const std::string& row, const std::string& name, int16_t form) {
  placed_door_steps::DrawWallsAndASlab([row, name, form] {
    if (!e2e::Open3DWindowInFront([row, name, form] {
          e2e::Pause(2);
          Then([row, name, form] {
            NoteModel();
            NoteMaterials();
            tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, row), tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
            // The older file of the name: Yes, replace it.
            tb::AnswerModal(kReplaceDlg, {tb::ClickItem(kReplaceYes)});
            if (!e2e::ScriptMenuChoice(kSpecialMenu, kExportItem)) Finding("no export item", "");
            e2e::AfterModal(kSaveDlg, 0, [name, form] {
              e2e::NoteModals();
              Finding("saved", name);
              const std::string ref = name + ".ref";
              unsigned char pname[32] = {};
              pname[0] = static_cast<unsigned char>(ref.size());
              std::memcpy(pname + 1, ref.data(), ref.size());
              Finding("reference written",
                      SafeSaveKind(kQZLExportKind, pname, [form](int16_t, int16_t fileRef) { return SaveModelQZL(fileRef, form); }));
              Then([] { e2e::QuitByMenu(); });
            });
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

void ExportModel() { ExportThenQuit("QZL model (*.mve)", "model", 0); }
void ExportMarkedNoEdges() { ExportThenQuit("QZL model, marked bodies without edge lists (*.mve)", "marked", 1); }
void ExportMarkedParts() { ExportThenQuit("QZL model, marked parts only (*.mve)", "parts", 2); }
void ExportNoVectors() { ExportThenQuit("QZL model without vectors (*.mve)", "novectors", 3); }
void ExportMaterials() { ExportThenQuit("QZL materials (*.mve)", "materials", 4); }
void ExportFills() { ExportThenQuit("QZL fills, line types and pens (*.mve)", "fills", 5); }

enum class ExportForm { kModel, kMarked, kNoVectors, kMaterials, kFills };

struct ExportCase {
  e2e::Scenario scenario;
  const char* name;
  ExportForm form;
};

TEST_F(ModelFilesProgram, SpecialItem6ExportsTheModelAndTheAttributesAsQZLText) {
  const ExportCase cases[] = {
      {ExportModel, "model", ExportForm::kModel},
      {ExportMarkedNoEdges, "marked", ExportForm::kMarked},
      {ExportMarkedParts, "parts", ExportForm::kMarked},
      {ExportNoVectors, "novectors", ExportForm::kNoVectors},
      {ExportMaterials, "materials", ExportForm::kMaterials},
      {ExportFills, "fills", ExportForm::kFills},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::RunOptions atHome;
    atHome.home = e2e::NewHome(std::string("model-export-") + c.name);
    ASSERT_FALSE(atHome.home.empty());
    // A first start sets the value that shows the Special menu.
    const e2e::RunResult first = Run(SetTheValue, atHome);
    ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
    atHome.home = first.home;
    const std::string here = std::filesystem::canonical(atHome.home).string();
    const std::string path = here + "/" + c.name + ".mve";
    // An older file of the name is replaced only by the whole new text.
    { std::ofstream(path, std::ios::binary) << "older text\r\n"; }
    const e2e::RunResult r = Run(c.scenario, atHome);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
    ASSERT_FALSE(r.Has("no export item")) << r.Describe();
    for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
    ASSERT_EQ(r.Get("saved"), c.name) << r.Describe();
    const std::string text = ReadFile(path);
    ASSERT_EQ(text.find("older text"), std::string::npos) << r.Describe();
    // The file holds what the form's writer gives for the model.
    ASSERT_EQ(r.Int("reference written"), 0) << r.Describe();
    EXPECT_TRUE(text == ReadFile(here + "/" + c.name + ".ref")) << "not the form's text";
    ASSERT_GT(text.size(), 2u) << r.Describe();
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> materials = r.All("material");
    ASSERT_FALSE(materials.empty()) << r.Describe();
    if (c.form == ExportForm::kModel) {
      EXPECT_EQ(CountLinesStarting(text, "BODY\t"), r.Int("bodies")) << text.substr(0, 2000);
      EXPECT_EQ(CountLinesStarting(text, "PGON\t") + CountLinesStarting(text, "PIPG\t"), r.Int("polygons"));
      EXPECT_EQ(CountLinesStarting(text, "EDGE\t"), r.Int("edges"));
      EXPECT_GT(CountLinesStarting(text, "VECT\t"), 0);
      EXPECT_GT(r.Int("bodies"), 0);
    } else if (c.form == ExportForm::kNoVectors) {
      // Every body and edge, no vector.
      EXPECT_EQ(CountLinesStarting(text, "BODY\t"), r.Int("bodies")) << text.substr(0, 2000);
      EXPECT_EQ(CountLinesStarting(text, "EDGE\t"), r.Int("edges"));
      EXPECT_EQ(CountLinesStarting(text, "VECT\t"), 0);
    } else if (c.form == ExportForm::kMarked) {
      // The marked forms: what their writer gives (compared above; the walls and the slab carry no
      // marks, so here it is the whole model), no more bodies than the model has.
      EXPECT_LE(CountLinesStarting(text, "BODY\t"), r.Int("bodies")) << text.substr(0, 2000);
    } else if (c.form == ExportForm::kFills) {
      // Every fill by its name, line types and pens; neither materials nor the model.
      const std::vector<std::string> fills = r.All("fill");
      ASSERT_FALSE(fills.empty()) << r.Describe();
      EXPECT_EQ(CountLinesStarting(text, "DEFINE FILL\t"), static_cast<int32_t>(fills.size())) << text.substr(0, 2000);
      for (const std::string& f : fills) EXPECT_NE(text.find("DEFINE FILL\t\"" + f + "\""), std::string::npos) << f;
      EXPECT_GT(CountLinesStarting(text, "DEFINE LINE_TYPE\t"), 0);
      EXPECT_GT(CountLinesStarting(text, "PEN \t"), 0);
      EXPECT_EQ(CountLinesStarting(text, "DEFINE MATERIAL\t"), 0);
      EXPECT_EQ(CountLinesStarting(text, "BODY\t"), 0);
    } else {
      // Every material by its name, and no model.
      EXPECT_EQ(CountLinesStarting(text, "DEFINE MATERIAL\t"), static_cast<int32_t>(materials.size())) << text.substr(0, 2000);
      for (const std::string& m : materials) {
        EXPECT_NE(text.find("DEFINE MATERIAL\t\"" + m + "\""), std::string::npos) << m;
      }
      EXPECT_EQ(CountLinesStarting(text, "BODY\t"), 0);
      EXPECT_EQ(CountLinesStarting(text, "VERT\t"), 0);
    }
  }
}

// Without a 3D window the item beeps and shows no dialog: nothing is written.
TEST_F(ModelFilesProgram, SpecialItem6WithoutA3DWindowBeeps) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-export-none");
  ASSERT_FALSE(atHome.home.empty());
  const e2e::RunResult first = Run(SetTheValue, atHome);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  atHome.home = first.home;
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(
      [] {
        Then([] {
          tb::ResetSysBeepCount();
          if (!e2e::ScriptMenuChoice(kSpecialMenu, kExportItem)) Finding("no export item", "");
          e2e::Pause(2);
          Then([] {
            e2e::NoteModals();
            Finding("beeps", tb::GetSysBeepCount());
            e2e::QuitByMenu();
          });
        });
      },
      atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no export item")) << r.Describe();
  EXPECT_GT(r.Int("beeps"), 0) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::ModalIs(m, 'D', kSaveDlg)) << m;
  for (const auto& e : std::filesystem::directory_iterator(here)) {
    EXPECT_NE(e.path().extension(), ".mve") << e.path();
  }
}

TEST_F(ModelFilesProgram, PartFromThe3DWindowHoldsTheModelsBodies) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-part");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run([] { DrawThenSave("Part from a window (*.mpx)", "walls"); }, atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  ASSERT_EQ(r.Get("saved"), "walls") << r.Describe();
  const std::string part = ReadFile(here + "/walls.mpx");
  ASSERT_GT(part.size(), static_cast<size_t>(kLibHeaderSize)) << r.Describe();
  LibPartFileHeader head{};
  std::memcpy(&head, part.data(), sizeof head);
  EXPECT_EQ(head.tag, kSectHEAD);
  ASSERT_GT(head.dirOffset, 0);
  ASSERT_LE(static_cast<size_t>(head.dirOffset) + static_cast<size_t>(head.dirSize), part.size());
  std::string script;
  BinModelData model;
  int16_t parsed = -1;
  for (int32_t at = head.dirOffset; at + 16 <= head.dirOffset + head.dirSize; at += 16) {
    LibSectDirEntry e{};
    std::memcpy(&e, part.data() + at, sizeof e);
    if (e.tag == 0 || e.offset < 0 || e.length < 16 || static_cast<size_t>(e.offset) + e.length > part.size()) continue;
    const char* data = part.data() + e.offset + 16;
    const int32_t n = e.length - 16;
    if (e.tag == kSect3DSC) script.assign(data, static_cast<size_t>(n));
    if (e.tag == kSect3DBN && e.subIndex == 1) parsed = ParseBinModel(data, n, 0, 2, &model);
  }
  EXPECT_NE(script.find("BINARY 1,1"), std::string::npos) << script;
  EXPECT_NE(script.find("MULX\tA/"), std::string::npos) << script;
  ASSERT_EQ(parsed, 0);
  EXPECT_EQ(static_cast<int64_t>(model.bodies.size()), r.Int("all bodies"));
  int32_t pgons = 0;
  for (const ModelBody& b : model.bodies) {
    if ((b.status & kBodyDeleted) == 0) pgons += Count(b.pgonFirst, b.pgonLast);
  }
  EXPECT_EQ(pgons, r.Int("polygons"));
}

// Saved from the 3D window as "Part from a window", the part carries the window's drawing as its 2D
// symbol, an object's parameters and the model; it is entered in the library as the object tool's
// default, and placed on the plan with one click of the object tool it draws its symbol there.
TEST_F(ModelFilesProgram, PartFromThe3DWindowShowsItsSymbol) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-part-symbol");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(
      [] {
        placed_door_steps::DrawWallsAndASlab([] {
          if (!e2e::Open3DWindowInFront([] {
                e2e::Pause(2);
                Then([] {
                  NoteModel();
                  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Part from a window (*.mpx)"),
                                             tb::TypeIntoItem(kNameItem, "walls"), tb::ClickItem(1)});
                  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
                  e2e::AfterModal(kSaveDlg, 0, [] { Then(PlaceThePartFromTheWindow); });
                });
              })) {
            Finding("no 3D window item", "");
            e2e::QuitByMenu();
          }
        });
      },
      atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  PartSections part;
  ASSERT_TRUE(ReadPartSections(ReadFile(here + "/walls.mpx"), &part)) << r.Describe();
  EXPECT_GT(part.symbolBytes, 0) << "the window's drawing as the symbol";
  EXPECT_GT(part.paramBytes, 0) << "the object's parameters";
  ASSERT_EQ(part.parsed, 0);
  EXPECT_EQ(static_cast<int64_t>(part.model.bodies.size()), r.Int("all bodies"));
  EXPECT_EQ(r.Get("object default file"), "walls.mpx") << r.Describe();
  EXPECT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Int("placed part"), r.Int("default part")) << r.Describe();
  EXPECT_GT(r.Int("ink after"), r.Int("ink before")) << "the placed part draws its symbol" << r.Describe();
}

// The part saved from the 3D window as "Part from a window", then the object tool's settings
// answered with the item (1 OK, 2 Cancel) and the part placed.
template <int16_t kAnswer>
void SaveThePartThenAnswerItsSettings() {
  placed_door_steps::DrawWallsAndASlab([] {
    if (!e2e::Open3DWindowInFront([] {
          e2e::Pause(2);
          Then([] {
            tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Part from a window (*.mpx)"),
                                       tb::TypeIntoItem(kNameItem, "walls"), tb::ClickItem(1)});
            if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
            e2e::AfterModal(kSaveDlg, 0, [] { Then([] { PlaceThePartAfterItsSettings(kAnswer); }); });
          });
        })) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// The part saved from the 3D window is the object tool's default; the object tool's settings opened
// from the Options menu and answered unchanged, OK or Cancel, keep it the default, and the next click
// with the object tool places it and draws its symbol.
TEST_F(ModelFilesProgram, ThePartFromAWindowIsPlacedAfterItsSettingsAreAnswered) {
  const struct {
    const char* name;
    e2e::Scenario scenario;
  } cases[] = {{"ok", SaveThePartThenAnswerItsSettings<1>}, {"cancel", SaveThePartThenAnswerItsSettings<2>}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::RunOptions atHome;
    atHome.home = e2e::NewHome(std::string("model-part-settings-") + c.name);
    ASSERT_FALSE(atHome.home.empty());
    const e2e::RunResult r = Run(c.scenario, atHome);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
    ASSERT_FALSE(r.Has("no settings item")) << r.Describe();
    for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
    ASSERT_EQ(r.Get("object default file"), "walls.mpx") << r.Describe();
    EXPECT_EQ(r.Int("default part after the dialog"), r.Int("default part")) << r.Describe();
    EXPECT_EQ(r.Int("objects"), 1) << r.Describe();
    EXPECT_EQ(r.Int("placed part"), r.Int("default part")) << r.Describe();
    // The part's only parameters are its sizes A and B: the object keeps none of its own.
    EXPECT_EQ(r.Int("placed own parameter bytes"), 0) << r.Describe();
    EXPECT_GT(r.Int("ink by the click after"), r.Int("ink by the click before"))
        << "the placed part draws its symbol" << r.Describe();
  }
}

// A wall far from the plan's origin saved from the 3D window as a part: the model is moved to the
// part's origin (its placement script adds the negated corner of the model's box) and so is its
// drawing (the symbol's box starts at 0, 0), so that the part placed with the object tool draws at
// the point it is placed at.
TEST_F(ModelFilesProgram, APartFromAWindowOfAFarModelStandsAtThePointItIsPlacedAt) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-part-origin");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(
      [] {
        if (!e2e::ClickTool(kFarWallTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kFarWallMethodRef, 1)) return e2e::QuitByMenu();
          Then([] {
            e2e::ClickPlan({4, 3});
            e2e::ClickPlan({7, 3});
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              Finding("walls", e2e::CountLiveElems(kWallType));
              if (!e2e::Open3DWindowInFront([] {
                    e2e::Pause(2);
                    Then([] {
                      tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Part from a window (*.mpx)"),
                                                 tb::TypeIntoItem(kNameItem, "far"), tb::ClickItem(1)});
                      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
                      e2e::AfterModal(kSaveDlg, 0, [] { Then(PlaceThePartFromTheWindow); });
                    });
                  })) {
                Finding("no 3D window item", "");
                e2e::QuitByMenu();
              }
            });
          });
        });
      },
      atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  PartSections part;
  ASSERT_TRUE(ReadPartSections(ReadFile(here + "/far.mpx"), &part)) << r.Describe();
  ASSERT_EQ(part.parsed, 0);
  ASSERT_FALSE(part.model.verts.empty());
  // The model's own corner, as the binary data keep it (where the wall lies in the plan).
  double minX = 1e300, minY = 1e300, minZ = 1e300, maxZ = -1e300;
  for (const ModelVert& v : part.model.verts) {
    minX = std::min(minX, v.x);
    minY = std::min(minY, v.y);
    minZ = std::min(minZ, v.z);
    maxZ = std::max(maxZ, v.z);
  }
  EXPECT_GT(minX, 3.0);
  const size_t add = part.script.find("ADD ");
  ASSERT_NE(add, std::string::npos) << part.script;
  double ax = 0, ay = 0, az = 0;
  ASSERT_EQ(std::sscanf(part.script.c_str() + add, "ADD %lf, %lf, %lf", &ax, &ay, &az), 3) << part.script;
  EXPECT_NEAR(ax, -minX, 1e-4) << part.script;
  EXPECT_NEAR(ay, -minY, 1e-4) << part.script;
  // In z the model already holds the origin (the wall stands on 0): it is not moved there.
  EXPECT_NEAR(az, minZ <= 0 && maxZ >= 0 ? 0.0 : -minZ, 1e-4) << part.script;
  EXPECT_LT(add, part.script.find("BINARY")) << "the model is moved before it is placed\n" << part.script;
  EXPECT_NEAR(part.symbolBox[0], 0.0, 1e-9);
  EXPECT_NEAR(part.symbolBox[1], 0.0, 1e-9);
  EXPECT_GT(part.symbolBox[2], 1.0);
  EXPECT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Int("ink by the click before"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink by the click after"), 0) << "the placed part draws where it stands\n" << r.Describe();
}

// GIF bytes as giflib reads them: the screen's size, the colours of its map and how many of them the
// image uses ("" when giflib cannot read them).
struct GifSeen {
  int width = 0, height = 0, colours = 0, used = 0;
};
struct GifSource {
  const std::string* data;
  size_t at;
};
int ReadGifSource(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), src->data->size() - src->at);
  std::memcpy(out, src->data->data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}
bool DecodeGif(const std::string& bytes, GifSeen* seen) {
  GifSource src{&bytes, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, ReadGifSource, &err);
  if (gif == nullptr) return false;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) {
    const ColorMapObject* map = gif->SColorMap != nullptr ? gif->SColorMap : gif->SavedImages[0].ImageDesc.ColorMap;
    seen->width = gif->SWidth;
    seen->height = gif->SHeight;
    seen->colours = map != nullptr ? map->ColorCount : 0;
    const SavedImage& image = gif->SavedImages[0];
    std::vector<bool> used(256, false);
    const size_t n = static_cast<size_t>(image.ImageDesc.Width) * static_cast<size_t>(image.ImageDesc.Height);
    for (size_t i = 0; i < n; ++i) used[image.RasterBits[i]] = true;
    seen->used = static_cast<int>(std::count(used.begin(), used.end(), true));
  }
  DGifCloseFile(gif, &err);
  return ok;
}

constexpr int16_t kOpenLibPartItem = 10, kPartOpenDlg = 173;
constexpr WinKind kEditorSymbolKind = 21, kEditor2DScriptKind = 45, kEditor3DScriptKind = 46, kEditorPictureKind = 31,
                  kEditor2DViewKind = 24;

// Whether the editor's subwindow of that kind is in front and how much of it is not background.
void NoteSubWin(const std::string& key, WinKind kind) {
  tb::WindowPtr w = FindWinOfOwner(kind, FindWin(kEditorWinKind));
  Finding(key + " front", w != nullptr && GetFrontDocWin(true) == w ? 1 : 0);
  if (w != nullptr) Finding(key + " ink", e2e::PixelsUnlikeBackground(w, w->portRect));
}

// The part saved from the window opened in the part editor (File > Open Library Part..., its file
// typed in the Open dialog as an object), then what the editor shows.
void OpenTheSavedPartInTheEditor() {
  const char* home = std::getenv("HOME");
  const std::string folder = emu::HostPathToWin(home != nullptr ? home : "");
  tb::AnswerModal(kPartOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "Object (*.mpo)"),
                                 tb::TypeIntoItem(w32::kCtlNameField, folder), tb::ClickItem(1),
                                 tb::TypeIntoItem(w32::kCtlNameField, "walls.mpx"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) {
    Finding("no open library part item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kPartOpenDlg, 0, [] {
    e2e::AfterUpdates([] {
      tb::WindowPtr editor = FindWin(kEditorWinKind);
      Finding("editors", editor != nullptr ? 1 : 0);
      if (editor == nullptr) return e2e::QuitByMenu();
      auto rec = reinterpret_cast<LibEditHdl>(GetWinData(editor));
      Finding("editor part kind", rec != nullptr ? (*rec)->partKind : 0);
      for (WinKind k : {kEditorSymbolKind, kEditor3DScriptKind, kEditorPictureKind}) {
        tb::WindowPtr w = FindWinOfOwner(k, editor);
        const std::string key = "editor window " + std::to_string(k);
        Finding(key, w != nullptr ? 1 : 0);
        if (w == nullptr) continue;
        const bool shown = reinterpret_cast<tb::WindowPeek>(w)->visible != 0;
        Finding(key + " shown", shown ? 1 : 0);
        // What the window shows on the screen (its content not the background).
        if (shown) Finding(key + " ink", e2e::PixelsUnlikeBackground(w, w->portRect));
      }
      if (tb::WindowPtr script = FindWinOfOwner(kEditor3DScriptKind, editor)) {
        tb::Handle h = GetTextHandle(script);
        Finding("editor 3D script", h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : "");
      }
      if (tb::WindowPtr script = FindWinOfOwner(kEditor2DScriptKind, editor)) {
        tb::Handle h = GetTextHandle(script);
        Finding("editor 2D script", h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : "");
      }
      if (tb::WindowPtr picture = FindWinOfOwner(kEditorPictureKind, editor)) {
        tb::Handle image = GetWinImage(picture);
        if (image != nullptr && tb::GetHandleSize(image) >= static_cast<tb::Size>(sizeof(tb::Picture))) {
          const tb::Rect f = reinterpret_cast<tb::Picture*>(*image)->picFrame;
          Finding("editor picture", std::to_string(f.right - f.left) + " x " + std::to_string(f.bottom - f.top));
        }
      }
      // The symbol and the picture brought up through the editor's subwindow pop-up, as a user does.
      part_editor_steps::PickSubWin("Symbol");
      e2e::AfterUpdates([] {
        NoteSubWin("symbol", kEditorSymbolKind);
        part_editor_steps::EditorToFront([] {
          part_editor_steps::PickSubWin("Preview Picture");
          e2e::AfterUpdates([] {
            NoteSubWin("picture", kEditorPictureKind);
            part_editor_steps::EditorToFront([] {
              // The 2D script run into the 2D view: the symbol it draws, beyond the view's axis marks.
              part_editor_steps::PickSubWin("2D View");
              e2e::Pause(30);
              e2e::AfterDialogs([] {
                tb::WindowPtr view = FindWinOfOwner(kEditor2DViewKind, FindWin(kEditorWinKind));
                Finding("2D views", view != nullptr ? 1 : 0);
                if (view != nullptr) {
                  const tb::Rect port = view->portRect;
                  const tb::Rect area{static_cast<int16_t>(port.top + 70), port.left, static_cast<int16_t>(port.bottom - 16),
                                      static_cast<int16_t>(port.right - 16)};
                  Finding("2D view ink", e2e::PixelsUnlikeBackground(view, area));
                }
                e2e::NoteModals();
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// Saved from the 3D window as "Part from a window", the part carries a preview of the window's
// picture (a 128-pixel square GIF); opened in the part editor it shows its symbol, the 3D script
// that places its binary data and that preview in its picture window.
TEST_F(ModelFilesProgram, APartFromAWindowOpensInTheEditorWithItsSymbolScriptAndPreview) {
  e2e::RunOptions atHome;
  atHome.home = e2e::NewHome("model-part-editor");
  ASSERT_FALSE(atHome.home.empty());
  const std::string here = std::filesystem::canonical(atHome.home).string();
  const e2e::RunResult r = Run(
      [] {
        placed_door_steps::DrawWallsAndASlab([] {
          if (!e2e::Open3DWindowInFront([] {
                e2e::Pause(2);
                Then([] {
                  tb::AnswerModal(kSaveDlg, {tb::PickComboRow(kTypeList, "Part from a window (*.mpx)"),
                                             tb::TypeIntoItem(kNameItem, "walls"), tb::ClickItem(1)});
                  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
                  e2e::AfterModal(kSaveDlg, 0, [] { Then(OpenTheSavedPartInTheEditor); });
                });
              })) {
            Finding("no 3D window item", "");
            e2e::QuitByMenu();
          }
        });
      },
      atHome);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m;
  PartSections part;
  ASSERT_TRUE(ReadPartSections(ReadFile(here + "/walls.mpx"), &part)) << r.Describe();
  ASSERT_FALSE(part.preview.empty()) << "the part has a preview";
  GifSeen gif;
  ASSERT_TRUE(DecodeGif(part.preview, &gif));
  EXPECT_EQ(gif.width, 128);
  EXPECT_EQ(gif.height, 128);
  EXPECT_LE(gif.colours, 256);
  EXPECT_GT(gif.used, 1) << "the preview shows the model, not an empty square";
  ASSERT_EQ(r.Int("editors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("editor part kind"), 3) << "an object\n" << r.Describe();
  EXPECT_EQ(r.Int("editor window 21"), 1) << r.Describe();
  EXPECT_EQ(r.Int("editor window 46 shown"), 1) << r.Describe();
  EXPECT_GT(r.Int("editor window 46 ink"), 0) << r.Describe();
  const std::string script = r.Get("editor 3D script");
  EXPECT_NE(script.find("MULX"), std::string::npos) << r.Describe();
  EXPECT_NE(script.find("BINARY 1,1"), std::string::npos) << r.Describe();
  // The script's head is comments (the script runs from its first placement line).
  EXPECT_EQ(script.find("walls.mpx"), script.find("! Part file: walls.mpx") + 13) << script;
  EXPECT_EQ(r.Get("editor picture"), "128 x 128") << r.Describe();
  EXPECT_EQ(r.Int("symbol front"), 1) << r.Describe();
  EXPECT_GT(r.Int("symbol ink"), 0) << "the symbol draws the window's drawing\n" << r.Describe();
  EXPECT_EQ(r.Int("picture front"), 1) << r.Describe();
  EXPECT_GT(r.Int("picture ink"), 0) << "the preview shows the model\n" << r.Describe();
  // The 2D script scales the symbol to A and B and draws it: the 2D view shows it.
  EXPECT_NE(r.Get("editor 2D script").find("FRAGMENT2 ALL, 1"), std::string::npos) << r.Describe();
  EXPECT_NE(r.Get("editor 2D script").find("MUL2 A/"), std::string::npos) << r.Describe();
  ASSERT_EQ(r.Int("2D views"), 1) << r.Describe();
  EXPECT_GT(r.Int("2D view ink"), 300) << r.Describe();
}

}  // namespace

}  // namespace model_files_program_test

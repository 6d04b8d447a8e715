// The plotter's settings file: the readers' fall-back to the model's defaults, the first change
// creating the file, the kept paper scale, damaged files read as missing records, and the model in
// use named for the next start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/keyed_record_file.h"
#include "base/memory_blocks.h"
#include "base/system_utils.h"
#include "output/plot_models.h"
#include "output/plot_run.h"
#include "output/plotter_records.h"
#include "output/plotter_settings.h"
#include "platform/toolbox/memory.h"
#include "support/core_database_fixture.h"

namespace plotter_settings_test {

namespace {

// Drives the plotter's record readers and writers against real files in the preferences folder,
// where each model's settings file is named after the model and one more file names the model in
// use. The fixture deletes these files around each test, so a test starts with the models'
// defaults and model 0 current. Tests change settings through the writers, or close the plotter's
// files and put raw records into the settings file themselves, then reopen and read back. That
// close before direct access, and the reopening after it, is the order the tests keep throughout.
std::string PrefsPath(const char* name) {
  int16_t volume = 0;
  int32_t folder = 0;
  EXPECT_EQ(GetPrefsFolder(&volume, &folder), 0);
  std::string path;
  tb::DirIDToHostPath(volume, folder, nullptr, &path);
  return path + "/" + name;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// The 32-byte buffer holds the longest name, 31 characters and the closing zero. The check is an
// EXPECT because gtest's ASSERT macros need a function that returns void.
std::string SettingsPathOf(int16_t model) {
  char name[32];
  EXPECT_TRUE(MakeDriverSettingsName(GetPlotterModel(model)->model, name));
  return PrefsPath(name);
}

class PlotterSettings : public CoreDatabaseFixture {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    // Files left by an earlier run must go before InitPlotter, which picks the current model from
    // the stored name. The result of remove is ignored, since the files are usually absent.
    for (int16_t i = 0; i < PlotterModelCount(); ++i) std::remove(SettingsPathOf(i).c_str());
    std::remove(PrefsPath(kCurrentPlotterFileName).c_str());
    ASSERT_EQ(InitPlotter(), 0);
    ASSERT_TRUE(SetCurPlotter(0));
  }
  void TearDown() override {
    // The files are closed before they are removed.
    ClosePlotterFiles();
    ExitPlotter();
    for (int16_t i = 0; i < PlotterModelCount(); ++i) std::remove(SettingsPathOf(i).c_str());
    std::remove(PrefsPath(kCurrentPlotterFileName).c_str());
    CoreDatabaseFixture::TearDown();
  }
};

TEST(PlotterSettingsName, IsTheModelABlankAndTheEndingCutTo31Characters) {
  char name[32];
  // 28 letters and the five characters of " .Prf" make 33, so the last two are cut and " .P"
  // remains.
  const std::string model28(28, 'M');
  ASSERT_TRUE(MakeDriverSettingsName(model28.c_str(), name));
  EXPECT_EQ(std::string(name), model28 + " .P");
  EXPECT_EQ(std::strlen(name), 31u);
  ASSERT_TRUE(MakeDriverSettingsName("Fixed pens", name));
  EXPECT_STREQ(name, "Fixed pens .Prf");
  // A model name may not lead the file out of the preferences folder.
  EXPECT_FALSE(MakeDriverSettingsName("../x", name));
  // A refused name also empties the buffer, which still held "Fixed pens .Prf" from the call
  // before.
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(MakeDriverSettingsName("a/b", name));
  EXPECT_FALSE(MakeDriverSettingsName("a:b", name));
}

TEST_F(PlotterSettings, WithoutAFileTheReadersGiveTheDefaultsAndTheFirstChangeMakesIt) {
  const std::string path = SettingsPathOf(0);
  const PlotterModel* m = GetPlotterModel(0);
  // A missing settings file is no error: the open answers 0 and only PlotterSettingsOpen tells
  // that no file stands behind the readers.
  ASSERT_EQ(OpenPlotterFiles(3), 0);
  EXPECT_FALSE(PlotterSettingsOpen());
  PldtRec pldt{};
  PlpaRec plpa{};
  PlcrRec plcr{};
  PlpnRec plpn{};
  ASSERT_TRUE(ReadPldt(&pldt));
  ASSERT_TRUE(ReadPlpa(&plpa));
  ASSERT_TRUE(ReadPlcr(&plcr));
  ASSERT_TRUE(ReadPlpnById(1, &plpn));
  EXPECT_EQ(std::memcmp(&pldt, &m->pldt, sizeof pldt), 0);
  EXPECT_EQ(plpa.kind, m->plpa.kind);
  EXPECT_EQ(plpa.scale, 1.0f);
  EXPECT_EQ(std::memcmp(&plcr, &m->plcr, sizeof plcr), 0);
  EXPECT_EQ(plpn.width, m->plpn.width);
  EXPECT_FALSE(ReadPlpnById(2, &plpn)) << "the model has only its first pen";
  // These two records have no default to fall back on, so their readers answer null when there is
  // no file.
  EXPECT_EQ(ReadSpal(), nullptr);
  EXPECT_EQ(ReadPrid(), nullptr);

  // An unchanged record writes nothing and makes no file.
  EXPECT_EQ(WritePldt(pldt), 0);
  EXPECT_EQ(WritePlpa(plpa), 0);
  EXPECT_FALSE(Exists(path));

  // At least one field must differ from the model's default, as an equal record would be skipped
  // like the one above.
  PldtRec changed = pldt;
  changed.port = 3;
  changed.baud = 8;
  ASSERT_EQ(WritePldt(changed), 0);
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(PlotterSettingsOpen());
  ClosePlotterFiles();

  // The file holds the change and the other defaults, and the model names itself in it.
  int16_t file = 0;
  ASSERT_EQ(OpenDriverSettings(true, "Fixed pens .Prf", 1, &file), 0);
  char maker[32], model[32];
  ReadDriverNameRec(file, maker, model);
  EXPECT_STREQ(maker, m->maker);
  EXPECT_STREQ(model, m->model);
  EXPECT_TRUE(HasRec(file, tb::FourCC("Plpa"), 1));
  EXPECT_TRUE(HasRec(file, tb::FourCC("Plcr"), 1));
  EXPECT_TRUE(HasRec(file, tb::FourCC("Plpn"), 1));
  CloseRecFile(file);

  // The next start reads the user's port settings.
  ASSERT_EQ(OpenPlotterFiles(1), 0);
  ASSERT_TRUE(ReadPldt(&pldt));
  EXPECT_EQ(pldt.port, 3);
  EXPECT_EQ(pldt.baud, 8);
  // ReadPldtDefault passes over the stored record: it gives the model's own port while the open
  // file holds 3.
  PldtRec def{};
  ASSERT_TRUE(ReadPldtDefault(&def));
  EXPECT_EQ(def.port, m->pldt.port);
  ClosePlotterFiles();
  // Model 1 has no settings file here, so its defaults show. Going back to model 0 brings the
  // stored port 3 again without the test opening the files itself.
  ASSERT_TRUE(SetCurPlotter(1));
  EXPECT_EQ(CurPldt().port, GetPlotterModel(1)->pldt.port) << "the other model keeps its own settings";
  ASSERT_TRUE(SetCurPlotter(0));
  EXPECT_EQ(CurPldt().port, 3);
}

TEST_F(PlotterSettings, APaperChangeKeepsTheStoredScale) {
  ASSERT_EQ(OpenPlotterFiles(3), 0);
  CreatePlotSettingsFile();
  ASSERT_TRUE(PlotterSettingsOpen());
  // A paper scale the settings file holds (no dialog edits it).
  PlpaRec plpa{};
  ASSERT_TRUE(ReadPlpa(&plpa));
  plpa.scale = 2.0f;
  // The record goes in through WriteRec because WritePlpa would keep the scale already stored and
  // drop the 2.0. The handle stays the test's to dispose after the write.
  tb::Handle h = NewHdl(sizeof plpa);
  std::memcpy(*h, &plpa, sizeof plpa);
  ClosePlotterFiles();
  int16_t file = 0;
  ASSERT_EQ(OpenDriverSettings(true, "Fixed pens .Prf", 3, &file), 0);
  ASSERT_EQ(WriteRec(file, tb::FourCC("Plpa"), 1, h), 0);
  CloseRecFile(file);
  tb::DisposeHandle(h);

  ASSERT_EQ(OpenPlotterFiles(3), 0);
  PlpaRec changed = plpa;
  // The copy carries the stored 2.0, so the scale is set to another value; otherwise reading 2.0
  // back would prove nothing.
  changed.scale = 1.0f;
  changed.orientation = 2;
  changed.kind = 7;
  changed.longSide = 700;
  changed.shortSide = 500;
  ASSERT_EQ(WritePlpa(changed), 0);
  ASSERT_TRUE(ReadPlpa(&plpa));
  EXPECT_EQ(plpa.scale, 2.0f);
  EXPECT_EQ(plpa.orientation, 2);
  EXPECT_EQ(plpa.longSide, 700.0f);
}

TEST_F(PlotterSettings, DamagedRecordsAndAnotherVersionReadAsMissing) {
  ASSERT_EQ(OpenPlotterFiles(3), 0);
  CreatePlotSettingsFile();
  ClosePlotterFiles();
  int16_t file = 0;
  ASSERT_EQ(OpenDriverSettings(true, "Fixed pens .Prf", 3, &file), 0);
  // Writes raw bytes as record 1 of the given type, past the checks of the typed writers. It
  // captures the file number by reference, so it also serves the second opening further down.
  auto put = [&](int32_t type, const void* bytes, int32_t size) {
    tb::Handle h = NewHdl(size);
    std::memcpy(*h, bytes, static_cast<size_t>(size));
    EXPECT_EQ(WriteRec(file, type, 1, h), 0);
    tb::DisposeHandle(h);
  };
  const char shortPldt[10] = {0, 5};
  put(tb::FourCC("Pldt"), shortPldt, sizeof shortPldt);
  // One value that is not a number is enough to have the whole paper record replaced by the
  // model's.
  PlpaRec nanPaper{7, 1, std::nanf(""), 100, 1, 1, 1, {}};
  put(tb::FourCC("Plpa"), &nanPaper, sizeof nanPaper);
  // The first two texts, "p" and "q", end in a zero; the third, "rs", runs to the record's last
  // byte without one.
  const char unended[6] = {'p', 0, 'q', 0, 'r', 's'};
  put(tb::FourCC("prid"), unended, sizeof unended);
  // Here all three texts end in a zero, but no further zero closes the list. The reader still
  // accepts it.
  const char noFinalZero[6] = {'p', 0, 'q', 0, 'r', 0};
  put(tb::FourCC("spal"), noFinalZero, sizeof noFinalZero);
  PlcrRec names{};
  // With every byte an 'A' no name has an end. Unlike the records above, this one is not dropped:
  // the reader cuts each name to 31 characters.
  std::memset(&names, 'A', sizeof names);
  put(tb::FourCC("Plcr"), &names, sizeof names);
  CloseRecFile(file);

  ASSERT_EQ(OpenPlotterFiles(1), 0);
  ASSERT_TRUE(PlotterSettingsOpen());
  const PlotterModel* m = GetPlotterModel(0);
  PldtRec pldt{};
  ASSERT_TRUE(ReadPldt(&pldt));
  EXPECT_EQ(pldt.port, m->pldt.port) << "a short record is missing";
  PlpaRec plpa{};
  ASSERT_TRUE(ReadPlpa(&plpa));
  EXPECT_EQ(plpa.kind, m->plpa.kind) << "a paper of no number is missing";
  EXPECT_EQ(ReadPrid(), nullptr) << "the third printer text does not end inside the record";
  // The caller owns the handle ReadSpal returns and must dispose it.
  tb::Handle spal = ReadSpal();
  ASSERT_NE(spal, nullptr);
  EXPECT_STREQ(*spal, "p");
  tb::DisposeHandle(spal);
  PlcrRec plcr{};
  ASSERT_TRUE(ReadPlcr(&plcr));
  for (const auto& n : plcr.names) EXPECT_EQ(std::strlen(n), 31u) << "each name ends inside its field";
  ClosePlotterFiles();

  // A settings file of another version is no settings file: the defaults stand in.
  ASSERT_EQ(OpenDriverSettings(true, "Fixed pens .Prf", 3, &file), 0);
  const int16_t old = 300;
  put(tb::FourCC("vers"), &old, sizeof old);
  CloseRecFile(file);
  // The file is still on disk, yet opening it answers -43, the Toolbox's code for a file not
  // found. OpenPlotterFiles below turns that into success with no settings open.
  EXPECT_EQ(OpenDriverSettings(true, "Fixed pens .Prf", 1, &file), -43);
  ASSERT_EQ(OpenPlotterFiles(1), 0);
  EXPECT_FALSE(PlotterSettingsOpen());
}

TEST_F(PlotterSettings, TheModelInUseIsChosenAgainAtTheNextStart) {
  // The answer is an index into the models, or -1 when no stored name matches; with no file yet it
  // is -1.
  EXPECT_EQ(FindCurrentDriver(true, PlotterModelCount(), GetPlotterModel(0)), -1);
  ASSERT_TRUE(SetCurPlotter(1));
  ASSERT_EQ(WriteCurrentPlotter(), 0);
  EXPECT_EQ(FindCurrentDriver(true, PlotterModelCount(), GetPlotterModel(0)), 1);
  EXPECT_EQ(FindCurrentDriver(false, PlotterModelCount(), GetPlotterModel(0)), -1) << "the digitizer's file names no plotter";
  ExitPlotter();
  // Model 0 is made current first, so the 1 expected below can only come from InitPlotter reading
  // the stored name.
  ASSERT_TRUE(SetCurPlotter(0));
  ASSERT_EQ(InitPlotter(), 0);
  EXPECT_EQ(CurPlotterIndex(), 1);
  // A name record naming no known model chooses the first.
  int16_t file = 0;
  ASSERT_EQ(OpenDriverSettings(true, kCurrentPlotterFileName, 3, &file), 0);
  ASSERT_EQ(WriteDriverNameRec(file, "Nobody", "Nothing"), 0);
  CloseRecFile(file);
  // An unknown name gives the same -1 as a missing file.
  EXPECT_EQ(FindCurrentDriver(true, PlotterModelCount(), GetPlotterModel(0)), -1);
}

}  // namespace

}  // namespace plotter_settings_test

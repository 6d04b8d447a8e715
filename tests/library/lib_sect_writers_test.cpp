// The part editor's record and section writers on part files in a temporary folder: a part opened
// into the record and written back section by section reads back with the part file reader as it
// was; the writers' rules (empty texts, kinds without 3D, nameless parameters, nominal texts, the
// binary 3D sub-indices, zero bytes); the parameter rows' naming, adding and deleting; and damaged
// source files refused without harm.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/number_parsing.h"
#include "base/memory_blocks.h"
#include "database/par_records.h"
#include "library/editor/ed_row_controls.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_folder_fixture.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/misc.h"
#include "settings/lib_default_recs.h"
#include "settings/lib_settings_records.h"
#include "support/alert_rig.h"
#include "support/test_library.h"

namespace lib_sect_writers_test {

namespace {

std::string PName(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.c_str()); }

std::string TextOf(tb::Handle h) {
  return h == nullptr ? std::string() : std::string(*h, static_cast<size_t>(tb::GetHandleSize(h)));
}

void SetText(tb::Handle h, const std::string& s) {
  tb::SetHandleSize(h, static_cast<tb::Size>(s.size()));
  if (!s.empty()) std::memcpy(*h, s.data(), s.size());
}

LibEditRec* R() { return *CurEdRec(); }

class LibSectWriters : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    StartAlertRig();
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitLibWorkDir(), 0);
    dir_ = Folder("parts");
    ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
  }
  void TearDown() override {
    DropEditor();
    StopAlertRig();
    LibFolderFixtureOn<>::TearDown();
  }

  tb::FSSpec Spec(const std::string& name) {
    tb::FSSpec s{};
    s.vRefNum = vol_;
    s.parID = dir_;
    const std::string p = PName(name);
    std::memcpy(s.name, p.data(), p.size());
    return s;
  }
  // A new editor record of the file kind, current (without a window).
  void NewRec(int16_t origin, int16_t fileKind) {
    DropEditor();
    ASSERT_TRUE(NewEditorRec(origin, fileKind, 0, 0, 0, 0));
    rec_ = TakeBuildingEditorRec();
    ASSERT_NE(rec_, nullptr);
    MakeEditorCurrent(nullptr, rec_);
  }
  // The test door read into a record.
  void OpenDoor() {
    NewRec(23, 23);
    R()->partFile = Spec("Test Door.mpd");
    ASSERT_TRUE(LoadPartIntoRec(rec_));
  }
  void DropEditor() {
    if (rec_ == nullptr) return;
    SetPendingEditor(rec_, nullptr, 1);
    DisposeEditor(nullptr);
    rec_ = nullptr;
  }

  // Writes the current record as a part file with every writer (as the temporary part does).
  int16_t WriteAllSects(const std::string& name, bool fromModel = false) {
    const std::string p = PName(name);
    tb::HDelete(vol_, dir_, P(p));
    EXPECT_EQ(tb::HCreate(vol_, dir_, P(p), kLibEdCreator, tb::FourCC("DSYM")), tb::noErr);
    int16_t ref = 0;
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, P(p), tb::fsRdWrPerm, &ref), tb::noErr);
    LibPartFileHeader header{};
    tb::Handle dir = nullptr;
    int16_t err = InitEditedPartHeader(&header, &dir, "Written", CountExtraLibSects(R()->sectDir), rec_);
    const std::vector<uint8_t> zeros(static_cast<size_t>(kLibHeaderSize + GetHdlSize(dir)), 0);
    int32_t n = static_cast<int32_t>(zeros.size());
    if (err == 0) err = tb::FSWrite(ref, &n, zeros.data());
    if (err == 0) err = Write3DSCSect(ref, &header, dir, nullptr, nullptr);
    if (err == 0) err = Write2DSCSect(ref, &header, dir);
    if (err == 0) err = WritePRSCSect(ref, &header, dir);
    if (err == 0) err = WriteUISCSect(ref, &header, dir);
    if (err == 0) err = WritePARDSect(ref, &header, dir);
    if (err == 0) err = Write3DBNSect(ref, &header, dir, fromModel);
    if (err == 0) err = CopyExtra3DBNSects(ref, &header, dir);
    if (err == 0) err = CopyQZLPSects(ref, &header, dir);
    if (err == 0) err = WriteLibPartDir(ref, &header, dir);
    tb::FSClose(ref);
    DisposeHdl(dir);
    return err;
  }
  // A section of a file, read with the landed reader ("" when absent).
  std::string Section(const std::string& name, uint32_t tag) {
    int16_t ref = 0;
    if (tb::HOpenDF(vol_, dir_, P(PName(name)), tb::fsRdPerm, &ref) != tb::noErr) return "<no file>";
    tb::Handle h = nullptr;
    const int16_t err = ReadLibSectData(ref, tag, &h, 0);
    tb::FSClose(ref);
    if (err != 0) return "<error " + std::to_string(err) + ">";
    std::string s = TextOf(h);
    if (h != nullptr) DisposeHdl(h);
    return s;
  }
  // The used directory entries of a file.
  std::vector<LibSectDirEntry> Entries(const std::string& name) {
    std::vector<LibSectDirEntry> out;
    int16_t ref = 0;
    if (tb::HOpenDF(vol_, dir_, P(PName(name)), tb::fsRdPerm, &ref) != tb::noErr) return out;
    LibPartFileHeader header{};
    tb::Handle dir = nullptr;
    if (ReadLibSectDirCopy(ref, &header, &dir) == 0 && dir != nullptr) {
      for (int32_t i = 0; i < GetHdlSize(dir) / 16; ++i) {
        LibSectDirEntry e{};
        std::memcpy(&e, *dir + i * 16, sizeof e);
        if (e.tag != 0) out.push_back(e);
      }
      DisposeHdl(dir);
    }
    tb::FSClose(ref);
    return out;
  }
  bool Has(const std::string& name, uint32_t tag, int sub = -1) {
    for (const LibSectDirEntry& e : Entries(name)) {
      if (e.tag == tag && (sub < 0 || e.subIndex == sub)) return true;
    }
    return false;
  }
  std::string RowName(int16_t row) {
    const int32_t off = R()->rows[row].parOffset;
    if (off < 0) return off == kParRowSeparator ? "<sep>" : "<empty>";
    return ParRecordName(*R()->pars + off);
  }

  // A part file of the part kind whose PARD data hold A, B and the given records (their names as
  // descriptions), written with the library's own section writers.
  struct Par {
    const char* name;
    int16_t type;
    double value;
  };
  void WriteParsPart(const std::string& name, int16_t kind, uint32_t type, const std::vector<Par>& pars) {
    const std::string p = PName(name);
    tb::HDelete(vol_, dir_, P(p));
    ASSERT_EQ(tb::HCreate(vol_, dir_, P(p), kLibEdCreator, type), tb::noErr);
    int16_t ref = 0;
    ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(p), tb::fsRdWrPerm, &ref), tb::noErr);
    LibPartFileHeader header{};
    tb::Handle dir = nullptr;
    ASSERT_EQ(InitLibPartHeader(&header, &dir, name.c_str(), kind, 0), 0);
    const int32_t first = kLibHeaderSize + static_cast<int32_t>(GetHdlSize(dir));
    ASSERT_EQ(tb::SetEOF(ref, first), tb::noErr);
    ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, first), tb::noErr);
    tb::Handle pard = NewParList(kind, 1.25, 0.75);
    ASSERT_NE(pard, nullptr);
    for (const Par& par : pars) ASSERT_EQ(AddParToList(pard, par.name, par.type, par.value, nullptr, par.name), 0);
    // Nominal sizes in the header, as any part file may carry them.
    ParListHeader h{};
    std::memcpy(&h, *pard, sizeof h);
    h.nominal0 = 0.5f;
    for (float& n : h.nominal) n = 0.5f;
    std::memcpy(*pard, &h, sizeof h);
    EXPECT_EQ(AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, dir), 0);
    EXPECT_EQ(WriteLibPartDir(ref, &header, dir), 0);
    tb::FSClose(ref);
    DisposeHdl(pard);
    DisposeHdl(dir);
  }
  // The file read into a new record of origin kind and file kind, as the editor opens it.
  void OpenAs(const std::string& name, int16_t origin, int16_t fileKind) {
    NewRec(origin, fileKind);
    R()->partFile = Spec(name);
    ASSERT_TRUE(LoadPartIntoRec(rec_));
  }
  // Name and type of every row from the first to the last ("<sep>" for the separator).
  std::string RowsOf() {
    std::string out;
    for (int16_t row = 0; row <= R()->lastRow; ++row) {
      const int32_t off = R()->rows[row].parOffset;
      out += RowName(row);
      if (off >= 0) out += ":" + std::to_string(ParRecordType(*R()->pars + off));
      out += " ";
    }
    return out;
  }

  int32_t dir_ = 0;
  LibEditHdl rec_ = nullptr;
};

// The door opened into the record: A, B, the separator, its own two parameters with their
// descriptions, and its scripts as TextEdit texts.
TEST_F(LibSectWriters, ADoorReadIntoTheRecordHasItsRowsAndTexts) {
  OpenDoor();
  EXPECT_EQ(R()->sepRow, 2);
  EXPECT_EQ(R()->lastRow, 4);
  EXPECT_EQ(RowName(0), "A");
  EXPECT_EQ(RowName(1), "B");
  EXPECT_EQ(RowName(2), "<sep>");
  EXPECT_EQ(RowName(3), "frameW");
  EXPECT_EQ(RowName(4), "handle");
  EXPECT_STREQ(R()->rows[3].descr, "Own size");
  EXPECT_STREQ(R()->rows[4].descr, "Own text");
  EXPECT_EQ(GetLetterPar(R()->pars, GetHdlSize(R()->pars), 'A', 2), 0.9);
  EXPECT_EQ(TextOf(R()->script2D), "LINE2 0, 0, A, 0\rLINE2 0, 0, 0, frameW\rLINE2 A, 0, A, frameW\rARC2 0, 0, A, 0, 90\r");
  EXPECT_EQ(TextOf(R()->script3D).substr(0, 22), "BLOCK frameW, 0.1, B\rA");
  ASSERT_NE(R()->sectDir, nullptr);
  char value[64];
  int16_t type = 0;
  GetParValueText(4, value, sizeof value, &type);
  EXPECT_STREQ(value, "Lever");
  EXPECT_EQ(type, 12);
  GetParValueText(2, value, sizeof value, &type);
  EXPECT_EQ(type, -1);
}

// Written back with every writer and read with the part reader: the scripts in file form, the PARD
// records and descriptions as the source had them.
TEST_F(LibSectWriters, APartWrittenBackReadsBackSectionBySection) {
  OpenDoor();
  ASSERT_EQ(WriteAllSects("Again.mpd"), 0);
  // The scripts in file form: every line end CR LF (the source's were LF).
  auto dos = [](std::string t) {
    for (size_t at = t.find('\n'); at != std::string::npos; at = t.find('\n', at + 2)) t.replace(at, 1, "\r\n");
    return t;
  };
  EXPECT_EQ(Section("Again.mpd", kSect2DSC), dos(Section("Test Door.mpd", kSect2DSC)));
  EXPECT_EQ(Section("Again.mpd", kSect3DSC), dos(Section("Test Door.mpd", kSect3DSC)));
  const std::string src = Section("Test Door.mpd", kSectPARD);
  const std::string out = Section("Again.mpd", kSectPARD);
  ASSERT_GE(out.size(), 96u);
  EXPECT_EQ(CheckParList(out.data(), static_cast<int32_t>(out.size())), 0);
  ParListHeader a{}, b{};
  std::memcpy(&a, src.data(), sizeof a);
  std::memcpy(&b, out.data(), sizeof b);
  EXPECT_EQ(out.substr(0, 8), src.substr(0, 8)) << "byte order, version and options";
  EXPECT_EQ(out.substr(24, 4), src.substr(24, 4)) << "symbol layers";
  EXPECT_EQ(b.recordCount, a.recordCount);
  EXPECT_EQ(b.recordLength, a.recordLength);
  EXPECT_EQ(out.substr(96, static_cast<size_t>(b.recordLength)), src.substr(96, static_cast<size_t>(a.recordLength)));
  // Descriptions: empty ones for A and B, then the own parameters'.
  const std::string descs = out.substr(static_cast<size_t>(b.descOffset), static_cast<size_t>(b.descLength));
  EXPECT_EQ(descs.substr(0, 20), std::string("\0\0Own size\0Own text\0", 20));
  EXPECT_EQ(b.descLength % 8, 0);
  EXPECT_EQ(b.descOffset, 96 + b.recordLength);
  // Sections the source lacks are not invented; every entry's head matches (the reader checks).
  EXPECT_FALSE(Has("Again.mpd", kSectPRSC));
  EXPECT_FALSE(Has("Again.mpd", kSect3DBN));
  for (const LibSectDirEntry& e : Entries("Again.mpd")) EXPECT_EQ(e.offset % 8, 0);
}

// The writers' rules, one case each.
TEST_F(LibSectWriters, AnEmptyTextWritesNoSectionEvenWhenTheSourceHasOne) {
  OpenDoor();
  SetText(R()->script2D, "");
  ASSERT_EQ(WriteAllSects("NoScript.mpd"), 0);
  EXPECT_FALSE(Has("NoScript.mpd", kSect2DSC));
  EXPECT_TRUE(Has("NoScript.mpd", kSect3DSC));
}

TEST_F(LibSectWriters, WithoutATextHandleTheSourceSectionIsCopied) {
  OpenDoor();
  DisposeHdl(R()->script2D);
  R()->script2D = nullptr;
  ASSERT_EQ(WriteAllSects("Copied.mpd"), 0);
  EXPECT_EQ(Section("Copied.mpd", kSect2DSC), Section("Test Door.mpd", kSect2DSC));
}

TEST_F(LibSectWriters, RoomsAndPropertyPartsNeverGet3DScriptOrBinary) {
  for (int16_t kind : {26, 70, 74}) {
    NewRec(-1, kind);
    SetText(R()->script3D, "BLOCK 1, 1, 1\r");
    SetText(R()->script2D, "RECT2 0, 0, 1, 1\r");
    ASSERT_EQ(WriteAllSects("Room.mpr", true), 0) << kind;
    EXPECT_FALSE(Has("Room.mpr", kSect3DSC)) << kind;
    EXPECT_FALSE(Has("Room.mpr", kSect3DBN)) << kind;
    EXPECT_TRUE(Has("Room.mpr", kSect2DSC)) << kind;
  }
}

TEST_F(LibSectWriters, ZeroBytesOfATextBecomeBlanks) {
  NewRec(-1, 22);
  SetText(R()->script2D, std::string("RECT2\0 0, 0, 1, 1\r", 18));
  ASSERT_EQ(WriteAllSects("Zero.mpo"), 0);
  EXPECT_EQ(Section("Zero.mpo", kSect2DSC), "RECT2  0, 0, 1, 1\r\n");
}

TEST_F(LibSectWriters, ANamelessParameterLeavesThePardAndTheList) {
  NewRec(-1, 22);
  AddParRow(2, "keep", 0.5, "Kept");
  AddParRow(2, "gone", 0.7, "Gone");
  ASSERT_TRUE(RenamePar(4, ""));
  const int32_t before = GetHdlSize(R()->pars);
  ASSERT_EQ(WriteAllSects("Nameless.mpo"), 0);
  const std::string out = Section("Nameless.mpo", kSectPARD);
  ParListHeader h{};
  std::memcpy(&h, out.data(), sizeof h);
  EXPECT_EQ(h.recordCount, 3);
  EXPECT_EQ(GetHdlSize(R()->pars), before - 24);
  EXPECT_EQ(R()->rows[4].parOffset, kParRowEmpty);
  EXPECT_EQ(RowName(3), "keep");
  EXPECT_EQ(std::string(out.data() + h.descOffset, 8), std::string("\0\0Kept\0\0\0", 8));
}

TEST_F(LibSectWriters, OnlyFixedParametersWriteNoDescriptionBlock) {
  NewRec(-1, 25);
  ASSERT_EQ(WriteAllSects("Lamp.mpl"), 0);
  const std::string out = Section("Lamp.mpl", kSectPARD);
  ParListHeader h{};
  std::memcpy(&h, out.data(), sizeof h);
  EXPECT_EQ(h.recordCount, 7);
  EXPECT_EQ(h.descLength, 0);
  EXPECT_EQ(h.descOffset, 0);
}

TEST_F(LibSectWriters, NominalTextsThatAreNumbersWriteNoValueTextBlock) {
  OpenDoor();
  const char* texts[5] = {"0.9", "2.1", "0.05", "0.06", ""};
  for (int i = 0; i < 5; ++i) std::snprintf(*R()->nominalTexts + i * 128, 128, "%s", texts[i]);
  ASSERT_EQ(WriteAllSects("Nominal.mpd"), 0);
  const std::string out = Section("Nominal.mpd", kSectPARD);
  ParListHeader h{};
  std::memcpy(&h, out.data(), sizeof h);
  EXPECT_EQ(h.nomTextLength, 0);
  EXPECT_EQ(h.nomTextOffset, 0);
  EXPECT_FLOAT_EQ(h.nominal0, 0.9f);
  EXPECT_FLOAT_EQ(h.nominal[0], 2.1f);
  // A text that is no number is kept whole in the block, the others leave empty entries.
  std::snprintf(*R()->nominalTexts + 2 * 128, 128, "%s", "A/2");
  ASSERT_EQ(WriteAllSects("Nominal2.mpd"), 0);
  const std::string out2 = Section("Nominal2.mpd", kSectPARD);
  std::memcpy(&h, out2.data(), sizeof h);
  EXPECT_EQ(h.nomTextLength, 8);
  EXPECT_EQ(h.nomTextOffset, 96 + h.recordLength + h.descLength);
  EXPECT_EQ(out2.substr(static_cast<size_t>(h.nomTextOffset), 8), std::string("\0\0A/2\0\0\0", 8));
  EXPECT_FLOAT_EQ(h.nominal[1], 0.0f);
  // Opened again: the value text comes back as it was, the others from their values.
  NewRec(23, 23);
  R()->partFile = Spec("Nominal2.mpd");
  ASSERT_TRUE(LoadPartIntoRec(rec_));
  EXPECT_STREQ(*R()->nominalTexts + 2 * 128, "A/2");
  double v = 0;
  ASSERT_TRUE(StrToNum(*R()->nominalTexts, &v, true, true)) << *R()->nominalTexts;
  EXPECT_NEAR(v, 0.9, 1e-6);
}

// Binary 3D sections of sub-indices 0 and 3: the main one is written as sub-index 1 (copied from
// 0), the further one keeps 3; QZLP sections keep theirs.
TEST_F(LibSectWriters, Binary3DSubIndicesZeroAndThreeGiveOneAndThree) {
  const std::string p = PName("Bin.mpo");
  ASSERT_EQ(tb::HCreate(vol_, dir_, P(p), kLibEdCreator, tb::FourCC("GSYM")), tb::noErr);
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(p), tb::fsRdWrPerm, &ref), tb::noErr);
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  ASSERT_EQ(InitLibPartHeader(&header, &dir, "Bin", 3, 0), 0);
  const int32_t first = kLibHeaderSize + GetHdlSize(dir);
  ASSERT_EQ(tb::SetEOF(ref, first), tb::noErr);
  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, first), tb::noErr);
  tb::Handle pard = NewParList(3, 1, 1);
  ASSERT_EQ(AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, dir), 0);
  ASSERT_EQ(AddLibSectFromBytes(ref, kSect3DBN, 0, "main-body", 9, &header, dir), 0);
  ASSERT_EQ(AddLibSectFromBytes(ref, kSect3DBN, 3, "third", 5, &header, dir), 0);
  ASSERT_EQ(AddLibSectFromBytes(ref, kSectQZLP, 2, "code", 4, &header, dir), 0);
  ASSERT_EQ(WriteLibPartDir(ref, &header, dir), 0);
  tb::FSClose(ref);
  DisposeHdl(dir);
  DisposeHdl(pard);
  NewRec(22, 22);
  R()->partFile = Spec("Bin.mpo");
  ASSERT_TRUE(LoadPartIntoRec(rec_));
  uint8_t sub = 9;
  EXPECT_TRUE(FindMain3DBN(&sub));
  EXPECT_EQ(sub, 0);
  ASSERT_EQ(WriteAllSects("BinOut.mpo"), 0);
  std::vector<int> subs;
  for (const LibSectDirEntry& e : Entries("BinOut.mpo")) {
    if (e.tag == kSect3DBN) subs.push_back(e.subIndex);
  }
  EXPECT_EQ(subs, (std::vector<int>{1, 3}));
  EXPECT_TRUE(Has("BinOut.mpo", kSectQZLP, 2));
  // The copies hold the source's bytes.
  int16_t in = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(PName("BinOut.mpo")), tb::fsRdPerm, &in), tb::noErr);
  LibSectDirEntry req[1] = {};
  req[0].tag = kSect3DBN;
  req[0].subIndex = 1;
  ASSERT_EQ(ReadLibPartHeader(in, &header, 1, req, true), 0);
  char body[9] = {};
  int32_t n = 9;
  tb::SetFPos(in, tb::fsFromStart, req[0].offset);
  tb::FSRead(in, &n, body);
  tb::FSClose(in);
  EXPECT_EQ(std::string(body, 9), "main-body");
  // Without a model writer, asking for the current model fails and writes no section (the
  // program installs one at start-up; the case takes it out for the call).
  NewRec(22, 22);
  const LibEditHooks installed = GetLibEditHooks();
  LibEditHooks noWriter = installed;
  noWriter.writeBinModel = nullptr;
  SetLibEditHooks(noWriter);
  EXPECT_EQ(WriteAllSects("NoModel.mpo", true), 1);
  SetLibEditHooks(installed);
}

// ---- The parameter rows ----

TEST_F(LibSectWriters, MadeNamesStartAfterTheFixedParametersAndEndAfterZ39) {
  NewRec(-1, 22);
  char name[32];
  MakeParName(name);
  EXPECT_STREQ(name, "C");
  NewRec(-1, 25);
  EXPECT_EQ(R()->sepRow, 7);
  MakeParName(name);
  EXPECT_STREQ(name, "H");
  // Letters up to Z taken: Z1, ..., Z39, then no name.
  NewRec(-1, 22);
  for (char c = 'C'; c <= 'Z'; ++c) AddParRow(2, std::string(1, c).c_str(), 0, nullptr);
  MakeParName(name);
  EXPECT_STREQ(name, "Z1");
  AddParRow(2, nullptr, 0, nullptr);
  EXPECT_EQ(RowName(R()->lastRow), "Z1");
  while (R()->lastRow < 64) AddParRow(2, nullptr, 0, nullptr);
  EXPECT_EQ(RowName(64), "Z38");
  tb::ResetSysBeepCount();
  AddParRow(2, nullptr, 0, nullptr);
  EXPECT_EQ(tb::GetSysBeepCount(), 1) << "a 66th row";
  EXPECT_EQ(R()->lastRow, 64);
  // With Z39 taken too no name is left.
  ASSERT_TRUE(RenamePar(0, "Z39"));
  MakeParName(name);
  EXPECT_STREQ(name, "");
}

TEST_F(LibSectWriters, TheFirstOwnParameterBringsTheSeparatorAndTheLastTakesItAway) {
  NewRec(-1, 22);
  EXPECT_EQ(R()->lastRow, 1);
  AddParRow(2, nullptr, 0.25, "First");
  EXPECT_EQ(R()->lastRow, 3);
  EXPECT_EQ(RowName(2), "<sep>");
  EXPECT_EQ(RowName(3), "C");
  tb::ResetSysBeepCount();
  DeleteParRow(1);
  EXPECT_EQ(tb::GetSysBeepCount(), 1) << "a fixed row is not deleted";
  DeleteParRow(3);
  EXPECT_EQ(R()->lastRow, 1);
  EXPECT_EQ(GetHdlSize(R()->pars), 48);
}

TEST_F(LibSectWriters, ARenameThatLengthensARecordShiftsEveryLaterOffset) {
  OpenDoor();
  const int32_t handleAt = R()->rows[4].parOffset;
  const std::string handleRec(*R()->pars + handleAt, 32);
  ASSERT_TRUE(RenamePar(3, "aMuchLongerFrameName"));
  EXPECT_EQ(RowName(3), "aMuchLongerFrameName");
  EXPECT_EQ(R()->rows[4].parOffset, handleAt + 16);
  EXPECT_EQ(std::string(*R()->pars + R()->rows[4].parOffset, 32), handleRec);
  EXPECT_EQ(FindParRow(R()->rows[4].parOffset), 4);
  EXPECT_EQ(FindParRow(12345), -1);
}

// A row dropped two rows lower: the records in the list follow the rows' new order, byte for byte;
// rows that name one record twice (and another not at all) move nothing.
TEST_F(LibSectWriters, RowsInANewOrderRewriteTheRecordsInThatOrder) {
  NewRec(-1, 22);
  AddParRow(2, "first", 0.25, "First");
  AddParRow(12, "second", 0, "Second");
  AddParRow(4, "third", 7.5, "Third");
  ASSERT_EQ(RowsOf(), "A:2 B:2 <sep> first:2 second:12 third:4 ");
  auto bytesOf = [](int16_t row) {
    const int32_t off = R()->rows[row].parOffset;
    const int32_t len = ParRecordLength(*R()->pars, GetHdlSize(R()->pars), off);
    return std::string(*R()->pars + off, static_cast<size_t>(len));
  };
  const std::string a = bytesOf(0), b = bytesOf(1), first = bytesOf(3), second = bytesOf(4), third = bytesOf(5);
  // "first" dropped on "third"'s row: the rows between move up.
  const ParRow dragged = R()->rows[3];
  R()->rows[3] = R()->rows[4];
  R()->rows[4] = R()->rows[5];
  R()->rows[5] = dragged;
  ASSERT_TRUE(ReorderParsByRows());
  EXPECT_EQ(std::string(*R()->pars, static_cast<size_t>(GetHdlSize(R()->pars))), a + b + second + third + first);
  EXPECT_EQ(RowsOf(), "A:2 B:2 <sep> second:12 third:4 first:2 ");
  EXPECT_STREQ(R()->rows[5].descr, "First") << "the description goes with its row";
  // Two rows on one record of the same length as the one left out: refused, nothing moved.
  const std::string before(*R()->pars, static_cast<size_t>(GetHdlSize(R()->pars)));
  ASSERT_EQ(bytesOf(4).size(), bytesOf(5).size());
  const ParRow keep = R()->rows[5];
  R()->rows[5].parOffset = R()->rows[4].parOffset;
  EXPECT_FALSE(ReorderParsByRows());
  EXPECT_EQ(std::string(*R()->pars, static_cast<size_t>(GetHdlSize(R()->pars))), before);
  R()->rows[5] = keep;
  // A row pointing inside a record: refused.
  R()->rows[5].parOffset += 8;
  EXPECT_FALSE(ReorderParsByRows());
  R()->rows[5] = keep;
}

// A row's cell as list definition 3 reads it (no window: column edges 0).
TEST_F(LibSectWriters, CellTextsCarryFlagsTypeNameDescriptionAndValue) {
  OpenDoor();
  char cell[512];
  MakeParCellText(0, cell, sizeof cell);
  EXPECT_EQ(std::string(cell).substr(0, 8), "00\t23\tA\t");
  MakeParCellText(4, cell, sizeof cell);
  EXPECT_EQ(std::string(cell).substr(0, 25), "10\t12\thandle\tOwn text\tLev");
  MakeParCellText(2, cell, sizeof cell);
  EXPECT_STREQ(cell, "-1\t");
  NewRec(-1, 22);
  MakeParCellText(1, cell, sizeof cell);
  EXPECT_EQ(std::string(cell).substr(0, 8), "00\t22\tB\t");
}

// ---- A part opened as another kind ----

// A lamp's letters C to G (whole numbers of types 5 and 7, colour components of type 6) opened as
// an object stay its parameters, as whole and real numbers, and the object has no nominal sizes;
// opened as a lamp they keep their types.
TEST_F(LibSectWriters, ALampOpenedAsAnObjectTurnsItsLampTypesIntoNumbers) {
  WriteParsPart("Lamp.mpl", 4, tb::FourCC("LSYM"),
                {{"C", 5, 1}, {"D", 6, 0.5}, {"E", 6, 1}, {"F", 6, 1}, {"G", 7, 80}, {"glow", 2, 0.3}});
  OpenAs("Lamp.mpl", 25, 25);
  EXPECT_EQ(RowsOf(), "A:2 B:2 C:5 D:6 E:6 F:6 G:7 <sep> glow:2 ");
  ParListHeader own{};
  std::memcpy(&own, R()->parHeader, sizeof own);
  EXPECT_EQ(own.nominal0, 0.5f) << "opened as itself the header stays";
  OpenAs("Lamp.mpl", 25, 22);
  EXPECT_EQ(RowsOf(), "A:2 B:2 <sep> C:0 D:4 E:4 F:4 G:0 glow:2 ");
  EXPECT_DOUBLE_EQ(ParRecordValue(*R()->pars + R()->rows[7].parOffset), 80.0) << "G keeps its value";
  ParListHeader h{};
  std::memcpy(&h, R()->parHeader, sizeof h);
  EXPECT_EQ(h.nominal0, 0.0f);
  EXPECT_EQ(h.nominal[0] + h.nominal[1] + h.nominal[2] + h.nominal[3], 0.0f);
}

// An object's own parameters opened as a lamp follow the lamp's fixed ones; one named like a lamp
// letter takes the letter with the first free number.
TEST_F(LibSectWriters, AnObjectsOwnLetterOpenedAsALampTakesTheFirstFreeNumber) {
  struct Case {
    std::vector<Par> pars;
    const char* rows;
  };
  const Case cases[] = {
      {{{"D", 2, 0.4}, {"k", 4, 2}}, "A:2 B:2 C:5 D:6 E:6 F:6 G:7 <sep> D1:2 k:4 "},
      {{{"d", 2, 0.4}, {"D1", 0, 3}}, "A:2 B:2 C:5 D:6 E:6 F:6 G:7 <sep> D2:2 D1:0 "},
      {{{"Dx", 2, 0.4}}, "A:2 B:2 C:5 D:6 E:6 F:6 G:7 <sep> Dx:2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    WriteParsPart("Thing.mpo", 3, tb::FourCC("GSYM"), c.pars);
    OpenAs("Thing.mpo", 22, 25);
    EXPECT_EQ(RowsOf(), c.rows);
    EXPECT_EQ(R()->sepRow, 7);
    // A and B come from the object; the renamed record keeps its value and its description.
    EXPECT_DOUBLE_EQ(ParRecordValue(*R()->pars + R()->rows[0].parOffset), 1.25);
    EXPECT_DOUBLE_EQ(ParRecordValue(*R()->pars + R()->rows[8].parOffset), 0.4);
    EXPECT_STREQ(R()->rows[8].descr, c.pars[0].name);
  }
}

// A door opened as a window keeps its A and takes the window tool's default height as B; opened
// as a door it keeps both.
TEST_F(LibSectWriters, ADoorOpenedAsAWindowTakesTheWindowsDefaultB) {
  InitLibDefaultRecs();
  OpeningSettings window{};
  ASSERT_TRUE(GetLibDefault(2, nullptr, nullptr, &window));
  window.height = 1.35;
  ASSERT_TRUE(SetLibDefault(2, nullptr, nullptr, &window));
  auto value = [](int16_t row) { return ParRecordValue(*R()->pars + R()->rows[row].parOffset); };
  OpenAs("Test Door.mpd", 23, 23);
  EXPECT_DOUBLE_EQ(value(0), 0.9);
  EXPECT_DOUBLE_EQ(value(1), 2.1);
  OpenAs("Test Door.mpd", 23, 24);
  EXPECT_DOUBLE_EQ(value(0), 0.9);
  EXPECT_DOUBLE_EQ(value(1), 1.35);
  EXPECT_EQ(RowName(3), "frameW");
  DisposeLibDefaultRecs();
}

// ---- The record ----

TEST_F(LibSectWriters, TheStandAloneTextIsANewEmptyHandleWhenNoneIsPending) {
  tb::Handle h = GetEdScriptText(44);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHdlSize(h), 0);
  DisposeHdl(h);
  NewRec(-1, 22);
  EXPECT_EQ(GetEdScriptText(45), R()->script2D);
  EXPECT_EQ(GetEdScriptText(46), R()->script3D);
  EXPECT_EQ(GetEdScriptText(21), nullptr);
}

// A generated part (origin 60) with the append flag off takes the collected 3D text once.
tb::Handle gCollected = nullptr;
TEST_F(LibSectWriters, AGeneratedPartTakesTheCollected3DTextOnce) {
  LibEditHooks hooks{};
  hooks.takeCollected3DText = [] {
    tb::Handle h = gCollected;
    gCollected = nullptr;
    return h;
  };
  SetLibEditHooks(hooks);
  gCollected = NewHdl(5);
  std::memcpy(*gCollected, "BODY\r", 5);
  NewRec(60, 22);
  SetText(R()->script3D, "A\r");
  EXPECT_EQ(TextOf(GetEdScriptText(46)), "A\rBODY\r");
  EXPECT_EQ(TextOf(GetEdScriptText(46)), "A\rBODY\r");
  SetLibEditHooks(LibEditHooks{});
}

TEST_F(LibSectWriters, ClosingAnEditorDeletesItsPartFileInTheTemporaryFolder) {
  tb::FSSpec temp{};
  ASSERT_EQ(tb::FindFolder(0, tb::kTemporaryFolderType, true, &temp.vRefNum, &temp.parID), tb::noErr);
  const std::string p = PName("TmpSym-1");
  std::memcpy(temp.name, p.data(), p.size());
  tb::HDelete(temp.vRefNum, temp.parID, temp.name);
  ASSERT_EQ(tb::HCreate(temp.vRefNum, temp.parID, temp.name, kLibEdCreator, tb::FourCC("GSYM")), tb::noErr);
  NewRec(22, 22);
  R()->partFile = temp;
  DropEditor();
  int16_t ref = 0;
  EXPECT_EQ(tb::HOpenDF(temp.vRefNum, temp.parID, temp.name, tb::fsRdPerm, &ref), tb::fnfErr);
  // A part file elsewhere stays.
  NewRec(23, 23);
  R()->partFile = Spec("Test Door.mpd");
  DropEditor();
  EXPECT_EQ(tb::HOpenDF(vol_, dir_, P(PName("Test Door.mpd")), tb::fsRdPerm, &ref), tb::noErr);
  tb::FSClose(ref);
}

TEST_F(LibSectWriters, TemporaryNamesAreOneShortPathComponent) {
  for (const char* bad : {"", ".", "..", "a/b", "a:b", "0123456789012345678901234567890123"}) {
    EXPECT_FALSE(IsSafeTempName(bad)) << bad;
  }
  EXPECT_TRUE(IsSafeTempName("Test Door.mpd"));
}

// A run's temporary part file takes the window's name unless an open editor works on a file of
// that name: then a number follows, the name cut so that the whole stays within 31 characters.
TEST_F(LibSectWriters, ARunFileNeverTakesTheNameOfAFileAnEditorWorksOn) {
  struct Case {
    const char* window;
    std::set<std::string> taken;
    const char* expected;  // nullptr: refused
  };
  const std::string long31 = "0123456789012345678901234567890";
  const Case cases[] = {
      {"Test Door.mpd", {}, "Test Door.mpd"},
      {"TmpSym-1", {"TmpSym-1"}, "TmpSym-1~1"},
      {"TmpSym-1", {"TmpSym-1", "TmpSym-1~1", "TmpSym-1~2"}, "TmpSym-1~3"},
      {long31.c_str(), {long31}, "01234567890123456789012345678~1"},
      {"a/b", {}, nullptr},
  };
  for (const Case& c : cases) {
    char out[32] = "x";
    const bool ok =
        TempRunFileName(c.window, [&c](const char* name) { return c.taken.count(name) > 0; }, out);
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok) << c.window;
      continue;
    }
    ASSERT_TRUE(ok) << c.window;
    EXPECT_STREQ(out, c.expected) << c.window;
    EXPECT_LE(std::strlen(out), 31u);
  }
  char out[32];
  EXPECT_FALSE(TempRunFileName("Always", [](const char*) { return true; }, out)) << "every number taken";
}

// ---- Damaged sources ----

// A source whose 2DSC entry reaches past the file's end: the copy fails, the new file is left as it
// was, and reading the section into the editor shows alert 708 and leaves an empty text.
TEST_F(LibSectWriters, ASectionPastTheFilesEndIsNeitherCopiedNorRead) {
  const std::string src = root_ + "/parts/Test Door.mpd";
  std::vector<char> bytes;
  {
    std::ifstream in(src, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 64u + 16u * 20u);
  for (int i = 0; i < 20; ++i) {
    LibSectDirEntry e{};
    std::memcpy(&e, bytes.data() + 64 + 16 * i, sizeof e);
    if (e.tag == kSect2DSC) {
      e.length = 1 << 28;
      std::memcpy(bytes.data() + 64 + 16 * i, &e, sizeof e);
    }
  }
  {
    std::ofstream out(root_ + "/parts/Broken.mpd", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  tb::FSSpec broken = Spec("Broken.mpd");
  ASSERT_EQ(tb::HCreate(vol_, dir_, P(PName("Dest")), kLibEdCreator, tb::FourCC("TEXT")), tb::noErr);
  int16_t dst = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(PName("Dest")), tb::fsRdWrPerm, &dst), tb::noErr);
  int32_t n = 5;
  tb::FSWrite(dst, &n, "start");
  int32_t len = 7;
  EXPECT_NE(CopyLibSect(0, &broken, kSect2DSC, 0, dst, &len, true), 0);
  EXPECT_EQ(len, 0);
  int32_t eof = 0, pos = 0;
  tb::GetEOF(dst, &eof);
  tb::GetFPos(dst, &pos);
  EXPECT_EQ(eof, 5);
  EXPECT_EQ(pos, 5);
  tb::FSClose(dst);
  ClearShownAlerts();
  tb::Handle text = NewHdl(3);
  EXPECT_NE(ReadPartSect(0, &broken, kSect2DSC, 0, &text, nullptr), 0);
  EXPECT_EQ(GetHdlSize(text), 0);
  EXPECT_EQ(ShownAlerts().size(), 1u);
  DisposeHdl(text);
  // Opening it into the editor fails as a whole.
  NewRec(23, 23);
  R()->partFile = broken;
  EXPECT_FALSE(LoadPartIntoRec(rec_));
}

// A QZL text whose first line names its document, followed by a "!" line, reads without them.
TEST_F(LibSectWriters, AQzlTextReadsWithoutItsDocumentNameLines) {
  const std::string text = "! Document name: Door.gsm\r\n!\r\nBLOCK 1, 1, 1\r\n";
  {
    std::ofstream out(root_ + "/parts/Door.qzl", std::ios::binary);
    out << text;
  }
  tb::FSSpec s = Spec("Door.qzl");
  tb::Handle h = nullptr;
  ASSERT_EQ(ReadPartSect(0, &s, 0, 0, &h, nullptr), 0);
  EXPECT_EQ(TextOf(h), "BLOCK 1, 1, 1\r");
  DisposeHdl(h);
}

// Descriptions of PARD data that end without a terminator are not taken past the block.
TEST_F(LibSectWriters, AnUnterminatedDescriptionIsNotRead) {
  NewRec(-1, 22);
  tb::Handle pard = NewParList(3, 1, 2);
  ASSERT_EQ(AddParToList(pard, "own", kParTypeLength, 0.5, nullptr, "Own"), 0);
  ParListHeader h{};
  std::memcpy(&h, *pard, sizeof h);
  // The block's last string loses its terminator and its padding.
  char* block = *pard + h.descOffset;
  for (int32_t i = 0; i < h.descLength; ++i) {
    if (block[i] == '\0' && i > 2) block[i] = 'x';
  }
  ASSERT_TRUE(CopyParsToEditor(pard, rec_, 0));
  EXPECT_EQ(RowName(3), "own");
  EXPECT_STREQ(R()->rows[3].descr, "");
  DisposeHdl(pard);
}

}  // namespace

}  // namespace lib_sect_writers_test

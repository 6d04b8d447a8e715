// A floor-plan database with stories and every stand-in of the neighbouring subsystems reset, for
// the tests of selecting by criteria, deleting, undo and redo and the updates across databases; a
// byte-for-byte snapshot of a whole database; and in-memory "temporary files" of section databases.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "database/undo_log.h"
#include "support/stories_fixture.h"

// Every table, the record heap and its index, the counts and the undo log of the database in use
// (the heap's compacted hint aside).
struct DbSnapshot {
  std::vector<int32_t> counts;
  std::vector<std::vector<char>> handles;
  std::vector<UndoEntry> log;
  int32_t position = 0;
};
DbSnapshot TakeSnapshot();
// An empty string when the two are equal, else where they first differ.
std::string SnapshotDiff(const DbSnapshot& a, const DbSnapshot& b, bool withLog = true);

// The temporary files of section databases, kept in memory: a whole database per section id.
std::map<int16_t, DbSnapshot>& SectionFiles();
// Counts of reads and writes of section files.
int32_t SectionFileReads();
int32_t SectionFileWrites();

class DbOpsFixture : public StoriesFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // A layer with the flags; its index.
  static int16_t AddLayer(int16_t flags);
  // A wall from a to b with its nodes, on the current story.
  static int32_t AddWallAt(Coord a, Coord b);
  static int32_t AddLineAt(Coord a, Coord b);
  // A slab with a square outline of side s at (x, y) and a hole in it.
  static int32_t AddSlabWithHole(double x, double y, double s);
  // Whether the current flags of the type have record ind selected.
  static bool Flagged(ElemTypeCode type, int32_t ind);
  // The selection list as (kind, index) pairs.
  static std::vector<std::pair<int, int32_t>> SelPairs();
};

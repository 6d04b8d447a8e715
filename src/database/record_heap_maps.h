// Two look-up structures with which the record heap's allocator finds free space without walking
// the heap or scanning its index from the start: the free blocks of a heap in address order with
// their sizes, and the free entries of an index.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Free blocks keyed by a position that grows towards the heap's start (the record heap uses the
// distance of the block's start from the heap's end, which growth at the front leaves alone). Keys
// fall in pages of 4 KB; a max tree over the pages holds each page's largest free block, so the
// free block of the largest key whose size reaches a need is found in logarithmic time.
class FreeBlockMap {
 public:
  void Clear();
  void Insert(int32_t key, int32_t size);  // key > 0, not yet in the map
  void Erase(int32_t key);                 // nothing when the key is not there
  void SetSize(int32_t key, int32_t size);
  int32_t SizeAt(int32_t key) const;  // 0 when the key is not there
  // The largest key whose block holds at least need bytes; 0 when there is none.
  int32_t LargestKeyFitting(int32_t need) const;
  // Every block as (key, size), in no particular order.
  void Collect(std::vector<std::pair<int32_t, int32_t>>* out) const;
  // The sizes of all blocks added up.
  int64_t TotalSize() const { return total_; }

 private:
  struct Entry {
    int32_t key;
    int32_t size;
  };
  static constexpr int kPageShift = 12;
  std::vector<std::vector<Entry>> pages_;
  std::vector<int32_t> tree_;  // max over pages; leaf p at leaves_ + p
  int32_t leaves_ = 0;
  int64_t total_ = 0;

  void EnsurePage(int32_t page);
  void Refresh(int32_t page);
};

// Which entries of an index are free, one bit each, with a summary bit for every 64 entries, so
// that the first free entry of a range is found by skipping whole runs of used ones.
class FreeEntryBits {
 public:
  void Reset(int32_t entries);   // all entries used
  void Resize(int32_t entries);  // entries kept below the new count, new ones used
  int32_t Size() const { return size_; }
  void Set(int32_t i, bool isFree);
  // The first free entry in from..to; -1 when there is none.
  int32_t FirstFree(int32_t from, int32_t to) const;

 private:
  std::vector<uint64_t> words_;
  std::vector<uint64_t> summary_;  // bit w: words_[w] is not zero
  int32_t size_ = 0;
};

/*
 * Answers searches for free space from small summaries kept in step with every change. In the
 * block map, Insert, Erase and SetSize edit one page's unsorted list and then call Refresh, which
 * carries the page's new maximum up the tree that LargestKeyFitting descends from its root. In the
 * bit set, Set updates an entry's word and its summary bit together, and FirstFree relies on that
 * to skip empty words. Neither class looks at the heap or index itself, so callers must report
 * each change.
 */
#include "database/record_heap_maps.h"

#include <algorithm>
#include <bit>

void FreeBlockMap::Clear() {
  pages_.clear();
  tree_.clear();
  leaves_ = 0;
  total_ = 0;
}

void FreeBlockMap::EnsurePage(int32_t page) {
  if (page < static_cast<int32_t>(pages_.size())) return;
  pages_.resize(static_cast<size_t>(page) + 1);
  // Leaves beyond the old page count already hold 0, which is right for the empty pages just
  // added.
  if (page < leaves_) return;
  // The tree is rebuilt for twice the leaves it needs, so that it is rebuilt a logarithmic number
  // of times while the heap grows.
  int32_t leaves = 1;
  while (leaves <= page) leaves *= 2;
  // For page 5 the loop stops at 8 and this makes 16, so the next rebuild waits for page 16.
  leaves *= 2;
  tree_.assign(2 * static_cast<size_t>(leaves), 0);
  leaves_ = leaves;
  for (int32_t p = 0; p < static_cast<int32_t>(pages_.size()); ++p) {
    int32_t best = 0;
    for (const Entry& e : pages_[static_cast<size_t>(p)]) best = std::max(best, e.size);
    tree_[static_cast<size_t>(leaves_ + p)] = best;
  }
  // Runs downwards so that both children are final before their parent is computed.
  for (int32_t n = leaves_ - 1; n >= 1; --n) {
    tree_[static_cast<size_t>(n)] = std::max(tree_[2 * static_cast<size_t>(n)], tree_[2 * static_cast<size_t>(n) + 1]);
  }
}

void FreeBlockMap::Refresh(int32_t page) {
  int32_t best = 0;
  for (const Entry& e : pages_[static_cast<size_t>(page)]) best = std::max(best, e.size);
  size_t n = static_cast<size_t>(leaves_ + page);
  if (tree_[n] == best) return;
  tree_[n] = best;
  for (n /= 2; n >= 1; n /= 2) {
    const int32_t m = std::max(tree_[2 * n], tree_[2 * n + 1]);
    // An unchanged maximum here means that no ancestor can change either.
    if (tree_[n] == m) break;
    tree_[n] = m;
  }
}

void FreeBlockMap::Insert(int32_t key, int32_t size) {
  const int32_t page = key >> kPageShift;
  EnsurePage(page);
  pages_[static_cast<size_t>(page)].push_back({key, size});
  total_ += size;
  Refresh(page);
}

void FreeBlockMap::Erase(int32_t key) {
  const int32_t page = key >> kPageShift;
  if (page >= static_cast<int32_t>(pages_.size())) return;
  std::vector<Entry>& list = pages_[static_cast<size_t>(page)];
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].key == key) {
      total_ -= list[i].size;
      // The last entry fills the gap, so a page's list has no order and searches must scan all of
      // it.
      list[i] = list.back();
      list.pop_back();
      Refresh(page);
      return;
    }
  }
}

void FreeBlockMap::SetSize(int32_t key, int32_t size) {
  const int32_t page = key >> kPageShift;
  if (page >= static_cast<int32_t>(pages_.size())) return;
  for (Entry& e : pages_[static_cast<size_t>(page)]) {
    if (e.key == key) {
      total_ += size - e.size;
      e.size = size;
      Refresh(page);
      return;
    }
  }
}

int32_t FreeBlockMap::SizeAt(int32_t key) const {
  const int32_t page = key >> kPageShift;
  if (page < 0 || page >= static_cast<int32_t>(pages_.size())) return 0;
  for (const Entry& e : pages_[static_cast<size_t>(page)]) {
    if (e.key == key) return e.size;
  }
  return 0;
}

int32_t FreeBlockMap::LargestKeyFitting(int32_t need) const {
  if (leaves_ == 0 || tree_[1] < need) return 0;
  // Higher keys lie in pages further right, so the descent goes right whenever that half has a
  // fit. Need must be above 0: leaves without a page hold 0 and must not qualify.
  size_t n = 1;
  while (n < static_cast<size_t>(leaves_)) n = tree_[2 * n + 1] >= need ? 2 * n + 1 : 2 * n;
  int32_t best = 0;
  for (const Entry& e : pages_[n - static_cast<size_t>(leaves_)]) {
    if (e.size >= need && e.key > best) best = e.key;
  }
  return best;
}

void FreeBlockMap::Collect(std::vector<std::pair<int32_t, int32_t>>* out) const {
  out->clear();
  for (const auto& page : pages_) {
    for (const Entry& e : page) out->emplace_back(e.key, e.size);
  }
}

void FreeEntryBits::Reset(int32_t entries) {
  words_.assign(static_cast<size_t>(entries + 63) / 64, 0);
  summary_.assign((words_.size() + 63) / 64, 0);
  size_ = entries;
}

void FreeEntryBits::Resize(int32_t entries) {
  if (entries < size_) {
    // Shrinking from 130 to 70 clears bits 70 to 127 of the word that stays; otherwise they would
    // reappear as free after later growth. Set checks against size_, so this precedes its update.
    for (int32_t i = entries; i < size_ && i % 64 != 0; ++i) Set(i, false);
  }
  words_.resize(static_cast<size_t>(entries + 63) / 64, 0);
  summary_.assign((words_.size() + 63) / 64, 0);
  for (size_t w = 0; w < words_.size(); ++w) {
    if (words_[w] != 0) summary_[w / 64] |= uint64_t{1} << (w % 64);
  }
  size_ = entries;
}

void FreeEntryBits::Set(int32_t i, bool isFree) {
  if (i < 0 || i >= size_) return;
  const size_t w = static_cast<size_t>(i) / 64;
  const uint64_t bit = uint64_t{1} << (i % 64);
  if (isFree) {
    words_[w] |= bit;
    summary_[w / 64] |= uint64_t{1} << (w % 64);
  } else {
    words_[w] &= ~bit;
    // The summary bit goes only with the word's last free entry.
    if (words_[w] == 0) summary_[w / 64] &= ~(uint64_t{1} << (w % 64));
  }
}

int32_t FreeEntryBits::FirstFree(int32_t from, int32_t to) const {
  if (from < 0) from = 0;
  if (to >= size_) to = size_ - 1;
  if (from > to) return -1;
  size_t w = static_cast<size_t>(from) / 64;
  uint64_t bits = words_[w] & (~uint64_t{0} << (from % 64));
  if (bits == 0) {
    // Whole words with a free entry are found through the summary.
    size_t s = (w + 1) / 64;
    // Word w is already searched, so the mask starts at w + 1.
    uint64_t sum = s < summary_.size() ? summary_[s] & (~uint64_t{0} << ((w + 1) % 64)) : 0;
    while (sum == 0) {
      if (++s >= summary_.size()) return -1;
      sum = summary_[s];
    }
    w = s * 64 + static_cast<size_t>(std::countr_zero(sum));
    bits = words_[w];
  }
  const int64_t found = static_cast<int64_t>(w) * 64 + std::countr_zero(bits);
  // The word is searched past to, so a later hit means the range has none.
  return found <= to ? static_cast<int32_t>(found) : -1;
}

/*
 * Applies one delta and an optional story to two nodes in turn, recomputing each checksum after
 * the fields change. Counts stop at 0 and INT16_MAX, out-of-range indexes are skipped, and equal
 * ones are updated twice.
 */
#include "base/node_checksums.h"

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"

namespace {

void UpdNode(int32_t ind, int16_t delta, const int16_t* story) {
  if (ind < 1 || ind > GetElemCount(kNodeType, nullptr, false)) return;
  Node* node = reinterpret_cast<Node*>(GetNodeRec(ind));
  if (delta == 1 && node->useCount < INT16_MAX) {
    ++node->useCount;
  } else if (delta == -1 && node->useCount > 0) {
    --node->useCount;
  }
  if (story != nullptr) node->head.story = *story;
  UpdElemCheckSum(node, false);
}

}  // namespace

void UpdNodesCheckSum(int32_t node1, int32_t node2, int16_t delta, const int16_t* story) {
  UpdNode(node1, delta, story);
  UpdNode(node2, delta, story);
}

/*
 * Turns symbol frequencies into Huffman code lengths no longer than a limit, then into canonical
 * codes. huffman_lengths builds a plain Huffman tree through huffman_depths and halves the
 * frequencies until the deepest leaf fits. canonical_codes numbers the codes by length, then by
 * symbol.
 */
#include "tools/rar/huffman_code.h"

#include <algorithm>
#include <queue>

namespace mossvale::rar20 {
namespace {

// Plain Huffman depths; 0 for unused symbols.
std::vector<std::uint8_t> huffman_depths(const std::vector<std::uint32_t>& freq) {
  struct Node {
    std::uint64_t weight;
    int left, right;
  };
  std::vector<Node> nodes;
  using Item = std::pair<std::uint64_t, int>;
  // A min-heap on (weight, node index), so equal weights leave lower indices first and the tree
  // comes out the same on every run.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (std::size_t i = 0; i < freq.size(); ++i) {
    if (freq[i] == 0) continue;
    nodes.push_back({freq[i], -1, int(i)});
    heap.push({freq[i], int(nodes.size() - 1)});
  }
  std::vector<std::uint8_t> depth(freq.size(), 0);
  if (nodes.empty()) return depth;
  // A lone symbol gets length 1, since a tree of one leaf would give it depth 0.
  if (nodes.size() == 1) {
    depth[std::size_t(nodes[0].right)] = 1;
    return depth;
  }
  while (heap.size() > 1) {
    const Item a = heap.top();
    heap.pop();
    const Item b = heap.top();
    heap.pop();
    nodes.push_back({a.first + b.first, a.second, b.second});
    heap.push({a.first + b.first, int(nodes.size() - 1)});
  }
  // Walk from the root; leaves carry left == -1 and the symbol in right.
  std::vector<std::pair<int, std::uint32_t>> stack{{int(nodes.size() - 1), 0}};
  while (!stack.empty()) {
    const auto [n, d] = stack.back();
    stack.pop_back();
    if (nodes[std::size_t(n)].left < 0) {
      // Depths are capped at 255 to fit the byte-sized lengths.
      depth[std::size_t(nodes[std::size_t(n)].right)] = std::uint8_t(std::min<std::uint32_t>(d, 255));
    } else {
      stack.push_back({nodes[std::size_t(n)].left, d + 1});
      stack.push_back({nodes[std::size_t(n)].right, d + 1});
    }
  }
  return depth;
}

}  // namespace

// Halving rounds up, so a frequency of 1 stays 1. Example with limit 3: frequencies 1,1,2,4,8 give
// depths 4,4,3,2,1; halved to 1,1,1,2,4 they give 3,3,3,3,1, which fits.
std::vector<std::uint8_t> huffman_lengths(const std::vector<std::uint32_t>& freq, std::uint32_t limit) {
  std::vector<std::uint32_t> f = freq;
  for (;;) {
    std::vector<std::uint8_t> depth = huffman_depths(f);
    if (*std::max_element(depth.begin(), depth.end()) <= limit) return depth;
    // Flatten the distribution and try again; used symbols stay used.
    for (std::uint32_t& x : f)
      if (x != 0) x = (x + 1) / 2;
  }
}

// For lengths 1,3,3,3,3: next[1]=0, next[2]=(0+1)<<1=2 and next[3]=(2+0)<<1=4. The length-1 symbol
// gets code 0 and the others get 4 to 7 in symbol order.
std::vector<std::uint16_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
  std::uint32_t count[17]{};
  for (std::uint8_t l : lengths) count[l]++;
  // Clearing the count of unused symbols keeps them from shifting the first codes.
  count[0] = 0;
  std::uint32_t next[17]{};
  std::uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] != 0) codes[s] = std::uint16_t(next[lengths[s]]++);
  return codes;
}

}  // namespace mossvale::rar20

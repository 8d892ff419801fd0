#include "image/image_snapshot.h"

namespace kv::image {

// FNV-1a over the line's bytes and then an LF, which no line holds, so that
// the same bytes split into other lines hash differently. It tells an
// accidental change with certainty enough; nothing here guards against a
// file made to collide.
uint64_t ImageSnapshot::fold(uint64_t hash, std::string_view line) {
  constexpr uint64_t kPrime = 0x100000001b3u;
  for (const char c : line) {
    hash = (hash ^ static_cast<uint8_t>(c)) * kPrime;
  }
  return (hash ^ uint64_t{'\n'}) * kPrime;
}

void ImageSnapshot::clear() {
  m_blocks.clear();
  m_hash = kSeed;
  m_lines = 0;
  m_sealed = false;
}

void ImageSnapshot::take(std::string_view line) {
  m_hash = fold(m_hash, line);
  if (++m_lines % kBlockLines == 0) {
    m_blocks.push_back(m_hash);
    m_hash = kSeed;
  }
}

void ImageSnapshot::seal() {
  if (!m_sealed && m_lines % kBlockLines != 0) {
    m_blocks.push_back(m_hash);
  }
  m_sealed = true;
}

bool ImageSnapshot::Follower::next(std::string_view line) {
  if (m_lines >= m_snapshot.m_lines) {
    return false;  // appended since the count
  }
  m_hash = fold(m_hash, line);
  ++m_lines;
  const bool blockEnds = m_lines % kBlockLines == 0 || m_lines == m_snapshot.m_lines;
  if (!blockEnds) {
    return true;
  }
  const auto block = static_cast<size_t>((m_lines - 1) / kBlockLines);
  const bool same = block < m_snapshot.m_blocks.size() && m_hash == m_snapshot.m_blocks[block];
  m_hash = kSeed;
  return same;
}

bool ImageSnapshot::Follower::atEnd() const {
  return m_lines == m_snapshot.m_lines;
}

}  // namespace kv::image

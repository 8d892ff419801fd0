#pragma once
// What the line count saw of the image, kept small enough for an image of any
// size, so that the lines read again for sending can be told apart from the
// ones counted: a build or a copy over the file while it is being sent must
// not reach the device as a mix that passes for the image.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kv::image {

class ImageSnapshot {
 public:
  // One hash per block of this many lines: 8 bytes per 64 lines, 256 KiB for
  // a 64 MiB image (2 million lines), and a change is found within a block.
  static constexpr int64_t kBlockLines = 64;

  void clear();
  // The count: each line in order, then seal() after the last.
  void take(std::string_view line);
  void seal();
  int64_t lines() const { return m_lines; }

  // Follows the second reading of the same file against the snapshot.
  class Follower {
   public:
    explicit Follower(const ImageSnapshot& snapshot) : m_snapshot(snapshot) {}
    // False when the lines so far are no longer those counted: a line more
    // than were counted, or a block whose hash differs. The block is judged
    // at its last line, before that line is sent.
    bool next(std::string_view line);
    // False when the file ended before every counted line came again, or its
    // last block differs.
    bool atEnd() const;

   private:
    const ImageSnapshot& m_snapshot;
    int64_t m_lines = 0;
    uint64_t m_hash = kSeed;
  };

 private:
  static constexpr uint64_t kSeed = 0xcbf29ce484222325u;  // FNV-1a 64
  static uint64_t fold(uint64_t hash, std::string_view line);

  std::vector<uint64_t> m_blocks;
  uint64_t m_hash = kSeed;
  int64_t m_lines = 0;
  bool m_sealed = false;
};

}  // namespace kv::image

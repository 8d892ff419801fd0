#pragma once
// The bytes of a reply collected for token recognition, read as a
// zero-terminated text. A position can be skipped, leaving a zero there: the
// text then ends at that place for the rest of the reply. The buffer holds 255
// bytes; when more arrive the oldest are dropped, so a token in the newest
// bytes is still found however long the reply has been.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class ReplyBuffer {
 public:
  static constexpr size_t kCapacity = 255;

  void clear() {
    m_bytes.fill(0);
    m_fill = 0;
  }
  // Stores a byte at the fill position and advances.
  void put(uint8_t byte) {
    if (makeRoom()) {
      m_bytes[m_fill] = byte;
      ++m_fill;
    }
  }
  // Advances without storing: the zero left behind ends the text.
  void skip() {
    if (makeRoom()) {
      ++m_fill;
    }
  }
  bool contains(const char* token) const { return std::strstr(text(), token) != nullptr; }
  const char* text() const { return reinterpret_cast<const char*>(m_bytes.data()); }

 private:
  // False when the text can no longer change (it ends in a zero inside the
  // full buffer), so later bytes need not be kept.
  bool makeRoom() {
    if (m_fill < kCapacity) {
      return true;
    }
    if (std::strlen(text()) < kCapacity) {
      return false;
    }
    std::memmove(m_bytes.data(), m_bytes.data() + 1, kCapacity - 1);
    m_fill = kCapacity - 1;
    m_bytes[m_fill] = 0;
    return true;
  }

  std::array<uint8_t, kCapacity + 1> m_bytes{};  // the last byte stays zero
  size_t m_fill = 0;
};

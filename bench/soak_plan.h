#pragma once
// The boards of the station's soak: which are faulty and how, what kvsim is
// told for each, and what the wire allows an image.

#include <string>
#include <vector>

#include "bench/images.h"

namespace kvbench {

enum class BoardKind {
  Good,     // flashed, then it restarts and goes (kvsim ends after the reset)
  Refused,  // says DOWNLOAD ERROR: fails, no retry; the bench takes it out
  Hangup,   // drops the line mid-image; reseated whole, its retry passes
  Silent,   // never answers: the station must leave it alone
};

const char* boardKindName(BoardKind kind);

// `count` boards, a few of each faulty kind spread among good ones.
std::vector<BoardKind> soakBoards(int count);

// kvsim's options for a board of `kind` behind the link `link`, at 115200
// baud; each good device ends after its restart, which unplugs it.
std::vector<std::string> boardArgs(BoardKind kind, const std::string& link);

// The image's bytes on the wire and back, 10 bits a byte: every line with
// its CR out, one '.' in. The least time one slot can take per board.
double wireSecondsPerBoard(const Image& image);

}  // namespace kvbench

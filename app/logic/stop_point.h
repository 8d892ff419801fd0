#pragma once
// Where a transfer stopped when the device went silent or away, so that the
// user knows how far the device got: the line, and how many lines it never
// acknowledged.

#include <cstdint>
#include <string>

#include "engine/update_session.h"

// Japanese; empty when the update did not stop at a line of its own accord
// (the device gave its verdict, the user stopped it, the image failed).
// `acknowledged`: the lines the device acknowledged with '.'.
std::string stopPointDetail(const UpdateOutcome& outcome, int32_t acknowledged);

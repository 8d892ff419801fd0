#pragma once
// How far an update has come, as the progress window words it (UTF-8). The
// percent is shared with the command line's progress line, so both show the
// same figure for the same counts.

#include <cstdint>
#include <string>

// Lines taken up against the image's lines, in whole percent, truncated. An
// image without lines counts as complete.
int percentDone(int32_t lineNo, int32_t lineTotal);
// "<percent>%転送完了"
std::string percentText(int percent);
// "経過時間 MM:SS": minutes within the hour and seconds, as a clock's face
// shows them.
std::string elapsedText(int64_t elapsedSeconds);

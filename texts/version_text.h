#pragma once
// What --version prints, the same for every program of the project.

#include <string>

namespace texts {

// "<program> <version>", the copyright and the licence, one a line.
std::string versionText(const std::string& program);

}  // namespace texts

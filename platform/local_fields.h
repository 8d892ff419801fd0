#pragma once
// The one call that differs between the C libraries: a moment's local fields,
// thread-safely.

#include <ctime>

namespace kv {

void localFields(std::time_t time, std::tm& fields);

}  // namespace kv

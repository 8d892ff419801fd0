/*
 * Fills the caller's fields through localtime_s, which here takes the destination first.
 */
#include "platform/local_fields.h"

namespace kv {

void localFields(std::time_t time, std::tm& fields) {
  localtime_s(&fields, &time);
}

}  // namespace kv

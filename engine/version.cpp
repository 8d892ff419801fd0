/*
 * Gives callers the KV_VERSION text through one plain function call.
 */
#include "version.h"

const char* programVersion() {
  return KV_VERSION;
}

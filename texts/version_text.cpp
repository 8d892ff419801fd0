/*
 * Joins the program's name to a single literal; adjacent literals merge at compile time, so
 * KV_VERSION, KV_COPYRIGHT and KV_LICENCE must be string literals.
 */
#include "texts/version_text.h"

#include "kv_version.h"

namespace texts {

std::string versionText(const std::string& program) {
  return program + " " KV_VERSION "\n" KV_COPYRIGHT
                   "\n"
                   "Released under the " KV_LICENCE
                   ": free to use, change and share, without warranty.\n";
}

}  // namespace texts

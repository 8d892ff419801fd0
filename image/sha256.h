#pragma once
// SHA-256 from the system's well-kept implementation: OpenSSL's libcrypto on
// Linux (sha256_openssl.cpp), BCrypt on Windows (sha256_bcrypt.cpp).

#include <cstddef>
#include <memory>
#include <string>

namespace kv::image {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t length);
  // The digest as 64 lower-case hex digits; empty when the library failed.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace kv::image

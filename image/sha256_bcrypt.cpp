/*
 * Computes SHA-256 through Windows CNG: the constructor opens the algorithm provider and a hash
 * object, update() feeds it and hex() finishes it. One failed step clears `ok` for good, after
 * which update() does nothing and hex() returns an empty string.
 */
#include <windows.h>
// after windows.h, whose types it uses
#include <bcrypt.h>

#include <cstdio>

#include "image/sha256.h"

namespace kv::image {

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  // && stops at the first failure, so no hash object is asked for without a provider.
  s.ok = BCRYPT_SUCCESS(
             ::BCryptOpenAlgorithmProvider(&s.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
         BCRYPT_SUCCESS(::BCryptCreateHash(s.algorithm, &s.hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
  // The hash goes before the provider it was created from; either handle is null when the
  // constructor failed before reaching it.
  if (m_state->hash) {
    ::BCryptDestroyHash(m_state->hash);
  }
  if (m_state->algorithm) {
    ::BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
  }
}

void Sha256::update(const void* data, size_t length) {
  m_state->ok = m_state->ok && BCRYPT_SUCCESS(::BCryptHashData(
                                   m_state->hash, static_cast<PUCHAR>(const_cast<void*>(data)),
                                   static_cast<ULONG>(length), 0));
}

std::string Sha256::hex() {
  UCHAR digest[32];
  if (!m_state->ok ||
      !BCRYPT_SUCCESS(::BCryptFinishHash(m_state->hash, digest, sizeof digest, 0))) {
    return {};
  }
  m_state->ok = false;  // a digest is taken once
  std::string text;
  for (const UCHAR byte : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    text += two;
  }
  return text;
}

}  // namespace kv::image

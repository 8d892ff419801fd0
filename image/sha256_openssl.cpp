/*
 * Computes SHA-256 through OpenSSL's EVP interface, with `ok` carrying the first failure on to
 * hex(), which then returns an empty string.
 */
#include <openssl/evp.h>

#include <cstdio>

#include "image/sha256.h"

namespace kv::image {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Members are initialised in the order they are declared, so `context` has to stay above `ok`.
  bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}

Sha256::~Sha256() {
  // Freeing a null context does nothing, so a failed allocation needs no test.
  EVP_MD_CTX_free(m_state->context);
}

void Sha256::update(const void* data, size_t length) {
  m_state->ok = m_state->ok && EVP_DigestUpdate(m_state->context, data, length) == 1;
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!m_state->ok || EVP_DigestFinal_ex(m_state->context, digest, &length) != 1) {
    return {};
  }
  m_state->ok = false;  // a digest is taken once
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    text += two;
  }
  return text;
}

}  // namespace kv::image

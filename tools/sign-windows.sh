#!/bin/sh
# Signs Windows programs and installers (Authenticode, with osslsigncode) in
# place, then verifies each signature. Without a certificate it signs nothing
# and says so, so that unsigned builds stay possible.
#
# Usage: tools/sign-windows.sh FILE.exe|FILE.msi ...
# Environment:
#   KV_SIGN_CERT   the code-signing certificate (PEM), with its chain
#   KV_SIGN_KEY    its private key (PEM)
#   KV_SIGN_PASS   the key's password, if it has one
#   KV_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping service; the signature
#                  then stays valid after the certificate expires
#   KV_SIGN_CA     the CA certificates to verify against (default: the
#                  system's, /etc/ssl/certs/ca-certificates.crt)
set -eu

if [ -z "${KV_SIGN_CERT:-}" ] || [ -z "${KV_SIGN_KEY:-}" ]; then
  echo "sign-windows: KV_SIGN_CERT and KV_SIGN_KEY are not set: $* left unsigned"
  exit 0
fi
ca=${KV_SIGN_CA:-/etc/ssl/certs/ca-certificates.crt}

for file in "$@"; do
  set -- -certs "$KV_SIGN_CERT" -key "$KV_SIGN_KEY" -h sha256 -n KVuploader
  [ -z "${KV_SIGN_PASS:-}" ] || set -- "$@" -pass "$KV_SIGN_PASS"
  [ -z "${KV_SIGN_TIMESTAMP_URL:-}" ] || set -- "$@" -ts "$KV_SIGN_TIMESTAMP_URL"
  rm -f "$file.signed"
  osslsigncode sign "$@" -in "$file" -out "$file.signed" >/dev/null
  mv "$file.signed" "$file"
  if ! osslsigncode verify -CAfile "$ca" -in "$file" >"$file.verify" 2>&1; then
    cat "$file.verify" >&2
    rm -f "$file.verify"
    echo "sign-windows: the signature of $file does not verify" >&2
    exit 1
  fi
  rm -f "$file.verify"
  echo "sign-windows: signed and verified $file"
done

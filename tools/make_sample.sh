#!/bin/sh
# Makes samples/sample.mot, the image the demo and the tests send: S3 records
# of 32 data bytes with an S0 header, an S5 count and an S7 end record.
# The data is a fixed pseudo-random block repeated over the range, so that
# the file comes out the same on every machine.
# Usage: tools/make_sample.sh [KIB] [OUTPUT]   (default: 192 KiB, samples/sample.mot)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
kib=${1:-192}
out=${2:-"$root/samples/sample.mot"}
base=0x00020000

# 4093 bytes (a prime, so the block never lines up with the 32-byte records)
# from a linear congruential generator.
block=$(awk 'BEGIN { x = 20261215; for (i = 0; i < 4093; i++) {
  x = (x * 69069 + 1) % 4294967296; printf "%d ", int(x / 16777216) } }')

end=$(printf '0x%08X' $((base + kib * 1024)))
# shellcheck disable=SC2086  # the block is a list of byte values
srec_cat -generate "$base" "$end" -repeat-data $block \
  -header "KVuploader sample image" -execution-start-address "$base" \
  -o "$out" -Motorola -address-length=4 -obs=32
echo "$out: $(wc -l < "$out") lines, $kib KiB of data"

#!/bin/bash
# make-crypto-vectors.sh OUTDIR: known-answer files for the machine-bound
# encryption, computed by the host's openssl.
#   aes256ctr.{key,counter,plain,cipher}: AES-256-CTR with a counter block
#     whose low 64 bits carry over after two blocks.
#   machine-bound.bin / machine-bound.data: a stored form made for the
#     machine value 305419896 and the data it holds.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"

unhex() { perl -e 'print pack("H*", $ARGV[0])' "$1"; }

key_hex=000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f
counter_hex=0f0e0d0c0b0a0908fffffffffffffffe
unhex "$key_hex" > aes256ctr.key
unhex "$counter_hex" > aes256ctr.counter
printf 'Text that runs over four whole cipher blocks and on into part of a fifth.' > aes256ctr.plain
openssl enc -aes-256-ctr -K "$key_hex" -iv "$counter_hex" -in aes256ctr.plain -out aes256ctr.cipher

# Key: SHA-256 of the machine value's decimal digits.
machine_key=$(printf '%s' 305419896 | openssl dgst -sha256 -r | cut -d' ' -f1)
printf 'Data sealed for another copy of the library: 1234567890.' > machine-bound.data
record=$(mktemp)
trap 'rm -f "$record"' EXIT
{ unhex 05000000; printf 'PAD!!'; cat machine-bound.data; } > "$record"
{
  unhex "$counter_hex"
  unhex a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5
  openssl enc -aes-256-ctr -K "$machine_key" -iv "$counter_hex" -in "$record"
} > machine-bound.bin

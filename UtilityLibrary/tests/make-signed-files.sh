#!/bin/bash
# make-signed-files.sh PROGRAM.exe OUTDIR: Authenticode test files made from
# PROGRAM.exe with the host's openssl and osslsigncode. The code-signing leaf is
# signed with SHA-1 and the CA travels in the signature, which Wine's chain
# check needs. Nothing here is trusted until a test adds ca.der to its prefix.
set -euo pipefail
program=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -sha256 -days 9000 \
  -subj "/O=Kestrel Test/CN=Kestrel Code Signing Test Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out ca.pem 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes -keyout leaf.key -subj "/O=Kestrel Test/CN=Kestrel Test Signer" \
  -out leaf.csr 2>/dev/null
cat > leaf.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT
openssl x509 -req -sha1 -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 4097 -days 9000 \
  -extfile leaf.ext -out leaf.pem 2>/dev/null
cat leaf.pem ca.pem > chain.pem

cp "$program" unsigned.exe
osslsigncode sign -certs chain.pem -key leaf.key -h sha256 -in unsigned.exe -out signed.exe >/dev/null

# One byte of the signed image changed, well before the signature at its end.
cp signed.exe tampered.exe
size=$(stat -c %s unsigned.exe)
offset=$((size / 2))
byte=$(od -An -tu1 -j "$offset" -N1 tampered.exe | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of=tampered.exe bs=1 seek="$offset" conv=notrunc status=none

openssl x509 -in ca.pem -outform DER -out ca.der
cp unsigned.exe signed.exe tampered.exe ca.der "$out"/

#!/bin/bash
# make-test-certificates.sh OUTDIR: a test CA and the certificates the HTTPS
# tests serve, made with the host's openssl. Nothing here is trusted anywhere
# until a test adds ca.der to its own Wine prefix.
set -euo pipefail
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

key() { openssl ecparam -name prime256v1 -genkey -noout -out "$1" 2>/dev/null; }

key ca.key
openssl req -x509 -new -key ca.key -sha256 -days 9000 -subj "/O=Kestrel Test/CN=Kestrel Test Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" -out ca.pem

mkdir -p db && : > db/index.txt && echo 1000 > db/serial
cat > ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = db/index.txt
serial = db/serial
new_certs_dir = db
certificate = ca.pem
private_key = ca.key
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = optional
organizationName = optional
organizationalUnitName = optional
CNF

# leaf NAME SUBJECT START END [SAN]
leaf() {
  local name=$1 subject=$2 start=$3 end=$4 san=${5:-}
  key "$name.key"
  if [ -n "$san" ]; then
    openssl req -new -key "$name.key" -subj "$subject" -addext "subjectAltName=$san" -out "$name.csr"
  else
    openssl req -new -key "$name.key" -subj "$subject" -out "$name.csr"
  fi
  openssl ca -batch -config ca.cnf -notext -startdate "$start" -enddate "$end" \
    -in "$name.csr" -out "$name.pem" 2>/dev/null
}

now=$(date -u -d '-1 day' +%Y%m%d%H%M%SZ)
leaf good "/O=Kestrel Test/CN=www.kestrel.test" "$now" 20510101000000Z \
  "DNS:www.kestrel.test,DNS:*.wild.kestrel.test"
leaf expired "/O=Kestrel Test/CN=www.kestrel.test" 20200101000000Z 20210101000000Z "DNS:www.kestrel.test"
leaf othername "/O=Kestrel Test/CN=other.kestrel.test" "$now" 20510101000000Z "DNS:other.kestrel.test"
leaf cnonly "/O=Kestrel Test/CN=www.kestrel.test" "$now" 20510101000000Z
leaf noname "/O=Kestrel Test/OU=No Common Name" "$now" 20510101000000Z

openssl x509 -in ca.pem -outform DER -out ca.der
openssl x509 -in good.pem -outform DER -out good.der
openssl pkcs12 -export -passout pass:secret -inkey good.key -in good.pem -certfile ca.pem -out client.p12
openssl pkcs12 -export -passout pass:secret -inkey noname.key -in noname.pem -out noname.p12

cp ca.pem ca.der good.pem good.key good.der expired.pem expired.key cnonly.pem cnonly.key \
   othername.pem othername.key noname.pem client.p12 noname.p12 "$out"/

#!/bin/bash
# run-download-bench.sh BUILD-DIR
# Prints, side by side in one run over loopback HTTP under wine64:
#   - ZelHttp_Get saving 100 MB against curl.exe built from the same libcurl
#     sources (built once into BUILD-DIR/bench-curl);
#   - a Download element whose fastest of three workers serves 100 MB against
#     that worker alone;
#   - the peak working set of downloads of 10 MB and of 100 MB.
# BUILD-DIR is the x86_64 build (with DownloadBench.exe). Figures, not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: run-download-bench.sh BUILD-DIR}" && pwd)
bin="$build/bin"
deps=${KESTREL_DEPS_CACHE:-/var/cache/kestrel-deps}
run="$repo/tests/harness/wine-run.sh"
export KESTREL_WINEPREFIX=${KESTREL_WINEPREFIX:-$build/wineprefix}

# curl.exe from the source package the library was built from, with the
# library's own options.
curl_exe="$build/bench-curl/bin/curl.exe"
if [ ! -x "$curl_exe" ]; then
  dsc=$(cat "$deps/src/curl.chosen")
  openssl=$(sed -n 's/^set(DEP_OPENSSL_ROOT "\(.*\)\/${KESTREL_TARGET_ARCH}")$/\1/p' "$build/../deps.cmake")/x86_64
  src="$build/bench-curl/src"
  rm -rf "$src" && mkdir -p "$build/bench-curl"
  dpkg-source --no-check -x "$deps/src/$dsc" "$src" >/dev/null
  echo "building curl.exe from $dsc ..." >&2
  cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$build/bench-curl" -DCMAKE_FIND_ROOT_PATH="$openssl" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=ON -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
    -DCURL_DISABLE_LDAP=ON -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$openssl" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_USE_SCHANNEL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none >/dev/null
  cmake --build "$src/_build" -j3 >/dev/null
  cmake --install "$src/_build" >/dev/null
fi

state=$(mktemp -d /tmp/kestrel-bench.XXXXXX)
setsid /usr/bin/python3 "$repo/tests/harness/https-test-server.py" "$bin/fixtures/http-certs" "$state/ports" \
  </dev/null >"$state/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$state"' EXIT
for _ in $(seq 100); do [ -f "$state/ports" ] && break; sleep 0.1; done
port=$(sed -n 's/^http=//p' "$state/ports")
base="http://127.0.0.1:$port"
big="$base/big/104857600"

cp "$curl_exe" "$bin/bench-curl.exe"
bench() { (cd "$bin" && "$run" ./DownloadBench.exe "$@" 2>/dev/null | tr -d '\r'); }
curl_rate() {
  (cd "$bin" && "$run" ./bench-curl.exe -s -o 'C:\bench-curl.bin' -w '%{time_total} %{speed_download}\n' "$1" 2>/dev/null |
     tr -d '\r' | awk '{printf "curl.exe seconds=%.3f MiB/s=%.1f\n", $1, $2 / 1048576}')
}

cat >"$state/bench.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Settings><Program name="Bench">
  <Program name="race"><Download saveFileName="C:\\bench-race.bin">
    <Thread><Uri>$base/slow/3000</Uri></Thread>
    <Thread><Uri>$base/slow/3000</Uri></Thread>
    <Thread><Uri>$big</Uri></Thread>
  </Download></Program>
  <Program name="alone"><Download saveFileName="C:\\bench-alone.bin">
    <Thread><Uri>$big</Uri></Thread>
  </Download></Program>
</Program></Settings>
XML
xml=$(cd "$bin" && "$run" winepath -w "$state/bench.xml" 2>/dev/null | tr -d '\r') || xml=""
[ -n "$xml" ] || xml="Z:${state//\//\\}\\bench.xml"

echo "== 100 MB over loopback HTTP (aim: ZelHttp_Get at least curl.exe)"
for round in 1 2 3; do
  echo "round $round: $(bench get "$big" 'C:\bench-get.bin')"
  echo "round $round: $(curl_rate "$big")"
done
echo "== Download element, fastest of three workers against that worker alone (aim: within 10 ms)"
for round in 1 2 3; do
  echo "round $round: race  $(bench script "$xml" race)"
  echo "round $round: alone $(bench script "$xml" alone)"
done
echo "== peak working set (aim: no growth with the file)"
echo "10 MB:  $(bench get "$base/big/10485760" 'C:\bench-10.bin')"
echo "100 MB: $(bench get "$big" 'C:\bench-100.bin')"
rm -f "$bin/bench-curl.exe" "$KESTREL_WINEPREFIX"/drive_c/bench-*.bin

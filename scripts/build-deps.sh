#!/bin/bash
# Cross-builds the third-party libraries from Debian's source packages for
# i686 and x86_64 Windows into a cache, one folder per library, keyed by the
# source package version, the recipe and the compiler. A cached library is
# reused; a changed recipe or version builds it again.
#
#   build-deps.sh OUTPUT.cmake   writes the prefixes of every library there
set -euo pipefail

OUT_CMAKE=${1:?usage: build-deps.sh OUTPUT.cmake}
CACHE=${KESTREL_DEPS_CACHE:-/var/cache/kestrel-deps}
JOBS=${JOBS:-$(nproc)}
ARCHES=(i686 x86_64)
REPO=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$CACHE/src" "$CACHE/work"

log() { echo "[deps] $*" >&2; }

# --- source packages ------------------------------------------------------

# Fetches a source package once and prints its .dsc name. The newest
# version whose files the archive serves wins; the choice is remembered, so
# later runs need no network.
pick_source() { # package
  local pkg=$1 memo="$CACHE/src/$1.chosen" v dsc
  if [ -f "$memo" ] && [ -f "$CACHE/src/$(cat "$memo")" ]; then
    cat "$memo"; return 0
  fi
  for v in $(apt-cache showsrc --only-source "$pkg" 2>/dev/null |
             awk '/^Version:/ {print $2}' | sort -V -r -u); do
    dsc="${pkg}_${v#*:}.dsc"
    log "fetching source package $pkg $v"
    if (cd "$CACHE/src" && apt-get source --download-only --only-source "$pkg=$v" >/dev/null 2>&1) &&
       [ -f "$CACHE/src/$dsc" ]; then
      echo "$dsc" > "$memo"; echo "$dsc"; return 0
    fi
  done
  return 1
}

# Unpacks a source package (with Debian's patches) into a fresh folder; prints it.
unpack() { # dsc dest
  rm -rf "$2"
  dpkg-source --no-check -x "$CACHE/src/$1" "$2" >/dev/null
  echo "$2"
}

# --- recipes --------------------------------------------------------------
# Each recipe gets: source dir, arch, install prefix. Toolchain names:
cc_of() { echo "$1-w64-mingw32-gcc-posix"; }
cxx_of() { echo "$1-w64-mingw32-g++-posix"; }

recipe_openssl() { # src arch prefix
  local target=mingw64 extra=()
  # The 32-bit perlasm output needs PIC relocations that COFF cannot hold.
  [ "$2" = i686 ] && target=mingw && extra=(no-asm)
  (cd "$1" &&
    ./Configure "$target" --cross-compile-prefix="$2-w64-mingw32-" \
      no-shared no-tests no-module "${extra[@]}" --prefix="$3" --libdir=lib >/dev/null &&
    make -j"$JOBS" build_libs >/dev/null &&
    make install_dev >/dev/null)
}

recipe_curl() { # src arch prefix openssl-prefix
  cmake -S "$1" -B "$1/_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/toolchain-$2.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$3" \
    -DCMAKE_FIND_ROOT_PATH="$4" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON \
    -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$4" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_USE_SCHANNEL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none >/dev/null
  cmake --build "$1/_build" -j"$JOBS" >/dev/null
  cmake --install "$1/_build" >/dev/null
}

recipe_cryptopp() { # src arch prefix
  (cd "$1" &&
    make -f GNUmakefile-cross -j"$JOBS" static \
      CXX="$(cxx_of "$2")" AR="$2-w64-mingw32-ar" RANLIB="$2-w64-mingw32-ranlib" \
      CXXFLAGS="-DNDEBUG -O2 -pipe" >/dev/null)
  mkdir -p "$3/include/cryptopp" "$3/lib"
  cp "$1"/*.h "$3/include/cryptopp/"
  cp "$1/libcryptopp.a" "$3/lib/"
}

recipe_tinyxml() { # src arch prefix
  local cxx obj=()
  cxx=$(cxx_of "$2")
  mkdir -p "$3/include" "$3/lib" "$1/_obj"
  for f in tinyxml tinystr tinyxmlerror tinyxmlparser; do
    "$cxx" -O2 -DTIXML_USE_STL -c "$1/$f.cpp" -o "$1/_obj/$f.o"
    obj+=("$1/_obj/$f.o")
  done
  "$2-w64-mingw32-ar" rcs "$3/lib/libtinyxml.a" "${obj[@]}"
  cp "$1/tinyxml.h" "$1/tinystr.h" "$3/include/"
}

recipe_boost() { # src arch prefix
  local model=64
  [ "$2" = i686 ] && model=32
  # Debian's source leaves out the generated parser of the build engine.
  (cd "$1/tools/build" && bison -y -d -o src/engine/jamgram.cpp src/engine/jamgram.y)
  (cd "$1" &&
    { [ -x ./b2 ] || ./bootstrap.sh --with-toolset=gcc >/dev/null; } &&
    echo "using gcc : mingw$2 : $(cxx_of "$2") ;" > "user-config-$2.jam" &&
    ./b2 -j"$JOBS" -q --user-config="user-config-$2.jam" --layout=system \
      --build-dir="_build-$2" --stagedir="$3" \
      toolset="gcc-mingw$2" target-os=windows threadapi=win32 \
      address-model="$model" architecture=x86 \
      link=static runtime-link=static threading=multi variant=release \
      --with-thread --with-regex --with-chrono --with-date_time --with-system \
      stage >/dev/null)
  mkdir -p "$3/include"
  # The staged header tree is made of links into the sources.
  cp -rL "$1/boost" "$3/include/"
}

recipe_googletest() { # src arch prefix
  # The i686 tests run under qemu-i386, where a program's second thread
  # fails. GoogleTest on Windows starts a thread for each thread that first
  # takes a thread-local value (SCOPED_TRACE, a failure) only to free those
  # values when that thread ends; the i686 build keeps them to the end of
  # the program instead and starts no thread.
  if [ "$2" = i686 ]; then
    local port="$1/googletest/src/gtest-port.cc" watcher='^ *StartWatcherThreadFor(current_thread);$'
    [ "$(grep -c "$watcher" "$port")" = 1 ] || { echo "googletest: watcher thread start not found" >&2; return 1; }
    sed -i "/$watcher/d" "$port"
  fi
  cmake -S "$1" -B "$1/_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/toolchain-$2.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$3" \
    -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=ON \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  cmake --build "$1/_build" -j"$JOBS" >/dev/null
  cmake --install "$1/_build" >/dev/null
}

# --- driver ---------------------------------------------------------------

declare -A SRCPKG=(
  [openssl]=openssl [curl]=curl [cryptopp]=libcrypto++
  [tinyxml]=tinyxml [boost]=boost1.74 [googletest]=googletest
)
ORDER=(openssl curl cryptopp tinyxml boost googletest)
declare -A KEY PREFIX DSC

compiler_id=$(i686-w64-mingw32-g++-posix --version | head -n1; x86_64-w64-mingw32-g++-posix --version | head -n1)
common_recipe=$(declare -f cc_of cxx_of unpack)
toolchains=$(cat "$REPO"/cmake/toolchain-*.cmake)

for name in "${ORDER[@]}"; do
  DSC[$name]=$(pick_source "${SRCPKG[$name]}") ||
    { log "no source package for ${SRCPKG[$name]} (deb-src missing?)"; exit 1; }
  deps_key=""
  [ "$name" = curl ] && deps_key=${KEY[openssl]}
  # The CMake recipes also depend on the toolchain files.
  declare -f "recipe_$name" | grep -q CMAKE_TOOLCHAIN_FILE && deps_key+=$toolchains
  KEY[$name]=$( { echo "${DSC[$name]}"; declare -f "recipe_$name"; echo "$common_recipe";
                  echo "$compiler_id"; echo "$deps_key"; } | sha256sum | cut -c1-16)
  PREFIX[$name]="$CACHE/$name-${KEY[$name]}"
done

build_one() { # name arch
  local name=$1 arch=$2 prefix="${PREFIX[$1]}/$2" src
  [ -f "$prefix/.complete" ] && return 0
  log "building $name for $arch"
  rm -rf "$prefix"
  src=$(unpack "${DSC[$name]}" "$CACHE/work/$name-$arch")
  if [ "$name" = curl ]; then
    "recipe_$name" "$src" "$arch" "$prefix" "${PREFIX[openssl]}/$arch"
  else
    "recipe_$name" "$src" "$arch" "$prefix"
  fi
  touch "$prefix/.complete"
  rm -rf "$src"
  log "built $name for $arch"
}

build_arch() { # arch
  for name in "${ORDER[@]}"; do build_one "$name" "$1"; done
}

todo=0
for name in "${ORDER[@]}"; do
  for arch in "${ARCHES[@]}"; do
    [ -f "${PREFIX[$name]}/$arch/.complete" ] || todo=1
  done
done

if [ $todo = 1 ]; then
  # Split the cores between the two targets and build them side by side.
  JOBS=$(( (JOBS + 1) / 2 ))
  pids=()
  for arch in "${ARCHES[@]}"; do
    build_arch "$arch" > "$CACHE/work/build-$arch.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed=1
      log "dependency build for ${ARCHES[$i]} failed; last lines of its log:"
      tail -n 40 "$CACHE/work/build-${ARCHES[$i]}.log" >&2
    fi
  done
  [ $failed = 0 ] || exit 1
else
  log "all dependencies cached in $CACHE"
fi

mkdir -p "$(dirname "$OUT_CMAKE")"
{
  echo "# Written by scripts/build-deps.sh"
  for name in "${ORDER[@]}"; do
    echo "set(DEP_${name^^}_ROOT \"${PREFIX[$name]}/\${KESTREL_TARGET_ARCH}\")"
  done
} > "$OUT_CMAKE.tmp"
mv "$OUT_CMAKE.tmp" "$OUT_CMAKE"
log "wrote $OUT_CMAKE"

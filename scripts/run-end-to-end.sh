#!/bin/bash
# Runs Assay end to end under wine64 on this machine, with local peers only:
# an HTTPS server (its test CA placed in a private Wine prefix) serving the
# signed sample Skiff.exe, and chronyd as the time server. Prints the dialogs
# shown, the download progress, the signature result, whether Skiff started
# and the event-log entries, and saves a PNG of each dialog.
#
#   scripts/run-end-to-end.sh [options]
#
#   --no-build            use the built tree as it is (BUILD_ROOT/x86_64)
#   --skiff signed|tampered|unsigned   the file the server hands out (signed)
#   --untrusted-server    leave the HTTPS test CA out of the prefix
#   --untrusted-signer    leave the code-signing CA out of the prefix
#   --check-ipv6          switch the sample's IPv6 check on (the run's prefix
#                         has no adapter with IPv6: Assay hands over to Fettle)
#   --clock-needs-setting the sample's clock threshold at 0 ms, so that Assay
#                         finds the clock in need of a change and hands over
#                         (Fettle's own threshold of a minute leaves it alone)
#   --settings FILE       a settings file of your own in place of the sample
#                         (www.kestrel.test:8443 in it is pointed at the server)
#   --reply KIND=ID       the button pressed for a kind of dialog when nobody
#                         clicks (licence=6, certificate=3, confirmation=1)
#   --expect-skiff        exit 1 unless the signature passed and Skiff started
#   --expect-handover     exit 1 unless Assay started Fettle and Fettle started
#                         Assay again with --parent Fettle
#
# With DISPLAY set the dialogs appear there and wait for a person; without it
# they appear on a private Xvfb display and are answered by the driver.
# Results go to BUILD_ROOT/end-to-end/run (screenshots/, logs); E2E_BIN and
# E2E_OUT name another built bin folder and results folder.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/.." && pwd)
BUILD_ROOT=${BUILD_ROOT:-$REPO/build}
HARNESS=$REPO/tests/harness
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}

# Options (the inner stages get them through the environment).
E2E_BUILD=${E2E_BUILD:-1}
E2E_SKIFF=${E2E_SKIFF:-signed}
E2E_TRUST_SERVER=${E2E_TRUST_SERVER:-1}
E2E_TRUST_SIGNER=${E2E_TRUST_SIGNER:-1}
E2E_CHECK_IPV6=${E2E_CHECK_IPV6:-0}
E2E_CLOCK_NEEDS_SETTING=${E2E_CLOCK_NEEDS_SETTING:-0}
E2E_SETTINGS=${E2E_SETTINGS:-}
E2E_REPLIES=${E2E_REPLIES:-}
E2E_EXPECT_SKIFF=${E2E_EXPECT_SKIFF:-0}
E2E_EXPECT_HANDOVER=${E2E_EXPECT_HANDOVER:-0}
stage=main
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) E2E_BUILD=0 ;;
    --skiff) E2E_SKIFF=$2; shift ;;
    --untrusted-server) E2E_TRUST_SERVER=0 ;;
    --untrusted-signer) E2E_TRUST_SIGNER=0 ;;
    --check-ipv6) E2E_CHECK_IPV6=1 ;;
    --clock-needs-setting) E2E_CLOCK_NEEDS_SETTING=1 ;;
    --settings) E2E_SETTINGS=$(realpath "$2"); shift ;;
    --reply) E2E_REPLIES="$E2E_REPLIES $2"; shift ;;
    --expect-skiff) E2E_EXPECT_SKIFF=1 ;;
    --expect-handover) E2E_EXPECT_HANDOVER=1 ;;
    --stage) stage=$2; shift ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
  shift
done
export E2E_BUILD E2E_SKIFF E2E_TRUST_SERVER E2E_TRUST_SIGNER E2E_CHECK_IPV6 E2E_CLOCK_NEEDS_SETTING E2E_SETTINGS E2E_REPLIES E2E_EXPECT_SKIFF E2E_EXPECT_HANDOVER

BIN=${E2E_BIN:-$BUILD_ROOT/x86_64/bin}
OUT=${E2E_OUT:-$BUILD_ROOT/end-to-end}
RUN=$OUT/run
export WINEPREFIX=$RUN/wineprefix
export WINEDLLOVERRIDES=mscoree,mshtml=

step() { printf '\n== %s\n' "$*"; }
winpath() { echo "Z:${1//\//\\}"; }

# --- Program folder: what is copied beside Assay.exe. Further programs add
# their files here and their names to WATCHED.
PROGRAM_FILES=(Assay.exe Ambry.dll Quire.dll AssayResource.dll Fettle.exe FettleResource.dll)
WATCHED=(Assay.exe Skiff.exe Fettle.exe)

# The settings file of the run: the sample (or --settings) pointed at the
# server, with the IPv6 check as asked.
write_settings() { # target
  local source=${E2E_SETTINGS:-$BIN/sample/Assay.xml}
  local ipv6=false clock=()
  [ "$E2E_CHECK_IPV6" = 1 ] && ipv6=true
  [ "$E2E_CLOCK_NEEDS_SETTING" = 1 ] && clock=(-e '/<Program name="checkNtp">/,/<\/Program>/s/diff="[0-9]*"/diff="0"/')
  sed -e "s/www\.kestrel\.test:8443/www.kestrel.test:$KESTREL_TEST_PORT_GOOD/g" \
      -e "s/\(<Set name=\"ipv6_enabled\" value=\"\)[^\"]*\"/\1$ipv6\"/" "${clock[@]}" "$source" >"$1"
}

# --- Stage "main": build, prefix template, display; then the peers and the
# run inside a mount namespace whose host names stay on this machine.
main() {
  if [ "$E2E_BUILD" = 1 ]; then
    step "Build (packages, dependency cache, what the run needs of the x86_64 build)"
    "$REPO/scripts/bootstrap.sh" "$BUILD_ROOT"
    cmake -S "$REPO" -B "$BUILD_ROOT/x86_64" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/toolchain-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DKESTREL_DEPS_FILE="$BUILD_ROOT/deps.cmake" >/dev/null
    cmake --build "$BUILD_ROOT/x86_64" --target EndToEnd -j "${JOBS:-$(nproc)}"
  fi
  local missing=0 file
  for file in "${PROGRAM_FILES[@]}" DialogDriver.exe TestRootStore.exe sample/skiff/signed.exe fixtures/http-certs/ca.der; do
    [ -f "$BIN/$file" ] || { echo "missing $BIN/$file"; missing=1; }
  done
  [ $missing = 0 ] || exit 1

  mkdir -p "$OUT"
  rm -rf "$RUN"
  mkdir -p "$RUN/screenshots" "$RUN/files"

  xvfb_pid=
  if [ -z "${DISPLAY:-}" ]; then
    start_display
    E2E_ANSWER=1
  else
    E2E_ANSWER=0
  fi
  export E2E_ANSWER
  trap stop_main EXIT
  trap 'exit 130' INT TERM

  make_template
  step "Private Wine prefix: $WINEPREFIX"
  cp -a "$OUT/prefix-template" "$WINEPREFIX"

  cp "$BIN/sample/skiff/$E2E_SKIFF.exe" "$RUN/files/Skiff.exe"
  printf '127.0.0.1 localhost\n127.0.0.1 www.kestrel.test\n' >"$RUN/hosts"
  # A resolver nobody answers: no name query leaves the machine.
  printf 'nameserver 127.0.0.9\noptions attempts:1 timeout:1\n' >"$RUN/resolv.conf"
  export KESTREL_TEST_FILES_PACE_MS=40
  unshare -m /bin/sh -c 'mount --make-rprivate / && mount --bind "$1/hosts" /etc/hosts &&
    mount --bind "$1/resolv.conf" /etc/resolv.conf && shift && exec "$@"' sh "$RUN" \
    "$HARNESS/with-chronyd.sh" "$HARNESS/run-with-https-server.sh" --files "$RUN/files" "$BIN/fixtures/http-certs" \
    "$0" --stage run
  report
}

start_display() {
  local n
  for n in $(seq 150 199); do
    [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "could not start Xvfb"
  exit 1
}

stop_main() {
  WINEPREFIX=$WINEPREFIX "$WINESERVER" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}

# A prefix made once (wineboot takes a while) and copied for each run.
make_template() {
  local template=$OUT/prefix-template
  [ -f "$template/.ready" ] && return 0
  step "Making the Wine prefix template (once)"
  rm -rf "$template"
  WINEPREFIX=$template setsid "$WINE" wineboot -i </dev/null >"$OUT/wineboot.log" 2>&1
  WINEPREFIX=$template "$WINESERVER" -w
  touch "$template/.ready"
}

# --- Stage "run": inside the namespace, with chronyd and the HTTPS server up.
run() {
  step "Peers"
  echo "HTTPS server: https://www.kestrel.test:$KESTREL_TEST_PORT_GOOD/files/Skiff.exe ($E2E_SKIFF sample Skiff)"
  echo "time server: chronyd on 127.0.0.1:123 (-x: it leaves this machine's clock alone)"

  step "Test CAs in the prefix's Root store"
  trust "HTTPS test CA" "$BIN/fixtures/http-certs/ca.der" "$E2E_TRUST_SERVER"
  trust "code-signing CA of the sample Skiff" "$BIN/sample/skiff/ca.der" "$E2E_TRUST_SIGNER"

  local folder=$WINEPREFIX/drive_c/Kestrel file
  step "Program folder C:\\Kestrel"
  mkdir -p "$folder"
  for file in "${PROGRAM_FILES[@]}"; do cp "$BIN/$file" "$folder/"; done
  cp "$BIN/sample/License.rtf" "$folder/"
  write_settings "$folder/Assay.xml"
  cp "$BIN/sample/Fettle.xml" "$folder/"
  ls "$folder" | sed 's/^/  /'

  local mode="answered by the driver"
  [ "$E2E_ANSWER" = 1 ] || mode="on DISPLAY $DISPLAY: click through them"
  step "Assay --exec (dialogs $mode)"
  local args=(--out "$(winpath "$RUN/screenshots")") name reply
  if [ "$E2E_ANSWER" = 1 ]; then args+=(--answer --timeout 180); else args+=(--timeout 900); fi
  for reply in $E2E_REPLIES; do args+=(--reply "$reply"); done
  for name in "${WATCHED[@]}"; do args+=(--watch "$name"); done
  : >"$RUN/driver.log"
  tail -n +1 -f "$RUN/driver.log" &
  local tail_pid=$! rc=0
  # Japanese locale: Wine then draws the Japanese texts with a Japanese font.
  (cd "$folder" && LC_ALL=ja_JP.UTF-8 WINEDEBUG=-all,+eventlog,trace+wintrust,trace+process setsid "$WINE" "$BIN/DialogDriver.exe" "${args[@]}" \
    -- 'C:\Kestrel\Assay.exe' --exec </dev/null >"$RUN/driver.log" 2>"$RUN/trace.log") || rc=$?
  sleep 0.3
  kill "$tail_pid" 2>/dev/null
  wait "$tail_pid" 2>/dev/null || true
  echo "$rc" >"$RUN/driver.rc"
  # Whatever still runs in the prefix after a time-out is ended.
  [ "$rc" = 3 ] && "$WINESERVER" -k
  timeout 60 "$WINESERVER" -w || "$WINESERVER" -k
}

trust() { # what der-file yes
  if [ "$3" = 1 ]; then
    "$WINE" "$BIN/TestRootStore.exe" add "$(winpath "$2")" </dev/null >/dev/null 2>&1 &&
      echo "trusted: $1" || { echo "could not place the $1"; exit 1; }
  else
    echo "left out: $1"
  fi
}

# --- After the run: screenshots, signature, Skiff, event log.
report() {
  step "Screenshots"
  local bmp png
  for bmp in "$RUN"/screenshots/*.bmp; do
    [ -f "$bmp" ] || { echo "none"; break; }
    png=${bmp%.bmp}.png
    bmptopnm "$bmp" 2>/dev/null | pnmtopng >"$png" 2>/dev/null && rm -f "$bmp" && echo "$png"
  done

  step "Signature checks (WinVerifyTrust)"
  local answers verdict=none
  answers=$(grep -a 'trace:wintrust:WinVerifyTrust returning' "$RUN/trace.log" | awk '{print $NF}' || true)
  if [ -z "$answers" ]; then
    echo "none made"
  else
    local n=0 answer
    for answer in $answers; do
      n=$((n + 1))
      case $answer in
        00000000) verdict=passed; echo "check $n: passed (trusted)" ;;
        800b0109) verdict=failed; echo "check $n: failed: untrusted root ($answer)" ;;
        80096010) verdict=failed; echo "check $n: failed: the file was changed after signing ($answer)" ;;
        800b0100) verdict=failed; echo "check $n: failed: not signed ($answer)" ;;
        *) verdict=failed; echo "check $n: failed ($answer)" ;;
      esac
    done
  fi
  echo "signature: $verdict"

  step "Hand-over"
  local starts handover=no
  starts=$(grep -a 'trace:process:CreateProcessInternalW app' "$RUN/trace.log" |
    sed -n 's/.*cmdline L"\(.*\)"$/\1/p' | grep -aiE '(assay|fettle)\.exe' || true)
  if grep -aqi 'fettle\.exe' <<<"$starts"; then
    sed 's/\\\\/\\/g; s/\\"/"/g; s/^/  started: /' <<<"$starts"
    grep -aqi 'assay\.exe.* --parent Fettle' <<<"$starts" && handover=yes
  else
    echo "  Fettle not started (no setting needed, or the confirmation was refused)"
  fi

  step "Skiff"
  local record
  record=$(find "$WINEPREFIX/drive_c" -name Skiff-started.txt 2>/dev/null | head -n 1)
  if [ -n "$record" ]; then
    echo "Skiff started: yes"
    sed 's/\r$//; s/^/  /' "$record"
  else
    echo "Skiff started: no"
  fi

  step "Event log"
  # Wine traces information entries, and errors and warnings as such; it
  # writes non-ASCII characters as \XXXX escapes, turned back here.
  if grep -aqE ':(trace|warn|err):eventlog:ReportEventW' "$RUN/trace.log"; then
    grep -aE ':(trace|warn|err):eventlog:ReportEventW' "$RUN/trace.log" |
      sed -E 's/^[0-9a-f]*:trace:eventlog:ReportEventW /  information: /; s/^[0-9a-f]*:warn:eventlog:ReportEventW /  warning: /; s/^[0-9a-f]*:err:eventlog:ReportEventW /  error: /' |
      perl -CS -pe 's/\\([0-9a-f]{4})/chr(hex($1))/ge'
  else
    echo "  no entries"
  fi

  step "Done"
  echo "driver exit: $(cat "$RUN/driver.rc" 2>/dev/null || echo none); logs and screenshots in $RUN"
  if [ "$E2E_EXPECT_SKIFF" = 1 ] && { [ "$verdict" != passed ] || [ -z "$record" ]; }; then
    echo "expected a passed signature and a started Skiff"
    return 1
  fi
  if [ "$E2E_EXPECT_HANDOVER" = 1 ] && [ "$handover" != yes ]; then
    echo "expected Fettle started and Assay started again by it"
    return 1
  fi
  return 0
}

case $stage in
  main) main ;;
  run) run ;;
  *) echo "unknown stage $stage"; exit 2 ;;
esac

#!/usr/bin/env bash
# Usage: try_e2e.sh SOURCE_ROOT BUILD_DIR
# scripts/try as a user runs and closes it, with the test build in BUILD_DIR: while it runs, the
# program talks to a session bus of the try's own, inside the try's home folder, whose Secret
# Service keyring is unlocked (so storing a link asks for no password), never to the session bus
# it was started from; once it is closed by SIGTERM, SIGHUP or Ctrl-C (SIGINT to its process
# group, as a terminal sends it), the program, its WebKit processes, the fakes and every other
# process it started are gone, and so is its home folder. Each way of closing is tried in a
# process table of the try's own (as root) and without one (as other users run it: unshare is
# made to fail). Needs an X display; without one the test is skipped.
set -uo pipefail
[ -n "${DISPLAY:-}" ] || { echo "no X display: skipped"; exit 77; }
root=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/lt-try-e2e-XXXXXX")
# Each try is a job of its own process group, as a terminal's foreground job is.
set -m

# How long to wait for what takes a second or two on a quiet machine: only a broken try waits
# this long.
patience_tenths=3000

# For the runs without a process table of their own: an unshare that always fails, as it does
# for a user who may not make one.
mkdir "$work/no-unshare"
printf '#!/bin/sh\nexit 1\n' >"$work/no-unshare/unshare"
chmod +x "$work/no-unshare/unshare"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}
# "PID START" for a live process (its start time in clock ticks since boot), nothing once it is
# gone or a zombie.
identity() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" = Z ] || echo "${stat%% *} ${fields[19]}"
}
# The processes below $1 that run the executable $2.
running() {
  local pid
  for pid in $(descendants "$1"); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$2" ] || echo "$pid"
  done
}
# The processes below $1 named $2.
named() {
  local pid
  for pid in $(descendants "$1"); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != "$2" ] || echo "$pid"
  done
}

program=$(readlink -f "$build/backend/lol-trovanta-testbuild")
website=$(readlink -f "$build/tools/fake_website/fake-website")
league=$(readlink -f "$build/tools/fake_league_client/fake-league-client")

run_case() {
  local table=$1 signal=$2 name="$1, closed by $2" log="$work/try.log"
  local path=$PATH
  [ "$table" = own ] || path="$work/no-unshare:$PATH"
  PATH=$path LT_TRY_BUILD_DIR="$build" "$root/scripts/try" typical >"$log" 2>&1 &
  local try=$! home="" tries=0 failed_before=$failures
  # Until the window's page has its WebKit processes and the fakes run.
  while :; do
    home=$(sed -n 's/^==> starting the test build .*(home folder \(.*\))$/\1/p' "$log")
    if [ -n "$home" ] && [ -n "$(running "$try" "$program")" ] && [ -n "$(named "$try" WebKitWebProces)" ] &&
      [ -n "$(named "$try" WebKitNetworkPr)" ] && [ -n "$(running "$try" "$website")" ] &&
      [ -n "$(running "$try" "$league")" ]; then
      break
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt "$patience_tenths" ] || ! kill -0 "$try" 2>/dev/null; then
      fail "$name: the program and the fakes did not start"
      cat "$log"
      kill -TERM "$try" 2>/dev/null || true
      wait "$try" || true
      return
    fi
    sleep 0.1
  done

  # The program's session bus: the try's own, with an unlocked keyring.
  local pid bus
  pid=$(running "$try" "$program" | head -n 1)
  bus=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p')
  [ "$bus" = "unix:path=$home/bus" ] || fail "$name: the program's session bus is \"$bus\", not the try's"
  [ "$bus" != "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "$name: the program uses the session bus the try was started from"
  DBUS_SESSION_BUS_ADDRESS=$bus dbus-send --session --print-reply --dest=org.freedesktop.secrets \
    /org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.Secret.Collection string:Locked 2>&1 | grep -q 'boolean false' ||
    fail "$name: the try's keyring is not there or locked"

  local before=() p
  for p in $(descendants "$try"); do
    p=$(identity "$p")
    [ -z "$p" ] || before+=("$p")
  done
  case "$signal" in
    Ctrl-C) kill -INT -- "-$try" ;;
    *) kill "-$signal" "$try" ;;
  esac
  tries=0
  while kill -0 "$try" 2>/dev/null && [ "$tries" -le "$patience_tenths" ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  if kill -0 "$try" 2>/dev/null; then
    fail "$name: the try did not end"
    kill -KILL "$try" 2>/dev/null || true
  fi
  wait "$try" || true

  local left=() id
  for id in "${before[@]}"; do
    [ "$(identity "${id%% *}")" != "$id" ] || left+=("$(tr '\0' ' ' <"/proc/${id%% *}/cmdline")")
  done
  if ((${#left[@]})); then
    fail "$name: still running: ${left[*]}"
    for id in "${before[@]}"; do [ "$(identity "${id%% *}")" != "$id" ] || kill -KILL "${id%% *}" 2>/dev/null || true; done
  fi
  if [ -e "$home" ]; then
    fail "$name: the home folder $home is still there"
    rm -rf "$home"
  fi
  if [ "$failures" -gt "$failed_before" ]; then
    echo "--- what the try said:"
    cat "$log"
  else
    echo "ok: $name (${#before[@]} processes)"
  fi
}

tables=(none)
if unshare --pid --fork --mount-proc true 2>/dev/null; then tables=(own none); fi
for table in "${tables[@]}"; do
  for signal in TERM HUP Ctrl-C; do
    run_case "$table" "$signal"
  done
done
rm -rf "$work"
echo "$failures failed"
[ "$failures" -eq 0 ]

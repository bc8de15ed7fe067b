#!/bin/sh
# Runs the keychain integration test on a private session bus with an unlocked keyring.
# Usage: run_keychain_test.sh PLATFORM_TESTS_BINARY
set -eu
binary="$1"
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "dbus-run-session or gnome-keyring-daemon missing: skipping" >&2
  exec "$binary" --gtest_filter='KeychainIntegration.*'
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  printf "vantrel" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  VANTREL_KEYRING_SESSION=1 exec "$0" --gtest_filter="KeychainIntegration.*"
' "$binary"

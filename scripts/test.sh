#!/usr/bin/env bash
# Builds what is out of date and runs every test; the exit code is the test result.
#
# Run as root (as in CI), the tests labelled "unprivileged" skip themselves, since the super-user reads
# and writes every file: they then run once more as the user nobody (through setpriv), each in a
# private home and temporary folder. Without setpriv that step is left out with a message.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTREMOLINE_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$(nproc)"

status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@" || status=$?

unprivileged_uid=65534
unprivileged_gid=65534

as_unprivileged() {
  setpriv --reuid="$unprivileged_uid" --regid="$unprivileged_gid" --clear-groups -- "$@"
}

run_unprivileged_tests() {
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "test.sh: setpriv is missing: the tests labelled 'unprivileged' did not run as an ordinary user" >&2
    return 0
  fi
  if ! command -v python3 >/dev/null 2>&1; then
    echo "test.sh: python3 is missing: the tests labelled 'unprivileged' did not run as an ordinary user" >&2
    return 0
  fi
  local work
  work="$(mktemp -d)"
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" RETURN
  chmod 0755 "$work"
  # One line per test: name, then its environment and command separated by tabs.
  local listing
  listing="$(ctest --test-dir build -L unprivileged --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin).get("tests", []):
    env = []
    for prop in test.get("properties", []):
        if prop.get("name") == "ENVIRONMENT":
            env = prop.get("value", [])
    print("\t".join([test["name"], str(len(env))] + env + test.get("command", [])))
')"
  [ -n "$listing" ] || return 0
  local failed=0 count=0
  while IFS=$'\t' read -r -a fields; do
    local name="${fields[0]}" env_count="${fields[1]}"
    local env=("${fields[@]:2:$env_count}")
    local command=("${fields[@]:$((2 + env_count))}")
    local home="$work/home-$count"
    count=$((count + 1))
    mkdir -p "$home"
    chown "$unprivileged_uid:$unprivileged_gid" "$home"
    # A build tree the ordinary user cannot reach is run from a copy of the test binary and resources.
    local binary="${command[0]}"
    if ! as_unprivileged test -x "$binary"; then
      cp "$binary" "$work/$(basename "$binary")"
      chmod 0755 "$work/$(basename "$binary")"
      command[0]="$work/$(basename "$binary")"
    fi
    local i
    for i in "${!env[@]}"; do
      local value="${env[$i]#TREMOLINE_RESOURCES=}"
      if [ "$value" != "${env[$i]}" ] && ! as_unprivileged test -r "$value/strings/en.json"; then
        [ -d "$work/resources" ] || { cp -r "$value" "$work/resources" && chmod -R a+rX "$work/resources"; }
        env[$i]="TREMOLINE_RESOURCES=$work/resources"
      fi
    done
    echo "test.sh: as the user nobody: $name"
    local output
    if output="$(cd "$home" && as_unprivileged env -i PATH="$PATH" HOME="$home" TMPDIR="$home" \
      XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.state" XDG_CACHE_HOME="$home/.cache" \
      XDG_DATA_HOME="$home/.local/share" "${env[@]}" "${command[@]}" 2>&1)" &&
      ! grep -q "Running 0 tests" <<<"$output" && ! grep -q "\[  SKIPPED \]" <<<"$output"; then
      echo "test.sh:   passed"
    else
      echo "$output"
      echo "test.sh:   FAILED: $name" >&2
      failed=1
    fi
  done <<<"$listing"
  return "$failed"
}

if [ "$(id -u)" = 0 ]; then
  run_unprivileged_tests || status=1
fi
exit "$status"

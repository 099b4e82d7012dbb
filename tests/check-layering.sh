#!/usr/bin/env bash
# The build already refuses an include of a layer that a target does not link. This check
# catches the ways around it: relative includes that climb out of a folder, and system headers
# above platform/host. Above the host only the headers allowed below may be included: the
# program gets the C++ standard library's containers, strings and algorithms; the machine also
# its atomics, locks, clocks, maps and formatting. Everything else (POSIX, SDL, terminal, signals,
# threads, the file system, the environment) belongs to platform/host.
set -u
root=${1:-.}
cd "$root" || exit 2
status=0

if grep -rnE '#include *"\.\./' app voice picker screen platform tests bench fuzz 2>/dev/null; then
  echo "relative includes that leave their folder (above)"; status=1
fi

program_allowed='algorithm array cstddef cstdint optional span string string_view utility vector'
machine_allowed="$program_allowed atomic chrono climits cmath condition_variable cstdio deque
  exception functional iterator limits map memory mutex new numeric set system_error tuple"

# Prints every system include of the files under the given folders that is not in `allowed`.
disallowed_includes() {
  local allowed=" $(echo $1) "
  shift
  grep -rnoE '#include *<[^>]+>' "$@" --include='*.h' --include='*.cpp' 2>/dev/null |
    while IFS= read -r hit; do
      header=${hit##*<}
      header=${header%>}
      [[ "$allowed" == *" $header "* ]] || echo "$hit"
    done
}

program_hits=$(disallowed_includes "$program_allowed" app voice picker screen)
if [ -n "$program_hits" ]; then
  echo "$program_hits"
  echo "headers the program may not use (above): only $program_allowed"; status=1
fi

# The launcher is the top of the platform: it starts a machine or plays voice files without
# one, so nothing of the machine below it (and nothing of the host) may include it.
below_launcher=$(ls -d platform/*/ | grep -v '^platform/launcher/$')
if grep -rnE '#include *"platform/launcher/' $below_launcher 2>/dev/null; then
  echo "includes of platform/launcher from below it (above)"; status=1
fi

machine_folders=$(ls -d platform/*/ | grep -v '^platform/host/$')
machine_hits=$(disallowed_includes "$machine_allowed" $machine_folders)
if [ -n "$machine_hits" ]; then
  echo "$machine_hits"
  echo "host headers used above platform/host (above)"; status=1
fi
exit $status

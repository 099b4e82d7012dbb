#!/usr/bin/env bash
# The build already refuses an include of a layer that a target does not link. This check
# catches the ways around it: relative includes that climb out of a folder, includes of a layer
# above or beside (the launcher, the display hosts), and system headers outside platform/host
# and hosts/. There only the headers allowed below may be included: the program gets the C++
# standard library's containers, strings and algorithms; the machine, the pure display logic
# and the player also its atomics, locks, clocks, maps and formatting. Everything else (POSIX,
# SDL, terminal, signals, threads, the file system, the environment) belongs to the hosts.
set -u
root=${1:-.}
cd "$root" || exit 2
status=0

if grep -rnE '#include *"\.\./' app voice picker screen platform display hosts player launcher \
  converter tests bench fuzz 2>/dev/null; then
  echo "relative includes that leave their folder (above)"; status=1
fi

program_allowed='algorithm array cstddef cstdint optional span string string_view utility vector'
machine_allowed="$program_allowed atomic bitset cctype chrono climits cmath condition_variable cstdio deque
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

# The launcher is the top: it starts a machine on a display host, or the command-line player,
# so nothing but the tests may include it. The machine, the program and the player cannot reach
# a display host, the pure display logic cannot reach the system, and the player is built on the
# sound card's listed interface alone.
refuse_includes() {
  local what=$1 pattern=$2
  shift 2
  if grep -rnE "#include *\"($pattern)" "$@" --include='*.h' --include='*.cpp' 2>/dev/null; then
    echo "$what (above)"; status=1
  fi
}
refuse_includes "includes of the launcher from below it" 'launcher/' \
  app voice picker screen platform display hosts player converter
# The converter writes voice files beside the machine: of it, only the voice data's pure code.
refuse_includes "includes of the converter from anything but the launcher" 'converter/' \
  app voice picker screen platform display hosts player
refuse_includes "includes of anything but the voice data from the converter" \
  'app/|voice/|picker/|screen/|player/|hosts/|display/|platform/(bios|dos|mouse|runtime|machine|testing|host)/|platform/sound/VoiceCard' \
  converter
refuse_includes "includes of a display host from the machine, the program or the player" \
  'hosts/|display/' app voice picker screen platform player
refuse_includes "includes of a display host from the pure display logic" 'hosts/' display
refuse_includes "includes of the machine or the program from the player" \
  'app/|voice/|picker/|screen/|platform/(bios|dos|mouse|runtime|machine|testing)/|platform/sound/VoiceCard' \
  player

machine_folders=$(ls -d platform/*/ | grep -v '^platform/host/$')
machine_hits=$(disallowed_includes "$machine_allowed" $machine_folders display player)
if [ -n "$machine_hits" ]; then
  echo "$machine_hits"
  echo "host headers used outside platform/host and hosts/ (above)"; status=1
fi
exit $status

#!/usr/bin/env bash
# test-tmp.sh (the path is the first argument) against folders of its own: an empty one is
# nothing to tell; one with a leftover of every kind is told, cleared and failed; what is not
# the tests' own stays.
set -u
script=${1:?the path of test-tmp.sh}
# A process that ended and waits to be reaped (a zombie) has stopped.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [[ -n $state && $state != Z ]]
}
work=$(mktemp -d)
pulse_run=$(mktemp -d /tmp/quendrel-pulse-run-XXXXXX)
area=$work/area
runtime_area=$work/runtime
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  grep -qF " $area/" /proc/self/mountinfo && umount -l "$area"/*/FULL
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work" "$pulse_run"
}
trap cleanup EXIT
status=0
fail() {
  echo "$*"
  status=1
}

mkdir -p "$area"
said=$("$script" cleanup "$area" "$runtime_area")
code=$?
[[ $code == 0 && -z $said ]] || fail "an empty folder: exit $code, told: $said"
[[ $(stat -c %a "$runtime_area") == 700 ]] || fail "the runtime folder is not the user's alone"

# A sound server (a process named pulseaudio, started apart from this shell as a daemon is) with
# its runtime folder under /tmp, linked from the test's folder.
cp "$(command -v sleep)" "$work/pulseaudio"
mkdir -p "$area/quendrel-pulse-AAAAAA/home" "$pulse_run/pulse"
ln -s "$pulse_run" "$area/quendrel-pulse-AAAAAA/run"
("$work/pulseaudio" 300 >/dev/null 2>&1 & echo $! >"$pulse_run/pulse/pid")
server=$(<"$pulse_run/pulse/pid")
pids+=("$server")
# A program still working in its drive.
mkdir -p "$area/quendrel-terminal-BBBBBB"
(cd "$area/quendrel-terminal-BBBBBB" && exec sleep 300) &
program=$!
pids+=("$program")
# Folders locked at two depths, with a file below them.
mkdir -p "$area/quendrel-dos-CCCCCC/a/b/c"
touch "$area/quendrel-dos-CCCCCC/a/b/c/file"
chmod 0 "$area/quendrel-dos-CCCCCC/a/b" "$area/quendrel-dos-CCCCCC/a"
# A small disk mounted in a drive, when this user may mount one.
mkdir -p "$area/quendrel-drive-DDDDDD/FULL"
mounted=0
if mount -t tmpfs -o size=64k tmpfs "$area/quendrel-drive-DDDDDD/FULL" 2>/dev/null; then
  mounted=1
  touch "$area/quendrel-drive-DDDDDD/FULL/FILLER"
fi
# What a library keeps in the runtime folder goes without a word.
mkdir -p "$runtime_area/pulse"
# A link to a folder that is not the tests' own.
mkdir -p "$work/keep"
ln -s "$work/keep" "$area/quendrel-dos-CCCCCC-data"

said=$("$script" cleanup "$area" "$runtime_area")
code=$?
[[ $code == 1 ]] || fail "leftovers: exit $code, not 1"
for told in "a sound server left running: pulseaudio $server" \
            "a program left running in $area/quendrel-terminal-BBBBBB" \
            "left in $area: quendrel-dos-CCCCCC (" "left in $area: quendrel-pulse-AAAAAA (" \
            "left in $area: quendrel-terminal-BBBBBB (" "left under /tmp: $pulse_run"; do
  grep -qF "$told" <<<"$said" || fail "not told: $told"
done
if ((mounted)); then
  grep -qF "a disk left mounted: $area/quendrel-drive-DDDDDD/FULL" <<<"$said" ||
    fail "not told: the disk left mounted"
  grep -qF " $area/" /proc/self/mountinfo && fail "the disk is still mounted"
fi
sleep 0.2  # the stopped programs' parents reap them
running "$server" && fail "the sound server still runs"
running "$program" && fail "the program still runs"
[[ -z $(ls -A "$area") ]] || fail "left in the folder: $(ls -A "$area")"
[[ -e $pulse_run ]] && fail "the runtime folder under /tmp is still there"
[[ -z $(ls -A "$runtime_area") ]] || fail "left in the runtime folder: $(ls -A "$runtime_area")"
grep -qF "$runtime_area" <<<"$said" && fail "told about the runtime folder's own content"
[[ -d $work/keep ]] || fail "a folder that a link led to but that is not the tests' own went"

((status)) && echo "test-tmp.sh told:" && echo "$said"
exit $status

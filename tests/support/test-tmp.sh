#!/usr/bin/env bash
# The tests' temporary directory and runtime folder (the TMPDIR and XDG_RUNTIME_DIR that ctest
# gives every test), around a whole run:
#   test-tmp.sh setup DIR RUNTIME    makes both, clearing out what an earlier, interrupted run
#                                    left there
#   test-tmp.sh cleanup DIR RUNTIME  what crashed tests left: stops the sound servers still
#                                    running (by their pid files), the programs still working in
#                                    DIR, unmounts the disks mounted below it, names every folder
#                                    left in DIR and removes it all; fails when anything was left
# RUNTIME holds what libraries keep for a user's session (libpulse's folder): it is emptied
# without a word, but for a sound server that still runs there.
# A sound server's runtime folder lies under /tmp for a short socket path (tests/audio/
# PulseServer.h); the folder of the test links to it, and what a link in DIR leads to under
# /tmp/quendrel-* goes with DIR.
set -uo pipefail
mode=${1:?setup or cleanup}
dir=${2:?the temporary directory}
runtime=${3:?the runtime folder}
found=0

tell() {
  echo "$*"
  found=1
}

# Folders outside DIR that belong to it: the targets of links in DIR to /tmp/quendrel-*.
linked_folders() {
  find "$dir" -type l 2>/dev/null | while read -r link; do
    target=$(readlink -f "$link") || continue
    [[ -d $target && $target == /tmp/quendrel-* && $target != "$dir"/* ]] && echo "$target"
  done | sort -u
}

# A process that ended but is not yet reaped (a zombie) is gone for this purpose.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [[ -n $state && $state != Z ]]
}

stop_process() {
  local pid=$1
  kill -CONT "$pid" 2>/dev/null
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do
    running "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
}

stop_sound_servers() {
  local pid_file pid
  while read -r pid_file; do
    pid=$(head -c 20 "$pid_file" 2>/dev/null | tr -dc 0-9)
    # Only a pulseaudio: the number may have gone to another process since.
    [[ -n $pid && $(cat "/proc/$pid/comm" 2>/dev/null) == pulseaudio ]] || continue
    tell "a sound server left running: pulseaudio $pid ($pid_file)"
    stop_process "$pid"
  done < <(find "$dir" "$runtime" "${linked[@]}" -path '*/pulse/pid' -type f 2>/dev/null)
}

stop_programs_inside() {
  local proc cwd
  for proc in /proc/[0-9]*; do
    cwd=$(readlink "$proc/cwd" 2>/dev/null) || continue
    [[ $cwd == "$dir"/* ]] || continue
    tell "a program left running in $cwd: $(tr '\0' ' ' <"$proc/cmdline") (${proc#/proc/})"
    stop_process "${proc#/proc/}"
  done
}

# Mount points are the fifth field of mountinfo, with spaces and the like as octal escapes;
# the deepest go first.
unmount_disks() {
  local escaped point
  while read -r point; do
    tell "a disk left mounted: $point"
    umount "$point" 2>/dev/null || umount -l "$point"
  done < <(awk '{print $5}' /proc/self/mountinfo | while read -r escaped; do
    point=$(printf '%b' "$escaped")
    [[ $point == "$dir"/* ]] && echo "$point"
  done | sort -r)
}

remove_everything() {
  local top
  # Folders a test locked open up before find goes into them (-exec with \; runs at once).
  find "$dir" "${linked[@]}" -type d -exec chmod u+rwx {} \; 2>/dev/null
  for top in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
    [[ -e $top || -L $top ]] || continue
    tell "left in $dir: ${top##*/} ($(find "$top" | wc -l) entries)"
    rm -rf -- "$top"
  done
  for top in "${linked[@]}"; do
    tell "left under /tmp: $top"
    rm -rf -- "$top"
  done
}

mkdir -p "$dir" "$runtime"
dir=$(cd "$dir" && pwd -P)
mapfile -t linked < <(linked_folders)
stop_sound_servers
stop_programs_inside
unmount_disks
remove_everything
chmod -R u+rwx "$runtime" 2>/dev/null
find "$runtime" -mindepth 1 -delete 2>/dev/null
chmod 0700 "$runtime"

case $mode in
  setup)
    ((found)) && echo "(an earlier run that ended before its cleanup left these; removed)"
    exit 0
    ;;
  cleanup)
    ((found)) && echo "tests left the above behind: a test that crashed, or a fixture that does not clean up"
    exit "$found"
    ;;
  *)
    echo "test-tmp.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# The bash completion: options, their values, and directories and voice files as operands.
set -u
source "$1/tools/quendrel.bash-completion"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir -p voices/old
touch A.VOC b.voc notes.txt voices/C.Voc
status=0

# completes WORDS...: COMPREPLY for the last word, sorted, one line.
completes() {
  COMP_WORDS=(quendrel "$@")
  COMP_CWORD=$#
  _quendrel
  [ ${#COMPREPLY[@]} -gt 0 ] && printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

expect() {
  local want=$1; shift
  local got
  got=$(completes "$@")
  if [ "$got" != "$want" ]; then
    echo "quendrel $*<TAB>: got '$got', want '$want'"; status=1
  fi
}

expect "--audio --audio-device " --au
expect "--verbose --version --volume " --v
expect "vga " --adapter v
expect "null " --audio n
expect "wav: " --audio w
expect "voices " --drive v
expect "50 " --volume 5
expect "A.VOC b.voc voices " ""
expect "voices/C.Voc voices/old " voices/
expect "b.voc " --info b
expect "" --info notes
expect "adpcm2 adpcm3 adpcm4 " --codec adp
expect "notes.txt " --to-voc OUT.VOC notes
expect "--mono " --mo
exit $status

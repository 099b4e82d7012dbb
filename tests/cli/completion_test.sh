#!/usr/bin/env bash
# The bash completion, on the bash-completion package as a user's shell has it: options, their
# values after a space or "=", directories and voice files as operands, and sound devices whose
# names hold spaces and shell characters. The lists are asked of the function; what a Tab puts on
# the command line is typed into an interactive bash in a terminal (script(1)'s pty), whose
# shell then splits the line into the words the program would get.
set -u
source=$1
status=0
completion=/usr/share/bash-completion/bash_completion
if [ ! -r $completion ]; then
  echo "the bash-completion package is missing ($completion)"; exit 1
fi
# Without the package's functions it offers nothing, and says nothing at a Tab.
without=$(bash --norc -c 'source "$1"; COMP_WORDS=(quendrel --); COMP_CWORD=1
  _quendrel quendrel -- quendrel 2>&1; echo "${#COMPREPLY[@]}"' sh "$source/tools/quendrel.bash-completion")
if [ "$without" != 0 ]; then
  echo "without bash-completion: '$without', want nothing offered and nothing said"; status=1
fi
source $completion
source "$source/tools/quendrel.bash-completion"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/here" "$work/bin"
cd "$work/here" || exit 2
mkdir -p voices/old "my voices"
touch A.VOC b.voc notes.txt voices/C.Voc "my voices/first take.voc"
# A quendrel whose sound devices have the names a sound server gives, and worse.
cat >"$work/bin/quendrel" <<'DEVICES'
#!/bin/sh
[ "$1" = --list-audio-devices ] || exit 2
printf '%s\n' 'Built-in Audio Analog Stereo' 'GK104 HDMI (HDMI 2)' \
  'Odd $(touch ran) "x" `touch ran` it'"'"'s' 'USB*'
DEVICES
chmod +x "$work/bin/quendrel"
PATH=$work/bin:$PATH

# The words bash gives a completion function for LINE, the cursor at its end: split at blanks,
# and at "=" and ":", which COMP_WORDBREAKS holds (the break itself a word).
split_line() {
  local line=$1 word= i c
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == ' ' ]]; then
      [[ $word ]] && COMP_WORDS+=("$word")
      word=
    elif [[ $c == [=:] ]]; then
      [[ $word ]] && COMP_WORDS+=("$word")
      COMP_WORDS+=("$c")
      word=
    else
      word+=$c
    fi
  done
  [[ $word || $line == *' ' ]] && COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
}

# lists WANT LINE: the completions offered for LINE, sorted, one line.
lists() {
  local want=$1 line=$2 got
  split_line "$line"
  COMPREPLY=()
  _quendrel quendrel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  got=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [ "$got" != "$want" ]; then
    echo "$line<TAB> offers '$got', want '$want'"; status=1
  fi
}

lists "--audio --audio-device " "quendrel --au"
lists "--open " "quendrel --o"
lists "--verbose --version --volume " "quendrel --v"
lists "adpcm2 adpcm3 adpcm4 " "quendrel --codec adp"
lists "notes.txt " "quendrel --to-voc OUT.VOC notes"
lists "--mono " "quendrel --mo"
lists "fit integer " "quendrel --scale "
lists "vga " "quendrel --adapter v"
lists "vga " "quendrel --adapter=v"
lists "terminal window " "quendrel --display="
lists "null " "quendrel --audio=n"
lists "square " "quendrel --aspect s"
lists "50 " "quendrel --volume=5"
lists "A.VOC b.voc my voices voices " "quendrel "
lists "voices/C.Voc voices/old " "quendrel voices/"
lists "b.voc " "quendrel --info b"
lists "" "quendrel --info notes"
lists "my voices voices " "quendrel --drive "
lists "Built-in\\ Audio\\ Analog\\ Stereo " "quendrel --audio-device B"
lists "" "quendrel --no-append="

# types WANT KEYS: KEYS typed at a bash prompt (Tab as \t), then the line is run as the words of
# a printf; WANT is those words, each in <>. A line the shell cannot split gives none.
types() {
  local want=$1 keys=$2 got
  got=$(printf "%s"'\x01printf "<%%s>" \x05; echo\rexit\r' "$keys" |
    INPUTRC=/dev/null timeout 10 script -qfec "bash --noprofile --rcfile $work/rc -i" /dev/null |
    tr -d '\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | grep -a '^<.*>$' | tr -d '\n')
  if [ "$got" != "$want" ]; then
    echo "typed '$keys': the words are '$got', want '$want'"; status=1
  fi
}
cat >"$work/rc" <<RC
PS1='$ '
bind 'set enable-bracketed-paste off'
source $completion
source "$source/tools/quendrel.bash-completion"
PATH=$PATH
RC

types "<quendrel><--audio-device><GK104 HDMI (HDMI 2)>" $'quendrel --audio-device GK\t'
types "<quendrel><--audio-device=GK104 HDMI (HDMI 2)>" $'quendrel --audio-device=GK\t'
types "<quendrel><--audio-device><Built-in Audio Analog Stereo>" $'quendrel --audio-device Built-in\\ A\t'
types "<quendrel><--audio-device><GK104 HDMI (HDMI 2)>" $'quendrel --audio-device "GK\t'
types "<quendrel><--audio-device><Odd \$(touch ran) \"x\" \`touch ran\` it's>" $'quendrel --audio-device O\t'
types "<quendrel><--audio-device><Odd \$(touch ran) \"x\" \`touch ran\` it's>" $'quendrel --audio-device \'O\t'
types "<quendrel><--audio-device><Odd \$(touch ran) \"x\" \`touch ran\` it's>" $'quendrel --audio-device "O\t'
types "<quendrel><--audio-device><USB*>" $'quendrel --audio-device U\t'
types "<quendrel><--aspect><4:3>" $'quendrel --aspect 4\t'
types "<quendrel><--aspect=4:3>" $'quendrel --aspect=4\t'
types "<quendrel><--audio><wav:notes.txt>" $'quendrel --audio wav:no\t'
types "<quendrel><--drive=my voices/>" $'quendrel --drive=my\t'
types "<quendrel><my voices/first take.voc>" $'quendrel my\tf\t'
if [ -e ran ]; then
  echo "a device's name was run as a command"; status=1
fi
exit $status

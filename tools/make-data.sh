#!/bin/sh
# Makes Quendrel's data files (data/) and sample voice files (samples/) from nothing but
# espeak-ng's speech, SoX's resampling and our own VOC writer (tools/voc_writer.py).
# Run it from anywhere; it rewrites the files in place. Every voice file stays under the
# 35,000 bytes the program loads.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
for tool in espeak-ng sox python3; do
  command -v "$tool" >/dev/null || { echo "make-data.sh: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# speak NAME TEXT: NAME.u8, 8-bit unsigned mono at 8000 Hz (time constant 131), trimmed of the
# silence espeak-ng puts around the words. No dither, so every run gives the same bytes.
speak() {
  espeak-ng -v en-us -s 150 -w "$work/$1.wav" "$2"
  sox -D "$work/$1.wav" -r 8000 -c 1 -b 8 -e unsigned-integer -t raw "$work/$1.u8" \
    norm -1 silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
}

speak quendrel "Quendrel"
speak by "by the Quendrel developers"
speak hello "Hello from Quendrel. Press plus or minus to change the speed."
speak adpcm "This sound is stored as four bit A D P C M."
speak left "left"
speak right "right"
speak one "one"
speak two "two"
speak three "three"

mkdir -p "$repo/data" "$repo/samples"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$repo/tools" python3 - "$work" "$repo" <<'EOF'
import pathlib
import sys

import voc_writer as voc

work, repo = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
RATE_HZ = 8000
TC = voc.time_constant(RATE_HZ)  # 131
LIMIT = 35000


def speech(name):
    return list((work / f"{name}.u8").read_bytes())


def save(path, data):
    if len(data) >= LIMIT:
        sys.exit(f"make-data.sh: {path.name} is {len(data)} bytes, not under {LIMIT}")
    path.write_bytes(data)
    print(f"{path.relative_to(repo)}: {len(data)} bytes")


DRIVER_TEXT = (
    b"\r\nQuendrel voice driver image, version 1.0.\r\n"
    b"This file only names the voice driver; it holds no driver code. "
    b"Quendrel's own machine serves the driver's calls and plays the voice data "
    b"through the computer's sound system.\r\n\x1a"
)
# A short jump over the signature to a far return, so that even a real far call to offset 0
# would come straight back.
driver = b"\xeb\x09\x90" + b"CT-VOICE" + b"\xcb" + DRIVER_TEXT
save(repo / "data/CT-VOICE.DRV", driver)

save(repo / "data/Quendrel.Voc", voc.voice_file(voc.sound(TC, speech("quendrel")), voc.end()))
save(repo / "data/By.Voc", voc.voice_file(voc.sound(TC, speech("by")), voc.end()))

save(repo / "samples/SPEECH.VOC", voc.voice_file(voc.sound(TC, speech("hello")), voc.end()))

# The program takes byte 30 as the rate byte whatever the first block is, so every sample
# begins with a sound block: its time constant is what + and - change.
save(repo / "samples/LOOPTONE.VOC", voc.voice_file(
    voc.sound(TC, voc.tone(440, 0.15, RATE_HZ)),
    voc.silence(RATE_HZ // 10, TC),
    voc.text("A high beep that plays six times"),
    voc.repeat_start(5),
    voc.sound(TC, voc.tone(660, 0.15, RATE_HZ)),
    voc.silence(RATE_HZ // 10, TC),
    voc.repeat_end(),
    voc.end()))

save(repo / "samples/ADPCM4.VOC", voc.voice_file(
    voc.sound(TC, voc.adpcm4_encode(speech("adpcm")), pack=1), voc.end()))

left, right = speech("left"), speech("right")
quiet = [128] * (RATE_HZ // 4)
stereo = (voc.interleave(left, [128] * len(left)) + voc.interleave(quiet, quiet)
          + voc.interleave([128] * len(right), right))
save(repo / "samples/STEREO.VOC", voc.voice_file(
    voc.extended(RATE_HZ, channels=2), voc.sound(TC, stereo), voc.end()))

save(repo / "samples/MARKERS.VOC", voc.voice_file(
    voc.sound(TC, speech("one")), voc.marker(1), voc.silence(RATE_HZ // 2, TC),
    voc.text("One, two, three, with a marker after each word"),
    voc.sound(TC, speech("two")), voc.marker(2), voc.silence(RATE_HZ // 2, TC),
    voc.sound(TC, speech("three")), voc.marker(3),
    voc.end()))
EOF

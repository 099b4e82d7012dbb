#!/usr/bin/env bash
# Draws the README's spectrum of one tone through each card model (docs/pictures/card-spectra.png):
# a 1 kHz tone in an 8-bit voice at 8,000 Hz played by the real binary with each --card onto
# SDL's disk driver (a 48 kHz device that writes what it is given to a file), each recording's
# spectrum taken by tools/card_spectrum.py and drawn with gnuplot. Run it again after changing
# a model, and commit the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh pictures
cmake --preset debug >/dev/null
cmake --build --preset debug --target quendrel -j 8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 -c '
import sys
sys.path.insert(0, "tools")
import voc_writer as v
sys.stdout.buffer.write(v.voice_file(v.sound(v.time_constant(8000), v.tone(1000, 2, 8000)), v.end()))
' >"$work/TONE.VOC"

models=(clean sb1 sb2 sbpro sb16)
for model in "${models[@]}"; do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$model.raw" SDL_DISKAUDIODELAY=0 \
    build/debug/launcher/quendrel --card "$model" "$work/TONE.VOC" </dev/null
  python3 tools/card_spectrum.py "$work/$model.raw" 0.5 >"$work/$model.dat"
done

gnuplot <<GNUPLOT
set terminal pngcairo size 900,1000 font "DejaVu Sans,10"
set output "docs/pictures/card-spectra.png"
set multiplot layout 5,1 title "A 1 kHz tone in an 8-bit voice at 8,000 Hz, heard on a 48 kHz device" font ",12"
set xrange [0:24]
set yrange [-110:0]
set ytics 20
set grid
set key off
set ylabel "dB"
set lmargin 8
titles = "'clean: no card (the resampler alone)' 'sb1: DAC hold, 2nd-order low-pass 3.8 kHz' 'sb2: DAC hold, 2nd-order low-pass 4.8 kHz' 'sbpro: DAC hold, Butterworth 3.2 kHz' 'sb16: brick wall at 4 kHz'"
do for [i=1:5] {
  model = word("${models[*]}", i)
  set title word(titles, i) offset 0,-0.6
  if (i == 5) { set xlabel "kHz" }
  plot "$work/".model.".dat" using (\$1/1000):2 with lines linewidth 1.2 linecolor rgb "#1f5fa8"
}
unset multiplot
GNUPLOT
echo "drew docs/pictures/card-spectra.png"

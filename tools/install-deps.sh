#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, when they are missing.
# As root it runs apt-get; otherwise it prints the one command to run and fails.
set -euo pipefail

# The window display reads its font from console-data and writes pictures with libpng, and
# uses Xlib itself for the window's lost X server. The converter (--to-voc) reads sound files
# with libsndfile and resamples them with libsoxr. The command-line player plays through
# libpulse's asynchronous API where a PulseAudio (or PipeWire pulse) server answers.
build=(cmake ninja-build g++ make pkg-config libsdl2-dev libncurses-dev zlib1g-dev libpng-dev
       console-data libx11-dev libsndfile1-dev libsoxr-dev libpulse-dev)
test=(libgtest-dev libvterm-dev sox ffmpeg pulseaudio pulseaudio-utils clang groff-base
      libclang-rt-14-dev)
test+=(libncurses-dev)  # the peer the byte budgets are held against
test+=(clang-format git)  # tools/check-format.sh
# The completion runs on bash-completion's functions; the desktop entry is checked by its
# validator, its type against shared-mime-info's.
test+=(bash-completion desktop-file-utils shared-mime-info)
test+=(xvfb)  # an X server of the tests' own, for the window that loses it
test+=(screen)  # Quendrel inside GNU screen
# The sound peers: SoX's pulseaudio handler, aplay through the pulse ALSA plugin, ffplay.
bench=(libbenchmark-dev libncurses-dev alsa-utils libasound2-plugins sox libsox-fmt-pulse ffmpeg
       pulseaudio pulseaudio-utils time)
# The window's idle figure: an X server of the benchmark's own, read through Xlib.
bench+=(xvfb libx11-dev)
bench+=(xterm)  # the terminal display as its users see it, for the window's idle figure
bench+=(espeak-ng)  # the speech the ADPCM encoders are measured on
data=(espeak-ng sox python3)
# The web page (make web): Debian's emscripten, which builds it offline (no ports); its tests
# run it in Debian's chromium, driven by playwright-core from npm (tests/web/package.json).
web=(emscripten gzip)
test+=("${web[@]}" chromium)
# npm installs playwright-core; Debian's own only where the machine has no npm of its own.
command -v npm >/dev/null || test+=(npm)
# The README's spectra of the card models (tools/make-card-spectra.sh).
pictures=(gnuplot-nox python3)

wanted=("${build[@]}")
for set in "$@"; do
  case "$set" in
    run) ;;
    test) wanted+=("${test[@]}") ;;
    bench) wanted+=("${test[@]}" "${bench[@]}") ;;
    data) wanted+=("${data[@]}") ;;
    web) wanted+=("${web[@]}") ;;
    pictures) wanted+=("${pictures[@]}") ;;
    *) echo "install-deps: unknown set $set" >&2; exit 2 ;;
  esac
done

# playwright-core for the web page's tests, from the lock file in tests/web (no browser
# download: the tests use Debian's chromium).
web_test_modules() {
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/web"
  [ -d "$dir/node_modules/playwright-core" ] && return 0
  if ! command -v npm >/dev/null; then
    echo "The web page's tests need npm (Node.js) to install playwright-core into tests/web" >&2
    return 1
  fi
  echo "Installing playwright-core into tests/web"
  (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
}

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
wants_web_tests=false
for set in "$@"; do
  case "$set" in test | bench) wants_web_tests=true ;; esac
done
if [ ${#missing[@]} -eq 0 ]; then
  if $wants_web_tests; then web_test_modules; fi
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  if $wants_web_tests; then web_test_modules; fi
else
  echo "Quendrel needs these Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Draws the README's pictures (docs/pictures/*.png) with the window display's own renderer:
# the whole program on the test machine, a scripted session, chosen moments (tools/
# make_pictures.cpp). Run it again after changing a screen or the renderer, and commit them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
cmake --preset debug >/dev/null
cmake --build --preset debug --target make_pictures -j 8
# The picker shows the files' dates in local time.
TZ=UTC build/debug/tools/make_pictures docs/pictures

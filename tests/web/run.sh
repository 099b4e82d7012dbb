#!/usr/bin/env bash
# The web page's test: builds the page with emscripten into the build tree (incrementally),
# then runs page_test.js in headless Chromium against it.
# Usage: run.sh SOURCE_DIR BUILD_DIR RENDER_PAGE QUENDREL
set -euo pipefail
source_dir=$1 build_dir=$2 render_page=$3 quendrel=$4

missing=()
command -v emcmake >/dev/null || missing+=(emscripten)
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || missing+=(chromium)
if [ ${#missing[@]} -gt 0 ]; then
  needed=$(printf '%s and ' "${missing[@]}")
  echo "SKIPPED: the web page's test needs ${needed% and }: tools/install-deps.sh test installs them"
  exit 77
fi
if [ ! -d "$source_dir/tests/web/node_modules/playwright-core" ]; then
  echo "playwright-core is missing from tests/web: tools/install-deps.sh test installs it" >&2
  exit 1
fi

# Debian's emscripten runs its tools under the machine's node, which must see Debian's modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
web_build=$build_dir/web-build
page=$build_dir/web-page
if [ ! -f "$web_build/CMakeCache.txt" ]; then
  emcmake cmake -S "$source_dir" -B "$web_build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DQUENDREL_TESTS=OFF -DQUENDREL_WEB_PAGE_DIR="$page" >/dev/null
fi
# The build's output is shown only when it fails, so that a failure says why.
if ! build_log=$(cmake --build "$web_build" -j "${JOBS:-2}" 2>&1); then
  echo "$build_log" | grep -E 'error|FAILED' | head -n 20 >&2
  echo "the web page did not build (cmake --build $web_build)" >&2
  exit 1
fi
CHROMIUM=$chromium exec node "$source_dir/tests/web/page_test.js" "$page" "$render_page" \
  "$quendrel" "$source_dir/samples" "$build_dir/web-picture"

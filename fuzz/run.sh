#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp with clang under libFuzzer, ASan and UBSan, then runs each one:
#   run.sh SECONDS       each target for SECONDS (default 20); `make test` runs 15
#   run.sh --runs COUNT  each target until COUNT units have run, shared among parallel workers
#                        (QUENDREL_FUZZ_WORKERS, default half the cores, at most 8); `make fuzz`
#                        runs 10 million
# QUENDREL_FUZZ_TARGETS="a_fuzz b_fuzz" runs only those.
# Findings (crashes, hangs, leaks) are left as files in the build directory and make the script
# fail; so does a target that ran fewer units than asked for.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENDREL_FUZZ_BUILD:-$root/build/fuzz}
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

seconds=20
runs=0
if [[ ${1:-} == --runs ]]; then
  runs=${2:?"--runs needs a count"}
elif [[ -n ${1:-} ]]; then
  seconds=$1
fi
cores=$(nproc)
workers=${QUENDREL_FUZZ_WORKERS:-$((cores / 2 > 8 ? 8 : (cores / 2 < 1 ? 1 : cores / 2)))}
# A run by count still ends in bounded time: a target this slow is a finding of its own.
max_seconds=${QUENDREL_FUZZ_MAX_SECONDS:-5400}
# ASan keeps freed memory out of use for a while; several workers keep less each.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUENDREL_FUZZ=ON -DQUENDREL_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" >/dev/null
targets=()
for source in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
if [[ -n ${QUENDREL_FUZZ_TARGETS:-} ]]; then read -ra targets <<<"$QUENDREL_FUZZ_TARGETS"; fi
cmake --build "$build" --target "${targets[@]}"

# Runs one libFuzzer process; its log goes to $log.
fuzz() {
  local target=$1 log=$2
  shift 2
  "$build/fuzz/$target" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
    -print_final_stats=1 "$@" "$corpus" 2>"$log"
}

executed_units() { grep -h '^stat::number_of_executed_units' "$@" | awk '{s += $2} END {print s + 0}'; }

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  started=$SECONDS
  if ((runs == 0)); then
    echo "== $target: $seconds s"
    logs=("$build/$target.log")
    fuzz "$target" "${logs[0]}" -max_total_time="$seconds" || failed=1
  else
    per_worker=$(((runs + workers - 1) / workers))
    echo "== $target: $runs units, $workers workers of $per_worker"
    logs=()
    pids=()
    for ((worker = 1; worker <= workers; ++worker)); do
      logs+=("$build/$target.$worker.log")
      fuzz "$target" "${logs[-1]}" -runs="$per_worker" -seed="$worker" \
        -max_total_time="$max_seconds" &
      pids+=($!)
    done
    failed=0
    # The first finding ends the other workers: one is enough to fail.
    while ((${#pids[@]})); do
      if ! wait -n "${pids[@]}"; then
        failed=1
        kill "${pids[@]}" 2>/dev/null || true
      fi
      alive=()
      for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive+=("$pid"); done
      pids=("${alive[@]}")
    done
  fi
  executed=$(executed_units "${logs[@]}")
  echo "   $executed units in $((SECONDS - started)) s"
  if ((${failed:-0})); then
    for log in "${logs[@]}"; do grep -q 'ERROR\|deadly\|timeout\|leak' "$log" && tail -40 "$log"; done
    echo "$target found a fault: see $findings"
    status=1
  elif ((runs > 0 && executed < runs)); then
    echo "$target ran $executed of $runs units within $max_seconds s"
    status=1
  fi
  failed=0
done
exit $status

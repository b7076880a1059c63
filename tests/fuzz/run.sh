#!/usr/bin/env bash
# Runs fuzz targets built with -DQUENTA_FUZZ=ON (see README.md).
#
#   tests/fuzz/run.sh BUILD_FOLDER SECONDS [TARGET...] [-- LIBFUZZER_OPTIONS...]
#
# Each target starts from its seed folders (test data of the repository) and
# keeps what it learns in BUILD_FOLDER/corpus/TARGET; a crash, a sanitizer
# report, a leak or a timeout is saved to BUILD_FOLDER/findings/ and makes the
# script fail after every target has had its turn. Each target runs on one
# core, so QUENTA_FUZZ_JOBS of them (the number of cores by default) run side
# by side: the smoke runs of the test command then cost their seconds once per
# core, not once per target. QUENTA_FUZZ_SEED fixes the seed of every target's
# mutations (the test command sets 1, so that its smoke runs take the same
# path on every machine, only as far as the machine's speed lets them); a
# failure prints the seed the target ran with.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
seconds="$2"
shift 2
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  targets+=("$1")
  shift
done
[ $# -gt 0 ] && shift
extra=("$@")

# Target: seed folders (relative to the repository) and dictionary.
declare -A seeds=(
  [XmlFuzzer]="resources tests/schematic/data tests/fuzz/seeds/xml"
  [LustreFuzzer]="tests/compiler/data tests/schematic/data"
  [VhdlFuzzer]="tests/schematic/data"
  [SchematicFuzzer]="tests/schematic/data resources/Standard"
  [MetafileFuzzer]="tests/fuzz/seeds/metafile"
  [ProjectFuzzer]="tests/fuzz/seeds/project"
  [LibraryFuzzer]="resources"
  [DataLogFuzzer]="tests/fuzz/seeds/datalog"
  [TableFuzzer]="tests/fuzz/seeds/table"
  [RunFuzzer]="tests/fuzz/seeds/run"
  [SignalSettingsFuzzer]="tests/fuzz/seeds/signalsettings"
  [SettingsFuzzer]="tests/fuzz/seeds/settings tests/fuzz/seeds/project"
  [TemplateFuzzer]="resources/templates tests/fuzz/seeds/template"
  [PasteFuzzer]="tests/fuzz/seeds/paste tests/schematic/data"
)
declare -A dictionaries=(
  [XmlFuzzer]=xml.dict
  [LustreFuzzer]=lustre.dict
  [VhdlFuzzer]=vhdl.dict
  [SchematicFuzzer]=schematic.dict
  [ProjectFuzzer]=xml.dict
  [LibraryFuzzer]=xml.dict
  [DataLogFuzzer]=datalog.dict
  [TableFuzzer]=table.dict
  [RunFuzzer]=run.dict
  [SignalSettingsFuzzer]=xml.dict
  [SettingsFuzzer]=settings.dict
  [TemplateFuzzer]=template.dict
  [PasteFuzzer]=schematic.dict
)
# The target link: the FTP client's replies, the log download and its descriptions.
seeds+=(
  [FtpFuzzer]="tests/fuzz/seeds/ftp"
  [LogDownloadFuzzer]="tests/fuzz/seeds/logdownload"
)
dictionaries+=(
  [FtpFuzzer]=ftp.dict
  [LogDownloadFuzzer]=logdownload.dict
)

[ ${#targets[@]} -eq 0 ] && targets=("${!seeds[@]}")

fuzz_one() {
  local target="$1"
  local program="$build/bin/$target"
  if [ ! -x "$program" ]; then
    echo "No fuzz target $program" >&2
    return 1
  fi
  local corpus="$build/corpus/$target"
  local findings="$build/findings"
  mkdir -p "$corpus" "$findings"
  local folders=()
  local folder
  for folder in ${seeds[$target]:-}; do
    folders+=("$root/$folder")
  done
  local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1
    -artifact_prefix="$findings/$target-" -close_fd_mask=1)
  if [ -n "${QUENTA_FUZZ_SEED:-}" ]; then
    options+=(-seed="$QUENTA_FUZZ_SEED")
  fi
  if [ -n "${dictionaries[$target]:-}" ]; then
    options+=(-dict="$here/${dictionaries[$target]}")
  fi
  if ! "$program" "${options[@]}" "${extra[@]}" "$corpus" "${folders[@]}" 2> "$build/$target.log"; then
    tail -n 60 "$build/$target.log" >&2
    local seed
    seed=$(grep -m 1 -oE "INFO: Seed: [0-9]+" "$build/$target.log" | grep -oE "[0-9]+$")
    echo "== $target FAILED (QUENTA_FUZZ_SEED=${seed:-?}): see $build/$target.log and $findings/" >&2
    return 1
  fi
  echo "== $target for ${seconds}s: $(grep -E "stat::number_of_executed_units|DONE" "$build/$target.log" | tail -n 1)"
}

jobs=${QUENTA_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
declare -A running=()
failed=()
# Collects one finished target; wait -n tells which one through -p.
reap() {
  local pid=""
  wait -n -p pid "${!running[@]}"
  local status=$?
  [ "$status" -ne 0 ] && failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for target in $(printf '%s\n' "${targets[@]}" | sort); do
  while [ ${#running[@]} -ge "$jobs" ]; do
    reap
  done
  fuzz_one "$target" &
  running[$!]="$target"
done
while [ ${#running[@]} -gt 0 ]; do
  reap
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi

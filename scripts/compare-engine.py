#!/usr/bin/env python3
"""The simulation engine's figures before and after: side by side, in one run.

Builds the simulation and code-generation benchmarks twice in Release: from
an earlier commit (its sources with today's benchmark programs, so that both
measure the same thing) and from the working tree. Then runs the two builds
in turn, several rounds, and prints the median of each figure with the
ratios. Absolute times on shared machines vary from minute to minute; the
alternation keeps both sides under the same conditions.

    scripts/compare-engine.py [--base COMMIT] [--rounds N] [--jobs N]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = ["SimulationBenchmark", "CodegenBenchmark"]

# (label, program, benchmark name, counter, scale, unit); the engine's
# per-operation counters are inverted rates, in seconds.
SAME_ROW = "engine, operations alone (BM_EngineSameRow)"
GENERATED_C = "generated C, gcc -O2 (BM_GeneratedCPerOperation)"
REUSED = "engine with history, memory reused (BM_EngineInstants/.../1)"
FIRST = "engine with history, first run (BM_EngineInstants/.../0)"
BUDGET = "history before the maximum-size message, 192 MiB budget, 102 ints"
FIGURES = [
    (SAME_ROW, "SimulationBenchmark", "BM_EngineSameRow/10000/real_time", "per_operation", 1e9, "ns/op"),
    (GENERATED_C, "CodegenBenchmark", "BM_GeneratedCPerOperation/10000/iterations:3", "ns_per_operation", 1.0,
     "ns/op"),
    (REUSED, "SimulationBenchmark", "BM_EngineInstants/10000/1/iterations:4/real_time", "per_operation", 1e9,
     "ns/op"),
    (FIRST, "SimulationBenchmark", "BM_EngineInstants/10000/0/iterations:4/real_time", "per_operation", 1e9,
     "ns/op"),
    (BUDGET, "SimulationBenchmark", "BM_BufferBudgetUsed/iterations:1/real_time", "used_MiB", 1.0, "MiB"),
]
FILTERS = {
    "SimulationBenchmark": "BM_EngineSameRow|BM_EngineInstants|BM_BufferBudgetUsed",
    "CodegenBenchmark": "BM_GeneratedCPerOperation",
}


def run(command, **kwargs):
    print("+", " ".join(command), file=sys.stderr)
    subprocess.run(command, check=True, **kwargs)


def build(source, build_dir, jobs):
    run(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DQUENTA_TESTS=OFF", "-DQUENTA_BENCHMARKS=ON"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build_dir, "-j", str(jobs), "--target"] + TARGETS, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "bin")


def base_tree(commit, folder):
    """The commit's sources with today's benchmark programs."""
    source = os.path.join(folder, "src")
    os.makedirs(source)
    archive = subprocess.run(["git", "-C", ROOT, "archive", commit], check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    shutil.rmtree(os.path.join(source, "benchmarks"))
    shutil.copytree(os.path.join(ROOT, "benchmarks"), os.path.join(source, "benchmarks"))
    return source


def measure(bin_dir, results, programs):
    for program in programs:
        pattern = FILTERS[program]
        out = subprocess.run([os.path.join(bin_dir, program), "--benchmark_filter=" + pattern,
                              "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
        for bench in json.loads(out)["benchmarks"]:
            for label, prog, name, counter, scale, _ in FIGURES:
                if prog == program and bench["name"] == name and counter in bench:
                    results.setdefault(label, []).append(float(bench[counter]) * scale)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--base", default="0c8f184", help="the commit to compare with")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--work", help="folder for the base build (kept; default: a temporary one)")
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="quenta-compare-")
    source = os.path.join(work, "src")
    if not os.path.isdir(source):
        base_tree(args.base, work)
    else:
        shutil.rmtree(os.path.join(source, "benchmarks"))
        shutil.copytree(os.path.join(ROOT, "benchmarks"), os.path.join(source, "benchmarks"))
    before_bin = build(source, os.path.join(work, "build"), args.jobs)
    after_bin = build(ROOT, os.path.join(ROOT, "build", "bench"), args.jobs)

    before, after = {}, {}
    for round_ in range(args.rounds):
        print(f"round {round_ + 1} of {args.rounds}", file=sys.stderr)
        # Compiling the generated C takes minutes, and its speed is not what
        # changes between the two sides: once each is enough.
        programs = list(FILTERS) if round_ == 0 else ["SimulationBenchmark"]
        measure(before_bin, before, programs)
        measure(after_bin, after, programs)

    median = {side: {label: statistics.median(values) for label, values in data.items()}
              for side, data in (("before", before), ("after", after))}
    print(f"\nMedians of {args.rounds} alternating rounds; before = {args.base}, after = working tree.\n")
    print(f"| figure | before | after | after / before |")
    print(f"|---|---|---|---|")
    for label, _, _, _, _, unit in FIGURES:
        b = median["before"].get(label)
        a = median["after"].get(label)
        if b is None or a is None:
            print(f"| {label} | {b} | {a} | |")
            continue
        print(f"| {label} | {b:.3g} {unit} | {a:.3g} {unit} | {a / b:.2f} |")
    print("\nRatios within each side:\n")
    print("| ratio | before | after |")
    print("|---|---|---|")
    for name, num, den in (("engine alone / generated C", SAME_ROW, GENERATED_C),
                           ("engine with history, memory reused / generated C", REUSED, GENERATED_C),
                           ("first run / memory reused", FIRST, REUSED)):
        cells = []
        for side in ("before", "after"):
            m = median[side]
            cells.append(f"{m[num] / m[den]:.2f}x" if num in m and den in m and m[den] else "")
        print(f"| {name} | {cells[0]} | {cells[1]} |")
    cells = [f"{median[s][BUDGET] / 192.0:.1%}" if BUDGET in median[s] else "" for s in ("before", "after")]
    print(f"| share of the 192 MiB budget used | {cells[0]} | {cells[1]} |")
    print("\nEvery value of each side:\n")
    for side, data in (("before", before), ("after", after)):
        for label, values in data.items():
            print(f"{side}: {label}: " + ", ".join(f"{v:.3g}" for v in values))
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

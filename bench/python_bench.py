#!/usr/bin/python3
"""Benchmarks of the Python module against what a Python user would use
instead, each pair measured side by side in one run (interleaved rounds, the
median round counts). Prints one JSON object: {benchmark name: nanoseconds}.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py [--min-time S]
"""

import argparse
import json
import statistics
import sys
import time

import numpy

import zucommon
from zucommon import DataType

MEMBERS = 100000


def document_text(count):
    """A document of count members of mixed kinds, as the library writes them."""
    kinds = [
        lambda i: zucommon.Variant(i % 2 == 0),
        lambda i: zucommon.Variant(i, DataType.INT32),
        lambda i: zucommon.Variant(2**63 + i, DataType.UINT64),
        lambda i: zucommon.Variant(i * 0.25),
        lambda i: zucommon.Variant(i * 0.5, DataType.FLOAT),
        lambda i: zucommon.Variant("member %d" % i),
        lambda i: zucommon.Variant([i, i + 1, i + 2], DataType.VEC3_FLOAT),
        lambda i: zucommon.Variant(numpy.eye(4) * i, DataType.MATRIX4_DOUBLE),
    ]
    return zucommon.dumps({"Member%07d" % i: kinds[i % len(kinds)](i) for i in range(count)},
                          format="Bench", version=15, version_string="1.5")


class Holder:
    value = 0.0


def pairs(text):
    variant = zucommon.Variant(0.0, DataType.FLOAT)
    holder = Holder()
    large = zucommon.ImageBuffer(4096, 4096, 4, DataType.FLOAT)
    small = zucommon.ImageBuffer(64, 64, 4, DataType.FLOAT)

    def variant_float(n):
        for i in range(n):
            variant.value = 0.5
            variant.value

    def attribute_float(n):
        for i in range(n):
            holder.value = 0.5
            holder.value

    def view(image):
        def run(n):
            for _ in range(n):
                numpy.asarray(image)
        return run

    def loads(n):
        for _ in range(n):
            zucommon.loads(text)

    def json_loads(n):
        for _ in range(n):
            json.loads(text)

    return [
        ("PythonLoads100000/zucommon", loads, "PythonLoads100000/json", json_loads),
        ("PythonAsarray/4096x4096x4", view(large), "PythonAsarray/64x64x4", view(small)),
        ("PythonVariantFloat/zucommon", variant_float, "PythonVariantFloat/attribute", attribute_float),
    ]


def per_call(run, n):
    start = time.perf_counter_ns()
    run(n)
    return (time.perf_counter_ns() - start) / n


def calibrate(run, min_time):
    """Calls per round so that a round lasts about min_time."""
    n = 1
    while True:
        elapsed = per_call(run, n) * n
        if elapsed >= min_time * 1e9 or n >= 1 << 24:
            return n
        n = max(n * 2, int(n * min_time * 1e9 / max(elapsed, 1)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per round")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    text = document_text(MEMBERS)
    results = {}
    for ours_name, ours, peer_name, peer in pairs(text):
        n_ours, n_peer = calibrate(ours, args.min_time), calibrate(peer, args.min_time)
        times = {ours_name: [], peer_name: []}
        for _ in range(args.rounds):
            times[ours_name].append(per_call(ours, n_ours))
            times[peer_name].append(per_call(peer, n_peer))
        for name, samples in times.items():
            results[name] = statistics.median(samples)
        print("%-32s %12.0f ns   %-32s %12.0f ns" % (ours_name, results[ours_name], peer_name,
                                                     results[peer_name]), file=sys.stderr)
    print(json.dumps(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())

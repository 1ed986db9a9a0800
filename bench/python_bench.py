#!/usr/bin/python3
"""Benchmarks of the Python module against what a Python user would use
instead, each pair measured side by side in one run (interleaved rounds, the
median round counts). Prints one JSON object: {benchmark name: nanoseconds}.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py [--min-time S]

--large adds the documents of 1000000 members (several seconds a round) and
the share of its idle rate that a spinning Python thread keeps during their
loads and dumps, and during json's.
"""

import argparse
import json
import statistics
import sys
import threading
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


def document_pairs(count, text):
    """loads against json.loads of the same text, and dumps of its values
    against json.dumps(indent=4) of what json.loads made of it: the same
    document either way."""
    values = zucommon.loads(text, typed=True)
    plain = json.loads(text)

    def loads(n):
        for _ in range(n):
            zucommon.loads(text)

    def json_loads(n):
        for _ in range(n):
            json.loads(text)

    def dumps(n):
        for _ in range(n):
            zucommon.dumps(values, format="Bench", version=15, version_string="1.5")

    def json_dumps(n):
        for _ in range(n):
            json.dumps(plain, indent=4, sort_keys=True)

    return [
        ("PythonLoads%d/zucommon" % count, loads, "PythonLoads%d/json" % count, json_loads),
        ("PythonDumps%d/zucommon" % count, dumps, "PythonDumps%d/json" % count, json_dumps),
    ]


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

    return [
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


def spinner_share(call):
    """The share of its idle rate that a thread spinning in Python keeps
    while call runs, and its longest stall in seconds."""
    state = {"stop": False, "count": 0, "stall": 0.0}

    def spin():
        last = time.perf_counter()
        while not state["stop"]:
            state["count"] += 1
            now = time.perf_counter()
            state["stall"] = max(state["stall"], now - last)
            last = now

    thread = threading.Thread(target=spin)
    thread.start()
    try:
        time.sleep(0.2)
        start, count = time.perf_counter(), state["count"]
        time.sleep(0.5)
        idle = (state["count"] - count) / (time.perf_counter() - start)
        state["stall"] = 0.0
        start, count = time.perf_counter(), state["count"]
        call()
        busy = (state["count"] - count) / (time.perf_counter() - start)
    finally:
        state["stop"] = True
        thread.join()
    return busy / idle, state["stall"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per round")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--large", action="store_true", help="also 1000000 members")
    args = parser.parse_args()
    text = document_text(MEMBERS)
    measured = document_pairs(3, document_text(3)) + document_pairs(MEMBERS, text) + pairs(text)
    if args.large:
        large = document_text(1000000)
        measured += document_pairs(1000000, large)
    results = {}
    for ours_name, ours, peer_name, peer in measured:
        n_ours, n_peer = calibrate(ours, args.min_time), calibrate(peer, args.min_time)
        times = {ours_name: [], peer_name: []}
        for _ in range(args.rounds):
            times[ours_name].append(per_call(ours, n_ours))
            times[peer_name].append(per_call(peer, n_peer))
        for name, samples in times.items():
            results[name] = statistics.median(samples)
        print("%-32s %12.0f ns   %-32s %12.0f ns   %.2fx" % (
            ours_name, results[ours_name], peer_name, results[peer_name],
            results[ours_name] / results[peer_name]), file=sys.stderr)
    if args.large:
        values = zucommon.loads(large, typed=True)
        plain = json.loads(large)
        for name, call in (("loads", lambda: zucommon.loads(large)),
                           ("dumps", lambda: zucommon.dumps(values)),
                           ("json.loads", lambda: json.loads(large)),
                           ("json.dumps", lambda: json.dumps(plain, indent=4, sort_keys=True))):
            share, stall = spinner_share(call)
            print("%s of 1000000 members: a spinning thread keeps %.0f%% of its rate, "
                  "longest stall %.1f ms" % (name, 100 * share, 1000 * stall), file=sys.stderr)
    print(json.dumps(results))
    return 0


if __name__ == "__main__":
    sys.exit(main())

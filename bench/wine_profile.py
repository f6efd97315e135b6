#!/usr/bin/env python3
"""Where a Wine process spends its time, from a perf recording with call chains.

perf names the functions of Linux libraries itself but not those of Windows modules (Wine's own
DLLs, which carry DWARF, and this project's executables and VoZadora.ocx, built with -gdwarf-4).
This script names them with addr2line and prints, for the samples of one command:
  - the functions with the most samples of their own (where the processor was);
  - for each function of the given Windows modules (default: the executables and .ocx files
    under the build trees), the samples spent in it and everything it called, counted once per
    sample at the innermost such function: what each of the project's own functions costs,
    including the system calls it makes.

  perf record -k CLOCK_MONOTONIC_RAW -g -e cpu-clock:u -o perf.data -- bash bench/monitor_scale.sh --kestrane-only 1
  bench/wine_profile.py perf.data [--comm monitor_scale.e] [--top 30] [--module PATH ...]
"""
import argparse
import collections
import os
import re
import struct
import subprocess
import sys

FRAME = re.compile(r"^\s+([0-9a-f]+)\s+(.*?)\s+\((.*)\)$")
HEADER = re.compile(r"^(\S+)\s+([0-9.]+):")


def pe_image(path):
    """(ImageBase, SizeOfImage) of a PE file, or None for anything else."""
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError:
        return None
    if head[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    if head[pe:pe + 4] != b"PE\0\0":
        return None
    optional = pe + 24
    if struct.unpack_from("<H", head, optional)[0] != 0x10B:  # PE32 only: the project is 32-bit
        return None
    return struct.unpack_from("<I", head, optional + 28)[0], struct.unpack_from("<I", head, optional + 56)[0]


def symbolize(module, addresses):
    """Function names for virtual addresses of a PE module, by addr2line."""
    names = {}
    addresses = sorted(addresses)
    for start in range(0, len(addresses), 2000):
        chunk = addresses[start:start + 2000]
        out = subprocess.run(["i686-w64-mingw32-addr2line", "-f", "-e", module] + [hex(a) for a in chunk],
                             capture_output=True, text=True).stdout.splitlines()
        for address, i in zip(chunk, range(0, len(out), 2)):
            names[address] = out[i] if out[i] != "??" else "%s+%#x" % (os.path.basename(module), address)
    # Some 32-bit Windows names lose their leading underscore in the listing; put it back to demangle.
    mangled = sorted({n for n in names.values() if n.startswith(("_Z", "Z"))})
    if mangled:
        plain = subprocess.run(["c++filt"], input="\n".join(n if n[0] == "_" else "_" + n for n in mangled),
                               capture_output=True, text=True).stdout.splitlines()
        readable = dict(zip(mangled, plain))
        names = {a: readable.get(n, n) for a, n in names.items()}
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("data")
    parser.add_argument("--comm", default="monitor_scale.e", help="perf's (15-character) command name")
    parser.add_argument("--top", type=int, default=30)
    parser.add_argument("--module", action="append", default=[],
                        help="a Windows module of the process loaded at its preferred base (the project's own); "
                        "default: build-win/bench's executable named as the command, and VoZadora.ocx")
    parser.add_argument("--between", nargs=2, type=float, metavar=("FROM", "TO"),
                        help="only samples in this span of the raw monotonic clock (seconds; monitor_scale prints "
                        "its phases' spans)")
    parser.add_argument("--callers-of", action="append", default=[],
                        help="also break down the samples that pass through this function by own function")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not args.module:
        bench = os.path.join(os.environ.get("KESTRANE_BUILD_ROOT", root), "build-win", "bench")
        args.module = [os.path.join(bench, f) for f in sorted(os.listdir(bench))
                       if f == "VoZadora.ocx" or (f.endswith(".exe") and f.startswith(args.comm))]
    own = []  # (base, end, path) of the project's modules, which appear by absolute address
    for path in args.module:
        image = pe_image(path)
        if image:
            own.append((image[0], image[0] + image[1], path))

    script = subprocess.run(["perf", "script", "-i", args.data, "-F", "comm,time,ip,sym,dso"],
                            capture_output=True, text=True).stdout
    samples = []
    current = None
    for line in script.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            header = HEADER.match(line)
            when = float(header.group(2)) if header else 0.0
            inside = not args.between or args.between[0] <= when <= args.between[1]
            current = [] if header and header.group(1) == args.comm and inside else None
            if current is not None:
                samples.append(current)
            continue
        if current is None:
            continue
        match = FRAME.match(line)
        if match:
            current.append((int(match.group(1), 16), match.group(2), match.group(3)))

    # Each frame as (module, virtual address) for addr2line, or a name perf already knows.
    images = {}
    wanted = collections.defaultdict(set)

    def locate(ip, sym, dso):
        for base, end, path in own:
            if base <= ip < end:
                return path, ip
        if dso not in images:
            images[dso] = pe_image(dso)
        if images[dso]:
            return dso, images[dso][0] + ip
        return None, "%s (%s)" % (sym if sym != "[unknown]" else hex(ip), os.path.basename(dso))

    located = []
    for frames in samples:
        chain = []
        for ip, sym, dso in frames:
            module, where = locate(ip, sym, dso)
            if module:
                wanted[module].add(where)
            chain.append((module, where))
        located.append(chain)
    names = {}
    for module, addresses in wanted.items():
        for address, name in symbolize(module, addresses).items():
            names[(module, address)] = name

    def name(frame):
        module, where = frame
        return "%s [%s]" % (names[(module, where)], os.path.basename(module)) if module else where

    total = len(located)
    if not total:
        sys.exit("no samples of %s" % args.comm)
    own_paths = {path for _, _, path in own}
    self_time = collections.Counter(name(chain[0]) for chain in located if chain)
    inclusive = collections.Counter()
    for chain in located:
        for frame in chain:
            if frame[0] in own_paths:
                inclusive[name(frame)] += 1
                break
    print("%d samples of %s" % (total, args.comm))
    print("\nself (where the processor was):")
    for fn, n in self_time.most_common(args.top):
        print("%6.2f%%  %s" % (100.0 * n / total, fn))
    print("\ninnermost own function, with all it called:")
    for fn, n in inclusive.most_common(args.top):
        print("%6.2f%%  %s" % (100.0 * n / total, fn))
    outside = total - sum(inclusive.values())
    print("%6.2f%%  (no own function on the stack)" % (100.0 * outside / total))
    for target in args.callers_of:
        through = collections.Counter()
        for chain in located:
            names_in_chain = [name(frame) for frame in chain]
            if not any(target in n for n in names_in_chain):
                continue
            innermost = next((n for frame, n in zip(chain, names_in_chain) if frame[0] in own_paths),
                             "(no own function on the stack)")
            through[innermost] += 1
        print("\nthrough %s (%.2f%% in all), by innermost own function:" % (target, 100.0 * sum(through.values()) / total))
        for fn, n in through.most_common(args.top):
            print("%6.2f%%  %s" % (100.0 * n / total, fn))
        # The system's frames from the function out to the innermost own one: which call got there.
        paths = collections.Counter()
        for chain in located:
            names_in_chain = [name(frame) for frame in chain]
            at = next((i for i, n in enumerate(names_in_chain) if target in n), None)
            if at is None:
                continue
            path = []
            for frame, n in zip(chain[at:], names_in_chain[at:]):
                if frame[0] in own_paths:
                    break
                short = n.split(" [")[0].split(" (")[0]
                if not path or path[-1] != short:
                    path.append(short)
            paths[" < ".join(path[:8])] += 1
        print("by the calls out to it:")
        for path, n in paths.most_common(min(args.top, 8)):
            print("%6.2f%%  %s" % (100.0 * n / total, path))


if __name__ == "__main__":
    main()

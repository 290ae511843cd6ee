#!/usr/bin/env python3
"""Helpers of the memory benchmark: give ports a neighbor, read a daemon's memory from /proc.

  memory.py announce --interface p0 --interface p1 ...
      one LLDPDU with a TTL of an hour on each interface, a chassis of its own per interface
  memory.py figures --pid P [--pid Q]
      JSON: per process RSS, PSS and USS (Private_Clean + Private_Dirty, smaps_rollup) in kB,
      their sums, and the pages of the group that no process outside it maps (from pagemap and
      kpagecount: root only), the figure to compare with a single process's USS, with the
      anonymous part of them (the rest are file pages: unique only while nothing else maps
      the file)
  memory.py breakdown --pid P
      a table of the process's resident memory by what it maps: each file (library, program),
      the heap, malloc arenas, thread stacks, the packet rings and other anonymous memory, with
      how many other processes on the machine map the same file
"""
import argparse
import collections
import json
import os
import socket
import struct
import sys

PAGE = os.sysconf("SC_PAGE_SIZE")


def lldpdu(src_mac: bytes, n: int) -> bytes:
    def tlv(t, v):
        return struct.pack("!H", (t << 9) | len(v)) + v
    body = (tlv(1, b"\x04" + bytes([0x02, 0x4D, 0x45, 0x4D, n >> 8, n & 0xFF])) +
            tlv(2, b"\x05p%d" % n) + tlv(3, struct.pack("!H", 3600)) +
            tlv(5, b"memory-peer-%d" % n) + tlv(6, b"a neighbor of the memory benchmark") +
            tlv(4, b"port %d" % n) + tlv(0, b""))
    return bytes.fromhex("0180c200000e") + src_mac + b"\x88\xcc" + body


def announce(args):
    for n, ifname in enumerate(args.interface):
        s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
        s.bind((ifname, 0))
        mac = s.getsockname()[4]
        s.send(lldpdu(mac, n))
        s.close()


def rollup(pid):
    out = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[-1] == "kB":
                out[parts[0].rstrip(":")] = int(parts[1])
    return {"rss_kb": out.get("Rss", 0), "pss_kb": out.get("Pss", 0),
            "uss_kb": out.get("Private_Clean", 0) + out.get("Private_Dirty", 0),
            "anon_kb": out.get("Anonymous", 0)}


def maps(pid):
    """(start, end, perms, path) of each mapping."""
    out = []
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            parts = line.split(None, 5)
            lo, hi = (int(x, 16) for x in parts[0].split("-"))
            out.append((lo, hi, parts[1], parts[5].strip() if len(parts) > 5 else ""))
    return out


def present_pfns(pid):
    """The page frames the process has resident (one per mapped page), and whether each is
    anonymous."""
    pfns = []
    with open("/proc/%d/pagemap" % pid, "rb") as pm:
        for lo, hi, _perms, path in maps(pid):
            if path == "[vsyscall]":
                continue
            pm.seek(lo // PAGE * 8)
            data = pm.read((hi - lo) // PAGE * 8)
            for (e,) in struct.iter_unpack("<Q", data):
                if e >> 63 and e & ((1 << 55) - 1):
                    pfns.append((e & ((1 << 55) - 1), not (e >> 61) & 1))
    return pfns


def group_unique_kb(pids):
    """Resident pages that only the processes of the group map: all of them, and the anonymous
    ones (heap, stacks, written data: unique whatever else runs on the machine)."""
    seen = collections.Counter()
    for pid in pids:
        seen.update(present_pfns(pid))
    unique = anon = 0
    with open("/proc/kpagecount", "rb") as kc:
        for (pfn, is_anon), n in seen.items():
            kc.seek(pfn * 8)
            (count,) = struct.unpack("<Q", kc.read(8))
            if count <= n:
                unique += 1
                anon += is_anon
    return unique * PAGE // 1024, anon * PAGE // 1024


def figures(args):
    procs = {}
    for pid in args.pid:
        r = rollup(pid)
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("Threads:"):
                    r["threads"] = int(line.split()[1])
        procs[str(pid)] = r
    total = {k: sum(p[k] for p in procs.values()) for k in ("rss_kb", "pss_kb", "uss_kb", "anon_kb")}
    total["unique_kb"], total["unique_anon_kb"] = group_unique_kb(args.pid)
    json.dump({"procs": procs, "total": total}, sys.stdout)
    print()


def stack_pointers(pid):
    """Thread ID and name by the stack pointer each thread is blocked with."""
    sps = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/syscall" % (pid, tid)) as f:
                fields = f.read().split()
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                comm = f.read().strip()
        except OSError:
            continue
        if len(fields) >= 8:
            sps[int(fields[-2], 16)] = "%s %s" % (tid, comm)
    return sps


def others_mapping(pid):
    """For each file path: how many other processes on the machine map it."""
    counts = collections.Counter()
    for d in os.listdir("/proc"):
        if not d.isdigit() or int(d) == pid:
            continue
        try:
            with open("/proc/%s/maps" % d) as f:
                paths = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) > 5}
        except OSError:
            continue
        for p in paths:
            if p.startswith("/"):
                counts[p] += 1
    return counts


def breakdown(args):
    pid = args.pid[0]
    sps = stack_pointers(pid)
    rows = collections.OrderedDict()
    entries = []
    cur = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and not parts[0].endswith(":"):
                lo, hi = (int(x, 16) for x in parts[0].split("-"))
                cur = {"lo": lo, "hi": hi, "perms": parts[1], "path": " ".join(parts[5:]), "Rss": 0, "Pss": 0,
                       "Private_Clean": 0, "Private_Dirty": 0}
                entries.append(cur)
            elif cur is not None and parts[0].rstrip(":") in cur and len(parts) >= 2:
                cur[parts[0].rstrip(":")] = int(parts[1])
    for e in entries:
        path = e["path"]
        if path.startswith("/"):
            kind = os.path.basename(path.split(" (deleted)")[0])
        elif path in ("[heap]", "[stack]", "[vdso]", "[vvar]", "[vsyscall]"):
            kind = path
        elif path.startswith("socket:"):
            kind = "packet rings (socket mappings)"
        else:
            names = [n for sp, n in sps.items() if e["lo"] <= sp < e["hi"]]
            if names:
                kind = "thread stacks"
            elif e["lo"] % (64 << 20) == 0 or e["perms"].startswith("---"):
                kind = "malloc arenas" if e["lo"] % (64 << 20) == 0 else "anon (no access: guards, reserves)"
            else:
                kind = "anon (other)"
        row = rows.setdefault(kind, {"rss": 0, "pss": 0, "uss": 0, "path": path, "n": 0})
        row["rss"] += e["Rss"]
        row["pss"] += e["Pss"]
        row["uss"] += e["Private_Clean"] + e["Private_Dirty"]
        row["n"] += 1
    others = others_mapping(pid)
    print("%-38s %6s %8s %8s %8s %s" % ("mapping", "maps", "RSS kB", "PSS kB", "USS kB", "other processes mapping it"))
    tot = [0, 0, 0]
    for kind, r in sorted(rows.items(), key=lambda kv: -kv[1]["rss"]):
        if r["rss"] == 0 and not args.all:
            continue
        tot = [tot[0] + r["rss"], tot[1] + r["pss"], tot[2] + r["uss"]]
        other = str(others.get(r["path"].split(" (deleted)")[0], 0)) if r["path"].startswith("/") else ""
        print("%-38s %6d %8d %8d %8d %s" % (kind[:38], r["n"], r["rss"], r["pss"], r["uss"], other))
    print("%-38s %6s %8d %8d %8d" % ("total", "", tot[0], tot[1], tot[2]))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    a = sub.add_parser("announce")
    a.add_argument("--interface", action="append", required=True)
    for name in ("figures", "breakdown"):
        p = sub.add_parser(name)
        p.add_argument("--pid", type=int, action="append", required=True)
        p.add_argument("--all", action="store_true", help="list mappings with nothing resident too")
    args = ap.parse_args()
    {"announce": announce, "figures": figures, "breakdown": breakdown}[args.cmd](args)


if __name__ == "__main__":
    main()

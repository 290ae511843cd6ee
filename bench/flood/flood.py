#!/usr/bin/env python3
"""Helpers of the flood benchmark: send LLDPDUs, probe the management socket, read /proc."""
import argparse
import json
import os
import socket
import struct
import sys
import time


def lldpdu(src_mac: bytes, seq: int) -> bytes:
    """An LLDPDU with Chassis ID (MAC), Port ID (local), TTL 120, System Name and End."""
    def tlv(t, v):
        return struct.pack("!H", (t << 9) | len(v)) + v
    body = (tlv(1, b"\x04" + src_mac) + tlv(2, b"\x07flood") + tlv(3, struct.pack("!H", 120)) +
            tlv(5, b"flooder") + tlv(4, b"frame %d" % (seq % 4)) + tlv(0, b""))
    frame = b"\x01\x80\xc2\x00\x00\x0e" + src_mac + b"\x88\xcc" + body
    return frame + b"\x00" * max(0, 60 - len(frame))


def send(args):
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
    s.bind((args.interface, 0))
    mac = bytes.fromhex("02005e0053ff")
    frames = [lldpdu(mac, i) for i in range(4)]
    deadline = time.monotonic() + args.max_seconds
    sent = 0
    gap = 1.0 / args.rate if args.rate > 0 else 0.0
    next_t = time.monotonic()
    while sent < args.count and time.monotonic() < deadline:
        try:
            s.send(frames[sent % 4])
            sent += 1
        except BlockingIOError:
            time.sleep(0.0005)
            continue
        if gap:
            next_t += gap
            d = next_t - time.monotonic()
            if d > 0:
                time.sleep(d)
    print(sent)


def request(sock_path, code):
    hdr = struct.pack("<IHHI", 0x4C32474D, 1, 1, 3852)
    payload = struct.pack("<II", 20, code) + bytes(3844)
    c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    c.settimeout(5)
    c.connect(sock_path)
    c.sendall(hdr + payload)
    rh = b""
    while len(rh) < 16:
        part = c.recv(16 - len(rh))
        if not part:
            raise RuntimeError("short reply")
        rh += part
    magic, _ver, _kind, status, length = struct.unpack("<IHHiI", rh)
    body = b""
    while len(body) < length:
        part = c.recv(length - len(body))
        if not part:
            raise RuntimeError("short reply")
        body += part
    c.close()
    if status != 0:
        raise RuntimeError("status %d" % status)
    return body


def probe(args):
    """Management round trips (read command 0x5201) every interval until the stop file exists."""
    times = []
    while not os.path.exists(args.stop_file) and len(times) < 100000:
        t0 = time.perf_counter()
        request(args.socket, 0x5201)
        times.append((time.perf_counter() - t0) * 1000.0)
        time.sleep(args.interval)
    times.sort()
    out = {"count": len(times),
           "median_ms": times[len(times) // 2] if times else None,
           "p99_ms": times[min(len(times) - 1, int(len(times) * 0.99))] if times else None,
           "max_ms": times[-1] if times else None}
    print(json.dumps(out))


def rx_count(args):
    """Frames the agent counted as received on a port (statistics block, host order)."""
    body = request(args.socket, 0x5208)
    block = body[4:]
    off = 16 + 28 * args.port + 4
    print(struct.unpack_from("<I", block, off)[0])


def tree(pid):
    pids = [pid]
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            for c in f.read().split():
                pids += tree(int(c))
    except OSError:
        pass
    return pids


def usage(args):
    """CPU seconds and peak resident kilobytes of a process and its children."""
    cpu = 0.0
    hwm = 0
    rss = 0
    for p in tree(args.pid):
        try:
            # Time on CPU of every thread in nanoseconds (/proc/PID/stat counts in 10 ms ticks).
            for t in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/schedstat" % (p, t)) as f:
                    cpu += int(f.read().split()[0]) / 1e9
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        hwm += int(line.split()[1])
                    elif line.startswith("VmRSS:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    print(json.dumps({"cpu_s": cpu, "hwm_kb": hwm, "rss_kb": rss}))


def timers(args):
    """Kernel timer expiries a process tree caused, from `perf script -F pid,time,event,trace`
    of timer:hrtimer_setup, timer:hrtimer_expire_entry, timer:timer_init, timer:timer_expire_entry
    recorded machine-wide: a timer is the tree's when its latest setup ran in one of its threads
    (the kernel arms a ring's block timer in the setsockopt of its owner). Counts the expiries of
    the last --seconds of the trace, by the timer's function."""
    pids = set(int(p) for p in args.pids.split(",") if p)
    owner = {}
    events = []
    for line in open(args.script):
        f = line.split()
        if len(f) < 4:
            continue
        try:
            pid, t = int(f[0]), float(f[1].rstrip(":"))
        except ValueError:
            continue
        ev = f[2].rstrip(":")
        kv = dict(x.split("=", 1) for x in f[3:] if "=" in x)
        ptr = kv.get("hrtimer") or kv.get("timer")
        if ptr is None:
            continue
        if ev in ("timer:hrtimer_setup", "timer:timer_init"):
            events.append((t, "setup", ptr, pid, None))
        elif ev in ("timer:hrtimer_expire_entry", "timer:timer_expire_entry"):
            events.append((t, "expire", ptr, pid, kv.get("function", "?")))
    if not events:
        print(json.dumps({"seconds": 0, "total": 0, "by_function": {}}))
        return
    events.sort(key=lambda e: e[0])
    t_end = events[-1][0]
    t_from = t_end - args.seconds
    by_fn = {}
    for t, kind, ptr, pid, fn in events:
        if kind == "setup":
            owner[ptr] = pid in pids
        elif owner.get(ptr) and t >= t_from:
            by_fn[fn] = by_fn.get(fn, 0) + 1
    print(json.dumps({"seconds": args.seconds, "total": sum(by_fn.values()), "by_function": by_fn}))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("send")
    s.add_argument("--interface", required=True)
    s.add_argument("--count", type=int, default=20000)
    s.add_argument("--rate", type=float, default=0, help="frames per second, 0 = as fast as possible")
    s.add_argument("--max-seconds", type=float, default=60)
    p = sub.add_parser("probe")
    p.add_argument("--socket", required=True)
    p.add_argument("--stop-file", required=True)
    p.add_argument("--interval", type=float, default=0.01)
    r = sub.add_parser("rx-count")
    r.add_argument("--socket", required=True)
    r.add_argument("--port", type=int, default=0)
    u = sub.add_parser("usage")
    u.add_argument("--pid", type=int, required=True)
    t = sub.add_parser("timers")
    t.add_argument("--script", required=True)
    t.add_argument("--pids", required=True)
    t.add_argument("--seconds", type=float, required=True)
    tr = sub.add_parser("tree")
    tr.add_argument("--pid", type=int, required=True)
    args = ap.parse_args()
    {"send": send, "probe": probe, "rx-count": rx_count, "usage": usage, "timers": timers,
     "tree": lambda a: print(",".join(str(p) for p in tree(a.pid)))}[args.cmd](args)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Helpers of the scrape benchmark: give ports a neighbor, time scrapes, read counters."""
import argparse
import http.client
import json
import os
import re
import socket
import struct
import time


def lldpdu(src_mac: bytes, name: bytes, ttl: int) -> bytes:
    def tlv(t, v):
        return struct.pack("!H", (t << 9) | len(v)) + v
    body = (tlv(1, b"\x04" + src_mac) + tlv(2, b"\x05" + name) + tlv(3, struct.pack("!H", ttl)) +
            tlv(5, b"peer-" + name) + tlv(0, b""))
    frame = b"\x01\x80\xc2\x00\x00\x0e" + src_mac + b"\x88\xcc" + body
    return frame + b"\x00" * max(0, 60 - len(frame))


def neighbors(args):
    """One LLDPDU with a long TTL on each interface p0..p(N-1): a neighbor per port."""
    for i in range(args.ports):
        s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
        s.bind(("p%d" % i, 0))
        mac = bytes([0x02, 0x00, 0x5E, 0x10, i // 256, i % 256])
        s.send(lldpdu(mac, b"p%d" % i, args.ttl))
        s.close()


def get(conn):
    conn.request("GET", "/metrics")
    r = conn.getresponse()
    body = r.read()
    if r.status != 200:
        raise RuntimeError("status %d" % r.status)
    return body


def scrape(args):
    """Scrapes until the count is reached or the stop file appears; latency percentiles in ms."""
    host, port = args.addr.rsplit(":", 1)
    times = []
    size = 0
    deadline = time.monotonic() + args.max_seconds
    while time.monotonic() < deadline:
        if args.count and len(times) >= args.count:
            break
        if args.stop_file and os.path.exists(args.stop_file):
            break
        conn = http.client.HTTPConnection(host, int(port), timeout=10)
        t0 = time.perf_counter()
        body = get(conn)
        times.append((time.perf_counter() - t0) * 1000.0)
        conn.close()
        size = len(body)
        if args.interval:
            time.sleep(args.interval)
    times.sort()

    def pct(p):
        return times[min(len(times) - 1, int(p / 100.0 * len(times)))] if times else float("nan")
    print(json.dumps({"scrapes": len(times), "p50_ms": pct(50), "p90_ms": pct(90), "p99_ms": pct(99),
                      "max_ms": times[-1] if times else float("nan"), "bytes": size}))


def values(args):
    """Sample values of one scrape whose line starts with one of the prefixes given."""
    host, port = args.addr.rsplit(":", 1)
    conn = http.client.HTTPConnection(host, int(port), timeout=10)
    text = get(conn).decode()
    out = {}
    for line in text.splitlines():
        for p in args.prefix:
            if line.startswith(p + " "):
                out[p] = float(line[len(p) + 1:])
    out["neighbors"] = len(re.findall(r"^l2g_lldp_neighbor_info\{", text, re.M))
    print(json.dumps(out))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    n = sub.add_parser("neighbors")
    n.add_argument("--ports", type=int, default=64)
    n.add_argument("--ttl", type=int, default=3600)
    s = sub.add_parser("scrape")
    s.add_argument("--addr", required=True)
    s.add_argument("--count", type=int, default=0)
    s.add_argument("--stop-file", default="")
    s.add_argument("--interval", type=float, default=0.0)
    s.add_argument("--max-seconds", type=float, default=120)
    v = sub.add_parser("values")
    v.add_argument("--addr", required=True)
    v.add_argument("prefix", nargs="+")
    a = ap.parse_args()
    {"neighbors": neighbors, "scrape": scrape, "values": values}[a.cmd](a)


if __name__ == "__main__":
    main()

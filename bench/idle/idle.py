#!/usr/bin/env python3
"""Helpers of the idle benchmark: read a daemon's threads from /proc, and count the kernel timers
it caused from a trace of the timer events (see idle.sh for the method)."""
import argparse
import json
import os
import re
import statistics
import sys


def tree(pid):
    """The process and its descendants."""
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        try:
            for t in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, t)) as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return out


def threads(args):
    """Every thread of the process tree: its CPU time (ns) and its context switches."""
    out = {}
    for p in tree(args.pid):
        try:
            tids = os.listdir("/proc/%d/task" % p)
        except OSError:
            continue
        for t in tids:
            try:
                with open("/proc/%d/task/%s/schedstat" % (p, t)) as f:
                    ns = int(f.read().split()[0])
                with open("/proc/%d/task/%s/comm" % (p, t)) as f:
                    comm = f.read().strip()
                switches = 0
                with open("/proc/%d/task/%s/status" % (p, t)) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                            switches += int(line.split()[1])
            except OSError:
                continue
            out[t] = {"comm": comm, "ns": ns, "switches": switches}
    print(json.dumps(out))


# "comm-tid [cpu] flags timestamp: event: fields"; the comm may hold spaces and dashes.
LINE = re.compile(r"^\s*(.*)-(\d+)\s+\[(\d+)\]\s+(\S+)\s+(\d+\.\d+):\s+(\w+):\s*(.*)$")
ADDR = re.compile(r"(?:hrtimer|timer)=(\S+)")
FUNC = re.compile(r"function=(\S+)")
# The filter a tracepoint takes is shorter than a page.
FILTER_MAX = 4000


# Timers that live on a sleeping thread's stack: a new address each sleep (the kernel stack's
# offset changes per system call), so they are followed by their function, not their address.
SLEEPERS = {"hrtimer_wakeup": "hrtimer", "process_timeout": "timer"}


def kernel_symbol(name):
    with open("/proc/kallsyms") as f:
        for line in f:
            addr, _t, sym = line.split()[:3]
            if sym == name:
                return addr
    sys.exit("no address for %s in /proc/kallsyms (kptr_restrict?)" % name)


def set_filter(inst, event, terms):
    text = " || ".join(terms) or "common_pid == -1"
    if len(text) > FILTER_MAX:
        sys.exit("too many timers to follow: %d" % len(terms))
    with open("%s/events/timer/%s/filter" % (inst, event), "w") as f:
        f.write(text)
    with open("%s/events/timer/%s/enable" % (inst, event), "w") as f:
        f.write("1")


def follow(inst, followed, kind):
    """Expiries of the followed timers (entry and exit, by address) and of every sleep timer
    (entry only, by function: their owner is known from the starts)."""
    for k, entry, exit_ in (("hrtimer", "hrtimer_expire_entry", "hrtimer_expire_exit"),
                            ("timer", "timer_expire_entry", "timer_expire_exit")):
        mine = ["%s == 0x%s" % (k, a) for a in sorted(followed) if kind[a] == k]
        sleep = ["function == 0x%s" % kernel_symbol(fn) for fn, sk in SLEEPERS.items() if sk == k]
        set_filter(inst, exit_, mine)
        set_filter(inst, entry, sleep + mine)


def trace(args):
    """Follows the kernel timers of one daemon. Until the arm mark only timer starts in task
    context come through (the instance filters them so): a timer belongs to the thread that
    armed it from a system call. The arm mark names the daemon's threads; their timers' expiries
    are then traced, filtered by address in the kernel so that the machine's other timers stay
    out, and every expiry between the start and stop marks is counted with the time from its
    expire_entry to its expire_exit on the same CPU. A timer re-armed from its own expiry keeps its
    owner. Timers the threads first arm inside the window are not followed: they are counted as
    late starts (each expires at most once a start)."""
    owner = {}        # timer address -> tid that armed it from task context
    kind = {}         # timer address -> "hrtimer" or "timer"
    func = {}         # timer address -> its function when last armed
    pending = {}      # cpu -> [(function, entry time)]: a hard timer may expire inside a soft one
    followed, ours = set(), set()
    by_fn = {}        # function -> [expiries, handler ns]
    window = [None, None]
    late = {}         # function -> starts of timers not followed
    inside = False
    for line in open(args.pipe):
        m = LINE.match(line)
        if not m:
            continue
        _comm, tid, cpu, _flags, ts, event, rest = m.groups()
        if event == "tracing_mark_write":
            if rest.startswith(args.mark + "-arm"):
                ours = set(int(t) for t in rest.split()[1:])
                followed = set(a for a, t in owner.items() if t in ours and func[a] not in SLEEPERS)
                if args.debug:
                    for a in sorted(followed):
                        print(a, kind[a], func[a], owner[a], file=sys.stderr)
                follow(args.inst, followed, kind)
                open(args.armed, "w").close()
            elif rest.startswith(args.mark + "-start"):
                inside, window[0] = True, float(ts)
            elif rest.startswith(args.mark + "-stop"):
                window[1] = float(ts)
                break
            continue
        if event in ("hrtimer_start", "timer_start"):
            a, f = ADDR.search(rest), FUNC.search(rest)
            if not a:
                continue
            owner[a.group(1)] = int(tid)
            kind[a.group(1)] = "hrtimer" if event == "hrtimer_start" else "timer"
            func[a.group(1)] = f.group(1) if f else "?"
            if inside and int(tid) in ours and a.group(1) not in followed and func[a.group(1)] not in SLEEPERS:
                fn = f.group(1) if f else "?"
                late[fn] = late.get(fn, 0) + 1
            continue
        if event in ("hrtimer_expire_entry", "timer_expire_entry"):
            a, f = ADDR.search(rest), FUNC.search(rest)
            fn = f.group(1) if f else "?"
            if fn in SLEEPERS:
                # No exit event comes through for these: counted, without a handler time.
                if inside and a and owner.get(a.group(1)) in ours:
                    by_fn.setdefault(fn, [0, 0])[0] += 1
                continue
            pending.setdefault(cpu, []).append((fn, float(ts)))
            continue
        if event in ("hrtimer_expire_exit", "timer_expire_exit"):
            stack = pending.get(cpu)
            p = stack.pop() if stack else None
            if p and inside:
                e = by_fn.setdefault(p[0], [0, 0])
                e[0] += 1
                e[1] += int(round((float(ts) - p[1]) * 1e9))
    json.dump({"window_s": (window[1] or 0) - (window[0] or 0), "followed": len(followed), "by_fn": by_fn,
               "late_starts": late}, sys.stdout)


# A system call's entry prints as "sys_sendto(fd: ...)", its exit as "sys_sendto -> 0x..".
SEND = re.compile(r"^\s*(.*)-(\d+)\s+\[(\d+)\]\s+(\S+)\s+(\d+\.\d+):\s+sys_(sendto|sendmsg|write)(\(| ->)")


def tx_passes(args):
    """The transmit passes in a trace of send system calls (sendto, sendmsg, write to a socket):
    the sends of one pass follow each other closer than the gap; a pass spans from its first
    send's entry to its last send's exit."""
    gap = args.gap_ms / 1e3
    entered = {}              # tid -> entry time
    sends = []                # (entry, exit)
    for line in open(args.trace):
        m = SEND.match(line)
        if not m:
            continue
        tid, ts, what = m.group(2), float(m.group(5)), m.group(7)
        if what == "(":
            entered[tid] = ts
        elif tid in entered:
            sends.append((entered.pop(tid), ts))
    sends.sort()
    passes, cur = [], []
    for s in sends:
        if cur and s[0] - cur[-1][1] > gap:
            passes.append(cur)
            cur = []
        cur.append(s)
    if cur:
        passes.append(cur)
    full = [p for p in passes if len(p) >= args.ports]
    spans = [(p[-1][1] - p[0][0]) * 1e3 for p in full]
    calls = [(b - a) * 1e6 for p in full for a, b in p]
    print(json.dumps({"impl": args.impl, "round": args.round, "passes": len(passes), "full_passes": len(full),
                      "sends_per_pass": statistics.median([len(p) for p in full]) if full else 0,
                      "span_ms": statistics.median(spans) if spans else float("nan"),
                      "send_us": statistics.median(calls) if calls else float("nan")}))


def tx_report(args):
    rows = [json.loads(line) for line in open(args.results) if line.strip()]
    names = {"l2g": "l2g-lldpd", "lldpd": "lldpd"}
    for r in rows:
        print("round %d %-9s %d passes with every port (%d in all), %s sends each: pass %.3f ms, send call %.1f us"
              % (r["round"], names[r["impl"]], r["full_passes"], r["passes"], r["sends_per_pass"], r["span_ms"],
                 r["send_us"]))
    ratios = []
    for rnd in sorted({r["round"] for r in rows}):
        a = [r["span_ms"] for r in rows if r["impl"] == "l2g" and r["round"] == rnd]
        b = [r["span_ms"] for r in rows if r["impl"] == "lldpd" and r["round"] == rnd]
        if a and b and b[0] > 0:
            ratios.append(a[0] / b[0])
    ours = [r["span_ms"] for r in rows if r["impl"] == "l2g"]
    theirs = [r["span_ms"] for r in rows if r["impl"] == "lldpd"]
    print()
    print("pass over every port, median of rounds: l2g-lldpd %.3f ms, lldpd %.3f ms, ratio %s (goal: at most 1x)"
          % (statistics.median(ours) if ours else float("nan"), statistics.median(theirs) if theirs else float("nan"),
             "%.2fx" % statistics.median(ratios) if ratios else "-"))


def load(path):
    with open(path) as f:
        return json.load(f)


def round_result(args):
    """One daemon's window: its threads before and after, and the timer trace."""
    before, after, tr = load(args.before), load(args.after), load(args.trace)
    secs = tr["window_s"] or args.seconds
    ours = set(int(t) for t in list(before) + list(after))
    cpu_ns = sum(after[t]["ns"] - before[t]["ns"] for t in after if t in before)
    switches = sum(after[t]["switches"] - before[t]["switches"] for t in after if t in before)
    per_thread = {}
    for t in after:
        if t in before:
            c = "%s[%s]" % (after[t]["comm"], t)
            d = per_thread.setdefault(c, [0, 0])
            d[0] += after[t]["ns"] - before[t]["ns"]
            d[1] += after[t]["switches"] - before[t]["switches"]
    by_fn = tr["by_fn"]
    timers = sum(v[0] for v in by_fn.values())
    timer_ns = sum(v[1] for v in by_fn.values())
    res = {
        "impl": args.impl, "round": args.round, "seconds": secs,
        "cpu_ms_s": cpu_ns / 1e6 / secs, "wakeups_s": switches / secs,
        "timers_s": timers / secs, "timer_ms_s": timer_ns / 1e6 / secs,
        "total_ms_s": (cpu_ns + timer_ns) / 1e6 / secs,
        "threads": {c: [v[0] / 1e6 / secs, v[1] / secs] for c, v in per_thread.items()},
        "timer_functions": {f: [v[0] / secs, v[1] / 1e6 / secs] for f, v in by_fn.items()},
        "followed": tr["followed"], "late_starts": tr["late_starts"],
        "lost_events": args.lost,
    }
    print(json.dumps(res))


def report(args):
    rows = [json.loads(line) for line in open(args.results) if line.strip()]
    names = {"l2g": "l2g-lldpd", "lldpd": "lldpd"}
    for r in rows:
        print("round %d %-9s own %6.3f ms/s  wakeups %6.1f/s  timers %8.1f/s  timer work %7.3f ms/s  "
              "total %7.3f ms/s" % (r["round"], names[r["impl"]], r["cpu_ms_s"], r["wakeups_s"], r["timers_s"],
                                   r["timer_ms_s"], r["total_ms_s"])
              + ("  (trace lost %s events)" % r["lost_events"] if r["lost_events"] else ""))
        for c, (ms, w) in sorted(r["threads"].items(), key=lambda kv: -kv[1][0]):
            print("          thread %-22s %6.3f ms/s  %6.1f wakeups/s" % (c, ms, w))
        for f, (n, ms) in sorted(r["timer_functions"].items(), key=lambda kv: -kv[1][0]):
            print("          timer  %-34s %8.1f/s  %7.3f ms/s" % (f, n, ms))
        print("          %d timers followed%s" % (r["followed"], "".join(
            "; armed first inside the window: %s %d times" % kv for kv in sorted(r["late_starts"].items()))))
    print()
    keys = [("cpu_ms_s", "own threads' CPU, ms/s"), ("wakeups_s", "wakeups (context switches)/s"),
            ("timers_s", "kernel timer expiries caused/s"), ("timer_ms_s", "their handler time, ms/s"),
            ("total_ms_s", "own CPU + timer handlers, ms/s")]
    print("%-34s %12s %12s %14s" % ("median of %d rounds" % len({r["round"] for r in rows}), "l2g-lldpd", "lldpd",
                                    "ratio (median)"))
    for k, label in keys:
        ours = [r[k] for r in rows if r["impl"] == "l2g"]
        theirs = [r[k] for r in rows if r["impl"] == "lldpd"]
        ratios = []
        for rnd in sorted({r["round"] for r in rows}):
            a = [r[k] for r in rows if r["impl"] == "l2g" and r["round"] == rnd]
            b = [r[k] for r in rows if r["impl"] == "lldpd" and r["round"] == rnd]
            if a and b and b[0] > 0:
                ratios.append(a[0] / b[0])
        print("%-34s %12.3f %12.3f %14s" % (label, statistics.median(ours) if ours else float("nan"),
                                            statistics.median(theirs) if theirs else float("nan"),
                                            "%.2fx" % statistics.median(ratios) if ratios else "-"))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("threads")
    s.add_argument("--pid", type=int, required=True)
    s = sub.add_parser("trace")
    s.add_argument("--pipe", required=True)
    s.add_argument("--inst", required=True)
    s.add_argument("--mark", required=True)
    s.add_argument("--armed", required=True)
    s.add_argument("--debug", action="store_true")
    s = sub.add_parser("round")
    s.add_argument("--impl", required=True)
    s.add_argument("--round", type=int, required=True)
    s.add_argument("--before", required=True)
    s.add_argument("--after", required=True)
    s.add_argument("--trace", required=True)
    s.add_argument("--seconds", type=float, required=True)
    s.add_argument("--lost", type=int, default=0)
    s = sub.add_parser("report")
    s.add_argument("--results", required=True)
    s = sub.add_parser("tx-passes")
    s.add_argument("--trace", required=True)
    s.add_argument("--impl", required=True)
    s.add_argument("--round", type=int, required=True)
    s.add_argument("--ports", type=int, required=True)
    s.add_argument("--gap-ms", type=float, default=100)
    s = sub.add_parser("tx-report")
    s.add_argument("--results", required=True)
    args = ap.parse_args()
    {"threads": threads, "trace": trace, "round": round_result, "report": report, "tx-passes": tx_passes,
     "tx-report": tx_report}[args.cmd](args)


if __name__ == "__main__":
    main()

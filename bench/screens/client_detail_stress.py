#!/usr/bin/env python3
"""The title-page rounds of client_detail_rounds.py, several runs side by side, optionally beside a
compile load of the project's own sources, counting the runs whose client died. A client that
dies leaves a core file in its run's folder; its backtrace of all threads (gdb) is kept under
--keep with the run's log.

  client_detail_stress.py --client BIN --backend BIN [--media DIR] [--side-by-side N] [--runs N]
                          [--rounds N] [--warm-up N] [--compile-load JOBS --build DIR] [--keep DIR]

--runs is the number of runs in all, --side-by-side of them at a time. --compile-load runs that
many compiler jobs over and over (the compile commands of --build, output thrown away), the load
of a parallel build: many threads and much memory traffic, which spare CPU alone does not give.
Each run has a network namespace of its own (where namespaces are not permitted, runs go one at a
time). VORLU_BENCH_SHORT=1: two short runs side by side, no compile load.
"""
import argparse
import glob
import json
import os
import random
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from client_run import namespaces_permitted  # noqa: E402


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


class CompileLoad:
    """JOBS compiler processes at a time, each a translation unit of the build compiled to
    /dev/null, started again as each ends, until stopped."""

    def __init__(self, build, jobs):
        with open(os.path.join(build, "compile_commands.json")) as f:
            entries = json.load(f)
        self.commands = []
        for e in entries:
            args = e.get("arguments") or shlex.split(e["command"])
            if "-o" in args:
                i = args.index("-o")
                args = args[:i] + ["-o", "/dev/null"] + args[i + 2:]
            # No dependency files next to the build's own.
            args = [a for j, a in enumerate(args) if a not in ("-MD", "-MMD")
                    and not (j > 0 and args[j - 1] in ("-MF", "-MT", "-MQ")) and a not in ("-MF", "-MT", "-MQ")]
            self.commands.append((e["directory"], args))
        self.jobs = jobs
        self.running = []

    def tick(self):
        self.running = [p for p in self.running if p.poll() is None]
        while len(self.running) < self.jobs and self.commands:
            directory, args = random.choice(self.commands)
            self.running.append(subprocess.Popen(args, cwd=directory, stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL, start_new_session=True))

    def stop(self):
        for p in self.running:
            if p.poll() is None:
                p.kill()
        for p in self.running:
            p.wait()
        self.running = []


def allow_core():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


class Run:
    def __init__(self, number, args, rounds_args):
        self.number = number
        self.dir = tempfile.mkdtemp(prefix="vorlu-stress-%d-" % number)
        self.out = open(os.path.join(self.dir, "rounds.log"), "w+")
        command = [sys.executable, os.path.join(HERE, "client_detail_rounds.py")] + rounds_args
        # The client inherits this folder: its core file lands here.
        self.proc = subprocess.Popen(command, cwd=self.dir, stdout=self.out, stderr=subprocess.STDOUT,
                                     preexec_fn=allow_core, start_new_session=True)
        self.client = args.client

    def done(self):
        return self.proc.poll() is not None

    def text(self):
        self.out.flush()
        with open(os.path.join(self.dir, "rounds.log"), errors="replace") as f:
            return f.read()

    def died(self):
        """How the client died (of a signal: 128 + its number, or a core file left), else None."""
        m = re.search(r"the client ended \(exit (\d+)\)", self.text())
        if m and int(m.group(1)) > 128:
            return "exit %s" % m.group(1)
        # Died while the script did something else than wait (a heap report).
        if glob.glob(os.path.join(self.dir, "core*")):
            return "core file"
        return None

    def backtrace(self):
        cores = sorted(glob.glob(os.path.join(self.dir, "core*")))
        if not cores or not shutil.which("gdb"):
            return None
        r = subprocess.run(["gdb", "-batch", "-nx", "-ex", "set pagination off", "-ex", "info threads",
                            "-ex", "thread apply all bt 40", self.client, cores[0]],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
        return r.stdout

    def close(self):
        self.out.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--backend", required=True)
    parser.add_argument("--media")
    parser.add_argument("--side-by-side", type=int, default=3)
    parser.add_argument("--runs", type=int, default=6)
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--warm-up", type=int, default=10)
    parser.add_argument("--compile-load", type=int, default=0, help="compiler jobs beside the runs")
    parser.add_argument("--build", help="the build folder whose compile commands make the load")
    parser.add_argument("--keep", help="folder for the logs and backtraces of runs whose client died")
    args = parser.parse_args()
    if os.environ.get("VORLU_BENCH_SHORT") == "1":
        args.side_by_side, args.runs, args.compile_load = 2, 2, 0
    if not namespaces_permitted():
        args.side_by_side = 1
    if args.compile_load and not args.build:
        parser.error("--compile-load needs --build")
    rounds_args = ["--client", args.client, "--backend", args.backend, "--rounds", str(args.rounds),
                   "--warm-up", str(args.warm_up)] + (["--media", args.media] if args.media else [])
    load = CompileLoad(args.build, args.compile_load) if args.compile_load else None
    started = 0
    running = []
    finished = died = failed = 0
    loads = []
    try:
        while started < args.runs or running:
            while started < args.runs and len(running) < args.side_by_side:
                started += 1
                running.append(Run(started, args, rounds_args))
            if load:
                load.tick()
            loads.append(load_average())
            for run in [r for r in running if r.done()]:
                running.remove(run)
                finished += 1
                status = run.died()
                if status is not None:
                    died += 1
                    log("run %d: the client died (%s)" % (run.number, status))
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        base = os.path.join(args.keep, "run-%d-%d" % (os.getpid(), run.number))
                        with open(base + ".log", "w") as f:
                            f.write(run.text())
                        bt = run.backtrace()
                        if bt:
                            with open(base + ".bt", "w") as f:
                                f.write(bt)
                            log("run %d: backtrace in %s.bt" % (run.number, base))
                elif run.proc.returncode != 0:
                    failed += 1
                    log("run %d failed:\n%s" % (run.number, run.text()[-2000:]))
                else:
                    log("run %d: done" % run.number)
                run.close()
            time.sleep(0.5)
    finally:
        if load:
            load.stop()
        for run in running:
            run.proc.kill()
            run.proc.wait()
            run.close()
    print("client_detail_stress_runs: %d" % finished)
    print("client_detail_stress_client_deaths: %d" % died)
    print("client_detail_stress_other_failures: %d" % failed)
    if loads:
        print("client_detail_stress_load: %.0f-%.0f" % (min(loads), max(loads)))
    return 1 if died or failed else 0


if __name__ == "__main__":
    sys.exit(main())

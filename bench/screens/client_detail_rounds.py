#!/usr/bin/env python3
"""What the real client keeps from each round of a title's page, opened from the home as a user
opens it: the program on the bundled demo backend, in a 1280 x 720 window of its own Xvfb, with a
session bus of its own, driven by remote keys alone. A round is OK on the focused card (the
title's page opens and its preview plays for a few seconds), then Back to the home. After the
warm-up rounds the client reports after every round (VORLU_HEAP_REPORT_FILE, on SIGUSR1) its
resident size, the allocator's live heap, and its resident size after giving free heap back;
printed are the least-squares growth per round of each, and the first and last values.

  client_detail_rounds.py --client BIN --backend BIN [--media DIR] [--rounds N] [--warm-up N]

VORLU_BENCH_SHORT=1 runs one warm-up round and three measured ones.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PORT = 18080
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from client_run import Display, client_environment, namespaces_permitted  # noqa: E402


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def slope(values):
    """Least-squares growth per step of a series."""
    n = len(values)
    if n < 2:
        return 0.0
    mx = (n - 1) / 2
    my = sum(values) / n
    num = sum((i - mx) * (v - my) for i, v in enumerate(values))
    den = sum((i - mx) ** 2 for i in range(n))
    return num / den


class Client:
    def __init__(self, args, tmp, display):
        self.tmp = tmp
        self.report = os.path.join(tmp, "heap.txt")
        self.log_path = os.path.join(tmp, "client.log")
        home = os.path.join(tmp, "home")
        config = os.path.join(home, "config", "VorluTV", "VorluTV")
        os.makedirs(config)
        os.makedirs(os.path.join(tmp, "run"), mode=0o700)
        with open(os.path.join(config, "settings.ini"), "w") as f:
            f.write("[General]\ndisclaimer_accepted=true\n")
        env = client_environment(home, os.path.join(tmp, "run"), display,
                                 QT_LOGGING_RULES="vorlu.nav.debug=true", VORLU_HEAP_REPORT_FILE=self.report)
        self.xenv = dict(os.environ, DISPLAY=display.name)
        media = args.media or os.path.join(tmp, "media")
        netns = namespaces_permitted()
        script = "\n".join((["ip link set lo up"] if netns else []) + [
            # No update offer: its dialog would take the first keys.
            f"'{args.backend}' --port {PORT} --media '{media}' --no-update-offer >'{tmp}/backend.log' 2>&1 & be=$!",
            "n=0; until (exec 3<>/dev/tcp/127.0.0.1/%d) 2>/dev/null; do n=$((n+1)); "
            "[ $n -gt 1200 ] && break; sleep 0.05; done" % PORT,
            f"'{args.client}'; rc=$?",
            "kill $be 2>/dev/null; wait $be 2>/dev/null",
            "exit $rc",
        ])
        command = (["unshare", "-rn"] if netns else []) + ["dbus-run-session", "--", "bash", "-c", script]
        self.log = open(self.log_path, "w+")
        self.proc = subprocess.Popen(command, env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        self.pid = None

    def text(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def wait_for(self, line, count, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the client ended (exit %s)" % self.proc.returncode)
            if self.text().count(line) >= count:
                return
            time.sleep(0.05)
        raise RuntimeError("no '%s' (#%d) within %d s" % (line, count, timeout))

    def key(self, *names):
        subprocess.run(["xdotool", "key", *names], env=self.xenv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)

    def sample(self):
        if self.pid is None:
            with open(self.report) as f:
                self.pid = int(f.readline().split()[1])
        with open(self.report) as f:
            before = len(f.readlines())
        os.kill(self.pid, signal.SIGUSR1)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with open(self.report) as f:
                lines = f.readlines()
            if len(lines) > before:
                fields = lines[-1].split()
                return {fields[i]: int(fields[i + 1]) for i in range(0, len(fields), 2)}
            time.sleep(0.05)
        raise RuntimeError("no heap report")

    def mappings(self):
        """Resident bytes of the client's mappings by kind, from /proc/<pid>/smaps."""
        kinds = {}
        kind = None
        try:
            with open("/proc/%d/smaps" % self.pid) as f:
                for line in f:
                    head = line.split()
                    if head and "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
                        path = head[5] if len(head) > 5 else ""
                        if path.startswith("["):
                            kind = path
                        elif not path:
                            kind = "anonymous"
                        elif path.startswith("/memfd:") or path.startswith("/dev/"):
                            kind = "device or memfd"
                        else:
                            kind = "files"
                    elif head and head[0] == "Rss:" and kind:
                        kinds[kind] = kinds.get(kind, 0) + int(head[1]) * 1024
        except OSError:
            pass
        return kinds

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--backend", required=True)
    parser.add_argument("--media", help="made demo media to reuse")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--warm-up", type=int, default=10)
    parser.add_argument("--play-seconds", type=float, default=4.0)
    args = parser.parse_args()
    if os.environ.get("VORLU_BENCH_SHORT") == "1":
        args.rounds, args.warm_up, args.play_seconds = 3, 1, 1.0
    tmp = tempfile.mkdtemp(prefix="vorlu-rounds-")
    display = Display()
    client = Client(args, tmp, display)
    samples = []
    try:
        client.wait_for("page shown: home", 1, 180)
        time.sleep(3)  # the home's rows load
        # From the Home tab, Down reaches a card of the recommended row (there is no continue
        # row yet); Back returns to the card the page opened from, so every round opens it.
        client.key("Down")
        time.sleep(0.5)
        opened = 0
        for i in range(args.warm_up + args.rounds):
            client.key("Return")
            opened += 1
            client.wait_for("page shown: detail", opened, 60)
            time.sleep(args.play_seconds)
            client.key("Escape")
            client.wait_for("page shown again: home", opened, 60)
            time.sleep(1.5)  # the page's player ends off the interface thread
            if i >= args.warm_up - 1:
                sample = client.sample()
                sample["mappings"] = client.mappings()
                samples.append(sample)
                log("round %d: rss %d heap %d trimmed %d" % (i + 1, sample["rss"], sample["heap"], sample["trimmed"]))
    except RuntimeError as e:
        log("client_detail_rounds:", e)
        log(client.text()[-3000:])
        client.close()
        display.close()
        shutil.rmtree(tmp, ignore_errors=True)
        return 1
    client.close()
    display.close()
    shutil.rmtree(tmp, ignore_errors=True)
    kib = 1024.0
    for key, name in (("rss", "client_detail_rss_growth_per_round"),
                      ("heap", "client_detail_heap_growth_per_round"),
                      ("trimmed", "client_detail_trimmed_rss_growth_per_round")):
        series = [s[key] for s in samples]
        print("%s: %.1f KiB" % (name, slope(series) / kib))
    # Where the resident size after a trim went, by kind of mapping (to stderr: for reading).
    kinds = sorted(set().union(*(s["mappings"] for s in samples)))
    for kind in kinds:
        series = [s["mappings"].get(kind, 0) for s in samples]
        log("mapping %s: %.1f KiB a round (%.1f -> %.1f MiB)" % (kind, slope(series) / kib, series[0] / kib / kib,
                                                             series[-1] / kib / kib))
    print("client_detail_rounds: %d rounds" % (len(samples) - 1))
    print("client_rss_after_warm_up: %.1f MiB" % (samples[0]["rss"] / kib / kib))
    print("client_rss_after_rounds: %.1f MiB" % (samples[-1]["rss"] / kib / kib))
    print("client_heap_after_warm_up: %.1f MiB" % (samples[0]["heap"] / kib / kib))
    print("client_heap_after_rounds: %.1f MiB" % (samples[-1]["heap"] / kib / kib))
    return 0


if __name__ == "__main__":
    sys.exit(main())

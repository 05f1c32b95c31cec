#!/usr/bin/env python3
"""Starts the real client under configurations of session bus, credential store, stored login and
backend, several times each: every run must reach the home page, leave on two Backs and exit 0.

Each run has its own X server, its own temporary home and its own network namespace (so the
backend address of the build, 127.0.0.1:18080, is private to the run); configurations run in
parallel, the runs of one configuration one after another in one home. Where network
namespaces are not permitted (a chroot, say), the runs share the machine's loopback, one at a
time, and the backend's port must be free.

  startup_runs.py --client BIN --backend BIN [--runs N] [--jobs N] [--only NAME…]
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from client_run import Display, client_environment, namespaces_permitted  # noqa: E402
PORT = 18080
HOME_LINE = "page shown: home"
HINT_LINE = "exit hint shown"
EXIT_LINE = "exit confirmed"
STORE_UNAVAILABLE = "凭据存储不可用"
TOKEN_GONE = "登录凭据已不在凭据存储中"
# Before, start-up waited up to 4 s for a credential store that does not answer: the first
# frame must come sooner than that (--first-frame-bound), and before the store's answer.
FIRST_FRAME_BOUND_S = 4.0
SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|runtime error:|corrupted|malloc\(\)|double free")

# name: (bus, stored state, backend)
#   bus: none (an address where no bus listens) | unset (no address and no user bus socket:
#        nothing may be started on demand) | plain (no secrets provider) | keyring (unlocked
#        gnome-keyring) | unanswering (gnome-keyring stopped once it owns its bus name)
#   state: first | login (login in the settings, token only where the store has it)
#          | lost (login in the settings, the keyring answers without its token)
#          | legacy (a plain token in the settings: migrated, then the run after)
CONFIGS = {
    "no-bus-first-launch": ("none", "first", "up"),
    "no-bus-logged-in": ("none", "login", "up"),
    "no-session-bus-at-all-logged-in": ("unset", "login", "up"),
    "unanswering-secret-service-logged-in": ("unanswering", "login", "up"),
    "keyring-without-the-token": ("keyring", "lost", "up"),
    "bus-without-secrets-first-launch": ("plain", "first", "up"),
    "bus-without-secrets-logged-in": ("plain", "login", "up"),
    "keyring-token-backend-up": ("keyring", "login", "up"),
    "keyring-token-backend-down": ("keyring", "login", "down"),
    "keyring-token-backend-500": ("keyring", "login", "500"),
    "keyring-legacy-token-migration": ("keyring", "legacy", "up"),
    # Every answer, the start-up configuration's first, a 70,000-deep JSON value.
    "no-bus-deep-answers": ("none", "first", "deep"),
}

SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir={tmp}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

ANSWER_500 = """
import http.server
class H(http.server.BaseHTTPRequestHandler):
    def answer(self):
        body = b"internal error"
        self.send_response(500)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = do_POST = do_HEAD = answer
    def log_message(self, *a):
        pass
http.server.HTTPServer(("127.0.0.1", %d), H).serve_forever()
""" % PORT

# A backend whose every answer is a well-formed envelope around 70,000 nested arrays.
ANSWER_DEEP = ANSWER_500.replace(
    'body = b"internal error"\n        self.send_response(500)',
    'body = b\'{"code":200,"msg":{"ui_logo":\' + b"[" * 70000 + b"]" * 70000 + b"}}"\n'
    '        self.send_response(200)\n        self.send_header("Content-Type", "application/json")')


def settings_path(home):
    return os.path.join(home, "config", "VorluTV", "VorluTV", "settings.ini")


def write_settings(home, state):
    path = settings_path(home)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = ["[General]", "disclaimer_accepted=true"]
    if state in ("login", "legacy", "lost"):
        lines += ["isLoggedIn=true", "userId=1", "username=demo", "avatar=", "fen=10"]
    if state == "legacy":
        lines.append("token=demo-token")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def read_settings(home):
    try:
        with open(settings_path(home)) as f:
            return f.read()
    except OSError:
        return ""


NAMESPACES = namespaces_permitted()


def port_in_use(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def inner_script(args, tmp, home, bus, backend):
    """The shell text run inside the network namespace (and the session bus, if any)."""
    client = args.client
    parts = ["set -u"] + (["ip link set lo up"] if NAMESPACES else [])
    if backend == "up":
        media = args.media or os.path.join(tmp, "media")
        # No update offer: its dialog would take one of the Backs that leave the home.
        parts.append(f"'{args.backend}' --port {PORT} --media '{media}' --no-update-offer "
                     f">'{tmp}/backend.log' 2>&1 & be=$!")
    elif backend in ("500", "deep"):
        with open(os.path.join(tmp, f"answer{backend}.py"), "w") as f:
            f.write(ANSWER_500 if backend == "500" else ANSWER_DEEP)
        parts.append(f"'{sys.executable}' '{tmp}/answer{backend}.py' & be=$!")
    if backend != "down":
        parts.append("n=0; until (exec 3<>/dev/tcp/127.0.0.1/%d) 2>/dev/null; do n=$((n+1)); "
                     "[ $n -gt 200 ] && break; sleep 0.05; done" % PORT)
    if bus in ("keyring", "unanswering"):
        parts.append("printf 'test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets "
                     ">/dev/null 2>&1 & kr=$!")
        parts.append("n=0; until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                     "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; "
                     "do n=$((n+1)); [ $n -gt 200 ] && break; sleep 0.05; done")
    if bus == "unanswering":
        # It keeps its bus name and never answers again, as a hung daemon or a locked keyring.
        parts.append("kill -STOP $kr")
    # The start, on the clock of the client's first-frame mark, right before the client.
    parts.append(f"'{sys.executable}' -c 'import time; print(time.monotonic_ns())' >'{tmp}/started'")
    parts.append(f"'{client}'; rc=$?")
    if bus == "unanswering":
        parts.append("kill -CONT $kr 2>/dev/null")
    if bus in ("keyring", "unanswering"):
        parts.append("kill $kr 2>/dev/null; wait $kr 2>/dev/null")
    if backend != "down":
        parts.append("kill $be 2>/dev/null; wait $be 2>/dev/null")
    parts.append("exit $rc")
    return "\n".join(parts)


def one_run(args, name, bus, backend, tmp, home, display, index):
    env = client_environment(home, os.path.join(tmp, "run"), display,
                             XDG_CURRENT_DESKTOP="GNOME",
                             QT_LOGGING_RULES="vorlu.nav.debug=true\nvorlu.remote.debug=true",
                             QT_MESSAGE_PATTERN="[%{time process}] %{category}: %{message}")
    if bus == "none":
        # Nothing listens there: no session bus at all, and no auto-launched one.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(tmp, "no-bus")
    env["VORLU_FIRST_FRAME_FILE"] = os.path.join(tmp, "first-frame")
    for mark in ("started", "first-frame"):
        if os.path.exists(os.path.join(tmp, mark)):
            os.remove(os.path.join(tmp, mark))
    script = inner_script(args, tmp, home, bus, backend)
    netns = ["unshare", "-rn"] if NAMESPACES else []
    command = netns + ["bash", "-c", script]
    if bus not in ("none", "unset"):
        conf = os.path.join(tmp, "session.conf")
        with open(conf, "w") as f:
            f.write(SESSION_BUS_CONFIG.format(tmp=tmp))
        command = netns + ["dbus-run-session", "--config-file=" + conf, "--", "bash", "-c", script]
    log_path = os.path.join(tmp, f"client-{index}.log")
    log = open(log_path, "w+")
    started = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    problem = None

    def text():
        log.flush()
        with open(log_path, errors="replace") as f:
            return f.read()

    deadline = started + args.home_timeout
    first_frame = None
    while HOME_LINE not in text():
        if first_frame is None:
            first_frame = first_frame_s(tmp)
            if first_frame is not None and bus == "unanswering" and STORE_UNAVAILABLE in text():
                problem = "the first frame waited for the credential store"
                break
        if proc.poll() is not None:
            problem = f"ended with {proc.returncode} before the home page"
            break
        if time.monotonic() > deadline:
            problem = "no home page within %ds" % args.home_timeout
            break
        time.sleep(0.1)
    home_at = time.monotonic() - started
    if first_frame is None:
        first_frame = first_frame_s(tmp)
    if problem is None and bus in ("unanswering", "unset") and (first_frame is None
                                                                or first_frame > args.first_frame_bound):
        problem = "no first frame within %.1f s (%s)" % (args.first_frame_bound, first_frame)
    if problem is None:
        problem = leave_home(proc, text, dict(env, DISPLAY=display.name), args)
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    output = text()
    log.close()
    if problem is None and SANITIZER.search(output):
        problem = "memory error reported"
    if problem is None:
        # What the run itself started (its session bus among them) may take a moment to go.
        for _ in range(40):
            left = leftovers(home)
            if not left:
                break
            time.sleep(0.05)
        if left:
            problem = "left running after the client: " + ", ".join(left)
    return problem, home_at, output, first_frame


def first_frame_s(tmp):
    """Seconds from the client's start to its first frame, None before it came."""
    try:
        with open(os.path.join(tmp, "started")) as f:
            started = int(f.read().strip())
        with open(os.path.join(tmp, "first-frame")) as f:
            shown = int(f.read().strip())
    except (OSError, ValueError):
        return None
    return (shown - started) / 1e9


def leftovers(home):
    """Processes of this run still alive after it (a bus or a keyring started on demand): every
    process whose environment names the run's home."""
    marker = ("HOME=" + home).encode() + b"\0"
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                environ = f.read() + b"\0"
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if marker in environ and state != "Z":
            found.append(f"{comm} ({pid})")
    return found


def press_back_twice(xenv):
    # One X request stream: the two Backs are queued together, so the client reads the second
    # right after the first however late it gets to them.
    subprocess.run(["xdotool", "mousemove", "200", "200", "key", "Escape", "Escape"], env=xenv,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def leave_home(proc, text, xenv, args):
    """Pairs of Backs until the client exits, each pair after the client answered the one before.

    Two Backs within the client's exit window (2 s between the times it handles them) leave from
    the home tab. Sent one by one, each after the client's answer to the one before, the second
    could come later than that on a busy machine (the answer to be seen, a process to start, the
    key to travel), and the client then only showed the hint again. So they go as a pair. A pair
    is answered by the exit, by the hint (its first Back moved the focus, as from the retry
    button of the empty state, or the second came too late), or not at all (it came before the
    home took keys): then the next pair follows. A busy machine only makes the run longer."""
    deadline = time.monotonic() + args.exit_timeout
    hints = text().count(HINT_LINE)
    while time.monotonic() < deadline:
        press_back_twice(xenv)
        answer_by = min(deadline, time.monotonic() + args.press_timeout)
        while time.monotonic() < answer_by:
            if proc.poll() is not None:
                return None if proc.returncode == 0 else f"exit code {proc.returncode}"
            output = text()
            if EXIT_LINE in output:
                # Confirmed: only the shutdown is left.
                try:
                    proc.wait(max(1.0, deadline - time.monotonic()))
                except subprocess.TimeoutExpired:
                    return "still running after the exit was confirmed"
                return None if proc.returncode == 0 else f"exit code {proc.returncode}"
            if output.count(HINT_LINE) > hints:
                hints = output.count(HINT_LINE)
                break
            time.sleep(0.05)
    return "still running after the Backs"


def run_config(args, name):
    bus, state, backend = CONFIGS[name]
    tmp = tempfile.mkdtemp(prefix="vorlu-start-")
    home = os.path.join(tmp, "home")
    os.makedirs(os.path.join(tmp, "run"))
    os.chmod(os.path.join(tmp, "run"), 0o700)
    os.makedirs(os.path.join(tmp, "media"))
    os.makedirs(home)
    results = []
    display = Display()
    try:
        if bus == "keyring" and state == "login":
            # The token reaches the keyring the way it does for a user: migrated from the plain
            # copy on a first run (not counted).
            write_settings(home, "legacy")
            problem, _, output, _ = one_run(args, name, bus, "down", tmp, home, display, "seed")
            if problem or "token=" in read_settings(home):
                return name, [("seed: " + (problem or "token not migrated"), 0.0, output, None)]
        for i in range(args.runs):
            if bus != "keyring" or state != "login":
                write_settings(home, state)
            if state == "legacy":
                problem, at, output, shown = one_run(args, name, bus, backend, tmp, home, display,
                                                     f"{i}-migration")
                if problem is None and "token=" in read_settings(home):
                    problem = "the plain token is still in the settings"
                results.append((problem, at, output, shown))
                if problem:
                    continue
            problem, at, output, shown = one_run(args, name, bus, backend, tmp, home, display, i)
            if problem is None and state == "lost":
                # A login whose token the keyring answered it does not hold is cleared, once.
                if "isLoggedIn=true" in read_settings(home):
                    problem = "a login without its token was kept"
                elif output.count(TOKEN_GONE) != 1:
                    problem = "not one line for the cleared login"
            elif problem is None and state != "first" and "isLoggedIn=true" not in read_settings(home):
                problem = "the stored login was lost"
            if problem is None and bus == "keyring" and STORE_UNAVAILABLE in output:
                problem = "the keyring did not answer"
            results.append((problem, at, output, shown))
    finally:
        display.close()
        shutil.rmtree(tmp, ignore_errors=True)
    return name, results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--backend", required=True)
    parser.add_argument("--media", help="made demo media to reuse (else each run makes its own)")
    parser.add_argument("--runs", type=int, default=5)
    # One configuration per core the run may use (taskset narrows it).
    parser.add_argument("--jobs", type=int, default=min(len(CONFIGS), len(os.sched_getaffinity(0))))
    parser.add_argument("--home-timeout", type=int, default=90)
    # The whole leaving (every Back and the shutdown), and the wait for the answer to one pair.
    parser.add_argument("--exit-timeout", type=int, default=60)
    parser.add_argument("--press-timeout", type=float, default=5.0)
    # Seconds from the start to the first frame without a (usable) secret service.
    parser.add_argument("--first-frame-bound", type=float, default=FIRST_FRAME_BOUND_S)
    parser.add_argument("--only", nargs="*")
    args = parser.parse_args()
    names = args.only or list(CONFIGS)
    if not NAMESPACES:
        print("startup runs: network namespaces are not permitted here; the runs share the loopback, "
              "one at a time", flush=True)
        if port_in_use(PORT):
            print(f"startup runs: port {PORT} is in use, so the runs cannot have the backend address")
            return 1
        args.jobs = 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, results in pool.map(lambda n: run_config(args, n), names):
            bad = [r for r in results if r[0]]
            times = " ".join("%.1f" % r[1] for r in results)
            frames = " ".join("-" if r[3] is None else "%.2f" % r[3] for r in results)
            print(f"{'FAIL' if bad else 'PASS'} {name}: {len(results) - len(bad)}/{len(results)} runs "
                  f"(home page at s: {times}; first frame at s: {frames})", flush=True)
            for problem, _, output, _ in bad[:2]:
                failed += 1
                print(f"  - {problem}; last output:")
                for line in output.strip().splitlines()[-25:]:
                    print("    " + line)
            failed += len(bad[2:])
    print("startup runs: %s" % ("all passed" if not failed else f"{failed} failed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

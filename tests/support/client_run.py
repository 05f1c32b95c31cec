"""What the scripts that start the real client share: a private X server and whether this
machine lets a run have a network namespace of its own (else runs share the loopback)."""
import os
import subprocess


class Display:
    """A private Xvfb; its number comes back through -displayfd."""

    def __init__(self, size="1280x720x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size, "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def namespaces_permitted():
    """VORLU_STARTUP_NO_NETNS=1 says no, as a chroot would."""
    if os.environ.get("VORLU_STARTUP_NO_NETNS"):
        return False
    return subprocess.call(["unshare", "-rn", "true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL) == 0


def client_environment(home, runtime_dir, display, **extra):
    """The client's environment for a run in its own home: the machine's, less any bus, desktop,
    Qt and client settings, with the home's folders, a private runtime folder, the X display and
    the given extras."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "XDG_", "QT_", "VORLU_"))}
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_RUNTIME_DIR": runtime_dir,
        "DISPLAY": display.name,
        "QT_QPA_PLATFORM": "xcb",
    })
    env.pop("XAUTHORITY", None)
    env.update(extra)
    return env

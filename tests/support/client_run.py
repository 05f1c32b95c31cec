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

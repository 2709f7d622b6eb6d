"""One run at a time in a build folder (scripts/run_lock.sh): a run waits while a live run holds
the folder and takes it once that run ends, a folder left by a run that ended without giving it
back is taken over at once, and scripts/bench and scripts/profile wait for a test run as another
test run does (before, they joined its Wine prefix from a display of their own)."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.normpath(os.path.join(HERE, "..", "..", "scripts"))
LOCK = os.path.join(SCRIPTS, "run_lock.sh")


def wait_for(predicate, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def read(path):
    with open(path) as f:
        return f.read()


class RunLock(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.build = self.folder.name
        self.lock = os.path.join(self.build, ".test-run")
        self.err = os.path.join(self.build, "err.txt")
        self.env = dict(os.environ, QW_BUILD_DIR=self.build, QW_RUN_LOCK_POLL="0.1")
        self.running = []

    def tearDown(self):
        for p in self.running:
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
            if p.stdout:
                p.stdout.close()
        self.folder.cleanup()

    def start(self, args):
        with open(self.err, "w") as err:
            p = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=err, text=True, start_new_session=True)
        self.running.append(p)
        return p

    def hold(self, pid):
        os.makedirs(self.lock)
        with open(os.path.join(self.lock, "pid"), "w") as f:
            f.write(f"{pid}\n")

    def holder(self):
        return read(os.path.join(self.lock, "pid")).strip()

    def probe(self):
        return self.start(["bash", "-c", f'build="$QW_BUILD_DIR"; . "{LOCK}"; qw_take_run_lock probe; echo taken'])

    def test_a_run_waits_for_the_live_holder_and_takes_the_folder_when_it_ends(self):
        other = self.start(["sleep", "60"])
        self.hold(other.pid)
        probe = self.probe()
        self.assertTrue(wait_for(lambda: "waiting" in read(self.err)))
        self.assertEqual(read(self.err).strip(),
                         f"probe: waiting for the other run in {self.build} (process {other.pid}) to end")
        time.sleep(0.5)
        self.assertIsNone(probe.poll())
        self.assertEqual(self.holder(), str(other.pid))
        other.kill()
        other.wait()
        out, _ = probe.communicate(timeout=20)
        self.assertEqual(out, "taken\n")
        self.assertEqual(self.holder(), str(probe.pid))
        self.assertEqual(read(self.err).count("waiting"), 1)

    def test_a_folder_left_by_a_run_that_ended_is_taken_over_at_once(self):
        ended = subprocess.Popen(["true"])
        ended.wait()
        self.hold(ended.pid)
        probe = self.probe()
        out, _ = probe.communicate(timeout=20)
        self.assertEqual(out, "taken\n")
        self.assertEqual(read(self.err), "")
        self.assertEqual(self.holder(), str(probe.pid))

    def test_bench_and_profile_wait_for_a_test_run_before_they_build(self):
        for script, args in (("bench", []), ("profile", ["interpreter", "x"])):
            with self.subTest(script=script):
                other = self.start(["sleep", "60"])
                self.hold(other.pid)
                waiter = self.start([os.path.join(SCRIPTS, script)] + args)
                self.assertTrue(wait_for(lambda: "waiting" in read(self.err)), read(self.err))
                self.assertTrue(read(self.err).startswith(f"{script}: waiting for the other run in {self.build}"))
                self.assertEqual(sorted(os.listdir(self.build)), [".test-run", "err.txt"])
                os.killpg(waiter.pid, signal.SIGKILL)
                waiter.wait()
                other.kill()
                other.wait()
                os.remove(os.path.join(self.lock, "pid"))
                os.rmdir(self.lock)


if __name__ == "__main__":
    unittest.main()

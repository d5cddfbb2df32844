#!/usr/bin/python3
"""Checks of the walks' own harness that need no X server and no update host: how it tells the
programs' processes apart. A copy of this Python named Main.exe in a session's install folder stands
in for Main; it forks as Main does when it starts a helper."""
import os
import select
import shutil
import subprocess
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvo_e2e  # noqa: E402

# Forks a child that stays Main.exe (it runs no other program) until its input ends, says the child's
# pid and waits for it.
FORKING_MAIN = """
import os, sys
child = os.fork()
if child == 0:
    sys.stdin.buffer.read()
    os._exit(0)
print(child, flush=True)
os.waitpid(child, 0)
"""


class StartedMainTest(unittest.TestCase):
    def setUp(self):
        self.session = kvo_e2e.Session("harness")
        self.main = os.path.join(self.session.install, "Main.exe")
        shutil.copy(os.path.realpath(sys.executable), self.main)
        self.processes = []

    def tearDown(self):
        self.session.close()
        for process in self.processes:
            process.wait(10)
            process.stdin.close()
            process.stdout.close()

    def start_forking_main(self):
        """Starts a Main.exe that has forked its child; the pids of the two."""
        process = subprocess.Popen([self.main, "-c", FORKING_MAIN], cwd=self.session.install,
                                   env=self.session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.processes.append(process)
        ready, _, _ = select.select([process.stdout], [], [], kvo_e2e.PROCESS_WAIT)
        self.assertTrue(ready, "the Main.exe stand-in did not fork")
        child = int(process.stdout.readline())
        self.assertEqual(kvo_e2e.parent_pid(child), process.pid)
        self.assertEqual(kvo_e2e.program_file(child), os.path.realpath(self.main))
        return process.pid, child

    def test_a_child_that_main_forked_is_no_second_main(self):
        main, child = self.start_forking_main()
        self.assertEqual(sorted(self.session.program_pids("Main.exe")), sorted([main, child]))
        self.assertEqual(self.session.wait_started_main(), main)

    def test_two_mains_are_two_however_many_children_they_have(self):
        first, _ = self.start_forking_main()
        second, _ = self.start_forking_main()
        with self.assertRaises(kvo_e2e.StepFailed) as raised:
            self.session.wait_started_main()
        counted = re.search(r"several Main.exe run: \[([0-9, ]*)\]", str(raised.exception))
        self.assertTrue(counted, str(raised.exception))
        self.assertEqual(sorted(int(pid) for pid in counted.group(1).split(",")), sorted([first, second]))


if __name__ == "__main__":
    unittest.main(verbosity=2)

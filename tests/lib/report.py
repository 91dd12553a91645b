"""The PASS/FAIL report of a test script, the same lines as the shell tests'
(tests/lib/test_servers.sh), and waiting with a bound."""
import time


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=''):
        """One line of the report per behaviour; returns ok."""
        ok = bool(ok)
        print(('PASS: ' if ok else 'FAIL: ') + what + (f' ({detail})' if detail else ''), flush=True)
        self.passed += ok
        self.failed += not ok
        return ok

    def counts(self, note=''):
        return f'{self.passed} passed, {self.failed} failed' + (f' {note}' if note else '')

    def good(self):
        return self.failed == 0 and self.passed > 0

    def finish(self, note=''):
        """Prints the counts; the exit status: 0 when nothing failed and something passed."""
        print(self.counts(note), flush=True)
        return 0 if self.good() else 1


def wait_for(what, limit=20.0, every=0.1):
    """Calls what() every `every` s until it gives something true, for at most
    `limit` s; returns what it gave last."""
    deadline = time.monotonic() + limit
    while True:
        found = what()
        if found or time.monotonic() >= deadline:
            return found
        time.sleep(every)

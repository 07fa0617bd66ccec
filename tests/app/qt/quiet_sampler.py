"""The test's own view of how busy the machine is, for the --after-quiet
scripts: the processors' busy share and the network's bytes (loopback left
out) read from /proc every half second, to judge the command against what
really happened."""
import threading
import time


def processor_times():
    with open("/proc/stat", encoding="ascii") as stat:
        fields = [int(value) for value in stat.readline().split()[1:9]]
    idle = fields[3] + fields[4]
    return sum(fields) - idle, idle


def network_bytes():
    total = 0
    with open("/proc/net/dev", encoding="ascii") as dev:
        for line in dev.readlines()[2:]:
            name, counters = line.split(":", 1)
            if name.strip() != "lo":
                values = counters.split()
                total += int(values[0]) + int(values[8])
    return total


class Sampler:
    """The test's own view of the machine: the activity over each half
    second, kept as (end, value): a busy share in percent, or bytes a second."""

    def __init__(self, read, measure):
        self.read, self.measure = read, measure
        self.samples = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        before, at = self.read(), time.monotonic()
        while self.running:
            time.sleep(0.5)
            now, then = self.read(), time.monotonic()
            self.samples.append((then, self.measure(before, now, then - at)))
            before, at = now, then

    def stop(self):
        self.running = False
        self.thread.join()

    def last_at_or_above(self, level):
        busy = [end for end, value in self.samples if value >= level]
        return busy[-1] if busy else None

    def quiet_since(self, level, since):
        """How long, up to now, it has stayed below the level after `since`."""
        after = [(end, value) for end, value in self.samples if end > since]
        last_busy = max([since] + [end for end, value in after if value >= level])
        return (after[-1][0] if after else since) - last_busy


def share(before, now, _seconds):
    busy, idle = now[0] - before[0], now[1] - before[1]
    return 100.0 * busy / (busy + idle) if busy + idle else 0.0


def rate(before, now, seconds):
    return (now - before) / seconds

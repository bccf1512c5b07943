"""Times a pattern change from outside the program, as a screen reader sees
it: the pattern is set through the accessibility bus, and the time runs
until the first, a middle and the last thumbnail read their new labels over
the bus. Run inside tests/e2e/run.sh's environment, e.g.:

    dbus-run-session -- xvfb-run -a python3 bench/at_labels.py build/quillmark 2000
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from driver import App, make_image, wait_for  # noqa: E402


def main():
    binary, count = sys.argv[1], int(sys.argv[2])
    artifacts = os.path.join("/var/tmp", "quillmark-at-labels")
    os.makedirs(artifacts, exist_ok=True)
    app = App(binary, artifacts, "at_labels")
    try:
        for i in range(count):
            make_image(os.path.join(app.folder, f"IMG_{10000 + i}.jpg"), 64, 48, seed=i % 7)
        app.start()
        app.open_folder(app.folder)
        view = app.grid()
        wait_for(lambda: view.childCount == count and not app.progress_visible(), f"{count} images", timeout=300)
        pattern = app.texts()[0]
        probes = [0, count // 2, count - 1]
        times = []
        for run in range(6):
            prefix = f"run{run}_"
            expected = [f"{prefix}{i + 1:04d}.jpg" for i in probes]
            start = time.monotonic()
            pattern.queryEditableText().setTextContents(prefix + "####")
            wait_for(lambda: all(view[i].queryText().getText(0, -1).startswith(e) for i, e in zip(probes, expected)),
                     "the new labels", timeout=30)
            times.append((time.monotonic() - start) * 1000)
        print(f"pattern change at {count} rows, read back over the bus: median {statistics.median(times[1:]):.0f} ms "
              f"(runs: {', '.join(f'{t:.0f}' for t in times)})")
    finally:
        app.stop()


if __name__ == "__main__":
    main()

"""Times the real program from outside, as a user meets it: a click or a key
through the X server, then the screen polled until the pixels of a thumbnail
change. Run through bench/outside.sh, with folders of photos (the benchmark's
own, for one) as arguments. Nothing is renamed; photos moved to the trash
come back by Undo, and any left there go back to their folder at the end."""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from driver import App, Gdk, wait_for  # noqa: E402

import pyatspi  # noqa: E402

RUNS = int(os.environ.get("OUTSIDE_RUNS", "7"))
# OUTSIDE_ACTIONS=keystroke,sort times those alone; all of them when unset.
ACTIONS = os.environ.get("OUTSIDE_ACTIONS", "keystroke,check,select,sort,drag,trash").split(",")


def wanted(action):
    return action in ACTIONS


def region_of(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def grab(region):
    x, y, w, h = region
    return Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, w, h).get_pixels()


def timed(region, *xdotool, timeout=10.0, quiet=0.3):
    """Milliseconds from the event xdotool sends to the last frame that
    changes region before it stays as it is for quiet seconds: a check box
    or a sort shows at once, the labels planned apart a frame or more
    later. xdotool runs alongside: it sleeps after sending, and a click
    sleeps between press and release, so each event is sent alone."""
    shown = grab(region)
    start = time.monotonic()
    changed = None
    sender = subprocess.Popen(["xdotool", *xdotool])
    try:
        while True:
            now = time.monotonic()
            if now - start > timeout:
                break
            if changed is not None and now - changed > quiet:
                break
            frame = grab(region)
            if frame != shown:
                shown, changed = frame, time.monotonic()
            time.sleep(0.0005)
        return float("nan") if changed is None else (changed - start) * 1000
    finally:
        sender.wait()


def settle():
    time.sleep(0.4)


def far_item(app, view):
    """The thumbnail farthest down and right that is wholly on the screen:
    away from the menus that pop up near the pointer and the toolbar."""
    gx, gy, gw, gh = region_of(view)
    best = None
    for i in range(min(view.childCount, 400)):
        x, y, w, h = region_of(view[i])
        if w > 0 and x >= gx and y >= gy and x + w <= gx + gw and y + h <= gy + gh:
            best = i
        elif best is not None and y > gy + gh:
            break
    return view[best]


def first_text(app):
    """The pattern field, found without a look inside the grid: the driver's
    own search would make an icon of every row, which a user's desktop does
    only with a reader that walks the whole tree (OUTSIDE_READ_ALL)."""
    queue = [app.frame]
    while queue:
        node = queue.pop(0)
        if node.getRoleName() == "text" and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
        if node.getRoleName() != "layered pane":
            queue.extend(node[i] for i in range(node.childCount))
    raise RuntimeError("no text field")


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def measure(app, folder, count):
    app.open_folder(folder)
    wait_for(lambda: app.grid().childCount == count and not app.progress_visible(), f"{count} photos loaded",
             timeout=900)
    settle()
    perf = None
    if os.environ.get("OUTSIDE_PERF"):
        perf = subprocess.Popen(["perf", "record", "-F", "2000", "-g", "-o", os.environ["OUTSIDE_PERF"], "-p",
                                 str(app.process.pid)], stderr=subprocess.DEVNULL)
        time.sleep(1)
    view = app.grid()
    target = region_of(far_item(app, view))
    first = region_of(view[0])
    figures = {}

    if os.environ.get("OUTSIDE_READ_ALL"):
        # As a reader that walks the whole tree does: an icon for every row.
        for i in range(view.childCount):
            view[i].name
    if wanted("keystroke"):
        pattern = first_text(app)
        app.click(pattern)
        wait_for(lambda: pattern.getState().contains(pyatspi.STATE_FOCUSED), "the pattern to take the focus")
        xdo("key", "End")
        times = []
        for r in range(RUNS + 1):
            settle()
            key = "x" if r % 2 == 0 else "BackSpace"
            t = timed(target, "keydown", key)
            xdo("keyup", key)
            if r:
                times.append(t)
        figures["keystroke"] = times

    if wanted("check"):
        check = view[0][0]
        x, y = app.center(check)
        xdo("mousemove", "--sync", str(x), str(y))
        times = []
        for r in range(RUNS + 1):
            settle()
            t = timed(first, "mousedown", "1")  # a check box turns on the press
            xdo("mouseup", "1")
            if r:
                times.append(t)
        figures["check one box"] = times
        if RUNS % 2 == 0:
            settle()
            xdo("click", "1")  # back as it was

    if wanted("select"):
        times = []
        for r in range(RUNS + 1):
            settle()
            app.click(view[0], button=3)
            settle()
            item = app.find("menu item", "Select None" if r % 2 == 0 else "Select All")
            x, y = app.center(item)
            xdo("mousemove", "--sync", str(x), str(y))
            xdo("mousedown", "1")
            settle()
            t = timed(target, "mouseup", "1")  # a menu item acts on the release
            if r:
                times.append(t)
        figures["Select All / None"] = times
        if RUNS % 2 == 0:
            settle()
            app.click(view[0], button=3)
            app.click(app.find("menu item", "Select All"))

    if wanted("sort"):
        # A menu item under a pointer that has just been pressed may act on the
        # press or on the release: the sort is chosen with the keys instead,
        # Return on the item highlighted in the open popup.
        combo = app.find("combo box", "Sort")
        app.click(combo)
        settle()
        xdo("key", "Down", "Return")  # Name, from the manual order
        times = []
        for r in range(RUNS + 1):
            settle()
            app.click(combo)
            settle()
            xdo("key", *(["Down", "Down"] if r % 2 == 0 else ["Up", "Up"]))  # Newest, or Name again
            settle()
            t = timed(target, "keydown", "Return")
            xdo("keyup", "Return")
            if r:
                times.append(t)
        figures["sort"] = times

    if wanted("drag"):
        # One photo dragged past the two after it: the first place shows another.
        x0, y0 = app.center(view[0])
        box = view[2].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x1, y1 = box.x + box.width - 5, box.y + box.height // 2
        times = []
        for r in range(RUNS + 1):
            settle()
            xdo("mousemove", "--sync", str(x0), str(y0), "mousedown", "1")
            for i in range(1, 21):
                xdo("mousemove", "--sync", str(x0 + (x1 - x0) * i // 20), str(y0 + (y1 - y0) * i // 20))
                time.sleep(0.02)
            settle()
            t = timed(first, "mouseup", "1")
            if r:
                times.append(t)
        figures["drag one photo"] = times

    if wanted("trash"):
        # Ten photos to the trash, each time brought back by Undo.
        times = []
        undo = app.find("push button", "Undo")
        for r in range(RUNS + 1):
            settle()
            app.click(view[0], button=3)
            app.click(app.find("menu item", "Select None"))
            settle()
            # Space ticks the focused photo; the first ten are not all shown.
            x, y = app.center(view[0])
            app.click_at(x - 20, y)  # beside the right click: a move to where the pointer is waits forever
            xdo("key", "Home", *(["space", "Right"] * 10), "Home")
            settle()
            app.click(view[0], button=3)
            app.click(app.find("menu item", "Move 10 Checked Photos to Trash\u2026"))
            question = app.find("alert", None, timeout=10)
            x, y = app.center(app.find("push button", "Yes", root=question))
            xdo("mousemove", "--sync", str(x), str(y), "mousedown", "1")
            settle()
            t = timed(first, "mouseup", "1")
            if r:
                times.append(t)
            wait_for(lambda: view.childCount == count - 10, "ten photos gone")
            settle()
            app.click(undo)
            wait_for(lambda: view.childCount == count, "the ten photos back")
        figures["trash 10 photos"] = times
        app.click(view[0], button=3)
        app.click(app.find("menu item", "Select All"))
    if perf:
        perf.send_signal(2)
        perf.wait()
    return figures


def put_back(app, folder):
    """Whatever an undo left in the run's own trash goes back where it was."""
    trash = os.path.join(app.env["XDG_DATA_HOME"], "Trash")
    files = os.path.join(trash, "files")
    if not os.path.isdir(files):
        return
    for name in os.listdir(files):
        if not os.path.exists(os.path.join(folder, name)):
            os.rename(os.path.join(files, name), os.path.join(folder, name))
            print(f"put back {name}", file=sys.stderr)


def main():
    binary, artifacts, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    results = {}
    for folder in folders:
        count = sum(1 for name in os.listdir(folder) if not name.startswith("."))
        app = App(binary, artifacts, f"outside-{count}", assistive=False)
        app.env["XDG_CACHE_HOME"] = os.environ.get("OUTSIDE_CACHE", app.env["XDG_CACHE_HOME"])
        app.folder = folder
        try:
            app.start()
            results[count] = measure(app, folder, count)
        finally:
            if app.process and app.process.poll() is None:
                app.process.terminate()
                app.process.wait(10)
            put_back(app, folder)  # before the run's home goes
            app.stop()
        for action, times in results[count].items():
            print(f"{action:20s} {count:6d} median {statistics.median(times):7.1f} ms  least {min(times):5.1f} ms  "
                  f"({', '.join(f'{t:.0f}' for t in times)})", flush=True)
    # A busy host only ever adds time: the least of the runs shows what the
    # program itself costs, the median what a user meets.
    smallest = min(results)
    print("\nratios to", smallest, "photos: of the medians, of the least")
    for count in sorted(results):
        if count == smallest:
            continue
        for action, times in results[count].items():
            base = results[smallest][action]
            print(f"{action:20s} {count:6d} {statistics.median(times) / statistics.median(base):5.2f}x "
                  f"{min(times) / min(base):5.2f}x")


if __name__ == "__main__":
    main()

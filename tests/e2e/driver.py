"""Drives the real quillmark program as a user does: pointer clicks, key
presses and typing through the X server, and what the window shows read back
through the accessibility bus. Widgets are found by their roles and visible
labels only."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf  # noqa: E402

import pyatspi  # noqa: E402


class StepFailed(Exception):
    pass


def wait_for(condition, what, timeout=20.0):
    """Polls until condition() is true; never a fixed sleep."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # the tree changes under us while we read it
            last_error = error
        time.sleep(0.05)
    raise StepFailed(f"timed out waiting for {what}" + (f" ({last_error})" if last_error else ""))


def make_image(path, width, height, seed=0, mtime=None):
    """A picture with some light in it: a gradient down, colours by seed."""
    from gi.repository import GLib
    top = [(70 + 40 * seed) % 256, 130, 200]
    bottom = [40, (160 + 30 * seed) % 256, 90]
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        colour = bytes(int(a + (b - a) * t) for a, b in zip(top, bottom))
        rows.append(colour * width)
    data = GLib.Bytes.new(b"".join(rows))
    pixbuf = GdkPixbuf.Pixbuf.new_from_bytes(data, GdkPixbuf.Colorspace.RGB, False, 8, width, height, width * 3)
    kind = "png" if path.lower().endswith(".png") else "jpeg"
    pixbuf.savev(path, kind, [], [])
    if mtime is not None:
        os.utime(path, (mtime, mtime))


class App:
    """One run of the program in a fresh home, with its own folder of images."""

    def __init__(self, binary, artifacts, name, assistive=True, language=None):
        self.assistive = assistive
        self.binary = binary
        self.name = name
        self.artifacts = artifacts
        self.root = tempfile.mkdtemp(prefix=f"quillmark-e2e-{name}-", dir="/var/tmp")
        self.home = os.path.join(self.root, "home")
        self.folder = os.path.join(self.root, "photos")
        self.bin = os.path.join(self.root, "bin")
        for d in (self.home, self.folder, self.bin):
            os.makedirs(d)
        # A stand-in terminal that records how it was started.
        self.terminal_log = os.path.join(self.root, "terminal.log")
        term = os.path.join(self.bin, "gnome-terminal")
        with open(term, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\0' \"$@\" > '{self.terminal_log}.tmp' && mv '{self.terminal_log}.tmp' '{self.terminal_log}'\n")
        os.chmod(term, 0o755)
        self.env = dict(os.environ)
        self.env.update(
            HOME=self.home,
            XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
            PATH=self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            GSETTINGS_BACKEND="memory",
        )
        self.env.pop("NO_AT_BRIDGE", None)
        for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            self.env.pop(variable, None)
        self.env["LANG"] = "C.UTF-8"
        if language:
            # The locale is built for this run alone: the machine may have
            # none but C.
            locales = os.path.join(self.root, "locales")
            os.makedirs(locales)
            subprocess.run(["localedef", "-i", language, "-f", "UTF-8", os.path.join(locales, language + ".UTF-8")],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.env.update(LOCPATH=locales, LANG=language + ".UTF-8")
        self.log_path = os.path.join(artifacts, f"{name}.log")
        self.process = None
        self.app = None

    def slow_renames(self, rule):
        """Renames of paths holding the rule's part take its milliseconds,
        through the tests' fault shim built beside the program."""
        shim = os.path.join(os.path.dirname(self.binary), "tests", "libquillmark_fault_shim.so")
        assert os.path.exists(shim), f"no fault shim at {shim}"
        self.env.update(LD_PRELOAD=shim, FAULT_SHIM_SLOW_RENAMES=rule)

    # ---- life cycle
    def start(self, *args):
        # What a screen reader does when it starts: tell the desktop that
        # assistive technology is on. Off, the program takes its quiet path
        # for labels; the driver still finds widgets through GTK's bridge,
        # but reads what the view shows from the screen.
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                        "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                        "org.a11y.Status", "IsEnabled", "<true>" if self.assistive else "<false>"],
                       check=True, stdout=subprocess.DEVNULL)
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([self.binary, *args], env=self.env, cwd=self.folder,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.app = wait_for(self._find_app, "the program on the accessibility bus")
        self.frame = wait_for(lambda: self.find("frame", "Quillmark", timeout=0.5), "the main window")
        wait_for(lambda: self.window_ids(), "the main window on the display")
        return self

    def kill(self):
        """SIGKILL, as a crash or a power cut would end the program."""
        self.process.kill()
        self.process.wait(10)
        self.app = None

    def restart(self, *args):
        """The program started again in the same home, on the same folder."""
        self.log.close()
        self.log_path = self.log_path.replace(".log", "-again.log")
        return self.start(*args)

    def quit(self):
        """SIGTERM, as a session that ends asks programs to close."""
        self.process.terminate()
        assert self.process.wait(10) == 0, self.process.returncode
        self.app = None

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "quillmark":
                try:
                    if app.get_process_id() == self.process.pid:
                        return app
                except Exception:
                    return app
        return None

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def window_ids(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "^quillmark$"],
                             capture_output=True, text=True)
        return [w for w in out.stdout.split() if w]

    # ---- reading the window
    def texts(self):
        """The text fields shown, in the order of the window."""
        found, queue = [], [self.frame]
        while queue:
            node = queue.pop(0)
            if node.getRoleName() == "text" and node.getState().contains(pyatspi.STATE_SHOWING):
                found.append(node)
            queue.extend(node[i] for i in range(node.childCount))
        return found

    def find(self, role, name=None, root=None, timeout=20.0, contains=None):
        def search():
            start = root or self.app
            queue = [start]
            while queue:
                node = queue.pop(0)
                if node is None:
                    continue
                if node.getRoleName() == role and (name is None or node.name == name) and \
                        (contains is None or contains in (node.name or "")):
                    states = node.getState()
                    if states.contains(pyatspi.STATE_SHOWING) or role in ("frame", "dialog", "file chooser"):
                        return node
                if node.childCount < 2000:
                    queue.extend(node[i] for i in range(node.childCount))
            return None
        return wait_for(search, f"{role} '{name or contains}'", timeout)

    def grid(self):
        return self.find("layered pane")

    def labels(self):
        """The label under every thumbnail, in the order shown."""
        view = self.grid()
        # An icon's label is its text, read through the text interface.
        return [view[i].queryText().getText(0, -1) for i in range(view.childCount)]

    def names_shown(self):
        """First line of every label: the name the image will get (a reader
        hears the current one after it)."""
        return [label.split("\n")[0].split(", now ")[0].replace("CONFLICT: ", "").replace("TAKEN: ", "")
                for label in self.labels()]

    def current_names(self):
        """Every photo's name on the disk now, in the order shown."""
        names = []
        for label in self.labels():
            first = label.split("\n")[0]
            names.append(first.split(", now ")[1] if ", now " in first else self.names_shown()[len(names)])
        return names

    def status_text(self):
        bar = self.find("status bar")
        texts = []
        for i in range(bar.childCount):
            node = bar[i]
            queue = [node]
            while queue:
                n = queue.pop(0)
                if n.getRoleName() == "label" and n.name:
                    texts.append(n.name)
                queue.extend(n[j] for j in range(n.childCount))
        return " ".join(texts) or (bar.name or "")

    def progress_visible(self):
        bar = self.app and self.find_any("progress bar")
        return bar is not None and bar.getState().contains(pyatspi.STATE_SHOWING)

    def find_any(self, role):
        queue = [self.app]
        while queue:
            node = queue.pop(0)
            if node.getRoleName() == role:
                return node
            # The thumbnails are never what is looked for, and there may be thousands.
            if node.getRoleName() != "layered pane":
                queue.extend(node[i] for i in range(node.childCount))
        return None

    # ---- acting as a user
    def center(self, node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    def click_at(self, x, y, button=1):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)], check=True)

    def click(self, node, button=1):
        self.click_at(*self.center(node), button=button)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "15", "--", text], check=True)

    def replace_text(self, node, text):
        self.click(node)
        wait_for(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), "the field to take the focus")
        self.key("ctrl+a", "BackSpace")
        if text:
            self.type(text)
        wait_for(lambda: node.queryText().getText(0, -1) == text, f"the field to read '{text}'")

    def combo(self, name):
        """A combo box by its name ("Sort"), not by the value it shows."""
        return self.find("combo box", name)

    @staticmethod
    def value(combo):
        """What a combo box shows: its chosen item."""
        chosen = combo.querySelection().getSelectedChild(0)
        return chosen.name if chosen else None

    def choose(self, combo, entry):
        self.click(combo)
        item = self.find("menu item", entry)
        self.click(item)
        wait_for(lambda: self.value(combo) == entry, f"the combo box to show '{entry}'")

    def screenshot(self, name):
        window = Gdk.get_default_root_window()
        width, height = window.get_width(), window.get_height()
        pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, width, height)
        path = os.path.join(self.artifacts, name)
        pixbuf.savev(path, "png", [], [])
        return path

    def pixels(self, node):
        """The pixels the screen shows where node is, as bytes."""
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        window = Gdk.get_default_root_window()
        pixbuf = Gdk.pixbuf_get_from_window(window, box.x, box.y, box.width, box.height)
        return pixbuf.get_pixels()

    def open_folder(self, folder, button_name="Open Folder", open_name="Open"):
        """Through the folder chooser: the folder from the chooser's side bar
        (the program's working folder shows there), then "Open"."""
        self.click(self.find("push button", button_name))
        dialog = self.find("file chooser", open_name)
        place = self.find("label", os.path.basename(folder.rstrip("/")), root=dialog)
        self.click(place)
        button = self.find("push button", open_name, root=dialog)
        wait_for(lambda: button.getState().contains(pyatspi.STATE_SENSITIVE), "the Open button to be usable")
        self.click(button)
        wait_for(lambda: self.find_any("file chooser") is None, "the folder chooser to close", timeout=60)

    def _focused_text(self, root):
        queue = [root]
        while queue:
            node = queue.pop(0)
            if node.getRoleName() == "text" and node.getState().contains(pyatspi.STATE_FOCUSED):
                return node
            queue.extend(node[i] for i in range(node.childCount))
        return None

    def wait_loaded(self, count):
        wait_for(lambda: self.grid().childCount == count and
                 all(label for label in self.labels()), f"{count} images with labels")
        wait_for(lambda: not self.progress_visible(), "the progress bar to go away")

#!/usr/bin/python3
"""End-to-end scenarios: each starts the built program on a fresh folder of
generated images in a fresh home. Usage: scenarios.py QUILLMARK ARTIFACTS [NAME...]"""

import calendar
import hashlib
import os
import subprocess
import sys
import time
import traceback

import pyatspi

from driver import App, StepFailed, make_image, wait_for


def files(folder):
    return sorted(os.listdir(folder))


def step(what):
    print(f"  step: {what}", flush=True)


def scenario_open_folder(app):
    for i, (w, h) in enumerate([(640, 480), (480, 640), (800, 600)]):
        make_image(os.path.join(app.folder, f"IMG_{100 + i}.JPG"), w, h, seed=i)
    make_image(os.path.join(app.folder, "scan.png"), 300, 200, seed=3)
    step("open the folder through the folder chooser")
    app.open_folder(app.folder)
    app.wait_loaded(4)
    labels = app.labels()
    step("every image appears once, with its new name and its info line")
    shown = app.names_shown()
    assert sorted(name[:9] for name in shown) == [f"image_00{i}" for i in (1, 2, 3, 4)], labels
    assert sorted(os.path.splitext(name)[1] for name in shown) == [".JPG", ".JPG", ".JPG", ".png"], labels
    assert all(" (file) | " in label for label in labels), labels
    step("a reader hears the current name after the new one")
    assert sorted(label.split("\n")[0].split(", now ")[1] for label in labels) == [
        "IMG_100.JPG", "IMG_101.JPG", "IMG_102.JPG", "scan.png"], labels
    app.screenshot("main-window.png")
    step("the window manager knows the program by the class its launcher names")
    out = subprocess.run(["xprop", "-id", app.window_ids()[0], "WM_CLASS"], capture_output=True, text=True).stdout
    assert out.strip() == 'WM_CLASS(STRING) = "quillmark", "quillmark"', out
    step("a screen reader finds every field by its name")
    app.find("text", "Pattern", timeout=5)
    app.find("spin button", "Start number", timeout=5)
    app.find("slider", "Zoom", timeout=5)
    app.choose(app.combo("Naming mode"), "Replace")
    app.find("text", "Find", timeout=5)
    app.find("text", "Replace with", timeout=5)


def scenario_rename_and_undo(app):
    names = ["b.jpg", "a.jpg", "c.png"]
    for n in names:
        make_image(os.path.join(app.folder, n), 200, 150)
    app.open_folder(app.folder)
    app.wait_loaded(3)
    step("change the pattern and the start number")
    app.replace_text(app.texts()[0], "trip_##")
    spin = app.find("spin button")
    app.replace_text(spin, "7")
    app.key("Tab")
    wait_for(lambda: app.names_shown()[0].startswith("trip_07"), "the labels to follow the start number")
    shown = app.names_shown()
    step("apply the new names")
    app.click(app.find("push button", "Apply New Names"))
    wait_for(lambda: "Rename Finished." in app.status_text(), "'Rename Finished.' in the status bar")
    assert files(app.folder) == sorted(shown), (files(app.folder), shown)
    app.wait_loaded(3)
    step("Control+Z restores every name")
    app.click(app.grid())
    app.key("ctrl+z")
    wait_for(lambda: files(app.folder) == sorted(names), "the old names on disk")


def scenario_replace_conflict(app):
    now = time.time()
    make_image(os.path.join(app.folder, "IMG_1.jpg"), 200, 150, mtime=now - 3600)
    make_image(os.path.join(app.folder, "PIC_1.jpg"), 200, 150, mtime=now)
    app.open_folder(app.folder)
    app.wait_loaded(2)
    app.choose(app.combo("Sort"), "Newest (EXIF/File)")
    step("Replace mode through the mode combo")
    app.choose(app.combo("Naming mode"), "Replace")
    find, replace = app.texts()[:2]
    app.replace_text(find, "IMG")
    app.replace_text(replace, "PIC")
    step("the clash shows in the lower label")
    wait_for(lambda: app.labels()[1].startswith("CONFLICT: PIC_1_1.jpg"), "a CONFLICT label with its suffix")
    assert app.labels()[0].startswith("PIC_1.jpg\n"), app.labels()
    step("apply: the clash is settled by a suffix on disk")
    app.click(app.find("push button", "Apply New Names"))
    wait_for(lambda: "Rename Finished." in app.status_text(), "'Rename Finished.'")
    assert files(app.folder) == ["PIC_1.jpg", "PIC_1_1.jpg"], files(app.folder)


def scenario_sort(app):
    now = time.time()
    for n, age in [("c.jpg", 3), ("a.jpg", 1), ("b.jpg", 2)]:
        make_image(os.path.join(app.folder, n), 120, 90, mtime=now - age * 86400)
    app.open_folder(app.folder)
    app.wait_loaded(3)
    app.replace_text(app.texts()[0], "")
    wait_for(lambda: sorted(app.names_shown()) == ["a.jpg", "b.jpg", "c.jpg"], "labels with the current names")
    step("sort by Name")
    app.choose(app.combo("Sort"), "Name")
    wait_for(lambda: app.names_shown() == ["a.jpg", "b.jpg", "c.jpg"], "name order")
    step("sort oldest first")
    app.choose(app.combo("Sort"), "Oldest (EXIF/File)")
    wait_for(lambda: app.names_shown() == ["c.jpg", "b.jpg", "a.jpg"], "oldest first")
    app.choose(app.combo("Sort"), "Newest (EXIF/File)")
    wait_for(lambda: app.names_shown() == ["a.jpg", "b.jpg", "c.jpg"], "newest first")


def scenario_trash(app):
    for n in ["a.jpg", "b.jpg", "c.jpg", "d.jpg"]:
        make_image(os.path.join(app.folder, n), 200, 150)
    app.open_folder(app.folder)
    app.wait_loaded(4)
    app.choose(app.combo("Sort"), "Name")
    view = app.grid()
    step("right click, Select None")
    app.click(view[0], button=3)
    app.click(app.find("menu item", "Select None"))
    wait_for(lambda: all(not label.startswith("image_") for label in app.labels()), "every image unchecked")
    step("check two images by their check boxes")
    for i in (1, 3):
        check = view[i][0]
        assert check.getRoleName() == "check box" and check.name == f"Include {'abcd'[i]}.jpg", check.name
        assert check.getState().contains(pyatspi.STATE_CHECKABLE)
        app.click(check)
    wait_for(lambda: sum(label.startswith("image_") for label in app.labels()) == 2, "two images checked")
    step("right click a photo that is not checked: the menu names the checked ones")
    app.click(view[2], button=3)
    app.find("menu item", "Open 1st Checked Photo With\u2026", timeout=10)
    app.key("Escape")
    wait_for(lambda: view[2].getState().contains(pyatspi.STATE_FOCUSED), "the photo under the pointer focused")
    assert sum(label.startswith("image_") for label in app.labels()) == 2, app.labels()
    step("Move 2 Checked Photos to Trash, Yes")
    app.click(view[2], button=3)
    app.click(app.find("menu item", "Move 2 Checked Photos to Trash\u2026"))
    question = app.find("alert", None, timeout=10) if True else None
    app.click(app.find("push button", "Yes", root=question))
    trash = os.path.join(app.env["XDG_DATA_HOME"], "Trash", "files")
    wait_for(lambda: os.path.isdir(trash) and sorted(os.listdir(trash)) == ["b.jpg", "d.jpg"], "b.jpg and d.jpg in the trash")
    assert files(app.folder) == ["a.jpg", "c.jpg"], files(app.folder)
    wait_for(lambda: app.grid().childCount == 2, "two images left in the view")


def scenario_terminal(app):
    make_image(os.path.join(app.folder, "a.jpg"), 100, 80)
    app.open_folder(app.folder)
    app.wait_loaded(1)
    step("Control+T")
    app.click(app.grid())
    app.key("ctrl+t")
    wait_for(lambda: os.path.exists(app.terminal_log), "the stand-in terminal to start")
    with open(app.terminal_log, "rb") as f:
        args = f.read().split(b"\0")[:-1]
    assert args == [b"--working-directory=" + app.folder.encode()], args


def scenario_single_instance(app):
    step("start a second instance")
    second = subprocess.Popen([app.binary], env=app.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: second.poll() is not None, "the second instance to hand over and end", timeout=20)
    assert len(app.window_ids()) == 1, app.window_ids()


def scenario_killed_mid_batch(app):
    count = 5000
    base = os.path.join(app.root, "base.jpg")
    make_image(base, 32, 24)
    with open(base, "rb") as f:
        jpeg = f.read()
    before = {}
    for i in range(count):
        name = f"DSC_{i:05d}.JPG"
        # Each file its own content: a decoder stops at the image's end.
        data = jpeg + f"photo {i}".encode()
        with open(os.path.join(app.folder, name), "wb") as f:
            f.write(data)
        before[name] = hashlib.sha256(data).hexdigest()

    def hashes():
        out = {}
        for name in os.listdir(app.folder):
            with open(os.path.join(app.folder, name), "rb") as f:
                out[name] = hashlib.sha256(f.read()).hexdigest()
        return out

    app.open_folder(app.folder)
    wait_for(lambda: app.grid().childCount == count and not app.progress_visible(),
             f"{count} images loaded", timeout=240)
    step("apply, and kill the program as soon as the first files have their new names")
    app.click(app.find("push button", "Apply New Names"))
    renamed = wait_for(lambda: sum(n.startswith("image_") for n in os.listdir(app.folder)), "the batch to start",
                       timeout=60)
    app.kill()
    renamed = sum(n.startswith("image_") for n in os.listdir(app.folder))
    print(f"  killed with {renamed} of {count} renamed", flush=True)
    assert len(os.listdir(app.folder)) == count, len(os.listdir(app.folder))
    step("start again, open the folder: the interrupted batch is reported")
    app.restart()
    app.open_folder(app.folder)
    wait_for(lambda: app.grid().childCount == count and not app.progress_visible(),
             f"{count} images loaded again", timeout=240)
    if renamed < count:
        wait_for(lambda: "A batch in this folder was interrupted" in app.status_text(), "the interrupted batch reported")
        assert f"{renamed} of {count} images were renamed" in app.status_text(), app.status_text()
    step("Undo brings every file back under its old name, content unchanged")
    app.click(app.grid())
    app.key("ctrl+z")
    wait_for(lambda: "Undo Finished." in app.status_text(), "'Undo Finished.'", timeout=120)
    assert hashes() == before, "names or contents differ after the undo"


def make_clip(path, seconds=1, creation_time=None):
    command = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               f"testsrc=size=160x120:rate=10:duration={seconds}", "-c:v", "mpeg4"]
    if creation_time:
        command += ["-metadata", f"creation_time={creation_time}"]
    subprocess.run(command + [path], check=True)


def scenario_phone_and_camera_clips(app):
    """A phone's Live Photos and a motion photo beside a camera's clips:
    every pair renamed under one stem, clips numbered in the shoot, Undo;
    a batch killed halfway leaves no file under a temporary name, and Undo
    after a restart brings every pair back."""
    folder = app.folder
    make_image(os.path.join(folder, "IMG_0001.JPG"), 64, 48, seed=1, mtime=1720080000)
    make_clip(os.path.join(folder, "IMG_0001.MOV"))
    make_image(os.path.join(folder, "IMG_0002.JPG"), 64, 48, seed=2, mtime=1720080100)
    make_clip(os.path.join(folder, "IMG_0002_HEVC.MOV"))
    make_image(os.path.join(folder, "PXL_20240704_081000000.MP.jpg"), 64, 48, seed=3, mtime=1720080600)
    with open(os.path.join(folder, "PXL_20240704_081000000.dng"), "w") as f:
        f.write("raw")
    make_clip(os.path.join(folder, "C0001.MP4"), creation_time="2024-07-04T08:05:00Z")
    with open(os.path.join(folder, "C0001M01.XML"), "w") as f:
        f.write("<xml/>")
    before = file_states(folder)
    app.open_folder(folder)
    app.wait_loaded(4)
    step("a Live Photo's movie is on its still's line; a clip says it is one")
    labels = app.labels()
    assert any("+MOV" in label for label in labels), labels
    assert any("| Video | 0:01 | 160x120 |" in label and "+M01.XML" in label for label in labels), labels
    step("apply img_### oldest first: every pair shares its new stem")
    app.choose(app.combo("Sort"), "Oldest (EXIF/File)")
    app.replace_text(app.find("text", "Pattern"), "img_###")
    app.click(app.find("push button", "Apply New Names"))
    expected = ["img_001.JPG", "img_001.MOV", "img_002.JPG", "img_002.MOV", "img_003.MP4", "img_003M01.XML",
                "img_004.MP.jpg", "img_004.dng"]
    try:
        wait_for(lambda: files(folder) == expected, "the new names", timeout=30)
    except StepFailed:
        raise StepFailed(f"the folder holds {files(folder)}")
    step("Undo gives back every name and byte")
    app.wait_loaded(4)
    app.click(app.find("push button", "Undo"))
    wait_for(lambda: file_states(folder) == before, "the first names", timeout=30)

    step("many Live Photos, the program killed mid-batch: no file under a temporary name")
    for name in list(os.listdir(folder)):
        os.remove(os.path.join(folder, name))
    count = 2500
    still, movie = os.path.join(app.root, "still.jpg"), os.path.join(app.root, "movie.mov")
    make_image(still, 32, 24)
    make_clip(movie)
    with open(still, "rb") as f:
        still_bytes = f.read()
    with open(movie, "rb") as f:
        movie_bytes = f.read()
    for i in range(count):
        for ext, data in ((".JPG", still_bytes), (".MOV", movie_bytes)):
            with open(os.path.join(folder, f"IMG_{i:04d}{ext}"), "wb") as f:
                f.write(data + f"{i}".encode())
    before = file_states(folder)
    app.quit()
    app.restart()
    app.open_folder(folder)
    wait_for(lambda: app.grid().childCount == count and not app.progress_visible(), f"{count} pairs loaded",
             timeout=240)
    app.click(app.find("push button", "Apply New Names"))
    wait_for(lambda: any(n.startswith("img_") for n in os.listdir(folder)), "the batch to start", timeout=60)
    app.kill()
    now = files(folder)
    print(f"  killed with {sum(n.startswith('img_') for n in now)} of {2 * count} files renamed", flush=True)
    assert len(now) == 2 * count, len(now)
    import re
    stray = [n for n in now if not re.fullmatch(r"(IMG_\d{4}|img_\d{3,4})\.(JPG|MOV)", n)]
    assert not stray, stray  # no file under a temporary name
    step("start again: Undo brings every pair back, the one in flight too")
    app.restart()
    app.open_folder(folder)
    # The pair in flight may show as two items until the undo.
    wait_for(lambda: app.grid().childCount in (count, count + 1) and not app.progress_visible(),
             f"{count} pairs again", timeout=240)
    wait_for(lambda: "A batch in this folder was interrupted" in app.status_text(), "the interrupted batch reported")
    app.click(app.grid())
    app.key("ctrl+z")
    wait_for(lambda: file_states(folder) == before, "every pair's first names", timeout=120)


def scenario_slow_card_batch(app):
    """A card whose renames take 25 ms each: the batch shows its progress,
    stops on Escape after a photo, asks before the window closes, and Undo
    brings every file back."""
    count, raws = 200, 60
    before = {}
    for i in range(count):
        name = f"DSC_{i:04d}.JPG"
        make_image(os.path.join(app.folder, name), 16, 12, seed=i)
        if i < raws:
            with open(os.path.join(app.folder, f"DSC_{i:04d}.ARW"), "w") as f:
                f.write(f"raw {i}")
    for name in os.listdir(app.folder):
        with open(os.path.join(app.folder, name), "rb") as f:
            before[name] = hashlib.sha256(f.read()).hexdigest()

    def groups_whole():
        now = set(os.listdir(app.folder))
        moved = 0
        for i in range(count):
            new = f"image_{i + 1:03d}"
            at_new = new + ".JPG" in now
            assert at_new != (f"DSC_{i:04d}.JPG" in now), i
            if i < raws:
                assert (new if at_new else f"DSC_{i:04d}") + ".ARW" in now, f"photo {i} lost its RAW"
            moved += at_new
        assert not [n for n in now if n.startswith(".quillmark-")], now
        return moved

    app.open_folder(app.folder)
    app.wait_loaded(count)
    step("apply: the progress bar counts the photos, with Cancel beside it")
    app.click(app.find("push button", "Apply New Names"))
    bar = wait_for(lambda: app.progress_visible() and app.find_any("progress bar"), "the batch's progress bar")
    app.find("push button", "Cancel")
    values = []
    wait_for(lambda: values.append(bar.queryValue().currentValue) or values[-1] >= 0.3 * bar.queryValue().maximumValue,
             "the batch at 30 %", timeout=60)
    assert values == sorted(values), values
    assert "Moving \u201cDSC_" in app.status_text(), app.status_text()
    step("Escape stops it after the photo in flight")
    app.key("Escape")
    wait_for(lambda: "Cancelled: " in app.status_text(), "'Cancelled: ' in the status bar", timeout=30)
    moved = groups_whole()
    assert f"Cancelled: {moved} of {count} renamed." in app.status_text(), (moved, app.status_text())
    assert 0 < moved < count, moved
    app.wait_loaded(count)
    step("Undo brings those back")
    app.click(app.grid())
    app.key("ctrl+z")
    wait_for(lambda: "Undo Finished." in app.status_text(), "'Undo Finished.'", timeout=60)
    app.wait_loaded(count)
    step("closing the window mid-batch asks; Stop After This Photo leaves it whole and closes")
    app.click(app.find("push button", "Apply New Names"))
    wait_for(lambda: app.progress_visible(), "the batch's progress bar")
    app.key("alt+F4")
    question = app.find("alert", None, timeout=10) or app.find("dialog", "Stop renaming?")
    app.click(app.find("push button", "Stop After This Photo", root=question))
    wait_for(lambda: app.process.poll() is not None, "the program to close", timeout=30)
    moved = groups_whole()
    assert 0 < moved < count, moved
    step("the next start offers Undo of what was done, and it brings every file back")
    app.restart()
    app.open_folder(app.folder)
    app.wait_loaded(count)
    app.click(app.grid())
    app.key("ctrl+z")
    wait_for(lambda: "Undo Finished." in app.status_text(), "'Undo Finished.'", timeout=60)
    hashes = {}
    for name in os.listdir(app.folder):
        with open(os.path.join(app.folder, name), "rb") as f:
            hashes[name] = hashlib.sha256(f.read()).hexdigest()
    assert hashes == before, "names or contents differ after the undo"


def scenario_drag_under_name(app):
    for n in ["b.jpg", "a.jpg", "c.jpg"]:
        make_image(os.path.join(app.folder, n), 200, 150)
    app.open_folder(app.folder)
    app.wait_loaded(3)
    app.replace_text(app.texts()[0], "")
    app.choose(app.combo("Sort"), "Name")
    wait_for(lambda: app.names_shown() == ["a.jpg", "b.jpg", "c.jpg"], "name order")
    step("drag a.jpg past c.jpg")
    view = app.grid()
    x0, y0 = app.center(view[0])
    box = view[2].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x1, y1 = box.x + box.width - 5, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", "1"], check=True)
    for i in range(1, 21):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x0 + (x1 - x0) * i // 20), str(y0 + (y1 - y0) * i // 20)],
                       check=True)
        time.sleep(0.02)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)
    step("the order is Manual now, and a.jpg is last")
    wait_for(lambda: app.value(app.combo("Sort")) == "Manual (Drag & Drop)", "the Manual order")
    wait_for(lambda: app.names_shown() == ["b.jpg", "c.jpg", "a.jpg"], "a.jpg moved to the end")


def scenario_german(app):
    """Under a German locale the program's own texts and GTK's read German."""
    step("the window's controls")
    for role, name in [("push button", "Ordner öffnen"), ("push button", "Umbenennen"),
                       ("push button", "Rückgängig"), ("label", "Öffnen Sie einen Ordner mit Fotos, um zu beginnen"),
                       ("text", "Muster"), ("combo box", "Endung")]:
        app.find(role, name, timeout=10)
    assert app.value(app.combo("Sortierung")) == "Manuell (Ziehen)"
    assert app.value(app.combo("Benennungsart")) == "Fortlaufend"
    step("German's longer words still fit a window of 800 pixels")
    window = app.window_ids()[0]
    subprocess.run(["xdotool", "windowsize", window, "800", "600"], check=True)

    def width():
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True).stdout
        return int(geometry.split("Geometry:")[1].split("x")[0])
    wait_for(lambda: width() == 800, "the window at 800 pixels (its smallest width is more)")

    def overflowing():
        """The first control past the window's right edge, or None."""
        # The frame as the accessibility bus has it takes in the border too.
        right = app.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for role in ("push button", "toggle button", "combo box", "check box", "slider", "text"):
            queue = [app.frame]
            while queue:
                node = queue.pop(0)
                if node.getRoleName() == role and node.getState().contains(pyatspi.STATE_SHOWING):
                    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    if e.x + e.width > right.x + right.width:
                        return (role, node.name, e.x + e.width, right.x + right.width)
                if node.getRoleName() != "layered pane":
                    queue.extend(node[i] for i in range(node.childCount))
        return None
    # The controls' places reach the bus after the window's new size does.
    try:
        wait_for(lambda: overflowing() is None, "every control within the window", timeout=10)
    except StepFailed:
        raise AssertionError(overflowing())
    step("the folder chooser, Cancel")
    app.click(app.find("push button", "Ordner öffnen"))
    dialog = app.find("file chooser", None)
    app.find("push button", "Abbrechen", root=dialog)
    app.find("push button", "Öffnen", root=dialog)
    app.key("Escape")
    wait_for(lambda: app.find_any("file chooser") is None, "the folder chooser to close")
    step("a folder's status")
    shot = time.time() - 3600  # a burst: both of one second
    make_image(os.path.join(app.folder, "IMG_1.JPG"), 200, 150, mtime=shot)
    make_image(os.path.join(app.folder, "IMG_2.JPG"), 200, 150, mtime=shot)
    for name in ("IMG_1.CR2", "notes.txt"):
        with open(os.path.join(app.folder, name), "w") as f:
            f.write(name)
    app.open_folder(app.folder, "Ordner öffnen", "Öffnen")
    app.wait_loaded(2)
    day = time.strftime("%-d", time.localtime(shot))
    assert all(label.split("\n")[-1].startswith(f"{day}. ") and " (Datei) | 200x150 | " in label
               for label in app.labels()), app.labels()
    wait_for(lambda: "2 Fotos (1 zugehörige Datei dabei); 1 andere Datei nicht angezeigt" in app.status_text(),
             "the folder's status in German")
    step("the context menu")
    app.click(app.grid(), button=3)
    app.find("menu item", "Alle auswählen", timeout=10)
    app.find("menu item", "2 angehakte Fotos in den Papierkorb verschieben\u2026", timeout=10)
    app.key("Escape")
    step("a batch's report, then a pattern whose fields two photos share")
    app.click(app.find("push button", "Umbenennen"))
    wait_for(lambda: "Umbenennen abgeschlossen." in app.status_text(), "the batch's report")
    app.wait_loaded(2)
    app.replace_text(app.find("text", "Muster"), "{date:%Y%m%d_%H%M%S}")
    wait_for(lambda: "1 Foto teilt eine Sekunde mit einem anderen: es bekommt _1" in app.status_text(),
             "the shared second in German")
    assert "Umbenennen abgeschlossen." not in app.status_text(), app.status_text()
    app.screenshot("german.png")


def scenario_remembers_and_opens_what_it_is_given(app):
    """Settings come back at the next launch; a folder named on the command
    line, or handed to the running window, opens without the chooser."""
    make_image(os.path.join(app.folder, "b.jpg"), 200, 150)
    make_image(os.path.join(app.folder, "a.jpg"), 200, 150)
    step("set the naming, the sort and the zoom away from their defaults")
    app.replace_text(app.find("text", "Pattern"), "wedding_##")
    app.replace_text(app.find("spin button", "Start number"), "7")
    app.key("Tab")
    app.click(app.find("check box", "Number per day"))
    app.choose(app.combo("Sort"), "Name")
    app.choose(app.combo("Extension"), "lower")
    app.find("slider", "Zoom").queryValue().currentValue = 300
    time.sleep(1)  # settings are written half a second after the last change
    app.quit()
    step("started again: each is back")
    app.restart()
    assert app.find("text", "Pattern").queryText().getText(0, -1) == "wedding_##"
    assert app.find("spin button", "Start number").queryValue().currentValue == 7
    assert app.find("check box", "Number per day").getState().contains(pyatspi.STATE_CHECKED)
    assert app.value(app.combo("Sort")) == "Name"
    assert app.value(app.combo("Extension")) == "lower"
    assert app.find("slider", "Zoom").queryValue().currentValue == 300
    step("a garbled settings file: the defaults, a note, no crash")
    app.quit()
    settings = os.path.join(app.env["XDG_CONFIG_HOME"], "quillmark", "settings.ini")
    assert os.path.exists(settings), settings
    with open(settings, "wb") as f:
        f.write(b"\xff[Window\nPattern=\x00\x01 = = =\n")
    app.restart()
    assert app.find("text", "Pattern").queryText().getText(0, -1) == "image_###"
    with open(app.log_path) as log:
        assert "settings" in log.read(), "no note of the garbled settings"
    app.quit()
    step("quillmark FOLDER opens it at once")
    app.restart(app.folder)
    app.wait_loaded(2)
    assert app.names_shown() == ["image_001.jpg", "image_002.jpg"], app.labels()
    assert app.find_any("file chooser") is None
    step("a second quillmark FILE hands the file's folder to the running window, the file focused")
    other = os.path.join(app.root, "other")
    os.makedirs(other)
    for n in ("x.jpg", "y.jpg", "z.jpg"):
        make_image(os.path.join(other, n), 120, 90)
    second = subprocess.run([app.binary, os.path.join(other, "y.jpg")], env=app.env, timeout=30)
    assert second.returncode == 0, second.returncode
    app.wait_loaded(3)
    assert len(app.window_ids()) == 1, app.window_ids()
    wait_for(lambda: app.grid()[1].getState().contains(pyatspi.STATE_FOCUSED), "y.jpg focused")
    step("the desktop entry takes a folder")
    link = os.path.join(app.bin, "quillmark")
    os.symlink(os.path.abspath(app.binary), link)
    entry = os.path.join(os.path.dirname(os.path.abspath(app.binary)), "org.quillmark.Quillmark.desktop")
    launched = subprocess.run(["gio", "launch", entry, app.folder], env=app.env, timeout=30)
    assert launched.returncode == 0, launched.returncode
    app.wait_loaded(2)
    step("a path that is not there: the window says so")
    subprocess.run([app.binary, os.path.join(app.root, "gone")], env=app.env, timeout=30)
    wait_for(lambda: "Cannot open" in app.status_text() and "gone" in app.status_text(), "a plain message")


def scenario_presets(app):
    """A preset saved through its menu and dialog gives back the labels it
    was saved with, in this run and the next."""
    for n in ("b.jpg", "a.jpg"):
        make_image(os.path.join(app.folder, n), 200, 150)
    app.open_folder(app.folder)
    app.wait_loaded(2)
    app.replace_text(app.find("text", "Pattern"), "wedding_##")
    wait_for(lambda: app.names_shown() == ["wedding_01.jpg", "wedding_02.jpg"], "the pattern's labels")
    saved = app.labels()
    step("Presets, Save Preset…, a name, Save")
    app.click(app.find("toggle button", "Presets"))
    app.click(app.find("menu item", "Save Preset\u2026"))
    dialog = app.find("dialog", "Save Preset")
    app.replace_text(app.find("text", "Preset name", root=dialog), "Wedding")
    app.click(app.find("push button", "Save", root=dialog))
    wait_for(lambda: "Preset \u201cWedding\u201d saved." in app.status_text(), "the preset saved")
    step("another pattern, then the preset from the menu")
    app.replace_text(app.find("text", "Pattern"), "x_#")
    wait_for(lambda: app.names_shown()[0] == "x_1.jpg", "the other pattern's labels")
    app.click(app.find("toggle button", "Presets"))
    app.click(app.find("menu item", "Wedding"))
    wait_for(lambda: app.labels() == saved, "the preset's labels again")
    step("the preset is there at the next launch")
    app.quit()
    app.restart(app.folder)
    app.wait_loaded(2)
    app.click(app.find("toggle button", "Presets"))
    app.find("menu item", "Wedding", timeout=10)
    app.key("Escape")


def changed_share(a, b):
    """How much of two equally sized pictures differs."""
    if len(a) != len(b) or not a:
        return 1.0
    step = 37  # a sample is enough to tell a drawn view from an empty one
    samples = range(0, len(a), step)
    return sum(a[i] != b[i] for i in samples) / len(samples)


def scenario_screen_without_assistive_technology(app):
    """With assistive technology off, labels change the quiet way: what the
    screen shows must still be every thumbnail and every new label."""
    for i in range(6):
        make_image(os.path.join(app.folder, f"p{i}.jpg"), 320, 240, seed=i)
    view = app.grid()
    empty = app.pixels(view)
    app.open_folder(app.folder)
    wait_for(lambda: view.childCount == 6 and not app.progress_visible(), "six images loaded")
    step("the thumbnails are on the screen")
    wait_for(lambda: changed_share(empty, app.pixels(view)) > 0.05, "thumbnails drawn in the view")
    loaded = app.pixels(view)
    step("a new pattern redraws the labels and keeps the thumbnails")
    app.replace_text(app.texts()[0], "zz_#")
    wait_for(lambda: changed_share(loaded, app.pixels(view)) > 0.0005, "the labels drawn anew")
    assert changed_share(empty, app.pixels(view)) > 0.05, "the view went empty after the label update"
    app.screenshot("without-assistive-technology.png")


def write_exif(path, tags):
    """EXIF tags written by exiv2, the tool a photographer would use."""
    commands = [f"-Mset {key} Ascii {value}" for key, value in tags.items()]
    subprocess.run(["exiv2", *commands, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def exif_time(seconds):
    return time.strftime("%Y:%m:%d %H:%M:%S", time.gmtime(seconds))


def make_two_camera_shoot(folder):
    """Two bodies at one event, 30 photos each, shot interleaved: ten moments
    both shot, and each its own shots besides. Camera B's clock is 1 h 12 min
    fast, and half its photos are RAW+JPEG pairs. Gives the JPEGs' names in
    the true order of shooting."""
    start = calendar.timegm((2024, 7, 4, 14, 0, 0))
    # As at a real event, the moments come at no regular beat.
    moments = [137, 410, 1030, 1290, 2100, 2380, 3150, 3900, 4410, 5230]
    shots = []  # (true time, camera)
    for moment in moments:
        shots += [(start + moment, "A"), (start + moment + 2, "A"), (start + moment + 1, "B")]
    shots += [(start + t, "A") for t in (60, 700, 820, 1600, 1850, 2700, 3400, 4100, 4800, 5400)]
    shots += [(start + t, "B") for t in (250, 300, 560, 900, 1450, 1700, 1990, 2550, 2900, 3050,
                                         3300, 3600, 3750, 4000, 4250, 4600, 4700, 5000, 5100, 5350)]
    counters = {"A": 0, "B": 0}
    named = []
    for true_time, camera in sorted(shots, key=lambda s: (s[1], s[0] * 7919 % 1000)):
        counters[camera] += 1
        if camera == "A":
            name = f"DSC_{counters[camera]:04d}.JPG"
            tags = {"Exif.Image.Make": "NIKON CORPORATION", "Exif.Image.Model": "NIKON Z 6_2",
                    "Exif.Photo.DateTimeOriginal": exif_time(true_time)}
        else:
            name = f"IMG_{counters[camera]:04d}.JPG"
            tags = {"Exif.Image.Make": "Canon", "Exif.Image.Model": "Canon EOS R5",
                    "Exif.Photo.BodySerialNumber": "032021001234",
                    "Exif.Photo.DateTimeOriginal": exif_time(true_time + 4320)}
        path = os.path.join(folder, name)
        make_image(path, 96, 64, seed=len(named))
        write_exif(path, tags)
        if camera == "B" and counters[camera] % 2 == 0:
            with open(path[:-4] + ".CR2", "wb") as raw:
                raw.write(b"II*\x00raw of " + name.encode())
        named.append((true_time, name))
    return [name for _, name in sorted(named)]


def file_states(folder):
    """Each file's bytes and modification time, by its name."""
    states = {}
    for name in files(folder):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            states[name] = (hashlib.sha256(f.read()).hexdigest(), os.stat(path).st_mtime_ns)
    return states


def scenario_camera_clocks(app):
    """Two cameras on one timeline: an offset for the fast one puts the
    photos in the order they were shot, in the names and in the sort, and
    changes no file; it is kept with the folder and read back after a restart."""
    true_order = make_two_camera_shoot(app.folder)
    before = file_states(app.folder)
    app.open_folder(app.folder)
    app.wait_loaded(60)
    app.choose(app.combo("Sort"), "Oldest (EXIF/File)")
    app.replace_text(app.find("text", "Pattern"), "trip_###")
    # With assistive technology off the labels are not read out: what the
    # window did is read from the dialog and from the disk.
    reads_labels = app.assistive
    if reads_labels:
        step("without an offset the fast camera's photos come late")
        wait_for(lambda: app.current_names()[0] == true_order[0], "sorted")
        assert app.current_names() != true_order
    step("the dialog lists both cameras and draws their strips")
    app.key("ctrl+k")
    dialog = wait_for(lambda: app.find("dialog", "Camera Clocks", timeout=0.5), "the Camera Clocks dialog")
    timeline = app.find("drawing area", "Timeline", root=dialog)
    reading = timeline.description
    assert "Canon EOS R5: 30 photos, 15:14 to 16:41" in reading, reading
    assert "NIKON Z 6_2: 30 photos, 14:01 to 15:30" in reading, reading
    entry = app.find("text", "Clock offset of Canon EOS R5", root=dialog)
    step("Suggest finds the fast clock from the moments both shot")
    app.choose(app.find("combo box", "Reference camera", root=dialog), "NIKON Z 6_2")
    app.click(app.find("push button", "Suggest", root=dialog))
    suggestion = wait_for(lambda: app.find("label", root=dialog, contains="line up", timeout=0.5), "a suggestion")
    assert suggestion.name.startswith(("\u22121:12:0", "\u22121:11:5")), suggestion.name
    step("bad offsets leave the order and the labels as they were")
    shown = app.labels() if reads_labels else None
    for bad in ("+25:99", "1h", "", "+400 00:00:00"):
        app.replace_text(entry, bad)
        wait_for(lambda: app.find("label", root=dialog, contains="Write the offset as", timeout=0.5), "a plain message")
        assert timeline.description == reading, bad
        if reads_labels:
            assert app.labels() == shown, bad
    step("-01:12:00 puts every photo where it was shot, live")
    app.replace_text(entry, "-01:12:00")
    if reads_labels:
        wait_for(lambda: app.current_names() == true_order, "the true order")
        assert app.names_shown() == [f"trip_{i:03d}.JPG" for i in range(1, 61)], app.names_shown()
    def message_gone():
        try:
            app.find("label", root=dialog, contains="Write the offset as", timeout=0.2)
            return False
        except StepFailed:
            return True
    wait_for(message_gone, "the message gone")
    reading = timeline.description
    assert "Canon EOS R5: 30 photos, 14:02 to 15:29" in reading, reading
    app.screenshot("camera-clocks.png")
    app.key("Escape")
    wait_for(lambda: app.find_any("dialog") is None, "the dialog closed")
    if reads_labels:
        step("the information line says the corrected time and the offset")
        first_canon = next(i for i, n in enumerate(true_order) if n.startswith("IMG_"))
        assert "| clock \u22121:12:00" in app.labels()[first_canon], app.labels()[first_canon]
    step("Apply: names in the true order, CR2s with their JPEGs, no file's bytes or time changed")
    app.click(app.find("push button", "Apply New Names"))
    wait_for(lambda: "trip_060.JPG" in files(app.folder), "the batch")
    after = file_states(app.folder)
    for i, name in enumerate(true_order, 1):
        new = f"trip_{i:03d}.JPG"
        assert after[new] == before[name], (name, new)
        raw = name[:-4] + ".CR2"
        if raw in before:
            assert after[f"trip_{i:03d}.CR2"] == before[raw], raw
    step("after a restart the offset is back, the order is the same, and Undo restores every name")
    app.quit()
    app.restart(app.folder)
    app.wait_loaded(60)
    app.choose(app.combo("Sort"), "Name")
    app.choose(app.combo("Sort"), "Oldest (EXIF/File)")
    if reads_labels:
        wait_for(lambda: app.current_names() == [f"trip_{i:03d}.JPG" for i in range(1, 61)], "the same order")
    app.key("ctrl+k")
    dialog = wait_for(lambda: app.find("dialog", "Camera Clocks", timeout=0.5), "the dialog again")
    entry = app.find("text", "Clock offset of Canon EOS R5", root=dialog)
    assert entry.queryText().getText(0, -1) == "-01:12:00"
    app.key("Escape")
    app.click(app.find("push button", "Undo"))
    wait_for(lambda: set(files(app.folder)) == set(before), "every name back")
    assert file_states(app.folder) == before


def scenario_regular_expressions_and_camera_names(app):
    """A phone's names rewritten by a regular expression's groups, a bad
    expression refused beside Find, and the camera's names brought back from
    the menu in one batch that Undo takes back."""
    for i, name in enumerate(("PXL_20240101_012612345.jpg", "PXL_20240101_013000001.jpg")):
        make_image(os.path.join(app.folder, name), 120, 90, seed=i)
    before = file_states(app.folder)
    app.open_folder(app.folder)
    app.wait_loaded(2)
    step("Replace, with a regular expression and its groups")
    app.choose(app.combo("Naming mode"), "Replace")
    app.click(app.find("check box", "Regular expression"))
    app.replace_text(app.find("text", "Replace with"), r"\1-\2")
    app.replace_text(app.find("text", "Find"), r"PXL_(\d{8})_(\d{6})\d*")
    wait_for(lambda: app.names_shown() == ["20240101-012612.jpg", "20240101-013000.jpg"], "the new names")
    step("an expression that does not compile says why, and the labels stay")
    find = app.find("text", "Find")
    app.key("End")
    app.type("(")
    wait_for(lambda: find.queryText().getText(0, -1).endswith("*("), "the field to read the bad expression")
    wait_for(lambda: app.find("label", contains="cannot be used", timeout=0.5), "a plain message beside Find")
    assert app.names_shown() == ["20240101-012612.jpg", "20240101-013000.jpg"], app.names_shown()
    app.key("BackSpace")
    app.click(app.find("push button", "Apply New Names"))
    wait_for(lambda: files(app.folder) == ["20240101-012612.jpg", "20240101-013000.jpg"], "the batch")
    step("Restore Camera Names from the menu brings the phone's names back")
    app.wait_loaded(2)
    view = app.grid()
    app.click(view[0], button=3)
    app.click(app.find("menu item", "Restore the Camera Names of 2 Checked Photos"))
    wait_for(lambda: file_states(app.folder) == before, "the camera's names")
    step("Undo takes the restore back")
    app.wait_loaded(2)
    app.click(app.find("push button", "Undo"))
    wait_for(lambda: files(app.folder) == ["20240101-012612.jpg", "20240101-013000.jpg"], "the names of the batch")


SCENARIOS = {
    "open_folder": scenario_open_folder,
    "rename_and_undo": scenario_rename_and_undo,
    "replace_conflict": scenario_replace_conflict,
    "sort": scenario_sort,
    "trash": scenario_trash,
    "terminal": scenario_terminal,
    "single_instance": scenario_single_instance,
    "killed_mid_batch": scenario_killed_mid_batch,
    "slow_card_batch": scenario_slow_card_batch,
    "phone_and_camera_clips": scenario_phone_and_camera_clips,
    "phone_and_camera_clips_without_assistive_technology": scenario_phone_and_camera_clips,
    "slow_card_batch_without_assistive_technology": scenario_slow_card_batch,
    "drag_under_name": scenario_drag_under_name,
    "screen_without_assistive_technology": scenario_screen_without_assistive_technology,
    "german": scenario_german,
    "remembers_and_opens_what_it_is_given": scenario_remembers_and_opens_what_it_is_given,
    "presets": scenario_presets,
    "camera_clocks": scenario_camera_clocks,
    "camera_clocks_without_assistive_technology": scenario_camera_clocks,
    "regular_expressions_and_camera_names": scenario_regular_expressions_and_camera_names,
}

LANGUAGES = {"german": "de_DE"}

# Run with the tests' fault shim preloaded, and the rule it is given.
SLOW_RENAMES = {"slow_card_batch": "/DSC_:25", "slow_card_batch_without_assistive_technology": "/DSC_:25"}

# Run with assistive technology off; the others run with it on, as a screen
# reader has it.
WITHOUT_ASSISTIVE = {"screen_without_assistive_technology", "camera_clocks_without_assistive_technology",
                     "phone_and_camera_clips_without_assistive_technology",
                     "slow_card_batch_without_assistive_technology"}


def main():
    binary, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    chosen = sys.argv[3:] or list(SCENARIOS)
    passed = failed = 0
    for name in chosen:
        print(f"scenario {name}", flush=True)
        app = App(binary, artifacts, name, assistive=name not in WITHOUT_ASSISTIVE, language=LANGUAGES.get(name))
        if name in SLOW_RENAMES:
            app.slow_renames(SLOW_RENAMES[name])
        try:
            app.start()
            SCENARIOS[name](app)
            passed += 1
            print(f"  ok", flush=True)
        except (StepFailed, AssertionError, Exception) as error:
            failed += 1
            shot = app.screenshot(f"{name}-failure.png")
            print(f"  FAILED: {type(error).__name__}: {error}", flush=True)
            traceback.print_exc()
            print(f"  screenshot: {shot}; program output: {app.log_path}", flush=True)
        finally:
            app.stop()
    print(f"e2e: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

"""The program's window as a screen reader sees it, through AT-SPI: a whole update driven
by accessibility actions alone.

Started by atspi_test.sh inside a private D-Bus session (which starts the accessibility bus
on demand): this script starts its own Xvfb, runs the program in its window against one simulated printer on
the virtual clock, and then finds every control by its accessible name and role, presses
the buttons with their actions, reads the model, the versions and the bars' values, and
finds the completion alert by its role. Every wait is a poll with a deadline.

Usage: atspi_test.py FLUSHUTIL WORK_FOLDER
"""
import json
import os
import struct
import subprocess
import sys
import time

import pyatspi

PROGRAM, WORK = sys.argv[1], sys.argv[2]
TITLE = "Printer Firmware Update"  # the window's title
APPLICATION = "flushutil"  # the application's accessible name: the program's
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAILED:", what, flush=True)


def wait_for(what, find, limit=30.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # an object that went away while it was read: look again
            found = None
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def firmware(path, model, version, data_size, flush_time):
    """A one-model firmware file: magic 9365, header 68, the data as a pattern."""
    header = struct.pack("<IIII", 9365, 68, data_size, 1)
    header += model.encode().ljust(32, b"\0") + version.encode().ljust(8, b"\0")
    header += struct.pack("<III", 1, flush_time, 0x0107)
    with open(path, "wb") as f:
        f.write(header + bytes(i % 251 for i in range(data_size)))


def walk(acc, depth=0):
    if acc is None or depth > 40:
        return
    yield acc
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APPLICATION:
            return app
    return None


def find(app, role, name=None):
    """The first object of this role (and name): hidden widgets are not in the tree."""
    for acc in walk(app):
        if acc.getRoleName() == role and (name is None or acc.name == name):
            return acc
    return None


def sensitive(acc):
    return acc is not None and acc.getState().contains(pyatspi.STATE_SENSITIVE)


def labelled_by(acc):
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i) for i in range(relation.getNTargets())]
    return []


def value_of(app, caption):
    """The read-only value labelled by `caption`: its text, read as a screen reader does."""
    for acc in walk(app):
        if acc.getRoleName() != "label":
            continue
        if not any(t.name == caption for t in labelled_by(acc)):
            continue  # not labelled by that caption (the caption itself, or another text)
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    return None


def start_xvfb():
    """An Xvfb server on the first free display number from 90 on, once it accepts
    connections (its socket is there); the process and the display's name."""
    for n in range(90, 200):
        if os.path.exists("/tmp/.X%d-lock" % n):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        end = time.monotonic() + 10
        while time.monotonic() < end and xvfb.poll() is None:
            if os.path.exists("/tmp/.X11-unix/X%d" % n):
                return xvfb, ":%d" % n
            time.sleep(0.05)
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()
    raise AssertionError("no Xvfb server started")


def main():
    os.makedirs(WORK, exist_ok=True)
    bundle = os.path.join(WORK, "bundle")
    os.makedirs(bundle, exist_ok=True)
    open(os.path.join(bundle, "flushutil"), "wb").close()
    firmware(os.path.join(bundle, "update.dat"), "ModelA", "1.20", 200000, 20)
    scenario = os.path.join(WORK, "scenario.json")
    with open(scenario, "w") as f:
        json.dump({"printers": [{"serial": "AB12", "model": "ModelA", "version": "1.10"}]}, f)
    transcript = os.path.join(WORK, "atspi.jsonl")

    xvfb, display = start_xvfb()
    processes = [xvfb]
    try:
        env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", GSK_RENDERER="cairo")
        env.pop("NO_AT_BRIDGE", None)
        # The accessibility bus: the session bus starts it for this script (pyatspi asks
        # for it); the program finds it through the same session bus.
        pyatspi.Registry.getDesktop(0)
        program = subprocess.Popen(
            [PROGRAM, "--bundle", os.path.join(bundle, "flushutil"), "--simulate=" + scenario,
             "--virtual-clock", "--ui", "gtk", "--transcript", transcript],
            env=env, stderr=open(os.path.join(WORK, "stderr.txt"), "w"))
        processes.append(program)
        run(program, transcript)
    finally:
        for p in reversed(processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()


def application_names():
    desktop = pyatspi.Registry.getDesktop(0)
    return [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]


def run(program, transcript):
    try:
        app = wait_for("the application named " + APPLICATION, application)
    except AssertionError:
        print("applications on the bus:", application_names(), flush=True)
        raise
    try:
        run_update(app, program, transcript)
    except AssertionError:
        print("what AT-SPI shows:", flush=True)
        for acc in walk(app):
            try:
                print("  %s %r %s" % (acc.getRoleName(), acc.name,
                                      "showing" if acc.getState().contains(pyatspi.STATE_SHOWING) else ""))
            except Exception:
                pass
        raise


def run_update(app, program, transcript):
    window = wait_for("the dialog window", lambda: find(app, "frame", TITLE) or find(app, "window", TITLE))
    print("window:", window.getRoleName(), repr(window.name), flush=True)

    start = wait_for("Start", lambda: find(app, "push button", "Start"))
    check(sensitive(start), "Start can be pressed in READY")
    quit_button = find(app, "push button", "Quit")
    check(quit_button is not None, "the Quit button is found by its name")
    marker = find(app, "label", None)
    check(marker is not None, "labels are exposed")
    start.queryAction().doAction(0)

    # The printer is identified: its model and both versions, each labelled by its caption.
    update = wait_for("Update to be pressable", lambda: (lambda b: b if sensitive(b) else None)(
        find(app, "push button", "Update")))
    model = wait_for("the model", lambda: value_of(app, "Printer model:"))
    check(model == "ModelA", "the model reads ModelA, got %r" % model)
    now = value_of(app, "Firmware in the printer:")
    check(now == "1.10", "the printer's version reads 1.10, got %r" % now)
    new = value_of(app, "Firmware in this update:")
    check(new == "1.20", "the file's version reads 1.20, got %r" % new)

    bars = {}
    for caption in ("Sending firmware:", "Rewriting firmware:"):
        bar = find(app, "progress bar", caption)
        check(bar is not None, "a progress bar is named " + caption)
        if bar is not None:
            check(any(t.name == caption for t in labelled_by(bar)), caption + " labels its bar")
            bars[caption] = bar
    update.queryAction().doAction(0)

    # Both bars move while the update runs; their values are read as percentages.
    seen = {caption: set() for caption in bars}

    def completion_alert():
        for caption, bar in bars.items():
            try:
                seen[caption].add(round(bar.queryValue().currentValue))
            except Exception:
                pass
        return find(app, "alert")

    alert = wait_for("the completion alert by its role", completion_alert, 60)
    print("bars seen:", {k: sorted(v) for k, v in seen.items()}, flush=True)
    check(alert.name == "The printer's firmware has been updated.",
          "the alert's name is its message, got %r" % alert.name)
    for caption, values in seen.items():
        check(any(0 < v <= 100 for v in values), caption + " showed progress through AT-SPI")
        check(all(0 <= v <= 100 for v in values), caption + " stays a percentage")
    ok = wait_for("the alert's OK", lambda: find(alert, "push button", "OK"))
    ok.queryAction().doAction(0)

    finish = wait_for("Finish to be pressable", lambda: (lambda b: b if sensitive(b) else None)(
        find(app, "push button", "Finish")))
    finish.queryAction().doAction(0)
    try:
        status = program.wait(30)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, "the program ends with status 0 after Finish, got %r" % status)

    events = [json.loads(line) for line in open(transcript) if line.strip()]
    values = {18: set(), 20: set()}
    for e in events:
        if e.get("event") == "item" and e.get("item") in values and "value" in e:
            values[e["item"]].add(e["value"])
    for (caption, item) in (("Sending firmware:", 18), ("Rewriting firmware:", 20)):
        unknown = {v for v in seen.get(caption, set()) if v not in values[item] and v != 0}
        check(not unknown, "%s: AT-SPI read only values the program set (%s)" % (caption, unknown))
    check(events and events[-1].get("event") == "exit" and events[-1].get("outcome") == "updated",
          "the transcript ends with an updated exit")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as e:
        FAILURES.append(str(e))
        print("FAILED:", e, flush=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        sys.exit(1)
    print("the update ran through AT-SPI")

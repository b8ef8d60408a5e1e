#!/usr/bin/env python3
"""Reads the window through the accessibility bus, as a screen reader does.

Run under dbus-run-session: starts its own X server, the program, and checks the names, roles
and values a screen reader hears. Arguments: the program, Xvfb.
"""
import os
import subprocess
import sys
import tempfile

import pyatspi


# What the bus tells of a change: an application or a control come or gone, a name, a
# description, a value, a state. Listened for from the start, so that the program, which asks at
# its start which events anyone listens for, sends them all.
EVENTS = ("object:children-changed", "object:property-change", "object:state-changed",
          "object:value-changed", "object:text-changed", "window", "focus")
awaited = [None]  # the wait's holds(), while one waits


def seen(event):
    if awaited[0] is not None and awaited[0]():
        pyatspi.Registry.stop()


def listen():
    pyatspi.Registry.registerEventListener(seen, *EVENTS)


def wait_until(holds):
    """Waits as long as it takes until holds() is true (the test's own limit ends a wait that
    never ends), looking again at each event the bus brings: the events reach this script only
    inside the loop, so one that came after the look before it is dispatched there."""
    if holds():
        return
    awaited[0] = holds
    try:
        pyatspi.Registry.start(gil=False)
    finally:
        awaited[0] = None


def wait_for(what, find):
    """What find() gives once it gives something; what is awaited is said on standard error
    first, so that a test ended by its limit says where."""
    found = [find()]
    if not found[0]:
        print(f"waiting for {what}", file=sys.stderr, flush=True)

        def holds():
            found[0] = find()
            return bool(found[0])

        wait_until(holds)
    return found[0]


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    # Asked afresh each time: a list of applications kept from before one registered, its
    # announcement missed, would never show it.
    desktop.clearCache()
    for app in desktop:
        if app is not None and app.name.lower() == name:
            return app
    return None


def walk(accessible, depth=0):
    yield accessible, depth
    for child in accessible:
        if child is not None:
            yield from walk(child, depth + 1)


def find(app, role, name):
    for node, _ in walk(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def check(app):
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    # The controls a user reaches, each with the role and name a reader announces.
    controls = [("push button", "Render"), ("push button", "Save Pic"), ("push button", "Exit"),
                ("radio button", "Mandelbrot"), ("radio button", "Julia"),
                ("spin button", "MaxIter"), ("text", "Julia Origin X"),
                ("text", "Julia Origin Y"), ("image", "Picture"), ("progress bar", "Progress")]
    for role, name in controls:
        expect(find(app, role, name) is not None, f"no {role} named {name!r}")
    for node, _ in walk(app):
        if node.getRoleName() in ("push button", "radio button", "spin button", "text",
                                  "image", "progress bar"):
            expect(node.name != "", f"an unnamed {node.getRoleName()}")

    # The window is a frame named by its title; the bevels are panels named by what they hold.
    expect(find(app, "frame", "Fractal") is not None, "the window is not a frame named Fractal")
    for name in ("MaxIter", "Julia Origin"):
        expect(find(app, "panel", name) is not None, f"no panel named {name!r}")
    for node, _ in walk(app):
        expect(node.getRoleName() not in ("frame", "filler", "panel") or node.name != "",
               f"an unnamed {node.getRoleName()}")

    deep = find(app, "check box", "Deep zoom")
    expect(deep is not None, "no check box named 'Deep zoom'")
    if deep is not None:
        expect(not deep.getState().contains(pyatspi.STATE_CHECKED), "Deep is on at start")

    spin = find(app, "spin button", "MaxIter")
    if spin is not None:
        expect(spin.childCount == 0, "the spin button has parts of its own in the tree")
        expect(spin.queryValue().currentValue == 30, "the spin button's value is not MaxIter")

    picture = find(app, "image", "Picture")
    progress = find(app, "progress bar", "Progress")
    render = find(app, "push button", "Render")
    if picture is not None and progress is not None and render is not None:
        render.queryAction().doAction(0)
        wait_until(lambda: picture.description == "Mandelbrot set, MaxIter 30")
        expect(picture.description == "Mandelbrot set, MaxIter 30",
               f"after Render the picture says {picture.description!r}")
        expect(progress.queryValue().currentValue == 100,
               f"after Render the progress bar says {progress.queryValue().currentValue}")

    # Deep on through the check box's own action, then a drag: the picture tells how deep.
    if deep is not None and picture is not None and render is not None:
        deep.queryAction().doAction(0)
        wait_until(lambda: deep.getState().contains(pyatspi.STATE_CHECKED))
        expect(deep.getState().contains(pyatspi.STATE_CHECKED), "its action did not turn Deep on")
        # A drag from the view on screen, now taken exactly.
        x, y, _, _ = picture.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for at in ((100, 80, "mousedown"), (200, 160, "mouseup")):
            subprocess.run(["xdotool", "mousemove", str(x + at[0]), str(y + at[1]), at[2], "1"],
                           check=True)
        heard = "Mandelbrot set, MaxIter 30, magnified \u00d75"
        wait_until(lambda: picture.description == heard)
        expect(picture.description == heard,
               f"after a deep drag the picture says {picture.description!r}")

        # The picture takes the keyboard; + zooms about its centre, and the reader hears how far.
        picture.queryComponent().grabFocus()
        wait_for("the picture's focus", lambda: picture.getState().contains(pyatspi.STATE_FOCUSED))
        subprocess.run(["xdotool", "key", "plus"], check=True)
        heard = "Mandelbrot set, MaxIter 30, magnified \u00d710"
        wait_until(lambda: picture.description == heard)
        expect(picture.description == heard,
               f"after + on the picture it says {picture.description!r}")
        failures += check_colours(app, picture, heard)
    return failures


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


def check_colours(app, picture, heard):
    """Ctrl+K opens the colour panel: each control named or labelled; a choice tells the picture."""
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    subprocess.run(["xdotool", "key", "ctrl+k"], check=True)
    panel = wait_for("the colour panel", lambda: next(
        (node for node, _ in walk(app) if node.getRoleName() == "dialog" and node.name == "Colours"
         and node.getState().contains(pyatspi.STATE_SHOWING)), None))
    # A combo box is named by its choice and labelled by its caption, as readers announce it.
    for name, label in (("Default rule", "Colouring:"), ("None", "Palette:")):
        combo = find(panel, "combo box", name)
        expect(combo is not None, f"no combo box {name!r} in the panel")
        if combo is not None:
            expect(labelled_by(combo) == label, f"the combo box {name!r} is labelled "
                   f"{labelled_by(combo)!r}")
    for role, name in (("spin button", "Density"), ("spin button", "Offset"),
                       ("push button", "Open palette file"), ("push button", "Close")):
        expect(find(panel, role, name) is not None, f"no {role} named {name!r} in the panel")
    colouring = find(panel, "combo box", "Default rule")
    if colouring is not None:
        colouring.queryComponent().grabFocus()
        wait_for("the colouring's focus",
                 lambda: colouring.getState().contains(pyatspi.STATE_FOCUSED))
        subprocess.run(["xdotool", "key", "Down"], check=True)
        smooth = heard + ", coloured smoothly by the classic palette"
        wait_until(lambda: picture.description == smooth)
        expect(picture.description == smooth,
               f"after Smooth in the panel the picture says {picture.description!r}")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for("the panel put away", lambda: not panel.getState().contains(pyatspi.STATE_SHOWING))
    return failures


def check_location(app):
    """Opened with a location: Deep is on, and the picture tells how far it is magnified."""
    failures = []
    deep = wait_for("the Deep box", lambda: find(app, "check box", "Deep zoom"))
    picture = find(app, "image", "Picture")
    heard = "Mandelbrot set, MaxIter 400, magnified \u00d72.7e8"
    wait_until(lambda: picture.description == heard)
    if picture.description != heard:
        failures.append(f"at the location the picture says {picture.description!r}")
    if not deep.getState().contains(pyatspi.STATE_CHECKED):
        failures.append("a location does not turn Deep on")
    return failures


def check_note(app):
    """Deep off past what doubles reach: the note over the picture is an alert with its text."""
    failures = []
    deep = wait_for("the Deep box", lambda: find(app, "check box", "Deep zoom"))
    picture = find(app, "image", "Picture")
    wait_for("the deep picture", lambda: "magnified" in picture.description)
    deep.queryAction().doAction(0)
    note = wait_for("a note over the picture",
                    lambda: next((node for node, _ in walk(app) if node.getRoleName() == "alert"
                                  and node.getState().contains(pyatspi.STATE_SHOWING)), None))
    heard = "This view is deeper than the default arithmetic reaches."
    if not note.name.startswith(heard):
        failures.append(f"the note is named {note.name!r}")
    if note.description != note.name:
        failures.append(f"the note's description is {note.description!r}")

    # A drag from there collapses a side of the view: a new note says so.
    x, y, _, _ = picture.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for at in ((100, 80, "mousedown"), (200, 160, "mouseup")):
        subprocess.run(["xdotool", "mousemove", str(x + at[0]), str(y + at[1]), at[2], "1"],
                       check=True)
    heard = "This view is finer than the default arithmetic resolves: a whole side"
    wait_until(lambda: note.name.startswith(heard))
    if not note.name.startswith(heard):
        failures.append(f"after a drag past the floor the note is named {note.name!r}")
    return failures


def run(program, env, arguments, checks):
    window = subprocess.Popen([program] + arguments, env=env)
    try:
        app = wait_for("the program on the accessibility bus", lambda: application("fractal"))
        wait_for("the window's controls", lambda: find(app, "push button", "Render"))
        failures = checks(app)
        if failures:
            for node, depth in walk(app):
                print("  " * depth + f"{node.getRoleName()} {node.name!r} {node.description!r}")
            sys.exit("FAIL: " + "; ".join(failures))
    finally:
        window.terminate()
        window.wait()
        # The next run's application appears only once this one has left the bus.
        wait_for("the program to leave the bus", lambda: application("fractal") is None)


def main():
    program, xvfb = sys.argv[1], sys.argv[2]
    read, write = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[write])
    os.close(write)
    display = ":" + os.read(read, 16).decode().strip()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    os.environ["DISPLAY"] = display  # for xdotool, which drags as a user would
    listen()
    try:
        run(program, env, [], check)
        with tempfile.TemporaryDirectory() as folder:
            location = os.path.join(folder, "place.kfr")
            with open(location, "w") as out:
                out.write("Re: -0.743643887037158704752191506114774\n"
                          "Im: 0.131825904205311970493132056385139\n"
                          "Zoom: 4.5E8\nIterations: 400\n")
            run(program, env, [location], check_location)
            with open(location, "w") as out:
                out.write("Re: -0.743643887037158704752191506114774\n"
                          "Im: 0.131825904205311970493132056385139\n"
                          "Zoom: 1E25\nIterations: 60\n")
            run(program, env, [location], check_note)
        print("PASS")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()

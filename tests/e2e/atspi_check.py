#!/usr/bin/python3
"""What a screen reader finds of the running program over AT-SPI.

Run by atspi_test.sh on the program's own accessibility bus, once a project
is loaded (the Sun-Earth example). Every step has a time bound; a failure
says what was found instead. Exits 0 when all holds, 1 otherwise.

  atspi_check.py EXPECTED_Y2
"""
import sys
import time

import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Each call to the program waits at most this long (ms); the program's
# first answer may take longer on a busy machine.
Atspi.set_timeout(8000, 20000)
# The interfaces are read the way every pyatspi reader still reads them.
warnings.simplefilter("ignore", DeprecationWarning)

# Every push button a reader must find, by window caption: its name and
# its description (the button's tooltip).
BUTTONS = {
    "ZORVANT MAIN dialog": [
        ("START", "START"),
        ("STOP/PAUSE", "STOP/PAUSE"),
        ("Show DATA dialog", "Show DATA dialog"),
        ("Show IMPULSE dialog", "Show IMPULSE dialog"),
        ("Show TIME dialog", "Show TIME dialog"),
        ("Show VIEW dialog", "Show VIEW dialog"),
        ("Show ORBIT dialog", "Show ORBIT dialog"),
        ("Show TIMELINE dialog", "Show TIMELINE dialog"),
        ("Show MANOEUVRE dialog", "Show MANOEUVRE dialog"),
        ("Look to (0,0,0)", "Look to (0,0,0)"),
        ("Look to OBJECT 1", "Look to OBJECT 1"),
        ("Look to OBJECT 2", "Look to OBJECT 2"),
        ("Change FPS (frames per second)", "Change FPS (frames per second)"),
        ("THEME CHANGE", "THEME CHANGE"),
        ("FULL SCREEN", "FULL SCREEN"),
        ("END PROGRAM", "END PROGRAM"),
    ],
    "DATA dialog - ": [
        ("Load Project", "Load Project"),
        ("Save Project", "Save Project"),
        ("Reset Project", "Reset Project"),
        ("UPDATE PROJECT DATA", "Update"),
        ("Hide DATA Dialog", "Hide DATA Dialog"),
    ],
    "IMPULSE dialog": [
        ("Apply Impulse to OBJECT 1", "Apply Impulse to OBJECT 1"),
        ("Apply Impulse to OBJECT 2", "Apply Impulse to OBJECT 2"),
        ("Hide IMPULSE Dialog", "Hide IMPULSE Dialog"),
    ],
    "TIME dialog": [
        ("Show time in microSECONDS", "Show time in microSECONDS"),
        ("Show time in SECONDS", "Show time in SECONDS"),
        ("Show time in HOURS", "Show time in HOURS"),
        ("Show time in DAYS", "Show time in DAYS"),
        ("Show time in YEARS", "Show time in YEARS"),
        ("Reset TIME to 0", "Reset TIME to 0"),
        ("Hide TIME Dialog", "Hide TIME Dialog"),
    ],
    "VIEW dialog": [
        ("Load Image OBJECT 1", "Load Image"),
        ("Load Image OBJECT 2", "Load Image"),
        ("Update TRAIL POINTS", "Update TRAIL POINTS"),
        ("Update SPHERE SCALE", "Update SPHERE SCALE"),
        ("Show AXIS", "Show AXIS"),
        ("Show LINES from (0,0,0,) to OBJECTS", "Show LINES from (0,0,0,) to OBJECTS"),
        ("Show TRAILS", "Show TRAILS"),
        ("Show SPHERE", "Show SPHERE"),
        ("Show EXACT orbit", "Show EXACT orbit (the ghost of the exact two-body motion)"),
        ("Hide VIEW Dialog", "Hide VIEW Dialog"),
    ],
    "ORBIT dialog": [
        ("Slower pace", "Slower pace"),
        ("Faster pace", "Faster pace"),
        ("Hide ORBIT Dialog", "Hide ORBIT Dialog"),
    ],
    "TIMELINE dialog": [
        ("GO ON FROM HERE", "Go on from here: run again from the moment shown, dropping what came after it"),
        ("Hide TIMELINE Dialog", "Hide TIMELINE Dialog"),
    ],
    "ACCURACY STUDY": [
        ("RUN", "Run the study of the time steps and the time in the fields"),
        ("CANCEL", "Stop the study: no further run begins"),
        ("EXPORT CSV", "Export the study as CSV, one row per time step"),
        ("SAVE PNG", "Save the chart as a PNG picture"),
        ("Hide ACCURACY STUDY", "Hide ACCURACY STUDY"),
    ],
}

# Fields a reader must find by name, with the panel they are on.
FIELDS = ["dt (s)", "Viewer Distance (m)"] + [
    "OBJECT %d %s" % (body, column)
    for body in (1, 2)
    for column in ("X (m)", "Y (m)", "Z (m)", "VX (m/s)", "VY (m/s)", "VZ (m/s)", "m (kg)", "RO (kg/m3)")
] + ["IMPULSE VX (m/s)", "IMPULSE VY (m/s)", "IMPULSE VZ (m/s)", "IMPULSE m (kg)", "TRAIL POINTS", "SPHERE SCALE"
   ] + ["dt from (s)", "to (s)", "values", "over (s)"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def until(what, condition, seconds):
    """Polls condition until it gives something true; fails naming what."""
    end = time.monotonic() + seconds
    last = None
    while True:
        try:
            last = condition()
        except gi.repository.GLib.Error as e:  # a call that timed out or a gone object
            last = None
            print("  (%s: %s)" % (what, e.message), file=sys.stderr)
        if last:
            return last
        if time.monotonic() > end:
            fail("%s: not within %d s" % (what, seconds))
            return None
        time.sleep(0.1)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "zorvant":
            return app
    return None


def walk(node, depth=0):
    yield node
    if depth > 8:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def windows(app):
    return {w.get_name(): w for w in (app.get_child_at_index(i) for i in range(app.get_child_count())) if w}


def window(app, caption):
    """The window whose caption is caption (or starts with it, ending in ' - ')."""
    for name, w in windows(app).items():
        if name == caption or (caption.endswith(" - ") and name.startswith(caption)):
            return w
    return None


def states(node):
    return node.get_state_set()


def text_of(node):
    t = node.get_text_iface()
    return t.get_text(0, t.get_character_count()) if t else None


def named(root, role, name):
    for node in walk(root):
        if node.get_role() == role and node.get_name() == name:
            return node
    return None


def value(root, name):
    """The label named name that shows a value (its text readable), not its caption."""
    for node in walk(root):
        if node.get_role() == Atspi.Role.LABEL and node.get_name() == name and node.get_text_iface():
            return node
    return None


def press(node):
    action = node.get_action_iface()
    for i in range(action.get_n_actions()):
        if action.get_action_name(i) == "Press":
            return action.do_action(i)
    fail("%s has no Press action" % node.get_name())
    return False


def main():
    expected_y2 = sys.argv[1]
    app = until("the program on the accessibility bus", application, 30)
    if not app:
        return 1
    # Windows keep their captions.
    got = until("every window", lambda: len([c for c in BUTTONS if window(app, c)]) == len(BUTTONS) and True, 20)
    if not got:
        print("windows: %s" % sorted(windows(app)), file=sys.stderr)
        return 1
    if not window(app, "ZORVANT"):
        fail("no window \"ZORVANT\" (the view's host): %s" % sorted(windows(app)))

    # The hidden panels shown by their bar buttons' press, as a reader would.
    bar = window(app, "ZORVANT MAIN dialog")
    for caption in ("IMPULSE dialog", "TIME dialog", "ORBIT dialog", "TIMELINE dialog"):
        press(named(bar, Atspi.Role.PUSH_BUTTON, "Show " + caption))
        until("%s shown" % caption, lambda: states(window(app, caption)).contains(Atspi.StateType.SHOWING), 10)

    # Every button by name and role, with its tooltip as description and a press.
    for caption, buttons in BUTTONS.items():
        w = window(app, caption)
        found = {n.get_name(): n for n in walk(w) if n.get_role() == Atspi.Role.PUSH_BUTTON}
        for name, description in buttons:
            node = found.get(name)
            if node is None:
                fail("%s: no push button \"%s\" (found %s)" % (caption, name, sorted(found)))
                continue
            if node.get_description() != description:
                fail("%s: \"%s\" described as \"%s\", not \"%s\"" % (caption, name, node.get_description(), description))
            action = node.get_action_iface()
            names = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
            if "Press" not in names:
                fail("%s: \"%s\" has actions %s, no Press" % (caption, name, names))
        extra = set(found) - {n for n, _ in buttons}
        if extra:
            fail("%s: push buttons nobody expected: %s" % (caption, sorted(extra)))
    print("buttons: %d found by name and role" % sum(len(b) for b in BUTTONS.values()), file=sys.stderr)

    # Every field by its row and column; a DATA field read by its name.
    for name in FIELDS:
        if not named(app, Atspi.Role.TEXT, name):
            fail("no text field \"%s\"" % name)
    data = window(app, "DATA dialog - ")
    y2 = named(data, Atspi.Role.TEXT, "OBJECT 2 Y (m)")
    if y2 is None:
        return 1
    if text_of(y2) != expected_y2:
        fail("\"OBJECT 2 Y (m)\" reads \"%s\", expected \"%s\"" % (text_of(y2), expected_y2))
    print("OBJECT 2 Y (m) reads %s" % text_of(y2), file=sys.stderr)

    # Labelled values: the time display and the ORBIT figures by name.
    time_display = value(window(app, "TIME dialog"), "Elapsed TIME")
    if time_display is None or text_of(time_display) is None:
        fail("no readable label \"Elapsed TIME\"")
    orbit = window(app, "ORBIT dialog")
    period = value(orbit, "T (s)")
    steps = value(orbit, "steps")
    if period is None or steps is None:
        fail("the ORBIT figures \"T (s)\" and \"steps\" are not labelled values")
        return 1
    if not (text_of(period) or "").endswith("e7"):
        fail("\"T (s)\" of the Sun-Earth orbit reads \"%s\"" % text_of(period))
    print("T (s) reads %s, steps %s" % (text_of(period), text_of(steps)), file=sys.stderr)
    # The figures against the exact motion, the phase in the TIME unit (seconds here).
    exact = {name: value(orbit, name) for name in ("pos. error (m)", "pos. error / r", "phase (s)")}
    for name, node in exact.items():
        if node is None or text_of(node) is None:
            fail("the ORBIT figure \"%s\" is not a labelled value" % name)
            return 1

    # START pressed by its action: the run starts (START greyed, the body
    # moves in its field, the steps count) and STOP/PAUSE ends it.
    start = named(bar, Atspi.Role.PUSH_BUTTON, "START")
    stop = named(bar, Atspi.Role.PUSH_BUTTON, "STOP/PAUSE")
    if not states(start).contains(Atspi.StateType.SENSITIVE):
        fail("START is greyed before the run")
    press(start)
    until("START greyed once pressed", lambda: not states(start).contains(Atspi.StateType.SENSITIVE), 10)
    until("the body moving in \"OBJECT 2 Y (m)\"", lambda: text_of(y2) != expected_y2, 15)
    until("the steps counted on the ORBIT panel", lambda: text_of(steps) not in (None, "-", "0"), 15)
    end_program = named(bar, Atspi.Role.PUSH_BUTTON, "END PROGRAM")
    if states(end_program).contains(Atspi.StateType.SENSITIVE):
        fail("END PROGRAM is not greyed during the run")
    print("the run started: OBJECT 2 Y (m) reads %s, steps %s" % (text_of(y2), text_of(steps)), file=sys.stderr)
    press(stop)
    until("START back once STOP/PAUSE is pressed", lambda: states(start).contains(Atspi.StateType.SENSITIVE), 15)
    until("the position error measured after the run",
          lambda: text_of(exact["pos. error (m)"]) not in (None, "", "-"), 10)
    print("after the run: " + ", ".join("%s %s" % (n, text_of(v)) for n, v in exact.items()), file=sys.stderr)

    # The TIMELINE slider: a slider by name and role over the run's steps,
    # at its last one after STOP; a reader that sets it to 0 brings the
    # run's start back into the fields.
    timeline = window(app, "TIMELINE dialog")
    slider = named(timeline, Atspi.Role.SLIDER, "TIMELINE")
    step_label = value(timeline, "TIMELINE step")
    if slider is None or slider.get_value_iface() is None or step_label is None:
        fail("no slider \"TIMELINE\" with a value, or no label \"TIMELINE step\"")
        return 1
    v = slider.get_value_iface()
    last = until("the slider at the run's last step",
                 lambda: v.get_maximum_value() > 0 and v.get_current_value() == v.get_maximum_value() and
                 text_of(step_label) == "step %d" % v.get_current_value() and v.get_current_value(), 10)
    if v.get_minimum_value() != 0:
        fail("the TIMELINE slider starts at %s, not 0" % v.get_minimum_value())
    print("TIMELINE slider: %s of %s..%s, %s" % (last, v.get_minimum_value(), v.get_maximum_value(),
                                               text_of(step_label)), file=sys.stderr)
    v.set_current_value(0)
    until("the TIMELINE slider at 0 once a reader set it", lambda: v.get_current_value() == 0, 10)
    until("\"TIMELINE step\" reading step 0", lambda: text_of(step_label) == "step 0", 10)
    until("\"OBJECT 2 Y (m)\" back at the run's start", lambda: text_of(y2) == expected_y2, 10)

    # A field that is not a number: Apply Impulse refuses in a box (answered
    # by its OK), and the field's mark is announced as its description.
    impulse = window(app, "IMPULSE dialog")
    vx = named(impulse, Atspi.Role.TEXT, "IMPULSE VX (m/s)")
    vx.get_editable_text_iface().set_text_contents("abc")
    until("\"IMPULSE VX (m/s)\" reading abc", lambda: text_of(vx) == "abc", 10)
    press(named(impulse, Atspi.Role.PUSH_BUTTON, "Apply Impulse to OBJECT 1"))
    box = until("the refusal's box", lambda: window(app, "ZORVANT"), 10) and until(
        "the refusal's box with its OK",
        lambda: next((w for w in windows(app).values() if named(w, Atspi.Role.PUSH_BUTTON, "OK")), None), 10)
    if box:
        press(named(box, Atspi.Role.PUSH_BUTTON, "OK"))
    until("\"IMPULSE VX (m/s)\" described as not a number", lambda: vx.get_description() == "not a number", 10)

    if failures:
        return 1
    # The end, as a reader would do it.
    press(end_program)
    print("ok", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads what a running program shows to screen readers, over AT-SPI.

The end-to-end scripts use it to check texts that xdotool cannot see: labels,
buttons, menu items, field contents. It needs python3-gi, gir1.2-atspi-2.0,
a session bus with the accessibility bus on it (lib.sh: e2e_start_a11y) and,
for Qt programs, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in the program's
environment.

Usage (from a script that sourced lib.sh, `a11y ARGS` runs this file):

  a11y.py apps
      one line per program on the accessibility bus: process id, name
  a11y.py dump [--app APP] [--window TITLE] [--depth N]
      the tree of accessible objects, indented, one per line:
      role "name" [text="..."] [value=...] [description="..."] [states]
  a11y.py find [--app APP] [--window TITLE] [--role ROLE] [--name TEXT]
               [--name-re REGEX] [--text TEXT] [--showing]
      the objects that match every given condition, one per line in the
      format of dump (with the path of names above each); exit 1 if none
  a11y.py wait [the options of find] [--timeout SECONDS] [--gone]
      like find, but asks again every 0.2 s until something matches (with
      --gone: until nothing matches); exit 1 when the time is up (default 10 s)
  a11y.py center [the options of find] [--at TEXT]
      "X Y": the screen position of the middle of the first match, for
      `xdotool mousemove X Y click 1`; with --at, of the first character of
      the first TEXT in the match's text (a place in a document to click
      at); exit 1 if none
  a11y.py extents [the options of find] [--at TEXT]
      "X Y WIDTH HEIGHT": the screen rectangle of the first match; with --at,
      of the characters of the first TEXT in the match's text together
  a11y.py focus [--app APP] [--seconds N]
      listens for N seconds (default 10) and prints each object that gets
      the keyboard focus, in the format of dump, as it gets it. Popup menus
      are no part of the tree (Qt leaves them out); what a screen reader
      learns of their items is this: the item the keyboard moves to
  a11y.py do [the options of find] [--action NAME]
      runs an action of the first match (by default its first one, e.g.
      "Press" of a button or menu item); exit 1 if none matches or it has no
      such action. An action that opens a modal window is answered only
      when that window closes; after 2 s without an answer it counts as done

APP is a process id (all digits) or a part of the program's accessible name;
without --app every program on the bus is read. TITLE is a part of a top-level
window's name (its title). ROLE is an AT-SPI role name as dump prints it
("label", "push button", "dialog", "menu item", ...). --name and --text
compare exactly (Qt leaves out the "&" of a mnemonic: "&Info..." is named
"Info..."); --name-re searches the name with a Python regular expression.
--showing keeps only objects that are on screen.
"""

import argparse
import re
import signal
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Some of the calls used here are marked deprecated in newer bindings
# without a replacement in the ones Debian 12 ships.
warnings.filterwarnings("ignore", category=DeprecationWarning)

MAX_DEPTH = 64


def _safe(call, default=None):
    try:
        return call()
    except Exception:  # objects may go away while they are read
        return default


def role_of(obj):
    return _safe(obj.get_role_name, "") or ""


def name_of(obj):
    return _safe(obj.get_name, "") or ""


def interfaces_of(obj):
    return _safe(obj.get_interfaces, []) or []


def text_of(obj):
    """The text of an object with the text interface, else None."""
    if "Text" not in interfaces_of(obj):
        return None
    count = _safe(lambda: Atspi.Text.get_character_count(obj), 0)
    return _safe(lambda: Atspi.Text.get_text(obj, 0, count), None)


def value_of(obj):
    if "Value" not in interfaces_of(obj):
        return None
    return _safe(lambda: Atspi.Value.get_current_value(obj))


def states_of(obj):
    state_set = _safe(obj.get_state_set)
    if state_set is None:
        return []
    names = []
    for state in _safe(state_set.get_states, []) or []:
        nick = state.value_nick if hasattr(state, "value_nick") else str(state)
        names.append(nick)
    return names


def describe(obj):
    parts = [role_of(obj), '"%s"' % name_of(obj)]
    text = text_of(obj)
    if text is not None and text != name_of(obj):
        parts.append('text="%s"' % text.replace("\n", "\\n"))
    value = value_of(obj)
    if value is not None:
        parts.append("value=%g" % value)
    description = _safe(obj.get_description, "") or ""
    if description:
        parts.append('description="%s"' % description)
    interesting = [s for s in states_of(obj)
                   if s in ("focused", "checked", "selected", "showing", "enabled", "modal", "default")]
    if interesting:
        parts.append("[" + ",".join(interesting) + "]")
    return " ".join(parts)


def children(obj):
    count = _safe(obj.get_child_count, 0) or 0
    for i in range(count):
        child = _safe(lambda: obj.get_child_at_index(i))
        if child is not None:
            yield child


def applications(app):
    desktop = Atspi.get_desktop(0)
    for candidate in children(desktop):
        if app is None:
            yield candidate
        elif app.isdigit():
            if _safe(candidate.get_process_id) == int(app):
                yield candidate
        elif app in name_of(candidate):
            yield candidate


def roots(args):
    """The applications, or their top-level windows whose title holds --window."""
    for application in applications(args.app):
        if args.window is None:
            yield application, [name_of(application)]
            continue
        for window in children(application):
            if args.window in name_of(window):
                yield window, [name_of(application), name_of(window)]


def walk(obj, path, depth=0, max_depth=MAX_DEPTH):
    yield obj, path, depth
    if depth >= max_depth:
        return
    for child in children(obj):
        yield from walk(child, path + [name_of(child)], depth + 1, max_depth)


def matches(obj, args):
    if args.role is not None and role_of(obj) != args.role:
        return False
    if args.name is not None and name_of(obj) != args.name:
        return False
    if args.name_re is not None and not re.search(args.name_re, name_of(obj)):
        return False
    if args.text is not None and text_of(obj) != args.text:
        return False
    if args.showing and "showing" not in states_of(obj):
        return False
    return True


def find(args):
    found = []
    for root, path in roots(args):
        for obj, obj_path, _ in walk(root, path):
            if matches(obj, args):
                found.append(" / ".join(obj_path[:-1]) + "\n    " + describe(obj))
    return found


def first_match(args):
    for root, path in roots(args):
        for obj, _, _ in walk(root, path):
            if matches(obj, args):
                return obj
    return None


def cmd_center(args):
    obj = first_match(args)
    if obj is None or "Component" not in interfaces_of(obj):
        return 1
    if args.at is not None:
        offset = (text_of(obj) or "").find(args.at)
        if offset < 0 or "Text" not in interfaces_of(obj):
            return 1
        box = Atspi.Text.get_character_extents(obj, offset, Atspi.CoordType.SCREEN)
    else:
        box = Atspi.Component.get_extents(obj, Atspi.CoordType.SCREEN)
    print("%d %d" % (box.x + box.width // 2, box.y + box.height // 2))
    return 0


def cmd_extents(args):
    obj = first_match(args)
    if obj is None or "Component" not in interfaces_of(obj):
        return 1
    if args.at is None:
        box = Atspi.Component.get_extents(obj, Atspi.CoordType.SCREEN)
        print("%d %d %d %d" % (box.x, box.y, box.width, box.height))
        return 0
    offset = (text_of(obj) or "").find(args.at)
    if offset < 0 or not args.at or "Text" not in interfaces_of(obj):
        return 1
    boxes = [Atspi.Text.get_character_extents(obj, i, Atspi.CoordType.SCREEN)
             for i in range(offset, offset + len(args.at))]
    left = min(b.x for b in boxes)
    top = min(b.y for b in boxes)
    right = max(b.x + b.width for b in boxes)
    bottom = max(b.y + b.height for b in boxes)
    print("%d %d %d %d" % (left, top, right - left, bottom - top))
    return 0


def cmd_focus(args):
    def on_focus(event):
        if not event.detail1:  # focus lost
            return
        source = event.source
        if args.app is not None:
            app = _safe(source.get_application)
            if app is None or not (args.app == str(_safe(app.get_process_id, ""))
                                   or (not args.app.isdigit() and args.app in name_of(app))):
                return
        print(describe(source), flush=True)

    from gi.repository import GLib

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    GLib.timeout_add(int(args.seconds * 1000), lambda: Atspi.event_quit() or False)
    Atspi.event_main()
    return 0


def cmd_do(args):
    obj = first_match(args)
    if obj is None or "Action" not in interfaces_of(obj):
        return 1
    count = Atspi.Action.get_n_actions(obj)
    for i in range(count):
        name = Atspi.Action.get_action_name(obj, i)
        if args.action is None or name == args.action:
            # Qt answers only once the action's handler has returned, so an
            # action that opens a modal window gets no answer while it is
            # open: wait briefly and take the silence as done.
            Atspi.set_timeout(2000, -1)
            try:
                return 0 if Atspi.Action.do_action(obj, i) else 1
            except gi.repository.GLib.GError as error:
                if "reply" not in str(error):
                    raise
                print("no answer to %s (a modal window may be open)" % name, file=sys.stderr)
                return 0
    return 1


def cmd_apps(args):
    for application in applications(None):
        print("%s %s" % (_safe(application.get_process_id, "?"), name_of(application)))
    return 0


def cmd_dump(args):
    for root, path in roots(args):
        for obj, _, depth in walk(root, path, max_depth=args.depth):
            print("  " * depth + describe(obj))
    return 0


def cmd_find(args):
    found = find(args)
    for line in found:
        print(line)
    return 0 if found else 1


def cmd_wait(args):
    end = time.monotonic() + args.timeout
    while True:
        found = find(args)
        if bool(found) != args.gone:
            for line in found:
                print(line)
            return 0
        if time.monotonic() >= end:
            return 1
        time.sleep(0.2)


def main(argv):
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet when piped into head
    parser = argparse.ArgumentParser(description="Reads the accessibility tree over AT-SPI.")
    sub = parser.add_subparsers(dest="command", required=True)

    sub.add_parser("apps", help="list the programs on the accessibility bus")

    def common(p):
        p.add_argument("--app", help="process id or part of the program's name")
        p.add_argument("--window", help="part of a top-level window's title")

    dump = sub.add_parser("dump", help="print the tree")
    common(dump)
    dump.add_argument("--depth", type=int, default=MAX_DEPTH)

    for command in ("find", "wait", "center", "extents", "do"):
        p = sub.add_parser(command, help="%s objects by role, name or text" % command)
        common(p)
        p.add_argument("--role")
        p.add_argument("--name")
        p.add_argument("--name-re")
        p.add_argument("--text")
        p.add_argument("--showing", action="store_true")
        if command == "wait":
            p.add_argument("--timeout", type=float, default=10.0)
            p.add_argument("--gone", action="store_true")
        if command == "do":
            p.add_argument("--action")
        if command in ("center", "extents"):
            p.add_argument("--at")

    focus = sub.add_parser("focus", help="print what gets the keyboard focus")
    focus.add_argument("--app", help="process id or part of the program's name")
    focus.add_argument("--seconds", type=float, default=10.0)

    args = parser.parse_args(argv)
    return {"apps": cmd_apps, "dump": cmd_dump, "find": cmd_find, "wait": cmd_wait,
            "center": cmd_center, "extents": cmd_extents, "focus": cmd_focus,
            "do": cmd_do}[args.command](args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

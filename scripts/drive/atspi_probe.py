#!/usr/bin/python3
# SPDX-License-Identifier: MIT

"""Asks the running application named on the command line what a screen
reader asks, through AT-SPI, and prints the answers as JSON.

  atspi_probe.py NAME texts          every text field: its text, its length,
                                     the word at its end (and how long that
                                     answer took), the run of attributes
                                     over its last character
  atspi_probe.py NAME press-link     presses the first link as a screen
                                     reader does, through its action, and
                                     prints the names of its actions
  atspi_probe.py NAME values SECONDS gives the focus to the first drop-down
                                     list, then waits up to SECONDS for a
                                     value change of a drop-down list and
                                     prints the list's name and text then
  atspi_probe.py NAME edits SECONDS  waits up to SECONDS for text put into
                                     a text field and the caret's move
                                     after it, and prints the caret's moves
                                     and the insertions seen until then
  atspi_probe.py NAME menus SECONDS  prints the names of the menu bar's
                                     entries that take the focus in the
                                     next SECONDS, or until two have
  atspi_probe.py NAME focus SECONDS  waits up to SECONDS for a text field
                                     to take the focus, and prints the
                                     focus and selection events of text
                                     fields until then and a second after
"""

import json
import sys
import threading
import time

import pyatspi


def nodes(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for child in node:
        yield from nodes(child, depth + 1)


def application(name):
    return next(app for app in pyatspi.Registry.getDesktop(0) if app is not None and app.name == name)


def shown_text(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def texts(name):
    out = []
    for node in nodes(application(name)):
        if node.getRole() != pyatspi.ROLE_TEXT:
            continue
        text = node.queryText()
        count = text.characterCount
        started = time.monotonic()
        word = text.getTextAtOffset(count, pyatspi.TEXT_BOUNDARY_WORD_START)
        seconds = time.monotonic() - started
        run = text.getAttributeRun(max(count - 1, 0), False)
        out.append({"name": node.name, "text": shown_text(node), "count": count, "word_at_end": list(word),
                    "seconds": seconds, "run": [run[1], run[2]]})
    json.dump(out, sys.stdout)


def report(seen, handler, seconds, *events):
    """Hands the events to handler, which fills seen, until it stops the
    registry, or for seconds at most; says "listening" once it listens, and
    prints seen as JSON at the end."""
    pyatspi.Registry.registerEventListener(handler, *events)
    timer = threading.Timer(seconds, pyatspi.Registry.stop)
    timer.start()
    print("listening", flush=True)
    pyatspi.Registry.start()
    timer.cancel()
    json.dump(seen, sys.stdout)


def values(name, seconds):
    seen = []

    # The value's change, and the focus moving to the choice made, which is
    # what Orca speaks a closed list's new value on.
    def changed(event):
        if event.type.startswith("object:property-change") and event.source.getRole() == pyatspi.ROLE_COMBO_BOX:
            seen.append({"name": event.source.name, "text": shown_text(event.source)})
        elif event.type.startswith("object:state-changed:focused") and event.detail1 \
                and event.source.getRole() == pyatspi.ROLE_LIST_ITEM:
            state = event.source.getState()
            seen.append({"focused": event.source.name, "parent": event.source.parent.getRoleName(),
                         "place": [event.source.getIndexInParent() + 1, event.source.parent.childCount],
                         "states": state.contains(pyatspi.STATE_FOCUSED) and state.contains(pyatspi.STATE_FOCUSABLE)})
        if len(seen) >= 2:
            pyatspi.Registry.stop()

    box = next(node for node in nodes(application(name)) if node.getRole() == pyatspi.ROLE_COMBO_BOX)
    box.queryComponent().grabFocus()
    report(seen, changed, seconds, "object:property-change:accessible-value", "object:state-changed:focused")


def edits(name, seconds):
    seen = []

    # What Orca speaks as the user moves through a field and types in it.
    def changed(event):
        if event.source.getRole() != pyatspi.ROLE_TEXT:
            return
        if event.type.startswith("object:text-caret-moved"):
            seen.append({"name": event.source.name, "caret": event.detail1})
            if any("inserted" in s for s in seen):
                pyatspi.Registry.stop()
        elif event.type.startswith("object:text-changed:insert"):
            seen.append({"name": event.source.name, "inserted": event.any_data, "at": event.detail1})

    application(name)
    report(seen, changed, seconds, "object:text-caret-moved", "object:text-changed:insert")


def focus(name, seconds):
    seen = []

    # What Orca speaks as Tab takes the focus into a field that selects its text.
    def changed(event):
        if event.source.getRole() != pyatspi.ROLE_TEXT:
            return
        if event.type.startswith("object:state-changed:focused") and event.detail1:
            seen.append({"focused": event.source.name})
            threading.Timer(1.0, pyatspi.Registry.stop).start()
        elif event.type.startswith("object:text-selection-changed"):
            seen.append({"selected": event.source.name})

    application(name)
    report(seen, changed, seconds, "object:state-changed:focused", "object:text-selection-changed")


def menus(name, seconds):
    seen = []

    # What Orca speaks as the keyboard moves along the menu bar.
    def changed(event):
        if event.detail1 and event.source.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM) \
                and event.source.parent is not None and event.source.parent.getRole() == pyatspi.ROLE_MENU_BAR:
            seen.append(event.source.name)
            if len(seen) >= 2:
                pyatspi.Registry.stop()

    application(name)
    report(seen, changed, seconds, "object:state-changed:focused")


def press_link(name):
    link = next(node for node in nodes(application(name)) if node.getRole() == pyatspi.ROLE_LINK)
    action = link.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    pressed = next((i for i, n in enumerate(names) if n.lower() in ("press", "click", "jump", "activate")), None)
    if pressed is not None:
        action.doAction(pressed)
    json.dump(names, sys.stdout)


if __name__ == "__main__":
    if sys.argv[2] == "texts":
        texts(sys.argv[1])
    elif sys.argv[2] == "press-link":
        press_link(sys.argv[1])
    elif sys.argv[2] == "edits":
        edits(sys.argv[1], float(sys.argv[3]))
    elif sys.argv[2] == "menus":
        menus(sys.argv[1], float(sys.argv[3]))
    elif sys.argv[2] == "focus":
        focus(sys.argv[1], float(sys.argv[3]))
    else:
        values(sys.argv[1], float(sys.argv[3]))

#!/usr/bin/python3
# SPDX-License-Identifier: MIT

"""Prints the accessibility tree of the running application named on the
command line, as the screen reader sees it through AT-SPI: one JSON object
per node with its depth, role, name, description, whether it can take the
focus, and the names of the nodes it is labelled by and labels."""

import json
import sys

import pyatspi


def walk(node, depth, out):
    if node is None or depth > 12:
        return
    def targets(kind):
        return [target.name for relation in node.getRelationSet() if relation.getRelationType() == kind
                for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    out.append({"depth": depth, "role": node.getRoleName(), "name": node.name,
                "description": node.description, "labelled_by": targets(pyatspi.RELATION_LABELLED_BY),
                "label_for": targets(pyatspi.RELATION_LABEL_FOR),
                "focusable": node.getState().contains(pyatspi.STATE_FOCUSABLE)})
    for child in node:
        walk(child, depth + 1, out)


def main(name):
    out = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            walk(app, 0, out)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])

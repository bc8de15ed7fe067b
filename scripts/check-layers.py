#!/usr/bin/env python3
"""Fails when a source file includes across the layer rules.

Layers, lowest first: runtime, core (shell, document, storage, sync, network, migration, play),
platform, ui, scenes, app. A file may include its own layer and those below it. runtime and
core, the service and vantrel-tool are headless: their Qt headers must come from QtCore,
QtNetwork, QtSql or QtConcurrent, never QtGui or QtWidgets. vantrel-tool's export commands
(tools/vantrel_tool/export) draw with the app's editor offscreen and rank as the app.

Usage: check-layers.py SOURCE_ROOT QT_HEADERS_DIR
"""
import os
import re
import sys

CORE = {"shell", "document", "storage", "sync", "network", "migration", "play"}
RANK = {"runtime": 0, **{name: 1 for name in CORE}, "platform": 2, "ui": 3, "scenes": 4, "app": 5}
HEADLESS_QT = ("QtCore", "QtNetwork", "QtSql", "QtConcurrent")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(root, path):
    """The layer name and its rank for a file, or (None, None) when no rule applies."""
    rel = os.path.relpath(path, root).split(os.sep)
    if rel[0] == "src" and len(rel) > 2 and rel[1] in RANK:
        return rel[1], RANK[rel[1]]
    if rel[0] == "service":
        return "service", RANK["shell"]
    if rel[:3] == ["tools", "vantrel_tool", "export"]:
        return "vantrel-tool export", RANK["app"]
    if rel[:2] == ["tools", "vantrel_tool"]:
        return "vantrel-tool", RANK["shell"]
    return None, None


def qt_module(qt_dir, header, cache={}):
    """The Qt module a bare or prefixed Qt header belongs to, or None when it is not Qt's."""
    if "/" in header:
        module = header.split("/", 1)[0]
        return module if module.startswith("Qt") else None
    if not header.startswith("Q"):
        return None
    if header not in cache:
        cache[header] = next((m for m in sorted(os.listdir(qt_dir))
                              if os.path.isfile(os.path.join(qt_dir, m, header))), None)
    return cache[header]


def main():
    root, qt_dir = sys.argv[1], sys.argv[2]
    faults = []
    for base in ("src", "service", os.path.join("tools", "vantrel_tool")):
        for folder, _, files in os.walk(os.path.join(root, base)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                layer, rank = layer_of(root, path)
                if layer is None:
                    continue
                with open(path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        kind, header = match.groups()
                        where = f"{os.path.relpath(path, root)}:{number}: {layer}"
                        if kind == '"':
                            top = header.split("/", 1)[0]
                            if top in RANK and RANK[top] > rank:
                                faults.append(f"{where} includes the higher layer {top}: {header}")
                            continue
                        if rank <= RANK["shell"]:
                            module = qt_module(qt_dir, header)
                            if module is not None and module not in HEADLESS_QT:
                                faults.append(f"{where} is headless but includes {module}: <{header}>")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) across the layer rules")
        return 1
    print("The layer rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())

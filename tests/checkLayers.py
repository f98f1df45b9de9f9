#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Proves that scripts/check-layers catches what it is there for: on a copy of src/, an
include planted in each folder of a header one layer up (or of a Qt Widgets header in a
widget-free folder, or in a folder with no layer) must fail the check, naming the file,
while the same include of a header of its own layer or lower passes.

Usage: checkLayers.py SOURCE_DIR
"""
import importlib.machinery
import importlib.util
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

top = Path(sys.argv[1]).resolve()
script = top / "scripts" / "check-layers"
failures = []


def load_rules():
    loader = importlib.machinery.SourceFileLoader("check_layers", str(script))
    spec = importlib.util.spec_from_loader("check_layers", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def run(copy):
    done = subprocess.run([sys.executable, str(script), str(copy)], capture_output=True, text=True)
    return done.returncode, done.stdout


def a_header(folder):
    """One header of `folder`, as an include of src/ names it."""
    found = sorted((top / "src" / folder).glob("*.h"))
    return f"{folder}/{found[0].name}" if found else None


def planted(copy, folder, include, expect_fail, why):
    planted_file = copy / "src" / folder / "plantedForCheck.cpp"
    planted_file.parent.mkdir(parents=True, exist_ok=True)
    planted_file.write_text(f"#include {include}\n")
    try:
        code, out = run(copy)
        named = "plantedForCheck.cpp" in out
        if expect_fail and (code == 0 or not named):
            failures.append(f"{why}: check-layers passed or did not name the file (exit {code}): {out.strip()}")
        if not expect_fail and named:
            failures.append(f"{why}: check-layers refused it: {out.strip()}")
    finally:
        planted_file.unlink()


def main():
    rules = load_rules()
    layers = rules.FOLDER_LAYERS
    with tempfile.TemporaryDirectory() as scratch:
        copy = Path(scratch)
        shutil.copytree(top / "src", copy / "src")
        code, out = run(copy)
        if code != 0:
            failures.append(f"the tree as it is fails the check: {out.strip()}")
        # The schedule folder holds two layers; its view files are the higher.
        for own, own_layer in layers.items():
            for other, other_layer in layers.items():
                header = a_header(other)
                if header is None:
                    continue
                if other == "schedule":
                    rows = rules.rows_stems()
                    views = sorted(p.name for p in (top / "src" / "schedule").glob("*.h") if p.stem not in rows)
                    header, other_layer = f"schedule/{views[0]}", 2
                if own == "schedule":
                    own_layer = 2  # a planted file is not among the row files
                upward = other_layer > own_layer
                planted(copy, own, f'"{header}"', upward, f"{own} (layer {own_layer}) including {header}")
            if own_layer <= rules.WIDGET_FREE and own != "schedule":
                planted(copy, own, "<QWidget>", True, f"{own} including a Qt Widgets header")
                planted(copy, own, '"ui_about.h"', True, f"{own} including a generated form")
        planted(copy, "unmappedFolder", '"tz/timezoneConverter.h"', True, "a folder without a layer")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Installs Kestro into a temporary prefix and checks that everything lies where the
menu entry and the metainfo say, that nothing else is installed, and that the version
and the documented environment variables agree with the program.

Usage: installLayout.py CMAKE BUILD_DIR SOURCE_DIR
"""
import configparser
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def installed_files(prefix):
    found = set()
    for folder, _, files in os.walk(prefix):
        for name in files:
            found.add(os.path.relpath(os.path.join(folder, name), prefix))
    return found


def environment_variables(source):
    # Every quoted "KESTRO_..." text in the program is the name of a variable it reads.
    names = set()
    for folder, _, files in os.walk(os.path.join(source, "src")):
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    names.update(re.findall(r'"(KESTRO_[A-Z0-9_]+)"', f.read()))
    return names


# Files Qt loads at run time, which dpkg-shlibdeps cannot see: the store's driver, the
# platform of Wayland sessions and Qt's own translations of its buttons and dialogs.
# The package must depend on whatever holds them.
RUNTIME_FILES = ["plugins/sqldrivers/libqsqlite.so", "plugins/platforms/libqwayland-generic.so",
                 "translations/qtbase_de.qm"]


def check_runtime_packages(build):
    if not shutil.which("dpkg"):
        return
    with open(os.path.join(build, "CPackConfig.cmake"), encoding="utf-8") as f:
        found = re.search(r'set\(CPACK_DEBIAN_PACKAGE_DEPENDS "([^"]*)"\)', f.read())
    depends = {d.split("(")[0].strip() for d in found.group(1).split(",")} if found else set()
    for needed in RUNTIME_FILES:
        owner = subprocess.run(["dpkg", "-S", f"*/qt6/{needed}"], capture_output=True, text=True)
        packages = {line.split(":")[0] for line in owner.stdout.splitlines()}
        check(owner.returncode == 0 and packages & depends,
              f"the package does not depend on {sorted(packages) or 'the package'} that holds {needed}")


def main(cmake, build, source):
    check_runtime_packages(build)
    with tempfile.TemporaryDirectory() as prefix, tempfile.TemporaryDirectory() as home:
        subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        files = installed_files(prefix)

        entries = sorted(f for f in files if f.startswith("share/applications/"))
        check(len(entries) == 1 and entries[0].endswith(".desktop"), f"one desktop entry, found {entries}")
        if len(entries) != 1:
            return
        entry_name = os.path.basename(entries[0])
        app_id = entry_name[: -len(".desktop")]
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(prefix, entries[0]), encoding="utf-8")
        desktop = entry["Desktop Entry"]

        program = desktop["Exec"].split()[0]
        check("/" not in program, f"Exec names the program on PATH, not a path: {program}")
        binary = os.path.join(prefix, "bin", program)
        check(os.access(binary, os.X_OK), f"Exec={program} is not installed as bin/{program}")

        icon = desktop["Icon"]
        check(icon == app_id, f"Icon={icon} is not the application id {app_id}")
        expected = {entries[0], f"bin/{program}", f"share/icons/hicolor/scalable/apps/{icon}.svg"}
        for size in SIZES:
            png = f"share/icons/hicolor/{size}x{size}/apps/{icon}.png"
            expected.add(png)
            check(png in files and png_size(os.path.join(prefix, png)) == (size, size), f"{png} is missing or not {size}x{size}")

        metainfo_path = f"share/metainfo/{app_id}.metainfo.xml"
        expected.add(metainfo_path)
        check(metainfo_path in files, f"{metainfo_path} is missing")
        if metainfo_path not in files:
            return
        metainfo = ElementTree.parse(os.path.join(prefix, metainfo_path)).getroot()
        check(metainfo.findtext("id") == app_id, f"metainfo id {metainfo.findtext('id')} is not {app_id}")
        launchables = [l.text for l in metainfo.findall("launchable") if l.get("type") == "desktop-id"]
        check(launchables == [entry_name], f"metainfo launches {launchables}, not {entry_name}")
        binaries = [b.text for b in metainfo.findall("provides/binary")]
        check(binaries == [program], f"metainfo provides {binaries}, not {program}")

        check(metainfo.findtext("project_license") == "GPL-3.0-or-later",
              f"metainfo project_license is {metainfo.findtext('project_license')}")

        man_page = "share/man/man1/kestro.1.gz"
        expected.add(man_page)
        check(man_page in files, f"{man_page} is missing")

        # The licence in Debian's machine-readable form and a change log whose newest
        # entry is this version.
        copyright_path = "share/doc/kestro/copyright"
        changelog_path = "share/doc/kestro/changelog.gz"
        expected.update({copyright_path, changelog_path})
        if copyright_path in files:
            with open(os.path.join(prefix, copyright_path), encoding="utf-8") as f:
                first = f.readline()
            check(first.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
                  f"{copyright_path} is not machine-readable: {first!r}")
        # Only the program and its desktop data: no libraries, tests or benchmarks.
        check(files == expected, f"installed but not expected: {sorted(files - expected)}; "
                                 f"expected but not installed: {sorted(expected - files)}")

        environment = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen")
        printed = subprocess.run([binary, "--version"], capture_output=True, text=True, env=environment, timeout=30)
        check(printed.returncode == 0, f"{program} --version ended with {printed.returncode}")
        version = printed.stdout.strip().removeprefix("Kestro ")
        releases = [r.get("version") for r in metainfo.findall("releases/release")]
        check(releases[:1] == [version], f"the newest release in the metainfo {releases[:1]} is not {version}")
        if changelog_path in files:
            with gzip.open(os.path.join(prefix, changelog_path), "rt", encoding="utf-8") as f:
                newest = f.readline()
            check(newest.startswith(f"kestro ({version}) "), f"the change log starts with {newest!r}, not {version}")
        if man_page in files:
            with gzip.open(os.path.join(prefix, man_page), "rt", encoding="utf-8") as f:
                manual = f.read()
            check(f'"Kestro {version}"' in manual, f"the man page does not name version {version}")
            for name in sorted(environment_variables(source)):
                check(f"\n.B {name}\n" in manual, f"the man page does not describe {name}")


if __name__ == "__main__":
    main(*sys.argv[1:4])
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)

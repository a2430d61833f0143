#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""The version and date that a release carries.

    version_test.py cases --source DIR
        copies of the tree DIR, as a maintainer changes them to release or
        by mistake, held by the version test (tests/version.cmake) and by
        the release step, which must stop at its start, saying why, or go
        on past its checks;
    version_test.py dates --source DIR
        a clone of DIR built, then a commit made: cmake --build alone must
        give the manual the new commit's date, and the version test pass;
        a copy without git history must build again without configuring.
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

TODAY = datetime.datetime.now(datetime.timezone.utc).date()


def months_later(day, months):
    count = day.year * 12 + day.month - 1 + months
    year, month = divmod(count, 12)
    for date in range(day.day, 27, -1):
        try:
            return datetime.date(year, month + 1, date)
        except ValueError:
            continue
    return datetime.date(year, month + 1, day.day)


def tree_copy(source, tmp, name):
    return shutil.copytree(source, os.path.join(tmp, name), ignore=shutil.ignore_patterns(
        ".git", "build", "node_modules"))


def edit(tree, path, change):
    path = os.path.join(tree, path)
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(change(text))


def released(tree):
    """(project(VERSION), the newest dated release, its date) of TREE."""
    with open(os.path.join(tree, "CMakeLists.txt")) as f:
        version = re.search(r"project\(greet[^)]* VERSION ([0-9.]+)", f.read())[1]
    with open(os.path.join(tree, "CHANGELOG.md")) as f:
        newest = re.search(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$", f.read(), re.M)
    return version, newest[1], newest[2]


def bump(version, part):
    numbers = [int(n) for n in version.split(".")]
    numbers[part] += 1
    numbers[part + 1:] = [0] * (2 - part)
    return ".".join(map(str, numbers))


def set_version(version):
    return lambda text: re.sub(r"(project\(greet[^)]* VERSION )[0-9.]+", rf"\g<1>{version}",
                               text, count=1)


def date_unreleased(heading):
    return lambda text: re.sub(r"^## Unreleased$", heading, text, count=1, flags=re.M)


def security_rows(rows):
    """SECURITY.md with its table's rows ROWS."""
    def change(text):
        table = "| release | security fixes until |\n|---|---|\n" + "".join(
            f"| {a} | {b} |\n" for a, b in rows)
        return re.sub(r"^\| release \|.*?(?=\n\n)\n", table, text, count=1, flags=re.M | re.S)
    return change


def cases(source):
    """(name, edits, the version test's failure or None, the release step's
    failure or None where it goes on past its checks)."""
    version, newest, _ = released(source)
    today = TODAY.isoformat()
    minor = bump(newest, 1)
    patch = bump(newest, 2)
    series, minor_series = re.match(r"\d+\.\d+", newest)[0], re.match(r"\d+\.\d+", minor)[0]
    policy = "12 months after the next minor or major release"
    ends = months_later(TODAY, 12).isoformat()
    mended = security_rows([(f"{minor_series}.x, the newest", policy), (f"{series}.x", ends)])
    return [
        ("at the last release, under Unreleased", [], None,
         r"raise project\(VERSION\) in CMakeLists\.txt above " + re.escape(newest)),
        ("the last release dated again", [("CHANGELOG.md", date_unreleased(
            f"## {newest} ({today})"))], rf"{re.escape(newest)} is named twice",
         rf"{re.escape(newest)} is named twice: .*raise project\(VERSION\)"),
        ("a patch release, not dated", [("CMakeLists.txt", set_version(patch))], None,
         rf'date the "## Unreleased" entry as "## {re.escape(patch)} \(YYYY-MM-DD\)"'),
        ("a patch release", [("CMakeLists.txt", set_version(patch)),
                             ("CHANGELOG.md", date_unreleased(f"## {patch} ({today})"))],
         None, None),
        ("a minor release, SECURITY.md left on the series before",
         [("CMakeLists.txt", set_version(minor)),
          ("CHANGELOG.md", date_unreleased(f"## {minor} ({today})"))],
         r"SECURITY\.md: the newest release that gets fixes is not "
         + re.escape(minor_series), r"SECURITY\.md"),
        ("a minor release, SECURITY.md mended", [
            ("CMakeLists.txt", set_version(minor)),
            ("CHANGELOG.md", date_unreleased(f"## {minor} ({today})")), ("SECURITY.md", mended)],
         None, None),
        ("a minor release, the series before ending on the wrong day", [
            ("CMakeLists.txt", set_version(minor)),
            ("CHANGELOG.md", date_unreleased(f"## {minor} ({today})")),
            ("SECURITY.md", security_rows([(f"{minor_series}.x, the newest", policy),
                                           (f"{series}.x", today)]))],
         rf"the end of fixes for {re.escape(series)}\.x is {ends}", r"SECURITY\.md"),
        ("a release dated after today", [
            ("CMakeLists.txt", set_version(patch)),
            ("CHANGELOG.md", date_unreleased(f"## {patch} ({TODAY.year + 1}-01-01)"))],
         "after today", "after today"),
        ("a release below an older one", [
            ("CMakeLists.txt", set_version("0.0.1")),
            ("CHANGELOG.md", date_unreleased(f"## 0.0.1 ({today})"))],
         r"is below 0\.0\.1", r"is below 0\.0\.1"),
        ("a first release, none dated before it", [
            ("CHANGELOG.md", lambda text: text[:re.search(r"^## \d", text, re.M).start()])],
         None, rf'date the "## Unreleased" entry as "## {re.escape(newest)} \(YYYY-MM-DD\)"'),
        ("a row of a series never released", [("SECURITY.md", lambda text: text.replace(
            f"| {series}.x, the newest |", f"| 0.9.x | 2020-01-01 |\n| {series}.x, the newest |"))],
         r"CHANGELOG\.md has no release of 0\.9", r"CHANGELOG\.md has no release of 0\.9"),
    ]


def at_last_release(text):
    """CHANGELOG.md with "## Unreleased" above its newest release, as after
    a release everyday work goes on: a source release has none."""
    if re.search(r"^## Unreleased$", text, re.M):
        return text
    at = re.search(r"^## ", text, re.M).start()
    return text[:at] + "## Unreleased\n\n- A change.\n\n" + text[at:]


def cases_problems(source, tmp):
    problems = []
    _, newest, _ = released(source)
    for name, edits, test_says, step_says in cases(source):
        tree = tree_copy(source, tmp, re.sub(r"\W+", "-", name))
        # Each case starts from the tree at its last release.
        edits = [("CMakeLists.txt", set_version(newest)),
                 ("CHANGELOG.md", at_last_release)] + edits
        for path, change in edits:
            edit(tree, path, change)
        with open(os.path.join(tree, "CMakeLists.txt")) as f:
            version = re.search(r"project\(greet[^)]* VERSION ([0-9.]+)", f.read())[1]
        test = subprocess.run(["cmake", f"-DVERSION={version}", f"-DDATE={TODAY}",
                               f"-DSOURCE={tree}", "-DMANUAL=", "-P",
                               os.path.join(tree, "tests", "version.cmake")],
                              capture_output=True, text=True)
        said = re.sub(r"\s+", " ", test.stderr)
        if (test_says is None) != (test.returncode == 0) or (
                test_says and not re.search(test_says, said)):
            problems.append(f"{name}: the version test exits {test.returncode}, expected "
                            f"{'to pass' if test_says is None else repr(test_says)}:\n{said}")
        step = subprocess.run(["cmake", "-P", os.path.join("cmake", "scripts", "release.cmake")],
                              cwd=tree, capture_output=True, text=True,
                              env={k: v for k, v in os.environ.items()
                                   if not k.startswith("GREET_")})
        said = re.sub(r"\s+", " ", step.stdout + step.stderr)
        # Past its checks, the step stops at the next thing it lacks: where
        # the release is to be served.
        expected = step_says or r"GREET_RELEASE_URL"
        if not step.returncode or not re.search(expected, said) or "-- release: " in step.stdout:
            problems.append(f"{name}: the release step does not stop at its start with "
                            f"{expected!r}:\n{said[-2000:]}")
        elif step_says is None and "not ready to release" in said:
            problems.append(f"{name}: the release step refuses it:\n{said[-2000:]}")
    return problems


def dates_problems(source, tmp):
    problems = []
    tree = os.path.join(tmp, "clone")
    subprocess.run(["git", "clone", "-q", source, tree], check=True)
    build = os.path.join(tree, "build")

    def built(where):
        p = subprocess.run(["cmake", "--build", where], capture_output=True, text=True)
        if p.returncode:
            raise SystemExit(f"version_test.py: cmake --build {where} failed:\n{p.stdout}"
                             f"{p.stderr}")
        with open(os.path.join(where, "greet.1")) as f:
            title = re.search(r"^\.TH .*$", f.read(), re.M)[0]
        return title, p.stdout

    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    subprocess.run(["cmake", "-S", tree, "-B", build, "-DBUILD_TESTING=ON"], check=True,
                   capture_output=True, env=env)
    before, _ = built(build)
    last = int(subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=tree, check=True,
                              capture_output=True, text=True).stdout)
    later = last + 3 * 86400
    dated = {**env, "GIT_AUTHOR_DATE": f"@{later}", "GIT_COMMITTER_DATE": f"@{later}"}
    subprocess.run(["git", "-c", "user.name=greet test", "-c", "user.email=test@example.org",
                    "commit", "-q", "--allow-empty", "-m", "later"], cwd=tree, check=True,
                   env=dated)
    after, _ = built(build)
    with open(os.path.join(tree, "CHANGELOG.md")) as f:
        unreleased = re.search(r"^## (\S+)", f.read(), re.M)[1] == "Unreleased"
    day = datetime.datetime.fromtimestamp(later, datetime.timezone.utc).date().isoformat()
    if unreleased and (day not in after or after == before):
        problems.append(f"after a commit, cmake --build alone leaves the manual at {after!r}, "
                        f"not the commit's day {day}")
    test = subprocess.run(["ctest", "-R", "^version$", "--output-on-failure"], cwd=build,
                          capture_output=True, text=True)
    if test.returncode:
        problems.append(f"after a commit and cmake --build, the version test fails:\n"
                        f"{test.stdout[-2000:]}")

    # A source release has no history to follow: a second build configures nothing.
    plain = tree_copy(tree, tmp, "no-history")
    subprocess.run(["cmake", "-S", plain, "-B", os.path.join(plain, "build"),
                    "-DBUILD_TESTING=OFF"], check=True, capture_output=True, env=env)
    built(os.path.join(plain, "build"))
    _, out = built(os.path.join(plain, "build"))
    if "Configuring" in out:
        problems.append(f"without git history, every build configures again:\n{out}")
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("what", choices=("cases", "dates"))
    ap.add_argument("--source", required=True)
    opts = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        problems = (cases_problems if opts.what == "cases" else dates_problems)(
            os.path.abspath(opts.source), tmp)
    for p in problems:
        print(p, file=sys.stderr)
    print(f"version {opts.what}: {'FAILED' if problems else 'ok'}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

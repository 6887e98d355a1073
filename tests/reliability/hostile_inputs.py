#!/usr/bin/env python3
"""Runs brindle-cli end to end on hostile and huge inputs: posts with binary bytes and NUL, a
50 MB post, a 10,000-byte title, an Index.txt of 1,000,000 lines, a groups file of 10,000
sections, a Setting.ini with a 10 MB value and a keyword dictionary with a forged size header.

Each command must end normally (exit status 0, or 1 with an error line: never a crash), stay
within a memory bound, and leave every file it was not asked to change as it was. Prints the
peak memory of each case.
"""
import argparse
import hashlib
import os
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness_support as hs  # noqa: E402

MB = 1024 * 1024


def tree_digest(home: pathlib.Path, skip=()):
    digests = {}
    for path in sorted(home.rglob("*")):
        relative = str(path.relative_to(home))
        if path.is_file() and not any(relative.startswith(s) for s in skip):
            digests[relative] = hashlib.sha1(path.read_bytes()).hexdigest()
    return digests


# A small fresh interpreter starts the command and reports its peak memory: a child forked
# from this (large) process would count this process's memory as its own.
LAUNCHER = """
import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
_pid, status, usage = os.wait4(pid, 0)
open(sys.argv[1], "w").write(str(usage.ru_maxrss))
sys.exit(os.waitstatus_to_exitcode(status) & 255 if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
"""


def run_measured(cli, args, group=None):
    """(exit status, stdout, stderr, peak resident memory in MB) of one brindle-cli run; a
    run ended by a signal gives 128 + the signal."""
    with tempfile.NamedTemporaryFile() as peak:
        result = subprocess.run([sys.executable, "-c", LAUNCHER, peak.name] +
                                cli.argv(args, group, yes=True), env=cli.env,
                                capture_output=True, stdin=subprocess.DEVNULL)
        text = pathlib.Path(peak.name).read_text()
        return result.returncode, result.stdout, result.stderr, int(text or 0) / 1024


class Cases:
    def __init__(self, cli_path, work, memory_factor):
        self.cli_path = cli_path
        self.work = work
        self.memory_factor = memory_factor
        self.failures = []
        self.lines = []

    def home(self, name, groups=(("Notes", "Notes", ""),)):
        home = self.work / name
        hs.reset_dir(home)
        hs.write_groups(home, groups)
        return home, hs.Cli(self.cli_path, home)

    def check(self, case, cli, args, bound_mb, group=1, changes=(), expect=None, refuse=False):
        """Runs args; the run must not crash, stay below bound_mb (times the factor for
        instrumented builds), change only paths starting with `changes`, and give `expect`
        on stdout when given."""
        before = tree_digest(cli.home, skip=changes)
        code, out, err, peak = run_measured(cli, args, group)
        after = tree_digest(cli.home, skip=changes)
        text = err.decode(errors="replace")
        self.lines.append(f"{case}: exit {code}, peak {peak:.0f} MB")
        if code not in (0, 1):
            self.failures.append(f"{case}: exit status {code}: {text[-400:]}")
        elif code == 1 and "error:" not in text:
            self.failures.append(f"{case}: exit 1 without an error line: {text[-400:]}")
        elif refuse and code != 1:
            self.failures.append(f"{case}: accepted, a refusal was expected")
        if peak > bound_mb * self.memory_factor:
            self.failures.append(f"{case}: peak memory {peak:.0f} MB, bound {bound_mb} MB")
        if before != after:
            changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
            self.failures.append(f"{case}: changed {changed[:5]} it was not asked to change")
        if expect is not None and code == 0 and out != expect:
            self.failures.append(f"{case}: output differs from the input bytes")
        return code, out, err


def binary_posts(cases):
    home, cli = cases.home("binary")
    body = bytes(range(256)) * 40 + b"\x00\x1a\x1b[2J\r\n\x00tail"
    hs.write_posts(home / "Notes", [("tip_0001", "binary", body), ("tip_0002", "plain", b"x")])
    cases.check("read a post of every byte value", cli, ["read", "tip_0001"], 100, expect=body)
    cases.check("full-text search over binary posts", cli, ["search", "--full", "tail"], 100)
    cases.check("duplicate check over binary posts", cli, ["dupcheck"], 100)


def huge_post(cases):
    home, cli = cases.home("huge-post")
    body = hs.make_body(random.Random(5), "huge", 50 * MB)
    hs.write_posts(home / "Notes", [("tip_0001", "huge", body)])
    cases.check("read a 50 MB post", cli, ["read", "tip_0001"], 400, expect=body)
    cases.check("search a 50 MB post", cli, ["search", "--full", "end"], 400)
    source = cases.work / "huge-post.txt"
    source.write_bytes(body)
    cases.check("edit a 50 MB post", cli, ["edit-post", "tip_0001", "--body", str(source)], 600,
                changes=("Notes/tip_0001.txt", "Notes/Index.txt", "Setting.ini",
                         ".brindle-lock"))


def long_title(cases):
    home, cli = cases.home("long-title")
    hs.write_posts(home / "Notes", [("tip_0001", "short", b"body")])
    title = "T" * 10_000
    code, _out, err = cases.check("new post with a 10,000-byte title", cli,
                                  ["new-post", "--title", title, "/dev/null"], 100,
                                  changes=("Notes/", "Setting.ini"))
    entries = hs.read_index(home / "Notes")
    if code == 1 and b"longer than" not in err:
        cases.failures.append("10,000-byte title: refused without saying why")
    if code == 0 and (len(entries) != 2 or not any(t == title.encode() for _n, t in entries)):
        cases.failures.append("10,000-byte title: Index.txt does not hold it on one line")


def million_lines(cases):
    home, cli = cases.home("million")
    lines = b"".join(b"tip_%04d : title %d\r\n" % (i % 10000, i) for i in range(1_000_000))
    (home / "Notes" / "Index.txt").write_bytes(lines)
    cases.check("list an Index.txt of 1,000,000 lines", cli, ["topics"], 800)
    cases.check("search an Index.txt of 1,000,000 lines", cli, ["search", "title 99999"], 800)


def many_sections(cases):
    home, cli = cases.home("sections")
    text = "".join(f"[Group {i}]\r\nFolder=G{i}\r\n" for i in range(10_000))
    (home / "Brindle.ini").write_bytes(text.encode())
    cases.check("a groups file of 10,000 sections", cli, ["groups"], 200, group=None)


def huge_setting(cases):
    home, cli = cases.home("setting")
    value = b"u" * (10 * MB)
    (home / "Setting.ini").write_bytes(b"[config]\r\nClassNo=1\r\nbbsUser=" + value + b"\r\n")
    cases.check("a Setting.ini with a 10 MB value", cli, ["topics"], 300,
                changes=("Setting.ini",))
    if (home / "Setting.ini").read_bytes().count(value) != 1:
        cases.failures.append("Setting.ini with a 10 MB value: the value did not survive")


def forged_dictionary(cases):
    home, cli = cases.home("dictionary")
    post = cases.work / "post.txt"
    post.write_bytes(b"procedure Foo; begin end;")
    for name, content in (
            ("forged size", struct.pack("<I", 0xFFFFFFF0) + zlib.compress(b"abc\r\n")),
            ("bomb", struct.pack("<I", 0) + zlib.compress(b"a" * (200 * MB), 9)),
            ("random content", os.urandom(4096))):
        (home / "MD5Data.dat").write_bytes(content)
        cases.check(f"a dictionary: {name}", cli, ["fingerprint", str(post)], 400,
                    group=None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--memory-factor", type=float,
                        default=float(os.environ.get("BRINDLE_MEMORY_FACTOR", "1")),
                        help="multiplies the memory bounds (instrumented builds use more); "
                             "default $BRINDLE_MEMORY_FACTOR or 1")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="brindle-hostile-") as scratch:
        cases = Cases(args.cli, pathlib.Path(scratch), args.memory_factor)
        for case in (binary_posts, huge_post, long_title, million_lines, many_sections,
                     huge_setting, forged_dictionary):
            case(cases)
    for line in cases.lines:
        print("  " + line)
    for failure in cases.failures:
        print("FAILED " + failure, file=sys.stderr)
    print(f"hostile inputs: {len(cases.lines)} runs, {len(cases.failures)} failures")
    return 1 if cases.failures else 0


if __name__ == "__main__":
    sys.exit(main())

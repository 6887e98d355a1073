#!/usr/bin/env python3
"""Runs the brindle-cli operations that write while writes fail: under a small file-size
limit (as `ulimit -f` sets it, the signal at its default as in a shell) and with the target
folder made read-only halfway through the run. Each run must end with exit status 1 and an
error line naming the file and, where one file write failed, the system's reason ("File too
large", "permission denied"), and must lose nothing that was there before: every post listed
before is listed after with its bytes, and every listed post has its file.

As root, folder permissions bind nobody, so the runs with a read-only folder are made as the
user "nobody" (setpriv), on a folder handed to that user.
"""
import argparse
import os
import pathlib
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness_support as hs  # noqa: E402

NOBODY = 65534


class Tally:
    def __init__(self):
        self.cases = 0
        self.injected = 0
        self.failures = []

    def fail(self, case, text):
        self.failures.append(f"{case}: {text}")
        print(f"  {case}: {text}", file=sys.stderr)


def size_limit(limit_bytes):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, limit_bytes))
    return apply


def as_nobody(cli, work):
    """The same runs made as the user nobody when this harness runs as root. The program is
    copied into the scratch folder first: the build folder may lie where nobody cannot go."""
    if os.geteuid() != 0:
        return cli
    program = work / "brindle-cli"
    if not program.exists():
        shutil.copy(cli.path, program)
        program.chmod(0o755)
    return hs.Cli(str(program), cli.home,
                  prefix=["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"])


def hand_over(path: pathlib.Path):
    if os.geteuid() == 0:
        subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", str(path)], check=True)


def snapshot(folder: pathlib.Path):
    """name -> (title, bytes) of every listed post."""
    posts = {}
    for name, title in hs.read_index(folder):
        post = folder / f"{name}.txt"
        posts[name] = (title, post.read_bytes() if post.is_file() else None)
    return posts


def expect_failure(tally, case, result, folder, before, names_file, reason=None):
    tally.cases += 1
    err = result.stderr.decode(errors="replace")
    if result.returncode != 1:
        tally.fail(case, f"exit status {result.returncode}, 1 expected; stderr: {err[-300:]}")
    elif "error:" not in err:
        tally.fail(case, f"no error line: {err[-300:]}")
    elif names_file and not any(name in err for name in names_file):
        tally.fail(case, f"the error names none of {names_file}: {err[-300:]}")
    elif reason and f"({reason})" not in err:
        tally.fail(case, f"the error does not say why ({reason}): {err[-300:]}")
    after = snapshot(folder)
    for name, (title, body) in before.items():
        if name not in after:
            tally.fail(case, f"{name} is no longer listed")
        elif after[name][1] != body:
            tally.fail(case, f"{name} lost its bytes")
    for name, (_title, body) in after.items():
        if body is None:
            tally.fail(case, f"Index.txt lists {name}, no such file")


def group_home(work, name, rng, posts=20):
    home = work / name
    hs.reset_dir(home)
    hs.write_groups(home, [("Notes", "Notes", "")])
    hs.write_posts(home / "Notes", [(f"tip_{i + 1:04d}", f"Post {i}",
                                     hs.make_body(rng, f"{name} {i}", 2_000))
                                    for i in range(posts)])
    (home / "Setting.ini").write_bytes(b"[config]\r\nClassNo=1\r\n")
    return home


def file_size_cases(cli_path, work, rng, tally):
    big = work / "big.txt"
    big.write_bytes(hs.make_body(rng, "big", 3_000_000))
    source = work / "source"
    hs.reset_dir(source)
    hs.write_posts(source, [(f"tip_{i + 1:04d}", f"Imported {i} " + "t" * 200,
                             hs.make_body(rng, f"imp {i}", 20_000)) for i in range(300)])
    (source / "Index.txt").rename(source / "index.txt")
    cases = [
        ("new-post past the limit", ["new-post", "--title", "big", str(big)], 1_000_000,
         ["tip_0021.txt"]),
        ("edit-post past the limit", ["edit-post", "tip_0003", "--body", str(big)], 1_000_000,
         ["tip_0003.txt"]),
        ("import past the limit", ["import", str(source)], 60_000, ["Index.txt"]),
        ("park past the limit", ["park"], 3_000, [".Lib", ".Idx", "Archive"]),
    ]
    for case, args, limit, names in cases:
        home = group_home(work, "fsize", rng, posts=120 if args[0] == "park" else 20)
        cli = hs.Cli(cli_path, home)
        before = snapshot(home / "Notes")
        tally.injected += 1
        result = cli.run(args, group=1, yes=True, preexec=size_limit(limit))
        expect_failure(tally, case, result, home / "Notes", before, names,
                       None if args[0] == "park" else "File too large")
        if args[0] == "park":
            libs = home / "PackedLibs"
            left = sorted(p.name for p in libs.iterdir()) if libs.is_dir() else []
            if left:
                tally.fail(case, f"a failed park left {left}")
            if b"packed=on" in (home / "Brindle.ini").read_bytes().lower():
                tally.fail(case, "a failed park marked the group parked")


def read_only_cases(cli_path, work, rng, tally):
    source = work / "ro-source"
    hs.reset_dir(source)
    hs.write_posts(source, [(f"tip_{i + 1:04d}", f"Imported {i}",
                             hs.make_body(rng, f"ro {i}", 5_000)) for i in range(3000)])
    (source / "Index.txt").rename(source / "index.txt")
    home = group_home(work, "ro-import", rng)
    hand_over(home)
    hand_over(source)
    cli = as_nobody(hs.Cli(cli_path, home), work)
    folder = home / "Notes"
    before = snapshot(folder)
    process = subprocess.Popen(cli.argv(["import", str(source)], group=1), env=cli.env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(0.3)
    folder.chmod(0o555)
    tally.injected += 1
    out, err = process.communicate()
    folder.chmod(0o755)
    expect_failure(tally, "import into a folder made read-only halfway",
                   subprocess.CompletedProcess([], process.returncode, out, err), folder, before,
                   ["Notes/"], "permission denied")

    home = group_home(work, "ro-new", rng)
    hand_over(home)
    cli = as_nobody(hs.Cli(cli_path, home), work)
    folder = home / "Notes"
    folder.chmod(0o555)
    before = snapshot(folder)
    tally.injected += 1
    result = cli.run(["new-post", "--title", "refused", "-"], group=1)
    folder.chmod(0o755)
    expect_failure(tally, "new-post into a read-only folder", result, folder, before, ["Notes/"],
                   "permission denied")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    tally = Tally()
    with tempfile.TemporaryDirectory(prefix="brindle-wfail-") as scratch:
        work = pathlib.Path(scratch)
        os.chmod(work, 0o755)
        file_size_cases(args.cli, work, rng, tally)
        read_only_cases(args.cli, work, rng, tally)
        subprocess.run(["chmod", "-R", "u+w", scratch], check=False)
    print(f"write failures: {tally.cases} cases, {tally.injected} failures injected, "
          f"{len(tally.failures)} invariant failures")
    return 1 if tally.failures else 0


if __name__ == "__main__":
    sys.exit(main())

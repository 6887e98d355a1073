#!/usr/bin/env python3
"""Kills brindle-cli with SIGKILL at random moments of the operations that write, and checks
after every kill that nothing is lost or half-written and that the next run completes.

Operations: new-post and edit-post in a loop, import of a large folder, import of a folder
of Markdown notes, parking a large group, and a download from the reference sharing server. The random moments come from
--seed, so a failure replays with the same seed. --mode quick (the test suite) uses small
sizes and a few kills per operation; --mode long the sizes of a real knowledge base and
dozens of kills.

Prints one line of figures per operation; exits 1 when an invariant failed.
"""
import argparse
import pathlib
import random
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness_support as hs  # noqa: E402
import share_setup  # noqa: E402

SIZES = {
    "quick": {"edit_kills": 12, "import_posts": 400, "import_kills": 4, "notes": 1500,
              "notes_kills": 5, "park_posts": 150,
              "park_kills": 4, "download_posts": 20, "download_kills": 3},
    "long": {"edit_kills": 60, "import_posts": 5000, "import_kills": 30, "notes": 20000,
             "notes_kills": 30, "park_posts": 2000,
             "park_kills": 30, "download_posts": 500, "download_kills": 25},
}


class Report:
    def __init__(self, name):
        self.name = name
        self.kills = 0
        self.runs = 0
        self.completed_before_kill = 0
        self.orphans = 0
        self.temps = 0
        self.placed_unmarked = 0
        self.failures = []

    def fail(self, text):
        self.failures.append(text)
        print(f"  {self.name}: {text}", file=sys.stderr)

    def absorb(self, check, when):
        for failure in check.failures:
            self.fail(f"{when}: {failure}")

    def line(self):
        return (f"{self.name}: {self.runs} runs, {self.kills} killed, "
                f"{self.completed_before_kill} ended before the kill, "
                f"{len(self.failures)} invariant failures, {self.orphans} unlisted post files, "
                f"{self.temps} temporary files left"
                + (f", {self.placed_unmarked} libraries (or one of their files) beside an unmarked group"
                   if self.placed_unmarked else ""))


def new_and_edit(cli_path, work, rng, sizes):
    """new-post and edit-post, each killed at a random moment of its run."""
    report = Report("new-post/edit-post")
    home = work / "edit"
    hs.reset_dir(home)
    hs.write_groups(home, [("Notes", "Notes", "")])
    folder = home / "Notes"
    cli = hs.Cli(cli_path, home)
    known = set()
    reported = {}   # name -> bytes the tool reported saved
    titles = {}     # name -> title bytes
    bodies = work / "bodies"
    bodies.mkdir(exist_ok=True)

    def body_file(tag, size):
        body = hs.make_body(rng, tag, size)
        known.add(hs.digest(body))
        path = bodies / f"{tag}.txt"
        path.write_bytes(body)
        return body, str(path)

    # A first post, timed, tells how long a run takes.
    body, path = body_file("first", 200_000)
    result, took = cli.timed(["new-post", "--title", "first", path])
    if result.returncode != 0:
        report.fail(f"new-post failed: {result.stderr.decode(errors='replace')}")
        return report
    reported[result.stdout.decode().strip()] = body
    report.runs += 1

    for trial in range(sizes["edit_kills"]):
        tag = f"t{trial}"
        body, path = body_file(tag, rng.choice([1_000, 100_000, 2_000_000]))
        title = f"title {trial}"
        editing = reported and rng.random() < 0.5
        if editing:
            name = rng.choice(sorted(reported))
            args = ["edit-post", name, "--title", title, "--body", path]
        else:
            args = ["new-post", "--title", title, path]
        code, out, err, killed = cli.run_killed(args, rng.uniform(0, took * 1.5))
        report.runs += 1
        if killed:
            report.kills += 1
        elif code == 0:
            report.completed_before_kill += 1
            if not editing:
                name = out.decode().strip()
            reported[name] = body
            titles[name] = title.encode()
        else:
            report.fail(f"{args[0]} ended with {code}: {err.decode(errors='replace')}")
        if killed and editing:
            # Either the old post or the new one, as a whole.
            now = (folder / f"{name}.txt").read_bytes()
            if now not in (reported[name], body):
                report.fail(f"kill {trial}: {name} is neither its old nor its new text")
            reported[name] = now
        check = hs.GroupCheck(folder, known, reported)
        report.absorb(check, f"kill {trial} ({args[0]})")
        # Posts listed after a killed new-post count as saved from now on.
        for listed, _ in check.entries:
            if listed not in reported and (folder / f"{listed}.txt").is_file():
                reported[listed] = (folder / f"{listed}.txt").read_bytes()
        again = cli.run(args)
        report.runs += 1
        if again.returncode != 0:
            report.fail(f"kill {trial}: the next {args[0]} failed: "
                        f"{again.stderr.decode(errors='replace')}")
        elif not editing:
            reported[again.stdout.decode().strip()] = body
        else:
            reported[name] = body
    final = hs.GroupCheck(folder, known, reported)
    report.absorb(final, "end")
    report.orphans, report.temps = len(final.orphans), len(final.temps)
    return report


def make_source(folder, rng, count):
    """An import folder of `count` posts; returns title -> body."""
    posts = []
    for i in range(count):
        body = hs.make_body(rng, f"import {i}", rng.choice([300, 3_000, 30_000]))
        posts.append((f"tip_{i + 1:04d}", f"Imported post {i}", body))
    hs.write_posts(folder, posts)
    (folder / "Index.txt").rename(folder / "index.txt")
    return {title.encode(): body for _name, title, body in posts}


def check_against(folder, by_title, report, when):
    """Every listed post of `folder` holds the bytes of the source post of its title."""
    known = {hs.digest(body) for body in by_title.values()}
    check = hs.GroupCheck(folder, known, {})
    report.absorb(check, when)
    for name, title in check.entries:
        post = folder / f"{name}.txt"
        if title in by_title and post.is_file() and post.read_bytes() != by_title[title]:
            report.fail(f"{when}: {name} does not hold the post titled {title!r}")
    return check


def import_posts(cli_path, work, rng, sizes):
    report = Report(f"import of {sizes['import_posts']} posts")
    source = work / "source"
    hs.reset_dir(source)
    by_title = make_source(source, rng, sizes["import_posts"])
    home = work / "import"
    for trial in range(sizes["import_kills"] + 1):
        hs.reset_dir(home)
        hs.write_groups(home, [("Notes", "Notes", "")])
        cli = hs.Cli(cli_path, home)
        if trial == 0:
            result, took = cli.timed(["import", str(source)])
            report.runs += 1
            if result.returncode != 0:
                report.fail(f"import failed: {result.stderr.decode(errors='replace')}")
                return report
            check_against(home / "Notes", by_title, report, "uninterrupted")
            continue
        code, _out, err, killed = cli.run_killed(["import", str(source)],
                                                 rng.uniform(0, took * 1.2))
        report.runs += 1
        report.kills += killed
        report.completed_before_kill += not killed and code == 0
        check = check_against(home / "Notes", by_title, report, f"kill {trial}")
        report.orphans += len(check.orphans)
        report.temps += len(check.temps)
        again = cli.run(["import", str(source)])
        report.runs += 1
        if again.returncode != 0:
            report.fail(f"kill {trial}: the next import failed")
        after = check_against(home / "Notes", by_title, report, f"after kill {trial}")
        if len(after.entries) != len(by_title) or after.titles() != set(by_title):
            report.fail(f"kill {trial}: {len(after.entries)} entries after the next import, "
                        f"{len(by_title)} expected once each")
    return report


def import_notes(cli_path, work, rng, sizes):
    """import-notes killed at random moments: every listed post holds its note's text, every
    post file is listed, and the next import (skipping what is there) lists each note once."""
    report = Report(f"notes import of {sizes['notes']} notes")
    source = work / "notes"
    hs.reset_dir(source)
    by_title = {}
    for i in range(sizes["notes"]):
        title = f"Note {i}"
        body = hs.make_body(rng, f"note {i}", rng.choice([300, 3_000]))
        (source / f"note {i:05d}.md").write_bytes(f"# {title}\r\n\r\n".encode() + body)
        by_title[title.encode()] = body
    home = work / "notes-home"
    args = ["import-notes", str(source), "--into-this-group", "--skip-known"]
    took = 0.0
    for trial in range(sizes["notes_kills"] + 1):
        hs.reset_dir(home)
        hs.write_groups(home, [("Notes", "Notes", "")])
        cli = hs.Cli(cli_path, home)
        if trial == 0:
            result, took = cli.timed(args)
            report.runs += 1
            if result.returncode != 0:
                report.fail(f"notes import failed: {result.stderr.decode(errors='replace')}")
                return report
            check_against(home / "Notes", by_title, report, "uninterrupted")
            continue
        code, _out, _err, killed = cli.run_killed(args, rng.uniform(0, took * 1.2))
        report.runs += 1
        report.kills += killed
        report.completed_before_kill += not killed and code == 0
        check = check_against(home / "Notes", by_title, report, f"kill {trial}")
        report.orphans += len(check.orphans)
        report.temps += len(check.temps)
        again = cli.run(args)
        report.runs += 1
        if again.returncode != 0:
            report.fail(f"kill {trial}: the next notes import failed")
        after = check_against(home / "Notes", by_title, report, f"after kill {trial}")
        if after.orphans:
            report.fail(f"kill {trial}: unlisted post files {after.orphans[:3]}")
        left = [entry.name for entry in home.iterdir() if hs.TEMP_PATTERN.search(entry.name)]
        if left:
            report.fail(f"kill {trial}: temporary files left after the next run: {left[:3]}")
        if len(after.entries) != len(by_title) or after.titles() != set(by_title):
            report.fail(f"kill {trial}: {len(after.entries)} entries after the next import, "
                        f"{len(by_title)} expected once each")
    return report


def park_state(home, cli, posts, report, when):
    """Either a complete library with the group parked, or no library and the group not
    parked. Returns whether the group is parked."""
    groups = (home / "Brindle.ini").read_bytes().lower()
    parked = b"packed=on" in groups
    libs = home / "PackedLibs"
    files = sorted(p.name for p in libs.iterdir()) if libs.is_dir() else []
    pair = [name for name in files if name.lower().endswith((".idx", ".lib"))]
    others = [name for name in files if name not in pair]
    if others:
        report.temps += len(others)
    if not parked:
        # Library files under their own names exist only once the whole library was written:
        # the kill came while moving its two files into place or before marking the group.
        # Nothing is lost (the posts are still in the folder, which the caller checks) and
        # the next park replaces them.
        if pair:
            report.placed_unmarked += 1
        return False
    if len(pair) != 2:
        report.fail(f"{when}: the group is parked, the library is {pair}")
        return True
    listing = cli.run(["topics"], group=1)
    lines = listing.stdout.decode("latin-1").splitlines()
    if listing.returncode != 0 or len(lines) != len(posts):
        report.fail(f"{when}: the parked group lists {len(lines)} of {len(posts)} posts")
    for name, _title, body in random.Random(when).sample(posts, 5):
        read = cli.run(["read", name], group=1)
        if read.returncode != 0 or read.stdout != body:
            report.fail(f"{when}: {name} does not read back from the library")
    return True


def park(cli_path, work, rng, sizes):
    report = Report(f"parking {sizes['park_posts']} posts")
    template = work / "park-template"
    hs.reset_dir(template)
    hs.write_groups(template, [("Archive", "Archive", "")])
    posts = [(f"tip_{i + 1:04d}", f"Archived {i}",
              hs.make_body(rng, f"park {i}", rng.choice([500, 5_000, 50_000])))
             for i in range(sizes["park_posts"])]
    hs.write_posts(template / "Archive", posts)
    home = work / "park"
    took = None
    for trial in range(sizes["park_kills"] + 1):
        hs.reset_dir(home, template)
        cli = hs.Cli(cli_path, home)
        if took is None:
            result, took = cli.timed(["park"], group=1, yes=True)
            report.runs += 1
            if result.returncode != 0:
                report.fail(f"park failed: {result.stderr.decode(errors='replace')}")
                return report
            park_state(home, cli, posts, report, "uninterrupted")
            continue
        code, _out, _err, killed = cli.run_killed(["park"], rng.uniform(0, took * 1.2),
                                                  group=1, yes=True)
        report.runs += 1
        report.kills += killed
        report.completed_before_kill += not killed and code == 0
        parked = park_state(home, cli, posts, report, f"kill {trial}")
        if not parked:
            again = cli.run(["park"], group=1, yes=True)
            report.runs += 1
            if again.returncode != 0:
                report.fail(f"kill {trial}: the next park failed: "
                            f"{again.stderr.decode(errors='replace')}")
            elif not park_state(home, cli, posts, report, f"after kill {trial}"):
                report.fail(f"kill {trial}: the next park did not park the group")
        report.absorb(hs.GroupCheck(home / "Archive", {hs.digest(b) for _n, _t, b in posts},
                                    {n: b for n, _t, b in posts}), f"kill {trial} folder")
    return report


def download(cli_path, server_path, work, rng, sizes):
    report = Report(f"download of {sizes['download_posts']} posts")
    with share_setup.SharingServer(server_path, work / "server") as server:
        by_title = share_setup.seed_posts(cli_path, server, work / "uploader", rng,
                                          sizes["download_posts"])
        home = work / "download"
        took = None
        for trial in range(sizes["download_kills"] + 1):
            hs.reset_dir(home)
            hs.write_groups(home, [("Shared", "Shared", "Share")])
            cli = hs.Cli(cli_path, home, env=server.client_env())
            args = ["share", "download", "--user", share_setup.USER]
            if took is None:
                result, took = cli.timed(args, yes=True)
                report.runs += 1
                if result.returncode != 0:
                    report.fail(f"download failed: {result.stderr.decode(errors='replace')}")
                    return report
                check_against(home / "Shared", by_title, report, "uninterrupted")
                continue
            code, _out, _err, killed = cli.run_killed(args, rng.uniform(0, took * 1.2), yes=True)
            report.runs += 1
            report.kills += killed
            report.completed_before_kill += not killed and code == 0
            check = check_against(home / "Shared", by_title, report, f"kill {trial}")
            report.orphans += len(check.orphans)
            report.temps += len(check.temps)
            again = cli.run(args, yes=True)
            report.runs += 1
            if again.returncode != 0:
                report.fail(f"kill {trial}: the next download failed: "
                            f"{again.stderr.decode(errors='replace')}")
            after = check_against(home / "Shared", by_title, report, f"after kill {trial}")
            if after.titles() != set(by_title) or len(after.entries) != len(by_title):
                report.fail(f"kill {trial}: {len(after.entries)} posts after the next download, "
                            f"{len(by_title)} expected once each")
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="path of brindle-cli")
    parser.add_argument("--server", help="path of brindle-share-server (download)")
    parser.add_argument("--mode", choices=sorted(SIZES), default="quick")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only", action="append",
                        choices=["edit", "import", "notes", "park", "download"])
    args = parser.parse_args()
    sizes = SIZES[args.mode]
    only = set(args.only or ["edit", "import", "notes", "park", "download"])
    if not args.server:
        only.discard("download")
    reports = []
    with tempfile.TemporaryDirectory(prefix="brindle-kill-") as scratch:
        work = pathlib.Path(scratch)
        rng = random.Random(args.seed)
        if "edit" in only:
            reports.append(new_and_edit(args.cli, work, rng, sizes))
        if "import" in only:
            reports.append(import_posts(args.cli, work, rng, sizes))
        if "notes" in only:
            reports.append(import_notes(args.cli, work, rng, sizes))
        if "park" in only:
            reports.append(park(args.cli, work, rng, sizes))
        if "download" in only:
            reports.append(download(args.cli, args.server, work, rng, sizes))
    print(f"kill harness, seed {args.seed}, mode {args.mode}:")
    for report in reports:
        print("  " + report.line())
    return 1 if any(report.failures for report in reports) else 0


if __name__ == "__main__":
    sys.exit(main())

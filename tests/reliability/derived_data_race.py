#!/usr/bin/env python3
"""Searches and duplicate checks while their derived data is spoilt under them: several
brindle-cli processes run `search --full QUERY` and `dupcheck` on a folder group of a few
hundred posts with a built search index, while another thread of this process keeps
replacing (a rename of a copy of the file, of another group's file, of an older state of the
file; another file copied over it in place), truncating (to random lengths, to 0) and
corrupting (random bytes at random offsets) the group's index file and its fingerprint cache
file.

Every command must end normally (no signal, exit status 0) and print exactly what the same
command prints without the derived data: `search --full --no-index QUERY`, and `dupcheck`
with an empty cache folder. Afterwards `index build` must make a usable index again.

The spoiling and the commands come from --seed (the timing between them does not). --mode
quick (the test suite) races for about half a minute; --mode long for several minutes.
Prints one line of figures; exits 1 when an invariant failed.
"""
import argparse
import os
import pathlib
import random
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness_support as hs  # noqa: E402

SIZES = {
    "quick": {"posts": 300, "other_posts": 80, "race_seconds": 25, "runners": 4},
    "long": {"posts": 1500, "other_posts": 300, "race_seconds": 300, "runners": 6},
}

COMMON = ["form", "window", "paint", "button", "thread", "message", "handle", "caption"]
SHORT = ["on", "of", "to", "at", "by", "is"]
# Each rare word is in a few posts only: the index narrows a search for it.
RARE = ["zephyrcontraption", "quasarlighthouse", "marmaladewidget", "obsidianpelican"]

# Queries: rare long words (narrowed by the index), two of them, a word in most posts (the
# index would not narrow it), short words (no trigrams), an exclusion only, and a long word
# in no post.
QUERIES = ["zephyrcontraption", "quasarlighthouse marmaladewidget", "window", "on to",
           "-obsidianpelican", "\"caption zephyrcontraption\"", "nowhereatallword"]


def make_posts(rng, count, prefix, rare):
    """(name, title, body) of `count` posts; some rare words, and some posts that repeat an
    earlier one's text (a duplicate for the check), in another letter case."""
    posts = []
    for number in range(1, count + 1):
        name = f"{prefix}_{number:04d}"
        title = f"{rng.choice(COMMON).title()} {number}"
        if posts and rng.random() < 0.25:
            body = rng.choice(posts)[2].upper()
        else:
            words = [rng.choice(COMMON + SHORT) for _ in range(rng.randint(8, 60))]
            for word in rare:
                if rng.random() < 0.06:
                    words.insert(rng.randrange(len(words) + 1), word)
            body = " ".join(words).encode() + b"\r\n"
        posts.append((name, title, body))
    return posts


class Spoiler(threading.Thread):
    """Spoils the derived files of a group until told to stop.

    targets: (live path, copies to rename over it, copies to write over it in place). A copy
    of the same index written in place while a build writes it would mix two states of one
    file page by page, which no check of pages can tell from a whole file: the index is written
    over in place only with another group's index."""

    def __init__(self, rng, targets):
        super().__init__(name="spoiler")
        self.rng = rng
        self.targets = targets
        self.stopping = threading.Event()
        self.counts = {}

    def count(self, what):
        self.counts[what] = self.counts.get(what, 0) + 1

    def replace(self, live: pathlib.Path, source: pathlib.Path):
        temp = live.with_name(live.name + f".spoil{self.rng.randrange(1 << 30)}")
        shutil.copyfile(source, temp)
        os.replace(temp, live)

    def spoil(self, live: pathlib.Path, renamed, written):
        action = self.rng.choice(["rename", "rename", "overwrite", "truncate", "empty",
                                  "corrupt", "corrupt", "corrupt"])
        if action in ("rename", "overwrite"):
            how, source = self.rng.choice(renamed if action == "rename" else written)
            if action == "rename":
                self.replace(live, source)
            else:
                shutil.copyfile(source, live)  # truncated, then written in place
            self.count(f"{action} {how}")
            return
        if not live.exists():
            self.replace(live, renamed[0][1])
            self.count(f"rename {renamed[0][0]}")
            return
        with open(live, "r+b") as file:
            size = file.seek(0, os.SEEK_END)
            if action == "truncate":
                file.truncate(self.rng.randrange(size + 1))
            elif action == "empty":
                file.truncate(0)
            else:
                for _ in range(self.rng.randint(1, 8)):
                    file.seek(self.rng.randrange(max(size, 1)))
                    file.write(bytes(self.rng.randrange(256)
                                     for _ in range(self.rng.choice([1, 1, 4, 64]))))
        self.count(f"{action} {live.suffix[1:]}")

    def run(self):
        while not self.stopping.is_set():
            live, renamed, written = self.rng.choice(self.targets)
            try:
                self.spoil(live, renamed, written)
            except FileNotFoundError:
                pass  # a command deleted the file meanwhile
            time.sleep(self.rng.uniform(0, 0.03))


class Runner(threading.Thread):
    """Runs searches and duplicate checks until the deadline, checking each."""

    def __init__(self, name, cli, rng, expected, deadline, failures):
        super().__init__(name=name)
        self.cli = cli
        self.rng = rng
        self.expected = expected  # command tuple -> stdout
        self.deadline = deadline
        self.failures = failures
        self.runs = 0

    def run(self):
        commands = list(self.expected)
        while time.monotonic() < self.deadline:
            command = self.rng.choice(commands)
            result = self.cli.run(list(command), group=1, timeout=120)
            self.runs += 1
            said = result.stderr.decode(errors="replace").strip()[-400:]
            if result.returncode < 0:
                self.failures.append(f"{' '.join(command)}: killed by signal "
                                     f"{-result.returncode}: {said}")
            elif result.returncode != 0:
                self.failures.append(f"{' '.join(command)}: exit status {result.returncode}: "
                                     f"{said}")
            elif result.stdout != self.expected[command]:
                self.failures.append(f"{' '.join(command)}: printed "
                                     f"{len(result.stdout.splitlines())} rows, not the "
                                     f"{len(self.expected[command].splitlines())} rows of the "
                                     f"check without derived data: {said}")


def search_command(query):
    return ("search", "--full", "--", query)


def run_checked(cli, args, group=1):
    result = cli.run(args, group=group)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed: {result.stderr.decode(errors='replace')}")
    return result.stdout


def only_new(folder: pathlib.Path, before: set, suffix: str) -> pathlib.Path:
    made = [path for path in folder.glob(f"*{suffix}") if path.name not in before]
    if len(made) != 1:
        raise RuntimeError(f"expected one new {suffix} file in {folder}, found {made}")
    return made[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--mode", choices=sorted(SIZES), default="quick")
    args = parser.parse_args()
    sizes = SIZES[args.mode]
    rng = random.Random(args.seed)

    with tempfile.TemporaryDirectory(prefix="derived-race-") as work:
        work = pathlib.Path(work)
        home = work / "home"
        hs.write_groups(home, [("Posts", "Posts", ""), ("Other", "Other", "")])
        cache = work / "cache"
        cli = hs.Cli(args.cli, home, env={"XDG_CACHE_HOME": str(cache)})
        folder = cache / "brindle"
        copies = work / "copies"
        copies.mkdir()

        # Stamps taken within two seconds of a post's change are never trusted: the files are
        # built once the posts have settled, so that every copy of them is worth reusing.
        settle = 2.1

        # The other group's index and fingerprints: files of the same kind, of another group;
        # and an older state of the raced group.
        hs.write_posts(home / "Other", make_posts(rng, sizes["other_posts"], "tip", RARE[:2]))
        posts = make_posts(rng, sizes["posts"], "tip", RARE)
        older = len(posts) * 4 // 5
        hs.write_posts(home / "Posts", posts[:older])
        time.sleep(settle)
        run_checked(cli, ["index", "build"], group=2)
        run_checked(cli, ["dupcheck"], group=2)
        other_files = {path.name for path in folder.iterdir()}
        shutil.copyfile(only_new(folder, set(), ".trigrams"), copies / "other.trigrams")
        shutil.copyfile(only_new(folder, set(), ".fingerprints"), copies / "other.fingerprints")
        run_checked(cli, ["index", "build"])
        run_checked(cli, ["dupcheck"])
        index = only_new(folder, other_files, ".trigrams")
        prints = only_new(folder, other_files, ".fingerprints")
        shutil.copyfile(index, copies / "older.trigrams")
        shutil.copyfile(prints, copies / "older.fingerprints")

        # The group as it is raced: some posts changed, some added.
        changed = {name: (name, title, body + b"changed quasarlighthouse\r\n")
                   for name, title, body in rng.sample(posts[:older], 10)}
        posts = [changed.get(post[0], post) for post in posts]
        for name, _title, body in list(changed.values()) + posts[older:]:
            (home / "Posts" / f"{name}.txt").write_bytes(body)
        (home / "Posts" / "Index.txt").write_bytes(
            b"".join(f"{name} : {title}\r\n".encode() for name, title, _body in posts))
        time.sleep(settle)
        run_checked(cli, ["index", "build"])
        run_checked(cli, ["dupcheck"])
        shutil.copyfile(index, copies / "current.trigrams")
        shutil.copyfile(prints, copies / "current.fingerprints")

        # What the commands print without derived data.
        expected = {}
        for query in QUERIES:
            expected[search_command(query)] = run_checked(
                cli, ["search", "--full", "--no-index", "--", query])
        bare = hs.Cli(args.cli, home, env={"XDG_CACHE_HOME": str(work / "bare")})
        expected[("dupcheck",)] = run_checked(bare, ["dupcheck"])
        if not any(b"\t1\t" in line for line in expected[("dupcheck",)].splitlines()):
            raise RuntimeError("the posts hold no duplicate: the check proves little")

        failures = []
        kinds = ("current", "other", "older")
        index_copies = [(f"index {how}", copies / f"{how}.trigrams") for how in kinds]
        print_copies = [(f"fingerprints {how}", copies / f"{how}.fingerprints") for how in kinds]
        spoiler = Spoiler(random.Random(rng.random()), [
            (index, index_copies, index_copies[1:2]),
            (prints, print_copies, print_copies),
        ])
        deadline = time.monotonic() + sizes["race_seconds"]
        runners = [Runner(f"runner{i}", cli, random.Random(rng.random()), expected, deadline,
                          failures) for i in range(sizes["runners"])]
        spoiler.start()
        for runner in runners:
            runner.start()
        for runner in runners:
            runner.join()
        spoiler.stopping.set()
        spoiler.join()

        # Left spoilt, the files are rebuilt or ignored; a build makes a usable index again.
        for command in expected:
            stdout = run_checked(cli, list(command))
            if stdout != expected[command]:
                failures.append(f"{' '.join(command)} after the race: not the rows of the "
                                "check without derived data")
        built = cli.run(["index", "build"], group=1)
        if built.returncode != 0 or b"Search index ready" not in built.stderr:
            failures.append("index build after the race: "
                            + built.stderr.decode(errors="replace")[-400:])
        for query in QUERIES:
            if run_checked(cli, list(search_command(query))) != expected[search_command(query)]:
                failures.append(f"search {query} after the rebuild: wrong rows")

        for failure in failures[:20]:
            print(f"  {failure}", file=sys.stderr)
        spoils = ", ".join(f"{count} {what}" for what, count in sorted(spoiler.counts.items()))
        print(f"derived data race, seed {args.seed}, mode {args.mode}: "
              f"{sum(r.runs for r in runners)} commands by {len(runners)} processes at a time "
              f"against {sum(spoiler.counts.values())} spoilings ({spoils}); "
              f"{len(failures)} failures")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Proves that every change of a post is whole or absent however its command is killed: a
post's text and its line in Index.txt change together or not at all.

Rounds of several brindle-cli writers at once over one knowledge base (a folder group, and
the sharing group for downloads): new-post, edit-post of title and text, of the title alone
and of the text alone, delete-post, import of a folder and a download from the reference
sharing server. Most commands are killed with SIGKILL: either on entry to a chosen system
call (strace's fault injection; the calls of each kind of command are learnt first from one
run under strace, and kills are aimed in turn at every call between a post's text and its
list line) or after a random time. Titles and texts carry hostile bytes (CR, LF, byte 26,
NUL in texts, ESC, emoji, a 120-byte title, one over the limit).

After each round one more command runs (topics, groups, next-name or read: the next start),
then: every post is in the state before or after its command, title and text together; a
deleted post's text lies in the trash and `deleted` lists it with its name, title and size
(a delete is aimed in turn at every one of its calls, the record of the deletion among them);
every listed post has its file and every post file is listed; no temporary file of a dead
writer and no journal is left, nor an info in the trash without its entry; no two entries
share a name or title, every list line is one 'name : title' line, and every text is byte for
byte one that a command was given.

The choices come from --seed (a failure replays with the same seed; what a timed kill hits
also depends on timing). --mode quick is the test suite's; --mode long runs more rounds,
writers and bytes. Prints one line of figures per kind of command and one per invariant that
failed; exits 1 when an invariant failed.
"""
import argparse
import os
import pathlib
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import change_ledger as cl  # noqa: E402
import harness_support as hs  # noqa: E402
import share_setup  # noqa: E402
import syscall_kill as sk  # noqa: E402

SIZES = {
    "quick": {"rounds": 80, "writers": 3, "import_posts": 12, "download_posts": 4,
              "body_sizes": [0, 100, 2_000, 40_000, 400_000], "import_share": 0.25,
              "download_share": 0.2},
    "long": {"rounds": 300, "writers": 5, "import_posts": 120, "download_posts": 25,
             "body_sizes": [0, 100, 2_000, 40_000, 400_000, 3_000_000], "import_share": 0.3,
             "download_share": 0.25},
}

NEW, EDIT_BOTH, EDIT_TITLE, EDIT_TEXT, DELETE, IMPORT, DOWNLOAD = (
    "new-post", "edit-post title and text", "edit-post title", "edit-post text",
    "delete-post", "import", "download")
KINDS = (NEW, EDIT_BOTH, EDIT_TITLE, EDIT_TEXT, DELETE, IMPORT, DOWNLOAD)
# The kinds that change a post's text and its list line in one command; True for those that
# change one post, whose list line may as well be written before its text.
PAIRED = {NEW: True, EDIT_BOTH: True, DELETE: True, IMPORT: False, DOWNLOAD: False}
NOTES, SHARED = "Notes", "Shared"
FIRST_POSTS = 3  # each writer's, before the rounds

TITLE_BITS = [b"\r", b"\n", b"\r\n", b"\x1a", b"\x1b[1;31m", b"\x1b", "\U0001F600".encode(),
              "\u2713 \u4e2d\u6587".encode(), b"\xc4\xda\xb4\xe6", b" a:b ", b"\t", b"  ", b":"]
# An import source's index.txt ends a line at CR and at LF.
SOURCE_TITLE_BITS = [b for b in TITLE_BITS if b"\r" not in b and b"\n" not in b]
TEXT_BITS = [b"\x00", b"\r", b"\n", b"\r\n", b"\x1a", b"\x1b[2J", "\U0001F600".encode(),
             b"\xc4\xda", b"\xff\xfe\x00", b"\r\n\r\n", bytes(range(32))]


def hostile_title(rng, tag, bits=TITLE_BITS, length=None) -> bytes:
    """A title around `tag` (which keeps it unique); `length` bytes once trimmed when given."""
    words = [b"T " + tag.encode()]
    for _ in range(rng.randrange(4)):
        words.append(rng.choice(bits) + b"w" + rng.choice(bits))
    title = rng.choice([b"", b"  ", b"\x1b", b"\t"]) + b" ".join(words)
    if length is None:
        return title + rng.choice([b"", b" ", b"\x1a", b"\x1b"])
    # Trailing blanks become inner ones once something follows them.
    return title + b"L" * max(1, length - len(hs.trim(title + b"L")) + 1)


def hostile_body(rng, tag, size) -> bytes:
    if size == 0:
        return b""
    head = b"text " + tag.encode() + b"\r\n"
    middle = b"".join(rng.choice(TEXT_BITS) + bytes(rng.choice(b"abcxyz") for _ in range(5))
                      for _ in range(10))
    line = tag.encode() + b" " + b"x" * 60 + b"\r\n"
    filler = line * max(0, (size - len(head) - len(middle)) // len(line))
    return head + middle + filler + rng.choice([b"", b"\r\n", b"\x00", b"\x1a", b"end"])


class Figures:
    def __init__(self, kind):
        self.kind = kind
        self.runs = self.at_call = self.by_timer = self.between = self.refused = 0

    def add(self, outcome):
        self.runs += 1
        self.at_call += outcome.killed and outcome.how == "call"
        self.by_timer += outcome.killed and outcome.how == "timer"
        self.between += outcome.between
        self.refused += outcome.refused

    def line(self, failures, profile):
        aims = f" (of {len(profile.calls)} calls, {len(profile.between)} between)" \
            if self.kind in PAIRED else f" (of {len(profile.calls)} calls)"
        return (f"{self.kind}: {self.runs} runs, {self.at_call + self.by_timer} killed, "
                f"{self.at_call} at a chosen call{aims}, {self.by_timer} by a timer, "
                f"{self.between} between text and list, {self.refused} ended with an error, "
                f"{failures} failures")


class Launch:
    """One command of a round and how it is killed: plan ("call", position of the call in
    its kind's profile), ("timer", seconds), ("trace",) to learn its calls, or None."""

    def __init__(self, run, change, args, group=None, yes=False, plan=None):
        self.run = run
        self.change = change
        self.plan = plan
        self.trace = None
        self.record = None
        self.fired = False
        self.words = run.cli.argv(["--encoding", "raw"] + args, group, yes)
        self.env = run.cli.env
        if plan and plan[0] in ("call", "trace"):
            self.trace = run.scratch(".trace")
            kill_at = run.profiles[change.kind].target(plan[1]) if plan[0] == "call" else None
            self.words = sk.strace_argv(self.trace, kill_at) + self.words
            # LeakSanitizer cannot run under a tracer.
            self.env = dict(self.env, ASAN_OPTIONS=self.env.get("ASAN_OPTIONS", "") +
                            ":detect_leaks=0")

    def start(self):
        self.out, self.err = self.run.scratch(".out"), self.run.scratch(".err")
        self.files = [open(self.out, "wb"), open(self.err, "wb")]
        self.started = time.monotonic()
        self.process = subprocess.Popen(self.words, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=self.files[0], stderr=self.files[1])

    def tick(self):
        """False once the command ended; fires a timed kill when its time came."""
        if self.process.poll() is not None:
            return False
        if self.plan and self.plan[0] == "timer" and not self.fired and \
                time.monotonic() - self.started >= self.plan[1]:
            self.process.kill()
            self.fired = True
        return True

    def outcome(self) -> cl.Outcome:
        for file in self.files:
            file.close()
        code = self.process.wait()
        stdout, stderr = self.out.read_bytes(), self.err.read_bytes()
        if self.trace is None:
            killed = self.fired and code == -9
            return cl.Outcome(code, killed, "timer" if killed else "", False, self.process.pid,
                              stdout, stderr)
        self.record = record = sk.read_record(self.trace)
        between = False
        if record.killed and self.change.kind in PAIRED:
            last = record.calls[-1] if record.calls else None
            killed_call = last if last is not None and not last.finished else None
            done = record.calls[:-1] if killed_call else record.calls
            between = sk.lands_between(done, killed_call, self.run.group_folders(),
                                       PAIRED[self.change.kind])
        return cl.Outcome(code, record.killed, "call" if record.killed else "", between,
                          record.pid or self.process.pid, stdout, stderr)

    def run_alone(self):
        self.start()
        while self.tick():
            time.sleep(0.002)
        return self.outcome()


class Writer:
    """Changes posts of its own in the folder group, one command a round. A learning writer
    (for the profiles) gives no title that is refused and no empty text, which writes
    nothing."""

    def __init__(self, name, rng, learning=False):
        self.id = name
        self.rng = rng
        self.learning = learning

    def plan(self, run, number):
        rng = self.rng
        settled = run.ledger.settled[NOTES]
        mine = sorted(post.name for post in settled.values() if post.owner == self.id)
        tag = f"{self.id}r{number}"
        choice = rng.random()
        if not mine or choice < 0.25:
            return self.new_post(run, tag, run.kill_plan(NEW))
        name = rng.choice(mine)
        if choice < 0.8:
            kind = EDIT_BOTH if choice < 0.5 else EDIT_TITLE if choice < 0.65 else EDIT_TEXT
            return self.edit_post(run, tag, name, settled[name.lower()], kind,
                                  run.kill_plan(kind))
        return self.delete_post(run, name, settled[name.lower()], run.kill_plan(DELETE))

    def title(self, tag):
        """A hostile title, and whether the program refuses it (over 120 bytes): a long one
        now and then."""
        if self.rng.random() < 0.1 and not self.learning:
            length = 120 if self.rng.random() < 0.7 else self.rng.randrange(121, 200)
            title = hostile_title(self.rng, tag, length=length)
        else:
            title = hostile_title(self.rng, tag)
        return title, len(hs.trim(title)) > 120

    def body(self, run, tag, sizes):
        body = hostile_body(self.rng, tag, self.rng.choice(sizes))
        run.ledger.know(body)
        path = run.scratch(".txt")
        path.write_bytes(body)
        return body, str(path)

    def new_post(self, run, tag, plan):
        title, refused = self.title(tag)
        sizes = run.sizes["body_sizes"]
        body, path = self.body(run, tag, sizes[1:] if self.learning else sizes)
        change = cl.PostChange(NEW, NOTES, None, None, cl.Post(hs.listed_title(title), body),
                               self.id, refused_title=refused)
        return Launch(run, change, ["new-post", "--title", title, path], group=1, plan=plan)

    def edit_post(self, run, tag, name, post, kind, plan):
        args = ["edit-post", name]
        title, body, refused = post.title, post.body, False
        if kind != EDIT_TEXT:
            given, refused = self.title(tag)
            title = hs.listed_title(given)
            args += ["--title", given]
        if kind != EDIT_TITLE:
            # Never empty: the old text may be empty too.
            body, path = self.body(run, tag, run.sizes["body_sizes"][1:])
            args += ["--body", path]
        change = cl.PostChange(kind, NOTES, name, post, cl.Post(title, body), self.id,
                               refused_title=refused)
        return Launch(run, change, args, group=1, plan=plan)

    def delete_post(self, run, name, post, plan):
        change = cl.PostChange(DELETE, NOTES, name, post, None, self.id)
        return Launch(run, change, ["delete-post", name], group=1, yes=True, plan=plan)


class Importer:
    """Imports a folder into the folder group until all of it is listed, then another."""

    def __init__(self, rng):
        self.rng = rng
        self.sources = 0
        self.settled_titles = {}  # of every post it imported: listed title -> name
        self.change = None
        self.folder = None

    def make_source(self, run, posts):
        """A folder of `posts` posts with its index.txt; returns (folder, listed title ->
        text)."""
        self.sources += 1
        folder = run.work / "sources" / f"s{self.sources}"
        folder.mkdir(parents=True)
        index, listed = b"", {}
        for i in range(posts):
            tag = f"i{self.sources}-{i}"
            title = hostile_title(self.rng, tag, SOURCE_TITLE_BITS)
            body = hostile_body(self.rng, tag, self.rng.choice(run.sizes["body_sizes"][1:4]))
            (folder / f"tip_{i + 1:04d}.txt").write_bytes(body)
            index += f"tip_{i + 1:04d} : ".encode() + title + b"\r\n"
            listed[hs.listed_title(title)] = body
            run.ledger.know(body)
        (folder / "index.txt").write_bytes(index)
        return folder, listed

    def plan(self, run):
        if self.change is None or self.change.complete():
            self.folder, listed = self.make_source(run, run.sizes["import_posts"])
            self.change = cl.BatchChange(IMPORT, NOTES, listed, self.settled_titles)
        return Launch(run, self.change, ["import", str(self.folder)], group=1,
                      plan=run.kill_plan(IMPORT))


class Downloader:
    """Downloads the sharing server's new posts into the sharing group; uploads more to the
    server once all it has are here."""

    def __init__(self, rng, server, cli_path, work, count):
        self.rng = rng
        self.server = server
        self.cli_path = cli_path
        self.work = work
        self.count = count
        self.batches = 0
        self.pool = {}  # every post on the server: listed title -> text
        self.settled_titles = {}
        self.change = None

    def upload_batch(self, ledger):
        texts = share_setup.seed_posts(self.cli_path, self.server, self.work / "uploader",
                                       self.rng, self.count, first=self.batches * self.count)
        self.batches += 1
        for title, text in texts.items():
            self.pool[title] = text
            ledger.know(text)
        self.change = cl.BatchChange(DOWNLOAD, SHARED, dict(self.pool), self.settled_titles)

    def launch(self, run, plan):
        return Launch(run, self.change, ["share", "download", "--user", share_setup.USER],
                      yes=True, plan=plan)

    def plan(self, run):
        if self.change is None or self.change.complete():
            self.upload_batch(run.ledger)
        return self.launch(run, run.kill_plan(DOWNLOAD))


class Run:
    """The knowledge base under test, what is known of its kinds of command, and the
    figures."""

    def __init__(self, args, work, server):
        self.args = args
        self.sizes = dict(SIZES[args.mode])
        if args.rounds:
            self.sizes["rounds"] = args.rounds
        self.work = work
        self.server = server
        self.counter = 0
        self.rng = random.Random(args.seed)
        self.killer = random.Random(args.seed * 7919 + 1)
        self.failures = cl.Failures()
        self.ledger = cl.Ledger(self.failures)
        self.figures = {kind: Figures(kind) for kind in KINDS}
        self.profiles = {}  # kind -> sk.Profile
        self.durations = {}  # kind -> seconds of one plain run
        self.decks = {}  # kind -> positions between text and list not aimed at yet
        self.pids = {}  # process id -> kind, of every command run
        self.cli = self.make_kb(work / "kb")

    @property
    def home(self):
        return self.cli.home

    def group_folders(self):
        return tuple(os.fsencode(self.home / group) for group in (NOTES, SHARED))

    def scratch(self, suffix):
        self.counter += 1
        folder = self.work / "scratch"
        folder.mkdir(exist_ok=True)
        return folder / f"{self.counter}{suffix}"

    def make_kb(self, home):
        hs.reset_dir(home)
        hs.write_groups(home, [(NOTES, NOTES, ""), (SHARED, SHARED, "Share")])
        env = {"XDG_DATA_HOME": str(self.work / "data"),
               "XDG_CACHE_HOME": str(self.work / "cache")}
        if self.server:
            env.update(self.server.client_env())
        return hs.Cli(self.args.cli, home, env=env)

    def kill_plan(self, kind):
        """At a call between text and list (each in turn), at any call, after a random time,
        or not at all."""
        killer = self.killer
        profile = self.profiles[kind]
        choice = killer.random()
        if choice >= 0.8 or self.args.no_kills:
            return None
        if choice >= 0.6:
            return ("timer", killer.uniform(0, 1.5 * self.durations[kind]))
        if kind in PAIRED and killer.random() < 0.7:
            deck = self.decks.setdefault(kind, [])
            if not deck:
                # A delete records itself before its file moves: every one of its calls may
                # part the record, the move and the list line.
                deck.extend(range(1, len(profile.calls) + 1) if kind == DELETE
                            else profile.between)
                killer.shuffle(deck)
            if deck:
                return ("call", deck.pop())
        return ("call", killer.randrange(1, len(profile.calls) + 1))

    def run_together(self, launches):
        for launch in launches:
            launch.start()
        while any([launch.tick() for launch in launches]):
            time.sleep(0.002)
        for launch in launches:
            outcome = launch.outcome()
            launch.change.outcome = outcome
            self.pids[outcome.pid] = launch.change.kind
            self.figures[launch.change.kind].add(outcome)

    def next_command(self, number):
        """One more command, the next start after the round's kills; a read compares the
        bytes it gives with those of a post that no command of the round touched."""
        touched = {change.name.lower() for change in self.ledger.pending
                   if getattr(change, "name", None)}
        settled = sorted((post.name, post) for lower, post in self.ledger.settled[NOTES].items()
                         if lower not in touched)
        commands = {"topics": (["topics"], 1), "topics of the sharing group": (["topics"], 2),
                    "next-name": (["next-name"], 1), "groups": (["groups"], None)}
        choice = self.rng.choice(sorted(commands) + (["read"] if settled else []))
        args, group = commands.get(choice, (None, 1))
        expected = None
        if choice == "read":
            name, post = self.rng.choice(settled)
            args, expected = ["read", name], post.body
        result = self.cli.run(["--encoding", "raw"] + args, group=group, timeout=120)
        when = f"round {number}"
        if result.returncode != 0:
            self.failures.add(("next", number), cl.OUTCOME, "next command",
                              " ".join(args) + " failed: " +
                              result.stderr.decode(errors="replace")[-300:], when)
        elif expected is not None and result.stdout != expected:
            self.failures.add(("read", number), cl.READ_BACK, "next command",
                              f"read {args[1]} gave {len(result.stdout)} bytes, "
                              f"not the {len(expected)} of its text", when)

    def check(self):
        states = {group: cl.GroupState(self.home / group) for group in (NOTES, SHARED)}
        round_changes = list(self.ledger.pending)  # the ledger's check ends the round
        self.ledger.check(states, self.home, self.pids)
        self.check_deleted(states[NOTES], round_changes)
        self.check_trash_infos()

    def check_trash_infos(self):
        """Every info in the trash has its entry: nothing but these commands writes the trash,
        and the next start settled what a delete killed before its file moved left."""
        trash = self.work / "data" / "Trash"
        infos = trash / "info"
        for info in sorted(infos.iterdir()) if infos.is_dir() else []:
            name = info.name[:-len(".trashinfo")]
            if not (trash / "files" / name).exists():
                self.failures.add(("info", name), cl.INFO_LEFT, DELETE,
                                  f"{info.name} has no entry in the trash",
                                  f"round {self.ledger.round}")

    def check_deleted(self, state, changes):
        """Every post a delete of the round took from the list lies in the trash, and
        `deleted` lists it with its name, title and size."""
        gone = [change for change in changes
                if change.kind == DELETE and change.before is not None and
                change.before.body is not None and
                state.title_of(change.name) is None and state.text_of(change.name) is None]
        if not gone:
            return
        result = self.cli.run(["--encoding", "raw", "deleted"], group=1, timeout=120)
        listed = set()
        for line in result.stdout.split(b"\n"):
            fields = line.split(b"\t")
            if len(fields) >= 6 and fields[1] == b"post":
                # The title may hold tabs: it is everything between the name and the size.
                listed.add((fields[3].lower(), b"\t".join(fields[4:-1]), fields[-1]))
        trash = self.work / "data" / "Trash" / "files"
        in_trash = {hs.digest(path.read_bytes()) for path in trash.iterdir()} \
            if trash.is_dir() else set()
        for change in gone:
            before = change.before
            key = (change.name.lower().encode(), before.title, str(len(before.body)).encode())
            if key in listed and hs.digest(before.body) in in_trash:
                continue
            where = "not in the trash" if hs.digest(before.body) not in in_trash else \
                "in the trash, but Deleted Posts does not list it"
            self.failures.add(("deleted", change.name, self.ledger.round), cl.DELETED_LOST,
                              DELETE, f"{NOTES}/{change.name} was taken from the list: {where} "
                              f"(outcome {change.outcome.code})", f"round {self.ledger.round}")


def learn(run, kind, plain, traced):
    """Runs `plain` (its time is the kind's, for timed kills) then `traced` under strace (its
    calls are the kind's profile)."""
    for launch in (plain, traced):
        start = time.monotonic()
        outcome = launch.run_alone()
        if outcome.code != 0:
            raise RuntimeError(f"{kind} failed while its calls were learnt: "
                               + outcome.stderr.decode(errors="replace")[-400:])
        if launch is plain:
            run.durations[kind] = time.monotonic() - start
    profile = sk.Profile(traced.record.calls, run.group_folders(), PAIRED.get(kind, False))
    if not profile.calls:
        raise RuntimeError(f"strace recorded no call of {kind}")
    run.profiles[kind] = profile


def calibrate(run, writer, importer, downloader):
    """Learns each kind of command in knowledge bases of their own."""
    kept = run.cli
    run.cli = run.make_kb(run.work / "learning")
    trace = ("trace",)
    learn(run, NEW, writer.new_post(run, "c0", None), writer.new_post(run, "c1", trace))
    names = ["C_000001", "C_000002"]
    for kind in (EDIT_BOTH, EDIT_TITLE, EDIT_TEXT):
        state = cl.GroupState(run.home / NOTES)
        posts = [cl.Post(state.title_of(name), state.text_of(name)) for name in names]
        learn(run, kind, writer.edit_post(run, "c2", names[0], posts[0], kind, None),
              writer.edit_post(run, "c3", names[1], posts[1], kind, trace))
    learn(run, DELETE, writer.delete_post(run, names[0], None, None),
          writer.delete_post(run, names[1], None, trace))
    sources = [importer.make_source(run, run.sizes["import_posts"])[0] for _ in range(2)]
    change = cl.BatchChange(IMPORT, NOTES, {}, {})
    learn(run, IMPORT, *[Launch(run, change, ["import", str(source)], group=1, plan=plan)
                         for source, plan in zip(sources, (None, trace))])
    if downloader:
        # The pool's first batch: the knowledge base under test downloads it too.
        downloader.upload_batch(run.ledger)
        plain = downloader.launch(run, None)
        run.cli = run.make_kb(run.work / "learning-2")
        learn(run, DOWNLOAD, plain, downloader.launch(run, trace))
    run.cli = kept


def run_round(run, number, launches):
    run.ledger.round = number
    run.ledger.pending = [launch.change for launch in launches]
    run.run_together(launches)
    run.next_command(number)
    run.check()


def run_rounds(run, writers, importer, downloader):
    # Every writer starts with a few posts of its own, written without a kill.
    for number in range(-FIRST_POSTS + 1, 1):
        run_round(run, number, [w.new_post(run, f"{w.id}r{number}", None) for w in writers])
    sizes = run.sizes
    for number in range(1, sizes["rounds"] + 1):
        launches = [writer.plan(run, number) for writer in writers]
        if run.rng.random() < sizes["import_share"]:
            launches.append(importer.plan(run))
        if downloader and run.rng.random() < sizes["download_share"]:
            launches.append(downloader.plan(run))
        run_round(run, number, launches)


def report(run, took):
    figures, failures = run.figures, run.failures
    print(f"whole changes, seed {run.args.seed}, mode {run.args.mode}: {run.sizes['rounds']} "
          f"rounds of up to {run.sizes['writers'] + 2} commands at once, "
          f"{sum(f.runs for f in figures.values())} commands in {took:.0f} s")
    for kind in KINDS:
        if figures[kind].runs:
            print("  " + figures[kind].line(failures.by_kind[kind], run.profiles[kind]))
    for kind in ("no command", "next command", "an earlier round"):
        if failures.by_kind[kind]:
            print(f"  found after {kind}: {failures.by_kind[kind]} failures")
    for invariant in cl.INVARIANTS:
        if failures.by_invariant[invariant]:
            print(f"  invariant failed: {invariant}: {failures.by_invariant[invariant]} times")
    print(f"whole changes: {failures.total} failures")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="path of brindle-cli")
    parser.add_argument("--server", help="path of brindle-share-server (downloads)")
    parser.add_argument("--mode", choices=sorted(SIZES), default="quick")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rounds", type=int, help="instead of the mode's number of rounds")
    parser.add_argument("--no-kills", action="store_true",
                        help="kill nothing: every check must hold for commands that complete")
    args = parser.parse_args()
    if not sk.strace_works():
        print("whole changes: strace is missing or may not trace here (scripts/setup.sh "
              "installs it)", file=sys.stderr)
        return 1
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="brindle-whole-") as scratch:
        work = pathlib.Path(scratch)
        server = share_setup.SharingServer(args.server, work / "server") if args.server else None
        try:
            if server:
                server.__enter__()
            run = Run(args, work, server)
            writers = [Writer(f"w{i}", random.Random(run.rng.random()))
                       for i in range(run.sizes["writers"])]
            importer = Importer(random.Random(run.rng.random()))
            downloader = Downloader(random.Random(run.rng.random()), server, args.cli, work,
                                    run.sizes["download_posts"]) if server else None
            learner = Writer("learner", random.Random(run.rng.random()), learning=True)
            calibrate(run, learner, importer, downloader)
            run_rounds(run, writers, importer, downloader)
        finally:
            if server and server.process:
                server.__exit__(None, None, None)
    report(run, time.monotonic() - started)
    return 1 if run.failures.total else 0


if __name__ == "__main__":
    sys.exit(main())

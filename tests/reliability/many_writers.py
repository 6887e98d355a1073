#!/usr/bin/env python3
"""Several brindle-cli processes write one knowledge base at once: new posts, edits,
deletions, searches and imports in one group, and groups added and deleted, a few hundred
operations in all. Afterwards every post whose command succeeded is listed exactly once and
holds its text, no two entries share a name, no post file is unlisted, and every section of
the groups file that was not deleted remains byte for byte.

--kill also kills random commands with SIGKILL while they run: the posts of the commands
that succeeded must still be whole and listed, and a kill must never leave the write lock
held (the next writer gets it at once).

Run as root, it also has the user "nobody", who may only read the knowledge base, lock the
folder itself and try its lock file: a writer must still get the write lock.

Prints one line of figures; exits 1 when an invariant failed.
"""
import argparse
import os
import pathlib
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import harness_support as hs  # noqa: E402

# Sections of the groups file that no worker touches; they must survive every rewrite.
KEPT_GROUPS = [("Notes", "Notes", ""), ("Kept", "Kept", ""), ("Shared", "Shared", "Share")]


class Ledger:
    """What the workers did and what succeeded, shared between their threads."""

    def __init__(self):
        self.lock = threading.Lock()
        # Titles are unique: title -> (name, body) of a post whose last command succeeded.
        # (A deleted post's name may be given to a later post, so titles are the keys.)
        self.posts = {}
        self.deleted = set()  # titles of the posts whose delete-post succeeded
        self.bodies = set()  # digests of every body any command was given
        self.failures = []
        self.operations = 0
        self.kills = 0
        self.refusals = 0  # commands that said the knowledge base was busy

    def fail(self, text):
        with self.lock:
            self.failures.append(text)
        print(f"  {text}", file=sys.stderr)


class Worker(threading.Thread):
    def __init__(self, name, cli, ledger, rng, operations, killer):
        super().__init__(name=name)
        self.cli = cli
        self.ledger = ledger
        self.rng = rng
        self.operations = operations
        self.killer = killer
        self.work = pathlib.Path(tempfile.mkdtemp(prefix=f"{name}-"))

    def run_cli(self, args, group=None, yes=False):
        """Runs the command, perhaps killed; returns (return code, stdout, stderr), with
        return code None for a killed command."""
        with self.ledger.lock:
            self.ledger.operations += 1
        if self.killer is not None and self.killer.random() < 0.15:
            code, out, err, killed = self.cli.run_killed(args, self.killer.uniform(0, 0.08),
                                                         group=group, yes=yes)
            if killed:
                with self.ledger.lock:
                    self.ledger.kills += 1
                return None, out, err
            return code, out, err
        result = self.cli.run(args, group=group, yes=yes, timeout=120)
        if b"is changing the knowledge base" in result.stderr:
            with self.ledger.lock:
                self.ledger.refusals += 1
        return result.returncode, result.stdout, result.stderr

    def body_file(self, tag):
        body = hs.make_body(self.rng, tag, self.rng.choice([200, 2_000, 20_000]))
        path = self.work / f"{tag}.txt"
        path.write_bytes(body)
        with self.ledger.lock:
            self.ledger.bodies.add(hs.digest(body))
        return body, path


class PostWriter(Worker):
    """New posts, and edits and deletions of its own posts."""

    def run(self):
        mine = []
        for n in range(self.operations):
            choice = self.rng.random()
            if choice < 0.6 or not mine:
                tag = f"{self.name} {n}"
                body, path = self.body_file(tag.replace(" ", "-"))
                title = f"Title {tag}"
                code, out, _err = self.run_cli(["new-post", "--title", title, str(path)],
                                               group=1)
                if code == 0:
                    name = out.decode().strip()
                    with self.ledger.lock:
                        self.ledger.posts[title.encode()] = (name, body)
                    mine.append((name, title.encode()))
            elif choice < 0.8:
                name, title = self.rng.choice(mine)
                body, path = self.body_file(f"{self.name}-edit-{n}")
                code, _out, _err = self.run_cli(["edit-post", name, "--body", str(path)],
                                                group=1)
                if code == 0:
                    with self.ledger.lock:
                        self.ledger.posts[title] = (name, body)
                elif code is None:
                    # Killed: either text may stand.
                    with self.ledger.lock:
                        self.ledger.posts[title] = (name, None)
            elif choice < 0.9:
                name, title = mine.pop(self.rng.randrange(len(mine)))
                code, _out, _err = self.run_cli(["delete-post", name], group=1, yes=True)
                with self.ledger.lock:
                    # Failed or killed, it may or may not be gone.
                    self.ledger.posts.pop(title, None)
                    if code == 0:
                        self.ledger.deleted.add(title)
            else:
                self.run_cli(["search", "--full", "end"], group=1)


class Importer(Worker):
    """Imports a folder into group 1 again and again (its titles are listed once)."""

    def run(self):
        source = self.work / "source"
        posts = []
        for i in range(40):
            body = hs.make_body(self.rng, f"import-{i}", 500)
            posts.append((f"tip_{i + 1:04d}", f"Imported {self.name} {i}", body))
            with self.ledger.lock:
                self.ledger.bodies.add(hs.digest(body))
        hs.write_posts(source, posts)
        self.imported = {title.encode(): body for _n, title, body in posts}
        for _ in range(self.operations):
            self.run_cli(["import", str(source)], group=1)


class GroupWriter(Worker):
    """Adds groups and deletes those it added."""

    def run(self):
        self.added = []
        self.gone = []
        for n in range(self.operations):
            if self.rng.random() < 0.6 or not self.added:
                name = f"{self.name}-{n}"
                code, _out, _err = self.run_cli(["add-group", name, f"Extra/{name}"])
                if code == 0:
                    self.added.append(name)
                continue
            name = self.added.pop(self.rng.randrange(len(self.added)))
            number = self.group_number(name)
            if number is None:
                self.ledger.fail(f"group {name} was added but is not listed")
                continue
            code, _out, _err = self.run_cli(["delete-group"], group=number, yes=True)
            if code == 0:
                self.gone.append(name)
            elif code is not None:
                self.added.append(name)  # refused: the group stays
            # Killed, the group may or may not be gone.

    def group_number(self, name):
        result = self.cli.run(["groups"])
        for line in result.stdout.decode(errors="replace").splitlines():
            fields = line.split("\t")
            if len(fields) > 1 and fields[1] == name:
                return int(fields[0])
        return None


def sections(groups_file: pathlib.Path):
    """The groups file's sections: name -> the bytes of the section."""
    found = {}
    name = None
    for line in groups_file.read_bytes().split(b"\r\n")[:-1]:
        if line.startswith(b"[") and line.endswith(b"]"):
            name = line[1:-1].decode(errors="replace")
            found[name] = b""
        if name is not None:
            found[name] += line + b"\r\n"
    return found


def check(home, ledger, importers, group_writer, kept_sections, killing):
    folder = home / "Notes"
    entries = hs.read_index(folder)
    names = [name for name, _title in entries]
    lowered = [name.lower() for name in names]
    for name in set(lowered):
        if lowered.count(name) > 1:
            ledger.fail(f"{name} is listed {lowered.count(name)} times")
    listed = dict(entries)
    by_title = {title: name for name, title in entries}
    for title, (name, body) in ledger.posts.items():
        if name not in listed:
            ledger.fail(f"{name} ({title!r}) was saved but is not listed")
            continue
        if listed[name] != title:
            ledger.fail(f"{name} is listed as {listed[name]!r}, saved as {title!r}")
        post = folder / f"{name}.txt"
        if not post.is_file():
            ledger.fail(f"{name} is listed but has no file")
        elif body is not None and post.read_bytes() != body:
            ledger.fail(f"{name} does not hold the text last saved")
    for title in ledger.deleted:
        if title in by_title:
            ledger.fail(f"{by_title[title]} ({title!r}) was deleted but is still listed")
    for name, title in entries:
        post = folder / f"{name}.txt"
        if post.is_file() and hs.digest(post.read_bytes()) not in ledger.bodies:
            ledger.fail(f"{name} holds bytes no command wrote")
    titles = [title for _name, title in entries]
    for importer in importers:
        for title in importer.imported:
            if titles.count(title) > 1:
                ledger.fail(f"the imported post {title!r} is listed {titles.count(title)} times")
            elif not killing and titles.count(title) == 0:
                ledger.fail(f"the imported post {title!r} is not listed")
    orphans = [entry.name for entry in folder.iterdir()
               if entry.suffix.lower() == ".txt" and entry.name.lower() != "index.txt"
               and entry.stem.lower() not in set(lowered)]
    if orphans and not killing:
        ledger.fail(f"{len(orphans)} post files are not listed: {sorted(orphans)[:5]}")
    now = sections(home / "Brindle.ini")
    for name, text in kept_sections.items():
        if now.get(name) != text:
            ledger.fail(f"the section [{name}] of the groups file changed or went")
    for name in group_writer.added:
        if name not in now:
            ledger.fail(f"the added group {name} is gone from the groups file")
    for name in group_writer.gone:
        if name in now:
            ledger.fail(f"the deleted group {name} is still in the groups file")
    return len(entries), len(orphans)


def reader_cannot_block(cli, home, work, ledger):
    """A user who may only read the knowledge base locks its folder, and tries its lock file,
    with flock(1): neither keeps a writer out."""
    if os.geteuid() != 0 or shutil.which("runuser") is None:
        print("many writers: another user's lock not tried (needs root and runuser)")
        return
    os.chmod(work, 0o755)
    nobody = ["runuser", "-u", "nobody", "--"]
    tried = subprocess.run(nobody + ["flock", "-x", "-n", str(home / ".brindle-lock"), "true"],
                           capture_output=True)
    if tried.returncode == 0:
        ledger.fail("the user nobody locked the knowledge base's lock file")
    holder = subprocess.Popen(nobody + ["flock", "-x", str(home), "sh", "-c",
                                        "echo held; exec sleep 60"],
                              stdout=subprocess.PIPE, start_new_session=True)
    try:
        if holder.stdout.readline().strip() != b"held":
            ledger.fail("the user nobody could not lock the folder itself")
            return
        body = pathlib.Path(work) / "reader.txt"
        body.write_bytes(b"written while another user locks the folder\r\n")
        ledger.bodies.add(hs.digest(body.read_bytes()))
        result = cli.run(["new-post", "--title", "beside a reader", str(body)], group=1)
        if result.returncode != 0:
            ledger.fail("another user's lock of the folder kept a writer out: "
                        + result.stderr.decode(errors="replace"))
        else:
            ledger.posts[b"beside a reader"] = (result.stdout.decode().strip(), body.read_bytes())
    finally:
        os.killpg(holder.pid, signal.SIGKILL)
        holder.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--writers", type=int, default=3)
    parser.add_argument("--operations", type=int, default=70, help="per post writer")
    parser.add_argument("--kill", action="store_true")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="many-writers-") as work:
        home = pathlib.Path(work) / "home"
        hs.write_groups(home, KEPT_GROUPS)
        kept_sections = sections(home / "Brindle.ini")
        cli = hs.Cli(args.cli, home, env={"XDG_DATA_HOME": f"{work}/data",
                                          "XDG_CACHE_HOME": f"{work}/cache"})
        ledger = Ledger()
        rng = random.Random(args.seed)
        killer = random.Random(args.seed + 1) if args.kill else None
        writers = [PostWriter(f"w{i}", cli, ledger, random.Random(rng.random()),
                              args.operations, killer) for i in range(args.writers)]
        importers = [Importer("imp", cli, ledger, random.Random(rng.random()), 4, killer)]
        group_writer = GroupWriter("grp", cli, ledger, random.Random(rng.random()),
                                   args.operations // 2, killer)
        workers = writers + importers + [group_writer]
        start = time.monotonic()
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
        took = time.monotonic() - start

        # No kill leaves the lock held: a writer gets it at once.
        probe = pathlib.Path(work) / "probe.txt"
        probe.write_bytes(b"probe\r\n")
        ledger.bodies.add(hs.digest(b"probe\r\n"))
        before = time.monotonic()
        result = cli.run(["new-post", "--title", "probe", str(probe)], group=1)
        if result.returncode != 0 or time.monotonic() - before > 4:
            ledger.fail("a writer after the run did not get the write lock at once: "
                        + result.stderr.decode(errors="replace"))
        else:
            ledger.posts[b"probe"] = (result.stdout.decode().strip(), b"probe\r\n")

        reader_cannot_block(cli, home, work, ledger)

        listed, orphans = check(home, ledger, importers, group_writer, kept_sections, args.kill)
        print(f"many writers{' with kills' if args.kill else ''}: {ledger.operations} commands "
              f"in {took:.1f} s by {len(workers)} processes at a time, {ledger.kills} killed, "
              f"{ledger.refusals} told the knowledge base was busy, {listed} posts listed, "
              f"{orphans} unlisted post files, {len(ledger.failures)} invariant failures")
        return 1 if ledger.failures else 0


if __name__ == "__main__":
    sys.exit(main())

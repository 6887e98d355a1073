"""What the whole-changes run knows of a knowledge base: the posts whose last command is
settled, the changes of the round just run (each with the state before it and the state it
would give), and the checks that the folders hold one of the two for every change, whole.

A post is keyed by its name in a folder group; a change whose post has no name yet (a new
post, an import, a download) is found by its title, which is unique to it.
"""
import collections
import os
import pathlib
import re
from dataclasses import dataclass, field

import harness_support as hs

# Invariants, in the order the figures show them.
MIXED = "title and text of one change mixed"
NEITHER = "post in neither its old nor its new state"
LISTED_NO_FILE = "listed without its file"
UNLISTED = "post file not listed"
UNKNOWN_BYTES = "text that no command wrote"
DUPLICATE = "two entries share a name or a title"
BAD_LINE = "list line not one 'name : title' line"
STRAY = "listed post that no command made"
OUTCOME = "command's end and state disagree"
TEMP_LEFT = "temporary file of a dead writer left"
JOURNAL_LEFT = "journal left after the next command"
READ_BACK = "read gives other bytes than the file"
DELETED_LOST = "deleted post neither listed nor in the trash and in Deleted Posts"
INFO_LEFT = "trash info without its entry left after the next command"
INVARIANTS = (MIXED, NEITHER, LISTED_NO_FILE, UNLISTED, UNKNOWN_BYTES, DUPLICATE, BAD_LINE,
              STRAY, OUTCOME, TEMP_LEFT, JOURNAL_LEFT, READ_BACK, DELETED_LOST, INFO_LEFT)

ENTRY_LINE = re.compile(rb"^(\S+) :(?: (.*))?$", re.S)


@dataclass
class Post:
    title: bytes  # as listed
    body: bytes
    # Who may change it next (a writer), and its name; neither is part of its state.
    owner: str = field(default="", compare=False)
    name: str = field(default="", compare=False)


@dataclass
class Outcome:
    """How one command ended."""
    code: int
    killed: bool
    how: str  # "call", "timer" or "" (not killed)
    between: bool  # killed between a post's text and its list line
    pid: int
    stdout: bytes
    stderr: bytes

    @property
    def completed(self):
        return not self.killed and self.code == 0

    @property
    def refused(self):
        return not self.killed and self.code != 0


class Failures:
    """Every fault once, with the invariant it breaks and the kind of command behind it."""

    def __init__(self):
        self.seen = set()
        self.by_invariant = collections.Counter()
        self.by_kind = collections.Counter()
        self.total = 0

    def add(self, key, invariant, kind, text, when):
        if key in self.seen:
            return
        self.seen.add(key)
        self.by_invariant[invariant] += 1
        self.by_kind[kind] += 1
        self.total += 1
        print(f"  FAILED {when}: {kind}: {invariant}: {text}", flush=True)

    def known(self, key):
        return key in self.seen


def show(data: bytes, limit=60) -> str:
    text = repr(data[:limit])
    return text + ("..." if len(data) > limit else "")


class GroupState:
    """A group folder as it is: its list read strictly, and its post files."""

    def __init__(self, folder: pathlib.Path):
        self.folder = folder
        self.name = folder.name
        index = hs.find_index(folder)
        raw = index.read_bytes() if index else b""
        self.bad_lines = []
        self.entries = []
        if raw and not raw.endswith(b"\r\n"):
            self.bad_lines.append((b"(end)", "the list does not end with CR LF"))
        lines = raw.split(b"\r\n") if raw else []
        for line in lines[:-1] if raw.endswith(b"\r\n") else lines:
            match = ENTRY_LINE.match(line)
            if any(byte in line for byte in b"\r\n\x1a") or not match:
                self.bad_lines.append((line, "not one 'name : title' line"))
                continue
            self.entries.append((match.group(1).decode("latin-1"), hs.trim(match.group(2) or b"")))
        self.by_name = {}
        self.repeated_names = []
        self.by_title = collections.defaultdict(list)
        for name, title in self.entries:
            if name.lower() in self.by_name:
                self.repeated_names.append(name)
            self.by_name[name.lower()] = (name, title)
            self.by_title[title].append(name)
        self.files = {}  # lower-case post name -> text
        self.file_names = {}  # lower-case post name -> the file's name
        for entry in os.listdir(folder):
            path = folder / entry
            if (entry.lower().endswith(".txt") and entry.lower() != "index.txt"
                    and path.is_file()):
                self.files[entry[:-4].lower()] = path.read_bytes()
                self.file_names[entry[:-4].lower()] = entry

    def title_of(self, name):
        found = self.by_name.get(name.lower())
        return None if found is None else found[1]

    def text_of(self, name):
        return self.files.get(name.lower())


class Ledger:
    """The settled posts of the run and the changes of the current round."""

    def __init__(self, failures: Failures):
        self.failures = failures
        # group name -> post name -> Post, for every post whose last command is settled
        self.settled = collections.defaultdict(dict)
        self.known_bodies = set()
        self.pending = []  # the changes of this round
        self.round = 0
        self.broken = set()  # (group, post name) of posts already reported broken

    def know(self, body: bytes):
        self.known_bodies.add(hs.digest(body))

    def fail(self, key, invariant, kind, text):
        self.failures.add(key, invariant, kind, text, f"round {self.round}")

    def kind_behind(self, group, name=None, title=None, body=None):
        """The kind of this round's change that could have made what was found."""
        for change in self.pending:
            if change.explains(group, name, title, body):
                return change.kind
        return "an earlier round"

    def check(self, states, home: pathlib.Path, pids: dict):
        """Settles this round's changes against the folders, then checks every invariant."""
        for change in self.pending:
            change.settle(self, states[change.group], change.outcome)
        for state in states.values():
            self.check_group(state)
        for path, pid in hs.dead_writer_temps(home):
            self.fail(("temp", str(path)), TEMP_LEFT, pids.get(pid, "an earlier round"),
                      f"{path.relative_to(home)} of process {pid}")
        journal = home / ".brindle-journal"
        if journal.exists() and journal.stat().st_size > 0:
            data = journal.read_bytes()
            self.fail(("journal", hs.digest(data)), JOURNAL_LEFT,
                      ", ".join(sorted({c.kind for c in self.pending})) or "an earlier round",
                      f"{journal.name} holds {len(data)} bytes")
        self.pending = []

    def check_group(self, state: GroupState):
        group = state.name
        for line, why in state.bad_lines:
            self.fail(("line", group, line), BAD_LINE, self.kind_behind(group, title=line),
                      f"{group}/Index.txt: {why}: {show(line)}")
        for name in state.repeated_names:
            self.fail(("name twice", group, name.lower()), DUPLICATE, self.kind_behind(group, name),
                      f"{group}/Index.txt lists {name} more than once")
        for title, names in state.by_title.items():
            if len(names) > 1:
                self.fail(("title twice", group, title), DUPLICATE,
                          self.kind_behind(group, title=title),
                          f"{group}/Index.txt lists {show(title)} as {names}")
        for name, title in state.entries:
            text = state.text_of(name)
            if text is None:
                self.broken.add((group, name.lower()))
                self.fail(("no file", group, name.lower(), title), LISTED_NO_FILE,
                          self.kind_behind(group, name, title), f"{group}/{name} ({show(title)})")
        for lower, text in state.files.items():
            if lower not in state.by_name:
                self.fail(("unlisted", group, lower, hs.digest(text)), UNLISTED,
                          self.kind_behind(group, lower, body=text),
                          f"{group}/{state.file_names[lower]} ({len(text)} bytes)")
            if hs.digest(text) not in self.known_bodies:
                self.broken.add((group, lower))
                self.fail(("bytes", group, lower, hs.digest(text)), UNKNOWN_BYTES,
                          self.kind_behind(group, lower),
                          f"{group}/{state.file_names[lower]}: {show(text)}")
        settled = self.settled[group]
        for lower, post in list(settled.items()):
            title, text = state.title_of(lower), state.text_of(lower)
            if (title, text) == (post.title, post.body):
                continue
            self.broken.add((group, lower))
            del settled[lower]
            self.fail(("changed", group, lower, self.round), NEITHER, "no command",
                      f"{group}/{post.name}, which no command of this round touched, is now "
                      f"{show(title or b'(not listed)')} with {self.text_words(text, post)}")
        for name, title in state.entries:
            if name.lower() not in settled and (group, name.lower()) not in self.broken:
                self.fail(("stray", group, name.lower(), title), STRAY,
                          self.kind_behind(group, name, title), f"{group}/{name} ({show(title)})")

    @staticmethod
    def text_words(text, post):
        if text is None:
            return "no file"
        return "its text" if text == post.body else f"another text ({len(text)} bytes)"


class Change:
    """One command of a round, settled against the folders once the next command ran."""
    kind = ""
    group = ""
    outcome = None

    def explains(self, group, name, title, body):
        return False

    def settle(self, ledger: Ledger, state: GroupState, outcome: Outcome):
        raise NotImplementedError


class PostChange(Change):
    """A change of one post of a folder group: new (before None), edited, or deleted (after
    None)."""

    def __init__(self, kind, group, name, before, after, owner, refused_title=False):
        self.kind = kind
        self.group = group
        self.name = name  # None for a new post until it is found
        self.before = before
        self.after = after
        self.owner = owner
        self.refused_title = refused_title  # a title over 120 bytes: the program refuses it

    def explains(self, group, name, title, body):
        if group != self.group:
            return False
        if name is not None and self.name and name.lower() == self.name.lower():
            return True
        states = [s for s in (self.before, self.after) if s]
        if any(title is not None and title == s.title for s in states):
            return True
        # A file found by its text alone: the text of a new post.
        return self.before is None and body is not None and body == self.after.body

    def find(self, state, outcome):
        """The post's name: given, or for a new post its title's entry (or the name it
        printed)."""
        if self.name is None:
            names = state.by_title.get(self.after.title, [])
            printed = outcome.stdout.decode("latin-1").strip() if outcome.completed else ""
            self.name = names[0] if names else printed or None
        return self.name

    def settle(self, ledger, state, outcome):
        name = self.find(state, outcome)
        title = state.title_of(name) if name else None
        text = state.text_of(name) if name else None
        now = None if title is None and text is None else Post(title, text, self.owner, name)
        if self.after is None and now is not None and now.title != self.before.title and \
                now.body != self.before.body:
            now = None  # deleted, and its name given to a post of another change since
        if self.refused_title or outcome.refused:
            allowed = [self.before]
        elif outcome.completed:
            allowed = [self.after]
        else:
            allowed = [self.before, self.after]
        settled = ledger.settled[self.group]
        if now in allowed:
            if now is not None:
                settled[name.lower()] = now
            elif name and settled.get(name.lower()) is self.before:
                del settled[name.lower()]
            return
        if name is None:
            ledger.fail((self.kind, "(new)", ledger.round), OUTCOME, self.kind,
                        f"{self.kind} {self.ending(outcome)} and printed no name, and no entry "
                        f"has its title {show(self.after.title)}")
            return
        done = f"{self.kind} of {self.group}/{name} was {self.ending(outcome)}"
        halves_known = now is not None and \
            now.title in [s.title for s in (self.before, self.after) if s] and \
            now.body in [s.body for s in (self.before, self.after) if s]
        if now in (self.before, self.after):
            ledger.fail((self.kind, name, ledger.round), OUTCOME, self.kind,
                        f"{done}, yet the post is in its "
                        f"{'old' if now == self.before else 'new'} state")
        elif now.body is None:
            ledger.fail(("no file", self.group, name.lower(), now.title), LISTED_NO_FILE,
                        self.kind, f"{done}: listed as {self.which(now.title, 'title')} title, "
                        f"no file")
        elif now.title is None:
            ledger.fail(("unlisted", self.group, name.lower(), hs.digest(now.body)), UNLISTED,
                        self.kind, f"{done}: its file holds the {self.which(now.body, 'body')} "
                        f"text, no entry")
        else:
            ledger.fail((self.kind, name, ledger.round), MIXED if halves_known else NEITHER,
                        self.kind, f"{done}: now the {self.which(now.title, 'title')} title "
                        f"with the {self.which(now.body, 'body')} text")
        if halves_known and now is not None:
            # Title and text are each one a command gave: the post goes on from them.
            settled[name.lower()] = now
        else:
            if settled.get(name.lower()) is self.before:
                del settled[name.lower()]
            ledger.broken.add((self.group, name.lower()))

    def which(self, value, field):
        old = getattr(self.before, field) if self.before else None
        new = getattr(self.after, field) if self.after else None
        if value == old:
            return "old"
        if value == new:
            return "new"
        return f"unknown ({show(value, 40)})"

    @staticmethod
    def ending(outcome):
        if outcome.killed and outcome.how == "timer":
            return "killed by a timer"
        if outcome.killed:
            return "killed at a chosen call" + (" between text and list" if outcome.between else "")
        return f"ended with status {outcome.code}"


class BatchChange(Change):
    """An import or a download: posts found by title, each new and whole or not there."""

    def __init__(self, kind, group, posts, settled_titles):
        self.kind = kind
        self.group = group
        self.posts = posts  # listed title -> text
        self.settled_titles = settled_titles  # listed title -> name, of posts already listed

    def explains(self, group, name, title, body):
        return group == self.group and (title in self.posts or body in self.posts.values())

    def settle(self, ledger, state, outcome):
        missing = []
        for title, text in self.posts.items():
            names = state.by_title.get(title, [])
            if not names:
                if title in self.settled_titles:
                    continue  # reported by the settled posts' check
                missing.append(title)
                continue
            name = names[0]
            found = state.text_of(name)
            if found is None:
                continue  # listed without its file: the group check reports it
            if found != text:
                ledger.broken.add((self.group, name.lower()))
                ledger.fail((self.kind, self.group, name.lower(), ledger.round), NEITHER, self.kind,
                            f"{self.group}/{name} is listed as {show(title)} with another text "
                            f"({len(found)} bytes, {len(text)} expected)")
                continue
            self.settled_titles[title] = name
            ledger.settled[self.group][name.lower()] = Post(title, text, self.kind, name)
        if missing and outcome.completed:
            ledger.fail((self.kind, self.group, "missing", ledger.round), OUTCOME, self.kind,
                        f"the {self.kind} ended well but {len(missing)} of its posts are not "
                        f"listed, such as {show(missing[0])}")

    def complete(self):
        return all(title in self.settled_titles for title in self.posts)

"""Shared parts of the crash and write-failure harnesses: knowledge base folders, running
brindle-cli, and the invariants of a group folder after a run was killed or failed.

A group folder is sound when every Index.txt line names a post file, every post file holds
bytes some run really wrote (never a truncated or mixed file), and every post a run reported
saved holds exactly the bytes it was given.
"""
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import time

TEMP_PATTERN = re.compile(r"\.tmp~")
# A temporary file of a writer: the target's name, ".tmp~", the writer's process id, "-" and
# its count.
WRITER_TEMP = re.compile(rb"\.tmp~(\d+)-\d+$")


def digest(data: bytes) -> str:
    return hashlib.sha1(data).hexdigest()


def make_body(rng, tag: str, size: int) -> bytes:
    """A post body of about `size` bytes that names itself: a half-written copy is never
    mistaken for a whole one, because only whole bodies are remembered."""
    head = f"post {tag}\r\n".encode()
    line = (f"{tag} " + "x" * 60 + "\r\n").encode()
    lines = max(1, (size - len(head)) // len(line))
    # Words of its own give every post its own fingerprint (the sharing server declines a
    # post whose fingerprint it already has).
    words = b" ".join(bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(7))
                      for _ in range(12))
    extra = rng.choice([b"alpha", b"beta", b"gamma", b"\xc4\xda\xb4\xe6"])
    return head + words + b"\r\n" + line * lines + extra + b" end\r\n"


def trim(text: bytes) -> bytes:
    """The program's trim: every leading and trailing byte of value 32 or less goes."""
    first, end = 0, len(text)
    while first < end and text[first] <= 32:
        first += 1
    while end > first and text[end - 1] <= 32:
        end -= 1
    return text[first:end]


def listed_title(title: bytes) -> bytes:
    """The title as Index.txt gives it back: made one plain line (every control byte, below
    32 and 127, becomes a blank) and trimmed."""
    return trim(bytes(32 if byte < 32 or byte == 127 else byte for byte in title))


def process_runs(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def dead_writer_temps(root: pathlib.Path):
    """Temporary files (WRITER_TEMP) under `root` whose writer no longer runs, as
    (path, process id)."""
    found = []
    for folder, _dirs, files in os.walk(os.fsencode(root)):
        for name in files:
            match = WRITER_TEMP.search(name)
            if match and not process_runs(int(match.group(1))):
                found.append((pathlib.Path(os.fsdecode(os.path.join(folder, name))),
                              int(match.group(1))))
    return sorted(found)


def write_groups(home: pathlib.Path, groups) -> None:
    """groups: (name, folder, category) tuples."""
    text = ""
    for name, folder, category in groups:
        text += f"[{name}]\r\nFolder={folder}\r\nCategory={category}\r\n"
        (home / folder).mkdir(parents=True, exist_ok=True)
    (home / "Brindle.ini").write_bytes(text.encode())


def write_posts(folder: pathlib.Path, posts) -> None:
    """posts: (name, title, body) tuples; writes the files and Index.txt."""
    folder.mkdir(parents=True, exist_ok=True)
    index = b""
    for name, title, body in posts:
        (folder / f"{name}.txt").write_bytes(body)
        index += f"{name} : {title}\r\n".encode()
    (folder / "Index.txt").write_bytes(index)


def reset_dir(path: pathlib.Path, template: pathlib.Path = None) -> None:
    subprocess.run(["chmod", "-R", "u+w", str(path)], check=False, capture_output=True) \
        if path.exists() else None
    shutil.rmtree(path, ignore_errors=True)
    if template is None:
        path.mkdir(parents=True)
    else:
        shutil.copytree(template, path)


class Cli:
    """Runs brindle-cli on one knowledge base folder."""

    def __init__(self, path: str, home: pathlib.Path, env=None, prefix=()):
        self.path = path
        self.home = home
        self.env = dict(os.environ)
        self.env.pop("BRINDLE_HOME", None)
        self.env["XDG_CONFIG_HOME"] = str(home / "xdg")
        self.env.update(env or {})
        self.prefix = list(prefix)

    def argv(self, args, group=None, yes=False):
        words = self.prefix + [self.path, "--home", str(self.home)]
        if group is not None:
            words += ["--group", str(group)]
        if yes:
            words.append("--yes")
        return words + list(args)

    def run(self, args, group=None, yes=False, preexec=None, timeout=600):
        return subprocess.run(self.argv(args, group, yes), env=self.env, capture_output=True,
                              timeout=timeout, preexec_fn=preexec)

    def run_killed(self, args, delay, group=None, yes=False):
        """Starts the command, kills it with SIGKILL after `delay` seconds (unless it ended
        before). Returns (return code, stdout, stderr, killed)."""
        process = subprocess.Popen(self.argv(args, group, yes), env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(delay)
        killed = process.poll() is None
        if killed:
            process.kill()
        out, err = process.communicate()
        return process.returncode, out, err, killed and process.returncode == -9

    def timed(self, args, group=None, yes=False):
        start = time.monotonic()
        result = self.run(args, group, yes)
        return result, time.monotonic() - start


def find_index(folder: pathlib.Path):
    for entry in folder.iterdir() if folder.is_dir() else ():
        if entry.name.lower() == "index.txt":
            return entry
    return None


def read_index(folder: pathlib.Path):
    """The entries of a group's Index.txt as (name, title), in file order; reading stops at
    byte 26 as the program's does."""
    index = find_index(folder)
    if index is None:
        return []
    text = index.read_bytes().split(b"\x1a", 1)[0]
    entries = []
    for line in text.split(b"\n"):
        line = line.rstrip(b"\r")
        if not line.strip():
            continue
        name, _, title = line.partition(b":")
        entries.append((name.strip().decode("latin-1"), title.strip()))
    return entries


class GroupCheck:
    """The state of one group folder after a run, against what runs wrote and reported."""

    def __init__(self, folder: pathlib.Path, known_bodies: set, reported: dict):
        self.failures = []
        self.orphans = []
        self.temps = []
        self.entries = read_index(folder)
        listed = set()
        for name, _title in self.entries:
            listed.add(name.lower())
            post = folder / f"{name}.txt"
            if not post.is_file():
                self.failures.append(f"{folder.name}/Index.txt lists {name}, no such file")
            elif digest(post.read_bytes()) not in known_bodies:
                self.failures.append(f"{post} holds bytes no run wrote (half-written?)")
        for entry in folder.iterdir():
            if TEMP_PATTERN.search(entry.name):
                self.temps.append(entry.name)
            elif entry.suffix == ".txt" and entry.name.lower() != "index.txt":
                if entry.stem.lower() not in listed:
                    self.orphans.append(entry.name)
                if digest(entry.read_bytes()) not in known_bodies:
                    self.failures.append(f"{entry} holds bytes no run wrote (half-written?)")
        for name, body in reported.items():
            post = folder / f"{name}.txt"
            if name.lower() not in listed:
                self.failures.append(f"reported post {name} is not listed")
            elif not post.is_file() or post.read_bytes() != body:
                self.failures.append(f"reported post {name} lost its bytes")

    def titles(self):
        return {title for _name, title in self.entries}

#!/usr/bin/env python3
"""What the Orca screen reader speaks while a user works the desktop program by keys.

Run: tests/accessibility/run_on_own_display.sh --needs orca orca_walk.py build/src/brindle \
       [--language Chinese]
     (or `ctest --test-dir build -L orca`; it is skipped where Orca is not installed: install
     it with `BRINDLE_A11Y=1 scripts/setup.sh`).

Starts Orca with its debug log on a display and session bus of their own (run_on_own_display.sh
provides both; no sound device is needed, Orca writes each utterance to its log as
"SPEECH OUTPUT: '...'"), then PROGRAM on a knowledge base of its own in English or Chinese,
and presses keys with xdotool as a user would. For each step it checks what Orca spoke:

  - the list gets the focus from the search box (Tab), after closing a post and after a
    question: the selected post's title;
  - Alt+F: the File menu's first entry; Right: the next menu's first entry;
  - Ctrl+S in the post window: its status "File saved." (each time);
  - Delete: the question with the post's title and its buttons (Tab goes to the other); N keeps
    the post, Y removes it;
  - a search: its status message "Search finished! ...", spoken while the focus stays put;
  - F1: the guide window's name, and Down reads it line by line.

Prints each step's utterances; exits 1 when one was not spoken, 77 when Orca is missing.
--log FILE keeps Orca's whole debug log.
"""
import argparse
import os
import pty
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

import screen_reader_test as sr

QUIET = 1.0  # seconds without a new utterance that end a step
STEP_TIMEOUT = 10.0
HERE = os.path.dirname(os.path.abspath(__file__))
LANG_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "lang"))
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)' ?{")

# The texts each language shows; the posts' titles are the user's and stay as written.
TEXTS = {
    "English": {"search": "Search words", "import": "Import", "undo": "Undo Delete",
                "question": "to the trash", "yes": "Yes", "no": "No",
                "finished": "Search finished", "guide": "User's Guide", "edit": "Edit Post",
                "saved": "File saved"},
    "Chinese": {"search": "搜索词", "import": "导入", "undo": "撤销删除",
                "question": "移到回收站", "yes": "是", "no": "否",
                "finished": "Search finished|搜索完成", "guide": "用户指南",
                "edit": "编辑文章", "saved": "文件已保存"},
}
POSTS = [("tip_0001", "Bread rises overnight", "flour and water\r\nthen salt\r\n"),
         ("tip_0002", "Soup of the day", "water and salt\r\n"),
         ("tip_0003", "Tea in the morning", "leaves and hot water\r\n")]


def write_knowledge_base(home, language):
    os.makedirs(os.path.join(home, "Posts", "Kitchen"))
    with open(os.path.join(home, "Brindle.ini"), "w", newline="") as f:
        f.write(sr.group("Kitchen", "Posts\\Kitchen"))
    setting = "[config]\r\n"
    if language != "English":
        setting += f"Language={language}.lng\r\n"
    with open(os.path.join(home, "Setting.ini"), "w", newline="") as f:
        f.write(setting)
    folder = os.path.join(home, "Posts", "Kitchen")
    with open(os.path.join(folder, "Index.txt"), "w", newline="") as f:
        f.write("".join(f"{post} : {title}\r\n" for post, title, _ in POSTS))
    for post, _, text in POSTS:
        with open(os.path.join(folder, post + ".txt"), "w", newline="") as f:
            f.write(text)


class Orca:
    """Orca with its debug log; wait_for() gives the utterances since the last call.

    The log goes to a terminal (a pty) that a thread reads: Orca writes its debug file line by
    line only to a terminal, to a plain file in blocks that would hold back a step's speech
    until the next one."""

    def __init__(self, root, log):
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"),
                   XDG_DATA_HOME=os.path.join(root, "data"),
                   XDG_CACHE_HOME=os.path.join(root, "cache"))
        master, terminal = pty.openpty()
        tty.setraw(terminal)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, args=(master, log), daemon=True)
        self.reader.start()
        self.out = open(os.path.join(root, "orca.out"), "w")
        # --replace ends every other Orca of this user, also one on another display: one walk
        # at a time per user (ctest runs the walks serially).
        self.process = subprocess.Popen(
            ["orca", "--replace", "--debug-file", os.ttyname(terminal),
             "--user-prefs", os.path.join(root, "orca")],
            env=env, stdout=self.out, stderr=subprocess.STDOUT)
        self.terminal = terminal  # open until the end: the reader sees no end while Orca starts
        self.wait_for("Orca ready", lambda said: said, STEP_TIMEOUT * 3)

    def _read(self, master, log):
        with open(log, "wb") as kept, os.fdopen(master, "rb", buffering=0) as source:
            pending = b""
            while True:
                try:
                    data = source.read(65536)
                except OSError:  # Orca closed its end
                    return
                if not data:
                    return
                kept.write(data)
                pending += data
                *whole, pending = pending.split(b"\n")
                for line in whole:
                    spoken = SPOKEN.search(line.decode("utf-8", "replace"))
                    if spoken:
                        self.lines.put(spoken.group(1))

    def _new(self):
        said = []
        while not self.lines.empty():
            said.append(self.lines.get())
        return said

    def wait_for(self, what, heard_enough, timeout=STEP_TIMEOUT):
        """The utterances from now until `heard_enough` holds and Orca fell quiet (or the
        timeout passed)."""
        said, deadline, last = [], time.monotonic() + timeout, time.monotonic()
        while time.monotonic() < deadline:
            new = self._new()
            if new:
                said += new
                last = time.monotonic()
            elif heard_enough(said) and time.monotonic() - last > QUIET:
                break
            time.sleep(0.1)
        return said

    def end(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        os.close(self.terminal)
        self.out.close()


class Walk:
    def __init__(self, orca):
        self.orca = orca
        self.failures = []

    def step(self, what, keys, expected, text=None):
        """Types `text`, presses `keys` (xdotool names) and checks that every pattern of
        `expected` is in what Orca spoke."""
        if text:
            subprocess.run(["xdotool", "type", "--delay", "120", text], check=True)
        if keys:
            subprocess.run(["xdotool", "key", "--delay", "120", *keys], check=True)
        patterns = [re.compile(p) for p in expected]
        heard = lambda said: all(any(p.search(u) for u in said) for p in patterns)
        said = self.orca.wait_for(what, heard)
        said += self.orca.wait_for("quiet", lambda said: True, QUIET)  # all of its echo
        missing = [p.pattern for p in patterns if not any(p.search(u) for u in said)]
        print(("ok   " if not missing else "FAIL ") + what, flush=True)
        for utterance in said:
            print(f"       '{utterance.strip()}'", flush=True)
        if missing:
            print(f"       not spoken: {missing}", flush=True)
            self.failures.append(f"{what}: not spoken {missing}")
        return said


def run(program, language, log):
    t = TEXTS[language]
    title = [re.escape(p[1]) for p in POSTS]
    root = tempfile.mkdtemp(prefix="orca-walk-")
    log = log or os.path.join(root, "orca-debug.log")
    home = os.path.join(root, "kb")
    write_knowledge_base(home, language)
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    orca = Orca(root, log)
    os.environ.update(BRINDLE_LANG_DIR=LANG_DIR, XDG_DATA_HOME=os.path.join(root, "data"),
                      XDG_CACHE_HOME=os.path.join(root, "cache"))
    app = sr.Program(program, home)
    walk = Walk(orca)
    try:
        app.window("Brindle")
        walk.step("the main window opens", [], [t["search"]])
        # The search box's Tab order: Find Post, Every Group, Find, then the list.
        # The list shows the newest post first.
        walk.step("Tab from the search box into the list", ["Tab"] * 4, [title[2]])
        walk.step("Down in the list", ["Down"], [title[1]])
        walk.step("Enter opens the post", ["Return"], [t["edit"]])
        walk.step("a change and Ctrl+S save it: the post window's status is spoken",
                  ["ctrl+End", "exclam", "ctrl+s"], [t["saved"]])
        walk.step("... and spoken again for a second save", ["exclam", "ctrl+s"], [t["saved"]])
        walk.step("Esc closes it: the list has the focus", ["Escape"], [title[1]])
        walk.step("Delete asks", ["Delete"], [t["question"], title[1], t["no"]])
        walk.step("Tab goes to the other button", ["Tab"], [t["yes"]])
        walk.step("N keeps the post: the list has the focus", ["n"], [title[1]])
        # Y only once the question was spoken: a key pressed sooner answers before Orca reads.
        walk.step("Delete asks again", ["Delete"], [t["question"], title[1]])
        walk.step("Y removes it: the list has the focus", ["y"], [title[0] + "|" + title[2]])
        # The menus' own names go unspoken: Orca finds an open popup menu nowhere among its
        # parent's children (Qt parents it to the application, which lists no popups).
        walk.step("Alt+F opens File at its first entry", ["alt+f"], [t["import"]])
        walk.step("Right opens the next menu at its first entry", ["Right"], [t["undo"]])
        walk.step("Esc closes the menu", ["Escape", "Escape"], [])
        walk.step("Ctrl+F goes to the search box", ["ctrl+f"], [t["search"]])
        walk.step("a search: its status is spoken", ["Return"],
                  [t["finished"] + r".*1 results"], text="Tea")
        walk.step("F1 opens the guide", ["F1"], [t["guide"]])
        line = walk.step("Down reads the next line", ["Down"], [r"\w\w"])
        other = f"^(?!{re.escape(line[-1])}$)" if line else ""  # a line other than that one
        walk.step("Down reads the line after", ["Down"], [other + r".*\w\w"])
        walk.step("Esc closes the guide", ["Escape"], [])
    finally:
        app.end()
        orca.end()
        wm.terminate()
        shutil.rmtree(root, ignore_errors=True)
    for failure in walk.failures:
        print("FAIL", failure)
    return 1 if walk.failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--language", choices=sorted(TEXTS), default="English")
    parser.add_argument("--log", help="keep Orca's debug log in this file")
    args = parser.parse_args()
    sys.exit(run(os.path.abspath(args.program), args.language,
                 os.path.abspath(args.log) if args.log else None))


if __name__ == "__main__":
    main()

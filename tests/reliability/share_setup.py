"""A reference sharing server on loopback for the harnesses, with one user allowed batch
uploads, and a pool of posts uploaded to it through brindle-cli."""
import pathlib
import subprocess

import harness_support as hs

USER = "alice"
PASSWORD = "secret"


class SharingServer:
    def __init__(self, server_path: str, folder: pathlib.Path):
        self.server_path = server_path
        self.folder = folder
        self.process = None
        self.url = None

    def __enter__(self):
        hs.reset_dir(self.folder)
        db = str(self.folder / "share.db")
        subprocess.run([self.server_path, "user", "add", USER, PASSWORD, "--batch", "--db", db],
                       check=True, capture_output=True)
        self.process = subprocess.Popen([self.server_path, "--listen", "127.0.0.1:0", "--db", db],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode().strip()
        if not line.startswith("listening on "):
            self.process.kill()
            raise RuntimeError(f"the sharing server did not start: {line!r}")
        self.url = "http://" + line[len("listening on "):]
        return self

    def __exit__(self, *_exc):
        self.process.terminate()
        self.process.wait()

    def client_env(self):
        return {"BRINDLE_SHARE_URL": self.url, "BRINDLE_PASSWORD": PASSWORD}


def seed_posts(cli_path, server, home: pathlib.Path, rng, count, first=0):
    """Uploads `count` posts from a group of their own, numbered from `first` in their titles;
    returns title -> text as shared."""
    hs.reset_dir(home)
    hs.write_groups(home, [("Notes", "Notes", "")])
    posts = [(f"tip_{i + 1:04d}", f"Shared post {first + i}",
              hs.make_body(rng, f"share {first + i}", rng.choice([200, 2_000, 20_000])))
             for i in range(count)]
    hs.write_posts(home / "Notes", posts)
    cli = hs.Cli(cli_path, home, env=server.client_env())
    result = cli.run(["share", "upload", "--user", USER], group=1, yes=True)
    if result.returncode != 0:
        raise RuntimeError("seeding the server failed: " + result.stderr.decode(errors="replace"))
    # The protocol trims a post's text: that is what a download gives back.
    return {title.encode(): body.strip(bytes(range(33))) for _name, title, body in posts}

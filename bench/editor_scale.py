#!/usr/bin/env python3
"""The text editor on big files, as a user meets it: the real program in tmux (100x30,
TERM=xterm-256color), side by side with vim and nano on the same files.

For each file and editor it measures, each from the key to the screen that shows its result:
  first screen          the program started until the file's first line is drawn
  to the last line      Ctrl+End (vim: G, nano: Alt+/) until the last line is drawn
  search last line      from the top, a search for a word on the last line until it is drawn
  type and save         one character typed on the last line and saved, until the file on disk
                        has its new size
  peak memory           the largest resident set of the editor's process (VmHWM) after all of it
and, for vlx only, ^B and `vlx fg` to the first frame.

  python3 bench/editor_scale.py [--sizes 100,1024] [--vlx build/vlx] [--only vlx,vim,nano]

Files are generated once in a folder under the system's temporary directory (kept between runs
in $VLX_SCALE_DIR when set). vim runs as `vim -u NONE -n`, nano as `nano --ignorercfiles`; an
editor that is not installed is left out. Not part of the test suite: a benchmark, for minutes.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROWS, COLS = 30, 100
POLL = 0.002
LAST_WORD = "zebraword"


# ------------------------------------------------------------------------------------------
# files

def make_lines(path, size, line_of, encoding="utf-8"):
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    with open(path, "w", encoding=encoding, newline="") as out:
        written, n, block = 0, 0, []
        while written < size:
            n += 1
            line = line_of(n)
            block.append(line)
            written += len(line.encode(encoding))
            if len(block) >= 20000:
                out.write("".join(block))
                block = []
        block.append(f"the very last line holds {LAST_WORD}\n")
        out.write("".join(block))


def log_line(n):
    return (f"2026-12-17 12:{n % 60:02d}:{n % 60:02d} INFO worker-{n % 17} request {n} "
            f"handled in {n % 997} ms status=200 path=/api/v1/items/{n}\n")


def python_line(n):
    k = n % 8
    if k == 0:
        return f"def function_{n}(value, *args, **kwargs):\n"
    if k == 1:
        return f'    """Docstring of function {n}, with "quotes" and # signs."""\n'
    if k in (2, 3):
        return f"    result = value * {n} + len(args)  # a comment {n}\n"
    if k == 4:
        return f"    text = 'string {n}' + \"other\" if value else f'{{value}}'\n"
    if k == 5:
        return f"    for i in range({n % 100}):\n"
    if k == 6:
        return "        result += i\n"
    return "    return result\n\n"


def latin1_line(n):
    return f"Zeile {n}: Grüße aus Köln, Ärger über Öl, straße {n % 977} — ok\n".replace("—", "-")


def make_files(folder, size_mb):
    size = size_mb << 20
    files = []
    p = os.path.join(folder, f"log-{size_mb}.txt")
    make_lines(p, size, log_line)
    files.append(("log lines", p, "utf-8"))
    p = os.path.join(folder, f"code-{size_mb}.py")
    make_lines(p, size, python_line)
    files.append(("python", p, "utf-8"))
    p = os.path.join(folder, f"latin1-{size_mb}.txt")
    make_lines(p, size, latin1_line, "latin-1")
    files.append(("latin-1", p, "latin-1"))
    if size_mb <= 100:
        p = os.path.join(folder, f"oneline-{size_mb}.txt")
        if not os.path.exists(p):
            with open(p, "w") as out:
                chunk = "word " * 200000
                written = 0
                while written < size:
                    out.write(chunk)
                    written += len(chunk)
                out.write(f" {LAST_WORD}\n")
        files.append(("one line", p, "utf-8"))
    return files


# ------------------------------------------------------------------------------------------
# tmux

class Pane:
    def __init__(self, command, env=None):
        self.name = f"scale{os.getpid()}"
        full_env = dict(os.environ, TERM="xterm-256color")
        full_env.update(env or {})
        subprocess.run(["tmux", "kill-session", "-t", self.name], stderr=subprocess.DEVNULL)
        self.started = time.perf_counter()
        subprocess.run(["tmux", "new-session", "-d", "-s", self.name, "-x", str(COLS), "-y",
                        str(ROWS), "--"] + command, check=True, env=full_env)
        subprocess.run(["tmux", "set-option", "-t", self.name, "remain-on-exit", "on"])
        out = subprocess.run(["tmux", "display", "-p", "-t", self.name, "#{pane_pid}"],
                             capture_output=True, text=True)
        self.pid = int(out.stdout.strip())

    def screen(self):
        return subprocess.run(["tmux", "capture-pane", "-p", "-t", self.name],
                              capture_output=True, text=True).stdout

    def keys(self, *keys, literal=False):
        args = ["tmux", "send-keys", "-t", self.name] + (["-l"] if literal else []) + list(keys)
        subprocess.run(args, check=True)

    def wait_for(self, predicate, limit=120.0):
        start = time.perf_counter()
        while time.perf_counter() - start < limit:
            if predicate(self.screen()):
                return time.perf_counter()
            time.sleep(POLL)
        return None

    def peak_kib(self):
        try:
            with open(f"/proc/{self.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def close(self):
        subprocess.run(["tmux", "kill-session", "-t", self.name], stderr=subprocess.DEVNULL)


def timed(pane, keys, predicate, literal=False, limit=120.0):
    start = time.perf_counter()
    pane.keys(*keys, literal=literal)
    end = pane.wait_for(predicate, limit)
    return None if end is None else end - start


def wait_size(path, size, limit=120.0):
    start = time.perf_counter()
    while time.perf_counter() - start < limit:
        try:
            if os.path.getsize(path) == size:
                return time.perf_counter()
        except OSError:
            pass
        time.sleep(POLL)
    return None


# ------------------------------------------------------------------------------------------
# editors

EDITORS = {
    # name: (command, keys: end, top, search prefix, search confirm, type+save)
    "vlx": None,
    "vim": (["vim", "-u", "NONE", "-n", "-i", "NONE"], ["G"], ["g", "g"], ["/"], ["Enter"]),
    "nano": (["nano", "--ignorercfiles"], ["M-/"], ["M-\\"], ["C-w"], ["Enter"]),
}


def run_editor(name, vlx, path, encoding, first_text):
    if name == "vlx":
        command = [vlx, "-!", path] + ([] if encoding == "utf-8" else [f"enc={encoding}"])
        end_keys, top_keys, search_keys, confirm = ["C-End"], ["C-Home"], ["C-f"], ["Enter"]
    else:
        command, end_keys, top_keys, search_keys, confirm = EDITORS[name]
        command = list(command)
        if name == "vim" and encoding != "utf-8":
            command += ["-c", f"e ++enc={encoding}"]
        command = command + [path]
    result = {}
    original_size = os.path.getsize(path)
    backup = path + ".orig"
    shutil.copyfile(path, backup)
    env = {"VELMORA_CONFIG_DIR": tempfile.mkdtemp(prefix="vlx-scale-cfg-")}
    pane = Pane(command, env)
    try:
        end = pane.wait_for(lambda s: first_text in s)
        result["first screen"] = None if end is None else end - pane.started
        result["to the last line"] = timed(pane, end_keys, lambda s: LAST_WORD in s)
        timed(pane, top_keys, lambda s: LAST_WORD not in s)
        pane.keys(*search_keys)
        pane.keys(LAST_WORD, literal=True)
        result["search last line"] = timed(pane, confirm, lambda s: LAST_WORD in s and "the very" in s)
        # type one character on the last line and save
        if name == "vlx":
            pane.keys("C-End")
            pane.wait_for(lambda s: LAST_WORD in s)
            start = time.perf_counter()
            pane.keys("x", literal=True)
            pane.keys("C-s")
        elif name == "vim":
            pane.keys("G", "A")
            start = time.perf_counter()
            pane.keys("x", literal=True)
            pane.keys("Escape", ":w", "Enter")
        else:
            pane.keys("M-/")
            pane.wait_for(lambda s: LAST_WORD in s)
            start = time.perf_counter()
            pane.keys("x", literal=True)
            pane.keys("C-o")
            pane.wait_for(lambda s: "File Name to Write" in s)
            pane.keys("Enter")
        end = wait_size(path, original_size + 1)
        result["type and save"] = None if end is None else end - start
        result["peak memory"] = pane.peak_kib()
        if name == "vlx":
            background(pane, vlx, env, result, first_text)
    finally:
        pane.close()
        shutil.move(backup, path)
    return result


def background(pane, vlx, env, result, first_text):
    """^B until the state file is in place (it is renamed there whole), then `vlx fg` in a new
    pane to its first frame. tmux continues a pane's program that stops, so the stop itself is
    not waited for."""
    state = os.path.join(env["VELMORA_CONFIG_DIR"], "velmora", "viewstate_obj.bin")
    start = time.perf_counter()
    pane.keys("C-b")
    while time.perf_counter() - start < 60 and not os.path.exists(state):
        time.sleep(POLL)
    result["^B"] = time.perf_counter() - start if os.path.exists(state) else None
    resumed = Pane([vlx, "fg"], env)
    try:
        end = resumed.wait_for(lambda s: LAST_WORD in s or first_text in s, 60)
        result["vlx fg"] = None if end is None else end - resumed.started
        result["fg peak memory"] = resumed.peak_kib()
    finally:
        resumed.close()


def cp_sync(path):
    target = path + ".copy"
    start = time.perf_counter()
    subprocess.run(["cp", path, target], check=True)
    subprocess.run(["sync", target], check=True)
    elapsed = time.perf_counter() - start
    os.remove(target)
    return elapsed


def show(value, key):
    if value is None:
        return "-"
    if "memory" in key:
        return f"{value / 1024:.0f} MiB"
    return f"{value * 1000:.0f} ms" if value < 1 else f"{value:.2f} s"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="100")
    parser.add_argument("--vlx", default=os.path.join(os.path.dirname(__file__), "..", "build", "vlx"))
    parser.add_argument("--only", default="vlx,vim,nano")
    parser.add_argument("--files", default="")
    args = parser.parse_args()
    vlx = os.path.abspath(args.vlx)
    folder = os.environ.get("VLX_SCALE_DIR") or tempfile.mkdtemp(prefix="vlx-scale-")
    os.makedirs(folder, exist_ok=True)
    editors = [e for e in args.only.split(",") if e == "vlx" or shutil.which(e)]
    keys = ["first screen", "to the last line", "search last line", "type and save",
            "peak memory", "^B", "vlx fg", "fg peak memory"]
    for size_mb in [int(s) for s in args.sizes.split(",")]:
        for label, path, encoding in make_files(folder, size_mb):
            if args.files and label not in args.files.split(","):
                continue
            with open(path, encoding=encoding, newline="") as f:
                first_text = f.readline()[:40].rstrip()
            print(f"\n{label}, {size_mb} MB ({os.path.getsize(path) >> 20} MiB), "
                  f"cp + sync: {show(cp_sync(path), '')}")
            results = {name: run_editor(name, vlx, path, encoding, first_text) for name in editors}
            print(f"  {'':18}" + "".join(f"{name:>12}" for name in editors))
            for key in keys:
                if all(key not in results[name] for name in editors):
                    continue
                print(f"  {key:18}" + "".join(f"{show(results[name].get(key), key):>12}"
                                              for name in editors))
            sys.stdout.flush()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Deterministic benchmark inputs: a mixed ASCII/UTF-8 log text and a binary, each at 100 KB,
8 MB and 100 MB, a file of short lines and a small file for start-up. Usage: make_data.py DIR"""
import os
import random
import sys


def log_text(path, size):
    rnd = random.Random(1)
    words = ["the", "error", "warning", "info", "connection", "user", "zürich", "日本語", "request",
             "timeout", "ok", "value", "naïve", "data", "process", "Ünïcödé", "—", "€"]
    with open(path, "w", encoding="utf-8") as f:
        written = 0
        while written < size:
            line = "2026-12-16 10:%02d:%02d [%s] %s" % (
                rnd.randint(0, 59), rnd.randint(0, 59), rnd.choice(["INFO", "WARN", "ERROR"]),
                " ".join(rnd.choice(words) for _ in range(rnd.randint(3, 15))))
            f.write(line + "\n")
            written += len(line.encode("utf-8")) + 1


def short_lines(path, count):
    rnd = random.Random(2)
    with open(path, "w") as f:
        for i in range(count):
            f.write("%d %s\n" % (i % 1000, rnd.choice(["a", "bb", "ccc", "the", "x"])))


def binary(path, size):
    rnd = random.Random(3)
    with open(path, "wb") as f:
        f.write(rnd.randbytes(size // 2))
        text = b"readable strings between the noise " * (size // 2 // 35 + 1)
        f.write(text[: size - size // 2])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    targets = [
        ("text.txt", lambda p: log_text(p, 100_000_000)),
        ("text_8m.txt", lambda p: log_text(p, 8_000_000)),
        ("text_100k.txt", lambda p: log_text(p, 100_000)),
        ("short.txt", lambda p: short_lines(p, 10_000_000)),
        ("small.txt", lambda p: log_text(p, 1_000)),
        ("binary.bin", lambda p: binary(p, 100_000_000)),
        ("binary_8m.bin", lambda p: binary(p, 8_000_000)),
        ("binary_100k.bin", lambda p: binary(p, 100_000)),
    ]
    for name, make in targets:
        path = os.path.join(out, name)
        if not os.path.exists(path):
            make(path)


if __name__ == "__main__":
    main()

"""A second, independent implementation of the diff engine, for the differential test in
diff_engine_test.cpp. Kept deliberately plain: recursion where the product uses stacks, dicts and
lists where it uses slot tables, Counter intersections for the quick ratio.

Reads one JSON case per line from standard input and writes one JSON result per line:
  {"t": "m", "a": seq, "b": seq}   seq: a list of ints or a string (compared by character)
      -> {"ratio", "quick", "real_quick", "ops": [[tag, a1, a2, b1, b2], ...]}
  {"t": "d", "a": [lines], "b": [lines], "best": x, "cutoff": y}
      -> {"out": [differ output lines], "rows": [[kind, line1, line2, lineno, changes1,
          changes2], ...], "counts": [equal, insert, delete, changed, last_lineno]}
"""

import functools
import json
import sys
import unicodedata
from collections import Counter

EXACT_PAIR_LIMIT = 40000


def share(matches, total):
    return 2.0 * matches / total if total else 1.0


class Matcher:
    """Longest matching blocks of a against b."""

    def __init__(self, a, b):
        self.a = a
        self.b = b
        self.where = {}
        for j, x in enumerate(b):
            self.where.setdefault(x, []).append(j)
        # In a long b, elements occurring more than len/100 + 1 times cannot start a block.
        self.popular = set()
        if len(b) >= 200:
            limit = len(b) // 100 + 1
            self.popular = {x for x, js in self.where.items() if len(js) > limit}
        self._blocks = None

    def longest(self, alo, ahi, blo, bhi):
        a, b = self.a, self.b
        best = (alo, blo, 0)
        # ending[j]: length of the run of non-popular equal elements ending at a[i - 1], b[j]
        ending = {}
        for i in range(alo, ahi):
            now = {}
            if a[i] not in self.popular:
                for j in self.where.get(a[i], []):
                    if blo <= j < bhi:
                        now[j] = ending.get(j - 1, 0) + 1
                        if now[j] > best[2]:
                            best = (i - now[j] + 1, j - now[j] + 1, now[j])
            ending = now
        i, j, k = best
        # grow over equal neighbours of any kind
        while i > alo and j > blo and a[i - 1] == b[j - 1]:
            i, j, k = i - 1, j - 1, k + 1
        while i + k < ahi and j + k < bhi and a[i + k] == b[j + k]:
            k += 1
        return i, j, k

    def blocks(self):
        if self._blocks is None:
            found = []
            self._collect(0, len(self.a), 0, len(self.b), found)
            found.sort()
            merged = []
            for i, j, k in found:
                if merged and merged[-1][0] + merged[-1][2] == i and merged[-1][1] + merged[-1][2] == j:
                    merged[-1] = (merged[-1][0], merged[-1][1], merged[-1][2] + k)
                else:
                    merged.append((i, j, k))
            merged.append((len(self.a), len(self.b), 0))
            self._blocks = merged
        return self._blocks

    def _collect(self, alo, ahi, blo, bhi, found):
        i, j, k = self.longest(alo, ahi, blo, bhi)
        if k == 0:
            return
        if alo < i and blo < j:
            self._collect(alo, i, blo, j, found)
        found.append((i, j, k))
        if i + k < ahi and j + k < bhi:
            self._collect(i + k, ahi, j + k, bhi, found)

    def ops(self):
        result = []
        i = j = 0
        for bi, bj, k in self.blocks():
            if i < bi and j < bj:
                result.append(["replace", i, bi, j, bj])
            elif i < bi:
                result.append(["delete", i, bi, j, bj])
            elif j < bj:
                result.append(["insert", i, bi, j, bj])
            if k:
                result.append(["equal", bi, bi + k, bj, bj + k])
            i, j = bi + k, bj + k
        return result

    def _share(self, matches):
        return share(matches, len(self.a) + len(self.b))

    def ratio(self):
        return self._share(sum(k for _, _, k in self.blocks()))

    def quick(self):
        return self._share(sum((Counter(self.a) & Counter(self.b)).values()))

    def real_quick(self):
        return self._share(min(len(self.a), len(self.b)))


def marked_pair(x, y):
    m = Matcher(x, y)
    xt, yt = [], []
    for tag, a1, a2, b1, b2 in m.ops():
        mark = {"equal": (" ", " "), "replace": ("^", "^"), "delete": ("-", None),
                "insert": (None, "+")}[tag]
        if mark[0]:
            xt.append(mark[0] * (a2 - a1))
        if mark[1]:
            yt.append(mark[1] * (b2 - b1))
    xt, yt = "".join(xt).rstrip(" "), "".join(yt).rstrip(" ")
    out = ["- " + x]
    if xt:
        out.append("? " + xt)
    out.append("+ " + y)
    if yt:
        out.append("? " + yt)
    return out


def plain(a, b):
    dels = ["- " + x for x in a]
    ins = ["+ " + y for y in b]
    return ins + dels if len(b) < len(a) else dels + ins


def sub_block(a, b, best_ratio, cutoff):
    if a and b:
        return replace_block(a, b, best_ratio, cutoff)
    return ["- " + x for x in a] + ["+ " + y for y in b]


def replace_block(a, b, best_ratio, cutoff):
    best, pair, same = best_ratio, None, None
    for j, y in enumerate(b):
        for i, x in enumerate(a):
            if x == y:
                if same is None:
                    same = (i, j)
                continue
            if share(min(len(x), len(y)), len(x) + len(y)) <= best:
                continue  # the real quick ratio, from the lengths alone
            m = Matcher(x, y)
            if m.real_quick() > best and m.quick() > best and m.ratio() > best:
                best, pair = m.ratio(), (i, j)
    if best < cutoff:
        if same is None:
            return plain(a, b)
        pair, identical = same, True
    else:
        identical = False
    if pair is None:
        return plain(a, b)
    i, j = pair
    middle = ["  " + a[i]] if identical else marked_pair(a[i], b[j])
    return (sub_block(a[:i], b[:j], best_ratio, cutoff) + middle +
            sub_block(a[i + 1:], b[j + 1:], best_ratio, cutoff))


def positional(a, b, cutoff):
    out = []
    for x, y in zip(a, b):
        if x == y:
            out.append("  " + x)
            continue
        m = Matcher(x, y)
        if m.real_quick() >= cutoff and m.quick() >= cutoff and m.ratio() >= cutoff:
            out += marked_pair(x, y)
        else:
            out += ["- " + x, "+ " + y]
    n = min(len(a), len(b))
    return out + ["- " + x for x in a[n:]] + ["+ " + y for y in b[n:]]


def differ(a, b, best_ratio, cutoff):
    out = []
    for tag, a1, a2, b1, b2 in Matcher(a, b).ops():
        if tag == "equal":
            out += ["  " + x for x in a[a1:a2]]
        elif tag == "delete":
            out += ["- " + x for x in a[a1:a2]]
        elif tag == "insert":
            out += ["+ " + y for y in b[b1:b2]]
        elif (a2 - a1) * (b2 - b1) > EXACT_PAIR_LIMIT:
            out += positional(a[a1:a2], b[b1:b2], cutoff)
        else:
            out += replace_block(a[a1:a2], b[b1:b2], best_ratio, cutoff)
    return out


@functools.lru_cache(maxsize=None)
def special(ch):
    if unicodedata.east_asian_width(ch) in ("W", "F"):
        return True
    return unicodedata.category(ch)[0] in "CM"


def shown(text):
    return "".join("\ufffd" if special(c) else c for c in text.replace("\t", " "))


def positions(tags, marks):
    return [k for k, c in enumerate(tags) if c in marks]


def rows_of(out):
    rows = []
    counts = Counter()
    k = 0
    while k < len(out):
        code, text = out[k][:2], out[k][2:]
        kind, line1, line2, ch1, ch2 = "EQUAL", shown(text), shown(text), None, None
        if code == "+ ":
            kind, line1 = "INSERT", ""
        elif code == "- ":
            codes = [line[:2] for line in out[k:k + 4]]
            if codes == ["- ", "? ", "+ ", "? "]:
                line2 = shown(out[k + 2][2:])
                ch1, ch2 = positions(out[k + 1][2:], "-^"), positions(out[k + 3][2:], "+^")
                step = 3
            elif codes[:3] == ["- ", "+ ", "? "]:
                line2 = shown(out[k + 1][2:])
                ch1, ch2 = [], positions(out[k + 2][2:], "+^")
                step = 2
            elif codes[:3] == ["- ", "? ", "+ "]:
                line2 = shown(out[k + 2][2:])
                ch1, ch2 = positions(out[k + 1][2:], "-^"), []
                step = 2
            else:
                step = 0
            if step:
                kind = "CHANGED"
                k += step
            else:
                kind, line2 = "DELETE", ""
        counts[kind] += 1
        rows.append([kind, line1, line2, "", ch1, ch2])
        k += 1
    last = len(rows) - counts["INSERT"]
    width = len(str(last))
    number = 0
    for row in rows:
        if row[0] != "INSERT":
            number += 1
            row[3] = str(number).rjust(width)
        else:
            row[3] = " " * width
    return rows, [counts["EQUAL"], counts["INSERT"], counts["DELETE"], counts["CHANGED"], last]


def main():
    sys.setrecursionlimit(10000)
    for line in sys.stdin:
        case = json.loads(line)
        if case["t"] == "m":
            m = Matcher(case["a"], case["b"])
            result = {"ratio": m.ratio(), "quick": m.quick(), "real_quick": m.real_quick(),
                      "ops": m.ops()}
        else:
            out = differ(case["a"], case["b"], case["best"], case["cutoff"])
            rows, counts = rows_of(out)
            result = {"out": out, "rows": rows, "counts": counts}
        print(json.dumps(result))


main()

#!/usr/bin/env python3
"""Writes a set of BK2 movies shaped as the public NES BK2 movies are: the same mix of cores and
gamepad layouts, logs that hold buttons for many frames (compressing 30-40:1, as real logs do,
where random presses compress 12-16:1) and the same spread of sizes. The benchmark's real-shape
set; the same movies check that a change writes the same bytes (bench/same_output.py).

    python3 bench/real_shapes.py FOLDER [--movies 96] [--scale 1.0] [--seed 1]

Writes FOLDER/NN-LAYOUT.bk2 and prints one line a movie: its name, frames, log bytes and how
well the log deflates. --scale multiplies every size (0.1: a tenth of the frames).
"""

import argparse
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "fixtures", "bk2"))

import make_fixtures as bk2  # noqa: E402

NESHAWK_CONSOLE, QUICK_CONSOLE = "Power|Reset|", "Reset|Power|"


def quick_settings(left, right):
    return '{"o":{"$type":"%s","LeftPortConnected":%s,"RightPortConnected":%s}}' % (
        bk2.QUICKNES, left, right)


def quicker_settings(port1, port2):
    return '{"o":{"$type":"%s","Port1":%d,"Port2":%d}}' % (bk2.QUICKNES, port1, port2)


# (name, movies of the 96, Core header, sync settings, console group, LogKey's gamepads, the
# gamepad fields each line carries). The counts follow the public set: NesHawk 71, QuickNes 17,
# quickerNES 4, no Core line 4; one gamepad 69, two 27 (one of them a LogKey of one gamepad over
# lines of two), of which one here is a Four Score, for the four-gamepad layout.
LAYOUTS = [
    ("neshawk-one", 49, "NesHawk", bk2.neshawk(right="UnpluggedNES"), NESHAWK_CONSOLE, 1, 1),
    ("neshawk-two", 20, "NesHawk", bk2.neshawk(), NESHAWK_CONSOLE, 2, 2),
    ("neshawk-fourscore", 1, "NesHawk", bk2.neshawk("FourScore", "FourScore"), NESHAWK_CONSOLE,
     4, 4),
    ("neshawk-one-key-two-fields", 1, "NesHawk", bk2.neshawk(right="UnpluggedNES"),
     NESHAWK_CONSOLE, 1, 2),
    ("quicknes-one", 13, "QuickNes", quick_settings("true", "false"), QUICK_CONSOLE, 1, 1),
    ("quicknes-two", 4, "QuickNes", quick_settings("true", "true"), QUICK_CONSOLE, 2, 2),
    ("quickernes-one", 3, "quickerNES", quicker_settings(1, 0), QUICK_CONSOLE, 1, 1),
    ("quickernes-two", 1, "quickerNES", quicker_settings(1, 1), QUICK_CONSOLE, 2, 2),
    ("no-core-one", 4, None, bk2.neshawk(right="UnpluggedNES"), NESHAWK_CONSOLE, 1, 1),
]

# The input log's size in bytes at quantiles of the public set: least, quartiles, most.
LOG_BYTES = [(0.0, 3_500), (0.25, 101_000), (0.5, 524_000), (0.75, 927_000), (1.0, 6_500_000)]


def log_bytes(quantile):
    """The size at `quantile`, between the known ones on a logarithmic scale."""
    for (q0, b0), (q1, b1) in zip(LOG_BYTES, LOG_BYTES[1:]):
        if quantile <= q1:
            t = (quantile - q0) / (q1 - q0)
            return b0 * (b1 / b0) ** t
    return LOG_BYTES[-1][1]


def presses(chance, frames, fields):
    """The gamepad fields of `frames` frames: a held state for a run of frames (most short, a
    few very long: waits, walks), then one to three buttons changed, mostly of the first pad."""
    state = [["."] * 8 for _ in range(fields)]
    lines, console = [], "|..|"
    while len(lines) < frames:
        held = "".join(f"{''.join(pad)}|" for pad in state)
        run = int(chance.expovariate(1 / 4)) + 1
        if chance.random() < 0.02:
            run *= 30
        lines.extend([held] * run)
        for _ in range(chance.choice((1, 1, 2, 3))):
            pad = 0 if fields == 1 or chance.random() < 0.8 else chance.randrange(fields)
            button = chance.randrange(8)
            state[pad][button] = "." if state[pad][button] != "." else "UDLRSsBA"[button]
    return [console + line for line in lines[:frames]]


def movie(layout, frames, chance):
    name, _, core, sync, console, key_pads, fields = layout
    key = "LogKey:#" + console + "".join("#" + bk2.PAD.format(n) for n in range(1, key_pads + 1))
    log = bk2.log(key, presses(chance, frames, fields))
    head = bk2.header(Core=core)
    entries = [("Header.txt", head), ("Input Log.txt", log), ("SyncSettings.json", sync)]
    return bk2.archive(entries), log


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--movies", type=int, default=96)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    chance = random.Random(args.seed)
    # Each layout its share of the movies, and the sizes dealt among them at random.
    shapes = [layout for layout in LAYOUTS for _ in range(layout[1])]
    picked = [shapes[i * len(shapes) // args.movies] for i in range(args.movies)]
    quantiles = [(i + 0.5) / args.movies for i in range(args.movies)]
    chance.shuffle(quantiles)
    os.makedirs(args.folder, exist_ok=True)
    for number, (layout, quantile) in enumerate(zip(picked, quantiles)):
        line_bytes = 4 + 9 * layout[6] + 2
        frames = max(1, int(log_bytes(quantile) * args.scale / line_bytes))
        data, log = movie(layout, frames, chance)
        path = os.path.join(args.folder, "%02d-%s.bk2" % (number, layout[0]))
        with open(path, "wb") as f:
            f.write(data)
        raw = log.encode()
        print("%s %d frames, log %d bytes, deflates %.0f:1"
              % (os.path.basename(path), frames, len(raw), len(raw) / len(zlib.compress(raw, 6))))


if __name__ == "__main__":
    main()

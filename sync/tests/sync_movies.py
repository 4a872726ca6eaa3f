#!/usr/bin/env python3
"""Movies for the test ROM (sync/tests/rom/lag_test.s), with the lag of every row known.

    python3 sync/tests/sync_movies.py ROM OUT [--rows N] [--form bytes|json|none|empty]
                                      [--flip ROW...] [--seed S]

writes a TAStudio project (or a BK2 with --form none) of N rows of random input for the ROM,
whose lag record holds the lag the ROM's design gives each row, with the rows of --flip
turned. The tests import it for the same movies.

The ROM reads pad 1 all the time until its first vblank interrupt, in row FIRST_READ_ROW; then
once a frame, in the interrupt, unless a count of frames to skip is above 0: each read sets the
count from the high nibble of the buttons (A 8, B 4, Select 2, Start 1), and the count starts
from the low nibble of RAM byte $10 at power-on (0 with FCEUX's default fill).
"""

import argparse
import hashlib
import io
import random
import struct
import sys
import zipfile

# The row of the first vblank interrupt: FCEUX's PPU gives two vblanks of warm-up, which the ROM
# waits out, and its first interrupt comes in the frame after the second.
FIRST_READ_ROW = 5

A, B, SELECT, START, UP, DOWN, LEFT, RIGHT = 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01


def lag_of(buttons, initial_skip=0):
    """The lag of each row (True: lag) of a movie whose rows hold `buttons`."""
    lag = []
    skip = initial_skip
    for row, pressed in enumerate(buttons):
        if row < FIRST_READ_ROW:
            lag.append(False)
        elif skip > 0:
            skip -= 1
            lag.append(True)
        else:
            skip = pressed >> 4
            lag.append(False)
    return lag


def random_buttons(rows, seed=1, press=0.04):
    """Rows of input: mostly nothing, sometimes A, B, Select or Start, with a direction."""
    chooser = random.Random(seed)
    buttons = []
    for _ in range(rows):
        pressed = 0
        if chooser.random() < press:
            pressed |= chooser.choice([A, B, SELECT, START, A | B])
        if chooser.random() < 0.2:
            pressed |= chooser.choice([UP, DOWN, LEFT, RIGHT])
        buttons.append(pressed)
    return buttons


def _fceux_ram_byte(seed, address):
    """The byte FCEUX's RAMInitOption 3 puts at `address` with RAMInitSeed `seed` (xoroshiro128+
    seeded by splitmix64, one value a byte from $0000 on)."""
    mask = (1 << 64) - 1
    state, x = [], seed
    for _ in range(2):
        x = (x + 0x9E3779B97F4A7C15) & mask
        z = x
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        state.append(z ^ (z >> 31))
    rotl = lambda v, k: ((v << k) | (v >> (64 - k))) & mask
    value = 0
    for _ in range(address + 1):
        s0, s1 = state
        value = (s0 + s1) & mask
        s1 ^= s0
        state = [rotl(s0, 55) ^ s1 ^ ((s1 << 14) & mask), rotl(s1, 36)]
    return value & 0xFF


def initial_skip(ram_init_option=0, ram_init_seed=0):
    """The count the ROM starts from under FCEUX's RAMInitOption and RAMInitSeed."""
    byte = {0: 0x00, 1: 0xFF, 2: 0x00}.get(ram_init_option)
    if byte is None:
        byte = _fceux_ram_byte(ram_init_seed, 0x10)
    return byte & 0x0F


def zstd_frame(data):
    """A zstd frame holding `data` in raw blocks: what any zstd decoder reads back."""
    frame = struct.pack("<IB", 0xFD2FB528, 0xE0) + struct.pack("<Q", len(data))
    pieces = [data[i:i + 128 * 1024] for i in range(0, len(data), 128 * 1024)] or [b""]
    for index, piece in enumerate(pieces):
        last = 1 if index == len(pieces) - 1 else 0
        frame += struct.pack("<I", last | (len(piece) << 3))[:3] + piece
    return frame


def lag_log_bytes(lag, rows_recorded=True):
    """BizHawk 1.x's LagLog: entry 0 the power-on state, entry i row i-1; then an empty "was lag"
    record."""
    entries = bytes([0] + [1 if row else 0 for row in lag]) if rows_recorded else bytes([0])
    return struct.pack("<i", len(entries)) + entries + struct.pack("<i", 0)


def lag_log_json(lag):
    """BizHawk 2.x's LagLog.json.zst: key k is row k-1; the second line the "was lag" record."""
    first = "{" + ",".join('"%d":%s' % (row + 1, "true" if value else "false")
                           for row, value in enumerate(lag)) + "}"
    return zstd_frame((first + "\n{}\n").encode())


def bk2_log_line(pressed):
    """A BK2 input row: Power and Reset, then pad 1 and pad 2 in BizHawk's UDLRSsBA order."""
    order = [(UP, "U"), (DOWN, "D"), (LEFT, "L"), (RIGHT, "R"), (START, "S"), (SELECT, "s"),
             (B, "B"), (A, "A")]
    pad = "".join(letter if pressed & bit else "." for bit, letter in order)
    return "|..|" + pad + "|........|"


def project(rom, buttons, form="bytes", lag=None, sha1=None):
    """The bytes of a TAStudio project for `rom` whose rows hold `buttons`, with a lag record of
    `form` ("bytes", "json", "empty": one with no rows, or "none") holding `lag`."""
    if lag is None:
        lag = lag_of(buttons)
    header = "\n".join([
        "MovieVersion BizHawk v2.0 Tasproj v1.0",
        "Platform NES",
        "Core NesHawk",
        "GameName lag test",
        "Author reelwright-sync's tests",
        "rerecordCount 0",
        "SHA1 " + (sha1 or hashlib.sha1(rom).hexdigest().upper()),
    ]) + "\n"
    log = "[Input]\nLogKey:#Power|Reset|#P1 Up|P1 Down|P1 Left|P1 Right|P1 Start|P1 Select|P1 B|" \
          "P1 A|#P2 Up|P2 Down|P2 Left|P2 Right|P2 Start|P2 Select|P2 B|P2 A|\n"
    log += "".join(bk2_log_line(pressed) + "\n" for pressed in buttons) + "[/Input]\n"
    settings = '{"o":{"$type":"BizHawk.Emulation.Cores.Nintendo.NES.NES+NESSyncSettings, ' \
               'BizHawk.Emulation.Cores","Controls":{"Famicom":false,"NesLeftPort":' \
               '"ControllerNES","NesRightPort":"ControllerNES","FamicomExpPort":' \
               '"UnpluggedFam"},"RegionOverride":0}}'
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("Header.txt", header)
        archive.writestr("Input Log.txt", log)
        archive.writestr("SyncSettings.json", settings)
        if form == "bytes":
            archive.writestr("LagLog", lag_log_bytes(lag))
        elif form == "json":
            archive.writestr("LagLog.json.zst", lag_log_json(lag))
        elif form == "empty":
            archive.writestr("LagLog", lag_log_bytes(lag, rows_recorded=False))
        if form != "none":
            archive.writestr("Markers.txt", "")
    return data.getvalue()


def flipped(lag, rows):
    return [not value if row in rows else value for row, value in enumerate(lag)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("rom")
    parser.add_argument("out")
    parser.add_argument("--rows", type=int, default=1000)
    parser.add_argument("--form", default="bytes", choices=["bytes", "json", "empty", "none"])
    parser.add_argument("--flip", type=int, nargs="*", default=[])
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    with open(args.rom, "rb") as f:
        rom = f.read()
    buttons = random_buttons(args.rows, args.seed)
    with open(args.out, "wb") as f:
        f.write(project(rom, buttons, args.form, flipped(lag_of(buttons), set(args.flip))))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Independent reader of a Veltor data file's block, for the tests.

Usage: read_vdf_block.py FILE

Finds the block (DATA_MAGIC at byte 0, or the first CR LF "[DATA]" CR LF
DATA_MAGIC sequence), reads it by the file layout with struct alone and
prints one line per field. Doubles are printed as the 16 hex digits of
their IEEE 754 bit pattern, so the comparison is exact:

    status ok | status <reason>
    version V
    allBinary 0|1
    iniEnd OFFSET
    afterVersion OFFSET
    frame F
    timeRes BITS
    acqStart A
    yLength Y
    xLength X
    traces N
    trace BITS ...            (N lines, in file order)
    count C | count none
    average BITS ... | average none
    averageIsSum 0|1
    legacy SHOW_I SHOW_IEDF MODE CODE TEXT   (versions 10 and 11; TEXT hex of UTF-8, "-" for null)

Exit status 0 when the block was read, 1 when it was refused.
"""

import struct
import sys

MAGIC = b"\xac\xdc\xb0\x70"
SEQUENCE = b"\r\n[DATA]\r\n" + MAGIC
MAX_TRACES = 32


class Refused(Exception):
    pass


class Reader:
    def __init__(self, data, pos):
        self.data = data
        self.pos = pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise Refused("truncated")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u8(self):
        return self.take(1)[0]

    def double_bits(self):
        return struct.unpack(">Q", self.take(8))[0]

    def doubles_bits(self, n):
        return list(struct.unpack(">%dQ" % n, self.take(8 * n)))

    def left(self):
        return len(self.data) - self.pos


def ini_value(ini_text, group, key):
    section = None
    for raw in ini_text.splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif section == group and "=" in line:
            k, v = line.split("=", 1)
            if k.strip() == key:
                return v.strip()
    return None


def check_sizes(y, x, n, with_average, remaining, count_bytes):
    if n > MAX_TRACES:
        raise Refused("too-many")
    if n > 0 and (x == 0 or y == 0):
        raise Refused("empty")
    if 2 * x * y > 0xFFFFFFFF:
        raise Refused("oversized")
    needed = (n + (1 if with_average else 0)) * 16 * x * y + count_bytes
    if needed > remaining:
        raise Refused("truncated")
    if needed < remaining:
        raise Refused("trailing")


def read_arrays(r, out, y, x, n):
    size = 2 * x * y
    out.append("traces %d" % n)
    for _ in range(n):
        out.append("trace " + " ".join("%016x" % b for b in r.doubles_bits(size)))


def read_native(data, at, version, ini_text, out):
    r = Reader(data, at)
    out.append("frame %d" % r.u32())
    out.append("timeRes %016x" % r.double_bits())
    out.append("acqStart %d" % r.u32())
    y, x, n = r.u32(), r.u32(), r.u32()
    with_average = True
    if version == 12:
        box = ini_value(ini_text, "TracePlotter", "averageBox")
        with_average = box is not None and box.lstrip("-").isdigit() and int(box) == 17
    check_sizes(y, x, n, with_average, r.left(), 4)
    out.append("yLength %d" % y)
    out.append("xLength %d" % x)
    read_arrays(r, out, y, x, n)
    out.append("count %d" % r.u32())
    if with_average:
        out.append("average " + " ".join("%016x" % b for b in r.doubles_bits(2 * x * y)))
    else:
        out.append("average none")
    out.append("averageIsSum 0")


def read_legacy(data, version, out):
    r = Reader(data, 8)
    show_i, show_iedf, mode = r.u8(), r.u8(), r.u8()
    code, text = 0, None
    if version == 10:
        code = r.u16()
    else:
        nbytes = r.u32()
        if nbytes != 0xFFFFFFFF:
            if nbytes % 2:
                raise Refused("bad-string")
            text = r.take(nbytes).decode("utf-16-be")
    cumulative = version == 11 and text == "Avg INF"
    out.append("frame %d" % r.u32())
    out.append("timeRes %016x" % r.double_bits())
    out.append("acqStart %d" % r.u32())
    y, x, n = r.u32(), r.u32(), r.u32()
    check_sizes(y, x, n, cumulative, r.left(), 4 if cumulative else 0)
    out.append("yLength %d" % y)
    out.append("xLength %d" % x)
    read_arrays(r, out, y, x, n)
    if cumulative:
        out.append("count %d" % r.u32())
        out.append("average " + " ".join("%016x" % b for b in r.doubles_bits(2 * x * y)))
        out.append("averageIsSum 1")
    else:
        out.append("count none")
        out.append("average none")
        out.append("averageIsSum 0")
    shown = "-" if text is None else (text.encode("utf-8").hex() or "empty")
    out.append("legacy %d %d %d %d %s" % (1 if show_i else 0, 1 if show_iedf else 0, mode, code, shown))


def read_file(data):
    out = []
    if len(data) >= 4 and data[:4] == MAGIC:
        all_binary, ini_end, at = True, 0, 4
    else:
        hit = data.find(SEQUENCE)
        if hit < 0:
            raise Refused("bad-format")
        all_binary, ini_end, at = False, hit, hit + len(SEQUENCE)
    version = struct.unpack(">I", data[at:at + 4])[0] if len(data) - at >= 4 else 0
    if version < 10:
        raise Refused("too-old")
    if version > 13:
        raise Refused("too-new")
    out.append("version %d" % version)
    out.append("allBinary %d" % (1 if all_binary else 0))
    out.append("iniEnd %d" % ini_end)
    out.append("afterVersion %d" % (at + 4))
    if version < 12 and not all_binary:
        raise Refused("bad-format")
    if version >= 12:
        ini_text = data[:ini_end].decode("latin-1")
        read_native(data, at + 4, version, ini_text, out)
    else:
        read_legacy(data, version, out)
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        lines = read_file(data)
    except Refused as e:
        print("status %s" % e)
        return 1
    print("status ok")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads a spreadsheet export with Python's csv module, for the export tests.

Usage: check_csv.py <file> <delimiter as UTF-8 hex> <header lines> <average|traces>

A one-character delimiter goes through csv.reader; a longer one, which csv
cannot take, splits each line at the delimiter text. Prints a JSON object:
the header lines, whether a DATA line stood, the heading fields, the blocks
of rows (one per time frame line, or one without a time) as numbers, the
result lines as fields, and every deviation from the layout under "errors".
"""
import csv
import json
import re
import sys

VALUE = re.compile(r"^-?\d\.\d{5}e[+-]\d{2,3}$")
FRAME = re.compile(r"^\tTime frame: (-?\d+\.\d{3}) \[us\]$")


def main(path, delimiter_hex, header_lines, layout):
    delimiter = bytes.fromhex(delimiter_hex).decode("utf-8")
    errors = []

    def fields(line):
        if len(delimiter) == 1:
            return next(csv.reader([line], delimiter=delimiter, quoting=csv.QUOTE_NONE))
        if not delimiter:
            return [line]
        return line.split(delimiter)

    def row_fields(line, where):
        parts = fields(line)
        if layout == "traces":
            # Every field of the per-trace layout is followed by the delimiter.
            if not parts or parts[-1] != "":
                errors.append("%s: no delimiter after the last field" % where)
            else:
                parts = parts[:-1]
        return parts

    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    if "\r" in text:
        errors.append("carriage return in the text")
    if text and not text.endswith("\n"):
        errors.append("last line without a line feed")
    lines = text.split("\n")[:-1]

    out = {"header": lines[:header_lines], "data": False, "heading": None, "blocks": [], "results": None}
    i = header_lines
    if i < len(lines) and lines[i] == "DATA":
        out["data"] = True
        i += 1
    if i < len(lines) and lines[i] != "":
        out["heading"] = row_fields(lines[i], "heading")
        i += 1
        block = None
        while i < len(lines) and lines[i] != "":
            frame = FRAME.match(lines[i])
            if frame:
                block = {"time": frame.group(1), "rows": []}
                out["blocks"].append(block)
            else:
                if block is None:
                    block = {"time": None, "rows": []}
                    out["blocks"].append(block)
                values = row_fields(lines[i], "line %d" % (i + 1))
                for v in values:
                    if not VALUE.match(v):
                        errors.append("line %d: value %r" % (i + 1, v))
                block["rows"].append([float(v) for v in values if VALUE.match(v)])
            i += 1
    if i < len(lines):
        if lines[i] != "" or i + 1 >= len(lines) or lines[i + 1] != "RESULTS":
            errors.append("line %d: expected an empty line and RESULTS" % (i + 1))
        else:
            out["results"] = [fields(line) for line in lines[i + 2:]]
            i = len(lines)
    out["errors"] = errors
    print(json.dumps(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4])

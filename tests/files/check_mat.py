#!/usr/bin/env python3
"""Loads a MAT file with scipy and prints what it holds, for the export tests.

Output, one line each: "header <text>", then for every variable in file
order "var <name> <rows> <cols> <class>" and a line "bits" followed by the
64-bit patterns of its values in row-major order, in hexadecimal.
"""
import sys

import numpy as np
import scipy.io


def main(path):
    contents = scipy.io.loadmat(path, mat_dtype=True)
    header = contents["__header__"]
    print("header " + header.decode("latin-1").rstrip(" "))
    for name, shape, cls in scipy.io.whosmat(path):
        value = contents[name]
        if value.dtype != np.float64 or value.shape != tuple(shape):
            print("bad " + name)
            continue
        rows, cols = value.shape
        print("var %s %d %d %s" % (name, rows, cols, cls))
        bits = np.ascontiguousarray(value).view(np.uint64).ravel()
        print("bits" + "".join(" %016x" % b for b in bits))


if __name__ == "__main__":
    main(sys.argv[1])

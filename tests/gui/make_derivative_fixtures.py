#!/usr/bin/python3
"""Reference dI/dV and ion flux for the trace plot's derivative methods.

Written with numpy array slicing, apart from the C++ loops, so the tests
compare two independent formulations. Run from the source root:

    /usr/bin/python3 tests/gui/make_derivative_fixtures.py > tests/gui/data/derivative_fixtures.txt

Each case is one block of whitespace-separated tokens:
    case <name> <method 0-4> <n> <frames> <expected result 0|1>
    src <2*n*frames values: per frame n voltages [V], then n currents [A]>
    dst <n*frames values of dI/dV>
    flux <remStart> <usedPoints> <K> <frames values>
"""
import numpy as np

FEWEST = {0: (3, 6), 1: (3, 6), 2: (4, 8), 3: (6, 12), 4: (8, 16)}
HALF_WIDTH = {2: 2, 3: 3, 4: 4}


def quotient(num, den):
    num = np.asarray(num, dtype=float)
    den = np.asarray(den, dtype=float)
    out = np.zeros(np.broadcast(num, den).shape)
    nz = den != 0.0
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        out[nz] = num[nz] / den[nz]
    out[~np.isfinite(out)] = 0.0
    return out


def turns(U):
    n = len(U)
    mid = U[n // 2]
    return (mid > U[0] and mid > U[-1]) or (mid < U[0] and mid < U[-1])


def backward(U, I, turn):
    D = np.empty(len(U))
    D[1:] = quotient(np.diff(I), np.diff(U))
    D[0] = D[1]
    if turn:
        D[len(U) // 2] = D[len(U) // 2 + 1]
    return D


def central(U, I, turn):
    D = np.empty(len(U))
    D[1:-1] = quotient(I[2:] - I[:-2], U[2:] - U[:-2])
    D[0] = D[1]
    D[-1] = D[-2]
    if turn:
        D[len(U) // 2] = D[len(U) // 2 + 1]
    return D


def window_run(U, I, k):
    L = len(U)
    D = np.empty(L)
    for r in range(L):
        w = min(r, L - 1 - r, k)
        if w == 0:
            j = slice(0, 2) if r == 0 else slice(L - 2, L)
            D[r] = quotient(np.diff(I[j])[0], np.diff(U[j])[0])
        else:
            right = slice(r + 1, r + w + 1)
            left = slice(r - w, r)
            # Pairs (I[r+m], I[r-m]) summed from the outermost pair inwards.
            D[r] = quotient(np.sum(I[right][::-1] - I[left]), np.sum(U[right][::-1] - U[left]))
    return D


def windowed(U, I, turn, k):
    if not turn:
        return window_run(U, I, k)
    h = len(U) // 2
    return np.concatenate([window_run(U[:h], I[:h], k), window_run(U[h:], I[h:], k)])


def derive(method, src, n, frames):
    fewest_one, fewest_turn = FEWEST[method]
    if frames == 0 or n < fewest_one:
        return np.zeros(n * frames), 0
    frames_uv = src.reshape(frames, 2, n)
    turn = turns(frames_uv[0, 0])
    if turn and n < fewest_turn:
        return np.zeros(n * frames), 0
    out = []
    for U, I in frames_uv:
        if method == 0:
            out.append(backward(U, I, turn))
        elif method == 1:
            out.append(central(U, I, turn))
        else:
            out.append(windowed(U, I, turn, HALF_WIDTH[method]))
    return np.concatenate(out), 1


def flux(src, dst, n, frames, rem_start, used, K):
    uv = src.reshape(frames, 2, n)
    d = dst.reshape(frames, n)
    sel = slice(rem_start, rem_start + used)
    return np.array([K * np.trapz(d[f, sel], uv[f, 0, sel]) if used >= 2 else 0.0 for f in range(frames)])


def uneven_grid(rng, start, count, lo=0.15, hi=1.9):
    return start + np.concatenate([[0.0], np.cumsum(rng.uniform(lo, hi, count - 1))])


def collector_current(U, shift):
    # Two ion populations: the current falls in two steps as the retarding
    # voltage passes their energies; a small offset and noise on top.
    a = 2.0e-6 * 0.5 * (1.0 - np.tanh((U - 12.0 - shift) / 2.5))
    b = 1.2e-6 * 0.5 * (1.0 - np.tanh((U - 31.0 - shift) / 3.5))
    return a + b + 3.0e-8 + 1e-9 * np.sin(7.3 * U + shift)


def sweep(rng, kind, n):
    if kind == "oneway":
        return uneven_grid(rng, -4.3, n)
    if kind == "downward":
        return uneven_grid(rng, -3.1, n)[::-1].copy()
    h = n // 2
    up = uneven_grid(rng, -2.7, h)
    if kind == "updown":
        down = up[-1] + 0.4 - np.concatenate([[0.0], np.cumsum(rng.uniform(0.2, 1.6, n - h - 1))])
        return np.concatenate([up, down])
    # down, then up
    down = up[::-1].copy()
    back = down[-1] - 0.3 + np.concatenate([[0.0], np.cumsum(rng.uniform(0.2, 1.6, n - h - 1))])
    return np.concatenate([down, back])


def build_src(rng, kind, n, frames, repeat_at=None):
    U0 = sweep(rng, kind, n)
    if repeat_at is not None:
        U0[repeat_at + 1] = U0[repeat_at]
    blocks = []
    for f in range(frames):
        # Later frames: the same grid with a small drift, the populations move.
        U = U0 + 0.01 * f * np.sin(np.arange(n))
        blocks.append(np.concatenate([U, collector_current(U, 1.7 * f)]))
    return np.concatenate(blocks)


def emit(name, method, n, frames, src, rem_start, rem_end, K):
    dst, result = derive(method, src, n, frames)
    used = max(n - rem_start - rem_end, 0)
    fl = flux(src, dst, n, frames, rem_start, used, K)
    fmt = lambda a: " ".join(repr(float(v)) for v in a)
    print(f"case {name} {method} {n} {frames} {result}")
    print("src " + fmt(src))
    print("dst " + fmt(dst))
    print(f"flux {rem_start} {used} {K!r} " + fmt(fl))


def main():
    rng = np.random.default_rng(20261217)
    for method in range(5):
        fewest_one, fewest_turn = FEWEST[method]
        cases = [
            ("oneway", "oneway", 23, 3, None),
            ("downward", "downward", 19, 1, None),
            ("updown_even", "updown", 34, 2, None),
            ("downup_odd", "downup", 35, 2, None),
            ("oneway_fewest", "oneway", fewest_one, 2, None),
            ("oneway_too_short", "oneway", fewest_one - 1, 2, None),
            ("updown_fewest", "updown", fewest_turn, 1, None),
            ("updown_too_short", "updown", fewest_turn - 1, 1, None),
            ("repeated_voltage", "oneway", 17, 2, 6),
        ]
        for label, kind, n, frames, repeat_at in cases:
            src = build_src(rng, kind, n, frames, repeat_at)
            rem_start = 2 if n > 6 else 0
            rem_end = 1 if n > 6 else 0
            emit(f"m{method + 1}_{label}", method, n, frames, src, rem_start, rem_end, 2.5e3)


if __name__ == "__main__":
    main()

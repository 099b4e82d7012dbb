#!/usr/bin/env python3
"""The spectrum of a stretch of raw 16-bit stereo sound at 48 kHz, for make-card-spectra.sh.

Reads the left channel of RAW from OFFSET seconds, 8192 frames through a four-term
Blackman-Harris window (side lobes 92 dB down), and prints one "frequency_hz level_db" line
per bin up to half the rate, the level against a full-scale sine. Standard library only.
"""
import cmath
import math
import struct
import sys

RATE_HZ = 48000
FRAMES = 8192


def fft(values):
    """Radix-2 decimation in time; len(values) is a power of two."""
    count = len(values)
    if count == 1:
        return list(values)
    even = fft(values[0::2])
    odd = fft(values[1::2])
    out = [0j] * count
    for k in range(count // 2):
        twiddled = cmath.exp(-2j * math.pi * k / count) * odd[k]
        out[k] = even[k] + twiddled
        out[k + count // 2] = even[k] - twiddled
    return out


def blackman_harris(count):
    a = (0.35875, 0.48829, 0.14128, 0.01168)
    return [a[0] - a[1] * math.cos(2 * math.pi * i / (count - 1))
            + a[2] * math.cos(4 * math.pi * i / (count - 1))
            - a[3] * math.cos(6 * math.pi * i / (count - 1)) for i in range(count)]


def main():
    path, offset_s = sys.argv[1], float(sys.argv[2])
    with open(path, "rb") as raw:
        raw.seek(round(offset_s * RATE_HZ) * 4)
        data = raw.read(FRAMES * 4)
    if len(data) < FRAMES * 4:
        sys.exit(f"card_spectrum: {path} is shorter than {offset_s} s and {FRAMES} frames")
    left = struct.unpack(f"<{FRAMES * 2}h", data)[0::2]
    window = blackman_harris(FRAMES)
    spectrum = fft([sample * weight for sample, weight in zip(left, window)])
    full_scale = 32768 * sum(window) / 2
    for k in range(FRAMES // 2 + 1):
        level = max(abs(spectrum[k]) / full_scale, 1e-9)
        print(f"{k * RATE_HZ / FRAMES:.2f} {20 * math.log10(level):.2f}")


if __name__ == "__main__":
    main()

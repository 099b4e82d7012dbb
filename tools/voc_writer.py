"""A small writer of Creative Voice (.voc) files, standard library only.

Blocks are built as bytes and joined after the 26-byte header. Sample data is 8-bit unsigned
unless a block says otherwise. Used by make-data.sh to make the intro sounds and the samples.
"""

import math
import struct

VERSION_1_10 = 0x010A
VERSION_1_20 = 0x0114  # needed for type 9 blocks


def header(version=VERSION_1_10):
    check = (0x1233 - version) & 0xFFFF
    return b"Creative Voice File\x1a" + struct.pack("<HHH", 26, version, check)


def _block(block_type, body):
    if len(body) >= 1 << 24:
        raise ValueError("a block holds at most 16 MB")
    return bytes([block_type]) + struct.pack("<I", len(body))[:3] + body


def time_constant(rate_hz):
    """Type 1 and 3 time constant for a mono rate: rate = 1,000,000 / (256 - constant)."""
    constant = round(256 - 1_000_000 / rate_hz)
    if not 0 <= constant <= 255:
        raise ValueError(f"no time constant for {rate_hz} Hz")
    return constant


def sound(constant, samples, pack=0):
    """Type 1: sound data. pack 0 is 8-bit PCM, 1 the 4-bit ADPCM."""
    return _block(1, bytes([constant, pack]) + bytes(samples))


def silence(sample_count, constant):
    """Type 3: sample_count silent samples at the block's own rate."""
    return _block(3, struct.pack("<HB", sample_count - 1, constant))


def marker(value):
    return _block(4, struct.pack("<H", value))


def text(message):
    return _block(5, message.encode("ascii") + b"\x00")


def repeat_start(count):
    """Type 6: the blocks up to the next repeat end play count + 1 times."""
    return _block(6, struct.pack("<H", count))


def repeat_end():
    return _block(7, b"")


def extended(rate_hz, channels, pack=0):
    """Type 8, for the type 1 block after it: per-channel rate_hz, 1 or 2 channels."""
    mode = channels - 1
    constant = round(65536 - 256_000_000 / (channels * rate_hz))
    return _block(8, struct.pack("<HBB", constant, pack, mode))


def end():
    return b"\x00"


def voice_file(*blocks, version=VERSION_1_10):
    return header(version) + b"".join(blocks)


def tone(frequency_hz, seconds, rate_hz, volume=0.6, fade_seconds=0.01):
    """An 8-bit unsigned sine, faded in and out so that it does not click."""
    count = round(seconds * rate_hz)
    fade = max(1, round(fade_seconds * rate_hz))
    samples = []
    for index in range(count):
        envelope = min(1.0, index / fade, (count - 1 - index) / fade)
        value = math.sin(2 * math.pi * frequency_hz * index / rate_hz) * volume * envelope
        samples.append(max(0, min(255, round(128 + 127 * value))))
    return samples


def _adpcm4_step(level, magnitude):
    return magnitude if level == 0 else (2 * magnitude + 1) << (level - 1)


def _adpcm4_decode_code(sample, level, code):
    magnitude = code & 7
    step = _adpcm4_step(level, magnitude)
    sample = sample - step if code & 8 else sample + step
    sample = max(0, min(255, sample))
    if magnitude >= 5:
        level = min(level + 1, 3)
    elif magnitude == 0:
        level = max(level - 1, 0)
    return sample, level


def adpcm4_encode(samples):
    """Creative 4-bit ADPCM: the first byte is the reference sample, then two codes a byte, high
    nibble first. Each code is the one whose decoded sample comes nearest the input, so the
    encoder tracks the card's own decoder exactly."""
    if not samples:
        return b""
    sample, level = samples[0], 0
    codes = []
    for target in samples[1:]:
        best = min(range(16), key=lambda code: abs(_adpcm4_decode_code(sample, level, code)[0]
                                                   - target))
        codes.append(best)
        sample, level = _adpcm4_decode_code(sample, level, best)
    if len(codes) % 2:
        codes.append(0)
    packed = bytes((codes[i] << 4) | codes[i + 1] for i in range(0, len(codes), 2))
    return bytes([samples[0]]) + packed


def interleave(left, right):
    count = min(len(left), len(right))
    frames = []
    for index in range(count):
        frames += [left[index], right[index]]
    return frames

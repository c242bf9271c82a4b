#!/usr/bin/env python3
"""Draws the pictures and makes the sounds of the example game Meteors.

Writes into this directory (the files are committed; run this again after a
change):
  ship.png  24 x 16   the player's ship, nose up
  rock.png  20 x 20   a meteor (an irregular rock: collisions are pixel-exact)
  shot.png   3 x 8    a laser shot
  spark.png 16 x 16   an explosion
  logo.png  the title, "METEORS" in big letters
  sky.png   320 x 200 the background: a starfield over a planet
  shot.wav, boom.wav  8-bit mono sound effects, 11025 Hz
  tune.mod  a four-channel tracker module, the title and game tune

All pictures are indexed with one palette (components multiples of 4, as
the game keeps them in 6 bits); colour 0 is transparent. The build turns the
PNGs into meteors.fpg with moxpng. Only the Python standard library is used.
"""
import math, os, random, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---- the palette: 0 black, 1..15 greys, 16..31 rock browns, 32..47 ship
# blues, 48..63 fire (red to yellow to white), 64..79 planet purples,
# 80..95 night-sky blues
def palette():
    p = [(0, 0, 0)]
    p += [(17 * i, 17 * i, 17 * i) for i in range(1, 16)]
    p += [(60 + 8 * i, 40 + 6 * i, 24 + 4 * i) for i in range(16)]
    p += [(8 * i, 40 + 12 * i, 100 + 10 * i) for i in range(16)]
    p += [(252, 16 * i, 4 * max(0, i - 10) * 10) for i in range(16)]
    p += [(60 + 8 * i, 24 + 5 * i, 90 + 10 * i) for i in range(16)]
    p += [(2 * i, 4 + 2 * i, 16 + 4 * i) for i in range(16)]
    p += [(0, 0, 0)] * (256 - len(p))
    return [tuple(min(252, c // 4 * 4) for c in rgb) for rgb in p]

def write_png(name, rows):
    h, w = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 3, 0, 0, 0))
    png += chunk(b'PLTE', bytes(c for rgb in palette() for c in rgb))
    png += chunk(b'tRNS', b'\0')  # colour 0 transparent
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(os.path.join(HERE, name), 'wb').write(png)

def blank(w, h):
    return [[0] * w for _ in range(h)]

def ship():
    px = blank(24, 16)
    for y in range(16):
        half = y * 11 // 15  # a wedge, the nose at the top
        for x in range(12 - half - 1, 12 + half + 1):
            if 0 <= x < 24:
                px[y][x] = 36 + (abs(x - 11.5) < 3) * 8 + (y > 12) * 3
    for y in range(5, 10):  # cockpit
        for x in range(10, 14):
            px[y][x] = 14
    for x in (5, 6, 17, 18):  # engines
        px[15][x] = 56
    return px

def rock():
    px = blank(20, 20)
    rnd = random.Random(3)
    bumps = [8.2 + rnd.uniform(-1.6, 1.2) for _ in range(12)]
    for y in range(20):
        for x in range(20):
            dx, dy = x - 9.5, y - 9.5
            a = (math.atan2(dy, dx) + math.pi) / (2 * math.pi) * 12
            i = int(a) % 12
            t = a - int(a)
            r = bumps[i] * (1 - t) + bumps[(i + 1) % 12] * t
            d = math.hypot(dx, dy)
            if d <= r:
                shade = 16 + int(max(0, min(15, 12 - (dx + dy) * 0.6 - d * 0.3)))
                px[y][x] = shade
    for cx, cy in ((6, 7), (12, 12), (11, 5)):  # craters
        px[cy][cx] = px[cy][cx + 1] = 17
    return px

def shot():
    return [[0, 63, 0] if y < 2 else [52, 60, 52] for y in range(8)]

def spark():
    px = blank(16, 16)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            spike = abs(math.sin(math.atan2(y - 7.5, x - 7.5) * 4))
            if d < 3 + 5 * spike:
                px[y][x] = 63 - int(d * 1.8)
    return px

# 5 x 7 capitals for the title
LETTERS = {
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
}

def logo(word='METEORS', cell=5):
    w = len(word) * 6 * cell
    h = 7 * cell + 3
    px = blank(w, h)
    for n, ch in enumerate(word):
        for row, bits in enumerate(LETTERS[ch]):
            for col, bit in enumerate(bits):
                if bit == '1':
                    for y in range(cell):
                        for x in range(cell):
                            X, Y = n * 6 * cell + col * cell + x, row * cell + y
                            px[Y][X] = 48 + min(15, (Y * 15) // (7 * cell))  # red at the top to yellow
                            px[Y + 3][X + 2] = px[Y + 3][X + 2] or 66  # shadow
    return px

def sky():
    rnd = random.Random(7)
    px = [[80 + (y * 12) // 200 for _ in range(320)] for y in range(200)]
    for y in range(200):  # the planet, low on the right
        for x in range(320):
            d = math.hypot(x - 260, y - 230)
            if d < 110:
                light = (x - 220) * -0.05 + (y - 150) * -0.08
                px[y][x] = 64 + int(max(0, min(15, 8 + light + math.sin(x * 0.15 + y * 0.05) * 1.5)))
    for _ in range(180):
        x, y = rnd.randrange(320), rnd.randrange(200)
        if px[y][x] < 96 and px[y][x] >= 80:
            px[y][x] = rnd.choice((6, 9, 12, 15))
    return px

# ---- sounds
RATE = 11025

def write_wav(name, samples):
    data = bytes(max(0, min(255, int(128 + s * 127))) for s in samples)
    head = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    head += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, RATE, RATE, 1, 8)
    open(os.path.join(HERE, name), 'wb').write(head + b'data' + struct.pack('<I', len(data)) + data)

def shot_sound():
    out, phase = [], 0.0
    n = int(RATE * 0.12)
    for i in range(n):
        f = 1800 - 1400 * i / n  # a falling square-wave blip
        phase += f / RATE
        out.append((0.5 if phase % 1 < 0.5 else -0.5) * (1 - i / n))
    return out

def boom_sound():
    rnd = random.Random(11)
    out, level = [], 0.0
    n = int(RATE * 0.45)
    for i in range(n):
        level = level * 0.7 + rnd.uniform(-1, 1) * 0.3  # low-passed noise
        out.append(level * 2.2 * (1 - i / n) ** 2)
    return out

# ---- the tune: a four-channel tracker module (31 samples, "M.K.")
def period(note):  # note 0 = C of octave 1 (period 856)
    return round(856 / 2 ** (note / 12))

def module():
    square = bytes([100] * 16 + [156] * 16)                       # signed bytes: +100, -100
    triangle = bytes((i * 16 if i < 8 else (16 - i) * 16) & 255 for i in range(16)) * 2
    samples = [(b'lead', square, 40), (b'bass', triangle, 48)]
    head = b'meteors'.ljust(20, b'\0')
    for i in range(31):
        if i < len(samples):
            name, data, volume = samples[i]
            head += name.ljust(22, b'\0') + struct.pack('>HBBHH', len(data) // 2, 0, volume, 0, len(data) // 2)
        else:
            head += bytes(22) + struct.pack('>HBBHH', 0, 0, 0, 0, 1)
    # two patterns: a melody over a walking bass, in A minor
    melody = [
        [12, None, 15, None, 19, None, 17, 15, 12, None, 10, None, 12, None, None, None],
        [8, None, 12, None, 15, None, 14, 12, 10, None, 7, None, 10, None, None, None],
    ]
    bass = [[-3, -3, 4, 4, 0, 0, 2, 2], [-4, -4, 3, 3, -2, -2, 4, 4]]
    orders = [0, 1, 0, 1]
    def cell(sample, note):
        if note is None:
            return bytes(4)
        p = period(note + 12)
        return bytes([(sample & 0xF0) | (p >> 8), p & 255, (sample & 15) << 4, 0])
    patterns = b''
    for pat in range(2):
        for row in range(64):
            m = melody[pat][row // 4] if row % 4 == 0 else None
            b = bass[pat][row // 8] if row % 8 == 0 else None
            r = cell(1, m) + cell(2, None if b is None else b - 12) + bytes(4)
            r += bytes([0, 0, 0x0F, 5]) if pat == 0 and row == 0 else bytes(4)  # speed 5
            patterns += r
    body = head + bytes([len(orders), 127]) + bytes(orders).ljust(128, b'\0') + b'M.K.' + patterns
    body += b''.join(d for _, d, _ in samples)
    open(os.path.join(HERE, 'tune.mod'), 'wb').write(body)

if __name__ == '__main__':
    for name, rows in (('ship.png', ship()), ('rock.png', rock()), ('shot.png', shot()), ('spark.png', spark()),
                       ('logo.png', logo()), ('sky.png', sky())):
        write_png(name, rows)
    write_wav('shot.wav', shot_sound())
    write_wav('boom.wav', boom_sound())
    module()

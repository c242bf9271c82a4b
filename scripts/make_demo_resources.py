#!/usr/bin/env python3
"""Writes examples/demo.fpg, the graphics of the demo game (examples/demo.mxs).

The palette: 0..63 grey (63 white), 64..127 red to yellow, 128..191 dark to
light green, 192..255 blue to cyan. Graphics:
  1  a ship, 32 x 20, nose to the right (red nose, blue body, white window)
  2  a ball, 24 x 24, shaded green
  10 an arrow pointing right, 11 up, 12 down (16 x 16, yellow)
The font examples/demo.fnt comes from bdf2fnt (see docs/resource-tools.md).
"""
import struct, sys, os

def palette():
    p = []
    for i in range(64): p += [i, i, i]
    for i in range(64): p += [63, i, 0] if i >= 32 else [32 + i, 0, 0]
    for i in range(64): p += [i // 3, 16 + (47 * i) // 63, i // 3]
    for i in range(64): p += [0, i, 63] if i >= 32 else [0, 0, 32 + i]
    return bytes(p)

def ship():
    w, h = 32, 20
    px = [[0] * w for _ in range(h)]
    for y in range(h):
        half = 9 - abs(y - 9.5) * 0.9
        for x in range(w):
            # a wedge: wide at the back, narrow at the nose
            t = x / (w - 1)
            if abs(y - 9.5) <= (1 - t) * 9.5 + 0.5:
                px[y][x] = 200 + (x * 40) // w
            if x > 24 and abs(y - 9.5) <= (1 - t) * 9.5 + 0.5:
                px[y][x] = 70
        for x in range(12, 17):
            if 7 <= y <= 12: px[y][x] = 63
    for x in range(0, 4):  # exhaust flames at the back
        for y in (3, 16):
            px[y][x] = 120
    return w, h, px

def ball():
    w = h = 24
    px = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            d2 = (x - 11.5) ** 2 + (y - 11.5) ** 2
            if d2 <= 11.5 ** 2:
                light = (x - 8) ** 2 + (y - 8) ** 2
                px[y][x] = max(130, 191 - int(light ** 0.5 * 3))
    return w, h, px

def arrow(direction):
    w = h = 16
    base = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if 6 <= y <= 9 and x <= 9: base[y][x] = 100
            if x >= 9 and abs(y - 7.5) <= (15 - x) + 0.5: base[y][x] = 110
    if direction == 'right': return w, h, base
    if direction == 'up': return w, h, [[base[x][15 - y] for x in range(w)] for y in range(h)]
    return w, h, [[base[15 - x][y] for x in range(w)] for y in range(h)]

def record(code, name, gr):
    w, h, px = gr
    pixels = bytes(v for row in px for v in row)
    desc = name.encode().ljust(32, b'\0')
    fname = (name[:8] + '.map').encode()[:12].ljust(12, b'\0')
    length = 64 + len(pixels)
    return struct.pack('<ii', code, length) + desc + fname + struct.pack('<iii', w, h, 0) + pixels

def main(out):
    data = b'fpg\x1a\x0d\x0a\x00\x00' + palette() + bytes(576)
    for code, name, gr in [(1, 'ship', ship()), (2, 'ball', ball()), (10, 'arrow right', arrow('right')),
                           (11, 'arrow up', arrow('up')), (12, 'arrow down', arrow('down'))]:
        data += record(code, name, gr)
    open(out, 'wb').write(data)

if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'examples', 'demo.fpg'))

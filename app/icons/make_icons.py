#!/usr/bin/env python3
"""Draws the frame's toolbar button images as 20x20 PNGs (the window-switch
button's as 11x20). Run it in this folder after changing a glyph; the PNGs are
kept in the tree and compiled into the program as a Qt resource. The disabled
and pressed looks come from Qt (QIcon modes and the button's sunken frame)."""
import struct
import zlib

W = 20


class Canvas:
    def __init__(self, w=W, h=W):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def poly(self, pts, c):
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                inside = False
                j = len(pts) - 1
                for i in range(len(pts)):
                    xi, yi = pts[i]
                    xj, yj = pts[j]
                    if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside:
                    self.dot(x, y, c)

    def circle(self, cx, cy, r, c, filled=False):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if (filled and d <= r) or (not filled and abs(d - r) < 0.6):
                    self.dot(x, y, c)

    def save(self, name):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(name, "wb") as f:
            f.write(png)


INK = (40, 40, 48, 255)
PAPER = (255, 255, 255, 255)
BLUE = (30, 90, 200, 255)
LIGHT = (170, 200, 240, 255)
GREEN = (20, 150, 60, 255)
RED = (200, 40, 40, 255)
AMBER = (230, 160, 20, 255)


def sheet(c):
    """A list sheet: white page with rows."""
    c.fill(2, 2, 13, 17, PAPER)
    c.frame(2, 2, 13, 17, INK)
    for y in (5, 8, 11, 14):
        c.line(4, y, 11, y, LIGHT)


def run():
    c = Canvas()
    sheet(c)
    c.poly([(10, 7), (19, 12), (10, 17)], GREEN)
    c.save("run.png")


def speed():
    c = Canvas()
    c.circle(10, 10, 8, PAPER, True)
    c.circle(10, 10, 8, INK)
    for a, b in ((10, 3), (17, 10), (3, 10), (10, 17)):
        c.dot(a, b, INK)
    c.line(10, 10, 15, 5, RED)
    c.line(10, 11, 15, 6, RED)
    c.fill(9, 9, 11, 11, INK)
    c.save("speed.png")


def exit_():
    c = Canvas()
    c.fill(2, 2, 10, 17, (150, 110, 70, 255))
    c.frame(2, 2, 10, 17, INK)
    c.dot(8, 10, AMBER)
    c.fill(11, 9, 15, 11, RED)
    c.poly([(15, 5), (19, 10), (15, 15)], RED)
    c.save("exit.png")


def arrow(c, up, color, top=3, bottom=16):
    if up:
        c.poly([(10, top), (17, top + 7), (3, top + 7)], color)
        c.fill(8, top + 7, 11, bottom, color)
    else:
        c.poly([(10, bottom + 1), (17, bottom - 6), (3, bottom - 6)], color)
        c.fill(8, top, 11, bottom - 6, color)


def scroll(name, up):
    c = Canvas()
    arrow(c, up, BLUE, 2, 13)
    c.fill(3, 16, 16, 17, INK)  # stop bar: the same button stops the movement
    if not up:
        c = Canvas()
        c.fill(3, 2, 16, 3, INK)
        arrow(c, False, BLUE, 6, 17)
    c.save(name)


def step(name, up):
    c = Canvas()
    for i, y in enumerate((3, 7, 11) if not up else (16, 12, 8)):
        c.line(2, y, 7, y, LIGHT if i < 2 else INK)
    if up:
        c.poly([(13, 2), (19, 9), (7, 9)], GREEN)
        c.fill(11, 9, 15, 17, GREEN)
    else:
        c.poly([(13, 18), (19, 11), (7, 11)], GREEN)
        c.fill(11, 2, 15, 11, GREEN)
    c.save(name)


def chart():
    c = Canvas()
    c.line(1, 18, 18, 18, INK)
    c.line(1, 1, 1, 18, INK)
    for x, lo, hi, top, bot, col in ((4, 6, 16, 8, 13, RED), (9, 3, 12, 5, 9, BLUE), (14, 5, 15, 7, 11, RED)):
        c.line(x + 1, lo, x + 1, hi, INK)
        c.fill(x, top, x + 2, bot, col)
    c.save("chart.png")


def register():
    c = Canvas()
    sheet(c)
    c.fill(11, 11, 18, 13, GREEN)
    c.fill(14, 8, 16, 16, GREEN)
    c.save("register.png")


def ranking():
    """Bars longest first, as a ranked list reads, and a funnel for the filter."""
    c = Canvas()
    for y, length, col in ((2, 11, RED), (7, 8, AMBER), (12, 5, GREEN)):
        c.fill(1, y, 1 + length, y + 3, col)
        c.frame(1, y, 1 + length, y + 3, INK)
    c.poly([(12, 9), (19, 9), (16.5, 13), (16.5, 18), (14.5, 18), (14.5, 13)], BLUE)
    c.save("ranking.png")


def window(c, x0, y0, x1, y1):
    c.fill(x0, y0, x1, y1, PAPER)
    c.frame(x0, y0, x1, y1, INK)
    c.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 2, BLUE)


def cascade():
    c = Canvas()
    window(c, 1, 1, 12, 10)
    window(c, 4, 4, 15, 13)
    window(c, 7, 7, 18, 17)
    c.save("cascade.png")


def tile_vertical():
    c = Canvas()
    window(c, 1, 2, 9, 17)
    window(c, 10, 2, 18, 17)
    c.save("tile_vertical.png")


def tile_horizontal():
    c = Canvas()
    window(c, 1, 1, 18, 9)
    window(c, 1, 10, 18, 18)
    c.save("tile_horizontal.png")


def close():
    c = Canvas()
    window(c, 1, 2, 18, 17)
    for d in (0, 1):
        c.line(6 + d, 7, 13 + d, 14, RED)
        c.line(13 + d, 7, 6 + d, 14, RED)
    c.save("close.png")


def print_():
    c = Canvas()
    c.fill(5, 1, 14, 7, PAPER)
    c.frame(5, 1, 14, 7, INK)
    c.fill(1, 7, 18, 14, (150, 150, 160, 255))
    c.frame(1, 7, 18, 14, INK)
    c.dot(15, 9, GREEN)
    c.fill(5, 12, 14, 18, PAPER)
    c.frame(5, 12, 14, 18, INK)
    c.line(7, 15, 12, 15, LIGHT)
    c.save("print.png")


def window_switch():
    c = Canvas(11, 20)
    c.fill(0, 3, 7, 9, PAPER)
    c.frame(0, 3, 7, 9, INK)
    c.fill(3, 6, 10, 12, PAPER)
    c.frame(3, 6, 10, 12, INK)
    c.fill(4, 7, 9, 7, BLUE)
    c.poly([(2, 14), (9, 14), (5.5, 18)], INK)
    c.save("window_switch.png")


for draw in (run, speed, exit_, chart, register, ranking, cascade, tile_vertical, tile_horizontal, close, print_,
             window_switch):
    draw()
scroll("scroll_forward.png", True)
scroll("scroll_backward.png", False)
step("step_forward.png", False)
step("step_back.png", True)

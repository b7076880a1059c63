#!/usr/bin/env python3
"""Draws the tool-bar and menu icons in resources/icons/ as SVG, once on a
16-pixel and once on a 24-pixel grid. Every outline is one pixel wide and
lies on a pixel centre at both sizes, so the pictures stay crisp at 16 and
24 pixels and at twice those on high-density screens.

Run from the repository root: python3 scripts/icons.py
"""
import os

OUTLINE = "#34414f"
PAPER = "#ffffff"
BLUE = "#2f6fb8"
LIGHT_BLUE = "#9cc3ec"
GREEN = "#2e9d4e"
FOLDER = "#e3aa2b"
FOLDER_LIGHT = "#f5d07a"
GREY = "#8d99a6"
RED = "#c8442f"


class Grid:
    """Coordinates given on the 16-pixel design grid, placed on the target grid."""

    def __init__(self, size):
        self.size = size
        self.scale = size / 16.0

    def edge(self, v):
        """A pixel boundary: for filled shapes without outline."""
        return round(v * self.scale)

    def line(self, v):
        """A pixel centre: where a one-pixel outline runs."""
        return round(v * self.scale) + 0.5

    def rect(self, x0, y0, x1, y1, fill, stroke=OUTLINE):
        a, b, c, d = self.line(x0), self.line(y0), self.line(x1), self.line(y1)
        return (f'<rect x="{a}" y="{b}" width="{c - a}" height="{d - b}" fill="{fill}" '
                f'stroke="{stroke}" stroke-width="1"/>')

    def box(self, x0, y0, x1, y1, fill):
        a, b, c, d = self.edge(x0), self.edge(y0), self.edge(x1), self.edge(y1)
        return f'<rect x="{a}" y="{b}" width="{c - a}" height="{d - b}" fill="{fill}"/>'

    def poly(self, points, fill, stroke=OUTLINE, outline=True):
        place = self.line if outline else self.edge
        text = " ".join(f"{place(x)},{place(y)}" for x, y in points)
        stroke_attr = f' stroke="{stroke}" stroke-width="1" stroke-linejoin="round"' if outline else ""
        return f'<polygon points="{text}" fill="{fill}"{stroke_attr}/>'

    def polyline(self, points, stroke=OUTLINE, width=1):
        text = " ".join(f"{self.line(x)},{self.line(y)}" for x, y in points)
        return (f'<polyline points="{text}" fill="none" stroke="{stroke}" stroke-width="{width}" '
                f'stroke-linejoin="round" stroke-linecap="round"/>')

    def path(self, d, fill="none", stroke=OUTLINE, width=1):
        return (f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{width}" '
                f'stroke-linejoin="round" stroke-linecap="round"/>')


def page(g, x0, y0, x1, y1, fold=3):
    return [g.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER),
            g.polyline([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])]


def new_schematic(g):
    # A sheet with two blocks joined by a wire.
    return page(g, 2, 1, 13, 15) + [
        g.rect(4, 6, 7, 9, LIGHT_BLUE, BLUE),
        g.rect(8, 10, 11, 13, LIGHT_BLUE, BLUE),
        g.polyline([(7, 7), (9, 7), (9, 10)], BLUE),
    ]


def open_file(g):
    return [g.poly([(1, 3), (6, 3), (7, 4), (13, 4), (13, 13), (1, 13)], FOLDER),
            g.poly([(1, 13), (3, 7), (15, 7), (13, 13)], FOLDER_LIGHT)]


def floppy(g, x0, y0, x1, y1):
    w = x1 - x0
    return [g.rect(x0, y0, x1, y1, BLUE),
            g.box(x0 + w * 0.25, y0 + 1, x1 - w * 0.25 + 1, y0 + (y1 - y0) * 0.42, PAPER),
            g.box(x0 + w * 0.3, y1 - (y1 - y0) * 0.33, x1 - w * 0.3 + 1, y1, OUTLINE)]


def save(g):
    return floppy(g, 1, 1, 14, 14)


def save_all(g):
    return floppy(g, 1, 1, 10, 10) + floppy(g, 5, 5, 14, 14)


def print_file(g):
    return [g.rect(4, 1, 11, 6, PAPER),
            g.rect(1, 6, 14, 12, GREY),
            g.rect(4, 9, 11, 15, PAPER),
            g.box(11, 7, 13, 9, GREEN),
            g.polyline([(6, 11), (9, 11)]),
            g.polyline([(6, 13), (9, 13)])]


def simulate(g):
    return [g.poly([(4, 2), (13, 8), (4, 14)], GREEN, "#1f6e36")]


def reset_simulator(g):
    return [g.rect(2, 3, 4, 13, GREY),
            g.poly([(13, 3), (6, 8), (13, 13)], GREEN, "#1f6e36")]


def turn_arrow(g, back):
    """A U-turn arrow: pointing left for undo, mirrored for redo."""
    s = g.scale
    r = 3.5 * s
    tip, base, bend = (1, 6, 10) if back else (15, 10, 6)
    inner = g.line(bend) - 0.5 if back else g.line(bend) + 0.5
    sweep = 1 if back else 0
    return [g.poly([(tip, 6), (base, 2), (base, 10)], BLUE, BLUE),
            g.path(f"M {g.line(base)} {g.line(6) - 0.5} H {inner} "
                   f"a {r} {r} 0 0 {sweep} 0 {2 * r} H {g.line(base)}", stroke=BLUE, width=round(2 * s))]


def undo(g):
    return turn_arrow(g, True)


def redo(g):
    return turn_arrow(g, False)


def cut(g):
    s = g.scale
    return [g.path(f"M {g.line(4)} {g.line(1)} L {g.line(10)} {g.line(10)}", stroke=GREY, width=round(1.5 * s)),
            g.path(f"M {g.line(12)} {g.line(1)} L {g.line(6)} {g.line(10)}", stroke=GREY, width=round(1.5 * s)),
            f'<circle cx="{g.line(4)}" cy="{g.line(12)}" r="{2.5 * s}" fill="{PAPER}" stroke="{RED}" '
            f'stroke-width="{round(1.5 * s)}"/>',
            f'<circle cx="{g.line(12)}" cy="{g.line(12)}" r="{2.5 * s}" fill="{PAPER}" stroke="{RED}" '
            f'stroke-width="{round(1.5 * s)}"/>']


def copy(g):
    return page(g, 1, 1, 9, 11, 2) + page(g, 6, 5, 14, 15, 2)


def paste(g):
    return [g.rect(2, 2, 12, 15, FOLDER),
            g.rect(5, 1, 9, 3, GREY),
            *page(g, 7, 6, 15, 15, 2)]


def delete(g):
    s = g.scale
    w = round(2 * s)
    return [g.path(f"M {g.line(3)} {g.line(3)} L {g.line(12)} {g.line(12)}", stroke=RED, width=w),
            g.path(f"M {g.line(12)} {g.line(3)} L {g.line(3)} {g.line(12)}", stroke=RED, width=w)]


ICONS = {
    "new-schematic": new_schematic,
    "open": open_file,
    "save": save,
    "save-all": save_all,
    "print": print_file,
    "simulate": simulate,
    "reset-simulator": reset_simulator,
    "undo": undo,
    "redo": redo,
    "cut": cut,
    "copy": copy,
    "paste": paste,
    "delete": delete,
}


def main():
    folder = os.path.join("resources", "icons")
    os.makedirs(folder, exist_ok=True)
    for name, draw in ICONS.items():
        for size in (16, 24):
            g = Grid(size)
            body = "\n  ".join(draw(g))
            svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
                   f'viewBox="0 0 {size} {size}">\n  {body}\n</svg>\n')
            with open(os.path.join(folder, f"{name}-{size}.svg"), "w") as out:
                out.write(svg)


if __name__ == "__main__":
    main()

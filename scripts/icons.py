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

    def circle(self, cx, cy, r, fill, stroke=OUTLINE, width=1):
        return (f'<circle cx="{self.line(cx)}" cy="{self.line(cy)}" r="{r * self.scale}" fill="{fill}" '
                f'stroke="{stroke}" stroke-width="{width}"/>')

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


# ---- The editors' tool bars ----

def select_tool(g):
    return [g.poly([(4, 1), (4, 13), (7, 10), (9, 15), (11, 14), (9, 9), (13, 9)], PAPER)]


def magnifier(g, sign=None):
    s = g.scale
    parts = [g.path(f"M {g.line(10)} {g.line(10)} L {g.line(14)} {g.line(14)}", stroke=OUTLINE, width=round(2 * s)),
             g.circle(6, 6, 4.5, PAPER, OUTLINE, round(s))]
    if sign is not None:
        parts.append(g.polyline([(4, 6), (8, 6)], BLUE))
        if sign == "+":
            parts.append(g.polyline([(6, 4), (6, 8)], BLUE))
    return parts


def zoom_tool(g):
    return magnifier(g)


def zoom_in(g):
    return magnifier(g, "+")


def zoom_out(g):
    return magnifier(g, "-")


def scroll_tool(g):
    return [g.polyline([(8, 2), (8, 14)]), g.polyline([(2, 8), (14, 8)]),
            g.poly([(8, 0), (11, 3), (5, 3)], OUTLINE), g.poly([(8, 16), (11, 13), (5, 13)], OUTLINE),
            g.poly([(0, 8), (3, 5), (3, 11)], OUTLINE), g.poly([(16, 8), (13, 5), (13, 11)], OUTLINE)]


def labelled_wire(g, inside):
    """A wire with a label above it; `inside` draws the label's writing."""
    return [g.polyline([(1, 13), (15, 13)], BLUE),
            g.polyline([(8, 10), (8, 13)], BLUE),
            g.rect(2, 3, 14, 10, PAPER)] + inside


def signal_names(g):
    return labelled_wire(g, [g.polyline([(4, 5), (11, 5)], GREY), g.polyline([(4, 8), (9, 8)], GREY)])


def signal_values(g):
    # The digits one and zero.
    return labelled_wire(g, [g.polyline([(5, 5), (6, 4), (6, 8)], GREEN),
                             g.rect(8, 4, 11, 8, "none", GREEN)])


def port_names(g):
    return [g.rect(6, 2, 14, 14, LIGHT_BLUE, BLUE),
            g.polyline([(1, 5), (6, 5)], BLUE), g.polyline([(1, 11), (6, 11)], BLUE),
            g.polyline([(8, 5), (11, 5)]), g.polyline([(8, 11), (11, 11)])]


def frame(g):
    return [g.rect(1, 2, 15, 14, PAPER),
            g.rect(3, 4, 13, 12, "none", GREY),
            g.box(9, 10, 13, 12, GREY)]


def grid_dots(g):
    return [g.box(x, y, x + 1, y + 1, OUTLINE) for x in (2, 6, 10, 14) for y in (2, 6, 10, 14)]


def grid(g):
    return grid_dots(g)


def snap_to_grid(g):
    return grid_dots(g) + [g.rect(2, 6, 10, 14, LIGHT_BLUE, BLUE)]


def parent(g):
    return [g.poly([(8, 2), (14, 8), (10, 8), (10, 14), (6, 14), (6, 8), (2, 8)], LIGHT_BLUE, BLUE)]


def preview(g):
    return [g.rect(1, 1, 15, 12, PAPER),
            g.circle(8, 6, 3, LIGHT_BLUE, BLUE),
            g.polyline([(5, 14), (11, 14)])]


def rectangle(g):
    return [g.rect(2, 4, 14, 12, LIGHT_BLUE, BLUE)]


def line(g):
    return [g.path(f"M {g.line(2)} {g.line(14)} L {g.line(14)} {g.line(2)}", stroke=BLUE, width=round(1.5 * g.scale))]


def circle(g):
    return [g.circle(8, 8, 6, LIGHT_BLUE, BLUE)]


def arc(g):
    r = 12 * g.scale
    return [g.path(f"M {g.line(2)} {g.line(14)} A {r} {r} 0 0 1 {g.line(14)} {g.line(2)}", stroke=BLUE,
                   width=round(1.5 * g.scale))]


def polygon(g):
    return [g.poly([(2, 12), (4, 3), (11, 2), (14, 9), (8, 14)], LIGHT_BLUE, BLUE)]


def text(g):
    w = round(1.5 * g.scale)
    return [g.path(f"M {g.line(3)} {g.line(14)} L {g.line(8)} {g.line(2)} L {g.line(13)} {g.line(14)}", width=w),
            g.path(f"M {g.line(5)} {g.line(10)} H {g.line(11)}", width=w)]


def image(g):
    return [g.rect(1, 2, 15, 14, PAPER),
            g.poly([(2, 13), (6, 7), (9, 11), (11, 9), (14, 13)], GREEN, GREEN),
            g.circle(11, 5, 1.5, FOLDER, FOLDER)]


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
    "select-tool": select_tool,
    "zoom-tool": zoom_tool,
    "scroll-tool": scroll_tool,
    "zoom-in": zoom_in,
    "zoom-out": zoom_out,
    "signal-names": signal_names,
    "signal-values": signal_values,
    "port-names": port_names,
    "frame": frame,
    "grid": grid,
    "snap-to-grid": snap_to_grid,
    "parent": parent,
    "preview": preview,
    "rectangle": rectangle,
    "line": line,
    "circle": circle,
    "arc": arc,
    "polygon": polygon,
    "text": text,
    "image": image,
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

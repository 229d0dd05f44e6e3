#!/usr/bin/env python3
"""Writes the Capture One white-point models that need no training data.

Capture One stores a white balance as the white point (X, 1, Z). For a colour temperature on the
Planckian locus that point follows from physics alone; we use the cubic-spline approximation of the
locus by Kim et al. (2002), valid from 1667 K to 25000 K, and tabulate X and Z against the model
input Temp_i = (T - 5000) / 5000. The tint input is not modelled (the points lie on the locus).

Usage: scripts/generate_planckian_models.py resources/models
"""
import json
import sys
from pathlib import Path


def planckian_xy(t):
    if t <= 4000:
        x = -0.2661239e9 / t**3 - 0.2343589e6 / t**2 + 0.8776956e3 / t + 0.179910
    else:
        x = -3.0258469e9 / t**3 + 2.1070379e6 / t**2 + 0.2226347e3 / t + 0.240390
    if t <= 2222:
        y = -1.1063814 * x**3 - 1.34811020 * x**2 + 2.18555832 * x - 0.20219683
    elif t <= 4000:
        y = -0.9549476 * x**3 - 1.37418593 * x**2 + 2.09137015 * x - 0.16748867
    else:
        y = 3.0817580 * x**3 - 5.87338670 * x**2 + 3.75112997 * x - 0.37001483
    return x, y


def temperatures():
    t = 1700
    while t < 10000:
        yield t
        t += 100
    while t <= 25000:
        yield t
        t += 500


def model(member, output, pick):
    points = []
    for t in temperatures():
        x, y = planckian_xy(t)
        value = x / y if pick == "X" else (1 - x - y) / y
        points.append([round((t - 5000) / 5000, 6), round(value, 6)])
    return {
        "member": member,
        "inputs": ["Temp_i", "Tint_i"],
        "output": output,
        "kind": "table",
        "input": "Temp_i",
        "points": points,
        "provenance": "White point (Y = 1) of the Planckian locus, Kim et al. 2002 cubic splines, "
        "1700 K to 25000 K; Temp_i = (T - 5000) / 5000; tint not modelled.",
    }


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/models")
    folder.mkdir(parents=True, exist_ok=True)
    for member, output, pick in [
        ("CaptureOneXFromTempAndTintTuri", "X", "X"),
        ("CaptureOneZFromTempAndTintTuri", "Z", "Z"),
    ]:
        path = folder / (member + ".json")
        path.write_text(json.dumps(model(member, output, pick), indent=1) + "\n")


if __name__ == "__main__":
    main()

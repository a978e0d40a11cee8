#!/usr/bin/python3
"""Writes the Sobol tables (SobolMatrices.cpp) and their test fixture (tests/SobolReferenceSamples.h).

Run by hand with Debian's /usr/bin/python3 and python3-scipy installed; the build never runs it. The
direction numbers are Joe and Kuo's (new-joe-kuo-6.21201) as scipy ships them in
scipy/stats/_sobol_direction_numbers.npz: row d holds the primitive polynomial of dimension d (with its
leading and trailing terms) and its initial numbers m_1..m_s; row 0 is the van der Corput sequence.

The tables are built from those numbers alone. The fixture is drawn from scipy's own unscrambled generator
at 32 bits, so it checks the tables against an independent implementation. Drawing the fixture walks
scipy's sequence point by point and takes a few minutes.
"""

import argparse
import concurrent.futures
import os
import random
import sys
import warnings

import numpy as np
import scipy
from scipy.stats import qmc

DIMENSION_COUNT = 1024
COLUMN_COUNT = 52
SAMPLE_BITS = 32
# The pixel cell tables need dimensions 0 and 1 to more bits than the 32-bit samples carry: with 32
# bits only 2^32 points exist, too few to put one in each cell of a 2^m x 2^m grid once m > 16.
CELL_SAMPLE_BITS = 64
RESOLUTION_EXPONENTS = range(1, 26)

HERE = os.path.dirname(os.path.abspath(__file__))
NPZ_PATH = os.path.join(os.path.dirname(scipy.__file__), "stats", "_sobol_direction_numbers.npz")


def direction_integers(poly, initial, count):
    """m_1..m_count of one dimension by the Bratley-Fox recurrence."""
    if poly == 1:
        return [1] * count
    degree = poly.bit_length() - 1
    m = [int(value) for value in initial[:degree]]
    for k in range(degree, count):
        value = m[k - degree] ^ (m[k - degree] << degree)
        for j in range(1, degree):
            if (poly >> (degree - j)) & 1:
                value ^= m[k - j] << j
        m.append(value)
    return m[:count]


def direction_numbers(m, bits, count):
    """Column c = m_(c+1) placed so that its lowest set bit is bits - 1 - c; zero where it does not fit."""
    columns = []
    for c in range(count):
        shift = bits - 1 - c
        columns.append(m[c] << shift if shift >= 0 else 0)
    return columns


def sample(columns, index):
    value = 0
    c = 0
    while index:
        if index & 1:
            value ^= columns[c]
        index >>= 1
        c += 1
    return value


def invert_gf2(columns, size):
    """Columns of the inverse of the size x size GF(2) matrix whose column j is columns[j]."""
    pivots = {}
    for j in range(size):
        vector, combination = columns[j], 1 << j
        for bit, (pivot_vector, pivot_combination) in pivots.items():
            if (vector >> bit) & 1:
                vector ^= pivot_vector
                combination ^= pivot_combination
        if vector == 0:
            raise ValueError("the pixel cell map is singular for size %d" % size)
        bit = vector.bit_length() - 1
        for other in list(pivots):
            other_vector, other_combination = pivots[other]
            if (other_vector >> bit) & 1:
                pivots[other] = (other_vector ^ vector, other_combination ^ combination)
        pivots[bit] = (vector, combination)
    assert all(pivots[bit][0] == 1 << bit for bit in range(size))
    return [pivots[bit][1] for bit in range(size)]


def build_tables():
    data = np.load(NPZ_PATH)
    polys, initials = data["poly"], data["vinit"]
    generator = []
    cell_columns = []
    for d in range(DIMENSION_COUNT):
        m = direction_integers(int(polys[d]), initials[d], COLUMN_COUNT)
        generator.append(direction_numbers(m, SAMPLE_BITS, COLUMN_COUNT))
        if d < 2:
            wide = direction_numbers(m, CELL_SAMPLE_BITS, COLUMN_COUNT)
            narrow_from_wide = [value >> (CELL_SAMPLE_BITS - SAMPLE_BITS) for value in wide[:SAMPLE_BITS]]
            assert narrow_from_wide == generator[d][:SAMPLE_BITS]
            cell_columns.append(wide)
    for d in range(DIMENSION_COUNT):
        for c in range(COLUMN_COUNT):
            value = generator[d][c]
            assert value < 1 << SAMPLE_BITS
            assert (c >= SAMPLE_BITS and value == 0) or (value >> (SAMPLE_BITS - 1 - c)) & 1

    intervals, inverses = [], []
    for m in RESOLUTION_EXPONENTS:
        def cell(index):
            x = sample(cell_columns[0], index) >> (CELL_SAMPLE_BITS - m)
            y = sample(cell_columns[1], index) >> (CELL_SAMPLE_BITS - m)
            return (x << m) | y

        size = 2 * m
        intervals.append([cell(1 << (size + c)) if size + c < COLUMN_COUNT else 0 for c in range(COLUMN_COUNT)])
        inverse = invert_gf2([cell(1 << j) for j in range(size)], size)
        for c in range(size):
            assert inverse[c] < 1 << size and cell(inverse[c]) == 1 << c
        inverses.append(inverse + [0] * (COLUMN_COUNT - size))
    return generator, intervals, inverses


def hex_rows(rows, digits, indent):
    lines = []
    for row in rows:
        values = [("0x%0*x" % (digits, value) if digits else "0x%x" % value) if value else "0" for value in row]
        chunks = [", ".join(values[i:i + 8]) for i in range(0, len(values), 8)]
        lines.append(indent + "{" + (",\n" + indent + " ").join(chunks) + "},")
    return "\n".join(lines)


def write_tables(generator, intervals, inverses):
    text = f"""// Generated by core/geometry/generate_sobol_matrices.py from Joe and Kuo's direction numbers
// (new-joe-kuo-6.21201) as scipy {scipy.__version__} ships them in scipy/stats/_sobol_direction_numbers.npz.
// Do not edit; change the script and run it again.
// clang-format off

#include "geometry/SobolMatrices.h"

const uint32_t SobolGeneratorMatrices[SobolDimensionCount][SobolMatrixColumnCount] = {{
{hex_rows(generator, 8, "    ")}
}};

const uint64_t SobolIntervalMatrices[SobolResolutionExponentCount][SobolMatrixColumnCount] = {{
{hex_rows(intervals, None, "    ")}
}};

const uint64_t SobolInverseIntervalMatrices[SobolResolutionExponentCount][SobolMatrixColumnCount] = {{
{hex_rows(inverses, None, "    ")}
}};
"""
    with open(os.path.join(HERE, "SobolMatrices.cpp"), "w") as out:
        out.write(text)


def inverse_gray(code):
    position = code
    shift = 1
    while code >> shift:
        position ^= code >> shift
        shift += 1
    return position


def draw_from_scipy(job):
    """Walks scipy's sequence of job's width to each requested position; returns (dimension, index, sample)."""
    width, requests = job
    warnings.simplefilter("ignore")
    engine = qmc.Sobol(d=width, scramble=False, bits=SAMPLE_BITS)
    # scipy hands its points out in Gray-code order: its k-th point is index k ^ (k >> 1).
    by_position = sorted((inverse_gray(index), dimension, index) for dimension, index in requests)
    drawn = []
    next_position = 0
    point = None
    for position, dimension, index in by_position:
        if position != next_position - 1 or point is None:
            engine.fast_forward(position - next_position)
            point = engine.random(1)[0]
            next_position = position + 1
        value = int(point[dimension] * 2.0 ** SAMPLE_BITS)
        assert value == point[dimension] * 2.0 ** SAMPLE_BITS
        drawn.append((dimension, index, value))
    return drawn


def check_scipy_order():
    warnings.simplefilter("ignore")
    points = qmc.Sobol(d=2, scramble=False, bits=SAMPLE_BITS).random(8)
    van_der_corput = [int(format(k ^ (k >> 1), "03b")[::-1], 2) / 8 for k in range(8)]
    if list(points[:, 0]) != van_der_corput:
        sys.exit("scipy %s does not hand out its points in Gray-code order; fix draw_from_scipy" % scipy.__version__)


def fixture_requests():
    """(width, [(dimension, index)]): each scipy walk costs its width times its last position, so the high
    dimensions are checked at smaller indices."""
    rng = random.Random(2101)
    tiers = [(64, range(2, 64), 32), (256, range(64, 256), 29), (1024, range(256, 1024), 26)]
    jobs = []
    for width, dimensions, index_bits in tiers:
        requests = set()
        # Every column the tier reaches, alone, in some dimension of the tier.
        for c in range(index_bits):
            requests.add((rng.choice(dimensions), 1 << c))
        requests.add((dimensions[0], (1 << index_bits) - 1))
        requests.add((dimensions[-1], (1 << index_bits) - 1))
        while len(requests) < 100 + index_bits:
            bits = rng.randint(1, index_bits)
            requests.add((rng.choice(dimensions), rng.getrandbits(bits) | 1 << (bits - 1)))
        jobs.append((width, sorted(requests)))
    return jobs


def write_fixture(samples):
    rows = "\n".join("    {%d, 0x%08x, 0x%08x}," % row for row in samples)
    text = f"""// Generated by core/geometry/generate_sobol_matrices.py: unscrambled 32-bit samples of scipy
// {scipy.__version__}'s own Sobol generator (scipy.stats.qmc.Sobol), to check SobolMatrices.cpp against.
// Do not edit; change the script and run it again.
// clang-format off

#pragma once

#include <cstdint>

struct sSobolReferenceSample
{{
    uint32_t dimension;
    uint64_t index;
    uint32_t sample;
}};

constexpr sSobolReferenceSample SobolReferenceSamples[] = {{
{rows}
}};
"""
    with open(os.path.join(HERE, "tests", "SobolReferenceSamples.h"), "w") as out:
        out.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tables-only", action="store_true", help="skip drawing the test fixture")
    arguments = parser.parse_args()

    generator, intervals, inverses = build_tables()
    write_tables(generator, intervals, inverses)
    if arguments.tables_only:
        return

    check_scipy_order()
    jobs = fixture_requests()
    with concurrent.futures.ProcessPoolExecutor(max_workers=len(jobs)) as pool:
        drawn = [row for rows in pool.map(draw_from_scipy, jobs) for row in rows]
    samples = sorted(drawn)
    for dimension, index, value in samples:
        if sample(generator[dimension], index) != value:
            sys.exit("dimension %d index %d: scipy gives 0x%08x, the table 0x%08x"
                     % (dimension, index, value, sample(generator[dimension], index)))
    write_fixture(samples)


if __name__ == "__main__":
    main()

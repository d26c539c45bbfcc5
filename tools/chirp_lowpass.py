#!/usr/bin/env python3
"""Coefficient sets of the spring's ten-pole low-pass (ChirpDownSampleFilter).

Each published set is a ten-pole Chebyshev type I low-pass (about 0.0435 dB of
ripple) taken through the bilinear transform, in the form
    y = b0 (x[n] + x[n-10]) + b1 (x[n-1] + x[n-9]) + ... + b5 x[n-5] + c1 y[n-1] + ... + c10 y[n-10]
with b_k = b0 C(10, k) and unity gain at DC.

    fit RATE c1 c10          the passband edge and ripple that reproduce a printed set
    make RATE EDGE RIPPLE    a set worked out to 60 digits, printed to 17

The poles of these filters lie very close to z = 1, so the direct form is sensitive
to the last digits of its coefficients: the published 192 kHz set, printed to 14
digits, has +3.8 dB of passband ripple and makes the spring oscillate. Needs
python3-mpmath.
"""
import sys
from math import comb

import mpmath

mpmath.mp.dps = 60
ORDER = 10


def coefficients(rate, edge_hz, ripple_db):
    rate = mpmath.mpf(rate)
    eps = mpmath.sqrt(mpmath.power(10, mpmath.mpf(ripple_db) / 10) - 1)
    mu = mpmath.asinh(1 / eps) / ORDER
    warped = 2 * rate * mpmath.tan(mpmath.pi * mpmath.mpf(edge_hz) / rate)
    denominator = [mpmath.mpc(1)]
    for k in range(ORDER):
        theta = mpmath.pi * (2 * k + 1) / (2 * ORDER)
        s = warped * (-mpmath.sinh(mu) * mpmath.sin(theta) + 1j * mpmath.cosh(mu) * mpmath.cos(theta))
        pole = (1 + s / (2 * rate)) / (1 - s / (2 * rate))
        denominator = [a - pole * b for a, b in zip(denominator + [0], [0] + denominator)]
    a = [mpmath.re(x) for x in denominator]
    return sum(a) / 2 ** ORDER, [-x for x in a[1:]]


def fit(rate, c1, c10):
    x = [mpmath.mpf(rate) * mpmath.mpf("0.09"), mpmath.mpf("0.0435")]
    target = [mpmath.mpf(c1), mpmath.mpf(c10)]

    def residual(v):
        _, c = coefficients(rate, v[0], v[1])
        return [c[0] - target[0], c[9] - target[1]]

    for _ in range(40):
        r = residual(x)
        jacobian = [[0, 0], [0, 0]]
        for j, h in enumerate((mpmath.mpf("1e-6") * x[0], mpmath.mpf("1e-9"))):
            shifted = list(x)
            shifted[j] += h
            rs = residual(shifted)
            for i in range(2):
                jacobian[i][j] = (rs[i] - r[i]) / h
        det = jacobian[0][0] * jacobian[1][1] - jacobian[0][1] * jacobian[1][0]
        x = [x[0] - (jacobian[1][1] * r[0] - jacobian[0][1] * r[1]) / det,
             x[1] - (-jacobian[1][0] * r[0] + jacobian[0][0] * r[1]) / det]
    return x


if sys.argv[1] == "fit":
    edge, ripple = fit(float(sys.argv[2]), sys.argv[3], sys.argv[4])
    print(mpmath.nstr(edge, 20), mpmath.nstr(ripple, 20))
else:
    b0, c = coefficients(float(sys.argv[2]), sys.argv[3], sys.argv[4])
    print("b: " + ", ".join(mpmath.nstr(b0 * comb(ORDER, k), 17) for k in range(6)))
    print("c: " + ", ".join(mpmath.nstr(v, 17) for v in c))

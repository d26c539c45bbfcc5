/*
 * Turns the stored type, frequency, Q and gain into the five coefficients that step() and Running
 * apply to each frame. The setters change nothing audible until update() runs, and after
 * initialise() the coefficients are all zero, so the output is silent until then. The filter's
 * history is left alone, so a running sound carries on through a change.
 */
#include "BiquadFilter.h"

#include <juce_core/juce_core.h>

void BiquadFilter::update()
{
    // Dividing by 40 makes A the square root of the linear gain: at 20 dB A is about 3.162, and
    // peaking and shelves reach A * A = 10.
    const double A = std::pow (10.0, (double) gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * (double) frequency / (double) sampleRate;
    const double sn = std::sin (w0);
    const double cs = std::cos (w0);
    // Q divides here, so it must not be zero.
    const double alpha = sn / (2.0 * (double) q);
    const double r = 2.0 * std::sqrt (A) * alpha;

    // These starting values give y = x, which an unknown type keeps.
    double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0, na0 = 1.0, na1 = 0.0, na2 = 0.0;

    switch (type)
    {
        case lowPass:
            nb0 = (1.0 - cs) / 2.0;
            nb1 = 1.0 - cs;
            nb2 = (1.0 - cs) / 2.0;
            na0 = 1.0 + alpha;
            na1 = -2.0 * cs;
            na2 = 1.0 - alpha;
            break;

        case highPass:
            nb0 = (1.0 + cs) / 2.0;
            nb1 = -(1.0 + cs);
            nb2 = (1.0 + cs) / 2.0;
            na0 = 1.0 + alpha;
            na1 = -2.0 * cs;
            na2 = 1.0 - alpha;
            break;

        case bandPass:
            nb0 = alpha;
            nb1 = 0.0;
            nb2 = -alpha;
            na0 = 1.0 + alpha;
            na1 = -2.0 * cs;
            na2 = 1.0 - alpha;
            break;

        case notch:
            nb0 = 1.0;
            nb1 = -2.0 * cs;
            nb2 = 1.0;
            na0 = 1.0 + alpha;
            na1 = -2.0 * cs;
            na2 = 1.0 - alpha;
            break;

        case peaking:
            // At 0 dB A is 1, numerator and denominator match, and the signal passes unchanged.
            nb0 = 1.0 + alpha * A;
            nb1 = -2.0 * cs;
            nb2 = 1.0 - alpha * A;
            na0 = 1.0 + alpha / A;
            na1 = -2.0 * cs;
            na2 = 1.0 - alpha / A;
            break;

        case lowShelf:
            nb0 = A * ((A + 1.0) - (A - 1.0) * cs + r);
            nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
            nb2 = A * ((A + 1.0) - (A - 1.0) * cs - r);
            na0 = (A + 1.0) + (A - 1.0) * cs + r;
            na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
            na2 = (A + 1.0) + (A - 1.0) * cs - r;
            break;

        case highShelf:
            // The low shelf with the sign of cs turned and the middle terms negated, which mirrors
            // the response in frequency.
            nb0 = A * ((A + 1.0) + (A - 1.0) * cs + r);
            nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
            nb2 = A * ((A + 1.0) + (A - 1.0) * cs - r);
            na0 = (A + 1.0) - (A - 1.0) * cs + r;
            na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
            na2 = (A + 1.0) - (A - 1.0) * cs - r;
            break;

        default:
            break; // pass-through
    }

    // step() has no a0 term, so everything is scaled to make it 1.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

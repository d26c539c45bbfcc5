#pragma once

#include "SymmetricIirFilter.h"

/** Fourth-order low-pass at 10 kHz: the lower band of the plate's 10 kHz split.
    Its feedback coefficients are those of CrossHigh10k in every band.
    One coefficient set per sample-rate band, each realising the corner at the band's
    typical rate. The 23025 to 34050 Hz sets put the corner at 4/3 of it when run at
    32000 Hz; the sets are used as they are. */
class CrossLow10k final : public SymmetricIirFilter<4>
{
public:
    CrossLow10k() : SymmetricIirFilter<4> (coefficientTable) {}

    static constexpr Table coefficientTable { {
        // clang-format off
    { { { 0.6816644247, 2.726657699, 4.089986548 } }, { { -3.238042765, -3.991201217, -2.212720324, -0.4646664897 } } },  // below 23025 (22050)
    { { { 0.4998149551, 1.99925982, 2.998889731 } }, { { -2.638627583, -2.769309497, -1.339280574, -0.2498216274 } } },  // 23025 to 34050 (32000)
    { { { 0.06917528698, 0.2767011479, 0.4150517219 } }, { { 0.3631642784, -0.5277442503, 0.07801678903, -0.02024140887 } } },  // 34050 to 46000 (44100)
    { { { 0.05298685053, 0.2119474021, 0.3179211032 } }, { { 0.6514717314, -0.6204721547, 0.1473794808, -0.02616866603 } } },  // 46000 to 68000 (48000)
    { { { 0.007374051809, 0.02949620723, 0.04424431085 } }, { { 2.154484488, -1.989424561, 0.8650974326, -0.1481421882 } } },  // 68000 to 92000 (88200)
    { { { 0.005541767884, 0.02216707154, 0.03325060731 } }, { { 2.302448306, -2.209080172, 0.9921936928, -0.1742301124 } } },  // 92000 to 136200 (96000)
    { { { 0.0006572453021, 0.002628981208, 0.003943471812 } }, { { 3.071505096, -3.621813678, 1.931749272, -0.3919566159 } } },  // 136200 to 184200 (176400)
    { { { 0.0004834173062, 0.001933669225, 0.002900503837 } }, { { 3.146632611, -3.785515734, 2.054454096, -0.4233056495 } } },  // 184200 and above (192000)
    } };
    // clang-format on
};

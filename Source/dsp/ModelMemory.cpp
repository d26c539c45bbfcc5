#include "ModelMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
// Every buffer starts on its own cache line.
constexpr size_t alignment = 64 / sizeof (double);

size_t roundUp (size_t n) noexcept
{
    return (n + alignment - 1) / alignment * alignment;
}
} // namespace

void ModelMemory::beginLayout()
{
    claims.clear();
    bankSize = 0;
}

void ModelMemory::claim (double*& buffer, int numSamples)
{
    buffer = nullptr;
    claims.push_back ({ &buffer, bankSize });
    bankSize += roundUp ((size_t) std::max (numSamples, 1));
}

void ModelMemory::finishLayout()
{
    for (auto& bank : banks)
    {
        bank.samples.allocate (std::max (bankSize, (size_t) 1), true);
        touchPages (bank.samples.get(), bankSize * sizeof (double));
        bank.silentUpTo = bankSize;
    }

    playing = 0;
    pointClaimsInto (banks[0]);
}

void ModelMemory::touchPages (void* data, size_t numBytes) noexcept
{
    // A volatile store per 4 KB: the compiler may not fold it away, and the page it
    // writes becomes the process's own (calloc may hand out pages not yet mapped).
    constexpr size_t pageSize = 4096;
    auto* bytes = static_cast<volatile unsigned char*> (data);

    for (size_t i = 0; i < numBytes; i += pageSize)
        bytes[i] = 0;
}

void ModelMemory::pointClaimsInto (const Bank& bank) noexcept
{
    for (const auto& c : claims)
        *c.buffer = bank.samples.get() + c.offset;
}

size_t ModelMemory::zeroSome (Bank& bank, size_t maxSamples) noexcept
{
    const size_t n = std::min (maxSamples, bankSize - std::min (bank.silentUpTo, bankSize));

    if (n > 0)
        std::memset (bank.samples.get() + bank.silentUpTo, 0, n * sizeof (double));

    bank.silentUpTo += n;
    return n;
}

void ModelMemory::clear() noexcept
{
    auto& current = banks[(size_t) playing];
    auto& spare = banks[(size_t) (1 - playing)];

    if (isSilent (current))
        return;

    // Neither bank is silent only when the model restarts again before the previous
    // restart's bank has been cleaned: finish whichever needs less.
    if (! isSilent (spare))
    {
        if (current.silentUpTo >= spare.silentUpTo)
        {
            zeroSome (current, bankSize);
            return;
        }

        zeroSome (spare, bankSize);
    }

    playing = 1 - playing;
    pointClaimsInto (spare);
}

size_t ModelMemory::clean (size_t maxSamples, bool heard) noexcept
{
    size_t done = 0;

    if (! heard)
        done += zeroSome (banks[(size_t) playing], maxSamples);

    done += zeroSome (banks[(size_t) (1 - playing)], maxSamples - done);
    return done;
}

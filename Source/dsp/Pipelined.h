#pragma once

/** A loop over `count` samples whose work per sample is a chain of stages, run
    pipelined: one pass takes the last stage of a sample, the middle stage of the next
    and the first stage of the one after. Each stage keeps its own filters, and a
    filter's next step waits only on its own last one; in a plain loop the processor
    sees a sample's later stages in the way of the next sample's first stage, and the
    filters' recursions follow each other instead of overlapping. Every stage still
    takes its samples in order, so the arithmetic is that of the plain loop.

    first (i) returns what second (i, value) takes, and second's result goes to
    third (i, value). */
template <typename First, typename Second, typename Third>
inline void runPipelined (int count, First&& first, Second&& second, Third&& third)
{
    if (count <= 0)
        return;

    if (count == 1)
    {
        third (0, second (0, first (0)));
        return;
    }

    auto middle = second (0, first (0));
    auto start = first (1);

    for (int i = 2; i < count; ++i)
    {
        third (i - 2, middle);
        middle = second (i - 1, start);
        start = first (i);
    }

    third (count - 2, middle);
    third (count - 1, second (count - 1, start));
}

#pragma once

/** The most samples a model's network takes element by element at a time: each
    building block goes through a whole run before the next takes it, which is what
    lets a block's loop run on vector registers. A model's runs are never longer than
    its shortest delay, so that every feedback path reaches back before the run. */
inline constexpr int maxRunLength = 256;

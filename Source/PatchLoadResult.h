#pragma once

/** The result of reading an ostrelPatch document. The numbers are part of the
    product's vocabulary (the editor's preset menu hands them on as integers). */
enum class PatchLoadResult
{
    notPatch = 0,     // no document, or a preset file without the expected root or properties
    loaded = 1,       // preset file applied
    otherProduct = 2, // preset file of another product: nothing applied
    newerVersion = 4, // preset file applied, but written by a newer version
    stateLoaded = 5   // host state form: returned for any element given
};

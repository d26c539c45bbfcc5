// The free fst headers describe the VST 2 plug-in interface but not the bank
// layout of .fxb files. JUCE's VST3 wrapper needs that layout to write and read
// VST2-compatible state, which is what lets the VST3 replace the VST2 in a saved
// session. These are the fields of the documented bank header, big-endian on disk;
// the wrapper includes this file inside its own namespace.
#pragma once

typedef int VstInt32;

struct fxBank
{
    VstInt32 chunkMagic;      // 'CcnK'
    VstInt32 byteSize;        // size of the bank after this field
    VstInt32 fxMagic;         // 'FBCh' for an opaque chunk
    VstInt32 version;
    VstInt32 fxID;            // the plug-in's unique id
    VstInt32 fxVersion;
    VstInt32 numPrograms;
    VstInt32 currentProgram;
    char future[124];

    union
    {
        struct
        {
            VstInt32 size;
            char chunk[1];
        } data;
    } content;
};

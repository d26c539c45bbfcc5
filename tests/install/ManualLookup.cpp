// The editor's FILE > User Manual lookup, for a binary of an installed tree: prints
// the manual it would open, or the message it would show when there is none (exit
// status 1). The designed place is in the documents folder of HOME, as for the
// editor. The install and package tests run it on what they installed.
//
//   dalvune_manual_lookup BINARY

#include "UserManual.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: dalvune_manual_lookup BINARY\n";
        return 2;
    }

    const auto binary = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto manual = UserManual::findFirst (UserManual::candidates (documents, binary));

    if (manual == juce::File())
    {
        std::cout << UserManual::missingMessage (UserManual::designedLocation (documents)) << "\n";
        return 1;
    }

    std::cout << manual.getFullPathName() << "\n";
    return 0;
}

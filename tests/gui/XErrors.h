#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{
/** Xvfb runs without a window manager, so the window-manager properties JUCE sets on
    a window name atoms that do not exist. A standalone JUCE app ignores such errors;
    a plug-in leaves that to its host, and Xlib's default handler ends the program. The
    test program is the host here. */
inline void ignoreXErrors()
{
    static const bool installed = [] {
        static juce::DynamicLibrary x11 ("libX11.so.6");
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto set = reinterpret_cast<SetHandler> (x11.getFunction ("XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });

        return true;
    }();

    juce::ignoreUnused (installed);
}
} // namespace guitest

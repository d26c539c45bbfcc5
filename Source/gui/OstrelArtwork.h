#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The embedded artwork. Every image exists at its designed size and at twice that
    size; layout and frame rules always work in designed pixels, and drawFrame() picks
    the large image when the display has more than one physical pixel per pixel.
    Images are decoded once through JUCE's image cache and shared. Message thread. */
class OstrelArtwork
{
public:
    enum class Id
    {
        frontPanel,
        knob,
        selector,
        footswitch,
        stereoButton,
        abSwitch,
        copyAToB,
        copyBToA,
        fileButton,
        arrowLeft,
        arrowRight,
        dialogPanel,
        browserPanel,
        titleSaveAs,
        titleLoad,
        iconWarning,
        iconCheck,
        iconError,
        aboutPanel,
        buttonOk,
        buttonCancel,
        buttonSave,
        buttonNewFolder,
        buttonOverwrite
    };

    /** The image at its designed size, or with hiRes its double-size version. */
    static juce::Image get (Id, bool hiRes = false);

    /** The caption of a dialog button: 3 and 4 CANCEL, 5 SAVE, 8 NEW FOLDER,
        10 OVERWRITE, anything else OK. */
    static Id forButtonKind (int kind) noexcept;

    /** The dialog icon overlay: 1 warning, 3 check mark, 4 error cross; none otherwise. */
    static std::optional<Id> forIconKind (int kind) noexcept;

    /** The browser title overlay: 1 SAVE AS, 2 LOAD; none otherwise. */
    static std::optional<Id> forTitleKind (int kind) noexcept;

    /** Draws the source rectangle of an image (in designed pixels) scaled into dest,
        taking the same rectangle of the double-size image on a high-density display.
        The current opacity applies. */
    static void drawFrame (juce::Graphics&, const juce::Image& image, const juce::Image& hiRes,
                           juce::Rectangle<int> source, juce::Rectangle<int> dest);

    /** A whole image at its own size at (x, y). */
    static void drawWhole (juce::Graphics&, const juce::Image& image, const juce::Image& hiRes, int x, int y);
};
